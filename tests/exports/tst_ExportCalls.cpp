/*
 * Runs the export calls of the Railway client against a fake server and checks the request sent,
 * the outcome and what is left in the parking folder. A test starts a CallRig, scripts the server
 * with a route or a queue of replies, runs the call and compares how it ended. For downloads two
 * questions are kept apart: whether the transfer reached its end, proven by a length, a last chunk
 * or a coding's check sum, and whether the file is sound for its format. The helpers before the
 * class build whole, cut, encoded and wrongly measured replies, and the data rows combine them
 * with the expected ending.
 */
#include "ExportFixtures.h"
#include "DamagedZip.h"
#include "ExportTestSupport.h"
#include "Gzipped.h"
#include "RepoCallSupport.h"
#include "TestPDF.h"
#include "TestRegistry.h"

#include "backend/client/RailwayExportCalls.h"
#include "foundation/FileSystemError.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::exports;

namespace {

using Headers = QList<QPair<QByteArray, QByteArray>>;

// The workspace's UUID is expected in lower case in the three paths, although workspaceID is
// written in upper case and request bodies carry their IDs in upper case.
const QByteArray optionsPath = "/v1/workspaces/aaaaaaaa-0000-4000-8000-0000000000fe/exports/options";
const QByteArray guidePath = "/v1/workspaces/aaaaaaaa-0000-4000-8000-0000000000fe/exports/study-guide";
const QByteArray deckPath = "/v1/workspaces/aaaaaaaa-0000-4000-8000-0000000000fe/exports/anki";

Headers goodExportHeaders() { return exportReplyHeaders(); }

// `headers` with `name` set to `value`, or left out when `value` is null.
Headers withHeader(Headers headers, const QByteArray& name, const QByteArray& value)
{
    // Names are compared without regard to case, since HTTP header names have none, so an entry is
    // replaced however it was spelled.
    headers.erase(std::remove_if(headers.begin(), headers.end(),
                                 [&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; }),
                  headers.end());
    // Null and empty differ here: a null value, which {} gives, only removes the header, while an
    // empty one that is not null is appended as a header without text. A replaced header moves to
    // the end of the list.
    if (!value.isNull())
        headers.append({name, value});
    return headers;
}

// A 200 reply with the headers of an accepted export unless others are given. It sets no
// Content-Length itself; a test that wants a particular one adds it with withHeader.
FakeReply fileReply(const QByteArray& body, const Headers& headers = goodExportHeaders())
{
    FakeReply reply;
    reply.status = 200;
    reply.body = body;
    reply.headers = headers;
    return reply;
}

StudyGuideExportRequest guideRequest(StudyGuideExportFormat format = StudyGuideExportFormat::pdf)
{
    StudyGuideExportRequest r;
    r.format = format;
    r.notebookIds = {notebookA};
    return r;
}

// A file that cannot be opened reads as empty, so a wrong path shows up as a failed comparison
// with the expected bytes and not as an error of its own.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}


// A file of tests/fixtures/exports, as other tools write it.
QByteArray fixture(const char* name)
{
    // TOVAN_FIXTURES_DIR has to be a string literal, as it is joined to the next one at compile
    // time. A missing fixture gives an empty array, which code that cuts or indexes the bytes has
    // to rule out first.
    QFile file(QStringLiteral(TOVAN_FIXTURES_DIR "/exports/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A whole file of the format: what a server would send.
QByteArray wholeFile(StudyGuideExportFormat format = StudyGuideExportFormat::pdf)
{
    // The bytes only have to be sound for their format: Notion and Google Docs exports are both
    // ZIP files and share one fixture, while Markdown is any UTF-8 text. A value without a case
    // here falls through to the empty array at the end.
    switch (format) {
    case StudyGuideExportFormat::pdf: {
        // Made once: a PDF carries the second it was made, and a test compares two calls.
        static const QByteArray pdf = makePDF({{QStringLiteral("Cells")}});
        return pdf;
    }
    case StudyGuideExportFormat::notion:
    case StudyGuideExportFormat::googleDocs: return fixture("plain.zip");
    case StudyGuideExportFormat::markdown: return "# Cells\n";
    }
    return {};
}

// How a reply without a length ends.
enum class BodyEnd {
    lastChunk,            // chunked, with the empty chunk that ends it
    closeBeforeLastChunk, // chunked, closed after whole chunks without that chunk
    close,                // no length and not chunked: the close ends it
};

// `body` with the export headers and no length, written in four pieces.
FakeReply unannouncedReply(const QByteArray& body, BodyEnd end)
{
    using End = FakeReply::UnannouncedEnd;
    // The reply starts with an empty body because the bytes travel in the pieces. The conditional
    // translates BodyEnd into the fake server's own values of the same names, and a BodyEnd added
    // later would silently count as close unless it gets a branch.
    return fileReply({}).inPiecesWithoutLength(body, end == BodyEnd::lastChunk              ? End::lastChunk
                                                     : end == BodyEnd::closeBeforeLastChunk ? End::closeBeforeLastChunk
                                                                                            : End::close);
}

// `body` deflated, with the length of what is sent: the length of the file itself is never told.
FakeReply deflatedReply(const QByteArray& body)
{
    // qCompress puts four bytes with the unpacked length before its zlib stream. Slicing them off
    // leaves what HTTP calls deflate: a two-byte header, the packed data and a four-byte Adler-32
    // check sum.
    return fileReply(qCompress(body).sliced(4), withHeader(goodExportHeaders(), "Content-Encoding", "deflate"));
}

// `body` chunked, its last chunk cut `short` bytes before its end and the connection closed.
FakeReply cutInsideAChunk(const QByteArray& body, qsizetype cutShort)
{
    FakeReply reply = fileReply({});
    reply.chunkedEncoding = true;
    reply.closeBeforeLastChunk = true;
    // The first half goes out as a proper chunk, so the cut falls in the second. cutShort must not
    // exceed the size of that second half, because chopped requires a count within the array.
    const qsizetype half = body.size() / 2;
    reply.chunks.append({body.first(half), 0});
    const QByteArray rest = body.sliced(half);
    // The size line is written by hand so that it can promise more than follows. With a body of
    // 1000 bytes and a cutShort of 100, the first 500 bytes arrive as one chunk, then "1f4"
    // announces another 500, of which 400 come before the close.
    reply.chunks.append({QByteArray::number(rest.size(), 16) + "\r\n" + rest.chopped(cutShort), 0, true});
    return reply;
}

// `body` whole, but sent with a "Content-Length" `short` bytes short of it.
FakeReply withShortLength(const QByteArray& body, qsizetype cutShort)
{
    // A body of 1000 bytes with a cutShort of 100 is announced as 900, and a client that keeps to
    // the length takes the first 900 for the whole file. A cutShort of 0 gives the true length.
    FakeReply reply = fileReply({}, withHeader(goodExportHeaders(), "Content-Length", QByteArray::number(body.size() - cutShort)));
    reply.chunks = {{body, 0}};
    return reply;
}


// The columns of a download's rows: what the server sends, and how the download ends.
void addDownloadColumns()
{
    // Three data functions stream their rows in this column order, and downloadsWithoutALength
    // fetches the values by these names. A change here has to be made in all of them.
    QTest::addColumn<QString>("format"); // a study guide's, or "anki"
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected"); // as downloadEnding tells it
}

// What a download ended with: "parked" (the parked file holding `body`), "damaged", or the
// transport error's kind.
QString downloadEnding(const Outcome<DownloadedExport>& outcome, const QByteArray& body)
{
    // The parked file is compared with the expected bytes as well, so a download that succeeds
    // with wrong content is told apart. No row expects "parked, other bytes", so that ending fails
    // its test.
    if (outcome.value)
        return readAll(outcome.value->temporaryFileURL.toLocalFile()) == body ? QStringLiteral("parked")
                                                                            : QStringLiteral("parked, other bytes");
    if (const auto lost = outcome.errorAs<TransportError>())
        return TransportError::kindName(lost->kind());
    // The two errors are different verdicts: damaged means that the file does not hold together as
    // its format, undecodable that the Content-Encoding of the reply could not be undone.
    if (outcome.errorAs<DamagedFileError>())
        return QStringLiteral("damaged");
    if (outcome.errorAs<UndecodableFileError>())
        return QStringLiteral("undecodable");
    // An ending not foreseen above is described in full, so the failed comparison names it.
    return outcome.describe();
}
} // namespace

// Qt Test runs the private slots; a slot ending in _data fills the rows for the slot of the same
// name without that ending. The tests share the parking folder and nothing else that outlives
// them, except the PDF that wholeFile keeps.
class ExportCallsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and before each data row, so what parkedEntries
    // lists afterwards comes from the running row alone.
    void init() { clearParkingFolder(); }

    void optionsRequest()
    {
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("GET", optionsPath, FakeReply::json(200, optionsReply()));
        const auto outcome = runTask(fetchExportOptions(rig.client(), workspaceID));
        QVERIFY2(outcome.value, qPrintable(outcome.describe()));
        QCOMPARE(*outcome.value, options());
        const RecordedRequest r = rig.server.lastRequest();
        QCOMPARE(r.method, QByteArray("GET"));
        // A GET carries no body, so it must not name a type for one.
        QVERIFY(!r.hasHeader("Content-Type"));
        QCOMPARE(r.header("Authorization"), QByteArray("Bearer access-token-1"));
        // The time limit is read from the request the client would build, as waiting 70 seconds
        // for it is no option in a test.
        QCOMPARE(railwayRequests::fetchExportOptions(workspaceID).timeout, std::chrono::milliseconds(70000));
    }

    void optionsReplies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Ending>("expected");
        const Ending unsupported = Ending::clientError(RailwayClientError::Case::unsupportedExportContract);
        QTest::newRow("accepted") << optionsReply() << Ending::withValue();
        // The workspace is the media model's test, not the client's.
        QTest::newRow("another workspace") << edited(optionsReply(), "workspace.id", "AAAAAAAA-0000-4000-8000-0000000000FF")
                                           << Ending::withValue();
        // Versions and fingerprints that are well-formed JSON but not the supported ones end as an
        // unsupported contract. A reply whose structure is broken, as in the last row, ends as a
        // decoding error.
        QTest::newRow("schema 2") << edited(optionsReply(), "schemaVersion", 2) << unsupported;
        QTest::newRow("other contract") << edited(optionsReply(), "contractVersion", "learning-export-v2") << unsupported;
        QTest::newRow("other renderer") << edited(optionsReply(), "rendererVersion", "r2") << unsupported;
        // The fingerprint must be 64 lower-case hex digits. Upper-casing changes only its letters
        // a to f, and left(63) in the next row drops its last digit.
        QTest::newRow("upper-case fingerprint") << edited(optionsReply(), "contentFingerprint", fingerprint.toUpper())
                                                << unsupported;
        QTest::newRow("63-digit fingerprint") << edited(optionsReply(), "contentFingerprint", fingerprint.left(63))
                                              << unsupported;
        QTest::newRow("missing notebooks") << edited(optionsReply(), "notebooks", removed()) << Ending::decodingError();
    }
    void optionsReplies()
    {
        QFETCH(QByteArray, body);
        QFETCH(Ending, expected);
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("GET", optionsPath, FakeReply::json(200, body));
        // ending reduces the outcome to a value that can be compared, so rows that succeed and
        // rows that fail go through the same line.
        QCOMPARE(ending(runTask(fetchExportOptions(rig.client(), workspaceID))), expected);
    }

    void studyGuideDownloadIsParked()
    {
        CallRig rig;
        QVERIFY(rig.start());
        const QByteArray pdf = makePDF({{QStringLiteral("A small study guide")}});
        rig.server.route("POST", guidePath, fileReply(pdf));
        const auto outcome = runTask(downloadStudyGuide(rig.client(), workspaceID, guideRequest()));
        QVERIFY2(outcome.value, qPrintable(outcome.describe()));
        const DownloadedExport& d = *outcome.value;
        // The reply has no Content-Disposition header, so the name is the default one for the
        // requested format.
        QCOMPARE(d.filename, QStringLiteral("tovan-study-guide.pdf"));
        QCOMPARE(d.mimeType, QStringLiteral("application/pdf"));
        // The snapshot header ends in Z and has to be read as UTC; read as local time it would
        // differ wherever the test machine is not on UTC.
        QCOMPARE(d.snapshotAt, QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC));
        QCOMPARE(d.contentFingerprint, fingerprint);
        QCOMPARE(readAll(d.temporaryFileURL.toLocalFile()), pdf);
        // Parking folder / upper-case UUID / the name, and nothing else: the received file is gone.
        const QFileInfo folder(QFileInfo(d.temporaryFileURL.toLocalFile()).absolutePath());
        // Both paths are made canonical, so a symbolic link on the way to the parking folder does
        // not make one folder look like two.
        QCOMPARE(QFileInfo(folder.absolutePath()).canonicalFilePath(), QFileInfo(exportParkingFolder()).canonicalFilePath());
        QVERIFY(uuid::parse(folder.fileName()));
        QCOMPARE(folder.fileName(), folder.fileName().toUpper());
        // The folder sorts before its file because its path is a prefix of the file's. The whole
        // list is compared, so a leftover of the received body would fail here.
        QCOMPARE(parkedEntries(), (QStringList{folder.fileName(), folder.fileName() + "/tovan-study-guide.pdf"}));
        // The mask keeps the owner, group and other bits and drops Qt's user bits, which describe
        // the current user's access. What remains must be the owner's alone: mode 0700 for the
        // folder and 0600 for the file.
        QCOMPARE(folder.permissions() & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(QFile::permissions(d.temporaryFileURL.toLocalFile()) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);

        const RecordedRequest r = rig.server.lastRequest();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(r.header("Accept"), QByteArray("application/json"));
        QCOMPARE(r.header("X-Tovan-Request-Contract-Version"), QByteArray("learning-export-v1"));
        QCOMPARE(r.header("X-Tovan-Client-Version"), QByteArray("2.3.4"));
        // The file as it is stored, so that its length can hold it.
        QCOMPARE(r.header("Accept-Encoding"), QByteArray("identity"));
        const QJsonObject body = object(r.body);
        QCOMPARE(body.value("format").toString(), QStringLiteral("pdf"));
        // The body writes the notebook's UUID in upper case, in contrast to the lower-case
        // workspace UUID in the path.
        QCOMPARE(body.value("notebookIds").toArray(), QJsonArray{"BBBBBBBB-0000-4000-8000-00000000000A"});
        // Five minutes, against 70 seconds for the options call.
        QCOMPARE(railwayRequests::downloadStudyGuide(workspaceID, guideRequest()).timeout, std::chrono::milliseconds(300000));
    }

    void deckDownloadForTheWorkspace()
    {
        CallRig rig;
        QVERIFY(rig.start());
        // Without a Content-Type the download has to fall back to application/octet-stream, which
        // is checked below. The ZIP fixture stands for the deck, since an .apkg file is a ZIP
        // archive.
        rig.server.route("POST", deckPath, fileReply(fixture("plain.zip"), withHeader(goodExportHeaders(), "Content-Type", {})));
        const auto outcome = runTask(downloadAnkiDeck(rig.client(), workspaceID, AnkiExportRequest{}));
        QVERIFY2(outcome.value, qPrintable(outcome.describe()));
        QCOMPARE(outcome.value->filename, QStringLiteral("tovan.apkg"));
        QCOMPARE(outcome.value->mimeType, QStringLiteral("application/octet-stream"));
        // A default request names no notebook and so covers the workspace. The key has to be
        // absent from the JSON; a null under it would fail this check too.
        QVERIFY(!object(rig.server.lastRequest().body).contains("notebookId"));
    }

    void exportHeaders_data()
    {
        QTest::addColumn<Headers>("headers");
        QTest::addColumn<Ending>("expected");
        const Ending ok = Ending::withValue();
        const Ending unsupported = Ending::clientError(RailwayClientError::Case::unsupportedExportContract);
        const Ending apiContract = Ending::clientError(RailwayClientError::Case::unsupportedAPIContract);
        const Headers good = goodExportHeaders();
        // The same headers with their names lowered and their values untouched, as the contract
        // and the fingerprint are compared with regard to case.
        Headers lower;
        for (const auto& [name, value] : good)
            lower.append({name.toLower(), value});
        QTest::newRow("all present") << good << ok;
        QTest::newRow("names in lower case") << lower << ok;
        // The snapshot needs a date and a time. Fractions of a second are accepted, a bare date is
        // not.
        QTest::newRow("fractional snapshot") << withHeader(good, "X-Tovan-Export-Snapshot-At", "2025-03-04T05:06:07.123Z") << ok;
        QTest::newRow("date-only snapshot") << withHeader(good, "X-Tovan-Export-Snapshot-At", "2025-03-04") << unsupported;
        // The schema version is judged as a whole number: "+1" and "0001" both amount to 1 and
        // pass, "1.0" and "v1" are not whole numbers, and "-1" and "2" are numbers other than 1.
        QTest::newRow("schema +1") << withHeader(good, "X-Tovan-Export-Schema-Version", "+1") << ok;
        QTest::newRow("schema 0001") << withHeader(good, "X-Tovan-Export-Schema-Version", "0001") << ok;
        QTest::newRow("schema 1.0") << withHeader(good, "X-Tovan-Export-Schema-Version", "1.0") << unsupported;
        QTest::newRow("schema v1") << withHeader(good, "X-Tovan-Export-Schema-Version", "v1") << unsupported;
        QTest::newRow("schema -1") << withHeader(good, "X-Tovan-Export-Schema-Version", "-1") << unsupported;
        QTest::newRow("schema 2") << withHeader(good, "X-Tovan-Export-Schema-Version", "2") << unsupported;
        QTest::newRow("other contract") << withHeader(good, "X-Tovan-Export-Contract-Version", "learning-export-v2") << unsupported;
        QTest::newRow("contract in capitals") << withHeader(good, "X-Tovan-Export-Contract-Version", "LEARNING-EXPORT-V1")
                                              << unsupported;
        QTest::newRow("other renderer") << withHeader(good, "X-Tovan-Export-Renderer-Version", "r2") << unsupported;
        QTest::newRow("upper-case fingerprint")
            << withHeader(good, "X-Tovan-Export-Content-Fingerprint", fingerprint.toUpper().toLatin1()) << unsupported;
        QTest::newRow("63-digit fingerprint")
            << withHeader(good, "X-Tovan-Export-Content-Fingerprint", fingerprint.left(63).toLatin1()) << unsupported;
        // Gives one row for each of the five X-Tovan-Export headers, all of them required.
        // Content-Type is passed over because a reply may lack it, as the deck test shows.
        for (const auto& [name, value] : good) {
            if (name != "Content-Type")
                QTest::addRow("missing %s", name.constData()) << withHeader(good, name, {}) << unsupported;
        }
        // The endpoint and API contract headers are not among the good ones, so they may be
        // missing. When present they must match, and a mismatch is reported as an unsupported API
        // contract, not as an unsupported export contract.
        QTest::newRow("endpoint header right") << withHeader(good, "X-Tovan-Endpoint-Contract-Version", "learning-export-v1") << ok;
        QTest::newRow("endpoint header other") << withHeader(good, "X-Tovan-Endpoint-Contract-Version", "learning-export-v2")
                                               << apiContract;
        QTest::newRow("API contract other") << withHeader(good, "X-Tovan-API-Contract-Version", "tovan-api-v2") << apiContract;
        QTest::newRow("API contract right") << withHeader(good, "X-Tovan-API-Contract-Version", "tovan-api-v1") << ok;
    }
    void exportHeaders()
    {
        QFETCH(Headers, headers);
        QFETCH(Ending, expected);
        CallRig rig;
        QVERIFY(rig.start());
        // The body is not JSON: the endpoint header is compared directly, the body never read for it.
        rig.server.route("POST", guidePath, fileReply(wholeFile(), headers));
        // The body is a valid PDF in each row, so a refusal can only come from the headers.
        const auto outcome = runTask(downloadStudyGuide(rig.client(), workspaceID, guideRequest()));
        QCOMPARE(ending(outcome), expected);
        if (!outcome.value)
            QCOMPARE(parkedEntries(), QStringList{}); // a refused reply leaves nothing behind
    }

    void fileName_data()
    {
        QTest::addColumn<QByteArray>("disposition");
        QTest::addColumn<StudyGuideExportFormat>("format");
        QTest::addColumn<QString>("expected");
        // The null array stands for a reply without the header, which fileName tells apart by
        // isNull.
        QTest::newRow("none, markdown") << QByteArray() << StudyGuideExportFormat::markdown << "tovan-study-guide.md";
        // A name is used only if its extension belongs to the requested format; otherwise the
        // default name replaces it whole, the part before the dot included.
        QTest::newRow("other extension") << QByteArray("attachment; filename=\"guide.docx\"") << StudyGuideExportFormat::pdf
                                         << "tovan-study-guide.pdf";
        // The extension is matched without regard to case, and the name is then kept as the server
        // spelled it.
        QTest::newRow("extension in capitals") << QByteArray("attachment; filename=\"Guide.PDF\"")
                                               << StudyGuideExportFormat::pdf << "Guide.PDF";
        // In the extended form the escapes are bytes of UTF-8: %20 is a space, and %C3%BC together
        // are the one character ü.
        QTest::newRow("extended UTF-8") << QByteArray("attachment; filename*=UTF-8''Biologie%20%C3%BCber.pdf")
                                        << StudyGuideExportFormat::pdf << QString::fromUtf8("Biologie über.pdf");
        QTest::newRow("raw UTF-8 in the quoted name") << QString::fromUtf8("attachment; filename=\"Zellbiologie – Übersicht.pdf\"").toUtf8()
                                                      << StudyGuideExportFormat::pdf << QString::fromUtf8("Zellbiologie – Übersicht.pdf");
        // %ZZ is not a valid escape, so the extended name is discarded and the plain filename
        // parameter used, even though it comes second.
        QTest::newRow("broken escape falls back") << QByteArray("attachment; filename*=UTF-8''%ZZ.zip; filename=\"n.zip\"")
                                                  << StudyGuideExportFormat::notion << "n.zip";
        // The header itself holds a colon and two backslashes. Each of the three becomes a hyphen,
        // so the pair of backslashes leaves two: "a-b--c.md".
        QTest::newRow("colon and backslash") << QByteArray("attachment; filename=\"a:b\\\\c.md\"")
                                             << StudyGuideExportFormat::markdown << "a-b--c.md";
    }
    void fileName()
    {
        QFETCH(QByteArray, disposition);
        QFETCH(StudyGuideExportFormat, format);
        QFETCH(QString, expected);
        CallRig rig;
        QVERIFY(rig.start());
        // The body has to suit the requested format: a PDF sent for a Markdown request would be
        // judged as a damaged file before its name mattered.
        rig.server.route("POST", guidePath,
                         fileReply(wholeFile(format), disposition.isNull() ? goodExportHeaders()
                                                                 : withHeader(goodExportHeaders(), "Content-Disposition", disposition)));
        const auto outcome = runTask(downloadStudyGuide(rig.client(), workspaceID, guideRequest(format)));
        QVERIFY2(outcome.value, qPrintable(outcome.describe()));
        QCOMPARE(outcome.value->filename, expected);
        // The name reported to the caller and the name on disk have to be the same.
        QCOMPARE(QFileInfo(outcome.value->temporaryFileURL.toLocalFile()).fileName(), expected);
    }

    void longNonLatinNameIsParked()
    {
        // 120 CJK characters: 360 bytes, past NAME_MAX. The name is cut to fit and so loses its
        // extension, which gives the default name; either way the file is parked.
        CallRig rig;
        QVERIFY(rig.start());
        QString name;
        for (int i = 0; i < 120; ++i)
            name += QString::fromUtf8("細");
        // Each character is three bytes of UTF-8 and each byte a three-character escape, so the
        // 120 characters take 1080 bytes of the header, followed by ".pdf", which needs no
        // escapes.
        const QByteArray header = "attachment; filename*=UTF-8''" + QUrl::toPercentEncoding(name + ".pdf");
        rig.server.route("POST", guidePath, fileReply(wholeFile(), withHeader(goodExportHeaders(), "Content-Disposition", header)));
        const auto outcome = runTask(downloadStudyGuide(rig.client(), workspaceID, guideRequest()));
        QVERIFY2(outcome.value, qPrintable(outcome.describe()));
        QCOMPARE(outcome.value->filename, QStringLiteral("tovan-study-guide.pdf"));
        // wholeFile gives the same bytes on every call because it keeps its PDF; one made anew
        // could differ in its time of creation.
        QCOMPARE(readAll(outcome.value->temporaryFileURL.toLocalFile()), wholeFile());
    }

    void refreshOnceOn401()
    {
        CallRig rig;
        QVERIFY(rig.start());
        // Queued replies are answered in order: the first request meets the 401, and the request
        // repeated after the token refresh gets the file.
        rig.server.enqueue(FakeReply::json(401, "{}"));
        const QByteArray second = makePDF({{QStringLiteral("The second reply")}});
        rig.server.enqueue(fileReply(second));
        const auto outcome = runTask(downloadStudyGuide(rig.client(), workspaceID, guideRequest()));
        QVERIFY2(outcome.value, qPrintable(outcome.describe()));
        QCOMPARE(rig.tokens->refreshCalls, 1);
        QCOMPARE(rig.server.requestCount(), 2);
        QCOMPARE(rig.server.requests().at(1).header("Authorization"), QByteArray("Bearer access-token-2"));
        // The repeated request must carry the same body; only its token is new.
        QCOMPARE(rig.server.requests().at(1).body, rig.server.requests().at(0).body);
        QCOMPARE(readAll(outcome.value->temporaryFileURL.toLocalFile()), second);
        QCOMPARE(parkedEntries().size(), 2); // the folder and its file; the first reply left nothing
    }

    void second401IsMapped()
    {
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.enqueue(FakeReply::json(401, "{}"));
        rig.server.enqueue(FakeReply::json(401, "{}"));
        const auto outcome = runTask(downloadStudyGuide(rig.client(), workspaceID, guideRequest()));
        // A second 401 ends the call. There is one refresh and two requests in all, so a server
        // that refuses every token cannot keep the client in a loop.
        QCOMPARE(ending(outcome), Ending::clientError(RailwayClientError::Case::unauthorized));
        QCOMPARE(rig.tokens->refreshCalls, 1);
        QCOMPARE(rig.server.requestCount(), 2);
        QCOMPARE(parkedEntries(), QStringList{});
    }

    void emptyTokens_data()
    {
        QTest::addColumn<bool>("afterRefresh");
        QTest::newRow("before sending") << false;
        QTest::newRow("after the refresh") << true;
    }
    void emptyTokens()
    {
        QFETCH(bool, afterRefresh);
        CallRig rig;
        QVERIFY(rig.start());
        // The refreshed token is emptied and a 401 queued to make the client ask for it. In the
        // other row the first token is already empty, and no reply is queued because none should
        // be fetched.
        if (afterRefresh) {
            rig.tokens->refreshed.clear();
            rig.server.enqueue(FakeReply::json(401, "{}"));
        } else {
            rig.tokens->access.clear();
        }
        const auto outcome = runTask(downloadAnkiDeck(rig.client(), workspaceID, AnkiExportRequest{}));
        QCOMPARE(ending(outcome), Ending::clientError(RailwayClientError::Case::unauthorized));
        // An empty token is never sent. It ends the call before the first request in one row, and
        // after the 401 but before a second request in the other.
        QCOMPARE(rig.server.requestCount(), afterRefresh ? 1 : 0);
    }

    void errorReplies_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<Ending>("expected");
        QTest::addColumn<QString>("code");
        const Ending server = Ending::clientError(RailwayClientError::Case::server);
        // The envelope names a contract other than the one the client knows, and its code must be
        // read all the same.
        const QByteArray noCards =
            jq("{'schemaVersion':1,'contractVersion':'some-other-v9','error':{'code':'no_cards','message':'No cards yet','retryable':false}}");
        QTest::newRow("404 with an envelope, any contract") << FakeReply::json(404, noCards) << server << "no_cards";
        // Without an envelope a 404 gets the code not_found.
        QTest::newRow("404 without an envelope") << FakeReply::text(404, "Not here") << server << "not_found";
        // With a 404 the code forbidden stays a server error carrying that code. The forbidden
        // case itself comes from the 403 in the next row.
        QTest::newRow("404 forbidden code kept as sent")
            << FakeReply::json(404, jq("{'schemaVersion':1,'error':{'code':'forbidden','message':'m','retryable':true}}")) << server << "forbidden";
        // An empty code column means that the code is not compared, which holds for the rows that
        // do not end as a server error.
        QTest::newRow("403 without an envelope") << FakeReply::text(403, "no")
                                                 << Ending::clientError(RailwayClientError::Case::forbidden) << "";
        // With a 500 the code inside the envelope picks the error case, so the same
        // unsupported-contract error results as from a mismatched header.
        QTest::newRow("500 with an envelope is mapped")
            << FakeReply::json(500, jq("{'schemaVersion':1,'contractVersion':'api-error-v1','error':{'code':'unsupported_export_contract','message':'m','retryable':false}}"))
            << Ending::clientError(RailwayClientError::Case::unsupportedExportContract) << "";
        // A gateway's page: the service failed, and the download may be tried again.
        QTest::newRow("502 without an envelope") << FakeReply::text(502, "bad gateway") << server << "http_502";
        // Unlike the 502, a 400 without an envelope does not count as a failure of the service and
        // ends as an invalid response.
        QTest::newRow("400 without an envelope") << FakeReply::text(400, "bad request")
                                                 << Ending::clientError(RailwayClientError::Case::invalidResponse) << "";
        // A body past an envelope's size is left unread and the status decides, as for every call.
        const QByteArray page = "<html>" + QByteArray(4 * RailwayAPIClient::maximumErrorBodyBytes, 'x') + "</html>";
        QTest::newRow("500 with a page past the error cap") << FakeReply::text(500, page, "text/html") << server << "http_500";
        // The page comes in two pieces from a reply without a stated length, so its size is only
        // known by counting what arrives.
        QTest::newRow("503 of unknown length past the error cap")
            << FakeReply::eventStream({{page.left(page.size() / 2), 0}, {page.mid(page.size() / 2), 5}}, 503) << server
            << "http_503";
        QTest::newRow("404 with a page past the error cap") << FakeReply::text(404, page, "text/html") << server << "not_found";
    }
    void errorReplies()
    {
        QFETCH(FakeReply, reply);
        QFETCH(Ending, expected);
        QFETCH(QString, code);
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("POST", deckPath, reply);
        const auto outcome = runTask(downloadAnkiDeck(rig.client(), workspaceID, AnkiExportRequest{}));
        QCOMPARE(ending(outcome), expected);
        // railwayError is dereferenced unchecked; the comparison above has already made sure that
        // such a row ended in a server error.
        if (!code.isEmpty())
            QCOMPARE(outcome.railwayError()->code(), code);
        QCOMPARE(parkedEntries(), QStringList{});
    }

