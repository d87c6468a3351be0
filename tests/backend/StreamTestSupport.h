/*
 * Builds server-sent event text and the JSON payloads that go inside it, and turns decoded events
 * back into short strings. A test can wrap a payload with sseEvent, decode the bytes and compare
 * the describeEvent text with an expected one.
 */
#pragma once

#include "backend/RailwayStreamDecoder.h"

#include <QByteArray>
#include <QString>

namespace tovan::test {

inline const char* const questionId = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

inline QByteArray sseEvent(const QByteArray& name, const QByteArray& json, const QByteArray& eol = "\n")
{
    // The second line ending forms the blank line that completes an event. The JSON must be on a
    // single line, since a break inside it would end the data field.
    return "event: " + name + eol + "data: " + json + eol + eol;
}

inline QByteArray deltaJson(const QByteArray& text, const QByteArray& contract = "claim-citations-v1")
{
    // The text is inserted as it is, so quotes and backslashes must already be escaped for JSON.
    return "{\"schemaVersion\":1,\"contractVersion\":\"" + contract + "\",\"questionId\":\"" + questionId
           + "\",\"text\":\"" + text + "\"}";
}

inline QByteArray followupsJson()
{
    return QByteArray("{\"schemaVersion\":1,\"contractVersion\":\"claim-citations-v1\",\"questionId\":\"") + questionId
           + "\",\"prompts\":[\"Why?\",\"How?\"]}";
}

inline QByteArray createdJson(bool cached = false)
{
    return QByteArray("{\"schemaVersion\":1,\"contractVersion\":\"claim-citations-v1\",\"question\":{\"id\":\"")
           + questionId + "\"},\"cached\":" + (cached ? "true" : "false") + "}";
}

inline QByteArray completedJson()
{
    return QByteArray("{\"schemaVersion\":1,\"contractVersion\":\"claim-citations-v1\",\"question\":{\"id\":\"")
           + questionId + "\"},\"followups\":[\"Next?\"],\"citations\":[]}";
}

inline QByteArray failedJson(const QByteArray& contract = "claim-citations-v1")
{
    return "{\"schemaVersion\":1,\"contractVersion\":\"" + contract
           + "\",\"code\":\"openai_stream_failed\",\"message\":\"The model stopped.\",\"retryable\":true}";
}

// A short text for comparing events in tables.
inline QString describeEvent(const RailwayStreamEvent& e)
{
    // Only part of an event shows in the text: "created:cached" or "followups:Why?,How?", but just
    // "completed" without its contents.
    switch (e.kind) {
    case RailwayStreamEvent::Kind::created: return QStringLiteral("created:%1").arg(e.cached ? "cached" : "fresh");
    case RailwayStreamEvent::Kind::delta: return QStringLiteral("delta:") + e.text;
    case RailwayStreamEvent::Kind::followups: return QStringLiteral("followups:") + e.prompts.join(u',');
    case RailwayStreamEvent::Kind::completed: return QStringLiteral("completed");
    }
    return {};
}

} // namespace tovan::test
