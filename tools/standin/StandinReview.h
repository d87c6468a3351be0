#pragma once

#include <QString>

#include <optional>

namespace standin {

class StandinServer;

// What the next review dashboard answers wrongly, for tests; each is used once.
struct ReviewFaults {
    std::optional<QString> timeZone;         // echoed instead of the zone asked for
    std::optional<QString> schedulerVersion; // instead of "fsrs-6-ts-fsrs-5.4.1-tovan-v1"
};

ReviewFaults& reviewFaults(StandinServer& server);

} // namespace standin
