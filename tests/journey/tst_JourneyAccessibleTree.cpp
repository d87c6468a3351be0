/*
 * Walks the accessible tree of the running application in a series of screen states and reports
 * each element whose name, role, state or place in the tree would mislead a screen reader. A table
 * of states pairs a reach function, which drives a Journey by links, clicks and keys, with the
 * names and roles expected there. The test runs once per table row: it reaches the state, waits
 * for the route to settle, then lets a Walk recurse from the application object and collect
 * problems as text. Reaching must come first, since the walk reads whatever is visible at that
 * moment and skips hidden branches.
 */
#include "FocusIndicatorContrast.h"
#include "JourneyRig.h"

#include "assessments/view/PracticeTestSessionView.h"
#include "assessments/view/QuizButton.h"
#include "assessments/view/QuizItemCard.h"
#include "assessments/view/QuizSessionView.h"
#include "assessments/view/SavedAssessmentRow.h"
#include "assessments/view/SavedAssessmentsPanel.h"
#include "assessments/view/WorkspaceQuizzesView.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/NotebookCanvasView.h"
#include "exports/view/AnkiExportSheet.h"
#include "exports/view/StudyGuideExportSheet.h"
#include "home/view/CommandSearchDialog.h"
#include "home/view/HomeDashboardView.h"
#include "mindmap/model/FirstPrinciplesMindMapViewModel.h"
#include "mindmap/view/FirstPrinciplesMindMapScreen.h"
#include "review/view/ReviewStudyPanel.h"
#include "review/view/WorkspaceReviewSessionView.h"
#include "review/view/WorkspaceReviewView.h"
#include "settings/view/TovanSettingsDialog.h"
#include "sources/view/SourceDetailView.h"
#include "sources/view/WorkspaceSourcePreview.h"
#include "sources/view/WorkspaceSourceDetailPresenter.h"
#include "sources/view/list/TriStateCheckbox.h"
#include "sources/view/list/WorkspaceSourcesTable.h"
#include "sources/view/list/WorkspaceSourcesView.h"
#include "ui-kit/OpenTovanSettingsAction.h"
#include "workspaces/model/WorkspaceExperienceModel.h"
#include "workspaces/view/WorkspaceContextBar.h"
#include "workspaces/view/WorkspaceDirectoryView.h"
#include "workspaces/view/WorkspaceExperienceView.h"

#include <QAccessible>
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMetaEnum>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTextEdit>

#include <functional>

using namespace tovan;
using namespace tovan::journey;

namespace journeyaccessibletree {

const QString kArea = QStringLiteral("accessible-tree");

// ---- Reaching each screen state ------------------------------------------------------------------

QString workspaceLink(const QString& section = {})
{
    // With an empty section the link carries no query at all. With "Sources" it ends in
    // "?section=Sources", the section name going in as given, without escaping.
    const QString base = QStringLiteral("tovan://workspace/%1").arg(uuid::lower(seeded(kJourneyWorkspace)));
    return section.isEmpty() ? base : base + QStringLiteral("?section=") + section;
}

// Shared first step of the signed-in states. The window gets one fixed size, so which controls are
// laid out and visible does not depend on the machine's default window size.
void signedInAt(Journey& j, const QString& run)
{
    QVERIFY(journeySignedIn(j, run));
    j.app->window()->resize(1600, 1000);
}

// Opens the link and waits until the workspace has loaded, is no longer refreshing, and has both
// content and context bar. The order of the conditions matters: loaded() is tested before it is
// dereferenced, and content() before it is handed to ready. So ready may count on a non-null
// widget, but not on its type, because another section's content may still be showing.
WorkspaceExperienceView* workspaceScreen(Journey& j, const QString& section,
                                         std::function<bool(QWidget*)> ready = [](QWidget*) { return true; })
{
    j.openLink(workspaceLink(section));
    return j.waitForScreen<WorkspaceExperienceView>([ready](WorkspaceExperienceView* v) {
        return v->model()->loaded() && !v->model()->loaded()->refreshing && v->content() && v->contextBar()
               && ready(v->content());
    });
}

// Finds a window by type among the application's top-level widgets. Hidden instances are passed
// over, and null means that none is showing yet, which lets callers poll it.
template <typename T> T* shownTopLevel()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<T*>(w); found && found->isVisible())
            return found;
    return nullptr;
}

void reachWelcome(Journey& j)
{
    QVERIFY(j.start(QStringLiteral("welcome")));
    // The authentication view is tested before its welcome screen, because this expression is
    // evaluated over and over while the window is still being built.
    QTRY_VERIFY_WITH_TIMEOUT(j.authentication() && j.authentication()->welcomeScreen(), journeyPatience);
}

void reachSignIn(Journey& j)
{
    reachWelcome(j);
    QTest::mouseClick(j.authentication()->welcomeScreen()->continueButton(), Qt::LeftButton);
    // The sign-in screen existing is not enough: it must also be the one on show, or the walk
    // could read the welcome screen instead.
    QTRY_VERIFY(j.authentication()->signInScreen() && j.authentication()->showingSignIn());
}

