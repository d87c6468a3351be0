#include "FailingDisk.h"
#include "TestRegistry.h"

#include "foundation/UnsentTextFiles.h"
#include "foundation/UnsentTextStore.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>
#include <sys/stat.h>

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
    }
    // The writes asked for so far, landed.
    void settle()
    {
        spin();
        store->finishPendingWork();
    }
};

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

    // A text past the file's limit lasts in memory; the others are written.
    void aTextTooLongForTheFileStaysInMemory()
    {
        using namespace unsenttextfilestest;
        Folder f;
        f.store->forgetAllBut(kAda);
        const QString huge(UnsentTextFiles::maximumTextLength + 1, QLatin1Char('a'));
        f.store->keep(kAda, {{composer(), huge}, {practice(), QStringLiteral("short")}});
        f.settle();
        QVERIFY(contents(f.fileOf(kAda)).contains("short"));
        QVERIFY(contents(f.fileOf(kAda)).size() < 1000);
        QCOMPARE(f.store->take(kAda, composer()), std::optional(huge));
    }
};

TOVAN_TEST(UnsentTextFilesTest)
#include "tst_UnsentTextFiles.moc"
