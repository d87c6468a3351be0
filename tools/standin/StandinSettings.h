#pragma once

namespace standin {

class StandinServer;

// What the next usage report answers wrongly, for tests; used once.
struct UsageFaults {
    bool inconsistentNext = false; // the outcomes of the month no longer add up to its operations
};

UsageFaults& usageFaults(StandinServer& server);

} // namespace standin