void reachHome(Journey& j)
{
    signedInAt(j, QStringLiteral("home"));
    // Waits for the loaded state, so that the walk sees the dashboard's real controls and not
    // those of an earlier state.
    QVERIFY(j.waitForScreen<HomeDashboardView>([](HomeDashboardView* v) { return v->shownState() == QLatin1String("loaded"); }));
}

void reachDirectory(Journey& j)
{
    signedInAt(j, QStringLiteral("directory"));
    j.workspaces()->navigator()->navigate(HomeDestination::workspaces());
    // An empty directory does not count as reached. At least one row must exist, so that the rows
    // themselves are part of what is walked.
    QVERIFY(j.waitForScreen<WorkspaceDirectoryView>([](WorkspaceDirectoryView* v) { return !v->rows().isEmpty(); }));
}

// The section name serves twice: lower-cased as the run's name, and unchanged in the link. For
// "Sources" the run is "sources" and the link ends in "section=Sources".
void reachSection(Journey& j, const QString& section, std::function<bool(QWidget*)> ready)
{
    signedInAt(j, section.toLower());
    QVERIFY(workspaceScreen(j, section, std::move(ready)));
}

void reachOverview(Journey& j) { reachSection(j, QStringLiteral("Overview"), [](QWidget*) { return true; }); }

void reachSources(Journey& j)
{
    reachSection(j, QStringLiteral("Sources"), [](QWidget* content) {
        // The cast gives null while a different section's view is still the content, which simply
        // makes this condition false and keeps the wait going.
        auto* sources = qobject_cast<WorkspaceSourcesView*>(content);
        return sources && sources->face() == WorkspaceSourcesView::Face::loadedList && sources->table()
               && !sources->table()->rows().isEmpty();
    });
}

// The Sources section with its first row chosen: that row's box checked, the page's mixed.
void reachSourcesWithARowChosen(Journey& j)
{
    reachSources(j);
    // A failed QVERIFY returns from the function it stands in, not from that function's caller.
    // Without this test the code below would go on to dereference a screen that was not reached.
    if (QTest::currentTestFailed())
        return;
    // The casts are used without a null test because reachSources has just waited for exactly
    // these types, with at least one row in the table.
    auto* sources = qobject_cast<WorkspaceSourcesView*>(qobject_cast<WorkspaceExperienceView*>(j.workspaces()->currentScreen())->content());
    QTest::mouseClick(sources->table()->rows().first()->checkbox(), Qt::LeftButton);
    QTRY_COMPARE(sources->table()->rows().first()->checkbox()->state(), SourcePageSelectionState::checked);
}

void reachNotes(Journey& j)
{
    // Asks for visible content and no more, so unlike Sources or Quizzes this state makes no
    // demand on what the section holds.
    reachSection(j, QStringLiteral("Notes"), [](QWidget* content) { return content->isVisible(); });
}

// True once the saved list is really usable: the list screen is up, it has rows, and the busy
// indicator is gone. The quiz and practice test states look for their row straight afterwards, so
// the rows must be there by then.
bool quizListShown(QWidget* content)
{
    auto* quizzes = qobject_cast<WorkspaceQuizzesView*>(content);
    return quizzes && quizzes->screen() == quizzesTab::Screen::list && quizzes->panel()
           && !quizzes->panel()->rows().isEmpty() && !quizzes->isBusyIndicatorShown();
}

void reachQuizzes(Journey& j) { reachSection(j, QStringLiteral("Quizzes"), quizListShown); }

// The start button must be enabled, not just present, because reachReviewSession clicks it next
// and a disabled button would ignore the click.
bool reviewShown(QWidget* content)
{
    auto* review = qobject_cast<WorkspaceReviewView*>(content);
    return review && review->screen() == WorkspaceReviewView::Screen::loaded && review->studyPanel()
           && review->studyPanel()->startButton()->isEnabled();
}

void reachReview(Journey& j) { reachSection(j, QStringLiteral("Review"), reviewShown); }

void reachMediaMenu(Journey& j)
{
    reachOverview(j);
    if (QTest::currentTestFailed())
        return;
    auto* screen = qobject_cast<WorkspaceExperienceView*>(j.workspaces()->currentScreen());
    QTest::mouseClick(screen->contextBar()->tabButton(WorkspaceSection::media), Qt::LeftButton);
    // Both the bar's own flag and the popover's visibility are awaited. The flag comes first, so
    // the popover is dereferenced once the bar says it is presented.
    QTRY_VERIFY(screen->contextBar()->isMediaMenuPresented() && screen->contextBar()->mediaPopover()->isVisible());
}

// The kind is both the run's name and the link's query value, and it also decides which sheet type
// to wait for: "anki" waits for the Anki sheet, anything else for the study guide sheet.
void reachSheet(Journey& j, const QString& kind)
{
    signedInAt(j, kind);
    j.openLink(QStringLiteral("tovan://export/%1?kind=%2").arg(uuid::lower(seeded(kJourneyWorkspace)), kind));
    // The cast to QWidget gives the two branches of the conditional a common type, since the two
    // sheet classes are unrelated pointers otherwise.
    QTRY_VERIFY_WITH_TIMEOUT(kind == QLatin1String("anki") ? static_cast<QWidget*>(shownTopLevel<AnkiExportSheet>())
                                                           : shownTopLevel<StudyGuideExportSheet>(),
                             journeyPatience);
}

