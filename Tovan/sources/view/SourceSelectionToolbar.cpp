/*
 * Draws a white bar of two or three buttons and runs the configured closure of the one clicked.
 * relayout measures the buttons once, and painting and hit testing share the resulting rectangles,
 * so they cannot disagree. m_progress, from 0 to 1, drives opacity and scale, while m_dismissing
 * marks the way out, when hovering and clicks are ignored and the bar hides at the end. present
 * and dismiss may interrupt each other, as each animation sets out from the current progress.
 */
#include "sources/view/SourceSelectionToolbar.h"

#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/TovanSymbols.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace tovan {

namespace {
namespace toolbar_detail {

constexpr double symbolSize = 12;
constexpr int transitionMs = 180;

// Used for measuring in relayout and for drawing in paintEvent; with two different fonts the
// titles would not fit their buttons.
QFont titleFont() { return TovanFonts::font(11, FontWeight::semibold); }

// The bar is always white, so its labels use the light scheme's primary colour in either
// appearance: the dark one would be white on white.
QColor barLabel() { return TovanPalette::color(SemanticColor::label, ColorScheme::light); }

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

} // namespace toolbar_detail
} // namespace

SourceSelectionToolbar::SourceSelectionToolbar(Configuration configuration, QWidget* parent)
    : QWidget(parent), m_configuration(std::move(configuration))
{
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    // Keeps the margin around the bar, where the shadow falls, see-through when the bar is a
    // window of its own.
    setAttribute(Qt::WA_TranslucentBackground);
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(toolbar_detail::transitionMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_progress = v.toDouble();
        update();
    });
    // The signal comes after fading in as well, so the flag decides whether to hide. A call to
    // stop() does not send it, so a fade-out that present() interrupts does not hide the bar.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        if (m_dismissing)
            hide();
    });
    relayout();
}

void SourceSelectionToolbar::setConfiguration(Configuration configuration)
{
    // Only these two change the set of buttons or the width of a title. Closures cannot be
    // compared with each other, so just their presence counts.
    const bool relayoutNeeded = configuration.hasActiveQuestionDraft != m_configuration.hasActiveQuestionDraft
                                || bool(configuration.explainAction) != bool(m_configuration.explainAction);
    m_configuration = std::move(configuration);
    if (relayoutNeeded) {
        relayout();
        // Explain may have vanished from under the pointer, and its hover and hand cursor must go
        // with it.
        if (m_hovered && !actions().contains(*m_hovered))
            setHovered(std::nullopt);
    }
    update();
}

// The order runs from left to right. hoverCorners relies on highlight being first and question
// last.
QList<SourceSelectionToolbar::Action> SourceSelectionToolbar::actions() const
{
    if (m_configuration.explainAction)
        return {Action::highlight, Action::explain, Action::question};
    return {Action::highlight, Action::question};
}

QString SourceSelectionToolbar::title(Action action) const
{
    switch (action) {
    case Action::highlight: return QStringLiteral("Highlight");
    case Action::explain: return QStringLiteral("Explain");
    case Action::question:
        return m_configuration.hasActiveQuestionDraft ? QStringLiteral("Add to question") : QStringLiteral("Ask a question");
    }
    return {};
}

QString SourceSelectionToolbar::symbol(Action action) const
{
    switch (action) {
    case Action::highlight: return QStringLiteral("highlighter");
    case Action::explain: return QStringLiteral("sparkles");
    case Action::question: return QStringLiteral("plus.bubble");
    }
    return {};
}

// Room for the shadow's blur plus its downward offset, the same on all four sides. Rounding up
// puts the bar on whole coordinates.
double SourceSelectionToolbar::margin() const { return std::ceil(TovanShadow::reach(shadowBlur) + shadowOffset); }

void SourceSelectionToolbar::relayout()
{
    const QFontMetricsF metrics(toolbar_detail::titleFont());
    const double m = margin();
    double x = m;
    // Lays the buttons out from left to right with a 1-wide divider between neighbours. With
    // widths 90 and 110 the first starts at m, the divider at m + 90 and the second at m + 91, so
    // the bar is 201 wide.
    m_buttons.clear();
    m_dividers.clear();
    const QList<Action> order = actions();
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (i > 0) {
            m_dividers.append(QRectF(x, m, 1, buttonHeight));
            x += 1;
        }
        const double width = 2 * labelPadding + toolbar_detail::symbolSize + labelSpacing
                             + std::ceil(metrics.horizontalAdvance(title(order.at(i))));
        m_buttons.append({order.at(i), QRectF(x, m, width, buttonHeight)});
        x += width;
    }
    m_barSize = QSizeF(x - m, buttonHeight);
    updateGeometry();
    // The bar sizes itself, so a longer title widens it even when no layout manages it.
    resize(sizeHint());
    update();
}

