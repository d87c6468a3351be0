/*
 * Runs the complete NotebookCanvasView over a fake repository, a clock moved by hand and a
 * settings file of its own. Showing the view starts its loading and its timed loops, so replies
 * are queued or held beforehand; settle then lets queued work run, and advance moves the clock
 * first. The tests follow the loading, loaded and failed pages, the stored record of collapsed
 * branches and browsed root, and what is laid over or inside the canvas. That record may be
 * written once a load has succeeded and the old state is restored, not before.
 */
#include "AnnouncementLog.h"
#include "CanvasModelFixtures.h"
#include "FocusInSight.h"
#include "FakeCanvasRepository.h"
#include "ManualClock.h"
#include "TestRegistry.h"

#include "canvas/model/MindMapPresentationStore.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/composer/NotebookCanvasComposer.h"
#include "canvas/view/hub/NotebookCanvasHubItem.h"
#include "canvas/view/layer/NotebookCanvasLayer.h"
#include "canvas/view/NotebookCanvasView.h"
#include "foundation/Async.h"
#include "foundation/UserDefaults.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/ProgressPage.h"
#include "ui-kit/FadingPicture.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <chrono>

using namespace tovan;
using namespace std::chrono_literals;

namespace tst_notebookcanvasview {

// Used both for the view's account and for the fixture's own look at the store, so the two read
// and write the same record.
QUuid accountUuid() { return QUuid(QStringLiteral("ABCDEF01-2345-4678-9ABC-DEF012345678")); }

// Narrows Qt's size type to int, because QCOMPARE wants the same type on both sides.
int countOf(const QStringList& calls, const QString& call) { return int(calls.count(call)); }

// A screen over a model fed by the fake repository, with its own clock and defaults.
struct Fixture {
    test::ManualClock clock;
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    std::shared_ptr<test::FakeCanvasRepository> repository = std::make_shared<test::FakeCanvasRepository>();
    // Raised by the view's onReady callback, which comes once for a showing of the view, whether
    // its load succeeded or failed.
    int ready = 0;
    QPointer<NotebookCanvasView> view;
    // These hooks are copied into the setup by make(), so a test has to assign them before it
    // calls make() or show().
    std::function<QWidget*(const NotebookCanvasView::MindMapScreenRequest&)> makeMindMapScreen;
    std::function<void(const QString&, WorkspaceSection)> openWorkspaceSection;
    std::function<QWidget*(std::function<void()>, QWidget*)> makeHeader;

    // The view holds plain pointers to the clock and the defaults, so it is deleted before those
    // members go. A test may delete the view earlier; the pointer is then null and this does
    // nothing.
    ~Fixture() { delete view.data(); }

    // Builds the view without showing it, which leaves it idle: no load begins and no loop runs
    // until it is shown.
    NotebookCanvasView* make()
    {
        NotebookCanvasView::Setup setup;
        setup.repository = repository;
        setup.model = std::make_unique<NotebookCanvasModel>(test::notebookUuid(), std::nullopt, std::nullopt,
                                                            *repository, [] { return test::fixedNow(); });
        setup.accountID = accountUuid();
        setup.accountName = QStringLiteral("ada");
        setup.onReady = [this] { ++ready; };
        setup.clock = &clock;
        setup.defaults = &defaults;
        setup.makeMindMapScreen = makeMindMapScreen;
        setup.openWorkspaceSection = openWorkspaceSection;
        setup.makeHeader = makeHeader;
        view = new NotebookCanvasView(std::move(setup));
        view->resize(1000, 700);
        return view;
    }
    NotebookCanvasView* show()
    {
        make()->show();
        return view;
    }
    MindMapPresentationStore store() const
    {
        // The store wants writable defaults while this method is const. The cast is allowed
        // because the fixtures themselves are not const objects.
        return MindMapPresentationStore::questionCanvas(const_cast<UserDefaults&>(defaults));
    }
    QString key() const { return store().key(accountUuid(), test::notebookUuid()); }
    // Tells whether a record exists at all, which differs from a record that exists and is empty.
    bool written() const { return defaults.contains(key()); }
    // Writes a record past the view, as if left by an earlier visit; a test does this before
    // showing the view, which reads the record on its first successful load.
    void storeRecord(QSet<QUuid> collapsed, std::optional<QUuid> browsed)
    {
        MindMapPresentationState state;
        state.collapsedNodeIDs = std::move(collapsed);
        state.focusedBranchID = browsed;
        store().save(state, accountUuid(), test::notebookUuid());
    }
    MindMapPresentationState stored() const { return store().load(accountUuid(), test::notebookUuid()); }
    // Lets queued replies and wake-ups run.
    static void settle()
    {
        // One event's handling may queue the next, so a single pass would not be enough. The fixed
        // number of passes also means that this returns even when work remains; checks that depend
        // on longer chains use the waiting macros.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
    // Moving the clock wakes what was due, and the settling lets it run, so a test can look at the
    // calls straight afterwards.
    void advance(std::chrono::nanoseconds by)
    {
        clock.advance(by);
        settle();
    }
    int snapshots() const { return countOf(repository->calls, QStringLiteral("snapshot")); }
    // Counts requests to fill in missing follow-ups, which run on a rhythm apart from the snapshot
    // refresh.
    int backfills() const { return countOf(repository->calls, QStringLiteral("followups")); }
};

NotebookCanvasSnapshot threeRoots()
{
    // Questions 1, 2 and 3 are roots and question 4 is a child of 1, so there are three roots
    // among four questions.
    return test::makeSnapshot({test::makeQuestion(1), test::makeQuestion(2), test::makeQuestion(3),
                               test::makeQuestion(4, CanvasAnswerStatus::ready, 1)});
}

// A reply saying how many answers are still outstanding; that number decides how soon the next
// request comes.
CanvasFollowupBackfillResponse waiting(qint64 remaining)
{
    CanvasFollowupBackfillResponse reply;
    reply.remaining = remaining;
    return reply;
}

} // namespace tst_notebookcanvasview

class NotebookCanvasViewTest : public QObject {
    Q_OBJECT
private slots:
    // Reduced motion makes changes take effect at once. A test about animation sets its own
    // override, and cleanup releases the shared preference whatever the outcome.
    void init() { TovanMotionPreference::shared().setOverride(true); }
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    void loadingThenLoaded()
    {
        using namespace tst_notebookcanvasview;
        Fixture f;
        // Keeps the first load open so that the loading page can be examined for as long as
        // needed.
        auto held = f.repository->snapshots.hold();
        f.repository->followups.setFallback(waiting(0));
        NotebookCanvasView* view = f.show();
        QCOMPARE(view->windowTitle(), QStringLiteral("Notebook"));
        Fixture::settle();
        QCOMPARE(view->content(), NotebookCanvasView::Content::loading);
        QVERIFY(view->loadingPage()->isVisible());
        QStringList texts;
        // Searches all labels on the page, so the words are checked without tying the test to the
        // page's layout.
        for (QLabel* label : view->loadingPage()->findChildren<QLabel*>())
            texts.append(label->text());
        QVERIFY2(texts.contains(QStringLiteral("Opening notebook…")), qPrintable(texts.join(u'|')));
        // Readiness is not announced while the load is open; it follows once the notebook stands.
        QCOMPARE(f.ready, 0);

        held.resolve(threeRoots());
        QTRY_COMPARE(view->content(), NotebookCanvasView::Content::loaded);
        QTRY_COMPARE(f.ready, 1);
        QVERIFY(view->loadedPage()->isVisible());
        QVERIFY(view->composer()->isVisible());
        QVERIFY(view->presentationRestored());
        // Restoring reconciles, and reconciling writes.
        QVERIFY(f.written());
        // With nothing stored before, the written record equals a default state. It is the check
        // above that shows it exists.
        QCOMPARE(f.stored(), MindMapPresentationState{});
    }

