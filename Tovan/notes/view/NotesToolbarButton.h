#pragma once

#include <QAbstractButton>

namespace tovan {

// How the notes toolbar's button is drawn: 13-point medium label, 16 points each side, 36 high, a
// window-coloured 9-point rounded shape shaded while pressed or hovered, with a thin grey border.
struct NotesToolbarButtonStyle {
    static constexpr int height = 36;
    static constexpr int horizontalPadding = 16;
    static constexpr qreal cornerRadius = 9;
    static qreal fillOpacity(bool pressed, bool hovering) { return pressed ? 0.1 : hovering ? 0.06 : 0; }
    static qreal borderOpacity(bool dark) { return dark ? 0.52 : 0.42; }
    static qreal labelOpacity(bool enabled) { return enabled ? 1 : 0.42; }
};

class NotesToolbarButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit NotesToolbarButton(const QString& text, QWidget* parent = nullptr);
    bool isHovering() const { return m_hovering; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool m_hovering = false;
};

} // namespace tovan
