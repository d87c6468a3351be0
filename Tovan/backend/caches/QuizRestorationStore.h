#pragma once

#include "backend/caches/WorkspaceQuizSnapshotCache.h"

namespace tovan {

// The quiz screen to restore in each workspace, per account. Written over the restoration state of
// the quiz area, which needs decode/encode and the fields `accountId` and `workspaceId`.
template <typename State> class QuizRestorationStoreOf final {
public:
    explicit QuizRestorationStoreOf(UserDefaults& defaults, QString prefix = accountCache::quizRoutePrefix())
        : m_defaults(&defaults), m_prefix(std::move(prefix))
    {
    }

    const QString& prefix() const { return m_prefix; }
    QString key(const QUuid& accountID, const QUuid& workspaceID) const
    {
        return accountCache::workspaceKey(m_prefix, accountID, workspaceID);
    }

    // Only a state that belongs to this account and workspace; the entry is never removed here.
    std::optional<State> load(const QUuid& accountID, const QUuid& workspaceID) const
    {
        const auto data = accountCache::storedData(*m_defaults, key(accountID, workspaceID));
        if (!data)
            return std::nullopt;
        try {
            State state = State::decode(JsonValueRef::parse(*data));
            if (state.accountId != accountID || state.workspaceId != workspaceID)
                return std::nullopt;
            return state;
        } catch (const TovanError&) {
            return std::nullopt;
        }
    }

    void save(const State& state) const
    {
        QByteArray bytes;
        try {
            bytes = accountCache::encodedBytes(state.encode());
        } catch (const TovanError&) {
            return;
        }
        m_defaults->setValue(key(state.accountId, state.workspaceId), bytes);
    }

    void remove(const QUuid& accountID, const QUuid& workspaceID) const
    {
        m_defaults->remove(key(accountID, workspaceID));
    }

private:
    UserDefaults* m_defaults;
    QString m_prefix;
};

} // namespace tovan
