#pragma once

#include <QAbstractButton>

class QShortcut;

namespace tovan {

// The field-like button that opens the command search, 240 × 28, with Ctrl+K for the whole window
// while it is shown.
class SearchLauncher : public QAbstractButton {
    Q_OBJECT
public:
    explicit SearchLauncher(QWidget* parent = nullptr);

    static QString prompt() { return QStringLiteral("Search Tovan"); }
    static QString shortcutHint() { return QStringLiteral("Ctrl+K"); }
    bool isHovered() const { return m_hovered; }
    // The capsule's fill and outline opacities for the hover state.
    static double fillOpacity(bool hovered) { return hovered ? 0.045 : 0.025; }
    static double strokeOpacity(bool hovered) { return hovered ? 0.18 : 0.09; }

    QSize sizeHint() const override { return {240, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_hovered = false;
};

// The narrow window's launcher: a magnifier on a 28-point circle, the same shortcut.
class CompactSearchLauncher : public QAbstractButton {
    Q_OBJECT
public:
    explicit CompactSearchLauncher(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

namespace searchLauncher {
// Ctrl+K on `button` for its window, firing only while it is shown and enabled.
void addWindowShortcut(QAbstractButton* button);
inline QString accessibleName() { return QStringLiteral("Search Tovan, Ctrl K"); }
} // namespace searchLauncher

} // namespace tovan
