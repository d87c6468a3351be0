#pragma once

#include "notes/model/NoteDocumentNode.h"
#include "notes/view/NoteEvidenceView.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QGraphicsOpacityEffect;
class QVariantAnimation;
class QVBoxLayout;

namespace tovan {

class NoteBodyHost;
class NoteDisclosureHeader;
class NotesMarkdownView;

// What every row of one document reads and calls; owned by the document, which outlives its rows.
struct NotesDocumentContext {
    std::optional<QUuid> focusedBlockID;
    std::function<bool(const QUuid&)> isExpanded;
    std::function<void(const QUuid&)> toggle;
    OpenNoteQuestion openQuestion;
};

// The metrics of a row by its block's kind and depth.
struct NoteRowMetrics {
    int indent = 0;         // 16 per level, at most 5 levels
    int spacing = 2;        // between the header, body, evidence and each child row
    int spaceAbove = 0;
    QFont titleFont;
    int chevronSize = 14;
    int headerPadding = 8;  // above and below the title
    int bodySpaceBelow = 3;
    int contentInset = 27;  // body and evidence, beyond the indent

    static NoteRowMetrics of(NoteBlockKind kind, int depth);
};

// One section or question block: its header, and while open its body, the questions behind it and
// its child rows, which exist only while it is open. An eased change brings the body in fading
// and sliding down from its top edge and the evidence fading, and takes them out the same way;
// child rows come and go at once.
class NoteDisclosureRow : public QWidget {
    Q_OBJECT
public:
    // `animated`: the row is made inside an eased change, so content it opens with enters eased.
    NoteDisclosureRow(std::shared_ptr<const NoteDocumentForest> forest, qsizetype node,
                      std::shared_ptr<const WorkspaceLearningRecord> record, int depth,
                      const NotesDocumentContext& context, bool animated, QWidget* parent = nullptr);

    QUuid blockID() const { return block().id; }
    const NoteBlock& block() const { return m_forest->node(m_node).block; }
    int depth() const { return m_depth; }
    bool isOpen() const { return m_open; }
    NoteDisclosureHeader* header() const { return m_header; }
    NotesMarkdownView* body() const { return m_body; }
    NoteEvidenceView* evidence() const { return m_evidence; }
    // The body's holder, whose content slides inside it; the open one, else the leaving one.
    QWidget* bodyHost() const;
    // The open content's transition: 0 where it enters from and leaves to, 1 at rest.
    double contentAppearance() const { return m_appearance; }
    // How far the body stands above its place: its whole height at 0, nothing at rest.
    int bodyOffset() const;
    // The body and evidence of a closed block, still drawn while they leave.
    bool isLeaving() const { return m_leavingBody || m_leavingEvidence; }
    const QList<NoteDisclosureRow*>& childRows() const { return m_children; }
    const NoteRowMetrics& metrics() const { return m_metrics; }
    QSize sizeHint() const override;

    // Follows the context: opens or closes (eased unless `animated` is false), marks the focus, and
    // refreshes the child rows that exist.
    void refresh(bool animated);
    // Follows the context as refresh does, a part at a time: the row's own opening or closing, then
    // each child row, made whole or refreshed. After each part `spent` (null: never) may end the
    // turn; true once the row has wholly followed. Called again, it goes on where it stopped.
    bool refreshPart(bool animated, const std::function<bool()>& spent);
    // The context changed while the row had stopped part-way: its child rows follow again from the first.
    void restartRefresh();
    // This row or the shown descendant row of `id`; null when it is not shown.
    NoteDisclosureRow* rowFor(const QUuid& id);

    static constexpr int transitionMilliseconds = 160;

private:
    void open(bool animated);
    void close(bool animated);
    void transitionTo(double appearance, bool animated);
    void setAppearance(double appearance);
    void dropLeavingContent();
    void addChildRow(qsizetype node, bool animated);

    std::shared_ptr<const NoteDocumentForest> m_forest;
    qsizetype m_node;
    std::shared_ptr<const WorkspaceLearningRecord> m_record;
    int m_depth;
    const NotesDocumentContext& m_context;
    NoteRowMetrics m_metrics;
    QVBoxLayout* m_layout;
    NoteDisclosureHeader* m_header;
    bool m_open = false;
    QWidget* m_content = nullptr; // holds the open content
    QWidget* m_leavingContent = nullptr;
    NoteBodyHost* m_bodyHost = nullptr;
    NotesMarkdownView* m_body = nullptr;
    NoteEvidenceView* m_evidence = nullptr;
    NoteBodyHost* m_leavingBody = nullptr;
    NoteEvidenceView* m_leavingEvidence = nullptr;
    double m_appearance = 0; // closed: nothing shown
    QVariantAnimation* m_transition = nullptr;
    // Only while the content is between its ends: the effects draw through an offscreen pixmap.
    QGraphicsOpacityEffect* m_bodyFade = nullptr;
    QGraphicsOpacityEffect* m_evidenceFade = nullptr;
    QList<NoteDisclosureRow*> m_children;
    qsizetype m_nextChild = -1; // while following part-way: the next child row to make or refresh
};

} // namespace tovan
