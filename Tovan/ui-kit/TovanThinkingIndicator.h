#pragma once

#include "ui-kit/TovanPalette.h"

#include <QVariantAnimation>
#include <QWidget>

class QPainter;

namespace tovan {

class TovanThinkingOrb;


// A larger thinking orb beside a title, at a fixed size that follows its content.
class TovanThinkingIndicator : public QWidget {
    Q_OBJECT
public:
    explicit TovanThinkingIndicator(const QString& title, double scale = 1.0, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    // Cross-fades to the new text (at once under reduced motion).
    void setTitle(const QString& title);
    double scale() const { return m_scale; }
    TovanThinkingOrb* orb() const { return m_orb; }
    // 0 while the previous title still shows fully … 1 when only the current one shows.
    double titleTransition() const { return m_transition; }

    // The indicator's ideal size, and the same indicator painted into `frame` (that size) at one
    // orb phase: what a painted stand-in shows before the widget itself exists.
    static QSizeF idealSize(const QString& title, double scale);
    static void paint(QPainter& painter, const QRectF& frame, const QString& title, double scale, double orbPhase,
                      ColorScheme scheme);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    static QFont titleFont(double scale);
    static void paintTitle(QPainter& painter, const QRectF& frame, const QString& title, double scale, ColorScheme scheme);
    void layoutOrb();

    QString m_title;
    QString m_previousTitle;
    double m_scale;
    double m_transition = 1;
    TovanThinkingOrb* m_orb;
    QVariantAnimation m_fade;
};

} // namespace tovan
