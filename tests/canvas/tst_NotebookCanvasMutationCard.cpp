/*
 * Drives a notebook screen through a test rig, makes its model report a mutation error, and checks
 * the card that appears in the window's BackgroundActivityManager. Tests show a snapshot, pick a
 * composer parent, raise the error by a failed refresh or by setMutationError, then look the card
 * up by its fixed activity ID. The parent has to be set before the error, because the card's
 * title, text and Re-answer action come from the parent at that moment. The last test uses a view
 * with no registry, where the error text stays in the model.
 */
#include "NotebookScreenRig.h"
#include "TestRegistry.h"

#include "canvas/model/CanvasMutationErrorCard.h"

#include <QTest>

using namespace tovan;

namespace tst_notebookcanvasmutationcard {

// The notebook's first question, answered, stale or failed, is the composer's parent.
NotebookCanvasSnapshot parentSnapshot(CanvasAnswerStatus status)
{
    // Question 2 takes no status from the caller; it is there as another parent to switch to.
    return test::makeSnapshot({test::makeQuestion(1, status), test::makeQuestion(2)});
}

// Gives a copy, or nullopt when no card is visible. A copy doesn't follow later changes, so tests
// call this again after each new error.
std::optional<BackgroundActivity> mutationCard(const BackgroundActivityManager& activities)
{
    for (const BackgroundActivity& activity : activities.visibleActivities())
        if (activity.id == CanvasMutationErrorCard::activityID())
            return activity;
    return std::nullopt;
}

// Builds the text that rig.calls() counts: answerCall(1) is "answer:", then question 1's UUID
// text, then ":0".
QString answerCall(int question)
{
    return QStringLiteral("answer:%1:0").arg(test::uuidTextN(question));
}

} // namespace tst_notebookcanvasmutationcard

class tst_NotebookCanvasMutationCard : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs this with the test by the _data suffix, so the two names must change together.
    void failedRefreshMakesOneCard_data();
    void failedRefreshMakesOneCard();
    void newerErrorReplacesTheCard();
    void reanswerAnswersTheParent();
    void reanswerAfterTheScreenClosedDoesNothing();
    void withoutARegistryTheTextStays();
};

void tst_NotebookCanvasMutationCard::failedRefreshMakesOneCard_data()
{
    QTest::addColumn<QString>("parentStatus"); // empty: no parent
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("sourceContextMessage");
    QTest::addColumn<bool>("reanswer");
    const QString blocked = QStringLiteral("Follow-up unavailable");
    QTest::newRow("stale parent") << QStringLiteral("stale") << blocked << true << true;
    // A failed parent shares the stale parent's title and Re-answer action, but the message
    // remains the refresh's own failure text.
    QTest::newRow("failed parent") << QStringLiteral("error") << blocked << false << true;
    QTest::newRow("answered parent") << QStringLiteral("ready") << QStringLiteral("Couldn’t complete that action")
                                     << false << false;
    QTest::newRow("no parent") << QString() << QStringLiteral("Couldn’t complete that action") << false << false;
}

// Only the parent's state decides the wording, whatever failed: here a refresh.
void tst_NotebookCanvasMutationCard::failedRefreshMakesOneCard()
{
    using namespace tst_notebookcanvasmutationcard;
    QFETCH(QString, parentStatus);
    QFETCH(QString, title);
    QFETCH(bool, sourceContextMessage);
    QFETCH(bool, reanswer);
    test::NotebookScreenRig rig;
    rig.show(parentSnapshot(canvasAnswerStatus::fromRaw(parentStatus).value_or(CanvasAnswerStatus::ready)));
    if (!parentStatus.isEmpty())
        rig.model().setComposerParentID(test::uuidN(1));

    // Queued after show() and right before refresh(), so that the refresh is what meets the error.
    rig.repository->snapshots.pushError(RailwayClientError::invalidResponse());
    bool done = false;
    // The exception callback leaves done false, so an exception escaping refresh() fails the wait
    // below. The refresh must finish normally and report its failure through the model.
    async::start(&rig.model(), rig.model().refresh(), [&done] { done = true; }, [](std::exception_ptr) {});
    QVERIFY(test::spinUntil([&done] { return done; }));

    const std::optional<BackgroundActivity> card = mutationCard(rig.activities);
    QVERIFY(card);
    QCOMPARE(rig.activities.visibleActivities().size(), 1);
    QCOMPARE(card->title, title);
    QCOMPARE(card->message, sourceContextMessage ? CanvasMutationErrorCard::staleParentMessage()
                                                 : test::snapshotFailure(RailwayClientError::invalidResponse()));
    QCOMPARE(card->state, BackgroundActivityState::failure);
    QVERIFY(card->isPresented);
    QVERIFY(!card->progress);
    QVERIFY(!card->cancellationAction);
    // A mismatch returns from the test here, so the block below never reads an empty action.
    QCOMPARE(card->action.has_value(), reanswer);
    if (reanswer) {
        QCOMPARE(card->action->label, QStringLiteral("Re-answer"));
        QCOMPARE(card->action->accessibilityLabel, QStringLiteral("Re-answer"));
    }
    // Shown once: the model's text is gone.
    QCOMPARE(rig.model().mutationError(), std::nullopt);
}