void reachAnkiSheet(Journey& j) { reachSheet(j, QStringLiteral("anki")); }
void reachStudyGuideSheet(Journey& j) { reachSheet(j, QStringLiteral("study-guide")); }

// Leaves the verdict to the caller, which must check the result before using it. Signing in has to
// be done beforehand, because this function just opens the link.
NotebookCanvasView* canvasShown(Journey& j)
{
    j.openLink(notebookLink());
    return j.waitForScreen<NotebookCanvasView>(
        [](NotebookCanvasView* c) { return c->content() == NotebookCanvasView::Content::loaded; });
}

void reachCanvas(Journey& j)
{
    signedInAt(j, QStringLiteral("canvas"));
    QVERIFY(canvasShown(j));
}

// A canvas opened on its first question: the card opened with its answer and citations.
void reachOpenedQuestion(Journey& j)
{
    const QUuid root(QStringLiteral("5eed0005-0000-4000-8000-000000000001"));
    signedInAt(j, QStringLiteral("opened-question"));
    j.openLink(QStringLiteral("tovan://question/%1?workspace=%2&notebook=%3")
                   .arg(uuid::lower(root), uuid::lower(seeded(kJourneyWorkspace)), uuid::lower(seeded(kJourneyNotebook))));
    // A loaded canvas alone would not do: the wait also requires that the expanded question is the
    // one named in the link, so the walk covers the opened card and not just the closed canvas.
    auto* canvas = j.waitForScreen<NotebookCanvasView>(
        [root](NotebookCanvasView* c) { return c->content() == NotebookCanvasView::Content::loaded && c->model().expandedQuestionID() == root; });
    QVERIFY(canvas);
}

void reachMindMap(Journey& j)
{
    signedInAt(j, QStringLiteral("mind-map"));
    NotebookCanvasView* canvas = canvasShown(j);
    QVERIFY(canvas);
    // The command is found by its visible text. If that text changes, nothing is triggered here
    // and the failure shows up as the wait for the overlay just below running out.
    for (QAction* action : canvas->workspaceModeCommands())
        if (action->text() == QStringLiteral("Open mind map"))
            action->trigger();
    QTRY_VERIFY(qobject_cast<FirstPrinciplesMindMapScreen*>(canvas->mindMapOverlay()));
    auto* map = qobject_cast<FirstPrinciplesMindMapScreen*>(canvas->mindMapOverlay());
    // The count of 12 ties this state to the seeded notebook, so a change to the seed's topics
    // must be matched here. Waiting for the refresh to end as well keeps the tree from changing
    // under the walk.
    QTRY_VERIFY_WITH_TIMEOUT(map->model().topics().size() == 12 && !map->model().isRefreshing(), journeyPatience);
}

void reachReviewSession(Journey& j)
{
    reachReview(j);
    if (QTest::currentTestFailed())
        return;
    auto* screen = qobject_cast<WorkspaceExperienceView*>(j.workspaces()->currentScreen());
    QTest::mouseClick(qobject_cast<WorkspaceReviewView*>(screen->content())->studyPanel()->startButton(), Qt::LeftButton);
    // The content is read anew on each try, because starting the session replaces the review view
    // inside the same workspace screen. A pointer to the content taken before the click would
    // still mean the old view.
    QTRY_VERIFY(qobject_cast<WorkspaceReviewSessionView*>(screen->content())
                && screen->content()->isVisible());
}

void reachQuizSession(Journey& j)
{
    // The seeded immediate-feedback quiz (tools/standin/seed/README.md).
    const QUuid seededQuiz(QStringLiteral("5eed0006-0000-4000-8000-000000000001"));
    reachQuizzes(j);
    if (QTest::currentTestFailed())
        return;
    auto* screen = qobject_cast<WorkspaceExperienceView*>(j.workspaces()->currentScreen());
    SavedAssessmentList* list = qobject_cast<WorkspaceQuizzesView*>(screen->content())->panel()->list();
    // The list is worked by keyboard, so it needs focus before the key events mean anything to it.
    list->setFocus(Qt::TabFocusReason);
    // Presses Down until the current row is the wanted quiz. If it is at index 2 and the list
    // starts at 0, two presses are sent and the loop stops. The bound on i ends the loop after as
    // many presses as there are rows if the quiz is not found. The current index must be a valid
    // row whenever the condition is evaluated.
    for (int i = 0; i < list->rows().size() && list->rows().at(list->currentIndex())->assessment().id != seededQuiz; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    // Four choice rows are what the first item of the seeded quiz shows. The cast is tested first
    // because the content is still the quiz list until the session opens.
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QuizSessionView*>(screen->content())
                                 && qobject_cast<QuizSessionView*>(screen->content())->itemCard()->choiceRows().size() == 4,
                             journeyPatience);
    // An answer chosen, not yet checked.
    QuizChoiceRow* first = qobject_cast<QuizSessionView*>(screen->content())->itemCard()->choiceRows().first();
    first->setFocus(Qt::TabFocusReason);
    // Choosing leaves the item unchecked on purpose of the states built on this one: the walk sees
    // a selected radio button, and reachQuizShortAnswer carries on by pressing the check button.
    QTest::keyClick(first, Qt::Key_Space);
    QTRY_VERIFY(first->isSelected());
}

