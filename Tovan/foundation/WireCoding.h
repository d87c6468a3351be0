#pragma once

// Small coding helpers shared by wire records: UUIDs upper-case, whole-second dates,
// strict raw-value enumerations, and optional keys that are left out rather than written as null.

#include "foundation/Iso8601.h"
#include "foundation/Json.h"
#include "foundation/UuidText.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace tovan::wire {

inline QString uuidText(const QUuid& id) { return uuid::upper(id); }
inline QString dateText(const QDateTime& date) { return iso8601::format(date); }

// An enumeration read strictly from its raw string: an unlisted string is corrupted data.
template <typename FromRaw>
auto rawValue(const JsonValueRef& ref, FromRaw fromRaw, const char* typeName) ->
    typename decltype(fromRaw(QString()))::value_type
{
    const QString text = ref.string();
    const auto value = fromRaw(text);
    if (!value)
        ref.throwCorrupted(QStringLiteral("Cannot initialize %1 from invalid String value %2")
                               .arg(QLatin1String(typeName), text));
    return *value;
}

inline QList<QUuid> uuidList(const JsonValueRef& ref)
{
    return ref.arrayOf<QUuid>([](const JsonValueRef& r) { return r.uuid(); });
}

inline QStringList stringList(const JsonValueRef& ref)
{
    QStringList out;
    const auto items = ref.array();
    out.reserve(items.size());
    for (const auto& item : items)
        out.push_back(item.string());
    return out;
}

inline JsonWriterValue::Array uuidArray(const QList<QUuid>& ids)
{
    JsonWriterValue::Array out;
    out.reserve(ids.size());
    for (const auto& id : ids)
        out.emplace_back(uuidText(id));
    return out;
}

inline JsonWriterValue::Array stringArray(const QStringList& items)
{
    JsonWriterValue::Array out;
    out.reserve(items.size());
    for (const auto& s : items)
        out.emplace_back(s);
    return out;
}

template <typename T> JsonWriterValue::Array encodedArray(const QList<T>& items)
{
    JsonWriterValue::Array out;
    out.reserve(items.size());
    for (const auto& item : items)
        out.emplace_back(item.encode());
    return out;
}

// Optional members are written only when present; the wire never carries null for them.
inline void insertIf(OrderedJsonObject& o, const char* key, const std::optional<QString>& v)
{
    if (v)
        o.insert(key, *v);
}
inline void insertIf(OrderedJsonObject& o, const char* key, const std::optional<qint64>& v)
{
    if (v)
        o.insert(key, *v);
}
inline void insertIf(OrderedJsonObject& o, const char* key, const std::optional<double>& v)
{
    if (v)
        o.insert(key, *v);
}
inline void insertIf(OrderedJsonObject& o, const char* key, const std::optional<bool>& v)
{
    if (v)
        o.insert(key, *v);
}
inline void insertIf(OrderedJsonObject& o, const char* key, const std::optional<QUuid>& v)
{
    if (v)
        o.insert(key, uuidText(*v));
}
inline void insertIf(OrderedJsonObject& o, const char* key, const std::optional<QDateTime>& v)
{
    if (v)
        o.insert(key, dateText(*v));
}

} // namespace tovan::wire
