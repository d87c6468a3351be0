#include "sources/model/YouTubeTranscript.h"

#include "foundation/TextFolding.h"
#include "sources/model/YouTubeHosts.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrlQuery>

#include <cmath>
#include <limits>

namespace tovan {

namespace youtubetranscript_detail {

// `\s` follows Unicode (a no-break space between bullet and time still counts as a blank). The text
// group is written `(\S(?:.*\S)?)\s*$`: it captures exactly what the lazy `(.+?)\s*$` would (from
// the first non-blank to the last), but without trying the tail at every character, which made the
// expression half of a long transcript's build. A text of blanks only, which the lazy form would
// capture and cleanup would empty, is no match here: skipped either way.
const QRegularExpression& captionLineExpression()
{
    static const QRegularExpression expression(
        QStringLiteral("^\\s*[-\u2022]\\s+\\[([0-9:]+)\\]\\(([^)]+)\\)\\s*[\u2013\u2014-]\\s*([0-9:]+)\\s+(\\S(?:.*\\S)?)\\s*$"),
        QRegularExpression::UseUnicodePropertiesOption);
    return expression;
}

// A caption line starts, after blanks, with a bullet and a blank; most other lines end here without
// running the expression.
bool mayBeCaptionLine(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && line[i].isSpace())
        ++i;
    return i + 1 < line.size() && (line[i] == u'-' || line[i] == u'\u2022') && line[i + 1].isSpace();
}

struct Entity {
    QLatin1String text;
    char16_t character;
};

// One pass over `s` that replaces each of the entities by its character (QString::replace builds
// a matcher per call, which cost more than the rest of a caption's cleanup).
QString decodeEntities(const QString& s, std::initializer_list<Entity> entities)
{
    QString out;
    out.reserve(s.size());
    qsizetype i = 0;
    const qsizetype size = s.size();
    while (i < size) {
        const QChar c = s.at(i);
        if (c == u'&') {
            bool replaced = false;
            for (const Entity& e : entities) {
                if (QStringView(s).mid(i).startsWith(e.text)) {
                    out += QChar(e.character);
                    i += e.text.size();
                    replaced = true;
                    break;
                }
            }
            if (replaced)
                continue;
        }
        out += c;
        ++i;
    }
    return out;
}

inline bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    if (u > u'\r' && u != 0x0085 && u != 0x2028 && u != 0x2029)
        return false;
    return u == u'\n' || u == u'\r' || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

// Length in user-perceived characters; plain ASCII text (the usual caption) is counted directly.
qsizetype perceivedLength(const QString& s)
{
    for (const QChar c : s)
        if (c.unicode() >= 0x7F || c.unicode() < 0x20)
            return text::graphemeCount(s);
    return s.size();
}

// The window key of a start time. A start so large that start ÷ window leaves the 64-bit range
// (only absurd timestamps reach it) takes the last key, so its caption stays in the last segment.
qint64 windowKey(double start, double window)
{
    const double key = std::floor(start / window);
    if (!(key < 9.2e18))
        return std::numeric_limits<qint64>::max();
    return key < 0 ? 0 : qint64(key);
}

} // namespace youtubetranscript_detail

using namespace youtubetranscript_detail;

QString YouTubeTranscript::Paragraph::text() const
{
    QString joined;
    for (const Caption& caption : captions) {
        if (!joined.isEmpty())
            joined += u' ';
        joined += caption.text;
    }
    return joined;
}

