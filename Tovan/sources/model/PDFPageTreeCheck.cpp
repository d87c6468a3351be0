#include "sources/model/PDFPageTreeCheck.h"

#include <QHash>
#include <QList>

#include <cstring>
#include <optional>

namespace tovan::pdfworker {

namespace {
namespace pagetree_detail {

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isDelimiter(char c)
{
    return isSpace(c) || c == '<' || c == '>' || c == '[' || c == ']' || c == '(' || c == ')' || c == '/' || c == '%'
           || c == '{' || c == '}';
}

// Where `needle` first occurs in `text` from `from` on, or -1. Looks for its last letter with
// memchr, which goes through the whole file several times faster than a general search: "j" of
// "obj" and "m" of "stream" are rare in a PDF's plain parts.
qsizetype find(QByteArrayView text, QByteArrayView needle, qsizetype from = 0)
{
    const qsizetype last = needle.size() - 1;
    const char* const begin = text.data();
    const char* at = begin + from + last;
    const char* const end = begin + text.size();
    while (at < end) {
        at = static_cast<const char*>(std::memchr(at, needle.back(), size_t(end - at)));
        if (!at)
            return -1;
        if (std::memcmp(at - last, needle.data(), size_t(last)) == 0)
            return at - last - begin;
        ++at;
    }
    return -1;
}

// The value of a run of digits, its first 12 kept (an object number never needs more).
qint64 numberOf(QByteArrayView digits)
{
    qint64 value = 0;
    for (qsizetype i = 0; i < std::min<qsizetype>(digits.size(), 12); ++i)
        value = value * 10 + (digits.at(i) - '0');
    return value;
}

// One object of the file: its body lies from just after its "obj" up to the next object's header,
// so looking for a body's end never reads past the object that follows; and where the walk of
// the page tree stands with it.
struct Node {
    qsizetype begin = 0;
    qsizetype end = 0;
    enum class Walk : quint8 { notYet, onPath, done } walk = Walk::notYet;
};

// Each object's body ("N G obj" followed by its body), the last definition winning as an
// incremental update's does. One pass over the file.
QHash<qint64, Node> objectBodies(QByteArrayView bytes)
{
    struct Header {
        qint64 number;
        qsizetype at;   // where "N G obj" starts
        qsizetype body; // just after it
    };
    QList<Header> headers;
    qsizetype at = 0;
    while ((at = find(bytes, "obj", at)) >= 0) {
        const qsizetype end = at + 3;
        if (end < bytes.size() && !isDelimiter(bytes.at(end))) {
            at = end;
            continue;
        }
        // Back over: spaces, the generation, spaces, the number.
        qsizetype i = at - 1;
        const auto skipSpaces = [&] {
            const qsizetype from = i;
            while (i >= 0 && isSpace(bytes.at(i)))
                --i;
            return i < from;
        };
        const auto skipDigits = [&] {
            const qsizetype from = i;
            while (i >= 0 && isDigit(bytes.at(i)) && from - i < 12)
                --i;
            return i < from ? std::optional<qsizetype>(i + 1) : std::nullopt;
        };
        std::optional<qsizetype> numberAt;
        if (skipSpaces() && skipDigits() && skipSpaces()) {
            const qsizetype numberEnd = i + 1;
            numberAt = skipDigits();
            if (numberAt && (i < 0 || isDelimiter(bytes.at(i))))
                headers.append({numberOf(bytes.sliced(*numberAt, numberEnd - *numberAt)), *numberAt, end});
        }
        at = end;
    }
    QHash<qint64, Node> bodies;
    bodies.reserve(headers.size());
    for (qsizetype h = 0; h < headers.size(); ++h) {
        const qsizetype next = h + 1 < headers.size() ? headers.at(h + 1).at : bytes.size();
        bodies.insert(headers.at(h).number, {headers.at(h).body, std::max(headers.at(h).body, next)});
    }
    return bodies;
}

// The body of an object, up to its end or its stream: a page tree node's dictionary.
QByteArrayView bodyAt(QByteArrayView bytes, const Node& node)
{
    constexpr qsizetype most = 1 << 20;
    const QByteArrayView rest = bytes.sliced(node.begin, std::min(most, node.end - node.begin));
    qsizetype end = find(rest, "endobj");
    const qsizetype stream = find(rest, "stream");
    if (stream >= 0 && (end < 0 || stream < end))
        end = stream;
    return end >= 0 ? rest.first(end) : rest;
}

// The object numbers of the references ("N G R") in `text`.
QList<qint64> references(QByteArrayView text)
{
    QList<qint64> found;
    qint64 numbers[2] = {0, 0}; // the last two plain integers read
    int read = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const char c = text.at(i);
        if (isDigit(c)) {
            const qsizetype from = i;
            while (i < text.size() && isDigit(text.at(i)))
                ++i;
            numbers[0] = numbers[1];
            numbers[1] = numberOf(text.sliced(from, i - from));
            read = std::min(read + 1, 2);
            continue;
        }
        if (c == 'R' && read == 2) {
            found.append(numbers[0]);
            read = 0;
        } else if (!isSpace(c)) {
            read = 0;
        }
        ++i;
    }
    return found;
}

// The value of key `name` in a dictionary's text, up to the next key or its end.
std::optional<QByteArrayView> valueOf(QByteArrayView dictionary, QByteArrayView name)
{
    qsizetype at = 0;
    while ((at = find(dictionary, name, at)) >= 0) {
        const qsizetype end = at + name.size();
        if (end >= dictionary.size() || isDelimiter(dictionary.at(end))) {
            QByteArrayView rest = dictionary.sliced(end);
            if (const qsizetype next = rest.indexOf('/'); next >= 0 && !rest.trimmed().startsWith('['))
                rest = rest.first(next);
            return rest.trimmed();
        }
        at = end;
    }
    return std::nullopt;
}

} // namespace pagetree_detail
} // namespace

