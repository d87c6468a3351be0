#pragma once

#include "contracts/review/PendingReviewEvent.h"

#include <QByteArray>
#include <QList>
#include <QUuid>

namespace tovan {

// An event with its encoded bytes, so a save encodes only what is new.
struct PendingReviewEntry {
    PendingReviewEvent event;
    QByteArray json;

    static PendingReviewEntry of(const PendingReviewEvent& event);
};

// The two files of an account's pending ratings, as bytes:
// - the list: a bare JSON array of events, keys sorted (what every version has written);
// - the journal beside it: one line per change since the list was last written, "+<event>" for an
//   event stored (replacing one with its id) and "-\"<id>\"" for one removed. Applying the journal
//   twice gives what applying it once gives, so a list rewritten before its journal was removed
//   still reads right.
namespace pendingreviewfile {

struct Read {
    QList<PendingReviewEntry> entries;
    qsizetype unreadable = 0; // elements or lines that did not decode
    bool whole = true;        // false: not sound JSON, even when every element was kept
};

// Every element that decodes, in order. Anything else (a cut tail, a bad element, no array at all)
// is counted in `unreadable`.
Read readList(const QByteArray& bytes);

struct JournalRead {
    qsizetype unreadable = 0;
    // Up to the end of the last whole line: a last line without its line end was being written
    // when the process stopped, was never reported stored, and is left out.
    qint64 wholeLinesSize = 0;
};
// Applies the journal's changes to `entries`.
JournalRead applyJournal(const QByteArray& bytes, QList<PendingReviewEntry>& entries);

QByteArray listBytes(const QList<PendingReviewEntry>& entries);
QByteArray storedLine(const PendingReviewEntry& entry);
QByteArray removedLine(const QUuid& id);

// The journal's file name beside the list "<name>": "<name>.journal".
QString journalPath(const QString& listPath);

} // namespace pendingreviewfile
} // namespace tovan