    void largeBodyInPiecesArrivesWhole()
    {
        // Far more than one piece is taken a turn: every byte lands, in order.
        CallRig rig;
        QVERIFY(rig.start());
        QByteArray body;
        // Counting numbers make every stretch of the body different, so a piece that is lost,
        // doubled or out of place changes the bytes. The loop stops at 6291461 bytes, five past 6
        // MiB.
        for (int i = 0; body.size() < 6 * 1024 * 1024; ++i)
            body += QByteArray::number(i) + ' ';
        FakeReply reply = fileReply({}, withHeader(goodExportHeaders(), "Content-Length", QByteArray::number(body.size())));
        // That size gives two pieces of 3 MiB and a last one of five bytes. mid shortens the last
        // piece to what is left.
        for (qsizetype at = 0; at < body.size(); at += 3 * 1024 * 1024)
            reply.chunks.append({body.mid(at, 3 * 1024 * 1024), 0});
        rig.server.route("POST", guidePath, reply);
        // Asked for as Markdown because the numbers are plain ASCII and so valid UTF-8; as a PDF
        // or a ZIP they would not pass.
        const auto outcome = runTask(downloadStudyGuide(rig.client(), workspaceID, guideRequest(StudyGuideExportFormat::markdown)));
        QVERIFY2(outcome.value, qPrintable(outcome.describe()));
        QVERIFY(readAll(outcome.value->temporaryFileURL.toLocalFile()) == body);
        QCOMPARE(parkedEntries().size(), 2);
    }

