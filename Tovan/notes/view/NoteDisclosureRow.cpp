#include "notes/view/NoteDisclosureRow.h"

#include "foundation/TextFolding.h"
#include "ui-kit/NoteDisclosureHeader.h"
#include "ui-kit/NotesMarkdownView.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace tovan {

// Holds a block's body in its place within margins. While the body enters or leaves it stands
// higher by a share of the holder's height; what rises past the holder's top is clipped, so the
// body seems to slide out from under the header.
class NoteBodyHost : public QWidget {
public:
    NoteBodyHost(NotesMarkdownView* body, QMargins margins, QWidget* parent)
        : QWidget(parent), m_body(body), m_margins(margins)
    {
        m_body->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    NotesMarkdownView* body() const { return m_body; }
    int offset() const { return int(std::lround(m_lift * height())); }
    void setLift(double lift)
    {
        if (lift == m_lift)
            return;
        m_lift = lift;
        place();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        return bodyHeight(std::max(0, width - m_margins.left() - m_margins.right())) + m_margins.top() + m_margins.bottom();
    }
    // Without measuring the body at its hint's width: the layouts around take heights for their
    // real width from heightForWidth, and each other width would lay out the body's text again.
    QSize sizeHint() const override
    {
        const QSize body = m_body->layout() ? m_body->layout()->sizeHint() : m_body->sizeHint();
        return {body.width() + m_margins.left() + m_margins.right(), body.height() + m_margins.top() + m_margins.bottom()};
    }
    QSize minimumSizeHint() const override
    {
        const QSize body = m_body->minimumSizeHint().expandedTo({0, 0});
        return {body.width() + m_margins.left() + m_margins.right(), body.height() + m_margins.top() + m_margins.bottom()};
    }

protected:
    bool event(QEvent* event) override
    {
        // The body's size changed: without a layout of its own the holder hears it here.
        if (event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            place();
        }
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        place();
    }

private:
    int bodyHeight(int width) const
    {
        return m_body->hasHeightForWidth() ? m_body->heightForWidth(width) : m_body->sizeHint().height();
    }
    void place()
    {
        const int width = std::max(0, this->width() - m_margins.left() - m_margins.right());
        m_body->setGeometry(m_margins.left(), m_margins.top() - offset(), width, bodyHeight(width));
    }

    NotesMarkdownView* m_body;
    QMargins m_margins;
    double m_lift = 0;
};

// The open content of a row: its hint, like the row's, does not measure its text at another width.
class NoteOpenContent : public QWidget {
public:
    using QWidget::QWidget;
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QWidget::sizeHint(); }
};

namespace {
namespace disclosurerow_detail {
// The fade of one part of the open content: an effect only while it is below full opacity.
void fade(QWidget* widget, QGraphicsOpacityEffect*& effect, double opacity)
{
    if (!widget)
        return;
    if (opacity < 1) {
        if (!effect) {
            effect = new QGraphicsOpacityEffect(widget);
            widget->setGraphicsEffect(effect);
        }
        effect->setOpacity(opacity);
    } else if (effect) {
        widget->setGraphicsEffect(nullptr); // deletes it
        effect = nullptr;
    }
}
} // namespace disclosurerow_detail
} // namespace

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
                                     const NotesDocumentContext& context, bool animated, QWidget* parent)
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
    // A row made inside an eased change shows its chevron as it is; only opened content enters.
    m_header->setExpanded(m_context.isExpanded && m_context.isExpanded(blockID()), false);
    if (parent)
        resize(parent->width(), 0);
    refresh(animated);
}

QSize NoteDisclosureRow::sizeHint() const
{
    // QWidget's hint would lay the whole row out again at the hint's width, the body's text
    // included; every layout around asks for it, and the real heights come from heightForWidth.
    return m_layout->sizeHint();
}

QWidget* NoteDisclosureRow::bodyHost() const
{
    return m_bodyHost ? m_bodyHost : m_leavingBody;
}

int NoteDisclosureRow::bodyOffset() const
{
    const NoteBodyHost* host = m_bodyHost ? m_bodyHost : m_leavingBody;
    return host ? -host->offset() : 0;
}

void NoteDisclosureRow::refresh(bool animated)
{
    m_nextChild = -1;
    refreshPart(animated, {});
}

void NoteDisclosureRow::restartRefresh()
{
    if (m_nextChild > 0)
        m_nextChild = 0;
}

bool NoteDisclosureRow::refreshPart(bool animated, const std::function<bool()>& spent)
{
    const bool expanded = m_context.isExpanded && m_context.isExpanded(blockID());
    // A shown row scrolled far from sight goes to rest at once: easing it would cost frames for
    // nothing. A row being made eases as its parent does.
    const bool inSight = !isVisible() || !visibleRegion().isEmpty();
    const bool ease = animated && inSight && !TovanMotionPreference::shared().reduceMotion();
    m_header->setExpanded(expanded, ease);
    m_header->setMarkedFocused(m_context.focusedBlockID && *m_context.focusedBlockID == blockID());
    const QList<qsizetype>& children = m_forest->node(m_node).children;
    if (expanded && !m_open) {
        open(ease);
        m_nextChild = 0;
        if (!children.isEmpty() && spent && spent())
            return false;
    } else if (!expanded && m_open) {
        close(ease);
    }
    if (!m_open)
        m_nextChild = children.size();
    else if (m_nextChild < 0)
        m_nextChild = 0;
    // Each child row is one part: made whole (open as its context says) or refreshed.
    while (m_nextChild < children.size()) {
        if (m_nextChild < m_children.size())
            m_children[m_nextChild]->refresh(animated);
        else
            addChildRow(children[m_nextChild], ease);
        ++m_nextChild;
        if (m_nextChild < children.size() && spent && spent())
            return false;
    }
    m_nextChild = -1;
    return true;
}

