#pragma once

#include <QObject>

class QWidget;

namespace tovan {

// Facts about one window that headers lay out by: full screen, and where the window buttons sit
// inside the content. Desktop title bars here are native and outside the content, so the chrome
// measures both edges as 0; 9 and 72 are the values read before any measurement.
class TovanWindowChromeMetrics : public QObject {
    Q_OBJECT
public:
    static constexpr double kDefaultLeadingEdge = 9.0;
    static constexpr double kDefaultTrailingEdge = 72.0;

    explicit TovanWindowChromeMetrics(QObject* parent = nullptr);

    bool isFullScreen() const { return m_isFullScreen; }
    double trafficLightLeadingEdge() const { return m_leadingEdge; }
    double trafficLightTrailingEdge() const { return m_trailingEdge; }
    bool capturedTrafficLightPosition() const { return m_captured; }

    void setFullScreen(bool fullScreen);
    // Only the first capture counts; later ones change nothing.
    void captureTrafficLightEdges(double leading, double trailing);

    // The metrics a widget's window carries (set on the root content with attach), or null.
    static TovanWindowChromeMetrics* forWidget(const QWidget* widget);
    void attach(QWidget* rootContent);

signals:
    void changed();

private:
    bool m_isFullScreen = false;
    double m_leadingEdge = kDefaultLeadingEdge;
    double m_trailingEdge = kDefaultTrailingEdge;
    bool m_captured = false;
};

// The three values as views below a root read them; defaults when no metrics are attached above.
bool tovanWindowIsFullScreen(const QWidget* widget);
double tovanTrafficLightLeadingEdge(const QWidget* widget);
double tovanTrafficLightTrailingEdge(const QWidget* widget);

} // namespace tovan
