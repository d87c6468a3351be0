/*
 * Checks the search model without a window: when it sends a query, how the answers change its
 * phase and results, and what it asks of its presenter. A query of two letters or more, once
 * trimmed, shows local matches at once, goes out as a quick pass after 60 ms of quiet, and again
 * as a semantic pass 120 ms later. The tests step a manual clock through those times and settle
 * the fake search by hand between steps. A changed query, a close or a cancel must stop what is
 * pending and drop late answers.
 */
#include "FakeGlobalSearch.h"
#include "ManualClock.h"
#include "TestRegistry.h"

#include "home/model/CommandSearchModel.h"

#include <QSignalSpy>
#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace commandsearchmodeltest {
using namespace std::chrono_literals;
using D = HomeDestination;

// Fixed ids shared by the fixture and the hits: the first workspace is given `w1`, so a remote hit
// points to a workspace the dashboard really has.
const QUuid w1("{aaaaaaaa-0000-4000-8000-000000000001}");
const QUuid c1("{bbbbbbbb-0000-4000-8000-000000000001}");

// The names decide the number of local matches: "cel" and "cell" find two, "ch" finds Chemistry
// alone, and "zebra" finds none, which leaves remote results by themselves.
HomeDashboard dashboard()
{
    HomeDashboard d;
    for (const char* name : {"Cell biology", "Cellular history", "Chemistry"}) {
        HomeWorkspace w;
        w.id = QUuid::createUuid();
        w.name = QString::fromUtf8(name);
        d.workspaces << w;
    }
    d.workspaces[0].id = w1;
    return d;
}

// The id doubles as the title, so results can be told apart by the short name a test gives them.
GlobalSearchItem hit(const QString& id)
{
    GlobalSearchItem i;
    i.id = id;
    i.type = GlobalSearchItemType::question;
    i.title = id;
    i.workspaceId = w1;
    i.workspaceName = QStringLiteral("Cell biology");
    i.canvasId = c1;
    i.artifactId = QUuid::createUuid();
    return i;
}

// A pass's answer: hits by id, none, or a failure.
struct Answer {
    // `empty` and `fails` are kept apart because the model treats them differently: a pass that
    // finds nothing still counts as an answer, while a failed one may end in the error phase.
    enum class Way { hits, empty, fails } way = Way::empty;
    QStringList ids;
    static Answer with(QStringList ids) { return {Way::hits, std::move(ids)}; }
    static Answer none() { return {Way::empty, {}}; }
    static Answer failure() { return {Way::fails, {}}; }
};

// Settles one pass in the way the table row asks. A `QVERIFY` that fails in here marks the test as
// failed but returns from this helper alone, so the caller carries on.
void give(FakeGlobalSearch& search, const Answer& answer)
{
    if (answer.way == Answer::Way::fails) {
        QVERIFY(search.fail());
        return;
    }
    // Stays empty for `Way::empty`, which sends a successful response without items rather than a
    // failure.
    QList<GlobalSearchItem> items;
    for (const QString& id : answer.ids)
        items << hit(id);
    QVERIFY(search.answer(FakeGlobalSearch::hits(items)));
}

QStringList ids(const QList<HomeSearchResult>& results)
{
    QStringList out;
    for (const auto& r : results)
        out << r.id;
    return out;
}

// The model on a fake search and a manual clock, recording what it asks its presenter.
struct Rig {
    ManualClock clock;
    std::shared_ptr<FakeGlobalSearch> search = std::make_shared<FakeGlobalSearch>();
    QStringList presenter;
    std::optional<D> opened;
    // Declared last on purpose. Its initialiser uses the clock and the search, and its callbacks
    // write to `presenter` and `opened`, so those must be built before it and destroyed after it.
    CommandSearchModel model{dashboard(), search, clock,
                             {[this] { presenter << QStringLiteral("dismiss"); },
                              [this](const D& d) {
                                  presenter << QStringLiteral("navigate");
                                  opened = d;
                              }}};
    ~Rig() { search->drain(); }
    // Moves the clock, then lets the events this caused run, so the results can be checked as soon
    // as it returns. Checking after a bare `clock.advance` could be too early.
    void wait(std::chrono::milliseconds by)
    {
        clock.advance(by);
        FakeGlobalSearch::settleEvents();
    }
};

} // namespace commandsearchmodeltest

// Lets `Answer` be a column type in the data table. It has to stand outside any namespace and
// before the first use in `addColumn` and `QFETCH`.
Q_DECLARE_METATYPE(commandsearchmodeltest::Answer)

class CommandSearchModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shortQuerySendsNothing_data()
    {
        QTest::addColumn<QString>("query");
        // The length is judged after trimming: the letter among spaces and a tab still counts as
        // one, and text of spaces alone as none.
        QTest::newRow("one letter") << "c";
        QTest::newRow("one letter in spaces") << "  c \t";
        QTest::newRow("only spaces") << "     ";
    }
    void shortQuerySendsNothing()
    {
        using namespace commandsearchmodeltest;
        QFETCH(QString, query);
        Rig rig;
        rig.model.setQuery(query);
        // Far beyond the 60 ms and 120 ms delays, so a pass that was merely late would show up
        // too.
        rig.wait(2s);
        QVERIFY(rig.search->calls.isEmpty());
        QCOMPARE(rig.model.phase(), CommandSearchPhase::idle);
        QVERIFY(rig.model.displayedResults().isEmpty());
        QCOMPARE(rig.model.emptyMessage(), commandSearch::emptyMessage(QString(), CommandSearchPhase::idle));
    }

    // Typing "ce" then "cel" within the quiet time sends only "cel".
    void onlyTheLastQuickKeystrokeIsSent()
    {
        using namespace commandsearchmodeltest;
        Rig rig;
        rig.model.setQuery(QStringLiteral("ce"));
        rig.wait(40ms);
        rig.model.setQuery(QStringLiteral("cel"));
        // "ce" would have gone out at 60 ms, but "cel" at 40 ms started the quiet time again. At
        // 99 ms nothing has been sent, and the next millisecond, 60 after the last change, sends
        // "cel".
        rig.wait(59ms);
        QVERIFY(rig.search->calls.isEmpty());
        rig.wait(1ms);
        QCOMPARE(rig.search->sent(), QStringList{"cel/quick"});
        // The query goes out trimmed.
        rig.model.setQuery(QStringLiteral("  cell  "));
        rig.wait(60ms);
        QCOMPARE(rig.search->sent().last(), QStringLiteral("cell/quick"));
    }

    void passOutcomes_data()
    {
        using namespace commandsearchmodeltest;
        QTest::addColumn<Answer>("quick");
        QTest::addColumn<Answer>("semantic");
        QTest::addColumn<CommandSearchPhase>("afterQuick");
        QTest::addColumn<QStringList>("remoteAfterQuick");
        QTest::addColumn<CommandSearchPhase>("afterSemantic");
        QTest::addColumn<QStringList>("remoteAfterSemantic");
        using P = CommandSearchPhase;
        const QStringList q{"q1", "q2"};
        const QStringList s{"s1"};
        // The rules behind the rows: quick hits make the phase ready, while a quick pass that is
        // empty or fails leaves it loading. A semantic answer replaces the quick hits, even with
        // nothing, but a semantic failure keeps them.
        QTest::newRow("both answer: semantic replaces") << Answer::with(q) << Answer::with(s) << P::ready << q << P::ready << s;
        QTest::newRow("empty semantic clears") << Answer::with(q) << Answer::none() << P::ready << q << P::ready << QStringList{};
        QTest::newRow("empty quick stays loading") << Answer::none() << Answer::with(s) << P::loading << QStringList{} << P::ready << s;
        QTest::newRow("quick fails, semantic answers") << Answer::failure() << Answer::with(s) << P::loading << QStringList{}
                                                       << P::ready << s;
        QTest::newRow("both fail") << Answer::failure() << Answer::failure() << P::loading << QStringList{} << P::error
                                   << QStringList{};
        QTest::newRow("semantic fails after hits") << Answer::with(q) << Answer::failure() << P::ready << q << P::ready << q;
        // This ends as ready and not as an error, because the quick pass did answer, if with
        // nothing. The error phase needs both passes to fail.
        QTest::newRow("semantic fails after an empty quick")
            << Answer::none() << Answer::failure() << P::loading << QStringList{} << P::ready << QStringList{};
    }
    void passOutcomes()
    {
        using namespace commandsearchmodeltest;
        QFETCH(Answer, quick);
        QFETCH(Answer, semantic);
        QFETCH(CommandSearchPhase, afterQuick);
        QFETCH(QStringList, remoteAfterQuick);
        QFETCH(CommandSearchPhase, afterSemantic);
        QFETCH(QStringList, remoteAfterSemantic);
        Rig rig;
        // Matches no workspace in the fixture, so the displayed results have to equal the remote
        // ones at both steps.
        rig.model.setQuery(QStringLiteral("zebra"));
        QCOMPARE(rig.model.phase(), CommandSearchPhase::loading);
        rig.wait(60ms);
        give(*rig.search, quick);
        QCOMPARE(rig.model.phase(), afterQuick);
        QCOMPARE(ids(rig.model.remoteResults()), remoteAfterQuick);
        QCOMPARE(ids(rig.model.displayedResults()), remoteAfterQuick);
        // One millisecond short of the semantic pass: 119 ms after the quick one was settled it is
        // not yet sent, and the next millisecond sends it. This holds whatever the quick outcome
        // was, failure included.
        rig.wait(119ms);
        QCOMPARE(rig.search->sent(), QStringList{"zebra/quick"});
        rig.wait(1ms);
        QCOMPARE(rig.search->sent(), (QStringList{"zebra/quick", "zebra/semantic"}));
        give(*rig.search, semantic);
        QCOMPARE(rig.model.phase(), afterSemantic);
        QCOMPARE(ids(rig.model.remoteResults()), remoteAfterSemantic);
        QVERIFY(!rig.model.isSearching());
    }

    // Local matches show at once and stay through a failed search.
    void localMatchesStayThroughFailure()
    {
        using namespace commandsearchmodeltest;
        Rig rig;
        QSignalSpy results(&rig.model, &CommandSearchModel::resultsChanged);
        rig.model.setQuery(QStringLiteral("CELL"));
        // The clock has not moved yet, so this single change comes from the local matches alone.
        // They are found whatever the case of the letters.
        QCOMPARE(results.size(), 1);
        QCOMPARE(rig.model.displayedResults().size(), 2);
        QCOMPARE(rig.model.phase(), CommandSearchPhase::loading);
        rig.wait(60ms);
        QVERIFY(rig.search->fail());
        rig.wait(120ms);
        QVERIFY(rig.search->fail());
        QCOMPARE(rig.model.phase(), CommandSearchPhase::error);
        QCOMPARE(rig.model.displayedResults().size(), 2);
        QCOMPARE(rig.model.countLine(), QStringLiteral("2 results for \"CELL\""));
    }

    // An answer for a query no longer typed never lands, and its semantic pass never runs.
    void changedQueryDropsTheAnswer()
    {
        using namespace commandsearchmodeltest;
        Rig rig;
        rig.model.setQuery(QStringLiteral("zebra"));
        rig.wait(60ms);
        rig.model.setQuery(QStringLiteral("zebras"));
        // The fake still has the first request open and accepts the answer; it is the model that
        // must ignore it. The phase stays loading, as the new query has not been answered.
        QVERIFY(rig.search->answer(FakeGlobalSearch::hits({hit("old")})));
        QVERIFY(rig.model.remoteResults().isEmpty());
        QCOMPARE(rig.model.phase(), CommandSearchPhase::loading);
        rig.wait(60ms);
        QVERIFY(rig.search->answer(FakeGlobalSearch::hits({hit("new")})));
        QCOMPARE(ids(rig.model.remoteResults()), QStringList{"new"});
        rig.wait(120ms);
        // No "zebra/semantic" in the list: the dropped quick answer must not lead to a second pass
        // for the old text.
        QCOMPARE(rig.search->sent(), (QStringList{"zebra/quick", "zebras/quick", "zebras/semantic"}));
    }

    // Going back to a short query while a pass is out: idle, and the late answer is dropped.
    void shortQueryMidFlight()
    {
        using namespace commandsearchmodeltest;
        Rig rig;
        rig.model.setQuery(QStringLiteral("zebra"));
        rig.wait(60ms);
        rig.model.setQuery(QStringLiteral("z"));
        // Arrives after the query fell below two letters. It must neither fill the results nor
        // move the phase away from idle.
        QVERIFY(rig.search->answer(FakeGlobalSearch::hits({hit("late")})));
        QCOMPARE(rig.model.phase(), CommandSearchPhase::idle);
        QVERIFY(rig.model.remoteResults().isEmpty());
    }

    void closeCancels()
    {
        using namespace commandsearchmodeltest;
        Rig rig;
        rig.model.setQuery(QStringLiteral("zebra"));
        rig.wait(60ms);
        rig.model.close();
        QCOMPARE(rig.presenter, QStringList{"dismiss"});
        QVERIFY(rig.search->answer(FakeGlobalSearch::hits({hit("late")})));
        // Longer than the 120 ms to a semantic pass, so one still planned after closing would be
        // seen in the sent list.
        rig.wait(1s);
        QCOMPARE(rig.search->sent(), QStringList{"zebra/quick"});
        QVERIFY(rig.model.remoteResults().isEmpty());
        // Closing freezes the state rather than resetting it: the phase is the one from before,
        // and the late answer does not change it.
        QCOMPARE(rig.model.phase(), CommandSearchPhase::loading);
    }

    void closeDuringTheQuietTimeSendsNothing()
    {
        using namespace commandsearchmodeltest;
        Rig rig;
        rig.model.setQuery(QStringLiteral("zebra"));
        rig.wait(30ms);
        // Cancelled 30 ms into the 60 ms of quiet, before anything went out, so the quick pass
        // itself must never be sent.
        rig.model.cancelSearch();
        rig.wait(1s);
        QVERIFY(rig.search->calls.isEmpty());
    }

    void filterChangeSendsNothingAndResetsTheIndex()
    {
        using namespace commandsearchmodeltest;
        Rig rig;
        rig.model.setQuery(QStringLiteral("c"));
        rig.model.setQuery(QStringLiteral("ch"));
        rig.wait(60ms);
        const GlobalSearchResponse hits = FakeGlobalSearch::hits({hit("r1"), hit("r2")});
        QVERIFY(rig.search->answer(hits));
        rig.wait(120ms);
        // The semantic pass gives the same two hits again. They replace the earlier ones instead
        // of adding to them, so the total is Chemistry plus two, which is three.
        QVERIFY(rig.search->answer(hits));
        QCOMPARE(rig.model.displayedResults().size(), 3);
        rig.model.moveSelection(CommandSearchMove::down);
        rig.model.moveSelection(CommandSearchMove::down);
        QCOMPARE(rig.model.activeIndex(), 2);
        // Taken after both passes are done, so a call made because of the filter would be the only
        // thing to raise it.
        const int before = int(rig.search->calls.size());
        // Filters the results already there: one workspace remains of the three. Index 2 would now
        // lie past the end, which is why the highlight goes back to the first row.
        rig.model.selectFilter(HomeSearchFilter::workspace);
        QCOMPARE(rig.model.activeIndex(), 0);
        QCOMPARE(ids(rig.model.displayedResults()).size(), 1);
        QCOMPARE(rig.model.displayedResults().at(0).title, QStringLiteral("Chemistry"));
        rig.wait(1s);
        QCOMPARE(int(rig.search->calls.size()), before);
        // Picking the chip already chosen still brings the highlight home.
        rig.model.moveSelection(CommandSearchMove::down);
        rig.model.selectFilter(HomeSearchFilter::workspace);
        QCOMPARE(rig.model.activeIndex(), 0);
    }

    // Hover makes a row active; Return then dismisses and opens that row, in that order.
    void hoverThenReturnOpensThatRow()
    {
        using namespace commandsearchmodeltest;
        Rig rig;
        rig.model.setQuery(QStringLiteral("cel"));
        QCOMPARE(rig.model.displayedResults().size(), 2);
        rig.model.hoverRow(1, true);
        // The pointer leaving the row does not take the highlight away; the row stays active until
        // something else is chosen.
        rig.model.hoverRow(1, false);
        QCOMPARE(rig.model.activeIndex(), 1);
        rig.model.submitActiveResult();
        QCOMPARE(rig.presenter, (QStringList{"dismiss", "navigate"}));
        QVERIFY(*rig.opened == rig.model.displayedResults().at(1).destination);
    }

    void returnOutsideTheListDoesNothing()
    {
        using namespace commandsearchmodeltest;
        Rig rig;
        // Nothing has been typed, so index 0 has no row behind it and there is nothing to open.
        rig.model.submitActiveResult();
        rig.model.setQuery(QStringLiteral("cel"));
        // There are two rows, so 5 is out of range. Had the call been ignored, index 0 would still
        // be active and Return would open the first row; the empty presenter list shows that
        // submitting checks the index against the list.
        rig.model.hoverRow(5, true);
        rig.model.submitActiveResult();
        QVERIFY(rig.presenter.isEmpty());
        QCOMPARE(rig.model.countLine(), QStringLiteral("2 results for \"cel\""));
        // A query of spaces counts as none and is left out of the line, while a single letter is
        // quoted although it is too short to search.
        rig.model.setQuery(QStringLiteral(" "));
        QCOMPARE(rig.model.countLine(), QStringLiteral("0 results"));
        rig.model.setQuery(QStringLiteral("x"));
        QCOMPARE(rig.model.countLine(), QStringLiteral("0 results for \"x\""));
    }
};

TOVAN_TEST(CommandSearchModelTest)
#include "tst_CommandSearchModel.moc"
