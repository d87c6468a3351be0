/*
 * Drives the workspace review tab against a fake repository and a hand-moved clock, and checks
 * what the tab then shows. A rig wires repository, rating queue, model and view together; a test
 * scripts the repository or the API, acts on the view or the model, and reads the result back from
 * both. Scripts go in before the action that triggers the request, since a "hold" entry parks that
 * request until the test sets the released flag. Positive results are awaited with the QTRY
 * macros, while checks that nothing happened first let the event loop turn once. Tables of data
 * cover the screen choice, the notices, the layout widths and the deck size.
 */
#include "AnnouncementLog.h"
#include "BackendTestSupport.h"
#include "FakeReviewRepository.h"
#include "ReviewSessionRig.h"
#include "TestRegistry.h"
#include "TileColors.h"

#include "review/model/WorkspaceReviewModel.h"
#include "review/view/ReviewPreviewDeck.h"
#include "review/view/ReviewStatisticsPanel.h"
#include "review/view/ReviewStudyPanel.h"
#include "review/view/WorkspaceReviewSessionView.h"
#include "review/view/WorkspaceReviewView.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/NotesMarkdownView.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanTextBlock.h"

#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <chrono>

using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::pendingevents;
using namespace std::chrono_literals;

namespace reviewtabview_tests {

using Case = WorkspaceReviewModel::Phase::Case;

// An empty title keeps the one reviewNotebook gave, such as "Notebook 2". The minute matters to
// the tab: a new title alone starts no load, a new minute does.
WorkspaceNotebook tabNotebook(int n, int updatedMinute = 0, const QString& title = {})
{
    WorkspaceNotebook nb = reviewNotebook(n, updatedMinute);
    if (!title.isEmpty())
        nb.title = title;
    return nb;
}

WorkspaceReviewStats quietWeek()
{
    return quietReviewWeek();
}

// Cards 1 to 3 in notebook 1, due; card 4 in notebook 2, due ten minutes after 10:00.
WorkspaceReviewDashboard review()
{
    WorkspaceReviewDashboard d;
    // The last argument counts minutes overdue, so a negative one puts the due time in the future.
    WorkspaceReviewCard later = dueCard(4, 2, -10);
    // Clearing the flag keeps this card out of the due counts but not out of the total, which
    // gives the "3 due · 4 cards" that later tests expect.
    later.isDue = false;
    d.cards = {dueCard(1, 1, 40), dueCard(2, 1, 30), dueCard(3, 1, 20), later};
    d.stats = quietWeek();
    return d;
}

// Used as a regular expression by the failure tests. It has no special characters, so it matches
// as plain text anywhere in the logged message.
const QString loadFailure = QStringLiteral("Could not load workspace review");

// One complete tab with its services. The model's callbacks capture this rig's address, so the rig
// must stay where it was built and outlive the model. Members are destroyed in reverse order, so
// the view goes before the header pointer and the model it uses.
struct TabRig : ReviewRig {
    std::shared_ptr<FakeReviewRepository> repository = std::make_shared<FakeReviewRepository>();
    std::unique_ptr<WorkspaceReviewModel> model;
    // The view takes this label into its own widget tree, where Qt may delete it with its parent.
    // QPointer then turns null instead of dangling.
    QPointer<QLabel> header;
    std::unique_ptr<WorkspaceReviewView> view;
    QList<WorkspaceNotebook> notebooks{tabNotebook(1), tabNotebook(2)};

