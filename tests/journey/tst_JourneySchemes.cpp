/*
 * Drives the app through one long journey and switches the colour scheme on screen after screen,
 * looking for colours left over from the scheme before. flipBothWays goes to dark and back to
 * light and returns one line for each leftover; the test gathers these in a single list and fails
 * on it only at the very end. The reader's tools report missing parts into the same list, while
 * elsewhere a screen that does not come stops the test at once. Steps depend on their order: each
 * starts from the screen the last one left, in the light scheme.
 */
#include "JourneyPictures.h"
#include "JourneyRig.h"
#include "JourneySheets.h"
#include "JourneySchemeInks.h"

#include "app/TovanAppearance.h"
#include "home/model/CommandSearchModel.h"
#include "exports/view/AnkiExportSheet.h"
#include "exports/view/ExportSheet.h"
#include "exports/view/StudyGuideExportSheet.h"
#include "app/WorkspaceListNavigator.h"
#include "home/model/HomeDestination.h"
#include "home/view/ActivityCalendar.h"
#include "workspaces/view/WorkspaceDirectoryView.h"
#include "sources/view/SourceUploadView.h"
#include "home/view/CommandSearchDialog.h"
#include "home/view/HomeDashboardView.h"
#include "canvas/view/modes/CanvasComposerModeControl.h"
#include "settings/view/TovanSettingsDialog.h"
#include "settings/view/TovanSettingsView.h"
#include "assessments/view/QuizButton.h"
#include "assessments/view/QuizItemCard.h"
#include "assessments/view/SavedAssessmentRow.h"
#include "assessments/view/QuizSessionView.h"
#include "assessments/view/SavedAssessmentsPanel.h"
#include "assessments/view/WorkspaceQuizzesView.h"
#include "mindmap/model/FirstPrinciplesMindMapViewModel.h"
#include "settings/view/SettingsSidebar.h"
#include "mindmap/view/FirstPrinciplesMindMapScreen.h"
#include "mindmap/view/MindMapErrorBanner.h"
#include "review/view/WorkspaceReviewSessionView.h"
#include "sources/view/SourceDetailView.h"
#include "sources/view/WorkspaceSourcePreview.h"
#include "canvas/view/panels/CanvasSourceCompanion.h"
#include "sources/view/WorkspaceSourceDetailPresenter.h"
#include "ui-kit/OpenTovanSettingsAction.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/NotebookCanvasView.h"
#include "sources/view/list/WorkspaceSourcesTable.h"
#include "sources/view/list/WorkspaceSourcesView.h"
#include "sources/view/PDFSourceReader.h"
#include "sources/view/TovanPDFView.h"
#include "sources/view/reader/SourceFileSwitcher.h"
#include "sources/view/reader/SourceHighlightsPanel.h"
#include "sources/view/reader/SourceQuestionsPanels.h"
#include "sources/view/reader/SourceReaderBar.h"
#include "sources/view/reader/SourceReaderContentArea.h"
#include "sources/view/reader/SourceReaderHeader.h"
#include "sources/view/reader/SourceReaderSidebar.h"
#include "sources/view/reader/SourceReaderView.h"
#include "sources/view/reader/SourceSearchPanel.h"
#include "sources/view/reader/SourceSidebarParts.h"
#include "workspaces/view/WorkspaceContextBar.h"
#include "workspaces/view/WorkspaceExperienceView.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>

using namespace tovan;
using namespace tovan::journey;