YouTubeTranscript::YouTubeTranscript(const SourceReaderContent& content, double windowSeconds)
{
    const QRegularExpression& expression = captionLineExpression();
    qsizetype lines = 0;
    for (const SourceReaderSection& section : content.sections)
        lines += section.text.count(u'\n') + 1;
    m_captions.reserve(lines);
    for (const SourceReaderSection& section : content.sections) {
        const QString& text = section.text;
        qsizetype lineStart = 0;
        const qsizetype size = text.size();
        while (lineStart <= size) {
            qsizetype lineEnd = lineStart;
            while (lineEnd < size && !isLineBreak(text.at(lineEnd)))
                ++lineEnd;
            const QStringView line = QStringView(text).mid(lineStart, lineEnd - lineStart);
            if (!line.isEmpty() && mayBeCaptionLine(line)) {
                const QRegularExpressionMatch match = expression.match(line);
                if (match.hasMatch()) {
                    const std::optional<double> start = secondsOf(match.capturedView(1));
                    const std::optional<double> end = secondsOf(match.capturedView(3));
                    if (start && end) {
                        QString cleaned = cleanCaptionText(match.captured(4));
                        if (!cleaned.isEmpty()) {
                            Caption caption;
                            caption.id = m_captions.size();
                            caption.start = *start;
                            caption.end = std::max(*start, *end);
                            caption.text = std::move(cleaned);
                            caption.sectionLabel = section.label;
                            caption.startOffset = lineStart + match.capturedStart(4);
                            caption.endOffset = caption.startOffset + match.capturedLength(4);
                            m_captions.append(std::move(caption));
                        }
                    }
                }
            }
            if (lineEnd >= size)
                break;
            // CR LF ends one line.
            lineStart = lineEnd + 1;
            if (text.at(lineEnd) == u'\r' && lineStart < size && text.at(lineStart) == u'\n')
                ++lineStart;
        }
    }
    m_videoID = videoIdentifier(content);

    const double window = (std::isnan(windowSeconds) || windowSeconds < 60) ? 60 : windowSeconds;
    QHash<qint64, qsizetype> segmentOfKey;
    for (const Caption& caption : std::as_const(m_captions)) {
        const qint64 key = windowKey(caption.start, window);
        auto found = segmentOfKey.constFind(key);
        if (found == segmentOfKey.constEnd()) {
            found = segmentOfKey.insert(key, m_segments.size());
            m_segments.append(Segment{qint64(m_segments.size()) + 1, {}});
        }
        m_segments[*found].captions.append(caption);
    }
}

QList<YouTubeTranscript::Paragraph> YouTubeTranscript::paragraphs(const QList<Caption>& captions)
{
    QList<Paragraph> result;
    QList<Caption> group;
    qsizetype groupLength = 0; // sum of (length + 1) over the group
    const auto close = [&] {
        if (group.isEmpty())
            return;
        result.append(Paragraph{group.first().id, group});
        group.clear();
        groupLength = 0;
    };
    for (const Caption& caption : captions) {
        const qsizetype length = perceivedLength(caption.text);
        if (!group.isEmpty()) {
            if (caption.start - group.first().start >= 23.0 || caption.start - group.last().end > 7.0
                || groupLength + length >= 341)
                close();
        }
        group.append(caption);
        groupLength += length + 1;
    }
    close();
    return result;
}

QList<YouTubeTranscript::Paragraph> YouTubeTranscript::allParagraphs() const
{
    QList<Paragraph> all;
    for (const Segment& segment : m_segments)
        all += paragraphs(segment.captions);
    return all;
}

std::optional<qint64> YouTubeTranscript::segmentID(qint64 containingCaption) const
{
    for (const Segment& segment : m_segments)
        for (const Caption& caption : segment.captions)
            if (caption.id == containingCaption)
                return segment.id;
    return std::nullopt;
}

std::optional<YouTubeTranscript::Paragraph> YouTubeTranscript::paragraph(qint64 containingCaption) const
{
    for (const Segment& segment : m_segments) {
        bool holds = false;
        for (const Caption& caption : segment.captions)
            holds = holds || caption.id == containingCaption;
        if (!holds)
            continue;
        for (const Paragraph& p : paragraphs(segment.captions))
            for (const Caption& caption : p.captions)
                if (caption.id == containingCaption)
                    return p;
    }
    return std::nullopt;
}

bool YouTubeTranscript::isVideoIdentifier(const QString& candidate)
{
    if (candidate.size() != 11)
        return false;
    for (const QChar c : candidate) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_'
                        || u == u'-';
        if (!ok)
            return false;
    }
    return true;
}

