/*
 * Shows one of two stacked pages, progress or failure, chosen by whether an error message is
 * present. The constructor builds both pages once, and later changes only switch between them.
 */
#include "app/WorkspaceDirectoryLoadingView.h"

#include "home/view/TovanRouteChrome.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/ProgressPage.h"
#include "ui-kit/TovanPalette.h"

#include <QPainter>
#include <QStackedLayout>

namespace tovan {

WorkspaceDirectoryLoadingView::WorkspaceDirectoryLoadingView(std::optional<QString> errorMessage,
                                                             std::function<void()> retry, QWidget* parent)
    : QWidget(parent), m_retry(std::move(retry)), m_stack(new QStackedLayout(this))
{
    setWindowTitle(navigationTitle());
    tovanRouteChrome(this, navigationTitle());
    m_progress = makeProgressPage(refreshingText(), this);
    m_failure = new ContentUnavailableView(failureTitle(), QStringLiteral("arrow.clockwise"), QString(), this);
    m_failure->setToldWhenShown(true);
    m_failure->setAction(QStringLiteral("Try Again"), [this] {
        // The retry callback may be empty; the button then does nothing.
        if (m_retry)
            m_retry();
    });
    m_stack->addWidget(m_progress);
    m_stack->addWidget(m_failure);
    // Runs last because it selects a page, and both must already be in the stack.
    setErrorMessage(errorMessage);
}

void WorkspaceDirectoryLoadingView::setErrorMessage(const std::optional<QString>& errorMessage)
{
    m_errorMessage = errorMessage;
    // Presence decides, not content: an empty string still shows the failure page.
    if (errorMessage) {
        m_failure->setDescription(*errorMessage);
        m_stack->setCurrentWidget(m_failure);
    } else {
        m_stack->setCurrentWidget(m_progress);
    }
}

void WorkspaceDirectoryLoadingView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), TovanPalette::windowBackground());
}

} // namespace tovan
