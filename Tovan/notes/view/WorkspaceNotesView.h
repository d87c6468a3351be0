#pragma once

#include "contracts/workspaces/WorkspaceNotebook.h"
#include "notes/model/WorkspaceNotesModel.h"
#include "notes/view/NoteEvidenceView.h"

#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

namespace tovan {

class ContentUnavailableView;
class NotebookFilterMenuButton;
class NotesDocumentView;
class NotesOrientationTable;
class NotesToolbarButton;

// The Notes section of a workspace: the caller's header, then a state screen (loading, nothing to
// show, failure with Retry) or the notes: the notebook filter and expand-all button, the
// orientation table and the document. Drives its model: loads when shown and when the set of
// notebook ids changes.
class WorkspaceNotesView : public QWidget {
    Q_OBJECT
public:
    enum class Content { loading, noNotebooks, noOrganizedNotes, failed, loaded };

    WorkspaceNotesView(QWidget* header, WorkspaceNotesModel& model, QList<WorkspaceNotebook> notebooks,
                       OpenNoteQuestion openQuestion, QWidget* parent = nullptr);
    ~WorkspaceNotesView() override;

    // The workspace's notebooks changed: the filter relabels; a new set of ids reloads.
    void setNotebooks(QList<WorkspaceNotebook> notebooks);

    WorkspaceNotesModel& model() const { return m_model; }
    Content content() const { return m_content; }
    QWidget* header() const { return m_header; }
    // The state screen (not while loaded), or the in-layout empty view of a filtered notebook.
    ContentUnavailableView* stateView() const { return m_stateView; }
    NotebookFilterMenuButton* filter() const { return m_filter; }
    NotesToolbarButton* expandAllButton() const { return m_expandAll; }
    NotesOrientationTable* orientationTable() const { return m_table; }
    NotesDocumentView* document() const { return m_document; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QWidget* notesColumn() const { return m_column; }

    // The notes column's side margin and whether the table is compact, by the section's width.
    static int horizontalMargin(int width);
    static bool compactTable(int width) { return width < 700; }

    static const QString loadingLabel;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void showStatePage(Content content, const QString& title, const QString& symbol, const QString& description);
    void buildLoaded();
    void buildNotesContent();
    void refreshExpansion();
    void refreshExpandAllButton();
    void refreshFilter();
    void scheduleFocusScroll();
    void scrollToFocus(quint64 generation, int pass);
    void fillViewport();
    // Rows above the viewport that an expansion change left follow it a few a turn, and at once as
    // they come on screen; the first row on screen keeps its place.
    void refreshRowsAbove();
    void followWaitingRows(int budgetMilliseconds);
    // How far down the scroll content rows are made ahead of the viewport.
    int fillBottom() const;
    static void settleLayouts();
    void selectNotebook(const std::optional<QUuid>& id);
    void retry();
    void toggleAll();
    QList<WorkspaceLearningRecord> visibleRecords() const;

    WorkspaceNotesModel& m_model;
    QList<WorkspaceNotebook> m_notebooks;
    OpenNoteQuestion m_openQuestion;
    QPointer<QWidget> m_header;
    QVBoxLayout* m_outer;
    Content m_content = Content::loading;
    QWidget* m_page = nullptr;
    ContentUnavailableView* m_stateView = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    QVBoxLayout* m_columnLayout = nullptr;
    QWidget* m_notesContent = nullptr;
    NotebookFilterMenuButton* m_filter = nullptr;
    NotesToolbarButton* m_expandAll = nullptr;
    NotesOrientationTable* m_table = nullptr;
    NotesDocumentView* m_document = nullptr;
    QSet<QUuid> m_expandableIDs; // of the visible records, when the button was last drawn
    quint64 m_focusGeneration = 0;
    QVariantAnimation* m_scrollAnimation = nullptr;
    bool m_fillPending = false;
    bool m_rowsAbovePending = false;
    bool m_following = false;
};

} // namespace tovan
