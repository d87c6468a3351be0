#include "foundation/Json.h"

#include "foundation/Iso8601.h"
#include "foundation/UuidText.h"

#include <QJsonParseError>
#include <cmath>

namespace tovan {

namespace {
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The code unit of a "\uXXXX" escape at `at` (the backslash), or -1.
int escapedUnit(const QByteArray& bytes, qsizetype at)
{
    if (at + 6 > bytes.size() || bytes[at] != '\\' || bytes[at + 1] != 'u')
        return -1;
    int unit = 0;
    for (qsizetype i = at + 2; i < at + 6; ++i) {
        const int h = hexValue(bytes[i]);
        if (h < 0)
            return -1;
        unit = unit * 16 + h;
    }
    return unit;
}

// A "\u" escape of half a surrogate pair without its other half. The parser would keep it, and
// it would come out as "?" when written again: the text is not what was sent.
bool hasLoneSurrogateEscape(const QByteArray& bytes)
{
    if (!bytes.contains("\\u"))
        return false;
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] != '\\')
            continue;
        const int unit = escapedUnit(bytes, i);
        if (unit < 0) {
            ++i; // some other escape: its character is not the start of one
            continue;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return true;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const int low = escapedUnit(bytes, i + 6);
            if (low < 0xDC00 || low > 0xDFFF)
                return true;
            i += 11;
            continue;
        }
        i += 5;
    }
    return false;
}
} // namespace

JsonValueRef JsonValueRef::parse(const QByteArray& bytes)
{
    if (hasLoneSurrogateEscape(bytes))
        throw DecodingError(DecodingError::Kind::dataCorrupted, {},
                            QStringLiteral("The given data was not valid JSON: a string holds half a surrogate pair."));
    QJsonParseError error;
    // QJsonDocument only parses objects and arrays at the top level; wrap so scalars work too.
    QByteArray wrapped;
    wrapped.reserve(bytes.size() + 2);
    wrapped.append('[').append(bytes).append(']');
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        throw DecodingError(DecodingError::Kind::dataCorrupted, {},
                            QStringLiteral("The given data was not valid JSON."));
    return JsonValueRef(doc.array().at(0), {});
}

const char* JsonValueRef::typeName() const
{
    if (m_missing)
        return "nothing";
    switch (m_value.type()) {
    case QJsonValue::Null: return "null";
    case QJsonValue::Bool: return "a boolean";
    case QJsonValue::Double: return "a number";
    case QJsonValue::String: return "a string";
    case QJsonValue::Array: return "an array";
    case QJsonValue::Object: return "an object";
    case QJsonValue::Undefined: return "nothing";
    }
    return "something else";
}

void JsonValueRef::throwMismatch(const QString& description) const
{
    if (m_missing)
        throw DecodingError(DecodingError::Kind::keyNotFound, m_path, QStringLiteral("No value for the key."));
    if (m_value.isNull())
        throw DecodingError(DecodingError::Kind::valueNotFound, m_path, description);
    throw DecodingError(DecodingError::Kind::typeMismatch, m_path, description);
}

void JsonValueRef::throwCorrupted(const QString& description) const
{
    throw DecodingError(DecodingError::Kind::dataCorrupted, m_path, description);
}

JsonValueRef JsonValueRef::operator[](const QString& key) const
{
    if (!isObject())
        throwMismatch(QStringLiteral("Expected an object but found %1.").arg(QLatin1String(typeName())));
    const QString childPath = m_path.isEmpty() ? key : m_path + u'.' + key;
    const QJsonObject obj = m_value.toObject();
    const auto it = obj.constFind(key);
    if (it == obj.constEnd())
        return JsonValueRef(QJsonValue(QJsonValue::Undefined), childPath, true);
    return JsonValueRef(it.value(), childPath);
}

bool JsonValueRef::contains(const QString& key) const { return isObject() && m_value.toObject().contains(key); }

QStringList JsonValueRef::keys() const
{
    if (!isObject())
        throwMismatch(QStringLiteral("Expected an object but found %1.").arg(QLatin1String(typeName())));
    return m_value.toObject().keys();
}

const JsonValueRef& JsonValueRef::required() const
{
    if (isMissingOrNull())
        throwMismatch(QStringLiteral("Expected a value but found null."));
    return *this;
}

