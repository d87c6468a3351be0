#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <utility>

class QWidget;

namespace tovan {

// Closes a sheet when a left or right button goes down in any other window of the application.
// It watches the whole application only while the sheet is shown, one filter per sheet; the press
// is never consumed, so the click that closes the sheet still lands where it was aimed. Whether a
// press dismisses depends only on `enabled` at that moment.
class OutsideClickDismissal : public QObject {
    Q_OBJECT
public:
    OutsideClickDismissal(QWidget* sheet, std::function<void()> dismiss);
    ~OutsideClickDismissal() override;

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    void setDismiss(std::function<void()> dismiss) { m_dismiss = std::move(dismiss); }
    bool isWatching() const { return m_watching; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(bool on);

    QPointer<QWidget> m_sheet;
    std::function<void()> m_dismiss;
    bool m_enabled = true;
    bool m_watching = false;
    std::optional<std::pair<quint64, int>> m_lastPress;
};

} // namespace tovan
