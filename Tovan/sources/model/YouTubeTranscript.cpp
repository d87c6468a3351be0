#include "sources/model/YouTubeTranscript.h"

#include "foundation/TextFolding.h"
#include "sources/model/YouTubeHosts.h"

#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tovan {

namespace youtubetranscript_detail {

// "\s" as the caption-line expression reads it with Unicode properties: the separators, tab to
// carriage return, next line, and the Mongolian vowel separator.
inline bool isBlank(QChar c) { return c.isSpace() || c.unicode() == 0x180E; }
inline bool isTimeUnit(QChar c) { return (c >= u'0' && c <= u'9') || c == u':'; }

} // namespace youtubetranscript_detail

using namespace youtubetranscript_detail;

// The caption-line expression, "^\s*[-•]\s+\[([0-9:]+)\]\(([^)]+)\)\s*[–—-]\s*([0-9:]+)\s+(.+?)\s*$",
// read by hand: every part of it can match in one way only (each run stops at the first unit it
// cannot take, and what follows cannot take that unit either), so one pass decides. The text group
// runs from the first non-blank after the end time to the last non-blank of the line; a text of
// blanks only is no match. The expression engine cost more than the rest of a long transcript's
// build together.
std::optional<YouTubeTranscript::CaptionLine> YouTubeTranscript::matchCaptionLine(QStringView line)
{
    const qsizetype n = line.size();
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < n && isBlank(line[i]))
            ++i;
    };
    const auto take = [&](auto accepts) {
        const qsizetype from = i;
        while (i < n && accepts(line[i]))
            ++i;
        return line.mid(from, i - from);
    };
    skipBlanks();
    if (i >= n || (line[i] != u'-' && line[i] != u'\u2022'))
        return std::nullopt;
    ++i;
    if (i >= n || !isBlank(line[i]))
        return std::nullopt;
    skipBlanks();
    if (i >= n || line[i] != u'[')
        return std::nullopt;
    ++i;
    CaptionLine found;
    found.start = take(isTimeUnit);
    if (found.start.isEmpty() || i >= n || line[i] != u']')
        return std::nullopt;
    ++i;
    if (i >= n || line[i] != u'(')
        return std::nullopt;
    ++i;
    if (take([](QChar c) { return c != u')'; }).isEmpty() || i >= n)
        return std::nullopt;
    ++i; // past ")"
    skipBlanks();
    if (i >= n || (line[i] != u'\u2013' && line[i] != u'\u2014' && line[i] != u'-'))
        return std::nullopt;
    ++i;
    skipBlanks();
    found.end = take(isTimeUnit);
    if (found.end.isEmpty() || i >= n || !isBlank(line[i]))
        return std::nullopt;
    skipBlanks();
    qsizetype last = n;
    while (last > i && isBlank(line[last - 1]))
        --last;
    if (last <= i)
        return std::nullopt;
    found.textStart = i;
    found.textLength = last - i;
    return found;
}

