#include "FocusIndicatorContrast.h"
#include "AccessibleEventRecorder.h"
#include "AnnouncementLog.h"
#include "FocusInSight.h"
#include "JourneyPictures.h"
#include "KeyRoad.h"
#include "JourneyRig.h"
#include "JourneySheets.h"
#include "RealDesktop.h"
#include "XServerKeys.h"
#include "TestAwait.h"

#include "app/TovanAppearance.h"

#include "assessments/model/WorkspaceQuizzesModel.h"
#include "assessments/view/QuizButton.h"
#include "assessments/view/QuizFeedbackPanel.h"
#include "assessments/view/QuizItemCard.h"
#include "assessments/view/PracticeTestSessionView.h"
#include "assessments/view/QuizSessionView.h"
#include "assessments/view/SavedAssessmentRow.h"
#include "assessments/view/SavedAssessmentsPanel.h"
#include "assessments/view/WorkspaceQuizzesView.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "ui-kit/BlurredBackdrop.h"
#include "ui-kit/TovanCreationPopup.h"
#include "canvas/view/NotebookCanvasView.h"
#include "canvas/view/composer/NotebookCanvasComposer.h"
#include "canvas/view/modes/CanvasComposerModeControl.h"
#include "canvas/view/modes/CanvasCompactModeBall.h"
#include "canvas/view/modes/CanvasMagneticModeSwitcher.h"
#include "canvas/view/modes/CanvasMagneticStopTarget.h"
#include "canvas/view/modes/CanvasMagneticSwitcherPanelHost.h"
#include "canvas/view/modes/CanvasSwitcherPanel.h"
#include "canvas/view/workspace/CanvasPaneSplit.h"
#include "canvas/view/workspace/CanvasSplitHandle.h"
#include "canvas/view/layer/NotebookCanvasCards.h"
#include "canvas/view/layer/NotebookCanvasLayer.h"
#include "exports/model/ExportDestinationChoosing.h"
#include "exports/view/AnkiExportSheet.h"
#include "exports/view/ExportSheetButton.h"
#include "exports/view/WorkspaceMediaMenu.h"
#include "home/view/CommandSearchDialog.h"
#include "home/view/HomeDashboardView.h"
#include "home/view/HomeRecentWorkspaceRowView.h"
#include "mindmap/model/FirstPrinciplesMindMapViewModel.h"
#include "mindmap/view/FirstPrinciplesMindMapScreen.h"
#include "platform/supabase/SessionStore.h"
#include "sources/view/SourceUploadView.h"
#include "workspaces/view/WorkspaceContextBar.h"
#include "review/model/WorkspaceReviewModel.h"
#include "review/model/WorkspaceReviewSessionModel.h"
#include "review/view/ReviewFlashCardView.h"
#include "review/view/ReviewSessionButtons.h"
#include "review/view/ReviewStudyPanel.h"
#include "review/view/WorkspaceReviewSessionView.h"
#include "review/view/WorkspaceReviewView.h"
#include "settings/view/SettingsPill.h"
#include "settings/view/SettingsSidebar.h"
#include "settings/view/TovanSettingsAccountSection.h"
#include "settings/view/TovanSettingsDialog.h"
#include "sources/view/SourceDetailView.h"
#include "sources/view/WorkspaceSourceDetailPresenter.h"
#include "sources/view/WorkspaceSourcePreview.h"
#include "sources/view/list/SourceDeleteConfirmationView.h"
#include "sources/view/list/WorkspaceSourcesTable.h"
#include "sources/view/list/WorkspaceSourcesView.h"
#include "sources/view/reader/SourceReaderView.h"
#include "ui-kit/ContentUnavailableView.h"
#include "sources/model/WorkspaceSourcesModel.h"
#include "ui-kit/CanvasCardKeyboard.h"
#include "ui-kit/DestructiveActionMenuButton.h"
#include "ui-kit/DestructiveActionMenuPanel.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/TovanDropdownMenuButton.h"
#include "ui-kit/TovanPalette.h"
#include "workspaces/model/WorkspaceExperienceModel.h"
#include "workspaces/view/NotebookDeleteConfirmationView.h"
#include "workspaces/view/OverviewNotebookRow.h"
#include "workspaces/view/RecentNotebookCard.h"
#include "workspaces/view/WorkspaceDeleteConfirmationView.h"
#include "workspaces/view/WorkspaceDirectoryTable.h"
#include "workspaces/view/WorkspaceDirectoryView.h"
#include "workspaces/view/WorkspaceExperienceView.h"
#include "workspaces/view/WorkspaceOverview.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>

using namespace tovan;
using namespace tovan::journey;

namespace journeykeyboard {

const QString kArea = QStringLiteral("keyboard");

// Presses Tab until `target` has focus, at most `limit` times; each stop that shows the ring is
// drawn around the control that has focus. `atEachStop` runs after every press.
bool tabTo(QWidget* target, int limit = 80, const std::function<void()>& atEachStop = {})
{
    for (int i = 0; i < limit && !target->hasFocus(); ++i) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : target->window(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        QWidget* ringed = KeyboardFocusRing::install().ringedWidget();
        if (ringed && ringed != now)
            return false;
        if (atEachStop)
            atEachStop();
    }
    return target->hasFocus();
}

// As tabTo, with a picture of every stop on the way, named `<name>-stop-<n>`.
bool tabToShowing(Journey& j, QWidget* target, const QString& name, int limit = 40)
{
    int stop = 0;
    return tabTo(target, limit, [&] { j.shot(QStringLiteral("%1-stop-%2").arg(name).arg(++stop)); });
}

// Whether the control with focus shows it: the ring around it, the ring around its focused card,
// or its own look (text fields, controls that draw their own focus); and it is in view, not
// scrolled away.
bool focusShows(QWidget* focus)
{
    if (!focus || !focus->isVisible())
        return false;
    QWidget* window = focus->window();
    QRect shown(focus->mapTo(window, QPoint(0, 0)), focus->size());
    for (QWidget* w = focus->parentWidget(); w && w != window; w = w->parentWidget())
        shown &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    if (shown.isEmpty())
        return false;
    if (CanvasCardKeyboard* cards = CanvasCardKeyboard::of(focus); cards && !cards->order().isEmpty())
        return cards->showsRing();
    return !KeyboardFocusRing::wantsRing(focus) || KeyboardFocusRing::install().ringedWidget() == focus;
}

// As tabToShowing, and every stop on the way shows its focus.
bool tabToVisibly(Journey& j, QWidget* target, const QString& name, int limit = 40)
{
    QStringList unseen;
    int stop = 0;
    const bool reached = tabTo(target, limit, [&] {
        // As the picture shows it, once the events of the press have run.
        j.shot(QStringLiteral("%1-stop-%2").arg(name).arg(++stop));
        QWidget* focus = QApplication::focusWidget();
        if (!focusShows(focus))
            unseen.append(QStringLiteral("stop %1: %2").arg(stop).arg(focus ? QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(focus->metaObject()->className()), focus->accessibleName())
                                : QStringLiteral("nothing")));
    });
    if (!unseen.isEmpty())
        qWarning().noquote() << "focus not shown on" << unseen.join(QStringLiteral(", "));
    return reached && unseen.isEmpty();
}

// Names a file in a temporary folder for whatever the export suggests.
class FolderChooser final : public ExportDestinationChoosing {
public:
    explicit FolderChooser(QString folder) : m_folder(std::move(folder)) {}
    QStringList chosen;
    QCoro::Task<std::optional<QString>> destination(QString suggestedName, QString extension) override
    {
        const QString path = QDir(m_folder).filePath(QStringLiteral("deck.") + extension);
        chosen.append(path);
        co_return path;
    }

private:
    QString m_folder;
};

// The appearance chosen as the learner chooses it, until the guard goes.
auto appearance(const QString& raw)
{
    const QString before = TovanAppearanceSetting::shared().rawValue();
    TovanAppearanceSetting::shared().setRawValue(raw);
    return qScopeGuard([before] { TovanAppearanceSetting::shared().setRawValue(before); });
}

// A fresh run signed in, its window (wide unless told) active so that keys and focus act as for a
// learner.
bool signedInAndActive(Journey& j, const QString& run, QSize size = QSize(1600, 1000))
{
    if (!journeySignedIn(j, run))
        return false;
    j.app->window()->resize(size);
    j.app->window()->activateWindow();
    return QTest::qWaitForWindowActive(j.app->window());
}

// The seeded workspace's Sources section with its rows shown and the route settled; null when it
// does not come.
WorkspaceSourcesView* sourcesSection(Journey& j)
{
    j.openLink(QStringLiteral("tovan://workspace/%1?section=Sources").arg(uuid::lower(seeded(kJourneyWorkspace))));
    auto* screen = j.waitForScreen<WorkspaceExperienceView>([](WorkspaceExperienceView* v) {
        auto* sources = qobject_cast<WorkspaceSourcesView*>(v->content());
        return sources && sources->face() == WorkspaceSourcesView::Face::loadedList && sources->table()
               && !sources->table()->rows().isEmpty();
    });
    return screen && j.routeSettled() ? qobject_cast<WorkspaceSourcesView*>(screen->content()) : nullptr;
}

bool loadedHome(Journey& j)
{
    return j.waitForScreen<HomeDashboardView>([](HomeDashboardView* v) { return v->shownState() == QLatin1String("loaded"); });
}

// The keyboard's focus now, shown by the ring around it.
bool ringedFocus(QWidget* expected)
{
    return QApplication::focusWidget() == expected && KeyboardFocusRing::install().ringedWidget() == expected;
}

// From a row's focused "…" button: Return opens its panel, the arrows reach `title`, Return chooses it.
bool chooseFromMenu(Journey& j, DestructiveActionMenuButton* actions, const QString& title, const QString& shotName)
{
    QTest::keyClick(actions, Qt::Key_Return);
    if (!actions->isMenuOpen() || !actions->currentRow())
        return false;
    for (int i = 0; i < 3 && actions->currentRow()->title() != title; ++i)
        QTest::keyClick(actions, Qt::Key_Down);
    if (actions->currentRow()->title() != title || !actions->hasFocus())
        return false;
    j.shot(shotName);
    QTest::keyClick(actions, Qt::Key_Return);
    return !actions->isMenuOpen();
}

// The sheet gone, its window active again: a desktop gives activation back to the window under a
// closed sheet, the offscreen platform leaves none active.
bool backFromSheet(Journey& j, QWidget* sheet)
{
    QPointer<QWidget> gone(sheet);
    if (!QTest::qWaitFor([&] { return !gone || !gone->isVisible(); }, journeyPatience))
        return false;
    j.app->window()->activateWindow();
    return QTest::qWaitForWindowActive(j.app->window());
}

// Where "Add sources" is opened from, as a test's rows.
void addSourcesFromRows()
{
    QTest::addColumn<bool>("fromCanvas");
    QTest::newRow("sources") << false;
    QTest::newRow("canvas") << true;
}

