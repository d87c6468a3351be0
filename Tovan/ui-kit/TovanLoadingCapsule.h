#pragma once

#include "ui-kit/TovanPalette.h"

#include <QColor>
#include <QFont>
#include <QWidget>

class QPainter;

namespace tovan {

enum class TovanLoadingCapsuleStyle { route, operation };

// A pill holding a helix and a short label. The widget leaves room around the pill for its shadow
// (contents margins); the pill itself is contentsRect().
class TovanLoadingCapsule : public QWidget {
    Q_OBJECT
public:
    static constexpr double minimumHeight = 44;
    static constexpr double shadowBlur = 22.5;

    TovanLoadingCapsule(const QString& label, const QColor& color, TovanLoadingCapsuleStyle style = TovanLoadingCapsuleStyle::route,
                        bool compact = false, QWidget* parent = nullptr);
    ~TovanLoadingCapsule() override;

    QString label() const { return m_label; }
    void setLabel(const QString& label);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    TovanLoadingCapsuleStyle style() const { return m_style; }
    bool isCompact() const { return m_compact; }

    static QFont labelFont();
    static double helixSize(bool compact) { return compact ? 16 : 24; }
    // The pill's own size for a label.
    static QSizeF pillSize(const QString& label, bool compact);
    // Paints the pill (shadow included) with its top-left corner at `topLeft`.
    static void paint(QPainter& painter, QPointF topLeft, const QString& label, const QColor& helixColor,
                      TovanLoadingCapsuleStyle style, bool compact, ColorScheme scheme, bool reduceMotion, double t);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_label;
    QColor m_color;
    TovanLoadingCapsuleStyle m_style;
    bool m_compact;
};

} // namespace tovan
