/*
 * Exercises the bar across the top of a workspace: which tab its capsule sits on, what its buttons
 * do, how the Media menu opens and closes, and how an export sheet is reached. BarRig builds the
 * real bar and models over fake repositories, and counts what the bar's callbacks ask for. Tests
 * then call the bar's slots, click its buttons or change the model's section, and read back the
 * bar's state, geometry and accessible interfaces. Export answers arrive through coroutines, so
 * those checks wait on the event loop, while hover and menu checks mostly read the result straight
 * after the call.
 */
#include "TestRegistry.h"

#include "../exports/ExportFixtures.h"
#include "ExperienceFakes.h"
#include "StandsInside.h"
#include "TestAwait.h"
#include "AccessibleEventRecorder.h"

#include "backend/repositories/WorkspaceMediaRepository.h"
#include "exports/model/WorkspaceMediaModel.h"
#include "exports/view/ExportSheetButton.h"
#include "exports/view/WorkspaceMediaMenu.h"
#include "ui-kit/BackgroundActivityManager.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/TovanMotionPreference.h"
#include "workspaces/model/WorkspaceExperienceModel.h"
#include "workspaces/view/WorkspaceContextBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QAccessible>
#include <QTest>

using namespace tovan;
using namespace tovan::test;

// Lets the section type serve as a test data column, as in the narrow window test, which fetches
// it as S. The declaration has to stand outside any namespace.
Q_DECLARE_METATYPE(tovan::WorkspaceSection)

namespace contextbartest {

using S = WorkspaceSection;

// Export options answered at once, or a refusal as when the backend cannot be reached.
class InstantMediaRepository final : public WorkspaceMediaRepository {
public:
    // Read at each fetch. BarRig sets it before the models exist, so that even a fetch started
    // during construction would see the chosen value.
    bool offline = false;
    // Mutable because fetchExportOptions is const. The count rises before the offline check, so a
    // refused fetch counts as well.
    mutable int fetches = 0;
    QCoro::Task<WorkspaceExportOptions> fetchExportOptions(QUuid, std::stop_token) const override
    {
        ++fetches;
        // Thrown inside a coroutine, so the exception is kept in the task and comes out where the
        // caller awaits it, not at the call itself.
        if (offline)
            throw TransportError(TransportError::Kind::notConnectedToInternet);
        co_return test::exports::options();
    }
    QCoro::Task<DownloadedExport> downloadStudyGuide(QUuid, StudyGuideExportRequest, std::stop_token) const override
    {
        throw TransportError(TransportError::Kind::notConnectedToInternet);
        // Not reached, but the co_return makes this function a coroutine. Without it the throw
        // would leave the call directly instead of travelling in the task.
        co_return DownloadedExport{};
    }
    QCoro::Task<DownloadedExport> downloadAnkiDeck(QUuid, AnkiExportRequest, std::stop_token) const override
    {
        throw TransportError(TransportError::Kind::notConnectedToInternet);
        co_return DownloadedExport{};
    }
};

// Member order matters, since destruction runs backwards: the window goes first and takes the bar
// with it, then the model and the media model, and only then the activity manager and repositories
// they were given.
struct BarRig {
    std::shared_ptr<FakeExperienceRepository> repository = std::make_shared<FakeExperienceRepository>();
    std::shared_ptr<InstantMediaRepository> mediaRepository = std::make_shared<InstantMediaRepository>();
    // Both auto-dismiss delays are passed as absent. The media model and the experience model
    // share this one manager.
    BackgroundActivityManager activities{std::nullopt, std::nullopt};
    std::shared_ptr<WorkspaceMediaModel> media;
    std::unique_ptr<WorkspaceExperienceModel> model;
    QWidget window;
    // Owned by the window, its parent, so it is not deleted here and must not be used once the
    // window is gone.
    WorkspaceContextBar* bar = nullptr;
    // Raised by the bar's first callback, the one behind New notebook; uploads is raised by the
    // second. Tests read them to see that a click got through exactly once.
    int creates = 0;
    int uploads = 0;
    // Destinations for which the bar asked for a sheet, in order. An empty list proves that no
    // sheet was made.
    QList<TovanExportDestination> sheets;

