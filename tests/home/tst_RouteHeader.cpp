/*
 * Checks the home header widgets at two levels. Data-driven slots call the pure functions for
 * insets, widths, breadcrumb parts and the marked tab. Other slots show real widgets, click them
 * or send keys, and compare what their callbacks recorded. The header tests share a rig whose
 * window collects those callbacks in a list, so one comparison covers which actions ran, how often
 * and in what order. Motion is reduced around each test, and tests that send shortcuts first wait
 * for their window to become active.
 */
#include "TeardownWatch.h"
#include "TestRegistry.h"

#include "home/model/RouteHeaderLayout.h"
#include "home/view/AppearanceToggle.h"
#include "home/view/SearchLauncher.h"
#include "home/view/SlidingNavigationCapsule.h"
#include "home/view/TovanBreadcrumb.h"
#include "home/view/TovanGlobalHeader.h"
#include "home/view/TovanHistoryControls.h"
#include "home/view/TovanRouteChrome.h"
#include "home/view/TovanRouteHeader.h"
#include "home/view/TovanTopNavigation.h"
#include "home/view/HeaderSymbolButton.h"
#include "ui-kit/BorderBeamButton.h"
#include "ui-kit/OpenTovanSettingsAction.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanWindowChromeMetrics.h"

#include <QAccessible>
#include <QApplication>
#include <QLocale>
#include <QTest>
#include <QVBoxLayout>

using namespace tovan;

namespace routeheadertest {

// A window that opens settings and records what its header asked for.
// The window buttons measured as the desktop's native title bar has them: both edges at 0.
class Window : public QWidget, public OpenTovanSettingsProvider {
public:
    // With both edges at 0 the header starts at 0 + 12 = 12 instead of the default 84. The
    // position checks that expect 12 depend on this.
    Window()
    {
        metrics.attach(this);
        metrics.captureTrafficLightEdges(0, 0);
    }
    // Public so that a test can switch full screen while the header is already shown.
    TovanWindowChromeMetrics metrics;
    // Entries are appended in call order and stay for the life of the window, so later comparisons
    // must include the earlier ones.
    QStringList calls;
    void openTovanSettings() override { calls << QStringLiteral("settings"); }
};

// The window must be declared before the header, because members are initialised in declaration
// order and the header's initialiser takes the window's address. The header is the window's child
// and goes with it, so the rig has no delete of its own.
struct HeaderRig {
    Window window;
    TovanGlobalHeader* header = new TovanGlobalHeader(&window);

