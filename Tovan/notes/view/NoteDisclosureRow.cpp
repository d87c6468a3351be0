#include "notes/view/NoteDisclosureRow.h"

#include "foundation/TextFolding.h"
#include "ui-kit/NoteDisclosureHeader.h"
#include "ui-kit/NotesMarkdownView.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tovan {

NoteRowMetrics NoteRowMetrics::of(NoteBlockKind kind, int depth)
{
    NoteRowMetrics m;
    m.indent = 16 * std::min(depth, 5);
    const bool section = kind == NoteBlockKind::section;
    const bool deepOther = !section && depth >= 2;
    m.spacing = section ? 5 : 2;
    m.spaceAbove = section ? (depth == 0 ? 4 : 5) : 0;
    if (section)
        m.titleFont = TovanFonts::font(TextStyle::title2, FontWeight::semibold);
    else if (!deepOther)
        m.titleFont = TovanFonts::font(TextStyle::title2, FontWeight::medium);
    else
        m.titleFont = TovanFonts::font(18, FontWeight::semibold);
    m.chevronSize = deepOther ? 12 : 14;
    m.headerPadding = deepOther ? 6 : 8;
    m.bodySpaceBelow = section ? 6 : 3;
    return m;
}

NoteDisclosureRow::NoteDisclosureRow(std::shared_ptr<const NoteDocumentForest> forest, qsizetype node,
                                     std::shared_ptr<const WorkspaceLearningRecord> record, int depth,
                                     const NotesDocumentContext& context, QWidget* parent)
    : QWidget(parent), m_forest(std::move(forest)), m_node(node), m_record(std::move(record)), m_depth(depth),
      m_context(context), m_metrics(NoteRowMetrics::of(block().kind, depth)), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, m_metrics.spaceAbove, 0, 0);
    m_layout->setSpacing(m_metrics.spacing);
    m_header = new NoteDisclosureHeader(
        block().title, {m_metrics.titleFont, m_metrics.chevronSize, m_metrics.headerPadding}, this);
    m_header->setObjectName(QStringLiteral("noteHeader"));
    auto* headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(m_metrics.indent, 0, 0, 0);
    headerRow->addWidget(m_header);
    m_layout->addLayout(headerRow);
    connect(m_header, &QAbstractButton::clicked, this, [this] {
        if (m_context.toggle)
            m_context.toggle(blockID());
    });
    refresh(false);
}

void NoteDisclosureRow::refresh(bool animated)
{
    const bool expanded = m_context.isExpanded && m_context.isExpanded(blockID());
    const bool ease = animated && !TovanMotionPreference::shared().reduceMotion();
    m_header->setExpanded(expanded, ease);
    m_header->setMarkedFocused(m_context.focusedBlockID && *m_context.focusedBlockID == blockID());
    if (expanded && !m_open)
        open();
    else if (!expanded && m_open)
        close();
    else
        for (NoteDisclosureRow* child : std::as_const(m_children))
            child->refresh(animated);
}

void NoteDisclosureRow::open()
{
    m_open = true;
    const NoteBlock& b = block();
    const int inset = m_metrics.indent + m_metrics.contentInset;
    if (!text::trimmed(b.bodyMarkdown).isEmpty()) {
        m_bodyHost = new QWidget(this);
        auto* hostLayout = new QVBoxLayout(m_bodyHost);
        hostLayout->setContentsMargins(inset, 0, 8, m_metrics.bodySpaceBelow);
        m_body = new NotesMarkdownView(b.bodyMarkdown, true, TovanFonts::font(TextStyle::body), m_bodyHost);
        hostLayout->addWidget(m_body);
        m_layout->addWidget(m_bodyHost);
        if (isVisible())
            m_bodyHost->show();
    }
    const QList<NoteEvidenceQuestion> questions = evidenceQuestions(b.id, *m_record);
    if (!questions.isEmpty()) {
        m_evidence = new NoteEvidenceView(questions, m_record->canvasID, m_context.openQuestion, this);
        m_evidence->setContentsMargins(inset, 0, 8, 0);
        m_layout->addWidget(m_evidence);
        if (isVisible())
            m_evidence->show();
    }
    for (qsizetype child : m_forest->node(m_node).children) {
        auto* row = new NoteDisclosureRow(m_forest, child, m_record, m_depth + 1, m_context, this);
        m_layout->addWidget(row);
        if (isVisible())
            row->show();
        m_children.append(row);
    }
}

void NoteDisclosureRow::close()
{
    m_open = false;
    for (NoteDisclosureRow* child : std::as_const(m_children))
        delete child;
    m_children.clear();
    delete m_evidence;
    m_evidence = nullptr;
    delete m_bodyHost;
    m_bodyHost = nullptr;
    m_body = nullptr;
}

NoteDisclosureRow* NoteDisclosureRow::rowFor(const QUuid& id)
{
    // Breadth of a shown subtree only; closed rows have no children to look in.
    QList<NoteDisclosureRow*> pending{this};
    while (!pending.isEmpty()) {
        NoteDisclosureRow* row = pending.takeLast();
        if (row->blockID() == id)
            return row;
        pending.append(row->m_children);
    }
    return nullptr;
}

} // namespace tovan
