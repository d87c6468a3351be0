/*
 * Checks that sheets, dialogs, menus and popups stay within the window they open over, and that
 * their main buttons can be reached. The data function crosses each Shown value with three window
 * sizes and a short or tall content flag. For a row, the test builds an OverAWindow, shows its
 * window, opens the requested piece on fake services, and notes the widget to measure, its frame
 * on screen and its buttons. The frame is then compared with the window, and outOfReach looks at
 * each button. The window has to be exposed before anything opens over it, since placing and
 * measuring use its real geometry.
 */
#include "StandsInside.h"
#include "TestPatience.h"
#include "TestRegistry.h"

#include "../exports/ExportFixtures.h"
#include "../exports/FakeMediaRepository.h"
#include "../home/FakeGlobalSearch.h"

#include "ManualClock.h"
#include "canvas/view/composer/CanvasAttachmentPreview.h"
#include "exports/model/WorkspaceMediaModel.h"
#include "exports/view/AnkiExportSheet.h"
#include "exports/view/ExportSheetButton.h"
#include "exports/view/MediaCancelButton.h"
#include "exports/view/StudyGuideExportSheet.h"
#include "home/view/CommandSearchDialog.h"
#include "ui-kit/AnchoredPopup.h"
#include "ui-kit/BackgroundActivityManager.h"
#include "ui-kit/DestructiveActionMenuButton.h"
#include "ui-kit/DestructiveDeleteConfirmationView.h"
#include "ui-kit/TovanCreationPopup.h"
#include "ui-kit/TovanDropdownMenuButton.h"
#include "ui-kit/TovanDropdownMenuPanel.h"
#include "ui-kit/TovanDropdownTriggerButton.h"
#include "workspaces/view/NewNotebookPopup.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QScrollArea>
#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace {

// A new value needs a name in nameOf, an entry in the data function's list and a case in the
// test's switch; without that case, the test would reach its measuring step with a null widget.
enum class Shown {
    studyGuide,
    anki,
    deleteConfirmation,
    attachmentPreview,
    creationPopup,
    commandSearch,
    dropdown,
    dropdownOverlay,
    actionMenu,
    actionMenuOverlay,
    anchoredPopup
};

// The name serves both as the start of a row's name and as the subject of failure messages, so two
// values must not share one.
QString nameOf(Shown shown)
{
    switch (shown) {
    case Shown::studyGuide: return QStringLiteral("study-guide sheet");
    case Shown::anki: return QStringLiteral("Anki sheet");
    case Shown::deleteConfirmation: return QStringLiteral("delete confirmation");
    case Shown::attachmentPreview: return QStringLiteral("attachment preview");
    case Shown::creationPopup: return QStringLiteral("creation card");
    case Shown::commandSearch: return QStringLiteral("command search");
    case Shown::dropdown: return QStringLiteral("dropdown menu");
    case Shown::dropdownOverlay: return QStringLiteral("dropdown menu in the window");
    case Shown::actionMenu: return QStringLiteral("actions menu");
    case Shown::actionMenuOverlay: return QStringLiteral("actions menu in the window");
    case Shown::anchoredPopup: return QStringLiteral("popup beside its control");
    }
    return {};
}

// Where `widget` stands on screen.
QRect onScreen(const QWidget* widget, QRect local)
{
    // Only the origin moves: a rectangle at (12,12) in a widget whose corner is at (300,200) on
    // screen becomes one at (312,212) of the same size.
    return local.translated(widget->mapToGlobal(QPoint(0, 0)));
}

// Whether `inner` can be brought whole into the area of `outer` it stands in, scrolling the areas
// between them; why not otherwise.
QString outOfReach(QWidget* inner, QWidget* outer, const QRect& area, const QString& what)
{
    // Walks from the nearest scroll area outwards, because scrolling an inner area settles where
    // the control stands inside the outer one. Margins of 0 ask for no more than the control
    // itself.
    for (QWidget* w = inner->parentWidget(); w && w != outer; w = w->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(w))
            scroll->ensureWidgetVisible(inner, 0, 0);
    QCoreApplication::processEvents();
    // isVisible() is also false when a parent is hidden, but it stays true for a control that is
    // merely clipped or scrolled away, so the geometry checks below are still needed.
    if (!inner->isVisible())
        return what + QStringLiteral(" is hidden");
    // Measured after the scrolling, in the coordinates of `outer`, which must be an ancestor of
    // `inner` for mapTo to work.
    const QRect at(inner->mapTo(outer, QPoint(0, 0)), inner->size());
    if (!area.contains(at))
        return QStringLiteral("%1 stands at (%2,%3 %4x%5), outside what shows (%6,%7 %8x%9)")
            .arg(what).arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height())
            .arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height());
    // Lying within `area` is not enough: a row can do so and still be clipped by a scroll area in
    // between. Each viewport on the way must therefore contain the control whole, which also fails
    // a control larger than its viewport.
    for (QWidget* w = inner->parentWidget(); w && w != outer; w = w->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
            const QRect inView(inner->mapTo(scroll->viewport(), QPoint(0, 0)), inner->size());
            if (!scroll->viewport()->rect().contains(inView))
                return what + QStringLiteral(" cannot be scrolled into view");
        }
    return {};
}