QSize SourceSelectionToolbar::sizeHint() const
{
    const double m = margin();
    return QSizeF(m_barSize.width() + 2 * m, m_barSize.height() + 2 * m).toSize();
}

QRectF SourceSelectionToolbar::buttonRect(Action action) const
{
    for (const Button& b : m_buttons)
        if (b.action == action)
            return b.rect;
    return {};
}

QRectF SourceSelectionToolbar::barRect() const { return QRectF(QPointF(margin(), margin()), m_barSize); }

QList<QRectF> SourceSelectionToolbar::dividerRects() const { return m_dividers; }

QList<Qt::Corner> SourceSelectionToolbar::hoverCorners(Action action) const
{
    if (action == Action::highlight)
        return {Qt::TopLeftCorner, Qt::BottomLeftCorner};
    if (action == Action::question)
        return {Qt::TopRightCorner, Qt::BottomRightCorner};
    return {};
}

// Gives nothing for the shadow margin and for the inside of a divider, so clicks there trigger no
// action.
std::optional<SourceSelectionToolbar::Action> SourceSelectionToolbar::actionAt(QPointF point) const
{
    for (const Button& b : m_buttons)
        if (b.rect.contains(point))
            return b.action;
    return std::nullopt;
}

void SourceSelectionToolbar::setHovered(std::optional<Action> action)
{
    // Mouse moves come in a stream; this keeps those within one button from causing repaints.
    if (action == m_hovered)
        return;
    m_hovered = action;
    if (action)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    update();
}

void SourceSelectionToolbar::trigger(Action action)
{
    // Each closure is checked first, because calling an empty std::function throws.
    switch (action) {
    case Action::highlight:
        if (m_configuration.saveHighlight)
            m_configuration.saveHighlight(SourceAnnotationColor::yellow);
        break;
    case Action::explain:
        if (m_configuration.explainAction)
            m_configuration.explainAction();
        break;
    case Action::question:
        if (m_configuration.questionAction)
            m_configuration.questionAction();
        break;
    }
}

void SourceSelectionToolbar::animateTo(double target)
{
    // Stopped first, so that a running animation cannot overwrite the progress set directly below.
    m_animation->stop();
    if (TovanMotionPreference::shared().reduceMotion()) {
        m_progress = target;
        update();
        // Nothing is animated on this path, so no finished signal will come, and the hiding has to
        // happen here.
        if (m_dismissing)
            hide();
        return;
    }
    // Starting from the current progress avoids a jump: a bar dismissed at 0.6 fades from 0.6 to
    // 0, still over the full 180 ms.
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(target);
    m_animation->start();
}

void SourceSelectionToolbar::present()
{
    // A bar on its way out counts as fresh, so it is turned round; one already up or coming up is
    // left alone and does not start over.
    const bool fresh = !isVisible() || m_dismissing;
    m_dismissing = false;
    if (!fresh)
        return;
    m_hovered.reset();
    m_pressed.reset();
    unsetCursor();
    // Only a bar that is out of sight starts from 0. One caught while fading out keeps its
    // progress and grows back from there.
    if (!isVisible())
        m_progress = 0;
    show();
    if (parentWidget())
        raise();
    animateTo(1.0);
}

void SourceSelectionToolbar::dismiss()
{
    // isHidden() is the widget's own flag, while isVisible() also depends on its ancestors. A bar
    // inside a hidden parent is therefore neither hidden nor visible, and goes to the next branch.
    if (isHidden() || m_dismissing)
        return;
    if (!isVisible()) {
        // Out of sight with its reader: gone at once, or it would come back with the reader, over
        // its first lines, for a passage no longer held.
        m_animation->stop();
        m_progress = 0;
        m_hovered.reset();
        m_pressed.reset();
        unsetCursor();
        hide();
        return;
    }
    // Must be set before animateTo, which reads it to hide the bar at once under reduced motion.
    m_dismissing = true;
    m_hovered.reset();
    m_pressed.reset();
    unsetCursor();
    animateTo(0.0);
}

