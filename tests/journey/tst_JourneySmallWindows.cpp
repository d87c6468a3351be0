/*
 * Takes one signed-in learner through the app's main screens at one window size and colour scheme
 * per row, with a picture at each stop and geometry checks where widgets could be cut or overlap.
 * The free helpers bring frames into shared coordinates, and the fault finders return a text
 * naming the first fault, empty when there is none, so a failed comparison prints what went wrong.
 * The stops form one sequence: each starts from the state the last one left, so dialogs and the
 * map are closed again before the walk goes on. The canvas opened for the mind map is used again
 * for both source readers.
 */
#include "JourneyRig.h"

#include "app/TovanAppearance.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/NotebookCanvasView.h"
#include "canvas/view/card/CanvasNodeCard.h"
#include "canvas/view/layer/NotebookCanvasLayer.h"
#include "canvas/view/panels/CanvasSourceCompanion.h"
#include "exports/view/StudyGuideExportSheet.h"
#include "home/view/CommandSearchDialog.h"
#include "home/view/HomeDashboardView.h"
#include "mindmap/model/FirstPrinciplesMindMapViewModel.h"
#include "mindmap/model/MindMapHoverGeometry.h"
#include "mindmap/view/FirstPrinciplesMindMapScreen.h"
#include "mindmap/view/MindMapCanvas.h"
#include "mindmap/view/MindMapInspector.h"
#include "mindmap/view/MindMapToolbar.h"
#include "review/view/ReviewFlashCardView.h"
#include "review/view/ReviewStudyPanel.h"
#include "review/view/WorkspaceReviewSessionView.h"
#include "review/view/WorkspaceReviewView.h"
#include "sources/view/PDFSourceReader.h"
#include "sources/view/SourceSelectionToolbar.h"
#include "sources/view/SourceTextReader.h"
#include "sources/view/TovanPDFView.h"
#include "sources/view/list/WorkspaceSourcesView.h"
#include "sources/view/list/WorkspaceSourcesTable.h"
#include "sources/view/reader/SourceReaderContentArea.h"
#include "sources/view/reader/SourceReaderView.h"
#include "workspaces/view/WorkspaceDirectoryView.h"
#include "workspaces/view/WorkspaceExperienceView.h"
#include "home/view/HeaderSymbolButton.h"
#include "home/view/TovanGlobalHeader.h"
#include "mindmap/view/MindMapArtifactHeader.h"
#include "mindmap/view/MindMapFloatingSurface.h"
#include "mindmap/view/MindMapHomeButton.h"
#include "mindmap/view/MindMapLearningLegend.h"
#include "sources/view/reader/SourceReaderBar.h"
#include "ui-kit/WrappedTextLines.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QToolButton>
#include <QTextBrowser>
#include <QTextCursor>

using namespace tovan;
using namespace tovan::journey;

namespace journeysmallwindows {

const QString kArea = QStringLiteral("small-windows");

// Null when no visible top-level widget is a T, so a caller can poll it until the sheet appears. A
// hidden one is passed over and the search goes on.
template <typename T> T* shownTopLevel()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* sheet = qobject_cast<T*>(w); sheet && sheet->isVisible())
            return sheet;
    return nullptr;
}

// The section goes into the link as it stands, without percent-encoding, so it must be plain text:
// "Sources" gives a link ending in ?section=Sources.
QString workspaceLink(const QString& section)
{
    return QStringLiteral("tovan://workspace/%1?section=%2").arg(uuid::lower(seeded(kJourneyWorkspace)), section);
}

// Finds the command by its displayed text. If that label changes, nothing is triggered, the first
// wait runs out and the caller gets null, so the result must be checked before use.
FirstPrinciplesMindMapScreen* openMap(NotebookCanvasView* canvas)
{
    for (QAction* action : canvas->workspaceModeCommands())
        if (action->text() == QStringLiteral("Open mind map"))
            action->trigger();
    FirstPrinciplesMindMapScreen* map = nullptr;
    // Each poll assigns the pointer anew, so after success it holds the overlay that ended the
    // wait. The cast also gives null for an overlay of another type.
    if (!QTest::qWaitFor([&] { return (map = qobject_cast<FirstPrinciplesMindMapScreen*>(canvas->mindMapOverlay())); }, journeyPatience))
        return nullptr;
    // The overlay alone is not enough: the geometry checks need the finished layout. Exactly 12
    // topics are expected, so sample data with 11 or 13 would time out here and return null.
    if (!QTest::qWaitFor([&] { return map->model().topics().size() == 12 && !map->model().isRefreshing(); }, journeyPatience))
        return nullptr;
    return map;
}

