/*
 * Drives the canvas toolbar and what hangs on it: zooming, the search panel, the back chip, the
 * appearance switch, auto-arranging and the root browser. The first tests call the pure rules and
 * a lone button directly; the later ones show a whole notebook screen through the rig, click or
 * type, then read the outcome from the view, the model or the rig's records of navigations,
 * repository calls and stored appearances. Geometry is checked against a canvas of 1000 by 700, so
 * the written-out positions hold only at that size. Tests that type first make the window active
 * and give the canvas the focus, since focus checks depend on it.
 */
#include "NotebookScreenRig.h"
#include "TestRegistry.h"

#include "canvas/view/NotebookCanvasView.h"
#include "canvas/view/composer/NotebookCanvasComposer.h"
#include "canvas/view/hub/NotebookCanvasHubGeometry.h"
#include "canvas/view/hub/NotebookCanvasRootBrowserButton.h"
#include "canvas/view/layer/NotebookCanvasLayer.h"
#include "canvas/view/toolbar/CanvasSearchPanel.h"
#include "canvas/view/toolbar/CanvasToolbar.h"
#include "canvas/view/toolbar/CanvasToolbarButton.h"
#include "canvas/view/toolbar/CanvasToolbarRules.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QAccessible>
#include <QTest>

using namespace tovan;

