#pragma once

#include "canvas/model/CanvasNoteTree.h"
#include "ui-kit/NoteDisclosureHeader.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace tovan {

class CanvasInsightsPanelState;
class CanvasPlainButton;
class CanvasSymbolView;
class NotebookCanvasModel;

// Makes the view of a Markdown body (the notes renderer, with the primary text colour). The
// composition root supplies it: a view of one area never includes another area's view.
using CanvasMarkdownViewFactory = std::function<QWidget*(const QString& markdown, const QFont& font, QWidget* parent)>;

// One note block of the learning record as a disclosure row: the title button, and while open the
// Markdown body, the canvas questions behind it ("FROM YOUR CANVAS") and its child rows. Children
// are built only while the row is open.
class CanvasNoteDisclosureRow : public QWidget {
    Q_OBJECT
public:
    CanvasNoteDisclosureRow(CanvasNoteTree tree, qsizetype node, int depth, NotebookCanvasModel& model,
                            CanvasInsightsPanelState& state, std::function<void(const QUuid&)> openQuestion,
                            CanvasMarkdownViewFactory markdown, QWidget* parent = nullptr);

    QUuid blockID() const { return block().id; }
    int depth() const { return m_depth; }
    bool isExpanded() const;
    NoteDisclosureHeader* disclosureButton() const { return m_button; }
    // The open content (null while closed) and the rows of the children shown now.
    QWidget* openContent() const { return m_open; }
    QList<CanvasNoteDisclosureRow*> childRows() const;
    std::optional<QUuid> hoveredEvidenceID() const { return m_hoveredEvidenceID; }

private:
    const CanvasNoteBlock& block() const { return m_tree.node(m_node).block; }
    void refreshExpansion(bool animated);
    QWidget* buildOpenContent();
    void setHoveredEvidenceID(std::optional<QUuid> id);

    CanvasNoteTree m_tree;
    qsizetype m_node;
    int m_depth;
    NotebookCanvasModel& m_model;
    CanvasInsightsPanelState& m_state;
    std::function<void(const QUuid&)> m_openQuestion;
    CanvasMarkdownViewFactory m_markdown;

    QVBoxLayout* m_layout;
    NoteDisclosureHeader* m_button;
    QWidget* m_open = nullptr;
    std::optional<QUuid> m_hoveredEvidenceID;
    QList<std::pair<QUuid, CanvasPlainButton*>> m_evidenceButtons;
};

} // namespace tovan