    explicit TabRig(WorkspaceReviewDashboard dashboard = review())
    {
        // The state is shared with the model's repository, so a test can change the script or the
        // released flag while a fetch is running.
        repository->state->dashboard = std::move(dashboard);
        // The time callback reads the rig's field at each call, so setting now later is seen by
        // the model at once. The clock that fires timers is separate, and moving one does not move
        // the other.
        WorkspaceReviewModel::Services services{repository, queue, coordinator.get(), scheduler,
                                                [this] { return now; }, [] { return QTimeZone::utc(); }, &clock,
                                                [this] { return eventID(nextEventID++); }};
        model = std::make_unique<WorkspaceReviewModel>(workspace(1), account(1), std::move(services));
        header = new QLabel(QStringLiteral("Workspace header"));
        Workspace ws;
        ws.id = workspace(1);
        ws.name = QStringLiteral("Biology 101");
        // The view gets the same clock as the model, so its periodic refresh runs only as far as a
        // test advances it.
        view = std::make_unique<WorkspaceReviewView>(header, model.get(), ws, notebooks, nullptr, &clock);
        // Wide enough for side-by-side columns, which begin at 1100, and for a title row on one
        // line. Layout tests resize from here.
        view->resize(1600, 1000);
    }
    // Takes the view down while the model, the repository and the base rig are all still whole.
    // Resetting is harmless if a test has already dropped the view.
    ~TabRig() { view.reset(); }
    // Shows the tab and waits for its first load to end.
    bool showLoaded()
    {
        view->show();
        // Only these two phases count as success. A failed load keeps waiting until qWaitFor times
        // out and returns false, which is why callers wrap this in QVERIFY.
        return QTest::qWaitFor([this] { return model->phase().kind == Case::loaded || model->phase().kind == Case::empty; });
    }
    // Runs the event loop for a millisecond so that queued work and layout passes can happen. Use
    // it before asserting that something did not happen; use QTRY to wait for something that must.
    void settle() { QTest::qWait(1); }
    int fetches() const { return repository->state->calls; }
    // Writes straight to the queue without telling the model. Call it before the first load, or
    // start a sync afterwards, so that the rating is noticed.
    void enqueueRating(int n, int cardN)
    {
        PendingReviewEvent e = pendingEvent(n, 1, 1, cardN);
        e.canvasID = dueCard(cardN).canvasID;
        e.reviewedAt = now.addSecs(-60);
        // Computed from the rating and time already in the event, so reviewedAt has to be set
        // first. The resulting schedule then agrees with the event that carries it.
        e.scheduleAfter = ReviewScheduler().schedule(dueCard(cardN).schedule, e.rating, e.reviewedAt);
        queue->enqueue(e);
    }
};

// A null widget gives false, so a header that has been deleted fails the check rather than
// crashing it. The ancestor must not be null.
bool isInside(const QWidget* ancestor, const QWidget* widget)
{
    return widget && ancestor->isAncestorOf(widget);
}

} // namespace reviewtabview_tests

using namespace reviewtabview_tests;

