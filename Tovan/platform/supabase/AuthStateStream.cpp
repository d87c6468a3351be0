/*
 * Implements a queue whose reader is a coroutine. push() and end() change the state and then emit
 * arrived(), which wakes a waiting next() to check the state again.
 */
#include "platform/supabase/AuthStateStream.h"

#include "foundation/TovanError.h"
#include "foundation/SignalAwait.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

namespace tovan {

void AuthStateSubscription::push(AuthState state)
{
    if (m_ended)
        return;
    m_queue.push_back(std::move(state));
    Q_EMIT arrived();
}

void AuthStateSubscription::end()
{
    m_ended = true;
    Q_EMIT arrived();
}

QCoro::Task<std::optional<AuthState>> AuthStateSubscription::next(std::stop_token stop)
{
    // The subscription may be deleted during the wait, so members are reached through this pointer
    // after resuming.
    QPointer<AuthStateSubscription> self(this);
    while (self && self->m_queue.empty() && !self->m_ended) {
        if (stop.stop_requested())
            throw TaskCancelledError();
        // A stop can be requested from another thread; the queued call emits arrived() on the
        // object's own.
        std::stop_callback onStop(stop, [self] {
            if (self)
                QMetaObject::invokeMethod(self.data(), &AuthStateSubscription::arrived, Qt::QueuedConnection);
        });
        co_await async::signalled(self.data(), &AuthStateSubscription::arrived);
    }
    if (stop.stop_requested())
        throw TaskCancelledError();
    // States queued before end() are still delivered first.
    if (!self || self->m_queue.empty())
        co_return std::nullopt;
    AuthState state = std::move(self->m_queue.front());
    self->m_queue.pop_front();
    co_return state;
}

} // namespace tovan
