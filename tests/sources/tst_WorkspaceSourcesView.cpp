/*
 * Exercises the sources page over a real model and a scripted repository: its faces, filter chips,
 * search, delete and retry buttons, row cells, paging, colours and hover animation. A case that
 * shows the page scripts the answer first, then acts through the model or through clicks and keys,
 * and reads back texts, geometry or the calls the repository recorded. Loads and repository calls
 * finish later, so their results are awaited with the QTRY macros, while the effect of a change in
 * the model is usually compared at once. Qt Test runs a case once for each row of the function
 * that has its name plus "_data". The colour scheme and the motion preference are shared by the
 * whole process, so the cases that change them restore them through a scope guard.
 */
#include "AnnouncementLog.h"
#include "AnimationDriving.h"
#include "TestRegistry.h"
#include "WorkspaceSourcesTestSupport.h"

#include "sources/view/SourceDetailView.h"
#include "sources/view/WorkspaceSourceDetailPresenter.h"
#include "sources/view/list/SourceDeleteConfirmationView.h"
#include "sources/view/list/SourceStatusBadge.h"
#include "sources/view/list/TonalDestructiveButton.h"
#include "sources/view/list/TriStateCheckbox.h"
#include "sources/view/list/WorkspaceSourcesTable.h"
#include "sources/view/list/WorkspaceSourcesView.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/DestructiveActionMenuButton.h"
#include "ui-kit/DestructiveActionMenuPanel.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/ScrollEdgeFades.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

using tovan::SemanticColor;
using tovan::SourceFilterChip;
using tovan::SourceKind;
using tovan::SourcePageSelectionState;
using tovan::SourceRowSecondaryAction;
using tovan::WorkspaceSourcesTable;
using tovan::WorkspaceSourcesView;

// The data tables carry their columns as QVariant, so the enums used there, such as the two
// statuses and the tint in badge_data, have to be known to Qt's meta-type system.
Q_DECLARE_METATYPE(tovan::SourceIngestionStatus)
Q_DECLARE_METATYPE(tovan::SourceProcessingStage)
Q_DECLARE_METATYPE(tovan::SemanticColor)
Q_DECLARE_METATYPE(WorkspaceSourcesView::Face)

namespace sources_view_tests {

using namespace tovan::test::sourcestable;

// The real screen over the real model on a scripted repository.
struct Screen : SourcesModelRig {
    // Counts the page's requests for an upload; no sheet opens here, the callback only adds one.
    int uploads = 0;
    // As a member of the derived struct the view is destroyed before the rig it inherits from, and
    // so before the model it points to.
    std::unique_ptr<WorkspaceSourcesView> view;

    // Sets the answer before the view appears, because showing the view is what starts the load.
    // It then waits for the snapshot, so a case can read rows and labels straight after the call.
    void show(QList<SourceDirectoryItem> sources)
    {
        repository->directories.answer = snapshot(std::move(sources));
        showAsIs();
        QTRY_VERIFY(model->loadedSnapshot());
    }
    // Neither scripts an answer nor waits for one. Cases use it directly when the answer is held
    // back, when it fails, or when the model is already loaded.
    void showAsIs()
    {
        // The view gets a function that makes the header, not a finished widget. The object name
        // lets a case find the header among the view's children, which also shows that it has been
        // parented there and goes when the view goes.
        view = std::make_unique<WorkspaceSourcesView>(
            [] {
                auto* header = new QLabel(QStringLiteral("Header"));
                header->setObjectName(QStringLiteral("testHeader"));
                return header;
            },
            model.get(), [this] { ++uploads; });
        view->resize(1200, 900);
        view->show();
    }
    // Writes each chip as title, count and a star if it is selected, so one comparison covers
    // order, counts and selection: a selected PDF chip with two sources reads "PDF 2*". The three
    // strings go into a single arg call, which fills all places at once, so a percent sign in a
    // title would not be taken for a place to fill.
    QStringList chipTexts() const
    {
        QStringList texts;
        for (SourceFilterChip* chip : view->chips())
            texts.append(QStringLiteral("%1 %2%3").arg(chip->title(), QString::number(chip->count()),
                                                         chip->isSelected() ? QStringLiteral("*") : QString()));
        return texts;
    }
    // Gives null when no chip has the title. The callers click the result unchecked, so they must
    // ask for a chip that is on show.
    SourceFilterChip* chip(const QString& title) const
    {
        for (SourceFilterChip* chip : view->chips())
            if (chip->title() == title)
                return chip;
        return nullptr;
    }
    // The index counts the rows of the page on show, not those of the whole list. Past the end,
    // value() gives a null pointer instead of failing an assertion.
    tovan::WorkspaceSourceRow* row(int index) const { return view->table()->rows().value(index); }
};

// Sets the upload's status and the processing stage independently, so a case can also build pairs
// that seem at odds, such as a failed upload whose processing is ready.
SourceDirectoryItem staged(int n, SourceIngestionStatus ingestion, SourceProcessingStage stage)
{
    SourceDirectoryItem s = item(n);
    s.ingestion.status = ingestion;
    s.processing.stage = stage;
    return s;
}

} // namespace sources_view_tests

using namespace sources_view_tests;

class WorkspaceSourcesViewTest : public QObject {
    Q_OBJECT
private slots:
    void loadingFaceUntilTheAnswer()
    {
        Screen s;
        // Holding the answer keeps the load open until succeed is called below, so the loading
        // face can be seen without a race. The hold must be in place before the view is shown.
        auto held = s.repository->directories.hold();
        s.showAsIs();
        QCOMPARE(s.view->face(), WorkspaceSourcesView::Face::loading);
        // The header is already there while the list is still on its way.
        QVERIFY(s.view->findChild<QLabel*>(QStringLiteral("testHeader")));
        held->succeed(snapshot(items(2)));
        QTRY_COMPARE(s.view->face(), WorkspaceSourcesView::Face::loadedList);
    }

    void failureFaceRetries()
    {
        Screen s;
        s.repository->directories.failWith(tovan::TransportError(tovan::TransportError::Kind::notConnectedToInternet));
        // The log has to exist before the view is shown, or it could miss the announcement made
        // when the load fails.
        tovan::test::AnnouncementLog said;
        s.showAsIs();
        QTRY_COMPARE(s.view->face(), WorkspaceSourcesView::Face::failure);
        QCOMPARE(s.view->failureView()->title(), QStringLiteral("Couldn\u2019t load sources"));
        QCOMPARE(s.view->failureView()->description(), QStringLiteral("You\u2019re offline. Reconnect to load sources."));
        // A screen reader hears why, once.
        QTRY_COMPARE(said.texts().count(QStringLiteral("Couldn\u2019t load sources. You\u2019re offline. Reconnect to load sources.")), 1);
        // Both the error and the answer are replaced before the button is pressed, so that the
        // retry, unlike the first read, finds one source.
        s.repository->directories.answerError = nullptr;
        s.repository->directories.answer = snapshot(items(1));
        s.view->failureView()->actionButton()->click();
        QTRY_COMPARE(s.view->face(), WorkspaceSourcesView::Face::loadedList);
        // One read failed and one came from the button; the page must not retry by itself in
        // between.
        QCOMPARE(s.repository->directoryCalls.size(), 2);
    }

