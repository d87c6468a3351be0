/*
 * Checks how a local file is accepted as an upload source, how its bytes are read afterwards, and
 * how upload states and candidate records compare. Most tests build a real file, folder, pipe or
 * socket in a temporary directory, pass its URL to ValidatedSourceFile::validate and compare the
 * result as text. The helpers in the namespace turn thrown errors into strings, so a table row can
 * name success and failure in one column. Reading is tested as a second stage: a file is validated
 * first, then changed on disk, then read through the earlier record. The tests share no state;
 * each builds its own files and values.
 */
#include "TestRegistry.h"

#include "sources/model/SourceUploadCandidate.h"
#include "sources/model/ValidatedSourceFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using tovan::SourceFileResourceValues;
using tovan::SourceFileValidationError;
using tovan::SourceKind;
using tovan::SourceUploadCandidate;
using tovan::SourceUploadState;
using tovan::ValidatedSourceFile;

namespace sourceuploadrecordstest {

using Kind = SourceFileValidationError::Kind;

// A file of `size` bytes that takes no room on disk.
void writeSparse(const QString& path, qint64 size)
{
    // WriteOnly truncates an existing file, so the same helper can also empty a file or replace
    // its contents. A failed QVERIFY returns from this helper alone: the failure is recorded, but
    // the calling test goes on.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
}

// "ok", or the error kind's name, or "other" for an error that is not a validation error.
QString outcome(const QUrl& url, std::optional<SourceFileResourceValues> values = std::nullopt)
{
    try {
        // The returned record is dropped, since callers of this helper want the verdict alone.
        // Without values, validate has to look at the disk; with them, the path need not exist.
        ValidatedSourceFile::validate(url, values);
        return QStringLiteral("ok");
    } catch (const SourceFileValidationError& e) {
        switch (e.kind()) {
        case Kind::unsupported:
            return QStringLiteral("unsupported");
        case Kind::empty:
            return QStringLiteral("empty");
        case Kind::tooLarge:
            return QStringLiteral("tooLarge");
        }
    } catch (const tovan::TovanError&) {
        return QStringLiteral("other");
    }
    // Reached when the error's kind matches no case above. The empty string equals no expected
    // value in the tables, so such a kind shows up as a failed row.
    return {};
}

// Success gives the number of bytes read, as text, and failure gives the message, so one expected
// column serves both. For example, a five-byte file gives "5".
QString readOutcome(const ValidatedSourceFile& file)
{
    try {
        return QString::number(file.readContents().size());
    } catch (const SourceFileValidationError& e) {
        return e.message();
    } catch (const tovan::TovanError& e) {
        // The named causes say so; a file that is gone is "other".
        return e.message().contains(QStringLiteral("not a file")) ? e.message() : QStringLiteral("other");
    }
}

// The message validation ends with, "ok" when it passes.
QString validationMessage(const QUrl& url)
{
    // Unlike outcome(), this keeps the full wording, for the tests where the text has to name the
    // file and the cause.
    try {
        ValidatedSourceFile::validate(url);
        return QStringLiteral("ok");
    } catch (const tovan::TovanError& e) {
        return e.message();
    }
}

// A Unix socket bound at `path`, open until the descriptor is closed.
int bindSocket(const QByteArray& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Zeroing the whole address keeps the path terminated: the copy below takes at most one byte
    // less than sun_path holds, so the last byte stays 0.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::min<size_t>(size_t(path.size()), sizeof address.sun_path - 1));
    // Binding is what creates the socket's entry in the file system, so nothing has to listen on
    // it. A failed socket() call also ends here, because bind refuses a descriptor of -1.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Writes `bytes` under a name given as raw bytes (QFile would re-encode a name that is not UTF-8).
void writeRaw(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(fd >= 0);
    // QCOMPARE wants both sides to have the same type, hence the cast to the type write returns. A
    // short write fails the comparison as well as an error of -1.
    QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fd);
}

} // namespace sourceuploadrecordstest

