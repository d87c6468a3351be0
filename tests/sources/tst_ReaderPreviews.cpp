#include "BackendTestSupport.h"
#include "DamagedZip.h"
#include "FakeHttpServer.h"
#include "FakeSourceRepository.h"
#include "ManualClock.h"
#include "SourceFixtures.h"
#include "TestPDF.h"
#include "TestRegistry.h"

#include "foundation/PrivateFiles.h"
#include "foundation/UuidText.h"
#include "sources/model/PDFDocumentLoad.h"
#include "sources/model/SourceReaderModel.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace readerpreviewstest {
using namespace tovan;
using namespace tovan::test;

const QUuid kSource = QUuid::fromString(QStringLiteral("BBBBBBBB-0000-4000-8000-000000000002"));
const QUuid kAccount = QUuid::fromString(QStringLiteral("ABCDEF01-0000-4000-8000-00000000000A"));

SourceReaderContent deck(const QString& title = QStringLiteral("Slides.pptx"))
{
    SourceReaderContent c;
    c.sourceID = kSource;
    c.title = title;
    c.storagePath = QStringLiteral("ws/deck");
    c.mimeType = QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation");
    c.sections = {{"Slide 1", "Outline"}};
    return c;
}

struct Rig {
    QTemporaryDir root;
    FakeHttpServer server;
    FakeSourceRepository repo;
    SourceReaderSessionCache cache;
    ManualClock clock;
    std::unique_ptr<SourceReaderModel> model;

    bool start()
    {
        if (!root.isValid() || !server.listen())
            return false;
        files::setRootOverride(root.path());
        cache.setAccount(kAccount);
        repo.content.answer = deck();
        repo.signedURL.answer = server.url(QStringLiteral("/deck.pptx?sig=1"));
        model = std::make_unique<SourceReaderModel>(kSource, repo, false, cache, clock);
        return true;
    }
    ~Rig() { files::setRootOverride(QString()); }
    QString destination(const QString& extension = QStringLiteral("pptx")) const
    {
        return QDir(cache.previewDirectory()).filePath(uuid::lower(kSource) + u'.' + extension);
    }
    int downloads() const
    {
        int n = 0;
        for (const auto& r : server.requests())
            n += r.path == "/deck.pptx" ? 1 : 0;
        return n;
    }
};

// A whole deck: a .pptx is a ZIP, and this one is as a ZIP writer makes it.
QByteArray wholeDeck() { return sourcefixtures::fixtureFile("exports/plain.zip"); }

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// How a storage server ends a file it sends.
enum class BodyEnd {
    length,               // with its length
    lastChunk,            // chunked, with the empty chunk that ends it
    closeBeforeLastChunk, // chunked, closed after whole chunks without that chunk
    close,                // no length and not chunked: the close ends it
    deflated,             // deflated, with the length of what is sent, never of the file
};

// `body` sent as `end` says; without a length in four pieces.
FakeReply fileReply(const QByteArray& body, BodyEnd end, const QByteArray& type = "application/octet-stream")
{
    if (end == BodyEnd::length)
        return FakeReply::text(200, body, type);
    if (end == BodyEnd::deflated)
        return FakeReply::text(200, qCompress(body).sliced(4), type).header("Content-Encoding", "deflate");
    using End = FakeReply::UnannouncedEnd;
    FakeReply reply;
    reply.header("Content-Type", type);
    return reply.inPiecesWithoutLength(body, end == BodyEnd::lastChunk              ? End::lastChunk
                                             : end == BodyEnd::closeBeforeLastChunk ? End::closeBeforeLastChunk
                                                                                    : End::close);
}

// The request for the file itself, among the backend's.
test::RecordedRequest fileRequest(const test::FakeHttpServer& server)
{
    for (const test::RecordedRequest& request : server.requests())
        if (request.path == "/deck.pptx")
            return request;
    return {};
}

const QString outlineBecause = QStringLiteral("Showing the outline because the slide preview could not be loaded: ");
const QString connectionLost =
    QStringLiteral("Connection lost. The connection dropped before this source finished loading. Try again.");
const QString damagedFile =
    QStringLiteral("Damaged file. The file of this source arrived incomplete or damaged, so Tovan didn’t keep it.");