void SourceSelectionToolbar::paintEvent(QPaintEvent*)
{
    using namespace toolbar_detail;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = barRect();
    // Scale from 0.96 about the centre and fade, as the bar comes and goes.
    painter.setOpacity(m_progress);
    // Halfway through, at a progress of 0.5, the scale is 0.98. The two translations around it
    // keep the bar's centre in place.
    const double scale = 0.96 + 0.04 * m_progress;
    painter.translate(bar.center());
    painter.scale(scale, scale);
    painter.translate(-bar.center());

    // Drawn before the clip is set, since the shadow lies outside the outline and would be cut
    // away.
    TovanShadow::paintRoundedRect(painter, bar, barRadius, QColor::fromRgbF(0, 0, 0, 0.13f), shadowBlur,
                                  QPointF(0, shadowOffset));
    const QPainterPath outline = kit::continuousRoundedRect(bar, barRadius);
    painter.fillPath(outline, Qt::white);
    painter.save();
    painter.setClipPath(outline);
    const QColor label = barLabel();
    for (const Button& b : m_buttons) {
        if (m_hovered == b.action) {
            // Rounded only where the button meets the bar's outline.
            const QList<Qt::Corner> corners = hoverCorners(b.action);
            // A side that should be square is pushed out by twice the radius, so its rounded
            // corners land outside the button and are clipped off. Highlight stays round on the
            // left only, question on the right only, and explain becomes a plain rectangle.
            QRectF shape = b.rect;
            if (!corners.contains(Qt::TopLeftCorner))
                shape.setLeft(shape.left() - 2 * barRadius);
            if (!corners.contains(Qt::TopRightCorner))
                shape.setRight(shape.right() + 2 * barRadius);
            painter.save();
            // IntersectClip keeps the bar's outline in force; the default operation would replace
            // it and let the fill spill over the rounded ends.
            painter.setClipRect(b.rect, Qt::IntersectClip);
            painter.fillPath(kit::continuousRoundedRect(shape, barRadius), withAlpha(label, 0.07));
            painter.restore();
        }
        const QColor color = b.action == Action::highlight ? m_configuration.highlightTint : label;
        const QRectF icon(b.rect.left() + labelPadding, b.rect.center().y() - symbolSize / 2, symbolSize, symbolSize);
        TovanSymbols::paint(&painter, icon, symbol(b.action), color);
        painter.setPen(color);
        painter.setFont(titleFont());
        // Takes away the same padding, symbol and spacing that relayout added, which leaves the
        // measured title width.
        const QRectF text(icon.right() + labelSpacing, b.rect.top(), b.rect.right() - labelPadding - icon.right() - labelSpacing,
                          b.rect.height());
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, title(b.action));
    }
    for (const QRectF& divider : m_dividers)
        painter.fillRect(divider, TovanPalette::color(SemanticColor::separator, ColorScheme::light));
    painter.restore();
    // Drawn after the clip is lifted, and inset by half a pixel so that the 1-wide line lies
    // wholly within the bar.
    painter.setPen(QPen(withAlpha(label, 0.1), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(kit::continuousRoundedRect(bar.adjusted(0.5, 0.5, -0.5, -0.5), barRadius));
}

void SourceSelectionToolbar::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dismissing)
        setHovered(actionAt(event->position()));
    QWidget::mouseMoveEvent(event);
}

void SourceSelectionToolbar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && !m_dismissing)
        m_pressed = actionAt(event->position());
    // Accepted even between buttons, so that the press is not passed on to the parent widget.
    event->accept();
}

void SourceSelectionToolbar::mouseReleaseEvent(QMouseEvent* event)
{
    // The press is copied and cleared first, so no old press remains whatever the closure does to
    // the bar.
    const std::optional<Action> pressed = m_pressed;
    m_pressed.reset();
    event->accept();
    // Fires only when press and release fall on the same button, so dragging off cancels. trigger
    // comes last, and nothing after it touches the bar.
    if (event->button() == Qt::LeftButton && pressed && !m_dismissing && actionAt(event->position()) == pressed)
        trigger(*pressed);
}

void SourceSelectionToolbar::leaveEvent(QEvent* event)
{
    setHovered(std::nullopt);
    QWidget::leaveEvent(event);
}

} // namespace tovan
