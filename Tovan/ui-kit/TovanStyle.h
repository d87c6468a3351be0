#pragma once

#include <QProxyStyle>

namespace tovan {

// Fusion with the application's own scroll bars: a slim rounded thumb on a clear track and no
// arrow buttons, as the desktop's overlay scrollers look. Fusion's gradient groove and arrows were
// also the dearest part of repainting a long page.
class TovanStyle final : public QProxyStyle {
    Q_OBJECT
public:
    TovanStyle();

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget = nullptr) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option, const QPoint& point,
                                     const QWidget* widget = nullptr) const override;
    // The menu bar's overflow button asks for its icon as the bar is made; Fusion's comes from the
    // icon theme, and its first read loads every image-format plugin. The icon is read when the
    // button first shows it (the bar rarely overflows).
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

    // The thumb's rectangle in a bar of `rect` for the slider's range, page step and value.
    static QRect scrollThumb(const QRect& rect, Qt::Orientation orientation, int minimum, int maximum, int pageStep,
                             int position, bool upsideDown, int minimumLength);
};

} // namespace tovan
