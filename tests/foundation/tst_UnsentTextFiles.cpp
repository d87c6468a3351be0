#include "FailingDisk.h"
#include "TestRegistry.h"

#include "foundation/UnsentTextFiles.h"
#include "foundation/UnsentTextStore.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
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
    std::unique_ptr<UnsentTextStore> store = std::make_unique<UnsentTextStore>(path);

    QString fileOf(const QUuid& account) const { return store->filePath(account); }
    // Tovan quits and starts again: the next store reads what the last one left.
    void restart()
    {
        store.reset();
        store = std::make_unique<UnsentTextStore>(path);
        if (listening)
            listen();
    }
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
    static constexpr files::DurableFileCalls calls{::write, ::fsync, rename, ::unlink, ::ftruncate};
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
            f.store->keep(kAda, {{practice(), QStringLiteral("Diffusion ✓ “quoted”\nsecond line"), 4}});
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

TOVAN_TEST(UnsentTextFilesTest)
#include "tst_UnsentTextFiles.moc"
