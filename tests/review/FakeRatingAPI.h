#pragma once

#include "backend/RailwayClientError.h"
#include "backend/repositories/ReviewRatingAPI.h"
#include "foundation/Async.h"

#include <QList>
#include <QString>

#include <chrono>
#include <memory>

namespace tovan::test {

// A rating endpoint that follows a script, one step per request, and records what it was sent.
// Steps: "ok" (echoes the event with its schedule), "conflict", "forbidden", "offline",
// "unsupported", "invalid", "server", "hold" (waits until released or cancelled, then answers ok).
// An exhausted script answers ok.
class FakeRatingAPI final : public ReviewRatingAPI {
public:
    struct State {
        QStringList script;
        QList<PendingReviewEvent> sent;
        QList<bool> cancelled; // per request: it ended because its stop was asked for
        bool released = false;
        int holding = 0;
    };

    std::shared_ptr<State> state = std::make_shared<State>();

    QCoro::Task<ReviewRateResponse> rateReview(PendingReviewEvent event, std::stop_token stop = {}) const override
    {
        return answer(state, std::move(event), std::move(stop));
    }

    static ReviewRateResponse echo(const PendingReviewEvent& event)
    {
        ReviewRateResponse r;
        r.schemaVersion = 1;
        r.contractVersion = QStringLiteral("review-scheduling-v1");
        r.schedulerVersion = QStringLiteral("fsrs-6-ts-fsrs-5.4.1-tovan-v1");
        r.eventId = event.id;
        r.cardId = event.cardID;
        r.rating = event.rating;
        r.schedule = event.scheduleAfter;
        return r;
    }

private:
    static QCoro::Task<ReviewRateResponse> answer(std::shared_ptr<State> s, PendingReviewEvent event, std::stop_token stop)
    {
        s->sent.push_back(event);
        s->cancelled.push_back(false);
        const qsizetype index = s->sent.size() - 1;
        const QString step = s->script.isEmpty() ? QStringLiteral("ok") : s->script.takeFirst();
        if (step == QLatin1String("hold")) {
            ++s->holding;
            try {
                while (!s->released)
                    co_await async::sleep(std::chrono::milliseconds(5), stop);
            } catch (const TaskCancelledError&) {
                --s->holding;
                s->cancelled[index] = true;
                throw;
            }
            --s->holding;
        }
        if (step == QLatin1String("conflict"))
            throw RailwayClientError::server(QStringLiteral("state_conflict"), QStringLiteral("Card changed"), true);
        if (step == QLatin1String("forbidden"))
            throw RailwayClientError::forbidden();
        if (step == QLatin1String("offline"))
            throw TransportError(TransportError::Kind::notConnectedToInternet);
        if (step == QLatin1String("unsupported"))
            throw RailwayClientError::unsupportedReviewContract();
        if (step == QLatin1String("invalid"))
            throw RailwayClientError::invalidResponse();
        if (step == QLatin1String("server"))
            throw RailwayClientError::server(QStringLiteral("internal_error"), QStringLiteral("Down"), true);
        co_return echo(event);
    }
};

} // namespace tovan::test
