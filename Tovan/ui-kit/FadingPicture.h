#pragma once

#include <QPixmap>
#include <QWidget>

namespace tovan {

// A picture of what was on screen, fading out with an ease-out over its parent and then gone; it
// takes no input, so the pointer reaches what lies beneath while it fades.
class FadingPicture : public QWidget {
    Q_OBJECT
public:
    FadingPicture(QPixmap picture, int milliseconds, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_picture;
    double m_opacity = 1;
};

} // namespace tovan
