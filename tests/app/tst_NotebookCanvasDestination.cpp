/*
 * Drives the notebook canvas through the real workspace list view, with a fake repository behind
 * it. The rig builds the view, swaps in the fake repository, defaults and manual clock, and hands
 * the bundle over before the window is shown. Tests then wait for the list to load, navigate, and
 * read the canvas back as the current screen. They cover what the canvas is built with, its
 * settings, and the path of an unsent draft from the composer to the account's store or disk and
 * back.
 */
#include "KeptTextsOnDisk.h"
#include "ManualClock.h"
#include "ScreenServicesRig.h"
#include "TestRegistry.h"
#include "WorkspaceFakes.h"

#include "app/DestinationArguments.h"
#include "app/destinations/NotebookCanvasDestination.h"
#include "app/TovanAppearance.h"
#include "app/WorkspaceListModel.h"
#include "app/WorkspaceListView.h"
#include "backend/RailwayClientError.h"
#include "backend/repositories/NotebookCanvasRepository.h"
#include "contracts/canvas/CanvasFollowupBackfillResponse.h"
#include "contracts/canvas/CanvasMutationResponse.h"
#include "contracts/canvas/CanvasPrinciplesResponse.h"
#include "contracts/canvas/CanvasSimplerResponse.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/NotebookCanvasView.h"
#include "canvas/view/composer/NotebookCanvasComposer.h"
#include "foundation/Async.h"
#include "foundation/UnsentTextStore.h"
#include "foundation/UserDefaults.h"

#include <QTest>

using namespace tovan;

namespace notebookcanvasdestinationtest {
using namespace tovan::test;
using D = HomeDestination;

const QUuid wA = *uuid::parse(QString::fromLatin1(kA));
const QUuid notebook = *uuid::parse(QStringLiteral("99999999-0000-4000-8000-000000000009"));
const QUuid question = *uuid::parse(QStringLiteral("77777777-0000-4000-8000-000000000007"));

// Every notebook loads empty; nothing else is asked of it here.
class EmptyNotebookRepository final : public NotebookCanvasRepository {
public:
    // Mutable because the repository's methods are const; it counts fetches over every canvas the
    // rig opens, since they share one repository.
    mutable int snapshots = 0;
    QCoro::Task<NotebookCanvasSnapshot> fetchSnapshot(QUuid canvasID, std::stop_token) const override
    {
        ++snapshots;
        co_await async::sleep(std::chrono::milliseconds(0)); // a reply arrives later, never inside the call
        NotebookCanvasSnapshot snapshot;
        // Echoes the id that was asked for, so a second notebook loads as readily as the first
        // without being set up.
        snapshot.notebook.id = canvasID;
        snapshot.notebook.workspaceId = wA;
        snapshot.notebook.title = QStringLiteral("Optics");
        snapshot.workspace.id = wA;
        snapshot.workspace.name = QStringLiteral("Alpha");
        co_return snapshot;
    }
    QCoro::Task<CanvasPrinciplesResponse> fetchPrinciples(QUuid, bool, std::stop_token) const override
    {
        throw RailwayClientError::invalidResponse();
        // Never reached, but the co_return makes this function a coroutine. The throw is therefore
        // stored in the task and comes out when it is awaited, not at the call itself.
        co_return {};
    }
    RailwayEventStream streamQuestion(const CanvasQuestionCreateRequest&) const override { return ended(); }
    RailwayEventStream streamAnswer(QUuid, bool) const override { return ended(); }
    QCoro::Task<CanvasSimplerResponse> requestSimplerAnswer(QUuid, std::stop_token) const override
    {
        throw RailwayClientError::invalidResponse();
        co_return {};
    }
    QCoro::Task<CanvasFollowupBackfillResponse> generateFollowups(QUuid, std::stop_token) const override
    {
        // Unlike the other requests here that are not the snapshot, this one succeeds, with an
        // empty response.
        co_return CanvasFollowupBackfillResponse{};
    }
    QCoro::Task<CanvasQuestion> updateQuestionText(QUuid, QString, std::stop_token) const override
    {
        throw RailwayClientError::invalidResponse();
        co_return {};
    }
    QCoro::Task<CanvasMutationResponse> saveQuestionPosition(QUuid, std::optional<double>, std::optional<double>,
                                                             std::stop_token) const override
    {
        return refused();
    }
    QCoro::Task<CanvasMutationResponse> setSavedAsFlashcard(QUuid, bool, std::stop_token) const override
    {
        return refused();
    }
    QCoro::Task<CanvasMutationResponse> setSavedAsNote(QUuid, bool, std::stop_token) const override { return refused(); }
    QCoro::Task<CanvasMutationResponse> autoSpace(QUuid, std::stop_token) const override { return refused(); }
    QCoro::Task<CanvasMutationResponse> deleteQuestion(QUuid, CanvasDeleteMode, std::stop_token) const override
    {
        return refused();
    }

private:
    // Common failure for the mutations. The callers are plain functions that pass this task on, so
    // the error surfaces when their caller awaits it.
    static QCoro::Task<CanvasMutationResponse> refused()
    {
        throw RailwayClientError::invalidResponse();
        co_return {};
    }
    RailwayEventStream ended() const
    {
        // The stream is tied to the feed before the feed is failed, so the error reaches the
        // stream that is returned.
        RailwayEventStream stream = RailwayEventStream::fed(m_feed);
        m_feed.fail(std::make_exception_ptr(RailwayClientError::invalidResponse()));
        return stream;
    }
    // Mutable because the const stream methods feed it; both of them use this one member.
    mutable RailwayEventStream::Feed m_feed;
};

SupabaseSession sessionFor(const QUuid& user)
{
    SupabaseSession s;
    s.user.id = user;
    s.user.email = QStringLiteral("ada.lovelace@example.com");
    return s;
}

// The members' order matters: they are destroyed in reverse, so the view goes before the
// repository and screen services it uses. The defaults and clock, which it gets as raw pointers,
// belong to the base and outlive it as well.
struct CanvasRig : NavigatorRig {
    std::shared_ptr<EmptyNotebookRepository> repository = std::make_shared<EmptyNotebookRepository>();
    ScreenServicesRig screens;
    std::unique_ptr<WorkspaceListView> view;
    int signOuts = 0;

