#pragma once

#include "ui-kit/TovanPalette.h"

#include <QAbstractButton>
#include <QGradientStops>
#include <optional>

namespace tovan {

// The prominent call to action: a filled capsule 126 × 48 inside a 2 px ring in which two bright
// beams travel around continuously (one turn every 4.5 s, on the shared clock); a still ring with
// the beams at their starting places under reduce motion.
class BorderBeamButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit BorderBeamButton(const QString& text, std::optional<QColor> fill = std::nullopt,
                              std::optional<QColor> foreground = std::nullopt, QWidget* parent = nullptr);
    ~BorderBeamButton() override;

    static constexpr double kDuration = 4.5;
    // Degrees for a clock reading in seconds since 1 January 2001; period max(duration, 1) s.
    static double beamAngle(double secondsSinceReference, double duration);
    static QGradientStops beamStops(ColorScheme scheme);

    bool isBeamActive() const;
    // The angle the ring is drawn at now (0 when still).
    double currentAngle() const;
    QSize sizeHint() const override { return {130, 52}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void followMotionPreference();
    void paintButton(QPaintDevice& device);

    std::optional<QColor> m_fill;
    std::optional<QColor> m_foreground;
};

} // namespace tovan
