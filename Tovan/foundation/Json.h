#pragma once

#include "foundation/HugePages.h"
#include "foundation/TovanError.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace tovan {

namespace jsonDetail {
struct Document;
} // namespace jsonDetail

// A read-only view of one JSON value of a parsed document, so that every decoding failure names
// the key path where it happened (worked out only when an error is thrown). Missing keys,
// explicit nulls and present values are three different things here:
//   ref["k"].isMissing()  - the object has no key "k"
//   ref["k"].isNull()     - the key is there with the value null
// Typed accessors are strict: `integer()` refuses 1.5 and "1", `uuid()` wants exactly 8-4-4-4-12
// hex, `date()` wants whole-second ISO 8601 with a zone. A key that occurs twice in one object
// reads as its last value, and objects list their keys sorted, as QJsonObject does.
class JsonValueRef {
public:
    JsonValueRef() = default; // null
    // A value built in memory, named `path` in errors.
    JsonValueRef(const QJsonValue& value, const QString& path, bool missing = false);

    // Parses a whole document; anything that is not JSON throws dataCorrupted.
    static JsonValueRef parse(QByteArrayView bytes);

    QJsonValue raw() const; // a copy as a QJsonValue (undefined when missing)
    QString path() const;

    bool isMissing() const { return m_missing; }
    bool isNull() const { return !m_missing && m_type == 'n'; }
    bool isMissingOrNull() const { return m_missing || m_type == 'n'; }
    bool isObject() const { return !m_missing && m_type == '{'; }
    bool isArray() const { return !m_missing && m_type == '['; }
    bool isString() const { return !m_missing && m_type == '"'; }
    bool isNumber() const { return !m_missing && (m_type == 'l' || m_type == 'u' || m_type == 'd'); }
    bool isBool() const { return !m_missing && (m_type == 't' || m_type == 'f'); }

    // Child by key: throws typeMismatch when this is not an object; a missing key gives a
    // missing ref (no throw) so callers can choose required or optional.
    JsonValueRef operator[](const QString& key) const;
    JsonValueRef operator[](const char* key) const { return child(key, key ? std::strlen(key) : 0); }
    JsonValueRef operator[](QByteArrayView utf8Key) const { return child(utf8Key.data(), size_t(utf8Key.size())); }
    bool contains(const QString& key) const;
    QStringList keys() const;
    // Every key with its value, in the order of keys().
    QList<std::pair<QString, JsonValueRef>> members() const;

    // Throws keyNotFound when missing and valueNotFound when null.
    const JsonValueRef& required() const;
    // Throws as object() does when this is not an object; copies nothing.
    const JsonValueRef& requiredObject() const;

    QString string() const;
    qint64 integer() const;
    int int32() const;
    double number() const; // any finite JSON number
    bool boolean() const;
    QUuid uuid() const;
    QDateTime date() const;            // whole seconds only
    QDateTime dateFractional() const;  // whole or fractional seconds
    QUrl url() const;                  // any absolute or relative URL text that parses
    QJsonObject object() const;
    QList<JsonValueRef> array() const;
    // The string's UTF-8 bytes, valid while this document lives; throws as string() does.
    QByteArrayView utf8() const;

    template <typename T> T decode() const { return T::decode(*this); }

    template <typename T, typename F> QList<T> arrayOf(F&& each) const
    {
        QList<T> out;
        const auto items = array();
        out.reserve(items.size());
        preferHugePages(out.constData(), size_t(items.size()) * sizeof(T));
        for (const auto& item : items)
            out.push_back(each(item));
        return out;
    }
    template <typename T> QList<T> arrayOf() const
    {
        return arrayOf<T>([](const JsonValueRef& r) { return T::decode(r); });
    }

    // Absent or null gives nullopt; otherwise the accessor's result.
    template <typename F> auto optional(F&& accessor) const -> std::optional<decltype(accessor(*this))>
    {
        if (isMissingOrNull())
            return std::nullopt;
        return accessor(*this);
    }
    std::optional<QString> optionalString() const { return optional([](const JsonValueRef& r) { return r.string(); }); }
    std::optional<qint64> optionalInteger() const { return optional([](const JsonValueRef& r) { return r.integer(); }); }
    std::optional<int> optionalInt32() const { return optional([](const JsonValueRef& r) { return r.int32(); }); }
    std::optional<double> optionalNumber() const { return optional([](const JsonValueRef& r) { return r.number(); }); }
    std::optional<bool> optionalBool() const { return optional([](const JsonValueRef& r) { return r.boolean(); }); }
    std::optional<QUuid> optionalUuid() const { return optional([](const JsonValueRef& r) { return r.uuid(); }); }
    std::optional<QDateTime> optionalDate() const { return optional([](const JsonValueRef& r) { return r.date(); }); }