// The seeded quiz's second item, a short answer: the first checked, then "Next".
void reachQuizShortAnswer(Journey& j)
{
    reachQuizSession(j);
    if (QTest::currentTestFailed())
        return;
    auto* session = qobject_cast<QuizSessionView*>(qobject_cast<WorkspaceExperienceView*>(j.workspaces()->currentScreen())->content());
    // The check button becomes usable once an answer is chosen, so this waits for the selection
    // made by reachQuizSession to take effect before clicking.
    QTRY_VERIFY(session->checkButton()->isEnabled());
    QTest::mouseClick(session->checkButton(), Qt::LeftButton);
    // The next button may not exist until the check has come back, hence the null test before the
    // visibility test and the longer patience.
    QTRY_VERIFY_WITH_TIMEOUT(session->nextButton() && session->nextButton()->isVisible(), journeyPatience);
    QTest::mouseClick(session->nextButton(), Qt::LeftButton);
    QTRY_VERIFY(session->itemCard()->editor() && session->itemCard()->editor()->isVisible());
}

// The seeded practice test (tools/standin/seed/README.md), its first choice chosen.
void reachPracticeTest(Journey& j)
{
    const QUuid practiceTest(QStringLiteral("5eed0006-0000-4000-8000-000000000002"));
    reachQuizzes(j);
    if (QTest::currentTestFailed())
        return;
    auto* screen = qobject_cast<WorkspaceExperienceView*>(j.workspaces()->currentScreen());
    SavedAssessmentsPanel* panel = qobject_cast<WorkspaceQuizzesView*>(screen->content())->panel();
    SavedAssessmentRow* row = panel->row(practiceTest);
    QVERIFY(row);
    // The click goes to the list, not to the row, so the point must be in the list's coordinates:
    // the row's top-left corner plus the centre of the action area within the row. With a row at
    // (0, 120) and an action centre at (700, 30), the click lands at (700, 150).
    QTest::mouseClick(panel->list(), Qt::LeftButton, {},
                      panel->rowGeometry(practiceTest).topLeft() + row->actionRect().center().toPoint());
    // Declared outside the wait because the retried expression assigns it. Each try casts the
    // current content again, and after success the pointer refers to the test session used below.
    PracticeTestSessionView* test = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((test = qobject_cast<PracticeTestSessionView*>(screen->content()))
                                 && !test->choiceRows().isEmpty() && test->choiceRows().first()->isVisible()
                                 && !test->choiceRows().first()->size().isEmpty(), // laid out, so the click lands on it
                             journeyPatience);
    QTest::mouseClick(test->choiceRows().first(), Qt::LeftButton);
    QTRY_VERIFY(test->choiceRows().first()->isSelected());
}

void reachSettings(Journey& j)
{
    signedInAt(j, QStringLiteral("settings"));
    QVERIFY(openTovanSettings::perform(j.workspaces()->currentScreen()));
    // The dialog is tested before its view is asked for, since it may not exist on the first
    // tries.
    QTRY_VERIFY(j.workspaces()->settingsDialog() && j.workspaces()->settingsDialog()->view()->isVisible());
}

void reachCommandSearch(Journey& j)
{
    reachHome(j);
    if (QTest::currentTestFailed())
        return;
    // Sent to the window and not to a particular field, so the shortcut itself is what opens the
    // dialog.
    QTest::keyClick(j.app->window(), Qt::Key_K, Qt::ControlModifier);
    QTRY_VERIFY(j.workspaces()->searchDialog());
    CommandSearchDialog* dialog = j.workspaces()->searchDialog();
    QTest::keyClicks(dialog->queryField(), QStringLiteral("mitochondrion do"));
    // Rows are looked at after the phase is ready. Until then the search for the typed text is
    // still under way and the list says nothing about its result.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->model()->phase(), CommandSearchPhase::ready, journeyPatience);
    QTRY_VERIFY(!dialog->rows().isEmpty());
}

// Filters the sources down to one and opens it, returning null if any step fails. It uses qWaitFor
// with an early return in place of the QTRY macros, because those expand to a bare return and
// cannot stand in a function that returns a value. Callers turn the null into a test failure.
SourceDetailView* sourceDetailShown(Journey& j)
{
    reachSources(j);
    if (QTest::currentTestFailed())
        return nullptr;
    auto* sources = qobject_cast<WorkspaceSourcesView*>(qobject_cast<WorkspaceExperienceView*>(j.workspaces()->currentScreen())->content());
    QTest::keyClicks(sources->searchField(), QStringLiteral("primer"));
    // Waits for exactly one match, so that the first row afterwards is certain to be the filtered
    // one and not a row left from the full list.
    if (!QTest::qWaitFor([&] { return sources->table()->rows().size() == 1; }, journeyPatience))
        return nullptr;
    WorkspaceSourceRow* row = sources->table()->rows().first();
    // Clicks 60 pixels from the button's left edge at half its height, in place of the default,
    // which is the button's centre.
    QTest::mouseClick(row->openButton(), Qt::LeftButton, {}, QPoint(60, row->openButton()->height() / 2));
    SourceDetailView* detail = sources->presenter()->detailView();
    if (!detail || !QTest::qWaitFor([&] { return detail->face() == SourceDetailView::Face::loaded; }, journeyPatience))
        return nullptr;
    return detail;
}

