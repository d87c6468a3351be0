#include "BackendTestSupport.h"
#include "StandinTestClient.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "StandinDocuments.h"
#include "StandinServer.h"

#include "backend/RailwayEventStream.h"
#include "backend/client/RailwayExportCalls.h"
#include "backend/client/RailwayProjectionCalls.h"
#include "backend/client/RailwaySourceCalls.h"
#include "contracts/canvas/CanvasQuestionCreateRequest.h"
#include "platform/office/LibreOfficeConverter.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTest>

using namespace tovan;
using namespace tovan::test;
using namespace standintest;

// The stand-in reads what the learner gives it: the pages of an uploaded PDF and the slides of an
// uploaded deck become passages that its outline, reader text and answers use, as the seed's own
// files do; the seed's files are real files; a study guide holds the notes it was asked for.

namespace standindocuments {

const QString kVerifier = QString(50, QLatin1Char('d'));

QUuid seeded(const QString& name) { return standin::StandinStore::seedId(name); }

const QString kDeckType = QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation");

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The passages a completed answer cites, by their quotes.
QStringList citedQuotes(const QList<CanvasStreamEvent>& events)
{
    QStringList quotes;
    for (const CanvasStreamEvent& e : events)
        if (const auto* done = std::get_if<CanvasStreamEvent::Completed>(&e.value))
            for (const CanvasCitation& c : done->citations)
                quotes.append(c.quoteText);
    return quotes;
}

class StandinDocumentsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<standin::StandinServer> m_server;
    std::optional<RailwayAPIClient> m_client;
    QUuid m_workspace;

    // Asks `text` in a new notebook linked to `sources`; the answer's events.
    QList<CanvasStreamEvent> ask(const QString& text, const QList<QUuid>& sources, const std::optional<QUuid>& askedFrom = {},
                                 const QString& quote = {})
    {
        const QUuid notebook = QUuid::createUuid();
        m_server->store().notebooks.append({notebook, m_workspace, QStringLiteral("Asked"), {}, {}, sources});
        CanvasQuestionCreateRequest request;
        request.canvasId = notebook;
        request.questionText = text;
        request.idempotencyKey = QUuid::createUuid();
        if (askedFrom) {
            request.sourceId = askedFrom;
            CanvasSourceAnchor anchor;
            anchor.quoteText = quote;
            anchor.timestamp = 65;
            request.sourceAnchor = anchor;
        }
        RailwayEventStream stream = m_client->startEventStream(QStringLiteral("/v1/questions"), request.encode().toJson());
        QList<CanvasStreamEvent> events;
        while (auto event = awaitTask(stream.next()))
            events.append(*event);
        return events;
    }

private Q_SLOTS:
    void init()
    {
        m_server = seededStandin();
        QVERIFY(m_server);
        m_workspace = seeded(QStringLiteral("workspace:Cell Biology"));
        m_client.emplace(signedInClient(*m_server, kVerifier));
    }
    void cleanup()
    {
        m_client.reset();
        m_server.reset();
    }

