#pragma once

// Whether the window's own painting has reached a widget: the benches that leave painting to the
// event loop (as a learner's window paints) wait on this instead of painting themselves.

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace tovan::hostileprobe {

// Counts the paint events of the widgets `counted` accepts, from its making to its end, however
// soon they follow the widget's making; a step waits until the count passes the one it began with.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(std::function<bool(QWidget*)> counted) : m_counted(std::move(counted))
    {
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    int count() const { return m_count; }

    // `outer` and every widget inside it.
    static std::function<bool(QWidget*)> inside(QWidget* outer)
    {
        return [guard = QPointer<QWidget>(outer)](QWidget* widget) {
            return guard && (widget == guard || guard->isAncestorOf(widget));
        };
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && m_counted(static_cast<QWidget*>(watched)))
            ++m_count;
        return false;
    }

private:
    std::function<bool(QWidget*)> m_counted;
    int m_count = 0;
};

} // namespace tovan::hostileprobe
