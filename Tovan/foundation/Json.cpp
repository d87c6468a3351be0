/*
 * Reads JSON text into a simdjson tape and writes JSON from trees of JsonWriterValue. Parsing
 * refuses half surrogate pairs, tries simdjson, then falls back to Qt's parser, whose result is
 * rewritten and given to simdjson again. A JsonValueRef is a shared pointer to the document plus a
 * tape index, so lookups and conversions walk the tape on demand, and a key path is worked out
 * only when asked for, as errors do. Getters throw DecodingError when the value does not fit.
 * Small documents go back to a pool of the thread that drops the last reference.
 */
#include "foundation/Json.h"

#include "foundation/HugePages.h"
#include "foundation/Iso8601.h"
#include "foundation/JsonEscapes.h"

#include <QJsonParseError>

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace tovan {

namespace {
// The code unit of a "\uXXXX" escape at `at` (the backslash), or -1.
int escapedUnit(QByteArrayView bytes, qsizetype at)
{
    // The length test comes first because the pair check below may ask about a position past the
    // end.
    if (at + 6 > bytes.size() || bytes[at] != '\\' || bytes[at + 1] != 'u')
        return -1;
    return jsonEscapes::hexUnit(bytes.data() + at + 2, bytes.data() + bytes.size());
}

// A "\u" escape of half a surrogate pair without its other half. The parser would keep it, and
// it would come out as "?" when written again: the text is not what was sent.
bool hasLoneSurrogateEscape(QByteArrayView bytes)
{
    if (std::string_view(bytes.data(), size_t(bytes.size())).find("\\u") == std::string_view::npos)
        return false;
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] != '\\')
            continue;
        const int unit = escapedUnit(bytes, i);
        if (unit < 0) {
            ++i; // some other escape: its character is not the start of one
            continue;
        }
        if (jsonEscapes::isLowSurrogate(unit))
            return true;
        if (jsonEscapes::isHighSurrogate(unit)) {
            if (!jsonEscapes::isLowSurrogate(escapedUnit(bytes, i + 6)))
                return true;
            i += 11;
            continue;
        }
        i += 5;
    }
    return false;
}
} // namespace

namespace jsonDetail {
// One parsed document. Values are read straight off simdjson's tape: a word per value (two for a
// number), whose top byte says the type; '{' and '[' hold the index just past their closing word,
// and strings point into the string buffer at a 32-bit length followed by the bytes.
struct Document {
    simdjson::dom::document dom;
    // Word 0 of a simdjson tape is its own root marker, so the document's value starts at 1. That
    // leaves index 0 free to mean "not found" in tapeFind.
    quint32 root = 1;
    // Put in front of the paths reported for this document, for values that were taken out of a
    // larger one.
    QString rootPath;
};
} // namespace jsonDetail

