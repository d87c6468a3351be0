/*
 * Checks the notes screen of a workspace from a failed start to a focused block. A shared source
 * makes the first notebook fetch fail; the test then switches it to succeed, presses Retry, and
 * the notes repository supplies one section whose ids match the route's block.
 */
#include "TestRegistry.h"

#include "app/destinations/WorkspaceNotesDestination.h"
#include "backend/RailwayClientError.h"
#include "backend/repositories/WorkspaceNotesRepository.h"
#include "foundation/UuidText.h"
#include "notes/model/WorkspaceNotesModel.h"
#include "notes/view/WorkspaceNotesView.h"
#include "ui-kit/ContentUnavailableView.h"

#include <QPushButton>
#include <QTest>

namespace workspacenotesdestinationtest {
using namespace tovan;

const QUuid kNotesWorkspace = *uuid::parse(QStringLiteral("AAAAAAAA-0000-4000-8000-0000000000A1"));
const QUuid kNotesNotebook = *uuid::parse(QStringLiteral("CCCCCCCC-0000-4000-8000-0000000000C1"));
const QUuid kNotesBlock = *uuid::parse(QStringLiteral("BBBBBBBB-0000-4000-8000-0000000000B1"));

// Ignores the canvases it is asked about and always gives one record with one section, so the
// result depends only on the notebooks having loaded.
class OneSectionRepository final : public WorkspaceNotesRepository {
public:
    QCoro::Task<QList<WorkspaceLearningRecord>> fetchLearningRecords(QUuid, QList<WorkspaceNotesCanvas>,
                                                                     std::stop_token) const override
    {
        WorkspaceLearningRecord record;
        record.canvasID = kNotesNotebook;
        NoteBlock block;
        block.id = kNotesBlock;
        // The block, its record and the notebook share one canvas id, which lets focusing the
        // block select that notebook.
        block.canvasID = kNotesNotebook;
        block.kind = NoteBlockKind::section;
        block.title = QStringLiteral("Mitochondria");
        record.blocks = {block};
        co_return QList<WorkspaceLearningRecord>{record};
    }
};

struct NotebookSource {
    int calls = 0;
    bool failing = true;
};

// Takes the shared pointer by value, so the coroutine's own copy keeps the source alive until it
// ends.
QCoro::Task<QList<WorkspaceNotebook>> notebooksFrom(std::shared_ptr<NotebookSource> source, QUuid workspaceID)
{
    // Counted before the throw, so failed fetches are included.
    ++source->calls;
    if (source->failing)
        throw RailwayClientError::server(QStringLiteral("down"), QStringLiteral("Down"), true);
    WorkspaceNotebook notebook;
    notebook.id = kNotesNotebook;
    notebook.workspaceID = workspaceID;
    notebook.title = QStringLiteral("Cells");
    co_return QList<WorkspaceNotebook>{notebook};
}

} // namespace workspacenotesdestinationtest

class WorkspaceNotesDestinationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The notebooks come from the projection; a failure there offers Retry, and the route's block
    // is focused once the notes come.
    void notebooksThenNotesFocusedOnTheRouteBlock()
    {
        using namespace workspacenotesdestinationtest;
        auto source = std::make_shared<NotebookSource>();
        int ready = 0;
        WorkspaceNotesScreen::Setup setup;
        setup.workspaceID = kNotesWorkspace;
        setup.workspaceName = QStringLiteral("Cell Biology");
        setup.initialBlockID = kNotesBlock;
        setup.services.notesRepository = std::make_shared<OneSectionRepository>();
        setup.services.fetchNotebooks = [source](QUuid id, std::stop_token) { return notebooksFrom(source, id); };
        setup.onReady = [&ready] { ++ready; };
        WorkspaceNotesScreen screen(std::move(setup));
        screen.resize(900, 700);
        screen.show();
        QTRY_VERIFY(screen.failureView());
        // Ready is reported even though the load failed, and the retry must not report it again.
        QCOMPARE(ready, 1);
        QVERIFY(!screen.notesView());
        // The source is shared with the fetch function, so the next call sees the change.
        source->failing = false;
        screen.failureView()->actionButton()->click();
        // The view is tested for null first, because it does not exist until the notebooks arrive.
        QTRY_VERIFY(screen.notesView() && screen.notesView()->content() == WorkspaceNotesView::Content::loaded);
        QCOMPARE(source->calls, 2);
        QCOMPARE(ready, 1);
        QCOMPARE(screen.model()->focusedBlockID(), std::optional(kNotesBlock));
        // Nothing here selects a notebook; the selection follows from the focused block.
        QCOMPARE(screen.model()->selectedCanvasID(), std::optional(kNotesNotebook));
    }
};

TOVAN_TEST(WorkspaceNotesDestinationTest)
#include "tst_WorkspaceNotesDestination.moc"