using namespace pagetree_detail;

bool pageTreeIsUnreadable(QByteArrayView bytes)
{
    const qsizetype rootAt = bytes.lastIndexOf(QByteArrayView("/Root"));
    if (rootAt < 0)
        return false;
    const QList<qint64> root = references(bytes.sliced(rootAt + 5, std::min<qsizetype>(40, bytes.size() - rootAt - 5)));
    if (root.isEmpty())
        return false;
    QHash<qint64, Node> bodies = objectBodies(bytes);
    const auto catalog = bodies.constFind(root.first());
    if (catalog == bodies.cend())
        return false;
    const std::optional<QByteArrayView> pagesValue = valueOf(bodyAt(bytes, *catalog), "/Pages");
    const QList<qint64> pages = pagesValue ? references(*pagesValue) : QList<qint64>();
    if (pages.isEmpty())
        return false;

    // Depth first with the path kept: a node met again on its own path is a loop. Shared nodes
    // off the path are walked once. A kid that is no object of the file has nothing below it.
    struct Step {
        Node* node; // null for a kid that is no object
        QList<qint64> kids;
        qsizetype next = 0;
    };
    const auto stepInto = [&](qint64 number) {
        const auto found = bodies.find(number);
        if (found == bodies.end())
            return Step{nullptr, {}};
        Node* node = &*found;
        node->walk = Node::Walk::onPath;
        const std::optional<QByteArrayView> kids = valueOf(bodyAt(bytes, *node), "/Kids");
        if (!kids || !kids->startsWith('['))
            return Step{node, {}}; // a leaf, or its kids elsewhere: not followed
        const qsizetype close = kids->indexOf(']');
        return Step{node, references(close >= 0 ? kids->first(close) : *kids)};
    };
    QList<Step> path{stepInto(pages.first())};
    constexpr int mostNodes = 1 << 20;
    int walked = 0;
    while (!path.isEmpty()) {
        Step& step = path.last();
        if (step.next == step.kids.size()) {
            if (step.node)
                step.node->walk = Node::Walk::done;
            path.removeLast();
            continue;
        }
        const qint64 kid = step.kids.at(step.next++);
        const auto found = bodies.constFind(kid);
        if (found != bodies.cend() && found->walk == Node::Walk::onPath)
            return true;
        if (found != bodies.cend() && found->walk == Node::Walk::done)
            continue;
        if (++walked > mostNodes)
            return false;
        if (path.size() >= maximumPageTreeDepth)
            return true;
        path.append(stepInto(kid));
    }
    return false;
}

} // namespace tovan::pdfworker
