#include "FailingDisk.h"
#include "KeptTextsOnDisk.h"
#include "ManualClock.h"
#include "TestRegistry.h"

#include "foundation/PrivateFiles.h"
#include "foundation/UnsentTextFiles.h"
#include "foundation/UnsentTextStore.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

using namespace tovan;

namespace unsenttextfilestest {
using failingdisk = tovan::test::failingdisk::Disk;
const QUuid kAda(QStringLiteral("{00000000-0000-4000-8000-0000000000a1}"));
const QUuid kGrace(QStringLiteral("{00000000-0000-4000-8000-0000000000b2}"));
const QUuid kNotebook(QStringLiteral("{00000000-0000-4000-8000-000000000c01}"));
const QUuid kItem(QStringLiteral("{00000000-0000-4000-8000-000000000d01}"));

UnsentTextStore::Key composer(const QUuid& id = kNotebook) { return {UnsentTextStore::Place::composer, id}; }
UnsentTextStore::Key practice(const QUuid& id = kItem) { return {UnsentTextStore::Place::practiceAnswer, id}; }

int modeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What stands at `path` itself, links not followed: "file", "link", "pipe", "device", "folder".
QString kindAt(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("nothing");
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("link");
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("pipe");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return QStringLiteral("device");
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("folder");
    return S_ISREG(info.st_mode) ? QStringLiteral("file") : QStringLiteral("other");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A folder of the learner's own, which nothing of Tovan's may touch.
struct LearnersFolder {
    QString path;
    explicit LearnersFolder(const QString& at) : path(at)
    {
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                        | QFileDevice::ExeOther);
        writeFile(path + QStringLiteral("/essay.txt"), "My essay on photosynthesis.");
        writeFile(path + QStringLiteral("/notes.md"), "# Notes\n");
    }
    // Its files as they were made, its mode 0755, nothing added.
    bool isWhole() const
    {
        return QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::System) == QStringList{QStringLiteral("essay.txt"), QStringLiteral("notes.md")}
            && contents(path + QStringLiteral("/essay.txt")) == "My essay on photosynthesis."
            && contents(path + QStringLiteral("/notes.md")) == "# Notes\n" && modeOf(path) == 0755;
    }
};

// Runs as another user for as long as it lives, so that a file of mode 000 cannot be opened even
// by root (the user of the suite in a container), the way it cannot for a learner.
struct AsNobody {
    bool dropped = false;
    AsNobody() { dropped = ::geteuid() != 0 || ::seteuid(65534) == 0; }
    ~AsNobody()
    {
        if (::geteuid() != 0 && ::getuid() == 0)
            (void)::seteuid(0);
    }
};


void spin()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The folder of a test, and a store over it as Tovan starts one (nobody signed in yet).
struct Folder {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("unsent"));
    test::ManualClock clock; // of the live texts' writes
    std::unique_ptr<UnsentTextStore> store = started();

    std::unique_ptr<UnsentTextStore> started()
    {
        auto made = std::make_unique<UnsentTextStore>(path);
        made->setClock(clock);
        return made;
    }
    QString fileOf(const QUuid& account) const { return store->filePath(account); }
    // Tovan quits and starts again: the next store reads what the last one left.
    void restart()
    {
        store.reset();
        store = started();
        if (listening)
            listen();
    }
    QStringList afterAKill(const QUuid& account) { return test::textsAfterAKill(*store, account); }
    // The writes asked for so far, landed.
    void settle()
    {
        spin();
        store->finishPendingWork();
    }
    // Counts how often the learner was told that texts last only until Tovan quits.
    int told = 0;
    bool listening = false;
    void listen()
    {
        listening = true;
        store->setNotKeptHandler([this] { ++told; });
    }
};

const QByteArray kTwoTexts = R"({"place":"composer","id":"00000000-0000-4000-8000-000000000c01","text":"first"})" "\n"
                             R"({"place":"practiceAnswer","id":"00000000-0000-4000-8000-000000000d01","text":"second"})" "\n";

// Counts the renames of durable writes: one per file written.
struct Renames {
    static inline int count = 0;
    static int rename(const char* a, const char* b)
    {
        ++count;
        return ::rename(a, b);
    }
    static int renameat(int fromFolder, const char* a, int toFolder, const char* b)
    {
        ++count;
        return ::renameat(fromFolder, a, toFolder, b);
    }
    static constexpr files::DurableFileCalls calls{::write, ::fsync, rename, ::unlink, ::ftruncate, renameat};
};

// Every file of a folder with its bytes, links not followed.
QMap<QString, QByteArray> filesIn(const QString& folder)
{
    QMap<QString, QByteArray> found;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        found.insert(name, kindAt(folder + QLatin1Char('/') + name) == QLatin1String("file") ? contents(folder + QLatin1Char('/') + name)
                                                                                           : kindAt(folder + QLatin1Char('/') + name).toUtf8());
    return found;
}

// The store's folder and a link to the learner's folder, which trade places at once (never is the
// store's name missing between them).
struct SwappableFolder {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("unsent"));
    QString link = dir.filePath(QStringLiteral("to-documents"));
    LearnersFolder learner{dir.filePath(QStringLiteral("Documents"))};
    bool swap() const
    {
        return ::renameat2(AT_FDCWD, QFile::encodeName(path).constData(), AT_FDCWD, QFile::encodeName(link).constData(),
                           RENAME_EXCHANGE)
            == 0;
    }
    bool linked() const { return kindAt(path) == QLatin1String("link"); }
};

