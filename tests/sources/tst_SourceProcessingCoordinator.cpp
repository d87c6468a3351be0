/*
 * Drives a source processing coordinator through whole batches and checks its items, its activity
 * card and the calls it makes. A gated repository records each call under a text key and holds it
 * until the test releases that key, with or without an error, so the test decides the finishing
 * order. Starting a batch issues its first repository calls before returning, so these are
 * compared at once, while anything that follows a release is awaited with the QTRY macros. The
 * fixture's callbacks count completions and navigations and capture the card as it stood when
 * on-complete ran.
 */
#include "GatedSourceRepository.h"
#include "KitPrinting.h"
#include "TestRegistry.h"

#include "backend/RailwayClientError.h"
#include "sources/model/SourceProcessingCoordinator.h"
#include "ui-kit/BackgroundActivityManager.h"

#include <QTest>

using tovan::BackgroundActivityState;
using tovan::SourceProcessingCoordinator;
using tovan::SourceProcessingInput;
using tovan::SourceProcessingJobItem;
using tovan::test::GatedSourceRepository;

namespace tovan {
// Found by Qt Test through argument-dependent lookup, which is why it sits in the namespace of the
// enum's class; a failed QCOMPARE then prints the status by its raw value. Qt Test frees the
// result with delete[], so it has to be a qstrdup copy.
char* toString(SourceProcessingJobItem::Status status)
{
    return qstrdup(qPrintable(SourceProcessingJobItem::rawValue(status)));
}
} // namespace tovan

namespace sourceprocessingtest {

// Written in lower case with hex letters on purpose for the checks: the card id expected in
// oneSourceEndsReady has the same UUID in upper case.
const QUuid workspace = QUuid::fromString(QStringLiteral("0a0b0c0d-1111-4222-8333-444455556666"));
const QUuid notebook = QUuid::fromString(QStringLiteral("99999999-1111-4222-8333-444455556666"));

// Holds for a single digit n only. The last group has eleven zeros before the number, so 1 gives
// the required twelve digits, while 10 would give thirteen and fromString would return a null
// UUID.
QUuid sourceID(int n)
{
    return QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-00000000000%1").arg(n));
}

SourceProcessingInput input(int n)
{
    return SourceProcessingInput{sourceID(n), QStringLiteral("Source %1").arg(n)};
}

// Builds the key under which the repository records an unforced processing call; the same text
// releases it. A forced call has " force" after it, which the test appends itself.
QString process(int n)
{
    return QStringLiteral("process ") + GatedSourceRepository::id(sourceID(n));
}

// Wraps the text as an exception the repository can throw on release; the same text is then
// expected as the item's error and in the card's message.
std::exception_ptr failure(const QString& text)
{
    return std::make_exception_ptr(tovan::TovanError(text));
}

// A coordinator, its activity manager (no auto-dismissal) and a gated repository.
struct Fixture {
    // Declared before the coordinator, which holds a pointer to it. Members are destroyed in
    // reverse order, so the fixture lets go of its coordinator first.
    tovan::BackgroundActivityManager manager{std::nullopt, std::nullopt};
    GatedSourceRepository repository;
    std::shared_ptr<SourceProcessingCoordinator> coordinator = std::make_shared<SourceProcessingCoordinator>(&manager);
    int completions = 0;
    int navigations = 0;
    // Copy of the card taken inside on-complete. It shows what state the card was in at that
    // moment, which can't be read afterwards because the card has moved on.
    std::optional<tovan::BackgroundActivity> seenByOnComplete;

    // The callbacks capture this, so the fixture must outlive the batches it starts. With navigate
    // false an empty std::function is passed, which is how the coordinator learns that there is
    // nowhere to go.
    void start(QList<SourceProcessingInput> inputs, std::optional<QUuid> notebookID = std::nullopt, bool navigate = true,
               bool force = false)
    {
        tovan::startSourceProcessing(
            workspace, std::move(inputs), force, &repository, notebookID,
            [this]() -> QCoro::Task<void> {
                ++completions;
                seenByOnComplete = card();
                co_return;
            },
            navigate ? std::function<void()>([this] { ++navigations; }) : std::function<void()>(), coordinator);
    }
    // Looks the card up among the visible activities by the workspace's id and returns a copy, or
    // nullopt when it is absent, for example after a dismissal. A copy doesn't follow later
    // changes, so tests call this again after each step.
    std::optional<tovan::BackgroundActivity> card() const
    {
        const auto list = manager.visibleActivities();
        for (const auto& a : list) {
            if (a.id == SourceProcessingCoordinator::activityID(workspace))
                return a;
        }
        return std::nullopt;
    }
};

} // namespace sourceprocessingtest

