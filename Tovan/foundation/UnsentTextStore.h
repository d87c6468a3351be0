#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include "foundation/ContinuousClock.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tovan {

class UnsentTextFiles;

// What the learner typed and the service has not taken yet (a draft in the composer or a question
// sent from it, an answer sent for checking, a practice-test answer not saved yet). When the service
// ends an account's session, the screens of that account are asked for it before they go; the
// account gets it back when it signs in again. A screen the learner leaves with such a text hands it
// over itself (a quiz ended, or left for Home, a link or a closed window), and gets it back when it
// opens again. The account's own sign-out drops its texts, and another account signing in drops
// every other's; a screen of such an account that goes afterwards keeps nothing.
//
// With a folder, the texts also outlive a quit and a crash: the account's file holds what is held
// together with what its live screens hold, so a text handed back to a screen stays on disk while
// the screen has it, and a screen's change (liveTextChanged) reaches the disk within
// `liveTextDelay` while the learner goes on typing. Each change is written soon after (coalesced,
// off the interface thread, see UnsentTextFiles), a quit writes what the screens still on display
// hold, and the account's file is read back when it signs in. A disk that refuses the write leaves
// the texts in memory for this run, and the learner is told (setNotKeptHandler) as soon as that
// write fails. A file that cannot be read is never written over. Main thread only.
class UnsentTextStore {
public:
    // Where a text belongs: the composer of a notebook, the answer of one item of an
    // immediate-feedback quiz or of a practice test.
    enum class Place { composer, quizAnswer, practiceAnswer };
    struct Key {
        Place place = Place::composer;
        QUuid id; // the notebook, the item
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        Key key;
        QString text;
        // The server's revision of the saved answer the text was typed over, where the place has
        // one (a practice-test draft); 0 otherwise.
        qint64 revision = 0;
        // What holds the place, where it is known, so that the text goes when that is gone: the
        // workspace of the notebook or quiz, and the quiz of an answer. Null in texts kept before
        // they were recorded.
        QUuid workspace{};
        QUuid quiz{};
    };
    using Source = std::function<QList<Entry>()>;

    // Held in memory only.
    UnsentTextStore();
    // Kept on disk as well, one file per account in `folder`; in memory only when it is empty.
    explicit UnsentTextStore(const QString& folder);
    // Writes what is not on disk yet.
    ~UnsentTextStore();
    UnsentTextStore(const UnsentTextStore&) = delete;
    UnsentTextStore& operator=(const UnsentTextStore&) = delete;

    // How long after a screen's change its text is written at the latest: a kill loses at most
    // what was typed in that time.
    static constexpr std::chrono::milliseconds liveTextDelay{1500};

    // The clock of the live texts' writes; the system's unless set.
    void setClock(ContinuousClock& clock) { m_clock = &clock; }

    // A screen's live texts for `account`, read by hold() and by every write of its file; asked no
    // more once `owner` is gone.
    void watch(QObject* owner, const QUuid& account, Source source);
    // A screen of `account` changed its live text (typed, cleared, sent): its file is written
    // within liveTextDelay, once however many changes come meanwhile.
    void liveTextChanged(const QUuid& account);
    // The service ended the account's session: reads its live screens and keeps their non-blank
    // texts, a later text replacing one held at the same place.
    void hold(const QUuid& account);
    // Keeps these texts for `account` as hold() keeps a screen's: blank ones are passed over, and a
    // later text replaces one held at the same place. Nothing is kept for an account forgotten.
    void keep(const QUuid& account, const QList<Entry>& entries);
    // The text held at `key` for `account`, handed out once.
    std::optional<QString> take(const QUuid& account, const Key& key);
    std::optional<Entry> takeEntry(const QUuid& account, const Key& key);
    // Drops what is held for `account` (its own sign-out), on disk too; keeps nothing more for it
    // until it signs in again.
    void forget(const QUuid& account);
    // Drops what is held for every other account (`account` signed in), on disk too; from now on
    // keeps texts of `account` alone. When `account` was not the one kept for, its file is read back.
    void forgetAllBut(const QUuid& account);
    bool holds(const QUuid& account) const;

    // What the texts belonged to is gone (deleted here, or the backend or the workspace's list says
    // it no longer exists): the account's held texts `gone` names are dropped, on disk too. A live
    // screen's own texts are its own to drop.
    void discard(const QUuid& account, const std::function<bool(const Entry&)>& gone);
    // The composer drafts held for these notebooks.
    void discardNotebooks(const QUuid& account, const QSet<QUuid>& notebooks);
    // The texts that name this workspace as theirs.
    void discardWorkspace(const QUuid& account, const QUuid& workspace);

    // Returns once the writes asked for so far have ended; asks for none.
    void waitForWrites();
    // At quit: keeps what the live screens hold, as hold() does for their accounts, and returns once
    // every change is on disk or refused.
    void finishPendingWork();
    // Before the window goes for a quit: writes what is held and what the live screens hold now,
    // without taking it from them (the learner may stay). False when some of it is not on disk and
    // would be lost with the quit.
    bool saveBeforeQuit();
    // Called once some held text cannot be written (the disk refuses it, the account's file cannot
    // be read, the folder is a link): it lasts only until Tovan quits. Once for each run of such
    // failures; a write that keeps everything ends the run.
    void setNotKeptHandler(std::function<void()> handler) { m_notKept = std::move(handler); }
    // Called when such a run ends because everything held is on disk again (room came back), so
    // that what told the learner goes.
    void setKeptAgainHandler(std::function<void()> handler) { m_keptAgain = std::move(handler); }
    // The notice went with the account's screens (a sign-out clears the window's notices): said
    // again now if a held text is still not on disk, else with the next write that fails.
    void tellAgainWhenNotKept();
    // The account's file; empty when held in memory only.
    QString filePath(const QUuid& account) const;

private:
    struct Watcher {
        QPointer<QObject> owner;
        QUuid account;
        Source source;
    };
    bool keepsFor(const QUuid& account) const;
    void drop(const QUuid& account);
    void readBack(const QUuid& account);
    // What the account's file is to hold: the held texts with its live screens' laid over them.
    QList<Entry> onDisk(const QUuid& account);
    // The account's texts changed: its file is written on the event loop's next turn.
    void changed(const QUuid& account);
    void writeChanges();
    void writeChangesNow();
    // Tells the learner when some held text of an account is not on disk.
    void checkKept();
    // Everything held is on disk: a run of refusals that was told is over.
    void keptAgain();

    QList<Watcher> m_watchers;
    QHash<QUuid, QList<Entry>> m_held;
    // Whose texts may be kept: every account's until the first sign-in, then the signed-in one's
    // (also once the service ended its session), none after its own sign-out.
    std::optional<QUuid> m_keepingFor;
    bool m_keepsAny = true;

    std::unique_ptr<UnsentTextFiles> m_files; // none: memory only
    QSet<QUuid> m_unwritten;                  // accounts whose file is behind what is held
    bool m_writeScheduled = false;
    std::function<void()> m_notKept;
    std::function<void()> m_keptAgain;
    bool m_toldNotKept = false;
    QObject m_writeContext; // the scheduled write goes with the store
    ContinuousClock* m_clock = nullptr;
    QSet<QUuid> m_liveChanged; // accounts whose screens changed since the last write of their file
    ClockTimer m_liveWrite;    // the write of those changes
};

} // namespace tovan