    void cutBodyLeavesNothing()
    {
        CallRig rig;
        QVERIFY(rig.start());
        // 100000 bytes are announced and 1000 sent, so the transfer falls short of its length.
        // That has to end as a transport error before the content is judged as a PDF.
        FakeReply reply = fileReply({}, withHeader(goodExportHeaders(), "Content-Length", "100000"));
        reply.chunks = {{QByteArray(1000, 'x'), 0}};
        rig.server.route("POST", guidePath, reply);
        const auto outcome = runTask(downloadStudyGuide(rig.client(), workspaceID, guideRequest()));
        QVERIFY2(outcome.errorAs<TransportError>(), qPrintable(outcome.describe()));
        QCOMPARE(parkedEntries(), QStringList{});
    }

    // Without a length to hold it to, a file is taken only when it ends as its format ends: Qt now
    // and then reports a chunked body cut after a whole chunk as whole, and a body that ends with
    // its connection always is.
    void downloadsWithoutALength_data()
    {
        addDownloadColumns();
        const QString parked = QStringLiteral("parked");
        const QString lost = QStringLiteral("networkConnectionLost");
        const QByteArray pdf = makePDF({{QStringLiteral("Cells"), QStringLiteral("Tissues")}});
        // The first half of a PDF lacks the trailer at its end, which is what tells a short body
        // from a whole one when no length was given.
        const QByteArray halfPdf = pdf.first(pdf.size() / 2);
        QTest::newRow("PDF, chunked") << "pdf" << unannouncedReply(pdf, BodyEnd::lastChunk) << pdf << parked;
        // What Qt hands over for a cut it takes for an end.
        QTest::newRow("PDF, chunked, ended short") << "pdf" << unannouncedReply(halfPdf, BodyEnd::lastChunk) << halfPdf << lost;
        QTest::newRow("PDF, chunked, closed before its last chunk")
            << "pdf" << unannouncedReply(halfPdf, BodyEnd::closeBeforeLastChunk) << halfPdf << lost;
        QTest::newRow("PDF, ended by the close") << "pdf" << unannouncedReply(pdf, BodyEnd::close) << pdf << parked;
        QTest::newRow("PDF, ended by the close, short") << "pdf" << unannouncedReply(halfPdf, BodyEnd::close) << halfPdf << lost;
        // Encoded although it was asked for as it is: undone, its check sum proving the transfer.
        const QString encoded = QStringLiteral("undecodable");
        QTest::newRow("PDF, deflated all the same") << "pdf" << deflatedReply(pdf) << pdf << parked;
        // The coding's check sum proves the transfer: what the server deflated is what it meant to
        // send, and a PDF is not judged by its trailer then.
        QTest::newRow("PDF, deflated all the same, short") << "pdf" << deflatedReply(halfPdf) << halfPdf << parked;
        QTest::newRow("PDF, gzip all the same, chunked")
            << "pdf" << unannouncedReply(gzipped(pdf), BodyEnd::lastChunk).header("Content-Encoding", "gzip") << pdf << parked;
        // The bytes are a sound PDF, but the header names a coding the client does not undo. The
        // file is refused and not saved as it came.
        FakeReply brotli = fileReply(pdf);
        brotli.header("Content-Encoding", "br");
        QTest::newRow("PDF, in a coding Tovan cannot undo") << "pdf" << brotli << pdf << encoded;
        // Here the coding is one the client knows but the bytes are not gzip, so undoing it fails.
        // Keeping the PDF as sent would pass over what the header says.
        FakeReply notGzip = fileReply(pdf);
        notGzip.header("Content-Encoding", "gzip");
        QTest::newRow("PDF, named gzip but not") << "pdf" << notGzip << pdf << encoded;
        const QByteArray zip = fixture("plain.zip");
        // Checked before the cuts below: in an empty array indexOf gives -1, and first would then
        // be asked for 19 bytes that are not there.
        QVERIFY(!zip.isEmpty());
        // "PK\x01\x02" opens a record of the ZIP's central directory, whose fixed part is 46 bytes
        // long. Stopping 20 bytes in leaves the entries complete and the first directory record
        // unfinished.
        const QByteArray zipCut = zip.first(zip.indexOf("PK\x01\x02") + 20);
        QTest::newRow("Notion ZIP, chunked") << "notion" << unannouncedReply(zip, BodyEnd::lastChunk) << zip << parked;
        QTest::newRow("Notion ZIP, chunked, ended in its directory")
            << "notion" << unannouncedReply(zipCut, BodyEnd::lastChunk) << zipCut << lost;
        QTest::newRow("Notion ZIP, chunked, closed before its last chunk")
            << "notion" << unannouncedReply(zipCut, BodyEnd::closeBeforeLastChunk) << zipCut << lost;
        const QByteArray docx = fixture("streamed.zip");
        // Cut just before the directory: the entries are all there, and only the missing directory
        // and end record show that the file is short.
        const QByteArray docxCut = docx.first(docx.indexOf("PK\x01\x02"));
        QTest::newRow("DOCX, chunked") << "google_docs" << unannouncedReply(docx, BodyEnd::lastChunk) << docx << parked;
        QTest::newRow("DOCX, chunked, ended after its entries")
            << "google_docs" << unannouncedReply(docxCut, BodyEnd::lastChunk) << docxCut << lost;
        const QByteArray deck = fixture("zip64.zip");
        QTest::newRow("deck, chunked") << "anki" << unannouncedReply(deck, BodyEnd::lastChunk) << deck << parked;
        QTest::newRow("deck, chunked, ended mid-entry")
            << "anki" << unannouncedReply(deck.first(100), BodyEnd::lastChunk) << deck.first(100) << lost;
        // A single byte missing from the end is enough to refuse the deck, although a body ended
        // by the close gives no other sign of a cut.
        QTest::newRow("deck, ended by the close, short")
            << "anki" << unannouncedReply(deck.chopped(1), BodyEnd::close) << deck.chopped(1) << lost;
        // Markdown ends anywhere but inside a character: the transfer's own end (its last chunk,
        // or the close of a body sent without a length) is taken, which no retry could better.
        const QByteArray markdown = QByteArray("# Biologie über Zellen\n\nCells are the smallest unit of life.\n").repeated(40);
        QTest::newRow("Markdown, chunked") << "markdown" << unannouncedReply(markdown, BodyEnd::lastChunk) << markdown << parked;
        QTest::newRow("Markdown, ended by the close") << "markdown" << unannouncedReply(markdown, BodyEnd::close) << markdown << parked;
        // The character ü is the two bytes C3 BC in UTF-8. indexOf finds the first, and adding one
        // keeps it without the second.
        const QByteArray inACharacter = markdown.first(markdown.indexOf("ü") + 1);
        QTest::newRow("Markdown, chunked, ended inside a character")
            << "markdown" << unannouncedReply(inACharacter, BodyEnd::lastChunk) << inACharacter << lost;
        QTest::newRow("Markdown, deflated all the same") << "markdown" << deflatedReply(markdown) << markdown << parked;
        QTest::newRow("Markdown, gzip all the same, chunked")
            << "markdown" << unannouncedReply(gzipped(markdown), BodyEnd::lastChunk).header("Content-Encoding", "gzip")
            << markdown << parked;
        // The chunks end cleanly but gzip's do not: its trailer never came.
        QTest::newRow("Markdown, gzip all the same, chunked, its trailer missing")
            << "markdown" << unannouncedReply(gzipped(markdown).chopped(8), BodyEnd::lastChunk).header("Content-Encoding", "gzip")
            << markdown << lost;
        // gzip ends in eight bytes, a CRC-32 and the unpacked size. Three fewer leave that trailer
        // unfinished, and here the chunks do not end properly either.
        QTest::newRow("Markdown, gzip all the same, closed before its last chunk")
            << "markdown"
            << unannouncedReply(gzipped(markdown).chopped(3), BodyEnd::closeBeforeLastChunk).header("Content-Encoding", "gzip")
            << markdown << lost;
        QTest::newRow("Markdown, with its length") << "markdown" << fileReply(markdown) << markdown << parked;
    }
    void downloadsWithoutALength()
    {
        QFETCH(QString, format);
        QFETCH(FakeReply, reply);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        CallRig rig;
        QVERIFY(rig.start());
        const bool deck = format == QLatin1String("anki");
        rig.server.route("POST", deck ? deckPath : guidePath, reply);
        // fromRawValue is dereferenced unchecked, so the format column may hold only "anki" or a
        // raw value that StudyGuideExportFormat knows.
        const auto outcome = deck ? runTask(downloadAnkiDeck(rig.client(), workspaceID, AnkiExportRequest{}))
                                  : runTask(downloadStudyGuide(rig.client(), workspaceID, guideRequest(*studyGuideExportFormat::fromRawValue(format))));
        QCOMPARE(downloadEnding(outcome, body), expected);
        // A file not taken leaves nothing behind: neither the received file nor a folder.
        if (!outcome.value)
            QCOMPARE(parkedEntries(), QStringList{});
    }

