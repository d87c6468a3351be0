#pragma once

namespace standin {

class StandinServer;

// What the next usage report answers wrongly, for tests; used once.
struct UsageFaults {
    bool inconsistentNext = false;   // the outcomes of the month no longer add up to its operations
    bool emptyBreakdownNext = false; // a month without activity: no operation rows, every month figure 0
    bool undatedDayNext = false;     // the fourth of the last seven days has the key "day-4"
};

UsageFaults& usageFaults(StandinServer& server);

} // namespace standin
