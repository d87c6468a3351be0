#pragma once

#include "contracts/assessments/WorkspaceQuizSnapshot.h"

#include <QLoggingCategory>
#include <QString>
#include <QUuid>

#include <optional>

namespace tovan {

Q_DECLARE_LOGGING_CATEGORY(lcWorkspaceQuizzes)

class UserDefaults;

// The last quiz overview of each account and workspace, as JSON under prefix + lower-case account
// id + "." + lower-case workspace id. What cannot be read is none and stays in place until the next
// save; a write the store refused is logged and reported to the caller.
class WorkspaceQuizSnapshotCache {
public:
    WorkspaceQuizSnapshotCache(UserDefaults& defaults, QString prefix) : m_defaults(&defaults), m_prefix(std::move(prefix)) {}

    // "tovan.account-cache.auth-rls-cache-v1.assessment-v1.snapshot."
    static QString defaultPrefix();

    // None when nothing is stored, the data does not decode, or it is another workspace's overview.
    std::optional<WorkspaceQuizSnapshot> load(const QUuid& accountID, const QUuid& workspaceID) const;
    // Under the snapshot's own workspace id, replacing the earlier entry. False only when the
    // value could not be encoded (never in practice): a write the disk refuses is told by the user
    // defaults' write-failure handler.
    [[nodiscard]] bool save(const WorkspaceQuizSnapshot& snapshot, const QUuid& accountID) const;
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