namespace journeyschemes {

const QString kArea = QStringLiteral("schemes");

// Switches to the other scheme and back as the learner does, and tells what did not follow.
QStringList flipBothWays(Journey& j, const QString& where)
{
    // Must be called in light: dark comes first so that the first switch is a real one, and light
    // comes last so that the next call starts as this one did. Called in dark, the first wait
    // would pass at once and the search would be for light colours on a screen that had never
    // shown them.
    QStringList left;
    for (const ColorScheme to : {ColorScheme::dark, ColorScheme::light}) {
        const ColorScheme from = to == ColorScheme::dark ? ColorScheme::light : ColorScheme::dark;
        TovanAppearanceSetting::shared().setRawValue(to == ColorScheme::dark ? QStringLiteral("dark")
                                                                             : QStringLiteral("light"));
        // The setting is written first and the palette polled until it agrees, since the inks mean
        // nothing before the palette has changed. If it never does, this one line is returned in
        // place of a list of inks.
        if (!QTest::qWaitFor([to] { return TovanPalette::currentScheme() == to; }, journeyPatience))
            return {where + QStringLiteral(": the scheme did not change")};
        // Layout work set off by the switch is finished before the window's colours are read.
        Journey::settleLayout();
        // Looks for inks of the old scheme in the whole main window, not just in the part the step
        // is about. A leftover on the way to dark at the Sources table reads "Sources (to dark): "
        // and then the ink.
        for (const QString& ink : staleInks(j.app->window(), from, to))
            left << QStringLiteral("%1 (to %2): %3").arg(where, to == ColorScheme::dark ? "dark" : "light", ink);
    }
    return left;
}

// What the step is about is on screen as it switches: a flip over hidden parts proves nothing.
QStringList unshown(const QList<std::pair<const char*, const QWidget*>>& parts)
{
    // A null widget counts as missing, so callers can pass the result of a lookup straight in
    // without checking it. isVisible also needs each parent to be shown, so a part inside a hidden
    // panel is reported too.
    QStringList missing;
    for (const auto& [what, widget] : parts)
        if (!widget || !widget->isVisible())
            missing << QString::fromLatin1(what);
    return missing;
}

// The companion's reader of `source`, once loaded.
SourceReaderView* shownReader(NotebookCanvasView* canvas, const QUuid& source)
{
    // Gives null while the companion is absent, hidden or still on another source, so it can be
    // polled until the right one is there.
    CanvasSourceCompanion* companion = canvas->shownSourceCompanion();
    if (!companion || !companion->isVisible() || companion->inputs().sourceID != source)
        return nullptr;
    // The reader can be there before its source is: only the loaded face counts, and until then
    // the answer is null.
    auto* view = companion->findChild<SourceReaderView*>();
    return view && view->isVisible() && view->face() == SourceReaderView::Face::loaded ? view : nullptr;
}

// The reader's study tools in each tab and its file switcher, each switched both ways: their
// headers, counts, hints and symbols follow the scheme.
QStringList readerStudyTools(Journey& j, NotebookCanvasView* canvas)
{
    QStringList left;
    // A wait that ends without what it waited for is told with the rest.
    const auto waitFor = [&left](const char* what, const auto& ready) {
        // A wait that runs out adds a line and lets the walk go on, so one missing panel does not
        // hide the state of the others. Code after a wait therefore cannot assume that what it
        // waited for is there.
        if (!QTest::qWaitFor(ready, journeyPatience))
            left << QStringLiteral("%1: never came").arg(QLatin1String(what));
    };
    const QUuid primer = seeded(QStringLiteral("source:primer"));
    // Picks the source the companion shows; shownReader compares the companion's source with this
    // same id.
    canvas->model().setSelectedCompanionSourceID(primer);
    SourceReaderView* reader = nullptr;
    PDFSourceReader* pdf = nullptr;
    // Each poll looks up both pointers afresh, so on success they belong to the reader now on
    // screen. The count of 3 is reached only once the PDF itself has loaded, which may be later
    // than the reader's face. Without the reader none of the steps below can run, so this returns
    // at once rather than noting the failure and going on.
    if (!QTest::qWaitFor([&] {
            return (reader = shownReader(canvas, primer)) && (pdf = reader->contentArea()->pdfReader())
                   && pdf->pdfView()->pageCount() == 3;
        }, journeyPatience))
        return {QStringLiteral("Reader: the primer did not open")};
    auto* sidebar = qobject_cast<SourceReaderSidebar*>(reader->sidebar());
    if (!sidebar)
        return {QStringLiteral("Reader: no study tools")};
    // A tab already open would close at a click.
    const auto open = [&](SourceReaderSidebarMode mode) {
        if (reader->model().activeSidebar() != mode)
            QTest::mouseClick(reader->readerBar()->tab(mode), Qt::LeftButton);
    };
    // Missing parts are reported first and the switch is made all the same, so one call can add
    // both a "not on screen" line and lines for leftover colours.
    const auto step = [&](const QString& where, const QList<std::pair<const char*, const QWidget*>>& parts) {
        const QStringList missing = unshown(parts);
        if (!missing.isEmpty())
            left << QStringLiteral("%1: not on screen: %2").arg(where, missing.join(QStringLiteral(", ")));
        left += flipBothWays(j, where);
    };

    // Search: the count line over the results and the field's symbol.
    open(SourceReaderSidebarMode::search);
    SourceSearchPanel* search = sidebar->searchPanel();
    search->field()->setFocus();
    QTest::keyClicks(search->field(), QStringLiteral("cell"));
    // Visible alone is not enough: an empty line would be on screen with no text to take the new
    // colour.
    waitFor("the search count", [&] { return search->countLine()->isVisible() && !search->countLine()->text().isEmpty(); });
    // The symbol is found by its object name. Should no such label exist, the null goes to unshown
    // and comes back as "not on screen".
    step(QStringLiteral("Reader search"), {{"the count line", search->countLine()},
                                           {"the field's symbol", search->findChild<QLabel*>(QStringLiteral("searchSymbol"))}});
    shotEverywhere(j, QStringLiteral("reader-search"));

    // Highlights: the header, and the hint under the last card.
    open(SourceReaderSidebarMode::annotations);
    SourceHighlightsPanel* highlights = sidebar->highlightsPanel();
    waitFor("the highlights header", [&] { return !highlights->headerText().isEmpty(); });
    SidebarLazyColumn* column = highlights->list()->column();
    // The column may have no row for the footer yet, so it is brought to the middle first and the
    // wait then asks for both the row and its visibility.
    column->centreOn(QStringLiteral("footer"), 0);
    waitFor("the highlights hint", [&] { return column->row(QStringLiteral("footer")) && column->row(QStringLiteral("footer"))->isVisible(); });
    // Rows are looked up again after the scroll. The header and the footer must both exist at this
    // moment, or the absent one is named in the list.
    step(QStringLiteral("Reader highlights"),
         {{"the header", column->row(QStringLiteral("header"))},
          {"the hint", footerHintLabel(column->row(QStringLiteral("footer")))},
          {"the hint's symbol", column->row(QStringLiteral("footer")) ? column->row(QStringLiteral("footer"))->findChild<QLabel*>(QStringLiteral("hintSymbol")) : nullptr}});
    shotEverywhere(j, QStringLiteral("reader-highlights"));

    // Questions and citations: their headers, and the citations' hint.
    for (const SourceReaderSidebarMode mode : {SourceReaderSidebarMode::questions, SourceReaderSidebarMode::citations}) {
        open(mode);
        // Questions and citations are two panels of the same class, so one loop body serves both.
        SourceQuestionsPanel* panel = mode == SourceReaderSidebarMode::questions ? sidebar->questionsPanel() : sidebar->citationsPanel();
        waitFor("the panel header", [&] { return !panel->headerText().isEmpty(); });
        SidebarLazyColumn* rows = panel->list()->column();
        QList<std::pair<const char*, const QWidget*>> parts{{"the header", rows->row(QStringLiteral("header"))}};
        // Only the citations have their hint checked; it needs the same scroll and wait as the
        // footer of the highlights.
        if (mode == SourceReaderSidebarMode::citations) {
            rows->centreOn(QStringLiteral("hint"), 0);
            waitFor("the citations hint", [&] { return rows->row(QStringLiteral("hint")) != nullptr; });
            parts.append({"the hint", footerHintLabel(rows->row(QStringLiteral("hint")))});
        }
        step(mode == SourceReaderSidebarMode::questions ? QStringLiteral("Reader questions") : QStringLiteral("Reader citations"), parts);
    }
    // Taken after the loop, so it shows the citations, the last tab opened.
    shotEverywhere(j, QStringLiteral("reader-citations"));

    // The file switcher's section headers.
    QTest::mouseClick(reader->header()->switchButton(), Qt::LeftButton);
    // The switcher is null until it is first opened, so it is asked for again at each poll.
    waitFor("the file switcher", [&] { return reader->fileSwitcher() && reader->fileSwitcher()->isVisible(); });
    QList<std::pair<const char*, const QWidget*>> headers;
    // If the switcher never came, the list stays empty and the count below reports 0 section
    // headers.
    if (reader->fileSwitcher())
        for (const QLabel* label : reader->fileSwitcher()->panel()->findChildren<QLabel*>())
            // A list made again hides the old rows until they go.
            if (label->property("tovanFilesSection").toBool() && label->isVisible())
                headers.append({"a section header", label});
    // At least two sections are expected. With a single header found, the line reads "File
    // switcher: 1 section headers", and the switch is still made with what there is.
    if (headers.size() < 2)
        left << QStringLiteral("File switcher: %1 section headers").arg(headers.size());
    step(QStringLiteral("File switcher"), headers);
    // A QVERIFY inside the callback leaves only the callback, but it still marks the test as
    // failed.
    shotEverywhere(j, QStringLiteral("reader-switcher"), [&] { QVERIFY(reader->fileSwitcher()->isVisible()); });
    // The button that opened the switcher also closes it. It has to be gone or hidden before the
    // caller goes on to another canvas mode.
    QTest::mouseClick(reader->header()->switchButton(), Qt::LeftButton);
    waitFor("the file switcher closed", [&] { return !reader->fileSwitcher() || !reader->fileSwitcher()->isVisible(); });
    return left;
}

} // namespace journeyschemes

