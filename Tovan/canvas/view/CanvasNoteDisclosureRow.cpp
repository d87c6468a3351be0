/*
 * Shows one node of a note tree as a header that opens and closes the content below it. Whether a
 * row is open is kept in the shared panel state, not in the widget: a click toggles the state, and
 * the noteExpansionChanged signal leads to refreshExpansion(), which builds or deletes the open
 * content. That content holds the Markdown body, buttons for the linked questions and one nested
 * row per child node, so an open branch builds itself recursively.
 */
#include "canvas/view/CanvasNoteDisclosureRow.h"

#include "canvas/model/CanvasInsightsPresentation.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/CanvasInsightsPanelState.h"
#include "canvas/view/CanvasInsightsWidgets.h"
#include "canvas/view/CanvasLineLimitedText.h"
#include "foundation/TextFolding.h"
#include "ui-kit/NoteDisclosureHeader.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace tovan {


CanvasNoteDisclosureRow::CanvasNoteDisclosureRow(CanvasNoteTree tree, qsizetype node, int depth,
                                                 NotebookCanvasModel& model, CanvasInsightsPanelState& state,
                                                 std::function<void(const QUuid&)> openQuestion,
                                                 CanvasMarkdownViewFactory markdown, QWidget* parent)
    : QWidget(parent), m_tree(std::move(tree)), m_node(node), m_depth(depth), m_model(model), m_state(state),
      m_openQuestion(std::move(openQuestion)), m_markdown(std::move(markdown)), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, depth == 0 ? 4 : 0, 0, 0);
    m_layout->setSpacing(3);
    QFont titleFont;
    if (depth == 0 && block().isSection())
        titleFont = TovanFonts::font(TextStyle::title3, FontWeight::semibold);
    else if (depth == 0)
        titleFont = TovanFonts::font(15, FontWeight::semibold);
    else
        titleFont = TovanFonts::font(13.5, FontWeight::semibold);
    NoteDisclosureHeader::Metrics metrics;
    metrics.titleFont = titleFont;
    metrics.chevronSize = depth == 0 ? 12 : 10;
    metrics.verticalPadding = depth == 0 ? 8 : 6;
    metrics.horizontalPadding = 8;
    metrics.spacing = 9;
    metrics.hoverOpacity = 0.06;
    metrics.outlinesKeyboardFocus = false;
    metrics.actionInAccessibleName = false;
    m_button = new NoteDisclosureHeader(block().title, metrics, this);
    m_button->setObjectName(QStringLiteral("noteDisclosure"));

    auto* indented = new QHBoxLayout;
    indented->setContentsMargins(canvasInsights::noteRowIndent(depth), 0, 0, 0);
    indented->addWidget(m_button);
    m_layout->addLayout(indented);

    // The click changes only the shared state. The widget follows through the signal below, so a
    // toggle made elsewhere takes the same path.
    connect(m_button, &QAbstractButton::clicked, this, [this] { m_state.toggleNote(blockID()); });
    // Rows share one state object and hear about each other's changes, hence the check of the id.
    connect(&m_state, &CanvasInsightsPanelState::noteExpansionChanged, this, [this](const QUuid& id) {
        if (id == blockID())
            refreshExpansion(true);
    });
    // Brings a new row in line with the state without animation. A nested row whose note is still
    // marked as expanded therefore reopens, with its own children, when its parent is opened
    // again.
    refreshExpansion(false);
}

bool CanvasNoteDisclosureRow::isExpanded() const { return m_state.isNoteExpanded(blockID()); }

QList<CanvasNoteDisclosureRow*> CanvasNoteDisclosureRow::childRows() const
{
    if (!m_open)
        return {};
    // Nested rows are parented to the open content, so searching direct children leaves out the
    // grandchildren, which sit inside the open content of those rows.
    return m_open->findChildren<CanvasNoteDisclosureRow*>(QString(), Qt::FindDirectChildrenOnly);
}

void CanvasNoteDisclosureRow::refreshExpansion(bool animated)
{
    const bool expanded = isExpanded();
    m_button->setExpanded(expanded, animated && !TovanMotionPreference::shared().reduceMotion());

    // Content is built or removed only when the widget and the state disagree, so a repeated call
    // with the same state leaves the existing content alone.
    if (expanded && !m_open) {
        m_open = buildOpenContent();
        m_layout->addWidget(m_open);
    } else if (!expanded && m_open) {
        // The list holds raw pointers to buttons owned by m_open. It is emptied before the delete
        // so that setHoveredEvidenceID() cannot reach destroyed buttons; nested rows go with
        // m_open too.
        m_evidenceButtons.clear();
        m_hoveredEvidenceID.reset();
        delete m_open;
        m_open = nullptr;
    }
}

