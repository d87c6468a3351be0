/*
 * Checks the quizzes tab as a widget: which screen it shows for each phase of the model, what its
 * notice and spinner do, and how it lays out and scrolls. TabRig puts a view over the rig's model,
 * and the tests queue replies in the fake repository, show the view, and let settle() run the
 * pending work before they compare. Held replies keep loading and refreshing on screen long enough
 * to be looked at. Layout checks use exact pixels, so the view gets its size before it is shown.
 */
#include "AnnouncementLog.h"
#include "QuizModelRig.h"
#include "TestRegistry.h"

#include "assessments/view/SavedAssessmentRow.h"
#include "assessments/view/SavedAssessmentsPanel.h"
#include "assessments/view/WorkspaceQuizzesView.h"
#include "backend/RailwayClientError.h"
#include "foundation/TovanError.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/TovanActivitySpinner.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::quizmodel;

namespace workspacequizzesview_test {

const QString kSnapshot = QStringLiteral("snapshot");

// The ids depend on the index alone, so two calls give the same assessments. The deep link test
// uses this: it loads one list and takes its target from another.
QList<SavedAssessment> manyAssessments(int n)
{
    QList<SavedAssessment> list;
    for (int i = 0; i < n; ++i) {
        // The index goes into the first field and the last byte: number 30 starts with cdcd001e
        // and ends in 1e. The 0x4000 and 0x80 give the id the shape of a version 4 UUID.
        SavedAssessment a = quizAssessment(QUuid(0xcdcd0000 + i, 0, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, quint8(i)));
        a.title = QStringLiteral("Quiz %1").arg(i);
        // The counts run 0, 1, 2 and start over, so the rows include assessments never completed.
        a.completedAttemptCount = i % 3;
        list.append(a);
    }
    return list;
}

// This error and the one below both lead to the failure page when nothing is loaded, and to the
// stale notice when a list is already there.
TransportError offline() { return TransportError(TransportError::Kind::notConnectedToInternet); }
RailwayClientError fatal() { return RailwayClientError::server(QStringLiteral("busy"), QStringLiteral("Down"), false); }

struct TabRig : Rig {
    // Created without a parent. The view places it inside itself, and Qt's parent ownership then
    // deletes it together with the view.
    QWidget* header = new QWidget;
    std::unique_ptr<WorkspaceQuizzesView> view;

    explicit TabRig(int width = 1200)
    {
        header->setObjectName(QStringLiteral("testHeader"));
        header->setFixedHeight(40);
        view = std::make_unique<WorkspaceQuizzesView>(header, model.get());
        view->resize(width, 800);
    }
    // The view goes first, while the model it reads still exists in the base Rig, whose members
    // are destroyed after this body has run.
    ~TabRig() { view.reset(); }

    // Showing the view is what starts a first load, so the pending work is run here and a test can
    // compare right after the call.
    void show()
    {
        view->show();
        FakeQuizRepository::settle();
    }
};

class WorkspaceQuizzesViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadsOnceWhenShown()
    {
        TabRig rig;
        // Before it comes on screen the tab waits, and shows the loading screen with the header.
        QCOMPARE(rig.view->screen(), quizzesTab::Screen::loading);
        QVERIFY(rig.view->loadingPage());
        QVERIFY(rig.repository.calls.isEmpty());
        // Holding the reply separates the request from its answer: the call must be recorded while
        // the loading screen still stands.
        rig.repository.answer(kSnapshot, snapshotOf(), true);
        rig.show();
        QCOMPARE(rig.repository.callsOf(kSnapshot).size(), 1);
        QCOMPARE(rig.view->screen(), quizzesTab::Screen::loading);
        // The header sits inside a page, and the page inside the view, hence two steps up.
        QCOMPARE(rig.view->header()->parentWidget()->parentWidget(), rig.view.get());
        QVERIFY(rig.view->header()->isVisible());
        rig.repository.release(kSnapshot);
        QCOMPARE(rig.view->screen(), quizzesTab::Screen::list);
        QVERIFY(rig.view->header()->isVisible());
        // The default snapshot holds two assessments, neither of them completed.
        QCOMPARE(rig.view->heading()->counts(), QStringLiteral("2 saved · 0 completions"));
        // Hidden and shown again, it does not load again.
        rig.view->hide();
        rig.view->show();
        FakeQuizRepository::settle();
        QCOMPARE(rig.repository.callsOf(kSnapshot).size(), 1);
    }