// A short text file to add, in the journey's folder: its path, empty when it could not be written.
QString osmosisFile(Journey& j)
{
    const QString path = j.dir.filePath(QStringLiteral("osmosis.txt"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("Water moves across a membrane toward the side with more solute.") < 0)
        return {};
    return path;
}

// A sheet that asks for "DELETE": its field has focus as it shows; the word typed, Return confirms.
template <typename Sheet> bool confirmTyped(Journey& j, Sheet* sheet, const QString& shotName)
{
    if (!sheet || !QTest::qWaitFor([&] { return sheet->isVisible() && sheet->confirmationField()->hasFocus(); }, journeyPatience))
        return false;
    QTest::keyClicks(sheet->confirmationField(), QStringLiteral("DELETE"));
    j.shot(shotName);
    QTest::keyClick(sheet->confirmationField(), Qt::Key_Return);
    return backFromSheet(j, sheet);
}

// After a deletion focus stays on the screen shown, on a control that shows it.
bool focusLandedOnScreen(Journey& j)
{
    const bool ok = QTest::qWaitFor([&j] {
        QWidget* focus = QApplication::focusWidget();
        QWidget* screen = j.workspaces() ? j.workspaces()->currentScreen() : nullptr;
        return screen && focus && focus->isVisible() && screen->isAncestorOf(focus)
               && KeyboardFocusRing::install().ringedWidget() == focus;
    }, journeyPatience);
    if (!ok)
        qWarning() << "focus on" << QApplication::focusWidget() << "ring around" << KeyboardFocusRing::install().ringedWidget();
    return ok;
}

// ---- Focus that stands out ----------------------------------------------------------------------

// A screen reached for the focus walk, true when it came.
using FocusScreen = bool (*)(Journey&);

bool canvasForFocus(Journey& j)
{
    j.openLink(notebookLink());
    return j.waitForScreen<NotebookCanvasView>(
               [](NotebookCanvasView* c) { return c->content() == NotebookCanvasView::Content::loaded; })
           && j.routeSettled();
}

bool mindMapForFocus(Journey& j)
{
    if (!canvasForFocus(j))
        return false;
    auto* canvas = qobject_cast<NotebookCanvasView*>(j.workspaces()->currentScreen());
    for (QAction* action : canvas->workspaceModeCommands())
        if (action->text() == QStringLiteral("Open mind map"))
            action->trigger();
    return QTest::qWaitFor(
        [canvas] {
            auto* map = qobject_cast<FirstPrinciplesMindMapScreen*>(canvas->mindMapOverlay());
            return map && map->model().topics().size() == 12 && !map->model().isRefreshing();
        },
        journeyPatience);
}

WorkspaceExperienceView* quizzesForFocus(Journey& j)
{
    j.openLink(QStringLiteral("tovan://quizzes/%1").arg(uuid::lower(seeded(kJourneyWorkspace))));
    auto* screen = j.waitForScreen<WorkspaceExperienceView>([](WorkspaceExperienceView* v) {
        auto* tab = qobject_cast<WorkspaceQuizzesView*>(v->content());
        return tab && tab->screen() == quizzesTab::Screen::list && tab->panel() && !tab->panel()->rows().isEmpty()
               && !tab->isBusyIndicatorShown();
    });
    return screen && j.routeSettled() ? screen : nullptr;
}

bool quizBuilderForFocus(Journey& j) { return quizzesForFocus(j) != nullptr; }

// The mind map with a concept chosen: its card outlined as chosen, the ring drawn over that.
bool chosenConceptForFocus(Journey& j)
{
    if (!mindMapForFocus(j))
        return false;
    auto* canvas = qobject_cast<NotebookCanvasView*>(j.workspaces()->currentScreen());
    auto* map = qobject_cast<FirstPrinciplesMindMapScreen*>(canvas->mindMapOverlay());
    map->model().select(map->model().topics().first().id);
    return true;
}

bool practiceTestForFocus(Journey& j)
{
    // The seeded practice test, its first question one of choices (tools/standin/seed/README.md).
    const QUuid practiceTest(QStringLiteral("5eed0006-0000-4000-8000-000000000002"));
    WorkspaceExperienceView* screen = quizzesForFocus(j);
    if (!screen)
        return false;
    SavedAssessmentsPanel* panel = qobject_cast<WorkspaceQuizzesView*>(screen->content())->panel();
    SavedAssessmentRow* row = panel->row(practiceTest);
    if (!row)
        return false;
    QTest::mouseClick(panel->list(), Qt::LeftButton, {},
                      panel->rowGeometry(practiceTest).topLeft() + row->actionRect().center().toPoint());
    return QTest::qWaitFor(
               [screen] {
                   auto* test = qobject_cast<PracticeTestSessionView*>(screen->content());
                   return test && !test->choiceRows().isEmpty() && test->choiceRows().first()->isVisible();
               },
               journeyPatience)
           && j.routeSettled();
}

// The practice test with its first choice chosen: the row green, the ring drawn around that.
bool chosenAnswerForFocus(Journey& j)
{
    if (!practiceTestForFocus(j))
        return false;
    auto* screen = qobject_cast<WorkspaceExperienceView*>(j.workspaces()->currentScreen());
    auto* test = qobject_cast<PracticeTestSessionView*>(screen->content());
    QAbstractButton* first = test->choiceRows().first();
    QTest::mouseClick(first, Qt::LeftButton);
    return QTest::qWaitFor([test] { return test->choiceRows().first()->isSelected(); }, journeyPatience);
}

bool deleteSheetForFocus(Journey& j)
{
    j.workspaces()->navigator()->navigate(HomeDestination::workspaces());
    auto* directory = j.waitForScreen<WorkspaceDirectoryView>([](WorkspaceDirectoryView* v) { return !v->rows().isEmpty(); });
    if (!directory || !j.routeSettled())
        return false;
    DestructiveActionMenuButton* actions = directory->rows().first()->actionsButton();
    if (!tabTo(actions, 120) || !chooseFromMenu(j, actions, QStringLiteral("Delete workspace"), QStringLiteral("delete-menu")))
        return false;
    return QTest::qWaitFor([directory] {
        return directory->confirmation() && directory->confirmation()->isVisible()
               && directory->confirmation()->confirmationField()->hasFocus();
    }, journeyPatience);
}

// Signed out again, on the sign-in screen with its garden of question circles.
bool signInForFocus(Journey& j)
{
    j.root().signOut();
    if (!QTest::qWaitFor([&j] { return j.authentication() && j.authentication()->welcomeScreen(); }, journeyPatience))
        return false;
    QTest::mouseClick(j.authentication()->welcomeScreen()->continueButton(), Qt::LeftButton);
    return QTest::qWaitFor([&j] { return j.authentication()->signInScreen() && !j.authentication()->isSwitching(); }, journeyPatience);
}

bool uploadSheetForFocus(Journey& j)
{
    WorkspaceSourcesView* sources = sourcesSection(j);
    auto* screen = sources ? qobject_cast<WorkspaceExperienceView*>(j.workspaces()->currentScreen()) : nullptr;
    if (!screen)
        return false;
    QTest::mouseClick(screen->contextBar()->primaryButton(), Qt::LeftButton);
    if (!QTest::qWaitFor([screen] { return screen->uploadSheet() && screen->uploadSheet()->isVisible(); }, journeyPatience))
        return false;
    screen->uploadSheet()->window()->activateWindow();
    return QTest::qWaitForWindowActive(screen->uploadSheet()->window());
}

// ---- Tab that follows the layout -------------------------------------------------------------------

// A screen reached for the order walk, and its controls in the order they are laid out (reading
// order: top to bottom, a main column before the column beside it); empty when it did not come.
using OrderedScreen = QList<QWidget*> (*)(Journey&);

QAbstractButton* buttonNamed(QWidget* within, const QString& name)
{
    for (QAbstractButton* b : within->findChildren<QAbstractButton*>())
        if (b->isVisible() && (b->accessibleName() == name || b->text() == name))
            return b;
    return nullptr;
}

// The canvas shown with the keyboard on its "Open notebook modes" ball, reached by Tab; null when
// it did not come.
QAbstractButton* modesBallByKeys(Journey& j)
{
    if (!canvasForFocus(j))
        return nullptr;
    QAbstractButton* ball = buttonNamed(j.workspaces()->currentScreen(), QStringLiteral("Open notebook modes"));
    if (!ball)
        return nullptr;
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : j.app->window(), Qt::Key_Tab);
    return tabTo(ball) ? ball : nullptr;
}

QList<QWidget*> overviewInOrder(Journey& j)
{
    j.openLink(QStringLiteral("tovan://workspace/%1").arg(uuid::lower(seeded(kJourneyWorkspace))));
    auto* screen = j.waitForScreen<WorkspaceExperienceView>([](WorkspaceExperienceView* v) {
        return v->model()->loaded() && !v->model()->loaded()->refreshing && qobject_cast<WorkspaceOverview*>(v->content())
               && !qobject_cast<WorkspaceOverview*>(v->content())->rows().isEmpty();
    });
    if (!screen || !j.routeSettled())
        return {};
    auto* overview = qobject_cast<WorkspaceOverview*>(screen->content());
    // The recent cards, the notebook rows and their "Show all", then the review card beside them.
    const QList<RecentNotebookCard*> cards = overview->findChildren<RecentNotebookCard*>();
    return {cards.isEmpty() ? nullptr : cards.first(), overview->rows().first()->mainButton(), overview->rows().last()->actionsButton(),
            buttonNamed(overview, QStringLiteral("Show all notebooks")), buttonNamed(overview, QStringLiteral("Open Review"))};
}

QList<QWidget*> sourcesInOrder(Journey& j)
{
    WorkspaceSourcesView* sources = sourcesSection(j);
    if (!sources)
        return {};
    // The filter chips, "Retry failed" beside them, the page's box, the rows, then the pager.
    return {buttonNamed(sources, QStringLiteral("All")), sources->findChild<QWidget*>(QStringLiteral("sourcesRetryFailed")),
            sources->table()->pageCheckbox(), sources->table()->rows().first()->checkbox(),
            sources->table()->rows().last()->openButton(), sources->table()->nextButton()};
}

QList<QWidget*> quizInOrder(Journey& j)
{
    j.openLink(QStringLiteral("tovan://quizzes/%1").arg(uuid::lower(seeded(kJourneyWorkspace))));
    auto* screen = j.waitForScreen<WorkspaceExperienceView>([](WorkspaceExperienceView* v) {
        auto* tab = qobject_cast<WorkspaceQuizzesView*>(v->content());
        return tab && tab->screen() == quizzesTab::Screen::list && tab->panel() && !tab->panel()->rows().isEmpty()
               && !tab->isBusyIndicatorShown();
    });
    if (!screen || !j.routeSettled())
        return {};
    // The seeded immediate-feedback quiz (tools/standin/seed/README.md).
    const QUuid seededQuiz(QStringLiteral("5eed0006-0000-4000-8000-000000000001"));
    SavedAssessmentsPanel* panel = qobject_cast<WorkspaceQuizzesView*>(screen->content())->panel();
    QTest::mouseClick(panel->list(), Qt::LeftButton, {},
                      panel->rowGeometry(seededQuiz).topLeft() + panel->row(seededQuiz)->actionRect().center().toPoint());
    QuizSessionView* quiz = nullptr;
    if (!QTest::qWaitFor([&] {
            return (quiz = qobject_cast<QuizSessionView*>(screen->content())) && quiz->itemCard()->choiceRows().size() == 4;
        }, journeyPatience) || !j.routeSettled())
        return {};
    // The choices, then the buttons under them.
    return {quiz->itemCard()->choiceRows().first(), quiz->itemCard()->choiceRows().last(), quiz->skipButton()};
}

QList<QWidget*> offlineHomeInOrder(Journey& j)
{
    auto* home = j.waitForScreen<HomeDashboardView>([](HomeDashboardView* v) { return v->shownState() == QLatin1String("loaded"); });
    if (!home || !j.routeSettled())
        return {};
    // A refresh that fails keeps the dashboard and lays its notice over the header.
    j.server.failNext(QStringLiteral("GET /v1/projections/home"), {.status = 503});
    QAbstractButton* refresh = buttonNamed(home, QStringLiteral("Refresh"));
    if (!refresh)
        return {};
    QTest::mouseClick(refresh, Qt::LeftButton);
    QAbstractButton* retry = nullptr;
    if (!QTest::qWaitFor([&] { return (retry = home->findChild<QAbstractButton*>(QStringLiteral("retry"))) && retry->isVisible(); }, journeyPatience))
        return {};
    QAbstractButton* firstRow = nullptr;
    for (HomeRecentWorkspaceRowView* row : home->findChildren<HomeRecentWorkspaceRowView*>())
        if (!firstRow && row->button() && row->button()->isVisible())
            firstRow = row->button();
    return {retry, buttonNamed(home, QStringLiteral("Refresh")), firstRow};
}

class JourneyKeyboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        TovanMotionPreference::shared().setOverride(true);
        // The offscreen platform activates every tool window it shows, which a desktop does not do
        // for a menu's panel; inside the window the panel leaves focus where a desktop leaves it.
        TovanDropdownMenuButton::setPanelHostingOverride(TovanDropdownMenuButton::PanelHosting::windowOverlay);
    }
    void cleanup()
    {
        TovanMotionPreference::shared().setOverride(std::nullopt);
        TovanDropdownMenuButton::setPanelHostingOverride(std::nullopt);
    }

    void everyFocusStandsOutFromWhatItIsOn_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<void*>("screen");
        const QList<QPair<const char*, FocusScreen>> screens{
            {"canvas", canvasForFocus},
            {"mind map", mindMapForFocus},
            {"mind map, a concept chosen", chosenConceptForFocus},
            {"practice test", practiceTestForFocus},
            {"practice test, an answer chosen", chosenAnswerForFocus},
            {"quiz builder", quizBuilderForFocus},
            {"typed deletion", deleteSheetForFocus},
            {"upload sheet", uploadSheetForFocus},
            {"sign-in", signInForFocus},
        };
        for (const char* scheme : {"light", "dark"})
            for (const auto& [name, reach] : screens)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(name), QLatin1String(scheme))))
                    << QString::fromLatin1(scheme) << reinterpret_cast<void*>(reach);
    }
    // Tab round the screen in the default window: at every stop the focus shows, and at 3:1 against
    // what it is drawn over (the window, a toolbar, a card, a sheet), read from the picture.
    void everyFocusStandsOutFromWhatItIsOn()
    {
        QFETCH(QString, scheme);
        QFETCH(void*, screen);
        const auto restore = appearance(scheme);
        Journey j{kArea};
        QVERIFY(signedInAndActive(j, QStringLiteral("focus-") + scheme, QSize(980, 680)));
        QVERIFY(reinterpret_cast<FocusScreen>(screen)(j));
        QStringList faint;
        QList<QWidget*> seen;
        for (int press = 0; press < 60; ++press) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : j.app->window(), Qt::Key_Tab);
            Journey::settleLayout();
            focus = QApplication::focusWidget();
            if (!focus || seen.contains(focus))
                break;
            // Where a sheet or a screen put focus as it opened, before any Tab took it on.
            if (!(focus->focusPolicy() & Qt::TabFocus))
                continue;
            seen.append(focus);
            const test::FocusContrast contrast = test::focusIndicatorContrast(focus);
            if (!contrast.standsOut())
                faint << QStringLiteral("%1 \"%2\": %3").arg(QString::fromLatin1(focus->metaObject()->className()),
                                                             focus->accessibleName(), contrast.describe());
        }
        j.shot(QStringLiteral("focus-walked-") + scheme);
        QVERIFY2(seen.size() > 2, "too few stops");
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(u'\n')));
    }

    void tabFollowsTheLayout_data()
    {
        QTest::addColumn<void*>("screen");
        QTest::newRow("overview: the notebooks before the card beside them") << reinterpret_cast<void*>(overviewInOrder);
        QTest::newRow("sources: chips, buttons, rows, then the pager") << reinterpret_cast<void*>(sourcesInOrder);
        QTest::newRow("quiz: the choices before Skip") << reinterpret_cast<void*>(quizInOrder);
        QTest::newRow("Home offline: its Retry first, as drawn") << reinterpret_cast<void*>(offlineHomeInOrder);
    }
    // Once round the screen by Tab: the controls come in the order they are laid out, whatever was
    // made first (rows and chips are made again on each refresh).
    void tabFollowsTheLayout()
    {
        QFETCH(void*, screen);
        Journey j{kArea};
        QVERIFY(signedInAndActive(j, QStringLiteral("order")));
        const QList<QWidget*> laidOut = reinterpret_cast<OrderedScreen>(screen)(j);
        QVERIFY(!laidOut.isEmpty());
        QVERIFY(!laidOut.contains(nullptr));
        // From the top of the window, as a learner who starts tabbing on a page meets them.
        if (QWidget* focus = QApplication::focusWidget())
            focus->clearFocus();
        QList<QWidget*> stops;
        for (int press = 0; press < 150; ++press) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : j.app->window(), Qt::Key_Tab);
            focus = QApplication::focusWidget();
            if (!focus || stops.contains(focus))
                break;
            stops.append(focus);
        }
        j.shot(QStringLiteral("order-walked"));
        qsizetype before = -1;
        for (QWidget* control : laidOut) {
            const qsizetype at = stops.indexOf(control);
            QVERIFY2(at >= 0, qPrintable(QStringLiteral("never reached: ") + control->accessibleName()));
            QVERIFY2(at > before, qPrintable(QStringLiteral("reached before the control laid out ahead of it: ")
                                             + control->accessibleName()));
            before = at;
        }
    }

    // The notebook modes by the keyboard alone: the ball opens the fan with the keyboard on the mode
    // shown, read as checked; "Undock" floats the switcher, the keyboard on the button left in its
    // place; Tab from there reaches the floating stops in their window, Escape comes back. In the
    // source split, the divider is a stop whose arrows move it.
    void theNotebookModesByKeyboardAlone()
    {
        Journey j{kArea};
        QVERIFY(signedInAndActive(j, QStringLiteral("modes")));
        QAbstractButton* ball = modesBallByKeys(j);
        QVERIFY(ball);
        auto* canvas = qobject_cast<NotebookCanvasView*>(j.workspaces()->currentScreen());
        QTest::keyClick(ball, Qt::Key_Return);
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->accessibleName() == QLatin1String("Canvas"));
        QVERIFY(QAccessible::queryAccessibleInterface(QApplication::focusWidget())->state().checked);
        QTRY_VERIFY(ringedFocus(QApplication::focusWidget()));
        j.shot(QStringLiteral("fan-open"));
        QAbstractButton* undock = buttonNamed(canvas, QStringLiteral("Undock"));
        QVERIFY(undock);
        QVERIFY(tabTo(undock, 6));
        QTest::keyClick(undock, Qt::Key_Return);
        QTRY_VERIFY(!canvas->modeSwitcherDocked());
        CanvasSwitcherPanel* panel = canvas->modeSwitcherPanelHost()->coordinator().panel();
        QVERIFY(panel && panel->isVisible());
        // The offscreen platform activates every window it shows; a desktop leaves this one inactive.
        j.app->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(j.app->window()));
        QAbstractButton* dock = canvas->composerModeControl()->dockButton();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dock));

        QTest::keyClick(dock, Qt::Key_Tab);
        CanvasMagneticStopTarget* shown = panel->switcher()->stopTarget(CanvasWorkspaceMode::canvas);
        QTRY_VERIFY(panel->hasKeyboard() && QApplication::focusWidget() == shown);
        QVERIFY(QAccessible::queryAccessibleInterface(shown)->state().checked);
        // The stop rings itself inside its disc: around it the panel is clear, over the desktop.
        QVERIFY(shown->property(KeyboardFocusRing::ownFocusProperty).toBool());
        QTRY_VERIFY(shown->hasFocus() && !KeyboardFocusRing::install().ringedWidget());
        j.shot(QStringLiteral("floating-switcher"));
        // The panel over the corner of the default window, on a grey desktop, in either scheme.
        const QSize windowSize = j.app->window()->size();
        j.app->window()->resize(980, 680);
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            TovanPalette::apply(scheme);
            QTRY_VERIFY(panel->scheme() == scheme && panel->isVisible() && shown->hasFocus());
            Journey::settleLayout();
            const QRect window = j.app->window()->frameGeometry();
            const QRect both = window.united(panel->geometry()).adjusted(-8, -8, 8, 8);
            QPixmap desktop(both.size());
            desktop.fill(QColor(128, 128, 128));
            QPainter painter(&desktop);
            painter.drawPixmap(j.app->window()->geometry().topLeft() - both.topLeft(), j.app->window()->grab());
            painter.drawPixmap(panel->geometry().topLeft() - both.topLeft(), panel->grab());
            painter.end();
            const QString file = QStringLiteral("%1/%2-modes-floating-switcher-980x680-%3.png")
                                     .arg(j.shots, kArea, scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light"));
            QVERIFY(desktop.save(file));
        }
        TovanPalette::apply(ColorScheme::light);
        QTRY_VERIFY(panel->scheme() == ColorScheme::light);
        j.app->window()->resize(windowSize);
        Journey::settleLayout();
        j.shot(QStringLiteral("floating-switcher-alone"), panel);
        QTest::keyClick(shown, Qt::Key_Escape);
        QTRY_VERIFY(!panel->hasKeyboard() && QApplication::focusWidget() == dock);

        // The source beside the thread: Tab reaches the divider, Right gives the source more room.
        QTest::keyClick(dock, Qt::Key_2, Qt::ControlModifier | Qt::AltModifier);
        QTRY_VERIFY(canvas->sourceWorkspaceSplit()->isVisible());
        QWidget* handle = canvas->sourceWorkspaceSplit()->handle();
        QVERIFY(tabTo(handle, 120));
        const double before = canvas->sourcePaneFraction();
        QTest::keyClick(handle, Qt::Key_Right);
        QVERIFY(canvas->sourcePaneFraction() > before);
        j.shotsInEveryWindow(QStringLiteral("divider"), [handle] { QVERIFY(ringedFocus(handle)); });
    }

    // Reached by the mouse alone, the way to a source's detail and back shows no ring: not on
    // "Sources" of the detail, not around the list's page; Tab from there rings what it reaches.
    void aClickedWayToASourceAndBackShowsNoRing()
    {
        Journey j{kArea};
        QVERIFY(signedInAndActive(j, QStringLiteral("clicked-source")));
        WorkspaceSourcesView* sources = sourcesSection(j);
        QVERIFY(sources);
        KeyboardFocusRing& ring = KeyboardFocusRing::install();
        const auto click = [](QWidget* widget) {
            QWidget* window = widget->window();
            QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, widget->rect().center()));
        };
        const auto settled = [] {
            for (int i = 0; i < 20; ++i)
                QCoreApplication::processEvents();
        };
        click(sources->table()->rows().first()->openButton());
        SourceDetailView* detail = nullptr;
        QTRY_VERIFY((detail = sources->presenter()->detailView()));
        QTRY_COMPARE_WITH_TIMEOUT(detail->face(), SourceDetailView::Face::loaded, journeyPatience);
        QVERIFY(j.routeSettled());
        settled();
        QVERIFY2(!ring.ringedWidget(), qPrintable(ring.ringedWidget() ? ring.ringedWidget()->objectName() : QString()));
        auto* back = detail->findChild<QToolButton*>(QStringLiteral("sourcesButton"));
        QVERIFY(back);
        click(back);
        QTRY_COMPARE(sources->face(), WorkspaceSourcesView::Face::loadedList);
        settled();
        QVERIFY2(!ring.ringedWidget(), qPrintable(ring.ringedWidget() ? ring.ringedWidget()->objectName() : QString()));
        j.shot(QStringLiteral("back-by-mouse"));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : j.app->window(), Qt::Key_Tab);
        QTRY_VERIFY(QApplication::focusWidget() && ring.ringedWidget() == QApplication::focusWidget());
    }

    // The source beside the thread by keys, its reading refused: the keyboard is on the reader's
    // Try Again, not on the divider five stops away.
    void aFailedSplitReaderHasTheKeyboardOnTryAgain()
    {
        Journey j{kArea};
        QVERIFY(signedInAndActive(j, QStringLiteral("split-failure")));
        QAbstractButton* ball = modesBallByKeys(j);
        QVERIFY(ball);
        auto* canvas = qobject_cast<NotebookCanvasView*>(j.workspaces()->currentScreen());
        QVERIFY(j.server.failNext(QStringLiteral("GET /v1/sources/{id}/content"), {.status = 503}));
        QTest::keyClick(ball, Qt::Key_2, Qt::ControlModifier | Qt::AltModifier);
        QTRY_VERIFY(canvas->sourceWorkspaceSplit()->isVisible());
        SourceReaderView* reader = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((reader = canvas->sourceWorkspaceSplit()->findChild<SourceReaderView*>())
                                     && reader->face() == SourceReaderView::Face::failed,
                                 journeyPatience);
        QWidget* tryAgain = reader->failurePanel()->actionButton();
        const QString fault = test::focusInSightFault(tryAgain);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        j.shotsInEveryWindow(QStringLiteral("split-reader-failed"), [tryAgain] { QVERIFY(ringedFocus(tryAgain)); });
    }

    // Save & exit by keys: back on the list, the keyboard is on the row of the test just saved,
    // named and ringed, never on the page around it.
    void saveAndExitLeavesTheKeyboardOnTheTestsRow()
    {
        const QUuid practiceTest(QStringLiteral("5eed0006-0000-4000-8000-000000000002"));
        Journey j{kArea};
        QVERIFY(signedInAndActive(j, QStringLiteral("save-exit")));
        QVERIFY(practiceTestForFocus(j));
        auto* screen = qobject_cast<WorkspaceExperienceView*>(j.workspaces()->currentScreen());
        auto* test = qobject_cast<PracticeTestSessionView*>(screen->content());
        QVERIFY(test);
        QAbstractButton* saveAndExit = test->saveAndExitButton();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : j.app->window(), Qt::Key_Tab);
        QVERIFY(tabTo(saveAndExit));
        QTest::keyClick(saveAndExit, Qt::Key_Return);
        WorkspaceQuizzesView* tab = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tab = qobject_cast<WorkspaceQuizzesView*>(screen->content())) && tab->panel(), journeyPatience);
        SavedAssessmentList* list = tab->panel()->list();
        QTRY_VERIFY(list->hasFocus() && list->currentIndex() >= 0);
        QCOMPARE(list->rows().at(list->currentIndex())->assessment().id, practiceTest);
        const QString fault = test::focusInSightFault(list, false);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY(list->showsFocusRing());
        j.shotsInEveryWindow(QStringLiteral("saved-and-exited"), [list] { QVERIFY(list->hasFocus() && list->showsFocusRing()); });
    }

    // Finish in "Add sources" by keys, from the workspace's sources and from the canvas: the
    // keyboard is back on a control a screen reader names, in sight and ringed.
    void finishInAddSourcesLeavesTheKeyboardOnANamedControl_data() { addSourcesFromRows(); }
    void finishInAddSourcesLeavesTheKeyboardOnANamedControl()
    {
        QFETCH(bool, fromCanvas);
        Journey j{kArea};
        QVERIFY(signedInAndActive(j, fromCanvas ? QStringLiteral("finish-canvas") : QStringLiteral("finish-sources")));
        const QString path = osmosisFile(j);
        QVERIFY(!path.isEmpty());
        SourceUploadView* sheet = nullptr;
        if (fromCanvas) {
            QVERIFY(canvasForFocus(j));
            auto* canvas = qobject_cast<NotebookCanvasView*>(j.workspaces()->currentScreen());
            QWidget* field = canvas->composer()->card()->textField();
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : j.app->window(), Qt::Key_Tab);
            QVERIFY(tabTo(field, 120));
            canvas->setSourceUploadPresented(true); // as the composer's "Add sources" does
            QTRY_VERIFY((sheet = qobject_cast<SourceUploadView*>(canvas->sourceUploadSheet())) && sheet->isVisible());
        } else {
            QVERIFY(sourcesSection(j));
            auto* screen = qobject_cast<WorkspaceExperienceView*>(j.workspaces()->currentScreen());
            QAbstractButton* add = screen->contextBar()->primaryButton();
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : j.app->window(), Qt::Key_Tab);
            QVERIFY(tabTo(add, 120));
            QTest::keyClick(add, Qt::Key_Return);
            QTRY_VERIFY((sheet = qobject_cast<SourceUploadView*>(screen->uploadSheet())) && sheet->isVisible());
        }
        sheet->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(sheet->window()));
        journeyDropFiles(sheet, {QUrl::fromLocalFile(path)});
        QTRY_COMPARE_WITH_TIMEOUT(sheet->statusText(), QStringLiteral("1 ready to parse"), journeyPatience);
        QVERIFY(tabTo(sheet->finishButton(), 12));
        QTest::keyClick(sheet->finishButton(), Qt::Key_Return);
        QVERIFY(backFromSheet(j, sheet));
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() && j.workspaces()->currentScreen()->isAncestorOf(QApplication::focusWidget())
                                     && test::focusOutOfSightFault(QApplication::focusWidget()).isEmpty(),
                                 journeyPatience);
        // And it stays there once the new source is in.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        const QString fault = test::focusInSightFault(QApplication::focusWidget());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        j.shotsInEveryWindow(fromCanvas ? QStringLiteral("finished-canvas") : QStringLiteral("finished-sources"));
    }

    // An answer cut off, Try again by keys, the answer then comes: the keyboard is on a control
    // a screen reader names, in sight and ringed.
    void aSuccessfulTryAgainLeavesTheKeyboardOnANamedControl()
    {
        Journey j{kArea};
        QVERIFY(signedInAndActive(j, QStringLiteral("retry-answer")));
        QVERIFY(canvasForFocus(j));
        auto* canvas = qobject_cast<NotebookCanvasView*>(j.workspaces()->currentScreen());
        QPlainTextEdit* field = canvas->composer()->card()->textField();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : j.app->window(), Qt::Key_Tab);
        QVERIFY(tabTo(field, 120));
        QVERIFY(j.server.failNext(QStringLiteral("POST /v1/questions"), {.cutAfterEvents = 2}));
        QTest::keyClicks(field, QStringLiteral("Why do cells need oxygen?"));
        QTest::keyClick(field, Qt::Key_Return);
        QWidget* tryAgain = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((tryAgain = [&]() -> QWidget* {
                                     for (QAbstractButton* b : canvas->findChildren<QAbstractButton*>())
                                         if (b->isVisible() && b->text() == QLatin1String("Try again"))
                                             return b;
                                     return nullptr;
                                 }()) != nullptr,
                                 journeyPatience);
        QVERIFY(tabTo(tryAgain, 40));
        QTest::keyClick(tryAgain, Qt::Key_Space);
        QPointer<QWidget> gone(tryAgain);
        QTRY_VERIFY_WITH_TIMEOUT(!gone || !gone->isVisible(), journeyPatience);
        QTRY_VERIFY_WITH_TIMEOUT(canvas->model().selectedQuestionID() && canvas->model().question(*canvas->model().selectedQuestionID())
                                     && canvas->model().question(*canvas->model().selectedQuestionID())->answerStatus == CanvasAnswerStatus::ready,
                                 journeyPatience);
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        const QString fault = test::focusInSightFault(QApplication::focusWidget());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        j.shot(QStringLiteral("retried-answer"));
    }

    void closingTheMindMapGivesFocusBack_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<bool>("byItsButton"); // closed by its "Close mind map" button, else by Escape
        QTest::newRow("from the cards") << QStringLiteral("cards") << false;
        QTest::newRow("from the cards, closed by its button") << QStringLiteral("cards") << true;
        QTest::newRow("from a toolbar button, closed by its button") << QStringLiteral("Zoom in") << true;
        QTest::newRow("from the notebook modes, folded away meanwhile") << QStringLiteral("Open notebook modes") << false;
        QTest::newRow("from the notebook modes, closed by its button") << QStringLiteral("Open notebook modes") << true;
    }
    // The mind map opened by its key (Ctrl+Alt+4) or from the notebook modes, and closed by Escape
    // or by its own button, gives focus back where it was as the map opened (the cards when that
    // has gone), with its ring, not to the first control under the map.
    void closingTheMindMapGivesFocusBack()
    {
        QFETCH(QString, opener);
        QFETCH(bool, byItsButton);
        Journey j{kArea};
        QVERIFY(signedInAndActive(j, QStringLiteral("mind-map-back")));
        QVERIFY(canvasForFocus(j));
        auto* canvas = qobject_cast<NotebookCanvasView*>(j.workspaces()->currentScreen());
        NotebookCanvasLayer* layer = canvas->canvasLayer();
        CanvasCardKeyboard& cards = layer->cards().keyboard();
        QWidget* from = opener == QLatin1String("cards") ? static_cast<QWidget*>(layer) : buttonNamed(canvas, opener);
        QVERIFY(from);
        // The canvas holds focus as it opens; Tab round to the opener, so it shows its ring.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(tabTo(from));
        QWidget* back = from; // where focus is as the map opens
        const auto shownBack = [&] { return back == layer ? layer->hasFocus() && cards.showsRing() : ringedFocus(back); };
        QTRY_VERIFY(shownBack());
        const std::optional<QUuid> card = cards.currentCard();
        if (opener == QLatin1String("Open notebook modes")) {
            // The modes open with the keyboard on the one shown, the canvas: three Tabs on, the
            // mind map's; Return.
            QTest::keyClick(from, Qt::Key_Return);
            QAbstractButton* mode = nullptr;
            QTRY_VERIFY([&] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (top->isVisible() && (mode = buttonNamed(top, QStringLiteral("Mind Map"))))
                        return true;
                return false;
            }());
            QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->accessibleName() == QLatin1String("Canvas")
                        && mode->parentWidget()->isAncestorOf(QApplication::focusWidget()));
            j.shot(QStringLiteral("modes-open"));
            QVERIFY(tabTo(mode, 3));
            // The modes fold away as one is chosen, and the ball is hidden under the map: focus
            // comes back to the cards.
            back = layer;
            QTest::keyClick(mode, Qt::Key_Return);
        } else {
            QTest::keyClick(from, Qt::Key_4, Qt::ControlModifier | Qt::AltModifier);
        }
        QPointer<QWidget> map;
        QTRY_VERIFY((map = canvas->mindMapOverlay()) && map->isVisible() && QApplication::focusWidget()
                    && (map == QApplication::focusWidget() || map->isAncestorOf(QApplication::focusWidget())));
        if (byItsButton) {
            QAbstractButton* close = buttonNamed(map, QStringLiteral("Close mind map"));
            QVERIFY(close);
            QVERIFY(tabTo(close, 30));
            QTest::keyClick(close, Qt::Key_Return);
        } else {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }
        QTRY_VERIFY(!canvas->mindMapOverlay());
        QTRY_VERIFY(shownBack());
        QCOMPARE(cards.currentCard(), card);
        j.shot(QStringLiteral("map-closed"));
    }

    // A canvas opened on a question (its card opened): Escape closes the card and focus stays on it;
    // opened again, an arrow closes it and goes on to the card that way.
    void anOpenedQuestionIsLeftByEscapeAndTheArrows()
    {
        const QUuid root(QStringLiteral("5eed0005-0000-4000-8000-000000000001"));
        Journey j{kArea};
        QVERIFY(signedInAndActive(j, QStringLiteral("opened-question")));
        j.openLink(QStringLiteral("tovan://question/%1?workspace=%2&notebook=%3")
                       .arg(uuid::lower(root), uuid::lower(seeded(kJourneyWorkspace)), uuid::lower(seeded(kJourneyNotebook))));
        NotebookCanvasView* canvas = j.waitForScreen<NotebookCanvasView>(
            [](NotebookCanvasView* c) { return c->content() == NotebookCanvasView::Content::loaded; });
        QVERIFY(canvas);
        QVERIFY(j.routeSettled());
        NotebookCanvasModel& model = canvas->model();
        QTRY_COMPARE(model.expandedQuestionID(), std::optional(root));
        NotebookCanvasLayer* layer = canvas->canvasLayer();
        CanvasCardKeyboard& cards = layer->cards().keyboard();
        QVERIFY(tabTo(layer));
        QTRY_COMPARE(cards.currentCard(), std::optional(root));
        j.shot(QStringLiteral("opened"));
        QTest::keyClick(layer, Qt::Key_Escape);
        QTRY_COMPARE(model.expandedQuestionID(), std::nullopt);
        QVERIFY(layer->hasFocus());
        QCOMPARE(cards.currentCard(), std::optional(root));
        QTRY_VERIFY(cards.showsRing());
        j.shot(QStringLiteral("closed-by-escape"));

        QTest::keyClick(layer, Qt::Key_Return);
        QTRY_COMPARE(model.expandedQuestionID(), std::optional(root));
        QTest::keyClick(layer, Qt::Key_Right);
        QTRY_COMPARE(model.expandedQuestionID(), std::nullopt);
        QTRY_VERIFY(cards.currentCard() && *cards.currentCard() != root);
        QVERIFY(layer->hasFocus() && cards.showsRing());
        j.shot(QStringLiteral("left-by-an-arrow"));
    }

    // Welcome → Tab to "Continue", Return → Tab to "Sign in with Google", Return → the workspace
    // list; the ring marks every stop.
    void signInWithoutTheMouse()
    {
        Journey j{kArea};
        QVERIFY(j.start(QStringLiteral("sign-in")));
        QTRY_VERIFY_WITH_TIMEOUT(j.authentication() && j.authentication()->welcomeScreen(), journeyPatience);
        j.app->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(j.app->window()));
        QAbstractButton* proceed = j.authentication()->welcomeScreen()->continueButton();
        QVERIFY(tabTo(proceed));
        QCOMPARE(KeyboardFocusRing::install().ringedWidget(), proceed);
        j.shot(QStringLiteral("welcome-continue-focused"));
        QTest::keyClick(proceed, Qt::Key_Return);
        QTRY_VERIFY(j.authentication()->signInScreen() && j.authentication()->showingSignIn());

        QAbstractButton* google = j.authentication()->signInScreen()->googleButton();
        QVERIFY(tabTo(google));
        QCOMPARE(KeyboardFocusRing::install().ringedWidget(), google);
        j.shot(QStringLiteral("sign-in-google-focused"));
        QTest::keyClick(google, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(j.workspaces() != nullptr, journeyPatience);
        QTRY_COMPARE_WITH_TIMEOUT(j.workspaces()->content(), WorkspaceListView::Content::loaded, journeyPatience);
        QVERIFY(j.routeSettled());
        // Focus went with the sign-in screen: it lands on the new screen, not nowhere.
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != j.workspaces()
                    && j.workspaces()->isAncestorOf(QApplication::focusWidget()));
        j.shot(QStringLiteral("signed-in"));

        // A route change moves focus onto the screen it opens.
        QWidget* home = QApplication::focusWidget();
        j.openLink(notebookLink());
        NotebookCanvasView* canvas = j.waitForScreen<NotebookCanvasView>(
            [](NotebookCanvasView* c) { return c->content() == NotebookCanvasView::Content::loaded; });
        QVERIFY(canvas);
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != home
                    && canvas->isAncestorOf(QApplication::focusWidget()));
    }

    // Home → Tab to the workspace's row, Return opens it; Tab to a notebook's row, Return opens its
    // canvas; the question typed in the composer, Return sends it; once answered, Tab reaches its
    // card. Every stop on the way is pictured, some also in the dark scheme.
    void openAWorkspaceANotebookAndAsk()
    {
        const auto restore = appearance(QStringLiteral("light"));
        Journey j{kArea};
        QVERIFY(signedInAndActive(j, QStringLiteral("ask"), QSize(980, 680)));
        QVERIFY(loadedHome(j));
        QVERIFY(j.routeSettled());
        // Tab to `button`, every stop pictured, its ring seen in both schemes; Return presses it.
        const auto pressByKeyboard = [&](QAbstractButton* button, const QString& name) {
            QVERIFY(tabToVisibly(j, button, QStringLiteral("to-") + name));
            QVERIFY(ringedFocus(button));
            j.shot(name + QStringLiteral("-focused"));
            TovanAppearanceSetting::shared().setRawValue(QStringLiteral("dark"));
            QTRY_VERIFY(ringedFocus(button));
            j.shot(name + QStringLiteral("-focused-dark"));
            TovanAppearanceSetting::shared().setRawValue(QStringLiteral("light"));
            QTRY_VERIFY(ringedFocus(button));
            QTest::keyClick(button, Qt::Key_Return);
        };

        QAbstractButton* workspace = nullptr;
        for (HomeRecentWorkspaceRowView* row : j.workspaces()->findChildren<HomeRecentWorkspaceRowView*>())
            if (row->button() && row->button()->isVisible() && row->button()->accessibleName().startsWith(QStringLiteral("Resume Cell Biology,")))
                workspace = row->button();
        QVERIFY(workspace);
        pressByKeyboard(workspace, QStringLiteral("workspace"));
        if (QTest::currentTestFailed())
            return;

        auto* screen = j.waitForScreen<WorkspaceExperienceView>([](WorkspaceExperienceView* v) {
            return v->model()->loaded() && !v->model()->loaded()->refreshing
                   && qobject_cast<WorkspaceOverview*>(v->content())
                   && !qobject_cast<WorkspaceOverview*>(v->content())->rows().isEmpty();
        });
        QVERIFY(screen);
        QCOMPARE(screen->model()->workspaceID(), seeded(kJourneyWorkspace));
        QVERIFY(j.routeSettled());
        QTRY_VERIFY(QApplication::focusWidget() && screen->isAncestorOf(QApplication::focusWidget()));
        j.shot(QStringLiteral("workspace-opened"));
        QAbstractButton* notebook = nullptr;
        for (OverviewNotebookRow* row : qobject_cast<WorkspaceOverview*>(screen->content())->rows())
            if (row->notebook().id == seeded(kJourneyNotebook))
                notebook = row->mainButton();
        QVERIFY(notebook);
        pressByKeyboard(notebook, QStringLiteral("notebook"));
        if (QTest::currentTestFailed())
            return;

        NotebookCanvasView* canvas = j.waitForScreen<NotebookCanvasView>(
            [](NotebookCanvasView* c) { return c->content() == NotebookCanvasView::Content::loaded; });
        QVERIFY(canvas);
        QCOMPARE(canvas->model().notebookID(), seeded(kJourneyNotebook));
        QVERIFY(j.routeSettled());
        QTRY_VERIFY(QApplication::focusWidget() && canvas->isAncestorOf(QApplication::focusWidget()));
        j.shot(QStringLiteral("notebook-opened"));
        QPlainTextEdit* field = canvas->composer()->card()->textField();
        QVERIFY(tabToVisibly(j, field, QStringLiteral("to-composer")));
        const QString asked = QStringLiteral("Why does the cell need oxygen to make ATP?");
        QTest::keyClicks(field, asked);
        j.shot(QStringLiteral("question-typed"));
        NotebookCanvasModel& model = canvas->model();
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY(model.selectedQuestionID() && model.question(*model.selectedQuestionID()));
        const QUuid id = *model.selectedQuestionID();
        QCOMPARE(model.question(id)->questionText, asked);
        QTRY_VERIFY_WITH_TIMEOUT(!model.submitting() && model.question(id)->answerStatus == CanvasAnswerStatus::ready, journeyPatience);
        QVERIFY(j.routeSettled());
        j.shot(QStringLiteral("answered"));

        // Tab comes onto the answered card, ringed, and a screen reader finds it in the tree.
        NotebookCanvasLayer* layer = canvas->canvasLayer();
        CanvasCardKeyboard& cards = layer->cards().keyboard();
        QVERIFY(tabToVisibly(j, layer, QStringLiteral("to-card")));
        QCOMPARE(cards.currentCard(), std::optional<QUuid>(id));
        QTRY_VERIFY(cards.showsRing());
        QAccessibleInterface* card = cards.cardInterface(id);
        QVERIFY(card);
        QVERIFY(card->state().focused);
        QVERIFY2(card->text(QAccessible::Name).contains(asked), qPrintable(card->text(QAccessible::Name)));
        j.shot(QStringLiteral("card-focused"));
        TovanAppearanceSetting::shared().setRawValue(QStringLiteral("dark"));
        QTRY_VERIFY(layer->hasFocus() && cards.showsRing());
        j.shot(QStringLiteral("card-focused-dark"));
    }

    // The directory: Tab to a row's "…", Return opens its panel on "Delete workspace", Return
    // chooses it, the sheet's field takes "DELETE", Return deletes; focus stays in the directory.
    void deleteAWorkspace()
    {
        Journey j{kArea};
        QVERIFY(j.start(QStringLiteral("delete-workspace")));
        j.server.setNextAccount(QStringLiteral("directory@tovan.test"), QStringLiteral("Dana Directory"));
        signIn(j, false);
        j.app->window()->resize(1600, 1000);
        j.app->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(j.app->window()));
        j.workspaces()->navigator()->navigate(HomeDestination::workspaces());
        auto* directory = j.waitForScreen<WorkspaceDirectoryView>();
        QVERIFY(directory);
        QVERIFY(j.routeSettled());
        WorkspaceDirectoryRow* doomed = nullptr;
        for (WorkspaceDirectoryRow* row : directory->rows())
            if (row->item().name == QStringLiteral("World History"))
                doomed = row;
        QVERIFY(doomed);
        const QUuid doomedID = doomed->item().id;
        DestructiveActionMenuButton* actions = doomed->actionsButton();
        QVERIFY(tabTo(actions, 120));
        QVERIFY(ringedFocus(actions));
        j.shot(QStringLiteral("row-actions-focused"));
        QVERIFY(chooseFromMenu(j, actions, QStringLiteral("Delete workspace"), QStringLiteral("row-menu-delete-current")));
        QVERIFY(confirmTyped(j, directory->confirmation(), QStringLiteral("confirmation-typed")));
        QTRY_VERIFY(!directory->confirmation());
        directory = j.waitForScreen<WorkspaceDirectoryView>([doomedID](WorkspaceDirectoryView* v) {
            return std::none_of(v->rows().cbegin(), v->rows().cend(),
                                [doomedID](WorkspaceDirectoryRow* r) { return r->item().id == doomedID; });
        });
        QVERIFY(directory);
        QVERIFY(focusLandedOnScreen(j));
        j.shot(QStringLiteral("workspace-deleted"));
    }

    // The newcomer's only workspace deleted by keyboard: the rebuilt directory's empty state has
    // the keyboard on its "New workspace", ringed, and Space presses it; the deletion is said once.
    void deleteTheLastWorkspace()
    {
        Journey j{kArea};
        QVERIFY(j.start(QStringLiteral("delete-last-workspace")));
        j.server.setNextAccount(QStringLiteral("newcomer@tovan.test"), QStringLiteral("Nova Newcomer"));
        signIn(j, false);
        j.app->window()->resize(1600, 1000);
        j.app->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(j.app->window()));
        WorkspaceListNavigator* navigator = j.workspaces()->navigator();
        QVERIFY(test::awaitTask(navigator->model()->createWorkspace(*j.account(), QStringLiteral("Only Workspace"),
                                                              QUuid::createUuid())));
        QVERIFY(test::awaitTask(navigator->refreshDirectory(std::nullopt)));
        navigator->navigate(HomeDestination::workspaces());
        auto* directory = j.waitForScreen<WorkspaceDirectoryView>([](WorkspaceDirectoryView* v) { return v->rows().size() == 1; });
        QVERIFY(directory);
        QVERIFY(j.routeSettled());
        DestructiveActionMenuButton* actions = directory->rows().first()->actionsButton();
        QVERIFY(tabTo(actions, 120));
        QVERIFY(ringedFocus(actions));
        test::AnnouncementLog said;
        test::AccessibleEventRecorder events;
        QVERIFY(chooseFromMenu(j, actions, QStringLiteral("Delete workspace"), QStringLiteral("row-menu-delete")));
        QVERIFY(confirmTyped(j, directory->confirmation(), QStringLiteral("confirmation-typed")));
        // Said once the refresh has rebuilt the directory from the new dashboard.
        QVERIFY(QTest::qWaitFor([&] { return !said.texts().filter(QStringLiteral("Workspace deleted")).isEmpty(); }, journeyPatience));
        directory = j.waitForScreen<WorkspaceDirectoryView>([](WorkspaceDirectoryView* v) {
            return v->model()->items().isEmpty() && v->newWorkspaceButton()->isVisible();
        });
        QVERIFY(directory);
        QVERIFY(j.routeSettled());
        QCOMPARE(said.texts().filter(QStringLiteral("Workspace deleted")).size(), 1);
        QCOMPARE(test::AccessibleEventRecorder::renamesTo(events.told(), QStringLiteral("Workspace deleted")), QStringList());
        QAbstractButton* create = directory->newWorkspaceButton();
        const QString fault = test::focusInSightFault(create);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        j.shot(QStringLiteral("last-workspace-deleted"));

        QTest::keyClick(create, Qt::Key_Space);
        QTRY_VERIFY(navigator->newWorkspacePresented());
        // The popup over the blurred directory, each size's picture in and the card's entrance
        // ended before it is taken.
        BlurredBackdrop* backdrop = j.workspaces()->backdrop();
        QPointer<TovanCreationPopup> popup = j.app->window()->findChild<TovanCreationPopup*>();
        QVERIFY(popup);
        shotEverywhere(j, QStringLiteral("new-workspace"), [backdrop, popup] {
            QTRY_VERIFY(!backdrop->picture().isNull() && backdrop->opacity() == 1.0
                        && backdrop->picture().deviceIndependentSize().toSize() == backdrop->size());
            QTRY_VERIFY(popup && popup->presence() >= 1.0);
        });
    }

    // The workspace overview: a notebook row's "…" opens on "Open notebook"; Down to "Delete
    // notebook", Return, the typed word, Return; then the Sources section: a source's "…", End to
    // "Delete source", Return, Return on the confirmation.
    void deleteANotebookAndASource()
    {
        Journey j{kArea};
        QVERIFY(signedInAndActive(j, QStringLiteral("delete-notebook-source")));
        j.openLink(QStringLiteral("tovan://workspace/%1").arg(uuid::lower(seeded(kJourneyWorkspace))));
        auto* screen = j.waitForScreen<WorkspaceExperienceView>([](WorkspaceExperienceView* v) {
            return v->model()->loaded() && !v->model()->loaded()->refreshing
                   && qobject_cast<WorkspaceOverview*>(v->content())
                   && !qobject_cast<WorkspaceOverview*>(v->content())->rows().isEmpty();
        });
        QVERIFY(screen);
        QVERIFY(j.routeSettled());
        auto* overview = qobject_cast<WorkspaceOverview*>(screen->content());
        OverviewNotebookRow* row = overview->rows().last();
        const QString doomed = row->notebook().title;
        DestructiveActionMenuButton* actions = row->actionsButton();
        QVERIFY(tabTo(actions));
        QVERIFY(ringedFocus(actions));
        j.shot(QStringLiteral("notebook-actions-focused"));
        TovanPalette::apply(ColorScheme::dark);
        j.shot(QStringLiteral("notebook-actions-focused-dark"));
        TovanPalette::apply(ColorScheme::light);
        QVERIFY(chooseFromMenu(j, actions, QStringLiteral("Delete notebook"), QStringLiteral("notebook-menu-delete-current")));
        QTRY_VERIFY(screen->deletionSheet());
        QVERIFY(confirmTyped(j, screen->deletionSheet(), QStringLiteral("notebook-confirmation")));
        WorkspaceExperienceModel& model = *screen->model();
        QTRY_VERIFY_WITH_TIMEOUT(!model.isDeletingNotebook(), journeyPatience);
        QTRY_VERIFY_WITH_TIMEOUT(std::none_of(model.projection()->notebooks.cbegin(), model.projection()->notebooks.cend(),
                                              [&](const WorkspaceNotebook& n) { return n.title == doomed; }),
                                 journeyPatience);
        QVERIFY(focusLandedOnScreen(j));
        j.shot(QStringLiteral("notebook-deleted"));

        auto* sources = sourcesSection(j);
        QVERIFY(sources);
        const int before = int(sources->model()->filteredSources().size());
        WorkspaceSourceRow* source = sources->table()->rows().first();
        const QUuid sourceID = source->sourceID();
        QVERIFY(tabTo(source->menuButton()));
        QVERIFY(ringedFocus(source->menuButton()));
        j.shot(QStringLiteral("source-actions-focused"));
        QVERIFY(chooseFromMenu(j, source->menuButton(), QStringLiteral("Delete source"), QStringLiteral("source-menu-delete-current")));
        QTRY_VERIFY(sources->confirmation() && sources->confirmation()->isVisible());
        SourceDeleteConfirmationView* dialog = sources->confirmation();
        if (dialog->requiresTypedConfirmation()) {
            QVERIFY(confirmTyped(j, dialog, QStringLiteral("source-confirmation")));
        } else {
            QTRY_VERIFY(dialog->isActiveWindow() || dialog->hasFocus() || dialog->isAncestorOf(QApplication::focusWidget()));
            j.shot(QStringLiteral("source-confirmation"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QVERIFY(backFromSheet(j, dialog));
        }
        QTRY_COMPARE_WITH_TIMEOUT(int(sources->model()->filteredSources().size()), before - 1, journeyPatience);
        const QList<SourceDirectoryItem> left = sources->model()->filteredSources();
        QVERIFY(std::none_of(left.cbegin(), left.cend(), [&](const SourceDirectoryItem& s) { return s.id == sourceID; }));
        QVERIFY(focusLandedOnScreen(j));
        j.shot(QStringLiteral("source-deleted"));
    }

    // The Review section: Tab to "Start session", Return; the card has focus with its ring; Space
    // shows the answer, Tab to "Good", Return rates it and focus is back on the next card; Escape
    // leaves the session for the Review section.
    void rateACardAndLeave()
    {
        Journey j{kArea};
        QVERIFY(signedInAndActive(j, QStringLiteral("review")));
        WorkspaceExperienceView* screen = journeyOpenReviewSection(j);
        QVERIFY(screen);
        QVERIFY(j.routeSettled());
        auto* tab = qobject_cast<WorkspaceReviewView*>(screen->content());
        QAbstractButton* start = tab->studyPanel()->startButton();
        QVERIFY(tabTo(start));
        QVERIFY(ringedFocus(start));
        j.shot(QStringLiteral("start-focused"));
        QTest::keyClick(start, Qt::Key_Return);
        WorkspaceReviewSessionView* session = nullptr;
        QTRY_VERIFY(session = qobject_cast<WorkspaceReviewSessionView*>(screen->content()));
        QTRY_VERIFY(session->isVisible() && session->card()->hasFocus());
        QVERIFY(session->card()->showsFocusRing());
        WorkspaceReviewSessionModel* model = session->model();
        const qint64 done = model->completedCount();
        j.shot(QStringLiteral("card-focused"));
        j.app->window()->resize(980, 680);
        TovanPalette::apply(ColorScheme::dark);
        j.shot(QStringLiteral("card-focused-dark-medium"));
        TovanPalette::apply(ColorScheme::light);
        j.app->window()->resize(1600, 1000);

        QTest::keyClick(session->card(), Qt::Key_Space);
        QTRY_VERIFY(model->hasRevealedAnswer() && !model->isFlipping());
        QVERIFY(session->card()->hasFocus());
        j.shot(QStringLiteral("answer-shown"));
        ReviewSessionButton* good = session->ratingButton(ReviewRating::good);
        QVERIFY(tabTo(good, 6));
        QVERIFY(ringedFocus(good));
        j.shot(QStringLiteral("good-focused"));
        QTest::keyClick(good, Qt::Key_Return);
        QTRY_COMPARE(model->completedCount(), done + 1);
        QTRY_VERIFY(session->card()->hasFocus() && session->card()->showsFocusRing());
        j.shot(QStringLiteral("rated-next-card"));

        QTest::keyClick(session->card(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->model()->review()->session(), journeyPatience);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<WorkspaceReviewView*>(screen->content()), journeyPatience);
        QCOMPARE(screen->model()->section(), WorkspaceSection::review);
        // Focus is back where the session was started, with its ring.
        auto* back = qobject_cast<WorkspaceReviewView*>(screen->content());
        QTRY_VERIFY(back->studyPanel() && ringedFocus(back->studyPanel()->startButton()));
        j.shot(QStringLiteral("session-left"));
    }

    // The Quizzes section: Tab into the saved assessments, Down to the seeded quiz, Return opens it;
    // Tab to a choice, Space picks it, Tab to "Check answer", Return grades it; Tab to "Next",
    // Return; the short answer typed, checked by keyboard too.
    void openAQuizAndAnswerIt()
    {
        // The seeded immediate-feedback quiz (tools/standin/seed/README.md).
        const QUuid seededQuiz(QStringLiteral("5eed0006-0000-4000-8000-000000000001"));
        Journey j{kArea};
        QVERIFY(signedInAndActive(j, QStringLiteral("quiz")));
        j.openLink(QStringLiteral("tovan://quizzes/%1").arg(uuid::lower(seeded(kJourneyWorkspace))));
        auto quizzesOf = [](WorkspaceExperienceView* v) { return qobject_cast<WorkspaceQuizzesView*>(v->content()); };
        auto* screen = j.waitForScreen<WorkspaceExperienceView>([&](WorkspaceExperienceView* v) {
            WorkspaceQuizzesView* tab = quizzesOf(v);
            return tab && tab->screen() == quizzesTab::Screen::list && tab->panel() && !tab->panel()->rows().isEmpty()
                   && !tab->isBusyIndicatorShown();
        });
        QVERIFY(screen);
        QVERIFY(j.routeSettled());
        SavedAssessmentList* list = quizzesOf(screen)->panel()->list();
        QVERIFY(tabTo(list));
        QVERIFY(list->showsFocusRing());
        j.shot(QStringLiteral("list-focused"));
        for (int i = 0; i < list->rows().size() && list->rows().at(list->currentIndex())->assessment().id != seededQuiz; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->rows().at(list->currentIndex())->assessment().id, seededQuiz);
        j.shot(QStringLiteral("quiz-row-current"));
        // The ring in the dark scheme, in a small window.
        j.app->window()->resize(800, 600);
        TovanPalette::apply(ColorScheme::dark);
        // The compact layout puts the list under the builder: moving the row scrolls it into view.
        Journey::settleLayout();
        const int current = list->currentIndex();
        QTest::keyClick(list, Qt::Key_End);
        QTest::keyClick(list, Qt::Key_Home);
        for (int i = 0; i < current; ++i)
            QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex(), current);
        QVERIFY(list->showsFocusRing());
        j.shot(QStringLiteral("quiz-row-current-dark-small"));
        TovanPalette::apply(ColorScheme::light);
        j.app->window()->resize(1600, 1000);
        QTest::keyClick(list, Qt::Key_Return);

        QuizSessionView* quiz = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((quiz = qobject_cast<QuizSessionView*>(screen->content()))
                                     && quiz->itemCard()->choiceRows().size() == 4
                                     && quiz->itemCard()->choiceRows().at(0)->isVisible(),
                                 journeyPatience);
        QVERIFY(j.routeSettled());
        QuizChoiceRow* choice = quiz->itemCard()->choiceRows().at(0);
        QVERIFY(tabTo(choice));
        QVERIFY(ringedFocus(choice));
        j.shot(QStringLiteral("choice-focused"));
        QTest::keyClick(choice, Qt::Key_Space);
        QVERIFY(choice->isSelected());
        QVERIFY(quiz->checkButton()->isEnabled());
        QVERIFY(tabTo(quiz->checkButton()));
        QVERIFY(ringedFocus(quiz->checkButton()));
        j.shot(QStringLiteral("check-focused"));
        QTest::keyClick(quiz->checkButton(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(quiz->itemCard()->feedbackPanel() != nullptr, journeyPatience);
        QCOMPARE(quiz->itemCard()->feedbackPanel()->verdictTitle(), QStringLiteral("Supported"));
        // Graded, the choices are disabled: focus goes on to "Next", with its ring.
        QTRY_VERIFY(ringedFocus(quiz->nextButton()));

        QTRY_VERIFY(quiz->nextButton()->isVisible());
        QVERIFY(tabTo(quiz->nextButton()));
        QVERIFY(ringedFocus(quiz->nextButton()));
        j.shot(QStringLiteral("graded-next-focused"));
        QTest::keyClick(quiz->nextButton(), Qt::Key_Return);
        QTRY_COMPARE(quiz->positionText(), QStringLiteral("2 of 3"));
        QTRY_VERIFY(quiz->itemCard()->editor() && quiz->itemCard()->editor()->isVisible());
        QVERIFY(tabTo(quiz->itemCard()->editor()));
        QTest::keyClicks(quiz->itemCard()->editor(), QStringLiteral("oxygen"));
        j.shot(QStringLiteral("short-answer-typed"));
        QVERIFY(tabTo(quiz->checkButton()));
        QTest::keyClick(quiz->checkButton(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(quiz->itemCard()->feedbackPanel() != nullptr, journeyPatience);
        j.shot(QStringLiteral("short-answer-graded"));
    }

    // The Media tab by Tab and Return; the menu opens with focus on its first row; Tab to the Anki
    // row, Return; the sheet's Export by Tab and Return writes the deck.
    void exportAnAnkiDeck()
    {
        QTemporaryDir folder;
        auto chooser = std::make_shared<FolderChooser>(folder.path());
        Journey j{kArea};
        j.adjustSeams = [&](AppEnvironment::Seams& seams) { seams.exportDestinationChooser = chooser; };
        QVERIFY(signedInAndActive(j, QStringLiteral("anki")));
        j.openLink(QStringLiteral("tovan://workspace/%1").arg(uuid::lower(seeded(kJourneyWorkspace))));
        auto* screen = j.waitForScreen<WorkspaceExperienceView>([](WorkspaceExperienceView* v) {
            return v->model()->loaded() && !v->model()->loaded()->refreshing && v->contextBar();
        });
        QVERIFY(screen);
        QVERIFY(j.routeSettled());
        QAbstractButton* media = screen->contextBar()->tabButton(WorkspaceSection::media);
        QVERIFY(tabTo(media));
        QVERIFY(ringedFocus(media));
        j.shot(QStringLiteral("media-tab-focused"));
        QTest::keyClick(media, Qt::Key_Return);
        QTRY_VERIFY(screen->contextBar()->isMediaMenuPresented());
        auto* menu = screen->contextBar()->mediaMenu()->findChild<WorkspaceMediaMenu*>();
        if (!menu)
            menu = qobject_cast<WorkspaceMediaMenu*>(screen->contextBar()->mediaMenu());
        QVERIFY(menu);
        ExportSheetButton* anki = menu->rowButtons().last();
        QTRY_VERIFY(QApplication::focusWidget() && menu->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(tabToShowing(j, anki, QStringLiteral("media-menu"), 4));
        QVERIFY(ringedFocus(anki));
        j.shot(QStringLiteral("anki-row-focused"));
        QTest::keyClick(anki, Qt::Key_Return);

        AnkiExportSheet* sheet = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((sheet = [] {
                                     for (QWidget* w : QApplication::topLevelWidgets())
                                         if (auto* s = qobject_cast<AnkiExportSheet*>(w); s && s->isVisible())
                                             return s;
                                     return static_cast<AnkiExportSheet*>(nullptr);
                                 }()),
                                 journeyPatience);
        QTRY_VERIFY(sheet->isExportEnabled());
        QTRY_VERIFY(QApplication::focusWidget() && sheet->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(tabToShowing(j, sheet->exportButton(), QStringLiteral("anki-sheet"), 12));
        QVERIFY(ringedFocus(sheet->exportButton()));
        j.shot(QStringLiteral("export-focused"));
        QTest::keyClick(sheet->exportButton(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(chooser->chosen.size(), 1, journeyPatience);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(chooser->chosen[0]) && QFileInfo(chooser->chosen[0]).size() > 0, journeyPatience);
        j.shot(QStringLiteral("deck-written"));
    }

    // The Sources section: Tab to the primer's row, Return opens its detail; Tab to "Read source",
    // Return opens the reader; Escape closes it and focus is back in the detail.
    void openASourceInTheReader()
    {
        const auto restore = appearance(QStringLiteral("light"));
        Journey j{kArea};
        QVERIFY(signedInAndActive(j, QStringLiteral("reader"), QSize(980, 680)));
        auto* sources = sourcesSection(j);
        QVERIFY(sources);
        QVERIFY(tabTo(sources->searchField()));
        QTest::keyClicks(sources->searchField(), QStringLiteral("primer"));
        QTRY_COMPARE(sources->table()->rows().size(), 1);
        j.shot(QStringLiteral("search-typed"));
        WorkspaceSourceRow* row = sources->table()->rows().first();
        QCOMPARE(row->sourceID(), seeded(QStringLiteral("source:primer")));
        QVERIFY(tabToShowing(j, row->openButton(), QStringLiteral("to-row")));
        QVERIFY(ringedFocus(row->openButton()));
        QTest::keyClick(row->openButton(), Qt::Key_Return);
        SourceDetailView* detail = nullptr;
        QTRY_VERIFY((detail = sources->presenter()->detailView()));
        QTRY_COMPARE_WITH_TIMEOUT(detail->face(), SourceDetailView::Face::loaded, journeyPatience);
        auto* read = detail->findChild<QPushButton*>(QStringLiteral("readSourceButton"));
        QVERIFY(read);
        QTRY_VERIFY(read->isVisible());
        QVERIFY(j.routeSettled());
        // Focus went with the row that was opened: it lands in the detail.
        QTRY_VERIFY(QApplication::focusWidget() && detail->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(ringedFocus(QApplication::focusWidget()));
        j.shot(QStringLiteral("detail-opened"));
        QVERIFY(tabToShowing(j, read, QStringLiteral("to-read")));
        QVERIFY(ringedFocus(read));
        // A scheme change makes the detail again: focus stays on "Read source" with its ring.
        const auto readFocused = [&] {
            read = detail->findChild<QPushButton*>(QStringLiteral("readSourceButton"));
            return read && read->isVisible() && ringedFocus(read);
        };
        TovanAppearanceSetting::shared().setRawValue(QStringLiteral("dark"));
        QTRY_VERIFY(readFocused());
        j.shot(QStringLiteral("read-focused-dark"));
        TovanAppearanceSetting::shared().setRawValue(QStringLiteral("light"));
        QTRY_VERIFY(readFocused());
        QTest::keyClick(read, Qt::Key_Return);
        WorkspaceSourcePreview* reader = nullptr;
        QTRY_VERIFY((reader = detail->preview()) && reader->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(reader->body(), WorkspaceSourcePreview::Body::pdf, journeyPatience);
        // Opened by keyboard: focus starts on "Close preview", with the ring.
        QTRY_VERIFY(ringedFocus(reader->closeButton()));
        j.shot(QStringLiteral("reader-opened"), reader);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(backFromSheet(j, reader));
        // The detail was made again meanwhile: focus is on its "Read source", with the ring.
        QTRY_VERIFY(readFocused());
        j.shot(QStringLiteral("reader-closed"));
        // "Sources" leads back to the list, onto the row that was opened.
        auto* back = detail->findChild<QToolButton*>(QStringLiteral("sourcesButton"));
        QVERIFY(back);
        QTest::keyClick(read, Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY(tabTo(back, 40));
        QTest::keyClick(back, Qt::Key_Return);
        QTRY_COMPARE(sources->face(), WorkspaceSourcesView::Face::loadedList);
        QTRY_VERIFY(ringedFocus(row->openButton()));
        j.shot(QStringLiteral("back-on-the-row"));
    }

    // Ctrl+K opens the search with focus in the field; Tab reaches the filter chips, Space chooses
    // "Notes"; the ring marks the chip in both schemes.
    void chooseASearchFilter()
    {
        const auto restore = appearance(QStringLiteral("light"));
        Journey j{kArea};
        QVERIFY(signedInAndActive(j, QStringLiteral("search-filter"), QSize(980, 680)));
        QVERIFY(loadedHome(j));
        QVERIFY(j.routeSettled());
        QTest::keyClick(j.app->window(), Qt::Key_K, Qt::ControlModifier);
        CommandSearchDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = j.workspaces()->searchDialog()) && dialog->queryField()->hasFocus());
        QTest::keyClicks(dialog->queryField(), QStringLiteral("cell"));
        QAbstractButton* notes = dialog->chips().at(5);
        QVERIFY(tabToShowing(j, notes, QStringLiteral("to-notes"), 8));
        QVERIFY(ringedFocus(notes));
        QTest::keyClick(notes, Qt::Key_Space);
        QVERIFY(dialog->model()->filter() == HomeSearchFilter::note);
        QVERIFY(ringedFocus(notes));
        j.shot(QStringLiteral("notes-chosen"));
        TovanAppearanceSetting::shared().setRawValue(QStringLiteral("dark"));
        QTRY_VERIFY(ringedFocus(notes));
        j.shot(QStringLiteral("notes-chosen-dark"));
    }

    // Ctrl+, opens Settings with focus inside; Tab stays in the panel; Escape closes it and focus is
    // back where it was. Then again to "Sign Out": Return signs out to the welcome screen, whose
    // first control has focus.
    void openAndCloseSettingsThenSignOut()
    {
        const auto restore = appearance(QStringLiteral("light"));
        Journey j{kArea};
        QVERIFY(signedInAndActive(j, QStringLiteral("settings"), QSize(980, 680)));
        QVERIFY(j.routeSettled());
        QVERIFY(loadedHome(j));
        QTRY_VERIFY(QApplication::focusWidget() && j.workspaces()->isAncestorOf(QApplication::focusWidget()));
        // A stop on the page, reached by Tab: Settings gives focus back to it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* before = QApplication::focusWidget();
        QVERIFY(before && ringedFocus(before));
        j.shot(QStringLiteral("home-focused"));
        QTest::keyClick(before, Qt::Key_Comma, Qt::ControlModifier);
        TovanSettingsDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = j.workspaces()->settingsDialog()) && dialog->view()->isVisible());
        // Focus starts on the section shown, in the sidebar.
        QTRY_VERIFY(ringedFocus(dialog->view()->sidebar()->row(TovanSettingsSection::account)));
        j.shot(QStringLiteral("settings-opened"));
        // Around the panel and back: every stop is inside it.
        QWidget* first = QApplication::focusWidget();
        int stop = 0;
        do {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(QApplication::focusWidget() && dialog->isAncestorOf(QApplication::focusWidget()));
            // Text fields show their focus with the caret and their frame, every other stop with the ring.
            QWidget* focus = QApplication::focusWidget();
            QVERIFY2(!KeyboardFocusRing::wantsRing(focus) || ringedFocus(focus), qPrintable(focus->accessibleName()));
            j.shot(QStringLiteral("settings-stop-%1").arg(++stop));
        } while (QApplication::focusWidget() != first && stop < 30);
        QCOMPARE(QApplication::focusWidget(), first);
        TovanAppearanceSetting::shared().setRawValue(QStringLiteral("dark"));
        QVERIFY(ringedFocus(first));
        j.shot(QStringLiteral("settings-dark"));
        TovanAppearanceSetting::shared().setRawValue(QStringLiteral("light"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QPointer<TovanSettingsDialog> leaving(dialog);
        QTRY_VERIFY(!leaving);
        QTRY_VERIFY(ringedFocus(before));
        j.shot(QStringLiteral("settings-closed"));

        QTest::keyClick(before, Qt::Key_Comma, Qt::ControlModifier);
        QTRY_VERIFY((dialog = j.workspaces()->settingsDialog()) && dialog->view()->isVisible());
        QAbstractButton* signOut = dialog->view()->accountSection()->signOutButton();
        QVERIFY(tabToShowing(j, signOut, QStringLiteral("to-sign-out")));
        QVERIFY(ringedFocus(signOut));
        QTest::keyClick(signOut, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(j.authentication() && j.authentication()->welcomeScreen(), journeyPatience);
        QCOMPARE(j.root().session(), std::nullopt);
        QTRY_VERIFY(QApplication::focusWidget()
                    && j.authentication()->welcomeScreen()->isAncestorOf(QApplication::focusWidget()));
        j.shot(QStringLiteral("signed-out"));
        QVERIFY(tabTo(j.authentication()->welcomeScreen()->continueButton()));
        QVERIFY(ringedFocus(j.authentication()->welcomeScreen()->continueButton()));
        j.shot(QStringLiteral("welcome-continue-focused"));
    }
};

// The keyboard's roads and a click's through the desktop, as a person walks them: keys and clicks
// sent through the X server, a screen reader's listener on the accessibility bus, under openbox
// and with no window manager.
class JourneyOnTheDesktopTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onARealDesktop_data() { test::realDesktopRows(); }
    void onARealDesktop()
    {
        QFETCH(bool, windowManager);
        const QString fault = test::probeFaultOnARealDesktop(windowManager, QStringLiteral("JourneyOnTheDesktopProbe"));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
};

// Runs only on the desktop the test above makes, with a screen reader's listener of its own.
class JourneyOnTheDesktopProbe : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty(test::kRealDesktopProbe))
            QSKIP("run by JourneyOnTheDesktopTest under Xvfb");
        const QString unready = test::startOnARealDesktop(m_keys, m_listener);
        QVERIFY2(unready.isEmpty(), qPrintable(unready));
        TovanMotionPreference::shared().setOverride(true);
    }
    void cleanupTestCase() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    // "Add sources" by keys, from the workspace's sources (Tab to "Upload", Return) and from the
    // canvas: Tab to "Browse files", Return, the path typed into the file dialog, Return, Tab to
    // Finish, Return. Back in the window, the keyboard is on a control a reader names, in sight and
    // ringed.
    void finishInAddSourcesLeavesTheKeyboardOnANamedControl_data() { addSourcesFromRows(); }
    void finishInAddSourcesLeavesTheKeyboardOnANamedControl()
    {
        QFETCH(bool, fromCanvas);
        Journey j{kArea};
        QVERIFY(onTheDesktop(j, fromCanvas ? QStringLiteral("desktop-finish-canvas") : QStringLiteral("desktop-finish")));
        const QString path = osmosisFile(j);
        QVERIFY(!path.isEmpty());
        test::KeyRoad road;
        std::function<QWidget*()> shownSheet;
        std::function<qsizetype()> listed;
        if (fromCanvas) {
            QVERIFY(canvasForFocus(j));
            auto* canvas = qobject_cast<NotebookCanvasView*>(j.workspaces()->currentScreen());
            QWidget* field = canvas->composer()->card()->textField();
            // Where a learner's Tabs bring the keyboard; the road starts there.
            field->setFocus(Qt::TabFocusReason);
            road.then(QStringLiteral("the composer has the keyboard"),
                      [&, field] { return field->hasFocus() && m_listener->focusedPath() == test::AtspiListener::pathOf(field); },
                      [canvas] { canvas->setSourceUploadPresented(true); }); // as the composer's "Add sources" does
            shownSheet = [canvas] { return canvas->sourceUploadSheet(); };
            listed = [canvas] { return qsizetype(canvas->model().sources().size()); };
        } else {
            WorkspaceSourcesView* sources = sourcesSection(j);
            QVERIFY(sources);
            auto* screen = qobject_cast<WorkspaceExperienceView*>(j.workspaces()->currentScreen());
            road.then(QStringLiteral("Tab reaches Upload"),
                      tabbingTo([screen]() -> QWidget* { return screen->contextBar()->primaryButton(); }, 80),
                      [&] { QVERIFY(m_keys->press("Return")); });
            shownSheet = [screen] { return screen->uploadSheet(); };
            listed = [sources] {
                const SourceDirectorySnapshot* snapshot = sources->model()->loadedSnapshot();
                return snapshot ? snapshot->sources.size() : qsizetype(0);
            };
        }
        const qsizetype before = listed();
        QPointer<SourceUploadView> sheet;
        QPointer<QFileDialog> dialog;
        QLineEdit* name = nullptr;
        road.then(QStringLiteral("the sheet has the keyboard"), [&] {
            sheet = qobject_cast<SourceUploadView*>(shownSheet());
            return sheet && sheet->isVisible() && m_listener->activeWindowPath() == test::AtspiListener::pathOf(sheet->window())
                   && test::xserver::hasTheKeyboard(sheet->window());
        });
        road.then(QStringLiteral("Tab reaches Browse files"),
                  tabbingTo([&]() -> QWidget* { return sheet ? sheet->browseButton() : nullptr; }, 12),
                  [&] { QVERIFY(m_keys->press("Return")); });
        road.then(QStringLiteral("the file dialog has the keyboard in its name field"), [&] {
            dialog = shownFileDialog();
            name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            return name && m_listener->focusedPath() == test::AtspiListener::pathOf(name) && test::xserver::hasTheKeyboard(dialog);
        }, [&] { QVERIFY(m_keys->type(path)); });
        road.then(QStringLiteral("the path is typed"), [&] { return dialog && name->text() == path; },
                  [&] { QVERIFY(m_keys->press("Return")); });
        road.then(QStringLiteral("the file is added"), [&] {
            return !shownFileDialog() && sheet && sheet->statusText() == QLatin1String("1 ready to parse");
        });
        road.then(QStringLiteral("Tab reaches Finish"),
                  tabbingTo([&]() -> QWidget* { return sheet ? sheet->finishButton() : nullptr; }, 12),
                  [&] { QVERIFY(m_keys->press("Return")); });
        road.then(QStringLiteral("the sheet is gone"), [&] { return !sheet || !sheet->isVisible(); });
        QString stopped = road.walk();
        QVERIFY2(stopped.isEmpty(), qPrintable(stopped + QStringLiteral(": ") + situation()));
        // Once the new source is listed and its processing told, and again once that card is gone.
        BackgroundActivityManager* activities = j.environment->backgroundActivities();
        QVERIFY(QTest::qWaitFor([&] {
            const QList<BackgroundActivity> shown = activities->visibleActivities();
            return listed() > before && !shown.isEmpty()
                   && std::none_of(shown.begin(), shown.end(),
                                   [](const BackgroundActivity& a) { return a.state == BackgroundActivityState::inProgress; });
        }, journeyPatience));
        QString lost = keyboardLandedFault(j);
        QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("with the processing told: ") + lost));
        QVERIFY(QTest::qWaitFor([&] { return activities->visibleActivities().isEmpty(); }, journeyPatience));
        lost = keyboardLandedFault(j);
        QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("once its card is gone: ") + lost));
    }

    // An answer cut off, Tab to Try again, Space or Return, and the answer comes: the keyboard is on
    // a control a reader names, in sight and ringed.
    void aSuccessfulTryAgainLeavesTheKeyboardOnANamedControl_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("Space") << QByteArray("space");
        QTest::newRow("Return") << QByteArray("Return");
    }
    void aSuccessfulTryAgainLeavesTheKeyboardOnANamedControl()
    {
        QFETCH(QByteArray, key);
        Journey j{kArea};
        QVERIFY(onTheDesktop(j, QStringLiteral("desktop-retry")));
        QVERIFY(canvasForFocus(j));
        auto* canvas = qobject_cast<NotebookCanvasView*>(j.workspaces()->currentScreen());
        QPlainTextEdit* field = canvas->composer()->card()->textField();
        // Where a learner's Tabs bring the keyboard; the road starts here.
        field->setFocus(Qt::TabFocusReason);
        QVERIFY(j.server.failNext(QStringLiteral("POST /v1/questions"), {.cutAfterEvents = 2}));
        const QString question = QStringLiteral("Why do cells need oxygen?");
        QWidget* tryAgain = nullptr;
        test::KeyRoad road;
        road.then(QStringLiteral("the composer has the keyboard"),
                  [&] { return field->hasFocus() && m_listener->focusedPath() == test::AtspiListener::pathOf(field); },
                  [&] { QVERIFY(m_keys->type(question)); });
        road.then(QStringLiteral("the question is typed"), [&] { return field->toPlainText() == question; },
                  [&] { QVERIFY(m_keys->press("Return")); });
        road.then(QStringLiteral("the answer fails with Try again"), [&] {
            for (QAbstractButton* b : canvas->findChildren<QAbstractButton*>())
                if (b->isVisible() && b->text() == QLatin1String("Try again"))
                    tryAgain = b;
            return tryAgain != nullptr;
        });
        road.then(QStringLiteral("Tab reaches Try again"), tabbingTo([&] { return tryAgain; }, 40),
                  [&] { QVERIFY(m_keys->press(key.constData())); });
        road.then(QStringLiteral("the answer comes"), [&] {
            const auto selected = canvas->model().selectedQuestionID();
            const auto asked = selected ? canvas->model().question(*selected) : std::nullopt;
            return asked && asked->answerStatus == CanvasAnswerStatus::ready;
        });
        const QString stopped = road.walk();
        QVERIFY2(stopped.isEmpty(), qPrintable(stopped + QStringLiteral(": ") + situation()));
        const QString lost = keyboardLandedFault(j);
        QVERIFY2(lost.isEmpty(), qPrintable(lost));
    }

    // From the workspace list to a source's detail and back, by clicks alone: no ring anywhere on
    // the way, neither on a detail's "Sources" nor around the list.
    void aClickedWayToASourceAndBackShowsNoRing()
    {
        Journey j{kArea};
        QVERIFY(onTheDesktop(j, QStringLiteral("desktop-clicked")));
        KeyboardFocusRing& ring = KeyboardFocusRing::install();
        const auto click = [&](QWidget* widget) {
            const QPoint at = widget->mapToGlobal(widget->rect().center());
            QVERIFY(m_keys->click(at.x(), at.y()));
        };
        const auto ringed = [&](const QString& where) {
            settledWithTheServer();
            QWidget* around = ring.ringedWidget();
            return around ? QStringLiteral("%1: ringed %2 \"%3\" (%4)")
                                .arg(where, QString::fromLatin1(around->metaObject()->className()), around->accessibleName(), situation())
                          : QString();
        };
        QAbstractButton* workspace = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            for (HomeRecentWorkspaceRowView* row : j.workspaces()->findChildren<HomeRecentWorkspaceRowView*>())
                if (row->button() && row->button()->isVisible()
                    && row->button()->accessibleName().startsWith(QStringLiteral("Resume Cell Biology,")))
                    workspace = row->button();
            return workspace && j.routeSettled(0);
        }, journeyPatience));
        QString shown = ringed(QStringLiteral("home"));
        QVERIFY2(shown.isEmpty(), qPrintable(shown));
        click(workspace);
        auto* screen = j.waitForScreen<WorkspaceExperienceView>([](WorkspaceExperienceView* v) {
            return v->model()->loaded() && !v->model()->loaded()->refreshing && qobject_cast<WorkspaceOverview*>(v->content());
        });
        QVERIFY(screen);
        QVERIFY(j.routeSettled());
        shown = ringed(QStringLiteral("the workspace"));
        QVERIFY2(shown.isEmpty(), qPrintable(shown));
        auto* tabs = screen->contextBar()->findChild<WorkspaceContextTabTrack*>();
        QVERIFY(tabs && tabs->tab(WorkspaceSection::sources));
        click(tabs->tab(WorkspaceSection::sources));
        WorkspaceSourcesView* sources = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            sources = qobject_cast<WorkspaceSourcesView*>(screen->content());
            return sources && sources->face() == WorkspaceSourcesView::Face::loadedList && sources->table()->rows().size() > 1;
        }, journeyPatience));
        QVERIFY(j.routeSettled());
        shown = ringed(QStringLiteral("the sources"));
        QVERIFY2(shown.isEmpty(), qPrintable(shown));
        for (const int row : {0, 1}) {
            click(sources->table()->rows().at(row)->openButton());
            SourceDetailView* detail = nullptr;
            QVERIFY(QTest::qWaitFor([&] {
                return (detail = sources->presenter()->detailView()) && detail->face() == SourceDetailView::Face::loaded;
            }, journeyPatience));
            QVERIFY(j.routeSettled());
            shown = ringed(QStringLiteral("detail %1").arg(row));
            QVERIFY2(shown.isEmpty(), qPrintable(shown));
            auto* back = detail->findChild<QToolButton*>(QStringLiteral("sourcesButton"));
            QVERIFY(back);
            click(back);
            QVERIFY(QTest::qWaitFor([&] { return sources->face() == WorkspaceSourcesView::Face::loadedList; }, journeyPatience));
            QVERIFY(j.routeSettled());
            shown = ringed(QStringLiteral("back from detail %1").arg(row));
            QVERIFY2(shown.isEmpty(), qPrintable(shown));
        }
    }

