#pragma once

#include "foundation/TovanError.h"

namespace tovan {

// A directory refresh after a deletion found the deleted workspace still listed in fresh data.
class WorkspaceDirectoryRefreshError : public TovanError {
public:
    enum class Case { deletionNotYetReflected };
    explicit WorkspaceDirectoryRefreshError(Case c = Case::deletionNotYetReflected)
        : TovanError(QStringLiteral("The workspace was deleted, but Tovan is still refreshing the remaining "
                                    "workspaces. Try again in a moment.")),
          m_case(c)
    {
    }
    Case errorCase() const { return m_case; }

private:
    Case m_case;
};

} // namespace tovan