    // A transfer proven whole is kept unless its format shows damage: a ZIP's end records can be
    // whole above damaged entries (each is inflated and summed), and a guide must be UTF-8
    // throughout. A PDF that came to its length is kept whatever follows its trailer.
    void filesWholeWhateverTheirHeaders_data()
    {
        addDownloadColumns();
        const QString damaged = QStringLiteral("damaged");
        const QString lost = QStringLiteral("networkConnectionLost");
        // Forty pages of some 400 characters each make a PDF long enough that cutting off a tenth
        // or 100 bytes takes away a part of its end.
        QList<QStringList> texts;
        for (int i = 0; i < 40; ++i)
            texts.append({QStringLiteral("Page %1: ").arg(i) + QString(u'x').repeated(400)});
        const QByteArray pdf = makePDF(texts);
        // Its length reached proves the transfer; the PDF engine, not the trailer, judges the rest.
        QTest::newRow("PDF, a length short of its trailer")
            << "pdf" << withShortLength(pdf, pdf.size() / 10) << pdf.chopped(pdf.size() / 10) << QStringLiteral("parked");
        const QByteArray gateway = pdf + QByteArray("<html><body>Scanned by MailGuard</body></html>\n");
        QTest::newRow("PDF with an HTML line after its trailer") << "pdf" << fileReply(gateway) << gateway << QStringLiteral("parked");
        QTest::newRow("PDF, its length") << "pdf" << withShortLength(pdf, 0) << pdf << QStringLiteral("parked");
        // The size line of the last chunk promises 100 bytes that never come, so the transfer
        // itself is broken and the ending is a lost connection, not a damaged file.
        QTest::newRow("PDF, cut inside a chunk") << "pdf" << cutInsideAChunk(pdf, 100) << pdf.chopped(100) << lost;
        const QByteArray markdown = QByteArray("# Über Zellen\n\nCells are the smallest unit of life.\n").repeated(40);
        // The number of bytes to drop so that the text ends after the first of the two bytes of
        // its last Ü. If the text had 100 bytes and that Ü began at index 90, 9 would be dropped
        // and the 91 left would end inside it.
        const qsizetype inACharacter = markdown.size() - markdown.lastIndexOf("Ü") - 1;
        QTest::newRow("Markdown, cut inside a chunk and a character")
            << "markdown" << cutInsideAChunk(markdown, inACharacter) << markdown.chopped(inACharacter) << lost;
        // The bytes kept are the same as in the row before, but here the announced length is
        // reached. The transfer counts as whole, so the broken character is the file's own damage
        // and not a lost connection.
        QTest::newRow("Markdown, a length short inside a character")
            << "markdown" << withShortLength(markdown, inACharacter) << markdown.chopped(inACharacter) << damaged;
        const QByteArray deck = fixture("plain.zip");
        QByteArray renamed = deck;
        renamed[30] = 'K'; // the first entry's name in its local header: "Kollection.anki2"
        QTest::newRow("deck, an entry's local header unlike its directory") << "anki" << fileReply(renamed) << renamed << damaged;
        QByteArray moved = deck;
        // A directory record holds the offset of its entry's local header at byte 42, lowest byte
        // first, so writing 1 there points one byte past a header that starts at 0.
        moved[deck.indexOf("PK\x01\x02") + 42] = 1; // the first entry's local header one byte on
        QTest::newRow("deck, an entry's local header not where its directory says") << "anki" << fileReply(moved) << moved << damaged;
        // Stored entries are summed: a deck inside an export, a byte of its notes changed.
        const QByteArray stored = fixture("nested.zip");
        QByteArray changed = stored;
        // Only the letter's case changes and the length stays, so nothing but the entry's check
        // sum can show it. The entry must be stored uncompressed for the word to be found in the
        // archive at all.
        changed[stored.indexOf("Cells")] = 'c';
        QTest::newRow("Notion ZIP, a stored entry's byte changed") << "notion" << fileReply(changed) << changed << damaged;
        QTest::newRow("Notion ZIP, stored entries whole") << "notion" << fileReply(stored) << stored << QStringLiteral("parked");
        // Decks and DOCX are deflated: each entry is inflated and summed.
        QTest::newRow("deck, a deflated entry's bytes flipped") << "anki" << fileReply(test::withFirstEntryFlipped(deck)) << test::withFirstEntryFlipped(deck)
                                                                << damaged;
        const QByteArray docx = fixture("streamed.zip");
        QTest::newRow("DOCX, a deflated entry's bytes flipped, chunked")
            << "google_docs" << unannouncedReply(test::withFirstEntryFlipped(docx), BodyEnd::lastChunk) << test::withFirstEntryFlipped(docx) << damaged;
        QByteArray sized = deck;
        // Byte 22 of a local header is the lowest byte of the unpacked size. Flipping its last bit
        // changes the size by one whatever it was, while the directory keeps the true one.
        sized[22] = char(sized[22] ^ 0x01); // the first entry's size in its local header
        QTest::newRow("deck, a local size unlike its directory's") << "anki" << fileReply(sized) << sized << damaged;
        // A server that says nothing of its coding and sends gzip: binary, not a guide.
        const QByteArray guide = QByteArray("# Cells\n\nCells are the smallest unit of life.\n").repeated(200);
        QTest::newRow("Markdown, gzip bytes sent as they are") << "markdown" << fileReply(gzipped(guide)) << gzipped(guide) << damaged;
        QTest::newRow("Markdown, gzip bytes sent as they are, chunked")
            << "markdown" << unannouncedReply(gzipped(guide), BodyEnd::lastChunk) << gzipped(guide) << damaged;
    }
    // Qt Test fetches from the row of the test that is running, so the shared body reads this
    // test's own rows, provided that they have the columns of addDownloadColumns.
    void filesWholeWhateverTheirHeaders() { downloadsWithoutALength(); }

