#pragma once

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace standin {

class StandinServer;

// How a rating POST fails when a test asks it to.
enum class RateFault {
    stateConflict, // 409 "state_conflict"
    forbidden,     // 403 "forbidden"
    serverError,   // 503 "service_unavailable", retryable
    cutConnection, // applied, then the connection drops partway through the answer
};

// What the next review dashboard answers wrongly, for tests; each is used once.
struct ReviewFaults {
    std::optional<QString> timeZone;         // echoed instead of the zone asked for
    std::optional<QString> schedulerVersion; // instead of "fsrs-6-ts-fsrs-5.4.1-tovan-v1"
    QList<RateFault> rate;                   // the next rating POSTs, one each, in turn
};

ReviewFaults& reviewFaults(StandinServer& server);

// One rating POST that reached the route (faults and refusals included), in arrival order.
struct ReviewRatingRecord {
    QUuid eventId;
    QUuid cardId;
    QUuid userId;     // whose token it came with
    bool applied = false; // it changed the card (not a repeat, a fault or a refusal)
};
QList<ReviewRatingRecord> reviewRatings(StandinServer& server);

} // namespace standin
