#pragma once

#include "contracts/assessments/QuizRestorationState.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace tovan {

class UserDefaults;

// At most one restoration record per account and workspace, as JSON under prefix + lower-case
// account id + "." + lower-case workspace id. A record that cannot be read, or that names another
// account or workspace, is none and stays in place; a write the store refused is logged and
// reported to the caller.
class QuizRestorationStore {
public:
    QuizRestorationStore(UserDefaults& defaults, QString prefix) : m_defaults(&defaults), m_prefix(std::move(prefix)) {}

    // "tovan.account-cache.auth-rls-cache-v1.assessment-v1.route."
    static QString defaultPrefix();

    std::optional<QuizRestorationState> load(const QUuid& accountID, const QUuid& workspaceID) const;
    // Under the record's own account and workspace, replacing the earlier one. False only when the
    // value could not be encoded (never in practice): a write the disk refuses is told by the user
    // defaults' write-failure handler.
    [[nodiscard]] bool save(const QuizRestorationState& state) const;
    // A write the disk refuses is told as save's is.
    void remove(const QUuid& accountID, const QUuid& workspaceID) const;

    QString key(const QUuid& accountID, const QUuid& workspaceID) const;
    UserDefaults& defaults() const { return *m_defaults; }
    const QString& prefix() const { return m_prefix; }

private:
    UserDefaults* m_defaults;
    QString m_prefix;
};

} // namespace tovan
