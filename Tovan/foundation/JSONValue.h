#pragma once

#include "foundation/Json.h"

#include <QString>

#include <utility>
#include <variant>
#include <vector>

namespace tovan {

class JSONValue;

// The members of a JSON object: each key once, kept sorted by key. Order carries no meaning;
// equality goes by key set and values.
class JSONObject {
public:
    using Member = std::pair<QString, JSONValue>;

    JSONObject() = default;
    JSONObject(std::initializer_list<Member> members);

    // Adds or replaces the member.
    void insert(const QString& key, JSONValue value);
    const JSONValue* find(const QString& key) const;
    bool contains(const QString& key) const { return find(key) != nullptr; }
    // Defined below JSONValue: the member type must be complete first (clang insists).
    qsizetype size() const;
    bool isEmpty() const;
    std::vector<Member>::const_iterator begin() const;
    std::vector<Member>::const_iterator end() const;

    static JSONObject decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;

    bool operator==(const JSONObject& other) const;

private:
    std::vector<Member> m_members;
};

// Any JSON value whose shape no record fixes: learning-event metadata and question-update bodies.
// Every number is a double; JSON null is a value of its own.
class JSONValue {
public:
    enum class Kind { string, number, boolean, object, array, null };
    using Array = std::vector<JSONValue>;

    JSONValue() : m_value(std::monostate{}) {} // null
    static JSONValue string(QString s) { return JSONValue(Storage(std::move(s))); }
    static JSONValue number(double d) { return JSONValue(Storage(d)); }
    static JSONValue boolean(bool b) { return JSONValue(Storage(b)); }
    static JSONValue object(JSONObject o) { return JSONValue(Storage(std::move(o))); }
    static JSONValue array(Array a) { return JSONValue(Storage(std::move(a))); }
    static JSONValue null() { return JSONValue(); }

    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    bool isNull() const { return kind() == Kind::null; }
    const QString* stringValue() const { return std::get_if<QString>(&m_value); }
    const double* numberValue() const { return std::get_if<double>(&m_value); }
    const bool* boolValue() const { return std::get_if<bool>(&m_value); }
    const JSONObject* objectValue() const { return std::get_if<JSONObject>(&m_value); }
    const Array* arrayValue() const { return std::get_if<Array>(&m_value); }

    // One value at the reader's position: null, then boolean, number, string, object, array.
    // A missing key is an error (keyNotFound); explicit null is the `null` case.
    static JSONValue decode(const JsonValueRef& ref);
    // Throws EncodingError (when written) for a non-finite number.
    JsonWriterValue encode() const;

    // Same case and equal payloads; strings by canonical equivalence, numbers by ==.
    bool operator==(const JSONValue& other) const;

private:
    using Storage = std::variant<QString, double, bool, JSONObject, Array, std::monostate>;
    explicit JSONValue(Storage v) : m_value(std::move(v)) {}
    Storage m_value;
};

inline qsizetype JSONObject::size() const { return qsizetype(m_members.size()); }
inline bool JSONObject::isEmpty() const { return m_members.empty(); }
inline std::vector<JSONObject::Member>::const_iterator JSONObject::begin() const { return m_members.begin(); }
inline std::vector<JSONObject::Member>::const_iterator JSONObject::end() const { return m_members.end(); }

bool canonicallyEqual(const QString& a, const QString& b);

} // namespace tovan
