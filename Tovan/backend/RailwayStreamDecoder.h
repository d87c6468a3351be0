#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace tovan {

// One recognised event of a streamed answer. `data` is the event's whole JSON payload, already
// checked against the answer contract; the fields below it are the ones decoded here.
struct RailwayStreamEvent {
    enum class Kind { created, delta, followups, completed };
    Kind kind = Kind::delta;
    QJsonObject data;
    QUuid questionID;   // delta, followups
    QString text;       // delta
    QStringList prompts; // followups
    bool cached = false; // created

    static QString eventName(Kind kind);
    friend bool operator==(const RailwayStreamEvent&, const RailwayStreamEvent&) = default;
};

// Turns the lines of an answer stream into events. Keeps the current event name: an "event:" line
// sets it, the next "data:" line is decoded under it and clears it; every other line is skipped.
// Throws the error that ends the stream (DecodingError, RailwayClientError).
class RailwayStreamDecoder {
public:
    static constexpr const char* contractVersion = "claim-citations-v1";

    std::optional<RailwayStreamEvent> handleLine(QByteArrayView line);
    const QString& currentEventName() const { return m_eventName; }

    // One event name and one data payload: the answer-contract header is checked for every payload
    // (unknown names included); a known name is decoded; "canvas.answer.failed" is thrown as
    // RailwayClientError::server. Other names give no event.
    static std::optional<RailwayStreamEvent> decodeStreamEvent(const QString& name, const QByteArray& data);

private:
    QString m_eventName;
};

} // namespace tovan
