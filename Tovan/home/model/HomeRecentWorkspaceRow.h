#pragma once

#include "contracts/home/HomeDashboard.h"

#include <variant>

namespace tovan {

// One row of the home screen's recent-workspace list: a workspace, or a numbered placeholder.
struct HomeRecentWorkspaceRow {
    struct Placeholder {
        qint64 position = 0; // 1-based
        friend bool operator==(const Placeholder&, const Placeholder&) = default;
    };
    std::variant<HomeWorkspace, Placeholder> value;

    // "workspace-" + upper-case id, or "placeholder-" + position.
    QString id() const;
    friend bool operator==(const HomeRecentWorkspaceRow&, const HomeRecentWorkspaceRow&) = default;

    // Exactly max(limit, 0) rows: the most recently active workspaces first (stable for equal
    // instants), then placeholders up to the limit.
    static QList<HomeRecentWorkspaceRow> rows(const QList<HomeWorkspace>& workspaces, qint64 limit);
};

} // namespace tovan