// Qt Test runs each private slot as a test, and a slot ending in _data supplies rows to the one
// with the same name. Tests that need a tab build their own rig, so model and queue state do not
// carry over.
class WorkspaceReviewViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows pin three rules. The session screen needs both a session phase and a session
    // object; cards on hand beat the loading and failure screens; the remaining combinations fall
    // back to the loaded screen.
    void screenTable_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("session");
        QTest::addColumn<bool>("cards");
        QTest::addColumn<int>("screen");
        using S = WorkspaceReviewView::Screen;
        // Both enums travel as int. QFETCH must name the same type as the column, so the test
        // casts them back.
        const auto row = [](const char* name, Case phase, bool session, bool cards, S screen) {
            QTest::newRow(name) << int(phase) << session << cards << int(screen);
        };
        row("idle, no cards", Case::idle, false, false, S::loading);
        row("loading, no cards", Case::loading, false, false, S::loading);
        row("loading with cards", Case::loading, false, true, S::loaded);
        row("failed, no cards", Case::failed, false, false, S::failure);
        row("failed with cards", Case::failed, false, true, S::loaded);
        row("empty", Case::empty, false, false, S::loaded);
        row("refreshing, no cards", Case::refreshing, false, false, S::loaded);
        row("syncing with cards", Case::syncing, false, true, S::loaded);
        row("studySession with session", Case::studySession, true, true, S::session);
        row("completedSession with session", Case::completedSession, true, false, S::session);
        // A session phase can be seen without its session object. The tab then shows the loaded
        // screen, as it would have no session to display.
        row("studySession without session", Case::studySession, false, true, S::loaded);
        row("completedSession without session, no cards", Case::completedSession, false, false, S::loaded);
        // The reverse case: a session object alone does not open the session screen, because the
        // phase decides first.
        row("session open while loaded", Case::loaded, true, true, S::loaded);
    }
    void screenTable()
    {
        QFETCH(int, phase);
        QFETCH(bool, session);
        QFETCH(bool, cards);
        QFETCH(int, screen);
        const auto shown = WorkspaceReviewView::screenFor(WorkspaceReviewModel::Phase::of(Case(phase)), session, cards);
        QCOMPARE(int(shown), screen);
    }

    void freshModelShowsLoadingWithTheHeader()
    {
        TabRig rig;
        // Checked before show(), while the model is still idle, so the loading screen has to be
        // the starting state and not a reaction to the fetch.
        QCOMPARE(rig.view->screen(), WorkspaceReviewView::Screen::loading);
        // Has to be set before show(), which starts the load. Otherwise the fetch could finish
        // before the loading screen is checked.
        rig.repository->state->script = {QStringLiteral("hold")};
        rig.view->show();
        QTRY_COMPARE(rig.model->phase().kind, Case::loading);
        QCOMPARE(rig.view->screen(), WorkspaceReviewView::Screen::loading);
        QVERIFY(rig.header && rig.header->isVisible());
        rig.repository->state->released = true;
        QTRY_COMPARE(rig.view->screen(), WorkspaceReviewView::Screen::loaded);
        // The loaded screen holds the header inside its scroll area, so the same label scrolls
        // with the content.
        QVERIFY(isInside(rig.view->scrollArea(), rig.header));
    }

    void emptyReviewShowsTheEmptyState()
    {
        WorkspaceReviewDashboard none;
        none.stats = quietWeek();
        TabRig rig(none);
        rig.enqueueRating(1, 1); // pending ratings alone make no notice without cards
        QVERIFY(rig.showLoaded());
        QCOMPARE(rig.model->phase().kind, Case::empty);
        QCOMPARE(rig.view->screen(), WorkspaceReviewView::Screen::loaded);
        QVERIFY(rig.view->isEmptyStateShown());
        QCOMPARE(rig.view->emptyState()->title(), QStringLiteral("No flashcards yet"));
        // Passes both when there is no action button and when there is one that is not visible.
        QCOMPARE(rig.view->emptyState()->actionButton() ? rig.view->emptyState()->actionButton()->isVisible() : false,
                 false);
        QCOMPARE(rig.view->countsText(), QStringLiteral("0 due today · 0 cards total"));
        QVERIFY(rig.view->leftColumn()->isHidden() || !rig.view->leftColumn()->isVisible());
        QVERIFY(!rig.view->noticeText());
    }

    void failureWithoutCardsShowsTheFailureView()
    {
        TabRig rig;
        // Must be registered before the message is logged. Qt Test also fails the test if the
        // message never comes, so this checks the logging as well.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(loadFailure));
        rig.repository->state->script = {QStringLiteral("server")};
        // Created before show() so that it is already listening when the failure is announced.
        tovan::test::AnnouncementLog said;
        rig.view->show();
        QTRY_COMPARE(rig.view->screen(), WorkspaceReviewView::Screen::failure);
        // A screen reader hears why, once.
        QTRY_COMPARE(said.texts().count(rig.view->failureView()->toldText()), 1);
        // The phase carries the text, and the view must show it unchanged. The prefix check ties
        // it to the scripted server error.
        const QString message = rig.model->phase().failure;
        QVERIFY2(message.startsWith(QStringLiteral("Service unavailable. ")), qPrintable(message));
        QCOMPARE(rig.view->failureView()->description(), message);
        QCOMPARE(rig.view->failureView()->title(), QStringLiteral("Couldn\u2019t load Review"));
        QVERIFY(isInside(rig.view->failureView()->parentWidget(), rig.header));
        // Return presses Retry: a forced fetch.
        QTest::keyClick(rig.view->failureView(), Qt::Key_Return);
        QTRY_COMPARE(rig.view->screen(), WorkspaceReviewView::Screen::loaded);
        // One failed first load plus one retry makes two.
        QCOMPARE(rig.fetches(), 2);
    }

    void failureWithCardsKeepsThemAndShowsTheBanner()
    {
        TabRig rig;
        QVERIFY(rig.showLoaded());
        QVERIFY(!rig.view->isBannerShown());
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(loadFailure));
        rig.repository->state->script = {QStringLiteral("server")};
        // Retry is static and takes only the model, so it can be called without going through a
        // button.
        WorkspaceReviewView::retry(rig.model.get());
        QTRY_COMPARE(rig.model->phase().kind, Case::failed);
        // The phase is failed, yet the screen stays loaded because cards are on hand. This is the
        // "failed with cards" row of the screen table, seen in a live tab.
        QCOMPARE(rig.view->screen(), WorkspaceReviewView::Screen::loaded);
        QVERIFY(rig.view->isBannerShown());
        QCOMPARE(rig.view->bannerMessage(), rig.model->phase().failure);
        QCOMPARE(rig.view->previewDeck()->cards().size(), 3);
        // The banner's Retry reloads although the notebooks are unchanged.
        const int before = rig.fetches();
        rig.view->bannerRetryButton()->click();
        QTRY_COMPARE(rig.model->phase().kind, Case::loaded);
        QCOMPARE(rig.fetches(), before + 1);
        QVERIFY(!rig.view->isBannerShown());
    }

    void cornerIndicatorWhileRefreshing()
    {
        TabRig rig;
        QVERIFY(rig.showLoaded());
        QVERIFY(!rig.view->isIndicatorShown());
        rig.repository->state->script = {QStringLiteral("hold")};
        WorkspaceReviewView::retry(rig.model.get());
        // A forced reload with cards on hand goes to refreshing, not loading, so the cards stay up
        // and only the small indicator shows the work. Holding the fetch keeps that phase long
        // enough to check.
        QTRY_COMPARE(rig.model->phase().kind, Case::refreshing);
        QVERIFY(rig.view->isIndicatorShown());
        rig.repository->state->released = true;
        QTRY_COMPARE(rig.model->phase().kind, Case::loaded);
        QVERIFY(!rig.view->isIndicatorShown());
    }

    void noticePrecedence_data()
    {
        QTest::addColumn<int>("pending");
        QTest::addColumn<bool>("persistence");
        QTest::addColumn<QString>("notice");
        QTest::newRow("none") << 0 << true << QString();
        QTest::newRow("migration") << 0 << false
                                   << QStringLiteral("Apply the review-scheduling migration to persist FSRS progress.");
        // Both conditions hold in this row, so it is the one that settles the order: the waiting
        // rating hides the migration line.
        QTest::newRow("pending wins") << 1 << false
                                      << QStringLiteral("1 local review safely stored and syncing in the background.");
    }
    void noticePrecedence()
    {
        QFETCH(int, pending);
        QFETCH(bool, persistence);
        QFETCH(QString, notice);
        TabRig rig;
        QVERIFY(rig.showLoaded());
        EffectiveWorkspaceReview effective = rig.model->effective();
        effective.stats.persistenceAvailable = persistence;
        for (int i = 0; i < pending; ++i)
            effective.pendingEvents << pendingEvent(i + 1);
        // Hands the model a changed copy directly, with no fetch. The view is expected to follow
        // at once, so the next line compares without waiting.
        rig.model->setEffective(effective);
        // A missing notice reads as an empty string, which is what the "none" row expects.
        QCOMPARE(rig.view->noticeText().value_or(QString()), notice);
    }

    // Ratings that could not be read are named before the line about those waiting.
    void unreadableRatingsNoticeComesFirst()
    {
        TabRig rig;
        rig.enqueueRating(1, 1);
        // Damages the stored queue after the rating is in it and before the tab loads it. One
        // rating stays readable, so both sentences of the notice apply.
        rig.cutQueueTail();
        // Keeps the readable rating waiting. If it were delivered, the second sentence would have
        // nothing to report.
        rig.api->state->script = {"offline"};
        QVERIFY(rig.showLoaded());
        QCOMPARE(rig.view->noticeText().value_or(QString()),
                 QStringLiteral("Some ratings saved on this computer could not be read. "
                                "1 local review safely stored and syncing in the background."));
    }

    void scopeRowsAndClickUnflips()
    {
        TabRig rig;
        QVERIFY(rig.showLoaded());
        ReviewStudyPanel* study = rig.view->studyPanel();
        const QList<ReviewScopeRow*> rows = study->scopeRows();
        // The first row covers all notebooks and the others follow notebook order, so two
        // notebooks give three rows and rows[2] is notebook 2.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0]->title(), QStringLiteral("All notebooks"));
        QCOMPARE(rows[0]->subtitle(), QStringLiteral("3 due · 4 cards"));
        QCOMPARE(rows[0]->accessibleName(), QStringLiteral("All notebooks, 3 cards due, 4 cards total"));
        QVERIFY(rows[0]->isSelected());
        QCOMPARE(rows[2]->title(), QStringLiteral("Notebook 2"));
        QCOMPARE(rows[2]->badgeText(), QStringLiteral("0"));

        ReviewPreviewCard* card = rig.view->previewDeck()->cards().first();
        // The card is flipped first so that the scope click below has something to undo.
        QTest::mouseClick(card, Qt::LeftButton);
        QVERIFY(card->isFlipped());
        QTest::mouseClick(rows[1], Qt::LeftButton);
        QVERIFY(rig.model->flippedPreviewIDs().isEmpty());
        QCOMPARE(rig.model->selectedCanvasID(), std::optional<QUuid>(id('C', 1)));
        // The rows are fetched again after the click, so the selection is read from what the panel
        // holds now.
        const QList<ReviewScopeRow*> after = study->scopeRows();
        QVERIFY(!after[0]->isSelected());
        QVERIFY(after[1]->isSelected());
        for (ReviewPreviewCard* shown : rig.view->previewDeck()->cards())
            QVERIFY(!shown->isFlipped());
        QCOMPARE(study->estimateLine()->text(), QStringLiteral("About 2 min · from Notebook 1"));
    }

    // The all-notebooks tile and its mark stand out in both schemes: a black tile vanished into
    // the dark panel.
    void allNotebooksTileStandsOut_data()
    {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::newRow("light") << ColorScheme::light;
        QTest::newRow("dark") << ColorScheme::dark;
    }
    void allNotebooksTileStandsOut()
    {
        QFETCH(ColorScheme, scheme);
        TovanPalette::apply(scheme);
        // The palette is shared by the whole process. The guard restores light even when a failed
        // check returns early, and being declared before the rig it runs after the rig is gone.
        const auto light = qScopeGuard([] { TovanPalette::apply(ColorScheme::light); });
        TabRig rig;
        QVERIFY(rig.showLoaded());
        ReviewScopeRow* all = rig.view->studyPanel()->scopeRows().first();
        QWidget* tile = nullptr;
        // The tile is recognised by its 34 by 34 size among the row's direct children. Changing
        // that size means changing this search too.
        for (QWidget* child : all->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->size() == QSize(34, 34))
                tile = child;
        QVERIFY(tile);
        // Colours are sampled from a picture of the row. The tile's geometry is relative to the
        // row, so it locates the tile in that picture.
        const TileColors colors = tileColors(all->grab().toImage(), tile->geometry());
        const double tileRatio = TovanPalette::contrastRatio(colors.fill, colors.behind);
        const double markRatio = TovanPalette::contrastRatio(colors.mark, colors.fill);
        QVERIFY2(tileRatio >= 3, qPrintable(QStringLiteral("tile %1:1").arg(tileRatio, 0, 'f', 2)));
        QVERIFY2(markRatio >= 4.5, qPrintable(QStringLiteral("mark %1:1").arg(markRatio, 0, 'f', 2)));
        // Only light pins the exact fill. In dark the contrast limits decide, leaving the colour
        // itself free.
        if (scheme == ColorScheme::light)
            QCOMPARE(colors.fill, QColor(Qt::black));
    }

    void startDisabledAtZero()
    {
        TabRig rig;
        QVERIFY(rig.showLoaded());
        ReviewStudyPanel* study = rig.view->studyPanel();
        QVERIFY(study->startButton()->isEnabled());
        QCOMPARE(study->startButton()->text(), QStringLiteral("Study 3 cards"));
        QVERIFY(study->nextCardLine()->isHidden());
        // Notebook 2 holds only card 4, which is not due yet, so this scope has a card but nothing
        // to study.
        QTest::mouseClick(study->scopeRows()[2], Qt::LeftButton);
        QVERIFY(!study->startButton()->isEnabled());
        QCOMPARE(study->startButton()->text(), QStringLiteral("Study 0 cards"));
        QCOMPARE(study->titleLine()->text(), QStringLiteral("You\u2019re caught up"));
        QCOMPARE(study->estimateLine()->text(), QStringLiteral("Nothing due · from Notebook 2"));
        QVERIFY(!study->nextCardLine()->isHidden());
        QVERIFY(study->nextCardLine()->text().startsWith(QStringLiteral("Next card ")));
        // A disabled button ignores the click, so no session may appear.
        QTest::mouseClick(study->startButton(), Qt::LeftButton);
        QVERIFY(!rig.model->session());
        QVERIFY(rig.view->previewDeck()->emptyLine()->isVisible());
    }

    void startOpensTheSessionAlone()
    {
        TabRig rig;
        QVERIFY(rig.showLoaded());
        QTest::mouseClick(rig.view->studyPanel()->startButton(), Qt::LeftButton);
        QVERIFY(rig.model->session());
        QCOMPARE(rig.view->screen(), WorkspaceReviewView::Screen::session);
        QVERIFY(rig.view->sessionView());
        // The view must show the model's own session object, not a second one.
        QCOMPARE(rig.view->sessionView()->model(), rig.model->session());
        QVERIFY(!rig.header->isVisible());
    }

    void flipSendsNothing()
    {
        TabRig rig;
        QVERIFY(rig.showLoaded());
        // Counted after the first load, so any later difference would come from the flip.
        const int fetches = rig.fetches();
        ReviewPreviewCard* card = rig.view->previewDeck()->cards()[1];
        QCOMPARE(card->accessibleName(), QStringLiteral("Question: Question 2"));
        QTest::mouseClick(card, Qt::LeftButton);
        QVERIFY(rig.model->flippedPreviewIDs().contains(card->card().id));
        QVERIFY(card->isFlipped());
        // Asks whether the face would be visible if the card were, so the result depends on the
        // flip and not on the windows around it.
        QVERIFY(card->answerFace()->isVisibleTo(card));
        QVERIFY(!card->questionFace()->isVisibleTo(card));
        QCOMPARE(card->sideLabel(true)->text(), QStringLiteral("Answer"));
        QCOMPARE(card->trailingNote(true)->text(), QStringLiteral("question"));
        QCOMPARE(card->answerView()->markdown(), QStringLiteral("Answer **2**"));
        QCOMPARE(card->accessibleName(), QStringLiteral("Answer: Answer **2**"));
        QVERIFY(!rig.view->previewDeck()->cards()[0]->isFlipped());
        // Gives a queued request time to show itself before the next checks look at the API, the
        // stored ratings and the fetch count.
        rig.settle();
        QVERIFY(rig.api->state->sent.isEmpty());
        QVERIFY(rig.storedIDs().isEmpty());
        QCOMPARE(rig.fetches(), fetches);
        QCOMPARE(rig.model->phase().kind, Case::loaded);
        QTest::mouseClick(card, Qt::LeftButton);
        QVERIFY(!card->isFlipped());
    }

    void retryOutlivesTheTab()
    {
        TabRig rig;
        QVERIFY(rig.showLoaded());
        rig.repository->state->script = {QStringLiteral("hold")};
        // No failure has happened, so the banner is hidden, but click() works on a hidden button
        // as long as it is enabled.
        rig.view->bannerRetryButton()->click();
        // The fetch must really be in progress before the tab is destroyed; otherwise the test
        // would not cover a retry that outlives its view.
        QTRY_COMPARE(rig.repository->state->holding, 1);
        rig.view.reset(); // the tab goes while its Retry is fetching
        rig.repository->state->released = true;
        QTRY_COMPARE(rig.model->phase().kind, Case::loaded);
        QCOMPARE(rig.fetches(), 2);
    }

    void hoverIsImmediateUnderReduceMotion()
    {
        // Sets the shared override for this test only. The destructor clears it on early returns
        // too, and it is declared before the rig so the cards live entirely under the setting.
        struct ReduceMotion {
            ReduceMotion() { TovanMotionPreference::shared().setOverride(true); }
            ~ReduceMotion() { TovanMotionPreference::shared().setOverride(std::nullopt); }
        } reduceMotion;
        TabRig rig;
        QVERIFY(rig.showLoaded());
        ReviewPreviewCard* card = rig.view->previewDeck()->cards().first();
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), card->mapToGlobal(QPointF(10, 10)));
        // sendEvent delivers the event before it returns, and the event loop does not run before
        // the check. An animated change would still be short of 1.0.
        QCoreApplication::sendEvent(card, &enter);
        QCOMPARE(card->hoverProgress(), 1.0);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(card, &leave);
        QCOMPARE(card->hoverProgress(), 0.0);
    }

    void reorderLoadsRenameDoesNot()
    {
        TabRig rig;
        QVERIFY(rig.showLoaded());
        rig.view->setNotebooks({tabNotebook(2), tabNotebook(1)});
        // A new order alone makes the model load and take over the list.
        QTRY_COMPARE(rig.model->notebooks().first().id, id('C', 2));
        // Same order and same updated minute, only a new title. No load follows, so the model
        // keeps the old title.
        rig.view->setNotebooks({tabNotebook(2, 0, QStringLiteral("Renamed")), tabNotebook(1)});
        rig.settle();
        QCOMPARE(rig.model->notebooks().first().title, QStringLiteral("Notebook 2"));
        const int fetches = rig.fetches();
        // The minute moves from 0 to 7, which triggers exactly one fetch and brings the new title
        // along.
        rig.view->setNotebooks({tabNotebook(2, 7, QStringLiteral("Renamed")), tabNotebook(1)});
        QTRY_COMPARE(rig.fetches(), fetches + 1);
        QTRY_COMPARE(rig.model->notebooks().first().title, QStringLiteral("Renamed"));
    }

    void refreshLoopOnTheClock()
    {
        TabRig rig;
        QVERIFY(rig.showLoaded());
        QCOMPARE(rig.model->dueCards().size(), 3);
        // Moves only the time of day. Card 4 is due after ten minutes, so twenty is past it, but
        // the due list stays at three until the refresh loop ticks.
        rig.now = rig.now.addSecs(20 * 60); // card 4 comes due on the device
        rig.clock.advance(29s);
        rig.settle();
        QCOMPARE(rig.model->dueCards().size(), 3);
        // Completes 30 seconds, the loop's interval; the 29 before it must not be enough.
        rig.clock.advance(1s);
        QTRY_COMPARE(rig.model->dueCards().size(), 4);
        QCOMPARE(rig.view->countsText(), QStringLiteral("4 due today · 4 cards total"));
        // Still the first load's fetch: the tick works out the due cards locally.
        QCOMPARE(rig.fetches(), 1);

        // During a session the loop keeps ticking but recomputes nothing.
        rig.model->startStudySession();
        QVERIFY(rig.model->session());
        EffectiveWorkspaceReview marked = rig.model->effective();
        // A marker value that a recompute would replace. It surviving another full interval shows
        // that the tick left the figures alone.
        marked.stats.streakDays = 99;
        rig.model->setEffective(marked);
        rig.clock.advance(30s);
        rig.settle();
        QCOMPARE(rig.model->effective().stats.streakDays, 99);
    }

    void hiddenTabStopsTheLoop()
    {
        TabRig rig;
        QVERIFY(rig.showLoaded());
        rig.view->hide();
        rig.now = rig.now.addSecs(20 * 60);
        // Two full intervals. With the loop running, card 4 would have joined the due list.
        rig.clock.advance(60s);
        rig.settle();
        QCOMPARE(rig.model->dueCards().size(), 3);
    }

    void widthLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        QTest::addColumn<int>("inset");
        QTest::addColumn<int>("leftWidth"); // side by side only
        // This row and the next differ by one pixel and fix where the layout switches. In the last
        // two rows the inset stays at 48 while the left column stops at 430.
        QTest::newRow("stacked") << 1099 << false << 32 << 0;
        QTest::newRow("side by side") << 1100 << true << 36 << 375;
        QTest::newRow("wide") << 1600 << true << 48 << 376;
        QTest::newRow("capped") << 2000 << true << 48 << 430;
    }
    void widthLayout()
    {
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        QFETCH(int, inset);
        QFETCH(int, leftWidth);
        TabRig rig;
        QVERIFY(rig.showLoaded());
        rig.view->resize(width, 900);
        rig.settle();
        QCOMPARE(rig.view->bodyLayout().sideBySide, sideBySide);
        QCOMPARE(int(rig.view->bodyLayout().horizontalInset), inset);
        const QRect left = rig.view->leftColumn()->geometry(), right = rig.view->rightColumn()->geometry();
        if (sideBySide) {
            QCOMPARE(left.width(), leftWidth);
            // QRect::right() is the last pixel inside, hence the extra 1. A column at 0 with width
            // 376 has right() 375, so a neighbour at 398 gives 398 - 375 - 1 = 22.
            QCOMPARE(right.left() - left.right() - 1, 22);
            QCOMPARE(left.top(), right.top());
        } else {
            // Stacked columns keep the same gap of 22 vertically, and bottom() needs the same
            // correction.
            QCOMPARE(right.top() - left.bottom() - 1, 22);
            QCOMPARE(left.width(), right.width());
        }
    }

    void titleRowArrangement()
    {
        TabRig rig;
        QVERIFY(rig.showLoaded());
        QVERIFY(rig.view->isTitleRowSingleLine());
        rig.view->resize(600, 900);
        rig.settle();
        QVERIFY(!rig.view->isTitleRowSingleLine());
    }

    void deckShowsTheFirstFourOfTheScope_data()
    {
        QTest::addColumn<int>("due");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("count");
        QTest::newRow("none") << 0 << 0 << QStringLiteral("0 of 0 shown");
        QTest::newRow("three") << 3 << 3 << QStringLiteral("3 of 3 shown");
        QTest::newRow("nine") << 9 << 4 << QStringLiteral("4 of 9 shown");
    }
    void deckShowsTheFirstFourOfTheScope()
    {
        QFETCH(int, due);
        QFETCH(int, shown);
        QFETCH(QString, count);
        WorkspaceReviewDashboard d;
        for (int i = 1; i <= due; ++i)
            d.cards << dueCard(i, 1, 100 - i);
        // One card that is not due. It must not count in the deck, and in the "none" row it keeps
        // the dashboard from being empty, so the deck is tested and not the empty state.
        WorkspaceReviewCard later = dueCard(50, 1, -60);
        later.isDue = false;
        d.cards << later;
        d.stats = quietWeek();
        TabRig rig(d);
        QVERIFY(rig.showLoaded());
        ReviewPreviewDeck* deck = rig.view->previewDeck();
        QCOMPARE(deck->cards().size(), shown);
        QCOMPARE(deck->countLine()->text(), count);
        QCOMPARE(deck->emptyLine()->isVisible(), shown == 0);
        // The shown cards must be the first of the model's scoped list in the same order, so the
        // right number of wrong cards also fails.
        for (int i = 0; i < shown; ++i)
            QCOMPARE(deck->cards()[i]->card().id, rig.model->scopedDueCards()[i].id);
    }

    void cardsShareTheTallestHeight()
    {
        WorkspaceReviewDashboard d = review();
        // Only the second card gets long text, so it alone should set the shared height.
        d.cards[1].answerMarkdown = QStringLiteral("A long answer. ").repeated(60);
        TabRig rig(d);
        QVERIFY(rig.showLoaded());
        rig.settle();
        ReviewPreviewDeck* deck = rig.view->previewDeck();
        const QList<ReviewPreviewCard*> cards = deck->cards();
        QCOMPARE(cards.size(), 3);
        double tallest = 0;
        for (ReviewPreviewCard* card : cards)
            tallest = std::max(tallest, card->naturalHeight(card->width()));
        // Heights are measured at each card's current width and rounded up, so the text is not
        // cut: 211.2 would become 212.
        QCOMPARE(deck->previewCardHeight(), std::ceil(tallest));
        for (ReviewPreviewCard* card : cards)
            QCOMPARE(card->height(), int(deck->previewCardHeight()));
        const double tall = deck->previewCardHeight();
        // Leaving the long card out of the scope shrinks every card to the new tallest.
        EffectiveWorkspaceReview effective = rig.model->effective();
        // Index 1 is the long card. Without the due flag it leaves the deck, and the two short
        // ones remain.
        effective.cards[1].isDue = false;
        rig.model->setEffective(effective);
        rig.settle();
        QVERIFY(deck->previewCardHeight() < tall);
    }

    void statisticsPanel()
    {
        TabRig rig;
        QVERIFY(rig.showLoaded());
        EffectiveWorkspaceReview effective = rig.model->effective();
        // The week starts on Monday, so a Wednesday is index 2. The values add up to 18.
        effective.stats.weeklyReviews = {0, 2, 10, 5, 0, 0, 1};
        // With no retention value the panel shows a dash rather than zero percent. The streak of 1
        // below checks the singular "1 day".
        effective.stats.retentionPercent.reset();
        effective.stats.streakDays = 1;
        rig.model->setEffective(effective);
        ReviewStatisticsPanel* panel = rig.view->statisticsPanel();
        panel->setTodayForTesting([] { return QDate(2026, 3, 11); }); // a Wednesday
        QCOMPARE(panel->todayIndex(), 2);
        QCOMPARE(panel->totalText(), QStringLiteral("18 reviewed"));
        QCOMPARE(panel->figureTexts(), (QStringList{QStringLiteral("\u2014"), QStringLiteral("retention"),
                                                    QStringLiteral("1 day"), QStringLiteral("streak"),
                                                    QStringLiteral("4"), QStringLiteral("cards total")}));
        // Grabbing forces a paint, and the bars are read back from what was painted.
        panel->grab();
        QCOMPARE(panel->paintedBars().size(), 7);
        // The busiest day, 10, gets 32 and the rest are in proportion: 5 gives 16. Two would give
        // 6.4 and one 3.2, but no bar goes below 8, and empty days get 8 as well.
        const QList<double> heights{8, 8, 32, 16, 8, 8, 8};
        for (int i = 0; i < 7; ++i)
            QCOMPARE(panel->paintedBars()[i].height(), heights[i]);
        QVERIFY(panel->isWide());
        panel->resize(763, panel->height());
        QVERIFY(!panel->isWide());
    }

    // With the real model: the tab's first load and the workspace screen's refresh at once.
    void firstLoadAndWorkspaceRefreshMakeOneFetch()
    {
        TabRig rig;
        rig.repository->state->script = {QStringLiteral("hold")};
        rig.view->show();
        // Waits until the tab's own fetch is held, so the second load certainly arrives while the
        // first is running.
        QTRY_COMPARE(rig.repository->state->holding, 1);
        // Shared ownership keeps the flag alive if a callback runs after an early return from the
        // test. Success and failure both set it, and the phase check below tells them apart.
        auto refresh = std::make_shared<bool>(false);
        async::start(rig.model.get(), rig.model->load(rig.notebooks, false), [refresh] { *refresh = true; },
                     [refresh](std::exception_ptr) { *refresh = true; });
        rig.settle();
        rig.repository->state->released = true;
        QTRY_VERIFY(*refresh);
        QCOMPARE(rig.model->phase().kind, Case::loaded);
        QCOMPARE(rig.fetches(), 1);
    }

    void retryDuringASyncWaitsThenFetchesOnce()
    {
        TabRig rig;
        QVERIFY(rig.showLoaded());
        QCOMPARE(rig.fetches(), 1);
        // Queued after the first load, so the sync started below is what sends it.
        rig.enqueueRating(1, 1);
        rig.api->state->script = {QStringLiteral("hold")};
        async::detach(rig.model->syncPendingReviews());
        // Retry must arrive in the middle of the delivery, so the test waits until the API is
        // holding the request.
        QTRY_COMPARE(rig.api->state->holding, 1);
        QCOMPARE(rig.model->phase().kind, Case::syncing);
        WorkspaceReviewView::retry(rig.model.get());
        rig.settle();
        QCOMPARE(rig.fetches(), 1); // waits for the delivery
        rig.api->state->released = true;
        // The delivery refetches once it has sent the rating; Retry's own fetch follows it, once.
        QTRY_COMPARE(rig.fetches(), 3);
        QTRY_COMPARE(rig.model->phase().kind, Case::loaded);
        rig.settle();
        // First load, refetch after delivery and retry make three. Checking again after a turn of
        // the event loop catches a fourth that comes late.
        QCOMPARE(rig.fetches(), 3);
        QCOMPARE(rig.api->state->sent.size(), 1);
    }
};

// The include after this line is needed because a Q_OBJECT class declared in a .cpp gets its
// meta-object code from the generated .moc file.
TOVAN_TEST(WorkspaceReviewViewTest)
#include "tst_WorkspaceReviewView.moc"