namespace youtubetranscript_detail {

// A caption line starts, after blanks, with a bullet and a blank; most other lines end here.
bool mayBeCaptionLine(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    return i + 1 < line.size() && (line[i] == u'-' || line[i] == u'\u2022') && isBlank(line[i + 1]);
}

inline bool isLineBreakUnit(QChar c)
{
    const char16_t u = c.unicode();
    if (u > u'\r' && u != 0x0085 && u != 0x2028 && u != 0x2029)
        return false;
    return u == u'\n' || u == u'\r' || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

// The entity at `at` of `s` among the four read after "&amp;", by the length of its name after
// the "&"; 0 when none stands there.
qsizetype secondEntityAt(QStringView s, qsizetype at, char16_t* character)
{
    static constexpr std::pair<QLatin1StringView, char16_t> names[] = {
        {QLatin1StringView("quot;"), u'"'}, {QLatin1StringView("#39;"), u'\''},
        {QLatin1StringView("lt;"), u'<'}, {QLatin1StringView("gt;"), u'>'}};
    const QStringView rest = s.mid(at);
    for (const auto& [name, decoded] : names) {
        if (rest.startsWith(name)) {
            *character = decoded;
            return name.size();
        }
    }
    return 0;
}

// Every caption line of `content` whose times read, in order: its section, the line's offset in the
// section's text, its start and end, the raw caption text and where it starts in the line.
template <typename Take> void forEachCaptionLine(const SourceReaderContent& content, Take&& take)
{
    for (const SourceReaderSection& section : content.sections) {
        const QString& text = section.text;
        qsizetype lineStart = 0;
        const qsizetype size = text.size();
        while (lineStart <= size) {
            qsizetype lineEnd = lineStart;
            while (lineEnd < size && !isLineBreakUnit(text.at(lineEnd)))
                ++lineEnd;
            const QStringView line = QStringView(text).mid(lineStart, lineEnd - lineStart);
            if (!line.isEmpty() && mayBeCaptionLine(line)) {
                if (const auto match = YouTubeTranscript::matchCaptionLine(line)) {
                    const std::optional<double> start = YouTubeTranscript::seconds(match->start);
                    const std::optional<double> end = YouTubeTranscript::seconds(match->end);
                    if (start && end)
                        take(section, lineStart, *start, *end, line.mid(match->textStart, match->textLength),
                             match->textStart);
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
    qsizetype lines = 0;
    for (const SourceReaderSection& section : content.sections)
        lines += section.text.count(u'\n') + 1;
    m_captions.reserve(lines);
    forEachCaptionLine(content, [this](const SourceReaderSection& section, qsizetype lineStart, double start,
                                       double end, QStringView raw, qsizetype rawStart) {
        QString cleaned = cleanCaptionText(raw);
        if (cleaned.isEmpty())
            return;
        Caption caption;
        caption.id = m_captions.size();
        caption.start = start;
        caption.end = std::max(start, end);
        caption.text = std::move(cleaned);
        caption.sectionLabel = section.label;
        caption.startOffset = lineStart + rawStart;
        caption.endOffset = caption.startOffset + raw.size();
        m_captions.append(std::move(caption));
    });
    m_videoID = videoIdentifier(content);

    const double window = effectiveWindow(windowSeconds);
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

qsizetype YouTubeTranscript::segmentCount(const SourceReaderContent& content, double windowSeconds)
{
    const double window = effectiveWindow(windowSeconds);
    QSet<qint64> keys;
    forEachCaptionLine(content, [&](const SourceReaderSection&, qsizetype, double start, double, QStringView raw,
                                     qsizetype) {
        // A caption whose text cleans to nothing is no caption (entities never decode to blanks).
        if (std::any_of(raw.begin(), raw.end(), [](QChar c) { return !c.isSpace(); }))
            keys.insert(windowKey(start, window));
    });
    return keys.size();
}

double YouTubeTranscript::effectiveWindow(double windowSeconds)
{
    return (std::isnan(windowSeconds) || windowSeconds < 60) ? 60 : windowSeconds;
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

std::optional<double> YouTubeTranscript::seconds(QStringView timestamp)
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

QString YouTubeTranscript::cleanCaptionText(QStringView text)
{
    // One pass: "&amp;" becomes "&" first, and the other four entities are read on what that
    // leaves, so "&amp;lt;" ends as "<" (only the "&" can come from a decoded entity; the name after
    // it is the text's own). Runs of white space (as "\s" reads it with Unicode properties) become
    // one space and the ends are trimmed; no entity decodes to white space.
    QString out(text.size(), Qt::Uninitialized);
    QChar* write = out.data();
    QChar* const begin = write;
    bool pendingSpace = false;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        QChar c = text.at(i);
        if (c.isSpace()) {
            pendingSpace = true;
            ++i;
            continue;
        }
        qsizetype next = i + 1;
        if (c == u'&') {
            if (text.mid(i + 1).startsWith(QLatin1StringView("amp;")))
                next = i + 5;
            char16_t decoded = 0;
            if (const qsizetype name = secondEntityAt(text, next, &decoded); name > 0) {
                c = QChar(decoded);
                next += name;
            }
        }
        if (pendingSpace && write != begin)
            *write++ = u' ';
        pendingSpace = false;
        *write++ = c;
        i = next;
    }
    out.truncate(write - begin);
    return out;
}

} // namespace tovan
