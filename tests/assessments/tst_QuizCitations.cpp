/*
 * Drives a citation chip and its popover, the source trail that lists such chips, and the
 * placement rule for anchored popups. The chip has two flags, hovered and focused, and either one
 * alone holds the popover open; the tests set them by pointer, click, Tab focus or Escape and then
 * look at the popover and at who has the focus. ChipRig supplies the window, with a text field
 * that holds the focus at the start. The panel hosting is a static override, set before each test
 * and reset after it, so tests see the popover as a child of the window unless they choose
 * otherwise.
 */
#include "AssessmentMetaTypes.h"
#include "TestRegistry.h"

#include "assessments/view/QuizCitationPopover.h"
#include "assessments/view/QuizCitationView.h"
#include "assessments/view/QuizSourceTrailView.h"
#include "ui-kit/AnchoredPopup.h"
#include "ui-kit/TovanDropdownMenuButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <optional>

using tovan::AnchoredPopup;
using tovan::QuizCitation;
using tovan::QuizCitationView;
using tovan::QuizSourceTrailView;
using Hosting = tovan::TovanDropdownMenuButton::PanelHosting;

// Lets a data table hold a Side. It has to stand before the first addColumn or QFETCH of that
// type; the optional page type comes from AssessmentMetaTypes.h.
Q_DECLARE_METATYPE(tovan::AnchoredPopup::Side)

