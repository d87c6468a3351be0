#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <memory>
#include <utility>

namespace tovan::async {

// Awaits the next emission of a signal and resumes from the event loop through a queued call, as
// QCoro's signal awaiter does, but at most once: QCoro queues one resumption per emission and
// disconnects only when the first runs, so a signal emitted twice in one turn (a reply that
// finishes and is then deleted) resumes the frame a second time after it has ended. Here a queued
// call that comes after its wait is over does nothing. Main thread only; an object deleted while
// awaited never resumes the frame, unless the awaiter was made by `signalledOrGone`: then the frame
// resumes from the event loop after the object is gone, and must check for it.
template <typename T, typename Signal> class SignalAwaiter {
public:
    SignalAwaiter(T* object, Signal signal, bool resumesWhenGone = false)
        : m_object(object), m_signal(signal), m_resumesWhenGone(resumesWhenGone)
    {
    }
    // Moved only before the wait begins (the compiler may move the awaiter into the frame).
    SignalAwaiter(SignalAwaiter&& other) noexcept
        : m_object(std::move(other.m_object)), m_signal(other.m_signal), m_resumesWhenGone(other.m_resumesWhenGone),
          m_waiting(std::move(other.m_waiting))
    {
    }
    SignalAwaiter(const SignalAwaiter&) = delete;
    SignalAwaiter& operator=(const SignalAwaiter&) = delete;
    SignalAwaiter& operator=(SignalAwaiter&&) = delete;
    ~SignalAwaiter()
    {
        if (m_waiting)
            *m_waiting = false;
        QObject::disconnect(m_connection);
        QObject::disconnect(m_goneConnection);
    }

    bool await_ready() const noexcept { return m_object.isNull(); }
    void await_suspend(std::coroutine_handle<> frame)
    {
        m_connection = QObject::connect(
            m_object.data(), m_signal, m_object.data(),
            [waiting = m_waiting, frame, this](auto&&...) {
                if (!*waiting)
                    return;
                *waiting = false;
                QObject::disconnect(m_connection);
                frame.resume(); // nothing of this awaiter is touched after this
            },
            Qt::QueuedConnection);
        if (m_resumesWhenGone)
            // Resumed from a later turn, never inside the object's own destructor.
            m_goneConnection = QObject::connect(m_object.data(), &QObject::destroyed, [waiting = m_waiting, frame] {
                if (QCoreApplication* app = QCoreApplication::instance())
                    QMetaObject::invokeMethod(
                        app,
                        [waiting, frame] {
                            if (!*waiting)
                                return;
                            *waiting = false;
                            frame.resume();
                        },
                        Qt::QueuedConnection);
            });
    }
    void await_resume() const noexcept {}

private:
    QPointer<T> m_object;
    Signal m_signal;
    bool m_resumesWhenGone = false;
    std::shared_ptr<bool> m_waiting = std::make_shared<bool>(true);
    QMetaObject::Connection m_connection;
    QMetaObject::Connection m_goneConnection;
};

template <typename T, typename Signal> SignalAwaiter<T, Signal> signalled(T* object, Signal signal)
{
    return SignalAwaiter<T, Signal>(object, signal);
}

// As `signalled`, but a frame whose object goes first is resumed too, so it can end instead of
// staying suspended for good.
template <typename T, typename Signal> SignalAwaiter<T, Signal> signalledOrGone(T* object, Signal signal)
{
    return SignalAwaiter<T, Signal>(object, signal, true);
}

} // namespace tovan::async