    // The section and the deep link go to the model at construction, so a test that passes a link
    // sees its sheet open without any click. Leaves the window shown, active and 1200 wide.
    explicit BarRig(S section = S::overview, std::optional<TovanExportDestination> deepLink = std::nullopt,
                    bool offline = false)
    {
        mediaRepository->offline = offline;
        WorkspaceMediaModel::Services mediaServices;
        mediaServices.workspaceID = test::exports::workspaceID;
        mediaServices.repository = mediaRepository;
        mediaServices.backgroundActivities = &activities;
        media = WorkspaceMediaModel::create(std::move(mediaServices));
        WorkspaceExperienceModel::Services services;
        services.repository = repository;
        services.backgroundActivities = &activities;
        WorkspaceExperienceModel::Sections sections;
        sections.media = media;
        model = std::make_unique<WorkspaceExperienceModel>(kExperienceWorkspace, section, deepLink, std::move(services),
                                                           std::move(sections));
        // The 4 and the 7 come back as the counts of Sources and Notes. The two callbacks capture
        // this, so a rig must stay where it was built.
        bar = new WorkspaceContextBar(model.get(), experienceProjection("W", 2, 4, 7), {[this] { ++creates; }, [this] { ++uploads; }},
                                      &window);
        WorkspaceContextBar::Exports exports;
        // A bare widget is enough for tests that only open and close the menu. Those that look at
        // rows or sizes pass their own maker through setExports.
        exports.makeMenu = [](qint64, std::function<void()>, std::function<void()>, QWidget* parent) {
            return new QWidget(parent);
        };
        // Records the request and returns a real dialog, so that a test can close the sheet and
        // watch the bar notice.
        exports.makeSheet = [this](TovanExportDestination destination, QWidget* parent) -> QWidget* {
            sheets.append(destination);
            return new QDialog(parent);
        };
        // The makers are in place before the constructor first waits for events, which is when a
        // waiting deep link may ask for its sheet.
        bar->setExports(exports);
        bar->setWindowWidth(1200);
        bar->setEdgeToEdgeInset(36);
        // The bar stands 36 in from both edges: 36 + 1128 + 36 = 1200, matching the window width
        // and the inset given above.
        bar->setGeometry(36, 0, 1128, WorkspaceContextBar::kHeight);
        window.resize(1200, 300);
        window.show();
        // A widget only gets keyboard focus in the active window, and the focus test depends on
        // hasFocus().
        QApplication::setActiveWindow(&window);
        // A window that is not exposed in time only logs a warning, and the test goes on to its
        // own checks.
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("window not exposed");
    }
};

class WorkspaceContextBarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest calls this before every test function and every data row. An override of true means no
    // motion, so the capsule lands at once and its place can be compared straight after a call.
    void init() { TovanMotionPreference::shared().setOverride(true); }
    // Runs after a failed test too. The preference is shared by the whole process, so an override
    // left behind would reach later tests.
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    // Rows climb from the weakest claim to the strongest: section, pending click, focus, hover,
    // open menu. Weaker claims mostly stay set, so a row fails if the order changes. With Quizzes
    // hovered, Sources focused, Review pending and Notes shown, the answer is Quizzes.
    void highlightTakesTheFirstThatApplies_data()
    {
        QTest::addColumn<bool>("menu");
        QTest::addColumn<int>("hovered");  // -1: none
        QTest::addColumn<int>("focused");
        QTest::addColumn<int>("pending");
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("expected");
        QTest::newRow("the section") << false << -1 << -1 << -1 << int(S::notes) << int(S::notes);
        QTest::newRow("a click before the section changed") << false << -1 << -1 << int(S::review) << int(S::notes) << int(S::review);
        QTest::newRow("focus over the click") << false << -1 << int(S::sources) << int(S::review) << int(S::notes) << int(S::sources);
        QTest::newRow("hover over focus") << false << int(S::quizzes) << int(S::sources) << int(S::review) << int(S::notes) << int(S::quizzes);
        // Media is the answer although no other column names it: an open menu alone puts the
        // capsule there.
        QTest::newRow("the open menu over everything") << true << int(S::quizzes) << int(S::sources) << -1 << int(S::notes) << int(S::media);
    }
    void highlightTakesTheFirstThatApplies()
    {
        QFETCH(bool, menu);
        QFETCH(int, hovered);
        QFETCH(int, focused);
        QFETCH(int, pending);
        QFETCH(int, section);
        QFETCH(int, expected);
        // Turns the table's -1 into an absent value; zero and above is cast to a section.
        auto opt = [](int v) { return v < 0 ? std::nullopt : std::optional<S>(S(v)); };
        QCOMPARE(int(WorkspaceContextBar::highlighted(menu, opt(hovered), opt(focused), opt(pending), S(section))), expected);
    }