    // A server that compresses what it is allowed to: asked for the file as it is, it sends the
    // Markdown guide plain, which its length or its last chunk then holds.
    // One that compresses whatever it is asked: the gzip is undone by Tovan, its trailer the proof.
    void compressingServer_data()
    {
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<bool>("always");
        QTest::newRow("gzip with a length") << false << false;
        QTest::newRow("gzip, chunked") << true << false;
        QTest::newRow("gzip whatever is asked, with a length") << false << true;
        QTest::newRow("gzip whatever is asked, chunked") << true << true;
    }
    void compressingServer()
    {
        QFETCH(bool, chunked);
        QFETCH(bool, always);
        CallRig rig;
        QVERIFY(rig.start());
        const QByteArray markdown = QByteArray("# Biology 101\n\nCells are the smallest unit of life.\n").repeated(200);
        // The handler captures the row's values and the guide by reference. That holds because
        // runTask returns only when the call has ended, while they are still in scope.
        rig.server.route("POST", guidePath, [&](const RecordedRequest& request) {
            // The client asks for identity, which does not contain gzip, so the first two rows get
            // the plain guide. Should the client begin to offer gzip, they would turn into copies
            // of the last two.
            const bool gzip = always || request.header("Accept-Encoding").contains("gzip");
            const QByteArray body = gzip ? gzipped(markdown) : markdown;
            // With chunked set, the reply has no length: a plain body is then held by its last
            // chunk alone, a packed one also by its gzip trailer.
            FakeReply reply = chunked ? unannouncedReply(body, BodyEnd::lastChunk) : fileReply(body);
            if (gzip)
                reply.header("Content-Encoding", "gzip");
            return reply;
        });
        const auto outcome = runTask(downloadStudyGuide(rig.client(), workspaceID, guideRequest(StudyGuideExportFormat::markdown)));
        // The comparison is with the plain guide in all four rows, so a file saved while still
        // packed would not pass.
        QCOMPARE(downloadEnding(outcome, markdown), QStringLiteral("parked"));
    }

