#pragma once

#include <QEasingCurve>
#include <QObject>

class QVariantAnimation;
class QWidget;

namespace tovan {

// The eased 0 … 1 hover highlight that quiet buttons draw: by default 0.14 s out-cubic towards the
// target, a jump under reduce motion. Repaints its widget on every step.
class HoverProgress : public QObject {
    Q_OBJECT
public:
    explicit HoverProgress(QWidget* widget, int milliseconds = 140, QEasingCurve curve = QEasingCurve::OutCubic);

    bool isHovered() const { return m_hovered; }
    // As currently drawn.
    double progress() const { return m_progress; }
    void setHovered(bool hovered);

private:
    QWidget* m_widget;
    int m_milliseconds;
    QEasingCurve m_curve;
    bool m_hovered = false;
    double m_progress = 0;
    QVariantAnimation* m_animation = nullptr;
};

} // namespace tovan