// A screen whose live text the test sets.
struct Screen {
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    QList<UnsentTextStore::Entry> entries;
};
} // namespace unsenttextfilestest

class UnsentTextFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What an account keeps reaches its own file, private to the user, soon after and in one write
    // for the changes of one moment; Tovan started again gives it back once the account signs in,
    // each text at its place with its revision. Taking the last text removes the file.
    void keptTextsOutliveAQuit()
    {
        using namespace unsenttextfilestest;
        Folder f;
        f.store->forgetAllBut(kAda);
        {
            files::DurableFileCallsOverride counting(Renames::calls);
            Renames::count = 0;
            f.store->keep(kAda, {{composer(), QStringLiteral("Why is the sky blue?")}});
            UnsentTextStore::Entry answer{practice(), QStringLiteral("Diffusion ✓ “quoted”\nsecond line"), 4};
            answer.workspace = QUuid(QStringLiteral("{00000000-0000-4000-8000-0000000000e1}"));
            answer.quiz = QUuid(QStringLiteral("{00000000-0000-4000-8000-0000000000e2}"));
            f.store->keep(kAda, {answer});
            f.store->keep(kAda, {{composer(), QStringLiteral("Why is the sky blue at noon?")}});
            QTRY_VERIFY(QFile::exists(f.fileOf(kAda)));
            f.settle();
            QCOMPARE(Renames::count, 1);
        }
        QCOMPARE(modeOf(f.fileOf(kAda)), 0600);
        QCOMPARE(modeOf(f.path), 0700);
        QCOMPARE(QFileInfo(f.fileOf(kAda)).fileName(), QStringLiteral("00000000-0000-4000-8000-0000000000a1.jsonl"));

        f.restart();
        QVERIFY(!f.store->holds(kAda));
        f.store->forgetAllBut(kAda);
        QCOMPARE(f.store->take(kAda, composer()), std::optional(QStringLiteral("Why is the sky blue at noon?")));
        f.settle();
        f.restart();
        f.store->forgetAllBut(kAda);
        QCOMPARE(f.store->take(kAda, composer()), std::nullopt);
        const std::optional<UnsentTextStore::Entry> answer = f.store->takeEntry(kAda, practice());
        QVERIFY(answer);
        QCOMPARE(answer->text, QStringLiteral("Diffusion ✓ “quoted”\nsecond line"));
        QCOMPARE(answer->revision, qint64(4));
        // What it belongs to comes back with it, so that it can go with that.
        QCOMPARE(answer->workspace, QUuid(QStringLiteral("{00000000-0000-4000-8000-0000000000e1}")));
        QCOMPARE(answer->quiz, QUuid(QStringLiteral("{00000000-0000-4000-8000-0000000000e2}")));
        f.settle();
        QVERIFY(!QFile::exists(f.fileOf(kAda)));
    }

    // Quitting writes at once, with what the screens still on display hold: typed a moment ago
    // and never handed over.
    void aQuitWritesTheLiveScreensAtOnce()
    {
        using namespace unsenttextfilestest;
        Folder f;
        f.store->forgetAllBut(kAda);
        Screen canvas;
        canvas.entries = {{composer(), QStringLiteral("typed a moment ago")}};
        f.store->watch(canvas.owner.get(), kAda, [&canvas] { return canvas.entries; });
        f.store->finishPendingWork();
        QVERIFY(contents(f.fileOf(kAda)).contains("typed a moment ago"));
        canvas.owner.reset();
        f.restart();
        f.store->forgetAllBut(kAda);
        QCOMPARE(f.store->take(kAda, composer()), std::optional(QStringLiteral("typed a moment ago")));
    }

    // A draft typed on a screen reaches the disk within moments, while the learner stays on the
    // screen and goes on typing, and stays there until it is cleared or sent: a kill 3 s after the
    // last keystroke loses nothing.
    void aTypedDraftOutlivesAKillSecondsLater()
    {
        using namespace unsenttextfilestest;
        using namespace std::chrono_literals;
        Folder f;
        f.store->forgetAllBut(kAda);
        Screen canvas;
        f.store->watch(canvas.owner.get(), kAda, [&canvas] { return canvas.entries; });
        const auto type = [&](const QString& text) {
            canvas.entries = text.isEmpty() ? QList<UnsentTextStore::Entry>{} : QList<UnsentTextStore::Entry>{{composer(), text}};
            f.store->liveTextChanged(kAda);
        };
        type(QStringLiteral("Why"));
        f.clock.advance(1s);
        type(QStringLiteral("Why is the sky"));
        f.clock.advance(1s); // typing on does not hold the write back
        QCOMPARE(f.afterAKill(kAda), QStringList{QStringLiteral("Why is the sky")});
        type(QStringLiteral("Why is the sky blue?"));
        f.clock.advance(3s);
        QCOMPARE(f.afterAKill(kAda), QStringList{QStringLiteral("Why is the sky blue?")});
        QCOMPARE(modeOf(f.fileOf(kAda)), 0600);

        type(QString()); // cleared, or sent and taken by the service
        f.clock.advance(3s);
        QCOMPARE(f.afterAKill(kAda), QStringList());
        QVERIFY(!QFile::exists(f.fileOf(kAda)));
    }

    // A text handed back to its screen at a start stays on disk while the screen holds it: a kill
    // after that start loses nothing, and neither does one after the learner typed on.
    void aRestoredDraftOutlivesAKillAfterTheStart()
    {
        using namespace unsenttextfilestest;
        using namespace std::chrono_literals;
        Folder f;
        f.store->forgetAllBut(kAda);
        f.store->keep(kAda, {{composer(), QStringLiteral("typed before the quit")}, {practice(), QStringLiteral("an answer")}});
        f.settle();
        f.restart();
        f.store->forgetAllBut(kAda);
        // As the composer takes its draft back when the notebook opens.
        Screen canvas;
        const std::optional<QString> restored = f.store->take(kAda, composer());
        QVERIFY(restored);
        canvas.entries = {{composer(), *restored}};
        f.store->watch(canvas.owner.get(), kAda, [&canvas] { return canvas.entries; });
        spin();
        QCOMPARE(f.afterAKill(kAda), (QStringList{QStringLiteral("an answer"), QStringLiteral("typed before the quit")}));

        canvas.entries = {{composer(), QStringLiteral("typed before the quit, and after")}};
        f.store->liveTextChanged(kAda);
        f.clock.advance(3s);
        QCOMPARE(f.afterAKill(kAda), (QStringList{QStringLiteral("an answer"), QStringLiteral("typed before the quit, and after")}));
    }

    // A disk that refuses a typed draft is told as soon as its write fails, while the learner is
    // still on the screen, not only when they leave it or quit.
    void aRefusedDraftIsToldWhenItsWriteFails()
    {
        using namespace unsenttextfilestest;
        using namespace tovan::test::failingdisk;
        using namespace std::chrono_literals;
        Folder f;
        f.listen();
        f.store->forgetAllBut(kAda);
        Screen canvas;
        f.store->watch(canvas.owner.get(), kAda, [&canvas] { return canvas.entries; });
        DiskScope disk;
        Disk::room = 0;
        canvas.entries = {{composer(), QStringLiteral("typed on a full disk")}};
        f.store->liveTextChanged(kAda);
        f.clock.advance(3s);
        f.store->waitForWrites();
        QTRY_COMPARE(f.told, 1);
    }

    // A file cut short or garbled keeps every line that still decodes.
    void aDamagedFileKeepsWhatDecodes_data()
    {
        QTest::addColumn<QByteArray>("damage");
        QTest::addColumn<QStringList>("kept");
        const QByteArray first = R"({"place":"composer","id":"00000000-0000-4000-8000-000000000c01","text":"first"})";
        const QByteArray second = R"({"place":"quizAnswer","id":"00000000-0000-4000-8000-000000000d01","text":"second"})";
        const QByteArray third = R"({"place":"practiceAnswer","id":"00000000-0000-4000-8000-000000000d02","text":"third","revision":2})";
        const QStringList all{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")};
        QTest::newRow("whole") << first + '\n' + second + '\n' + third + '\n' << all;
        QTest::newRow("cut in the last line") << first + '\n' + second + '\n' + third.left(30) << all.mid(0, 2);
        QTest::newRow("cut in the first line") << first.left(20) << QStringList();
        QTest::newRow("garbage between") << first + "\n\x01\xff{not json\n\n" + third + '\n'
                                         << QStringList{QStringLiteral("first"), QStringLiteral("third")};
        QTest::newRow("bytes that are not UTF-8") << first + '\n' + QByteArray(R"({"place":"composer","id":"00000000-0000-4000-8000-000000000c02","text":"x)") + "\xc3\x28" + "\"}\n" + third
                                                  << QStringList{QStringLiteral("first"), QStringLiteral("third")};
        QTest::newRow("an unknown place") << QByteArray(R"({"place":"notes","id":"00000000-0000-4000-8000-000000000c01","text":"x"})") + '\n' + second
                                          << QStringList{QStringLiteral("second")};
        QTest::newRow("a braced id") << QByteArray(R"({"place":"composer","id":"{00000000-0000-4000-8000-000000000c01}","text":"x"})") + '\n' + second
                                     << QStringList{QStringLiteral("second")};
        QTest::newRow("a blank text, a number for text, a negative revision")
            << QByteArray(R"({"place":"composer","id":"00000000-0000-4000-8000-000000000c01","text":"  "})") + '\n'
                   + R"({"place":"composer","id":"00000000-0000-4000-8000-000000000c02","text":7})" + '\n'
                   + R"({"place":"practiceAnswer","id":"00000000-0000-4000-8000-000000000d02","text":"x","revision":-1})" + '\n' + second
            << QStringList{QStringLiteral("second")};
        QTest::newRow("a garbled workspace or quiz: the text stays")
            << QByteArray(R"({"place":"composer","id":"00000000-0000-4000-8000-000000000c01","text":"first","workspace":7})") + '\n'
                   + R"({"place":"quizAnswer","id":"00000000-0000-4000-8000-000000000d01","text":"second","quiz":"not an id"})" + '\n'
            << all.mid(0, 2);
        QTest::newRow("a line that is not an object") << QByteArray("[1,2]\n\"text\"\n") + third << QStringList{QStringLiteral("third")};
        QTest::newRow("the same place twice: the later line") << first + '\n' + QByteArray(first).replace("first", "again") << QStringList{QStringLiteral("again")};
    }
    void aDamagedFileKeepsWhatDecodes()
    {
        using namespace unsenttextfilestest;
        QFETCH(QByteArray, damage);
        QFETCH(QStringList, kept);
        Folder f;
        f.store.reset();
        QDir().mkpath(f.path);
        QFile file(UnsentTextStore(f.path).filePath(kAda));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(damage);
        file.close();
        f.restart();
        f.store->forgetAllBut(kAda);

        QStringList read;
        const QList<UnsentTextStore::Key> places{composer(), composer(QUuid(QStringLiteral("{00000000-0000-4000-8000-000000000c02}"))),
                                                 {UnsentTextStore::Place::quizAnswer, kItem}, practice(QUuid(QStringLiteral("{00000000-0000-4000-8000-000000000d02}")))};
        for (const UnsentTextStore::Key& place : places)
            if (const std::optional<UnsentTextStore::Entry> entry = f.store->takeEntry(kAda, place)) {
                read.append(entry->text);
                if (entry->text == QLatin1String("third"))
                    QCOMPARE(entry->revision, qint64(2));
            }
        std::sort(read.begin(), read.end());
        std::sort(kept.begin(), kept.end());
        QCOMPARE(read, kept);
        QVERIFY(!f.store->holds(kAda));
    }

    // A disk that refuses the write (read-only, full) leaves the old file whole and the texts in
    // memory for this run; they are written with the next change or at quit once it takes them.
    void aRefusedWriteKeepsTheTextsInMemory_data()
    {
        QTest::addColumn<int>("error");
        QTest::newRow("read-only file system") << EROFS;
        QTest::newRow("disk full") << ENOSPC;
    }
    void aRefusedWriteKeepsTheTextsInMemory()
    {
        using namespace unsenttextfilestest;
        using namespace tovan::test::failingdisk;
        QFETCH(int, error);
        Folder f;
        f.store->forgetAllBut(kAda);
        f.store->keep(kAda, {{composer(), QStringLiteral("before")}});
        f.settle();
        const QByteArray before = contents(f.fileOf(kAda));
        QVERIFY(before.contains("before"));
        {
            DiskScope disk;
            if (error == EROFS)
                Disk::renameError = EROFS;
            else
                Disk::room = 0;
            f.store->keep(kAda, {{composer(), QStringLiteral("after")}});
            f.store->keep(kAda, {{practice(), QStringLiteral("an answer")}});
            f.settle(); // a quit on that disk: refused again, and nothing crashes
            QCOMPARE(contents(f.fileOf(kAda)), before);
            QVERIFY(f.store->holds(kAda));
            const QStringList left = QDir(f.path).entryList(QDir::Files);
            QCOMPARE(left, QStringList{QFileInfo(f.fileOf(kAda)).fileName()});
        }
        // A quit once the disk takes writes again: the refused change goes with it.
        f.settle();
        const QByteArray written = contents(f.fileOf(kAda));
        QVERIFY(written.contains("after") && written.contains("an answer"));
        QCOMPARE(f.store->take(kAda, composer()), std::optional(QStringLiteral("after")));
    }

    // The account's own sign-out removes its file, and another account signing in removes every
    // other's (those a quit left behind too). A token refresh naming the same account reads
    // nothing again, and a sign-out followed at once by a sign-in brings nothing back.
    void signingOutOrAnotherAccountRemovesTheFile()
    {
        using namespace unsenttextfilestest;
        Folder f;
        f.store->forgetAllBut(kAda);
        f.store->keep(kAda, {{composer(), QStringLiteral("ada's")}});
        f.settle();
        QVERIFY(QFile::exists(f.fileOf(kAda)));

        f.store->forgetAllBut(kAda); // a refresh
        QCOMPARE(f.store->take(kAda, composer()), std::optional(QStringLiteral("ada's")));
        f.store->forgetAllBut(kAda);
        QCOMPARE(f.store->take(kAda, composer()), std::nullopt);
        f.store->keep(kAda, {{composer(), QStringLiteral("ada's again")}});
        f.settle();

        f.store->forget(kAda);
        f.store->forgetAllBut(kAda);
        QVERIFY(!f.store->holds(kAda));
        f.settle();
        QVERIFY(!QFile::exists(f.fileOf(kAda)));

        f.store->keep(kAda, {{composer(), QStringLiteral("ada's last")}});
        f.settle();
        f.restart();
        f.store->forgetAllBut(kGrace);
        f.settle();
        QVERIFY(!f.store->holds(kAda) && !f.store->holds(kGrace));
        QCOMPARE(QDir(f.path).entryList(QDir::Files | QDir::Hidden), QStringList());
        f.store->forgetAllBut(kAda);
        QVERIFY(!f.store->holds(kAda));
    }

    // A long text (a pasted chapter) is written like any other and comes back after a quit; only one
    // whose line would not fit the file at all lasts in memory, and the learner is told so.
    void aLongTextIsKeptAndOneTooLongForTheFileIsTold_data()
    {
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<bool>("onDisk");
        QTest::newRow("150,000 characters") << qsizetype(150'000) << true;
        QTest::newRow("600,000 characters of Greek") << qsizetype(600'000) << true;
        QTest::newRow("longer than the file") << qsizetype(UnsentTextFiles::maximumFileBytes) << false;
    }
    void aLongTextIsKeptAndOneTooLongForTheFileIsTold()
    {
        using namespace unsenttextfilestest;
        QFETCH(qsizetype, length);
        QFETCH(bool, onDisk);
        Folder f;
        f.listen();
        f.store->forgetAllBut(kAda);
        const QString huge(length, length == 600'000 ? QChar(0x3b1) : QLatin1Char('a'));
        f.store->keep(kAda, {{composer(), huge}, {practice(), QStringLiteral("short")}});
        f.settle();
        QVERIFY(contents(f.fileOf(kAda)).contains("short"));
        QCOMPARE(f.told, onDisk ? 0 : 1);
        f.restart();
        f.store->forgetAllBut(kAda);
        QCOMPARE(f.store->take(kAda, composer()), onDisk ? std::optional(huge) : std::nullopt);
        QCOMPARE(f.store->take(kAda, practice()), std::optional(QStringLiteral("short")));
    }

    // Whatever stands in the place of the account's file and is not a regular file is neither waited
    // on nor read, at start or later, and never replaced or removed: the texts last in memory, and
    // the learner is told. A pipe with no writer would hold the reading thread for ever.
    void whatIsNoFileIsNotWaitedOnNorReplaced_data()
    {
        QTest::addColumn<QString>("thing");
        QTest::newRow("named pipe") << QStringLiteral("pipe");
        QTest::newRow("character device") << QStringLiteral("device");
        QTest::newRow("folder") << QStringLiteral("folder");
        QTest::newRow("link that loops") << QStringLiteral("loop");
    }
    void whatIsNoFileIsNotWaitedOnNorReplaced()
    {
        using namespace unsenttextfilestest;
        QFETCH(QString, thing);
        Folder f;
        QVERIFY(QDir().mkpath(f.path));
        const QString path = f.fileOf(kAda);
        const QByteArray encoded = QFile::encodeName(path);
        if (thing == QLatin1String("pipe"))
            QCOMPARE(::mkfifo(encoded.constData(), 0600), 0);
        else if (thing == QLatin1String("device") && ::mknod(encoded.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
            QSKIP("no device can be made here");
        else if (thing == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        else if (thing == QLatin1String("loop"))
            QVERIFY(QFile::link(path, path));
        const QString before = kindAt(path);

        // The read of a start, on a thread of its own, so that a read that waits fails here.
        std::atomic<bool> read = false;
        qsizetype texts = -1;
        std::thread reader([&] {
            UnsentTextFiles files(f.path);
            texts = files.read(kAda).size();
            read = true;
        });
        const auto letGo = qScopeGuard([&] {
            if (!read) { // a writer lets a waiting read go
                const int writer = ::open(encoded.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0)
                    ::close(writer);
            }
            reader.join();
        });
        QTRY_VERIFY(read);
        QCOMPARE(texts, 0);

        f.restart();
        f.listen();
        f.store->forgetAllBut(kAda);
        f.store->keep(kAda, {{composer(), QStringLiteral("typed after the start")}});
        f.settle();
        f.store->forgetAllBut(kGrace); // another account's sign-in
        f.settle();
        QCOMPARE(kindAt(path), before);
        if (thing == QLatin1String("folder"))
            QCOMPARE(QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{QStringLiteral("inside")});
        QCOMPARE(f.told, 1);
        QCOMPARE(QDir(f.path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{QFileInfo(path).fileName()});
    }

    // A link for the folder or for a file in it leads nowhere: nothing it points to is read,
    // written, removed or given another mode, and a learner's own files beside the store's stay.
    // The store's folder made by someone else keeps its mode; only what it makes is set to 0700.
    void linksAndTheLearnersFilesAreLeftAlone_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("the folder links to the learner's folder") << QStringLiteral("folder");
        QTest::newRow("the account's file links to the learner's essay") << QStringLiteral("own file");
        QTest::newRow("another account's file links to the learner's essay") << QStringLiteral("other file");
        QTest::newRow("a temporary's name links to the learner's essay") << QStringLiteral("temporary");
        QTest::newRow("the learner's files in the folder itself") << QStringLiteral("none");
    }
    void linksAndTheLearnersFilesAreLeftAlone()
    {
        using namespace unsenttextfilestest;
        QFETCH(QString, link);
        Folder f;
        f.store.reset();
        const LearnersFolder learner(f.dir.filePath(QStringLiteral("Documents")));
        QVERIFY(learner.isWhole());
        const QString essay = learner.path + QStringLiteral("/essay.txt");
        const QString own = UnsentTextStore(f.path).filePath(kAda);
        const QString other = UnsentTextStore(f.path).filePath(kGrace);
        QString linked;
        if (link == QLatin1String("folder")) {
            QVERIFY(QFile::link(learner.path, f.path));
            linked = f.path;
        } else {
            // Made by the learner (or an older Tovan), with the mode they gave it.
            QVERIFY(QDir().mkpath(f.path));
            QVERIFY(QFile::setPermissions(f.path, QFileInfo(learner.path).permissions()));
            linked = link == QLatin1String("own file")     ? own
                     : link == QLatin1String("other file") ? other
                                                           : own + QStringLiteral(".writing-1a2b3c");
            if (link == QLatin1String("none")) {
                writeFile(f.path + QStringLiteral("/essay.txt"), "The learner's own essay.");
                writeFile(f.path + QStringLiteral("/b0000000-0000-4000-8000-000000000002.json"), "not ours either");
                writeFile(other, kTwoTexts); // another account's, which goes
                linked.clear();
            } else {
                QVERIFY(QFile::link(essay, linked));
            }
        }

        f.restart();
        f.listen();
        f.store->forgetAllBut(kAda);
        f.store->keep(kAda, {{composer(), QStringLiteral("ada's question")}});
        f.settle();
        f.restart(); // the same account again, after a quit
        f.store->forgetAllBut(kAda);
        f.store->keep(kAda, {{practice(), QStringLiteral("ada's answer")}});
        f.settle();
        const bool adaKept = QFile::exists(own) && kindAt(own) == QLatin1String("file");
        f.store->forgetAllBut(kGrace); // another account signs in
        f.store->keep(kGrace, {{composer(), QStringLiteral("grace's question")}});
        f.settle();

        QVERIFY(learner.isWhole());
        if (!linked.isEmpty())
            QCOMPARE(kindAt(linked), QStringLiteral("link"));
        if (link == QLatin1String("folder")) {
            // Nothing could be written: ada was told in each run, and so was grace.
            QCOMPARE(f.told, 3);
            QVERIFY(f.store->holds(kGrace));
            return;
        }
        QCOMPARE(modeOf(f.path), 0755);
        QStringList expected{QFileInfo(other).fileName()}; // grace's own, written, or the link
        if (link == QLatin1String("none"))
            expected << QStringLiteral("b0000000-0000-4000-8000-000000000002.json") << QStringLiteral("essay.txt");
        else if (link == QLatin1String("temporary"))
            expected << QFileInfo(linked).fileName();
        else if (link == QLatin1String("own file"))
            expected << QFileInfo(own).fileName();
        std::sort(expected.begin(), expected.end());
        QCOMPARE(QDir(f.path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name), expected);
        if (link == QLatin1String("none"))
            QCOMPARE(contents(f.path + QStringLiteral("/essay.txt")), QByteArray("The learner's own essay."));
        // Each account's texts went to its file unless a link stood there; then it was told, in
        // each run.
        QCOMPARE(adaKept, link != QLatin1String("own file"));
        const int told = link == QLatin1String("own file") ? 2 : link == QLatin1String("other file") ? 1 : 0;
        QCOMPARE(f.told, told);
        QCOMPARE(f.store->holds(kGrace), true);
    }

    // Only the names this store writes go when another account signs in: a learner's file whose
    // name is like them but not one of them (an id in upper case, in braces, another ending)
    // stays as it was, beside another account's file, which goes.
    void namesLikeTheStoresButNotItsOwnStay_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("another id in upper case") << QStringLiteral("00000000-0000-4000-8000-0000000000B2.jsonl");
        QTest::newRow("the account's own id in upper case") << QStringLiteral("00000000-0000-4000-8000-0000000000A1.jsonl");
        QTest::newRow("an id in mixed case") << QStringLiteral("AbCdEf00-0000-4000-8000-0000000000b2.jsonl");
        QTest::newRow("an upper-case id's temporary") << QStringLiteral("00000000-0000-4000-8000-0000000000B2.jsonl.writing-1a2b3c");
        QTest::newRow("a temporary with capitals after it") << QStringLiteral("00000000-0000-4000-8000-0000000000b2.jsonl.writing-1A2B3C");
        QTest::newRow("an id in braces") << QStringLiteral("{00000000-0000-4000-8000-0000000000b2}.jsonl");
        QTest::newRow("an upper-case ending") << QStringLiteral("00000000-0000-4000-8000-0000000000b2.JSONL");
        QTest::newRow("a longer ending") << QStringLiteral("00000000-0000-4000-8000-0000000000b2.jsonl.bak");
    }
    void namesLikeTheStoresButNotItsOwnStay()
    {
        using namespace unsenttextfilestest;
        QFETCH(QString, name);
        Folder f;
        f.store.reset();
        QVERIFY(QDir().mkpath(f.path));
        const QString learners = f.path + u'/' + name;
        writeFile(learners, "The learner's own file.");
        const QString other = UnsentTextStore(f.path).filePath(kGrace);
        writeFile(other, kTwoTexts);
        f.restart();
        f.store->forgetAllBut(kAda);
        f.settle();
        QVERIFY(!QFile::exists(other)); // the clean-up ran
        QCOMPARE(contents(learners), QByteArray("The learner's own file."));
    }

    // The folder swapped for a link to the learner's folder after the store looked at it and before
    // it wrote: nothing lands in the learner's folder (neither the account's file nor a temporary of
    // its write) and nothing named as the store names its files goes from there; a write that did not
    // reach the folder the store reads at the next start is not counted kept.
    void aFolderSwappedForALinkMidWriteLeavesTheLearnersFolderAlone_data()
    {
        QTest::addColumn<QString>("act");
        QTest::newRow("texts written") << QStringLiteral("write");
        QTest::newRow("the last text taken") << QStringLiteral("remove");
        QTest::newRow("another account's file cleared away") << QStringLiteral("others");
    }
    void aFolderSwappedForALinkMidWriteLeavesTheLearnersFolderAlone()
    {
        using namespace unsenttextfilestest;
        QFETCH(QString, act);
        SwappableFolder f;
        UnsentTextFiles files(f.path);
        QVERIFY(files.writeNow(kAda, {{composer(), QStringLiteral("first")}}));
        QVERIFY(files.writeNow(kGrace, {{composer(), QStringLiteral("grace's")}}));
        QVERIFY(QFile::link(f.learner.path, f.link));
        // Named as the store names its files, so that a removal gone astray would take them.
        writeFile(f.learner.path + QLatin1Char('/') + QFileInfo(files.filePath(kAda)).fileName(), "the learner's own");
        writeFile(f.learner.path + QLatin1Char('/') + QFileInfo(files.filePath(kGrace)).fileName(), "also the learner's");
        const QMap<QString, QByteArray> before = filesIn(f.learner.path);

        std::atomic<int> swaps = 0;
        files.setBeforeActHandler([&] {
            if (swaps == 0 && f.swap())
                ++swaps;
        });
        bool kept = true;
        if (act == QLatin1String("others")) {
            files.removeAllBut(kAda);
            files.wait();
        } else {
            kept = files.writeNow(kAda, act == QLatin1String("write") ? QList<UnsentTextStore::Entry>{{composer(), QStringLiteral("second")}}
                                                                      : QList<UnsentTextStore::Entry>{});
        }
        QCOMPARE(swaps.load(), 1);
        QVERIFY(f.linked());
        QCOMPARE(filesIn(f.learner.path), before);
        QCOMPARE(modeOf(f.learner.path), 0755);
        if (act == QLatin1String("write"))
            QVERIFY(!kept);
    }

    // The same swap raced by a thread of its own, back and forth, while texts are written and taken
    // a thousand times: the learner's folder is never written to.
    void aFolderSwappedBackAndForthNeverReachesTheLearnersFolder()
    {
        using namespace unsenttextfilestest;
        SwappableFolder f;
        UnsentTextFiles files(f.path);
        QVERIFY(files.writeNow(kAda, {{composer(), QStringLiteral("first")}}));
        QVERIFY(QFile::link(f.learner.path, f.link));
        std::atomic<bool> stop = false;
        std::atomic<int> swaps = 0;
        std::thread swapper([&] {
            while (!stop)
                if (f.swap())
                    ++swaps;
        });
        auto joined = qScopeGuard([&] {
            stop = true;
            swapper.join();
        });
        for (int attempt = 0; attempt < 1000; ++attempt)
            files.writeNow(kAda, attempt % 2 ? QList<UnsentTextStore::Entry>{}
                                             : QList<UnsentTextStore::Entry>{{composer(), QStringLiteral("try %1").arg(attempt)}});
        joined.dismiss();
        stop = true;
        swapper.join();
        QVERIFY(swaps > 0);
        if (f.linked())
            QVERIFY(f.swap());
        QVERIFY(f.learner.isWhole());
    }

    // A file that is there but cannot be read is not "no texts": it is never written over or
    // removed by later changes, the texts typed meanwhile last in memory and the learner is told,
    // and once it can be read again it gives back what it held.
    void anUnreadableFileIsLeftWhole()
    {
        using namespace unsenttextfilestest;
        Folder f;
        f.store.reset();
        QVERIFY(QDir().mkpath(f.path));
        const QString path = UnsentTextStore(f.path).filePath(kAda);
        writeFile(path, kTwoTexts);
        QVERIFY(QFile::setPermissions(path, {}));
        // Another user passes through the folders to reach the file.
        const auto searchable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        QVERIFY(QFile::setPermissions(f.dir.path(), searchable));
        QVERIFY(QFile::setPermissions(f.path, searchable));

        f.restart();
        f.listen();
        {
            AsNobody nobody;
            if (!nobody.dropped)
                QSKIP("the file cannot be made unreadable here");
            f.store->forgetAllBut(kAda); // the sign-in reads it
        }
        f.store->keep(kAda, {{composer(QUuid::createUuid()), QStringLiteral("third")}});
        f.settle();
        f.store->keep(kAda, {{composer(QUuid::createUuid()), QStringLiteral("fourth")}});
        f.settle();
        QVERIFY(f.store->take(kAda, composer()) == std::nullopt);
        f.store->forgetAllBut(kAda); // a refreshed token reads nothing again
        f.settle();
        QCOMPARE(contents(path), kTwoTexts);
        QCOMPARE(modeOf(path), 0);
        QCOMPARE(f.told, 1);
        QVERIFY(f.store->holds(kAda));

        // Readable again, at the next start.
        QVERIFY(QFile::setPermissions(path, files::privateFile));
        f.restart();
        f.store->forgetAllBut(kAda);
        QCOMPARE(f.store->take(kAda, composer()), std::optional(QStringLiteral("first")));
        QCOMPARE(f.store->take(kAda, practice()), std::optional(QStringLiteral("second")));
    }

    // A disk that refuses the texts (full, read-only) is told to the learner once while it lasts, and
    // again after it took them once more; at quit, before the window goes, the texts still on the
    // screens are written and a refusal is reported, the screens keeping their texts.
    void aRefusingDiskIsToldAlsoAtQuit_data()
    {
        QTest::addColumn<int>("error");
        QTest::newRow("read-only file system") << EROFS;
        QTest::newRow("disk full") << ENOSPC;
    }
    void aRefusingDiskIsToldAlsoAtQuit()
    {
        using namespace unsenttextfilestest;
        using namespace tovan::test::failingdisk;
        QFETCH(int, error);
        Folder f;
        f.listen();
        f.store->forgetAllBut(kAda);
        Screen canvas;
        f.store->watch(canvas.owner.get(), kAda, [&canvas] { return canvas.entries; });
        const auto refuse = [error] {
            if (error == EROFS)
                Disk::renameError = EROFS;
            else
                Disk::room = 0;
        };
        {
            DiskScope disk;
            refuse();
            f.store->keep(kAda, {{practice(), QStringLiteral("an answer")}});
            QTRY_COMPARE(f.told, 1);
            f.store->keep(kAda, {{practice(), QStringLiteral("a longer answer")}});
            f.settle();
            QCOMPARE(f.told, 1);
            canvas.entries = {{composer(), QStringLiteral("typed a moment ago")}};
            QVERIFY(!f.store->saveBeforeQuit());
            QCOMPARE(f.store->take(kAda, composer()), std::nullopt); // still the screen's own
            spin(); // the writes' reports are in before the disk comes back, as on a busy machine
        }
        QVERIFY(f.store->saveBeforeQuit());
        QVERIFY(contents(f.fileOf(kAda)).contains("typed a moment ago"));
        QVERIFY(contents(f.fileOf(kAda)).contains("a longer answer"));
        {
            DiskScope disk;
            refuse();
            f.store->keep(kAda, {{practice(), QStringLiteral("the last answer")}});
            QTRY_COMPARE(f.told, 2);
        }
        // The learner quits without typing more: what the screen holds goes with the quit.
        f.store->finishPendingWork();
        canvas.owner.reset();
        f.restart();
        f.store->forgetAllBut(kAda);
        QCOMPARE(f.store->take(kAda, composer()), std::optional(QStringLiteral("typed a moment ago")));
        QCOMPARE(f.store->take(kAda, practice()), std::optional(QStringLiteral("the last answer")));
    }
};

namespace unsenttextkill {
// Where the child keeps its texts, and what it does before it waits for its kill: "type" (a draft
// typed, its write's delay gone by) or "restore" (a start that hands the kept draft back to its
// screen).
const char* const kChildFolder = "TOVAN_UNSENT_TEXT_CHILD_FOLDER";
const char* const kChildDoes = "TOVAN_UNSENT_TEXT_CHILD_DOES";
const char kTyped[] = "Why does light bend in water?";
} // namespace unsenttextkill

// The child side of UnsentTextKillTest: a start of Tovan whose learner types a draft, or gets the
// kept one back in the composer, and stays on the screen; it says "ready" once the writes it asked
// for landed, and waits for its kill. Runs only as that test's child.
class UnsentTextKillProbe : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void actThenWaitForTheKill()
    {
        using namespace unsenttextfilestest;
        using namespace unsenttextkill;
        using namespace std::chrono_literals;
        const QString folder = qEnvironmentVariable(kChildFolder);
        if (folder.isEmpty())
            QSKIP("runs only as the child of the kill test");
        test::ManualClock clock;
        UnsentTextStore store(folder);
        store.setClock(clock);
        store.forgetAllBut(kAda);
        Screen canvas;
        if (qEnvironmentVariable(kChildDoes) == QLatin1String("restore")) {
            const std::optional<QString> restored = store.take(kAda, composer());
            QVERIFY(restored);
            canvas.entries = {{composer(), *restored}};
            store.watch(canvas.owner.get(), kAda, [&canvas] { return canvas.entries; });
            spin();
        } else {
            store.watch(canvas.owner.get(), kAda, [&canvas] { return canvas.entries; });
            canvas.entries = {{composer(), QString::fromUtf8(kTyped)}};
            store.liveTextChanged(kAda);
            clock.advance(3s);
        }
        store.waitForWrites();
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
};

// Tovan killed with a draft in the composer: typed 3 s before, or handed back to the composer at
// the start before — the next start gives it back.
class UnsentTextKillTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aDraftComesBackAfterAKill_data()
    {
        QTest::addColumn<QString>("does");
        QTest::newRow("typed, killed 3 s later") << QStringLiteral("type");
        QTest::newRow("restored at a start, killed after it") << QStringLiteral("restore");
    }
    void aDraftComesBackAfterAKill()
    {
        using namespace unsenttextfilestest;
        using namespace unsenttextkill;
        QFETCH(QString, does);
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("unsent"));
        if (does == QLatin1String("restore")) {
            UnsentTextStore before(folder);
            before.forgetAllBut(kAda);
            before.keep(kAda, {{composer(), QString::fromUtf8(kTyped)}});
            before.finishPendingWork();
        }
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kChildFolder), folder);
        environment.insert(QString::fromLatin1(kChildDoes), does);
        // A killed child cannot remove its own temporary folders: they go with ours.
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("child-tmp"))));
        environment.insert(QStringLiteral("TMPDIR"), root.filePath(QStringLiteral("child-tmp")));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("UnsentTextKillProbe"), QStringLiteral("actThenWaitForTheKill")});
        QVERIFY(child.waitForStarted());
        QByteArray out;
        const QDeadlineTimer patience(test::tryPatienceMs);
        while (!out.contains("ready\n") && child.state() == QProcess::Running && !patience.hasExpired()) {
            child.waitForReadyRead(100);
            out += child.readAllStandardOutput();
        }
        QVERIFY2(out.contains("ready\n"), out.constData());
        ::kill(pid_t(child.processId()), SIGKILL);
        QVERIFY(child.waitForFinished(test::tryPatienceMs));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        UnsentTextStore next(folder);
        next.forgetAllBut(kAda);
        QCOMPARE(next.take(kAda, composer()), std::optional(QString::fromUtf8(kTyped)));
    }
};

TOVAN_TEST(UnsentTextFilesTest)
TOVAN_TEST(UnsentTextKillProbe)
TOVAN_TEST(UnsentTextKillTest)
#include "tst_UnsentTextFiles.moc"
