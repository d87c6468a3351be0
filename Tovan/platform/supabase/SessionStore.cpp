#include "platform/supabase/SessionStore.h"

namespace tovan {

QCoro::Task<std::optional<QByteArray>> InMemorySessionStore::load()
{
    co_return std::optional<QByteArray>(m_bytes); // a copy: co_return would move the member
}

QCoro::Task<void> InMemorySessionStore::save(QByteArray bytes)
{
    m_bytes = std::move(bytes);
    co_return;
}

QCoro::Task<void> InMemorySessionStore::remove()
{
    m_bytes.reset();
    co_return;
}

} // namespace tovan
