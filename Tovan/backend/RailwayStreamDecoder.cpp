#include "backend/RailwayStreamDecoder.h"

#include "backend/RailwayClientError.h"
#include "foundation/Json.h"
#include "foundation/JsonFlatObject.h"

#include <cstring>

namespace tovan {

namespace {

bool isEdgeSpace(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

// The Unicode part of trimmedField: `bytes` has no space or tab at either end, and one end is not ASCII.
QByteArrayView trimmedUnicodeField(QByteArrayView bytes, QByteArray& storage)
{
    const QString text = QString::fromUtf8(bytes);
    qsizetype a = 0;
    qsizetype b = text.size();
    while (a < b && isEdgeSpace(text.at(a)))
        ++a;
    while (b > a && isEdgeSpace(text.at(b - 1)))
        --b;
    storage = QStringView(text).sliced(a, b - a).toUtf8();
    return storage;
}

// White space (tab and the Unicode space separators) trimmed from both ends, as UTF-8 bytes. The
// result is a view into `bytes`, or into `storage` when a non-ASCII space had to be looked at.
inline QByteArrayView trimmedField(QByteArrayView bytes, QByteArray& storage)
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
    return trimmedUnicodeField(bytes.sliced(from, to - from), storage);
}

// Prefixes match exactly: lower case, at the very start of the line (compared inline, once a line).
template <size_t N> bool streamLineStartsWith(QByteArrayView line, const char (&prefix)[N])
{
    return line.size() >= qsizetype(N - 1) && std::memcmp(line.data(), prefix, N - 1) == 0;
}

// One event name (UTF-8) and one data payload, read through a document.
std::optional<CanvasStreamEvent> decodeEventThroughDocument(QByteArrayView name, QByteArrayView data)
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

// A delta payload read without a document, given only when it is a flat object that the document
// reader takes as it is and every check passes (schema 1, this contract, a UUID, a text); then the
// document gives the same delta. Anything else, every refusal included, is left to the document.
std::optional<CanvasStreamEvent::Delta> quickDelta(QByteArrayView data, RailwayStreamDecoder::RecentQuestionId* recent)
{
    JsonFlatObject object;
    if (!object.read(data))
        return std::nullopt;
    // The last of a repeated key counts, as in the document.
    const JsonFlatObject::Member* schema = nullptr;
    const JsonFlatObject::Member* contract = nullptr;
    const JsonFlatObject::Member* id = nullptr;
    const JsonFlatObject::Member* text = nullptr;
    for (const JsonFlatObject::Member& member : object.members()) {
        const std::string_view key = member.key();
        switch (key.size()) { // one length test a member, then one comparison
        case 13: if (key == "schemaVersion") schema = &member; break;
        case 15: if (key == "contractVersion") contract = &member; break;
        case 10: if (key == "questionId") id = &member; break;
        case 4: if (key == "text") text = &member; break;
        }
    }
    if (!schema || schema->type != 'l' || schema->raw() != "1")
        return std::nullopt;
    if (!contract || contract->type != '"' || contract->escaped
        || contract->raw() != RailwayStreamDecoder::contractVersion)
        return std::nullopt;
    if (!id || id->type != '"' || id->escaped || !text || text->type != '"')
        return std::nullopt;
    const QByteArrayView idText(id->rawBegin, id->rawEnd);
    if (recent && recent->known && idText.size() == 36 && std::memcmp(idText.data(), recent->text.data(), 36) == 0)
        return CanvasStreamEvent::Delta{recent->id, JsonFlatObject::text(*text)};
    const std::optional<QUuid> questionID = json::uuidFromUtf8(idText);
    if (!questionID)
        return std::nullopt;
    if (recent) { // a UUID's text is 36 bytes
        std::memcpy(recent->text.data(), idText.data(), 36);
        recent->id = *questionID;
        recent->known = true;
    }
    return CanvasStreamEvent::Delta{*questionID, JsonFlatObject::text(*text)};
}

std::optional<CanvasStreamEvent> decodeEvent(QByteArrayView name, QByteArrayView data,
                                             RailwayStreamDecoder::RecentQuestionId* recent = nullptr)
{
    if (std::string_view(name.data(), size_t(name.size())) == CanvasStreamEvent::deltaEventName) {
        if (std::optional<CanvasStreamEvent::Delta> delta = quickDelta(data, recent))
            return CanvasStreamEvent{std::move(*delta)};
    }
    return decodeEventThroughDocument(name, data);
}

} // namespace

std::optional<CanvasStreamEvent> RailwayStreamDecoder::handleLine(QByteArrayView line)
{
    if (streamLineStartsWith(line, "event:")) {
        QByteArray storage;
        const QByteArrayView name = trimmedField(line.sliced(6), storage);
        // Keeps its capacity: names are copied, not allocated, per event.
        if (name.isEmpty())
            m_eventName.clear();
        else
            m_eventName.assign(name.data(), size_t(name.size()));
        return std::nullopt;
    }
    if (streamLineStartsWith(line, "data:")) {
        // The name applies to this data line only, whatever its decoding gives.
        struct ForgetName {
            std::string& name;
            ~ForgetName() { name.clear(); }
        } forget{m_eventName};
        QByteArray storage;
        return decodeEvent(QByteArrayView(m_eventName.data(), qsizetype(m_eventName.size())),
                           trimmedField(line.sliced(5), storage), &m_recentQuestionId);
    }
    return std::nullopt; // blank, comment, id, retry and anything else; the name stays
}

std::optional<CanvasStreamEvent> RailwayStreamDecoder::decodeStreamEvent(const QString& name, const QByteArray& data)
{
    return decodeEvent(name.toUtf8(), data);
}

std::optional<CanvasStreamEvent> RailwayStreamDecoder::decodeStreamEventThroughDocument(const QString& name,
                                                                                        const QByteArray& data)
{
    return decodeEventThroughDocument(name.toUtf8(), data);
}

} // namespace tovan