QString JsonValueRef::string() const
{
    if (!isString())
        throwMismatch(QStringLiteral("Expected a string but found %1.").arg(QLatin1String(typeName())));
    return m_value.toString();
}

qint64 JsonValueRef::integer() const
{
    if (!isNumber())
        throwMismatch(QStringLiteral("Expected an integer but found %1.").arg(QLatin1String(typeName())));
    const double d = m_value.toDouble();
    // 2^53: beyond it doubles no longer hold every integer exactly.
    if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 9007199254740992.0)
        throwMismatch(QStringLiteral("Expected an integer but found %1.").arg(d));
    return static_cast<qint64>(d);
}

int JsonValueRef::int32() const
{
    const qint64 v = integer();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throwMismatch(QStringLiteral("Number %1 does not fit.").arg(v));
    return static_cast<int>(v);
}

double JsonValueRef::number() const
{
    if (!isNumber())
        throwMismatch(QStringLiteral("Expected a number but found %1.").arg(QLatin1String(typeName())));
    return m_value.toDouble();
}

bool JsonValueRef::boolean() const
{
    if (!isBool())
        throwMismatch(QStringLiteral("Expected a boolean but found %1.").arg(QLatin1String(typeName())));
    return m_value.toBool();
}

QUuid JsonValueRef::uuid() const
{
    const QString s = string();
    const auto id = uuid::parse(s);
    if (!id)
        throwCorrupted(QStringLiteral("Attempted to decode a UUID from invalid UUID text."));
    return *id;
}

QDateTime JsonValueRef::date() const
{
    const QString s = string();
    const auto d = iso8601::parse(s);
    if (!d)
        throwCorrupted(QStringLiteral("Expected a date string in ISO 8601 format."));
    return *d;
}

QDateTime JsonValueRef::dateFractional() const
{
    const QString s = string();
    const auto d = iso8601::parseFractional(s);
    if (!d)
        throwCorrupted(QStringLiteral("Expected a date string in ISO 8601 format."));
    return *d;
}

QUrl JsonValueRef::url() const
{
    const QString s = string();
    const QUrl u(s, QUrl::StrictMode);
    if (s.isEmpty() || !u.isValid())
        throwCorrupted(QStringLiteral("Invalid URL string."));
    return u;
}

QJsonObject JsonValueRef::object() const
{
    if (!isObject())
        throwMismatch(QStringLiteral("Expected an object but found %1.").arg(QLatin1String(typeName())));
    return m_value.toObject();
}

QList<JsonValueRef> JsonValueRef::array() const
{
    if (!isArray())
        throwMismatch(QStringLiteral("Expected an array but found %1.").arg(QLatin1String(typeName())));
    const QJsonArray arr = m_value.toArray();
    QList<JsonValueRef> out;
    out.reserve(arr.size());
    for (qsizetype i = 0; i < arr.size(); ++i)
        out.push_back(JsonValueRef(arr.at(i), m_path + u'[' + QString::number(i) + u']'));
    return out;
}

// ---- writing ---------------------------------------------------------------------------------

OrderedJsonObject& OrderedJsonObject::insert(const QString& key, JsonWriterValue value)
{
    for (auto& entry : m_entries) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return *this;
        }
    }
    m_entries.emplace_back(key, std::move(value));
    return *this;
}

OrderedJsonObject& OrderedJsonObject::insert(const char* key, JsonWriterValue value)
{
    return insert(QString::fromUtf8(key), std::move(value));
}

bool OrderedJsonObject::contains(const QString& key) const
{
    for (const auto& entry : m_entries)
        if (entry.first == key)
            return true;
    return false;
}

QByteArray OrderedJsonObject::toJson() const
{
    QByteArray out;
    JsonWriterValue(*this).write(out);
    return out;
}

QJsonObject OrderedJsonObject::toQJsonObject() const
{
    QJsonObject o;
    for (const auto& [k, v] : m_entries)
        o.insert(k, v.toQJsonValue());
    return o;
}

JsonWriterValue::JsonWriterValue(OrderedJsonObject o) : m_v(std::make_shared<OrderedJsonObject>(std::move(o))) {}
JsonWriterValue::JsonWriterValue(Array a) : m_v(std::make_shared<Array>(std::move(a))) {}

