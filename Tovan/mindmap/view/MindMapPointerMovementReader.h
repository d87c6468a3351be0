#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace tovan {

// Reports where the pointer moves over a widget, and when it leaves, without taking any input:
// an event filter that lets every event through, so clicks, drags and scrolls still reach the
// cards and the canvas. Points are in `reportingSpace`'s coordinates (y downward).
class MindMapPointerMovementReader final : public QObject {
    Q_OBJECT
public:
    MindMapPointerMovementReader(QWidget* watched, QWidget* reportingSpace, std::function<void(QPointF)> action,
                                 std::function<void()> exitAction, QObject* parent = nullptr);
    ~MindMapPointerMovementReader() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_watched;
    QPointer<QWidget> m_space;
    std::function<void(QPointF)> m_action;
    std::function<void()> m_exitAction;
};

} // namespace tovan