namespace tst_canvastoolbar {

// Two roots, the first with a child.
NotebookCanvasSnapshot toolbarSnapshot()
{
    // The last argument makes question 1 the parent of question 3. Other tests lean on this shape:
    // the root browser reads "Root 1 of 2", a search for "Question" has three matches, and
    // question 3 can be found and expanded.
    return test::makeSnapshot({test::makeQuestion(1), test::makeQuestion(2),
                               test::makeQuestion(3, CanvasAnswerStatus::ready, 1)});
}

// Clicks the middle explicitly, so the press lands inside the button whatever its width; the root
// browser, for one, is as wide as its label.
void clickButton(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

// The screen shown, active, with the keyboard focus on the canvas.
NotebookCanvasView* showFocusedCanvas(test::NotebookScreenRig& rig)
{
    // Activation comes before setFocus because a widget reports hasFocus() only while its window
    // is active. The events are then processed so that focus changes still queued are delivered
    // before the test sends its first key.
    NotebookCanvasView* view = rig.show(toolbarSnapshot());
    view->activateWindow();
    // Returns null rather than using QVERIFY, which expands to a plain return and so does not fit
    // a function with a result. Callers must check the pointer with QVERIFY before using it.
    if (!QTest::qWaitForWindowActive(view))
        return nullptr;
    view->canvasLayer()->setFocus();
    QCoreApplication::processEvents();
    return view;
}

// The expected viewport after framing the hub, worked out from the canvas size and the notebook
// size of the arrangement asked for without a root. It reads the view's present state, so call it
// once the command under test has run.
CanvasViewport overviewOf(NotebookCanvasView* view)
{
    return canvashub::notebookOverview(view->canvasViewportSize(),
                                       view->model().arrangement(std::nullopt).notebookSize);
}

// A viewport with an odd pan and a zoom within the 0.3 to 2.2 limits. It gives a framing test
// something to move away from, so that a command that does nothing cannot pass.
CanvasViewport somewhereElse()
{
    CanvasViewport v;
    v.offset = {123, -45};
    v.zoom = 1.7;
    return v;
}

} // namespace tst_canvastoolbar

// Qt Test runs the private slots as tests, apart from init, cleanup and the slots ending in _data,
// which supply the rows for the test of the same name. A new test must therefore be a private
// slot, and its QFETCH names and types must match the columns of its table.
class CanvasToolbarTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and each data row. With motion reduced, highlights and panels reach
    // their final state at once, so most tests can compare positions without waiting for an
    // animation.
    void init() { TovanMotionPreference::shared().setOverride(true); }
    // The preference is one shared object that outlives the test, so an override of false set by
    // an easing test has to be dropped here even when that test fails halfway.
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    // Rows cover free steps and both limits. The canvas point under the centre must stay put, so
    // the new offset is centre - (centre - offset) * newZoom / oldZoom. With a pan of (100, -40)
    // and a factor of 0.86 that gives 500 - 400 * 0.86 = 156 and 350 - 390 * 0.86 = 14.6.
    void zoomAboutTheCenter_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("expectedZoom");
        QTest::addColumn<QPointF>("expectedOffset");
        // A canvas of 1000 by 700: the centre is (500, 350).
        QTest::newRow("in from 1 keeps the centre") << 1.0 << QPointF(0, 0) << 1.16 << 1.16 << QPointF(-80, -56);
        QTest::newRow("out from 1 with a pan") << 1.0 << QPointF(100, -40) << 0.86 << 0.86 << QPointF(156, 14.6);
        // From zoom 2 the centre shows canvas point (250, 175). The step is cut to 2.2, and the
        // offset must follow the cut zoom: 500 - 250 * 2.2 = -50 and 350 - 175 * 2.2 = -35. Using
        // 2.32 for the offset would make the canvas jump at the limit.
        QTest::newRow("in from 2 lands on 2.2, not 2.32")
            << 2.0 << QPointF(0, 0) << 1.16 << 2.2 << QPointF(500 - 250 * 2.2, 350 - 175 * 2.2);
        // At the limit the pan must stay too, which is why the offset here is not zero: a rule
        // that reset it would otherwise go unnoticed.
        QTest::newRow("in at 2.2 changes nothing") << 2.2 << QPointF(12, 34) << 1.16 << 2.2 << QPointF(12, 34);
        // The effective ratio is 0.3 / 0.32 = 0.9375, not 0.86, so the offset is 500 - 500 *
        // 0.9375 = 31.25 and 350 - 350 * 0.9375 = 21.875.
        QTest::newRow("out from 0.32 lands on 0.3, not 0.2752")
            << 0.32 << QPointF(0, 0) << 0.86 << 0.3 << QPointF(31.25, 21.875);
        QTest::newRow("out at 0.3 changes nothing") << 0.3 << QPointF(-7, 9) << 0.86 << 0.3 << QPointF(-7, 9);
    }
    void zoomAboutTheCenter()
    {
        QFETCH(double, zoom);
        QFETCH(QPointF, offset);
        QFETCH(double, factor);
        QFETCH(double, expectedZoom);
        QFETCH(QPointF, expectedOffset);
        CanvasViewport v;
        v.zoom = zoom;
        // The table holds a QPointF while the viewport has its own offset type, so the coordinates
        // are copied one by one and also compared one by one below.
        v.offset = {offset.x(), offset.y()};
        const CanvasViewport zoomed = canvasToolbar::zoomedAboutCenter(v, factor, QSizeF(1000, 700));
        // QCOMPARE allows a tiny relative difference between floating-point numbers, which these
        // products need: a result such as 350 - 390 * 0.86 need not equal 14.6 to the last bit.
        QCOMPARE(zoomed.zoom, expectedZoom);
        QCOMPARE(zoomed.offset.x, expectedOffset.x());
        QCOMPARE(zoomed.offset.y, expectedOffset.y());
    }

    // The two factors are not inverses: 1.16 * 0.86 = 0.9976. Making one the reciprocal of the
    // other would break this test, as the small drift is the expected behaviour.
    void stepInThenOutDoesNotReturn()
    {
        const QSizeF size(1000, 700);
        CanvasViewport v;
        v = canvasToolbar::zoomedAboutCenter(v, canvasToolbar::zoomInFactor, size);
        v = canvasToolbar::zoomedAboutCenter(v, canvasToolbar::zoomOutFactor, size);
        QCOMPARE(v.zoom, 0.9976);
        // Still about the centre: the canvas point under it stays there.
        QCOMPARE(v.offset.x, 500 - 500 * 0.9976);
        // The remaining pan is small but not zero: 500 * 0.0024 = 1.2 across and 350 * 0.0024 =
        // 0.84 down.
        QCOMPARE(v.offset.y, 350 - 350 * 0.9976);
    }

    // Only the exact text "dark" counts as dark, so "system", "light" and a differently cased
    // "Dark" lead to the dark appearance next. Symbol and help describe what a click will do, not
    // the present state: dark shows the sun.
    void appearanceCycle_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("help");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("next");
        QTest::newRow("system") << "system" << "Use dark appearance" << "moon" << "dark";
        QTest::newRow("light") << "light" << "Use dark appearance" << "moon" << "dark";
        QTest::newRow("dark") << "dark" << "Use light appearance" << "sun.max" << "light";
        QTest::newRow("unknown text counts as not dark") << "Dark" << "Use dark appearance" << "moon" << "dark";
    }
    void appearanceCycle()
    {
        QFETCH(QString, stored);
        QFETCH(QString, help);
        QFETCH(QString, symbol);
        QFETCH(QString, next);
        QCOMPARE(canvasToolbar::appearanceHelp(stored), help);
        QCOMPARE(canvasToolbar::appearanceSymbol(stored), symbol);
        QCOMPARE(canvasToolbar::toggledAppearance(stored), next);
    }

    // Highlighting wins over symbol and scheme and gives white. Otherwise dark gives white at 72 %
    // and light gives black at 58 %, with one exception: the moon in light is fully black. The sun
    // row shows that the exception belongs to the moon, not to the whole appearance switch.
    void iconColors_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<bool>("highlighted");
        QTest::addColumn<ColorScheme>("scheme");
        QTest::addColumn<QColor>("expected");
        const QColor white(Qt::white);
        const QColor dim = QColor::fromRgbF(1, 1, 1, 0.72f);
        const QColor grey = QColor::fromRgbF(0, 0, 0, 0.58f);
        QTest::newRow("highlighted, light") << "scope" << true << ColorScheme::light << white;
        QTest::newRow("highlighted, dark") << "scope" << true << ColorScheme::dark << white;
        QTest::newRow("highlighted moon, light") << "moon" << true << ColorScheme::light << white;
        QTest::newRow("plain, light") << "scope" << false << ColorScheme::light << grey;
        QTest::newRow("plain, dark") << "scope" << false << ColorScheme::dark << dim;
        QTest::newRow("moon, light: black") << "moon" << false << ColorScheme::light << QColor(Qt::black);
        QTest::newRow("moon, dark") << "moon" << false << ColorScheme::dark << dim;
        QTest::newRow("sun, light") << "sun.max" << false << ColorScheme::light << grey;
    }
    void iconColors()
    {
        QFETCH(QString, symbol);
        QFETCH(bool, highlighted);
        QFETCH(ColorScheme, scheme);
        QFETCH(QColor, expected);
        const QColor color = CanvasToolbarIcon::foreground(symbol, highlighted, scheme);
        // rgb() leaves the alpha out, so a wrong opacity would pass this line; the next one
        // compares it. Whole percentages are used there because a QColor stores its channels as
        // integers and does not give back exactly 0.72 or 0.58.
        QCOMPARE(color.rgb(), expected.rgb());
        QCOMPARE(qRound(color.alphaF() * 100), qRound(expected.alphaF() * 100));
    }

    // Active and hovered must paint the same black square. The button is rendered on its own,
    // without a screen, and probed at one pixel; the second half turns reduced motion off to see
    // the highlight ease in.
    void activeAndHoveredLookTheSame()
    {
        CanvasToolbarButton button(QStringLiteral("Search canvas"), QStringLiteral("magnifyingglass"), false, {});
        // Samples a pixel near the left edge at mid-height, beside the symbol, so it shows the
        // highlight square and not the icon.
        const auto leftEdge = [&button] {
            QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            // Passing DrawChildren alone leaves out DrawWindowBackground, which render() uses by
            // default. With it the image would be filled with the window's background and the
            // pixel could not be transparent.
            button.render(&image, {}, {}, QWidget::DrawChildren);
            return image.pixelColor(4, 18);
        };
        QVERIFY(leftEdge().alpha() == 0); // no square behind the symbol
        button.setActive(true);
        QCOMPARE(leftEdge().rgb(), QColor(Qt::black).rgb());
        QCOMPARE(leftEdge().alpha(), 255);
        button.setActive(false);
        // Motion reduced: the hover highlight is there at once.
        button.setHovered(true);
        QCOMPARE(button.highlightProgress(), 1.0);
        QCOMPARE(leftEdge().rgb(), QColor(Qt::black).rgb());
        button.setHovered(false);
        QCOMPARE(button.highlightProgress(), 0.0);

        // Otherwise it eases in over 0.12 s.
        TovanMotionPreference::shared().setOverride(false);
        button.setHovered(true);
        // Read before the event loop runs again, so the animation cannot have finished yet. The
        // next line does run the loop, polling until the highlight is complete.
        QVERIFY(button.highlightProgress() < 1.0);
        QTRY_COMPARE(button.highlightProgress(), 1.0);
        QVERIFY(button.icon().highlighted);
    }

    // Pins down the whole row: order, tooltips, accessible names, symbols and exact positions.
    // Adding, removing or resizing an item means changing the lists, the widths and the sums here
    // together.
    void theRowAtTheTopRight()
    {
        test::NotebookScreenRig rig;
        NotebookCanvasView* view = rig.show(tst_canvastoolbar::toolbarSnapshot());
        QWidget* area = view->canvasArea();
        QCOMPARE(area->size(), QSize(1000, 700));
        CanvasToolbar* toolbar = view->canvasToolbar();
        QVERIFY(toolbar->isVisible());
        // Maps a widget's frame into the canvas area, because buttons sit inside other widgets and
        // their own geometry is relative to their parent.
        const auto frame = [area](QWidget* w) { return QRect(w->mapTo(area, QPoint(0, 0)), w->size()); };

        // Nine items in display order: the root browser, four buttons, the divider at index 5 and
        // three more buttons. The divider's tooltip and accessible name are blank, which is the
        // empty entry in the expected list.
        const QList<QWidget*> items = view->toolbarButtons();
        QCOMPARE(items.size(), 9);
        QStringList tips;
        QStringList names;
        for (QWidget* item : items) {
            tips << item->toolTip();
            names << item->accessibleName();
        }
        const QStringList expected{QStringLiteral("Next root question"),
                                   QStringLiteral("Return to canvas — select and pan"),
                                   QStringLiteral("Auto-arrange all nodes"),
                                   QStringLiteral("Go to notebook center"),
                                   QStringLiteral("Search canvas"),
                                   QString(),
                                   QStringLiteral("Zoom out"),
                                   QStringLiteral("Zoom in"),
                                   QStringLiteral("Use dark appearance")};
        QCOMPARE(tips, expected);
        QCOMPARE(names, expected);
        QStringList symbols;
        // The root browser and the divider are not CanvasToolbarButtons, so the cast skips them
        // and seven symbols remain from nine items.
        for (QWidget* item : items)
            if (auto* button = qobject_cast<CanvasToolbarButton*>(item))
                symbols << button->symbol();
        QCOMPARE(symbols, (QStringList{"arrow.up.left", "wand.and.stars", "scope", "magnifyingglass",
                                       "minus.magnifyingglass", "plus.magnifyingglass", "moon"}));

        // Left to right with 2 points between them, 5 inside the group, whose right edge stands 22
        // from the canvas's and whose top stands 18 from its top.
        const int browserWidth = toolbar->rootBrowser()->sizeHint().width();
        // The browser's width depends on its label and font, so it is taken from the size hint;
        // the other widths are fixed.
        const QList<int> widths{browserWidth, 36, 36, 36, 36, 7, 36, 36, 36};
        // The content is browserWidth + 275 wide: seven buttons of 36, the divider's 7 and eight
        // gaps of 2. It has to end at 973, so it starts at 698 - browserWidth.
        int x = 1000 - 22 - 5 - (browserWidth + 7 * 36 + 7 + 8 * 2);
        for (qsizetype i = 0; i < items.size(); ++i) {
            const QRect r = frame(items[i]);
            QCOMPARE(r.left(), x);
            QCOMPARE(r.width(), widths[i]);
            // The divider is 25 high and centred in the 36-point row. Integer division gives (36 -
            // 25) / 2 = 5, so its top is 28 while the buttons start at 23.
            const int height = i == 5 ? 25 : 36;
            QCOMPARE(r.height(), height);
            QCOMPARE(r.top(), 18 + 5 + (36 - height) / 2);
            x += widths[i] + 2;
        }
        // The loop adds a gap after the last item as well; taking off that 2 gives the content's
        // right end, 973.
        QCOMPARE(x - 2, 1000 - 22 - 5);
        const QRect group = toolbar->rowLayout().group.toRect();
        // 285 is the 275 of fixed content plus 5 of padding on both sides, and 46 is the button
        // height of 36 with the same padding above and below.
        QCOMPARE(group, QRect(1000 - 22 - (browserWidth + 285), 18, browserWidth + 285, 46));

        // The Back chip: 46 points square, 10 left of the group; only its middle 36 take clicks.
        CanvasToolbarButton* back = toolbar->backButton();
        QCOMPARE(back->toolTip(), QStringLiteral("Back"));
        QCOMPARE(back->accessibleName(), QStringLiteral("Back to Home"));
        QCOMPARE(back->symbol(), QStringLiteral("chevron.left"));
        QCOMPARE(toolbar->rowLayout().backChip.toRect(), QRect(group.left() - 10 - 46, 18, 46, 46));
        QCOMPARE(frame(back), QRect(group.left() - 10 - 46 + 5, 23, 36, 36));
        QVERIFY(!back->isActive());

        // Over the cards: nothing of the canvas is stacked above it.
        QCOMPARE(area->childAt(frame(toolbar->zoomInButton()).center()), toolbar->zoomInButton());
        // The gap between the chip and the group is the canvas's.
        QCOMPARE(area->childAt(QPoint(group.left() - 5, 40)), view->canvasLayer()->viewport());
    }

    // The return button drops the selection and the expanded card. The composer's parent goes with
    // them only when it is the selected question, so a parent chosen separately survives.
    void theStateButtonsAndWhatTheyDo_data()
    {
        QTest::addColumn<bool>("composerParentIsSelection");
        QTest::newRow("composer parent is the selected question") << true;
        QTest::newRow("composer parent is another question") << false;
    }
    void theStateButtonsAndWhatTheyDo()
    {
        QFETCH(bool, composerParentIsSelection);
        test::NotebookScreenRig rig;
        NotebookCanvasView* view = rig.show(tst_canvastoolbar::toolbarSnapshot());
        NotebookCanvasModel& model = rig.model();
        CanvasToolbarButton* returnButton = view->canvasToolbar()->returnButton();
        QVERIFY(returnButton->isActive());
        model.setSelectedQuestionID(test::uuidN(1));
        // Question 1 is selected in both rows; the parent is either that same question or question
        // 2, the one the click must leave alone.
        model.setComposerParentID(test::uuidN(composerParentIsSelection ? 1 : 2));
        model.setExpandedQuestionID(test::uuidN(1));
        // Highlighted exactly while no card is expanded.
        QVERIFY(!returnButton->isActive());

        tst_canvastoolbar::clickButton(returnButton);
        QCOMPARE(model.expandedQuestionID(), std::nullopt);
        QCOMPARE(model.selectedQuestionID(), std::nullopt);
        // For parent 1 the result is empty, for parent 2 it stays 2. The second branch is spelled
        // out as an optional so that both sides of the conditional have one type.
        QCOMPARE(model.composerParentID(),
                 composerParentIsSelection ? std::nullopt : std::optional<QUuid>(test::uuidN(2)));
        QVERIFY(returnButton->isActive());
    }

    void searchButtonOpensAndCloses()
    {
        test::NotebookScreenRig rig;
        NotebookCanvasView* view = rig.show(tst_canvastoolbar::toolbarSnapshot());
        CanvasToolbarButton* search = view->canvasToolbar()->searchButton();
        QVERIFY(!view->canvasSearchVisible());
        QVERIFY(!search->isActive());
        tst_canvastoolbar::clickButton(search);
        QVERIFY(view->canvasSearchVisible());
        QVERIFY(search->isActive());
        QVERIFY(view->searchFocused());

        // Text is put in before closing so that the last check means something: closing has to
        // empty the search text, not just hide the panel.
        rig.model().setSearchText(QStringLiteral("question"));
        tst_canvastoolbar::clickButton(search);
        QVERIFY(!view->canvasSearchVisible());
        QVERIFY(!search->isActive());
        QCOMPARE(rig.model().searchText(), QString());
    }

    // Follows one search from opening to closing with the keyboard involved: where the panel
    // stands, who gets the typed keys, how it grows with its results and where the focus goes
    // afterwards.
    void theSearchPanelUnderTheRow()
    {
        test::NotebookScreenRig rig;
        NotebookCanvasView* view = tst_canvastoolbar::showFocusedCanvas(rig);
        QVERIFY(view);
        NotebookCanvasModel& model = rig.model();
        CanvasSearchPanel* panel = view->canvasSearchPanel();
        CanvasToolbarButton* search = view->canvasToolbar()->searchButton();
        QLineEdit* field = panel->searchField();
        QVERIFY(!panel->isVisible());

        tst_canvastoolbar::clickButton(search);
        QVERIFY(panel->isVisible());
        // Right-aligned with the row, 10 points under it.
        QCOMPARE(QRect(panel->mapTo(view->canvasArea(), QPoint(0, 0)), panel->size()),
                 QRect(1000 - 22 - 304, 18 + 46 + 10, 304, 40));
        // Waits for the focus instead of checking it once, as it need not have arrived when the
        // click returns.
        QTRY_VERIFY(field->hasFocus());
        QVERIFY(view->searchFocused());

        // The canvas keys only type into the field.
        const CanvasViewport before = view->viewport();
        QTest::keyClicks(field, QStringLiteral("f0+-"));
        QCOMPARE(model.searchText(), QStringLiteral("f0+-"));
        QCOMPARE(view->viewport(), before);
        QVERIFY(view->canvasSearchVisible());
        // Ctrl+F from the field keeps the panel, its text and the field's focus.
        QTest::keyClick(field, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(view->canvasSearchVisible());
        QCOMPARE(model.searchText(), QStringLiteral("f0+-"));
        QVERIFY(field->hasFocus());

        // Three matches: the panel grows downwards, its top stays.
        model.setSearchText(QStringLiteral("Question"));
        // The field's 40, a line of 1 and three rows of 44 make 173.
        QTRY_COMPARE(panel->height(), 40 + 1 + 3 * 44);
        QCOMPARE(panel->mapTo(view->canvasArea(), QPoint(0, 0)), QPoint(1000 - 22 - 304, 74));

        // The button takes no focus from the field, so it closes the search rather than the focus
        // loss closing it first; the text empties and the canvas has the keyboard again.
        tst_canvastoolbar::clickButton(search);
        QVERIFY(!view->canvasSearchVisible());
        QVERIFY(!panel->isVisible());
        QVERIFY(!search->isActive());
        QVERIFY(!view->searchFocused());
        QCOMPARE(model.searchText(), QString());
        QVERIFY(view->canvasLayer()->hasFocus());
        // A working plus key shows that the canvas really handles keys again, beyond merely
        // reporting the focus. The zoom still equals the one saved earlier, so a single step from
        // it is expected.
        QTest::keyClick(view->canvasLayer(), Qt::Key_Plus);
        QCOMPARE(view->viewport().zoom, before.zoom * 1.16);
    }

    // Choosing with Return has to do two things at once: expand the question found and close the
    // search as the button would, text included. Opening it again checks that no old text is left
    // in the field.
    void choosingAResultClosesTheSearch()
    {
        test::NotebookScreenRig rig;
        NotebookCanvasView* view = tst_canvastoolbar::showFocusedCanvas(rig);
        QVERIFY(view);
        NotebookCanvasModel& model = rig.model();
        CanvasSearchPanel* panel = view->canvasSearchPanel();
        QTest::keyClick(view->canvasLayer(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(panel->searchField()->hasFocus());
        QTest::keyClicks(panel->searchField(), QStringLiteral("Question 3"));
        QTest::keyClick(panel->searchField(), Qt::Key_Return);
        QVERIFY(!view->canvasSearchVisible());
        QVERIFY(!panel->isVisible());
        QVERIFY(!view->canvasToolbar()->searchButton()->isActive());
        QCOMPARE(model.searchText(), QString());
        QCOMPARE(model.expandedQuestionID(), test::uuidN(3));
        // Opened again, the field is empty and has the keyboard.
        QTest::keyClick(view->canvasLayer(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->searchField()->text(), QString());
        QTRY_VERIFY(panel->searchField()->hasFocus());
    }

    // The only search test with motion on. It separates the search state, which changes at once,
    // from the panel, which may still be moving or fading.
    void theSearchEasesInAndOut()
    {
        TovanMotionPreference::shared().setOverride(false);
        test::NotebookScreenRig rig;
        NotebookCanvasView* view = tst_canvastoolbar::showFocusedCanvas(rig);
        QVERIFY(view);
        CanvasSearchPanel* panel = view->canvasSearchPanel();
        CanvasToolbarButton* search = view->canvasToolbar()->searchButton();
        tst_canvastoolbar::clickButton(search);
        QVERIFY(view->canvasSearchVisible());
        QVERIFY(view->isSearchPanelTransitioning());
        // The graphics effect exists only for the length of the transition. Both directions check
        // that it is gone at the end, when the panel either rests at 74 or is hidden.
        QVERIFY(panel->graphicsEffect());
        QVERIFY(panel->y() < 74);
        QTRY_VERIFY(!view->isSearchPanelTransitioning());
        QVERIFY(!panel->graphicsEffect());
        QCOMPARE(panel->y(), 74);
        QVERIFY(panel->searchField()->hasFocus());

        rig.model().setSearchText(QStringLiteral("Question"));
        tst_canvastoolbar::clickButton(search);
        // Closed at once in the state; the panel fades out on its way up.
        QVERIFY(!view->canvasSearchVisible());
        QCOMPARE(rig.model().searchText(), QString());
        QVERIFY(panel->isVisible());
        // Hiding is left to the end of the fade, so visibility has to be waited for here although
        // the search already counts as closed.
        QTRY_VERIFY(!panel->isVisible());
        QVERIFY(!panel->graphicsEffect());

        // The shortcut opens it without a transition.
        QTest::keyClick(view->canvasLayer(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(panel->isVisible());
        QVERIFY(!view->isSearchPanelTransitioning());
        QCOMPARE(panel->y(), 74);
    }

    // Unlike the button, the shortcut never toggles: a second press leaves the search open with
    // its text.
    void ctrlFOpensTheSearchAndKeepsItOpen()
    {
        test::NotebookScreenRig rig;
        NotebookCanvasView* view = tst_canvastoolbar::showFocusedCanvas(rig);
        QVERIFY(view);
        QCOMPARE(view->canvasKeyboardShortcuts().first()->text(), QStringLiteral("Search canvas"));
        QTest::keyClick(view->canvasLayer(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(view->canvasSearchVisible());
        QVERIFY(view->searchFocused());
        QVERIFY(view->canvasToolbar()->searchButton()->isActive());
        // The text stays when the shortcut is pressed again; the search stays open.
        rig.model().setSearchText(QStringLiteral("question"));
        QTest::keyClick(view->canvasLayer(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(view->canvasSearchVisible());
        QVERIFY(view->searchFocused());
        QCOMPARE(rig.model().searchText(), QStringLiteral("question"));
    }

    // Three ways to the same command. The key column is an int, so the Qt::Key values are cast to
    // match it exactly, and 0 serves as the mark for clicking the button.
    void framingTheHub_data()
    {
        QTest::addColumn<int>("key"); // 0: the "Go to notebook center" button
        QTest::newRow("Go to notebook center") << 0;
        QTest::newRow("f") << int(Qt::Key_F);
        QTest::newRow("0") << int(Qt::Key_0);
    }
    void framingTheHub()
    {
        QFETCH(int, key);
        test::NotebookScreenRig rig;
        NotebookCanvasView* view = tst_canvastoolbar::showFocusedCanvas(rig);
        QVERIFY(view);
        // Everything the command must undo is set up first: a browsed root, an expanded card and a
        // viewport away from the overview. Without this the checks at the end could pass on the
        // initial state.
        view->setBrowsedRootID(test::uuidN(2));
        rig.model().setExpandedQuestionID(test::uuidN(1));
        view->setViewport(tst_canvastoolbar::somewhereElse());
        view->canvasLayer()->setFocus();
        if (key == 0)
            tst_canvastoolbar::clickButton(view->canvasToolbar()->centerButton());
        else
            QTest::keyClick(view->canvasLayer(), Qt::Key(key));
        QCOMPARE(rig.model().expandedQuestionID(), std::nullopt);
        QCOMPARE(view->browsedRootID(), std::nullopt);
        QCOMPARE(view->viewport(), tst_canvastoolbar::overviewOf(view));
    }

    // Keys and buttons must give the same steps. In the button rows the key is 0 and the factor
    // picks the button: above 1 is zoom in, below is zoom out.
    void zoomKeysAndButtons_data()
    {
        QTest::addColumn<int>("key"); // 0: the button
        QTest::addColumn<double>("factor");
        QTest::newRow("+") << int(Qt::Key_Plus) << 1.16;
        QTest::newRow("-") << int(Qt::Key_Minus) << 0.86;
        QTest::newRow("Zoom in") << 0 << 1.16;
        QTest::newRow("Zoom out") << 0 << 0.86;
    }
    void zoomKeysAndButtons()
    {
        QFETCH(int, key);
        QFETCH(double, factor);
        test::NotebookScreenRig rig;
        NotebookCanvasView* view = tst_canvastoolbar::showFocusedCanvas(rig);
        QVERIFY(view);
        const CanvasViewport before = view->viewport();
        if (key != 0) {
            QTest::keyClick(view->canvasLayer(), Qt::Key(key));
        } else {
            CanvasToolbar* toolbar = view->canvasToolbar();
            tst_canvastoolbar::clickButton(factor > 1 ? toolbar->zoomInButton() : toolbar->zoomOutButton());
        }
        QCOMPARE(view->viewport(), canvasToolbar::zoomedAboutCenter(before, factor, QSizeF(1000, 700)));
        // A plain product is right only while no limit cuts the step. The starting zoom must
        // therefore be at least 0.3 / 0.86, about 0.35, and at most 2.2 / 1.16, about 1.9.
        QCOMPARE(view->viewport().zoom, before.zoom * factor);
    }

    // The plain keys belong to whoever has the focus: in the composer they are text, on the canvas
    // they are commands. The last step returns the focus to show that the commands were only held
    // back.
    void theComposerKeepsThePlainKeys()
    {
        test::NotebookScreenRig rig;
        NotebookCanvasView* view = tst_canvastoolbar::showFocusedCanvas(rig);
        QVERIFY(view);
        const CanvasViewport before = view->viewport();
        QWidget* field = view->composer()->card()->textField();
        field->setFocus();
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClicks(field, QStringLiteral("f0+-"));
        QCOMPARE(rig.model().composerText(), QStringLiteral("f0+-"));
        QCOMPARE(view->viewport(), before);
        QVERIFY(!view->canvasSearchVisible());
        // Back on the canvas they act again.
        view->canvasLayer()->setFocus();
        QTest::keyClick(view->canvasLayer(), Qt::Key_Plus);
        QCOMPARE(view->viewport().zoom, before.zoom * 1.16);
    }

    // Ctrl+K opens the application's search from wherever the keyboard is on the canvas: the
    // composer, a card, the toolbar.
    void ctrlKOpensTheSearchFromTheCanvas_data()
    {
        QTest::addColumn<QString>("on");
        QTest::newRow("the composer") << QStringLiteral("composer");
        QTest::newRow("a card") << QStringLiteral("card");
        QTest::newRow("the toolbar") << QStringLiteral("toolbar");
    }
    void ctrlKOpensTheSearchFromTheCanvas()
    {
        QFETCH(QString, on);
        test::NotebookScreenRig rig;
        NotebookCanvasView* view = tst_canvastoolbar::showFocusedCanvas(rig);
        QVERIFY(view);
        // Index 1 is the return button, the first item after the root browser.
        QWidget* target = on == QLatin1String("composer") ? view->composer()->card()->textField()
                          : on == QLatin1String("card")   ? static_cast<QWidget*>(view->canvasLayer())
                                                          : view->toolbarButtons().at(1);
        target->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(target->hasFocus());
        if (on == QLatin1String("card"))
            QTest::keyClick(target, Qt::Key_Down); // the keyboard on a card
        QTest::keyClick(target, Qt::Key_K, Qt::ControlModifier);
        // The whole list is compared, so the shortcut must navigate exactly once. The empty
        // composer text shows that the key press was not typed as well.
        QCOMPARE(rig.navigations, QStringList{QStringLiteral("search")});
        QCOMPARE(rig.model().composerText(), QString());
    }

    void noCanvasKeysOverTheMindMapOrTheUploadSheet_data()
    {
        QTest::addColumn<bool>("mindMap");
        QTest::newRow("mind map") << true;
        QTest::newRow("upload sheet") << false;
    }
    // While the mind map or the upload sheet is up, neither the zoom key nor Ctrl+F may reach the
    // canvas underneath; once it is gone the keys must work without further setup.
    void noCanvasKeysOverTheMindMapOrTheUploadSheet()
    {
        QFETCH(bool, mindMap);
        test::NotebookScreenRig rig;
        NotebookCanvasView* view = tst_canvastoolbar::showFocusedCanvas(rig);
        QVERIFY(view);
        if (mindMap)
            rig.model().setMindMapVisible(true);
        else
            view->setSourceUploadPresented(true);
        const CanvasViewport before = view->viewport();
        // Showing the overlay may move the focus, so the keys go to whichever widget has it now,
        // or to the view when none has. Sending them to the canvas layer directly would not match
        // what a user's key press does.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : view;
        QTest::keyClick(target, Qt::Key_Plus);
        QTest::keyClick(target, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(view->viewport(), before);
        QVERIFY(!view->canvasSearchVisible());
        // Back on the canvas the keys act again.
        if (mindMap)
            rig.model().setMindMapVisible(false);
        else
            view->setSourceUploadPresented(false);
        view->canvasLayer()->setFocus();
        QTest::keyClick(view->canvasLayer(), Qt::Key_Minus);
        QCOMPARE(view->viewport().zoom, before.zoom * 0.86);
    }

    // The expanded card may close only after the repository has accepted the change; on an error
    // it stays open and the message is reported.
    void autoArrange_data()
    {
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("fails: the card stays open") << false;
        QTest::newRow("succeeds: the card closes") << true;
    }
    void autoArrange()
    {
        QFETCH(bool, succeeds);
        test::NotebookScreenRig rig;
        NotebookCanvasView* view = rig.show(tst_canvastoolbar::toolbarSnapshot());
        NotebookCanvasModel& model = rig.model();
        model.setSelectedQuestionID(test::uuidN(1));
        model.setExpandedQuestionID(test::uuidN(1));
        // The reply is queued before the click, because the click starts the request that will
        // take it.
        if (succeeds)
            rig.repository->mutations.push(test::mutationReply(std::nullopt));
        else
            rig.repository->mutations.pushError(RailwayClientError::server("x", "Busy.", true));
        tst_canvastoolbar::clickButton(view->canvasToolbar()->autoArrangeButton());
        QTRY_COMPARE(rig.calls("autoSpace:" + test::uuidTextN(1)), 1);
        if (succeeds) {
            // The request being counted does not mean its reply has been handled, so the closed
            // card is waited for separately.
            QTRY_COMPARE(model.expandedQuestionID(), std::nullopt);
        } else {
            // The failure is reported on the window's card; the task has ended by then.
            const auto reported = [&rig] {
                // Looks for the message in the visible activities instead of a fixed position, so
                // other cards do not matter. Waiting for it first gives the next check its worth:
                // before the reply was handled the card would be open anyway.
                const QList<BackgroundActivity> cards = rig.activities.visibleActivities();
                return std::any_of(cards.cbegin(), cards.cend(),
                                   [](const BackgroundActivity& a) { return a.message == QStringLiteral("Busy."); });
            };
            QTRY_VERIFY(reported());
            QCOMPARE(model.expandedQuestionID(), test::uuidN(1));
        }
    }

    // The screen is deleted while an auto-arrange request is still out. The late reply must find
    // its way through without touching the deleted view.
    void autoArrangeOutlivedByTheScreen()
    {
        test::NotebookScreenRig rig;
        NotebookCanvasView* view = rig.show(tst_canvastoolbar::toolbarSnapshot());
        rig.model().setExpandedQuestionID(test::uuidN(1));
        // Holding the reply keeps the request unfinished until resolve(), which makes the order
        // certain: request sent, view deleted, reply delivered.
        test::HeldReply<CanvasMutationResponse> held = rig.repository->mutations.hold();
        tst_canvastoolbar::clickButton(view->canvasToolbar()->autoArrangeButton());
        QTRY_COMPARE(rig.calls("autoSpace:" + test::uuidTextN(1)), 1);
        delete view;
        held.resolve(test::mutationReply(std::nullopt));
        // The reply may need several passes of the event loop to work its way through, so a number
        // of rounds run before the test ends; a use of the deleted view would then happen inside
        // this test.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        QVERIFY(!rig.view);
    }

    // One button with two destinations, decided by whether there is a place to go back to. The
    // accessible name tells them apart while the tooltip stays "Back".
    void back_data()
    {
        QTest::addColumn<bool>("canGoBack");
        QTest::addColumn<QString>("expected");
        QTest::newRow("with a previous place") << true << "back";
        QTest::newRow("without one: home") << false << "home";
    }
    // Named for where it goes, apart from the card's way back to its parent question.
    void back()
    {
        QFETCH(bool, canGoBack);
        QFETCH(QString, expected);
        test::NotebookScreenRig rig;
        rig.canGoBack = canGoBack;
        NotebookCanvasView* view = rig.show(tst_canvastoolbar::toolbarSnapshot());
        CanvasToolbarButton* back = view->canvasToolbar()->backButton();
        // Asks through the accessibility interface, so the test sees the name that a screen reader
        // would be given.
        QCOMPARE(QAccessible::queryAccessibleInterface(back)->text(QAccessible::Name),
                 canGoBack ? QStringLiteral("Back to the previous screen") : QStringLiteral("Back to Home"));
        QCOMPARE(back->toolTip(), QStringLiteral("Back"));
        // The chip's margin does not react.
        const QPoint margin = back->mapTo(back->parentWidget(), QPoint(-3, 18));
        QTest::mouseClick(back->parentWidget(), Qt::LeftButton, {}, margin);
        QCOMPARE(rig.navigations, QStringList());
        tst_canvastoolbar::clickButton(back);
        QCOMPARE(rig.navigations, QStringList{expected});
    }

    // Follows the switch through three clicks and one change from outside. The stored values, the
    // view's own value and the button's symbol, tooltip and name must stay in step.
    void appearanceSwitch()
    {
        test::NotebookScreenRig rig;
        NotebookCanvasView* view = rig.show(tst_canvastoolbar::toolbarSnapshot());
        CanvasToolbarButton* button = view->canvasToolbar()->appearanceButton();
        QCOMPARE(button->symbol(), QStringLiteral("moon"));
        QCOMPARE(button->toolTip(), QStringLiteral("Use dark appearance"));
        tst_canvastoolbar::clickButton(button);
        QCOMPARE(rig.storedAppearances, QStringList{"dark"});
        QCOMPARE(view->appearanceRawValue(), QStringLiteral("dark"));
        QCOMPARE(button->symbol(), QStringLiteral("sun.max"));
        QCOMPARE(button->toolTip(), QStringLiteral("Use light appearance"));
        QCOMPARE(button->accessibleName(), QStringLiteral("Use light appearance"));
        tst_canvastoolbar::clickButton(button);
        tst_canvastoolbar::clickButton(button);
        // The list keeps the order of the writes: one entry per click, alternating, with nothing
        // stored twice.
        QCOMPARE(rig.storedAppearances, (QStringList{"dark", "light", "dark"}));
        // A change made elsewhere reaches the switch.
        view->setAppearanceRawValue(QStringLiteral("system"));
        QCOMPARE(button->symbol(), QStringLiteral("moon"));
        QVERIFY(!button->isActive());
    }

    // Checks the browser as part of the row: a click goes to the first root, and the new label
    // changes the width without moving the group's right edge.
    void rootBrowserInTheGroup()
    {
        test::NotebookScreenRig rig;
        NotebookCanvasView* view = rig.show(tst_canvastoolbar::toolbarSnapshot());
        NotebookCanvasRootBrowserButton* browser = view->canvasToolbar()->rootBrowser();
        QVERIFY(browser->isEnabled());
        // Cleared explicitly so that the label and the first click start from no browsed root.
        view->setBrowsedRootID(std::nullopt);
        QCOMPARE(browser->text(), QStringLiteral("Browse roots"));
        tst_canvastoolbar::clickButton(browser);
        QCOMPARE(view->browsedRootID(), view->model().arrangement(std::nullopt).roots.first());
        QCOMPARE(browser->text(), QStringLiteral("Root 1 of 2"));
        // The group grows or shrinks with the label and keeps its right edge.
        QCOMPARE(browser->width(), browser->sizeHint().width());
        // The group is a floating-point rectangle, whose right() is left plus width, here 978. An
        // integer QRect would answer 977, one less.
        QCOMPARE(view->canvasToolbar()->rowLayout().group.right(), 1000 - 22.0);
    }
};

// The moc output is included below because a Q_OBJECT class defined in a .cpp file has no header
// for moc to handle; that include has to stay after the class.
TOVAN_TEST(CanvasToolbarTest)
#include "tst_CanvasToolbar.moc"
