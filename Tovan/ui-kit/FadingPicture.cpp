/*
 * Keeps a pixmap and draws it at an opacity that one animation, started in the constructor, lowers
 * from 1 to 0. Each step stores the opacity and asks for a repaint, and the end of the run
 * disposes of the widget.
 */
#include "ui-kit/FadingPicture.h"

#include <QPainter>
#include <QVariantAnimation>

namespace tovan {

FadingPicture::FadingPicture(QPixmap picture, int milliseconds, QWidget* parent)
    : QWidget(parent), m_picture(std::move(picture))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    auto* fade = new QVariantAnimation(this);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setDuration(milliseconds);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_opacity = v.toDouble();
        update();
    });
    // The widget deletes itself, so create it with new and don't keep a plain pointer past the
    // fade.
    connect(fade, &QVariantAnimation::finished, this, &QObject::deleteLater);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void FadingPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setOpacity(m_opacity);
    p.drawPixmap(rect(), m_picture);
}

} // namespace tovan