    // Valid codings are undone as browsers undo them, bounded only by the most an export may be.
    void compressedBodiesSavedWhole_data()
    {
        addDownloadColumns();
        const QString parked = QStringLiteral("parked");
        // The text is 46 bytes long and repeated 349525 times, which makes 16078150 bytes, about
        // 16 MB.
        const QByteArray guide = QByteArray("# Cells\n\nCells are the smallest unit of life.\n").repeated(16 * 1024 * 1024 / 48);
        // The two halves are packed separately and joined. A gzip stream may consist of several
        // members, and a decoder that stopped after the first would save only half of the guide.
        const QByteArray first = guide.first(guide.size() / 2);
        QTest::newRow("Markdown, two gzip members")
            << "markdown" << fileReply(gzipped(first) + gzipped(guide.sliced(first.size()))).header("Content-Encoding", "gzip")
            << guide << parked;
        const QByteArray pdf = wholeFile();
        // Besides the four length bytes of qCompress this drops the two-byte zlib header and the
        // four-byte Adler-32 at the end. What is left is raw deflate, which some servers send
        // under the same name and which has no check sum.
        QTest::newRow("PDF, bare deflate")
            << "pdf" << fileReply(qCompress(pdf).sliced(6).chopped(4)).header("Content-Encoding", "deflate") << pdf << parked;
        QTest::newRow("PDF, bare deflate, chunked")
            << "pdf" << unannouncedReply(qCompress(pdf).sliced(6).chopped(4), BodyEnd::lastChunk).header("Content-Encoding", "deflate")
            << pdf << parked;
        const QByteArray packed = gzipped(guide);
        // Makes sure that the row below tests what it says: with a lower ratio it would pass
        // without showing that strongly packed guides are accepted.
        QVERIFY(guide.size() > 40 * packed.size());
        QTest::newRow("Markdown of 16 MB, compressed past 40 times")
            << "markdown" << fileReply(packed).header("Content-Encoding", "gzip") << guide << parked;
        // The trailer is there but its eight bytes are zero, so neither the check sum nor the size
        // fits the text. That is undecodable, while a trailer that never came counts as a lost
        // connection.
        QTest::newRow("Markdown, its gzip trailer broken")
            << "markdown" << fileReply(packed.chopped(8) + QByteArray(8, '\0')).header("Content-Encoding", "gzip") << guide
            << QStringLiteral("undecodable");
    }
    void compressedBodiesSavedWhole() { downloadsWithoutALength(); }

