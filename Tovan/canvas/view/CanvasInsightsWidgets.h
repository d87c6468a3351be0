#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QWidget>

#include <functional>

namespace tovan {

// A plain button that holds a layout of ordinary widgets (which never take the mouse) and paints a
// continuous rounded rectangle behind them; the fill and outline may follow the hover.
class CanvasPlainButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        QColor fill;
        QColor hoverFill;
        QColor outline;
        QColor hoverOutline;
        double radius = 8;
    };

    explicit CanvasPlainButton(const Look& look, QWidget* parent = nullptr);

    bool isHovered() const { return m_hovered; }
    void setLook(const Look& look);
    // Paints as hovered whatever the pointer does (shared hover of several buttons).
    void setForcedHover(bool forced);
    // Children added later must not take the mouse either.
    void adoptChildren();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void hoverChanged(bool hovered);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    Look m_look;
    bool m_hovered = false;
    bool m_forcedHover = false;
    bool m_keyboardFocus = false;
};

// A symbol painted in a colour, optionally on a rounded square, optionally turned.
class CanvasSymbolView : public QWidget {
    Q_OBJECT
public:
    CanvasSymbolView(const QString& symbol, const QColor& color, int symbolSize, QSize frame, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setBackground(const QColor& fill, double radius);
    void setRotation(double degrees);
    double rotation() const { return m_rotation; }
    void setColor(const QColor& color);

    QSize sizeHint() const override { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QColor m_color;
    int m_symbolSize;
    QSize m_frame;
    QColor m_fill;
    double m_radius = 0;
    double m_rotation = 0;
};

// A text in a capsule (the "TARGET" and status badges).
class CanvasCapsuleBadge : public QWidget {
    Q_OBJECT
public:
    CanvasCapsuleBadge(const QString& text, const QFont& font, const QColor& textColor, const QColor& fill,
                       const QColor& outline, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QFont m_font;
    QColor m_textColor;
    QColor m_fill;
    QColor m_outline;
};

// A box painting a continuous rounded rectangle (fill and 1 px outline) behind its layout.
class CanvasRoundedBox : public QWidget {
    Q_OBJECT
public:
    CanvasRoundedBox(const QColor& fill, const QColor& outline, double radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    QColor m_outline;
    double m_radius;
};

// A wrapping plain-text label that asks for its whole one-line width first, so it wraps only when
// the row has no room left (a wrapping QLabel guesses a narrow width).
class CanvasWrappingLabel : public QLabel {
    Q_OBJECT
public:
    CanvasWrappingLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

namespace canvasInsightsWidgets {

// A plain-text label in a font and colour; letter spacing in pixels.
QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent, double letterSpacing = 0);
// A 1 px separator line, horizontal or vertical.
QWidget* divider(Qt::Orientation orientation, const QColor& color, QWidget* parent);

} // namespace canvasInsightsWidgets

} // namespace tovan
