/*
 * Exercises WorkspaceListModel against a FakeWorkspaceRepository whose answers, errors and gates
 * each test sets up first. A test either runs a task to its end with awaitTask, or starts it with
 * begin, looks at the model while the call is held at a Gate, then releases the gate and waits for
 * the result. Loads move the state from Idle through Loading to Loaded or Failed, with saved rows
 * standing in when the service is unreachable or silent. Creations, resets and retains then act on
 * that state, and the tests check what changes, what is signalled and what must stay as it was.
 */
#include "ManualClock.h"
#include "TestRegistry.h"
#include "WorkspaceFakes.h"

#include "backend/TovanFailurePresentation.h"
#include "app/WorkspaceListModel.h"
#include "backend/RailwayClientError.h"
#include "backend/repositories/WorkspaceRepository.h"
#include "contracts/workspaces/DeletionResponses.h"
#include "foundation/Async.h"
#include "foundation/TextFolding.h"
#include "foundation/TovanError.h"
#include "foundation/UuidText.h"

#include <QCoro/QCoroSignal>
#include <QSignalSpy>
#include <QTest>

using namespace tovan;

namespace workspacelistmodeltest {
using namespace tovan::test;

// Gives an empty list both when workspaces() is null and when a loaded list has no rows, so tests
// that must tell these apart compare the state instead.
QStringList names(const WorkspaceListModel& model)
{
    QStringList out;
    if (const auto* list = model.workspaces())
        for (const auto& w : *list)
            out << w.name;
    return out;
}

} // namespace workspacelistmodeltest

namespace QTest {
// Lets a failed QCOMPARE print the two states in words. The specialisation has to stand before the
// first comparison of states in this file.
template <> char* toString(const tovan::WorkspaceListModel::State& state)
{
    // The text from qPrintable lives only until the end of this statement, so it is copied; Qt
    // Test releases the copy with delete[], which matches qstrdup.
    return qstrdup(qPrintable(tovan::workspaceListState::describe(state)));
}
} // namespace QTest

