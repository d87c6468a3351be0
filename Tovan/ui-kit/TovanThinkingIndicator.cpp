/*
 * Draws an orb with a title to its right, either as a widget or straight into a caller's painter.
 * In the widget the orb is a child that paints itself and paintEvent draws only the title; the
 * static paint draws both from the same constants. A new title resizes the widget at once and
 * starts a fade whose progress, from 0 to 1, decides how strongly the old and new titles show.
 */
#include "ui-kit/TovanThinkingIndicator.h"

#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanThinkingOrb.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tovan {

namespace {
constexpr double kHeight = 72;
constexpr double kInset = 6;
constexpr double kOrbTitleSpacing = 16;
// At scale 1 the orb's square is taller than the row's 72, but the sphere in it has a radius of
// 0.39 × 85, about 33, so its dots still fit.
constexpr double kOrb = 85;
constexpr double kTitleSize = 21;
constexpr double kTitleOpacity = 0.58;
constexpr int kCrossFadeMs = 200;
} // namespace

TovanThinkingIndicator::TovanThinkingIndicator(const QString& title, double scale, QWidget* parent)
    : QWidget(parent), m_title(title), m_scale(scale), m_orb(new TovanThinkingOrb(kOrb * scale, 1.5, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(m_orb->accessibleName() + QStringLiteral(", ") + title);
    m_fade.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_transition = value.toDouble();
        update();
    });
    setFixedSize(sizeHint());
    // Placed here as well as in resizeEvent, since a hidden widget gets its resize event only when
    // it is about to be shown.
    layoutOrb();
}

QFont TovanThinkingIndicator::titleFont(double scale)
{
    return TovanFonts::font(kTitleSize * scale, FontWeight::regular);
}

QSizeF TovanThinkingIndicator::idealSize(const QString& title, double scale)
{
    const double width = (2 * kInset + kOrb + kOrbTitleSpacing) * scale + QFontMetricsF(titleFont(scale)).horizontalAdvance(title);
    return {width, kHeight * scale};
}

QSize TovanThinkingIndicator::sizeHint() const
{
    const QSizeF ideal = idealSize(m_title, m_scale);
    return {int(std::ceil(ideal.width())), int(std::ceil(ideal.height()))};
}

void TovanThinkingIndicator::paintTitle(QPainter& painter, const QRectF& frame, const QString& title, double scale,
                                        ColorScheme scheme)
{
    const QFont font = titleFont(scale);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    QColor color = scheme == ColorScheme::dark ? QColor(Qt::white) : QColor(Qt::black);
    color.setAlphaF(float(kTitleOpacity));
    painter.setPen(color);
    const double left = frame.left() + (kInset + kOrb + kOrbTitleSpacing) * scale;
    // Centres the line of text on the frame: its top is half the text height above the middle, and
    // the baseline drawText expects is one ascent below that.
    const double baseline = frame.top() + frame.height() / 2.0 - metrics.height() / 2 + metrics.ascent();
    painter.drawText(QPointF(left, baseline), title);
}

void TovanThinkingIndicator::paint(QPainter& painter, const QRectF& frame, const QString& title, double scale,
                                   double orbPhase, ColorScheme scheme)
{
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double orb = kOrb * scale;
    const QRectF orbRect(frame.left() + kInset * scale, frame.center().y() - orb / 2, orb, orb);
    TovanThinkingOrb::paint(painter, orbRect, orbPhase, scheme);
    paintTitle(painter, frame, title, scale, scheme);
    painter.restore();
}

void TovanThinkingIndicator::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_previousTitle = m_title;
    m_title = title;
    setAccessibleName(m_orb->accessibleName() + QStringLiteral(", ") + title);
    setFixedSize(sizeHint());
    // A fade still running is dropped: the title it was bringing in is now the previous one and
    // starts from full strength, and the one before it disappears.
    m_fade.stop();
    if (TovanMotionPreference::shared().reduceMotion()) {
        m_transition = 1;
    } else {
        m_transition = 0;
        m_fade.setDuration(kCrossFadeMs);
        m_fade.setStartValue(0.0);
        m_fade.setEndValue(1.0);
        m_fade.start();
    }
    update();
}

void TovanThinkingIndicator::layoutOrb()
{
    const int side = m_orb->width();
    m_orb->move(int(std::round(kInset * m_scale)), (height() - side) / 2);
}

void TovanThinkingIndicator::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutOrb();
}

void TovanThinkingIndicator::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

void TovanThinkingIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const ColorScheme scheme = colorSchemeOf(this);
    const QRectF frame(rect());
    // A progress of 0.25 draws the old title at 0.75 and the new one at 0.25, each multiplied by
    // the title's own alpha. At 1, the value before any change of title, only the current one is
    // drawn.
    if (m_transition < 1 && !m_previousTitle.isEmpty()) {
        painter.setOpacity(1 - m_transition);
        paintTitle(painter, frame, m_previousTitle, m_scale, scheme);
    }
    painter.setOpacity(m_transition);
    paintTitle(painter, frame, m_title, m_scale, scheme);
}

} // namespace tovan