JsonWriterValue::JsonWriterValue(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Bool: m_v = v.toBool(); break;
    case QJsonValue::Double: {
        const double d = v.toDouble();
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9007199254740992.0)
            m_v = static_cast<qint64>(d);
        else
            m_v = d;
        break;
    }
    case QJsonValue::String: m_v = v.toString(); break;
    case QJsonValue::Array: {
        Array a;
        for (const auto& item : v.toArray())
            a.emplace_back(item);
        m_v = std::make_shared<Array>(std::move(a));
        break;
    }
    case QJsonValue::Object: {
        OrderedJsonObject o;
        const QJsonObject src = v.toObject();
        for (auto it = src.begin(); it != src.end(); ++it)
            o.insert(it.key(), JsonWriterValue(it.value()));
        m_v = std::make_shared<OrderedJsonObject>(std::move(o));
        break;
    }
    default: m_v = std::monostate{}; break;
    }
}

void JsonWriterValue::write(QByteArray& out) const
{
    if (std::holds_alternative<std::monostate>(m_v)) {
        out.append("null");
    } else if (const bool* b = std::get_if<bool>(&m_v)) {
        out.append(*b ? "true" : "false");
    } else if (const qint64* i = std::get_if<qint64>(&m_v)) {
        out.append(QByteArray::number(*i));
    } else if (const double* d = std::get_if<double>(&m_v)) {
        if (!std::isfinite(*d))
            throw EncodingError(QStringLiteral("A number that is not finite cannot be written as JSON."));
        if (std::floor(*d) == *d && std::fabs(*d) < 1e15)
            out.append(QByteArray::number(static_cast<qint64>(*d)));
        else
            out.append(QByteArray::number(*d, 'g', 17));
    } else if (const QString* s = std::get_if<QString>(&m_v)) {
        json::writeString(out, *s);
    } else if (const auto* o = std::get_if<std::shared_ptr<OrderedJsonObject>>(&m_v)) {
        out.append('{');
        bool first = true;
        for (const auto& [k, v] : (*o)->entries()) {
            if (!first)
                out.append(',');
            first = false;
            json::writeString(out, k);
            out.append(':');
            v.write(out);
        }
        out.append('}');
    } else if (const auto* a = std::get_if<std::shared_ptr<Array>>(&m_v)) {
        out.append('[');
        bool first = true;
        for (const auto& v : **a) {
            if (!first)
                out.append(',');
            first = false;
            v.write(out);
        }
        out.append(']');
    }
}

QJsonValue JsonWriterValue::toQJsonValue() const
{
    if (const bool* b = std::get_if<bool>(&m_v))
        return *b;
    if (const qint64* i = std::get_if<qint64>(&m_v))
        return static_cast<double>(*i);
    if (const double* d = std::get_if<double>(&m_v))
        return *d;
    if (const QString* s = std::get_if<QString>(&m_v))
        return *s;
    if (const auto* o = std::get_if<std::shared_ptr<OrderedJsonObject>>(&m_v))
        return (*o)->toQJsonObject();
    if (const auto* a = std::get_if<std::shared_ptr<Array>>(&m_v)) {
        QJsonArray arr;
        for (const auto& v : **a)
            arr.append(v.toQJsonValue());
        return arr;
    }
    return QJsonValue(QJsonValue::Null);
}

namespace json {

void requireFinite(const QJsonValue& value, const QString& path)
{
    if (value.isDouble() && !std::isfinite(value.toDouble()))
        throw EncodingError(QStringLiteral("A number that is not finite cannot be written as JSON (%1).").arg(path));
    if (value.isArray()) {
        const QJsonArray a = value.toArray();
        for (qsizetype i = 0; i < a.size(); ++i)
            requireFinite(a.at(i), path + u'[' + QString::number(i) + u']');
    } else if (value.isObject()) {
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            requireFinite(it.value(), path.isEmpty() ? it.key() : path + u'.' + it.key());
    }
}

QByteArray encode(const QJsonObject& object)
{
    requireFinite(object);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray encode(const QJsonArray& array)
{
    requireFinite(array);
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

void writeString(QByteArray& out, const QString& s)
{
    out.append('"');
    const QByteArray utf8 = s.toUtf8();
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out.append(buf);
            } else {
                out.append(ch);
            }
        }
    }
    out.append('"');
}

} // namespace json

} // namespace tovan
