#include "ui-kit/SchemeCrossFade.h"

#include "ui-kit/TovanMotionPreference.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace tovan::schemeCrossFade {

namespace {

constexpr char kOverlayName[] = "schemeCrossFade";

// The old look of a window, drawn over it at a falling opacity; the pointer passes through.
class FadingPicture : public QWidget {
public:
    FadingPicture(QPixmap picture, QWidget* window) : QWidget(window), m_picture(std::move(picture))
    {
        setObjectName(QLatin1String(kOverlayName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(window->rect());
    }
    void setOpacity(double opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setOpacity(m_opacity);
        p.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
    double m_opacity = 1;
};

} // namespace

QWidget* overlayOf(QWidget* window)
{
    if (!window)
        return nullptr;
    return window->findChild<QWidget*>(QLatin1String(kOverlayName), Qt::FindDirectChildrenOnly);
}

void run(const std::function<void()>& change)
{
    if (TovanMotionPreference::shared().reduceMotion()) {
        change();
        return;
    }
    QList<QPointer<FadingPicture>> pictures;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->isMinimized() || (window->windowFlags() & Qt::Popup) == Qt::Popup)
            continue;
        // A change during a fade starts from what is on screen now, the old picture included.
        QWidget* earlier = overlayOf(window);
        QPixmap picture = window->grab();
        delete earlier;
        auto* overlay = new FadingPicture(std::move(picture), window);
        overlay->show();
        overlay->raise();
        pictures.append(overlay);
    }
    change();
    for (const QPointer<FadingPicture>& picture : pictures) {
        auto* fade = new QVariantAnimation(picture);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        fade->setDuration(kMilliseconds);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        QObject::connect(fade, &QVariantAnimation::valueChanged, picture,
                         [p = picture.data()](const QVariant& v) { p->setOpacity(v.toDouble()); });
        QObject::connect(fade, &QVariantAnimation::finished, picture, &QObject::deleteLater);
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

} // namespace tovan::schemeCrossFade