// QtTest calls init before each test slot and cleanup after it, also when the slot has failed, so
// the override on the shared motion preference does not outlast the test.
class JourneySchemesTest : public QObject {
    Q_OBJECT
private slots:
    void init() { TovanMotionPreference::shared().setOverride(true); }
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    // Every screen follows a change of scheme at once: nothing keeps a colour of the old scheme,
    // on Home, in each section of a workspace (the Sources table first), on a canvas, in the
    // reader's study tools and file switcher, over a quiz item's error and a mind map's.
    void everyScreenFollowsASchemeChange()
    {
        using namespace journeyschemes;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("main")));
        // Read before the first change below, so that the guard puts back the value found here and
        // not one the test wrote.
        const QString appearance = TovanAppearanceSetting::shared().rawValue();
        // The setting is shared by the whole process and a failing QVERIFY returns from the middle
        // of the test, so the value goes back through a scope guard. Declared after the journey,
        // the guard runs before the journey is taken down.
        const auto restore = qScopeGuard([appearance] { TovanAppearanceSetting::shared().setRawValue(appearance); });
        // flipBothWays relies on starting in light, whatever the setting was before.
        TovanAppearanceSetting::shared().setRawValue(QStringLiteral("light"));
        j.app->window()->resize(980, 680);
        QStringList left = flipBothWays(j, QStringLiteral("Home"));
        // The activity calendar's month labels, at every size in both schemes.
        HomeDashboardView* home = j.waitForScreen<HomeDashboardView>(
            [](HomeDashboardView* v) { return v->shownState() == QLatin1String("loaded"); });
        QVERIFY(home);
        ActivityGrid* grid = home->findChild<ActivityGrid*>();
        QVERIFY(grid);
        // The callback scrolls the calendar into view and checks that no month label runs into the
        // next. With a label at x 40 that is 22 wide, the next may start at 62 but not at 61. The
        // loop starts at 1 because the first label has none before it.
        shotEverywhere(j, QStringLiteral("home-calendar"), [&] {
            home->scrollArea()->ensureWidgetVisible(grid);
            const auto shown = grid->shownMonthMarkers();
            QVERIFY(!shown.isEmpty());
            const QFontMetricsF fm(grid->font());
            for (int i = 1; i < shown.size(); ++i)
                QVERIFY(shown[i].x >= shown[i - 1].x + fm.horizontalAdvance(shown[i - 1].label));
        });

        // The command search with its results, and settings, each over Home.
        QTest::keyClick(j.app->window(), Qt::Key_K, Qt::ControlModifier);
        QTRY_VERIFY(j.workspaces()->searchDialog());
        CommandSearchDialog* search = j.workspaces()->searchDialog();
        QTest::keyClicks(search->queryField(), QStringLiteral("mitochondrion"));
        // The search must have brought rows before the switch, or only an empty dialog would be
        // checked.
        QTRY_VERIFY_WITH_TIMEOUT(!search->rows().isEmpty(), journeyPatience);
        left += flipBothWays(j, QStringLiteral("Command search"));
        QTest::keyClick(search->queryField(), Qt::Key_Escape);
        // A closed dialog may be deleted or merely hidden; either will do.
        QTRY_VERIFY(!j.workspaces()->searchDialog() || !j.workspaces()->searchDialog()->isVisible());
        QVERIFY(openTovanSettings::perform(j.workspaces()));
        QTRY_VERIFY(j.workspaces()->settingsDialog() && j.workspaces()->settingsDialog()->view()->isVisible());
        for (const TovanSettingsSection section : {TovanSettingsSection::account, TovanSettingsSection::usage,
                                                   TovanSettingsSection::data, TovanSettingsSection::about}) {
            QTest::mouseClick(j.workspaces()->settingsDialog()->view()->sidebar()->row(section), Qt::LeftButton);
            QTest::qWait(800); // what the section loads
            left += flipBothWays(j, QStringLiteral("Settings %1").arg(int(section)));
        }
        QTest::keyClick(j.workspaces()->settingsDialog(), Qt::Key_Escape);
        QTRY_VERIFY(!j.workspaces()->settingsDialog() || !j.workspaces()->settingsDialog()->isVisible());
        // The content behind settings is blurred while they are open. Waiting for that to end
        // keeps it out of the next screen's check.
        QTRY_VERIFY(!j.workspaces()->isContentBlurred());

        // The workspace directory's table.
        j.workspaces()->navigator()->navigate(HomeDestination::workspaces());
        WorkspaceDirectoryView* directory = j.waitForScreen<WorkspaceDirectoryView>();
        QVERIFY(directory);
        QTRY_VERIFY_WITH_TIMEOUT(!directory->rows().isEmpty(), journeyPatience);
        left += flipBothWays(j, QStringLiteral("Directory"));

        // Both export sheets.
        for (const QString kind : {QStringLiteral("anki"), QStringLiteral("study-guide")}) {
            j.openLink(QStringLiteral("tovan://export/%1?kind=%2").arg(uuid::lower(seeded(kJourneyWorkspace)), kind));
            // The sheet is a window of its own, so it is looked up among the top-level windows,
            // and again at each use rather than kept in a pointer that closing it could leave
            // dangling.
            QTRY_VERIFY_WITH_TIMEOUT(journeyShownTopLevel<ExportSheet>(), journeyPatience);
            QTest::qWait(1000);
            left += flipBothWays(j, QStringLiteral("Export sheet ") + kind);
            journeyShownTopLevel<ExportSheet>()->close();
            // The first sheet must be gone before the second link is opened; otherwise the wait
            // above would find the old sheet and check it twice.
            QTRY_VERIFY_WITH_TIMEOUT(!journeyShownTopLevel<ExportSheet>(), journeyPatience);
        }

        j.openLink(QStringLiteral("tovan://workspace/%1?section=Sources").arg(uuid::lower(seeded(kJourneyWorkspace))));
        // The cast fails while another section is the content, so the wait ends only with the
        // Sources list loaded and at least one row in its table.
        WorkspaceExperienceView* screen = j.waitForScreen<WorkspaceExperienceView>([](WorkspaceExperienceView* v) {
            auto* sources = qobject_cast<WorkspaceSourcesView*>(v->content());
            return sources && sources->face() == WorkspaceSourcesView::Face::loadedList && sources->table()
                   && !sources->table()->rows().isEmpty();
        });
        QVERIFY(screen);
        QVERIFY(j.routeSettled());
        left += flipBothWays(j, QStringLiteral("Sources"));
        shotEverywhere(j, QStringLiteral("sources"));
        // A source's detail, then back to the table.
        {
            auto* sources = qobject_cast<WorkspaceSourcesView*>(screen->content());
            WorkspaceSourceRow* row = sources->table()->rows().first();
            QTest::mouseClick(row->openButton(), Qt::LeftButton, {}, QPoint(60, row->openButton()->height() / 2));
            QTRY_VERIFY_WITH_TIMEOUT(sources->presenter()->detailView()
                                         && sources->presenter()->detailView()->face() == SourceDetailView::Face::loaded,
                                     journeyPatience);
            left += flipBothWays(j, QStringLiteral("Source detail"));
            SourceDetailView* detail = sources->presenter()->detailView();
            // The preview is checked only if this source offers a visible read button. Without one
            // the step is left out and nothing is reported.
            if (auto* read = detail->findChild<QPushButton*>(QStringLiteral("readSourceButton")); read && read->isVisible()) {
                QTest::mouseClick(read, Qt::LeftButton);
                QTRY_VERIFY(detail->preview() && detail->preview()->isVisible());
                QTest::qWait(1500); // its first page
                left += flipBothWays(j, QStringLiteral("Source preview"));
                detail->preview()->close();
                // Waits until the detail has let go of its preview, so that the detail is not
                // dismissed from under an open one.
                QTRY_VERIFY(!detail->preview());
            }
            sources->presenter()->setPresentedSourceID(std::nullopt);
        }
        // Sources is not in this list because it was switched above, on arrival.
        for (const WorkspaceSection section : {WorkspaceSection::overview, WorkspaceSection::notes,
                                               WorkspaceSection::review, WorkspaceSection::quizzes,
                                               WorkspaceSection::media}) {
            // A section without a tab in the context bar is passed over and is no failure.
            QAbstractButton* tab = screen->contextBar()->tabButton(section);
            if (!tab)
                continue;
            QTest::mouseClick(tab, Qt::LeftButton);
            QTest::qWait(1500); // the section's first load; what it shows then is switched
            Journey::settleLayout();
            // A tab without text is named by its section's number, so that the line still tells
            // which one it was.
            left += flipBothWays(j, tab->text().isEmpty() ? QString::number(int(section)) : tab->text());
        }

        // A quiz under way, from the Quizzes section.
        QTest::mouseClick(screen->contextBar()->tabButton(WorkspaceSection::quizzes), Qt::LeftButton);
        const QUuid quizID(QStringLiteral("5eed0006-0000-4000-8000-000000000001")); // the seeded quiz
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<WorkspaceQuizzesView*>(screen->content())
                                     && qobject_cast<WorkspaceQuizzesView*>(screen->content())->panel()->row(quizID),
                                 journeyPatience);
        {
            auto* quizzes = qobject_cast<WorkspaceQuizzesView*>(screen->content());
            // The click goes to the list, not the row, so the point is worked out in the list's
            // coordinates: for a row at (0, 120) that is 64 high, it lands at (60, 152).
            QTest::mouseClick(quizzes->panel()->list(), Qt::LeftButton, {},
                              quizzes->panel()->rowGeometry(quizID).topLeft()
                                  + QPoint(60, quizzes->panel()->row(quizID)->height() / 2));
            // The rows laid out before the pointer goes to one: a click on a row not placed yet is lost.
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QuizSessionView*>(screen->content())
                                         && qobject_cast<QuizSessionView*>(screen->content())->itemCard()->choiceRows().size() == 4
                                         && qobject_cast<QuizSessionView*>(screen->content())->itemCard()->choiceRows().at(0)->isVisible()
                                         && !qobject_cast<QuizSessionView*>(screen->content())->itemCard()->choiceRows().at(0)->size().isEmpty(),
                                     journeyPatience);
            auto* quiz = qobject_cast<QuizSessionView*>(screen->content());
            Journey::settleLayout();
            QTest::mouseClick(quiz->itemCard()->choiceRows().at(0), Qt::LeftButton);
            QTRY_VERIFY(quiz->checkButton()->isEnabled());
            // The service fails the first check: the item's error line, with its symbol.
            QVERIFY(j.server.failNext(QStringLiteral("POST /v1/quizzes/{id}/responses"), {.status = 500}));
            QTest::mouseClick(quiz->checkButton(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(quiz->itemCard()->errorLabel(), journeyPatience);
            QLabel* errorSymbol = nullptr;
            // The error line holds more than one kind of label; the symbol is the one that carries
            // a picture instead of text.
            for (QLabel* label : quiz->itemCard()->errorLabel()->findChildren<QLabel*>())
                if (!label->pixmap().isNull())
                    errorSymbol = label;
            QVERIFY(errorSymbol && errorSymbol->isVisible());
            left += flipBothWays(j, QStringLiteral("Quiz item error"));
            shotEverywhere(j, QStringLiteral("quiz-item-error"), [&] { QVERIFY(quiz->itemCard()->errorLabel()); });
            // The chosen answer still stands after the failure, so the same button sends it again.
            QTest::mouseClick(quiz->checkButton(), Qt::LeftButton);
            QTest::qWait(1500); // its verdict
            left += flipBothWays(j, QStringLiteral("Quiz"));
        }

        j.openLink(notebookLink());
        QVERIFY(j.waitForScreen<NotebookCanvasView>(
            [](NotebookCanvasView* canvas) { return canvas->content() == NotebookCanvasView::Content::loaded; }));
        left += flipBothWays(j, QStringLiteral("Canvas"));
        auto* canvas = j.waitForScreen<NotebookCanvasView>(
            [](NotebookCanvasView* v) { return v->content() == NotebookCanvasView::Content::loaded; });
        QVERIFY(canvas);
        // The mode menu is on screen only while the switcher is expanded; it is collapsed again so
        // that it does not cover the later steps.
        canvas->setCompactSwitcherExpanded(true);
        shotEverywhere(j, QStringLiteral("canvas-modes-open"), [&] { QVERIFY(canvas->composerModeControl()->menu()->isVisible()); });
        canvas->setCompactSwitcherExpanded(false);
        canvas->selectWorkspaceMode(CanvasWorkspaceMode::notes);
        shotEverywhere(j, QStringLiteral("canvas-notes-mode"));
        // The source beside the canvas, then the mind map.
        canvas->selectWorkspaceMode(CanvasWorkspaceMode::sources);
        QTRY_VERIFY_WITH_TIMEOUT(canvas->shownSourceCompanion() && canvas->shownSourceCompanion()->isVisible(), journeyPatience);
        QTest::qWait(1500);
        left += flipBothWays(j, QStringLiteral("Canvas with its source"));
        // Must come while the canvas is in its sources mode: shownReader finds nothing when the
        // companion is hidden.
        left += readerStudyTools(j, canvas);
        canvas->selectWorkspaceMode(CanvasWorkspaceMode::mindMap);
        // The map's screen can be up before its content, so the wait also asks for at least one
        // topic.
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<FirstPrinciplesMindMapScreen*>(canvas->mindMapOverlay())
                                     && !qobject_cast<FirstPrinciplesMindMapScreen*>(canvas->mindMapOverlay())->model().topics().isEmpty(),
                                 journeyPatience);
        left += flipBothWays(j, QStringLiteral("Mind map"));
        {
            // A refresh the service refuses: the banner over the concepts, with its dismiss symbol.
            auto* map = qobject_cast<FirstPrinciplesMindMapScreen*>(canvas->mindMapOverlay());
            // The order counts here: the server refuses before the retry is sent and answers again
            // only once the banner is up. Turned back sooner, the retry could succeed and no
            // banner would come. The setting is for the whole server, so the later steps need it
            // restored.
            j.server.setReachability(standin::StandinServer::Reachability::refusing);
            map->retry();
            QTRY_VERIFY_WITH_TIMEOUT(map->errorBanner()->isVisible(), journeyPatience);
            j.server.setReachability(standin::StandinServer::Reachability::answering);
            QVERIFY(map->errorBanner()->dismissButton()->isVisible());
            left += flipBothWays(j, QStringLiteral("Mind map error"));
            shotEverywhere(j, QStringLiteral("mindmap-error"), [&] { QVERIFY(map->errorBanner()->isVisible()); });
            QTest::mouseClick(map->errorBanner()->dismissButton(), Qt::LeftButton);
            QTRY_VERIFY(!map->errorBanner()->isVisible());
        }
        canvas->selectWorkspaceMode(CanvasWorkspaceMode::mindMap);
        canvas->setSourceUploadPresented(true);
        QTRY_VERIFY(canvas->sourceUploadSheet() && canvas->sourceUploadSheet()->isVisible());
        left += flipBothWays(j, QStringLiteral("Add sources"));
        canvas->setSourceUploadPresented(false);

        // A review session.
        WorkspaceExperienceView* review = journeyOpenReviewSection(j);
        QVERIFY(review);
        auto* tab = qobject_cast<WorkspaceReviewView*>(review->content());
        QTest::mouseClick(tab->studyPanel()->startButton(), Qt::LeftButton);
        // Starting replaces the section's content with the session, so the content is asked for
        // again below and the old view is not used any more.
        QTRY_VERIFY(qobject_cast<WorkspaceReviewSessionView*>(review->content()));
        QTest::keyClick(review->content(), Qt::Key_Space);
        left += flipBothWays(j, QStringLiteral("Review session"));
        // Each on a line of its own: the failure's message is cut at a thousand characters.
        for (const QString& stale : std::as_const(left))
            qWarning("%s", qPrintable(stale));
        // The one place where leftover colours decide the result: a single line from any step
        // fails the test.
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u'\n')));
    }
};

// Registers the class with the test runner. As the class is declared in a .cpp file, its moc
// output has to be included at the end, after the declaration.
TOVAN_TEST(JourneySchemesTest)

#include "tst_JourneySchemes.moc"
