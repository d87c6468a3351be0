#pragma once

#include "platform/supabase/SessionStore.h"

#include <QString>

namespace tovan {

// The session in the desktop's secret service (Secret Service over D-Bus, through QtKeychain).
// When no secret service answers, the session lives in memory for this run only: never in a file.
class KeychainSessionStore : public SessionStore {
public:
    KeychainSessionStore(QString service, QString key);
    QCoro::Task<std::optional<QByteArray>> load() override;
    QCoro::Task<bool> save(QByteArray bytes) override;
    // False when the secret service refused the delete: the entry is still there.
    QCoro::Task<bool> remove() override;
    bool usesMemoryFallback() const { return m_memoryOnly; }

private:
    void fallBackToMemory(const QString& operation, const QString& reason);
    QString m_service;
    QString m_key;
    bool m_memoryOnly = false;
    std::optional<QByteArray> m_memory;
};

} // namespace tovan