    void hoveringMovesTheCapsuleAndLeavingReturnsIt()
    {
        BarRig rig(S::sources);
        QCOMPARE(rig.bar->capsuleRect(), QRectF(rig.bar->tabButton(S::sources)->geometry()));
        // Calling the slot directly keeps the test free of the real pointer's position.
        rig.bar->tabHovered(S::review);
        QCOMPARE(rig.bar->highlightedTab(), S::review);
        QCOMPARE(rig.bar->capsuleRect(), QRectF(rig.bar->tabButton(S::review)->geometry())); // no motion: it jumps
        // Leaving the track drops the hover, so the next claim in line, here the section shown,
        // takes the capsule back.
        rig.bar->trackLeft();
        QCOMPARE(rig.bar->highlightedTab(), S::sources);
        QCOMPARE(rig.bar->capsuleRect(), QRectF(rig.bar->tabButton(S::sources)->geometry()));
    }

    void withMotionTheCapsuleGlides()
    {
        // Replaces the override set by init() and has to come before the hover. cleanup() removes
        // it again.
        TovanMotionPreference::shared().setOverride(false);
        BarRig rig(S::overview);
        rig.bar->tabHovered(S::quizzes);
        // Read before any event is processed, so the animation has had no chance to finish.
        QVERIFY(rig.bar->isCapsuleSliding());
        // Spins the event loop until the slide ends, and fails if it has not ended within QTest's
        // default timeout.
        QTRY_VERIFY(!rig.bar->isCapsuleSliding());
        QCOMPARE(rig.bar->capsuleRect(), QRectF(rig.bar->tabButton(S::quizzes)->geometry()));
    }

    void aTabClickClosesTheMenuAndSwitchesTheSection()
    {
        BarRig rig(S::overview);
        rig.bar->mediaClicked();
        QVERIFY(rig.bar->isMediaMenuPresented());
        rig.bar->tabHovered(S::review);
        QCOMPARE(rig.bar->highlightedTab(), S::media); // the open menu keeps the capsule
        // A real click on the button, so the wiring from button to bar is tested together with the
        // switch.
        QTest::mouseClick(rig.bar->tabButton(S::notes), Qt::LeftButton);
        QVERIFY(!rig.bar->isMediaMenuPresented());
        QCOMPARE(rig.model->section(), S::notes);
        QCOMPARE(rig.bar->pendingTab(), std::nullopt); // answered by the section's change
        // The hover on Review was set by hand above and could still outrank the section, so it is
        // cleared before the section's own highlight is read.
        rig.bar->trackLeft();
        QCOMPARE(rig.bar->highlightedTab(), S::notes);
    }

