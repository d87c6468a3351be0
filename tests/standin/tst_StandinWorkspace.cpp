#include "StandinTestClient.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "StandinServer.h"

#include "backend/client/RailwayExportCalls.h"
#include "backend/client/RailwayProjectionCalls.h"
#include "backend/client/RailwayReviewCalls.h"
#include "backend/repositories/RailwayWorkspaceNotesRepository.h"
#include "backend/repositories/SupabaseWorkspaceExperienceRepository.h"
#include "contracts/workspaces/WorkspaceProjection.h"

#include <QSet>
#include <QTest>

using namespace tovan;
using namespace standintest;
using tovan::test::awaitTask;

namespace standinworkspace {
QUuid seeded(const QString& name) { return standin::StandinStore::seedId(name); }
// The number is padded with zeros to twelve decimal digits, so grown(3) is
// 5eed0024-0000-4000-8000-000000000003.
QUuid grown(int n) { return QUuid(QStringLiteral("5eed0024-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }
} // namespace standinworkspace

// The seeded workspace as its overview reads it: nine notebooks in a fixed order, concepts in every
// learning status and one code the application does not know, and the counts of each notebook.
class StandinWorkspaceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<standin::StandinServer> m_server;

    // Each call signs in again. A test that makes several fetches under one sign-in keeps the
    // client and hands it to projection(api).
    RailwayAPIClient client()
    {
        const Reply session = Wire(m_server->baseURL()).signIn(QString(50, QLatin1Char('w')));
        auto tokens = std::make_shared<Tokens>();
        tokens->access = session.json().value(QStringLiteral("access_token")).toString();
        tokens->refresh = session.json().value(QStringLiteral("refresh_token")).toString();
        tokens->base = m_server->baseURL();
        return clientFor(tokens);
    }
    static QUuid workspace() { return standinworkspace::seeded(QStringLiteral("workspace:Cell Biology")); }
    // acceptedProjection() is given the requested workspace's id next to the answer, so the tests
    // work on what the application accepts for that workspace and not on the raw reply.
    WorkspaceProjection projection(const RailwayAPIClient& api)
    {
        return SupabaseWorkspaceExperienceRepository::acceptedProjection(awaitTask(fetchWorkspaceProjection(api, workspace())),
                                                                         workspace());
    }
    WorkspaceProjection projection() { return projection(client()); }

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
        // Lists are compared, not sets, so the order counts as much as the members: two named
        // notebooks and then the numbered ones from 1 to 7 make the nine that the metric must also
        // report.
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
                // A topic has to carry the id of the notebook it is listed under.
                QCOMPARE(t.canvasID, n.id);
            }
            topics += n.topics.size();
            withoutTopics += n.topics.isEmpty() ? 1 : 0;
        }
        // As a set, this ignores how often a status occurs, but a missing code or an extra one
        // fails.
        QCOMPARE(statuses, (QSet<QString>{QStringLiteral("uncertain"), QStringLiteral("ready-to-revisit"),
                                          QStringLiteral("not-explored"), QStringLiteral("encountered"),
                                          QStringLiteral("practiced"), QStringLiteral("demonstrated"),
                                          QStringLiteral("needs-work")}));
        // One notebook without topics keeps the empty case in the seed.
        QCOMPARE(withoutTopics, 1);
        QCOMPARE(p.metrics.topicCount, topics);
    }

    void countsGiveEveryListStatus()
    {
        const WorkspaceProjection p = projection();
        // Index 2 is the first notebook after the core two. The title check below ties the index
        // to the intended notebook, so a changed order fails there first.
        const WorkspaceNotebook& division = p.notebooks.at(2);
        QCOMPARE(division.title, QStringLiteral("Cell Division"));
        QCOMPARE(division.unresolvedCount(), 1);
        QCOMPARE(division.questions.size(), 1);
        QCOMPARE(division.questions.first().answerStatus, QStringLiteral("ready"));
        // The core two hold the review seed's cards; each has three due at start.
        QCOMPARE(p.notebooks.at(0).dueCount(), 3);
        QCOMPARE(p.notebooks.at(0).cardCount, 4);
        QCOMPARE(p.notebooks.at(1).dueCount(), 3);
        QCOMPARE(p.notebooks.at(1).cardCount, 5);
        QVERIFY(p.notebooks.at(4).questions.isEmpty()); // "Enzymes and Metabolism" is not started
        qint64 cards = 0;
        for (const WorkspaceNotebook& n : p.notebooks)
            cards += n.cardCount;
        // The core two already hold 4 + 5 = 9 cards, the total the next test expects, so the other
        // seven notebooks add none.
        QCOMPARE(p.metrics.cardCount, cards);
    }

    // One seed behind every figure: the flashcards the overview counts are the review tab's cards,
    // the export sheet's and Home's; its notes are the note entries of the learning records; the
    // week's questions on Home are the questions asked this week, and the calendar counts them.
    void theFiguresAgreeAcrossTheProjections()
    {
        // One client, and so one sign-in, serves all the fetches of this test.
        const RailwayAPIClient api = client();
        const WorkspaceProjection p = projection(api);
        const WorkspaceReviewEnvelope review = awaitTask(fetchWorkspaceReview(api, workspace(), QStringLiteral("UTC")));
        QCOMPARE(p.metrics.cardCount, review.dashboard.cards.size());
        // Two answers that agree could still both be empty, so the number itself is pinned too.
        QCOMPARE(p.metrics.cardCount, 9);
        for (const WorkspaceNotebook& n : p.notebooks) {
            // The review answer is one flat list of cards. Counting it by canvasID rebuilds each
            // notebook's figures from the other side, and whether a card is due is read from its
            // own flag.
            const auto onIt = std::count_if(review.dashboard.cards.cbegin(), review.dashboard.cards.cend(),
                                            [&](const WorkspaceReviewCard& c) { return c.canvasID == n.id; });
            const auto due = std::count_if(review.dashboard.cards.cbegin(), review.dashboard.cards.cend(),
                                           [&](const WorkspaceReviewCard& c) { return c.canvasID == n.id && c.isDue; });
            QCOMPARE(n.cardCount, onIt);
            QCOMPARE(n.dueCount(), due);
        }

        QList<WorkspaceNotesCanvas> canvases;
        for (const WorkspaceNotebook& n : p.notebooks)
            canvases.append({n.id, workspace(), n.title});
        const QList<WorkspaceLearningRecord> records =
            awaitTask(RailwayWorkspaceNotesRepository(api).fetchLearningRecords(workspace(), canvases));
        qint64 entries = 0;
        for (const WorkspaceLearningRecord& record : records) {
            qint64 own = 0;
            // Only section and question blocks are note entries. A record with one section, one
            // question and one block of another kind counts 2.
            for (const NoteBlock& block : record.blocks)
                own += block.kind == NoteBlockKind::section || block.kind == NoteBlockKind::question ? 1 : 0;
            const auto notebook = std::find_if(p.notebooks.cbegin(), p.notebooks.cend(),
                                               [&](const WorkspaceNotebook& n) { return n.id == record.canvasID; });
            // A record for a notebook the overview does not list fails here, before the iterator
            // is dereferenced.
            QVERIFY(notebook != p.notebooks.cend());
            QCOMPARE(notebook->noteCount, own);
            entries += own;
        }
        // The sum runs over the records, not the notebooks, so a note that the total counts but no
        // record carries makes this fail.
        QCOMPARE(p.metrics.noteCount, entries);
        QCOMPARE(p.metrics.noteCount, 7);

        const WorkspaceExportOptions exports = awaitTask(fetchExportOptions(api, workspace()));
        QCOMPARE(exports.totals.cardCount, p.metrics.cardCount);
        QCOMPARE(exports.totals.noteCount, p.metrics.noteCount);

        const HomeDashboard home = awaitTask(fetchHomeProjection(api)).dashboard;
        QCOMPARE(home.stats.flashcards, p.metrics.cardCount); // the account's other workspaces have none
        qint64 asked = 0;
        for (const HomeWorkspace& w : home.workspaces)
            asked += w.questionCount;
        // The home total must be the sum over the account's workspaces, not the figure of the one
        // under test.
        QCOMPARE(home.stats.questions, asked);
        QVERIFY(home.stats.questionsThisWeek <= home.stats.questions);
        qint64 sparked = 0;
        for (qint64 day : home.stats.questionSpark)
            sparked += day;
        // The spark's daily values have to add up to the week's figure, so both must cover the
        // same days.
        QCOMPARE(sparked, home.stats.questionsThisWeek);
        // The calendar's last week holds at least this week's questions (reviews count there too).
        qint64 calendarWeek = 0;
        // Takes the last seven entries: with 84 days that is index 77 to 83. The calendar needs at
        // least seven entries, or the index would start below zero.
        for (qsizetype i = home.activity.size() - 7; i < home.activity.size(); ++i)
            calendarWeek += home.activity.at(i).count;
        QVERIFY(calendarWeek >= home.stats.questionsThisWeek);
        QVERIFY(home.streak.current <= home.streak.best);
    }

    // An account with nothing in it has nothing to show: no week's figures, an empty calendar.
    void aNewAccountStartsAtNothing()
    {
        // Has to come before client(), because the sign-in in there is what picks up the next
        // account.
        m_server->setNextAccount(QStringLiteral("newcomer@tovan.test"), QStringLiteral("Nova Newcomer"));
        const HomeDashboard home = awaitTask(fetchHomeProjection(client())).dashboard;
        QCOMPARE(home.stats.questions, 0);
        QCOMPARE(home.stats.questionsThisWeek, 0);
        QCOMPARE(home.stats.flashcards, 0);
        // all_of also holds for an empty list, so a calendar without days passes just like one
        // full of zeros.
        QVERIFY(std::all_of(home.activity.cbegin(), home.activity.cend(), [](const ActivityDay& d) { return d.count == 0; }));
        QCOMPARE(home.streak.current, 0);
    }
};

TOVAN_TEST(StandinWorkspaceTest)
#include "tst_StandinWorkspace.moc"