    // Until the notebook stands the window's header is over the page, on failure too; a silent
    // service brings word that Tovan still waits, and Try Again asks again. The newest load decides:
    // the first one, ending late in failure, leaves the loaded canvas alone.
    void theWindowHeaderAndWordOfASilenceUntilLoaded()
    {
        using namespace tst_notebookcanvasview;
        Fixture f;
        int refreshes = 0;
        // The counter is captured by reference and the refresh callback by value, since the button
        // lives on after this function has returned.
        f.makeHeader = [&refreshes](std::function<void()> refresh, QWidget* parent) -> QWidget* {
            auto* header = new QPushButton(QStringLiteral("header"), parent);
            QObject::connect(header, &QPushButton::clicked, header, [&refreshes, refresh] {
                ++refreshes;
                refresh();
            });
            return header;
        };
        // One reply for the first load and one for Try Again, both left open, so that the second
        // can finish ahead of the first.
        auto first = f.repository->snapshots.hold();
        auto second = f.repository->snapshots.hold();
        f.repository->followups.setFallback(waiting(0));
        NotebookCanvasView* view = f.show();
        Fixture::settle();
        QVERIFY(view->windowHeader() && view->windowHeader()->isVisible());
        // The page's top edge is mapped into the view's coordinates before the comparison, because
        // the geometry of a widget is relative to its own parent.
        QVERIFY(view->windowHeader()->geometry().bottom() < view->loadingPage()->mapTo(view, QPoint(0, 0)).y());
        auto* wait = view->loadingPage()->findChild<ServiceWaitPage*>();
        QVERIFY(wait);
        QVERIFY(!wait->showsStillWaiting());
        // Advancing by exactly the patience is enough to bring the message; nothing has been
        // answered or refused by then.
        f.advance(async::silentServicePatience);
        QVERIFY(wait->showsStillWaiting());
        QVERIFY(wait->tryAgainButton()->isVisible());
        QTest::mouseClick(wait->tryAgainButton(), Qt::LeftButton);
        // Try Again starts a second load while the first is still unanswered.
        QTRY_COMPARE(f.snapshots(), 2);
        // The new attempt starts its own wait, so the word of the silence is taken back.
        QVERIFY(!wait->showsStillWaiting());
        second.resolve(threeRoots());
        QTRY_COMPARE(view->content(), NotebookCanvasView::Content::loaded);
        QVERIFY(!view->windowHeader()->isVisible());
        // The abandoned load ends in a timeout after the newer one has succeeded, and that must
        // not replace the canvas with the failure page.
        first.fail(TransportError(TransportError::Kind::timedOut));
        Fixture::settle();
        QCOMPARE(view->content(), NotebookCanvasView::Content::loaded);

        // A failure shows the header again; its Refresh asks again.
        Fixture failing;
        // Shares the header factory and with it the counter, which is still zero because the first
        // view's header was never clicked.
        failing.makeHeader = f.makeHeader;
        failing.repository->snapshots.pushError(TransportError(TransportError::Kind::cannotConnectToHost));
        failing.repository->followups.setFallback(waiting(0));
        NotebookCanvasView* failed = failing.show();
        QTRY_COMPARE(failed->content(), NotebookCanvasView::Content::failed);
        QVERIFY(failed->windowHeader()->isVisible());
        // Queued before the click, as the header's refresh asks for a snapshot at once.
        failing.repository->snapshots.push(threeRoots());
        QTest::mouseClick(qobject_cast<QPushButton*>(failed->windowHeader()), Qt::LeftButton);
        QCOMPARE(refreshes, 1);
        QTRY_COMPARE(failed->content(), NotebookCanvasView::Content::loaded);
    }

