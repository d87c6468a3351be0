#include "MappedFile.h"
#include "TestRegistry.h"

#include "foundation/FileSystemError.h"
#include "foundation/LocalFile.h"
#include "foundation/VisibleControls.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tovan;

namespace tovan::localFile {
inline char* toString(Kind kind)
{
    static const char* const names[] = {"regular", "directory", "namedPipe", "socket", "device", "other"};
    return qstrdup(names[int(kind)]);
}
} // namespace tovan::localFile

namespace localfiletest {

// Writes `bytes` under a name given as raw bytes (QFile would re-encode a name that is not UTF-8).
void writeRaw(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}

QUrl urlOf(const QByteArray& path) { return QUrl::fromEncoded("file://" + path.toPercentEncoding("/")); }

QString outcomeName(localFile::Contents::Outcome outcome)
{
    switch (outcome) {
    case localFile::Contents::Outcome::read: return QStringLiteral("read");
    case localFile::Contents::Outcome::missing: return QStringLiteral("missing");
    case localFile::Contents::Outcome::notRegular: return QStringLiteral("notRegular");
    case localFile::Contents::Outcome::changing: return QStringLiteral("changing");
    }
    return {};
}

} // namespace localfiletest

class LocalFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // What was opened decides, and opening never waits: a FIFO with no writer would block a plain
    // open for good.
    void readRegular_data()
    {
        QTest::addColumn<QString>("what"); // file, missing, folder, fifo
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("a file") << "file" << qint64(100) << "read" << QByteArray("%PDF-1.7");
        QTest::newRow("a file cut at the limit") << "file" << qint64(4) << "read" << QByteArray("%PDF");
        QTest::newRow("nothing there") << "missing" << qint64(100) << "missing" << QByteArray();
        QTest::newRow("a folder") << "folder" << qint64(100) << "notRegular" << QByteArray();
        QTest::newRow("a FIFO") << "fifo" << qint64(100) << "notRegular" << QByteArray();
    }
    void readRegular()
    {
        QFETCH(QString, what);
        QFETCH(qint64, limit);
        QFETCH(QString, outcome);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("paper.pdf")));
        if (what == QLatin1String("file"))
            localfiletest::writeRaw(path, "%PDF-1.7");
        else if (what == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(QFile::decodeName(path)));
        else if (what == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        const localFile::Contents contents = localFile::readRegular(path, limit);
        QCOMPARE(localfiletest::outcomeName(contents.outcome), outcome);
        QCOMPARE(contents.bytes, bytes);
    }

    // A read is checked against the file (its status, then its bytes read again), and read anew
    // when the file changed in between: the test's writer changes it right after each read. Bytes
    // written through a mapping change no status; only the second read sees them.
    void aFileChangedBetweenAReadAndItsCheck_data()
    {
        QTest::addColumn<QByteArray>("before");     // the file's halves at the first read
        QTest::addColumn<QByteArrayList>("after");  // what each read, in turn, leaves it as
        QTest::addColumn<bool>("withACall");        // written with a write call, else through the mapping
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<int>("reads");
        QTest::newRow("rewritten through a mapping once read") << QByteArray("aa") << QByteArrayList{"bb"} << false << "read"
                                                             << QByteArray("bb") << 2;
        QTest::newRow("a writer stopped half way goes on once read")
            << QByteArray("ba") << QByteArrayList{"bb"} << false << "read" << QByteArray("bb") << 2;
        QTest::newRow("rewritten through a mapping after every read")
            << QByteArray("aa") << QByteArrayList{"bb", "aa", "bb"} << false << "changing" << QByteArray() << 3;
        QTest::newRow("saved once read") << QByteArray("aa") << QByteArrayList{"bb"} << true << "read" << QByteArray("bb") << 2;
        QTest::newRow("saved after every read")
            << QByteArray("aa") << QByteArrayList{"bb", "aa", "bb"} << true << "changing" << QByteArray() << 3;
        // No check tells a writer stopped across the read and its check from one that is done: the
        // file holds part of each version then, and that is what it reads as.
        QTest::newRow("a writer stopped half way across the read and its check")
            << QByteArray("ba") << QByteArrayList{} << false << "read" << QByteArray("ba") << 1;
    }
    void aFileChangedBetweenAReadAndItsCheck()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArrayList, after);
        QFETCH(bool, withACall);
        QFETCH(QString, outcome);
        QFETCH(QByteArray, read);
        QFETCH(int, reads);
        QTemporaryDir dir;
        test::MappedFile file(QFile::encodeName(dir.filePath(QStringLiteral("draft.pdf"))), 4 << 20, before);
        QVERIFY(file.isMapped());
        int done = 0;
        const localFile::Contents contents = localFile::readRegular(file.path(), 8 << 20, [&](int n) {
            done = n;
            if (n > after.size())
                return;
            if (withACall)
                QVERIFY(file.writeWithACall(after.at(n - 1)));
            else
                file.writeThroughMapping(after.at(n - 1));
        });
        QCOMPARE(localfiletest::outcomeName(contents.outcome), outcome);
        QCOMPARE(test::MappedFile::halvesOf(contents.bytes), read);
        QCOMPARE(done, reads);
    }

    // A read can be checked again later, against the same file it came from (its name may have
    // gone to another file since), and only as far as the read went.
    void whatWasReadIsCheckedAgain_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("holds");
        QTest::newRow("left alone") << "none" << qint64(8 << 20) << true;
        QTest::newRow("rewritten through a mapping") << "mapping" << qint64(8 << 20) << false;
        QTest::newRow("grown") << "grown" << qint64(8 << 20) << false;
        QTest::newRow("cut short") << "cut" << qint64(8 << 20) << false;
        QTest::newRow("changed past a read cut at its limit") << "mapping" << qint64(1 << 20) << true;
        QTest::newRow("another file saved under its name") << "replaced" << qint64(8 << 20) << true;
    }
    void whatWasReadIsCheckedAgain()
    {
        QFETCH(QString, change);
        QFETCH(qint64, limit);
        QFETCH(bool, holds);
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("notes.md")));
        test::MappedFile file(path, 4 << 20, "aa");
        QVERIFY(file.isMapped());
        const localFile::Contents contents = localFile::readRegular(path, limit);
        QCOMPARE(localfiletest::outcomeName(contents.outcome), QStringLiteral("read"));
        QVERIFY(localFile::stillHolds(contents));
        if (change == QLatin1String("mapping")) {
            file.writeThroughMapping("ab");
        } else if (change == QLatin1String("grown")) {
            QCOMPARE(::truncate(path.constData(), off_t(5 << 20)), 0);
        } else if (change == QLatin1String("cut")) {
            QCOMPARE(::truncate(path.constData(), off_t(3 << 20)), 0);
        } else if (change == QLatin1String("replaced")) {
            const QByteArray saved = path + ".new";
            localfiletest::writeRaw(saved, "bb");
            QCOMPARE(::rename(saved.constData(), path.constData()), 0);
        }
        QCOMPARE(localFile::stillHolds(contents), holds);
    }

    void anUnreadableFileThrows()
    {
        if (::geteuid() == 0)
            QSKIP("root reads every file");
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("locked.txt")));
        localfiletest::writeRaw(path, "x");
        QCOMPARE(::chmod(path.constData(), 0), 0);
        QVERIFY_THROWS_EXCEPTION(FileSystemError, localFile::readRegular(path, 10));
    }

    // A name whose bytes are not UTF-8 keeps its bytes on the way through a URL, and reads as the
    // Latin-1 letters they are.
    void aNameThatIsNotUtf8()
    {
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.path()) + "/caf\xE9.txt";
        localfiletest::writeRaw(path, "menu");
        const QUrl url = localfiletest::urlOf(path);
        QCOMPARE(localFile::nativePath(url), path);
        QCOMPARE(localFile::nameText("caf\xE9.txt"), QStringLiteral("café.txt"));
        QCOMPARE(localFile::nameText("caf\xC3\xA9.txt"), QStringLiteral("café.txt"));
        const std::optional<localFile::Status> status = localFile::status(path);
        QVERIFY(status && status->isRegular);
        QCOMPARE(status->size, qint64(4));
        QCOMPARE(localFile::readRegular(path, 100).bytes, QByteArray("menu"));
        ::unlink(path.constData()); // QTemporaryDir cannot name it
        QCOMPARE(localFile::nativePath(QUrl::fromLocalFile(QStringLiteral("/tmp/a b%c é.txt"))),
                 QByteArray("/tmp/a b%c \xC3\xA9.txt"));
    }

    // A path handed over with U+FFFD where a name's bytes were (a chooser read them as UTF-8) finds
    // the one name of each folder that reads that way; a path that is there, or holds no U+FFFD,
    // stays as it is; two names that read alike give none.
    void aPathReadAsUtf8FindsItsFile()
    {
        QTemporaryDir dir;
        const QByteArray base = QFile::encodeName(dir.path());
        const QByteArray folder = base + "/r\xE9sum\xE9s";
        QCOMPARE(::mkdir(folder.constData(), 0700), 0);
        const QByteArray path = folder + "/caf\xE9.txt";
        localfiletest::writeRaw(path, "menu");
        const auto chosen = [](const QByteArray& bytes) { return QUrl::fromLocalFile(QString::fromUtf8(bytes)); };
        QCOMPARE(localFile::foundPath(chosen(path)), std::optional(path));
        QCOMPARE(localFile::foundPath(localfiletest::urlOf(path)), std::optional(path));
        const QByteArray plain = base + "/plain.txt";
        QCOMPARE(localFile::foundPath(chosen(plain)), std::optional(plain)); // not there, nothing to find
        const QByteArray gone = folder + "/gone\xE9.txt";
        QCOMPARE(localFile::foundPath(chosen(gone)), std::optional(localFile::nativePath(chosen(gone))));
        localfiletest::writeRaw(folder + "/caf\xE8.txt", "stew");
        QCOMPARE(localFile::foundPath(chosen(path)), std::nullopt);
        ::unlink((folder + "/caf\xE8.txt").constData());
        ::unlink(path.constData());
        ::rmdir(folder.constData()); // QTemporaryDir cannot name them
    }

    // What a path is, so that a pipe or a device is named for what it is and never read.
    void kindsOfPath()
    {
        QTemporaryDir dir;
        const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("pipe.pdf")));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        QCOMPARE(localFile::status(fifo)->kind, localFile::Kind::namedPipe);
        const localFile::Contents piped = localFile::readRegular(fifo, 10);
        QCOMPARE(piped.outcome, localFile::Contents::Outcome::notRegular);
        QCOMPARE(piped.found, localFile::Kind::namedPipe);
        QCOMPARE(localFile::status("/dev/null")->kind, localFile::Kind::device);
        QCOMPARE(localFile::readRegular("/dev/null", 10).found, localFile::Kind::device);
        QCOMPARE(localFile::status(QFile::encodeName(dir.path()))->kind, localFile::Kind::directory);
        const QByteArray file = QFile::encodeName(dir.filePath(QStringLiteral("a.txt")));
        localfiletest::writeRaw(file, "a");
        QCOMPARE(localFile::status(file)->kind, localFile::Kind::regular);
        // A link is followed unless refused; refused, nothing it points to is opened.
        const QByteArray link = QFile::encodeName(dir.filePath(QStringLiteral("link.txt")));
        QCOMPARE(::symlink(file.constData(), link.constData()), 0);
        QCOMPARE(localFile::readRegular(link, 10).bytes, QByteArray("a"));
        const localFile::Contents refused = localFile::readRegular(link, 10, {}, localFile::Links::refuse);
        QCOMPARE(refused.outcome, localFile::Contents::Outcome::notRegular);
        QCOMPARE(refused.found, localFile::Kind::link);
        QCOMPARE(localFile::readRegular(file, 10, {}, localFile::Links::refuse).bytes, QByteArray("a"));
    }

    void controlsAreMadeVisible_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QStringLiteral("report.pdf") << QStringLiteral("report.pdf");
        QTest::newRow("right-to-left override") << QStringLiteral("report\u202Efdp.txt")
                                                << QStringLiteral("report[U+202E]fdp.txt");
        QTest::newRow("isolate and mark") << QStringLiteral("a\u2067b\u200F.md") << QStringLiteral("a[U+2067]b[U+200F].md");
        QTest::newRow("line break") << QStringLiteral("first\nsecond.txt") << QStringLiteral("first\u240Asecond.txt");
        QTest::newRow("tab and delete") << QStringLiteral("a\tb\x7F.txt") << QStringLiteral("a\u2409b\u2421.txt");
        QTest::newRow("C1 control") << QStringLiteral("a\u0085b.txt") << QStringLiteral("a[U+0085]b.txt");
        QTest::newRow("line separator") << QStringLiteral("a\u2028b.txt") << QStringLiteral("a[U+2028]b.txt");
        QTest::newRow("right-to-left letters stay") << QStringLiteral("שלום.pdf") << QStringLiteral("שלום.pdf");
        QTest::newRow("emoji joiners stay") << QStringLiteral("👩\u200D🔬 notes.md") << QStringLiteral("👩\u200D🔬 notes.md");
    }
    void controlsAreMadeVisible()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(text::withControlsVisible(name), shown);
    }
};

TOVAN_TEST(LocalFileTest)

#include "tst_LocalFile.moc"