void reachSourceDetail(Journey& j) { QVERIFY(sourceDetailShown(j)); }

void reachSourceReader(Journey& j)
{
    SourceDetailView* detail = sourceDetailShown(j);
    QVERIFY(detail);
    // Looked up by object name, so renaming that button's object breaks this state even if its
    // caption stays the same.
    auto* read = detail->findChild<QPushButton*>(QStringLiteral("readSourceButton"));
    QVERIFY(read);
    QTRY_VERIFY(read->isVisible());
    QTest::mouseClick(read, Qt::LeftButton);
    QTRY_VERIFY(detail->preview() && detail->preview()->isVisible());
    // A visible preview may still be showing another body. Waiting for the PDF body makes the walk
    // read the reader with its document in place.
    QTRY_COMPARE_WITH_TIMEOUT(detail->preview()->body(), WorkspaceSourcePreview::Body::pdf, journeyPatience);
}

using Reach = void (*)(Journey&);

// One screen state: how the journey reaches it, the names that must read as chosen (a checked box
// or radio button, a selected tab), the names that must be in the tree, and the controls that the
// keyboard works from elsewhere instead of by focus (a backdrop that Escape closes; result rows
// that Up and Down move through from the field) or passes by (the sign-in garden's circles, a
// picture that a screen reader presses).
struct ScreenState {
    // Doubles as the test row's name and the screenshot's name, so it has to be unique in the
    // table.
    const char* name;
    Reach reach;
    // Entries are matched as prefixes, here and in the other name lists. "A. " therefore matches a
    // choice whatever its wording, and "Select " matches a row's box whatever the source is
    // called.
    QStringList chosen;
    QStringList present;
    // Exempts matching controls from the focus checks alone. Their name, role and state are still
    // checked like those of other controls.
    QStringList keyOperated;
    // Names that must be read in a role (a tab as a tab, one choice of several as a radio button).
    QList<QPair<QString, QAccessible::Role>> roles = {};
};

// The list is built once and kept for the whole run. The data function stores positions in it and
// the test looks them up again, so both must see the same order.
const QList<ScreenState>& screenStates()
{
    static const QList<ScreenState> states{
        {"welcome", reachWelcome, {}, {}, {}},
        {"sign-in", reachSignIn, {}, {},
         {QStringLiteral("BIOLOGY: "), QStringLiteral("HISTORY: "), QStringLiteral("PHYSICS: "),
          QStringLiteral("COMPUTER SCIENCE: "), QStringLiteral("ECONOMICS: ")}},
        {"home", reachHome, {QStringLiteral("Home")}, {}, {},
         {{QStringLiteral("Home"), QAccessible::PageTab}, {QStringLiteral("Workspaces"), QAccessible::PageTab}}},
        {"workspace-directory", reachDirectory, {QStringLiteral("Workspaces")}, {}, {},
         {{QStringLiteral("Home"), QAccessible::PageTab}, {QStringLiteral("Workspaces"), QAccessible::PageTab}}},
        {"workspace-overview", reachOverview, {QStringLiteral("Overview")}, {}, {}},
        {"workspace-sources", reachSourcesWithARowChosen,
         {QStringLiteral("Sources"), QStringLiteral("All"), QStringLiteral("Select ")}, {}, {},
         {{QStringLiteral("Select "), QAccessible::CheckBox}, {QStringLiteral("PDF"), QAccessible::RadioButton}}},
        {"workspace-notes", reachNotes, {QStringLiteral("Notes")}, {}, {}},
        {"workspace-quizzes", reachQuizzes, {QStringLiteral("Quizzes"), QStringLiteral("All")}, {}, {},
         {{QStringLiteral("All"), QAccessible::RadioButton}, {QStringLiteral("Practice tests"), QAccessible::RadioButton}}},
        {"workspace-review", reachReview, {QStringLiteral("Review")}, {}, {}},
        {"media-menu", reachMediaMenu, {}, {QStringLiteral("Export study guide"), QStringLiteral("Export flashcards to Anki")}, {}},
        {"notebook-canvas", reachCanvas, {}, {}, {}},
        {"opened-question", reachOpenedQuestion, {}, {}, {}},
        {"mind-map", reachMindMap, {}, {}, {}},
        {"review-session", reachReviewSession, {}, {}, {}},
        {"quiz-session", reachQuizSession, {QStringLiteral("A. ")}, {}, {},
         {{QStringLiteral("B. "), QAccessible::RadioButton}}},
        {"quiz-short-answer", reachQuizShortAnswer, {}, {QStringLiteral("Your answer")}, {}},
        {"practice-test", reachPracticeTest, {QStringLiteral("A. ")},
         {QStringLiteral("Save & exit"), QStringLiteral("B. ")}, {}, {{QStringLiteral("B. "), QAccessible::RadioButton}}},
        {"settings", reachSettings, {QStringLiteral("Account")}, {}, {},
         {{QStringLiteral("Account"), QAccessible::PageTab}, {QStringLiteral("Data & Privacy"), QAccessible::PageTab}}},
        {"command-search", reachCommandSearch, {QStringLiteral("Show all search results")}, {},
         {QStringLiteral("Close search"), QStringLiteral("Question: ")}},
        {"anki-sheet", reachAnkiSheet, {QStringLiteral("Entire workspace")}, {}, {}},
        {"study-guide-sheet", reachStudyGuideSheet, {QStringLiteral("All notebooks")}, {}, {}},
        {"source-detail", reachSourceDetail, {}, {}, {}},
        {"source-reader", reachSourceReader, {}, {}, {}},
    };
    return states;
}