namespace {

// One level short of QJsonDocument's own limit: as deep as this parser has always gone.
constexpr size_t jsonMaximumDepth = 1023;
// Documents above this are parsed with a parser of their own, so that no thread keeps the
// buffers of its largest document for good.
constexpr size_t jsonSharedParserLimit = 256 * 1024;
// From this size on, the parser's buffers are asked for large pages (below it they cost more than
// they save: a snapshot of a few megabytes parses faster without).
constexpr size_t jsonLargePagesFrom = 16 * 1024 * 1024;

char tapeType(const jsonDetail::Document& d, quint32 at) { return char(d.dom.tape[at] >> 56); }

// The index just past the value at `at`, nested content included. For [1,2] at index 1 the numbers
// sit at 2 and 4 and the closing word at 6: the array's word holds 7, so tapeAfter(1) is 7 and
// tapeAfter(2) is 4. The cast to 32 bits drops the type and the element count stored above the
// index.
quint32 tapeAfter(const jsonDetail::Document& d, quint32 at)
{
    switch (tapeType(d, at)) {
    case '{':
    case '[': return quint32(d.dom.tape[at]);
    case 'l':
    case 'u':
    case 'd': return at + 2;
    default: return at + 1;
    }
}

// The view points into the document's own buffer and is valid only while the document lives and is
// not parsed into again. The length is copied with memcpy because it may lie at an unaligned
// address.
std::string_view tapeString(const jsonDetail::Document& d, quint32 at)
{
    const size_t offset = size_t(d.dom.tape[at] & simdjson::internal::JSON_VALUE_MASK);
    quint32 length;
    std::memcpy(&length, d.dom.string_buf.get() + offset, sizeof length);
    return {reinterpret_cast<const char*>(d.dom.string_buf.get() + offset + sizeof length), length};
}

// The number's bits are in the word after the type word: signed, unsigned or double. Integers
// beyond 2^53 are rounded to the nearest double.
double tapeNumber(const jsonDetail::Document& d, quint32 at)
{
    const uint64_t word = d.dom.tape[at + 1];
    switch (tapeType(d, at)) {
    case 'l': {
        qint64 v;
        std::memcpy(&v, &word, sizeof v);
        return double(v);
    }
    case 'u': return double(word);
    default: {
        double v;
        std::memcpy(&v, &word, sizeof v);
        return v;
    }
    }
}

// The value of `key` in the object at `at`, or 0. The last one wins when a key repeats. Every
// lookup walks the whole object, so the walk reads the tape words and key lengths directly.
quint32 tapeFind(const jsonDetail::Document& d, quint32 at, std::string_view key)
{
    const uint64_t* const tape = d.dom.tape.get();
    const uint8_t* const strings = d.dom.string_buf.get();
    // The opening word points one past the closing word, so this is the closing word itself, where
    // the walk must stop.
    const quint32 close = quint32(tape[at]) - 1;
    quint32 found = 0;
    for (quint32 i = at + 1; i < close;) {
        const uint8_t* const text = strings + size_t(tape[i] & simdjson::internal::JSON_VALUE_MASK);
        quint32 length;
        std::memcpy(&length, text, sizeof length);
        // Keys are compared as unescaped UTF-8 bytes, without normalising. The walk goes on after
        // a match so that a later duplicate can replace it.
        if (length == key.size() && std::memcmp(text + sizeof length, key.data(), length) == 0)
            found = i + 1;
        // The same steps as tapeAfter, with one more word for the key: a number moves on by 3
        // (key, type, bits), a string or literal by 2.
        const uint64_t value = tape[i + 1];
        switch (char(value >> 56)) {
        case '{':
        case '[': i = quint32(value); break;
        case 'l':
        case 'u':
        case 'd': i += 3; break;
        default: i += 2; break;
        }
    }
    return found;
}

// The key path of the value at `target`, walked down from the root.
QString tapePath(const jsonDetail::Document& d, quint32 target)
{
    QString path = d.rootPath;
    quint32 at = d.root;
    while (at != target) {
        const bool object = tapeType(d, at) == '{';
        const quint32 close = quint32(d.dom.tape[at]) - 1;
        quint32 i = at + 1;
        qsizetype position = 0;
        for (; i < close; ++position) {
            const quint32 value = object ? i + 1 : i;
            const quint32 next = tapeAfter(d, value);
            // The target lies inside a value when its index falls between that value's start and
            // the start of the next one. In {"a":[5,{"b":true}]} the target is at 8: "a" covers 3
            // to 10, then element 1 covers 6 to 9, then "b" is 8 itself, giving "a[1].b".
            if (target >= value && target < next) {
                if (object) {
                    const std::string_view key = tapeString(d, i);
                    const QString text = QString::fromUtf8(key.data(), qsizetype(key.size()));
                    path = path.isEmpty() ? text : path + u'.' + text;
                } else {
                    path += u'[' + QString::number(position) + u']';
                }
                at = value;
                break;
            }
            i = next;
        }
        if (i >= close)
            break; // not inside this document: cannot happen
    }
    return path;
}

// Copies the value and all that is nested in it. The recursion goes no deeper than the document,
// which jsonMaximumDepth bounds at parsing.
QJsonValue tapeToQJson(const jsonDetail::Document& d, quint32 at)
{
    switch (tapeType(d, at)) {
    case '{': {
        QJsonObject object;
        const quint32 close = quint32(d.dom.tape[at]) - 1;
        for (quint32 i = at + 1; i < close; i = tapeAfter(d, i + 1)) {
            const std::string_view key = tapeString(d, i);
            // Inserting replaces an earlier member, so the last duplicate wins, as in tapeFind.
            object.insert(QString::fromUtf8(key.data(), qsizetype(key.size())), tapeToQJson(d, i + 1));
        }
        return object;
    }
    case '[': {
        QJsonArray array;
        const quint32 close = quint32(d.dom.tape[at]) - 1;
        for (quint32 i = at + 1; i < close; i = tapeAfter(d, i))
            array.append(tapeToQJson(d, i));
        return array;
    }
    case '"': {
        const std::string_view text = tapeString(d, at);
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    // Kept apart from the other numbers so that a 64-bit integer reaches QJsonValue exactly
    // instead of by way of a double.
    case 'l': {
        qint64 v;
        std::memcpy(&v, &d.dom.tape[at + 1], sizeof v);
        return v;
    }
    case 'u':
    case 'd': return tapeNumber(d, at);
    case 't': return true;
    case 'f': return false;
    default: return QJsonValue(QJsonValue::Null);
    }
}

[[noreturn]] void throwNotJson()
{
    throw DecodingError(DecodingError::Kind::dataCorrupted, {}, QStringLiteral("The given data was not valid JSON."));
}

// Small documents are kept for the next parse on the same thread once no value refers to them:
// an answer stream parses one per event, and its buffers fit the next event as well.
struct JsonDocumentPool {
    // Owned by the pool while idle; taking one out hands ownership to the shared pointer made in
    // newJsonDocument.
    std::vector<jsonDetail::Document*> idle;
    ~JsonDocumentPool();
};
// A plain bool has no destructor, so it can still be read after the pool of an ending thread is
// destroyed. Another thread-local object may drop the last reference to a document that late.
thread_local bool jsonDocumentPoolGone = false;
thread_local JsonDocumentPool jsonDocumentPool;
// In bytes of JSON text; a document whose buffers have grown beyond this is deleted, not kept.
constexpr size_t jsonPooledCapacity = 64 * 1024;
constexpr size_t jsonPooledDocuments = 8;

// The flag is set first, so a release that comes later deletes its document and leaves the
// destroyed vector alone.
JsonDocumentPool::~JsonDocumentPool()
{
    jsonDocumentPoolGone = true;
    for (jsonDetail::Document* d : idle)
        delete d;
}

// The deleter of every pooled or new document. It runs on whichever thread drops the last
// reference, so a document can end up in a different thread's pool from the one it came from.
void releaseJsonDocument(jsonDetail::Document* d)
{
    // The flag must be tested before the pool is touched.
    if (jsonDocumentPoolGone || d->dom.capacity() > jsonPooledCapacity || jsonDocumentPool.idle.size() >= jsonPooledDocuments) {
        delete d;
        return;
    }
    // Without this reset the next document would report its paths under the previous one's prefix.
    d->root = 1;
    d->rootPath = QString();
    jsonDocumentPool.idle.push_back(d);
}

// The size only decides whether a pooled document may be used. The tape and strings hold nothing
// meaningful until parseDocument has filled them.
std::shared_ptr<jsonDetail::Document> newJsonDocument(size_t size)
{
    jsonDetail::Document* d = nullptr;
    if (size <= jsonPooledCapacity && !jsonDocumentPoolGone && !jsonDocumentPool.idle.empty()) {
        d = jsonDocumentPool.idle.back();
        jsonDocumentPool.idle.pop_back();
    } else {
        d = new jsonDetail::Document;
    }
    return std::shared_ptr<jsonDetail::Document>(d, releaseJsonDocument);
}

// Parses standard JSON into a new document, or gives none.
std::shared_ptr<jsonDetail::Document> parseDocument(QByteArrayView bytes)
{
    std::shared_ptr<jsonDetail::Document> document = newJsonDocument(size_t(bytes.size()));
    const size_t size = size_t(bytes.size());
    simdjson::error_code error;
    // The limit is inclusive: a document of exactly 256 KB still fits the shared copy, which has
    // the padding on top.
    if (size <= jsonSharedParserLimit) {
        // The parser and the padded copy it reads are reused from one small document to the next.
        thread_local simdjson::dom::parser parser(jsonSharedParserLimit);
        // Runs once per thread and sets the depth limit, with room for 4096 bytes to begin with. A
        // failure is remembered, so later small documents on that thread give none either.
        thread_local const bool ready = parser.allocate(4096, jsonMaximumDepth) == simdjson::SUCCESS;
        thread_local std::unique_ptr<char[]> padded(new char[jsonSharedParserLimit + simdjson::SIMDJSON_PADDING]);
        if (!ready)
            return nullptr;
        // An empty view may hold a null pointer, which memcpy must not be given even for zero
        // bytes.
        if (size)
            std::memcpy(padded.get(), bytes.data(), size);
        // simdjson may read past the end by up to this padding, where the reused buffer could
        // still hold the tail of an earlier document.
        std::memset(padded.get() + size, 0, simdjson::SIMDJSON_PADDING);
        // The false says that the input is already padded, so simdjson makes no copy of its own.
        // Strings are unescaped into the document's string buffer, so the tape keeps no pointer
        // into the padded text and the next parse may overwrite it.
        error = parser.parse_into_document(document->dom, reinterpret_cast<const uint8_t*>(padded.get()), size, false)
                    .error();
    } else {
        // Buffers of several times the document's size, all fresh: a document of tens of
        // megabytes spent more on faulting in their 4 KB pages than on parsing.
        simdjson::dom::parser parser(size);
        // Both are allocated explicitly, ahead of the parse, so that the buffers exist but are
        // still untouched when large pages are asked for below.
        if (parser.allocate(size, jsonMaximumDepth) != simdjson::SUCCESS
            || document->dom.allocate(size) != simdjson::SUCCESS)
            return nullptr;
        const bool large = size >= jsonLargePagesFrom;
        if (large) {
            // Each length follows from what simdjson sets aside per input byte: one 4-byte index,
            // one 8-byte tape word and 5/3 bytes of string. At 16 MB of text that is about 64, 128
            // and 27 MB.
            preferHugePages(parser.implementation->structural_indexes.get(), size * sizeof(uint32_t));
            preferHugePages(document->dom.tape.get(), (size + 3) * sizeof(uint64_t));
            preferHugePages(document->dom.string_buf.get(), 5 * size / 3);
        }
        const std::unique_ptr<char[]> padded(new char[size + simdjson::SIMDJSON_PADDING]);
        // This has to come before the copy below, which touches the pages.
        if (large)
            preferHugePages(padded.get(), size);
        std::memcpy(padded.get(), bytes.data(), size);
        std::memset(padded.get() + size, 0, simdjson::SIMDJSON_PADDING);
        error = parser.parse_into_document(document->dom, reinterpret_cast<const uint8_t*>(padded.get()), size, false)
                    .error();
    }
    // On an error the document, with whatever was half written, goes back through its deleter.
    if (error != simdjson::SUCCESS)
        return nullptr;
    return document;
}

// The value as JSON that simdjson reads: numbers beyond 64-bit integers are written with an
// exponent, which QJsonDocument does not always do.
QByteArray standardJson(const QJsonValue& value)
{
    QByteArray out;
    try {
        JsonWriterValue(value).write(out);
    } catch (const EncodingError&) { // NaN or infinity, which QJsonDocument writes as null
        // write may have thrown after appending part of the text, so out is replaced, not added
        // to. The array makes a bare number acceptable to QJsonDocument: NaN becomes "[null]", and
        // cutting one character off each end leaves "null".
        const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        out = wrapped.sliced(1, wrapped.size() - 2);
    }
    return out;
}

// What simdjson refuses, QJsonDocument may still take: integers beyond 64 bits, and the odd
// leniency ("1.", ".5", unescaped control characters, unknown escapes). Those were always read,
// so they still are: Qt parses them and its standard rewriting is parsed again.
std::shared_ptr<jsonDetail::Document> parseLeniently(QByteArrayView bytes)
{
    QJsonParseError error;
    QByteArray wrapped;
    wrapped.reserve(bytes.size() + 2);
    // The brackets let a bare string or number through as well as an object or array.
    wrapped.append('[').append(bytes).append(']');
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &error);
    // Exactly one element must come out: empty text gives none, and "1,2" gives two and is
    // refused.
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return nullptr;
    // Going back through simdjson means that later code has only one kind of document to read.
    return parseDocument(standardJson(doc.array().at(0)));
}

} // namespace