// Each test builds its own objects, so no state passes between them. The Q_OBJECT class is defined
// in a .cpp file, which is why the generated moc file is included at the end.
class SourceProcessingCoordinatorTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // An empty batch is not a batch that finished at once: isComplete stays false, no card is
    // stored and the repository isn't called.
    void emptyInputsChangeNothing()
    {
        sourceprocessingtest::Fixture f;
        f.start({});
        QVERIFY(f.coordinator->items().isEmpty());
        QVERIFY(!f.coordinator->isComplete());
        QCOMPARE(f.manager.storedCount(), 0);
        QVERIFY(f.repository.calls.isEmpty());
    }

    // Follows a single forced source from extracting to ready, with the singular wording, the
    // progress going from 0 of 1 to 1 of 1 and the button's handler reaching the navigation
    // callback.
    void oneSourceEndsReady()
    {
        sourceprocessingtest::Fixture f;
        f.start({sourceprocessingtest::input(1)}, std::nullopt, true, true);
        QCOMPARE(f.repository.calls, QStringList{sourceprocessingtest::process(1) + QStringLiteral(" force")});
        QCOMPARE(f.coordinator->workspaceID(), std::optional<QUuid>(sourceprocessingtest::workspace));
        QCOMPARE(f.coordinator->items().size(), 1);
        QCOMPARE(f.coordinator->items()[0].status, SourceProcessingJobItem::Status::extracting);
        auto card = f.card();
        QVERIFY(card);
        QCOMPARE(card->id, QStringLiteral("source-processing.0A0B0C0D-1111-4222-8333-444455556666"));
        QCOMPARE(card->title, QStringLiteral("Parsing source…"));
        QCOMPARE(card->message, QStringLiteral("0 of 1 complete. You can keep working."));
        QCOMPARE(card->progress, std::optional(tovan::BackgroundActivityProgress(0, 1)));
        QVERIFY(card->isPresented);

        QVERIFY(f.repository.release(sourceprocessingtest::process(1) + QStringLiteral(" force")));
        QTRY_VERIFY(f.coordinator->isComplete());
        QCOMPARE(f.coordinator->items()[0].status, SourceProcessingJobItem::Status::ready);
        // Read again because the earlier value is a snapshot from before the release.
        card = f.card();
        QCOMPARE(card->state, BackgroundActivityState::success);
        QCOMPARE(card->title, QStringLiteral("Source ready"));
        QCOMPARE(card->message, QStringLiteral("Your learning map is ready."));
        QCOMPARE(card->progress, std::optional(tovan::BackgroundActivityProgress(1, 1)));
        QVERIFY(card->action);
        QCOMPARE(card->action->label, QStringLiteral("Take me to sources"));
        QCOMPARE(card->action->accessibilityLabel, QStringLiteral("Open sources for this processing activity"));
        card->action->handler();
        QCOMPARE(f.navigations, 1);
        // On-complete ran once, while the card was still in progress.
        QCOMPARE(f.completions, 1);
        QCOMPARE(f.seenByOnComplete->state, BackgroundActivityState::inProgress);
    }

    // Releases the sources as 3, 2, 1 to show that each result lands on its own item as it
    // arrives, while the items stay in input order.
    void resultsApplyInCompletionOrder()
    {
        sourceprocessingtest::Fixture f;
        f.start({sourceprocessingtest::input(1), sourceprocessingtest::input(2), sourceprocessingtest::input(3)});
        // All at once, in input order.
        QCOMPARE(f.repository.calls, (QStringList{sourceprocessingtest::process(1), sourceprocessingtest::process(2),
                                                  sourceprocessingtest::process(3)}));
        QCOMPARE(f.card()->title, QStringLiteral("Parsing 3 sources…"));
        QVERIFY(f.repository.release(sourceprocessingtest::process(3)));
        QTRY_COMPARE(f.coordinator->items()[2].status, SourceProcessingJobItem::Status::ready);
        QCOMPARE(f.coordinator->items()[0].status, SourceProcessingJobItem::Status::extracting);
        QCOMPARE(f.card()->message, QStringLiteral("1 of 3 complete. You can keep working."));
        QCOMPARE(f.card()->progress, std::optional(tovan::BackgroundActivityProgress(1, 3)));
        // A failed source counts as complete too: one ready and one failed give "2 of 3 complete",
        // and the batch goes on with the source still held.
        QVERIFY(f.repository.release(sourceprocessingtest::process(2), sourceprocessingtest::failure("E")));
        QTRY_COMPARE(f.coordinator->items()[1].status, SourceProcessingJobItem::Status::error);
        QCOMPARE(f.coordinator->items()[1].error, std::optional<QString>(QStringLiteral("E")));
        QCOMPARE(f.card()->message, QStringLiteral("2 of 3 complete. You can keep working."));
        QVERIFY(!f.coordinator->isComplete());
        QVERIFY(f.repository.release(sourceprocessingtest::process(1)));
        QTRY_VERIFY(f.coordinator->isComplete());
        QCOMPARE(f.card()->state, BackgroundActivityState::partialSuccess);
        QCOMPARE(f.card()->title, QStringLiteral("2 of 3 sources ready"));
        QCOMPARE(f.card()->message, QStringLiteral("Source 2: E"));
    }

    // The state depends on how many sources are ready: all gives success, none gives failure, a
    // mix gives partialSuccess. The message names the first failed source and counts the others,
    // so three failures read "Source 1: error 1" plus 3 - 1 = 2 more. Titles differ between a
    // batch of one and a larger one.
    void outcomes_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("failing");
        QTest::addColumn<BackgroundActivityState>("state");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("two ready") << 2 << QList<int>{} << BackgroundActivityState::success
                                   << QStringLiteral("Sources ready") << QStringLiteral("Your learning map is ready.");
        QTest::newRow("the only one fails") << 1 << QList<int>{1} << BackgroundActivityState::failure
                                            << QStringLiteral("Source parsing failed")
                                            << QStringLiteral("Source 1: error 1");
        QTest::newRow("all three fail") << 3 << QList<int>{1, 2, 3} << BackgroundActivityState::failure
                                        << QStringLiteral("Sources couldn’t be parsed")
                                        << QStringLiteral("Source 1: error 1 · 2 more failed.");
        QTest::newRow("two of three fail") << 3 << QList<int>{2, 3} << BackgroundActivityState::partialSuccess
                                           << QStringLiteral("1 of 3 sources ready")
                                           << QStringLiteral("Source 2: error 2 · 1 more failed.");
    }
    void outcomes()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, failing);
        QFETCH(BackgroundActivityState, state);
        QFETCH(QString, title);
        QFETCH(QString, message);
        sourceprocessingtest::Fixture f;
        QList<SourceProcessingInput> inputs;
        for (int i = 1; i <= count; ++i)
            inputs.append(sourceprocessingtest::input(i));
        f.start(inputs);
        // Released from last to first so that input order and release order differ. With 2 and 3
        // failing, 3 is released first, yet the message must name Source 2, the earliest failure
        // in the input. A null exception pointer means success.
        for (int i = count; i >= 1; --i) {
            QVERIFY(f.repository.release(sourceprocessingtest::process(i),
                                         failing.contains(i) ? sourceprocessingtest::failure(QStringLiteral("error %1").arg(i))
                                                             : nullptr));
        }
        QTRY_VERIFY(f.coordinator->isComplete());
        QCOMPARE(f.card()->state, state);
        QCOMPARE(f.card()->title, title);
        QCOMPARE(f.card()->message, message);
    }

    // With a notebook given, each source is linked first and processed only after its own link
    // succeeds. A failed link ends that source with an error and doesn't hold up the other one.
    void aFailingLinkSkipsProcessing()
    {
        sourceprocessingtest::Fixture f;
        f.start({sourceprocessingtest::input(1), sourceprocessingtest::input(2)}, sourceprocessingtest::notebook);
        const QString nb = GatedSourceRepository::id(sourceprocessingtest::notebook);
        const QString link1 = QStringLiteral("link ") + GatedSourceRepository::id(sourceprocessingtest::sourceID(1)) + " " + nb;
        const QString link2 = QStringLiteral("link ") + GatedSourceRepository::id(sourceprocessingtest::sourceID(2)) + " " + nb;
        QCOMPARE(f.repository.calls, (QStringList{link1, link2}));
        QVERIFY(f.repository.release(link1, std::make_exception_ptr(tovan::RailwayClientError::invalidResponse())));
        QVERIFY(f.repository.release(link2));
        // Two links plus one processing call. Only source 2 gets that far; the absence of a call
        // for source 1 is checked once the batch is complete, when none can still follow.
        QTRY_COMPARE(f.repository.calls.size(), 3);
        QCOMPARE(f.repository.calls.last(), sourceprocessingtest::process(2));
        QVERIFY(f.repository.release(sourceprocessingtest::process(2)));
        QTRY_VERIFY(f.coordinator->isComplete());
        QCOMPARE(f.coordinator->items()[0].status, SourceProcessingJobItem::Status::error);
        QCOMPARE(f.coordinator->items()[0].error,
                 std::optional<QString>(QStringLiteral("Railway returned an invalid response.")));
        QVERIFY(!f.repository.calls.contains(sourceprocessingtest::process(1)));
        QCOMPARE(f.card()->state, BackgroundActivityState::partialSuccess);
    }

    void withoutNavigationThereIsNoButton()
    {
        sourceprocessingtest::Fixture f;
        f.start({sourceprocessingtest::input(1)}, std::nullopt, false);
        QVERIFY(f.repository.release(sourceprocessingtest::process(1)));
        QTRY_VERIFY(f.coordinator->isComplete());
        // A success without a button is dismissed by the manager once it is finished unpresented;
        // presented, it stays without an action.
        const auto card = f.card();
        // Both outcomes are accepted, a card that is gone and one that stays, as long as no action
        // is offered.
        if (card)
            QVERIFY(!card->action);
    }

    void aDismissedCardIsNotRevived()
    {
        sourceprocessingtest::Fixture f;
        f.start({sourceprocessingtest::input(1), sourceprocessingtest::input(2)});
        // Dismissing the card doesn't cancel the work: both sources still run to their end and are
        // counted, but neither the progress updates nor the final result may bring the card back.
        f.manager.dismiss(*f.coordinator->activityHandle());
        QVERIFY(!f.card());
        QVERIFY(f.repository.release(sourceprocessingtest::process(1)));
        QVERIFY(f.repository.release(sourceprocessingtest::process(2), sourceprocessingtest::failure("x")));
        QTRY_VERIFY(f.coordinator->isComplete());
        QVERIFY(!f.card());
        QCOMPARE(f.coordinator->readyCount(), 1);
        QCOMPARE(f.coordinator->failedCount(), 1);
    }

    // One coordinator runs one batch at a time and queues the next. The second batch makes no
    // repository call until the first has ended.
    void aBatchStartedWhileOneRunsWaitsItsTurn()
    {
        sourceprocessingtest::Fixture f;
        f.start({sourceprocessingtest::input(1)});
        // Copied before the second batch begins, since the coordinator's handle is replaced then
        // and the old generation is needed for the comparison.
        const auto first = *f.coordinator->activityHandle();
        f.start({sourceprocessingtest::input(2), sourceprocessingtest::input(3)});
        // The running batch, its items and its card are untouched.
        QCOMPARE(f.coordinator->queuedBatchCount(), 1);
        QCOMPARE(f.coordinator->items().size(), 1);
        QCOMPARE(f.card()->title, QStringLiteral("Parsing source…"));
        QCOMPARE(f.repository.calls.size(), 1);
        QVERIFY(f.repository.release(sourceprocessingtest::process(1)));
        // Then the queued batch starts under the same id, replacing the finished card.
        QTRY_COMPARE(f.repository.calls.size(), 3);
        QCOMPARE(f.coordinator->queuedBatchCount(), 0);
        // Completion belongs to the current batch, so it is false again once the queued one has
        // started. This also makes the later wait for isComplete a wait for the second batch.
        QVERIFY(!f.coordinator->isComplete());
        QCOMPARE(f.coordinator->items().size(), 2);
        QCOMPARE(f.card()->title, QStringLiteral("Parsing 2 sources…"));
        QCOMPARE(f.coordinator->activityHandle()->id, first.id);
        // Both cards share the workspace's id, so the higher generation is what tells the new card
        // from the old one.
        QVERIFY(f.coordinator->activityHandle()->generation > first.generation);
        QVERIFY(f.repository.release(sourceprocessingtest::process(2)));
        QVERIFY(f.repository.release(sourceprocessingtest::process(3)));
        QTRY_VERIFY(f.coordinator->isComplete());
        // On-complete ran once for each batch, not once for the whole queue.
        QCOMPARE(f.completions, 2);
        QCOMPARE(f.card()->title, QStringLiteral("Sources ready"));
    }

    // Duplicates are recognised by id, not by title, and the first entry wins: three inputs give
    // two items and two calls, and source 1 keeps the title "Source 1".
    void anIdGivenTwiceIsProcessedOnce()
    {
        sourceprocessingtest::Fixture f;
        auto again = sourceprocessingtest::input(1);
        again.title = QStringLiteral("Another title");
        f.start({sourceprocessingtest::input(1), sourceprocessingtest::input(2), again});
        QCOMPARE(f.coordinator->items().size(), 2);
        QCOMPARE(f.coordinator->items()[0].title, QStringLiteral("Source 1"));
        QCOMPARE(f.repository.calls.size(), 2);
        QVERIFY(f.repository.release(sourceprocessingtest::process(1)));
        QVERIFY(f.repository.release(sourceprocessingtest::process(2)));
        QTRY_VERIFY(f.coordinator->isComplete());
        QCOMPARE(f.card()->title, QStringLiteral("Sources ready"));
    }

    void theTaskKeepsItsCoordinatorAlive()
    {
        sourceprocessingtest::Fixture f;
        f.start({sourceprocessingtest::input(1)});
        std::weak_ptr<SourceProcessingCoordinator> weak = f.coordinator;
        // Drops the fixture's only reference while processing is still held. The weak pointer
        // stays valid only because the running batch owns the coordinator as well.
        f.coordinator.reset();
        QVERIFY(!weak.expired());
        QVERIFY(f.repository.release(sourceprocessingtest::process(1)));
        // The fixture's coordinator pointer is null by now, so the end of the batch is observed
        // through the callback's counter and the card instead.
        QTRY_COMPARE(f.completions, 1);
        QCOMPARE(f.card()->title, QStringLiteral("Source ready"));
    }

    // The window's services can go while the batch's refresh is still on the way; the batch then
    // ends without its card instead of writing to a manager that is gone.
    void aManagerGoneDuringTheRefreshIsLeftAlone()
    {
        GatedSourceRepository repository;
        // Held by a unique_ptr, unlike the fixture's member, so that the callback can destroy it
        // in the middle of the batch.
        auto manager = std::make_unique<tovan::BackgroundActivityManager>(std::nullopt, std::nullopt);
        auto coordinator = std::make_shared<SourceProcessingCoordinator>(manager.get());
        tovan::startSourceProcessing(
            sourceprocessingtest::workspace, {sourceprocessingtest::input(1)}, false, &repository, std::nullopt,
            [&manager]() -> QCoro::Task<void> {
                // Runs after the source has finished but before the card would get its final
                // state, so the coordinator comes back from this callback to find its manager
                // destroyed.
                manager.reset();
                co_return;
            },
            {}, coordinator);
        QVERIFY(repository.release(sourceprocessingtest::process(1)));
        QTRY_VERIFY(coordinator->isComplete());
        QVERIFY(!manager);
        // The coordinator must notice the destruction and report null, not keep the old address.
        // The batch still reaches isComplete without a manager.
        QVERIFY(!coordinator->activityManager());
    }
};

TOVAN_TEST(SourceProcessingCoordinatorTest)
#include "tst_SourceProcessingCoordinator.moc"
