#pragma once

#include "contracts/canvas/CanvasStreamEvent.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tovan {

// Turns the lines of an answer stream into events. Keeps the current event name: an "event:" line
// sets it, the next "data:" line is decoded under it and clears it; every other line is skipped.
// Throws the error that ends the stream (DecodingError, RailwayClientError).
class RailwayStreamDecoder {
public:
    static constexpr const char* contractVersion = "claim-citations-v1";

    std::optional<CanvasStreamEvent> handleLine(QByteArrayView line);
    const QString& currentEventName() const { return m_eventName; }

    // One event name and one data payload: the answer-contract header is checked for every payload
    // (unknown names included); a known name is decoded into its event (every payload key
    // required); "canvas.answer.failed" is thrown as RailwayClientError::server. Other names give
    // no event.
    static std::optional<CanvasStreamEvent> decodeStreamEvent(const QString& name, const QByteArray& data);

private:
    QString m_eventName;
};

} // namespace tovan