JsonValueRef::JsonValueRef(std::shared_ptr<const jsonDetail::Document> document, quint32 index)
    : m_document(std::move(document)), m_index(index)
{
    // Reads through the member, because the parameter has been moved from by now. The type is kept
    // so that the type checks need not go back to the tape.
    m_type = tapeType(*m_document, index);
}

JsonValueRef::JsonValueRef(const QJsonValue& value, const QString& path, bool missing)
{
    if (missing) {
        // This document is not parsed, so its tape must not be read. It exists to carry rootPath,
        // and path() returns that before it looks at the tape.
        std::shared_ptr<jsonDetail::Document> document = newJsonDocument(0);
        document->rootPath = path;
        m_document = std::move(document);
        m_missing = true;
        return;
    }
    // The value is written out and parsed again, so this costs a full round trip for each call, in
    // proportion to the value's size.
    std::shared_ptr<jsonDetail::Document> document = parseDocument(standardJson(value));
    if (!document) // deeper than any parsed document can be
        throwNotJson();
    // Set while this is the only reference to the document; refs taken from it later share the
    // prefix.
    document->rootPath = path;
    *this = JsonValueRef(std::move(document), 1);
}

JsonValueRef JsonValueRef::parse(QByteArrayView bytes)
{
    if (hasLoneSurrogateEscape(bytes))
        throw DecodingError(DecodingError::Kind::dataCorrupted, {},
                            QStringLiteral("The given data was not valid JSON: a string holds half a surrogate pair."));
    // Strict parsing comes first, so ordinary documents don't pay for the second parser.
    std::shared_ptr<jsonDetail::Document> document = parseDocument(bytes);
    if (!document)
        document = parseLeniently(bytes);
    if (!document)
        throwNotJson();
    return JsonValueRef(std::move(document), 1);
}