private:
    // Signed in, the window at a size the screen holds, and heard active with the X keyboard on it.
    bool onTheDesktop(Journey& j, const QString& run)
    {
        // The desktop's buses have no keyring: the session is kept in memory.
        j.adjustSeams = [](AppEnvironment::Seams& seams) { seams.sessionStore = std::make_shared<InMemorySessionStore>(); };
        if (!journeySignedIn(j, run))
            return false;
        j.app->window()->resize(1100, 720);
        j.app->window()->activateWindow();
        return QTest::qWaitFor([&] {
            return m_listener->activeWindowPath() == test::AtspiListener::pathOf(j.app->window())
                   && test::xserver::hasTheKeyboard(j.app->window());
        }, journeyPatience);
    }

    // Presses Tab, each time once the last one moved the focus (as Qt and the reader both say),
    // until `target` (asked when the stop is reached) is heard focused; at most `limit` presses.
    std::function<bool()> tabbingTo(std::function<QWidget*()> target, int limit)
    {
        struct Tabbing {
            int presses = 0;
            QPointer<QWidget> before;
            int heard = -1;
        };
        auto tabbing = std::make_shared<Tabbing>();
        return [this, target = std::move(target), limit, tabbing] {
            QWidget* wanted = target();
            if (!wanted)
                return false;
            if (wanted->hasFocus() && m_listener->focusedPath() == test::AtspiListener::pathOf(wanted))
                return true;
            const bool moved = QApplication::focusWidget() != tabbing->before && m_listener->focusMoves() > tabbing->heard;
            if (tabbing->presses < limit && (tabbing->presses == 0 || moved)) {
                tabbing->before = QApplication::focusWidget();
                tabbing->heard = m_listener->focusMoves();
                ++tabbing->presses;
                m_keys->press("Tab");
            }
            return false;
        };
    }

    // Where the keyboard landed: empty when a reader hears it on a named control in the active
    // window, which is in sight and ringed; else where it is.
    QString keyboardLandedFault(Journey& j)
    {
        QWidget* window = j.app->window();
        const bool heard = QTest::qWaitFor([&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && focus->window() == window && m_listener->focusedPath() == test::AtspiListener::pathOf(focus)
                   && m_listener->activeWindowPath() == test::AtspiListener::pathOf(window);
        }, journeyPatience);
        settledWithTheServer();
        const QString path = m_listener->focusedPath();
        const QString said = QStringLiteral("%1 \"%2\"").arg(m_listener->roleOf(path), m_listener->nameOf(path));
        if (!heard)
            return QStringLiteral("no focus heard in the window (last heard: %1; %2)").arg(said, situation());
        if (m_listener->nameOf(path).trimmed().isEmpty())
            return QStringLiteral("the reader hears the focus on %1, unnamed (%2)").arg(said, situation());
        const QString unseen = test::focusInSightFault(QApplication::focusWidget());
        return unseen.isEmpty() ? QString() : QStringLiteral("%1: %2 (%3)").arg(said, unseen, situation());
    }

    // The X server's events of what was sent so far, and what they started, have run.
    static void settledWithTheServer()
    {
        (void)test::xserver::inputFocus();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    static QFileDialog* shownFileDialog()
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(window); dialog && dialog->isVisible())
                return dialog;
        return nullptr;
    }

    // Who has the keyboard, as the X server, Qt and the listener each say: for a failure's message.
    QString situation() const
    {
        const auto described = [](const QWidget* w) {
            return w ? QStringLiteral("%1 \"%2\" %3").arg(QString::fromLatin1(w->metaObject()->className()), w->accessibleName(), w->objectName())
                     : QStringLiteral("none");
        };
        using namespace test::xserver;
        return QStringLiteral("X input focus %1, _NET_ACTIVE_WINDOW %2; Qt active window %3, focus %4; heard: %5")
            .arg(windowText(inputFocus()), windowText(activeWindow()), described(QApplication::activeWindow()),
                 described(QApplication::focusWidget()), m_listener->heard().right(200));
    }

    std::unique_ptr<test::XServerKeys> m_keys;
    std::unique_ptr<test::AtspiListener> m_listener;
};

TOVAN_TEST(JourneyKeyboardTest)
TOVAN_TEST(JourneyOnTheDesktopTest)
TOVAN_TEST(JourneyOnTheDesktopProbe)

} // namespace journeykeyboard

#include "tst_JourneyKeyboard.moc"