std::optional<QString> YouTubeTranscript::videoIdentifier(const QUrl& url)
{
    QString host = url.host().toLower();
    host.remove(QStringLiteral("www."));
    const QStringList components = url.path().split(u'/', Qt::SkipEmptyParts);
    std::optional<QString> candidate;
    if (host == QLatin1String(youTubeHosts::shortLinkHost)) {
        if (!components.isEmpty())
            candidate = components.first();
    } else if (host == QLatin1String(youTubeHosts::mainHost) || host == QLatin1String(youTubeHosts::mobileHost)
               || host == QLatin1String(youTubeHosts::musicHost)) {
        if (url.path() == QLatin1String("/watch")) {
            const QUrlQuery query(url);
            for (const auto& item : query.queryItems(QUrl::FullyDecoded)) {
                if (item.first == QLatin1String("v")) {
                    candidate = item.second;
                    break;
                }
            }
        } else if (components.size() >= 2
                   && (components[0] == QLatin1String("embed") || components[0] == QLatin1String("shorts")
                       || components[0] == QLatin1String("live"))) {
            candidate = components[1];
        }
    }
    if (candidate && isVideoIdentifier(*candidate))
        return candidate;
    return std::nullopt;
}

std::optional<QString> YouTubeTranscript::videoIdentifier(const SourceReaderContent& content)
{
    if (content.originalURL)
        if (auto id = videoIdentifier(*content.originalURL))
            return id;
    QString path = content.storagePath;
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const QString last = path.mid(path.lastIndexOf(u'/') + 1);
    static const QRegularExpression stored(QStringLiteral("youtube-([A-Za-z0-9_-]{11})"));
    const QRegularExpressionMatch match = stored.match(last);
    if (match.hasMatch())
        return match.captured(1);
    return std::nullopt;
}

std::optional<double> YouTubeTranscript::seconds(const QString& timestamp)
{
    return secondsOf(timestamp);
}

std::optional<double> YouTubeTranscript::secondsOf(QStringView timestamp)
{
    // Pieces between colons, empty ones dropped; a caption line's pieces are digits only, read here
    // directly (QString::toDouble costs more than the whole line's expression).
    double pieces[3] = {0, 0, 0};
    int count = 0;
    qsizetype i = 0;
    const qsizetype size = timestamp.size();
    while (i < size) {
        if (timestamp.at(i) == u':') {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < size && timestamp.at(end) != u':')
            ++end;
        if (count == 3)
            return std::nullopt;
        double number = 0;
        bool digits = true;
        for (qsizetype k = i; k < end && digits; ++k) {
            const char16_t u = timestamp.at(k).unicode();
            digits = u >= u'0' && u <= u'9';
            number = number * 10 + (u - u'0');
        }
        if (!digits) {
            bool ok = false;
            number = timestamp.mid(i, end - i).toDouble(&ok);
            if (!ok)
                return std::nullopt;
        }
        if (!std::isfinite(number))
            return std::nullopt;
        pieces[count++] = number;
        i = end;
    }
    if (count != 2 && count != 3)
        return std::nullopt;
    double value = 0;
    for (int k = 0; k < count; ++k)
        value = value * 60 + pieces[k];
    // Hundreds of digits overflow; such a time is no time.
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

QString YouTubeTranscript::cleanCaptionText(const QString& text)
{
    QString s = text;
    if (s.contains(u'&')) {
        // "&amp;" first, so "&amp;lt;" ends as "<"; then the other four on what that left.
        s = decodeEntities(s, {{QLatin1String("&amp;"), u'&'}});
        if (s.contains(u'&'))
            s = decodeEntities(s, {{QLatin1String("&quot;"), u'"'},
                                   {QLatin1String("&#39;"), u'\''},
                                   {QLatin1String("&lt;"), u'<'},
                                   {QLatin1String("&gt;"), u'>'}});
    }
    // Runs of white space (as "\s" reads it with Unicode properties) become one space, and the ends
    // are trimmed: one pass instead of an expression per caption.
    QString out(s.size(), Qt::Uninitialized);
    QChar* write = out.data();
    QChar* const begin = write;
    bool pendingSpace = false;
    for (const QChar c : std::as_const(s)) {
        if (c.isSpace()) {
            pendingSpace = true;
            continue;
        }
        if (pendingSpace && write != begin)
            *write++ = u' ';
        pendingSpace = false;
        *write++ = c;
    }
    out.truncate(write - begin);
    return out;
}

} // namespace tovan