// Missing and null stay distinct: a missing value is Undefined, while null and a ref without a
// document are Null.
QJsonValue JsonValueRef::raw() const
{
    if (m_missing)
        return QJsonValue(QJsonValue::Undefined);
    if (!m_document)
        return QJsonValue(QJsonValue::Null);
    return tapeToQJson(*m_document, m_index);
}

QString JsonValueRef::path() const
{
    if (!m_document)
        return {};
    if (m_missing && m_missingKey.isNull())
        return m_document->rootPath; // made missing by the constructor
    // A ref made missing by child() still carries its parent's index, so the walk ends at the
    // parent and the key is added: "id" absent from "user" gives "user.id".
    QString path = tapePath(*m_document, m_index);
    if (m_missing) {
        const QString key = QString::fromUtf8(m_missingKey);
        path = path.isEmpty() ? key : path + u'.' + key;
    }
    return path;
}

const char* JsonValueRef::typeName() const
{
    if (m_missing)
        return "nothing";
    switch (m_type) {
    case 'n': return "null";
    case 't':
    case 'f': return "a boolean";
    case 'l':
    case 'u':
    case 'd': return "a number";
    case '"': return "a string";
    case '[': return "an array";
    case '{': return "an object";
    }
    return "something else";
}

// Picks the error kind in a fixed order: missing gives keyNotFound and drops the description, null
// gives valueNotFound, and another type gives typeMismatch.
void JsonValueRef::throwMismatch(const QString& description) const
{
    if (m_missing)
        throw DecodingError(DecodingError::Kind::keyNotFound, path(), QStringLiteral("No value for the key."));
    if (isNull())
        throw DecodingError(DecodingError::Kind::valueNotFound, path(), description);
    throw DecodingError(DecodingError::Kind::typeMismatch, path(), description);
}