    // A screen reader hears the section shown as the selected tab, whatever the capsule is over.
    void theShownSectionIsTheSelectedTab()
    {
        BarRig rig(S::overview);
        // True only if the tab has an accessible interface, reports the page tab role and is
        // marked selected. A missing interface or another role gives false.
        const auto selected = [&](S section) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(rig.bar->tabButton(section));
            return face && face->role() == QAccessible::PageTab && face->state().selected;
        };
        QVERIFY(selected(S::overview));
        QVERIFY(!selected(S::notes));
        rig.bar->tabHovered(S::review);
        QVERIFY(selected(S::overview) && !selected(S::review));
        QTest::mouseClick(rig.bar->tabButton(S::notes), Qt::LeftButton);
        QVERIFY(selected(S::notes));
        QVERIFY(!selected(S::overview));
        // Media opens a menu instead of showing a page, so it must not present itself as one of
        // the page tabs.
        QAccessibleInterface* media = QAccessible::queryAccessibleInterface(rig.bar->tabButton(S::media));
        QVERIFY(media && media->role() != QAccessible::PageTab);
    }

    // Only focus the keyboard gave (a ringed tab) holds the capsule: a tab that took focus from a
    // click, or got it back as its window returned after an export sheet, leaves the capsule to the
    // section shown once the learner has moved on.
    void onlyKeyboardFocusHoldsTheCapsule_data()
    {
        // Focus reasons travel as int and are cast back in the test, which spares them a metatype
        // declaration.
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("expected");
        QTest::newRow("clicked, then the section changed elsewhere") << int(Qt::MouseFocusReason) << int(S::review);
        QTest::newRow("back with its window after a sheet") << int(Qt::ActiveWindowFocusReason) << int(S::review);
        QTest::newRow("reached by Tab") << int(Qt::TabFocusReason) << int(S::media);
    }
    void onlyKeyboardFocusHoldsTheCapsule()
    {
        QFETCH(int, reason);
        QFETCH(int, expected);
        // Installed before the rig, so that the ring is already following focus when the tab
        // receives it.
        KeyboardFocusRing::install();
        BarRig rig(S::overview);
        QAbstractButton* media = rig.bar->tabButton(S::media);
        media->setFocus(Qt::FocusReason(reason));
        // Guards the rows that expect Review: without focus on Media they would pass for the wrong
        // reason.
        QVERIFY(media->hasFocus());
        // Review opened from the overview (or a link) while Media keeps the focus.
        rig.model->setSection(S::review);
        // With the Tab reason, focus outranks the section and the capsule stays on Media. With the
        // mouse or window reason it falls through to Review.
        QCOMPARE(rig.bar->highlightedTab(), S(expected));
        QCOMPARE(rig.bar->capsuleRect(), QRectF(rig.bar->tabButton(S(expected))->geometry()));
    }

    // A click on another tab is pending until the section changes. Here the section already is
    // Notes, so no change comes to clear it. That leaves the highlight alone, as both claims name
    // the same tab.
    void clickingTheSelectedTabKeepsItPending()
    {
        BarRig rig(S::notes);
        rig.bar->tabClicked(S::notes);
        QCOMPARE(rig.bar->pendingTab(), std::optional(S::notes));
    }

    void mediaTogglesItsMenu()
    {
        BarRig rig(S::overview);
        // Starting from the Media section shows that opening the menu also moves the section, here
        // to Overview; from Overview that step could not be seen.
        rig.model->setSection(S::media);
        rig.bar->mediaClicked();
        QCOMPARE(rig.model->section(), S::overview);
        QVERIFY(rig.bar->isMediaMenuPresented());
        QVERIFY(rig.bar->mediaMenu());
        // Open or closed is the tab's state in the tree, not words in its description.
        QAccessibleInterface* media = QAccessible::queryAccessibleInterface(rig.bar->tabButton(S::media));
        QTRY_VERIFY(media->state().expandable && media->state().expanded && !media->state().collapsed);
        QCOMPARE(rig.bar->tabButton(S::media)->accessibleDescription(), QString());
        QCOMPARE(rig.bar->tabButton(S::media)->accessibleName(), QStringLiteral("Media actions"));
        // The same slot closes an open menu, so one button serves both directions.
        rig.bar->mediaClicked();
        QVERIFY(!rig.bar->isMediaMenuPresented());
        QTRY_VERIFY(media->state().collapsed && !media->state().expanded);
        QCOMPARE(rig.bar->tabButton(S::media)->accessibleDescription(), QString());
    }

    // The Media menu is a popup window, which Qt keeps out of the application's accessible
    // children: the tab reads as a menu button with the open popup as its child, the popup names
    // the tab as its parent, and the platform hears the popup start and end as for a QMenu, however
    // it closes.
    void theMediaMenuIsInTheTreeWhileOpen_data()
    {
        QTest::addColumn<bool>("clickedElsewhere");
        QTest::newRow("closed by the tab") << false;
        QTest::newRow("closed by a click elsewhere") << true;
    }
    void theMediaMenuIsInTheTreeWhileOpen()
    {
        QFETCH(bool, clickedElsewhere);
        // Built before the rig so that it is listening from the start. The check below matters
        // because a recorder that hears nothing would make every count zero.
        AccessibleEventRecorder told;
        QVERIFY(AccessibleEventRecorder::isListening());
        BarRig rig(S::overview);
        WorkspaceContextBar::Exports exports;
        // Replaces the rig's bare menu with one that holds a named button, so there is a row to
        // look for in the accessible tree.
        exports.makeMenu = [](qint64, std::function<void()>, std::function<void()>, QWidget* parent) {
            auto* menu = new QWidget(parent);
            auto* row = new QPushButton(QStringLiteral("Export flashcards to Anki"), menu);
            row->move(4, 4);
            return menu;
        };
        rig.bar->setExports(exports);
        QAbstractButton* tab = rig.bar->tabButton(S::media);
        // Kept for the whole test. Its state and children are read anew at each step, so the same
        // interface must follow the menu as it opens and closes.
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(tab);
        QVERIFY(face);
        QCOMPARE(face->role(), QAccessible::ButtonMenu);
        QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Media actions"));
        QVERIFY(face->state().hasPopup && face->state().collapsed && !face->state().expanded);
        QCOMPARE(face->childCount(), 0);

        // Drops what was recorded while the window was built and shown, leaving only the events of
        // this opening.
        told.clear();
        rig.bar->mediaClicked();
        // A QPointer turns null if the popup is deleted, so the checks after closing cannot hold a
        // dangling address.
        QPointer<QWidget> popup = rig.bar->mediaPopover();
        QVERIFY(popup && popup->isVisible());
        QVERIFY(face->state().expanded && !face->state().collapsed);
        QCOMPARE(face->childCount(), 1);
        QAccessibleInterface* menu = face->child(0);
        QVERIFY(menu);
        // The cast gives both sides of the comparison the type QObject*.
        QCOMPARE(menu->object(), static_cast<QObject*>(popup.data()));
        QCOMPARE(menu->role(), QAccessible::PopupMenu);
        QCOMPARE(menu->parent(), face);
        QCOMPARE(face->indexOfChild(menu), 0);
        // The row is found by walking down from the tab, and climbs back up to it.
        QAccessibleInterface* row = nullptr;
        // A depth-first search that stops at the first match, since the loop condition also tests
        // row. It is a std::function because the lambda has to call itself by name.
        std::function<void(QAccessibleInterface*)> find = [&](QAccessibleInterface* at) {
            for (int i = 0; i < at->childCount() && !row; ++i) {
                QAccessibleInterface* child = at->child(i);
                if (child->text(QAccessible::Name) == QStringLiteral("Export flashcards to Anki"))
                    row = child;
                else
                    find(child);
            }
        };
        find(face);
        QVERIFY(row);
        QAccessibleInterface* up = row;
        // Ends at the tab, or at null if a parent link is missing, in which case the comparison
        // below fails.
        while (up && up != face)
            up = up->parent();
        QCOMPARE(up, face);
        QCOMPARE(told.count(QAccessible::PopupMenuStart, popup), 1);
        // Other events may be recorded too, so this looks for at least one state change of the tab
        // that reports the expanded flag.
        QVERIFY(std::any_of(told.told().cbegin(), told.told().cend(), [&](const AccessibleEventRecorder::Told& t) {
            return t.type == QAccessible::StateChanged && t.object == tab && t.changed.expanded;
        }));

        told.clear();
        // Hiding the popup directly closes it without the bar's own slot, as a click elsewhere
        // would. The bar has to notice and reach the same end state either way.
        if (clickedElsewhere)
            popup->hide();
        else
            rig.bar->mediaClicked();
        QVERIFY(!rig.bar->isMediaMenuPresented());
        QCOMPARE(told.count(QAccessible::PopupMenuEnd, popup), 1);
        QCOMPARE(face->childCount(), 0);
        QVERIFY(face->state().collapsed && !face->state().expanded);
    }

    void thePrimaryButtonFollowsTheSection()
    {
        BarRig rig(S::overview);
        // Compared by pointer: primaryButton() returns one of two existing buttons depending on
        // the section, and the other one is hidden.
        QCOMPARE(rig.bar->primaryButton(), rig.bar->newNotebookButton());
        QCOMPARE(rig.bar->primaryButton()->text(), QStringLiteral("New notebook"));
        QTest::mouseClick(rig.bar->primaryButton(), Qt::LeftButton);
        QCOMPARE(rig.creates, 1);
        rig.model->setSection(S::sources);
        QCOMPARE(rig.bar->primaryButton(), rig.bar->uploadButton());
        QVERIFY(rig.bar->uploadButton()->isVisible());
        QVERIFY(!rig.bar->newNotebookButton()->isVisible());
        QCOMPARE(rig.bar->primaryButton()->text(), QStringLiteral("Upload"));
        QCOMPARE(rig.bar->primaryButton()->toolTip(), QStringLiteral("Add sources"));
        QCOMPARE(WorkspaceContextBar::uploadFill(), QColor::fromRgbF(0.76, 0.20, 0.18));
        QTest::mouseClick(rig.bar->primaryButton(), Qt::LeftButton);
        QCOMPARE(rig.uploads, 1);
    }

    void countsComeFromTheProjectionAndTheSectionModels()
    {
        BarRig rig;
        // Absent means the tab has no count at all, which differs from a count of 0.
        QCOMPARE(rig.bar->count(S::overview), std::nullopt);
        QCOMPARE(rig.bar->count(S::media), std::nullopt);
        QCOMPARE(rig.bar->count(S::sources), std::optional<qint64>(4));
        QCOMPARE(rig.bar->count(S::notes), std::optional<qint64>(7));
        QCOMPARE(rig.bar->count(S::quizzes), std::optional<qint64>(0)); // no snapshot yet
        QCOMPARE(rig.bar->count(S::review), std::optional<qint64>(0));
        // A new projection replaces the old counts, so 4 becomes 9 and 7 becomes 0. The 0 stays a
        // real count and does not turn absent.
        rig.bar->setValue(experienceProjection("W", 2, 9, 0));
        QCOMPARE(rig.bar->count(S::sources), std::optional<qint64>(9));
        QCOMPARE(rig.bar->count(S::notes), std::optional<qint64>(0));
    }

    // A tab is as wide as its semibold title, highlighted or not.
    void tabsKeepTheirWidth()
    {
        BarRig rig(S::overview);
        // Measured while Overview has the highlight, so the comparison sets Notes without it
        // against Notes with it.
        const int width = rig.bar->tabButton(S::notes)->width();
        rig.bar->tabHovered(S::notes);
        QCOMPARE(rig.bar->tabButton(S::notes)->width(), width);
    }

    void aNarrowWindowScrollsTheTabs()
    {
        BarRig rig;
        // These two settings let the tabs overflow: no scroll bar is drawn, and the row keeps its
        // own width instead of being fitted to the viewport.
        QCOMPARE(rig.bar->tabScroller()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QVERIFY(!rig.bar->tabScroller()->widgetResizable());
    }

    // At the window widths a learner meets every tab is in view, whichever primary button shows;
    // the tabs drop their symbols, then tighten, before any would scroll out of sight.
    void everyTabIsInViewOnANarrowWindow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<S>("section");
        // Whether the tabs keep their regular density. At 800 they must have given something up;
        // from 980 on they need not.
        QTest::addColumn<bool>("whole");
        QTest::newRow("800, overview") << 800 << S::overview << false;
        QTest::newRow("800, sources") << 800 << S::sources << false;
        QTest::newRow("980, overview") << 980 << S::overview << true;
        QTest::newRow("1600, sources") << 1600 << S::sources << true;
    }
    void everyTabIsInViewOnANarrowWindow()
    {
        QFETCH(int, width);
        QFETCH(S, section);
        QFETCH(bool, whole);
        BarRig rig(section);
        // Window, width hint and geometry are set together because the bar is told the window's
        // width separately from its own size. It spans the full width here, without the rig's 36
        // at each side.
        rig.window.resize(width, 300);
        rig.bar->setWindowWidth(width);
        rig.bar->setGeometry(0, 0, width, WorkspaceContextBar::kHeight);
        // Lets posted layout and resize events run before any position is read.
        QCoreApplication::processEvents();
        QCOMPARE(rig.bar->tabDensity() == WorkspaceContextBar::TabDensity::regular, whole);
        QWidget* viewport = rig.bar->tabScroller()->viewport();
        for (S tab : workspaceSection::allCases()) {
            QAbstractButton* button = rig.bar->tabButton(tab);
            // Mapping into the viewport takes the scroll offset into account, so a tab scrolled
            // out of sight lands outside the rectangle.
            const QRect shown(button->mapTo(viewport, QPoint(0, 0)), button->size());
            QVERIFY2(viewport->rect().contains(shown), qPrintable(WorkspaceContextBar::title(tab)));
        }
        QVERIFY(rig.bar->primaryButton()->isVisible());
        // The button may not be pushed past the window's left edge when room is short.
        QVERIFY(rig.bar->primaryButton()->mapTo(&rig.window, QPoint(0, 0)).x() >= 0);
    }

    // The Media menu, the real one, opened from its tab at the end of the bar, stands inside the
    // window at the sizes a learner meets, its rows whole.
    void theMediaMenuStandsInsideItsWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("800 x 600") << QSize(800, 600);
        QTest::newRow("980 x 680") << QSize(980, 680);
        QTest::newRow("1600 x 1000") << QSize(1600, 1000);
    }
    void theMediaMenuStandsInsideItsWindow()
    {
        using namespace contextbartest;
        QFETCH(QSize, size);
        BarRig rig(S::overview);
        WorkspaceContextBar::Exports exports;
        // Builds the real menu, since its true size is what has to fit.
        exports.makeMenu = [](qint64 cards, std::function<void()> studyGuide, std::function<void()> anki, QWidget* parent) -> QWidget* {
            return new WorkspaceMediaMenu(cards, std::move(studyGuide), std::move(anki), parent);
        };
        rig.bar->setExports(exports);
        rig.window.resize(size);
        rig.bar->setWindowWidth(size.width());
        rig.bar->setGeometry(0, 0, size.width(), WorkspaceContextBar::kHeight);
        QCoreApplication::processEvents();
        rig.bar->mediaClicked();
        QWidget* popover = rig.bar->mediaPopover();
        QVERIFY(popover && popover->isVisible());
        // The popover is a window of its own, so both rectangles are compared in screen
        // coordinates.
        const QRect window(rig.window.mapToGlobal(QPoint(0, 0)), rig.window.size());
        const QRect menu = popover->frameGeometry();
        const QString outside = tovan::test::standsOutside(QStringLiteral("menu"), menu, window);
        QVERIFY2(outside.isEmpty(), qPrintable(outside));
        auto* content = qobject_cast<WorkspaceMediaMenu*>(rig.bar->mediaMenu());
        // mediaMenu() is the content made by makeMenu and mediaPopover() the window around it. The
        // cast is null if the content is of another type.
        QVERIFY(content);
        for (QWidget* row : content->rowButtons())
            QVERIFY2(popover->rect().contains(QRect(row->mapTo(popover, QPoint()), row->size())), "a row is cut");
        // Still under its tab.
        QAbstractButton* tab = rig.bar->tabButton(S::media);
        const QRect tabFrame(tab->mapToGlobal(QPoint()), tab->size());
        // QRect::bottom() is the last row inside the rectangle: a tab at y 10 with height 20 has
        // bottom 29, so a menu starting at 29 or below passes.
        QVERIFY(menu.top() >= tabFrame.bottom());
        // Asks only that menu and tab overlap sideways, so the menu may shift to stay inside the
        // window.
        QVERIFY(menu.left() <= tabFrame.right() && menu.right() >= tabFrame.left());
    }

    void anOfflineExportShowsTheNotice()
    {
        BarRig rig(S::overview, std::nullopt, true);
        rig.bar->mediaClicked();
        rig.bar->openMediaExport(TovanExportDestination::studyGuide);
        // The menu closes as soon as an export is chosen, whatever the fetch brings.
        QVERIFY(!rig.bar->isMediaMenuPresented());
        // The refusal comes through the awaited fetch, so the notice may need a turn of the event
        // loop to appear.
        QTRY_COMPARE(rig.bar->mediaNotice(), std::optional(WorkspaceContextBar::MediaNotice::exportsUnavailable));
        QVERIFY(rig.sheets.isEmpty());
        QVERIFY(!rig.bar->isStudyGuideSheetPresented());
        QVERIFY(rig.bar->noticeDialog());
        QCOMPARE(rig.bar->noticeDialog()->windowTitle(), QStringLiteral("Couldn\u2019t load exports"));
        rig.bar->dismissMediaNotice();
        QCOMPARE(rig.bar->mediaNotice(), std::nullopt);
    }

    void eachExportReloadsTheOptions()
    {
        BarRig rig;
        rig.bar->openMediaExport(TovanExportDestination::studyGuide);
        QTRY_COMPARE(rig.sheets, QList<TovanExportDestination>{TovanExportDestination::studyGuide});
        QVERIFY(rig.bar->isStudyGuideSheetPresented());
        // The bar learns of the closing from the sheet itself. The second export starts only after
        // the first counts as gone.
        rig.bar->sheet()->close();
        QTRY_VERIFY(!rig.bar->isStudyGuideSheetPresented());
        rig.bar->openMediaExport(TovanExportDestination::anki);
        QTRY_COMPARE(rig.sheets.size(), 2);
        // Two exports, two fetches: the options loaded for the study guide are not reused for
        // Anki.
        QCOMPARE(rig.mediaRepository->fetches, 2);
    }

    void aDeepLinkOpensItsSheetOnce()
    {
        BarRig rig(S::media, TovanExportDestination::anki);
        QTRY_COMPARE(rig.sheets, QList<TovanExportDestination>{TovanExportDestination::anki});
        // The link is taken from the model once it has been used, which keeps a later look at the
        // model from opening the sheet again.
        QCOMPARE(rig.model->pendingMediaDeepLink(), std::nullopt);
        QVERIFY(rig.bar->isAnkiSheetPresented());
        // Two more turns of the event loop give a second sheet time to show up before the count is
        // checked.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(rig.sheets.size(), 1);
    }
};

TOVAN_TEST(WorkspaceContextBarTest)

} // namespace contextbartest

#include "tst_WorkspaceContextBar.moc"
