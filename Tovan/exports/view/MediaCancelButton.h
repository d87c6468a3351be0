#pragma once

#include <QAbstractButton>

class QPainter;

namespace tovan {

// The look of the sheets' "Cancel": a capsule whose fill follows press first, then hover, and
// whose stroke follows hover only. The label keeps the colour of its surroundings.
struct MediaCancelButtonStyle {
    static double fillOpacity(bool pressed, bool hovering) { return pressed ? 0.17 : hovering ? 0.12 : 0.035; }
    static double strokeOpacity(bool hovering) { return hovering ? 0.25 : 0.18; }
    static void paint(QPainter& painter, const QRectF& frame, const QString& label, const QFont& font,
                      const QColor& labelColor, const QColor& secondary, bool pressed, bool hovering, double scale);
};

class MediaCancelButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit MediaCancelButton(const QString& text, double scale = 1, QWidget* parent = nullptr);

    bool isHovering() const { return m_hovering; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont labelFont() const;

    double m_scale;
    bool m_hovering = false;
};

} // namespace tovan