namespace {

// A citation that differs from the others by its number. The number is padded with zeros to the 12
// digits that end a UUID, so 1 gives ...-000000000001; without the padding the text would not
// parse and the ids would be null.
QuizCitation citation(int n, std::optional<qint64> page = 12, QString quote = QStringLiteral("Mitochondria make ATP."))
{
    QuizCitation c;
    c.chunkId = QUuid(QStringLiteral("d3d3d3d3-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
    c.sourceId = QUuid(QStringLiteral("e4e4e4e4-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
    c.title = QStringLiteral("Cell biology %1").arg(n);
    c.pageNumber = page;
    c.quote = std::move(quote);
    return c;
}

// A window with a text field (to hold the focus elsewhere) and one chip below it.
struct ChipRig {
    // Owns the field and the chip, which are its children and go with it when the rig is
    // destroyed.
    QWidget window;
    QLineEdit* field;
    QuizCitationView* chip;
    int opened = 0;

    // Leaves the window shown and active with the focus in the field, so that a test can tell
    // whether the chip or its popover took it.
    explicit ChipRig(QuizCitation c = citation(1), bool withOpenSource = false)
    {
        window.resize(700, 500);
        field = new QLineEdit(&window);
        field->move(10, 10);
        std::function<void()> open;
        // Without the flag the function stays empty, and an empty function is what makes a click
        // toggle the popover. The lambda holds the rig's address, so the rig must stay where it
        // was built.
        if (withOpenSource)
            open = [this] { ++opened; };
        chip = new QuizCitationView(std::move(c), open, &window);
        chip->move(120, 100);
        // There is no layout in the window, so the chip has to be given its size by hand.
        chip->resize(chip->sizeHint());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A widget counts as focused only in the active window; without this hasFocus() would be
        // false whatever setFocus() asked for.
        window.activateWindow();
        field->setFocus();
    }
};

} // namespace

class QuizCitationsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so the popover is hosted alike on every platform.
    void init() { tovan::TovanDropdownMenuButton::setPanelHostingOverride(Hosting::windowOverlay); }
    // Runs after a failed test as well, so an override set inside a test cannot reach the next
    // one.
    void cleanup() { tovan::TovanDropdownMenuButton::setPanelHostingOverride(std::nullopt); }

    void labels_data()
    {
        QTest::addColumn<std::optional<qint64>>("page");
        QTest::addColumn<QString>("label");
        QTest::newRow("page") << std::optional<qint64>(12) << QStringLiteral("Cell biology 1 \u00B7 p. 12");
        // With no page the separator goes too, not just the number.
        QTest::newRow("no page") << std::optional<qint64>() << QStringLiteral("Cell biology 1");
    }

    // The chip, the popover and the accessibility label all read the source label.
    void labels()
    {
        QFETCH(std::optional<qint64>, page);
        QFETCH(QString, label);
        ChipRig rig(citation(1, page));
        QCOMPARE(rig.chip->text(), label);
        QCOMPARE(rig.chip->accessibleName(), QStringLiteral("Show supporting passage from ") + label);
        QCOMPARE(rig.chip->toolTip(), QStringLiteral("Show the saved supporting passage"));
        QCOMPARE(rig.chip->height(), 29);
        // Opens the popover within the call, which is why the next line can check without waiting.
        rig.chip->setHovered(true);
        QVERIFY(rig.chip->isPopoverShown());
        QCOMPARE(rig.chip->popover()->titleText(), label);
    }

    void passageText_data()
    {
        QTest::addColumn<QString>("quote");
        QTest::addColumn<QString>("shown");
        // The plain literals in these rows are turned into QString by Qt Test, as the column type
        // requires.
        QTest::newRow("quote") << "Mitochondria make ATP." << "Mitochondria make ATP.";
        QTest::newRow("empty quote") << "" << "The saved supporting passage is unavailable.";
        // Only a quote with no characters at all gets the fallback text; blanks are neither
        // trimmed nor taken as empty.
        QTest::newRow("spaces kept") << "   " << "   ";
        QTest::newRow("markup stays text") << "<b>bold</b> &amp;" << "<b>bold</b> &amp;";
    }

    void passageText()
    {
        QFETCH(QString, quote);
        QFETCH(QString, shown);
        ChipRig rig(citation(1, 12, quote));
        rig.chip->setHovered(true);
        tovan::QuizCitationPopover* popover = rig.chip->popover();
        QCOMPARE(popover->passageText(), shown);
        // passageText() alone would not show the difference: a label left to detect its format
        // would draw the markup row as a bold word.
        QCOMPARE(popover->passageLabel()->textFormat(), Qt::PlainText);
        QVERIFY(popover->passageLabel()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        QCOMPARE(popover->width(), 360);
    }

    void hoverOpensAndLeavingCloses()
    {
        ChipRig rig;
        QVERIFY(!rig.chip->isPopoverShown());
        QTest::mouseMove(rig.chip, rig.chip->rect().center());
        // The move reaches the chip through the event loop, so the flag is waited for. The popover
        // opens together with the flag and needs no wait of its own.
        QTRY_VERIFY(rig.chip->isHovered());
        QVERIFY(rig.chip->isPopoverShown());
        // Below the chip, its arrow on the chip's bottom edge, and the focus untouched.
        tovan::QuizCitationPopover* popover = rig.chip->popover();
        QCOMPARE(popover->parentWidget(), &rig.window);
        // QRect::bottom() is the last row inside the rectangle, hence the 1. A chip at 100 that is
        // 29 high has its bottom at 128, and the gap is counted from 129. Both geometries are in
        // the window's coordinates, as both widgets are its children.
        QCOMPARE(popover->geometry().top(), rig.chip->geometry().bottom() + 1 + QuizCitationView::kGapToPopover);
        QVERIFY(popover->arrowOnTop());
        QVERIFY(rig.field->hasFocus());
        QTest::mouseMove(&rig.window, QPoint(600, 450));
        QTRY_VERIFY(!rig.chip->isHovered());
        QVERIFY(!rig.chip->isPopoverShown());
    }

    void keyboardFocusOpensUntilItLeaves()
    {
        ChipRig rig;
        // Focus alone opens the popover here; the hovered flag is never set in this test.
        rig.chip->setFocus(Qt::TabFocusReason);
        QVERIFY(rig.chip->hasFocus());
        QVERIFY(rig.chip->isPopoverShown());
        QVERIFY(rig.chip->hasFocus()); // the popover took nothing
        rig.field->setFocus(Qt::TabFocusReason);
        QVERIFY(!rig.chip->isPopoverShown());
    }

    // Without an open-source action a click flips the hovered flag: it pins the popover open or
    // closes it, whatever the pointer does meanwhile.
    void clickWithoutActionToggles()
    {
        ChipRig rig;
        rig.chip->click();
        QVERIFY(rig.chip->isHovered());
        QVERIFY(rig.chip->isPopoverShown());
        rig.chip->click();
        QVERIFY(!rig.chip->isHovered());
        QVERIFY(!rig.chip->isPopoverShown());
        // The toggling went through the hovered flag only, so the field kept the focus throughout.
        QVERIFY(rig.field->hasFocus());
    }

    void clickWithActionRunsItOnly()
    {
        ChipRig rig(citation(1), true);
        rig.chip->click();
        QCOMPARE(rig.opened, 1);
        QVERIFY(!rig.chip->isPopoverShown());
        rig.chip->setHovered(true); // hover still opens it
        QVERIFY(rig.chip->isPopoverShown());
        rig.chip->click();
        QCOMPARE(rig.opened, 2);
        // Still open after the click: had the click also flipped the hovered flag, as it does
        // without an action, the popover would have closed here.
        QVERIFY(rig.chip->isPopoverShown());
    }

    void escapeClearsBothFlags()
    {
        ChipRig rig;
        rig.chip->setFocus(Qt::TabFocusReason);
        // Sets the hovered flag on top of the focus, so that both hold the popover open. Escape
        // has to clear both, as the one left over would keep it there.
        rig.chip->click();
        QVERIFY(rig.chip->isHovered() && rig.chip->hasFocus());
        QTest::keyClick(rig.chip, Qt::Key_Escape);
        QVERIFY(!rig.chip->isHovered());
        QVERIFY(!rig.chip->hasFocus());
        QVERIFY(!rig.chip->isPopoverShown());
    }

    void escapeWhileOnlyHoveredIsTaken()
    {
        ChipRig rig;
        rig.chip->click();
        QVERIFY(rig.field->hasFocus());
        // An ordinary key still gets to the field while the popover is open.
        QTest::keyClick(rig.field, Qt::Key_A);
        QCOMPARE(rig.field->text(), QStringLiteral("a"));
        // The key is sent to the field, not to the chip, so the chip has to notice an Escape meant
        // for another widget of its window.
        QTest::keyClick(rig.field, Qt::Key_Escape);
        QVERIFY(!rig.chip->isHovered());
        QVERIFY(!rig.chip->isPopoverShown());
    }

    void outsideClickDismissesAndStillLands()
    {
        ChipRig rig;
        rig.chip->click();
        QVERIFY(rig.chip->isPopoverShown());
        // A press inside the popover (selecting the quote) keeps it.
        QLabel* passage = rig.chip->popover()->passageLabel();
        QTest::mousePress(passage, Qt::LeftButton, {}, QPoint(4, 4));
        QTest::mouseRelease(passage, Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(rig.chip->isPopoverShown());
        QVERIFY(rig.field->hasFocus());
        QTest::mouseClick(rig.field, Qt::LeftButton);
        QVERIFY(!rig.chip->isHovered());
        QVERIFY(!rig.chip->isPopoverShown());
        QVERIFY(rig.field->hasFocus());
    }

    void floatingPopoverNeverTakesFocus()
    {
        // Replaces the override set in init(); cleanup() takes it away again. It must come before
        // the popover is made.
        tovan::TovanDropdownMenuButton::setPanelHostingOverride(Hosting::floatingWindow);
        ChipRig rig;
        rig.chip->setHovered(true);
        tovan::QuizCitationPopover* popover = rig.chip->popover();
        QVERIFY(popover->isWindow());
        QVERIFY(popover->windowFlags().testFlag(Qt::FramelessWindowHint));
        // Each check closes another way to the focus: this flag asks the window system not to give
        // it, the attribute below keeps showing the window from activating it, and the focus
        // policies keep a click or Tab from moving it inside.
        QVERIFY(popover->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(popover->testAttribute(Qt::WA_ShowWithoutActivating));
        QCOMPARE(popover->focusPolicy(), Qt::NoFocus);
        QCOMPARE(popover->passageLabel()->focusPolicy(), Qt::NoFocus);
    }

    void popupPosition_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<AnchoredPopup::Side>("preferred");
        QTest::addColumn<QPoint>("origin");
        QTest::addColumn<AnchoredPopup::Side>("used");
        const QRect anchor(300, 200, 100, 30);
        // Centred across the anchor: 300 + 50 - 150 = 200. Below it: 200 + 30 + 4 = 234.
        QTest::newRow("below, centred") << anchor << AnchoredPopup::Side::below << QPoint(200, 234)
                                        << AnchoredPopup::Side::below;
        // The popup's own height counts as well: 200 - 4 - 100 = 96.
        QTest::newRow("above, centred") << anchor << AnchoredPopup::Side::above << QPoint(200, 96)
                                        << AnchoredPopup::Side::above;
        // Above would start at 50 - 4 - 100 = -54, outside the frame, so the popup flips to 50 +
        // 30 + 4 = 84.
        QTest::newRow("no room above") << QRect(300, 50, 100, 30) << AnchoredPopup::Side::above << QPoint(200, 84)
                                       << AnchoredPopup::Side::below;
        // Below would end at 520 + 30 + 4 + 100 = 654, past 600, so it flips to 520 - 4 - 100 =
        // 416.
        QTest::newRow("no room below") << QRect(300, 520, 100, 30) << AnchoredPopup::Side::below << QPoint(200, 416)
                                       << AnchoredPopup::Side::above;
        // Centring gives 10 + 20 - 150 = -120, which is moved to the frame's edge at 0. The side
        // does not change for lack of width.
        QTest::newRow("kept in from the left") << QRect(10, 200, 40, 30) << AnchoredPopup::Side::below
                                               << QPoint(0, 234) << AnchoredPopup::Side::below;
        // Centring gives 760 + 20 - 150 = 630 and would end at 930, so it is moved back to 800 -
        // 300 = 500.
        QTest::newRow("kept in from the right") << QRect(760, 200, 40, 30) << AnchoredPopup::Side::below
                                                << QPoint(500, 234) << AnchoredPopup::Side::below;
    }

    // Pure placement in an 800 × 600 frame, a 300 × 100 popup 4 away.
    void popupPosition()
    {
        QFETCH(QRect, anchor);
        QFETCH(AnchoredPopup::Side, preferred);
        QFETCH(QPoint, origin);
        QFETCH(AnchoredPopup::Side, used);
        AnchoredPopup::Side side{};
        // The last argument is written by the call with the side really used, which is the
        // opposite of the preferred one after a flip.
        QCOMPARE(AnchoredPopup::position(anchor, QSize(300, 100), QRect(0, 0, 800, 600), preferred, 4, &side), origin);
        QCOMPARE(side, used);
    }

    void emptyTrailShowsNothing()
    {
        QWidget host;
        // Asked to start open, yet with no citations it builds neither header nor content, so
        // header() is null and has to be checked by a caller that may have an empty list.
        auto* trail = new QuizSourceTrailView({}, true, &host);
        host.show();
        // Showing the host shows its children too, except those hidden explicitly, so the trail
        // must have hidden itself.
        QVERIFY(!trail->isVisible());
        QCOMPARE(trail->header(), nullptr);
        QVERIFY(trail->findChildren<QWidget*>().isEmpty());
        // A maximum of nothing keeps the empty trail from taking room in a layout.
        QCOMPARE(trail->maximumSize(), QSize(0, 0));
    }

    void trailOpensToItsChipsInOrder()
    {
        QWidget window;
        window.resize(500, 400);
        const QList<QuizCitation> list{citation(1), citation(2, std::nullopt), citation(3)};
        auto* trail = new QuizSourceTrailView(list, false, &window);
        // The height expected further down counts a single line of chips, so all three have to fit
        // side by side in these 480.
        trail->setGeometry(0, 0, 480, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(trail->header()->text(), QStringLiteral("Source trail"));
        QVERIFY(!trail->content()->isVisible());
        // Taken before the header is clicked, as an open trail would count its chips in the hint.
        const int closedHeight = trail->sizeHint().height(); // the header alone
        trail->header()->click();
        QVERIFY(trail->isExpanded());
        QVERIFY(trail->content()->isVisible());
        QCOMPARE(trail->chips().size(), 3);
        for (int i = 0; i < 3; ++i) {
            // The numbers in the titles and ids make the three citations unequal, so a changed
            // order would be seen.
            QCOMPARE(trail->chips()[i]->citation(), list[i]);
            QVERIFY(trail->chips()[i]->isVisible());
        }
        // One line of chips 10 below the header.
        QCOMPARE(trail->heightForWidth(480), closedHeight + 10 + 29);
        trail->header()->click();
        QVERIFY(!trail->isExpanded());
        QVERIFY(!trail->content()->isVisible());
    }

    // A chip wider than the line still goes on the first line, with no empty line left before it.
    void overWideChipStandsAloneOnItsLine()
    {
        QuizCitation wide = citation(1);
        wide.title = QString(60, QLatin1Char('W'));
        QWidget window;
        auto* trail = new QuizSourceTrailView({wide}, true, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Makes sure the title really is too wide for the 200 used next; otherwise the height
        // would say nothing about an over-wide chip.
        QVERIFY(trail->chips()[0]->sizeHint().width() > 200);
        // The open content is the chip's height plus the 10 above it.
        QCOMPARE(trail->content()->heightForWidth(200), 29 + 10);
    }
};

TOVAN_TEST(QuizCitationsTest)
#include "tst_QuizCitations.moc"