void NoteDisclosureRow::addChildRow(qsizetype node, bool animated)
{
    auto* row = new NoteDisclosureRow(m_forest, node, m_record, m_depth + 1, m_context, animated, m_content);
    static_cast<QVBoxLayout*>(m_content->layout())->addWidget(row);
    m_children.append(row);
    // Shown now rather than on the layout's later turn, so it is measured at once.
    if (m_content->isVisible())
        row->show();
}

void NoteDisclosureRow::open(bool animated)
{
    m_open = true;
    const NoteBlock& b = block();
    // Opened again while leaving: fresh content turns back from where the leaving one stood.
    const double from = isLeaving() ? m_appearance : 0;
    dropLeavingContent();

    // The open content is made inside one holder that is shown once: showing each part in a shown
    // row would lay out the whole document again for every one of them.
    m_content = new NoteOpenContent(this);
    // At the row's width from the start, so its text is not first measured at a default width.
    m_content->resize(width(), 0);
    m_content->setObjectName(QStringLiteral("noteOpenContent"));
    auto* layout = new QVBoxLayout(m_content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(m_metrics.spacing);
    const int inset = m_metrics.indent + m_metrics.contentInset;
    // Looked at where it stands: a body of megabytes is not copied to learn it is not blank.
    if (!QStringView(b.bodyMarkdown).trimmed().isEmpty()) {
        m_body = new NotesMarkdownView(b.bodyMarkdown, true, TovanFonts::font(TextStyle::body));
        m_bodyHost = new NoteBodyHost(m_body, {inset, 0, 8, m_metrics.bodySpaceBelow}, m_content);
        layout->addWidget(m_bodyHost);
    }
    const QList<NoteEvidenceQuestion> questions = evidenceQuestions(b.id, *m_record);
    if (!questions.isEmpty()) {
        m_evidence = new NoteEvidenceView(questions, m_record->canvasID, m_context.openQuestion, m_content);
        m_evidence->setContentsMargins(inset, 0, 8, 0);
        layout->addWidget(m_evidence);
    }
    // Child rows are made after this, one part at a time (refreshPart).
    if (layout->isEmpty() && m_forest->node(m_node).children.isEmpty()) {
        // Nothing to show: no holder, so no spacing below the header either.
        delete m_content;
        m_content = nullptr;
        m_appearance = 1;
        return;
    }
    // Entering content is first drawn where it enters from.
    setAppearance(animated ? from : 1);
    m_layout->addWidget(m_content);
    // Shown now rather than on the layout's later turn, so it is measured at once.
    if (isVisible())
        m_content->show();
    transitionTo(1, animated);
}

void NoteDisclosureRow::close(bool animated)
{
    m_open = false;
    // Child rows have no transition of their own: they go at once.
    for (NoteDisclosureRow* child : std::as_const(m_children))
        delete child;
    m_children.clear();
    m_leavingContent = std::exchange(m_content, nullptr);
    m_leavingBody = std::exchange(m_bodyHost, nullptr);
    m_leavingEvidence = std::exchange(m_evidence, nullptr);
    m_body = nullptr;
    // Leaving content takes no clicks.
    for (QWidget* part : {static_cast<QWidget*>(m_leavingBody), static_cast<QWidget*>(m_leavingEvidence)})
        if (part)
            part->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    if (!isLeaving()) {
        delete std::exchange(m_leavingContent, nullptr);
        m_appearance = 0;
        return;
    }
    transitionTo(0, animated);
}

void NoteDisclosureRow::transitionTo(double appearance, bool animated)
{
    if (m_transition)
        m_transition->stop();
    const bool anyContent = m_bodyHost || m_evidence || isLeaving();
    if (!animated || !anyContent || m_appearance == appearance) {
        setAppearance(appearance);
        if (!m_open)
            dropLeavingContent();
        return;
    }
    if (!m_transition) {
        m_transition = new QVariantAnimation(this);
        m_transition->setDuration(transitionMilliseconds);
        m_transition->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_transition, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { setAppearance(value.toDouble()); });
        connect(m_transition, &QVariantAnimation::finished, this, [this] {
            if (!m_open)
                dropLeavingContent();
        });
    }
    m_transition->setStartValue(m_appearance);
    m_transition->setEndValue(appearance);
    m_transition->start();
}

void NoteDisclosureRow::setAppearance(double appearance)
{
    using namespace disclosurerow_detail;
    m_appearance = appearance;
    NoteBodyHost* body = m_bodyHost ? m_bodyHost : m_leavingBody;
    fade(body, m_bodyFade, appearance);
    fade(m_evidence ? m_evidence : m_leavingEvidence, m_evidenceFade, appearance);
    if (body)
        body->setLift(1 - appearance);
}

void NoteDisclosureRow::dropLeavingContent()
{
    if (!m_leavingContent)
        return;
    if (m_leavingBody)
        m_bodyFade = nullptr;
    if (m_leavingEvidence)
        m_evidenceFade = nullptr;
    m_leavingBody = nullptr;
    m_leavingEvidence = nullptr;
    delete std::exchange(m_leavingContent, nullptr);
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
