#pragma once

#include "foundation/ContinuousClock.h"

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace tovan {

// An indeterminate progress indicator with its label, centred in the page.
QWidget* makeProgressPage(const QString& label, QWidget* parent);

// The spoke (0 to 11) the indicator draws brightest at `seconds` of the animation clock; the
// brightest spoke goes round once a second.
int progressIndicatorLeadSpoke(double seconds);

// What a screen shows while its first load runs: the progress indicator with its label, or nothing
// where the route capsule already says it (an empty label). Once the service has been silent for
// `async::silentServicePatience` it adds that Tovan is still waiting, and "Try Again", which starts
// the load again and waits afresh. The wait starts whenever the page is shown.
class ServiceWaitPage : public QWidget {
    Q_OBJECT
public:
    ServiceWaitPage(const QString& label, std::function<void()> tryAgain, ContinuousClock& clock,
                    QWidget* parent = nullptr);

    bool showsStillWaiting() const { return m_stillWaiting; }
    QLabel* stillWaitingLabel() const { return m_note; }
    QPushButton* tryAgainButton() const { return m_tryAgain; }
    static QString stillWaitingText() { return QStringLiteral("Tovan is still waiting for its service to answer."); }

Q_SIGNALS:
    void stillWaitingChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void wait();
    void setStillWaiting(bool waiting);

    ContinuousClock& m_clock;
    ClockTimer m_patience;
    bool m_stillWaiting = false;
    bool m_labelled;
    QWidget* m_spinner;
    QLabel* m_note;
    QPushButton* m_tryAgain;
};

} // namespace tovan
