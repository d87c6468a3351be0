#include "ui-kit/SubtleHoverButton.h"

#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"

#include <QPainter>
#include <QVariantAnimation>

namespace tovan {

SubtleHoverButton::SubtleHoverButton(const QString& text, const QString& symbolName, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbolName(symbolName)
{
    setText(text);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFont(TovanFonts::font(13, FontWeight::medium));
}

QSize SubtleHoverButton::sizeHint() const
{
    const QFontMetrics fm(font());
    const int icon = m_symbolName.isEmpty() ? 0 : fm.height() + 4;
    return {fm.horizontalAdvance(text()) + icon + 4, fm.height() + 6};
}

QColor SubtleHoverButton::currentForeground() const
{
    const QColor a = TovanPalette::secondaryLabel(), b = TovanPalette::label();
    const double t = m_progress;
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

void SubtleHoverButton::setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    if (!m_animation) {
        m_animation = new QVariantAnimation(this);
        m_animation->setDuration(140);
        m_animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_progress = v.toDouble();
            update();
        });
    }
    m_animation->stop();
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(hovered ? 1.0 : 0.0);
    m_animation->start();
}

void SubtleHoverButton::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void SubtleHoverButton::leaveEvent(QEvent* event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void SubtleHoverButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(currentOpacity());
    const QColor ink = currentForeground();
    QRectF r = rect();
    if (!m_symbolName.isEmpty()) {
        const double edge = QFontMetricsF(font()).height();
        TovanSymbols::paint(&p, QRectF(r.left(), (r.height() - edge) / 2, edge, edge), m_symbolName, ink);
        r.setLeft(r.left() + edge + 4);
    }
    p.setFont(font());
    p.setPen(ink);
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

} // namespace tovan
