// One answer-stream event: the name is the input up to the first line feed, the payload the rest.
// Decoding either gives an event, none, or a TovanError; and it gives the same each time.
#include "FuzzSupport.h"

#include "backend/RailwayStreamDecoder.h"

using namespace tovan;

namespace {
std::optional<std::optional<CanvasStreamEvent>> decoded(const QString& name, const QByteArray& payload)
{
    try {
        return RailwayStreamDecoder::decodeStreamEvent(name, payload);
    } catch (const TovanError&) {
        return std::nullopt;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = tovan::fuzz::bytesOf(data, size);
    const qsizetype cut = bytes.indexOf('\n');
    const QString name = QString::fromUtf8(cut < 0 ? QByteArray() : bytes.left(cut));
    const QByteArray payload = cut < 0 ? bytes : bytes.mid(cut + 1);
    const auto first = decoded(name, payload);
    const auto second = decoded(name, payload);
    tovan::fuzz::check(first.has_value() == second.has_value(), "decoding an event is not repeatable");
    if (first && *first && *second)
        tovan::fuzz::check(**first == **second, "decoding an event gave two different events");
    return 0;
}
