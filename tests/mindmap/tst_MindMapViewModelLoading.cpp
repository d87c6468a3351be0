/*
 * Takes the mind map view model through what happens around its data: restoring a stored
 * presentation, refreshing, generating, polling, laying out on a worker and saving after a delay.
 * A test sets up a MindMapRig, puts replies or held requests into its repository, starts a task
 * and then moves the rig's clock or lets pending work settle. Replies are handed out in the order
 * they were queued, so they have to be in place before the call that takes them. Refresh,
 * generation and poll share one repository and one model, which is why many checks count requests
 * as well as results.
 */
#include "ErrorPrinting.h"
#include "MindMapViewModelRig.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "backend/RailwayClientError.h"
#include "backend/TovanFailurePresentation.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "foundation/TovanError.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::mindmap;
using namespace std::chrono_literals;


// Qt runs a slot once for each row of its _data slot. Every run builds its own rig, so stored
// settings, queued replies and clock time do not carry over from one row to the next.
class tst_MindMapViewModelLoading : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // --- construction

    void constructionPrunesTheStoredPresentation()
    {
        MindMapRig rig;
        MindMapPresentationState stored;
        stored.collapsedNodeIDs = ids({1, 99});
        stored.focusedBranchID = pid(5); // a leaf now
        stored.selectedNodeID = pid(99);
        // Has to come before make: the model reads the stored presentation while it is
        // constructed.
        rig.storePresentation(stored);
        // "2<1" makes 2 a child of 1. With 2 and 5 below it, 1 may stay collapsed, while 99 names
        // no topic and drops out of both the collapse set and the selection. The collapse then
        // hides 2 and 5, which leaves one point in the layout.
        auto& model = rig.make(QStringList{"1", "2<1", "5<1"});
        QCOMPARE(model.presentation().collapsedNodeIDs, ids({1}));
        QCOMPARE(model.presentation().focusedBranchID, std::nullopt);
        QCOMPARE(model.presentation().selectedNodeID, std::nullopt);
        QCOMPARE(model.layout().points.size(), 1); // laid out with the kept collapse
        QCOMPARE(model.notebookTitle(), QStringLiteral("Biology"));
        QCOMPARE(model.searchCursor(), -1);
    }

    void aFocusWithChildrenIsKept()
    {
        MindMapRig rig;
        MindMapPresentationState stored;
        stored.focusedBranchID = pid(1);
        rig.storePresentation(stored);
        auto& model = rig.make(QStringList{"1", "2<1", "3"});
        QCOMPARE(model.presentation().focusedBranchID, pid(1));
        // The focus limits the layout to 1 and its child 2; root 3 lies outside the branch and
        // gets no point.
        QCOMPARE(model.layout().points.size(), 2);
    }

    void preferredSelection_data()
    {
        QTest::addColumn<int>("initial");
        QTest::addColumn<int>("expected");
        QTest::newRow("a principle of the map is selected") << 2 << 2;
        QTest::newRow("an unknown id leaves the stored selection") << 99 << 3;
    }
    void preferredSelection()
    {
        QFETCH(int, initial);
        QFETCH(int, expected);
        MindMapRig rig;
        MindMapPresentationState stored;
        stored.selectedNodeID = pid(3);
        rig.storePresentation(stored);
        MindMapRig::Data data;
        data.topics = principles({"1", "2<1", "3"});
        // The requested principle competes with the stored selection 3. A request for 2 wins
        // because 2 is among the topics; 99 is not, so it must not wipe out the 3.
        data.initialPrincipleID = pid(initial);
        QCOMPARE(rig.make(data).presentation().selectedNodeID, pid(expected));
    }

    void storedViewport_data()
    {
        QTest::addColumn<QByteArray>("stored"); // "" = nothing stored
        QTest::addColumn<bool>("hasViewport");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("zoom");
        // Stops right after the offsetX colon. Each row that stores something adds the number, the
        // other fields and both closing braces, so the rows differ only in their numbers.
        const QByteArray head = R"({"collapsedNodeIDs":[],"viewport":{"offsetX":)";
        QTest::newRow("nothing stored: origin at zoom 1") << QByteArray() << false << 0.0 << 1.0;
        QTest::newRow("a stored viewport is used") << head + R"(-40,"offsetY":12,"zoom":0.8}})" << true << -40.0 << 0.8;
        // Zoom is held between 0.3 and 2.2. Values outside are moved to the nearer end and the
        // offset is kept, so a bad zoom does not cost the user the stored position.
        QTest::newRow("zoom 0 is raised to the smallest zoom")
            << head + R"(-40,"offsetY":12,"zoom":0}})" << true << -40.0 << 0.3;
        QTest::newRow("a negative zoom too") << head + R"(5,"offsetY":12,"zoom":-2}})" << true << 5.0 << 0.3;
        QTest::newRow("a huge zoom is lowered to the largest")
            << head + R"(5,"offsetY":12,"zoom":1e300}})" << true << 5.0 << 2.2;
        // 1e999 cannot be held as a double. The whole viewport is then refused, not just the one
        // number: the map starts at offset 0 and zoom 1, and the presentation reports no viewport.
        QTest::newRow("a number past double range is no viewport")
            << head + R"(1e999,"offsetY":12,"zoom":1}})" << false << 0.0 << 1.0;
    }
    void storedViewport()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, hasViewport);
        QFETCH(double, x);
        QFETCH(double, zoom);
        MindMapRig rig;
        // With nothing to store the key is never written, so the first row covers a missing entry
        // and not an empty one.
        if (!stored.isEmpty())
            rig.defaults->setValue(rig.store().key(rig.account, rig.notebook), stored);
        auto& model = rig.make(QStringList{"1"});
        QCOMPARE(model.viewport().offset.x, x);
        QCOMPARE(model.viewport().zoom, zoom);
        // viewport() has a usable value in either case; the optional in the presentation is what
        // tells a restored viewport from the default.
        QCOMPARE(model.presentation().viewport.has_value(), hasViewport);
        if (hasViewport)
            QCOMPARE(model.presentation().viewport->zoom, zoom);
        // Zooming still works from there.
        CanvasViewport v = model.viewport();
        v.zoomBy(1.16, {100, 100});
        QVERIFY(std::isfinite(v.offset.x) && std::isfinite(v.offset.y));
    }

    void aLargeMapIsLaidOutAtConstruction()
    {
        MindMapRig rig;
        QStringList many;
        for (int i = 1; i <= 200; ++i)
            many << QString::number(i);
        // 200 principles are past the 160 at which a later rebuild goes to a worker. Construction
        // still lays them out before make returns, so a new model never shows an empty map while
        // it waits.
        auto& model = rig.make(many);
        QCOMPARE(model.layout().points.size(), 200);
        QVERIFY(!model.isLayoutPending());
    }

    // --- refresh

    void refreshAppliesAndHandsTheReplyOn()
    {
        MindMapRig rig;
        auto& model = rig.make();
        // A held request stays open until resolve is called, which lets the test look at the flags
        // while the refresh is under way.
        auto held = rig.repository.principles.hold();
        auto finished = rig.start(model.refresh(false));
        QVERIFY(model.isRefreshing());
        QVERIFY(!model.isGenerating());
        held.resolve(reply({"1", "2<1"}));
        MindMapRig::settle();
        QVERIFY(*finished);
        QVERIFY(!model.isRefreshing());
        QCOMPARE(model.topics().size(), 2);
        QCOMPARE(model.layout().points.size(), 2);
        QCOMPARE(rig.forwarded.size(), 1);
        // The recorded call ends in 0 for a plain read and in 1 for a request that asks for
        // generation.
        QCOMPARE(rig.repository.calls, QStringList{"principles:0"});
        // Applying a reply schedules a save by itself, without any action of the user.
        QVERIFY(model.isPresentationSavePending());
    }

    void aSecondCallOfOneKindSendsNothing()
    {
        MindMapRig rig;
        auto& model = rig.make();
        // Holds are taken in the order they were made: the first request gets read, the second
        // gets generation. The calls below have to start in that same order.
        auto read = rig.repository.principles.hold();
        auto generation = rig.repository.principles.hold();
        rig.start(model.refresh(false));
        auto second = rig.start(model.refresh(false));
        // The repeated call returns at once instead of waiting for the first, which is still held
        // here. A caller therefore cannot take its end as a sign that new data has arrived.
        QVERIFY(*second);
        auto generating = rig.start(model.refresh(true)); // the other kind runs alongside
        QVERIFY(model.isRefreshing() && model.isGenerating());
        QCOMPARE(rig.repository.calls, (QStringList{"principles:0", "principles:1"}));
        read.resolve(reply({"1"}));
        generation.resolve(reply({"1", "2"}));
        MindMapRig::settle();
        QVERIFY(*generating);
        QVERIFY(!model.isRefreshing() && !model.isGenerating());
    }

    void applyRunsInItsOrder()
    {
        MindMapRig rig;
        MindMapPresentationState stored;
        stored.selectedNodeID = pid(1);
        rig.storePresentation(stored);
        auto& model = rig.make(QStringList{"1"});
        QStringList order;
        // The inner lambda copies the name pointer, which is fine because the callers pass string
        // literals, and refers to order, which outlives the refresh. The connections are made
        // after make, so signals from construction are not recorded.
        const auto record = [&](const char* name) { return [&order, name] { order << QString::fromLatin1(name); }; };
        connect(&model, &FirstPrinciplesMindMapViewModel::topicsChanged, this, record("topics"));
        connect(&model, &FirstPrinciplesMindMapViewModel::evidenceChanged, this, record("evidence"));
        connect(&model, &FirstPrinciplesMindMapViewModel::eventsChanged, this, record("events"));
        connect(&model, &FirstPrinciplesMindMapViewModel::evidenceProjectionsChanged, this, record("projections"));
        connect(&model, &FirstPrinciplesMindMapViewModel::gapsChanged, this, record("gaps"));
        connect(&model, &FirstPrinciplesMindMapViewModel::serverGenerationInProgressChanged, this, record("generating"));
        connect(&model, &FirstPrinciplesMindMapViewModel::presentationChanged, this, record("presentation"));
        connect(&model, &FirstPrinciplesMindMapViewModel::layoutChanged, this, record("layout"));
        // The reply differs from the model's data in every part the test listens to, and it lacks
        // the selected principle 1, so that the presentation has to change as well.
        CanvasPrinciplesResponse r = reply({"2", "3<2"}, QStringLiteral("processing"));
        r.evidence = {CanvasPrincipleEvidence{pid(50), pid(51), pid(2), QStringLiteral("supports"), 0.5}};
        r.principleEvents = {eventOf(2, 1, QStringLiteral("question_authored"), 10)};
        r.evidenceProjections = {CanvasPrincipleEvidenceProjectionRecord{pid(2), PrincipleEvidenceState::encountered,
                                                                         std::nullopt, std::nullopt, {}}};
        r.gaps = {gapOf(2, 1, 10)};
        rig.repository.principles.push(r);
        rig.start(model.refresh(false));
        // The layout signal comes last, after the topics and the pruned presentation it is built
        // from. A slot that answers layoutChanged thus finds all the other parts already replaced.
        QCOMPARE(order, (QStringList{"topics", "evidence", "events", "projections", "gaps", "generating", "presentation",
                                     "layout"}));
        QCOMPARE(model.presentation().selectedNodeID, std::nullopt); // pruned: principle 1 went
        QVERIFY(model.serverGenerationInProgress());
        QCOMPARE(rig.forwarded.size(), 1);
    }

    void generationStatus_data()
    {
        // The status may be absent altogether, which is a case of its own, so the column holds an
        // optional and not an empty string.
        QTest::addColumn<std::optional<QString>>("status");
        QTest::addColumn<bool>("inProgress");
        QTest::newRow("processing") << std::optional<QString>(QStringLiteral("processing")) << true;
        QTest::newRow("another case counts as finished") << std::optional<QString>(QStringLiteral("Processing")) << false;
        QTest::newRow("ready") << std::optional<QString>(QStringLiteral("ready")) << false;
        QTest::newRow("none") << std::optional<QString>() << false;
    }
    void generationStatus()
    {
        QFETCH(std::optional<QString>, status);
        QFETCH(bool, inProgress);
        MindMapRig rig;
        auto& model = rig.make();
        rig.repository.principles.push(reply({"1"}, status));
        rig.start(model.refresh(false));
        QCOMPARE(model.serverGenerationInProgress(), inProgress);
    }

    void aReplyWithoutProjectionsEmptiesThem()
    {
        MindMapRig rig;
        MindMapRig::Data data;
        data.topics = principles({"1"});
        data.records = {CanvasPrincipleEvidenceProjectionRecord{pid(1), PrincipleEvidenceState::encountered,
                                                                std::nullopt, std::nullopt, {}}};
        auto& model = rig.make(data);
        CanvasPrinciplesResponse r = reply({"1"});
        // reset makes the field absent, which differs from an empty list. An absent field still
        // has to clear the record the model was built with.
        r.evidenceProjections.reset();
        rig.repository.principles.push(r);
        rig.start(model.refresh(false));
        QVERIFY(model.evidenceProjections().isEmpty());
    }

    void failures_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("a reply that breaks the principles rules") << 0;
        QTest::newRow("a reply that fails decoding") << 1;
        QTest::newRow("a time-out") << 2;
        QTest::newRow("a cancellation is reported too") << 3;
    }
    void failures()
    {
        QFETCH(int, which);
        MindMapRig rig;
        auto& model = rig.make(QStringList{"1", "2<1"});
        // A copy, so that the check after the failed refresh compares with the layout as it was
        // and not with the model's current one.
        const MindMapLayout before = model.layout();
        std::exception_ptr error;
        // Generic because the error types differ: a parameter of some common base type would slice
        // them. The same error goes to the repository and into an exception_ptr, from which the
        // expected text is built.
        auto push = [&](auto e) {
            error = std::make_exception_ptr(e);
            rig.repository.principles.pushError(e);
        };
        switch (which) {
        case 0: push(RailwayClientError::unsupportedLearningRecordContract()); break;
        case 1: push(DecodingError(DecodingError::Kind::keyNotFound, QStringLiteral("principles"), QStringLiteral("missing"))); break;
        case 2: push(TransportError(TransportError::Kind::timedOut)); break;
        // This cancellation comes out of the repository while nobody has asked the refresh to
        // stop, so it counts as a failure. Compare cancellingThePollEndsItQuietly, where the
        // caller's own stop leaves no message.
        default: push(TaskCancelledError()); break;
        }
        rig.start(model.refresh(false));
        // The expected text comes from the presentation class itself, so these rows check how
        // title and message are joined; the literal wording is checked in
        // theFailureLineReadsAsOneSentence.
        const TovanFailurePresentation expected(error, QStringLiteral("this principles map"));
        QCOMPARE(model.errorMessage(), expected.title + QStringLiteral(". ") + expected.message);
        // A failure leaves the old map standing: both topics and the layout remain, the flag is
        // cleared, and nothing is handed on.
        QCOMPARE(model.topics().size(), 2);
        QCOMPARE(model.layout(), before);
        QVERIFY(!model.isRefreshing());
        QVERIFY(rig.forwarded.isEmpty());
    }

    void theFailureLineReadsAsOneSentence()
    {
        MindMapRig rig;
        auto& model = rig.make();
        rig.repository.principles.pushError(TransportError(TransportError::Kind::timedOut));
        rig.start(model.refresh(false));
        QCOMPARE(model.errorMessage(),
                 QStringLiteral("Request timed out. Tovan couldn’t finish loading this principles map in time."));
        // A new refresh clears it when it starts.
        auto held = rig.repository.principles.hold();
        rig.start(model.refresh(false));
        QCOMPARE(model.errorMessage(), std::nullopt);
        // Lets the held refresh finish, so that no task is still waiting when the rig goes out of
        // scope.
        held.resolve(reply({}));
        MindMapRig::settle();
    }

    // --- generation and polling

    void generateIfNeededGuards_data()
    {
        QTest::addColumn<QStringList>("topics");
        QTest::addColumn<bool>("processing");
        QTest::addColumn<int>("calls");
        QTest::newRow("principles present: nothing sent") << QStringList{"1"} << false << 0;
        QTest::newRow("the backend already generates: nothing sent") << QStringList{} << true << 0;
        QTest::newRow("an empty map generates") << QStringList{} << false << 1;
    }
    void generateIfNeededGuards()
    {
        QFETCH(QStringList, topics);
        QFETCH(bool, processing);
        QFETCH(int, calls);
        MindMapRig rig;
        auto& model = rig.make(topics);
        // The processing state is reached through a reply, so a refresh has to run first. Its
        // request is cleared from the list afterwards, and the count covers generateIfNeeded
        // alone.
        if (processing) {
            rig.repository.principles.push(reply({}, QStringLiteral("processing")));
            rig.start(model.refresh(false));
            rig.repository.calls.clear();
        }
        // Queued for all rows, though the two that send nothing never take it. The reply does not
        // say processing, so the third row ends after its one request without going on to poll.
        rig.repository.principles.push(reply({"1"}));
        auto finished = rig.start(model.generateIfNeeded());
        QVERIFY(*finished);
        QCOMPARE(rig.principleCalls(), calls);
        if (calls)
            QCOMPARE(rig.repository.calls.first(), QStringLiteral("principles:1"));
    }

    void generationThenPollsUntilReady()
    {
        MindMapRig rig;
        auto& model = rig.make();
        // The first reply answers the generation request, the other two answer poll reads.
        // Requests go out at 0, 2 and 4 seconds, and the reply at 4 seconds is the one that ends
        // the task.
        rig.repository.principles.push(reply({}, QStringLiteral("processing")));
        rig.repository.principles.push(reply({}, QStringLiteral("processing")));
        rig.repository.principles.push(reply({"1", "2<1"}));
        auto finished = rig.start(model.generateIfNeeded());
        QCOMPARE(rig.repository.calls, QStringList{"principles:1"});
        rig.advance(1999ms);
        QCOMPARE(rig.principleCalls(), 1); // the first read waits two seconds
        // One millisecond short of two seconds nothing was sent; this last one triggers the read.
        // The two steps together pin the delay exactly.
        rig.advance(1ms);
        QCOMPARE(rig.repository.calls, (QStringList{"principles:1", "principles:0"}));
        QVERIFY(!*finished);
        rig.advance(2s);
        QVERIFY(*finished);
        QCOMPARE(rig.principleCalls(), 3);
        QCOMPARE(model.topics().size(), 2);
        QVERIFY(!model.serverGenerationInProgress());
        // All three replies are handed on, the two empty ones that say processing included.
        QCOMPARE(rig.forwarded.size(), 3);
        // Ten seconds would be room for five more reads, so an unchanged count shows that the poll
        // has really ended.
        rig.advance(10s);
        QCOMPARE(rig.principleCalls(), 3);
    }

    void pollingStopsAfterSixtyReads()
    {
        MindMapRig rig;
        auto& model = rig.make();
        // The fallback answers whenever the queue is empty, so the backend seems to generate
        // forever and only the model's own limit can end the poll.
        rig.repository.principles.setFallback(reply({}, QStringLiteral("processing")));
        rig.start(model.refresh(false));
        auto finished = rig.start(model.pollWhileProcessing());
        // Each step of two seconds leaves room for one read. The bound of 70 lies above the
        // expected 60, so a poll without a limit fails the check below instead of looping without
        // end.
        for (int i = 0; i < 70 && !*finished; ++i)
            rig.advance(2s);
        QVERIFY(*finished);
        // One request is the refresh that set the processing state, the other 60 are poll reads.
        QCOMPARE(rig.principleCalls(), 1 + 60);
        // Giving up does not mean that the backend has finished: the flag keeps what the last
        // reply said.
        QVERIFY(model.serverGenerationInProgress());
    }

    void pollingMakesNoReadWhenNothingIsGenerating()
    {
        MindMapRig rig;
        auto& model = rig.make();
        // The state is looked at before the first sleep, so the task is done without the clock
        // moving.
        auto finished = rig.start(model.pollWhileProcessing());
        QVERIFY(*finished);
        QCOMPARE(rig.principleCalls(), 0);
    }

    void aFailedPollReadEndsWithAMessage()
    {
        MindMapRig rig;
        auto& model = rig.make();
        rig.repository.principles.push(reply({}, QStringLiteral("processing")));
        rig.start(model.refresh(false));
        // Queued after the refresh has taken its own reply, so the error meets the first poll
        // read.
        rig.repository.principles.pushError(RailwayClientError::invalidResponse());
        auto finished = rig.start(model.pollWhileProcessing());
        rig.advance(2s);
        QVERIFY(*finished);
        QVERIFY(model.errorMessage().has_value());
        rig.advance(10s);
        // One failed read is enough to end the poll; it is not retried. The two requests are the
        // refresh and that read.
        QCOMPARE(rig.principleCalls(), 2);
    }

    void aSuccessfulPollReadClearsTheMessage()
    {
        MindMapRig rig;
        auto& model = rig.make();
        rig.repository.principles.push(reply({}, QStringLiteral("processing")));
        rig.start(model.refresh(false));
        rig.repository.principles.pushError(TransportError(TransportError::Kind::timedOut));
        // The failure sets a message but does not touch the processing state taken from the reply
        // before it. Without that state the poll below would return at once and never clear the
        // message.
        rig.start(model.refresh(false)); // fails, generation still in progress
        QVERIFY(model.errorMessage().has_value());
        rig.repository.principles.push(reply({"1"}));
        rig.start(model.pollWhileProcessing());
        rig.advance(2s);
        QCOMPARE(model.errorMessage(), std::nullopt);
    }

    void cancellingThePollEndsItQuietly_data()
    {
        QTest::addColumn<bool>("duringRead");
        QTest::newRow("while it sleeps") << false;
        QTest::newRow("while it reads") << true;
    }
    void cancellingThePollEndsItQuietly()
    {
        QFETCH(bool, duringRead);
        MindMapRig rig;
        auto& model = rig.make();
        rig.repository.principles.push(reply({}, QStringLiteral("processing")));
        rig.start(model.refresh(false));
        // Waits in the queue for the poll's first read. In the row that stops during the sleep no
        // request ever takes it, so it cannot be cancelled either.
        auto held = rig.repository.principles.hold();
        std::stop_source stop;
        auto finished = rig.start(model.pollWhileProcessing(stop.get_token()));
        // Two seconds carry the poll past its sleep and into the held read.
        if (duringRead)
            rig.advance(2s);
        stop.request_stop();
        MindMapRig::settle();
        QVERIFY(*finished);
        QCOMPARE(model.errorMessage(), std::nullopt);
        // A stop during the read has to reach the open request itself, not just the loop around
        // it.
        QCOMPARE(held.wasCancelled(), duringRead);
        rig.advance(10s);
        // The refresh accounts for one request, and a read that had begun before the stop for the
        // second.
        QCOMPARE(rig.principleCalls(), duringRead ? 2 : 1);
    }

    void destroyingTheModelAbortsItsRequestAndPoll()
    {
        MindMapRig rig;
        auto& model = rig.make();
        rig.repository.principles.push(reply({}, QStringLiteral("processing")));
        rig.start(model.refresh(false));
        // Started before the two holds are queued and left asleep, since the clock does not move
        // before the model is gone. The refresh and the generation below therefore take the holds.
        auto poll = rig.start(model.pollWhileProcessing());
        auto read = rig.repository.principles.hold();
        auto generation = rig.repository.principles.hold();
        rig.start(rig.model->refresh(false));
        rig.start(rig.model->refresh(true));
        // Destroys the model while a poll sleeps and two requests are open. The reference model
        // dangles from here on, so the checks below use only the rig and the task handles.
        rig.model.reset();
        MindMapRig::settle();
        QVERIFY(*poll);
        QVERIFY(read.wasCancelled());
        QVERIFY(generation.wasCancelled());
        rig.advance(10s);
        // The first refresh, the read and the generation make three. The sleeping poll must not
        // wake up after its model is gone and add a fourth.
        QCOMPARE(rig.principleCalls(), 3);
    }

    // --- replies out of order

    void aSlowReadAfterTheGenerationsReplyChangesNothing()
    {
        MindMapRig rig;
        auto& model = rig.make();
        // The read is sent first but answered last. What counts is the order of sending: once the
        // reply to a later request is applied, an earlier one has nothing new to say.
        auto slowRead = rig.repository.principles.hold();
        auto generation = rig.repository.principles.hold();
        auto readDone = rig.start(model.refresh(false));
        auto generationDone = rig.start(model.refresh(true));
        generation.resolve(reply({"1", "2<1"}));
        MindMapRig::settle();
        QVERIFY(*generationDone);
        // Applied, this reply would empty the map and mark it as generating again, so the checks
        // below would notice it.
        slowRead.resolve(reply({}, QStringLiteral("processing")));
        MindMapRig::settle();
        QVERIFY(*readDone);
        QCOMPARE(model.topics().size(), 2);
        QVERIFY(!model.serverGenerationInProgress());
        QVERIFY(!model.isRefreshing()); // the overtaken reply still clears its flag
        // Only the generation's reply is handed on; the overtaken one does not reach the notebook
        // either.
        QCOMPARE(rig.forwarded.size(), 1);
    }

    void aPollReadOvertakenByARefreshIsDropped()
    {
        MindMapRig rig;
        auto& model = rig.make();
        rig.repository.principles.push(reply({}, QStringLiteral("processing")));
        rig.start(model.refresh(false));
        // Taken by the poll's read at two seconds. The reply for the refresh is queued after that,
        // otherwise the poll would take it instead.
        auto pollRead = rig.repository.principles.hold();
        auto poll = rig.start(model.pollWhileProcessing());
        rig.advance(2s);
        rig.repository.principles.push(reply({"1"}));
        // A poll read in flight does not count as a running refresh, so this call does send a
        // request and its reply is applied.
        rig.start(model.refresh(false));
        QCOMPARE(model.topics().size(), 1);
        pollRead.resolve(reply({}, QStringLiteral("processing")));
        MindMapRig::settle();
        QVERIFY(*poll); // the applied reply said ready
        QCOMPARE(model.topics().size(), 1);
        // The first processing reply and the refresh's reply were handed on; the overtaken poll
        // read was not.
        QCOMPARE(rig.forwarded.size(), 2);
    }

    // --- the notebook's model

    void repliesGoBackToTheNotebookWhileItExists()
    {
        MindMapRig rig;
        // Uses a real notebook model in place of the rig's list of forwarded replies. Neither
        // optional argument is given, and the map then takes the title "Notebook".
        auto notebook = std::make_unique<NotebookCanvasModel>(rig.notebook, std::nullopt, std::nullopt, rig.repository);
        auto model = FirstPrinciplesMindMapViewModel::forNotebook(rig.account, *notebook, *rig.defaults, rig.clock);
        QCOMPARE(model->notebookTitle(), QStringLiteral("Notebook"));
        QCOMPARE(model->notebookID(), rig.notebook);
        rig.repository.principles.push(reply({"1", "2<1"}));
        test::awaitTask(model->refresh(false));
        QCOMPARE(notebook->principles().size(), 2);
        // The map may outlive its notebook. The next reply then has no one to go back to, yet it
        // must still be applied to the map itself.
        notebook.reset();
        rig.repository.principles.push(reply({"1"}));
        test::awaitTask(model->refresh(false));
        QCOMPARE(model->topics().size(), 1);
    }

    // --- background layout

    void layoutThreshold_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("159 principles: at once") << 159 << true;
        QTest::newRow("160 principles: on a worker") << 160 << false;
    }
    void layoutThreshold()
    {
        QFETCH(int, count);
        QFETCH(bool, atOnce);
        MindMapRig rig;
        // Principle 1 is the root and all others are its children, so collapsing it leaves one
        // point. The threshold counts all principles, not just those that are drawn.
        QStringList list{"1"};
        for (int i = 2; i <= count; ++i)
            list << QStringLiteral("%1<1").arg(i);
        auto& model = rig.make(list);
        // Attached after make, so the layout made at construction is not counted.
        QSignalSpy layouts(&model, &FirstPrinciplesMindMapViewModel::layoutChanged);
        model.toggleCollapsed(pid(1), false);
        // At 159 the signal has fired before toggleCollapsed returns. At 160 there is none yet and
        // the layout is marked as pending.
        QCOMPARE(layouts.size(), atOnce ? 1 : 0);
        QCOMPARE(model.isLayoutPending(), !atOnce);
        // Runs the event loop until the worker's result is delivered; with 159 it passes straight
        // away.
        QTRY_COMPARE(layouts.size(), 1);
        QCOMPARE(model.layout().points.size(), 1);
        QVERIFY(!model.isLayoutPending());
    }

    void aLaterRebuildWinsOverOneStillComputing()
    {
        MindMapRig rig;
        // Even numbers go under 1 and odd ones under 2: 3 gives 1 + 1 = 2, and 4 gives 1 + 0 = 1.
        // Each root ends up with 99 children.
        QStringList list{"1", "2"};
        for (int i = 3; i <= 200; ++i)
            list << QStringLiteral("%1<%2").arg(i).arg(1 + i % 2);
        auto& model = rig.make(list);
        QSignalSpy layouts(&model, &FirstPrinciplesMindMapViewModel::layoutChanged);
        model.toggleCollapsed(pid(1), false);
        // Follows without a turn of the event loop, so the result of the first toggle cannot have
        // been delivered yet and is out of date when it comes.
        model.toggleCollapsed(pid(2), false);
        QTRY_COMPARE(layouts.size(), 1);
        // Gives a superseded result time to arrive. If it were applied, there would be a second
        // signal and possibly a map with just one root collapsed.
        QTest::qWait(50);
        QCOMPARE(layouts.size(), 1);
        QCOMPARE(model.layout(), MindMapLayout::build(model.topics(), ids({1, 2}), std::nullopt));
    }

    // --- queries

    void gapOfAPrinciple_data()
    {
        QTest::addColumn<QList<CanvasLearningGap>>("gaps");
        QTest::addColumn<int>("expected"); // gap number, 0: none
        // gapOf takes the principle, the gap's number and its age, so a gap with 10 was detected
        // later than one with 100. Here the link to the principle is removed while the recorded
        // principle stays.
        CanvasLearningGap bySnapshot = gapOf(1, 5, 10);
        bySnapshot.principleTopicId.reset();
        QTest::newRow("the latest detected") << QList<CanvasLearningGap>{gapOf(1, 1, 100), gapOf(1, 2, 10)} << 2;
        QTest::newRow("at the same moment the greater id text")
            << QList<CanvasLearningGap>{gapOf(1, 3, 10), gapOf(1, 2, 10)} << 3;
        QTest::newRow("fully equal: the first")
            << QList<CanvasLearningGap>{gapOf(1, 2, 10), gapOf(1, 2, 10)} << 2;
        QTest::newRow("exploring counts") << QList<CanvasLearningGap>{gapOf(1, 1, 10, QStringLiteral("exploring"))}
                                          << 1;
        // Gap 3 is the latest, but "Open" with a capital does not match, and gap 2 is resolved.
        // That leaves gap 1, the oldest of the three.
        QTest::newRow("other statuses are ignored")
            << QList<CanvasLearningGap>{gapOf(1, 1, 100), gapOf(1, 2, 10, QStringLiteral("resolved")),
                                        gapOf(1, 3, 5, QStringLiteral("Open"))}
            << 1;
        QTest::newRow("the recorded principle when the link is gone") << QList<CanvasLearningGap>{bySnapshot} << 5;
        QTest::newRow("another principle's gap") << QList<CanvasLearningGap>{gapOf(2, 1, 10)} << 0;
    }
    void gapOfAPrinciple()
    {
        QFETCH(QList<CanvasLearningGap>, gaps);
        QFETCH(int, expected);
        MindMapRig rig;
        MindMapRig::Data data;
        data.topics = principles({"1", "2"});
        data.gaps = gaps;
        const std::optional<CanvasLearningGap> gap = rig.make(data).gap(pid(1));
        QCOMPARE(gap.has_value(), expected != 0);
        // gapOf numbers its ids from 900, so gap 2 has the id 902.
        if (gap)
            QCOMPARE(gap->id, pid(900 + expected));
    }

    void evidenceProjectionPrefersAResolvingRecord()
    {
        MindMapRig rig;
        MindMapRig::Data data;
        data.topics = principles({"1", "2"});
        // Event 1 gets the id 701 and belongs to principle 1, which is what decides whether a
        // record that names 701 resolves.
        data.events = {eventOf(1, 1, QStringLiteral("open_response_demonstrated"), 60),
                       eventOf(2, 2, QStringLiteral("question_authored"), 60)};
        data.records = {CanvasPrincipleEvidenceProjectionRecord{pid(1), PrincipleEvidenceState::practiced, pid(701),
                                                                fixedNow(), {pid(701)}},
                        // names an event of another principle: refused
                        CanvasPrincipleEvidenceProjectionRecord{pid(2), PrincipleEvidenceState::demonstrated,
                                                                std::nullopt, fixedNow(), {pid(701)}}};
        auto& model = rig.make(data);
        // The record says practiced although the event is a demonstrated response, so a record
        // that resolves is taken before the state drawn from the events.
        QCOMPARE(model.evidenceProjection(pid(1), fixedNow()).state, PrincipleEvidenceState::practiced);
        // With its record refused, principle 2 falls back on its own authored question, which
        // gives encountered. Principle 3 has neither record nor event.
        QCOMPARE(model.evidenceProjection(pid(2), fixedNow()).state, PrincipleEvidenceState::encountered);
        QCOMPARE(model.evidenceProjection(pid(3), fixedNow()).state, PrincipleEvidenceState::notEncountered);
    }

    // --- persistence

    void aBurstOfChangesWritesOnce()
    {
        MindMapRig rig;
        auto& model = rig.make(QStringList{"1", "2"});
        model.fit({800, 600});
        model.select(pid(1));
        rig.advance(300ms);
        model.select(pid(2));
        rig.advance(300ms);
        QVERIFY(!rig.hasStored()); // 0.6 s after the first change, 0.3 s after the last
        // At 0.75 seconds, 0.45 after the last change, the save has gone through, and it holds the
        // later of the two selections.
        rig.advance(150ms);
        QVERIFY(rig.hasStored());
        QCOMPARE(rig.stored().selectedNodeID, pid(2));
        QVERIFY(!model.isPresentationSavePending());
    }

    void persistingNowCancelsThePendingSave()
    {
        MindMapRig rig;
        auto& model = rig.make(QStringList{"1"});
        model.fit({800, 600});
        QVERIFY(model.isPresentationSavePending());
        // Writes before it returns, without the clock moving, and drops the delayed save that fit
        // had scheduled.
        model.persistPresentationNow();
        QVERIFY(!model.isPresentationSavePending());
        const MindMapStoredViewport written = *rig.stored().viewport;
        QCOMPARE(written.zoom, model.viewport().zoom);
        QCOMPARE(model.presentation().viewport, written);
        CanvasViewport moved = model.viewport();
        moved.offset.x += 40;
        // Setting a viewport does not schedule a save by itself. Two seconds later the store still
        // holds the old one, which also shows that the cancelled save did not run after all.
        model.setViewport(moved);
        rig.advance(2s);
        QCOMPARE(*rig.stored().viewport, written);
    }

    void savesKeepNoViewportUntilOneIsEstablished()
    {
        MindMapRig rig;
        auto& model = rig.make();
        rig.repository.principles.push(reply({}, QStringLiteral("processing")));
        rig.start(model.refresh(false));
        rig.advance(1s); // the save after the reply
        QVERIFY(rig.hasStored());
        // The model has a default viewport at this point, but nobody has chosen it. Saving it
        // would make the next start take it for a restored one.
        QCOMPARE(rig.stored().viewport, std::nullopt);
        model.fit({800, 600}); // an empty map is not fitted yet
        model.persistPresentationNow();
        QCOMPARE(rig.stored().viewport, std::nullopt);
        rig.repository.principles.push(reply({"1"}));
        rig.start(model.refresh(false));
        // With a principle to show, the same call now establishes a viewport, and the save below
        // includes it.
        model.fit({800, 600});
        model.persistPresentationNow();
        QVERIFY(rig.stored().viewport.has_value());
        QCOMPARE(rig.stored().viewport->zoom, model.viewport().zoom);
    }

    void aRestoredViewportIsSavedAsItNowIs()
    {
        MindMapRig rig;
        MindMapPresentationState stored;
        // No fit is needed before the save, since a restored viewport counts as established.
        // Zooming by 2 about (0, 0) doubles all three values: 10, 20 and 0.5 become 20, 40 and 1.
        stored.viewport = MindMapStoredViewport{10, 20, 0.5};
        rig.storePresentation(stored);
        auto& model = rig.make(QStringList{"1"});
        CanvasViewport v = model.viewport();
        v.zoomBy(2, {0, 0});
        model.setViewport(v);
        model.persistPresentationNow();
        QCOMPARE(rig.stored().viewport, (MindMapStoredViewport{20, 40, 1}));
    }
};

TOVAN_TEST(tst_MindMapViewModelLoading)
#include "tst_MindMapViewModelLoading.moc"