void JsonValueRef::throwCorrupted(const QString& description) const
{
    throw DecodingError(DecodingError::Kind::dataCorrupted, path(), description);
}

// A lookup in something that is not an object throws at once. An absent key does not: it gives a
// missing ref, and the error waits until a getter needs the value, so optional members can be
// tested first.
JsonValueRef JsonValueRef::child(const char* key, size_t length) const
{
    if (!isObject())
        throwMismatch(QStringLiteral("Expected an object but found %1.").arg(QLatin1String(typeName())));
    const quint32 found = tapeFind(*m_document, m_index, std::string_view(key, length));
    if (found)
        return JsonValueRef(m_document, found);
    JsonValueRef missing;
    missing.m_document = m_document;
    missing.m_index = m_index;
    missing.m_missing = true;
    // A deep copy, because operator[] passes a pointer into a local buffer that is gone once it
    // returns.
    missing.m_missingKey = QByteArray(key, qsizetype(length));
    return missing;
}

JsonValueRef JsonValueRef::operator[](const QString& key) const
{
    const QByteArray utf8 = key.toUtf8();
    return child(utf8.constData(), size_t(utf8.size()));
}

// Answers false for anything but an object instead of throwing. A key whose value is null counts
// as present.
bool JsonValueRef::contains(const QString& key) const
{
    if (!isObject())
        return false;
    const QByteArray utf8 = key.toUtf8();
    return tapeFind(*m_document, m_index, std::string_view(utf8.constData(), size_t(utf8.size()))) != 0;
}

