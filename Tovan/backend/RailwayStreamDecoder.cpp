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

QStringList strings(const JsonValueRef& ref)
{
    return ref.arrayOf<QString>([](const JsonValueRef& r) { return r.string(); });
}

void requireObjects(const JsonValueRef& ref)
{
    for (const auto& item : ref.array())
        item.object();
}

} // namespace

QString RailwayStreamEvent::eventName(Kind kind)
{
    switch (kind) {
    case Kind::created: return QStringLiteral("canvas.question.created");
    case Kind::delta: return QStringLiteral("canvas.answer.delta");
    case Kind::followups: return QStringLiteral("canvas.answer.followups");
    case Kind::completed: return QStringLiteral("canvas.answer.completed");
    }
    return {};
}

std::optional<RailwayStreamEvent> RailwayStreamDecoder::handleLine(QByteArrayView line)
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

std::optional<RailwayStreamEvent> RailwayStreamDecoder::decodeStreamEvent(const QString& name, const QByteArray& data)
{
    const JsonValueRef root = JsonValueRef::parse(data);
    if (!root.isObject())
        root.throwMismatch(QStringLiteral("Expected an event object."));
    const std::optional<qint64> schema = root["schemaVersion"].optionalInteger();
    const std::optional<QString> contract = root["contractVersion"].optionalString();
    if (schema != 1 || contract != QLatin1String(contractVersion))
        throw RailwayClientError::unsupportedQuestionAnswerContract();

    RailwayStreamEvent event;
    if (name == QLatin1String("canvas.question.created")) {
        event.kind = RailwayStreamEvent::Kind::created;
        root["question"].object();
        event.cached = root["cached"].boolean();
    } else if (name == QLatin1String("canvas.answer.delta")) {
        event.kind = RailwayStreamEvent::Kind::delta;
        event.questionID = root["questionId"].uuid();
        event.text = root["text"].string();
    } else if (name == QLatin1String("canvas.answer.followups")) {
        event.kind = RailwayStreamEvent::Kind::followups;
        event.questionID = root["questionId"].uuid();
        event.prompts = strings(root["prompts"]);
    } else if (name == QLatin1String("canvas.answer.completed")) {
        event.kind = RailwayStreamEvent::Kind::completed;
        root["question"].object();
        strings(root["followups"]);
        requireObjects(root["citations"]);
    } else if (name == QLatin1String("canvas.answer.failed")) {
        const QString code = root["code"].string();
        const QString message = root["message"].string();
        const bool retryable = root["retryable"].boolean();
        throw RailwayClientError::server(code, message, retryable);
    } else {
        return std::nullopt;
    }
    event.data = root.raw().toObject();
    return event;
}

} // namespace tovan