    void emptyWorkspace()
    {
        Screen s;
        s.show({});
        QCOMPARE(s.view->face(), WorkspaceSourcesView::Face::loadedEmpty);
        QCOMPARE(s.view->countLabel()->text(), QStringLiteral("0 sources in Biology"));
        QVERIFY(s.view->emptyState()->isVisible());
        // Finding the bar by name works for hidden widgets too: in an empty workspace it still
        // exists but is not shown.
        QVERIFY(!s.view->findChild<QWidget*>(QStringLiteral("sourcesFilterBar"))->isVisible());
        auto* empty = s.view->emptyState()->findChild<tovan::ContentUnavailableView*>();
        QCOMPARE(empty->title(), QStringLiteral("No sources yet"));
        empty->actionButton()->click();
        QCOMPARE(s.uploads, 1);
    }

    void countLine_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("line");
        QTest::newRow("one") << 1 << QStringLiteral("1 source in Biology");
        QTest::newRow("two") << 2 << QStringLiteral("2 sources in Biology");
    }
    void countLine()
    {
        QFETCH(int, count);
        Screen s;
        s.show(items(count));
        // The query matches nothing, so this also proves that the line counts the whole workspace
        // and not the matches: with two sources it still reads "2 sources in Biology".
        s.model->setQuery(QStringLiteral("nothing like it"));
        QTEST(s.view->countLabel()->text(), "line");
    }

    void chipsFollowTheKinds()
    {
        Screen s;
        // The type text/html does not settle the kind: the web pages of the overflow case below
        // have the same type. The storage path is what makes this one count as YouTube.
        auto talk = item(4, QStringLiteral("Talk"), QStringLiteral("text/html"));
        talk.storagePath = QStringLiteral("ws/x-youtube-1");
        s.show({item(1), item(2), item(3, QStringLiteral("n.md"), QStringLiteral("text/markdown")), talk});
        // "All" stands first and counts 1 + 2 + 1 = 4. A kind without a source, such as Text, gets
        // no chip.
        QCOMPARE(s.chipTexts(), (QStringList{"All 4*", "Markdown 1", "PDF 2", "YouTube 1"}));
        s.chip(QStringLiteral("PDF"))->click();
        QCOMPARE(s.model->kindFilter(), std::make_optional(SourceKind::pdf));
        QCOMPARE(s.chipTexts(), (QStringList{"All 4", "Markdown 1", "PDF 2*", "YouTube 1"}));
        // A second press on the selected chip is not a toggle: the filter stays on PDF until "All"
        // is pressed.
        s.chip(QStringLiteral("PDF"))->click();
        QCOMPARE(s.model->kindFilter(), std::make_optional(SourceKind::pdf));
        s.chip(QStringLiteral("All"))->click();
        QCOMPARE(s.model->kindFilter(), std::nullopt);
    }

    // All six kinds and a failure to retry: in the small window the chips past the row's end fade
    // out before "Retry failed" (the YouTube chip ran under it), and the wheel brings them in.
    void chipsPastTheEndFadeBeforeTheButtons_data()
    {
        // The same chips have to overflow the narrow window and fit the wide one, so the fade is
        // checked both present and absent.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("overflows");
        QTest::newRow("800") << 800 << true;
        QTest::newRow("1200") << 1200 << false;
    }
    void chipsPastTheEndFadeBeforeTheButtons()
    {
        QFETCH(int, width);
        QFETCH(bool, overflows);
        Screen s;
        // Ten of each kind, as in the seeded workspace: the counts take two digits.
        QList<SourceDirectoryItem> sources{staged(1, SourceIngestionStatus::uploaded, SourceProcessingStage::failed)};
        // Each pass adds one source of each of the six kinds. With the failed PDF above that makes
        // 61 in all and 11 PDFs. The numbers run in separate blocks of ten, from 10 to 69, so no
        // id repeats and none meets the failed source's 1.
        for (int n = 0; n < 10; ++n) {
            sources << item(10 + n, QStringLiteral("n%1.md").arg(n), QStringLiteral("text/markdown"))
                    << item(20 + n) << item(30 + n, QStringLiteral("d%1.pptx").arg(n), QStringLiteral("application/vnd.ms-powerpoint"))
                    << item(40 + n, QStringLiteral("t%1.txt").arg(n), QStringLiteral("text/plain"));
            auto web = item(50 + n, QStringLiteral("Page %1").arg(n), QStringLiteral("text/html"));
            web.storagePath = QStringLiteral("ws/x-web-%1").arg(n);
            auto talk = item(60 + n, QStringLiteral("Talk %1").arg(n), QStringLiteral("text/html"));
            talk.storagePath = QStringLiteral("ws/x-youtube-%1").arg(n);
            sources << web << talk;
        }
        s.show(sources);
        QCOMPARE(s.chipTexts(), (QStringList{"All 61*", "Markdown 10", "PDF 11", "PowerPoint 10", "Text 10", "Website 10",
                                             "YouTube 10"}));
        s.view->resize(width, 900);
        // The failed source brings up the retry button, which takes its room from the chips' row;
        // the geometry below is only meaningful once it shows.
        QTRY_VERIFY(s.view->retryButton()->isVisible());
        QScrollArea* area = s.view->chipsArea();
        QWidget* viewport = area->viewport();
        QTRY_VERIFY(viewport->width() > 0);
        SourceFilterChip* last = s.view->chips().last();
        // Compares the last chip's right edge with the viewport's width, both in the viewport's
        // coordinates. It measures afresh on each call, so it can be asked again after scrolling.
        const auto cutAtTheEnd = [&] { return last->mapTo(viewport, QPoint(last->width(), 0)).x() > viewport->width(); };
        QCOMPARE(cutAtTheEnd(), overflows);
        // The chips' row ends before the button, whatever it holds.
        QWidget* bar = s.view->retryButton()->parentWidget();
        // Both rectangles are in the coordinates of the bar. QRect's right() is the last pixel
        // inside the rectangle, so being less than the button's left edge means that the two do
        // not overlap.
        QVERIFY(QRect(viewport->mapTo(bar, QPoint()), viewport->size()).right() < s.view->retryButton()->geometry().left());
        tovan::kit::ScrollEdgeFades* fades = s.view->chipFades();
        QVERIFY(fades);
        QCOMPARE(fades->fadesTrailingEdge(), overflows);
        // The row has not been scrolled yet, so nothing is hidden at its start and no fade belongs
        // there, at either width.
        QVERIFY(!fades->fadesLeadingEdge());
        if (!overflows)
            return;
        // What is cut at the row's end has faded into the page.
        const QImage picture = s.view->grab().toImage();
        // Samples a point three pixels in from the row's end, at half a chip's height. The point
        // is mapped to the whole view because the picture was grabbed from the view and not from
        // the viewport.
        const QColor shown = picture.pixelColor(viewport->mapTo(s.view.get(), QPoint(viewport->width() - 3, last->height() / 2)));
        const QColor page = tovan::TovanPalette::color(SemanticColor::textBackground, tovan::ColorScheme::light);
        // Up to three steps of difference per channel are allowed, since the sample lies a little
        // inside the edge and need not have faded completely. On failure the sampled colour is
        // printed.
        QVERIFY2(std::abs(shown.red() - page.red()) <= 3 && std::abs(shown.green() - page.green()) <= 3
                     && std::abs(shown.blue() - page.blue()) <= 3,
                 qPrintable(shown.name()));
        // Only the vertical angle is set, as an ordinary mouse wheel does: -1200 is ten notches of
        // 120. The row has to turn this into sideways movement, far enough to bring in the last
        // chip.
        QWheelEvent wheel(QPointF(20, 10), viewport->mapToGlobal(QPointF(20, 10)), QPoint(), QPoint(0, -1200), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
        QVERIFY(!cutAtTheEnd());
        // The scrolled chips are now cut at the row's start, so the fade has to appear there.
        QVERIFY(fades->fadesLeadingEdge());
    }

    void aFilterWithoutItsKindShowsNoMatch()
    {
        Screen s;
        s.show({item(1), item(2, QStringLiteral("a.txt"), QStringLiteral("text/plain"))});
        // The filter is set while a PDF exists; the next answer then drops the only one, leaving a
        // filter for a kind that the workspace no longer has.
        s.model->setKindFilter(SourceKind::pdf);
        s.repository->directories.answer = snapshot({item(2, QStringLiteral("a.txt"), QStringLiteral("text/plain"))});
        tovan::test::awaitTask(s.model->load());
        // No chip carries the star: the PDF chip is gone, but the filter is still set, so "All" is
        // not selected either.
        QCOMPARE(s.chipTexts(), (QStringList{"All 1", "Text 1"}));
        // One source is still there, so the page must say that nothing matches and not that the
        // workspace is empty.
        QVERIFY(s.view->noMatchView()->isVisible());
        QVERIFY(!s.view->tablePanel()->isVisible());
    }

    void searchWithoutMatchKeepsTheBar()
    {
        Screen s;
        auto failed = staged(1, SourceIngestionStatus::uploaded, SourceProcessingStage::failed);
        s.show({failed, item(2)});
        // Selected before the search, so that the delete button has a reason to stay once the
        // query hides the row.
        s.model->toggleSelection(idOf(2));
        QTest::keyClicks(s.view->searchField(), QStringLiteral("zzz"));
        QCOMPARE(s.model->query(), QStringLiteral("zzz"));
        QVERIFY(s.view->noMatchView()->isVisible());
        QCOMPARE(s.view->noMatchView()->title(), QStringLiteral("No matching sources"));
        QVERIFY(!s.view->tablePanel()->isVisible());
        // The counts are those of the workspace, not of the matches, so they stay at 2 although
        // the query finds nothing.
        QCOMPARE(s.chipTexts(), (QStringList{"All 2*", "PDF 2"}));
        // Both buttons act on sources that the search now hides, the failed one and the selected
        // one, so an empty result must not take them away.
        QVERIFY(s.view->retryButton()->isVisible());
        QVERIFY(s.view->deleteButton()->isVisible());
    }

    void retryButtonCountsEveryFailure()
    {
        Screen s;
        s.show({staged(1, SourceIngestionStatus::uploaded, SourceProcessingStage::failed),
                staged(2, SourceIngestionStatus::uploaded, SourceProcessingStage::failed),
                staged(3, SourceIngestionStatus::uploaded, SourceProcessingStage::failed), item(4)});
        // Narrows the list by a title. The button must go on counting all three failures, and
        // pressing it must send all three, whether or not their rows are on show.
        s.model->setQuery(QStringLiteral("Source 1"));
        QCOMPARE(s.view->retryButton()->text(), QStringLiteral("Retry failed (3)"));
        // Drawn as the bar's other button is, in the neutral tone, and wide enough for its title.
        auto* retry = qobject_cast<tovan::TonalDestructiveButton*>(s.view->retryButton());
        // The accessor returns a more general button type, so the cast checks which button was
        // really built before its tone is read.
        QVERIFY(retry);
        QCOMPARE(retry->tone(), tovan::TonalDestructiveButton::Tone::neutral);
        QVERIFY(retry->width() >= retry->sizeHint().width());
        s.view->retryButton()->click();
        QTRY_COMPARE(s.repository->processCalls.size(), 3);
        // The second value of a call is the force flag: a retry of failed sources is always sent
        // with force.
        for (const auto& call : s.repository->processCalls)
            QVERIFY(call.second);
    }

    void noFailureNoRetry()
    {
        Screen s;
        s.show(items(2));
        QVERIFY(!s.view->retryButton()->isVisible());
        // The accessor still returns a button when there is nothing to delete, so the check is for
        // visibility and not for null.
        QVERIFY(!s.view->deleteButton()->isVisible());
    }

    void deleteButtonTitle_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("title");
        QTest::newRow("one") << 1 << QStringLiteral("Delete 1 Source");
        QTest::newRow("two") << 2 << QStringLiteral("Delete 2 Sources");
        // The number goes into the title without a thousands separator, so 1200 must not become
        // "1,200".
        QTest::newRow("1200, ungrouped") << 1200 << QStringLiteral("Delete 1200 Sources");
    }
    void deleteButtonTitle()
    {
        QFETCH(int, selected);
        // The title comes from a static function, so large counts can be tried without building a
        // list of that size.
        QTEST(WorkspaceSourcesView::deleteButtonTitle(selected), "title");
    }

    void deleteTheSelectionWithTypedConfirmation()
    {
        Screen s;
        // Twenty sources at 15 to a page make two pages, so this deletion covers a selection of
        // which only part is on show.
        s.show(items(20));
        s.model->toggleSelection(idOf(3));
        s.model->toggleSelection(idOf(18)); // on the next page
        QCOMPARE(s.view->deleteButton()->text(), QStringLiteral("Delete 2 Sources"));
        s.view->deleteButton()->click();
        QVERIFY(s.view->confirmation());
        auto* dialog = s.view->confirmation();
        QCOMPARE(dialog->title(), QStringLiteral("Delete 2 Sources"));
        QCOMPARE(dialog->messageText(), QStringLiteral("This will remove 2 selected sources from this workspace."));
        // The word has to match in capitals too: in small letters it leaves the button disabled.
        QTest::keyClicks(dialog->confirmationField(), QStringLiteral("delete"));
        QVERIFY(!dialog->confirmButton()->isEnabled());
        // Calls the step directly, past the disabled button, to check that the step itself refuses
        // while the word is wrong. Without that, another way of confirming could delete too early.
        dialog->confirmStep();
        QVERIFY(s.repository->deletionCalls.isEmpty());
        // Typing adds to what is there, so without clearing the field would read "deleteDELETE".
        dialog->confirmationField()->clear();
        QTest::keyClicks(dialog->confirmationField(), QStringLiteral("DELETE"));
        QVERIFY(dialog->confirmButton()->isEnabled());
        // Scripted before the click because this is the reply the deletion gets: the ids the
        // repository reports as deleted.
        s.repository->deletions.answer = {idOf(3), idOf(18)};
        dialog->confirmButton()->click();
        // Both ids travel in one call; a call for each source would give two lists here and fail
        // the comparison.
        QTRY_COMPARE(s.repository->deletionCalls, (QList<QList<QUuid>>{{idOf(3), idOf(18)}}));
        QVERIFY(s.model->deletingIDs().isEmpty());
        QTRY_VERIFY(!s.view->confirmation());
    }

    // The workspace's only source deleted, from its row's "…" by the keyboard (the menu's last row,
    // the word typed, Return) or by the pointer, or by the selection's delete button: focus goes on
    // to the empty state's "Add sources" (ringed when the keyboard had it), not nowhere.
    void deletingTheLastSourceLeavesFocusOnAddSources_data()
    {
        // The table has no row for the selection's button with the pointer. The pointer branch
        // below relies on that, since it uses the row's menu without a check for null.
        QTest::addColumn<bool>("keyboard");
        QTest::addColumn<bool>("fromSelection");
        QTest::newRow("row menu, keyboard") << true << false;
        QTest::newRow("row menu, pointer") << false << false;
        QTest::newRow("selection's delete, keyboard") << true << true;
    }
    void deletingTheLastSourceLeavesFocusOnAddSources()
    {
        QFETCH(bool, keyboard);
        QFETCH(bool, fromSelection);
        tovan::KeyboardFocusRing::install();
        Screen s;
        s.show({item(1)});
        // A widget only reports focus while its window is active, so activation is requested and
        // awaited before any key is sent.
        QApplication::setActiveWindow(s.view.get());
        QVERIFY(QTest::qWaitForWindowActive(s.view.get()));
        QWidget* pressed = s.row(0)->menuButton();
        if (fromSelection) {
            s.model->toggleSelection(idOf(1));
            pressed = s.view->deleteButton();
            QTRY_VERIFY(pressed->isVisible());
        }
        // Tab has reached the control; the pointer then goes on from there (its click keeps that
        // focus, without the ring).
        tovan::KeyboardFocusRing::giveKeyboardFocus(pressed);
        QTRY_COMPARE(tovan::KeyboardFocusRing::install().ringedWidget(), pressed);
        // Null when the selection's delete button is pressed, as that is no menu button. In that
        // case the space key opens the confirmation directly and the menu steps are skipped.
        auto* menu = qobject_cast<tovan::DestructiveActionMenuButton*>(pressed);
        if (keyboard) {
            QTest::keyClick(pressed, Qt::Key_Space);
            if (menu) {
                QVERIFY(menu->menuPanel());
                // The keys go on being sent to the button and not to the panel. End moves to the
                // menu's last row, the deletion, and Return chooses it.
                QTest::keyClick(pressed, Qt::Key_End);
                QTest::keyClick(pressed, Qt::Key_Return);
            }
        } else {
            QTest::mouseClick(pressed, Qt::LeftButton);
            QVERIFY(menu->menuPanel());
            QTest::mouseClick(menu->menuPanel()->destructiveRow(), Qt::LeftButton, {}, QPoint(30, 18));
        }
        auto* dialog = s.view->confirmation();
        QVERIFY(dialog);
        // The dialog has to give its field the focus by itself; the keys typed next depend on it.
        QTRY_VERIFY(dialog->confirmationField()->hasFocus());
        QTest::keyClicks(dialog->confirmationField(), QStringLiteral("DELETE"));
        s.repository->deletions.answer = {idOf(1)};
        // Both answers are in place before the deletion is confirmed, so a read of the list that
        // follows it finds the workspace empty.
        s.repository->directories.answer = snapshot({});
        if (keyboard)
            QTest::keyClick(dialog->confirmationField(), Qt::Key_Return);
        else
            QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        QTRY_COMPARE(s.repository->deletionCalls.size(), 1);
        QTRY_VERIFY(!s.view->confirmation());
        QTRY_VERIFY(s.model->loadedSnapshot() && s.model->loadedSnapshot()->sources.isEmpty());
        QTRY_VERIFY(s.view->emptyState()->isVisible());
        QWidget* add = s.view->emptyState()->findChild<tovan::ContentUnavailableView*>()->actionButton();
        // Asks the view and not the application: a window remembers its focus widget even while it
        // is inactive, as it may be just after the dialog has closed.
        QTRY_COMPARE(s.view->focusWidget(), add);
        // The offscreen platform leaves no window active when a dialog closes; a desktop gives the
        // window under it back its activation, and with it the focus and its ring.
        QApplication::setActiveWindow(s.view.get());
        QVERIFY(QTest::qWaitForWindowActive(s.view.get()));
        QCOMPARE(QApplication::focusWidget(), add);
        // The focus is the same in all three runs, but the ring is not: "Add sources" must be
        // ringed after the keyboard and must not be after the pointer.
        QTRY_COMPARE(tovan::KeyboardFocusRing::install().ringedWidget() == add, keyboard);
    }

    void cancellingEmptiesThePendingIDs()
    {
        Screen s;
        s.show({item(1, QStringLiteral("Week 3 slides.pdf")), item(2)});
        // Runs the action the row has given its menu, without opening the panel, so the case rests
        // only on the link from the row to the dialog.
        s.row(0)->menuButton()->configuration().destructiveAction();
        auto* dialog = s.view->confirmation();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Delete 1 Source"));
        // For a single source the message names it by title; with two it gives the number instead,
        // as in the typed confirmation above.
        QCOMPARE(dialog->messageText(), QStringLiteral("This will remove Week 3 slides.pdf from this workspace."));
        dialog->cancelButton()->click();
        // Ids left pending after a cancel would still mark the source as about to be deleted, so
        // the model's set must empty without a call to the repository.
        QTRY_VERIFY(s.model->deletingIDs().isEmpty());
        QVERIFY(s.repository->deletionCalls.isEmpty());
    }

    void badge_data()
    {
        QTest::addColumn<SourceIngestionStatus>("ingestion");
        QTest::addColumn<SourceProcessingStage>("stage");
        QTest::addColumn<QString>("label");
        QTest::addColumn<SemanticColor>("tint");
        using I = SourceIngestionStatus;
        using P = SourceProcessingStage;
        // The upload's status comes before the processing stage. A failed upload reads "Failed" in
        // red even though the stage says ready.
        QTest::newRow("upload failed") << I::failed << P::ready << QStringLiteral("Failed") << SemanticColor::red;
        // While uploading, the label and the tint come from different places: the text stays
        // "Uploading", but the colour follows the stage, so a failed stage makes it red and a
        // ready one, in the next row, green.
        QTest::newRow("uploading, processing failed") << I::uploading << P::failed << QStringLiteral("Uploading") << SemanticColor::red;
        QTest::newRow("uploading, ready") << I::uploading << P::ready << QStringLiteral("Uploading") << SemanticColor::green;
        QTest::newRow("uploading") << I::uploading << P::queued << QStringLiteral("Uploading") << SemanticColor::orange;
        QTest::newRow("queued") << I::uploaded << P::queued << QStringLiteral("Queued") << SemanticColor::orange;
        QTest::newRow("embedding") << I::uploaded << P::embedding << QStringLiteral("Embedding") << SemanticColor::orange;
        QTest::newRow("ready") << I::uploaded << P::ready << QStringLiteral("Ready") << SemanticColor::green;
        QTest::newRow("failed") << I::uploaded << P::failed << QStringLiteral("Failed") << SemanticColor::red;
    }
    void badge()
    {
        QFETCH(SourceIngestionStatus, ingestion);
        QFETCH(SourceProcessingStage, stage);
        Screen s;
        s.show({staged(1, ingestion, stage)});
        auto* badge = s.row(0)->findChild<tovan::SourceStatusBadge*>();
        QTEST(badge->label(), "label");
        QTEST(badge->tint(), "tint");
        // Without a failure text the tooltip is the label.
        QCOMPARE(badge->toolTip(), badge->label());
    }

    void secondaryAction_data()
    {
        QTest::addColumn<SourceIngestionStatus>("ingestion");
        QTest::addColumn<SourceProcessingStage>("stage");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<int>("processed"); // -1: nothing sent, else the force flag sent
        using I = SourceIngestionStatus;
        using P = SourceProcessingStage;
        // Until the file is uploaded there is nothing to open or process, so the menu offers no
        // second action. A failed upload gets none either, even with a failed stage.
        QTest::newRow("uploading") << I::uploading << P::queued << QString() << QString() << -1;
        QTest::newRow("upload failed") << I::failed << P::failed << QString() << QString() << -1;
        QTest::newRow("ready opens") << I::uploaded << P::ready << QStringLiteral("Open source") << QStringLiteral("arrow.up.right.square") << -1;
        QTest::newRow("failed retries forced") << I::uploaded << P::failed << QStringLiteral("Retry processing") << QStringLiteral("arrow.clockwise") << 1;
        // Starting sends no force, unlike the retry above. A stage in between, such as chunking
        // below, is offered the same start as a queued source.
        QTest::newRow("queued starts") << I::uploaded << P::queued << QStringLiteral("Start processing") << QStringLiteral("play.fill") << 0;
        QTest::newRow("chunking starts") << I::uploaded << P::chunking << QStringLiteral("Start processing") << QStringLiteral("play.fill") << 0;
    }
    void secondaryAction()
    {
        QFETCH(SourceIngestionStatus, ingestion);
        QFETCH(SourceProcessingStage, stage);
        QFETCH(QString, title);
        QFETCH(int, processed);
        Screen s;
        s.show({staged(1, ingestion, stage)});
        const auto& config = s.row(0)->menuButton()->configuration();
        QCOMPARE(config.itemName, QStringLiteral("Source 1"));
        QCOMPARE(config.accessibilityContext, QStringLiteral("Source"));
        QCOMPARE(config.destructiveTitle, QStringLiteral("Delete source"));
        QCOMPARE(config.secondaryTitle.value_or(QString()), title);
        QTEST(config.secondarySymbol.value_or(QString()), "symbol");
        // Title and action go together: a menu must not show a row that does nothing, nor hold an
        // action without a row.
        QCOMPARE(bool(config.secondaryAction), !title.isEmpty());
        if (!config.secondaryAction)
            return;
        // A copy, because running the action can change the page, and the configuration behind the
        // reference belongs to a row that may then be updated or replaced.
        const auto action = config.secondaryAction;
        action();
        // Of the rows marked -1 only the ready one gets this far, as the two without an action
        // have returned. Its action opens the source, which shows in the model as the presented
        // id.
        if (processed < 0) {
            QCOMPARE(s.model->presentedSourceID(), std::make_optional(idOf(1)));
        } else {
            QTRY_COMPARE(s.repository->processCalls.size(), 1);
            QCOMPARE(s.repository->processCalls.first().second, bool(processed));
        }
    }

    void failureTextsReachTooltipAndMenuEscaped()
    {
        Screen s;
        auto failed = staged(1, SourceIngestionStatus::uploaded, SourceProcessingStage::failed);
        // Holds both markup and a percent sign: the markup must be escaped for the tooltip, while
        // the percent sign must come through unchanged.
        failed.processing.error = QStringLiteral("<b>parse</b> 100%");
        failed.notebooks = {{idOf(50), QStringLiteral("A&B"), {}}, {idOf(51), QStringLiteral("<i>C</i>"), {}},
                            {idOf(52), QStringLiteral("D"), {}}, {idOf(53), QStringLiteral("E"), {}}};
        s.show({failed, item(2)});
        auto* badge = s.row(0)->findChild<tovan::SourceStatusBadge*>();
        QCOMPARE(badge->toolTip(), QStringLiteral("&lt;b&gt;parse&lt;/b&gt; 100%"));
        // The menu gets the text as it is, not escaped. Qt's tooltips can read a string as rich
        // text, which is why only the tooltip's copy is changed.
        QCOMPARE(s.row(0)->menuButton()->configuration().detailText, failed.processing.error);
        // The cell names two notebooks and counts the others: of four, C and D's neighbours aside,
        // A&B and C are written out and the remaining two become "+2". The tooltip lists all four.
        QCOMPARE(s.row(0)->notebookText(), QStringLiteral("A&B, <i>C</i> +2"));
        QCOMPARE(s.row(0)->notebookCell()->toolTip(), QStringLiteral("A&amp;B, &lt;i&gt;C&lt;/i&gt;, D, E"));
        QCOMPARE(s.row(1)->notebookText(), QStringLiteral("Workspace only"));
        QCOMPARE(s.row(1)->notebookCell()->toolTip(),
                 QStringLiteral("This source is available to the workspace and is not linked to a notebook yet."));
        // Without a failure the detail is absent, not an empty text.
        QCOMPARE(s.row(1)->menuButton()->configuration().detailText, std::nullopt);
    }

    void rowCells()
    {
        Screen s;
        // Fixes the locale so that the number and date texts do not depend on the machine; the
        // system's locale is set again at the end.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        s.show({item(1, QStringLiteral("Week 3 slides.pdf"))});
        QCOMPARE(s.row(0)->titleText(), QStringLiteral("Week 3 slides.pdf"));
        QCOMPARE(s.row(0)->mimeText(), QStringLiteral("application/pdf"));
        QCOMPARE(s.row(0)->questionText(), QStringLiteral("0"));
        // The expected text comes from the table's own date function, so this checks that the cell
        // uses it. The year is looked for separately, which shows that a real date was written.
        QCOMPARE(s.row(0)->addedText(), WorkspaceSourcesTable::addedDate(item(1).createdAt));
        QVERIFY(s.row(0)->addedText().contains(QStringLiteral("2025")));
        QCOMPARE(s.row(0)->checkbox()->accessibleName(), QStringLiteral("Select Week 3 slides.pdf"));
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(s.row(0)->checkbox());
        QCOMPARE(box->role(), QAccessible::CheckBox);
        // A screen reader has to meet a real check box that can be checked and is not, so the
        // state is read as well as the role.
        QVERIFY(box->state().checkable && !box->state().checked);
        QVERIFY(box->text(QAccessible::Description).isEmpty());
        s.row(0)->openButton()->click();
        QCOMPARE(s.model->presentedSourceID(), std::make_optional(idOf(1)));
        QCOMPARE(s.view->face(), WorkspaceSourcesView::Face::detail);
        QVERIFY(s.view->presenter()->detailView());
        QLocale::setDefault(QLocale::system());
    }

    // Each column's heading starts where its values do, whatever the window's width.
    void headingsStandOverTheirValues_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("800") << 800;
        QTest::newRow("1600") << 1600;
    }
    void headingsStandOverTheirValues()
    {
        QFETCH(int, width);
        Screen s;
        SourceDirectoryItem linked = item(1, QStringLiteral("Week 3 slides.pdf"));
        linked.notebooks = {{idOf(50), QStringLiteral("Energy in the Cell"), {}},
                            {idOf(51), QStringLiteral("Membranes and Transport"), {}}};
        s.show({linked, item(2, QStringLiteral("Notes.md"))});
        s.view->resize(width, 900);
        // The resize reaches the layout through events; without handling them here the positions
        // could still be those of the old width.
        QCoreApplication::processEvents();
        WorkspaceSourcesTable* table = s.view->table();
        // Finds a heading by its text and gives null when there is none. The caller checks this
        // first, so a missing column fails under its own name.
        const auto heading = [table](const QString& text) -> QWidget* {
            for (QLabel* label : table->findChild<QWidget*>(QStringLiteral("sourcesTableHeader"))->findChildren<QLabel*>())
                if (label->text() == text)
                    return label;
            return nullptr;
        };
        // Headings and cells have different parents, so their own x values cannot be compared;
        // both are mapped to the table first.
        const auto left = [table](const QWidget* w) { return w->mapTo(table, QPoint(0, 0)).x(); };
        const std::pair<const char*, QWidget*> columns[] = {{"Notebooks", s.row(0)->notebookCell()},
                                                            {"Questions", s.row(0)->questionCell()},
                                                            {"Added", s.row(0)->addedCell()}};
        for (const auto& [title, cell] : columns) {
            QWidget* label = heading(QString::fromUtf8(title));
            QVERIFY2(label, title);
            QCOMPARE(left(label), left(cell));
            // Equal widths as well as equal starts, so that a heading cannot run into the next
            // column.
            QCOMPARE(label->width(), cell->width());
        }
        // Nothing of the page is wider than its window.
        auto* scroll = s.view->findChild<QScrollArea*>(QStringLiteral("sourcesLoadedFace"));
        QVERIFY(scroll);
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    }

    // The notebooks column takes the room the names leave it: in a wide window a long list of
    // notebooks reads whole, the heading over it; in a narrow one it keeps its 170 and is cut.
    void notebooksTakeTheRoomTheNamesLeave_data()
    {
        // 800 is the only width at which the list of notebooks is expected to be cut; 980 checks
        // that the column already widens in a middling window.
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("whole");
        QTest::newRow("1600") << 1600 << true;
        QTest::newRow("980") << 980 << true;
        QTest::newRow("800") << 800 << false;
    }
    void notebooksTakeTheRoomTheNamesLeave()
    {
        QFETCH(int, width);
        QFETCH(bool, whole);
        Screen s;
        SourceDirectoryItem linked = item(1, QStringLiteral("Cell Biology Primer"));
        linked.notebooks = {{idOf(50), QStringLiteral("Energy in the Cell"), {}},
                            {idOf(51), QStringLiteral("Membranes and Transport"), {}},
                            {idOf(52), QStringLiteral("Cell Division"), {}}};
        s.show({linked, item(2, QStringLiteral("Notes.md"))});
        s.view->resize(width, 900);
        QCoreApplication::processEvents();
        auto* cell = qobject_cast<tovan::ElidedTextLabel*>(s.row(0)->notebookCell());
        QVERIFY(cell);
        QCOMPARE(!cell->isElided(), whole);
        // Checked at all three widths: even when the text is cut, the column does not go below its
        // least width.
        QVERIFY(cell->width() >= WorkspaceSourcesTable::notebooksWidth);
        // The names keep what they need before the column widens.
        auto* title = qobject_cast<tovan::ElidedTextLabel*>(s.row(0)->titleCell());
        QVERIFY(title);
        QVERIFY(!title->isElided());
        // The second source has no notebooks, yet its cell has to be just as wide. Sizing each row
        // by its own text would break the column.
        for (tovan::WorkspaceSourceRow* row : s.view->table()->rows())
            QCOMPARE(row->notebookCell()->width(), cell->width());
    }

    // A change of scheme reaches the table's headings, the count line and the footer at once,
    // without opening the tab again: each reads in the new scheme's colour.
    void aSchemeChangeReachesTheTable_data()
    {
        QTest::addColumn<bool>("toDark");
        QTest::newRow("light to dark") << true;
        QTest::newRow("dark to light") << false;
    }
    void aSchemeChangeReachesTheTable()
    {
        using tovan::ColorScheme;
        using tovan::TovanPalette;
        QFETCH(bool, toDark);
        const ColorScheme from = toDark ? ColorScheme::light : ColorScheme::dark;
        const ColorScheme to = toDark ? ColorScheme::dark : ColorScheme::light;
        // The starting scheme is applied before the page is built, so the page first takes the old
        // colours and the later change is a real one.
        TovanPalette::apply(from);
        // A failed comparison returns from the function at once. The guard puts the light scheme
        // back in that case too, so later cases do not start in the dark.
        const auto restore = qScopeGuard([] { TovanPalette::apply(ColorScheme::light); });
        Screen s;
        s.show(items(20));
        QCoreApplication::processEvents();
        TovanPalette::apply(to);
        QCoreApplication::processEvents();

        WorkspaceSourcesTable* table = s.view->table();
        QStringList headings;
        for (QLabel* label : table->findChild<QWidget*>(QStringLiteral("sourcesTableHeader"))->findChildren<QLabel*>()) {
            headings << label->text();
            QCOMPARE(label->palette().color(QPalette::WindowText), TovanPalette::color(SemanticColor::secondaryLabel, to));
        }
        // Also proves that the loop above was not empty: all four headings were found and
        // compared.
        QCOMPARE(headings, (QStringList{"Name", "Notebooks", "Questions", "Added"}));
        QCOMPARE(s.view->countLabel()->palette().color(QPalette::WindowText),
                 TovanPalette::color(SemanticColor::secondaryLabel, to));
        // The footer's two texts use the primary label colour, while the headings and the count
        // line use the secondary one.
        for (QLabel* label : {table->summaryLabel(), table->pageLabel()})
            QCOMPARE(label->palette().color(QPalette::WindowText), TovanPalette::color(SemanticColor::label, to));
        // Every text of the page stands out from the panel it is drawn on.
        const QColor panel = TovanPalette::color(SemanticColor::controlBackground, to);
        for (QLabel* label : s.view->findChildren<QLabel*>()) {
            // Hidden labels, such as those of faces not on show, and empty ones draw nothing, so
            // their colours do not matter here.
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            // A label's colour may be partly transparent, so it is first laid over the panel; the
            // contrast is then that of the colour actually seen.
            const QColor ink = TovanPalette::composited(label->palette().color(QPalette::WindowText), panel);
            QVERIFY2(TovanPalette::contrastRatio(ink, panel) > 2.5, qPrintable(label->text()));
        }
    }

    void detailBackShowsTheList()
    {
        Screen s;
        // Set before the view exists, so the page has to open on the detail although the list is
        // loaded behind it.
        s.model->setPresentedSourceID(idOf(2));
        s.show(items(3));
        QCOMPARE(s.view->face(), WorkspaceSourcesView::Face::detail);
        // Goes back through the presenter and not the model, to check that the change travels from
        // there to the model and on to the face.
        s.view->presenter()->setPresentedSourceID(std::nullopt);
        QCOMPARE(s.model->presentedSourceID(), std::nullopt);
        QCOMPARE(s.view->face(), WorkspaceSourcesView::Face::loadedList);
    }

    void footerAndPages()
    {
        Screen s;
        QList<SourceDirectoryItem> list = items(42);
        // The two counts add up to the 7 in the footer. The sources stand twenty places apart,
        // more than the 15 of a page, so the sum must cover the whole list.
        list[20].questionCount = 4;
        list[40].questionCount = 3;
        s.show(list);
        s.model->toggleSelection(idOf(1));
        s.model->toggleSelection(idOf(2));
        s.model->toggleSelection(idOf(40));
        QVERIFY(!s.view->table()->previousButton()->isEnabled());
        s.view->table()->nextButton()->click();
        // Page two begins after the first 15 sources, so it shows 16 to 30. The three selected are
        // counted although some of them are on other pages.
        QCOMPARE(s.view->table()->summaryLabel()->text(),
                 QStringLiteral("Showing 16\u201330 of 42 sources \u00B7 7 linked questions \u00B7 3 selected"));
        QCOMPARE(s.view->table()->pageLabel()->text(), QStringLiteral("Page 2 of 3"));
        QVERIFY(s.view->table()->previousButton()->isEnabled());
        QCOMPARE(s.view->table()->rows().size(), 15);
        // Dividers stand only between rows, so 15 rows have 14 of them.
        QCOMPARE(s.view->table()->dividers().size(), 14);
        s.view->table()->nextButton()->click();
        QVERIFY(!s.view->table()->nextButton()->isEnabled());
        // The last page holds what is left: 42 - 30 = 12.
        QCOMPARE(s.view->table()->rows().size(), 12);
    }

    void onePageOnly()
    {
        Screen s;
        // Exactly one full page: the number of pages must not be rounded up to an empty second
        // one.
        s.show(items(15));
        QCOMPARE(s.view->table()->pageLabel()->text(), QStringLiteral("Page 1 of 1"));
        QVERIFY(!s.view->table()->previousButton()->isEnabled());
        QVERIFY(!s.view->table()->nextButton()->isEnabled());
        // With nothing selected the footer leaves its last part out and does not write "0
        // selected".
        QCOMPARE(s.view->table()->summaryLabel()->text(),
                 QStringLiteral("Showing 1\u201315 of 15 sources \u00B7 0 linked questions"));
    }

    void headerCheckbox()
    {
        Screen s;
        s.show(items(20));
        auto* box = s.view->table()->pageCheckbox();
        QCOMPARE(box->accessibleName(), QStringLiteral("Select all sources on this page"));
        // Read out as a check box with its state: mixed for a page partly chosen, then checked.
        const auto state = [&s] {
            // Looked up anew on each call, so a state from before a click is not reused. A wrong
            // role gives a default state, in which nothing is set, so the checks for checkable or
            // checked fail.
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(s.view->table()->pageCheckbox());
            return face->role() == QAccessible::CheckBox ? face->state() : QAccessible::State();
        };
        QVERIFY(state().checkable && !state().checked && !state().checkStateMixed);
        // One of the 15 rows on this page is chosen, which makes the heading's box mixed.
        s.row(0)->checkbox()->click();
        QCOMPARE(s.view->table()->pageCheckbox()->state(), SourcePageSelectionState::mixed);
        QVERIFY(state().checkable && !state().checked && state().checkStateMixed);
        // A click on a mixed box completes the page and does not clear it.
        s.view->table()->pageCheckbox()->click();
        QCOMPARE(s.view->table()->pageCheckbox()->state(), SourcePageSelectionState::checked);
        QVERIFY(state().checked && !state().checkStateMixed);
        // Fifteen and not twenty: the box selects the page on show and leaves the five sources of
        // the next one alone.
        QCOMPARE(s.model->selectedIDs().size(), 15);
        s.view->table()->pageCheckbox()->click();
        QCOMPARE(s.model->selectedIDs().size(), 0);
    }

    void aLoadedModelIsNotLoadedAgain()
    {
        Screen s;
        s.repository->directories.answer = snapshot(items(2));
        tovan::test::awaitTask(s.model->load());
        // The model already has its snapshot, so the view has to show it as it is. A second call
        // in the record would mean that showing the page reads the list again.
        s.showAsIs();
        QCoreApplication::processEvents();
        QCOMPARE(s.repository->directoryCalls.size(), 1);
        QCOMPARE(s.view->face(), WorkspaceSourcesView::Face::loadedList);
    }

    void checkboxColours()
    {
        using tovan::TriStateCheckbox;
        QCOMPARE(TriStateCheckbox::symbolName(SourcePageSelectionState::unchecked), QStringLiteral("square"));
        QCOMPARE(TriStateCheckbox::symbolName(SourcePageSelectionState::mixed), QStringLiteral("minus.square.fill"));
        QCOMPARE(TriStateCheckbox::symbolName(SourcePageSelectionState::checked), QStringLiteral("checkmark.square.fill"));
        const auto scheme = tovan::ColorScheme::light;
        QCOMPARE(TriStateCheckbox::symbolColor(SourcePageSelectionState::checked, scheme),
                 tovan::TovanPalette::color(SemanticColor::accent, scheme));
        // The unchecked box is drawn partly transparent, so that it stays fainter than a chosen
        // one.
        QVERIFY(TriStateCheckbox::symbolColor(SourcePageSelectionState::unchecked, scheme).alphaF() < 0.7);
    }

    void tonalStyle()
    {
        const tovan::TonalDestructiveButtonStyle hovered{true};
        const tovan::TonalDestructiveButtonStyle rest{false};
        // The argument says whether the button is pressed, while the hover was given when the
        // style was made. The two can therefore be combined freely.
        QCOMPARE(hovered.fillOpacity(true), 0.14);
        QCOMPARE(hovered.borderOpacity(), 0.13);
        QCOMPARE(hovered.shadowRadius(), 5.0);
        QCOMPARE(tovan::TonalDestructiveButtonStyle::verticalOffset(true), 1.0);
        QCOMPARE(rest.fillOpacity(false), 0.075);
        QCOMPARE(rest.borderOpacity(), 0.09);
        QCOMPARE(rest.shadowOpacity(), 0.05);
        QCOMPARE(rest.shadowRadius(), 4.0);
    }

    // The pointer over the delete button eases its look in and out over 0.14 s; under reduce motion
    // it changes at once.
    void tonalHoverEases_data()
    {
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("motion") << false;
        QTest::newRow("reduce motion") << true;
    }
    void tonalHoverEases()
    {
        QFETCH(bool, reduceMotion);
        // The override holds for the whole process, so the guard clears it even when a comparison
        // ends the case early.
        tovan::TovanMotionPreference::shared().setOverride(reduceMotion);
        auto restore = qScopeGuard([] { tovan::TovanMotionPreference::shared().setOverride(std::nullopt); });
        tovan::TonalDestructiveButton button(QStringLiteral("Delete 1 Source"), QStringLiteral("trash"));
        button.show();
        // The event is made by hand and sent straight to the button, so the result does not depend
        // on where the machine's pointer is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button.mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(&button, &enter);
        QVERIFY(button.isHovered());
        // Under reduce motion no animation may even be started; otherwise exactly one carries the
        // whole look.
        QCOMPARE(tovan::test::runningAnimations(&button).size(), reduceMotion ? 0 : 1);
        if (!reduceMotion) {
            QCOMPARE(tovan::test::runningAnimations(&button).first()->duration(), 140);
            // Held at its start, the animation shows the first moment: the button already counts
            // as hovered, but its border still has the resting 0.09.
            tovan::test::holdAnimationsAtStart(&button);
            QCOMPARE(button.buttonStyle().borderOpacity(), 0.09);
            // Sets the time to 70 of the 140 ms by hand, so the look in between can be read
            // without waiting on a real clock.
            for (QVariantAnimation* a : button.findChildren<QVariantAnimation*>())
                a->setCurrentTime(70);
            const double halfway = button.buttonStyle().fillOpacity(false);
            // Only bounds are checked, not an exact value, so the case does not depend on the
            // shape of the easing curve.
            QVERIFY(halfway > 0.075 && halfway < 0.105);
            // The pressed look does not ease.
            QCOMPARE(button.buttonStyle().fillOpacity(true), 0.14);
            tovan::test::finishAnimations(&button);
        }
        // Both runs meet here: eased or not, the hovered look must end at the same values.
        QCOMPARE(button.buttonStyle().borderOpacity(), 0.13);
        QCOMPARE(button.buttonStyle().shadowRadius(), 5.0);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&button, &leave);
        // The state changes at once when the pointer leaves, while the look follows: with the
        // animation held at its start, the border below is still the hovered 0.13.
        QVERIFY(!button.isHovered());
        if (!reduceMotion) {
            tovan::test::holdAnimationsAtStart(&button);
            QCOMPARE(button.buttonStyle().borderOpacity(), 0.13);
            tovan::test::finishAnimations(&button);
        }
        // Back at the resting fill, so nothing of the hover is left behind in either run.
        QCOMPARE(button.buttonStyle().fillOpacity(false), 0.075);
    }
};

TOVAN_TEST(WorkspaceSourcesViewTest)
#include "tst_WorkspaceSourcesView.moc"