    void failedLoadWritesNothing()
    {
        using namespace tst_notebookcanvasview;
        Fixture f;
        // Stored before the view exists, so there is something that a careless write would
        // destroy.
        f.storeRecord({test::uuidN(1)}, test::uuidN(2));
        // The raw bytes are kept, so even a rewrite that differs in form would be noticed.
        const QByteArray before = f.defaults.data(f.key());
        f.repository->snapshots.pushError(TransportError(TransportError::Kind::notConnectedToInternet));
        f.repository->followups.setFallback(waiting(0));
        // Created before the view is shown, so that an announcement made during the load is
        // caught.
        test::AnnouncementLog said;
        NotebookCanvasView* view = f.show();
        QTRY_COMPARE(view->content(), NotebookCanvasView::Content::failed);
        // A failed load also counts as ready: the screen has something to show.
        QTRY_COMPARE(f.ready, 1);
        QCOMPARE(view->failureView()->title(), QStringLiteral("Couldn’t open notebook"));
        QCOMPARE(view->failureView()->symbolName(), QStringLiteral("wifi.exclamationmark"));
        QCOMPARE(view->failureView()->description(), *view->model().failureText());
        QVERIFY(!view->failureView()->description().isEmpty());
        // A screen reader hears why, once.
        QTRY_COMPARE(said.texts().count(QStringLiteral("Couldn’t open notebook. ") + *view->model().failureText()), 1);
        QCOMPARE(view->tryAgainButton()->text(), QStringLiteral("Try Again"));
        QVERIFY(view->tryAgainButton()->isVisible());
        // The stored state is not taken up after a failure, because there are no questions to
        // measure it against.
        QVERIFY(!view->presentationRestored());
        // A collapse while unrestored stores nothing: the record stays as it was.
        view->setCollapsedBranchIDs({test::uuidN(3)});
        view->setBrowsedRootID(std::nullopt);
        QCOMPARE(f.defaults.data(f.key()), before);
    }

    // A notebook that no longer exists (a saved place or an old link to it) says so alone: no
    // offline symbol, no Try Again that cannot bring it back. Access refused keeps its own symbol.
    void aFailureThatARetryCannotMendOffersNone_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<bool>("tryAgain");
        QTest::newRow("deleted") << "notebook_not_found" << "trash.slash" << false;
        QTest::newRow("not found") << "not_found" << "trash.slash" << false;
        QTest::newRow("service") << "internal_error" << "wifi.exclamationmark" << true;
    }
    // The kind of failure decides the symbol, the wording and whether a retry is offered, all
    // through the error the repository returns.
    void aFailureThatARetryCannotMendOffersNone()
    {
        using namespace tst_notebookcanvasview;
        QFETCH(QString, code);
        QFETCH(QString, symbol);
        QFETCH(bool, tryAgain);
        Fixture f;
        // The same flag marks the error as worth retrying and, at the end, says whether the button
        // should be visible.
        f.repository->snapshots.pushError(RailwayClientError::server(code, QStringLiteral("Gone."), tryAgain));
        f.repository->followups.setFallback(waiting(0));
        NotebookCanvasView* view = f.show();
        QTRY_COMPARE(view->content(), NotebookCanvasView::Content::failed);
        QCOMPARE(view->failureView()->title(), QStringLiteral("Couldn’t open notebook"));
        QCOMPARE(view->failureView()->symbolName(), symbol);
        QCOMPARE(view->failureView()->description(), *view->model().failureText());
        // For a notebook that is gone the service's own message, "Gone.", is replaced by fixed
        // wording.
        if (!tryAgain)
            QCOMPARE(view->failureView()->description(),
                     QStringLiteral("No longer available. This Notebook was deleted or is no longer available."));
        QCOMPARE(view->tryAgainButton()->isVisible(), tryAgain);
    }

    void tryAgainRestoresWithoutReadyAgain()
    {
        using namespace tst_notebookcanvasview;
        Fixture f;
        // Branch 1 is collapsed and root 2 is browsed; both still exist in the snapshot that comes
        // later, so both should survive.
        f.storeRecord({test::uuidN(1)}, test::uuidN(2));
        f.repository->snapshots.pushError(TransportError(TransportError::Kind::notConnectedToInternet));
        f.repository->followups.setFallback(waiting(0));
        NotebookCanvasView* view = f.show();
        QTRY_COMPARE(view->content(), NotebookCanvasView::Content::failed);
        QTRY_COMPARE(f.ready, 1);

        // A successful retry is the first moment at which the record can be restored, so the
        // failure before it must have left it intact.
        f.repository->snapshots.push(threeRoots());
        QTest::mouseClick(view->tryAgainButton(), Qt::LeftButton);
        QTRY_COMPARE(view->content(), NotebookCanvasView::Content::loaded);
        QTRY_VERIFY(view->presentationRestored());
        QCOMPARE(view->collapsedBranchIDs(), QSet<QUuid>{test::uuidN(1)});
        QCOMPARE(view->browsedRootID(), std::optional(test::uuidN(2)));
        Fixture::settle();
        // Ready was announced with the failure, and the later success within the same showing must
        // not announce it again.
        QCOMPARE(f.ready, 1);
    }