// Converts the whole object, values included, to get its keys.
QStringList JsonValueRef::keys() const { return object().keys(); }

QList<std::pair<QString, JsonValueRef>> JsonValueRef::members() const
{
    requiredObject();
    // QJsonObject's own order and its rule for a repeated key: the value's index rides along.
    QJsonObject order;
    const quint32 close = quint32(m_document->dom.tape[m_index]) - 1;
    for (quint32 i = m_index + 1; i < close; i = tapeAfter(*m_document, i + 1)) {
        const std::string_view key = tapeString(*m_document, i);
        // In {"b":1,"a":2,"b":3} the values sit at 3, 6 and 9. The second "b" replaces 3 by 9, and
        // the result is "a" at 6, then "b" at 9.
        order.insert(QString::fromUtf8(key.data(), qsizetype(key.size())), qint64(i + 1));
    }
    QList<std::pair<QString, JsonValueRef>> out;
    out.reserve(order.size());
    for (auto it = order.begin(); it != order.end(); ++it)
        out.emplace_back(it.key(), JsonValueRef(m_document, quint32(it.value().toInteger())));
    return out;
}

// Returns this very object for chaining, so on a temporary the reference ends with the full
// expression.
const JsonValueRef& JsonValueRef::required() const
{
    if (isMissingOrNull())
        throwMismatch(QStringLiteral("Expected a value but found null."));
    return *this;
}

const JsonValueRef& JsonValueRef::requiredObject() const
{
    if (!isObject())
        throwMismatch(QStringLiteral("Expected an object but found %1.").arg(QLatin1String(typeName())));
    return *this;
}

// The bytes are not copied. They belong to the document, so a ref to it must outlive the view;
// after that the pool may hand the buffer to another parse.
QByteArrayView JsonValueRef::utf8() const
{
    if (!isString())
        throwMismatch(QStringLiteral("Expected a string but found %1.").arg(QLatin1String(typeName())));
    const std::string_view text = tapeString(*m_document, m_index);
    return QByteArrayView(text.data(), qsizetype(text.size()));
}

QString JsonValueRef::string() const { return QString::fromUtf8(utf8()); }

qint64 JsonValueRef::integer() const
{
    if (!isNumber())
        throwMismatch(QStringLiteral("Expected an integer but found %1.").arg(QLatin1String(typeName())));
    // Going through a double makes the spelling irrelevant: 3, 3.0 and 3e0 all give 3, while 3.5
    // is refused.
    const double d = tapeNumber(*m_document, m_index);
    // 2^53: beyond it doubles no longer hold every integer exactly.
    if (!std::isfinite(d) || std::floor(d) != d || std::fabs(d) > 9007199254740992.0)
        throwMismatch(QStringLiteral("Expected an integer but found %1.").arg(d));
    return static_cast<qint64>(d);
}

int JsonValueRef::int32() const
{
    const qint64 v = integer();
    // 3000000000 passes integer() but is refused here, before the cast could change it.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throwMismatch(QStringLiteral("Number %1 does not fit.").arg(v));
    return static_cast<int>(v);
}

double JsonValueRef::number() const
{
    if (!isNumber())
        throwMismatch(QStringLiteral("Expected a number but found %1.").arg(QLatin1String(typeName())));
    return tapeNumber(*m_document, m_index);
}

bool JsonValueRef::boolean() const
{
    if (!isBool())
        throwMismatch(QStringLiteral("Expected a boolean but found %1.").arg(QLatin1String(typeName())));
    return m_type == 't';
}