    void cancellationLeavesNothing()
    {
        CallRig rig;
        QVERIFY(rig.start());
        FakeReply reply = fileReply({});
        // The server sends 64 KiB and then keeps the connection open, so the download can neither
        // finish nor fail by itself, and only the stop request can end it.
        reply.chunks = {{QByteArray(64 * 1024, 'x'), 0}};
        reply.holdOpen = true;
        rig.server.route("POST", guidePath, reply);
        std::stop_source stop;
        // startTask is needed here because runTask would wait for a download that does not end.
        const auto outcome = startTask(downloadStudyGuide(rig.client(), workspaceID, guideRequest(), stop.get_token()));
        QVERIFY(rig.server.waitForRequests(1));
        // Some of the body has been received into the raw file.
        QTRY_VERIFY(!parkedEntries().isEmpty());
        // Asked for only once something is on disk, as an earlier stop would leave nothing to
        // clean up and prove nothing about it.
        stop.request_stop();
        // The macro keeps the event loop running while it waits, which the coroutine needs to take
        // notice of the stop and clean up.
        QTRY_VERIFY(outcome->done);
        QVERIFY2(outcome->errorAs<TaskCancelledError>(), qPrintable(outcome->describe()));
        QCOMPARE(parkedEntries(), QStringList{});
    }