    // The default of 1000 lies above the 760 threshold, so a rig made without a width shows the
    // full search launcher.
    explicit HeaderRig(int width = 1000)
    {
        // Builds one callback per name. The inner lambda copies both this and the name pointer, so
        // it stays usable after the constructor's locals are gone. The pointers refer to string
        // literals, which last for the whole run.
        auto record = [this](const char* name) { return [this, name] { window.calls << QString::fromLatin1(name); }; };
        // These are matched by position, so the names must keep the order of the action fields or
        // a test would see the wrong word. Settings has no entry here: it reaches the list through
        // openTovanSettings.
        header->setActions({record("search"), record("diagnostics"), record("signOut"), record("home"), record("back"),
                            record("forward"), record("refresh")});
        header->setNames(QStringLiteral("ada"), QStringLiteral("Biology / Cells"));
        window.resize(width, 400);
        // No layout manages the header, so it gets its size by hand and keeps it if a test resizes
        // the window.
        header->setGeometry(0, 0, width, 48);
        window.show();
        // Shortcuts are answered in the active window, so activation has to come before the first
        // key press. A wait that times out doesn't stop the rig; the test's own checks then
        // decide.
        QApplication::setActiveWindow(&window);
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(&window);
    }
    // Sends the key to the window, not to a button, so an action can be recorded only if a
    // shortcut picks it up. Pending events are then processed, which lets a test read the calls
    // right after this returns.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier)
    {
        QTest::keyClick(&window, Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }
};

} // namespace routeheadertest

// Lets both types serve as data columns for indicatorPrecedence. The macro specialises a Qt
// template, so it has to stand outside the test namespace and before the first use of the types.
Q_DECLARE_METATYPE(std::optional<tovan::HomeNavigationTab>)
Q_DECLARE_METATYPE(tovan::HomeNavigationTab)

class RouteHeaderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function and each data row. With motion reduced the marker jumps, so
    // positions can be compared directly after a click.
    void init() { TovanMotionPreference::shared().setOverride(true); }
    // The preference is shared by the whole process, so the override is dropped here, also after a
    // failed test. This clears the value set by init as well as one a test has set itself.
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    // In a window the header starts 12 after the buttons' trailing edge; in full screen it starts
    // at their leading edge, but at 12 or more. The navigation row follows that second rule in
    // both modes.
    void placement_data()
    {
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<double>("leadingEdge");
        QTest::addColumn<double>("trailingEdge");
        QTest::addColumn<double>("headerLeading");
        QTest::addColumn<double>("navigationLeading");
        // 72 + 12 = 84 for the header, while the navigation row raises the leading edge of 9 to
        // 12.
        QTest::newRow("window, defaults") << false << 9.0 << 72.0 << 84.0 << 12.0;
        QTest::newRow("full screen, defaults") << true << 9.0 << 72.0 << 12.0 << 12.0;
        // The leading edge of 20 exceeds the minimum of 12 and is taken as it is. The trailing
        // edge of 80 plays no part in full screen.
        QTest::newRow("buttons further in") << true << 20.0 << 80.0 << 20.0 << 20.0;
        // 0 + 12 gives the same 12 as the full-screen minimum, so with these edges changing mode
        // moves nothing.
        QTest::newRow("native title bar: edges 0") << false << 0.0 << 0.0 << 12.0 << 12.0;
        QTest::newRow("native title bar, full screen") << true << 0.0 << 0.0 << 12.0 << 12.0;
    }
    void placement()
    {
        QFETCH(bool, fullScreen);
        QFETCH(double, leadingEdge);
        QFETCH(double, trailingEdge);
        QFETCH(double, headerLeading);
        QFETCH(double, navigationLeading);
        const routeHeader::Insets header = routeHeader::globalHeaderInsets(fullScreen, leadingEdge, trailingEdge);
        QCOMPARE(header.leading, headerLeading);
        // The trailing inset is the same for each row: neither the mode nor the button edges
        // change it.
        QCOMPARE(header.trailing, 4.0);
        // Takes no full-screen flag, so the row's mode bears on the header's insets alone.
        const routeHeader::Insets navigation = routeHeader::topNavigationInsets(leadingEdge);
        QCOMPARE(navigation.leading, navigationLeading);
        QCOMPARE(navigation.trailing, 16.0);
        QCOMPARE(navigation.top, 8.0);
    }

    // The inset is taken off twice and the result stops at zero: 1200 - 2 * 48 = 1104, while 50 -
    // 2 * 32 = -14 becomes 0.
    void layoutWidth_data()
    {
        QTest::addColumn<double>("window");
        QTest::addColumn<double>("inset");
        QTest::addColumn<double>("expected");
        QTest::newRow("inset both sides") << 1200.0 << 48.0 << 1104.0;
        QTest::newRow("no inset") << 800.0 << 0.0 << 800.0;
        QTest::newRow("exactly used up") << 64.0 << 32.0 << 0.0;
        QTest::newRow("narrower than the insets") << 50.0 << 32.0 << 0.0;
    }
    void layoutWidth()
    {
        QFETCH(double, window);
        QFETCH(double, inset);
        QFETCH(double, expected);
        QCOMPARE(routeHeader::layoutWidth(window, inset), expected);
    }

