/*
 * Drives the dropdown button and its notebook filter variant through real widgets, with simulated
 * clicks, keys, hover and wheel events. Most tests build a small window, open the menu from its
 * trigger, act on a row or on something outside, and then check the open state, the row states and
 * the values passed to the select callback. The panel can be a floating window or an overlay
 * inside the window, and the tests where this matters run once with each. That choice is a static
 * override on the button class, so it has to be reset between tests.
 */
#include "TestRegistry.h"

#include "ui-kit/NotebookFilterMenuButton.h"
#include "ui-kit/TovanDropdownMenuButton.h"
#include "ui-kit/TovanDropdownMenuPanel.h"
#include "ui-kit/TovanDropdownTriggerButton.h"

#include <QEnterEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace tovan;
using Hosting = TovanDropdownMenuButton::PanelHosting;
// Makes the enum usable as a QTest data column. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Hosting)

namespace {
// Notes which keys reach the field, then lets QLineEdit handle them, so a test can check both the
// key and the typed text.
class KeyRecorder : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        keys.append(e->key());
        QLineEdit::keyPressEvent(e);
    }
};

// The title is derived from the id, so two options with different ids also differ in title.
TovanDropdownMenuOption option(const QString& id, bool enabled = true)
{
    TovanDropdownMenuOption o;
    o.id = id;
    o.title = QStringLiteral("Title ") + id;
    o.isEnabled = enabled;
    return o;
}

// A window with the dropdown, a plain button and a text field, like a screen would have.
struct Screen {
    QWidget window;
    TovanDropdownMenuButton* dropdown;
    QPushButton* other;
    KeyRecorder* field;
    QList<std::optional<QString>> selections;

    explicit Screen(TovanDropdownMenuConfiguration c)
    {
        window.resize(600, 500);
        // Set before the button is built, since the constructor takes the configuration. It
        // replaces a callback the caller may have put in.
        c.select = [this](const std::optional<QString>& id) { selections.append(id); };
        dropdown = new TovanDropdownMenuButton(c, &window);
        // The trigger area ends at y = 56, and its width of 240 leads to a 240 wide card. The
        // position checks below count on these numbers.
        dropdown->setGeometry(20, 20, 240, 36);
        other = new QPushButton(QStringLiteral("Elsewhere"), &window);
        other->setGeometry(300, 300, 120, 30);
        field = new KeyRecorder(&window);
        field->setGeometry(300, 400, 200, 30);
        window.show();
        window.activateWindow();
        // The field holds the focus before the menu opens, as a text field in use would.
        field->setFocus();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("window not exposed");
    }
    // Expects a closed menu: the trigger toggles, so a call with the menu open would close it and
    // fail the check.
    void open()
    {
        QTest::mouseClick(dropdown->trigger(), Qt::LeftButton);
        QVERIFY(dropdown->isMenuOpen());
    }
    // Clicks near the leading edge at half the row's height, which lies inside the row whether it
    // is 30 or 48 high.
    void press(QWidget* row) { QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, row->height() / 2)); }
};

// The defaults give single selection that closes after a choice. No clear option and no selected
// ids are set; tests add them when needed.
TovanDropdownMenuConfiguration basic(int count, bool multiple = false, bool closes = true)
{
    TovanDropdownMenuConfiguration c;
    for (int i = 0; i < count; ++i)
        c.options.append(option(QStringLiteral("o%1").arg(i)));
    c.title = QStringLiteral("Pick");
    c.triggerSymbol = QStringLiteral("book.closed");
    c.allowsMultipleSelection = multiple;
    c.closesOnSelection = closes;
    c.accessibilityLabel = QStringLiteral("Pick one");
    return c;
}
} // namespace

class DropdownMenuTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after each test function and data row, even a failed one, so a forced
    // hosting cannot leak into the next test.
    void cleanup() { TovanDropdownMenuButton::setPanelHostingOverride(std::nullopt); }

    void hostingFollowsThePlatform()
    {
        // Offscreen (like X11) can place a floating window; only Wayland gets the overlay.
        QCOMPARE(TovanDropdownMenuButton::panelHosting(), Hosting::floatingWindow);
    }

    void opensSizedAndTogglesFromTheTrigger_data()
    {
        QTest::addColumn<Hosting>("hosting");
        QTest::newRow("floating window") << Hosting::floatingWindow;
        QTest::newRow("in-window overlay") << Hosting::windowOverlay;
    }
    void opensSizedAndTogglesFromTheTrigger()
    {
        QFETCH(Hosting, hosting);
        TovanDropdownMenuButton::setPanelHostingOverride(hosting);
        Screen s(basic(3));
        s.open();
        auto* panel = s.dropdown->menuPanel();
        // The card of 240 gains 12 on each side for 264. The height is 8 for padding, three rows
        // of 30 and again 24, which makes 122.
        QCOMPARE(panel->size(), QSize(264, 4 * 2 + 90 + 24));
        QCOMPARE(panel->isWindow(), hosting == Hosting::floatingWindow);
        // The tooltip carries the accessibility label and not the shown title "Pick".
        QCOMPARE(s.dropdown->trigger()->toolTip(), QStringLiteral("Pick one"));
        QVERIFY(s.dropdown->optionRow(QStringLiteral("o0")));
        QVERIFY(!s.dropdown->clearRow());
        if (hosting == Hosting::windowOverlay) {
            // Below the trigger, card aligned with its leading edge: panel at (20 − 12, 56 + 4 − 12).
            QCOMPARE(panel->pos(), QPoint(8, 48));
            // An overlay has to be a child of the window; its position above is therefore in
            // window coordinates.
            QCOMPARE(panel->parentWidget(), &s.window);
        }
        // The second click on the trigger must close the menu without reporting a selection.
        QTest::mouseClick(s.dropdown->trigger(), Qt::LeftButton);
        QVERIFY(!s.dropdown->isMenuOpen());
        QVERIFY(s.selections.isEmpty());
    }

    void overlayFlipsAboveNearTheWindowBottom()
    {
        TovanDropdownMenuButton::setPanelHostingOverride(Hosting::windowOverlay);
        Screen s(basic(3));
        // The trigger now ends at 476, so a card below would reach from 480 to 578 in a window 500
        // high.
        s.dropdown->move(20, 440);
        s.open();
        // Card 98 tall: above is 440 − 4 − 98 − 12.
        QCOMPARE(s.dropdown->menuPanel()->pos(), QPoint(8, 326));
    }

    void singleSelection_data()
    {
        QTest::addColumn<Hosting>("hosting");
        QTest::newRow("floating window") << Hosting::floatingWindow;
        QTest::newRow("in-window overlay") << Hosting::windowOverlay;
    }
    void singleSelection()
    {
        QFETCH(Hosting, hosting);
        TovanDropdownMenuButton::setPanelHostingOverride(hosting);
        auto c = basic(3);
        c.selectedIDs = {QStringLiteral("o1")};
        Screen s(c);
        s.open();
        QVERIFY(s.dropdown->optionRow(QStringLiteral("o1"))->isSelected());
        s.press(s.dropdown->optionRow(QStringLiteral("o2")));
        // The whole list is compared, so a second report for the same press would fail as well.
        QCOMPARE(s.selections, (QList<std::optional<QString>>{QStringLiteral("o2")}));
        QVERIFY(!s.dropdown->isMenuOpen());

        // Pressing the selected option again still reports it.
        s.open();
        s.press(s.dropdown->optionRow(QStringLiteral("o1")));
        QCOMPARE(s.selections.last(), std::optional<QString>(QStringLiteral("o1")));
    }

    void singleSelectionWaitsForTheParentWhenStayingOpen()
    {
        // Single selection with closesOnSelection off, so the open rows can be inspected after the
        // press.
        Screen s(basic(3, false, false));
        s.open();
        s.press(s.dropdown->optionRow(QStringLiteral("o0")));
        QVERIFY(s.dropdown->isMenuOpen());
        // The press is only reported. In single selection the row gets its mark once the owner
        // passes in a new selection.
        QVERIFY(!s.dropdown->optionRow(QStringLiteral("o0"))->isSelected());
        // The parent's new selection reaches the open rows through an update, which keeps the menu open.
        auto c = s.dropdown->configuration();
        // The edit is made on a copy, so it takes effect with setConfiguration and not before.
        // Changing the selected ids alone leaves the rows as they are.
        c.selectedIDs = {QStringLiteral("o0")};
        s.dropdown->setConfiguration(c);
        QVERIFY(s.dropdown->isMenuOpen());
        QVERIFY(s.dropdown->optionRow(QStringLiteral("o0"))->isSelected());
        // A change of the options closes it.
        c.options.append(option(QStringLiteral("o9")));
        s.dropdown->setConfiguration(c);
        QVERIFY(!s.dropdown->isMenuOpen());
    }

    void multipleSelectionTogglesInPlace()
    {
        auto c = basic(3, true, false);
        TovanDropdownMenuOption clear = option(QStringLiteral("none"));
        clear.title = QStringLiteral("None");
        c.clearOption = clear;
        Screen s(c);
        s.open();
        // With no option selected, the clear row counts as the selected one.
        QVERIFY(s.dropdown->clearRow()->isSelected());
        // The pointer is kept across several presses, which works because the menu stays open and
        // its rows are not rebuilt.
        auto* row = s.dropdown->optionRow(QStringLiteral("o1"));
        s.press(row);
        QVERIFY(row->isSelected());
        QVERIFY(!s.dropdown->clearRow()->isSelected());
        s.press(s.dropdown->optionRow(QStringLiteral("o2")));
        // The selected set goes from empty to o1, then to o1 and o2, and this press takes o1 out
        // again, leaving o2. No configuration is passed in between, so with multiple selection the
        // rows update by themselves.
        s.press(row);
        QVERIFY(!row->isSelected());
        QVERIFY(s.dropdown->optionRow(QStringLiteral("o2"))->isSelected());
        s.press(s.dropdown->clearRow());
        QVERIFY(s.dropdown->clearRow()->isSelected());
        QVERIFY(!s.dropdown->optionRow(QStringLiteral("o2"))->isSelected());
        // Each press reports the id that was toggled, whether it went on or off, so o1 appears
        // twice. The clear row reports nullopt and not its own id "none".
        QCOMPARE(s.selections, (QList<std::optional<QString>>{QStringLiteral("o1"), QStringLiteral("o2"),
                                                              QStringLiteral("o1"), std::nullopt}));
        QVERIFY(s.dropdown->isMenuOpen());
    }

    void disabledRowsRefusePressAndHover()
    {
        // Closing on selection is on, so an accepted press would show up twice: as a report and as
        // a closed menu.
        auto c = basic(2, false, true);
        c.options.append(option(QStringLiteral("off"), false));
        Screen s(c);
        s.open();
        auto* off = s.dropdown->optionRow(QStringLiteral("off"));
        // Hover is simulated by sending the event straight to the row, so the test does not depend
        // on where the real pointer is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(off, &enter);
        QVERIFY(!s.dropdown->hoveredRowID());
        // A fully transparent fill means the disabled row shows no hover at all.
        QCOMPARE(off->hoverFill().alpha(), 0);
        s.press(off);
        QVERIFY(s.selections.isEmpty());
        QVERIFY(s.dropdown->isMenuOpen());
    }

    void hoverShowsOneRowAndIgnoresStaleExits()
    {
        Screen s(basic(3));
        s.open();
        auto* a = s.dropdown->optionRow(QStringLiteral("o0"));
        auto* b = s.dropdown->optionRow(QStringLiteral("o1"));
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(a, &enter);
        // The second row is entered before the first is left. The newer row has to take over at
        // once, so that two rows are never highlighted together.
        QCoreApplication::sendEvent(b, &enter);
        QVERIFY(!a->isHovered());
        QVERIFY(b->isHovered());
        QCoreApplication::sendEvent(a, &leave); // stale: a is no longer the hovered row
        QCOMPARE(s.dropdown->hoveredRowID(), std::optional<QString>(QStringLiteral("o1")));
        QVERIFY(b->hoverFill().alpha() > 0);
        // The exit of the row that is hovered now does clear the state.
        QCoreApplication::sendEvent(b, &leave);
        QVERIFY(!s.dropdown->hoveredRowID());
    }

    void outsideClickClosesAndStillLands_data()
    {
        QTest::addColumn<Hosting>("hosting");
        QTest::newRow("floating window") << Hosting::floatingWindow;
        QTest::newRow("in-window overlay") << Hosting::windowOverlay;
    }
    void outsideClickClosesAndStillLands()
    {
        QFETCH(Hosting, hosting);
        TovanDropdownMenuButton::setPanelHostingOverride(hosting);
        Screen s(basic(3));
        // The spy is connected before the menu opens, so it counts the click that closes the menu.
        QSignalSpy clicked(s.other, &QPushButton::clicked);
        s.open();
        QTest::mouseClick(s.other, Qt::LeftButton);
        QVERIFY(!s.dropdown->isMenuOpen());
        // One click does both jobs: it closes the menu and still presses the button. A count of 0
        // would mean the click was swallowed.
        QCOMPARE(clicked.count(), 1);
        QVERIFY(s.selections.isEmpty());

        // A right-click outside closes too.
        s.open();
        QTest::mouseClick(s.other, Qt::RightButton);
        QVERIFY(!s.dropdown->isMenuOpen());
    }

    void escapeIsTakenOtherKeysPassOn()
    {
        Screen s(basic(3));
        int shortcutHits = 0;
        // Stands for a window that has its own use for Escape. The open menu has to take the key
        // before this shortcut does.
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &s.window);
        connect(escape, &QShortcut::activated, &s.window, [&] { ++shortcutHits; });
        s.open();
        QTest::keyClick(s.field, Qt::Key_Escape);
        QVERIFY(!s.dropdown->isMenuOpen());
        // Escape must reach neither the shortcut nor the field, otherwise one key press would
        // close the menu and trigger something else too.
        QCOMPARE(shortcutHits, 0);
        QVERIFY(!s.field->keys.contains(Qt::Key_Escape));

        s.open();
        QTest::keyClick(s.field, Qt::Key_A);
        // Any other key closes the menu but is not consumed: the field gets exactly one key and
        // the letter.
        QVERIFY(!s.dropdown->isMenuOpen());
        QCOMPARE(s.field->keys, QList<int>{Qt::Key_A});
        QCOMPARE(s.field->text(), QStringLiteral("a"));

        // Closed, Escape is the window's again.
        QTest::keyClick(s.field, Qt::Key_Escape);
        QCOMPARE(shortcutHits, 1);
    }

    void scrollingInsideKeepsItOpen()
    {
        // Twelve rows are more than the menu shows at once, so there is something to scroll.
        Screen s(basic(12));
        s.open();
        auto* scroll = s.dropdown->menuPanel()->scrollArea();
        QVERIFY(scroll->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff);
        // A delta of -120 is one wheel notch downwards. The local and the global position describe
        // points inside the viewport.
        QWheelEvent inside(QPointF(10, 10), scroll->viewport()->mapToGlobal(QPointF(10, 10)), {}, {0, -120},
                           Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(scroll->viewport(), &inside);
        QVERIFY(s.dropdown->isMenuOpen());
        // The same notch over a widget outside the panel closes the menu.
        QWheelEvent outside(QPointF(10, 10), s.other->mapToGlobal(QPointF(10, 10)), {}, {0, -120}, Qt::NoButton,
                            Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(s.other, &outside);
        QVERIFY(!s.dropdown->isMenuOpen());
    }

    void rowsCapAndScroller_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("maxRows");
        QTest::addColumn<bool>("scroller");
        QTest::addColumn<int>("viewportHeight");
        QTest::newRow("eight of eight") << 8 << 8 << false << 240;
        QTest::newRow("eight of nine") << 9 << 8 << true << 240;
        // A cap of 0 is treated as 1, so the viewport is one row of 30 high and the other two rows
        // are reached by scrolling.
        QTest::newRow("cap of zero shows one") << 3 << 0 << true << 30;
    }
    void rowsCapAndScroller()
    {
        QFETCH(int, count);
        QFETCH(int, maxRows);
        QFETCH(bool, scroller);
        QFETCH(int, viewportHeight);
        auto c = basic(count);
        c.maximumVisibleRows = maxRows;
        Screen s(c);
        s.open();
        auto* scroll = s.dropdown->menuPanel()->scrollArea();
        QCOMPARE(scroll->height(), viewportHeight);
        QCOMPARE(scroll->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff, scroller);
        // The content keeps the height of all rows whatever the cap: nine options give 270 inside
        // a viewport of 240.
        QCOMPARE(scroll->widget()->minimumHeight(), 30 * count);
        QCOMPARE(s.dropdown->optionRow(QStringLiteral("o0"))->y(), 0);
    }

    void closesWhenTheControlGoesAway()
    {
        Screen s(basic(2));
        s.open();
        // QPointer turns null once the panel is destroyed, so it can be checked after the button
        // that opened it is gone.
        QPointer<TovanDropdownMenuPanel> panel = s.dropdown->menuPanel();
        delete s.dropdown;
        // Deferred deletions wait for the event loop, which does not run here, so they are carried
        // out by hand before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!panel);
        QSignalSpy clicked(s.other, &QPushButton::clicked);
        // A click after the deletion shows that nothing left over from the open menu swallows
        // events or still acts on the deleted button.
        QTest::mouseClick(s.other, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
    }

    void filterMenuFields()
    {
        const QUuid a = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
        const QUuid b = QUuid::createUuid();
        const QList<NotebookFilterMenuOption> notebooks{{a, QStringLiteral("Attention")}, {b, QStringLiteral("Memory")}};
        auto c = NotebookFilterMenuButton::configurationFor(notebooks, a, {});
        QCOMPARE(c.options.size(), 2);
        // Option ids are written in lower case without braces, although the UUID was given in
        // upper case. Selected ids use the same form, so the two can be matched as strings.
        QCOMPARE(c.options[0].id, QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"));
        QCOMPARE(c.options[0].symbol, std::optional<QString>(QStringLiteral("book.closed")));
        QCOMPARE(c.selectedIDs, QSet<QString>{QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff")});
        QCOMPARE(c.title, QStringLiteral("Attention"));
        QCOMPARE(c.clearOption->id, QStringLiteral("all-notebooks"));
        QCOMPARE(c.clearOption->title, QStringLiteral("All notebooks"));
        QCOMPARE(c.clearOption->symbol, std::optional<QString>(QStringLiteral("books.vertical")));
        QCOMPARE(c.accessibilityLabel, QStringLiteral("Filter notes by notebook"));
        QVERIFY(c.triggerAppearance == TovanDropdownTriggerAppearance::bordered());
        // The trigger is 240 wide, yet the card is 200, so the filter's preferred width wins over
        // the trigger. Rows of 34 likewise come from its preference.
        const auto g = TovanDropdownMenuGeometry::measure(c, 240);
        QCOMPARE(g.width, 200.0);
        QCOMPARE(g.rowHeight, 34.0);
        QCOMPARE(g.clearRowHeight, 34.0);

        // None, or a notebook that is not listed, reads "All notebooks".
        QCOMPARE(NotebookFilterMenuButton::configurationFor(notebooks, std::nullopt, {}).title, QStringLiteral("All notebooks"));
        const auto missing = NotebookFilterMenuButton::configurationFor(notebooks, QUuid::createUuid(), {});
        QCOMPARE(missing.title, QStringLiteral("All notebooks"));
        // The unlisted id stays in the selected set even though the title falls back, so the clear
        // row does not count as selected.
        QCOMPARE(missing.selectedIDs.size(), 1);
    }

    void filterMenuReportsIds()
    {
        QList<std::optional<QUuid>> got;
        const QUuid a = QUuid::createUuid();
        auto c = NotebookFilterMenuButton::configurationFor({{a, QStringLiteral("A")}}, std::nullopt,
                                                            [&](const std::optional<QUuid>& id) { got.append(id); });
        // Ids are read back regardless of case, so the upper-case form still yields the same UUID.
        c.select(QStringLiteral("%1").arg(a.toString(QUuid::WithoutBraces).toUpper()));
        c.select(std::nullopt);
        // Text that is not a UUID arrives as nullopt, the same value the clear row reports.
        c.select(QStringLiteral("not-a-uuid"));
        QCOMPARE(got, (QList<std::optional<QUuid>>{a, std::nullopt, std::nullopt}));
    }

    void filterMenuInUse_data()
    {
        QTest::addColumn<int>("notebooks");
        QTest::addColumn<bool>("separator");
        QTest::addColumn<bool>("scroller");
        QTest::newRow("no notebooks") << 0 << false << false;
        QTest::newRow("nine notebooks") << 9 << true << true;
    }
    void filterMenuInUse()
    {
        QFETCH(int, notebooks);
        QFETCH(bool, separator);
        QFETCH(bool, scroller);
        QList<NotebookFilterMenuOption> list;
        for (int i = 0; i < notebooks; ++i)
            list.append({QUuid::createUuid(), QStringLiteral("Notebook %1").arg(i)});
        QWidget window;
        window.resize(500, 500);
        QList<std::optional<QUuid>> got;
        // The random id matches no entry of the list, so the selection is set but not listed.
        auto* filter = new NotebookFilterMenuButton(list, QUuid::createUuid(), [&](const auto& id) { got.append(id); }, &window);
        filter->setGeometry(10, 10, 240, 36);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(filter->trigger(), Qt::LeftButton);
        QVERIFY(filter->isMenuOpen());
        QVERIFY(filter->clearRow());
        QVERIFY(!filter->clearRow()->isSelected()); // the selected set is not empty
        // Without notebooks the clear row stands alone: no separator is drawn and the panel has no
        // scroll area.
        QCOMPARE(filter->menuPanel()->geometry().separatorHeight > 0, separator);
        QCOMPARE(filter->menuPanel()->scrollArea() != nullptr, notebooks > 0);
        // Nine notebooks are capped at eight rows of 34, so the viewport is 272 high.
        if (scroller)
            QCOMPARE(filter->menuPanel()->scrollArea()->height(), 8 * 34);
        // The point lies inside the 34 high clear row. The press reports nullopt, meaning no
        // filter, and closes the menu.
        QTest::mouseClick(filter->clearRow(), Qt::LeftButton, {}, QPoint(20, 10));
        QCOMPARE(got, (QList<std::optional<QUuid>>{std::nullopt}));
        QVERIFY(!filter->isMenuOpen());
    }
};

TOVAN_TEST(DropdownMenuTest)
#include "tst_DropdownMenu.moc"
