#pragma once

#include "ui-kit/TovanPalette.h"

#include <QAbstractButton>
#include <QGradientStops>
#include <QImage>

#include <optional>
#include <vector>

namespace tovan {

// The prominent call to action: a filled capsule 126 × 48 inside a 2 px ring in which two bright
// beams travel around continuously (one turn every 4.5 s, on the shared clock); a still ring with
// the beams at their starting places under reduce motion. Each frame of a turn is drawn once and kept
// while the button shows, and a tick copies the kept frame, so a button at rest costs a copy. In a
// window that is not the active one the beams stand where they are (nobody is about to press the
// button there, and every frame costs the window a repaint), and go on from the clock's angle when
// the window is active again.
class BorderBeamButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit BorderBeamButton(const QString& text, std::optional<QColor> fill = std::nullopt,
                              std::optional<QColor> foreground = std::nullopt, QWidget* parent = nullptr);
    ~BorderBeamButton() override;

    static constexpr double kDuration = 4.5;
    // The ring's pace, below the 45 a second it may go: each repaint costs the window a paint and
    // a flush, and at 36 a second the ring still moves about 2 px a frame.
    static constexpr int kFramesPerSecond = 36;
    static constexpr int kFramesPerTurn = int(kDuration * kFramesPerSecond + 0.5);
    // The kept frame shown at an angle, and the angle that frame is drawn at.
    static int frameIndex(double degrees);
    static double frameAngle(int index) { return index * 360.0 / kFramesPerTurn; }
    // Degrees for a clock reading in seconds since 1 January 2001; period max(duration, 1) s.
    static double beamAngle(double secondsSinceReference, double duration);
    static QGradientStops beamStops(ColorScheme scheme);

    bool isBeamActive() const;
    // Whether the beams move now: motion allowed, the button shown and its window the active one.
    bool isTurning() const;
    // The angle the ring is drawn at now (0 under reduce motion, the held angle while it stands).
    double currentAngle() const;
    // Frames kept for this button's look (released when it hides or its look changes).
    int keptFrameCount() const;
    // The button as drawn without the kept frames, at an angle (the kept frames are checked against it).
    QImage paintDirect(double degrees);
    QSize sizeHint() const override { return {130, 52}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void followMotionPreference();
    void paintButton(QPaintDevice& device, double degrees);
    const QImage& keptFrame(int index);
    void releaseFrames();
    void tick();

    struct Frames {
        QSize size;
        qreal ratio = 0;
        ColorScheme scheme = ColorScheme::light;
        QString text;
        std::vector<QImage> images;
    };
    Frames m_frames;
    int m_shownFrame = -1;
    // The angle the beams stand at while the window is in the background.
    std::optional<double> m_heldAngle;

    std::optional<QColor> m_fill;
    std::optional<QColor> m_foreground;
};

} // namespace tovan