    // The account comes first, then a separator ahead of each segment. The flag marks the last
    // part, which is the account itself when there is no context. The accessible text joins
    // account and context with a comma and leaves the context as written.
    void breadcrumb_data()
    {
        using Part = routeHeader::BreadcrumbPart;
        using R = Part::Role;
        QTest::addColumn<bool>("hasContext");
        QTest::addColumn<QString>("contextText");
        QTest::addColumn<QList<Part>>("parts");
        QTest::addColumn<QString>("accessible");
        QTest::newRow("no context") << false << QString() << QList<Part>{{R::account, "ada", true}} << "ada";
        QTest::newRow("one segment") << true << QString("Biology")
                                     << QList<Part>{{R::account, "ada", false}, {R::separator, "/", false},
                                                    {R::segment, "Biology", true}}
                                     << "ada, Biology";
        // Splitting at the spaced slash gives two segments and, with the account and two
        // separators, five parts. The separator parts hold a bare slash without the spaces.
        QTest::newRow("two segments") << true << QString("Biology / Cells")
                                      << QList<Part>{{R::account, "ada", false}, {R::separator, "/", false},
                                                     {R::segment, "Biology", false}, {R::separator, "/", false},
                                                     {R::segment, "Cells", true}}
                                      << "ada, Biology / Cells";
        // Only the spaced separator splits.
        QTest::newRow("slash without spaces") << true << QString("A/B")
                                              << QList<Part>{{R::account, "ada", false}, {R::separator, "/", false},
                                                             {R::segment, "A/B", true}}
                                              << "ada, A/B";
        // The angle brackets come through unchanged in both the parts and the accessible name,
        // neither escaped nor removed.
        QTest::newRow("markup stays text") << true << QString("<b>x</b>")
                                           << QList<Part>{{R::account, "ada", false}, {R::separator, "/", false},
                                                          {R::segment, "<b>x</b>", true}}
                                           << "ada, <b>x</b>";
    }
    void breadcrumb()
    {
        using Part = routeHeader::BreadcrumbPart;
        QFETCH(bool, hasContext);
        QFETCH(QString, contextText);
        // An absent context differs from an empty one, and a QString column can't express that,
        // hence the separate flag.
        const std::optional<QString> context = hasContext ? std::optional(contextText) : std::nullopt;
        QFETCH(QList<Part>, parts);
        QFETCH(QString, accessible);
        // The parts are checked first as plain data, then the widget is given the same names and
        // must agree with them.
        QVERIFY(routeHeader::breadcrumbParts(QStringLiteral("ada"), context) == parts);
        TovanBreadcrumb crumb;
        crumb.setNames(QStringLiteral("ada"), context);
        QCOMPARE(crumb.accessibleName(), accessible);
        // The account is primary only without a context; only the last segment is semibold.
        QCOMPARE(TovanBreadcrumb::colorOf(crumb.parts().first()) == TovanPalette::label(), !context.has_value());
        // The role has to be tested along with the flag: without a context the account is
        // emphasized, yet its font must not be semibold.
        for (const Part& part : crumb.parts())
            QCOMPARE(TovanBreadcrumb::fontOf(part).weight() == QFont::DemiBold,
                     part.role == Part::Role::segment && part.emphasized);
    }

    // The order is hover, focus, pending, selected, and the first one that holds a tab wins. In
    // the last row a hovered Home beats Workspaces in all three other places.
    void indicatorPrecedence_data()
    {
        using T = HomeNavigationTab;
        using O = std::optional<T>;
        QTest::addColumn<T>("selected");
        QTest::addColumn<O>("hovered");
        QTest::addColumn<O>("focused");
        QTest::addColumn<O>("pending");
        QTest::addColumn<T>("expected");
        QTest::newRow("nothing: selected") << T::workspaces << O() << O() << O() << T::workspaces;
        QTest::newRow("pending over selected") << T::home << O() << O() << O(T::workspaces) << T::workspaces;
        QTest::newRow("focus over pending") << T::home << O() << O(T::home) << O(T::workspaces) << T::home;
        QTest::newRow("hover over all") << T::workspaces << O(T::home) << O(T::workspaces) << O(T::workspaces) << T::home;
    }
    void indicatorPrecedence()
    {
        using T = HomeNavigationTab;
        QFETCH(T, selected);
        QFETCH(std::optional<T>, hovered);
        QFETCH(std::optional<T>, focused);
        QFETCH(std::optional<T>, pending);
        QFETCH(T, expected);
        QVERIFY(homeNavigationTab::indicatorTab(selected, hovered, focused, pending) == expected);
    }

