/*
 * Builds stream events and turns a named wire payload into the matching one. The event name picks
 * the branch, the branch reads its keys, and a factory wraps them in the variant alternative of
 * that kind. Both decode entry points share one body, which works on UTF-8 bytes.
 */
#include "contracts/canvas/CanvasStreamEvent.h"

#include "foundation/WireCoding.h"

namespace tovan {

CanvasStreamEvent CanvasStreamEvent::created(CanvasQuestion question, bool cached)
{
    // The inner braces name the alternative, so the variant's type is fixed here and not deduced
    // from the arguments.
    return {Created{std::move(question), cached}};
}

CanvasStreamEvent CanvasStreamEvent::delta(QUuid questionID, QString text)
{
    return {Delta{questionID, std::move(text)}};
}

CanvasStreamEvent CanvasStreamEvent::followups(QUuid questionID, QStringList prompts)
{
    return {Followups{questionID, std::move(prompts)}};
}

CanvasStreamEvent CanvasStreamEvent::completed(CanvasQuestion question, QStringList followups,
                                               QList<CanvasCitation> citations)
{
    return {Completed{std::move(question), std::move(followups), std::move(citations)}};
}

std::optional<CanvasStreamEvent> CanvasStreamEvent::decodePayload(const QString& eventName, const JsonValueRef& data)
{
    // The temporary byte array lives until the call returns, so the view onto it stays valid
    // throughout.
    return decodePayloadUtf8(eventName.toUtf8(), data);
}

std::optional<CanvasStreamEvent> CanvasStreamEvent::decodePayloadUtf8(QByteArrayView eventName, const JsonValueRef& data)
{
    // Keys are read one after another so that the first missing one is the one reported.
    if (eventName == QByteArrayView(createdEventName)) {
        // Held in a local because C++ does not fix the order in which function arguments are
        // evaluated.
        CanvasQuestion question = CanvasQuestion::decode(data["question"]);
        const bool cached = data["cached"].boolean();
        return created(std::move(question), cached);
    }
    if (eventName == QByteArrayView(deltaEventName)) {
        const QUuid id = data["questionId"].uuid();
        return delta(id, data["text"].string());
    }
    if (eventName == QByteArrayView(followupsEventName)) {
        const QUuid id = data["questionId"].uuid();
        return followups(id, wire::stringList(data["prompts"]));
    }
    if (eventName == QByteArrayView(completedEventName)) {
        CanvasQuestion question = CanvasQuestion::decode(data["question"]);
        QStringList prompts = wire::stringList(data["followups"]);
        // Citations can be read inside the call because the other two arguments were already
        // decoded above.
        return completed(std::move(question), std::move(prompts), data["citations"].arrayOf<CanvasCitation>());
    }
    return std::nullopt;
}

} // namespace tovan