// ---- The walk --------------------------------------------------------------------------------------

bool isButtonRole(QAccessible::Role role)
{
    // The roles in which a button widget may be read. This is narrower than isActionableRole: a
    // button that reports itself as EditableText, say, is actionable but still gets reported by
    // Walk::check.
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::ListItem:
    case QAccessible::MenuItem:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::Link: return true;
    default: return false;
    }
}

// Adds the roles of editable or selectable things to those of buttons, so each button role is
// actionable too. The default branch keeps the two lists from drifting apart.
bool isActionableRole(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::TreeItem:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Cell: return true;
    default: return isButtonRole(role);
    }
}

// An element without an action interface counts as not pressable. Offering just a focus action
// does not count either: press or toggle must be among the names.
bool hasPressAction(QAccessibleInterface* face)
{
    QAccessibleActionInterface* actions = face->actionInterface();
    if (!actions)
        return false;
    const QStringList names = actions->actionNames();
    return names.contains(QAccessibleActionInterface::pressAction())
           || names.contains(QAccessibleActionInterface::toggleAction());
}

// Gives the enumerator's own name, such as "CheckBox", for the messages. A value that the
// enumeration does not know comes out as an empty string.
QString roleName(QAccessible::Role role)
{
    return QString::fromLatin1(QMetaEnum::fromType<QAccessible::Role>().valueToKey(role));
}

// Collects findings over one pass through the tree. Problems are recorded as text and the walk
// goes on, so one run reports everything wrong in a state and not just the first case. keyOperated
// must be filled before walk() is called, and the other members are read after it. An instance
// serves one pass, because nothing resets the lists.
struct Walk {
    QStringList problems;
    QStringList chosenNames;
    QStringList names;
    QList<QPair<QString, QAccessible::Role>> roles;
    // Lets the test tell a tree without problems from one without controls, which would otherwise
    // pass with an empty problem list.
    int actionable = 0;
    QStringList keyOperated;

    // Builds the text that identifies an element in a message, for example: Button "Save"
    // (QPushButton saveButton). Painted items have no object, so for them the bracketed part is
    // left out.
    QString describe(QAccessibleInterface* face) const
    {
        QString where = roleName(face->role()) + QStringLiteral(" \"") + face->text(QAccessible::Name) + u'"';
        if (QObject* object = face->object())
            where += QStringLiteral(" (%1 %2)").arg(QString::fromLatin1(object->metaObject()->className()), object->objectName());
        return where;
    }

    // An empty entry in keyOperated would match each name and so switch off the focus checks
    // entirely.
    bool operatedByKeys(const QString& name) const
    {
        return std::any_of(keyOperated.cbegin(), keyOperated.cend(), [&](const QString& n) { return name.startsWith(n); });
    }