    void unwritableParkingFolder()
    {
        CallRig rig;
        QVERIFY(rig.start());
        rig.server.route("POST", guidePath, fileReply(makePDF({{QStringLiteral("Cells")}})));
        // The parking folder's place is taken by a file: nothing can be received or parked.
        const QString parking = exportParkingFolder();
        // The folder has to go first, because a file cannot be created under a name that a folder
        // holds.
        QVERIFY(QDir(parking).removeRecursively());
        QFile blocker(parking);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const auto outcome = runTask(downloadStudyGuide(rig.client(), workspaceID, guideRequest()));
        // The file is removed before the check, since a failing QVERIFY2 returns at once. Left in
        // place it would block later tests: clearing the folder does nothing when a file stands
        // there.
        QFile::remove(parking);
        QVERIFY2(outcome.errorAs<FileSystemError>(), qPrintable(outcome.describe()));
    }

    void twoDownloadsOfOneNameLandApart()
    {
        CallRig rig;
        QVERIFY(rig.start());
        // The route answers both downloads with the same reply, so both get the default deck name
        // and only the folder around each can keep them apart.
        rig.server.route("POST", deckPath, fileReply(fixture("plain.zip")));
        const auto first = runTask(downloadAnkiDeck(rig.client(), workspaceID, AnkiExportRequest{}));
        const auto second = runTask(downloadAnkiDeck(rig.client(), workspaceID, AnkiExportRequest{}));
        QVERIFY(first.value && second.value);
        QCOMPARE(first.value->filename, second.value->filename);
        QVERIFY(QFileInfo(first.value->temporaryFileURL.toLocalFile()).absolutePath() != QFileInfo(second.value->temporaryFileURL.toLocalFile()).absolutePath());
        // Both files are looked up after the second download has ended, which shows that it did
        // not remove or replace the first.
        QVERIFY(QFile::exists(first.value->temporaryFileURL.toLocalFile()));
        QVERIFY(QFile::exists(second.value->temporaryFileURL.toLocalFile()));
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the code that moc
// generates for it has to be included below, after the definition.
TOVAN_TEST(ExportCallsTest)
#include "tst_ExportCalls.moc"
