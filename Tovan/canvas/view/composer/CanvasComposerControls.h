#pragma once

#include "contracts/canvas/CanvasSourceAnchor.h"

#include <QAbstractButton>
#include <QPixmap>
#include <QImage>
#include <QWidget>

#include <functional>
#include <vector>

namespace tovan {

class HoverProgress;

// The animated ring over the composer's send button: a band of coloured light turning once every
// 4.2 s on the shared clock (at most 45 frames a second), frozen at phase 0.1 under reduce motion.
// Paints only; clicks and hover go to the button under it. The ring is centred in the frame.
class ComposerSubmitBorderBeam : public QWidget {
    Q_OBJECT
public:
    explicit ComposerSubmitBorderBeam(QWidget* parent = nullptr);
    ~ComposerSubmitBorderBeam() override;

    static constexpr double period = 4.2;
    // A turn is drawn as this many frames, one per tick at 45 a second, each kept once drawn.
    static constexpr int framesPerTurn = 189;
    // The phase of the kept frame shown at phase `p`.
    static double framePhase(double p);
    // The ring is 38 points across, drawn centred; the frame is this much larger on each side so
    // the glow is never cut.
    static constexpr double ringDiameter = 38;
    static constexpr int glowMargin = 8;
    // Phase in [0, 1) for a clock reading in seconds since 1 January 2001; 0.1 under reduce motion.
    static double phase(double secondsSinceReference, bool reduceMotion);
    static double ringDegrees(double phase) { return phase * 360.0; }
    static double sheenDegrees(double phase) { return 28.0 + 28.0 * phase; }
    double currentPhase() const;
    bool isTicking() const;
    // 0 … 1 while the beam comes and goes: drawn at that opacity, scaled from 0.82 about its centre.
    void setAppearance(double appearance);
    double appearance() const { return m_appearance; }

    // The beam drawn layer by layer, as every frame once drew it (the cached frames are checked against it).
    void paintDirect(QPainter& painter, double phase, bool dark) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void followMotionPreference();
    void paintCached(QPainter& painter, double phase, bool dark);

    struct Layers {
        QImage spectrum; // glow, glint and core, unturned
        QImage sheen;    // unturned, clipped inside the ring
        std::vector<QImage> frames; // the whole ring at each frame of a turn, made when first shown
        QPointF origin; // the pictures' corner, outside the widget
        bool dark = false;
        double ratio = 0;
    };
    double m_appearance = 1;
    Layers m_layers;
};

// A 34-point square icon button of the composer's own tools, with a soft hover square.
class ComposerIconButton : public QAbstractButton {
    Q_OBJECT
public:
    ComposerIconButton(const QString& help, const QString& symbol, bool disabled, std::function<void()> action,
                       QWidget* parent = nullptr);

    QString help() const { return m_help; }
    QString symbol() const { return m_symbol; }
    bool isHovered() const;
    // 0 … 1, the hover highlight as drawn (0 whenever disabled).
    double highlight() const;
    QSize sizeHint() const override { return {34, 34}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_help;
    QString m_symbol;
    std::function<void()> m_action;
    HoverProgress* m_hover;
};

// One image attached to the draft: thumbnail, name, size and a remove button, 205 × 58. The
// thumbnail is decoded once, when the card is made.
class ComposerAttachmentCard : public QWidget {
    Q_OBJECT
public:
    ComposerAttachmentCard(CanvasQuestionAttachment attachment, std::function<void()> remove, QWidget* parent = nullptr);

    const CanvasQuestionAttachment& attachment() const { return m_attachment; }
    bool hasThumbnail() const { return !m_thumbnail.isNull(); }
    // "photo" or "doc" when no picture is shown.
    QString placeholderSymbol() const;
    QString sizeText() const;
    QAbstractButton* removeButton() const { return m_remove; }
    QSize sizeHint() const override { return {205, 58}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CanvasQuestionAttachment m_attachment;
    QPixmap m_thumbnail; // 38 × 38 in device pixels of the card's screen; null: placeholder
    QAbstractButton* m_remove;
};

// A bare painted symbol button (the cards' and chips' remove and close controls).
class ComposerSymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        QString symbol;
        double symbolSize = 10;
        QSize size{24, 24};
        // Colours resolved at paint time from the widget's scheme.
        std::function<QColor(bool dark)> foreground;
        std::function<QColor(bool dark)> circle; // empty: no circle behind
        double circleDiameter = 0;
    };
    explicit ComposerSymbolButton(Look look, QWidget* parent = nullptr);
    QSize sizeHint() const override { return m_look.size; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
};

} // namespace tovan