    WorkspaceListView& show()
    {
        // Has to run before canvas() or openAndType(), which both dereference the view.
        view = std::make_unique<WorkspaceListView>(services(), sessionFor(kUser));
        DestinationScreenServices whole = screens.services([this] { ++signOuts; });
        // Hands out the same repository each time, so a test can read its count whichever canvas
        // made the request.
        whole.canvas.makeCanvasRepository = [this] { return repository; };
        whole.canvas.defaults = defaults.get();
        whole.canvas.clock = &clock;
        // Given before any navigation, because opening a notebook needs this bundle; the local
        // copy is moved from and not used again.
        view->setScreenServices(std::move(whole));
        view->resize(980, 680);
        view->show();
        return *view;
    }
    // Null when the current screen is something other than a notebook canvas, which the draft test
    // uses to tell where it has landed.
    NotebookCanvasView* canvas() const { return qobject_cast<NotebookCanvasView*>(view->currentScreen()); }
    // Opens the notebook and types `text` into its composer; null when its canvas never loaded.
    QPointer<NotebookCanvasView> openAndType(const QString& text)
    {
        // Callers wait for the workspace list to load before they come here.
        view->navigator()->navigate(HomeDestination::NotebookCanvas{wA, notebook});
        // A QPointer turns null when the canvas is deleted, so the wait below can test it on each
        // pass, and callers can later use it to see that the canvas is gone.
        QPointer<NotebookCanvasView> opened = canvas();
        if (!opened || !QTest::qWaitFor([&] { return opened && opened->content() == NotebookCanvasView::Content::loaded; }, tryPatienceMs))
            return nullptr;
        opened->composer()->card()->textField()->setFocus();
        // Sends a key press and release per character, so the text takes the path of real typing
        // instead of being set on the model.
        QTest::keyClicks(opened->composer()->card()->textField(), text);
        return opened;
    }
};

} // namespace notebookcanvasdestinationtest

class NotebookCanvasDestinationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void eachCanvasDestinationBuildsItsModel_data()
    {
        using namespace notebookcanvasdestinationtest;
        // No row sets both flags; with both false the destination is the plain notebook.
        QTest::addColumn<bool>("withQuestion");
        QTest::addColumn<bool>("withPrinciple");
        QTest::newRow("notebook") << false << false;
        QTest::newRow("question") << true << false;
        QTest::newRow("principle") << false << true;
    }
    void eachCanvasDestinationBuildsItsModel()
    {
        using namespace notebookcanvasdestinationtest;
        QFETCH(bool, withQuestion);
        QFETCH(bool, withPrinciple);
        // The casts give the branches one common type. The same id serves as question or
        // principle, so the checks below show which of the two slots it went into.
        const HomeDestination destination = withQuestion    ? HomeDestination(D::Question{wA, notebook, question})
                                            : withPrinciple ? HomeDestination(D::Principle{wA, notebook, question})
                                                            : HomeDestination(D::NotebookCanvas{wA, notebook});
        CanvasRig rig;
        auto& view = rig.show();
        QTRY_COMPARE(view.content(), WorkspaceListView::Content::loaded);
        view.navigator()->navigate(destination);
        NotebookCanvasView* canvas = rig.canvas();
        QVERIFY(canvas);
        QCOMPARE(canvas->model().notebookID(), notebook);
        // Exactly one of the two initial ids is set for a question or principle route, and neither
        // for the plain notebook.
        QCOMPARE(canvas->model().initialQuestionID(), withQuestion ? std::optional(question) : std::nullopt);
        QCOMPARE(canvas->model().initialPrincipleID(), withPrinciple ? std::optional(question) : std::nullopt);
        QCOMPARE(canvas->accountID(), kUser);
        QCOMPARE(canvas->accountName(), QStringLiteral("ada-lovelace"));
        QCOMPARE(canvas->windowTitle(), QStringLiteral("Notebook"));
        QVERIFY(canvas->canGoBack());
        QVERIFY(!canvas->canGoForward());
        QVERIFY(canvas->hasNotebookQuestionOpener());
        QVERIFY(canvas->detachedSource());
        // The canvas works with the detached source of the view around it, not one of its own.
        QCOMPARE(canvas->detachedSource(), view.detachedSource());
        // The first load ends the route's loading capsule.
        QVERIFY(view.navigator()->loadingToken(destination));
        // The token was still there just above because the fake answers only on a later turn of
        // the event loop. Once that answer is in, the token must go.
        QTRY_COMPARE(canvas->content(), NotebookCanvasView::Content::loaded);
        QTRY_VERIFY(!view.navigator()->loadingToken(destination));
        // One navigation costs one snapshot; a second fetch during the build or load would make
        // this 2.
        QCOMPARE(rig.repository->snapshots, 1);
    }

    void startsWithTheStoredSettingsAndItsInitialState()
    {
        using namespace notebookcanvasdestinationtest;
        CanvasRig rig;
        auto& view = rig.show();
        QTRY_COMPARE(view.content(), WorkspaceListView::Content::loaded);
        view.navigator()->navigate(D::NotebookCanvas{wA, notebook});
        NotebookCanvasView* canvas = rig.canvas();
        QVERIFY(canvas);
        // Nothing has been stored in the rig's defaults by this test yet, so these are the
        // fallback values.
        QCOMPARE(canvas->appearanceRawValue(), QStringLiteral("system"));
        QCOMPARE(canvas->modeRailPlacementRaw(), QStringLiteral("topLeft"));
        QCOMPARE(canvas->viewport(), CanvasViewport{});
        QCOMPARE(canvas->sourcePaneFraction(), 0.53);
        QCOMPARE(canvas->learningPaneFraction(), 0.53);
        QVERIFY(canvas->externalSwitcherUnavailable());
        QVERIFY(canvas->modeSwitcherManuallyDocked());

        rig.defaults->setValue(QStringLiteral("tovan.appearance"), QStringLiteral("dark"));
        rig.defaults->setValue(QStringLiteral("tovan.canvas.modeRail.placement"), QStringLiteral("bottomRight"));
        view.navigator()->navigate(D::Question{wA, notebook, question});
        // Asks the rig for the current screen again, since the pointer taken before the second
        // navigation may no longer be it. The values written in between must show on this screen
        // straight away.
        QCOMPARE(rig.canvas()->appearanceRawValue(), QStringLiteral("dark"));
        QCOMPARE(rig.canvas()->modeRailPlacementRaw(), QStringLiteral("bottomRight"));
    }

    // The toolbar's switch writes the window's setting, and a change made elsewhere reaches it.
    void theAppearanceSwitchWritesTheWindowsSetting()
    {
        using namespace notebookcanvasdestinationtest;
        // The setting is shared by the whole process, so a value left by another test would change
        // what the toggle does. Clearing it at both ends also covers a run that stopped at a
        // failed check before reaching the last line.
        UserDefaults::standard().remove(appearance::kDefaultsKey);
        CanvasRig rig;
        auto& view = rig.show();
        QTRY_COMPARE(view.content(), WorkspaceListView::Content::loaded);
        view.navigator()->navigate(D::NotebookCanvas{wA, notebook});
        NotebookCanvasView* canvas = rig.canvas();
        QVERIFY(canvas);
        canvas->toggleAppearance();
        // With nothing stored, the toggle leads to dark, and both the shared setting and the
        // canvas must show it.
        QCOMPARE(TovanAppearanceSetting::shared().rawValue(), QStringLiteral("dark"));
        QCOMPARE(canvas->appearanceRawValue(), QStringLiteral("dark"));
        TovanAppearanceSetting::shared().setRawValue(QStringLiteral("system"));
        // Compared at once, with no waiting: the change reaches the open canvas within the call
        // that made it.
        QCOMPARE(canvas->appearanceRawValue(), QStringLiteral("system"));
        UserDefaults::standard().remove(appearance::kDefaultsKey);
    }

    // A draft typed in the composer and left unsent: the notebook left for Home, a workspace
    // section or another notebook keeps it for the account, and the notebook opened again has it
    // back in its composer, once. The other notebook's composer stays empty.
    void theComposersDraftComesBackWhenTheNotebookOpensAgain_data()
    {
        using namespace notebookcanvasdestinationtest;
        QTest::addColumn<QString>("way");
        QTest::newRow("home") << QStringLiteral("home");
        QTest::newRow("a workspace section") << QStringLiteral("section");
        QTest::newRow("another notebook") << QStringLiteral("notebook");
    }
    void theComposersDraftComesBackWhenTheNotebookOpensAgain()
    {
        using namespace notebookcanvasdestinationtest;
        QFETCH(QString, way);
        // Differs from the first notebook only at its end; the fake loads it like any other id.
        const QUuid other = *uuid::parse(QStringLiteral("99999999-0000-4000-8000-00000000000a"));
        // Matters for the section and notebook rows only; the home row goes through goHome()
        // below.
        const HomeDestination away = way == QLatin1String("section")
                                         ? D::workspace(wA, QStringLiteral("Alpha"), WorkspaceSection::quizzes)
                                         : HomeDestination(D::NotebookCanvas{wA, other});
        CanvasRig rig;
        auto& view = rig.show();
        QTRY_COMPARE(view.content(), WorkspaceListView::Content::loaded);
        UnsentTextStore& unsent = *rig.screens.environment->unsentText();
        const QString typed = QStringLiteral("Why does light bend in water?");
        QPointer<NotebookCanvasView> canvas = rig.openAndType(typed);
        QVERIFY(canvas);
        QCOMPARE(canvas->model().composerText(), typed);
        // Right after typing, the store has nothing to hand back. That makes the later check
        // meaningful: leaving the notebook is what puts the draft there.
        QVERIFY(!unsent.holds(kUser));

        if (way == QLatin1String("home"))
            view.navigator()->goHome();
        else
            view.navigator()->navigate(away);
        // Runs pending deleteLater() calls now. The draft is looked for only after the old canvas
        // is gone, so it cannot come from a composer that is still alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(canvas.isNull());
        QVERIFY(unsent.holds(kUser));
        // Only the notebook row gets in here; Home and the Quizzes section are not canvases, so
        // the cast gives null.
        if (NotebookCanvasView* elsewhere = rig.canvas())
            QCOMPARE(elsewhere->composer()->card()->textField()->toPlainText(), QString());

        view.navigator()->navigate(D::NotebookCanvas{wA, notebook});
        canvas = rig.canvas();
        QVERIFY(canvas);
        // Checked before the snapshot has arrived: the draft is put back as the canvas is built,
        // not by the load.
        QCOMPARE(canvas->model().composerText(), typed);
        QCOMPARE(canvas->composer()->card()->textField()->toPlainText(), typed);
        // Reopening takes the draft out of the store, so it cannot be handed to a composer a
        // second time.
        QVERIFY(!unsent.holds(kUser));
        QTRY_COMPARE(canvas->content(), NotebookCanvasView::Content::loaded);
        // Repeated after the load, because filling the canvas from the snapshot must not wipe or
        // double the restored text.
        QCOMPARE(canvas->composer()->card()->textField()->toPlainText(), typed);
    }

    // What the learner types into the composer is on disk moments later with the notebook still
    // open, so a kill 3 s after the last keystroke loses none of it; the draft that comes back when
    // the notebook opens again stays on disk while the composer holds it, so a kill after that
    // loses none of it either.
    void theComposersDraftOutlivesAKill()
    {
        using namespace notebookcanvasdestinationtest;
        using namespace std::chrono_literals;
        CanvasRig rig;
        auto& view = rig.show();
        QTRY_COMPARE(view.content(), WorkspaceListView::Content::loaded);
        UnsentTextStore& unsent = *rig.screens.environment->unsentText();
        // The store has to be on the manual clock before the typing starts, or its delay would run
        // in real time and advance() would not move it.
        unsent.setClock(rig.clock);
        // Reads the disk again on each call, so the three checks below see the state of their own
        // moment.
        const auto afterAKill = [&] { return textsAfterAKill(unsent, kUser); };
        const QString typed = QStringLiteral("Why does light bend in water?");
        QPointer<NotebookCanvasView> canvas = rig.openAndType(typed);
        QVERIFY(canvas);
        rig.clock.advance(3s);
        // The notebook has not been left yet, so this copy comes from the typing alone. Exactly
        // one entry is expected, not one for each keystroke.
        QCOMPARE(afterAKill(), QStringList{typed});

        view.navigator()->goHome();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(canvas.isNull());
        view.navigator()->navigate(D::NotebookCanvas{wA, notebook});
        canvas = rig.canvas();
        QVERIFY(canvas);
        QCOMPARE(canvas->model().composerText(), typed);
        QTRY_COMPARE(canvas->content(), NotebookCanvasView::Content::loaded);
        // Taking the draft back into the composer must not remove the disk copy, and leaving and
        // reopening must not add a second one.
        QCOMPARE(afterAKill(), QStringList{typed});

        // Emptying the field is an edit like any other: after another 3 s the disk list is empty
        // too, so a draft the learner deleted does not return.
        canvas->composer()->card()->textField()->clear();
        QCOMPARE(canvas->model().composerText(), QString());
        rig.clock.advance(3s);
        QCOMPARE(afterAKill(), QStringList());
    }
};

TOVAN_TEST(NotebookCanvasDestinationTest)
#include "tst_NotebookCanvasDestination.moc"