    // A click moves the marker at once through the pending tab, which the next selected tab clears;
    // only the selected tab is announced as selected.
    void capsuleClickAndSelection()
    {
        using T = HomeNavigationTab;
        QList<T> asked;
        // The callback just records the tab and doesn't change the selection. That is why the
        // clicked tab stays pending until setSelectedTab is called further down.
        SlidingNavigationCapsule capsule(T::home, 1234, [&](T tab) { asked << tab; });
        capsule.show();
        QVERIFY(capsule.indicatorTab() == T::home);
        QTest::mouseClick(capsule.tabButton(T::workspaces), Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first() == T::workspaces);
        QVERIFY(capsule.pendingTab() == T::workspaces);
        QVERIFY(capsule.indicatorTab() == T::workspaces);
        // Reduce motion: the marker jumps.
        QVERIFY(!capsule.isSliding());
        QCOMPARE(capsule.indicatorRect().left(), capsule.tabButton(T::workspaces)->geometry().left());
        // A screen reader hears two tabs, the one of the screen shown selected (not a check box).
        const auto selectedTab = [&capsule](T tab) {
            // The result is false when there is no interface, the role isn't a page tab or the tab
            // counts as checkable, so a true answer confirms all of these at once.
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(capsule.tabButton(tab));
            return face && face->role() == QAccessible::PageTab && face->state().selectable && face->state().selected
                   && !face->state().checkable;
        };
        // The marker is already on Workspaces here, but the announced state follows the selection,
        // which is still Home.
        QVERIFY(selectedTab(T::home));
        QVERIFY(!selectedTab(T::workspaces));
        capsule.setSelectedTab(T::workspaces);
        QVERIFY(!capsule.pendingTab());
        QVERIFY(capsule.indicatorTab() == T::workspaces);
        QVERIFY(selectedTab(T::workspaces));
        QVERIFY(!selectedTab(T::home));
    }

    // With motion on, a change of the marked tab slides the marker there; it comes to rest on the tab
    // that the precedence names (the window may hand a tab focus or hover meanwhile).
    void capsuleSlidesUnlessMotionIsReduced()
    {
        using T = HomeNavigationTab;
        // Replaces the reduced motion that init has set; cleanup removes it again.
        TovanMotionPreference::shared().setOverride(false);
        SlidingNavigationCapsule capsule(T::home, 2, [](T) {});
        capsule.show();
        QCoreApplication::processEvents();
        // Reports the hover directly instead of moving the pointer, so the slide doesn't depend on
        // where the real pointer is.
        capsule.tabHovered(T::workspaces);
        QVERIFY(capsule.isSliding());
        // The marked tab changes at once and names where the slide is going, while the marker's
        // rectangle is still on its way.
        QVERIFY(capsule.indicatorTab() == T::workspaces);
        QTRY_VERIFY(!capsule.isSliding());
        QCOMPARE(capsule.indicatorRect().left(), capsule.tabButton(capsule.indicatorTab())->geometry().left());
    }

    // A capsule going with a focused tab, by itself or with its window, never has a tab report to it
    // once it has stopped being a capsule.
    void capsuleGoesWithAFocusedTab_data()
    {
        QTest::addColumn<bool>("withWindow");
        QTest::addColumn<int>("focused"); // HomeNavigationTab
        QTest::newRow("the capsule, Home focused") << false << int(HomeNavigationTab::home);
        QTest::newRow("the capsule, Workspaces focused") << false << int(HomeNavigationTab::workspaces);
        QTest::newRow("the window, Workspaces focused") << true << int(HomeNavigationTab::workspaces);
    }
    void capsuleGoesWithAFocusedTab()
    {
        using T = HomeNavigationTab;
        QFETCH(bool, withWindow);
        QFETCH(int, focused);
        // Window and capsule are on the heap because the test itself chooses which of them is
        // destroyed, and when.
        auto* window = new QWidget;
        auto* capsule = new SlidingNavigationCapsule(T::home, 2, [](T) {}, window);
        window->resize(400, 100);
        window->show();
        QApplication::setActiveWindow(window);
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(window);
        // The focus must be in place before anything is deleted: destroying a focused widget makes
        // Qt move the focus away during teardown, which is the moment under test.
        capsule->tabButton(T(focused))->setFocus(Qt::TabFocusReason);
        QVERIFY(capsule->focusedTab() == T(focused));
        // One watch per tab, since focus may pass from one to the other while they go. Both are
        // declared outside the branches, so they can still be read once the widgets are gone.
        test::TeardownWatch<SlidingNavigationCapsule> home(capsule->tabButton(T::home), capsule);
        test::TeardownWatch<SlidingNavigationCapsule> workspaces(capsule->tabButton(T::workspaces), capsule);
        // Deleting the window also deletes the capsule as its child, so each branch deletes
        // exactly one of the two.
        if (withWindow) {
            window->close();
            delete window;
        } else {
            delete capsule;
        }
        QCOMPARE(home.lateEvents() + workspaces.lateEvents(), 0);
        // In the other case the window is already gone, and a second delete would be undefined
        // behaviour.
        if (!withWindow)
            delete window;
    }

