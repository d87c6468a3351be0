/*
 * Carries free-form JSON from the reader's JsonValueRef into comparable values and on to the
 * writer's JsonWriterValue. Objects and values decode, encode and compare by calling each other,
 * one level of nesting at a time. Object members stay sorted through insert, and both lookup and
 * comparison depend on that order.
 */
#include "foundation/JSONValue.h"

#include <algorithm>

namespace tovan {

// "é" as one code point and as "e" plus a combining accent are equal here. Identical strings skip
// the cost of normalising.
bool canonicallyEqual(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

JSONObject::JSONObject(std::initializer_list<Member> members)
{
    for (const auto& m : members)
        insert(m.first, m.second);
}

// The binary search gives either the member with this key or the place that keeps the vector
// sorted. Keys are compared exactly, so two compositions of the same text stay two members until
// operator== normalises them.
void JSONObject::insert(const QString& key, JSONValue value)
{
    const auto it = std::lower_bound(m_members.begin(), m_members.end(), key,
                                     [](const Member& m, const QString& k) { return m.first < k; });
    if (it != m_members.end() && it->first == key)
        it->second = std::move(value);
    else
        m_members.insert(it, Member(key, std::move(value)));
}

const JSONValue* JSONObject::find(const QString& key) const
{
    const auto it = std::lower_bound(m_members.begin(), m_members.end(), key,
                                     [](const Member& m, const QString& k) { return m.first < k; });
    if (it != m_members.end() && it->first == key)
        return &it->second;
    return nullptr;
}

bool JSONObject::operator==(const JSONObject& other) const
{
    if (m_members.size() != other.m_members.size())
        return false;
    // With both sides sorted, equal key sets line up index by index, so one pass decides.
    bool sameKeys = true;
    for (size_t i = 0; i < m_members.size() && sameKeys; ++i)
        sameKeys = m_members[i].first == other.m_members[i].first;
    if (sameKeys) {
        for (size_t i = 0; i < m_members.size(); ++i)
            if (!(m_members[i].second == other.m_members[i].second))
                return false;
        return true;
    }
    // Keys that differ only in Unicode composition are the same key.
    JSONObject a, b;
    // Normalising can change the sort order, so the members are inserted anew instead of being
    // renamed in place.
    for (const auto& [k, v] : m_members)
        a.insert(k.normalized(QString::NormalizationForm_C), v);
    for (const auto& [k, v] : other.m_members)
        b.insert(k.normalized(QString::NormalizationForm_C), v);
    if (a.size() != size() || b.size() != other.size())
        return false; // normalising collapsed two keys of one side
    return a.m_members == b.m_members;
}

// Throws through members() when the value is not an object.
JSONObject JSONObject::decode(const JsonValueRef& ref)
{
    const auto members = ref.members();
    JSONObject out;
    out.m_members.reserve(size_t(members.size()));
    for (const auto& [key, value] : members)
        out.insert(key, JSONValue::decode(value));
    return out;
}

OrderedJsonObject JSONObject::encode() const
{
    OrderedJsonObject o;
    for (const auto& [k, v] : m_members)
        o.insert(k, v.encode());
    return o;
}

JSONValue JSONValue::decode(const JsonValueRef& ref)
{
    if (ref.isNull())
        return null();
    if (ref.isBool())
        return boolean(ref.boolean());
    if (ref.isNumber())
        return number(ref.number());
    if (ref.isString())
        return string(ref.string());
    if (ref.isObject())
        return object(JSONObject::decode(ref));
    if (ref.isArray()) {
        const auto items = ref.array();
        Array out;
        out.reserve(size_t(items.size()));
        for (const auto& item : items)
            out.push_back(decode(item));
        return array(std::move(out));
    }
    ref.array(); // reports the array attempt's error (missing key or wrong type)
    return null();
}

JsonWriterValue JSONValue::encode() const
{
    // kind() is the variant's index, so the dereferences below hold only while Kind and Storage
    // list their cases in the same order.
    switch (kind()) {
    case Kind::string: return JsonWriterValue(*stringValue());
    case Kind::number: return JsonWriterValue(*numberValue());
    case Kind::boolean: return JsonWriterValue(*boolValue());
    case Kind::object: return JsonWriterValue(objectValue()->encode());
    case Kind::array: {
        JsonWriterValue::Array out;
        out.reserve(arrayValue()->size());
        for (const auto& v : *arrayValue())
            out.push_back(v.encode());
        return JsonWriterValue(std::move(out));
    }
    case Kind::null: break;
    }
    return JsonWriterValue(nullptr);
}

// Numbers follow ==, so a NaN differs from itself and so does any array or object holding one.
bool JSONValue::operator==(const JSONValue& other) const
{
    if (kind() != other.kind())
        return false;
    switch (kind()) {
    case Kind::string: return canonicallyEqual(*stringValue(), *other.stringValue());
    case Kind::number: return *numberValue() == *other.numberValue();
    case Kind::boolean: return *boolValue() == *other.boolValue();
    case Kind::object: return *objectValue() == *other.objectValue();
    case Kind::array: return *arrayValue() == *other.arrayValue();
    case Kind::null: return true;
    }
    return false;
}

} // namespace tovan
