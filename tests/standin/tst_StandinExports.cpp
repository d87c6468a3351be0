#include "BackendTestSupport.h"
#include "StandinTestClient.h"
#include "TestRegistry.h"

#include "StandinExports.h"
#include "StandinServer.h"

#include "backend/client/RailwayExportCalls.h"
#include "contracts/exports/StudyGuideExportSelection.h"

#include <QFile>
#include <QPdfDocument>
#include <QTest>

using namespace tovan;
using namespace tovan::test;
using namespace standintest;

namespace standinexports {

const QString kVerifier = QString(50, QLatin1Char('x'));

// The name is a kind and a title joined by a colon, and must match the seed's spelling for the id
// to be the seeded one.
QUuid seeded(const char* name)
{
    return standin::StandinStore::seedId(QString::fromLatin1(name));
}

// A file that cannot be opened reads as empty, so the startsWith checks on its content fail like
// any other mismatch.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class StandinExportsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<standin::StandinServer> m_server;
    // Optional because the client can only be built once init has a running server to sign in to.
    std::optional<RailwayAPIClient> m_client;

    QUuid m_workspace;

private Q_SLOTS:
    void init()
    {
        m_server = seededStandin();
        // A failed check returns from init at once, so the null server is not dereferenced below,
        // and QtTest then skips the test function.
        QVERIFY(m_server);
        // Read after the seed is loaded: it states the ids.
        m_workspace = seeded("workspace:Cell Biology");
        m_client.emplace(signedInClient(*m_server, kVerifier));
    }
    void cleanup()
    {
        // The client goes first, while the server it talks to still exists.
        m_client.reset();
        m_server.reset();
    }

    void optionsOfTheSeededWorkspace()
    {
        const auto outcome = runTask(fetchExportOptions(*m_client, m_workspace));
        QVERIFY2(outcome.value, qPrintable(outcome.describe()));
        const WorkspaceExportOptions& o = *outcome.value;
        QCOMPARE(o.workspace.id, m_workspace);
        QCOMPARE(o.workspace.name, QStringLiteral("Cell Biology"));
        QCOMPARE(o.notebooks.size(), 9); // the core two and the workspace seed's seven
        QVERIFY(o.totals.noteCount > 0);
        QVERIFY(o.isSupportedContract());
    }

    // The expected bytes are the start of each format: a PDF signature, the Markdown heading with
    // the workspace's name, and the zip signature for the last two, since a .docx file is a zip
    // archive too.
    void everyFormatDownloads_data()
    {
        QTest::addColumn<StudyGuideExportFormat>("format");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("magic");
        QTest::newRow("pdf") << StudyGuideExportFormat::pdf << "cell-biology-study-guide.pdf" << QByteArray("%PDF");
        QTest::newRow("markdown") << StudyGuideExportFormat::markdown << "cell-biology-study-guide.md" << QByteArray("# Cell Biology");
        QTest::newRow("notion") << StudyGuideExportFormat::notion << "cell-biology-notion-import.zip" << QByteArray("PK\x03\x04");
        QTest::newRow("google docs") << StudyGuideExportFormat::googleDocs << "cell-biology-google-docs.docx" << QByteArray("PK\x03\x04");
    }
    void everyFormatDownloads()
    {
        QFETCH(StudyGuideExportFormat, format);
        QFETCH(QString, name);
        QFETCH(QByteArray, magic);
        const auto options = runTask(fetchExportOptions(*m_client, m_workspace));
        QVERIFY(options.value);
        // The request is made from the notebooks the server has just listed, so the download
        // covers what the options described.
        const StudyGuideExportSelection selection(options.value->notebooks, format);
        const auto outcome = runTask(downloadStudyGuide(*m_client, m_workspace, selection.request()));
        QVERIFY2(outcome.value, qPrintable(outcome.describe()));
        QCOMPARE(outcome.value->filename, name);
        // Nothing changes the workspace between the two calls, so both must report the same
        // fingerprint.
        QCOMPARE(outcome.value->contentFingerprint, options.value->contentFingerprint);
        QVERIFY(contentsOf(outcome.value->temporaryFileURL.toLocalFile()).startsWith(magic));
        // The signature only proves the first four bytes; loading the file shows that the whole
        // document parses and has a page.
        if (format == StudyGuideExportFormat::pdf) {
            QPdfDocument pdf;
            QCOMPARE(pdf.load(outcome.value->temporaryFileURL.toLocalFile()), QPdfDocument::Error::None);
            QVERIFY(pdf.pageCount() >= 1);
        }
    }

