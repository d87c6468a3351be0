/*
 * Builds the wire text of a canvas answer stream for tests and turns decoded events back into
 * short strings. The JSON helpers make the payloads and sseEvent wraps one in server-sent event
 * framing. The payloads are joined from text, not serialized, so arguments must already be valid
 * inside JSON.
 */
#pragma once

#include "contracts/canvas/CanvasStreamEvent.h"

#include <QByteArray>
#include <QString>

namespace tovan::test {

// Put into the question, citation, delta and follow-up payloads, so they all belong to one
// question.
inline const char* const questionId = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

inline QByteArray sseEvent(const QByteArray& name, const QByteArray& json, const QByteArray& eol = "\n")
{
    // The second eol makes the blank line that ends an event: sseEvent("delta", "{}") gives
    // "event: delta\ndata: {}\n\n". There is one data: prefix, so the JSON must fit on one line.
    // Pass "\r\n" as eol for the other line ending.
    return "event: " + name + eol + "data: " + json + eol + eol;
}

// The text goes in unescaped: a quote or line break must arrive already escaped. Another contract
// value makes a payload of a different version.
inline QByteArray deltaJson(const QByteArray& text, const QByteArray& contract = "claim-citations-v1")
{
    return "{\"schemaVersion\":1,\"contractVersion\":\"" + contract + "\",\"questionId\":\"" + questionId
           + "\",\"text\":\"" + text + "\"}";
}

inline QByteArray followupsJson()
{
    // The QByteArray wrapper is needed because two plain C strings can't be joined with +.
    return QByteArray("{\"schemaVersion\":1,\"contractVersion\":\"claim-citations-v1\",\"questionId\":\"") + questionId
           + "\",\"prompts\":[\"Why?\",\"How?\"]}";
}

// Used by both createdJson and completedJson, so the question reads "streaming" in either.
inline QByteArray streamQuestionJson()
{
    return QByteArray("{\"id\":\"") + questionId
           + "\",\"canvasId\":\"00000000-0000-4000-8000-000000000900\",\"questionText\":\"Why?\","
             "\"answerStatus\":\"streaming\",\"savedAsFlashcard\":false,\"savedAsNote\":false,"
             "\"questionRevision\":1,\"createdAt\":\"2026-03-01T10:00:00Z\",\"updatedAt\":\"2026-03-01T10:00:00Z\"}";
}

inline QByteArray streamCitationJson()
{
    return QByteArray("{\"id\":\"00000000-0000-4000-8000-000000000101\",\"questionId\":\"") + questionId
           + "\",\"claimId\":\"00000000-0000-4000-8000-000000000200\",\"claimMarkdown\":\"Claim\","
             "\"chunkId\":\"00000000-0000-4000-8000-000000000300\",\"sourceId\":\"00000000-0000-4000-8000-000000000400\","
             "\"sourceTitle\":\"Optics\",\"sectionLabel\":\"Ch. 2\",\"quoteText\":\"Quote\",\"sourceAvailable\":true}";
}

inline QByteArray createdJson(bool cached = false)
{
    return "{\"schemaVersion\":1,\"contractVersion\":\"claim-citations-v1\",\"question\":" + streamQuestionJson()
           + ",\"cached\":" + (cached ? "true" : "false") + "}";
}

inline QByteArray completedJson()
{
    return "{\"schemaVersion\":1,\"contractVersion\":\"claim-citations-v1\",\"question\":" + streamQuestionJson()
           + ",\"followups\":[\"Next?\"],\"citations\":[" + streamCitationJson() + "]}";
}

inline QByteArray failedJson(const QByteArray& contract = "claim-citations-v1")
{
    return "{\"schemaVersion\":1,\"contractVersion\":\"" + contract
           + "\",\"code\":\"openai_stream_failed\",\"message\":\"The model stopped.\",\"retryable\":true}";
}

// A short text for comparing events in tables.
inline QString describeEvent(const CanvasStreamEvent& e)
{
    // as gives a null pointer for other kinds, so each is tried in turn.
    if (const auto* c = e.as<CanvasStreamEvent::Created>())
        return QStringLiteral("created:%1").arg(c->cached ? "cached" : "fresh");
    if (const auto* d = e.as<CanvasStreamEvent::Delta>())
        return QStringLiteral("delta:") + d->text;
    // Prompts are joined without escaping: Why? and How? give "followups:Why?,How?", and a comma
    // inside a prompt looks like a separator.
    if (const auto* f = e.as<CanvasStreamEvent::Followups>())
        return QStringLiteral("followups:") + f->prompts.join(u',');
    if (const auto* c = e.as<CanvasStreamEvent::Completed>())
        return QStringLiteral("completed:%1 citations").arg(c->citations.size());
    // Kinds not handled above, such as a failure, end here and look alike in a table.
    return {};
}

} // namespace tovan::test
