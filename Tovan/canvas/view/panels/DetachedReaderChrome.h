#pragma once

#include "ui-kit/TovanWindowChrome.h"
#include "ui-kit/TovanWindowChromeMetrics.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

namespace tovan {


// The root inside the detached source window: shows the reader and gives it the same window
// values (full screen, window-button edges) that the main window gives its content, from metrics
// of its own. It never saves or restores the main window's frame.
class DetachedReaderChrome : public QWidget {
    Q_OBJECT
public:
    explicit DetachedReaderChrome(QWidget* window, QWidget* parent = nullptr);
    ~DetachedReaderChrome() override;

    // Replaces the reader (the old one is deleted from the event loop).
    void setContent(QWidget* content, std::optional<QUuid> sourceID);
    QWidget* content() const { return m_content; }
    const std::optional<QUuid>& contentSourceID() const { return m_contentSourceID; }
    TovanWindowChromeMetrics* metrics() const { return m_metrics; }
    TovanWindowChrome* chrome() const { return m_chrome; }

private:
    TovanWindowChromeMetrics* m_metrics;
    QPointer<TovanWindowChrome> m_chrome;
    QPointer<QWidget> m_content;
    std::optional<QUuid> m_contentSourceID;
};

// The detached window itself: top level, with the desktop's own title bar. Its close handler runs
// for every close, the learner's and ours alike, so the controller drops it before closing by code.
class DetachedReaderWindow : public QWidget {
    Q_OBJECT
public:
    explicit DetachedReaderWindow(QWidget* parent = nullptr);

    void setCloseHandler(std::function<void()> handler) { m_closeHandler = std::move(handler); }
    bool hasCloseHandler() const { return bool(m_closeHandler); }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape that nothing inside took (an open sidebar or menu takes it first) closes the window
    // as its title bar's close does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> m_closeHandler;
};

} // namespace tovan