    // Try Again pressed by keyboard: its page stands while the notebook is asked for again, so the
    // keyboard never passes the header or the loading page on the way; refused again, it is told
    // again and the keyboard is still on Try Again.
    void tryAgainKeepsTheKeyboardOnIt()
    {
        using namespace tst_notebookcanvasview;
        Fixture f;
        // Gives the window another button that could receive the keyboard, so focus that slips off
        // Try Again has somewhere to go and is noticed.
        f.makeHeader = [](std::function<void()>, QWidget* parent) -> QWidget* {
            return new QPushButton(QStringLiteral("Go to Home"), parent);
        };
        f.repository->snapshots.pushError(TransportError(TransportError::Kind::notConnectedToInternet));
        f.repository->followups.setFallback(waiting(0));
        test::AnnouncementLog said;
        NotebookCanvasView* view = f.show();
        view->activateWindow();
        // Keyboard focus is real only in an active window, so the test waits for that before
        // giving it.
        QVERIFY(QTest::qWaitForWindowActive(view));
        QTRY_COMPARE(view->content(), NotebookCanvasView::Content::failed);
        const QString told = QStringLiteral("Couldn’t open notebook. ") + *view->model().failureText();
        QTRY_COMPARE(said.texts().count(told), 1);
        KeyboardFocusRing::giveKeyboardFocus(view->tryAgainButton());
        // Collects each change of focus from here on. Checking the final holder alone would miss
        // focus that left the button and came back.
        QList<QWidget*> focused;
        QObject listening; // goes before the list it fills
        QObject::connect(qApp, &QApplication::focusChanged, &listening, [&](QWidget*, QWidget* now) { focused << now; });

        // Holding the second load open allows a look at the page in the middle of the retry.
        auto held = f.repository->snapshots.hold();
        QTest::keyClick(view->tryAgainButton(), Qt::Key_Return);
        QTRY_COMPARE(f.snapshots(), 2);
        Fixture::settle();
        QVERIFY(view->tryAgainButton()->hasFocus());
        held.fail(TransportError(TransportError::Kind::notConnectedToInternet));
        // The same sentence is announced a second time, even though the failure is the one already
        // on show.
        QTRY_COMPARE(said.texts().count(told), 2);
        QCOMPARE(view->content(), NotebookCanvasView::Content::failed);
        // The helper answers with a description of what is wrong, and an empty text means that
        // nothing is; the text then serves as the failure message.
        const QString fault = test::focusInSightFault(view->tryAgainButton());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // An empty list means that focus never moved between the key press and the second refusal.
        QCOMPARE(focused, QList<QWidget*>{});

        f.repository->snapshots.push(threeRoots());
        QTest::keyClick(view->tryAgainButton(), Qt::Key_Return);
        QTRY_COMPARE(view->content(), NotebookCanvasView::Content::loaded);
    }

    void nothingWrittenWhileLoading()
    {
        using namespace tst_notebookcanvasview;
        Fixture f;
        auto held = f.repository->snapshots.hold();
        f.repository->followups.setFallback(waiting(0));
        NotebookCanvasView* view = f.show();
        Fixture::settle();
        // Changes made before the restore count as provisional: they take effect in the view but
        // are neither stored nor kept.
        view->setCollapsedBranchIDs({test::uuidN(1)});
        view->setBrowsedRootID(test::uuidN(1));
        QVERIFY(!f.written());
        // The restore then replaces the unrestored state with the stored (empty) one.
        held.resolve(threeRoots());
        QTRY_VERIFY(view->presentationRestored());
        QVERIFY(view->collapsedBranchIDs().isEmpty());
        QCOMPARE(view->browsedRootID(), std::nullopt);
    }

    void restoreDropsWhatIsGone()
    {
        using namespace tst_notebookcanvasview;
        Fixture f;
        // Question 4 is a child, so it is no root; question 99 does not exist.
        f.storeRecord({test::uuidN(1), test::uuidN(99)}, test::uuidN(4));
        f.repository->snapshots.push(threeRoots());
        f.repository->followups.setFallback(waiting(0));
        NotebookCanvasView* view = f.show();
        QTRY_VERIFY(view->presentationRestored());
        QCOMPARE(view->collapsedBranchIDs(), QSet<QUuid>{test::uuidN(1)});
        QCOMPARE(view->browsedRootID(), std::nullopt);
        // Dropping the stale IDs also writes the result, so the record itself is cleaned and not
        // just the view's copy.
        MindMapPresentationState expected;
        expected.collapsedNodeIDs = {test::uuidN(1)};
        QCOMPARE(f.stored(), expected);
    }

    void changesPersistAndQuestionChangesReconcile()
    {
        using namespace tst_notebookcanvasview;
        Fixture f;
        f.repository->snapshots.push(threeRoots());
        f.repository->followups.setFallback(waiting(0));
        NotebookCanvasView* view = f.show();
        QTRY_VERIFY(view->presentationRestored());
        // The setters store at once: the record is read back below without a turn of the event
        // loop.
        view->setCollapsedBranchIDs({test::uuidN(1), test::uuidN(2)});
        view->setBrowsedRootID(test::uuidN(2));
        MindMapPresentationState expected;
        expected.collapsedNodeIDs = {test::uuidN(1), test::uuidN(2)};
        expected.focusedBranchID = test::uuidN(2);
        QCOMPARE(f.stored(), expected);
        // Question 2 is deleted: its collapse and its browsing go at once.
        view->model().removeQuestion(test::uuidN(2));
        // Collapsing question 1 is unaffected by the removal of 2, so just that entry and the
        // browsed root disappear.
        expected.collapsedNodeIDs = {test::uuidN(1)};
        expected.focusedBranchID.reset();
        QCOMPARE(view->collapsedBranchIDs(), expected.collapsedNodeIDs);
        QCOMPARE(f.stored(), expected);
    }

