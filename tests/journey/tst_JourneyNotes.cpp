#include "JourneyRig.h"

#include "workspaces/view/WorkspaceExperienceView.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/NotebookCanvasView.h"
#include "notes/model/WorkspaceNotesModel.h"
#include "notes/view/NoteDisclosureRow.h"
#include "notes/view/NotesDocumentView.h"
#include "notes/view/NotesToolbarButton.h"
#include "notes/view/WorkspaceNotesView.h"
#include "ui-kit/NoteDisclosureHeader.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/NotebookFilterMenuButton.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QRegularExpression>

using namespace tovan;
using namespace tovan::journey;

namespace journeynotes {

const QString kArea = QStringLiteral("notes");
// Seeded note blocks (tools/standin/seed/README.md): a question block two levels deep, and the
// top-level section above it.
const QUuid kATPQuestionBlock = QUuid(QStringLiteral("5eed000f-0000-4000-8000-000000000006"));
const QUuid kMitochondriaSection = QUuid(QStringLiteral("5eed000f-0000-4000-8000-000000000003"));
// The section between the other two. The path from Mitochondria through this one to the question
// gives the question's row depth 2, counting the top level as 0.
const QUuid kMakingATPSection = QUuid(QStringLiteral("5eed000f-0000-4000-8000-000000000005"));

QString noteLink(const QUuid& block)
{
    // The block says what to focus and the notebook which filter to set; the first test checks
    // both in the model. The three values are filled in by a single arg() call, so none of them is
    // searched for place markers itself.
    return QStringLiteral("tovan://note/%1?workspace=%2&notebook=%3")
        .arg(uuid::lower(block), uuid::lower(seeded(kJourneyWorkspace)), uuid::lower(seeded(kJourneyNotebook)));
}

// The Notes section of the workspace screen, once the workspace has loaded.
WorkspaceNotesView* notesOf(WorkspaceExperienceView* screen)
{
    // Searches the whole widget tree below the screen and gives null while the section is not
    // there, so the waits test the result before asking for its content.
    return screen ? screen->findChild<WorkspaceNotesView*>() : nullptr;
}

} // namespace journeynotes

class JourneyNotesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { TovanMotionPreference::shared().setOverride(true); }
    // Also runs after a failed test, so the override does not reach the next one.
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    // A note route link → the Notes section focused on that block → the filter → expand all → an
    // evidence button opens its question on the canvas.
    void noteLinkToTheCanvasQuestion()
    {
        using namespace journeynotes;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("note-link")));
        j.app->window()->resize(1600, 1000);

        j.openLink(noteLink(kATPQuestionBlock));
        WorkspaceExperienceView* screen = j.waitForScreen<WorkspaceExperienceView>([](WorkspaceExperienceView* s) {
            return notesOf(s) && notesOf(s)->content() == WorkspaceNotesView::Content::loaded;
        });
        QVERIFY(screen);
        WorkspaceNotesView* notes = notesOf(screen);
        // A reference to the model behind the view, used for as long as the Notes section is open.
        WorkspaceNotesModel& model = notes->model();
        QCOMPARE(model.focusedBlockID(), std::optional(kATPQuestionBlock));
        QCOMPARE(model.selectedCanvasID(), std::optional(seeded(kJourneyNotebook)));
        // The block and its ancestors are open, the block outlined and scrolled into view.
        for (const QUuid& open : {kMitochondriaSection, kMakingATPSection, kATPQuestionBlock})
            QVERIFY(model.isExpanded(open));
        NoteDisclosureRow* focused = notes->document()->rowFor(kATPQuestionBlock);
        QVERIFY(focused);
        QCOMPARE(focused->depth(), 2);
        QVERIFY(focused->header()->isHighlighted());
        // The macro evaluates its whole expression on each try, so the lambda measures the header
        // anew while the scrolling goes on. The header is mapped into the viewport's coordinates
        // and must fit entirely; a header cut off at the edge does not pass.
        QTRY_VERIFY([&] {
            const QWidget* viewport = notes->scrollArea()->viewport();
            const QRect header(focused->header()->mapTo(viewport, QPoint(0, 0)), focused->header()->size());
            return viewport->rect().contains(header);
        }());
        // The screen ends the route capsule itself, well before its safety time-out.
        QVERIFY(j.routeSettled());
        j.shot(QStringLiteral("focused-note"));

        // All notebooks: both records' rows, the focus cleared.
        notes->filter()->configuration().select(std::nullopt);
        // The filter's callback was called directly, without opening its menu, and the model has
        // already changed when it returns.
        QCOMPARE(model.selectedCanvasID(), std::nullopt);
        QCOMPARE(model.focusedBlockID(), std::nullopt);
        QVERIFY(notes->document()->topLevelCount() >= 3);
        j.shot(QStringLiteral("all-notebooks"));

        // Collapse all, then expand all: every section and question of both notebooks opens.
        QCOMPARE(notes->expandAllButton()->text(), QStringLiteral("Collapse all"));
        // The label names what the next click will do. Blocks are still open from the link, so it
        // reads "Collapse all"; once none is open the same button offers "Expand all".
        QTest::mouseClick(notes->expandAllButton(), Qt::LeftButton);
        QVERIFY(model.expandedBlockIDs().isEmpty());
        QCOMPARE(notes->expandAllButton()->text(), QStringLiteral("Expand all"));
        QTest::mouseClick(notes->expandAllButton(), Qt::LeftButton);
        QVERIFY(model.isExpanded(kATPQuestionBlock));
        // Looked up again rather than reusing the earlier row, which may have been replaced by the
        // change of filter or the collapsing.
        NoteDisclosureRow* atp = notes->document()->rowFor(kATPQuestionBlock);
        QVERIFY(atp && atp->evidence());
        QCOMPARE(atp->evidence()->buttons().size(), 1);
        // The margin of 120 pixels above and below brings some of the surrounding note into view
        // with the evidence buttons.
        notes->scrollArea()->ensureWidgetVisible(atp->evidence(), 0, 120);
        j.shot(QStringLiteral("expanded"));

        // The evidence question opens its notebook's canvas on that question.
        NoteEvidenceButton* evidence = atp->evidence()->buttons().first();
        // Copied before the click, because the click leaves the Notes section and the button may
        // not outlive it.
        const QUuid question = evidence->question().id;
        QCOMPARE(question, seeded(QStringLiteral("question:Energy in the Cell:How does the cell make ATP from glucose?")));
        QTest::mouseClick(evidence, Qt::LeftButton);
        NotebookCanvasView* canvas = j.waitForScreen<NotebookCanvasView>(
            [](NotebookCanvasView* c) { return c->content() == NotebookCanvasView::Content::loaded; });
        QVERIFY(canvas);
        const WorkspaceListNavigator* navigator = j.workspaces()->navigator();
        // as() gives null when the destination is of another kind, so the check below also proves
        // that a question was opened and not merely a notebook.
        const auto* opened = navigator->current().destination->as<HomeDestination::Question>();
        QVERIFY(opened);
        QCOMPARE(opened->notebookID, seeded(kJourneyNotebook));
        QCOMPARE(opened->questionID, question);
        // The navigator already names the question, but the canvas may select it later, hence the
        // wait.
        QTRY_COMPARE(canvas->model().selectedQuestionID(), std::optional(question));
        QVERIFY(j.routeSettled());
        j.shot(QStringLiteral("canvas-question"));
    }

    // A refused reply shows the failed screen; Retry loads the notes.
    void refusedReplyThenRetry()
    {
        using namespace journeynotes;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("retry")));
        // Set before the link is opened, so that the first read of the learning records meets the
        // 503.
        j.server.failNext(QStringLiteral("GET /v1/workspaces/{id}/learning-records"), {.status = 503});
        // Must be registered before the message is logged. Qt Test also fails the test if the
        // message never comes, so this checks that the failure is reported.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Could not load persisted workspace notes"));
        j.openLink(QStringLiteral("tovan://workspace/%1?section=Notes").arg(uuid::lower(seeded(kJourneyWorkspace))));
        WorkspaceExperienceView* screen = j.waitForScreen<WorkspaceExperienceView>([](WorkspaceExperienceView* s) {
            return notesOf(s) && notesOf(s)->content() == WorkspaceNotesView::Content::failed;
        });
        QVERIFY(screen);
        QVERIFY(j.routeSettled());
        j.shot(QStringLiteral("failed"));
        // The arranged failure was used up by the first read, so this second one gets a real reply
        // and the section goes from failed to loaded.
        QTest::mouseClick(notesOf(screen)->stateView()->actionButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(notesOf(screen)->content(), WorkspaceNotesView::Content::loaded, journeyPatience);
        j.shot(QStringLiteral("loaded"));
    }
};

TOVAN_TEST(JourneyNotesTest)
#include "tst_JourneyNotes.moc"