    // What is said of every element: words, not markup or a swallowed mnemonic, and its state in
    // the tree rather than only in its description; a stop the keyboard lands on says what it is.
    void checkWords(QAccessibleInterface* face, QWidget* widget)
    {
        // Matches a tag with a letter after its bracket, or a lower-case entity. "<b>Save</b>" and
        // "&amp;" are caught, while "a < b" is not, as no closing bracket follows.
        static const QRegularExpression markup(QStringLiteral("<\\s*/?\\s*[A-Za-z][^>]*>|&[a-z]+;"));
        // Anchored at both ends, so a description that is just "Selected" matches but "Selected
        // source" does not.
        static const QRegularExpression stateWord(QStringLiteral("^(checked|unchecked|mixed|selected|not selected)$"),
                                                  QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression expansionWord(QStringLiteral("^(expanded|collapsed)$"),
                                                      QRegularExpression::CaseInsensitiveOption);
        const QString name = face->text(QAccessible::Name);
        const QString description = face->text(QAccessible::Description);
        // An ampersand of a button's title read out as a mnemonic is dropped ("Save  exit").
        if (auto* button = qobject_cast<QAbstractButton*>(widget); button && button->accessibleName().isEmpty()
            && button->text().contains(u'&') && !button->text().contains(QStringLiteral("&&")) && !name.contains(u'&'))
            problems << QStringLiteral("an ampersand dropped from the name: ") + describe(face);
        if (markup.match(name).hasMatch() || markup.match(description).hasMatch())
            problems << QStringLiteral("markup read out: \"%1\" in ").arg(description) + describe(face);
        // (Words beside a state the tree carries, as a value the design asks for, are left be.)
        const QAccessible::State state = face->state();
        if (stateWord.match(description.trimmed()).hasMatch() && !state.checkable && !state.selectable)
            problems << QStringLiteral("a state told only in words (\"%1\"): ").arg(description) + describe(face);
        // Open or closed is the state's own (expandable, expanded or collapsed), never a description.
        if (expansionWord.match(description.trimmed()).hasMatch())
            problems << QStringLiteral("open or closed told in words (\"%1\"): ").arg(description) + describe(face);
        // Exactly one of the two flags must be set. Comparing them as booleans catches both wrong
        // cases at once: neither set, and both set.
        if (state.expandable && bool(state.expanded) == bool(state.collapsed))
            problems << QStringLiteral("expandable, but neither open nor closed: ") + describe(face);
        // Tests the tab bit of the policy, so StrongFocus counts as a stop and ClickFocus does
        // not. A widget with a focus proxy hands its focus on, and a window is not a stop in the
        // tab order, so both are left out.
        if (widget && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy()
            && !widget->isWindow() && name.trimmed().isEmpty())
            problems << QStringLiteral("a focus stop without a name: ") + describe(face);
    }

    // Controls of one kind side by side (chips of one filter) are read out in one role.
    void checkSiblingRoles(QAccessibleInterface* face)
    {
        // Maps a class name to the set of roles seen for it among this element's direct children.
        // Three chips of one class, two read as radio buttons and one as a check box, give a set
        // of size 2 and one problem on the parent.
        QHash<QString, QSet<int>> roles;
        for (int i = 0; i < face->childCount(); ++i) {
            QAccessibleInterface* child = face->child(i);
            QObject* object = child ? child->object() : nullptr;
            auto* widget = qobject_cast<QWidget*>(object);
            // The application's own controls (Qt's plain buttons stand for many kinds).
            if (!qobject_cast<QAbstractButton*>(object) || !widget->isVisible() || child->state().invisible
                || !QByteArray(object->metaObject()->className()).startsWith("tovan::"))
                continue;
            roles[QString::fromLatin1(object->metaObject()->className())].insert(child->role());
        }
        for (auto it = roles.cbegin(); it != roles.cend(); ++it)
            if (it.value().size() > 1)
                problems << QStringLiteral("%1 read in %2 roles under ").arg(it.key()).arg(it.value().size()) + describe(face);
    }

    // Judges one element. The wording checks apply to anything visited; the rest apply to what a
    // learner can operate. Role, button class, text field and press action are each enough to
    // count as operable, so a control with a wrong role is still examined and reported.
    void check(QAccessibleInterface* face)
    {
        const QAccessible::State state = face->state();
        QObject* object = face->object();
        auto* widget = qobject_cast<QWidget*>(object);
        const QAccessible::Role role = face->role();
        const bool textField = test::isTextField(object);
        const bool button = qobject_cast<QAbstractButton*>(object) != nullptr;
        checkWords(face, widget);
        if (!isActionableRole(role) && !button && !textField && !hasPressAction(face))
            return;
        ++actionable;
        const QString name = face->text(QAccessible::Name).trimmed();
        const QString where = describe(face);
        names << name;
        roles.append({name, role});
        if (name.isEmpty())
            problems << QStringLiteral("no name: ") + where;
        if (button && !isButtonRole(role))
            problems << QStringLiteral("a button read as ") + where;
        if (textField && role != QAccessible::EditableText)
            problems << QStringLiteral("a text field read as ") + where;
        // Reached by something that offers a press action, or is a button, while its role tells
        // the user nothing of the sort.
        if (!isActionableRole(role))
            problems << QStringLiteral("pressable but read as ") + where;
        if ((role == QAccessible::CheckBox || role == QAccessible::RadioButton) && !state.checkable)
            problems << QStringLiteral("no checked state: ") + where;
        if (role == QAccessible::PageTab && !state.selectable)
            problems << QStringLiteral("no selected state: ") + where;
        // Compares what the tree says with the widget's own isChecked(), so a stale or inverted
        // checked state is caught as well as a missing one.
        if (auto* b = qobject_cast<QAbstractButton*>(object); b && b->isCheckable()
            && (!state.checkable || bool(state.checked) != b->isChecked()))
            problems << QStringLiteral("checked state not told: ") + where;
        if (widget && !widget->isEnabled() && !state.disabled)
            problems << QStringLiteral("disabled but not said so: ") + where;
        // Every control the learner can use takes focus; a painted item (no object of its own) is
        // reached through the focus of the widget that paints it.
        const bool enabled = widget ? widget->isEnabled() : !state.disabled;
        if (enabled && !operatedByKeys(name)) {
            if (widget && !state.focusable)
                problems << QStringLiteral("takes no focus: ") + where;
            // The parent stands in for a painted item here, since the item itself cannot hold
            // keyboard focus.
            if (!object && face->parent() && !face->parent()->state().focusable)
                problems << QStringLiteral("its list takes no focus: ") + where;
        }
        // Checked boxes and selected tabs or rows go into one list, because the table's expected
        // names do not distinguish between the two kinds of choice.
        if (state.checked || state.selected)
            chosenNames << name;
    }

    // Visits the element, then its children in order. A hidden element ends its branch, so nothing
    // beneath it is checked. The depth limit of 60 stops the recursion if a faulty tree loops back
    // on itself.
    void walk(QAccessibleInterface* face, int depth = 0)
    {
        if (!face || !face->isValid() || depth > 60)
            return;
        if (face->state().invisible)
            return;
        if (auto* widget = qobject_cast<QWidget*>(face->object()); widget && !widget->isVisible())
            return;
        check(face);
        checkSiblingRoles(face);
        const int count = face->childCount();
        for (int i = 0; i < count; ++i) {
            QAccessibleInterface* child = face->child(i);
            if (!child) {
                problems << QStringLiteral("child %1 missing under ").arg(i) + describe(face);
                continue;
            }
            // A screen reader climbs and counts too: each child names this parent and its own place.
            if (child->parent() != face)
                problems << QStringLiteral("wrong parent for ") + describe(child);
            else if (face->indexOfChild(child) != i)
                problems << QStringLiteral("wrong index for ") + describe(child);
            walk(child, depth + 1);
        }
    }
};

} // namespace journeyaccessibletree

class JourneyAccessibleTreeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The preference is one object shared by the whole process. Qt Test calls cleanup after a
    // failed row too, so the override set here does not outlast the row.
    void init() { TovanMotionPreference::shared().setOverride(true); }
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    void everyControlIsNamedWithItsRoleAndState_data()
    {
        // The column holds an index and not the state itself, which spares ScreenState from being
        // registered as a metatype.
        QTest::addColumn<int>("index");
        const QList<journeyaccessibletree::ScreenState>& states = journeyaccessibletree::screenStates();
        for (int i = 0; i < states.size(); ++i)
            QTest::newRow(states[i].name) << i;
    }
    // The application's accessible tree as assistive technology reads it, from the application's
    // windows down, in each screen state the journey reaches: every control that can be pressed,
    // chosen or typed in has a name, a role that fits it and its state (chosen, disabled,
    // focusable), and every child names its parent.
    void everyControlIsNamedWithItsRoleAndState()
    {
        using namespace journeyaccessibletree;
        QFETCH(int, index);
        const ScreenState& state = screenStates().at(index);
        Journey j{kArea};
        state.reach(j);
        // A reach function reports failure through Qt Test's current result and not a return
        // value, so it is read here before the journey is used further.
        if (QTest::currentTestFailed())
            return;
        QVERIFY(j.routeSettled());
        j.shot(QString::fromLatin1(state.name));

        Walk walk;
        walk.keyOperated = state.keyOperated;
        // Starting at the application object makes its top-level windows the first children, so
        // dialogs, sheets and popovers are covered along with the main window.
        walk.walk(QAccessible::queryAccessibleInterface(qApp));
        QVERIFY2(walk.actionable > 0, "no control in the tree");
        for (const QString& name : state.chosen)
            QVERIFY2(std::any_of(walk.chosenNames.cbegin(), walk.chosenNames.cend(),
                                 [&](const QString& n) { return n.startsWith(name); }),
                     qPrintable(QStringLiteral("not read as chosen: ") + name + QStringLiteral("; chosen: ")
                                + walk.chosenNames.join(QStringLiteral(" | "))));
        for (const QString& name : state.present)
            QVERIFY2(std::any_of(walk.names.cbegin(), walk.names.cend(), [&](const QString& n) { return n.startsWith(name); }),
                     qPrintable(QStringLiteral("not in the tree: ") + name));
        // Not a structured binding: clang does not let a lambda capture one.
        for (const auto& wanted : state.roles) {
            const QString& name = wanted.first;
            const auto role = wanted.second;
            // Name and role must match on the same element. A tab called "Home" and a button
            // called "Home" can both exist, and one of them having the right role is enough.
            QVERIFY2(std::any_of(walk.roles.cbegin(), walk.roles.cend(),
                                 [&](const auto& r) { return r.first.startsWith(name) && r.second == role; }),
                     qPrintable(QStringLiteral("not read as %1: ").arg(roleName(role)) + name));
        }
        // Like elements can give identical messages, so repeats are dropped before the rest are
        // printed one to a line. This check comes last: a missing expected name or role ends the
        // test before the collected problems are shown.
        walk.problems.removeDuplicates();
        QVERIFY2(walk.problems.isEmpty(), qPrintable(walk.problems.join(u'\n')));
    }
};

TOVAN_TEST(JourneyAccessibleTreeTest)

#include "tst_JourneyAccessibleTree.moc"
