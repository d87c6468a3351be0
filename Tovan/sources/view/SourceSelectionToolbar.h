#pragma once

#include "contracts/sources/SourceAnnotation.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace tovan {

// The small floating bar over a selected passage: Highlight, Explain (when the host can explain)
// and the question button, on a white rounded bar with a soft shadow. It knows nothing of the
// passage; the host's closures already hold it, and the host places the bar.
class SourceSelectionToolbar : public QWidget {
    Q_OBJECT
public:
    enum class Action { highlight, question, explain };

    struct Configuration {
        bool hasActiveQuestionDraft = false;
        std::function<void(SourceAnnotationColor)> saveHighlight;
        std::function<void()> explainAction; // empty: no Explain button
        std::function<void()> questionAction;
        QColor highlightTint;
    };

    static constexpr double barRadius = 10;
    static constexpr double buttonHeight = 34;
    static constexpr double labelPadding = 14;
    static constexpr double labelSpacing = 6;
    static constexpr double shadowBlur = 7;
    static constexpr double shadowOffset = 3;

    // The dark amber the readers give the Highlight button.
    static QColor readerHighlightTint() { return QColor::fromRgbF(0.58f, 0.41f, 0.03f, 1.0f); }

    explicit SourceSelectionToolbar(Configuration configuration, QWidget* parent = nullptr);

    // A new passage keeps the bar shown and its hover state.
    void setConfiguration(Configuration configuration);
    const Configuration& configuration() const { return m_configuration; }

    // The buttons in order, with their titles and symbols as shown.
    QList<Action> actions() const;
    QString title(Action action) const;
    QString symbol(Action action) const;
    // Rectangles in the widget's coordinates: each button's whole label, the bar, the dividers.
    QRectF buttonRect(Action action) const;
    QRectF barRect() const;
    QList<QRectF> dividerRects() const;
    // The corners a hovered button rounds: only those on the bar's outline.
    QList<Qt::Corner> hoverCorners(Action action) const;
    std::optional<Action> hoveredAction() const { return m_hovered; }

    // Shows the bar afresh (nothing hovered), scaling up from 0.96 and fading in unless motion is
    // reduced; dismiss() runs the same transition backwards, then hides it.
    void present();
    void dismiss();
    bool isDismissing() const { return m_dismissing; }
    double transitionProgress() const { return m_progress; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Button {
        Action action;
        QRectF rect;
    };
    void relayout();
    std::optional<Action> actionAt(QPointF point) const;
    void setHovered(std::optional<Action> action);
    void trigger(Action action);
    double margin() const;
    void animateTo(double target);

    Configuration m_configuration;
    QList<Button> m_buttons;
    QList<QRectF> m_dividers;
    QSizeF m_barSize;
    std::optional<Action> m_hovered;
    std::optional<Action> m_pressed;
    double m_progress = 1.0;
    bool m_dismissing = false;
    QVariantAnimation* m_animation = nullptr;
};

} // namespace tovan
