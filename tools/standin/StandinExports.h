#pragma once

#include <QString>

namespace standin {

// The exports area's state (StandinServer::areaState<ExportsState>()): a wrong export header for
// the next download, used once. "contract": another export contract version; "fingerprint":
// upper-case hex; "missing-snapshot": no snapshot header; "endpoint": another endpoint contract.
struct ExportsState {
    QString nextWrongHeader;
};

} // namespace standin
