#pragma once

#include "foundation/UnsentTextStore.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QUuid>

namespace tovan {

// The unsent texts of each account on disk, so that they outlive a quit: one file per account in a
// private folder (0700), "<account id in lower case>.jsonl", one text a line, rewritten whole and
// atomically with 0600 set before the rename. Writes are queued to one worker thread, off the
// interface thread, and land in the order they were asked for. A write the disk refuses leaves the
// old file whole; the account is then named by takeRefused() so that its next write tries again.
// Used by UnsentTextStore on the main thread only.
class UnsentTextFiles {
public:
    using Entry = UnsentTextStore::Entry;

    // What one file may hold. A longer text stays in memory only; past the count or the size the
    // most recently kept texts are written.
    static constexpr qsizetype maximumTextLength = 100'000; // UTF-16 code units, a long pasted passage
    static constexpr qsizetype maximumEntries = 200;
    static constexpr qsizetype maximumFileBytes = 4 * 1024 * 1024;

    explicit UnsentTextFiles(QString folder);
    // Waits for the writes under way.
    ~UnsentTextFiles();
    UnsentTextFiles(const UnsentTextFiles&) = delete;
    UnsentTextFiles& operator=(const UnsentTextFiles&) = delete;

    // Under the application-support folder; empty when there is none (texts then stay in memory).
    static QString defaultFolder();
    QString filePath(const QUuid& account) const;

    // The texts of the account's file that decode, after every write asked for before; none when
    // the file is missing or cannot be read.
    QList<Entry> read(const QUuid& account);
    // Queues the replacement of the account's file by `entries`; none removes it.
    void write(const QUuid& account, QList<Entry> entries);
    // The same, done on this thread after the queued writes; false when the disk refused it.
    bool writeNow(const QUuid& account, const QList<Entry>& entries);
    // Queues the removal of every file in the folder but the account's own (what other accounts,
    // or writes cut short, left behind).
    void removeAllBut(const QUuid& account);
    // Returns once every queued write has ended.
    void wait();
    // The accounts whose last write was refused; each is named once.
    QSet<QUuid> takeRefused();

    // The file's bytes: one JSON object a line ({"place", "id", "text"} and "revision" when it is
    // not 0), in the order given, within the limits above.
    static QByteArray encode(const QList<Entry>& entries);
    // Every line that decodes to a text within the limits; a torn or garbled line is passed over. A
    // later line for the same place replaces an earlier one.
    static QList<Entry> decode(QByteArrayView bytes);

private:
    bool store(const QUuid& account, const QList<Entry>& entries);
    void removeOthers(const QString& keptName);

    QString m_folder;
    QMutex m_refusedLock;
    QSet<QUuid> m_refused; // guarded by m_refusedLock: the worker writes it
    QThreadPool m_worker;  // one thread, so writes land in order
};

} // namespace tovan
