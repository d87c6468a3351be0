#pragma once

#include "contracts/canvas/CanvasStreamEvent.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <optional>
#include <string>

namespace tovan {

// Turns the lines of an answer stream into events. Keeps the current event name: an "event:" line
// sets it, the next "data:" line is decoded under it and clears it; every other line is skipped.
// Throws the error that ends the stream (DecodingError, RailwayClientError).
class RailwayStreamDecoder {
public:
    static constexpr const char* contractVersion = "claim-citations-v1";

    std::optional<CanvasStreamEvent> handleLine(QByteArrayView line);

    // One event name and one data payload: the answer-contract header is checked for every payload
    // (unknown names included); a known name is decoded into its event (every payload key
    // required); "canvas.answer.failed" is thrown as RailwayClientError::server. Other names give
    // no event.
    static std::optional<CanvasStreamEvent> decodeStreamEvent(const QString& name, const QByteArray& data);
    // The same through the document reader alone. decodeStreamEvent reads the common delta payload
    // without a document first and must give exactly what this gives, errors included (the stream
    // fuzz target and the reader's tests hold the two side by side).
    static std::optional<CanvasStreamEvent> decodeStreamEventThroughDocument(const QString& name, const QByteArray& data);

    // The question id of the last delta read quickly, as written and as read: every delta of one
    // answer carries the same one, so its text is compared, not read again.
    struct RecentQuestionId {
        std::array<char, 36> text{};
        QUuid id;
        bool known = false;
    };

private:
    std::string m_eventName; // UTF-8, compared as bytes
    RecentQuestionId m_recentQuestionId;
};

} // namespace tovan
