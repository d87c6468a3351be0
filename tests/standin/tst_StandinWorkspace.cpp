#include "StandinTestClient.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "StandinServer.h"

#include "backend/client/RailwayProjectionCalls.h"
#include "backend/repositories/SupabaseWorkspaceExperienceRepository.h"
#include "contracts/workspaces/WorkspaceProjection.h"

#include <QSet>
#include <QTest>

using namespace tovan;
using namespace standintest;
using tovan::test::awaitTask;

namespace standinworkspace {
QUuid seeded(const QString& name) { return standin::StandinStore::seedId(name); }
QUuid grown(int n) { return QUuid(QStringLiteral("5eed0024-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }
} // namespace standinworkspace

// The seeded workspace as its overview reads it: nine notebooks in a fixed order, concepts in every
// learning status and one code the application does not know, and the counts of each notebook.
class StandinWorkspaceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<standin::StandinServer> m_server;

    WorkspaceProjection projection()
    {
        const Reply session = Wire(m_server->baseURL()).signIn(QString(50, QLatin1Char('w')));
        auto tokens = std::make_shared<Tokens>();
        tokens->access = session.json().value(QStringLiteral("access_token")).toString();
        tokens->refresh = session.json().value(QStringLiteral("refresh_token")).toString();
        tokens->base = m_server->baseURL();
        const QUuid workspace = standinworkspace::seeded(QStringLiteral("workspace:Cell Biology"));
        return SupabaseWorkspaceExperienceRepository::acceptedProjection(
            awaitTask(fetchWorkspaceProjection(clientFor(tokens), workspace)), workspace);
    }

private Q_SLOTS:
    void init()
    {
        m_server = seededStandin();
        QVERIFY(m_server);
    }
    void cleanup() { m_server.reset(); }

    void nineNotebooksTheCoreTwoFirst()
    {
        const WorkspaceProjection p = projection();
        QList<QUuid> ids;
        for (const WorkspaceNotebook& n : p.notebooks)
            ids << n.id;
        QList<QUuid> expected{standinworkspace::seeded(QStringLiteral("notebook:Energy in the Cell")),
                              standinworkspace::seeded(QStringLiteral("notebook:Membranes"))};
        for (int i = 1; i <= 7; ++i)
            expected << standinworkspace::grown(i);
        QCOMPARE(ids, expected);
        QCOMPARE(p.metrics.notebookCount, 9);
    }

    void topicsInEveryStatus()
    {
        const WorkspaceProjection p = projection();
        QSet<QString> statuses;
        qint64 topics = 0;
        int withoutTopics = 0;
        for (const WorkspaceNotebook& n : p.notebooks) {
            for (const WorkspaceTopic& t : n.topics) {
                statuses << t.status;
                QCOMPARE(t.canvasID, n.id);
            }
            topics += n.topics.size();
            withoutTopics += n.topics.isEmpty() ? 1 : 0;
        }
        QCOMPARE(statuses, (QSet<QString>{QStringLiteral("uncertain"), QStringLiteral("ready-to-revisit"),
                                          QStringLiteral("not-explored"), QStringLiteral("encountered"),
                                          QStringLiteral("practiced"), QStringLiteral("demonstrated"),
                                          QStringLiteral("needs-work")}));
        QCOMPARE(withoutTopics, 1);
        QCOMPARE(p.metrics.topicCount, topics);
    }

    void countsGiveEveryListStatus()
    {
        const WorkspaceProjection p = projection();
        const WorkspaceNotebook& division = p.notebooks.at(2);
        QCOMPARE(division.title, QStringLiteral("Cell Division"));
        QCOMPARE(division.unresolvedCount(), 1);
        QCOMPARE(division.questions.size(), 1);
        QCOMPARE(division.questions.first().answerStatus, QStringLiteral("ready"));
        QCOMPARE(p.notebooks.at(3).dueCount(), 2);
        QCOMPARE(p.notebooks.at(0).cardCount, 5);
        QVERIFY(p.notebooks.at(4).questions.isEmpty()); // "Enzymes and Metabolism" is not started
        qint64 cards = 0;
        for (const WorkspaceNotebook& n : p.notebooks)
            cards += n.cardCount;
        QCOMPARE(p.metrics.cardCount, cards);
    }
};

TOVAN_TEST(StandinWorkspaceTest)
#include "tst_StandinWorkspace.moc"