// Text of the wrong form is corrupted data, while a value that is not a string is a mismatch,
// reported by utf8(). The date and URL getters draw the same line.
QUuid JsonValueRef::uuid() const
{
    const std::optional<QUuid> id = json::uuidFromUtf8(utf8());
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
    // Strict mode refuses malformed text where the default mode would try to repair it. A relative
    // reference still counts as valid.
    const QUrl u(s, QUrl::StrictMode);
    if (s.isEmpty() || !u.isValid())
        throwCorrupted(QStringLiteral("Invalid URL string."));
    return u;
}

QJsonObject JsonValueRef::object() const
{
    requiredObject();
    return tapeToQJson(*m_document, m_index).toObject();
}

QList<JsonValueRef> JsonValueRef::array() const
{
    if (!isArray())
        throwMismatch(QStringLiteral("Expected an array but found %1.").arg(QLatin1String(typeName())));
    const quint32 close = quint32(m_document->dom.tape[m_index]) - 1;
    QList<JsonValueRef> out;
    // The element count sits above the 32-bit index in the opening word. simdjson caps it for very
    // long arrays, so it only sizes the reservation and the loop goes by the closing word.
    out.reserve(qsizetype((m_document->dom.tape[m_index] >> 32) & simdjson::internal::JSON_COUNT_MASK));
    for (quint32 i = m_index + 1; i < close; i = tapeAfter(*m_document, i))
        out.push_back(JsonValueRef(m_document, i));
    return out;
}

// ---- writing ---------------------------------------------------------------------------------

OrderedJsonObject& OrderedJsonObject::insert(const QString& key, JsonWriterValue value)
{
    // A replaced member keeps its first position in the output. The search is linear, so building
    // an object takes time that grows with the square of its member count.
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

// Sorting reaches nested objects too, so objects with equal content give the same bytes whatever
// order their members were added in.
QByteArray OrderedJsonObject::toSortedKeysJson() const
{
    QByteArray out;
    JsonWriterValue(*this).write(out, true);
    return out;
}

QJsonObject OrderedJsonObject::toQJsonObject() const
{
    QJsonObject o;
    for (const auto& [k, v] : m_entries)
        o.insert(k, v.toQJsonValue());
    return o;
}

// The container sits behind a shared pointer, so copying a value copies no tree.
JsonWriterValue::JsonWriterValue(OrderedJsonObject o) : m_v(std::make_shared<OrderedJsonObject>(std::move(o))) {}
JsonWriterValue::JsonWriterValue(Array a) : m_v(std::make_shared<Array>(std::move(a))) {}

JsonWriterValue::JsonWriterValue(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Bool: m_v = v.toBool(); break;
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // QJsonValue reports integers as Double too. Whole numbers below 2^53 become integers
        // again, so 5.0 is stored as 5; larger ones and fractions stay doubles.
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
    // Undefined ends up here with Null, so both are written as null.
    default: m_v = std::monostate{}; break;
    }
}

