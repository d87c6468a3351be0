#include "mindmap/view/MindMapInspector.h"

#include "foundation/LocaleDates.h"
#include "mindmap/model/MindMapInspectorContent.h"
#include "mindmap/model/MindMapNodeMark.h"
#include "mindmap/view/MindMapNodeMarkPainter.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tovan {

namespace {

QLabel* textLabel(const QString& value, const QFont& font, const QColor& colour, QWidget* parent, bool wrap = true)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(value);
    label->setFont(font);
    label->setWordWrap(wrap);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    return label;
}

QLabel* caption(const QString& value, QWidget* parent)
{
    QFont font = TovanFonts::font(8.5, FontWeight::bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    return textLabel(value, font, TovanPalette::secondaryLabel(), parent, false);
}

QLabel* body(const QString& value, QWidget* parent)
{
    return textLabel(value, TovanFonts::font(13), TovanPalette::secondaryLabel(), parent);
}

// A painted glyph: the state mark or a symbol.
class Glyph final : public QWidget {
public:
    Glyph(std::function<void(QPainter&, QRectF)> paint, QSize size, QWidget* parent)
        : QWidget(parent), m_paint(std::move(paint))
    {
        setFixedSize(size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_paint(painter, QRectF(rect()));
    }

private:
    std::function<void(QPainter&, QRectF)> m_paint;
};

// An action of the bar: prominent ones fill with the label colour, plain ones are outlined.
class ActionButton final : public QAbstractButton {
public:
    ActionButton(const QString& label, bool prominent, QWidget* parent) : QAbstractButton(parent), m_prominent(prominent)
    {
        setText(label);
        setFixedHeight(38);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFont(TovanFonts::font(13, FontWeight::medium));
        setProperty("prominent", prominent);
        applyPointingHandCursor(this);
    }
    QSize sizeHint() const override { return {120, 38}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QPainterPath shape = kit::continuousRoundedRect(box, 11);
        if (m_prominent) {
            painter.fillPath(shape, TovanPalette::label());
            painter.setPen(TovanPalette::textBackground());
        } else {
            painter.setPen(QPen(TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.22), 1));
            painter.drawPath(shape);
            painter.setPen(TovanPalette::label());
        }
        if (isDown())
            painter.setOpacity(0.8);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool m_prominent;
};

// One evidence row's button: its tile, title and meta line, and the arrow when it opens something.
class EvidenceRow final : public QAbstractButton {
public:
    EvidenceRow(QString symbol, QString title, QString meta, bool openable, QWidget* parent)
        : QAbstractButton(parent), m_symbol(std::move(symbol)), m_openable(openable)
    {
        setEnabled(openable);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(38, 0, openable ? 20 : 0, 0);
        row->setSpacing(0);
        auto* column = new QVBoxLayout;
        column->setSpacing(3);
        QLabel* titleLabel = textLabel(title, TovanFonts::font(13.5, FontWeight::medium, FontDesign::serif),
                                  TovanPalette::label(), this);
        titleLabel->setMaximumHeight(QFontMetrics(titleLabel->font()).lineSpacing() * 2 + 2);
        titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(titleLabel);
        QLabel* metaLabel = textLabel(meta, TovanFonts::font(9, FontWeight::regular, FontDesign::monospaced),
                                 TovanPalette::tertiaryLabel(), this, false);
        metaLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(metaLabel);
        row->addLayout(column, 1);
        setText(title);
    }
    QSize sizeHint() const override { return layout()->sizeHint().expandedTo(QSize(100, 36)); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF tile(0.5, 0.5, 27, 27);
        const QPainterPath shape = kit::continuousRoundedRect(tile, 8);
        painter.fillPath(shape, TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.055));
        painter.setPen(QPen(TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.12), 1));
        painter.drawPath(shape);
        TovanSymbols::paint(&painter, QRectF(8, 8, 12, 12), m_symbol, TovanPalette::secondaryLabel());
        if (m_openable)
            TovanSymbols::paint(&painter, QRectF(width() - 11, 4, 10, 10), QStringLiteral("arrow.up.right"),
                                TovanPalette::tertiaryLabel());
    }

private:
    QString m_symbol;
    bool m_openable;
};

QToolButton* symbolButton(const QString& symbol, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(TovanSymbols::icon(symbol, TovanPalette::secondaryLabel()));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

} // namespace

