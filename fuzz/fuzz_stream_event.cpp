// One answer-stream event: the name is the input up to the first line feed, the payload the rest.
// Decoding either gives an event, none, or a TovanError; it gives the same each time; and the quick
// delta reader gives exactly what the document reader alone gives, errors included (tried under
// the input's name and under the delta name).
#include "FuzzSupport.h"

#include "backend/RailwayClientError.h"
#include "backend/RailwayStreamDecoder.h"

#include <typeinfo>

using namespace tovan;

namespace {
// What one decoding gave: an event or none, or what was thrown.
struct StreamEventOutcome {
    std::optional<CanvasStreamEvent> event;
    QString error; // empty when nothing was thrown
    bool operator==(const StreamEventOutcome&) const = default;
};

template <typename Decode> StreamEventOutcome streamEventOutcome(Decode&& decode)
{
    try {
        return {decode(), {}};
    } catch (const DecodingError& e) {
        return {std::nullopt, QStringLiteral("DecodingError|%1|%2|%3").arg(int(e.kind())).arg(e.keyPath(), e.description())};
    } catch (const RailwayClientError& e) {
        return {std::nullopt, QStringLiteral("RailwayClientError|%1|%2|%3|%4")
                                  .arg(RailwayClientError::caseName(e.errorCase()), e.code(), e.serverMessage(),
                                       e.retryable() ? QStringLiteral("retryable") : QString())};
    } catch (const TovanError& e) {
        return {std::nullopt, QString::fromLatin1(typeid(e).name()) + u'|' + e.message()};
    }
}

void checkBothWays(const QString& name, const QByteArray& payload)
{
    const StreamEventOutcome first = streamEventOutcome([&] { return RailwayStreamDecoder::decodeStreamEvent(name, payload); });
    const StreamEventOutcome second = streamEventOutcome([&] { return RailwayStreamDecoder::decodeStreamEvent(name, payload); });
    tovan::fuzz::check(first == second, "decoding an event is not repeatable");
    const StreamEventOutcome document =
        streamEventOutcome([&] { return RailwayStreamDecoder::decodeStreamEventThroughDocument(name, payload); });
    tovan::fuzz::check(first == document, "the quick delta reader and the document reader disagree");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = tovan::fuzz::bytesOf(data, size);
    const qsizetype cut = bytes.indexOf('\n');
    const QString name = QString::fromUtf8(cut < 0 ? QByteArray() : bytes.left(cut));
    const QByteArray payload = cut < 0 ? bytes : bytes.mid(cut + 1);
    checkBothWays(name, payload);
    const QString delta = QString::fromLatin1(CanvasStreamEvent::deltaEventName);
    if (name != delta)
        checkBothWays(delta, payload);
    return 0;
}
