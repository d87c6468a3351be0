#include "platform/supabase/SessionStore.h"

namespace tovan {

QCoro::Task<std::optional<QByteArray>> InMemorySessionStore::load()
{
    co_return std::optional<QByteArray>(m_bytes); // a copy: co_return would move the member
}

QCoro::Task<bool> InMemorySessionStore::save(QByteArray bytes)
{
    m_bytes = std::move(bytes);
    co_return true;
}

QCoro::Task<bool> InMemorySessionStore::remove()
{
    m_bytes.reset();
    co_return true;
}

} // namespace tovan
