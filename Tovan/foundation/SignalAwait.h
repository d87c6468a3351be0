#pragma once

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
// awaited never resumes the frame.
template <typename T, typename Signal> class SignalAwaiter {
public:
    SignalAwaiter(T* object, Signal signal) : m_object(object), m_signal(signal) {}
    // Moved only before the wait begins (the compiler may move the awaiter into the frame).
    SignalAwaiter(SignalAwaiter&& other) noexcept
        : m_object(std::move(other.m_object)), m_signal(other.m_signal), m_waiting(std::move(other.m_waiting))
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
    }
    void await_resume() const noexcept {}

private:
    QPointer<T> m_object;
    Signal m_signal;
    std::shared_ptr<bool> m_waiting = std::make_shared<bool>(true);
    QMetaObject::Connection m_connection;
};

template <typename T, typename Signal> SignalAwaiter<T, Signal> signalled(T* object, Signal signal)
{
    return SignalAwaiter<T, Signal>(object, signal);
}

} // namespace tovan::async