QWidget* CanvasNoteDisclosureRow::buildOpenContent()
{
    const ColorScheme scheme = colorSchemeOf(this);
    // Applies to the body and the evidence section only. Child rows are added without it because
    // each one indents its own header by its depth.
    const int inset = canvasInsights::noteRowIndent(m_depth) + 34;
    auto* open = new QWidget(this);
    open->setObjectName(QStringLiteral("noteOpenContent"));
    auto* layout = new QVBoxLayout(open);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);

    const CanvasNoteBlock& note = block();
    // A body of nothing but whitespace gets no view, and the factory is tested because calling an
    // empty std::function throws.
    if (!text::trimmed(note.bodyMarkdown).isEmpty() && m_markdown) {
        QWidget* body = m_markdown(note.bodyMarkdown, TovanFonts::font(TextStyle::callout), open);
        body->setObjectName(QStringLiteral("noteBody"));
        auto* padded = new QVBoxLayout;
        padded->setContentsMargins(inset, 0, 8, 4);
        padded->addWidget(body);
        layout->addLayout(padded);
    }

    // Matches are gathered first so that the divider and heading are created only when the note
    // has evidence.
    QList<CanvasNoteEvidence> evidence;
    for (const CanvasNoteEvidence& entry : m_model.noteEvidence()) {
        if (entry.noteBlockId == note.id)
            evidence.append(entry);
    }
    if (!evidence.isEmpty()) {
        auto* section = new QWidget(open);
        section->setObjectName(QStringLiteral("noteEvidence"));
        auto* column = new QVBoxLayout(section);
        column->setContentsMargins(inset, 0, 8, 6);
        column->setSpacing(4);
        column->addWidget(canvasInsightsWidgets::divider(Qt::Horizontal, TovanPalette::color(SemanticColor::separator, scheme), section));
        column->addSpacing(3);
        column->addWidget(canvasInsightsWidgets::label(QStringLiteral("FROM YOUR CANVAS"), TovanFonts::font(9.5, FontWeight::bold),
                                                       TovanPalette::color(SemanticColor::tertiaryLabel, scheme), section, 1.1));
        const QColor green = canvasInsights::evidenceGreen();
        for (const CanvasNoteEvidence& entry : evidence) {
            const auto question = m_model.question(entry.questionId);
            // Evidence whose question the model cannot find gets no button.
            if (!question)
                continue;
            auto* button = new CanvasPlainButton({TovanPalette::withAlphaScaled(green, 0.07), TovanPalette::withAlphaScaled(green, 0.13), Qt::transparent, Qt::transparent, 8},
                                                 section);
            button->setObjectName(QStringLiteral("noteEvidenceEntry"));
            button->setToolTip(QStringLiteral("Open this canvas node"));
            button->setAccessibleName(question->questionText);
            auto* row = new QHBoxLayout(button);
            row->setContentsMargins(8, 6, 8, 6);
            row->setSpacing(9);
            auto* symbol = new CanvasSymbolView(QStringLiteral("message"), green, 11, QSize(23, 23), button);
            symbol->setBackground(TovanPalette::withAlphaScaled(green, 0.1), 6);
            row->addWidget(symbol, 0, Qt::AlignVCenter);
            auto* text = new CanvasLineLimitedText(question->questionText, TovanFonts::font(11.5, FontWeight::medium), green, 2, button);
            row->addWidget(text, 1, Qt::AlignVCenter);
            row->addSpacing(4);
            button->adoptChildren();
            // The handlers below run long after this loop pass, so they capture a copy of the id
            // instead of the local question.
            const QUuid questionID = question->id;
            connect(button, &CanvasPlainButton::hoverChanged, this, [this, questionID](bool hovered) {
                if (hovered)
                    setHoveredEvidenceID(questionID);
                else if (m_hoveredEvidenceID == questionID)
                    setHoveredEvidenceID(std::nullopt);
            });
            connect(button, &QAbstractButton::clicked, this, [this, questionID] {
                if (m_openQuestion)
                    m_openQuestion(questionID);
            });
            m_evidenceButtons.append({questionID, button});
            column->addWidget(button);
        }
        layout->addWidget(section);
    }

    // A child is an index into the tree, so each nested row receives the tree together with its
    // index, one level deeper.
    for (qsizetype child : m_tree.node(m_node).children)
        layout->addWidget(new CanvasNoteDisclosureRow(m_tree, child, m_depth + 1, m_model, m_state, m_openQuestion,
                                                       m_markdown, open));
    return open;
}

void CanvasNoteDisclosureRow::setHoveredEvidenceID(std::optional<QUuid> id)
{
    // With no id, the comparison in the loop is false for each button, which turns off all forced
    // highlights.
    m_hoveredEvidenceID = id;
    // Entries of one question light up together.
    for (const auto& [questionID, button] : m_evidenceButtons)
        button->setForcedHover(id == questionID);
}

} // namespace tovan
