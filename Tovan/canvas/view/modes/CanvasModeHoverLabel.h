#pragma once

#include <QWidget>

class QVariantAnimation;

namespace tovan {

// The small dark label a hovered switcher target shows with its title. It ignores the pointer and
// keeps no state of its own but how far it has appeared: it fades in while growing from 0.96, and
// back out, over the targets' hover time (at once under reduce motion).
class CanvasModeHoverLabel : public QWidget {
    Q_OBJECT
public:
    explicit CanvasModeHoverLabel(const QString& title, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    void setTitle(const QString& title);

    // The label's own rounded rectangle at its ideal size; the widget adds room for the shadow.
    static QSizeF labelSize(const QString& title);
    static constexpr int shadowMargin = 10;

    // Places the widget so that the label's centre is at `centre` (parent coordinates).
    void placeCentredAt(QPointF centre);
    // Places the widget so that the label's top edge is centred at `topCentre`.
    void placeTopCentredAt(QPointF topCentre);

    void setPresented(bool presented);
    bool isPresented() const { return m_presented; }
    // 0 gone … 1 fully shown, as drawn.
    double presence() const { return m_presence; }

Q_SIGNALS:
    void presentedChanged(bool presented);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void resizeToTitle();

    QString m_title;
    bool m_presented = false;
    double m_presence = 0;
    QVariantAnimation* m_animation = nullptr;
};

} // namespace tovan