    // An uploaded PDF or deck, once processed, has an outline of its pages or slides, reader text
    // and passages that answers cite with their page; before, both read "Ready" with nothing in.
    void uploadedFilesAreRead_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QString>("chapter");
        QTest::newRow("pdf") << QStringLiteral("Week 9 Reading.pdf") << QStringLiteral("application/pdf") << QStringLiteral("Page 2");
        QTest::newRow("deck") << QStringLiteral("Week 9 Slides.pptx") << kDeckType << QStringLiteral("Slide 2");
    }
    void uploadedFilesAreRead()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, mimeType);
        QFETCH(QString, chapter);
        const bool deck = mimeType == kDeckType;
        if (deck && !LibreOfficeConverter().isAvailable())
            QSKIP("LibreOffice is not installed");
        const QList<QStringList> pages{{QStringLiteral("Week nine covers the sodium potassium pump.")},
                                       {QStringLiteral("The sodium potassium pump spends ATP to move three sodium ions out.")}};
        const QByteArray bytes = deck ? standin::writeDeck({{QStringLiteral("Week nine"), pages[0]}, {QStringLiteral("The pump"), pages[1]}})
                                      : standin::writePdf(fileName, pages);
        const QUuid id = QUuid::createUuid();
        QCOMPARE(awaitTask(uploadSourceFile(*m_client, bytes, fileName, mimeType, m_workspace, id)).processing.stage,
                 SourceProcessingStage::queued);
        QVERIFY(awaitTask(processSource(*m_client, id, false), 120000).extractionReady);

        const SourceDetail detail = awaitTask(fetchSourceDetail(*m_client, id));
        QCOMPARE(detail.source.processing.stage, SourceProcessingStage::ready);
        QVERIFY(detail.source.chunkCount > 0);
        QVERIFY(detail.extraction);
        QCOMPARE(detail.extraction->chapters.size(), 2);
        QCOMPARE(detail.extraction->chapters.at(1).title, chapter);
        const SourceReaderContent content = awaitTask(fetchSourceContent(*m_client, id));
        QCOMPARE(content.sections.size(), 2);
        QVERIFY(content.sections.at(1).text.contains(QStringLiteral("three sodium ions")));

        const QList<CanvasStreamEvent> events = ask(QStringLiteral("How does the sodium potassium pump use ATP?"), {id});
        QVERIFY(citedQuotes(events).contains(QStringLiteral("The sodium potassium pump spends ATP to move three sodium ions out.")));
    }

    // A file with nothing to read fails its processing with the reason, each time it is sent.
    void unreadableUploadsFailWithTheirReason_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("not a pdf") << QByteArray("hello, not a PDF") << QStringLiteral("The file is not a readable PDF.");
        QTest::newRow("no text") << standin::writePdf(QStringLiteral("Scan"), {{}}) << QStringLiteral("The PDF has no searchable text.");
    }
    void unreadableUploadsFailWithTheirReason()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QUuid id = QUuid::createUuid();
        awaitTask(uploadSourceFile(*m_client, bytes, QStringLiteral("scan.pdf"), QStringLiteral("application/pdf"), m_workspace, id));
        for (const bool force : {false, true}) {
            QVERIFY(!awaitTask(processSource(*m_client, id, force)).extractionReady);
            const SourceDetail detail = awaitTask(fetchSourceDetail(*m_client, id));
            QCOMPARE(detail.source.processing.stage, SourceProcessingStage::failed);
            QCOMPARE(detail.source.parseError, reason);
            QVERIFY(!detail.extraction);
        }
    }

    // Every seeded file source has a real file behind it: the two linked to the notebooks with
    // their own pages and slides, the rest a sample holding their title.
    void seededSourcesHaveRealFiles()
    {
        const auto fileOf = [&](const QUuid& id) {
            const QUrl link = awaitTask(fetchSignedSourceURL(*m_client, id, true));
            return Wire(m_server->baseURL()).send("GET", link.path()).body;
        };
        const QUuid ribosomes(QStringLiteral("5eed0023-0000-4000-8000-000000000001"));
        const QUuid slides(QStringLiteral("5eed0023-0000-4000-8000-000000000002"));
        const std::optional<QStringList> pages = standin::pdfPageTexts(fileOf(ribosomes));
        QVERIFY(pages);
        QCOMPARE(pages->size(), 2);
        QVERIFY(pages->at(0).contains(QStringLiteral("Ribosomes are the machines that build proteins.")));
        const QByteArray deck = fileOf(slides);
        QVERIFY(deck.startsWith("PK\x03\x04"));
        QVERIFY(deck.contains("ppt/presentation.xml"));
        const SourceDetail outline = awaitTask(fetchSourceDetail(*m_client, slides));
        QVERIFY(outline.extraction);
        QCOMPARE(outline.extraction->chapters.size(), 3);
        QCOMPARE(outline.extraction->chapters.at(2).title, QStringLiteral("Slide 3"));
        QCOMPARE(outline.extraction->chapters.at(2).topics.first().pages, QStringLiteral("slide 3"));

        for (const SourceDirectoryItem& item : awaitTask(fetchWorkspaceSources(*m_client, m_workspace)).sources) {
            const SourceKind kind = item.kind();
            if (kind == SourceKind::website || kind == SourceKind::youtube)
                continue;
            QVERIFY2(!fileOf(item.id).isEmpty(), qPrintable(item.title));
        }
    }

    // A question's words pick its passages, the rarer words weighing more, and the passage it was
    // asked from comes first; follow-ups name terms that recur in the sources, none the question
    // already names. Before, "the electron transport chain" was answered by a sentence sharing
    // "transports", and follow-ups asked about "cellular".
    void answersFollowTheQuestionsWords()
    {
        const QUuid lecture(QStringLiteral("5eed0004-0000-4000-8000-000000000004"));
        const QList<QUuid> energy = m_server->store().notebook(seeded(QStringLiteral("notebook:Energy in the Cell")),
                                                               m_server->store().seedAccount().id)
                                        ->linkedSourceIds;
        const QList<CanvasStreamEvent> events =
            ask(QStringLiteral("What does the electron transport chain do?"), energy, lecture,
                QStringLiteral("On the inner membrane the electron transport chain waits."));
        const QStringList quotes = citedQuotes(events);
        QVERIFY2(quotes.contains(QStringLiteral("On the inner membrane the electron transport chain waits.")), qPrintable(quotes.join(u'|')));
        for (const QString& q : quotes)
            QVERIFY2(q.contains(QStringLiteral("electron transport chain")), qPrintable(q));
        QStringList followups;
        for (const CanvasStreamEvent& e : events)
            if (const auto* f = std::get_if<CanvasStreamEvent::Followups>(&e.value))
                followups = f->prompts;
        QVERIFY(followups.size() >= 2);
        for (const QString& f : followups) {
            for (const char* named : {"electron", "transport", "chain", "cellular"})
                QVERIFY2(!f.contains(QLatin1String(named), Qt::CaseInsensitive), qPrintable(f));
        }
    }

    // The study guide is built from the saved notes of the notebooks asked for, as its sheet says.
    void studyGuideHoldsTheSelectedNotes_data()
    {
        QTest::addColumn<QString>("notebook");
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QStringList>("notHeld");
        QTest::newRow("membranes") << QStringLiteral("notebook:Membranes") << QStringList{QStringLiteral("What the membrane controls")}
                                   << QStringList{QStringLiteral("The mitochondrion"), QStringLiteral("What does the cell membrane control?")};
        QTest::newRow("energy") << QStringLiteral("notebook:Energy in the Cell")
                                << QStringList{QStringLiteral("### The mitochondrion"), QStringLiteral("#### Making ATP from glucose"),
                                               QStringLiteral("Oxygen takes the electrons at the end of the chain")}
                                << QStringList{QStringLiteral("What the membrane controls")};
    }
    void studyGuideHoldsTheSelectedNotes()
    {
        QFETCH(QString, notebook);
        QFETCH(QStringList, held);
        QFETCH(QStringList, notHeld);
        StudyGuideExportRequest request;
        request.format = StudyGuideExportFormat::markdown;
        request.notebookIds = {seeded(notebook)};
        const auto outcome = runTask(downloadStudyGuide(*m_client, m_workspace, request));
        QVERIFY2(outcome.value, qPrintable(outcome.describe()));
        const QString text = QString::fromUtf8(contentsOf(outcome.value->temporaryFileURL.toLocalFile()));
        for (const QString& h : held)
            QVERIFY2(text.contains(h), qPrintable(h));
        for (const QString& n : notHeld)
            QVERIFY2(!text.contains(n), qPrintable(n));
    }
    void aNotebookWithoutNotesHasNoStudyGuide()
    {
        StudyGuideExportRequest request;
        request.notebookIds = {QUuid(QStringLiteral("5eed0024-0000-4000-8000-000000000001"))}; // "Cell Division"
        const auto outcome = runTask(downloadStudyGuide(*m_client, m_workspace, request));
        QVERIFY2(outcome.railwayError(), qPrintable(outcome.describe()));
        QCOMPARE(outcome.railwayError()->code(), QStringLiteral("no_notes"));
    }

    // Every workspace with questions names its focus; the account is older than its records.
    // LibreOffice's profile (half a megabyte) and the deck's copy go once the deck is read: they
    // stayed in the temporary folder until the process ended, and a stand-in stopped by the script
    // that started it never ended on its own terms.
    void aReadDeckLeavesNothingBehind()
    {
        if (!LibreOfficeConverter().isAvailable())
            QSKIP("LibreOffice is not installed");
        QObject context;
        std::optional<std::optional<QStringList>> read;
        standin::readDeck(&context, standin::writeDeck({{QStringLiteral("Week nine"), {QStringLiteral("The pump moves ions.")}}}),
                          [&read](std::optional<QStringList> pages) { read = pages; });
        const QString folder = standin::deckReadingFolder();
        QVERIFY(!folder.isEmpty());
        QTRY_VERIFY(read.has_value());
        QVERIFY(*read);
        QVERIFY(read->value().join(QString()).contains(QStringLiteral("The pump moves ions.")));
        QTRY_VERIFY(!QFileInfo::exists(folder));
        QCOMPARE(standin::deckReadingFolder(), QString());
    }

    void homeFiguresAgree()
    {
        const HomeDashboard home = awaitTask(fetchHomeProjection(*m_client)).dashboard;
        for (const HomeWorkspace& w : home.workspaces)
            QVERIFY2(w.questionCount == 0 || (w.focus && !w.focus->isEmpty()), qPrintable(w.name));
        const standin::User& learner = m_server->store().seedAccount();
        QVERIFY(learner.createdAt.daysTo(QDateTime::currentDateTimeUtc()) > 60);
    }
};

} // namespace standindocuments

using standindocuments::StandinDocumentsTest;
TOVAN_TEST(StandinDocumentsTest)
#include "tst_StandinDocuments.moc"
