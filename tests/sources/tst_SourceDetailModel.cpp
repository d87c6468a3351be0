/*
 * Drives SourceDetailModel through a repository whose requests wait at gates, so the states
 * between a request and its reply can be checked. A test typically starts a model coroutine with
 * async::detach, inspects the model while the request hangs, releases the gate by its call text
 * with a value or an error, and inspects again. The repository's list of calls also receives the
 * workspace refresh as "afterMutation", which puts requests and refreshes into one checkable
 * order. Fixture ties model, repository and activity manager together for one test and ends
 * waiting calls before they are destroyed.
 */
#include "GatedSourceRepository.h"
#include "SourceDetailSamples.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "backend/RailwayClientError.h"
#include "backend/TovanFailurePresentation.h"
#include "sources/model/SourceDetailModel.h"
#include "ui-kit/BackgroundActivityManager.h"

#include <QSignalSpy>
#include <QTest>

using tovan::SourceDetailModel;
using tovan::test::GatedSourceRepository;
namespace samples = tovan::test::sourcedetailsamples;

namespace sourcedetailmodeltest {

using namespace tovan;

// Builds the text under which the repository records a request, used both to compare the list of
// calls and to pick the gate to release, so it must match exactly. With a second id the form is
// "link <source id> <notebook id>"; a null id is left out.
QString call(const QString& verb, const QUuid& other = {})
{
    QString text = verb + QStringLiteral(" ") + GatedSourceRepository::id(samples::sourceID);
    if (!other.isNull())
        text += QStringLiteral(" ") + GatedSourceRepository::id(other);
    return text;
}
const QString detailCall = call(QStringLiteral("detail"));
// The extra word is part of the recorded call, so a re-parse sent without force would fail the
// comparisons.
const QString processCall = call(QStringLiteral("process")) + QStringLiteral(" force");

std::exception_ptr offline()
{
    return std::make_exception_ptr(TransportError(TransportError::Kind::notConnectedToInternet));
}

// Uses the same presentation class and subject that the model is expected to use. The tests thus
// check how title and message are joined, "title. message", and don't depend on the wording
// itself.
QString offlineText()
{
    const TovanFailurePresentation p(TransportError(TransportError::Kind::notConnectedToInternet), "this source");
    return p.title + ". " + p.message;
}

// Flattens the state into one line, so a single comparison covers both the alternative and its
// text. Another alternative added to State needs its own branch here, since std::get throws when
// the variant doesn't hold Loaded.
QString describe(const SourceDetailModel::State& state)
{
    if (std::holds_alternative<SourceDetailModel::Loading>(state))
        return QStringLiteral("loading");
    if (const auto* failed = std::get_if<SourceDetailModel::Failed>(&state))
        return QStringLiteral("failed: ") + failed->message;
    return QStringLiteral("loaded: ") + std::get<SourceDetailModel::Loaded>(state).detail.source.title;
}

// A model over a gated repository and an activity manager that never dismisses by itself.
struct Fixture {
    BackgroundActivityManager manager{std::nullopt, std::nullopt};
    GatedSourceRepository repository;
    int navigations = 0;
    bool withManager = true;
    // Must stay below manager and repository: members are initialized in the order declared, and
    // make() passes the addresses of both. In reverse, the fixture lets go of the model before
    // they are destroyed.
    std::shared_ptr<SourceDetailModel> model = make();
    // The destructor body runs while the members still exist. A suspended call would otherwise
    // resume with a pointer to a destroyed repository, or run a callback whose captured fixture is
    // gone.
    ~Fixture() { repository.cancelWaitingAndSettle(); }

