#include "StandinTestClient.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "StandinServer.h"

#include "ManualClock.h"

#include "backend/client/RailwayCanvasCalls.h"
#include "backend/repositories/RailwayNotebookCanvasRepository.h"
#include "foundation/UserDefaults.h"
#include "mindmap/model/FirstPrinciplesMindMapViewModel.h"
#include "mindmap/model/MindMapLayout.h"
#include "mindmap/model/MindMapTree.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tovan;
using namespace standintest;
using tovan::test::awaitTask;

namespace standinmindmap {
// Looks up the id behind a seed name such as "notebook:Membranes". Ids are known once a seed has
// been read, so call it while a seeded server is up, not from a constant.
QUuid seeded(const QString& name) { return standin::StandinStore::seedId(name); }
} // namespace standinmindmap

// The stand-in's principles maps through the app's own client: seeded per notebook, and a
// generation that reads "processing" for two polls.
class StandinMindMapTest : public QObject {
    Q_OBJECT

    std::unique_ptr<standin::StandinServer> m_server;

    // Each call signs in again and wraps the new session's tokens in a client. A test that sends
    // several requests in one session keeps the returned client, as the polling test does with
    // api.
    RailwayAPIClient client()
    {
        const Reply session = Wire(m_server->baseURL()).signIn(QString(50, QLatin1Char('v')));
        auto tokens = std::make_shared<Tokens>();
        tokens->access = session.json().value(QStringLiteral("access_token")).toString();
        tokens->refresh = session.json().value(QStringLiteral("refresh_token")).toString();
        tokens->base = m_server->baseURL();
        return clientFor(tokens);
    }

private Q_SLOTS:
    void init()
    {
        m_server = seededStandin();
        QVERIFY(m_server);
    }
    void cleanup() { m_server.reset(); }

    void everySeededNotebookHasAMap_data()
    {
        // A row names a notebook and the questions whose ids must turn up in its evidence. The
        // names have to match the seed's spelling, since the ids are looked up by name.
        QTest::addColumn<QString>("notebook");
        QTest::addColumn<QStringList>("questions");
        QTest::newRow("Energy in the Cell")
            << "notebook:Energy in the Cell"
            << QStringList{"question:Energy in the Cell:What does the mitochondrion do?",
                           "question:Energy in the Cell:How does the cell make ATP from glucose?"};
        QTest::newRow("Membranes") << "notebook:Membranes"
                                   << QStringList{"question:Membranes:What does the cell membrane control?"};
    }
    void everySeededNotebookHasAMap()
    {
        QFETCH(QString, notebook);
        QFETCH(QStringList, questions);
        // false reads the map as it stands; true would start a generation, and the status would
        // read "processing".
        const CanvasPrinciplesResponse map =
            awaitTask(generateCanvasPrinciples(client(), standinmindmap::seeded(notebook), false));
        QCOMPARE(map.generationStatus, QStringLiteral("ready"));
        QCOMPARE(map.principles.size(), 12);
        // Twelve principles must give twelve points, so a principle dropped or doubled by the
        // layout shows here.
        const MindMapLayout layout = MindMapLayout::build(map.principles, {}, std::nullopt);
        QCOMPARE(layout.points.size(), 12);
        qint64 deepest = 0;
        for (const MindMapLayoutPoint& p : layout.points)
            deepest = std::max(deepest, p.depth);
        QVERIFY(deepest >= 2); // a branch two levels below the target concept
        QCOMPARE(map.gaps.size(), 1);
        QVERIFY(MindMapTree(map.principles).contains(map.gaps.first().principle()));
        // Events without a question are skipped. Questions beyond the row's list are allowed, as
        // only the listed ones are looked for.
        QSet<QUuid> evidenceQuestions;
        for (const CanvasPrincipleEvent& e : map.principleEvents)
            if (e.questionId)
                evidenceQuestions.insert(*e.questionId);
        for (const QString& q : questions)
            QVERIFY2(evidenceQuestions.contains(standinmindmap::seeded(q)), qPrintable(q));
        QVERIFY(!map.evidence.isEmpty());
    }

    void aGenerationReadsProcessingForTwoPolls()
    {
        const RailwayAPIClient api = client();
        const QUuid notebook = standinmindmap::seeded(QStringLiteral("notebook:Membranes"));
        // The request that starts the generation already reads "processing", and so do the two
        // reads after it; the fourth answer is the finished map.
        QCOMPARE(awaitTask(generateCanvasPrinciples(api, notebook, true)).generationStatus,
                 QStringLiteral("processing"));
        QCOMPARE(awaitTask(generateCanvasPrinciples(api, notebook, false)).generationStatus,
                 QStringLiteral("processing"));
        QCOMPARE(awaitTask(generateCanvasPrinciples(api, notebook, false)).generationStatus,
                 QStringLiteral("processing"));
        const CanvasPrinciplesResponse ready = awaitTask(generateCanvasPrinciples(api, notebook, false));
        QCOMPARE(ready.generationStatus, QStringLiteral("ready"));
        QCOMPARE(ready.principles.size(), 12);
    }

    void theViewModelFollowsAGenerationToItsEnd()
    {
        RailwayNotebookCanvasRepository repository(client());
        tovan::test::ManualClock clock;
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("d.ini")));
        FirstPrinciplesMindMapViewModel model(standinmindmap::seeded(QStringLiteral("user:learner@tovan.test")),
                                              standinmindmap::seeded(QStringLiteral("notebook:Membranes")),
                                              QStringLiteral("Membranes"), {}, {}, {}, {}, {}, {}, std::nullopt,
                                              repository, {}, defaults, clock);
        // Loads the finished map first, so there is one to keep when the next refresh starts a
        // generation.
        awaitTask(model.refresh(false));
        QCOMPARE(model.errorMessage(), std::nullopt);
        QCOMPARE(model.layout().points.size(), 12);
        awaitTask(model.refresh(true));
        QVERIFY(model.serverGenerationInProgress());
        QCOMPARE(model.topics().size(), 12); // the map stays while it is made again

        bool polled = false;
        QObject owner;
        // Started, not awaited: the poll sleeps on the manual clock, which is moved by the loop
        // below, so waiting here would hang. Both callbacks set the flag, so a failed poll ends
        // the loop too.
        async::start(&owner, model.pollWhileProcessing(), [&] { polled = true; }, [&](std::exception_ptr) { polled = true; });
        // Each turn waits for the poll to sleep again (its read answered), then wakes it: one read a
        // turn, however long a read takes.
        for (int turn = 0; turn < 20 && !polled; ++turn) {
            QTRY_VERIFY_WITH_TIMEOUT(polled || clock.pendingTimers() > 0, 20000);
            clock.advance(FirstPrinciplesMindMapViewModel::pollInterval);
        }
        // The loop stops after twenty turns, so a poll that does not end fails here instead of
        // running on.
        QVERIFY(polled);
        QVERIFY(!model.serverGenerationInProgress());
        QCOMPARE(model.errorMessage(), std::nullopt);
        QCOMPARE(model.gaps().size(), 1);
    }
};

TOVAN_TEST(StandinMindMapTest)
#include "tst_StandinMindMap.moc"