    void readyOncePerShow()
    {
        using namespace tst_notebookcanvasview;
        Fixture f;
        // A fallback rather than a single reply, since the second showing loads the notebook
        // again.
        f.repository->snapshots.setFallback(threeRoots());
        f.repository->followups.setFallback(waiting(0));
        NotebookCanvasView* view = f.show();
        QTRY_COMPARE(f.ready, 1);
        Fixture::settle();
        QCOMPARE(f.ready, 1);
        view->hide();
        // Hiding ends the running work at once, without waiting for the event loop.
        QVERIFY(!view->isRunning());
        view->show();
        // Showing the view again begins a new round with its own announcement, hence 2; the
        // settling afterwards makes sure it does not become 3.
        QTRY_COMPARE(f.ready, 2);
        Fixture::settle();
        QCOMPARE(f.ready, 2);
    }

    void refreshEvery45SecondsWhileLoaded()
    {
        using namespace tst_notebookcanvasview;
        Fixture f;
        f.repository->snapshots.setFallback(threeRoots());
        f.repository->followups.setFallback(waiting(0));
        NotebookCanvasView* view = f.show();
        QTRY_COMPARE(view->content(), NotebookCanvasView::Content::loaded);
        QCOMPARE(f.snapshots(), 1);
        // Stops one second short of the interval: at 44 s there is still the first load alone, and
        // the next second brings the second.
        f.advance(44s);
        QCOMPARE(f.snapshots(), 1);
        f.advance(1s);
        QTRY_COMPARE(f.snapshots(), 2);
        // A further full interval shows that the refresh repeats. The page stays loaded meanwhile,
        // so a refresh does not fall back to the loading page.
        f.advance(45s);
        QTRY_COMPARE(f.snapshots(), 3);
        QCOMPARE(view->content(), NotebookCanvasView::Content::loaded);
    }

    void refreshIdlesWhileFailed()
    {
        using namespace tst_notebookcanvasview;
        Fixture f;
        f.repository->snapshots.pushError(TransportError(TransportError::Kind::notConnectedToInternet));
        f.repository->followups.setFallback(waiting(0));
        NotebookCanvasView* view = f.show();
        QTRY_COMPARE(view->content(), NotebookCanvasView::Content::failed);
        // Three full intervals pass without another request: after a failure the timer does not
        // retry, and it is left to the user to ask again.
        for (int i = 0; i < 3; ++i)
            f.advance(45s);
        QCOMPARE(f.snapshots(), 1);
    }