    // Both callbacks capture this, so a model made here must not run them after its fixture has
    // gone. With activities false the model gets a null manager and has to work without cards.
    std::shared_ptr<SourceDetailModel> make(bool activities = true)
    {
        return SourceDetailModel::create({samples::sourceID,
                                          [this]() -> QCoro::Task<void> {
                                              // Recorded among the requests so that tests can see
                                              // whether the refresh ran before or after the
                                              // reload. It ends without waiting, so no gate has to
                                              // be released for it.
                                              repository.calls.append(QStringLiteral("afterMutation"));
                                              co_return;
                                          },
                                          activities ? &manager : nullptr, [this] { ++navigations; }, &repository});
    }
    // Loads `detail` through the gate.
    void loadWith(const SourceDetail& detail)
    {
        // load() runs as far as its gate before detach returns, so the gate is there to be
        // released on the next line. A failing QVERIFY leaves only this helper; the calling test
        // is marked as failed but carries on.
        async::detach(model->load());
        QVERIFY(repository.releaseAndSettleWith(detailCall, detail));
    }
    // Returns a copy of the visible card for this source. A card kept in a variable doesn't follow
    // later updates, so tests call this again after each step.
    std::optional<BackgroundActivity> card() const
    {
        for (const auto& a : manager.visibleActivities())
            if (a.id == SourceDetailModel::activityID(samples::sourceID))
                return a;
        return std::nullopt;
    }
    QString shown() const { return describe(model->state()); }
};

// Same content as the sample with another title, which is how shown() tells one reply from
// another.
SourceDetail titled(const QString& title)
{
    SourceDetail d = samples::readyPDF();
    d.source.title = title;
    return d;
}

// Releases one particular gate (the repository's own release takes the first waiting one).
void releaseGate(GatedSourceRepository::Gate& gate, const SourceDetail& detail)
{
    // The value and the flag must be in place before wake fires, because the waiting call may look
    // at them as soon as it resumes. settle() then lets it run to its end.
    gate.value = std::make_shared<SourceDetail>(detail);
    gate.released = true;
    Q_EMIT gate.wake.fire();
    GatedSourceRepository::settle();
}

} // namespace sourcedetailmodeltest