    // With no list to fall back on, a failed load takes over the whole screen below the header.
    void failureWithReturn()
    {
        TabRig rig;
        rig.repository.fail(kSnapshot, fatal());
        rig.show();
        QCOMPARE(rig.view->screen(), quizzesTab::Screen::failure);
        ContentUnavailableView* failure = rig.view->failureView();
        QVERIFY(failure);
        QCOMPARE(failure->title(), QStringLiteral("Couldn’t load assessments"));
        QCOMPARE(failure->symbolName(), QStringLiteral("wifi.exclamationmark"));
        QCOMPARE(failure->description(), rig.model->phase().text);
        QCOMPARE(failure->actionButton()->text(), QStringLiteral("Try Again"));
        QVERIFY(rig.view->header()->isVisible());
        // Return is the default action: it reloads, restoring the route.
        rig.repository.answer(kSnapshot, snapshotOf());
        // The key goes to the failure view itself and not to its button, so this covers the
        // default action and not a click.
        QTest::keyClick(failure, Qt::Key_Return);
        FakeQuizRepository::settle();
        // One call failed on showing and one came from the Return key.
        QCOMPARE(rig.repository.callsOf(kSnapshot).size(), 2);
        QCOMPARE(rig.view->screen(), quizzesTab::Screen::list);
    }