    // Strict enumeration: the string must be one of `names` (index = enum value).
    template <typename E> E enumeration(std::initializer_list<std::pair<const char*, E>> names) const
    {
        const QByteArrayView s = utf8();
        for (const auto& [name, value] : names)
            if (s == QByteArrayView(name))
                return value;
        throwMismatch(QStringLiteral("unknown value \"%1\"").arg(string()));
    }

    [[noreturn]] void throwMismatch(const QString& description) const;
    [[noreturn]] void throwCorrupted(const QString& description) const;

private:
    JsonValueRef(std::shared_ptr<const jsonDetail::Document> document, quint32 index);
    JsonValueRef child(const char* key, size_t length) const;
    const char* typeName() const;
    std::shared_ptr<const jsonDetail::Document> m_document; // none: a null made by the default constructor
    quint32 m_index = 0; // where the value is in the document; for a missing key, the object without it
    char m_type = 'n';   // '{' '[' '"' 'l' 'u' 'd' 't' 'f' 'n'
    bool m_missing = false;
    QByteArray m_missingKey; // the key that was looked for, when missing
};

// Ordered JSON output. QJsonObject sorts its keys and turns NaN into null; where the order of keys
// matters, or a non-finite number must be refused, build with this instead.
class JsonWriterValue;
class OrderedJsonObject {
public:
    OrderedJsonObject& insert(const QString& key, JsonWriterValue value);
    OrderedJsonObject& insert(const char* key, JsonWriterValue value);
    bool contains(const QString& key) const;
    int size() const; // below JsonWriterValue, which must be complete first (clang insists)
    const std::vector<std::pair<QString, JsonWriterValue>>& entries() const { return m_entries; }
    QByteArray toJson() const; // compact; throws EncodingError for non-finite numbers
    // The same with the keys of every object, nested ones too, in ascending order.
    QByteArray toSortedKeysJson() const;
    QJsonObject toQJsonObject() const;

private:
    std::vector<std::pair<QString, JsonWriterValue>> m_entries;
};

class JsonWriterValue {
public:
    using Array = std::vector<JsonWriterValue>;
    JsonWriterValue() : m_v(std::monostate{}) {} // null
    JsonWriterValue(std::nullptr_t) : m_v(std::monostate{}) {}
    JsonWriterValue(bool b) : m_v(b) {}
    JsonWriterValue(int i) : m_v(qint64(i)) {}
    JsonWriterValue(qint64 i) : m_v(i) {}
    JsonWriterValue(double d) : m_v(d) {}
    JsonWriterValue(const QString& s) : m_v(s) {}
    JsonWriterValue(const char* s) : m_v(QString::fromUtf8(s)) {}
    JsonWriterValue(OrderedJsonObject o);
    JsonWriterValue(Array a);
    JsonWriterValue(const QJsonValue& v);
    JsonWriterValue(const QJsonObject& o) : JsonWriterValue(QJsonValue(o)) {}
    JsonWriterValue(const QJsonArray& a) : JsonWriterValue(QJsonValue(a)) {}
    template <typename T> JsonWriterValue(const std::optional<T>& o)
    {
        if (o)
            *this = JsonWriterValue(*o);
    }

    void write(QByteArray& out, bool sortKeys = false) const;
    QJsonValue toQJsonValue() const;

private:
    std::variant<std::monostate, bool, qint64, double, QString, std::shared_ptr<OrderedJsonObject>,
                 std::shared_ptr<Array>>
        m_v;
};

inline int OrderedJsonObject::size() const { return static_cast<int>(m_entries.size()); }

namespace json {
// Compact bytes of a QJsonObject/array after refusing NaN and infinity anywhere inside.
QByteArray encode(const QJsonObject& object);
QByteArray encode(const QJsonArray& array);
void requireFinite(const QJsonValue& value, const QString& path = {});
// Appends one JSON string literal (quoted, escaped) to out.
void writeString(QByteArray& out, const QString& s);
// The UUID that JsonValueRef::uuid() reads from these UTF-8 bytes (exactly 8-4-4-4-12 hex), or none.
std::optional<QUuid> uuidFromUtf8(QByteArrayView text);
// Whether `text` stops before its document does: nothing at all, or an object or array (or a
// string in one) still open at its end, with no misplaced bracket before. A document cut short on
// its way looks so; a document that is whole but wrong, or no JSON at all, does not.
bool endsInsideDocument(QByteArrayView text);
} // namespace json

} // namespace tovan