// Export options whose notebooks are many and their titles the longest a notebook takes.
WorkspaceExportOptions longOptions()
{
    // The fixture's own notebooks stay at the front and thirty copies of the first follow, so the
    // fixture must hold at least one notebook.
    WorkspaceExportOptions options = exports::options();
    const ExportNotebookOption first = options.notebooks.first();
    for (int n = 0; n < 30; ++n) {
        ExportNotebookOption notebook = first;
        // A fresh id keeps the copies apart; otherwise they would all share the first notebook's
        // id.
        notebook.id = QUuid::createUuid();
        notebook.title = QStringLiteral("Notebook %1 on the long history of cells, tissues, organs and the systems they ").arg(n).left(80);
        // The counts differ from row to row: 3 notes and 2 cards for the first copy, 32 and 31 for
        // the last.
        notebook.noteCount = 3 + n;
        notebook.cardCount = 2 + n;
        options.notebooks.append(notebook);
    }
    return options;
}

// A shown window of a size, and what opens over it.
struct OverAWindow {
    // Declared before `manager`, whose initialiser uses it; members are built in the order they
    // are declared.
    ManualClock clock;
    BackgroundActivityManager manager{BackgroundActivityManager::defaultSuccessAutoDismissDelay,
                                      BackgroundActivityManager::defaultAttentionAutoDismissDelay, clock};
    std::shared_ptr<exports::FakeMediaRepository> repository = std::make_shared<exports::FakeMediaRepository>();
    std::shared_ptr<WorkspaceMediaModel> model;
    QMainWindow window;
    // Has no parent until the constructor makes it the central widget; from then on the window
    // owns and deletes it.
    QWidget* content = new QWidget;
    // What the test opened and the destructor must delete. A QPointer turns null if the widget is
    // destroyed earlier, which keeps that delete from running twice. The dropdown and action menu
    // cases leave it null, as their buttons are children of `content` and go with it.
    QPointer<QWidget> sheet;
    std::shared_ptr<FakeGlobalSearch> search = std::make_shared<FakeGlobalSearch>();

    explicit OverAWindow(QSize size)
    {
        window.setCentralWidget(content);
        window.resize(size);
    }
    // A failed QVERIFY returns from the test at once, so the clean-up sits here, where it runs
    // either way. The sheet goes while the window, model and repository still exist, and only then
    // are the repository's waiting calls cancelled and settled.
    ~OverAWindow()
    {
        search->drain();
        delete sheet;
        repository->cancelWaiting();
        exports::FakeMediaRepository::settle();
    }
    // Returns false if the window is not exposed within the patience time, so callers have to
    // check the result.
    bool show()
    {
        window.show();
        return QTest::qWaitForWindowExposed(&window, tryPatienceMs);
    }
    // Builds a model on the fake repository and destination chooser, and keeps a reference in
    // `model`; a second call would replace that reference. The services hold a plain pointer to
    // `manager`, which is declared before `model` and so is destroyed after the fixture has let
    // its reference go.
    std::shared_ptr<WorkspaceMediaModel> mediaModel()
    {
        WorkspaceMediaModel::Services services;
        services.workspaceID = exports::workspaceID;
        services.repository = repository;
        services.backgroundActivities = &manager;
        services.destinationChooser = std::make_shared<exports::FakeDestinationChooser>();
        services.revealExportedFile = [](const QString&, std::function<void()>) {};
        model = WorkspaceMediaModel::create(std::move(services));
        return model;
    }
    // A control of `size` in the window's bottom-right corner, 8 px in.
    void cornered(QWidget* control, QSize size)
    {
        // With content of 800x600 and a control of 28x28, the control lands at (764,564) and ends
        // 8 px short of both edges. The content must have its final size by now, so call this only
        // after show().
        control->setGeometry(content->width() - 8 - size.width(), content->height() - 8 - size.height(), size.width(),
                             size.height());
        control->show();
    }
    // geometry() leaves out the title bar and borders, so a sheet lying over the window's frame
    // does not count as inside.
    QRect windowOnScreen() const { return window.geometry(); }
};

} // namespace

