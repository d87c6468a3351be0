/*
 * Implements the canvas repository so that each request ends in the same invalid-response error,
 * whatever its arguments. The calls that return a task go through unavailable(), those that return
 * an event stream through failedStream(). The class keeps no state, so calls cannot affect one
 * another and need no order.
 */
#pragma once

// A canvas repository for the picture programs: they never load anything, so every call fails at once.

#include "backend/RailwayClientError.h"
#include "backend/RailwayEventStream.h"
#include "backend/repositories/NotebookCanvasRepository.h"
#include "contracts/canvas/CanvasFollowupBackfillResponse.h"
#include "contracts/canvas/CanvasMutationResponse.h"
#include "contracts/canvas/CanvasPrinciplesResponse.h"
#include "contracts/canvas/CanvasSimplerResponse.h"
#include "contracts/canvas/NotebookCanvasSnapshot.h"

namespace tovan::pictures {

class OfflineCanvasRepository : public NotebookCanvasRepository {
public:
    // The caller names T because it appears only in the return type. T must be
    // default-constructible for the co_return below.
    template <typename T> static QCoro::Task<T> unavailable()
    {
        throw RailwayClientError::invalidResponse();
        // Not reached, but it turns the function into a coroutine. Without it the exception would
        // leave the call directly, and a caller would not meet it on awaiting the task, as it does
        // with a failed request.
        co_return T{};
    }
    static RailwayEventStream failedStream()
    {
        RailwayEventStream::Feed feed;
        RailwayEventStream stream = RailwayEventStream::fed(feed);
        // The feed is joined to the stream before it is failed, so the error travels through the
        // stream and the caller still gets a stream object back. Nothing is thrown here, hence the
        // exception pointer made by hand.
        feed.fail(std::make_exception_ptr(RailwayClientError::invalidResponse()));
        return stream;
    }
    QCoro::Task<NotebookCanvasSnapshot> fetchSnapshot(QUuid, std::stop_token) const override { return unavailable<NotebookCanvasSnapshot>(); }
    QCoro::Task<CanvasPrinciplesResponse> fetchPrinciples(QUuid, bool, std::stop_token) const override
    {
        return unavailable<CanvasPrinciplesResponse>();
    }
    RailwayEventStream streamQuestion(const CanvasQuestionCreateRequest&) const override { return failedStream(); }
    RailwayEventStream streamAnswer(QUuid, bool) const override { return failedStream(); }
    QCoro::Task<CanvasSimplerResponse> requestSimplerAnswer(QUuid, std::stop_token) const override
    {
        return unavailable<CanvasSimplerResponse>();
    }
    QCoro::Task<CanvasFollowupBackfillResponse> generateFollowups(QUuid, std::stop_token) const override
    {
        return unavailable<CanvasFollowupBackfillResponse>();
    }
    QCoro::Task<CanvasQuestion> updateQuestionText(QUuid, QString, std::stop_token) const override
    {
        return unavailable<CanvasQuestion>();
    }
    // Missing coordinates make no difference, as the arguments are not read.
    QCoro::Task<CanvasMutationResponse> saveQuestionPosition(QUuid, std::optional<double>, std::optional<double>,
                                                             std::stop_token) const override
    {
        return unavailable<CanvasMutationResponse>();
    }
    QCoro::Task<CanvasMutationResponse> setSavedAsFlashcard(QUuid, bool, std::stop_token) const override
    {
        return unavailable<CanvasMutationResponse>();
    }
    QCoro::Task<CanvasMutationResponse> setSavedAsNote(QUuid, bool, std::stop_token) const override
    {
        return unavailable<CanvasMutationResponse>();
    }
    QCoro::Task<CanvasMutationResponse> autoSpace(QUuid, std::stop_token) const override
    {
        return unavailable<CanvasMutationResponse>();
    }
    QCoro::Task<CanvasMutationResponse> deleteQuestion(QUuid, CanvasDeleteMode, std::stop_token) const override
    {
        return unavailable<CanvasMutationResponse>();
    }
};

} // namespace tovan::pictures
