#include "backend/RailwayStreamDecoder.h"

#include "backend/RailwayClientError.h"
#include "foundation/Json.h"

#include <cstring>

namespace tovan {

namespace {

bool isEdgeSpace(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

// White space (tab and the Unicode space separators) trimmed from both ends, as UTF-8 bytes. The
// result is a view into `bytes`, or into `storage` when a non-ASCII space had to be looked at.
QByteArrayView trimmedField(QByteArrayView bytes, QByteArray& storage)
{
    qsizetype from = 0;
    qsizetype to = bytes.size();
    while (from < to && (bytes[from] == ' ' || bytes[from] == '\t'))
        ++from;
    while (to > from && (bytes[to - 1] == ' ' || bytes[to - 1] == '\t'))
        --to;
    // Fast path: both ends are ASCII, so no other space separator can be there.
    if (from == to || (static_cast<uchar>(bytes[from]) < 0x80 && static_cast<uchar>(bytes[to - 1]) < 0x80))
        return bytes.sliced(from, to - from);
    const QString text = QString::fromUtf8(bytes.sliced(from, to - from));
    qsizetype a = 0;
    qsizetype b = text.size();
    while (a < b && isEdgeSpace(text.at(a)))
        ++a;
    while (b > a && isEdgeSpace(text.at(b - 1)))
        --b;
    storage = QStringView(text).sliced(a, b - a).toUtf8();
    return storage;
}

// Prefixes match exactly: lower case, at the very start of the line (compared inline, once a line).
template <size_t N> bool streamLineStartsWith(QByteArrayView line, const char (&prefix)[N])
{
    return line.size() >= qsizetype(N - 1) && std::memcmp(line.data(), prefix, N - 1) == 0;
}

// One event name (UTF-8) and one data payload.
std::optional<CanvasStreamEvent> decodeEvent(QByteArrayView name, QByteArrayView data)
{
    const JsonValueRef root = JsonValueRef::parse(data);
    if (!root.isObject())
        root.throwMismatch(QStringLiteral("Expected an event object."));
    const std::optional<qint64> schema = root["schemaVersion"].optionalInteger();
    const JsonValueRef contract = root["contractVersion"];
    if (schema != 1 || contract.isMissingOrNull()
        || contract.utf8() != QByteArrayView(RailwayStreamDecoder::contractVersion))
        throw RailwayClientError::unsupportedQuestionAnswerContract();

    if (name == QByteArrayView(CanvasStreamEvent::failedEventName)) {
        const QString code = root["code"].string();
        const QString message = root["message"].string();
        const bool retryable = root["retryable"].boolean();
        throw RailwayClientError::server(code, message, retryable);
    }
    return CanvasStreamEvent::decodePayloadUtf8(name, root);
}

} // namespace

std::optional<CanvasStreamEvent> RailwayStreamDecoder::handleLine(QByteArrayView line)
{
    if (streamLineStartsWith(line, "event:")) {
        QByteArray storage;
        const QByteArrayView name = trimmedField(line.sliced(6), storage);
        m_eventName.resize(name.size()); // keeps its capacity: names are copied, not allocated, per event
        if (!name.isEmpty())
            std::memcpy(m_eventName.data(), name.data(), size_t(name.size()));
        return std::nullopt;
    }
    if (streamLineStartsWith(line, "data:")) {
        // The name applies to this data line only, whatever its decoding gives.
        struct ForgetName {
            QByteArray& name;
            ~ForgetName() { name.resize(0); }
        } forget{m_eventName};
        QByteArray storage;
        return decodeEvent(m_eventName, trimmedField(line.sliced(5), storage));
    }
    return std::nullopt; // blank, comment, id, retry and anything else; the name stays
}

QString RailwayStreamDecoder::currentEventName() const { return QString::fromUtf8(m_eventName); }

std::optional<CanvasStreamEvent> RailwayStreamDecoder::decodeStreamEvent(const QString& name, const QByteArray& data)
{
    return decodeEvent(name.toUtf8(), data);
}

} // namespace tovan