// Lets Shown travel through the test's data table as a column type. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(Shown)

class SheetsAndMenusInTheirWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each data row, failed ones included, so the hosting forced by an
    // overlay row cannot leak into the next.
    void cleanup() { TovanDropdownMenuButton::setPanelHostingOverride(std::nullopt); }

    // Every sheet and menu, opened over a window of each size a learner meets (and from a control in
    // its corner, for a menu), stands inside the window, its main buttons (or its last row) in view
    // or a scroll away; `tall` gives it the most it shows.
    void eachStandsInsideItsWindow_data()
    {
        // The column names must match the QFETCH calls, and each row must stream its values in
        // this order.
        QTest::addColumn<Shown>("shown");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("tall");
        // Eleven kinds, three sizes and two heights would make 66 rows; the two kinds without a
        // tall form drop one row per size, which leaves 60.
        for (const Shown shown : {Shown::studyGuide, Shown::anki, Shown::deleteConfirmation, Shown::attachmentPreview,
                                  Shown::creationPopup, Shown::commandSearch, Shown::dropdown, Shown::dropdownOverlay, Shown::actionMenu, Shown::actionMenuOverlay, Shown::anchoredPopup})
            for (const QSize size : {QSize(800, 600), QSize(980, 680), QSize(1600, 1000)})
                for (const bool tall : {false, true}) {
                    if (tall && (shown == Shown::attachmentPreview || shown == Shown::commandSearch))
                        continue; // one size whatever it shows
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2x%3%4")
                                                 .arg(nameOf(shown)).arg(size.width()).arg(size.height())
                                                 .arg(tall ? QStringLiteral(", tall") : QString())))
                        << shown << size << tall;
                }
    }
    void eachStandsInsideItsWindow()
    {
        QFETCH(Shown, shown);
        QFETCH(QSize, size);
        QFETCH(bool, tall);
        OverAWindow over(size);
        // Has to be set before the menu button is built and opened. The plain dropdown and action
        // menu rows run without an override.
        if (shown == Shown::dropdownOverlay || shown == Shown::actionMenuOverlay)
            TovanDropdownMenuButton::setPanelHostingOverride(TovanDropdownMenuButton::PanelHosting::windowOverlay);
        QVERIFY(over.show());
        const QString what = nameOf(shown);

        // What is shown, where it stands on screen, and the buttons that must be in reach.
        QWidget* top = nullptr;
        // Stays null unless a case needs something other than the widget's whole rectangle, such
        // as a menu without its shadow; the code after the switch fills it in for the rest.
        QRect frame;
        // Each entry must be a descendant of `top`, since outOfReach maps its position into that
        // widget.
        QList<QPair<QWidget*, QString>> buttons;
        switch (shown) {
        case Shown::studyGuide:
        case Shown::anki: {
            const WorkspaceExportOptions options = tall ? longOptions() : exports::options();
            // The cast gives both branches a common type: pointers to two sibling classes do not
            // convert to each other in a conditional expression.
            ExportSheet* sheet = shown == Shown::studyGuide
                                     ? static_cast<ExportSheet*>(new StudyGuideExportSheet(over.mediaModel(), options, &over.window))
                                     : new AnkiExportSheet(over.mediaModel(), options, &over.window);
            // Stored before the first check that can fail, so the fixture deletes the sheet even
            // when the test returns early.
            over.sheet = sheet;
            sheet->show();
            QVERIFY(QTest::qWaitForWindowExposed(sheet, tryPatienceMs));
            top = sheet;
            buttons = {{sheet->exportButton(), QStringLiteral("Export")}, {sheet->cancelButton(), QStringLiteral("Cancel")},
                       {sheet->closeButton(), QStringLiteral("the close button")}};
            break;
        }
        case Shown::deleteConfirmation: {
            // A source's title is as long as a file's name may be.
            const QString name = tall ? QStringLiteral("Lecture notes on the structure of cells ").repeated(7).left(255)
                                      : QStringLiteral("Cells & Tissues");
            // The tall name is a 40-character phrase repeated seven times, 280 characters cut to
            // 255. The three runs read as one sentence with the name in the middle, and the tall
            // form also carries an error message.
            auto* sheet = new DestructiveDeleteConfirmationView(
                QStringLiteral("Delete 1 Source"),
                QList<DestructiveDeleteMessageRun>{{QStringLiteral("This will remove "), false, std::nullopt},
                                                   {name, true, std::nullopt},
                                                   {QStringLiteral(" from this workspace."), false, std::nullopt}},
                QStringLiteral("source"), tall ? std::optional(QStringLiteral("Couldn\u2019t delete the source. Try again.")) : std::nullopt,
                true, true, QStringLiteral("Delete"), [] {}, &over.window);
            over.sheet = sheet;
            sheet->open();
            QVERIFY(QTest::qWaitForWindowExposed(sheet, tryPatienceMs));
            top = sheet;
            buttons = {{sheet->confirmButton(), QStringLiteral("Delete")}, {sheet->cancelButton(), QStringLiteral("Cancel")},
                       {sheet->closeButton(), QStringLiteral("the close button")}};
            break;
        }
        case Shown::attachmentPreview: {
            CanvasQuestionAttachment attachment;
            attachment.id = QStringLiteral("file-1");
            attachment.name = QStringLiteral("diagram.png");
            attachment.mimeType = QStringLiteral("image/png");
            auto* sheet = new CanvasAttachmentPreviewSheet(attachment, QColor(Qt::blue), &over.window);
            over.sheet = sheet;
            sheet->open();
            QVERIFY(QTest::qWaitForWindowExposed(sheet, tryPatienceMs));
            top = sheet;
            buttons = {{sheet->closeButton(), QStringLiteral("the close button")}};
            break;
        }
        case Shown::creationPopup: {
            // The real new-notebook card; a workspace's name as long as a workspace takes and an error make it taller.
            auto* popup = new NewNotebookPopup(
                nullptr, tall ? QStringLiteral("Introduction to molecular and cellular biology for first-year students").left(80) : QStringLiteral("Biology"),
                {}, over.content);
            if (tall)
                popup->setErrorMessage(QStringLiteral("Couldn\u2019t create the notebook. Check your connection and try again."));
            over.sheet = popup;
            popup->show();
            QCoreApplication::processEvents();
            // The card is measured rather than the popup that holds it, while `sheet` keeps the
            // popup, as that is the object to delete.
            top = popup->card();
            buttons = {{popup->createButton(), QStringLiteral("Create")}, {popup->cancelButton(), QStringLiteral("Cancel")},
                       {popup->closeButton(), QStringLiteral("the close button")}};
            break;
        }
        case Shown::commandSearch: {
            HomeDashboard dashboard;
            HomeWorkspace workspace;
            workspace.id = QUuid::createUuid();
            workspace.name = QStringLiteral("Cell biology");
            dashboard.workspaces << workspace;
            auto* search = new CommandSearchDialog(dashboard, over.search, over.clock,
                                                   {[] {}, [](const HomeDestination&) {}}, over.content);
            over.sheet = search;
            search->show();
            QCoreApplication::processEvents();
            // As with the creation card, the card inside the dialog is what must stand within the
            // window.
            top = search->card();
            buttons = {{static_cast<QWidget*>(search->queryField()), QStringLiteral("the query field")}};
            break;
        }
        case Shown::dropdown:
        case Shown::dropdownOverlay: {
            TovanDropdownMenuConfiguration c;
            // Fourteen options when tall, three otherwise, with ids from "o0" up, so the last row
            // is "o13" or "o2".
            for (int i = 0; i < (tall ? 14 : 3); ++i) {
                TovanDropdownMenuOption o;
                o.id = QStringLiteral("o%1").arg(i);
                o.title = QStringLiteral("Notebook %1").arg(i);
                if (tall)
                    o.detail = QStringLiteral("%1 questions").arg(i);
                c.options.append(o);
            }
            c.title = QStringLiteral("Pick");
            c.accessibilityLabel = QStringLiteral("Pick a notebook");
            c.select = [](const std::optional<QString>&) {};
            auto* dropdown = new TovanDropdownMenuButton(c, over.content);
            // The corner is a hard place to open from: just 8 px remain below and to the right, so
            // the menu has to find its room elsewhere.
            over.cornered(dropdown, dropdown->sizeHint());
            QTest::mouseClick(dropdown->trigger(), Qt::LeftButton);
            QVERIFY(dropdown->isMenuOpen());
            TovanDropdownMenuPanel* panel = dropdown->menuPanel();
            // The menu may count as open before its panel is on screen, so visibility is waited
            // for rather than checked once.
            QVERIFY(QTest::qWaitFor([&] { return panel->isVisible(); }, tryPatienceMs));
            // The panel's widget is larger than the menu one sees, as it leaves a margin for the
            // shadow. Trimming it from each side lets the shadow cross the window's edge without
            // failing the row.
            const int margin = int(TovanDropdownMenuGeometry::kShadowMargin);
            frame = onScreen(panel, panel->rect().adjusted(margin, margin, -margin, -margin));
            top = panel;
            buttons = {{dropdown->optionRow(c.options.last().id), QStringLiteral("the last row")}};
            break;
        }
        case Shown::actionMenu:
        case Shown::actionMenuOverlay: {
            DestructiveActionMenuButton::Configuration c;
            c.itemName = QStringLiteral("Cells & Tissues");
            c.accessibilityContext = QStringLiteral("notebook");
            c.destructiveTitle = QStringLiteral("Delete Notebook");
            if (tall) {
                c.detailText = QStringLiteral("Last studied three days ago");
                c.secondaryTitle = QStringLiteral("Rename");
            }
            auto* button = new DestructiveActionMenuButton(c, over.content);
            over.cornered(button, button->sizeHint());
            button->showMenu();
            QVERIFY(button->isMenuOpen());
            DestructiveActionMenuPanel* panel = button->menuPanel();
            QVERIFY(QTest::qWaitFor([&] { return panel->isVisible(); }, tryPatienceMs));
            // toAlignedRect() rounds outwards, so an edge at 100.5 counts as 101 and a card that
            // overhangs by part of a pixel is still noticed.
            frame = onScreen(panel, panel->geometry().cardRect().toAlignedRect());
            top = panel;
            buttons = {{panel->destructiveRow(), QStringLiteral("the destructive row")}};
            break;
        }
        case Shown::anchoredPopup: {
            // As the highlight menu, a citation's popover and a chip's preview are placed beside
            // the control that opened them.
            auto* anchor = new QWidget(over.content);
            over.cornered(anchor, QSize(28, 28));
            auto* popup = new QWidget(AnchoredPopup::host(anchor), AnchoredPopup::windowFlags());
            AnchoredPopup::prepare(popup);
            popup->resize(tall ? QSize(340, 260) : QSize(220, 120));
            auto* last = new QWidget(popup);
            // A strip 36 px high along the bottom stands in for a last row: at y 224 in the tall
            // popup of 260, at y 84 in the short one of 120. It fails the check if the popup's
            // lower end is cut off.
            last->setGeometry(0, popup->height() - 36, popup->width(), 36);
            over.sheet = popup;
            // The popup is sized first, then placed. It asks to stand below an anchor that has
            // only 8 px of window under it, so even the short popup of 120 px cannot stay inside
            // there.
            AnchoredPopup::place(popup, anchor, AnchoredPopup::Side::below, 4);
            AnchoredPopup::show(popup);
            QVERIFY(QTest::qWaitFor([&] { return popup->isVisible(); }, tryPatienceMs));
            frame = onScreen(popup, popup->rect());
            top = popup;
            buttons = {{last, QStringLiteral("the last row")}};
            break;
        }
        }
        QCoreApplication::processEvents();
        // A widget that is its own window is measured with its title bar and borders; one inside
        // the window is mapped to the screen as it is.
        if (frame.isNull())
            frame = top->isWindow() ? top->frameGeometry() : onScreen(top, top->rect());
        const QString outside = standsOutside(what, frame, over.windowOnScreen());
        QVERIFY2(outside.isEmpty(), qPrintable(outside));
        // The same frame in the coordinates of `top`, as outOfReach expects. For a dropdown it
        // starts at the shadow margin rather than at (0,0), and for a window with a title bar its
        // top is negative.
        const QRect shownArea(top->mapFromGlobal(frame.topLeft()), frame.size());
        for (const auto& [button, name] : buttons) {
            // Must come before outOfReach, which uses the pointer without checking it.
            QVERIFY2(button, qPrintable(name + QStringLiteral(" is missing")));
            const QString unreached = outOfReach(button, top, shownArea, name);
            QVERIFY2(unreached.isEmpty(), qPrintable(what + QStringLiteral(": ") + unreached));
        }
    }
};

TOVAN_TEST(SheetsAndMenusInTheirWindowTest)

#include "tst_SheetsAndMenusInTheirWindow.moc"