    void backfillRhythm_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("remaining");
        QTest::addColumn<int>("nextAfter");
        QTest::newRow("answers still waiting: 10 s") << false << 2 << 10;
        QTest::newRow("none waiting: 45 s") << false << 0 << 45;
        QTest::newRow("a failure counts as none: 45 s") << true << 0 << 45;
    }
    // The first request comes 3 s after showing. The wait for the next depends on the reply: 10 s
    // while answers remain, 45 s when none do or the request failed.
    void backfillRhythm()
    {
        using namespace tst_notebookcanvasview;
        QFETCH(bool, fails);
        QFETCH(int, remaining);
        QFETCH(int, nextAfter);
        Fixture f;
        // The longer rows run to 3 + 45 = 48 s, past the 45 s refresh, so more than one snapshot
        // may be asked for.
        f.repository->snapshots.setFallback(threeRoots());
        // The first request takes this queued reply, and the fallback below answers the second.
        if (fails)
            f.repository->followups.pushError(RailwayClientError::server("x", "y", true));
        else
            f.repository->followups.push(waiting(remaining));
        f.repository->followups.setFallback(waiting(remaining));
        f.show();
        Fixture::settle();
        QCOMPARE(f.backfills(), 0);
        // Nothing at 2 s and one request at 3 s pins down the initial delay from both sides.
        f.advance(2s);
        QCOMPARE(f.backfills(), 0);
        f.advance(1s);
        QTRY_COMPARE(f.backfills(), 1);
        // The same check from both sides for the next wait: with 10 s nothing has happened after
        // 9, and the second request comes with the tenth.
        f.advance(std::chrono::seconds(nextAfter - 1));
        QCOMPARE(f.backfills(), 1);
        f.advance(1s);
        QTRY_COMPARE(f.backfills(), 2);
    }

    void hidingStopsTheLoops()
    {
        using namespace tst_notebookcanvasview;
        Fixture f;
        f.repository->snapshots.setFallback(threeRoots());
        // One answer remains outstanding, so a loop still alive would be asking at its shorter
        // interval.
        f.repository->followups.setFallback(waiting(1));
        NotebookCanvasView* view = f.show();
        QTRY_COMPARE(view->content(), NotebookCanvasView::Content::loaded);
        // Hidden before 3 s have passed on the clock, so not even the first follow-up request is
        // due yet.
        view->hide();
        Fixture::settle();
        // Advances 180 s in all, far beyond the due time of either loop.
        for (int i = 0; i < 4; ++i)
            f.advance(45s);
        QCOMPARE(f.snapshots(), 1);
        QCOMPARE(f.backfills(), 0);
    }

    void closedMidLoadIsLeftAlone()
    {
        using namespace tst_notebookcanvasview;
        Fixture f;
        auto held = f.repository->snapshots.hold();
        f.repository->followups.setFallback(waiting(0));
        f.show();
        Fixture::settle();
        // Destroys the view while its load is open. The repository is shared with the fixture and
        // stays, so the held reply can still be settled afterwards.
        delete f.view.data();
        QVERIFY(f.view.isNull());
        held.resolve(threeRoots());
        Fixture::settle();
        // Long enough for both the 3 s follow-up request and the 45 s refresh, had either loop
        // outlived the view.
        f.advance(60s);
        QCOMPARE(f.ready, 0);
        QVERIFY(!f.written());
        QCOMPARE(f.backfills(), 0);
    }

    void browsingRootsAndTheOverview()
    {
        using namespace tst_notebookcanvasview;
        Fixture f;
        f.repository->snapshots.push(threeRoots());
        f.repository->followups.setFallback(waiting(0));
        NotebookCanvasView* view = f.show();
        QTRY_VERIFY(view->presentationRestored());
        QCOMPARE(view->rootBrowserTitle(), QStringLiteral("Browse roots"));
        QVERIFY(view->rootBrowserEnabled());
        // Opens a card first, so that browsing can be seen to close it.
        view->model().setExpandedQuestionID(test::uuidN(4));
        const QSizeF canvas(1000, 700);
        view->browseNextRoot(canvas);
        const auto arrangement = view->model().arrangement(std::nullopt);
        // The expected root is read from the arrangement, because the order of browsing is that of
        // its roots and not necessarily that of the question numbers.
        const QUuid first = arrangement.roots.first();
        QCOMPARE(view->browsedRootID(), std::optional(first));
        QCOMPARE(view->rootBrowserTitle(), QStringLiteral("Root 1 of 3"));
        QCOMPARE(view->model().expandedQuestionID(), std::nullopt);
        QCOMPARE(view->viewport().zoom, 1.0);
        // Browsing puts the root's centre in the middle of the canvas at full size: half of 1000
        // by 700 is (500, 350).
        QCOMPARE(view->viewport().viewPoint(arrangement.nodes.value(first).center), QPointF(500, 350));
        QCOMPARE(f.stored().focusedBranchID, std::optional(first));

        // The overview ends the browsing and forgets the browsed root in the stored record too.
        view->showNotebookOverview(true, canvas);
        QCOMPARE(view->browsedRootID(), std::nullopt);
        QCOMPARE(view->rootBrowserTitle(), QStringLiteral("Browse roots"));
        // The offset is the middle of the canvas, so the canvas origin lies there whatever the
        // zoom.
        QCOMPARE(view->viewport().offset.x, 500.0);
        QCOMPARE(view->viewport().offset.y, 350.0);
        // The zoom depends on how much has to fit, so the test checks its limits, 0.3 and 0.7,
        // instead of one figure.
        QVERIFY(view->viewport().zoom >= 0.3 && view->viewport().zoom <= 0.7);
        QCOMPARE(f.stored().focusedBranchID, std::nullopt);
    }

    // Browsing the roots and the overview ease over 0.25 s; opening a card over 0.24 s.
    void browsingAndTheOverviewEaseOverAQuarterSecond()
    {
        using namespace tst_notebookcanvasview;
        // Turns reduced motion off, as init has switched it on and no easing would be expected
        // then.
        TovanMotionPreference::shared().setOverride(false);
        Fixture f;
        f.repository->snapshots.push(threeRoots());
        f.repository->followups.setFallback(waiting(0));
        NotebookCanvasView* view = f.show();
        QTRY_VERIFY(view->presentationRestored());
        const QSizeF canvas(1000, 700);
        view->browseNextRoot(canvas);
        QCOMPARE(view->canvasLayer()->viewportAnimationMilliseconds(), 250);
        view->showNotebookOverview(true, canvas);
        QCOMPARE(view->canvasLayer()->viewportAnimationMilliseconds(), 250);
        view->model().setExpandedQuestionID(test::uuidN(4));
        // Opening a card uses its own duration, and the waiting check allows the change to reach
        // the layer later.
        QTRY_COMPARE(view->canvasLayer()->viewportAnimationMilliseconds(), 240);
    }

    void rootBrowserDisabledWithoutRoots()
    {
        using namespace tst_notebookcanvasview;
        Fixture f;
        // A notebook without questions still loads and restores; it merely has nothing to browse.
        f.repository->snapshots.push(test::makeSnapshot({}));
        f.repository->followups.setFallback(waiting(0));
        NotebookCanvasView* view = f.show();
        QTRY_VERIFY(view->presentationRestored());
        QVERIFY(!view->rootBrowserEnabled());
        // Asking for the next root must be harmless here: neither the viewport nor the browsed
        // root may change.
        const CanvasViewport before = view->viewport();
        view->browseNextRoot(QSizeF(1000, 700));
        QCOMPARE(view->viewport(), before);
        QCOMPARE(view->browsedRootID(), std::nullopt);
    }

    void mindMapWaysBack()
    {
        using namespace tst_notebookcanvasview;
        TovanMotionPreference::shared().setOverride(true);
        Fixture f;
        // Keeps the requests by value, so their callbacks can still be called after the screen
        // they were made for has closed.
        QList<NotebookCanvasView::MindMapScreenRequest> requests;
        f.makeMindMapScreen = [&requests](const NotebookCanvasView::MindMapScreenRequest& request) {
            requests.append(request);
            return new QWidget(request.parent);
        };
        QStringList opened;
        f.openWorkspaceSection = [&opened](const QString& name, WorkspaceSection section) {
            opened.append(name + u':' + QString::number(int(section)));
        };
        f.repository->snapshots.push(threeRoots());
        f.repository->followups.setFallback(waiting(0));
        NotebookCanvasView* view = f.show();
        QTRY_COMPARE(view->content(), NotebookCanvasView::Content::loaded);
        NotebookCanvasModel& model = view->model();
        QCOMPARE(view->mindMapOverlay(), nullptr);
        // Raises the map together with two side panels, because the two ways back differ in what
        // they leave open.
        const auto open = [&model] {
            model.setMindMapVisible(true);
            model.setInsightsVisible(true);
            model.setSelectedCompanionSourceID(test::uuidN(400));
        };
        open();
        QCOMPARE(requests.size(), 1);
        // A guarded pointer, so that the deletion of the screen can be observed later.
        QPointer<QWidget> first = view->mindMapOverlay();
        QVERIFY(first && first->isVisible());
        // The map covers the whole view.
        QCOMPARE(first->geometry(), view->rect());
        QCOMPARE(requests.first().accountID, accountUuid());
        QCOMPARE(requests.first().model, &model);

        // Close clears only the flag; the screen goes on the next turn of the loop.
        requests.first().close();
        QVERIFY(!model.mindMapVisible());
        QVERIFY(model.insightsVisible());
        QCOMPARE(model.selectedCompanionSourceID(), std::optional(test::uuidN(400)));
        // The view gives up its overlay at once although the widget itself lives a little longer.
        // This matters because the call to close comes from within that very screen.
        QCOMPARE(view->mindMapOverlay(), nullptr);
        QTRY_VERIFY(!first);

        // A new screen each time; home also closes the side panels.
        open();
        QCOMPARE(requests.size(), 2);
        QVERIFY(view->mindMapOverlay());
        // Home goes further than close: it also clears the insights, the companion source and the
        // citation, leaving the plain canvas.
        requests.last().home();
        QVERIFY(!model.mindMapVisible());
        QVERIFY(!model.insightsVisible());
        QCOMPARE(model.selectedCompanionSourceID(), std::nullopt);
        QCOMPARE(model.selectedCitation(), std::nullopt);

        // The workspace's name, or "Workspace" without a summary.
        requests.last().openWorkspaceSection(WorkspaceSection::quizzes);
        // Repeats the view's choice of name, so the test holds whether or not the sample snapshot
        // brings a workspace.
        const QString name = model.workspace() ? model.workspace()->name : QStringLiteral("Workspace");
        QCOMPARE(opened, QStringList{name + u':' + QString::number(int(WorkspaceSection::quizzes))});
        TovanMotionPreference::shared().setOverride(std::nullopt);
    }

    // The map fades in over the canvas and out again, each a picture fading above it and then gone;
    // under reduce motion it comes and goes at once.
    void mindMapFadesInAndOut_data()
    {
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("motion") << false;
        QTest::newRow("reduce motion") << true;
    }
    void mindMapFadesInAndOut()
    {
        using namespace tst_notebookcanvasview;
        QFETCH(bool, reduceMotion);
        // Replaces the setting made in init for this row, before the view exists.
        TovanMotionPreference::shared().setOverride(reduceMotion);
        Fixture f;
        f.makeMindMapScreen = [](const NotebookCanvasView::MindMapScreenRequest& request) {
            return new QWidget(request.parent);
        };
        f.repository->snapshots.push(threeRoots());
        f.repository->followups.setFallback(waiting(0));
        NotebookCanvasView* view = f.show();
        QTRY_COMPARE(view->content(), NotebookCanvasView::Content::loaded);
        // Looks among the view's direct children, as fading pictures deeper in the canvas are no
        // part of this.
        const auto pictures = [view] { return view->findChildren<FadingPicture*>(Qt::FindDirectChildrenOnly); };

        view->model().setMindMapVisible(true);
        QVERIFY(view->mindMapOverlay());
        // The overlay itself is there at once in both rows; with motion a single picture lies
        // above it for the fade.
        QCOMPARE(pictures().size(), reduceMotion ? 0 : 1);
        if (!reduceMotion) {
            QCOMPARE(pictures().first()->geometry(), view->rect());
            // The picture covers the whole view, so it must let clicks through or the map would be
            // out of reach during the fade.
            QVERIFY(pictures().first()->testAttribute(Qt::WA_TransparentForMouseEvents));
        }
        // Waits until the first picture has gone, so that the count after closing includes just
        // the picture for the way out.
        QTRY_VERIFY(pictures().isEmpty());

        view->model().setMindMapVisible(false);
        QCOMPARE(pictures().size(), reduceMotion ? 0 : 1);
        QTRY_VERIFY(pictures().isEmpty());
        TovanMotionPreference::shared().setOverride(std::nullopt);
    }

    // Without a sheet maker the screen still presents a (blank) sheet, and closing it lowers the flag.
    void sourceUploadSheetClosesAnyWay()
    {
        using namespace tst_notebookcanvasview;
        // This fixture never sets makeSourceUploadSheet, so the view has to supply a sheet by
        // itself.
        Fixture f;
        f.repository->snapshots.push(threeRoots());
        f.repository->followups.setFallback(waiting(0));
        NotebookCanvasView* view = f.show();
        QTRY_COMPARE(view->content(), NotebookCanvasView::Content::loaded);
        QVERIFY(!view->sourceUploadSheet());
        view->setSourceUploadPresented(true);
        QVERIFY(view->sourceUploadSheet());
        QVERIFY(view->sourceUploadSheet()->isVisible());
        view->sourceUploadSheet()->reject();
        QVERIFY(!view->sourceUploadPresented());
        // After closing, the view reports no sheet either, not just a lowered flag.
        QVERIFY(!view->sourceUploadSheet());
    }

    void composerWidensInFullScreen()
    {
        using namespace tst_notebookcanvasview;
        Fixture f;
        f.repository->snapshots.push(threeRoots());
        f.repository->followups.setFallback(waiting(0));
        NotebookCanvasView* view = f.show();
        QTRY_COMPARE(view->content(), NotebookCanvasView::Content::loaded);
        QCOMPARE(view->composer()->metrics().maximumCardWidth, 620.0);
        // The view is its own window here, so its window state alone decides between 620 and 720.
        // The width is checked straight after each change, with no turn of the event loop between.
        view->setWindowState(Qt::WindowFullScreen);
        QCOMPARE(view->composer()->metrics().maximumCardWidth, 720.0);
        view->setWindowState(Qt::WindowNoState);
        QCOMPARE(view->composer()->metrics().maximumCardWidth, 620.0);
    }

    void hubStandsInTheOverviewOfTheLayer()
    {
        using namespace tst_notebookcanvasview;
        Fixture f;
        NotebookCanvasSnapshot snapshot = threeRoots();
        // An unusual title, so that the hub's text can be traced back to this snapshot.
        snapshot.notebook.title = QStringLiteral("Optics");
        f.repository->snapshots.push(snapshot);
        f.repository->followups.setFallback(waiting(0));
        NotebookCanvasView* view = f.show();
        QTRY_COMPARE(view->content(), NotebookCanvasView::Content::loaded);
        QVERIFY(view->canvasLayer()->isVisible());
        // The hub must live in the layer's own scene, at the depth reserved for it, to move and
        // zoom with the cards.
        QCOMPARE(view->hubItem()->scene(), view->canvasLayer()->canvasScene());
        QCOMPARE(view->hubItem()->zValue(), canvasLayerZ::hub);
        QCOMPARE(view->hubItem()->title(), QStringLiteral("Optics"));
        // One curve for each of the three roots; question 4 is a child and gets none.
        QCOMPARE(view->hubItem()->curves().size(), 3);
        QVERIFY(view->hubItem()->isVisible());
        QCOMPARE(view->composer()->metrics().maximumCardWidth, 620.0);
        // In focus the opened card stands alone and the composer takes its width.
        view->model().setExpandedQuestionID(test::uuidN(1));
        QVERIFY(!view->hubItem()->isVisible());
        // The expected width is computed from the layer's viewport, not from the window, with the
        // same layout rule, so the composer and the opened card stay aligned.
        const auto layout = CanvasFocusLayout::forViewportSize(view->layerState().viewportSize());
        QVERIFY(layout.composerWidth > 0);
        QCOMPARE(view->composer()->metrics().maximumCardWidth, layout.composerWidth);
        // Closing the card brings back both the hub and the ordinary width, so focus leaves
        // nothing behind.
        view->model().setExpandedQuestionID(std::nullopt);
        QVERIFY(view->hubItem()->isVisible());
        QCOMPARE(view->composer()->metrics().maximumCardWidth, 620.0);
    }

    void collapsesMadeOnTheLayerAreStored()
    {
        using namespace tst_notebookcanvasview;
        Fixture f;
        f.repository->snapshots.push(threeRoots());
        f.repository->followups.setFallback(waiting(0));
        NotebookCanvasView* view = f.show();
        QTRY_VERIFY(view->presentationRestored());
        // The change is made on the layer's state rather than through the view's setter, and still
        // has to reach the store. The second argument is the state before the toggle: false adds
        // the branch and true takes it away.
        view->layerState().toggleBranchCollapse(test::uuidN(1), false);
        QCOMPARE(f.stored().collapsedNodeIDs, QSet<QUuid>{test::uuidN(1)});
        view->layerState().toggleBranchCollapse(test::uuidN(1), true);
        QCOMPARE(f.stored().collapsedNodeIDs, QSet<QUuid>{});
    }

    void startsWithTheInitialState()
    {
        using namespace tst_notebookcanvasview;
        Fixture f;
        // Made but not shown, since showing would start the load and alter the values checked
        // here.
        NotebookCanvasView* view = f.make();
        QCOMPARE(view->viewport(), CanvasViewport{});
        QVERIFY(!view->viewportInitialized());
        QVERIFY(!view->presentationRestored());
        QCOMPARE(view->sourcePaneFraction(), 0.53);
        QCOMPARE(view->learningPaneFraction(), 0.53);
        QVERIFY(view->externalSwitcherUnavailable());
        QVERIFY(view->modeSwitcherManuallyDocked());
        QVERIFY(!view->compactSwitcherExpanded());
        QVERIFY(!view->canvasSearchVisible());
        QVERIFY(!view->sourceUploadPresented());
        // Nothing runs before it is shown.
        Fixture::settle();
        QCOMPARE(f.snapshots(), 0);
    }
};

TOVAN_TEST(NotebookCanvasViewTest)
#include "tst_NotebookCanvasView.moc"
