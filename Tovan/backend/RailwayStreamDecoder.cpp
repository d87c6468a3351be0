#include "backend/RailwayStreamDecoder.h"

#include "backend/RailwayClientError.h"
#include "foundation/Json.h"

namespace tovan {

namespace {

bool isEdgeSpace(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

// White space (tab and the Unicode space separators) trimmed from both ends, as UTF-8 bytes.
QByteArray trimmedPayload(QByteArrayView bytes)
{
    qsizetype from = 0;
    qsizetype to = bytes.size();
    while (from < to && (bytes[from] == ' ' || bytes[from] == '\t'))
        ++from;
    while (to > from && (bytes[to - 1] == ' ' || bytes[to - 1] == '\t'))
        --to;
    // Fast path: both ends are ASCII, so no other space separator can be there.
    if (from == to || (static_cast<uchar>(bytes[from]) < 0x80 && static_cast<uchar>(bytes[to - 1]) < 0x80))
        return bytes.sliced(from, to - from).toByteArray();
    const QString text = QString::fromUtf8(bytes.sliced(from, to - from));
    qsizetype a = 0;
    qsizetype b = text.size();
    while (a < b && isEdgeSpace(text.at(a)))
        ++a;
    while (b > a && isEdgeSpace(text.at(b - 1)))
        --b;
    return QStringView(text).sliced(a, b - a).toUtf8();
}

QString trimmedName(QByteArrayView bytes) { return QString::fromUtf8(trimmedPayload(bytes)); }

} // namespace

std::optional<CanvasStreamEvent> RailwayStreamDecoder::handleLine(QByteArrayView line)
{
    // Prefixes match exactly: lower case, at the very start of the line.
    if (line.startsWith("event:")) {
        m_eventName = trimmedName(line.sliced(6));
        return std::nullopt;
    }
    if (line.startsWith("data:")) {
        const QString name = std::exchange(m_eventName, QString());
        return decodeStreamEvent(name, trimmedPayload(line.sliced(5)));
    }
    return std::nullopt; // blank, comment, id, retry and anything else; the name stays
}

std::optional<CanvasStreamEvent> RailwayStreamDecoder::decodeStreamEvent(const QString& name, const QByteArray& data)
{
    const JsonValueRef root = JsonValueRef::parse(data);
    if (!root.isObject())
        root.throwMismatch(QStringLiteral("Expected an event object."));
    const std::optional<qint64> schema = root["schemaVersion"].optionalInteger();
    const std::optional<QString> contract = root["contractVersion"].optionalString();
    if (schema != 1 || contract != QLatin1String(contractVersion))
        throw RailwayClientError::unsupportedQuestionAnswerContract();

    if (name == QLatin1String(CanvasStreamEvent::failedEventName)) {
        const QString code = root["code"].string();
        const QString message = root["message"].string();
        const bool retryable = root["retryable"].boolean();
        throw RailwayClientError::server(code, message, retryable);
    }
    return CanvasStreamEvent::decodePayload(name, root);
}

} // namespace tovan