// Qt Test runs each private slot as a test. A slot whose name ends in _data runs before its
// namesake and fills a table, and the namesake then runs once per row. The pairing is by name
// alone, so both have to be renamed together. QFETCH likewise finds a column by its name and needs
// exactly the type it was declared with.
class SourceUploadRecordsTest : public QObject {
    Q_OBJECT

private slots:
    void validation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("what"); // file, folder, missing
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("expected"); // ok, or the error kind
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<int>("kind");
        // A cell must have its column's exact type. That is why the sizes are written as
        // qint64(10), where a plain 10 would be an int, and why the limit is held as a qint64.
        const qint64 limit = ValidatedSourceFile::maximumSize;
        const QString md = QStringLiteral("text/markdown");
        QTest::newRow("upper-case extension") << "Notes.MD" << "file" << qint64(10) << "ok" << md << int(SourceKind::markdown);
        QTest::newRow("lower-case extension") << "notes.md" << "file" << qint64(10) << "ok" << md << int(SourceKind::markdown);
        QTest::newRow("pdf") << "paper.pdf" << "file" << qint64(10) << "ok" << "application/pdf" << int(SourceKind::pdf);
        QTest::newRow("ppt") << "deck.ppt" << "file" << qint64(10) << "ok" << "application/vnd.ms-powerpoint"
                             << int(SourceKind::powerpoint);
        QTest::newRow("pptx") << "deck.PPTX" << "file" << qint64(10) << "ok"
                              << "application/vnd.openxmlformats-officedocument.presentationml.presentation"
                              << int(SourceKind::powerpoint);
        QTest::newRow("txt") << "lab.txt" << "file" << qint64(10) << "ok" << "text/plain" << int(SourceKind::text);
        // Refused rows carry an empty MIME type and a kind of 0 as fillers; validation() returns
        // before it looks at them.
        QTest::newRow("0 bytes") << "paper.pdf" << "file" << qint64(0) << "empty" << "" << 0;
        // This row and the next pin the limit as inclusive: maximumSize bytes pass, and one more
        // is too large.
        QTest::newRow("exactly the limit") << "paper.pdf" << "file" << limit << "ok" << "application/pdf" << int(SourceKind::pdf);
        QTest::newRow("one byte past") << "paper.pdf" << "file" << limit + 1 << "tooLarge" << "" << 0;
        QTest::newRow("keynote") << "slides.key" << "file" << qint64(10) << "unsupported" << "" << 0;
        QTest::newRow("word") << "report.docx" << "file" << qint64(10) << "unsupported" << "" << 0;
        QTest::newRow("markdown spelled out") << "notes.markdown" << "file" << qint64(10) << "unsupported" << "" << 0;
        QTest::newRow("no extension") << "README" << "file" << qint64(10) << "unsupported" << "" << 0;
        // This row and the next fix which error wins when two apply. A name with an unsupported
        // extension is reported as such even when the size is also wrong, so the user isn't told
        // to compress a file that would be refused anyway.
        QTest::newRow("empty and unsupported") << "slides.key" << "file" << qint64(0) << "unsupported" << "" << 0;
        QTest::newRow("oversized and unsupported") << "slides.key" << "file" << limit + 1 << "unsupported" << "" << 0;
        QTest::newRow("a folder named .pdf") << "chapter.pdf" << "folder" << qint64(0) << "unsupported" << "" << 0;
        // The extension is fine here, so the failure comes from the missing file and is not one of
        // the three validation kinds.
        QTest::newRow("a vanished file") << "gone.pdf" << "missing" << qint64(0) << "other" << "" << 0;
    }
    void validation()
    {
        QFETCH(QString, name);
        QFETCH(QString, what);
        QFETCH(qint64, size);
        QFETCH(QString, expected);
        QFETCH(QString, mimeType);
        QFETCH(int, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // A row marked "missing" matches neither branch, so nothing is created and the URL points
        // at an empty place.
        if (what == QLatin1String("file"))
            sourceuploadrecordstest::writeSparse(path, size);
        else if (what == QLatin1String("folder"))
            QVERIFY(QDir(dir.path()).mkdir(name));
        const QUrl url = QUrl::fromLocalFile(path);
        QCOMPARE(sourceuploadrecordstest::outcome(url), expected);
        if (expected != QLatin1String("ok"))
            return;
        // outcome() discarded its record, so the file is validated a second time to inspect the
        // fields. The name must come back as spelled: "Notes.MD" keeps its capitals although its
        // type is found as for "notes.md".
        const ValidatedSourceFile file = ValidatedSourceFile::validate(url);
        QCOMPARE(file.url, url);
        QCOMPARE(file.name, name);
        QCOMPARE(file.mimeType, mimeType);
        QCOMPARE(int(file.kind), kind);
        QCOMPARE(file.size, size);
    }

    // A pipe, a socket or a device is refused as what it is, whatever it is called; it is never
    // opened (a pipe would wait for a writer on the window's thread).
    void aPathThatIsNoFileSaysWhatItIs_data()
    {
        QTest::addColumn<QString>("what"); // fifo, socket, device
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a named pipe called .pdf")
            << "fifo" << "notes.pdf" << QString::fromUtf8("“notes.pdf” is a named pipe, not a file, so it can’t be uploaded.");
        // With no extension, this name could also be refused as an unsupported type. The expected
        // text shows that being a pipe is reported first.
        QTest::newRow("a named pipe without an extension")
            << "fifo" << "pipe" << QString::fromUtf8("“pipe” is a named pipe, not a file, so it can’t be uploaded.");
        QTest::newRow("a socket called .txt")
            << "socket" << "s.txt" << QString::fromUtf8("“s.txt” is a socket, not a file, so it can’t be uploaded.");
        QTest::newRow("a device")
            << "device" << "null" << QString::fromUtf8("“null” is a device, not a file, so it can’t be uploaded.");
    }
    void aPathThatIsNoFileSaysWhatItIs()
    {
        QFETCH(QString, what);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QByteArray path = QFile::encodeName(dir.filePath(name));
        // Stays -1 unless the row binds a socket, which tells the end of the test whether there is
        // a descriptor to close.
        int socket = -1;
        if (what == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        else if (what == QLatin1String("socket"))
            QVERIFY((socket = sourceuploadrecordstest::bindSocket(path)) >= 0);
        else
            path = "/dev/null";
        // The device row has swapped the temporary path for /dev/null by now, and the "null" in
        // its message is that path's last part.
        QCOMPARE(sourceuploadrecordstest::validationMessage(QUrl::fromLocalFile(QFile::decodeName(path))), expected);
        if (socket >= 0)
            ::close(socket);
    }

    // A file chooser that reads a name that is not UTF-8 as UTF-8 hands over U+FFFD for its bytes:
    // the one file of its folder that reads so is the one meant, found and read under its name.
    // Two that read alike are not guessed between.
    void aNameNotInUtf8FromAFileChooser()
    {
        QTemporaryDir dir;
        // The bytes E9 and E0 are é and à in Latin-1 but are not valid UTF-8 here. The folder's
        // name is broken as well as the file's, so finding the file means matching more than the
        // last part of the path.
        const QByteArray folder = QFile::encodeName(dir.path()) + "/d\xE9j\xE0 vu";
        QCOMPARE(::mkdir(folder.constData(), 0700), 0);
        const QByteArray path = folder + "/caf\xE9 menu.txt";
        sourceuploadrecordstest::writeRaw(path, "soup");
        const QUrl chosen = QUrl::fromLocalFile(QString::fromUtf8(path));
        QVERIFY(chosen.toLocalFile().contains(QChar(0xFFFD)));
        const ValidatedSourceFile file = ValidatedSourceFile::validate(chosen);
        // The name shown is not the damaged one: byte E9 comes out as é, its Latin-1 meaning. The
        // size of 4 and the text "soup" prove that the real file was reached.
        QCOMPARE(file.name, QStringLiteral("café menu.txt"));
        QCOMPARE(file.size, qint64(4));
        QCOMPARE(file.readContents(), QByteArray("soup"));

        // E8 differs from E9 on disk, yet both decode to U+FFFD, so the URL chosen earlier now
        // fits two files.
        const QByteArray twin = folder + "/caf\xE8 menu.txt";
        sourceuploadrecordstest::writeRaw(twin, "stew");
        QCOMPARE(sourceuploadrecordstest::validationMessage(chosen),
                 QString::fromUtf8("The file “caf\uFFFD menu.txt” couldn’t be opened: its name isn’t UTF-8, and another "
                                   "file in its folder reads the same. Rename it and add it again."));
        ::unlink(twin.constData());
        ::unlink(path.constData()); // QTemporaryDir cannot name them
        ::rmdir(folder.constData());
        // The same URL, with both files and the folder gone, must now report a missing file and no
        // longer a clash of names.
        QVERIFY(sourceuploadrecordstest::validationMessage(chosen).contains(QStringLiteral("there is no such file")));
    }

    // The path ends in .pdf, so an extension check alone would accept it. The expected "other"
    // shows that a remote URL fails for a different reason than its file type.
    void aURLOffThisComputerIsNoFile()
    {
        QCOMPARE(sourceuploadrecordstest::outcome(QUrl(QStringLiteral("https://example.com/paper.pdf"))),
                 QStringLiteral("other"));
    }

    void givenResourceValues_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<qint64>>("size");
        QTest::addColumn<std::optional<bool>>("regular");
        QTest::addColumn<bool>("typeGiven");
        QTest::addColumn<bool>("conformsToData");
        QTest::addColumn<std::optional<QString>>("preferredMIME");
        QTest::addColumn<QString>("expected");
        // Typed to match its column; a bare std::nullopt would have a type of its own and not fit
        // the cell.
        const auto none = std::optional<QString>();
        // An absent size counts as empty, whereas an absent regular-file flag in the next row is
        // no obstacle. Only an explicit false refuses the file.
        QTest::newRow("no size reported") << "a.pdf" << std::optional<qint64>() << std::optional<bool>(true) << false
                                          << true << none << "empty";
        QTest::newRow("no regular flag") << "a.pdf" << std::optional<qint64>(5) << std::optional<bool>() << false << true
                                         << none << "ok";
        QTest::newRow("not regular") << "a.pdf" << std::optional<qint64>(5) << std::optional<bool>(false) << false << true
                                     << none << "unsupported";
        // A type that conforms to data is accepted whatever MIME type it prefers: image/png does
        // not stop a .txt file. In the rows below that do not conform, the preferred MIME type
        // must equal the extension's own, letter case included.
        QTest::newRow("a kind of data") << "a.txt" << std::optional<qint64>(5) << std::optional<bool>(true) << true
                                        << true << std::optional<QString>(QStringLiteral("image/png")) << "ok";
        QTest::newRow("not data, other MIME") << "a.pdf" << std::optional<qint64>(5) << std::optional<bool>(true) << true
                                              << false << std::optional<QString>(QStringLiteral("text/plain"))
                                              << "unsupported";
        QTest::newRow("not data, no MIME") << "a.pdf" << std::optional<qint64>(5) << std::optional<bool>(true) << true
                                           << false << none << "unsupported";
        QTest::newRow("not data, MIME in other case")
            << "a.pdf" << std::optional<qint64>(5) << std::optional<bool>(true) << true << false
            << std::optional<QString>(QStringLiteral("Application/PDF")) << "unsupported";
        QTest::newRow("not data, same MIME") << "a.pdf" << std::optional<qint64>(5) << std::optional<bool>(true) << true
                                             << false << std::optional<QString>(QStringLiteral("application/pdf"))
                                             << "ok";
    }
    void givenResourceValues()
    {
        QFETCH(QString, name);
        QFETCH(std::optional<qint64>, size);
        QFETCH(std::optional<bool>, regular);
        QFETCH(bool, typeGiven);
        QFETCH(bool, conformsToData);
        QFETCH(std::optional<QString>, preferredMIME);
        QFETCH(QString, expected);
        SourceFileResourceValues values;
        values.fileSize = size;
        values.isRegularFile = regular;
        // Without this the content type stays absent and the row's conformsToData and
        // preferredMIME cells have no effect.
        if (typeGiven)
            values.contentType = SourceFileResourceValues::ContentType{conformsToData, preferredMIME};
        // The path does not exist: given values are used as they stand.
        QCOMPARE(sourceuploadrecordstest::outcome(QUrl::fromLocalFile(QStringLiteral("/nonexistent/") + name), values),
                 expected);
    }

    void validationTexts()
    {
        // Compares whole sentences, so any change to the wording has to be made here too.
        QCOMPARE(SourceFileValidationError(SourceFileValidationError::Kind::unsupported).message(),
                 QStringLiteral("Accepted files: PDF, PowerPoint, TXT, and Markdown."));
        QCOMPARE(SourceFileValidationError(SourceFileValidationError::Kind::empty).message(), QStringLiteral("That file is empty."));
        QCOMPARE(SourceFileValidationError(SourceFileValidationError::Kind::tooLarge).message(),
                 QStringLiteral("Sources must be 32 MB or smaller. Compress the file or split it into smaller files."));
    }

    // The bytes are read later than the check: what the file is then decides, and never more than
    // one byte past the limit is read.
    void readingChecksTheFileAgain_data()
    {
        QTest::addColumn<QString>("change"); // none, grow, truncate, folder, fifo, remove
        QTest::addColumn<QString>("expected");
        // The five bytes of "%PDF-" that the test writes, as readOutcome() reports them.
        QTest::newRow("unchanged") << "none" << "5";
        QTest::newRow("grown past the limit") << "grow"
                                              << SourceFileValidationError::description(SourceFileValidationError::Kind::tooLarge);
        QTest::newRow("emptied") << "truncate" << SourceFileValidationError::description(SourceFileValidationError::Kind::empty);
        QTest::newRow("replaced by a folder") << "folder" << SourceFileValidationError::description(SourceFileValidationError::Kind::unsupported);
        QTest::newRow("replaced by a FIFO")
            << "fifo" << QString::fromUtf8("“paper.pdf” is a named pipe, not a file, so it can’t be uploaded.");
        QTest::newRow("removed") << "remove" << "other";
    }
    void readingChecksTheFileAgain()
    {
        QFETCH(QString, change);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("paper.pdf"));
        {
            // The inner block closes the file, which flushes the buffered bytes to disk. Validated
            // while still open, it could be seen with a size of 0 and be refused as empty.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("%PDF-");
        }
        const ValidatedSourceFile validated = ValidatedSourceFile::validate(QUrl::fromLocalFile(path));
        // "folder", "fifo" and "remove" all start by deleting the file, because mkfifo and mkdir
        // fail on a name that is taken. The first two then put something else there in the steps
        // below, while "remove" leaves the place empty.
        if (change == QLatin1String("grow"))
            sourceuploadrecordstest::writeSparse(path, ValidatedSourceFile::maximumSize + 1);
        else if (change == QLatin1String("truncate"))
            sourceuploadrecordstest::writeSparse(path, 0);
        else if (change == QLatin1String("folder") || change == QLatin1String("fifo") || change == QLatin1String("remove"))
            QVERIFY(QFile::remove(path));
        if (change == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        if (change == QLatin1String("folder"))
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("paper.pdf")));
        // The record still describes the original five-byte file, so each changed row passes only
        // if reading looks at the path anew. In the pipe row no one ever writes, so a plain
        // blocking open would hang the test.
        QCOMPARE(sourceuploadrecordstest::readOutcome(validated), expected);
    }

    void uploadStateRawValues()
    {
        namespace s = tovan::sourceUploadState;
        // Each state must survive the trip to its raw text and back. A new state has to be added
        // to this list by hand to be covered.
        for (SourceUploadState state : {SourceUploadState::uploading, SourceUploadState::uploaded, SourceUploadState::error})
            QCOMPARE(s::fromRaw(s::rawValue(state)), std::optional(state));
        QCOMPARE(s::rawValue(SourceUploadState::uploaded), QStringLiteral("uploaded"));
        // Matching is case-sensitive, and unknown text gives no value from fromRaw, while decode
        // throws for it.
        QCOMPARE(s::fromRaw(QStringLiteral("Uploading")), std::nullopt);
        QCOMPARE(s::fromRaw(QStringLiteral("failed")), std::nullopt);
        QVERIFY_THROWS_EXCEPTION(tovan::DecodingError, s::decode(QStringLiteral("done")));
    }

    void candidateEqualityTakesEveryField_data()
    {
        QTest::addColumn<int>("field");
        // The position of each name is the case number in the switch of the test below. A new
        // field needs a name here, a higher loop bound and a case of its own; otherwise it goes
        // unchecked.
        const char* names[] = {"id", "localURL", "sourceURL", "title", "kind", "state", "sourceID", "error"};
        for (int i = 0; i < 8; ++i)
            QTest::newRow(names[i]) << i;
    }
    void candidateEqualityTakesEveryField()
    {
        QFETCH(int, field);
        // The source URL, source ID and error are left unset, and the state at its default, so
        // that the cases below can change each of them.
        SourceUploadCandidate a;
        a.id = QUuid::createUuid();
        a.localURL = QUrl::fromLocalFile(QStringLiteral("/tmp/a.pdf"));
        a.title = QStringLiteral("a.pdf");
        a.kind = SourceKind::pdf;
        SourceUploadCandidate b = a;
        // Checked before the change, so that a later difference can come only from the one field
        // altered. Equal values must also hash alike, or a hash-based container would not find
        // them.
        QVERIFY(a == b);
        QCOMPARE(qHash(a), qHash(b));
        switch (field) {
        case 0: b.id = QUuid::createUuid(); break;
        case 1: b.localURL.reset(); break;
        case 2: b.sourceURL = QString(); break; // present but empty differs from absent
        case 3: b.title = QStringLiteral("b.pdf"); break;
        case 4: b.kind = SourceKind::text; break;
        case 5: b.state = SourceUploadState::error; break;
        case 6: b.sourceID = a.id; break;
        case 7: b.error = QString(); break;
        }
        QVERIFY(!(a == b));
        QVERIFY(a != b);
    }
};

TOVAN_TEST(SourceUploadRecordsTest)
#include "tst_SourceUploadRecords.moc"