// Each test builds its own Fixture, so no model, gate or card carries over into the next one.
class SourceDetailModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- load -----------------------------------------------------------------------------

    void loadShowsTheDetailAndGathersSteps()
    {
        using namespace sourcedetailmodeltest;
        Fixture f;
        QCOMPARE(f.shown(), QStringLiteral("loading"));
        QSignalSpy states(f.model.get(), &SourceDetailModel::stateChanged);
        async::detach(f.model->load());
        QCOMPARE(f.repository.calls, QStringList{detailCall});
        QCOMPARE(states.count(), 0); // nothing changes before the reply
        QVERIFY(f.repository.releaseAndSettleWith(detailCall, samples::readyPDF()));
        QCOMPARE(f.shown(), QStringLiteral("loaded: cell_biology--lecture-3.pdf"));
        // The sample has further topics that come without steps. They must be missing from the
        // map, not present with an empty list.
        QCOMPARE(f.model->principlesByTopic().keys(), QList<QUuid>{samples::numbered(3, 1)});
        QCOMPARE(f.model->principlesByTopic().value(samples::numbered(3, 1)).size(), 3);

        // A reload without those steps keeps them; an equal detail still notifies.
        SourceDetail bare = samples::readyPDF();
        bare.extraction->chapters[0].topics[0].principles.clear();
        f.loadWith(bare);
        // One signal for each reply applied: 1 after the first load, 2 here, 3 after the identical
        // detail below. stateChanged therefore means that a reply was applied, not that something
        // differs.
        QCOMPARE(states.count(), 2);
        QCOMPARE(f.model->principlesByTopic().value(samples::numbered(3, 1)).size(), 3);
        f.loadWith(bare);
        QCOMPARE(states.count(), 3);
    }

    void failedLoadWithNothingShown_data()
    {
        // One column carries different exception types, and the model has to recover the real type
        // from the pointer to choose the right text.
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("offline") << sourcedetailmodeltest::offline() << sourcedetailmodeltest::offlineText();
        const auto server = tovan::RailwayClientError::server("boom", "Server trouble", true);
        const tovan::TovanFailurePresentation p(server, "this source");
        QTest::newRow("server") << std::make_exception_ptr(server) << p.title + ". " + p.message;
    }
    void failedLoadWithNothingShown()
    {
        using namespace sourcedetailmodeltest;
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, text);
        Fixture f;
        async::detach(f.model->load());
        QVERIFY(f.repository.releaseAndSettle(detailCall, error));
        QCOMPARE(f.shown(), QStringLiteral("failed: ") + text);
        // With nothing on screen the failure is the state itself; refreshFailure is kept for a
        // failure beside a detail that is still shown.
        QVERIFY(!f.model->refreshFailure());
        f.loadWith(samples::readyPDF()); // "Try Again" succeeds
        QCOMPARE(f.shown(), QStringLiteral("loaded: cell_biology--lecture-3.pdf"));
    }

    // Once a detail is loaded, a failed reload must not take it away: the state stays Loaded and
    // the error goes to refreshFailure until the next successful load clears it.
    void failedReloadKeepsTheDetail()
    {
        using namespace sourcedetailmodeltest;
        Fixture f;
        f.loadWith(samples::readyPDF());
        async::detach(f.model->load());
        QVERIFY(f.repository.releaseAndSettle(detailCall, offline()));
        QCOMPARE(f.shown(), QStringLiteral("loaded: cell_biology--lecture-3.pdf"));
        QCOMPARE(f.model->refreshFailure(), std::optional<QString>(offlineText()));
        f.loadWith(titled("Renamed"));
        QCOMPARE(f.shown(), QStringLiteral("loaded: Renamed"));
        QVERIFY(!f.model->refreshFailure());
    }

    void onlyTheLatestLoadApplies()
    {
        using namespace sourcedetailmodeltest;
        Fixture f;
        async::detach(f.model->load());
        async::detach(f.model->load());
        // Replies in reverse order: the older one arrives last and is dropped.
        QVERIFY(f.repository.gates.size() == 2);
        // Addressed by index because a release by call text would take the older gate 0 first.
        // That gate stays waiting and is the one released next.
        releaseGate(*f.repository.gates[1], titled("Newer"));
        QCOMPARE(f.shown(), QStringLiteral("loaded: Newer"));
        QVERIFY(f.repository.releaseAndSettleWith(detailCall, titled("Older")));
        QCOMPARE(f.shown(), QStringLiteral("loaded: Newer"));
        // An older failure does not count either.
        async::detach(f.model->load());
        async::detach(f.model->load());
        // The list keeps gates already released, so the second pair of loads sits at 2 and 3.
        // Answering 3 first leaves 2 to receive the late failure.
        releaseGate(*f.repository.gates[3], titled("Latest"));
        QVERIFY(f.repository.releaseAndSettle(detailCall, offline()));
        QCOMPARE(f.shown(), QStringLiteral("loaded: Latest"));
        QVERIFY(!f.model->refreshFailure());
    }

    void stoppedLoadAppliesNothing()
    {
        using namespace sourcedetailmodeltest;
        Fixture f;
        std::stop_source stop;
        auto task = f.model->load(stop.get_token());
        stop.request_stop();
        // The gate is never released here, so the task can end only because of the stop request.
        tovan::test::awaitTask(std::move(task));
        QCOMPARE(f.shown(), QStringLiteral("loading")); // no "Cancelled" on a hidden screen
        // A reply that arrives after the stop is not applied either.
        std::stop_source late;
        async::detach(f.model->load(late.get_token()));
        auto gate = f.repository.gates.last();
        // Marked as released without firing wake, so the release and the stop are both in place by
        // the time the call resumes, and the stop has to win.
        gate->released = true;
        late.request_stop();
        // Settled, not one turn of the loop: the call resumes two turns later, and resumed after
        // this test it read the repository of a fixture that had gone.
        GatedSourceRepository::settle();
        QCOMPARE(gate.use_count(), 2L); // the call has ended: only the list and this test hold its gate
        QCOMPARE(f.shown(), QStringLiteral("loading"));
    }

    // ---- re-parse -------------------------------------------------------------------------

    void retryParsingReloadsAndReportsReady()
    {
        using namespace sourcedetailmodeltest;
        Fixture f;
        f.loadWith(titled("Lecture.pdf"));
        f.repository.calls.clear();
        // The flag behind retrying() is set before the first wait, which is how the second call
        // finds a run in progress and returns without a request.
        async::detach(f.model->retryParsing());
        async::detach(f.model->retryParsing()); // refused while the first runs
        QVERIFY(f.model->retrying());
        QCOMPARE(f.repository.calls, QStringList{processCall});
        auto card = f.card();
        QVERIFY(card);
        QCOMPARE(card->id, QStringLiteral("source-processing.00000001-0000-4000-8000-000000000001"));
        QCOMPARE(card->title, QStringLiteral("Parsing source…"));
        QCOMPARE(card->message, QStringLiteral("0 of 1 complete. You can keep working."));
        // The whole re-parse counts as one unit, so progress goes from 0 of 1 straight to 1 of 1.
        QCOMPARE(card->progress, std::optional(tovan::BackgroundActivityProgress(0, 1)));
        QVERIFY(card->isPresented);
        QVERIFY(f.repository.releaseAndSettle(processCall));
        // A finished process request starts the reload but completes nothing yet: flag and card
        // both wait until the detail has come back.
        QCOMPARE(f.repository.calls.last(), detailCall);
        QVERIFY(f.model->retrying()); // until the reload ends
        QCOMPARE(f.card()->state, tovan::BackgroundActivityState::inProgress);
        QVERIFY(f.repository.releaseAndSettleWith(detailCall, titled("Lecture v2.pdf")));
        QVERIFY(!f.model->retrying());
        card = f.card();
        QCOMPARE(card->state, tovan::BackgroundActivityState::success);
        QCOMPARE(card->title, QStringLiteral("Source ready"));
        QCOMPARE(card->message, QStringLiteral("Your learning map is ready."));
        QCOMPARE(card->progress, std::optional(tovan::BackgroundActivityProgress(1, 1)));
        QVERIFY(card->action);
        QCOMPARE(card->action->label, QStringLiteral("Take me to sources"));
        QCOMPARE(card->action->accessibilityLabel, QStringLiteral("Open sources for this processing activity"));
        // The card's action ends up in the navigation callback given by make(), which only counts.
        f.manager.performAction(card->id);
        QCOMPARE(f.navigations, 1);
        QCOMPARE(f.shown(), QStringLiteral("loaded: Lecture v2.pdf"));
    }

    // The failure message starts with a name for the source. It comes from the detail on screen,
    // and without one the plain word "source" stands in.
    void retryParsingFailure_data()
    {
        QTest::addColumn<bool>("shownFirst");
        QTest::addColumn<QString>("named");
        QTest::newRow("nothing shown: the word source") << false << "source";
        QTest::newRow("a detail shown: its title") << true << "Lecture.pdf";
    }
    void retryParsingFailure()
    {
        using namespace sourcedetailmodeltest;
        QFETCH(bool, shownFirst);
        QFETCH(QString, named);
        Fixture f;
        if (shownFirst) {
            f.loadWith(titled("Lecture.pdf"));
        } else {
            async::detach(f.model->load());
            QVERIFY(f.repository.releaseAndSettle(detailCall, offline()));
        }
        async::detach(f.model->retryParsing());
        QVERIFY(f.repository.releaseAndSettle(processCall, offline()));
        QVERIFY(!f.model->retrying());
        const auto card = f.card();
        QCOMPARE(card->state, tovan::BackgroundActivityState::failure);
        QCOMPARE(card->title, QStringLiteral("Source parsing failed"));
        const tovan::TovanFailurePresentation p(TransportError(TransportError::Kind::notConnectedToInternet), "this source");
        // Only the message part follows the name, because the card has a title of its own;
        // offlineText() in contrast joins title and message.
        QCOMPARE(card->message, named + QStringLiteral(": ") + p.message);
        QVERIFY(card->action);
        // Besides the card, the model shows the failure the way a failed load does: in
        // refreshFailure when a detail is on screen, otherwise as the Failed state.
        if (shownFirst) {
            QCOMPARE(f.shown(), QStringLiteral("loaded: Lecture.pdf"));
            QCOMPARE(f.model->refreshFailure(), std::optional<QString>(offlineText()));
        } else {
            QCOMPARE(f.shown(), QStringLiteral("failed: ") + offlineText());
        }
        // The one detail request counted is the load from the setup above, which both rows make.
        QCOMPARE(f.repository.calls.count(detailCall), 1); // no reload after a failed request
    }

    // The card reports on the parsing alone. A reload that fails afterwards shows up in the state,
    // and it must still clear the retrying flag.
    void retryParsingWhoseReloadFailsStillReportsReady()
    {
        using namespace sourcedetailmodeltest;
        Fixture f;
        async::detach(f.model->retryParsing());
        QVERIFY(f.repository.releaseAndSettle(processCall));
        QVERIFY(f.repository.releaseAndSettle(detailCall, offline()));
        QCOMPARE(f.card()->state, tovan::BackgroundActivityState::success);
        QCOMPARE(f.card()->title, QStringLiteral("Source ready"));
        QCOMPARE(f.shown(), QStringLiteral("failed: ") + offlineText());
        QVERIFY(!f.model->retrying());
    }

    void dismissedActivityIsNotBroughtBack()
    {
        using namespace sourcedetailmodeltest;
        Fixture f;
        async::detach(f.model->retryParsing());
        const auto card = f.card();
        QVERIFY(card);
        // The dismissal names the generation as well as the id, so it is aimed at this particular
        // showing of the card.
        f.manager.dismiss({card->id, card->generation});
        QVERIFY(!f.card());
        QVERIFY(f.repository.releaseAndSettle(processCall));
        QVERIFY(f.repository.releaseAndSettleWith(detailCall, samples::readyPDF()));
        QVERIFY(!f.card());
        // The later updates must not create the activity anew, not even as a stored entry that
        // isn't visible.
        QCOMPARE(f.manager.storedCount(), 0);
    }

    void retryParsingWithoutAnActivityManager()
    {
        using namespace sourcedetailmodeltest;
        Fixture f;
        // Replaces the fixture's model with one that has no manager. The manager itself still
        // exists, so its count can prove that nothing reached it.
        f.model = f.make(false);
        async::detach(f.model->retryParsing());
        QVERIFY(f.repository.releaseAndSettle(processCall));
        QVERIFY(f.repository.releaseAndSettleWith(detailCall, samples::readyPDF()));
        QCOMPARE(f.manager.storedCount(), 0);
        QVERIFY(!f.model->retrying());
        QCOMPARE(f.shown(), QStringLiteral("loaded: cell_biology--lecture-3.pdf"));
    }

    // ---- topics and steps -----------------------------------------------------------------

    void topicsWithStepsSendNothing()
    {
        using namespace sourcedetailmodeltest;
        Fixture f;
        const auto detail = samples::readyPDF();
        f.loadWith(detail);
        f.repository.calls.clear();
        // This topic arrived with its steps, so toggling it just opens it, and toggling it again
        // closes it, without any request.
        const auto& first = detail.extraction->chapters[0].topics[0];
        f.model->toggleTopic(first);
        QCOMPARE(f.model->expandedTopicID(), std::optional<QUuid>(first.id));
        QVERIFY(f.repository.calls.isEmpty());
        f.model->toggleTopic(first);
        QCOMPARE(f.model->expandedTopicID(), std::nullopt);
    }

    void stepsAreRequestedOnceAtATime()
    {
        using namespace sourcedetailmodeltest;
        Fixture f;
        const auto detail = samples::readyPDF();
        f.loadWith(detail);
        // Neither topic brings steps in the sample, so opening b has to fetch them.
        const auto& b = detail.extraction->chapters[0].topics[1];
        const auto& c = detail.extraction->chapters[1].topics[0];
        const QString principlesB = call(QStringLiteral("principles"), b.id);
        f.model->toggleTopic(b);
        QCOMPARE(f.model->principleState().value(b.id), SourceDetailModel::PrincipleState::loading());
        f.model->toggleTopic(c); // another topic: b collapses, its request goes on
        QCOMPARE(f.model->expandedTopicID(), std::optional<QUuid>(c.id));
        f.model->toggleTopic(b); // still loading: no second request
        QCOMPARE(f.repository.calls.count(principlesB), 1);
        // An empty list is an error; the topic's request may then be made again.
        QVERIFY(f.repository.releaseAndSettleWith(principlesB, QList<tovan::SourcePrinciple>{}));
        // An empty reply is stored as an error and not as an empty list of steps. Otherwise the
        // topic would look finished and opening it again would send nothing.
        QCOMPARE(f.model->principleState().value(b.id),
                 SourceDetailModel::PrincipleState::error("No first-principles steps were returned."));
        f.model->toggleTopic(b); // collapse
        f.model->toggleTopic(b); // expand again after an error: a new request
        QCOMPARE(f.repository.calls.count(principlesB), 2);
        const QList<tovan::SourcePrinciple> steps{samples::principle(9, "Proteins float", "In the bilayer.")};
        QVERIFY(f.repository.releaseAndSettleWith(principlesB, steps));
        QCOMPARE(f.model->principlesByTopic().value(b.id), steps);
        // Success removes the entry instead of marking it as done: no entry means that nothing is
        // running and nothing has failed.
        QVERIFY(!f.model->principleState().contains(b.id));
        // A failed retry keeps the steps already known.
        async::detach(f.model->loadPrinciples(b.id));
        QVERIFY(f.repository.releaseAndSettle(principlesB, std::make_exception_ptr(tovan::TovanError("The model is busy."))));
        QCOMPARE(f.model->principleState().value(b.id), SourceDetailModel::PrincipleState::error("The model is busy."));
        QCOMPARE(f.model->principlesByTopic().value(b.id), steps);
        // With steps known, expanding sends nothing.
        f.model->toggleTopic(c);
        // Cleared after c is opened, so a request made for c doesn't count; the check concerns b
        // alone.
        f.repository.calls.clear();
        f.model->toggleTopic(b);
        QVERIFY(f.repository.calls.isEmpty());
    }

    // ---- notebooks ------------------------------------------------------------------------

    void createNotebookRefreshesTheWorkspaceThenReloads()
    {
        using namespace sourcedetailmodeltest;
        Fixture f;
        f.loadWith(samples::readyPDF());
        f.repository.calls.clear();
        const QUuid a = samples::numbered(3, 1), b = samples::numbered(3, 2);
        const QString createA = call(QStringLiteral("notebook"), a);
        // The id of the topic being created also serves as the lock: while it is set, a creation
        // for any topic is refused without a request.
        async::detach(f.model->createNotebook(a));
        async::detach(f.model->createNotebook(b)); // one creation at a time
        QCOMPARE(f.repository.calls, QStringList{createA});
        QCOMPARE(f.model->creatingNotebookTopicID(), std::optional<QUuid>(a));
        const auto made = samples::notebook(7, "Membranes");
        QVERIFY(f.repository.releaseAndSettleWith(createA, made));
        // The refresh comes before the reload here, the reverse of a link change. The new notebook
        // is already published at this point, while the reload is still waiting.
        QCOMPARE(f.repository.calls, (QStringList{createA, QStringLiteral("afterMutation"), detailCall}));
        QCOMPARE(f.model->createdNotebook(), std::optional(made));
        QCOMPARE(f.model->createdNotebookTopicID(), std::optional<QUuid>(a));
        QCOMPARE(f.model->creatingNotebookTopicID(), std::optional<QUuid>(a)); // until the reload ends
        QVERIFY(f.repository.releaseAndSettleWith(detailCall, samples::readyPDF()));
        QCOMPARE(f.model->creatingNotebookTopicID(), std::nullopt);

        // A failure clears the last outcome first and runs neither refresh nor reload.
        f.repository.calls.clear();
        const QString createB = call(QStringLiteral("notebook"), b);
        // The earlier success is cleared as the request starts, before any reply, so it can't
        // stand beside the new attempt.
        async::detach(f.model->createNotebook(b));
        QCOMPARE(f.model->createdNotebook(), std::nullopt);
        QCOMPARE(f.model->createdNotebookTopicID(), std::nullopt);
        QVERIFY(f.repository.releaseAndSettle(createB, std::make_exception_ptr(tovan::TovanError("Too many notebooks."))));
        QCOMPARE(f.repository.calls, QStringList{createB});
        QCOMPARE(f.model->notebookCreationError(), std::optional<QString>("Too many notebooks."));
        QCOMPARE(f.model->notebookCreationErrorTopicID(), std::optional<QUuid>(b));
        // Released on failure too; otherwise the creation that follows would be refused.
        QCOMPARE(f.model->creatingNotebookTopicID(), std::nullopt);
        // The next creation clears the error.
        async::detach(f.model->createNotebook(a));
        QCOMPARE(f.model->notebookCreationError(), std::nullopt);
        QCOMPARE(f.model->notebookCreationErrorTopicID(), std::nullopt);
    }

    void linkChangesReloadThenRefreshTheWorkspace_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("verb");
        QTest::newRow("link") << true << "link";
        QTest::newRow("unlink") << false << "unlink";
    }
    void linkChangesReloadThenRefreshTheWorkspace()
    {
        using namespace sourcedetailmodeltest;
        QFETCH(bool, linked);
        QFETCH(QString, verb);
        Fixture f;
        f.loadWith(samples::readyPDF());
        f.repository.calls.clear();
        const QUuid n1 = samples::numbered(5, 1), n2 = samples::numbered(5, 2);
        const QString change = call(verb, n2);
        async::detach(f.model->setNotebookLink(n2, linked));
        // Another notebook and the opposite direction, so the refusal shows that one lock covers
        // links and unlinks of all notebooks.
        async::detach(f.model->setNotebookLink(n1, !linked)); // one change at a time
        QCOMPARE(f.repository.calls, QStringList{change});
        QCOMPARE(f.model->changingLinkNotebookID(), std::optional<QUuid>(n2));
        QVERIFY(f.repository.releaseAndSettle(change));
        QCOMPARE(f.repository.calls, (QStringList{change, detailCall}));
        QVERIFY(f.repository.releaseAndSettleWith(detailCall, samples::readyPDF()));
        // The refresh runs only after the reload has been answered, whereas creating a notebook
        // refreshes first.
        QCOMPARE(f.repository.calls, (QStringList{change, detailCall, QStringLiteral("afterMutation")}));
        QCOMPARE(f.model->changingLinkNotebookID(), std::nullopt);

        // A failure: its text, no reload, no refresh; cleared when the next change starts.
        f.repository.calls.clear();
        async::detach(f.model->setNotebookLink(n2, linked));
        QVERIFY(f.repository.releaseAndSettle(change, std::make_exception_ptr(tovan::TovanError("Not allowed."))));
        QCOMPARE(f.repository.calls, QStringList{change});
        QCOMPARE(f.model->linkError(), std::optional<QString>("Not allowed."));
        // The lock is lifted after a failure as well, which lets the same change be tried again
        // below.
        QCOMPARE(f.model->changingLinkNotebookID(), std::nullopt);
        async::detach(f.model->setNotebookLink(n2, linked));
        QCOMPARE(f.model->linkError(), std::nullopt);
    }

    void runningOperationsOutliveTheScreen()
    {
        using namespace sourcedetailmodeltest;
        Fixture f;
        f.loadWith(samples::readyPDF());
        f.repository.calls.clear();
        std::weak_ptr<SourceDetailModel> weak = f.model;
        async::detach(f.model->setNotebookLink(samples::numbered(5, 2), true));
        // Drops the fixture's own reference. The running operation must hold a strong one of its
        // own, or the reload and the refresh would work on a destroyed model.
        f.model.reset(); // "Back"
        QVERIFY(!weak.expired());
        QVERIFY(f.repository.releaseAndSettle(call(QStringLiteral("link"), samples::numbered(5, 2))));
        QVERIFY(f.repository.releaseAndSettleWith(detailCall, samples::readyPDF()));
        QCOMPARE(f.repository.calls.last(), QStringLiteral("afterMutation"));
        // One more turn of the event loop lets the finished operation give up its reference before
        // the check that the model is gone.
        QCoreApplication::processEvents();
        QVERIFY(weak.expired());
    }

    void previewFlagNotifiesOnChangeOnly()
    {
        using namespace sourcedetailmodeltest;
        Fixture f;
        QSignalSpy changes(f.model.get(), &SourceDetailModel::changed);
        // Two calls with the same value give one signal: the setter compares before it notifies,
        // unlike stateChanged, which fires even for an equal detail.
        f.model->setPreviewPresented(true);
        f.model->setPreviewPresented(true);
        QCOMPARE(changes.count(), 1);
        QVERIFY(f.model->previewPresented());
    }
};

TOVAN_TEST(SourceDetailModelTest)
#include "tst_SourceDetailModel.moc"
