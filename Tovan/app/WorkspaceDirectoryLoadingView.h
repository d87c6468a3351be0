#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QStackedLayout;

namespace tovan {

class ContentUnavailableView;

// What the workspace directory shows while no dashboard is saved for the account: "Refreshing
// workspaces…" while a refresh runs, or the refresh failure with "Try Again".
class WorkspaceDirectoryLoadingView : public QWidget {
    Q_OBJECT
public:
    WorkspaceDirectoryLoadingView(std::optional<QString> errorMessage, std::function<void()> retry,
                                  QWidget* parent = nullptr);

    void setErrorMessage(const std::optional<QString>& errorMessage);
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    ContentUnavailableView* failureView() const { return m_failure; }
    QWidget* progressView() const { return m_progress; }

    static QString refreshingText() { return QStringLiteral("Refreshing workspaces…"); }
    static QString failureTitle() { return QStringLiteral("Couldn’t refresh workspaces"); }
    static QString navigationTitle() { return QStringLiteral("Workspaces"); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QString> m_errorMessage;
    std::function<void()> m_retry;
    QStackedLayout* m_stack;
    QWidget* m_progress;
    ContentUnavailableView* m_failure;
};

} // namespace tovan