// A slot named like a test with _data added fills the table for that test, which then runs once
// for each row. As the class is declared in a .cpp file, its .moc file has to be included at the
// end.
class WorkspaceListModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Holds the first load at the gate so that Loading can be seen, then calls load() again in
    // Loading and in Loaded; the fetch count must stay at 1 both times.
    void loadsOnlyFromIdle()
    {
        using namespace workspacelistmodeltest;
        FakeWorkspaceRepository repo;
        Gate gate;
        repo.fetchGate = &gate;
        // B (5) comes before A (9) on purpose: sorting by name or by newest first would both give
        // A, B, so the order B, A further down shows that no sorting took place.
        repo.fetchAnswers = {[] { return QList{ws(kB, QStringLiteral("B"), 5), ws(kA, QStringLiteral("A"), 9)}; }};
        WorkspaceListModel model(repo);
        QSignalSpy tokens(&model, &WorkspaceListModel::loadRequestIDChanged);
        const QUuid initialToken = model.loadRequestID();
        QVERIFY(!initialToken.isNull());

        auto first = begin(model.load());
        QCOMPARE(model.state(), WorkspaceListModel::State(WorkspaceListModel::Loading{}));
        // The token has changed once although the fetch is still held, so a load takes its new
        // token at the start and not when the answer arrives.
        QCOMPARE(tokens.size(), 1);
        // A second call while loading returns at once.
        QVERIFY(*begin(model.load()));
        QCOMPARE(repo.fetchCalls, 1);
        gate.release();
        // Keeps the event loop running until the flag is set, since the released load finishes
        // asynchronously.
        QTRY_VERIFY(*first);
        // The repository's order is kept; the model does not sort.
        QCOMPARE(names(model), (QStringList{"B", "A"}));
        // Loaded and failed lists are left alone.
        QVERIFY(*begin(model.load()));
        QCOMPARE(repo.fetchCalls, 1);
    }

    // A failed load is sticky: calling load() again does not fetch, and only putting the state
    // back to Idle allows the next attempt.
    void failureTextAndRetry()
    {
        using namespace workspacelistmodeltest;
        FakeWorkspaceRepository repo;
        // The answers are used one for each fetch, in order: the first fetch throws, the second
        // returns A.
        repo.fetchAnswers = {[]() -> QList<Workspace> { throw TransportError(TransportError::Kind::notConnectedToInternet); },
                             [] { return QList{ws(kA, QStringLiteral("A"), 1)}; }};
        WorkspaceListModel model(repo);
        test::awaitTask(model.load());
        // The expected text is built from an equal error and the same subject, so the test follows
        // changes in wording but still pins the form "title. message".
        const TovanFailurePresentation expected(TransportError(TransportError::Kind::notConnectedToInternet),
                                                QStringLiteral("your workspaces"));
        QCOMPARE(model.state(), WorkspaceListModel::State(WorkspaceListModel::Failed{expected.title + ". " + expected.message}));
        test::awaitTask(model.load());
        // Still 1 after two calls to load(): the second found the Failed state and returned
        // without asking the repository.
        QCOMPARE(repo.fetchCalls, 1);
        // "Try Again": idle, then load.
        model.setState(WorkspaceListModel::Idle{});
        test::awaitTask(model.load());
        QCOMPARE(names(model), QStringList{"A"});
    }

    // Saved rows stand in only when the service cannot be reached, and only until it answers.
    void savedRowsWhenTheServiceIsUnreachable_data()
    {
        QTest::addColumn<int>("error"); // 0: refused, 1: host not found, 2: timed out, 3: server error
        QTest::addColumn<bool>("saved");
        // A null text marks the rows where the saved list must stand in; a row with text expects
        // Failed with exactly that text.
        QTest::addColumn<QString>("failure");
        QTest::newRow("refused, saved rows") << 0 << true << QString();
        QTest::newRow("host not found, saved rows") << 1 << true << QString();
        QTest::newRow("timed out, saved rows") << 2 << true << QString();
        QTest::newRow("refused, nothing saved") << 0 << false << "You’re offline. Reconnect to load your workspaces.";
        // A service that answers with an error was reached, so the saved rows are not used even
        // though they exist.
        QTest::newRow("server error, saved rows") << 3 << true << "Service unavailable. Tovan’s service couldn’t complete your workspaces.";
    }
    // Rows with a failure text end at the Failed check. The others go on through the whole life of
    // saved rows: shown after the failed load, replaced by fresh ones, and forgotten on reset.
    void savedRowsWhenTheServiceIsUnreachable()
    {
        using namespace workspacelistmodeltest;
        QFETCH(int, error);
        QFETCH(bool, saved);
        QFETCH(QString, failure);
        FakeWorkspaceRepository repo;
        repo.fetchAnswers = {[error]() -> QList<Workspace> {
                                 using K = TransportError::Kind;
                                 if (error == 3)
                                     throw RailwayClientError::server(QStringLiteral("boom"), QStringLiteral("Boom"), true);
                                 // Code 0 becomes cannotConnectToHost and 1 cannotFindHost; what
                                 // remains here is 2, which becomes timedOut.
                                 throw TransportError(error == 0 ? K::cannotConnectToHost : error == 1 ? K::cannotFindHost : K::timedOut);
                             },
                             [] { return QList{ws(kA, QStringLiteral("Fresh"), 1)}; }};
        WorkspaceListModel model(repo);
        // The model gets a callback, not a list. It returns std::nullopt when nothing was saved,
        // which is a different answer from a saved list without rows.
        model.setSavedWorkspaces([saved]() -> std::optional<QList<Workspace>> {
            if (!saved)
                return std::nullopt;
            return QList{ws(kA, QStringLiteral("Saved"), 1)};
        });
        test::awaitTask(model.load());
        if (!failure.isEmpty()) {
            QCOMPARE(model.state(), WorkspaceListModel::State(WorkspaceListModel::Failed{failure}));
            return;
        }
        // The true marks the rows as saved ones. The state after the replacement is written
        // without it, so the flag takes part in the comparison and fresh rows must not carry it.
        QCOMPARE(model.state(), WorkspaceListModel::State(WorkspaceListModel::Loaded{{ws(kA, QStringLiteral("Saved"), 1)}, true}));
        QVERIFY(model.isShowingSavedWorkspaces());
        // Runs the second fetch, which answers with "Fresh"; the row has the same id, so only the
        // name and the flag tell the two lists apart.
        test::awaitTask(model.replaceSavedWorkspaces());
        QCOMPARE(model.state(), WorkspaceListModel::State(WorkspaceListModel::Loaded{{ws(kA, QStringLiteral("Fresh"), 1)}}));
        // Fresh rows are never fetched again this way.
        test::awaitTask(model.replaceSavedWorkspaces());
        // One fetch from load() and one from the first replacement; the second replacement found
        // fresh rows and asked for nothing.
        QCOMPARE(repo.fetchCalls, 2);
        // The next account starts without this one's saved rows.
        model.reset();
        // The same kind of error brought up the saved row before the reset. Ending in Failed this
        // time shows that reset() also dropped the callback given to setSavedWorkspaces.
        repo.fetchAnswers = {[]() -> QList<Workspace> { throw TransportError(TransportError::Kind::cannotConnectToHost); }};
        test::awaitTask(model.load());
        QVERIFY(std::holds_alternative<WorkspaceListModel::Failed>(model.state()));
    }

    // A service silent for a few seconds: the saved rows stand in while the request goes on; its
    // answer replaces them, its failure leaves them. Nothing saved: the list keeps loading.
    void savedRowsWhileTheServiceIsSilent_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("answers"); // else the request fails (timed out) in the end
        QTest::addColumn<bool>("inTime");  // the answer comes before the patience ends
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("after");
        QTest::newRow("answers later") << true << true << false << "loaded(1, saved)" << "loaded(2)";
        QTest::newRow("fails later") << true << false << false << "loaded(1, saved)" << "loaded(1, saved)";
        QTest::newRow("nothing saved") << false << true << false << "loading" << "loaded(2)";
        QTest::newRow("nothing saved, fails") << false << false << false << "loading"
                                              << "failed(Request timed out. Tovan couldn’t finish loading your workspaces in time.)";
        // The patience runs out after the answer has come, and the saved row must not replace the
        // two fresh ones then.
        QTest::newRow("answers in time") << true << true << true << "loaded(2)" << "loaded(2)";
    }
    // Time moves only through the manual clock and the answer comes only through the gate, so each
    // row fixes which of the two happens first without any real waiting.
    void savedRowsWhileTheServiceIsSilent()
    {
        using namespace workspacelistmodeltest;
        QFETCH(bool, saved);
        QFETCH(bool, answers);
        QFETCH(bool, inTime);
        QFETCH(QString, meanwhile);
        QFETCH(QString, after);
        FakeWorkspaceRepository repo;
        Gate gate;
        repo.fetchGate = &gate;
        repo.fetchAnswers = {[answers]() -> QList<Workspace> {
            if (!answers)
                throw TransportError(TransportError::Kind::timedOut);
            return {ws(kA, QStringLiteral("Fresh A"), 1), ws(kB, QStringLiteral("Fresh B"), 2)};
        }};
        // Declared before the model, so it is destroyed after it and the model never holds a clock
        // that is gone.
        test::ManualClock clock;
        WorkspaceListModel model(repo);
        // Set before load(), so that the patience of this load is measured on the manual clock
        // from its start.
        model.setClock(clock);
        if (saved)
            model.setSavedWorkspaces([] { return std::optional(QList{ws(kA, QStringLiteral("Saved"), 1)}); });
        auto done = begin(model.load());
        QCOMPARE(workspaceListState::describe(model.state()), QStringLiteral("loading"));
        if (inTime) {
            gate.release();
            QTRY_VERIFY(*done);
        }
        // Stops one millisecond short of the patience, then adds that millisecond. The list must
        // still be loading at the first point and may change only at the second, which pins the
        // limit exactly.
        clock.advance(async::silentServicePatience - std::chrono::milliseconds(1));
        if (!inTime)
            QCOMPARE(workspaceListState::describe(model.state()), QStringLiteral("loading"));
        clock.advance(std::chrono::milliseconds(1));
        QCOMPARE(workspaceListState::describe(model.state()), meanwhile);
        // In the row that answered in time the load is already over, so what follows only confirms
        // that the list stayed as it was.
        gate.release();
        QTRY_VERIFY(*done);
        QCOMPARE(workspaceListState::describe(model.state()), after);
        // Showing saved rows starts no second request; the answer that replaces them is that of
        // the first one.
        QCOMPARE(repo.fetchCalls, 1);
    }

    void resetDropsTheLoadInFlight_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("late result") << false;
        QTest::newRow("late failure") << true;
    }
    // The load is still waiting when reset() runs. Its task must come to an end afterwards, but
    // neither its rows nor its error may reach the model.
    void resetDropsTheLoadInFlight()
    {
        using namespace workspacelistmodeltest;
        QFETCH(bool, fails);
        FakeWorkspaceRepository repo;
        Gate gate;
        repo.fetchGate = &gate;
        repo.fetchAnswers = {[fails]() -> QList<Workspace> {
            if (fails)
                throw RailwayClientError::forbidden();
            return {ws(kA, QStringLiteral("A"), 1)};
        }};
        WorkspaceListModel model(repo);
        // Gives reset() an error to clear; without it the signal count for mutationError would
        // stay at 0.
        model.setMutationError(QStringLiteral("old"));
        auto done = begin(model.load());
        const QUuid loadToken = model.loadRequestID();
        // The spies are made after the load has begun, so they count only what reset() and the
        // late answer emit.
        QSignalSpy states(&model, &WorkspaceListModel::stateChanged);
        QSignalSpy errors(&model, &WorkspaceListModel::mutationErrorChanged);
        QSignalSpy tokens(&model, &WorkspaceListModel::loadRequestIDChanged);
        model.reset();
        QCOMPARE(model.state(), WorkspaceListModel::State(WorkspaceListModel::Idle{}));
        QCOMPARE(model.mutationError(), std::nullopt);
        // The token must no longer be the one the held load began with.
        QVERIFY(model.loadRequestID() != loadToken);
        QCOMPARE(tokens.size(), 1);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(states.size(), 1);
        gate.release();
        QTRY_VERIFY(*done);
        QCOMPARE(model.state(), WorkspaceListModel::State(WorkspaceListModel::Idle{}));
        // Still one state signal after the late answer, so there was not even a short change to
        // Loaded or Failed and back.
        QCOMPARE(states.size(), 1);
        // A second reset writes only the token.
        model.reset();
        // The token is renewed on each reset, even from Idle, while the error and the state signal
        // only when their value really changes.
        QCOMPARE(tokens.size(), 2);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(states.size(), 1);
    }

    void createTrimsAndCuts_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        // One visible character made of three emoji and two joiners. Each emoji takes two UTF-16
        // units and each joiner one, so its size() is 8.
        const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        QTest::newRow("spaces and newlines around") << "  \n Cell biology \t\n" << "Cell biology";
        QTest::newRow("100 characters") << QString(100, QLatin1Char('x')) << QString(80, QLatin1Char('x'));
        // 79 letters and the family make 80 characters but 87 UTF-16 units. A cut by units would
        // split the emoji; a cut by characters drops only "tail".
        QTest::newRow("emoji as the 80th character") << QString(79, QLatin1Char('y')) + family + "tail"
                                                     << QString(79, QLatin1Char('y')) + family;
        // The e and its accent count as one character, the 80th, so both stay and the f goes: 81
        // UTF-16 units are sent.
        QTest::newRow("combining accent at the cut") << QString(79, QLatin1Char('z')) + "e\u0301f" << QString(79, QLatin1Char('z')) + "e\u0301";
        QTest::newRow("only white space") << " \n\t " << "";
    }
    // Checks what reaches the repository, not only what comes back: the trimmed and cut name, the
    // id the caller chose and the user.
    void createTrimsAndCuts()
    {
        using namespace workspacelistmodeltest;
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        FakeWorkspaceRepository repo;
        WorkspaceListModel model(repo);
        model.setMutationError(QStringLiteral("earlier failure"));
        const QUuid look = uuid::make();
        const auto created = test::awaitTask(model.createWorkspace(kUser, typed, look));
        // Checked before the branch below, so an earlier error is cleared even when the name is
        // blank and nothing gets sent.
        QCOMPARE(model.mutationError(), std::nullopt);
        // A name that is blank after trimming ends the call early with std::nullopt and without
        // asking the repository.
        if (sent.isEmpty()) {
            QCOMPARE(created, std::nullopt);
            QVERIFY(repo.createCalls.isEmpty());
            return;
        }
        QCOMPARE(repo.createCalls.size(), 1);
        QCOMPARE(repo.createCalls.first().name, sent);
        QCOMPARE(repo.createCalls.first().id, look);
        QCOMPARE(repo.createCalls.first().userID, kUser);
        QVERIFY(created);
        QCOMPARE(created->id, look);
        // Counts characters as the reader sees them; size() would give 87 in the emoji row and be
        // no measure of the limit.
        QVERIFY(text::graphemeCount(sent) <= 80);
    }

    // The loaded list holds B at 9 and A at 5. A new row at 30 goes first, one at 7 goes between
    // them, and one at 9 goes ahead of B, its equal. With the id of A and time 1 it removes A and
    // takes its place by time, after B.
    void createMergesIntoALoadedList_data()
    {
        QTest::addColumn<int>("createdMinutes");
        QTest::addColumn<bool>("duplicateID");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("newest first") << 30 << false << QStringList{"New", "B", "A"};
        QTest::newRow("a later workspace stays ahead") << 7 << false << QStringList{"B", "New", "A"};
        QTest::newRow("equal time keeps the new one ahead") << 9 << false << QStringList{"New", "B", "A"};
        QTest::newRow("same id is listed once") << 1 << true << QStringList{"B", "New"};
    }
    void createMergesIntoALoadedList()
    {
        using namespace workspacelistmodeltest;
        QFETCH(int, createdMinutes);
        QFETCH(bool, duplicateID);
        QFETCH(QStringList, expected);
        FakeWorkspaceRepository repo;
        repo.fetchAnswers = {[] { return QList{ws(kB, QStringLiteral("B"), 9), ws(kA, QStringLiteral("A"), 5)}; }};
        // Returns the row under the id that was asked for, because the duplicate case depends on
        // the answer carrying the id of A; the kC given to ws() is overwritten at once.
        repo.createAnswer = [createdMinutes](const FakeWorkspaceRepository::CreateCall& c) {
            Workspace w = ws(kC, c.name, createdMinutes);
            w.id = c.id;
            return w;
        };
        WorkspaceListModel model(repo);
        test::awaitTask(model.load());
        // Reusing the id of a listed workspace is what makes the merge replace a row instead of
        // adding one.
        const QUuid id = duplicateID ? *uuid::parse(QString::fromLatin1(kA)) : uuid::make();
        const auto created = test::awaitTask(model.createWorkspace(kUser, QStringLiteral("New"), id));
        QVERIFY(created);
        QCOMPARE(names(model), expected);
    }

    void createWhileNotLoadedLeavesTheState_data()
    {
        QTest::addColumn<bool>("failed");
        QTest::newRow("idle") << false;
        QTest::newRow("failed") << true;
    }
    // The creation itself succeeds, but there is no loaded list to merge into. The state must not
    // turn into a Loaded list that holds only the new workspace.
    void createWhileNotLoadedLeavesTheState()
    {
        using namespace workspacelistmodeltest;
        QFETCH(bool, failed);
        FakeWorkspaceRepository repo;
        WorkspaceListModel model(repo);
        if (failed)
            model.setState(WorkspaceListModel::Failed{QStringLiteral("Down")});
        // A copy, so later changes in the model cannot alter what it is compared with.
        const auto before = model.state();
        const auto created = test::awaitTask(model.createWorkspace(kUser, QStringLiteral("New"), uuid::make()));
        QVERIFY(created);
        QCOMPARE(created->gradientIndex, 0);
        QCOMPARE(model.state(), before);
    }

    void everyCreationFailureShowsOneText_data()
    {
        QTest::addColumn<int>("cause");
        QTest::newRow("handshake refused") << 0;
        QTest::newRow("offline") << 1;
        QTest::newRow("bad row") << 2;
    }
    // A refusal, a transport error and an unreadable row all end in the same
    // creationFailureText(), and the list that was loaded before stays unchanged.
    void everyCreationFailureShowsOneText()
    {
        using namespace workspacelistmodeltest;
        QFETCH(int, cause);
        FakeWorkspaceRepository repo;
        repo.createAnswer = [cause](const FakeWorkspaceRepository::CreateCall&) -> Workspace {
            if (cause == 0)
                throw RailwayClientError::unsupportedAPIContract();
            if (cause == 1)
                throw TransportError(TransportError::Kind::notConnectedToInternet);
            throw DecodingError(DecodingError::Kind::keyNotFound, QStringLiteral("updated_at"), QStringLiteral("missing"));
        };
        repo.fetchAnswers = {[] { return QList{ws(kA, QStringLiteral("A"), 1)}; }};
        WorkspaceListModel model(repo);
        test::awaitTask(model.load());
        const auto before = model.state();
        QCOMPARE(test::awaitTask(model.createWorkspace(kUser, QStringLiteral("New"), uuid::make())), std::nullopt);
        QCOMPARE(model.mutationError(), std::optional(WorkspaceListModel::creationFailureText()));
        QCOMPARE(model.state(), before);
        // The next attempt clears it as it starts, whatever its outcome.
        Gate gate;
        // Holds the second attempt halfway, so the cleared error is seen before that attempt fails
        // in its turn.
        repo.createGate = &gate;
        auto again = begin(model.createWorkspace(kUser, QStringLiteral("Again"), uuid::make()));
        QCOMPARE(model.mutationError(), std::nullopt);
        gate.release();
        // Waited to its end: the gate goes with this function, and a call still waiting on it
        // would never resume.
        QTRY_VERIFY(again->has_value());
        QCOMPARE(repo.createCalls.size(), 2);
    }

    // The caller still receives the workspace that was created, but a list loaded after the reset
    // belongs to someone else and must not get the row.
    void creationAfterAResetStaysOutOfTheList()
    {
        using namespace workspacelistmodeltest;
        FakeWorkspaceRepository repo;
        Gate gate;
        // This gate holds creations only, so both loads run through while the creation waits.
        repo.createGate = &gate;
        repo.fetchAnswers = {[] { return QList{ws(kA, QStringLiteral("Mine"), 1)}; },
                             [] { return QList{ws(kB, QStringLiteral("Theirs"), 1)}; }};
        WorkspaceListModel model(repo);
        test::awaitTask(model.load());
        auto created = begin(model.createWorkspace(kUser, QStringLiteral("Late"), uuid::make()));
        // Another account signs in and its list loads before the creation ends.
        model.reset();
        test::awaitTask(model.load());
        QCOMPARE(names(model), QStringList{"Theirs"});
        gate.release();
        // The outer optional is filled when the task ends; the inner one is the result of
        // createWorkspace and holds the workspace.
        QTRY_VERIFY(created->has_value());
        QVERIFY(**created);
        QCOMPARE((**created)->name, QStringLiteral("Late"));
        QCOMPARE(names(model), QStringList{"Theirs"});
    }

    // Goes through the states in turn: Idle and Failed ignore the call, and a loaded list is
    // filtered in place.
    void retainKeepsOrder()
    {
        using namespace workspacelistmodeltest;
        FakeWorkspaceRepository repo;
        repo.fetchAnswers = {[] { return QList{ws(kA, "A", 3), ws(kB, "B", 2), ws(kC, "C", 1)}; }};
        WorkspaceListModel model(repo);
        model.retainWorkspaces({});
        QCOMPARE(model.state(), WorkspaceListModel::State(WorkspaceListModel::Idle{}));
        test::awaitTask(model.load());
        QSignalSpy states(&model, &WorkspaceListModel::stateChanged);
        const QSet<QUuid> all{*uuid::parse(kA), *uuid::parse(kB), *uuid::parse(kC)};
        model.retainWorkspaces(all);
        // Keeping every row changes nothing, so no state signal is sent.
        QCOMPARE(states.size(), 0);
        // A set has no order of its own; the result A, C follows the list as it was loaded.
        model.retainWorkspaces({*uuid::parse(kC), *uuid::parse(kA)});
        QCOMPARE(names(model), (QStringList{"A", "C"}));
        // Removing the last rows leaves a loaded list without rows, not Idle, so a later load()
        // would not fetch again.
        model.retainWorkspaces({});
        QCOMPARE(model.state(), WorkspaceListModel::State(WorkspaceListModel::Loaded{}));
        model.setState(WorkspaceListModel::Failed{"x"});
        model.retainWorkspaces(all);
        QCOMPARE(model.state(), WorkspaceListModel::State(WorkspaceListModel::Failed{"x"}));
    }
};

TOVAN_TEST(WorkspaceListModelTest)
#include "tst_WorkspaceListModel.moc"
