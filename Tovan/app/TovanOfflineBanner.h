#pragma once

#include "ui-kit/TovanPalette.h"

#include <QWidget>

class QLabel;

namespace tovan {

// The one application-wide sign that the network cannot be reached. The root view decides where
// and when it shows.
class TovanOfflineBanner : public QWidget {
    Q_OBJECT
public:
    explicit TovanOfflineBanner(QWidget* parent = nullptr);

    static QString text();
    static QString accessibleText();
    static constexpr int bannerMaximumWidth = 720;
    static constexpr int bannerMinimumHeight = 42;
    // The banner's width in a window content of `availableWidth` with 24-point margins each side.
    static int widthFor(int availableWidth);

    // The symbol's and the text's colour: readable on the banner in `scheme`.
    static QColor ink(ColorScheme scheme);

    QLabel* label() const { return m_label; }

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshLook();

    QLabel* m_label;
    QWidget* m_icon = nullptr;
};

} // namespace tovan