const QString encodedAllTheSame =
    QStringLiteral("Unreadable file. The file of this source came in a form Tovan can’t read, so Tovan didn’t keep it.");


} // namespace readerpreviewstest

class ReaderPreviewsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void extensions_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("extension");
        QTest::newRow("PPT in capitals") << "Old.PPT" << "ppt";
        QTest::newRow("pptx") << "New.pptx" << "pptx";
        QTest::newRow("no dot") << "Deck" << "pptx";
        QTest::newRow("empty") << "" << "pptx";
        QTest::newRow("only ppt") << "ppt" << "ppt";
        QTest::newRow("trailing dot") << "a.ppt." << "ppt";
    }
    void extensions()
    {
        QFETCH(QString, title);
        QFETCH(QString, extension);
        QCOMPARE(tovan::SourceReaderModel::previewExtension(title), extension);
    }

    void downloadsOnceIntoThePrivateFolder()
    {
        using namespace readerpreviewstest;
        Rig rig;
        QVERIFY(rig.start());
        rig.server.route("GET", "/deck.pptx", FakeReply::text(200, wholeDeck(), "application/octet-stream"));
        QVERIFY(runTask(rig.model->load()).done);
        QCOMPARE(rig.model->powerPointPreviewURL(), std::optional(QUrl::fromLocalFile(rig.destination())));
        QFile file(rig.destination());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), wholeDeck());
        QCOMPARE(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        QCOMPARE(QFileInfo(SourceReaderSessionCache::previewRoot()).permissions()
                     & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
        QVERIFY(rig.cache.previewDirectory().endsWith("/TovanSourcePreviews/source-reader-v1+auth-rls-cache-v1/"
                                                      + uuid::lower(kAccount)));
        const RecordedRequest r = rig.server.lastRequest();
        QVERIFY(!r.hasHeader("Authorization"));
        QVERIFY(!r.hasHeader("Cookie"));
        QCOMPARE(rig.cache.entry(kSource).powerPointPreviewURL, rig.model->powerPointPreviewURL());

        // A later model reuses the copy; a fresh link does not cause a new download.
        auto second = std::make_unique<SourceReaderModel>(kSource, rig.repo, false, rig.cache, rig.clock);
        QVERIFY(runTask(second->load()).done);
        QCOMPARE(rig.downloads(), 1);
        QCOMPARE(second->powerPointPreviewURL(), rig.model->powerPointPreviewURL());

        // The copy vanished: downloaded again.
        QVERIFY(QFile::remove(rig.destination()));
        QVERIFY(runTask(second->load()).done);
        QCOMPARE(rig.downloads(), 2);
        QVERIFY(QFileInfo::exists(rig.destination()));
    }

    void copyAlreadyInTheFolder()
    {
        using namespace readerpreviewstest;
        Rig rig;
        QVERIFY(rig.start());
        QVERIFY(QDir().mkpath(rig.cache.previewDirectory()));
        files::writeAtomically(rig.destination(), wholeDeck());
        QVERIFY(runTask(rig.model->load()).done);
        QCOMPARE(rig.downloads(), 0);
        QCOMPARE(rig.cache.entry(kSource).powerPointPreviewURL, std::optional(QUrl::fromLocalFile(rig.destination())));
    }

    void failuresShowTheOutline_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("stall");
        QTest::newRow("404") << 404 << false;
        QTest::newRow("stalled transfer") << 200 << true;
    }
    void failuresShowTheOutline()
    {
        using namespace readerpreviewstest;
        QFETCH(int, status);
        QFETCH(bool, stall);
        Rig rig;
        QVERIFY(rig.start());
        SourceReaderModel::setDownloadInactivityTimeout(std::chrono::milliseconds(300));
        FakeReply reply = FakeReply::text(status, "nope");
        if (stall) {
            reply = FakeReply::eventStream({{"PK", 0}});
            reply.holdOpen = true;
        }
        rig.server.route("GET", "/deck.pptx", reply);
        const auto outcome = runTask(rig.model->load());
        SourceReaderModel::setDownloadInactivityTimeout(SourceReaderModel::defaultDownloadInactivityTimeout);
        QVERIFY(outcome.done);
        QVERIFY(!rig.model->isRefreshing()); // a stall no longer blocks later loads
        QVERIFY(!rig.model->powerPointPreviewURL());
        QVERIFY(!QFileInfo::exists(rig.destination()));
        QVERIFY(rig.model->loadedContent());
        QVERIFY2(rig.model->readerError()
                     && rig.model->readerError()->startsWith("Showing the outline because the slide preview could not be loaded: "),
                 qPrintable(rig.model->readerError().value_or("none")));
    }

    // A deck its store does not hold (or an empty answer) leaves no copy to draw a blank slide
    // from, and the outline notice says that the file is not there.
    void aDeckThatIsNotStoredSaysSo_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("404") << 404 << QByteArray("{\"statusCode\":\"404\",\"error\":\"not_found\"}");
        QTest::newRow("410") << 410 << QByteArray("gone");
        QTest::newRow("no bytes") << 200 << QByteArray();
    }
    void aDeckThatIsNotStoredSaysSo()
    {
        using namespace readerpreviewstest;
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        Rig rig;
        QVERIFY(rig.start());
        rig.server.route("GET", "/deck.pptx", FakeReply::text(status, body, "application/octet-stream"));
        QVERIFY(runTask(rig.model->load()).done);
        QVERIFY(!rig.model->powerPointPreviewURL());
        QVERIFY(!QFileInfo::exists(rig.destination()));
        QCOMPARE(rig.model->readerError(),
                 std::optional<QString>(QString::fromUtf8("Showing the outline because the slide preview could not be loaded: "
                                                          "File unavailable. The file of this source isn’t available.")));
    }

    // An empty copy left in the folder is no deck: it is fetched again instead of shown blank.
    void anEmptyCopyIsFetchedAgain()
    {
        using namespace readerpreviewstest;
        Rig rig;
        QVERIFY(rig.start());
        QVERIFY(QDir().mkpath(rig.cache.previewDirectory()));
        files::writeAtomically(rig.destination(), QByteArray());
        rig.server.route("GET", "/deck.pptx", FakeReply::text(200, wholeDeck(), "application/octet-stream"));
        QVERIFY(runTask(rig.model->load()).done);
        QCOMPARE(rig.downloads(), 1);
        QFile file(rig.destination());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), wholeDeck());
    }

    // Without a length to hold it to, a source file is taken only when it ends as its format ends:
    // Qt now and then reports a chunked body cut after a whole chunk as ended (a correctly ended
    // body with less in it is what it hands over then), and a body ended by its connection's close
    // says nothing at all. A cut deck is never written to the preview folder (it would be shown on
    // every later open), and a cut PDF is never opened; both fail as a dropped download does.
    void downloadsWithoutALength_data()
    {
        using namespace readerpreviewstest;
        QTest::addColumn<QString>("title"); // a deck's (its copy is named after it), or "pdf"
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected"); // "shown", or what the learner is told
        const QString shown = QStringLiteral("shown");
        const QString lost = outlineBecause + connectionLost;
        const QString deck = QStringLiteral("Slides.pptx");
        const QByteArray zip = wholeDeck();
        QVERIFY(!zip.isEmpty());
        const QByteArray zipCut = zip.first(zip.indexOf("PK\x01\x02") + 20); // inside its central directory
        QTest::newRow("deck, chunked") << deck << fileReply(zip, BodyEnd::lastChunk) << zip << shown;
        QTest::newRow("deck, chunked, ended short") << deck << fileReply(zipCut, BodyEnd::lastChunk) << zipCut << lost;
        QTest::newRow("deck, chunked, ended after its entries")
            << deck << fileReply(zip.first(zip.indexOf("PK\x01\x02")), BodyEnd::lastChunk) << zip.first(zip.indexOf("PK\x01\x02")) << lost;
        QTest::newRow("deck, closed before its last chunk")
            << deck << fileReply(zipCut, BodyEnd::closeBeforeLastChunk) << zipCut << lost;
        QTest::newRow("deck, ended by the close") << deck << fileReply(zip, BodyEnd::close) << zip << shown;
        QTest::newRow("deck, ended by the close, short") << deck << fileReply(zip.chopped(1), BodyEnd::close) << zip.chopped(1) << lost;
        // Deflated although it was asked for as it is: undone, its check sum proving the transfer.
        QTest::newRow("deck, deflated all the same") << deck << fileReply(zip, BodyEnd::deflated) << zip << shown;
        FakeReply cutCoding = fileReply(qCompress(zip).sliced(4).chopped(2), BodyEnd::length);
        QTest::newRow("deck, deflated all the same, its check sum missing")
            << deck << cutCoding.header("Content-Encoding", "deflate") << zip << lost;
        FakeReply brotli = fileReply(zip, BodyEnd::length);
        QTest::newRow("deck, in a coding Tovan cannot undo")
            << deck << brotli.header("Content-Encoding", "br") << zip << outlineBecause + encodedAllTheSame;
        QTest::newRow("deck with its length") << deck << fileReply(zip, BodyEnd::length) << zip << shown;
        // A length proves only that the server's length came: the file is checked all the same.
        QTest::newRow("deck with its length, not a ZIP")
            << deck << fileReply("PK-deck-bytes", BodyEnd::length) << QByteArray("PK-deck-bytes") << outlineBecause + damagedFile;
        QByteArray renamed = zip;
        renamed[30] ^= 0x20; // the first entry's name in its local header
        QTest::newRow("deck with its length, an entry unlike its directory")
            << deck << fileReply(renamed, BodyEnd::length) << renamed << outlineBecause + damagedFile;
        QTest::newRow("deck with its length, a deflated entry's bytes flipped")
            << deck << fileReply(test::withFirstEntryFlipped(zip), BodyEnd::length) << test::withFirstEntryFlipped(zip) << outlineBecause + damagedFile;
        // An old .ppt deck has no end of its own: only a length proves it whole.
        const QByteArray ppt = QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1") + QByteArray(504, '\0');
        QTest::newRow(".ppt deck, chunked") << "Old.ppt" << fileReply(ppt, BodyEnd::lastChunk) << ppt << lost;
        QTest::newRow(".ppt deck with its length") << "Old.ppt" << fileReply(ppt, BodyEnd::length) << ppt << shown;

        const QString pdfLost = TransportError::kindName(TransportError::Kind::networkConnectionLost);
        const QString pdfShown = QStringLiteral("opened, 2 page(s)");
        const QByteArray pdf = test::makePDF({{QStringLiteral("Cells")}, {QStringLiteral("Tissues")}});
        // Every object there, only the cross-reference table and trailer missing.
        const QByteArray pdfCut = pdf.first(pdf.lastIndexOf("xref", pdf.lastIndexOf("startxref") - 1));
        QTest::newRow("PDF, chunked") << "pdf" << fileReply(pdf, BodyEnd::lastChunk, "application/pdf") << pdf << pdfShown;
        QTest::newRow("PDF, chunked, ended before its trailer")
            << "pdf" << fileReply(pdfCut, BodyEnd::lastChunk, "application/pdf") << pdfCut << pdfLost;
        QTest::newRow("PDF, chunked, ended in half")
            << "pdf" << fileReply(pdf.first(pdf.size() / 2), BodyEnd::lastChunk, "application/pdf") << pdf.first(pdf.size() / 2) << pdfLost;
        QTest::newRow("PDF, closed before its last chunk")
            << "pdf" << fileReply(pdfCut, BodyEnd::closeBeforeLastChunk, "application/pdf") << pdfCut << pdfLost;
        QTest::newRow("PDF, ended by the close") << "pdf" << fileReply(pdf, BodyEnd::close, "application/pdf") << pdf << pdfShown;
        QTest::newRow("PDF, ended by the close, short")
            << "pdf" << fileReply(pdfCut, BodyEnd::close, "application/pdf") << pdfCut << pdfLost;
        const QString pdfEncoded = QStringLiteral("undecodable");
        QTest::newRow("PDF, deflated all the same") << "pdf" << fileReply(pdf, BodyEnd::deflated, "application/pdf") << pdf << pdfShown;
        FakeReply notDeflated = fileReply(pdf, BodyEnd::length, "application/pdf");
        QTest::newRow("PDF, named deflated but not") << "pdf" << notDeflated.header("Content-Encoding", "deflate") << pdf << pdfEncoded;
        QTest::newRow("PDF with its length") << "pdf" << fileReply(pdf, BodyEnd::length, "application/pdf") << pdf << pdfShown;
        // Its length proves the transfer: the PDF engine, not the trailer, decides what opens, and
        // this one it cannot open, which is what the reader is told.
        QTest::newRow("PDF with its length, its trailer missing")
            << "pdf" << fileReply(pdfCut, BodyEnd::length, "application/pdf") << pdfCut << QStringLiteral("unreadable PDF");
        // Producers and mail gateways add bytes after "%%EOF"; such a PDF opens.
        const QList<QPair<const char*, QByteArray>> trailing{
            {"2,000 bytes of text", QByteArray("Sent through the school's mail gateway; ").repeated(50).first(2000)},
            {"1,100 NULs", QByteArray(1100, '\0')},
            {"an end-of-document comment", QByteArray("%EndOfDocument\n")},
            {"an HTML line", QByteArray("<html><body>Scanned by MailGuard</body></html>\n")}};
        for (const auto& [kind, bytes] : trailing) {
            QTest::addRow("PDF with its length and %s after %%%%EOF", kind)
                << "pdf" << fileReply(pdf + bytes, BodyEnd::length, "application/pdf") << pdf + bytes << pdfShown;
            QTest::addRow("PDF with %s after %%%%EOF, chunked", kind)
                << "pdf" << fileReply(pdf + bytes, BodyEnd::lastChunk, "application/pdf") << pdf + bytes << pdfLost;
        }
        // Bytes that came whole and are no PDF are told as such.
        QTest::newRow("not a PDF, with its length")
            << "pdf" << fileReply("<html>Sign in first</html>", BodyEnd::length, "application/pdf")
            << QByteArray("<html>Sign in first</html>") << QStringLiteral("unreadable PDF");
        // A PDF updated in place ends once per revision: cut inside its update, it still opens
        // (its first revision is whole), as if nothing were missing.
        const QByteArray updated = sourcefixtures::fixtureFile("exports/incremental.pdf");
        QVERIFY(!updated.isEmpty());
        const QByteArray updateCut = updated.first(updated.lastIndexOf("xref"));
        QTest::newRow("updated PDF, chunked")
            << "pdf" << fileReply(updated, BodyEnd::lastChunk, "application/pdf") << updated << QStringLiteral("opened, 1 page(s)");
        QTest::newRow("updated PDF, chunked, ended inside its update")
            << "pdf" << fileReply(updateCut, BodyEnd::lastChunk, "application/pdf") << updateCut << pdfLost;
    }
    void downloadsWithoutALength()
    {
        using namespace readerpreviewstest;
        QFETCH(QString, title);
        QFETCH(FakeReply, reply);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        Rig rig;
        QVERIFY(rig.start());
        rig.server.route("GET", "/deck.pptx", reply);
        if (title == QLatin1String("pdf")) {
            // What the PDF reader loads; its failure goes to the reader as a dropped download's does.
            const auto loaded = runTask(pdfdocument::load(rig.server.url(QStringLiteral("/deck.pptx?sig=1"))));
            QVERIFY(loaded.done);
            QString ending = loaded.describe();
            if (loaded.value)
                ending = QStringLiteral("opened, %1 page(s)").arg((*loaded.value)->pageCount());
            else if (const auto transport = loaded.errorAs<TransportError>())
                ending = TransportError::kindName(transport->kind());
            else if (loaded.errorAs<DamagedFileError>())
                ending = QStringLiteral("damaged");
            else if (loaded.errorAs<UndecodableFileError>())
                ending = QStringLiteral("undecodable");
            else if (loaded.errorAs<UnreadablePDFError>())
                ending = QStringLiteral("unreadable PDF");
            QCOMPARE(ending, expected);
            QCOMPARE(fileRequest(rig.server).header("Accept-Encoding"), QByteArray("identity"));
            return;
        }
        rig.repo.content.answer = deck(title);
        const QString copy = rig.destination(SourceReaderModel::previewExtension(title));
        QVERIFY(runTask(rig.model->load()).done);
        if (expected == QLatin1String("shown")) {
            QCOMPARE(rig.model->powerPointPreviewURL(), std::optional(QUrl::fromLocalFile(copy)));
            QCOMPARE(readFile(copy), body);
            QCOMPARE(rig.model->readerError(), std::nullopt);
        } else {
            QCOMPARE(rig.model->readerError(), std::optional(expected));
            QVERIFY(!rig.model->powerPointPreviewURL());
            QVERIFY(!QFileInfo::exists(copy));
            QVERIFY(rig.model->loadedContent()); // the outline stays
        }
        // The file as it is stored, so that its length can hold it.
        QCOMPARE(fileRequest(rig.server).header("Accept-Encoding"), QByteArray("identity"));
    }

    // A copy in the preview folder is shown again only when it is whole: a cut one (as an earlier
    // version could write it) is removed and the deck fetched again, and a copy the app does not
    // own is neither read through a link nor removed. An old .ppt copy cannot be told whole.
    void onlyAWholeCopyIsReused_data()
    {
        using namespace readerpreviewstest;
        QTest::addColumn<QString>("left"); // what lies where the copy would be
        QTest::addColumn<int>("downloads");
        QTest::newRow("whole copy") << "whole" << 0;
        QTest::newRow("cut copy") << "cut" << 1;
        QTest::newRow("cut copy the session still names") << "cut, named" << 1;
        QTest::newRow("cut copy under another name the session names") << "cut, elsewhere" << 1;
        QTest::newRow("link to a learner's whole deck") << "link" << 1;
        QTest::newRow(".ppt copy") << "ppt" << 0;
    }
    void onlyAWholeCopyIsReused()
    {
        using namespace readerpreviewstest;
        QFETCH(QString, left);
        QFETCH(int, downloads);
        Rig rig;
        QVERIFY(rig.start());
        const QByteArray zip = wholeDeck();
        const QByteArray cut = zip.first(zip.size() - 10);
        QVERIFY(QDir().mkpath(rig.cache.previewDirectory()));
        const QString learners = QDir(rig.root.path()).filePath(QStringLiteral("My slides.pptx"));
        files::writeAtomically(learners, zip);
        const QString elsewhere = QDir(rig.root.path()).filePath(QStringLiteral("elsewhere.pptx"));
        QString copy = rig.destination();
        if (left == QLatin1String("whole"))
            files::writeAtomically(copy, zip);
        else if (left == QLatin1String("cut"))
            files::writeAtomically(copy, cut);
        else if (left == QLatin1String("link"))
            QVERIFY(QFile::link(learners, copy));
        else if (left == QLatin1String("ppt")) {
            rig.repo.content.answer = deck(QStringLiteral("Old.ppt"));
            copy = rig.destination(QStringLiteral("ppt"));
            files::writeAtomically(copy, "any bytes");
        }
        if (left.startsWith(QLatin1String("cut, "))) {
            const QString named = left == QLatin1String("cut, named") ? copy : elsewhere;
            files::writeAtomically(named, cut);
            auto entry = rig.cache.entry(kSource);
            entry.powerPointPreviewURL = QUrl::fromLocalFile(named);
            rig.cache.store(kSource, entry);
        }
        rig.server.route("GET", "/deck.pptx", FakeReply::text(200, zip, "application/octet-stream"));
        QVERIFY(runTask(rig.model->load()).done);
        QCOMPARE(rig.downloads(), downloads);
        QCOMPARE(rig.model->powerPointPreviewURL(), std::optional(QUrl::fromLocalFile(copy)));
        QCOMPARE(rig.cache.entry(kSource).powerPointPreviewURL, std::optional(QUrl::fromLocalFile(copy)));
        if (left != QLatin1String("ppt")) {
            QVERIFY(!QFileInfo(copy).isSymLink());
            QCOMPARE(readFile(copy), zip);
        }
        QCOMPARE(readFile(learners), zip);
        // A name the app did not write stays as it was.
        if (left == QLatin1String("cut, elsewhere"))
            QCOMPARE(readFile(elsewhere), cut);
        QCOMPARE(rig.model->readerError(), std::nullopt);
    }

    // A server that sends more than any source file can be must not grow the reader's memory
    // without bound: the download ends with its own error and the outline is shown.
    void aDownloadAboveTheMaximumEnds_data()
    {
        QTest::addColumn<bool>("announced"); // else only the arriving bytes tell
        QTest::newRow("length announced above the maximum") << true;
        QTest::newRow("body growing past the maximum") << false;
    }
    void aDownloadAboveTheMaximumEnds()
    {
        using namespace readerpreviewstest;
        QFETCH(bool, announced);
        Rig rig;
        QVERIFY(rig.start());
        FakeReply reply;
        if (announced) {
            reply = FakeReply::eventStream({{"PK", 0}});
            reply.holdOpen = true; // the rest never comes: only the announced length can end it
            reply.header("Content-Length", QByteArray::number(SourceReaderModel::maximumDownloadBytes + 1));
        } else {
            const QByteArray mebibyte(1024 * 1024, 'x');
            reply = FakeReply::eventStream(
                QList<FakeReply::Chunk>(SourceReaderModel::maximumDownloadBytes / mebibyte.size() + 1, {mebibyte, 0}));
            reply.chunkedEncoding = true; // no length announced
        }
        rig.server.route("GET", "/deck.pptx", reply);

        const auto direct = runTask(SourceReaderModel::downloadFile(rig.server.url(QStringLiteral("/deck.pptx?sig=1")), FileEndMark::zip));
        QVERIFY(direct.done);
        const auto transport = direct.errorAs<TransportError>();
        QVERIFY2(transport.has_value(), qPrintable(direct.describe()));
        QCOMPARE(transport->kind(), TransportError::Kind::dataLengthExceedsMaximum);
        if (announced)
            QVERIFY(rig.server.waitForClientClose());

        QVERIFY(runTask(rig.model->load()).done);
        QVERIFY(!rig.model->powerPointPreviewURL());
        QVERIFY(!QFileInfo::exists(rig.destination()));
        QVERIFY(rig.model->loadedContent());
        QVERIFY2(rig.model->readerError()
                     && rig.model->readerError()->startsWith("Showing the outline because the slide preview could not be loaded: "),
                 qPrintable(rig.model->readerError().value_or("none")));
    }

    void redirectsOnlyToHttps()
    {
        using namespace readerpreviewstest;
        Rig rig;
        QVERIFY(rig.start());
        rig.server.route("GET", "/deck.pptx",
                         FakeReply::text(302, "").header("Location", rig.server.url("/elsewhere").toEncoded()));
        rig.server.route("GET", "/elsewhere", FakeReply::text(200, "followed"));
        QVERIFY(runTask(rig.model->load()).done);
        QVERIFY(!rig.model->powerPointPreviewURL());
        for (const auto& r : rig.server.requests())
            QVERIFY(r.path != "/elsewhere");
    }

    void accountRules()
    {
        using namespace tovan;
        using readerpreviewstest::kAccount;
        QTemporaryDir root;
        files::setRootOverride(root.path());
        SourceReaderSessionCache cache;
        QVERIFY(cache.previewDirectory().endsWith("/signed-out"));
        const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
        cache.store(a, {});
        cache.setAccount(kAccount);
        QCOMPARE(cache.count(), 0);
        cache.store(a, {});
        SourceReaderSessionCache::Entry e;
        e.selectedPage = 3;
        cache.store(b, e);
        QCOMPARE(cache.entry(a).selectedPage, 1); // one entry does not change another
        QVERIFY(QDir().mkpath(cache.previewDirectory()));
        cache.setAccount(kAccount); // the same account keeps everything
        QCOMPARE(cache.count(), 2);
        QVERIFY(QDir(cache.previewDirectory()).exists());
        cache.purgeAccount(QUuid::createUuid()); // another account: nothing
        QCOMPARE(cache.count(), 2);
        const QUuid other = QUuid::createUuid();
        QVERIFY(QDir().mkpath(QDir(SourceReaderSessionCache::previewRoot()).filePath("source-reader-v1+auth-rls-cache-v1/" + uuid::lower(other))));
        cache.setAccount(other); // a change clears entries and the whole root
        QCOMPARE(cache.count(), 0);
        QVERIFY(!QDir(QDir(SourceReaderSessionCache::previewRoot()).filePath("source-reader-v1+auth-rls-cache-v1")).exists());
        cache.store(a, {});
        cache.purgeAccount(other);
        QCOMPARE(cache.count(), 0);
        QVERIFY(!cache.accountID());
        cache.store(a, {});
        cache.purgeAccount(other); // no account held: nothing
        QCOMPARE(cache.count(), 1);
        cache.setAccount(std::nullopt); // absent again: unchanged
        QCOMPARE(cache.count(), 1);
        files::setRootOverride(QString());
    }
};

TOVAN_TEST(ReaderPreviewsTest)
#include "tst_ReaderPreviews.moc"