void tst_NotebookCanvasMutationCard::newerErrorReplacesTheCard()
{
    using namespace tst_notebookcanvasmutationcard;
    test::NotebookScreenRig rig;
    rig.show(parentSnapshot(CanvasAnswerStatus::stale));
    // An unrelated activity shows that replacing the card leaves other entries and their order
    // alone.
    rig.activities.begin(QStringLiteral("upload-batch"), QStringLiteral("Uploading"), QString());
    rig.model().setComposerParentID(test::uuidN(1));
    rig.model().setMutationError(QStringLiteral("That question is too long."));
    const std::uint64_t first = mutationCard(rig.activities)->generation;

    // Without a parent, the second card must lose both the "Follow-up unavailable" title and the
    // action of the first.
    rig.model().setComposerParentID(std::nullopt);
    rig.model().setMutationError(QStringLiteral("That image is too large."));
    QCOMPARE(rig.activities.order(), (QStringList{QStringLiteral("upload-batch"), CanvasMutationErrorCard::activityID()}));
    std::optional<BackgroundActivity> card = mutationCard(rig.activities);
    QVERIFY(card->generation > first);
    QCOMPARE(card->title, QStringLiteral("Couldn’t complete that action"));
    QCOMPARE(card->message, QStringLiteral("That image is too large."));
    QVERIFY(!card->action);

    // The same text again is a new failure with a new card.
    const std::uint64_t second = card->generation;
    rig.model().setMutationError(QStringLiteral("That image is too large."));
    card = mutationCard(rig.activities);
    QVERIFY(card->generation > second);
    // Three errors were raised, yet two entries are stored: the upload and the latest card.
    QCOMPARE(rig.activities.storedCount(), 2);
}

void tst_NotebookCanvasMutationCard::reanswerAnswersTheParent()
{
    using namespace tst_notebookcanvasmutationcard;
    test::NotebookScreenRig rig;
    rig.show(parentSnapshot(CanvasAnswerStatus::stale));
    rig.model().setComposerParentID(test::uuidN(1));
    rig.model().setMutationError(QStringLiteral("Refused."));
    // The parent changes meanwhile: the card answers the one it named.
    rig.model().setComposerParentID(test::uuidN(2));
    // Queued before the action runs, so the answer it starts finds a script waiting.
    rig.repository->streams.push_back(test::StreamScript::open());

    rig.activities.performAction(CanvasMutationErrorCard::activityID());
    // The answer call may arrive only once the event loop turns, hence the wait. Checking question
    // 2 afterwards then shows that the new parent was not used instead.
    QVERIFY(test::spinUntil([&rig] { return rig.calls(answerCall(1)) == 1; }));
    QCOMPARE(rig.calls(answerCall(2)), 0);
    // Performing the action also takes the card away.
    QVERIFY(!mutationCard(rig.activities));
}

// The card belongs to the window and outlives the notebook's screen.
void tst_NotebookCanvasMutationCard::reanswerAfterTheScreenClosedDoesNothing()
{
    using namespace tst_notebookcanvasmutationcard;
    test::NotebookScreenRig rig;
    rig.show(parentSnapshot(CanvasAnswerStatus::error));
    rig.model().setComposerParentID(test::uuidN(1));
    rig.model().setMutationError(QStringLiteral("Refused."));
    // Confirms there is an action to perform; otherwise the unchanged call count below would prove
    // nothing.
    QVERIFY(mutationCard(rig.activities)->action);
    rig.repository->streams.push_back(test::StreamScript::open());
    delete rig.view.data();
    // Counted after the view is deleted, so calls made while showing or closing the screen don't
    // matter.
    const int before = int(rig.repository->calls.size());

    rig.activities.performAction(CanvasMutationErrorCard::activityID());
    // There is no event to wait for when nothing should happen, so the loop simply runs for a
    // while before the count is compared.
    test::spin();
    QCOMPARE(int(rig.repository->calls.size()), before);
    QVERIFY(!mutationCard(rig.activities));
}

void tst_NotebookCanvasMutationCard::withoutARegistryTheTextStays()
{
    // The rig lends its repository, defaults and clock to the bare view. It is declared first and
    // so outlives that view.
    test::NotebookScreenRig rig;
    rig.show();
    // A screen built without the window's registry has nowhere to show the failure.
    NotebookCanvasView::Setup setup;
    setup.model = std::make_unique<NotebookCanvasModel>(test::notebookUuid(), std::nullopt, std::nullopt,
                                                        *rig.repository);
    setup.defaults = &rig.defaults;
    setup.clock = &rig.clock;
    NotebookCanvasView bare(std::move(setup));
    bare.model().setMutationError(QStringLiteral("Refused."));
    QCOMPARE(bare.model().mutationError(), std::optional(QStringLiteral("Refused.")));
    // The rig's own registry must stay empty too, since the bare view was never given it.
    QCOMPARE(rig.activities.storedCount(), 0);
}

// The .moc include after this is needed because the Q_OBJECT class is declared in a .cpp file.
TOVAN_TEST(tst_NotebookCanvasMutationCard)
#include "tst_NotebookCanvasMutationCard.moc"