    // A refresh that fails in any way but "gone" or "refused" leaves the list on screen and says
    // what happened in the notice over it.
    void aFailedRefreshKeepsTheListUnderItsNotice_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::newRow("service refused") << std::make_exception_ptr(fatal());
        QTest::newRow("update required") << std::make_exception_ptr(RailwayClientError::upgradeRequired({}, {}));
        QTest::newRow("answer too large")
            << std::make_exception_ptr(TransportError(TransportError::Kind::dataLengthExceedsMaximum));
    }
    void aFailedRefreshKeepsTheListUnderItsNotice()
    {
        QFETCH(std::exception_ptr, error);
        TabRig rig;
        // A list is loaded before the view is shown, and having it is what turns the coming
        // failure into a stale phase instead of the failure page.
        rig.loadWith(snapshotOf());
        rig.show();
        const QString counts = rig.view->heading()->counts();
        rig.repository.scripts[kSnapshot].append({nullptr, error, false});
        // Created after the tab is on screen, so that the exact comparison below covers what the
        // refresh announces.
        test::AnnouncementLog said;
        rig.run(rig.model->load(false));
        QVERIFY(rig.model->phase().is(WorkspaceQuizzesPhase::Case::stale));
        // The notice says itself as it appears.
        QCOMPARE(said.texts(), QStringList{rig.model->phase().text});
        QCOMPARE(rig.view->screen(), quizzesTab::Screen::list);
        QVERIFY(!rig.view->failureView());
        QVERIFY(!rig.view->staleNotice()->isHidden());
        QCOMPARE(rig.view->staleNotice()->message(), rig.model->phase().text);
        QCOMPARE(rig.view->panel()->rows().size(), 2);
        // The heading goes on counting the old list, since the failed refresh brought nothing to
        // replace it.
        QCOMPARE(rig.view->heading()->counts(), counts);
    }

    void staleNoticeWithRetry()
    {
        TabRig rig;
        rig.loadWith(snapshotOf());
        rig.show();
        QVERIFY(rig.view->staleNotice()->isHidden());
        rig.repository.fail(kSnapshot, offline());
        rig.run(rig.model->load(false));
        QVERIFY(rig.model->phase().is(WorkspaceQuizzesPhase::Case::stale));
        QuizzesStaleNotice* notice = rig.view->staleNotice();
        QVERIFY(!notice->isHidden());
        QCOMPARE(notice->message(), rig.model->phase().text);
        QCOMPARE(rig.view->panel()->rows().size(), 2);
        // Retry reloads without putting a saved screen back.
        rig.store.save(recordOf(kQuiz, kAttempt, QuizRestorationState::Route::immediateQuiz));
        // The saved record names a quiz attempt. If Retry restored routes, the model would fetch
        // that attempt and leave the list, which the last two checks rule out.
        rig.repository.answer(kSnapshot, snapshotOf());
        QTest::mouseClick(notice->retryButton(), Qt::LeftButton);
        FakeQuizRepository::settle();
        // The three calls are the rig's own load, the failed refresh and the retry; showing a tab
        // that is already loaded adds none.
        QCOMPARE(rig.repository.callsOf(kSnapshot).size(), 3);
        QVERIFY(notice->isHidden() || rig.view->staleNotice()->isHidden());
        QVERIFY(rig.repository.callsOf(QStringLiteral("fetch")).isEmpty());
        QCOMPARE(rig.model->route(), WorkspaceQuizRoute::list);
    }

    void spinnerPhases()
    {
        TabRig rig;
        rig.loadWith(snapshotOf());
        rig.show();
        QVERIFY(!rig.view->isBusyIndicatorShown());
        rig.repository.answer(kSnapshot, snapshotOf(), true);
        async::detach(rig.model->load(false));
        // The held reply keeps the refresh under way, so its phase and the spinner can be compared
        // before the release.
        FakeQuizRepository::settle();
        QVERIFY(rig.model->phase().is(WorkspaceQuizzesPhase::Case::refreshing));
        QVERIFY(rig.view->isBusyIndicatorShown());
        // It sits in the top-trailing corner, 18 in from both edges.
        QCOMPARE(rig.view->busyIndicator()->geometry().top(), 18);
        // QRect::right() is the last pixel inside the rectangle, so one more has to come off: in a
        // view 1200 wide, a right() of 1181 leaves 1200 - 1181 - 1 = 18.
        QCOMPARE(rig.view->width() - rig.view->busyIndicator()->geometry().right() - 1, 18);
        rig.repository.release(kSnapshot);
        QVERIFY(!rig.view->isBusyIndicatorShown());
        // Opening an assessment shows it too.
        rig.repository.answer(QStringLiteral("start"), sessionOf(kQuiz, kAttempt, QuizDeliveryMode::quiz), true);
        rig.view->panel()->row(kQuiz)->openAssessment();
        FakeQuizRepository::settle();
        QVERIFY(rig.model->phase().is(WorkspaceQuizzesPhase::Case::startingAttempt));
        QVERIFY(rig.view->isBusyIndicatorShown());
        // The start reply was never released, so the waiting call is cancelled before the rig is
        // taken down.
        rig.repository.cancelWaiting();
    }

    void widths_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<int>("padding");
        QTest::addColumn<int>("builder");
        // 1099 and 1100 lie on either side of the switch to two columns. In the compact row the
        // builder's width is not compared, so -1 only fills the column.
        QTest::newRow("1099") << 1099 << true << 32 << -1;
        QTest::newRow("1100") << 1100 << false << 36 << 375;
        // With 48 on both sides, 1504 of the 1600 remain, and 376 is a quarter of that. A quarter
        // would be 257 at 1100 and about 433 at 1830, where 375 and 430 are expected, which fits a
        // width kept between those two.
        QTest::newRow("1600") << 1600 << false << 48 << 376;
        QTest::newRow("1830") << 1830 << false << 48 << 430;
    }
    void widths()
    {
        QFETCH(int, width);
        QFETCH(bool, compact);
        QFETCH(int, padding);
        QFETCH(int, builder);
        TabRig rig(width);
        rig.loadWith(snapshotOf());
        rig.show();
        QCOMPARE(rig.view->isCompactLayout(), compact);
        QCOMPARE(rig.view->columnPadding(), padding);
        QWidget* b = rig.view->builder();
        QWidget* panel = rig.view->panel();
        if (compact) {
            // The builder above the panel.
            QVERIFY(b->geometry().bottom() < panel->geometry().top());
        } else {
            QCOMPARE(b->width(), builder);
            // The gap between the columns is 24, again with one taken off because right() lies
            // inside the builder.
            QCOMPARE(panel->geometry().left() - b->geometry().right() - 1, 24);
            QCOMPARE(panel->geometry().top(), b->geometry().top());
        }
    }

    void headingDropsToAColumn()
    {
        TabRig rig(1600);
        rig.loadWith(snapshotOf());
        rig.show();
        QVERIFY(rig.view->heading()->isRow());
        rig.view->resize(700, 800);
        // The heading may take another turn of the event loop to lay itself out after the resize,
        // so this waits.
        QTRY_VERIFY(!rig.view->heading()->isRow());
        // At a width of 5000 everything fits in a row, so that height serves as the measure for
        // one, and a column has to be taller.
        QVERIFY(rig.view->heading()->height() > rig.view->heading()->heightForWidth(5000));
    }

    void deepLinkCentresTheRow()
    {
        TabRig rig(1200);
        // Forty rows are far more than a view 800 high can show, which leaves room to scroll both
        // ways around row 30.
        rig.loadWith(snapshotOf(manyAssessments(40)));
        rig.show();
        QScrollBar* bar = rig.view->scrollArea()->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        const SavedAssessment target = manyAssessments(40).at(30);
        rig.model->setDeepLinkedAssessmentID(target.id);
        // One turn later, not at once.
        QCOMPARE(bar->value(), 0);
        QTRY_VERIFY(bar->value() > 0);
        SavedAssessmentRow* row = rig.view->panel()->row(target.id);
        // The row's geometry is given in the list's coordinates. Mapped to the viewport, it tells
        // where the row stands after scrolling.
        const QPoint centre = rig.view->panel()->list()->mapTo(rig.view->scrollArea()->viewport(),
                                                               rig.view->panel()->rowGeometry(target.id).center());
        // One pixel is allowed, since halving whole numbers can put either centre off by a part of
        // one.
        QVERIFY(qAbs(centre.y() - rig.view->scrollArea()->viewport()->height() / 2) <= 1);
        QCOMPARE(row->surface(), savedAssessments::RowSurface::deepLinked);
    }

    void deepLinkToAHiddenRowDoesNothing()
    {
        TabRig rig(1200);
        QList<SavedAssessment> list = manyAssessments(30);
        // The practice test comes last, below 30 quizzes. The filter then hides it but leaves the
        // list long enough to scroll, so a bar still at 0 says something.
        list.append(practiceAssessment());
        rig.loadWith(snapshotOf(list));
        rig.show();
        rig.view->panel()->setFilter(SavedAssessmentFilter::quizzes);
        rig.model->setDeepLinkedAssessmentID(kPractice);
        // The scroll to a linked row comes a turn late. Without giving it that turn, the check
        // would pass even if a scroll was on its way.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(rig.view->scrollArea()->verticalScrollBar()->value(), 0);
        // An id that belongs to no assessment at all must be ignored in the same way as a hidden
        // one.
        rig.model->setDeepLinkedAssessmentID(QUuid::createUuid());
        QCoreApplication::processEvents();
        QCOMPARE(rig.view->scrollArea()->verticalScrollBar()->value(), 0);
    }

    void offlineWithNothingCached()
    {
        TabRig rig;
        rig.repository.fail(kSnapshot, offline());
        rig.show();
        QCOMPARE(rig.view->screen(), quizzesTab::Screen::failure);
        // Being offline has a text of its own on the failure page. With a list loaded, the same
        // error gives the stale notice instead.
        QCOMPARE(rig.view->failureView()->description(), QStringLiteral("You’re offline. Reconnect to load this assessment."));
    }
};

TOVAN_TEST(WorkspaceQuizzesViewTest)

} // namespace workspacequizzesview_test

#include "tst_WorkspaceQuizzesView.moc"
