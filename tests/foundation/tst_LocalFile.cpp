#include "FileRewriter.h"
#include "TestRegistry.h"

#include "foundation/FileSystemError.h"
#include "foundation/LocalFile.h"
#include "foundation/VisibleControls.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/mman.h>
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

    // A file written while it is read gives one version of it whole, never part one and part the
    // other: read again once it is still, or, while it goes on changing, given up as changing
    // (unless the writer was held up long enough for one still, whole read).
    void aFileWrittenWhileItIsRead_data()
    {
        QTest::addColumn<int>("writesForMs"); // 0: for as long as it is read
        QTest::addColumn<bool>("givenUp");
        QTest::newRow("saved over and over for a moment") << 150 << false;
        QTest::newRow("rewritten for as long as it is read") << 0 << true;
    }
    void aFileWrittenWhileItIsRead()
    {
        QFETCH(int, writesForMs);
        QFETCH(bool, givenUp);
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("draft.pdf")));
        const QByteArray first(4 << 20, 'a');
        const QByteArray second(4 << 20, 'b');
        localfiletest::writeRaw(path, first);
        localFile::Contents contents;
        {
            test::FileRewriter writer({path}, first, second, std::chrono::milliseconds(writesForMs));
            contents = localFile::readRegular(path, 8 << 20);
        }
        const bool whole = contents.bytes == first || contents.bytes == second;
        if (givenUp && contents.outcome == localFile::Contents::Outcome::changing) {
            QVERIFY(contents.bytes.isEmpty());
            return;
        }
        QCOMPARE(localfiletest::outcomeName(contents.outcome), QStringLiteral("read"));
        QVERIFY2(whole, qPrintable(QStringLiteral("%1 bytes, %2 of them 'a'").arg(contents.bytes.size()).arg(contents.bytes.count('a'))));
    }

    // A writer whose bytes land without changing the file's status (through a shared mapping, as
    // one held up inside a single long write does): the read is checked against a second read of
    // the file, so it is still never handed over mixed.
    void aFileWrittenThroughAMappingIsNeverReadMixed()
    {
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("mapped.pdf")));
        constexpr qsizetype size = 4 << 20;
        localfiletest::writeRaw(path, QByteArray(size, 'a'));
        const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(fd >= 0);
        void* mapped = ::mmap(nullptr, size_t(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        QVERIFY(mapped != MAP_FAILED);
        auto* bytes = static_cast<char*>(mapped);
        std::memset(bytes, 'a', size_t(size)); // every page dirty now: later writes change no time
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        std::atomic<bool> stop{false};
        std::thread writer([&] {
            for (char letter = 'b'; !stop; letter = letter == 'a' ? 'b' : 'a')
                for (qsizetype at = 0; at < size && !stop; at += 256 << 10) {
                    std::memset(bytes + at, letter, size_t(256 << 10));
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
        });
        const localFile::Contents contents = localFile::readRegular(path, 8 << 20);
        stop = true;
        writer.join();
        ::munmap(mapped, size_t(size));
        ::close(fd);
        if (contents.outcome == localFile::Contents::Outcome::changing)
            return;
        QCOMPARE(localfiletest::outcomeName(contents.outcome), QStringLiteral("read"));
        QVERIFY2(contents.bytes == QByteArray(size, 'a') || contents.bytes == QByteArray(size, 'b'),
                 qPrintable(QStringLiteral("%1 of %2 bytes 'a'").arg(contents.bytes.count('a')).arg(contents.bytes.size())));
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
