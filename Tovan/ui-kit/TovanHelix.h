#pragma once

#include <QColor>
#include <QPointF>
#include <QWidget>

#include <array>
#include <optional>

class QPainter;

namespace tovan {

// The animated loading mark: seven stacked rows of two dots that swing past each other like the
// strands of a double helix, following the wall clock so every helix on screen moves in step.
class TovanHelix : public QWidget {
    Q_OBJECT
public:
    // One dot as drawn: its centre relative to the mark's centre, its diameter and opacity.
    struct Dot {
        QPointF center;
        double diameter = 0;
        double opacity = 0;
    };
    struct Row {
        Dot a;
        Dot b;
    };
    static constexpr int rowCount = 7;

    // The frame at time t (seconds since 1 January 2001 UTC, or the phase override).
    static std::array<Row, rowCount> rows(double size, bool reduceMotion, double t);
    static void paint(QPainter& painter, QPointF center, double size, const QColor& color, bool reduceMotion, double t);

    TovanHelix(double size, const QColor& color, std::optional<bool> forcedReduceMotion = std::nullopt,
               std::optional<double> phaseOverride = std::nullopt, QWidget* parent = nullptr);
    ~TovanHelix() override;

    double size() const { return m_size; }
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    bool effectiveReduceMotion() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void follow();
    double m_size;
    QColor m_color;
    std::optional<bool> m_forcedReduceMotion;
    std::optional<double> m_phaseOverride;
};

} // namespace tovan
