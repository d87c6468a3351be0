#pragma once

namespace standin {

class StandinServer;

// Faults of the source calls a test asks for; each is used up by the request it applies to.
struct SourceFaults {
    // The next DELETE /v1/sources keeps this many of the ids it was sent (the last ones) and
    // reports only the others as removed.
    int keepOnNextDeletion = 0;
};

SourceFaults& sourceFaults(StandinServer& server);

} // namespace standin
