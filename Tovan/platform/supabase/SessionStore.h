#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <optional>

namespace tovan {

// Where the auth session is kept between runs. Implementations never write it to a plain file.
class SessionStore {
public:
    virtual ~SessionStore() = default;
    virtual QCoro::Task<std::optional<QByteArray>> load() = 0;
    // Both are false when the bytes did not reach lasting storage (an entry that was to go may
    // still be there).
    virtual QCoro::Task<bool> save(QByteArray bytes) = 0;
    virtual QCoro::Task<bool> remove() = 0;
};

// Keeps the session for this run only (tests, and desktops without a secret service).
class InMemorySessionStore : public SessionStore {
public:
    InMemorySessionStore() = default;
    explicit InMemorySessionStore(QByteArray initial) : m_bytes(std::move(initial)) {}
    QCoro::Task<std::optional<QByteArray>> load() override;
    QCoro::Task<bool> save(QByteArray bytes) override;
    QCoro::Task<bool> remove() override;
    std::optional<QByteArray> bytes() const { return m_bytes; }

private:
    std::optional<QByteArray> m_bytes;
};

} // namespace tovan