void JsonWriterValue::write(QByteArray& out, bool sortKeys) const
{
    if (std::holds_alternative<std::monostate>(m_v)) {
        out.append("null");
    } else if (const bool* b = std::get_if<bool>(&m_v)) {
        out.append(*b ? "true" : "false");
    } else if (const qint64* i = std::get_if<qint64>(&m_v)) {
        out.append(QByteArray::number(*i));
    } else if (const double* d = std::get_if<double>(&m_v)) {
        // The text before this number may already be in out when this throws, so a caller that
        // catches the error must discard what was appended.
        if (!std::isfinite(*d))
            throw EncodingError(QStringLiteral("A number that is not finite cannot be written as JSON."));
        // Whole doubles below 1e15 are written as plain integers. The others get 17 significant
        // digits, enough to read back the same double: 0.1 becomes 0.10000000000000001 and 2^64
        // becomes 1.8446744073709552e+19.
        if (std::floor(*d) == *d && std::fabs(*d) < 1e15)
            out.append(QByteArray::number(static_cast<qint64>(*d)));
        else
            out.append(QByteArray::number(*d, 'g', 17));
    } else if (const QString* s = std::get_if<QString>(&m_v)) {
        json::writeString(out, *s);
    } else if (const auto* o = std::get_if<std::shared_ptr<OrderedJsonObject>>(&m_v)) {
        using Entry = std::pair<QString, JsonWriterValue>;
        // Used by both orders below, so they differ only in the sequence of members. The flag is
        // passed on to nested values.
        const auto writeEntry = [&out, sortKeys](const Entry& entry, bool first) {
            if (!first)
                out.append(',');
            json::writeString(out, entry.first);
            out.append(':');
            entry.second.write(out, sortKeys);
        };
        out.append('{');
        // Pointers are sorted, not the entries, which leaves the object unchanged and copies no
        // values.
        if (sortKeys) {
            std::vector<const Entry*> entries;
            entries.reserve((*o)->entries().size());
            for (const Entry& entry : (*o)->entries())
                entries.push_back(&entry);
            std::stable_sort(entries.begin(), entries.end(),
                             [](const Entry* a, const Entry* b) { return a->first < b->first; });
            for (size_t i = 0; i < entries.size(); ++i)
                writeEntry(*entries[i], i == 0);
        } else {
            bool first = true;
            for (const Entry& entry : (*o)->entries()) {
                writeEntry(entry, first);
                first = false;
            }
        }
        out.append('}');
    } else if (const auto* a = std::get_if<std::shared_ptr<Array>>(&m_v)) {
        out.append('[');
        bool first = true;
        for (const auto& v : **a) {
            if (!first)
                out.append(',');
            first = false;
            v.write(out, sortKeys);
        }
        out.append(']');
    }
}

// The way back to Qt's types. Integers are handed over as doubles, which hold them exactly up to
// 2^53, and objects lose their insertion order because QJsonObject sorts its keys.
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

// Tells text that was cut off from text that is complete or wrong in another way. It only tracks
// strings and nesting and checks no grammar: {"a":[1 ends at depth 2 and gives true, {"a":1} gets
// back to 0 and gives false.
bool endsInsideDocument(QByteArrayView text)
{
    qsizetype at = 0;
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (at < text.size() && isSpace(text[at]))
        ++at;
    if (at == text.size())
        return true; // not one byte of the document came
    // A bare number or word has no closing mark that could be missing, so it is not reported as
    // cut.
    if (text[at] != '{' && text[at] != '[')
        return false;
    // Both kinds of bracket share one count, so a wrong partner still closes a level; telling that
    // is left to the parser.
    qsizetype depth = 0;
    bool inString = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (inString) {
            // If the backslash is the last byte, this steps past the end and the loop stops with
            // the string still open, which counts as cut.
            if (c == '\\')
                ++at; // the escaped character, whatever it is
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth == 0) {
                // Closed: only white space may follow, and then the document is whole, not cut.
                return false;
            }
        }
    }
    return depth > 0 || inString;
}

// QJsonDocument would silently write NaN or infinity as null, so both encode functions call this
// before writing. The path is built on the way down, in the same form as tapePath, so the error
// names the exact number, for example a[1].b.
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
        // Where char is signed, bytes of multi-byte characters are negative and would pass the
        // test for control characters below. As unsigned they are 0x80 or more and are copied
        // unchanged.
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

std::optional<QUuid> uuidFromUtf8(QByteArrayView s)
{
    // What uuid::parse takes, read straight from the bytes: exactly 8-4-4-4-12 hex digits.
    if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-')
        return std::nullopt;
    // Where each of the 16 bytes starts in the text.
    static constexpr std::array<quint8, 16> starts{0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
    uchar bytes[16];
    int all = 0; // negative once any character is not a hex digit (hexDigit gives -1)
#pragma GCC unroll 16
    for (size_t i = 0; i < 16; ++i) {
        // '7' and 'f' give 7 * 16 | 15 = 127. A -1 in either place keeps the sign bit set through
        // the multiplication and the OR, and all then stays negative to the end.
        const int byte = jsonEscapes::hexDigit(s[starts[i]]) * 16 | jsonEscapes::hexDigit(s[starts[i] + 1]);
        all |= byte;
        bytes[i] = uchar(byte);
    }
    // One test after the loop takes the place of a branch for each digit.
    if (all < 0)
        return std::nullopt;
    // The pairs were read in text order, which is the byte order of RFC 4122, so nothing has to be
    // swapped.
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char*>(bytes), 16));
}

} // namespace json

} // namespace tovan
