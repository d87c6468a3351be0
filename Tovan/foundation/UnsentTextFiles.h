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

#include <functional>

namespace tovan {

// The unsent texts of each account on disk, so that they outlive a quit: one file per account in a
// private folder (0700 when made here), "<account id in lower case>.jsonl", one text a line,
// rewritten whole and atomically with 0600 set before the rename. Writes are queued to one worker
// thread, off the interface thread, and land in the order they were asked for. A write the disk
// refuses leaves the old file whole; the account is then named by refused() until a write of it
// keeps everything. The folder and the files are never reached through a link: each read or write
// opens the folder once and acts on its names through that descriptor, so a folder swapped for a
// link meanwhile receives nothing. Only regular files are read, and only the names written here are
// ever replaced or removed. Used by UnsentTextStore
// on the main thread only.
class UnsentTextFiles {
public:
    using Entry = UnsentTextStore::Entry;

    // What one file may hold: past the count or the size the most recently kept texts that fit are
    // written, and the others last in memory only. A text of any length is kept as long as its line
    // fits (over 690,000 characters however it encodes).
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
    // the file is missing. Never waits on what is not a regular file. Anything else in the file's
    // place (a pipe, a device, a folder, a link), a file that cannot be read, or a folder that is a
    // link or no folder, gives none too, and is left as it is: the account's writes are refused
    // until it is read again.
    QList<Entry> read(const QUuid& account);
    // Queues the replacement of the account's file by `entries`; none removes it.
    void write(const QUuid& account, QList<Entry> entries);
    // The same, done on this thread after the queued writes; false when some of `entries` are not
    // on disk afterwards (the disk refused the write, or they did not all fit the file).
    bool writeNow(const QUuid& account, const QList<Entry>& entries);
    // Queues the removal of what other accounts, or writes cut short, left behind: the regular files
    // named as this store names them ("<id>.jsonl" and its "<id>.jsonl.writing-…" temporaries) but
    // the account's own. Nothing else in the folder is touched.
    void removeAllBut(const QUuid& account);
    // Returns once every queued write has ended.
    void wait();
    // The accounts whose last write left some of their texts in memory only.
    QSet<QUuid> refused();
    // Called on the worker's thread after each queued write; set before the first.
    void setWrittenHandler(std::function<void()> handler) { m_written = std::move(handler); }
    // For tests: called on the writing thread once the folder was looked at and before anything is
    // written or removed in it, so that a test can swap the folder at exactly that moment.
    void setBeforeActHandler(std::function<void()> handler) { m_beforeAct = std::move(handler); }

    // The file's bytes: one JSON object a line ({"place", "id", "text"}, "revision" when it is not
    // 0, "workspace" and "quiz" when they are known), in the order given, within the limits above.
    // `whole` tells whether every non-blank text is in them.
    static QByteArray encode(const QList<Entry>& entries, bool* whole = nullptr);
    // Every line that decodes to a text within the limits; a torn or garbled line is passed over. A
    // later line for the same place replaces an earlier one.
    static QList<Entry> decode(QByteArrayView bytes);

private:
    bool store(const QUuid& account, const QList<Entry>& entries);
    void removeOthers(const QString& keptName);
    void setRefused(const QUuid& account, bool refused);

    QString m_folder;
    QMutex m_lock;
    QSet<QUuid> m_refused;     // guarded by m_lock: the worker writes it
    QSet<QUuid> m_untouchable; // guarded by m_lock: accounts whose file could not be read
    std::function<void()> m_written;
    std::function<void()> m_beforeAct;
    QThreadPool m_worker; // one thread, so writes land in order
};

} // namespace tovan