MindMapInspector::MindMapInspector(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mindMapInspector"));
    setAttribute(Qt::WA_NoSystemBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    column->addWidget(m_scroll, 1);
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Plain);
    rule->setFixedHeight(1);
    column->addWidget(rule);
    m_actionBar = new QWidget(this);
    auto* bar = new QHBoxLayout(m_actionBar);
    bar->setContentsMargins(20, 13, 20, 13);
    bar->setSpacing(10);
    column->addWidget(m_actionBar);
    connect(TovanPalette::notifier(), &TovanPaletteNotifier::schemeChanged, this, [this] { rebuild(); });
}

void MindMapInspector::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    rebuild();
}

void MindMapInspector::rebuild()
{
    using namespace mindMapInspector;
    m_focus = nullptr;
    m_gapButton = nullptr;
    m_askButton = nullptr;
    m_evidenceRows.clear();
    m_sourceButtons.clear();
    if (QWidget* old = m_scroll->takeWidget())
        old->deleteLater();
    while (QLayoutItem* item = m_actionBar->layout()->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    for (QFrame* rule : findChildren<QFrame*>(QString(), Qt::FindDirectChildrenOnly)) {
        QPalette p = rule->palette();
        p.setColor(QPalette::WindowText, TovanPalette::separator());
        rule->setPalette(p);
    }

    const Inputs& in = m_inputs;
    const StatePresentation state = statePresentation(in.projection.state);
    const QColor gapColour = mindMapColours::learningGap();

    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(m_content);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->addWidget(caption(headerCaption(in.topic), m_content));
    header->addStretch(1);
    if (in.canFocusBranch) {
        QToolButton* focus = symbolButton(QStringLiteral("scope"), QStringLiteral("Focus on this branch"), m_content);
        focus->setAccessibleName(QStringLiteral("Focus on ") + in.topic.title + QStringLiteral(" branch"));
        applyPointingHandCursor(focus);
        connect(focus, &QAbstractButton::clicked, this, [this] {
            if (m_inputs.focusBranch)
                m_inputs.focusBranch();
        });
        header->addWidget(focus);
        m_focus = focus;
    }
    stack->addLayout(header);
    stack->addSpacing(6);
    QLabel* title = textLabel(in.topic.title, TovanFonts::font(23, FontWeight::medium, FontDesign::serif),
                         TovanPalette::label(), m_content);
    title->setObjectName(QStringLiteral("inspectorTitle"));
    title->setMaximumHeight(QFontMetrics(title->font()).lineSpacing() * 2 + 2);
    stack->addWidget(title);
    stack->addSpacing(8);

    auto* stateRow = new QHBoxLayout;
    stateRow->setSpacing(7);
    MindMapNodeMark mark;
    mark.kind = state.markKind;
    mark.color = state.color;
    mark.size = 8;
    stateRow->addWidget(new Glyph([mark](QPainter& p, QRectF r) { paintMindMapNodeMark(p, r, mark); }, QSize(12, 12),
                                  m_content));
    stateRow->addWidget(textLabel(state.label, TovanFonts::font(11.5, FontWeight::semibold), state.color, m_content, false));
    if (in.gap) {
        stateRow->addWidget(new Glyph(
            [gapColour](QPainter& p, QRectF r) {
                TovanSymbols::paint(&p, r, QStringLiteral("exclamationmark.triangle"), gapColour);
            },
            QSize(11, 11), m_content));
        stateRow->addWidget(
            textLabel(QStringLiteral("Learning gap"), TovanFonts::font(11.5, FontWeight::semibold), gapColour, m_content, false));
    }
    if (in.parentTitle) {
        QLabel* parent = textLabel(QStringLiteral("· under ") + *in.parentTitle, TovanFonts::font(11.5),
                              TovanPalette::tertiaryLabel(), m_content, false);
        parent->setMinimumWidth(0);
        parent->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        stateRow->addWidget(parent, 1);
    } else {
        stateRow->addStretch(1);
    }
    stack->addLayout(stateRow);
    stack->addSpacing(11);
    stack->addWidget(textLabel(description(in.topic), TovanFonts::font(13.5), TovanPalette::secondaryLabel(), m_content));
    stack->addSpacing(16);
    auto* rule = new QFrame(m_content);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Plain);
    rule->setFixedHeight(1);
    QPalette rp = rule->palette();
    rp.setColor(QPalette::WindowText, TovanPalette::separator());
    rule->setPalette(rp);
    stack->addWidget(rule);
    stack->addSpacing(16);
    stack->addWidget(caption(QStringLiteral("WHY THIS STATUS"), m_content));
    stack->addSpacing(8);
    stack->addWidget(body(state.reason, m_content));
    if (in.gap) {
        stack->addSpacing(17);
        stack->addWidget(caption(QStringLiteral("WHY TOVAN FLAGGED A GAP"), m_content));
        stack->addSpacing(8);
        stack->addWidget(body(in.gap->reason, m_content));
    }

    const QList<CanvasPrincipleEvent> listed = listedEvents(in.projection);
    stack->addSpacing(17);
    stack->addWidget(caption(evidenceCaption(listed.size()), m_content));
    stack->addSpacing(8);
    if (listed.isEmpty()) {
        stack->addWidget(textLabel(QStringLiteral("No learning evidence yet."), TovanFonts::font(12),
                              TovanPalette::tertiaryLabel(), m_content));
    } else {
        const QHash<QUuid, CanvasQuestion> byID = questionsByID(in.questions);
        auto* rows = new QVBoxLayout;
        rows->setSpacing(5);
        for (const CanvasPrincipleEvent& event : listed) {
            const std::optional<CanvasQuestion> question = evidenceQuestion(event, byID);
            const QString meta = evidenceLabel(event.eventType) + QStringLiteral(" · ")
                + formatDateSkeleton(event.occurredAt, QStringLiteral("yMMMd"));
            auto* line = new QHBoxLayout;
            line->setContentsMargins(0, 4, 0, 4);
            line->setSpacing(10);
            auto* button = new EvidenceRow(evidenceSymbol(event), evidenceTitle(event, question), meta,
                                           canOpenEvidence(event, question), m_content);
            connect(button, &QAbstractButton::clicked, this, [this, event] {
                if (m_inputs.openEvidence)
                    m_inputs.openEvidence(event);
            });
            line->addWidget(button, 1);
            m_evidenceRows.append(button);
            if (question && question->sourceId) {
                QToolButton* source = symbolButton(QStringLiteral("doc.text.magnifyingglass"),
                                                   QStringLiteral("Open source evidence"), m_content);
                connect(source, &QAbstractButton::clicked, this, [this, event] {
                    if (m_inputs.openSource)
                        m_inputs.openSource(event);
                });
                line->addWidget(source, 0, Qt::AlignTop);
                m_sourceButtons.append(source);
            }
            rows->addLayout(line);
        }
        stack->addLayout(rows);
    }
    if (in.gap) {
        stack->addSpacing(17);
        stack->addWidget(caption(QStringLiteral("SUGGESTED NEXT STEP"), m_content));
        stack->addSpacing(7);
        stack->addWidget(textLabel(suggestedNextStep(*in.gap), TovanFonts::font(14.5, FontWeight::medium, FontDesign::serif),
                              TovanPalette::label(), m_content));
    }
    stack->addStretch(1);
    m_scroll->setWidget(m_content);

    auto* bar = static_cast<QHBoxLayout*>(m_actionBar->layout());
    if (in.gap) {
        auto* gapButton = new ActionButton(gapButtonText(in.exploreAsFollowup), true, m_actionBar);
        const CanvasLearningGap gap = *in.gap;
        connect(gapButton, &QAbstractButton::clicked, this, [this, gap] {
            if (m_inputs.exploreGap)
                m_inputs.exploreGap(gap);
        });
        bar->addWidget(gapButton, 1);
        m_gapButton = gapButton;
    }
    auto* askButton = new ActionButton(askButtonText(in.askAsFollowup), askButtonIsProminent(in.gap.has_value()),
                                       m_actionBar);
    connect(askButton, &QAbstractButton::clicked, this, [this] {
        if (m_inputs.ask)
            m_inputs.ask();
    });
    bar->addWidget(askButton, 1);
    m_askButton = askButton;
    update();
}

QStringList MindMapInspector::texts() const
{
    QStringList out;
    if (!m_content)
        return out;
    for (const QLabel* label : m_content->findChildren<QLabel*>())
        out.append(label->text());
    return out;
}

void MindMapInspector::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = kit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius);
    painter.fillPath(shape, TovanPalette::withAlpha(TovanPalette::controlBackground(), 0.98));
    painter.setPen(QPen(TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.16), 1));
    painter.drawPath(shape);
}

} // namespace tovan