    void deckOfOneNotebook()
    {
        AnkiExportRequest request;
        request.notebookId = seeded("notebook:Membranes");
        const auto outcome = runTask(downloadAnkiDeck(*m_client, m_workspace, request));
        QVERIFY2(outcome.value, qPrintable(outcome.describe()));
        // The name joins the workspace and the chosen notebook. An .apkg file is a zip archive,
        // hence the signature checked next.
        QCOMPARE(outcome.value->filename, QStringLiteral("cell-biology-membranes.apkg"));
        QVERIFY(contentsOf(outcome.value->temporaryFileURL.toLocalFile()).startsWith("PK\x03\x04"));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("wrongHeader");
        QTest::addColumn<Ending>("expected");
        const Ending unsupported = Ending::clientError(RailwayClientError::Case::unsupportedExportContract);
        QTest::newRow("export contract") << "contract" << unsupported;
        QTest::newRow("fingerprint") << "fingerprint" << unsupported;
        QTest::newRow("missing snapshot") << "missing-snapshot" << unsupported;
        // This row ends in a different error from the three above: a wrong endpoint contract is
        // told apart from a wrong export contract.
        QTest::newRow("endpoint contract") << "endpoint" << Ending::clientError(RailwayClientError::Case::unsupportedAPIContract);
    }
    void refusals()
    {
        QFETCH(QString, wrongHeader);
        QFETCH(Ending, expected);
        // Set before the download, because it applies to the next export response.
        m_server->areaState<standin::ExportsState>().nextWrongHeader = wrongHeader;
        const auto outcome = runTask(downloadAnkiDeck(*m_client, m_workspace, AnkiExportRequest{}));
        QCOMPARE(ending(outcome), expected);
        // Used once: the next download is whole.
        QVERIFY(runTask(downloadAnkiDeck(*m_client, m_workspace, AnkiExportRequest{})).value);
    }

    void notFoundEnvelopes()
    {
        // A notebook of another workspace, as after the selection changed.
        StudyGuideExportRequest request;
        // A fresh random id matches no seeded notebook.
        request.notebookIds = {QUuid::createUuid()};
        const auto outcome = runTask(downloadStudyGuide(*m_client, m_workspace, request));
        QVERIFY2(outcome.railwayError(), qPrintable(outcome.describe()));
        QCOMPARE(outcome.railwayError()->errorCase(), RailwayClientError::Case::server);
        // The case alone would not tell this refusal from the armed fault below, which also ends
        // as a server error, so the code is compared as well.
        QCOMPARE(outcome.railwayError()->code(), QStringLiteral("not_found"));
        // A route fault answers with the status and an error body.
        QVERIFY(m_server->failNext(QStringLiteral("POST /v1/workspaces/{id}/exports/anki"), {.status = 404}));
        const auto faulted = runTask(downloadAnkiDeck(*m_client, m_workspace, AnkiExportRequest{}));
        QCOMPARE(ending(faulted), Ending::clientError(RailwayClientError::Case::server));
    }

    void cutDownloadLeavesNothing()
    {
        // Ten bytes get past the four of the zip signature but stop short of the 30-byte header of
        // a first entry, so the body begins like a deck and cannot be a whole one. The caller must
        // see a transport error, not a finished download.
        QVERIFY(m_server->failNext(QStringLiteral("POST /v1/workspaces/{id}/exports/anki"), {.cutAfterBytes = 10}));
        const auto outcome = runTask(downloadAnkiDeck(*m_client, m_workspace, AnkiExportRequest{}));
        QVERIFY2(outcome.errorAs<TransportError>(), qPrintable(outcome.describe()));
    }
};

} // namespace standinexports

using standinexports::StandinExportsTest;
TOVAN_TEST(StandinExportsTest)
#include "tst_StandinExports.moc"
