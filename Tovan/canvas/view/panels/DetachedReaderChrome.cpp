#include "canvas/view/panels/DetachedReaderChrome.h"

#include "ui-kit/TovanWindowChrome.h"
#include "ui-kit/TovanWindowChromeMetrics.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace tovan {

DetachedReaderChrome::DetachedReaderChrome(QWidget* window, QWidget* parent)
    : QWidget(parent), m_metrics(new TovanWindowChromeMetrics(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Content below reads the detached window's own values, not the main window's.
    m_metrics->attach(this);
    if (window)
        m_chrome = new TovanWindowChrome(window, m_metrics, false);
}

DetachedReaderChrome::~DetachedReaderChrome()
{
    // The chrome hangs off the window, which may outlive this root.
    delete m_chrome.data();
}

void DetachedReaderChrome::setContent(QWidget* content, std::optional<QUuid> sourceID)
{
    if (m_content == content)
        return;
    if (m_content) {
        layout()->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    m_contentSourceID = sourceID;
    if (content) {
        content->setParent(this);
        layout()->addWidget(content);
        content->show();
    }
}

DetachedReaderWindow::DetachedReaderWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void DetachedReaderWindow::closeEvent(QCloseEvent* event)
{
    // Taken out first: the handler tears this window down, which closes it again.
    const std::function<void()> handler = std::move(m_closeHandler);
    m_closeHandler = {};
    QWidget::closeEvent(event);
    if (handler)
        handler();
}

void DetachedReaderWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tovan