    void capsuleCountUsesGrouping()
    {
        // A default-constructed QLocale holds the current default, which is put back at the end
        // because it applies to the whole process.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Built after the default has changed, so 1234 is written with the US grouping comma. The
        // empty callback is fine because no tab is clicked.
        SlidingNavigationCapsule capsule(HomeNavigationTab::home, 1234, {});
        QCOMPARE(capsule.countText(), QStringLiteral("1,234"));
        QLocale::setDefault(before);
    }

    // Workspaces navigates to the directory; Home calls onHome and never navigate; Ctrl+N asks for a
    // new workspace.
    void topNavigationActions()
    {
        using T = HomeNavigationTab;
        routeheadertest::Window window;
        auto* nav = new TovanTopNavigation(T::home, 3, &window);
        QList<HomeDestination> navigated;
        int homes = 0;
        nav->setNavigate([&](const HomeDestination& d) { navigated << d; });
        nav->setOnHome([&] { ++homes; });
        window.resize(900, 200);
        nav->setGeometry(0, 0, 900, 72);
        window.show();
        QApplication::setActiveWindow(&window);
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(&window);
        QTest::mouseClick(nav->capsule()->tabButton(T::workspaces), Qt::LeftButton);
        // The bar was built with Home selected, so this also shows that the selected tab still
        // answers a click.
        QTest::mouseClick(nav->capsule()->tabButton(T::home), Qt::LeftButton);
        QCOMPARE(homes, 1);
        // The count is still 1 after two clicks: Workspaces navigated, Home did not.
        QCOMPARE(navigated.size(), 1);
        QVERIFY(navigated.first() == HomeDestination::workspaces());
        QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(navigated.size(), 2);
        QVERIFY(navigated.last() == HomeDestination::newWorkspace());
        // The row starts at the window's left edge, 12 in (the buttons' leading edge is 0 here).
        QCOMPARE(nav->newWorkspaceButton()->x(), 12);
    }

    // The Home/Workspaces capsule casts its shadow, a faint darkening just under its lower edge
    // that fades before the divider, and its ends are continuous capsule curves.
    void capsuleCastsItsShadow()
    {
        using T = HomeNavigationTab;
        routeheadertest::Window window;
        auto* nav = new TovanTopNavigation(T::home, 3, &window);
        window.resize(900, 200);
        nav->setGeometry(0, 0, 900, 72);
        window.show();
        QImage picture(nav->size(), QImage::Format_ARGB32_Premultiplied);
        // Rendering with DrawChildren alone leaves out the widget's own background, so the picture
        // is filled first. Otherwise the samples below would meet transparent pixels.
        picture.fill(TovanPalette::windowBackground());
        nav->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        const QRect capsule = nav->capsule()->geometry();
        QVERIFY(nav->capsuleShadowRect().contains(QPointF(capsule.center().x(), capsule.bottom() + 3)));
        const QColor background = TovanPalette::windowBackground();
        // Taken two pixels below the capsule at its middle, where the shadow should be, while the
        // next sample lies 30 pixels to its left and must equal the plain background.
        const QColor under = picture.pixelColor(capsule.center().x(), capsule.bottom() + 2);
        const QColor aside = picture.pixelColor(capsule.left() - 30, capsule.bottom() + 2);
        QVERIFY2(under.lightness() < background.lightness(), qPrintable(under.name()));
        // Black at 3.5 % takes at most about 9 of 255 levels from a colour, so 12 leaves a small
        // margin.
        QVERIFY2(background.lightness() - under.lightness() <= 12, qPrintable(under.name())); // faint: 3.5 % black
        QCOMPARE(aside, background);
    }

