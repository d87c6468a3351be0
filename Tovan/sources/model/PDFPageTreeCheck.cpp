#include "sources/model/PDFPageTreeCheck.h"

#include <QHash>
#include <QList>
#include <QSet>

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

// Where each object's body begins ("N G obj" followed by its body), the last definition winning
// as an incremental update's does.
QHash<qint64, qsizetype> objectBodies(QByteArrayView bytes)
{
    QHash<qint64, qsizetype> bodies;
    qsizetype at = 0;
    while ((at = bytes.indexOf(QByteArrayView("obj"), at)) >= 0) {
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
                bodies.insert(bytes.sliced(*numberAt, numberEnd - *numberAt).toLongLong(), end);
        }
        at = end;
    }
    return bodies;
}

// The body of an object, up to its end or its stream: a page tree node's dictionary.
QByteArrayView bodyAt(QByteArrayView bytes, qsizetype from)
{
    constexpr qsizetype most = 1 << 20;
    const QByteArrayView rest = bytes.sliced(from, std::min(most, bytes.size() - from));
    qsizetype end = rest.indexOf(QByteArrayView("endobj"));
    const qsizetype stream = rest.indexOf(QByteArrayView("stream"));
    if (stream >= 0 && (end < 0 || stream < end))
        end = stream;
    return end >= 0 ? rest.first(end) : rest;
}

// The object numbers of the references ("N G R") in `text`.
QList<qint64> references(QByteArrayView text)
{
    QList<qint64> found;
    QList<qint64> numbers; // the last two plain integers read
    qsizetype i = 0;
    while (i < text.size()) {
        const char c = text.at(i);
        if (isDigit(c)) {
            const qsizetype from = i;
            while (i < text.size() && isDigit(text.at(i)))
                ++i;
            numbers.append(text.sliced(from, std::min<qsizetype>(i - from, 12)).toLongLong());
            if (numbers.size() > 2)
                numbers.removeFirst();
            continue;
        }
        if (c == 'R' && numbers.size() == 2) {
            found.append(numbers.first());
            numbers.clear();
        } else if (!isSpace(c)) {
            numbers.clear();
        }
        ++i;
    }
    return found;
}

// The value of key `name` in a dictionary's text, up to the next key or its end.
std::optional<QByteArrayView> valueOf(QByteArrayView dictionary, QByteArrayView name)
{
    qsizetype at = 0;
    while ((at = dictionary.indexOf(name, at)) >= 0) {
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
    const QHash<qint64, qsizetype> bodies = objectBodies(bytes);
    const auto catalog = bodies.constFind(root.first());
    if (catalog == bodies.cend())
        return false;
    const std::optional<QByteArrayView> pagesValue = valueOf(bodyAt(bytes, *catalog), "/Pages");
    const QList<qint64> pages = pagesValue ? references(*pagesValue) : QList<qint64>();
    if (pages.isEmpty())
        return false;

    // Depth first with the path kept: a node met again on its own path is a loop. Shared nodes
    // off the path are walked once.
    struct Step {
        qint64 node;
        QList<qint64> kids;
        qsizetype next = 0;
    };
    const auto kidsOf = [&](qint64 node) {
        const auto body = bodies.constFind(node);
        if (body == bodies.cend())
            return QList<qint64>();
        const std::optional<QByteArrayView> kids = valueOf(bodyAt(bytes, *body), "/Kids");
        if (!kids || !kids->startsWith('['))
            return QList<qint64>(); // a leaf, or its kids elsewhere: not followed
        const qsizetype close = kids->indexOf(']');
        return references(close >= 0 ? kids->first(close) : *kids);
    };
    QSet<qint64> onPath{pages.first()};
    QSet<qint64> done;
    QList<Step> path{{pages.first(), kidsOf(pages.first())}};
    constexpr int mostNodes = 1 << 20;
    int walked = 0;
    while (!path.isEmpty()) {
        Step& step = path.last();
        if (step.next == step.kids.size()) {
            onPath.remove(step.node);
            done.insert(step.node);
            path.removeLast();
            continue;
        }
        const qint64 kid = step.kids.at(step.next++);
        if (onPath.contains(kid))
            return true;
        if (done.contains(kid))
            continue;
        if (++walked > mostNodes)
            return false;
        if (path.size() >= maximumPageTreeDepth)
            return true;
        onPath.insert(kid);
        path.append({kid, kidsOf(kid)});
    }
    return false;
}

} // namespace tovan::pdfworker