// A child's frame in `ancestor`'s coordinates.
QRect frameIn(const QWidget* w, const QWidget* ancestor)
{
    // The ancestor must be a direct or indirect parent of the widget, as mapTo requires. Only the
    // position changes: a child at (10, 5) in a panel at (100, 40) of the ancestor gives (110, 45)
    // with its own size.
    return QRect(w->mapTo(ancestor, QPoint()), w->size());
}

// The selection toolbar's drawn bar (its shadow aside) inside the reader that shows it.
bool barInside(const SourceSelectionToolbar* bar, const QWidget* reader)
{
    // barRect() is in the toolbar's own coordinates, so it is shifted by the toolbar's place in
    // the reader. The widget itself may stick out as long as the drawn bar does not; touching the
    // reader's edge still counts as inside.
    const QRectF drawn = bar->barRect().translated(bar->mapTo(reader, QPoint()));
    return QRectF(reader->rect()).contains(drawn);
}

// The first floating piece of the map a placed concept lies under, or an empty text.
QString conceptUnderAPiece(FirstPrinciplesMindMapScreen* map)
{
    // geometry() is relative to the parent, so the header, the home button and the legend must
    // stay direct children of the map for these frames to compare with the concepts'.
    QList<QPair<QString, QRect>> pieces{{QStringLiteral("header"), map->header()->geometry()},
                                        {QStringLiteral("home"), map->homeButton()->geometry()}};
    if (map->legend()->isVisible())
        pieces.append({QStringLiteral("legend"), map->legend()->geometry()});
    // Toolbar surfaces sit deeper in the widget tree, so they are mapped to the map first. Hidden
    // surfaces cover nothing and are left out.
    for (const QWidget* surface : map->toolbar()->surfaces())
        if (surface->isVisibleTo(map))
            pieces.append({QStringLiteral("toolbar"), frameIn(surface, map)});
    for (const MindMapLayoutPoint& point : map->model().layout().points) {
        // The layout holds points, so the viewport is needed to get the frame on screen. A concept
        // partly outside the map is reported before any overlap is looked at.
        const QRectF card = mindMapHover::nodeScreenFrame(point, map->model().viewport());
        if (!QRectF(map->rect()).contains(card))
            return QStringLiteral("a concept off the map");
        // Touching edges do not count as an overlap: a concept ending at x = 200 passes beside a
        // piece that begins at 200.
        for (const auto& [name, rect] : pieces)
            if (card.intersects(QRectF(rect)))
                return QStringLiteral("a concept under the ") + name;
    }
    return {};
}

// The concept card beside a concept: whole inside the map and clear of the legend.
QString hoverCardFault(FirstPrinciplesMindMapScreen* map)
{
    // There is no null check here, so callers first wait until the card is visible. Its geometry
    // is compared directly with the map's rect and the legend, which needs both to be children of
    // the map.
    const QRect card = map->hoverCard()->geometry();
    if (!map->rect().contains(card))
        return QStringLiteral("the card leaves the map");
    if (map->legend()->isVisible() && card.intersects(map->legend()->geometry()))
        return QStringLiteral("the card covers the legend");
    return {};
}

// The concept card's title: whole in its lines (two at most), and nothing else of the card over it.
QString inspectorTitleFault(MindMapInspector* card)
{
    // Delivers pending layout events first; otherwise the title's height could still belong to the
    // text shown before.
    QCoreApplication::processEvents();
    auto* title = card->findChild<QLabel*>(QStringLiteral("inspectorTitle"));
    if (!title)
        return QStringLiteral("no title");
    // Counts the lines the text needs at the label's inner width, then asks for that much height.
    // With a line spacing of 18 px, two lines need 36 px, so a title 30 px high is reported as "in
    // 30 px for 2 lines".
    const int lines = int(kit::wrappedTextLines(title->text(), title->font(), title->contentsRect().width(), 2).size());
    if (title->height() < lines * title->fontMetrics().lineSpacing())
        return QStringLiteral("\"%1\" in %2 px for %3 lines").arg(title->text()).arg(title->height()).arg(lines);
    const QRect frame(title->mapTo(card, QPoint()), title->size());
    // Labels may have different parents, so each frame is mapped to the card before comparing. The
    // title is skipped because it would always overlap itself, and hidden labels because they
    // cover nothing.
    for (QLabel* label : card->findChildren<QLabel*>())
        if (label != title && label->isVisibleTo(card) && QRect(label->mapTo(card, QPoint()), label->size()).intersects(frame))
            return QStringLiteral("\"%1\" over the title \"%2\"").arg(label->text(), title->text());
    return {};
}

} // namespace journeysmallwindows

class JourneySmallWindowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init before every data row and cleanup after it, also after a failed row, so
    // the override never carries over into another test.
    void init() { TovanMotionPreference::shared().setOverride(true); }
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    // Home, the search, the directory, Sources, a review session, the canvas, the mind map with its
    // concept card and a revealed concept, the split reader with its selection toolbar, and the
    // study-guide sheet, at 980 x 680, 800 x 600 and 1600 x 1000 in both schemes: a picture of each,
    // and what a small window used to cut or cover checked where the rig can see it.
    void theNamedScreensFit_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        // Three sizes by two schemes make six rows, named like "800x600-dark". The test builds the
        // same text again as its run name, so a failing row and its run can be matched.
        for (const QSize size : {QSize(980, 680), QSize(800, 600), QSize(1600, 1000)})
            for (const bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1x%2-%3").arg(size.width()).arg(size.height()).arg(dark ? u"dark" : u"light")))
                    << size << dark;
    }
    void theNamedScreensFit()
    {
        using namespace journeysmallwindows;
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        const QString before = TovanAppearanceSetting::shared().rawValue();
        TovanAppearanceSetting::shared().setRawValue(dark ? QStringLiteral("dark") : QStringLiteral("light"));
        // A failed check returns from the function at once, so the old value is put back by a
        // guard and not by a last line. The guard is declared before the journey and therefore
        // runs after the journey is destroyed.
        const auto restore = qScopeGuard([before] { TovanAppearanceSetting::shared().setRawValue(before); });
        const QString run = QStringLiteral("%1x%2-%3").arg(size.width()).arg(size.height()).arg(dark ? u"dark" : u"light");
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, run));
        j.app->window()->resize(size);

        // Home.
        QVERIFY(j.waitForScreen<HomeDashboardView>([](HomeDashboardView* v) { return v->shownState() == QLatin1String("loaded"); }));
        QVERIFY(j.routeSettled());
        j.shot(QStringLiteral("home"));

        // The command search.
        QTest::keyClick(j.app->window(), Qt::Key_K, Qt::ControlModifier);
        QTRY_VERIFY(j.workspaces()->searchDialog());
        CommandSearchDialog* search = j.workspaces()->searchDialog();
        QTest::keyClicks(search->queryField(), QStringLiteral("mitochondrion"));
        QTRY_COMPARE_WITH_TIMEOUT(search->model()->phase(), CommandSearchPhase::ready, journeyPatience);
        j.shot(QStringLiteral("search"));
        // The dialog must be gone before the walk navigates on, or it would lie over the next
        // pictures.
        QTest::keyClick(search->queryField(), Qt::Key_Escape);
        QTRY_VERIFY(!j.workspaces()->searchDialog());

        // The directory.
        j.workspaces()->navigator()->navigate(HomeDestination::workspaces());
        WorkspaceDirectoryView* directory = j.waitForScreen<WorkspaceDirectoryView>();
        QVERIFY(directory);
        QVERIFY(j.routeSettled());
        j.shot(QStringLiteral("directory"));
        {
            const TovanGlobalHeader* header = directory->findChild<TovanGlobalHeader*>();
            QVERIFY(header);
            // The gear and the scroll bars have different parents, so both are compared in window
            // coordinates. In a window 800 wide, a gear at x = 770 that is 40 wide ends at 809,
            // past the last column 799, and fails.
            const QRect gear = frameIn(header->settingsButton(), j.app->window());
            QVERIFY2(j.app->window()->rect().contains(gear), "the directory's gear is cut");
            for (const QScrollBar* bar : directory->findChildren<QScrollBar*>())
                if (bar->isVisible() && bar->orientation() == Qt::Vertical)
                    QVERIFY2(!gear.intersects(frameIn(bar, j.app->window())), "the scroll bar lies over the gear");
        }

        // Sources.
        j.openLink(workspaceLink(QStringLiteral("Sources")));
        // The order of the conditions matters: the cast and the table are tested for null before
        // they are used. An empty list does not pass, so the picture has rows in it.
        QVERIFY(j.waitForScreen<WorkspaceExperienceView>([](WorkspaceExperienceView* v) {
            auto* sources = qobject_cast<WorkspaceSourcesView*>(v->content());
            return sources && sources->face() == WorkspaceSourcesView::Face::loadedList && sources->table()
                   && !sources->table()->rows().isEmpty();
        }));
        QVERIFY(j.routeSettled());
        j.shot(QStringLiteral("sources"));

        // Review.
        j.openLink(workspaceLink(QStringLiteral("Review")));
        WorkspaceExperienceView* screen = j.waitForScreen<WorkspaceExperienceView>([](WorkspaceExperienceView* v) {
            auto* tab = qobject_cast<WorkspaceReviewView*>(v->content());
            return tab && tab->screen() == WorkspaceReviewView::Screen::loaded && tab->studyPanel()
                   && tab->studyPanel()->startButton()->isEnabled();
        });
        QVERIFY(screen);
        QVERIFY(j.routeSettled());
        j.shot(QStringLiteral("review"));
        QTest::mouseClick(qobject_cast<WorkspaceReviewView*>(screen->content())->studyPanel()->startButton(), Qt::LeftButton);
        WorkspaceReviewSessionView* session = nullptr;
        // The workspace screen stays while its content is swapped from the review tab to the
        // session, so content() is asked again on each poll.
        QTRY_VERIFY((session = qobject_cast<WorkspaceReviewSessionView*>(screen->content())) && session->isVisible());
        j.shot(QStringLiteral("review-card"));
        {
            const ReviewFlashCardView* card = session->card();
            // The frame is in the card's own coordinates: its corner is mapped to the window and
            // its size is kept.
            const QRect frame(card->mapTo(j.app->window(), card->frameRect().topLeft()), card->frameRect().size());
            QVERIFY2(j.app->window()->rect().contains(frame), "the review card is cut at the window's edge");
        }
        QTest::keyClick(session->card(), Qt::Key_Escape);
        // The session has to give way to the review tab before the next link is opened, so the
        // canvas stop does not start in the middle of a session.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<WorkspaceReviewView*>(screen->content()), journeyPatience);

        // The canvas.
        j.openLink(notebookLink());
        NotebookCanvasView* canvas = j.waitForScreen<NotebookCanvasView>(
            [](NotebookCanvasView* c) { return c->content() == NotebookCanvasView::Content::loaded; });
        QVERIFY(canvas);
        QVERIFY(j.routeSettled());
        j.shot(QStringLiteral("canvas"));

        // The mind map, its card and a revealed concept.
        FirstPrinciplesMindMapScreen* map = openMap(canvas);
        QVERIFY(map);
        j.shot(QStringLiteral("mind-map"));
        QCOMPARE(conceptUnderAPiece(map), QString());
        const QUuid mitochondria(QStringLiteral("5eed0009-0000-4000-8000-000000000102"));
        // The pointer's place is worked out from the current layout and viewport, not fixed, so it
        // fits every window size. A frame at (200, 120) of 160 x 60 gives the centre (280, 150).
        // An id missing from the layout would yield a default point, so this one must be in the
        // sample map.
        map->pointerMoved(mindMapHover::nodeScreenFrame(map->model().layout().points.value(mitochondria), map->model().viewport()).center());
        QTRY_VERIFY(map->hoverCard() && map->hoverCard()->isVisible());
        j.shot(QStringLiteral("mind-map-card"));
        QCOMPARE(hoverCardFault(map), QString());
        // Every concept's card: its title stands above its state line.
        for (const QUuid& id : map->model().layout().orderedIDs) {
            map->pointerMoved(mindMapHover::nodeScreenFrame(map->model().layout().points.value(id), map->model().viewport()).center());
            QTRY_VERIFY(map->hoverCard() && map->hoverCard()->isVisible());
            QCOMPARE(inspectorTitleFault(map->hoverCard()), QString());
        }
        // The loop ends on whichever concept is last in the order; moving back makes the search
        // start from the same hovered concept in every row.
        map->pointerMoved(mindMapHover::nodeScreenFrame(map->model().layout().points.value(mitochondria), map->model().viewport()).center());
        map->searchAction()->trigger();
        QLineEdit* field = map->toolbar()->searchField();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("Glycolysis"));
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(map->hoveredNodeID().has_value());
        j.shot(QStringLiteral("mind-map-revealed"));
        QTRY_VERIFY(map->hoverCard()->isVisible());
        QCOMPARE(hoverCardFault(map), QString());
        QTest::keyClick(map->canvas(), Qt::Key_Escape);
        QTest::keyClick(map->canvas(), Qt::Key_Escape);
        // The next stop works on the canvas beneath, so the map has to be closed first.
        QTRY_VERIFY(!canvas->mindMapOverlay());

        // The split reader.
        const QUuid primer = seeded(QStringLiteral("source:primer"));
        canvas->model().setSelectedCompanionSourceID(primer);
        SourceReaderView* reader = nullptr;
        PDFSourceReader* pdf = nullptr;
        // Each poll sets both pointers again, and the order of the conditions makes sure each is
        // found before it is used. Once this passes, neither is null.
        QTRY_VERIFY_WITH_TIMEOUT(canvas->shownSourceCompanion() && (reader = canvas->shownSourceCompanion()->findChild<SourceReaderView*>())
                                     && reader->face() == SourceReaderView::Face::loaded
                                     && (pdf = reader->contentArea()->pdfReader()) && pdf->pdfView()->pageCount() == 3,
                                 journeyPatience);
        // No pending tiles could also be true before any drawing has begun, so at least one
        // finished render is asked for as well.
        QTRY_VERIFY_WITH_TIMEOUT(pdf->pdfView()->renderCount() > 0 && pdf->pdfView()->pendingTiles() == 0, journeyPatience);
        j.shot(QStringLiteral("split-reader"));
        QVERIFY2(reader->readerBar()->zoomInButton()->isVisible() && reader->readerBar()->zoomOutButton()->isVisible(),
                 "the split reader has no zoom buttons");
        // selectionForRange() is asynchronous; waitFor runs an event loop until the selection is
        // there, and only then is it set.
        pdf->pdfView()->setCurrentSelection(QCoro::waitFor(pdf->pdfView()->selectionForRange(0, 0, 29)));
        QTRY_VERIFY(pdf->isToolbarShown());
        j.shot(QStringLiteral("selection-toolbar"));
        SourceSelectionToolbar* bar = pdf->toolbar();
        QVERIFY2(barInside(bar, pdf), "the selection toolbar leaves the reader");
        // The click goes to the toolbar itself, at the centre of the area it reports for the
        // highlight button. That rect is in the toolbar's coordinates and may be fractional, hence
        // the rounding.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->buttonRect(SourceSelectionToolbar::Action::highlight).center().toPoint());
        QTRY_VERIFY(!pdf->isToolbarShown());
        j.shot(QStringLiteral("highlighted"));

        // The text reader.
        const QUuid lab = seeded(QStringLiteral("source:lab"));
        canvas->model().setSelectedCompanionSourceID(lab);
        SourceTextReader* text = nullptr;
        // The companion is already open with the primer, so the source id is compared first;
        // otherwise the reader of the previous source could be taken for the new one.
        QTRY_VERIFY_WITH_TIMEOUT(canvas->shownSourceCompanion() && canvas->shownSourceCompanion()->inputs().sourceID == lab
                                     && (reader = canvas->shownSourceCompanion()->findChild<SourceReaderView*>())
                                     && reader->face() == SourceReaderView::Face::loaded
                                     && (text = reader->contentArea()->textReader()) && text->isVisible(),
                                 journeyPatience);
        QTextCursor cursor(text->textView()->document());
        // The first call places both ends of the selection, the second moves only the cursor:
        // characters 40 to 89 are selected, 50 in all. The text must therefore be at least 90
        // characters long.
        cursor.setPosition(40);
        cursor.setPosition(90, QTextCursor::KeepAnchor);
        text->textView()->setTextCursor(cursor);
        QTRY_VERIFY(text->isToolbarShown());
        j.shot(QStringLiteral("text-selection-toolbar"));
        QVERIFY2(barInside(text->toolbar(), text), "the selection toolbar leaves the reader");
        QTest::mouseClick(text->toolbar(), Qt::LeftButton, {},
                          text->toolbar()->buttonRect(SourceSelectionToolbar::Action::highlight).center().toPoint());
        // This passes at the first moment the toolbar is hidden, so it cannot notice one that
        // comes back; the check after the pause does that.
        QTRY_VERIFY(!text->isToolbarShown());
        // Not back once the highlight is drawn.
        QTest::qWait(300);
        QVERIFY(!text->isToolbarShown());
        j.shot(QStringLiteral("text-highlighted"));

        // The study-guide sheet.
        j.openLink(QStringLiteral("tovan://export/%1?kind=study-guide").arg(uuid::lower(seeded(kJourneyWorkspace))));
        StudyGuideExportSheet* sheet = nullptr;
        // The sheet is a window of its own, so it is looked up among the application's top-level
        // widgets and not under the main window.
        QTRY_VERIFY_WITH_TIMEOUT((sheet = shownTopLevel<StudyGuideExportSheet>()), journeyPatience);
        // Only the sheet's visibility was awaited, so this pause gives it time to draw before the
        // picture.
        QTest::qWait(200);
        j.shot(QStringLiteral("study-guide"));
    }
};

TOVAN_TEST(JourneySmallWindowsTest)
#include "tst_JourneySmallWindows.moc"