    // The toggle: what it shows and what a click stores, for each stored text and scheme.
    void appearanceToggle_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("darkScheme");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("help");
        QTest::addColumn<QString>("accessible");
        QTest::addColumn<QString>("afterClick");
        // The stored text outranks the palette: dark is stored over a light scheme, and the toggle
        // still offers light.
        QTest::newRow("dark") << "dark" << false << "sun.max" << "Use light mode" << "Switch to light mode" << "light";
        QTest::newRow("light") << "light" << true << "moon" << "Use dark mode" << "Switch to dark mode" << "dark";
        // With system stored the palette decides, and the first click stores an explicit scheme in
        // place of system.
        QTest::newRow("system, dark scheme") << "system" << true << "sun.max" << "Use light mode" << "Switch to light mode"
                                             << "light";
        QTest::newRow("system, light scheme") << "system" << false << "moon" << "Use dark mode" << "Switch to dark mode"
                                              << "dark";
        QTest::newRow("empty text as system") << "" << true << "sun.max" << "Use light mode" << "Switch to light mode"
                                              << "light";
        // The match is case-sensitive. With a capital the text isn't recognised, so the light
        // scheme decides and the moon is shown; read as dark it would show the sun.
        QTest::newRow("unknown text as system") << "Dark" << false << "moon" << "Use dark mode" << "Switch to dark mode"
                                                << "dark";
    }
    void appearanceToggle()
    {
        QFETCH(QString, stored);
        QFETCH(bool, darkScheme);
        QFETCH(QString, symbol);
        QFETCH(QString, help);
        QFETCH(QString, accessible);
        QFETCH(QString, afterClick);
        QString value = stored;
        // The toggle reads and writes the local value through this pair of functions, so the test
        // sees a click's effect in that variable.
        AppearanceToggle toggle({[&] { return value; }, [&](const QString& v) { value = v; }});
        toggle.setPalette(TovanPalette::palette(darkScheme ? ColorScheme::dark : ColorScheme::light));
        toggle.setBinding({[&] { return value; }, [&](const QString& v) { value = v; }});
        QCOMPARE(toggle.symbolName(), symbol);
        QCOMPARE(toggle.toolTip(), help);
        QCOMPARE(toggle.accessibleName(), accessible);
        QTest::mouseClick(&toggle, Qt::LeftButton);
        QCOMPARE(value, afterClick);
        // Clicking on alternates and never comes back to "system".
        for (int i = 0; i < 3; ++i) {
            const QString before = value;
            QTest::mouseClick(&toggle, Qt::LeftButton);
            QCOMPARE(value, before == QLatin1String("light") ? QStringLiteral("dark") : QStringLiteral("light"));
        }
    }

    // The limit itself belongs to the wide side: 759 is compact, 760 is not.
    void launcherThreshold_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compact");
        QTest::newRow("759") << 759 << true;
        QTest::newRow("760") << 760 << false;
        QTest::newRow("narrow") << 500 << true;
    }
    // Either launcher answers Ctrl+K, never both at once.
    void launcherThreshold()
    {
        QFETCH(int, width);
        QFETCH(bool, compact);
        routeheadertest::HeaderRig rig(width);
        QCOMPARE(rig.header->showsCompactSearch(), compact);
        QCOMPARE(rig.header->compactSearchLauncher()->isVisible(), compact);
        QCOMPARE(rig.header->searchLauncher()->isVisible(), !compact);
        rig.press(Qt::Key_K);
        // Comparing with a one-entry list catches a missing answer as well as a double one.
        QCOMPARE(rig.window.calls, QStringList{"search"});
        // Both names are checked at each width, so the hidden launcher must carry the same text as
        // the visible one.
        QCOMPARE(rig.header->compactSearchLauncher()->accessibleName(), QStringLiteral("Search Tovan, Ctrl K"));
        QCOMPARE(rig.header->searchLauncher()->accessibleName(), QStringLiteral("Search Tovan, Ctrl K"));
    }

    // A fresh history: Back and Forward dimmed and deaf to their shortcuts; Refresh always works.
    void historyShortcuts()
    {
        routeheadertest::HeaderRig rig;
        TovanHistoryControls* history = rig.header->historyControls();
        QVERIFY(!history->backButton()->isEnabled());
        // A disabled button is drawn at 0.2 and an enabled one at 0.6; the same Back button is
        // read again once history is available.
        QCOMPARE(history->backButton()->inkOpacity(), 0.2);
        QCOMPARE(history->refreshButton()->inkOpacity(), 0.6);
        rig.press(Qt::Key_BracketLeft);
        rig.press(Qt::Key_BracketRight);
        QTest::mouseClick(history->backButton(), Qt::LeftButton);
        rig.press(Qt::Key_R);
        // Two shortcuts and a click on the disabled button came first, so a lone refresh shows
        // that none of them got through.
        QCOMPARE(rig.window.calls, QStringList{"refresh"});
        rig.header->setHistory(true, true);
        QCOMPARE(history->backButton()->inkOpacity(), 0.6);
        rig.press(Qt::Key_BracketLeft);
        rig.press(Qt::Key_BracketRight);
        rig.press(Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
        rig.press(Qt::Key_Comma);
        // The list still begins with the earlier refresh. The extra parentheses are needed because
        // the preprocessor would otherwise split the macro's arguments at the commas inside the
        // braces.
        QCOMPARE(rig.window.calls, (QStringList{"refresh", "back", "forward", "home", "settings"}));
        QCOMPARE(history->backButton()->accessibleName(), QStringLiteral("Back"));
        QCOMPARE(rig.header->settingsButton()->toolTip(), QStringLiteral("Settings (Ctrl+,)"));
        QCOMPARE(rig.header->homeButton()->accessibleName(), QStringLiteral("Go to Home"));
    }

    // Shortcuts belong to the header while it is shown.
    void hiddenHeaderIgnoresShortcuts()
    {
        routeheadertest::HeaderRig rig;
        // Back is enabled first, so its silence below comes from the hidden header and not from an
        // empty history.
        rig.header->setHistory(true, true);
        rig.header->hide();
        for (int key : {Qt::Key_K, Qt::Key_BracketLeft, Qt::Key_R, Qt::Key_Comma})
            rig.press(key);
        QVERIFY(rig.window.calls.isEmpty());
    }

    // With the screen's content inset, the header still spans the window from its left edge, clear
    // of the window buttons, and asks for the inset width only.
    void headerSpansTheWindow()
    {
        routeheadertest::HeaderRig rig(1200);
        rig.header->setEdgeToEdgeInset(48);
        QCoreApplication::processEvents();
        QCOMPARE(rig.header->homeButton()->mapTo(&rig.window, QPoint(0, 0)).x(), 12);
        // 1200 - 2 * 48 = 1104 is what the header asks for, although its actual width remains
        // 1200.
        QCOMPARE(rig.header->sizeHint().width(), 1104);
        const QWidget* settings = rig.header->settingsButton();
        // Maps the button's right edge into window coordinates, where it must end 4 before the
        // window's edge.
        QCOMPARE(settings->mapTo(&rig.window, QPoint(settings->width(), 0)).x(), 1200 - 4);
        // In full screen the home mark moves to the buttons' leading edge, but no nearer than 12.
        rig.window.metrics.setFullScreen(true);
        // Read without processing events in between. The value stays 12 because both rules give it
        // when the edges are 0.
        QCOMPARE(rig.header->homeButton()->mapTo(&rig.window, QPoint(0, 0)).x(), 12);
    }

    // Without measured window buttons (a header outside the main window) the defaults hold: 84 in a
    // window, 9 in full screen.
    void defaultWindowButtonEdges()
    {
        // A plain QWidget has no metrics attached, so the trailing edge falls back to 72 and the
        // home button lands at 72 + 12 = 84.
        QWidget window;
        auto* header = new TovanGlobalHeader(&window);
        window.resize(1000, 100);
        header->setGeometry(0, 0, 1000, 48);
        window.show();
        QCOMPARE(header->homeButton()->x(), 84);
        QCOMPARE(header->insets().trailing, 4.0);
    }

    void routeHeaderHomeGoesThroughOnHome()
    {
        routeheadertest::Window window;
        auto* header = new TovanRouteHeader(HomeNavigationTab::workspaces, 5, &window);
        int homes = 0;
        int navigations = 0;
        TovanRouteHeader::Actions actions;
        actions.onHome = [&] { ++homes; };
        // Counted as well, so that a Home click sent through navigation would show up as a wrong
        // number.
        actions.navigate = [&](const HomeDestination&) { ++navigations; };
        header->setActions(std::move(actions));
        window.resize(1000, 300);
        header->setGeometry(0, 0, 1000, 120);
        window.show();
        QTest::mouseClick(header->globalHeader()->homeButton(), Qt::LeftButton);
        QCOMPARE(homes, 1);
        QCOMPARE(navigations, 0);
    }

    void routeChromeSetsTheWindowTitle()
    {
        QWidget window;
        // The title is given along with the screen, yet it is the enclosing window that must carry
        // it once shown.
        auto* screen = tovanRouteChrome(new QWidget(&window), QStringLiteral("Notebook"));
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(screen);
        window.show();
        QCOMPARE(window.windowTitle(), QStringLiteral("Notebook"));
    }
};

// The class is defined in a .cpp file, so its moc output has to be included here, after the full
// definition.
TOVAN_TEST(RouteHeaderTest)
#include "tst_RouteHeader.moc"
