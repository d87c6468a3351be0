/*
 * Computes what the video reader shows from the transcript, the playback time and the space
 * available. A playback time leads through activeCaptionID to a caption, and followPlayback turns
 * that caption into a segment to select, while currentParagraphID finds the paragraph from the
 * time directly. Search goes through effectiveQuery, so marking and jumping ignore the same
 * too-short queries. The functions keep no state of their own, and most answer "nothing to show or
 * change" with an empty optional.
 */
#include "sources/model/YouTubeSourceReaderRules.h"

#include "foundation/TextFolding.h"
#include "platform/desktop/ExternalLinks.h"
#include "sources/model/YouTubeHosts.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace tovan::youTubeSourceReader {

namespace youtubereaderrules_detail {

// Whole seconds of a time, 0 when negative; none when it is not finite or leaves 64 bits.
std::optional<qint64> wholeSeconds(double seconds)
{
    if (std::isnan(seconds))
        return std::nullopt;
    // Negative infinity also ends here as 0; NaN had to be caught above because it fails every
    // comparison.
    if (seconds <= 0)
        return 0;
    // The bound lies just under the largest qint64 (about 9.22e18), as converting a larger double
    // would be undefined.
    if (!(seconds < 9.2e18))
        return std::nullopt;
    return qint64(std::trunc(seconds));
}

} // namespace youtubereaderrules_detail

using namespace youtubereaderrules_detail;

PlayerHeightRange playerHeightRange(double width, double height)
{
    const double usable = width - 36;
    PlayerHeightRange range;
    // A width of 800 leaves 764, capped at 680, so widest is 382.5. Below 300 usable the height
    // stays at 168.75, that of a frame 300 wide.
    range.widest = usable >= 300 ? std::min(usable, 680.0) * 9 / 16 : 168.75;
    range.least = std::min(range.widest, 200.0);
    // Keeps least <= greatest <= widest. With widest 382.5, a height of 700 gives 382.5, while 450
    // would leave only 150 and is raised to 200.
    range.greatest = std::max(range.least, std::min(height - 300, range.widest));
    return range;
}

QSizeF playerSize(std::optional<double> preferredHeight, double width, double height)
{
    const PlayerHeightRange range = playerHeightRange(width, height);
    // Without a preference the player takes 43% of the height: 800 by 700 gives 301, about 535
    // wide. A preferred height is not trusted as it is but goes through the same clamp.
    const double wanted = preferredHeight ? *preferredHeight : std::min(std::max(0.43 * height, 200.0), range.widest);
    const double h = range.clamp(wanted);
    return QSizeF(h * 16 / 9, h);
}

std::optional<qint64> activeCaptionID(const YouTubeTranscript& transcript, double time)
{
    const auto& captions = transcript.captions();
    // Runs backwards in content order, and the first caption already started decides alone; once
    // it has expired, no earlier one is tried. A caption from 10 to 11 lasts until 12.5, one from
    // 10 to 10.2 until 12.
    for (auto it = captions.crbegin(); it != captions.crend(); ++it) {
        if (it->start <= time) {
            if (time <= std::max(it->end + 1.5, it->start + 2.0))
                return it->id;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<qint64> clampSelectedSegment(qint64 segmentCount, qint64 selected)
{
    if (segmentCount < 1)
        return std::nullopt;
    // Segment ids run from 1 without gaps, so the count is also the last id: of 4 segments, 0
    // gives 1 and 9 gives 4.
    return std::min(segmentCount, std::max<qint64>(selected, 1));
}

std::optional<qint64> followPlayback(const YouTubeTranscript& transcript, bool followsPlayback,
                                     std::optional<qint64> activeCaption, qint64 selectedSegment)
{
    if (!followsPlayback || !activeCaption)
        return std::nullopt;
    const std::optional<qint64> segment = transcript.segmentID(*activeCaption);
    // A segment already selected gives none, as does a caption that no segment holds.
    if (segment && *segment != selectedSegment)
        return segment;
    return std::nullopt;
}

std::optional<qint64> currentParagraphID(const QList<YouTubeTranscript::Caption>& captions,
                                         const QList<YouTubeTranscript::Paragraph>& allParagraphs, double time)
{
    // Without captions the limit is 2 seconds. Up to the limit a paragraph stays current through
    // pauses, unlike a caption, which expires.
    const double limit = (captions.isEmpty() ? 0.0 : captions.last().end) + 2.0;
    if (time > limit)
        return std::nullopt;
    for (auto it = allParagraphs.crbegin(); it != allParagraphs.crend(); ++it)
        if (it->start() <= time)
            return it->id;
    return std::nullopt;
}

QString formatDuration(double seconds)
{
    const std::optional<qint64> t = wholeSeconds(seconds);
    if (!t)
        return QString::fromLatin1(unknownTime);
    // Fractions were cut, not rounded: 754.9 gives "12:34". From 3600 on, minutes wrap at 60, so
    // 3723 gives "1:02:03".
    if (*t >= 3600)
        return QString::asprintf("%lld:%02lld:%02lld", *t / 3600, (*t / 60) % 60, *t % 60);
    return QString::asprintf("%lld:%02lld", *t / 60, *t % 60);
}

QString formatTranscriptTime(double seconds)
{
    const std::optional<qint64> s = wholeSeconds(seconds);
    if (!s)
        return QString::fromLatin1(unknownTime);
    if (*s >= 3600)
        return QString::asprintf("%02lld:%02lld:%02lld", *s / 3600, (*s / 60) % 60, *s % 60);
    return QString::asprintf("%02lld:%02lld", *s / 60, *s % 60);
}

std::optional<QString> effectiveQuery(const QString& query)
{
    const QString q = text::trimmed(query);
    // Counts perceived characters, so a single emoji made of several UTF-16 units is still too
    // short.
    if (text::graphemeCount(q) < 2)
        return std::nullopt;
    return q;
}

QList<std::pair<qsizetype, qsizetype>> matchRanges(const QString& text, const QString& query)
{
    QList<std::pair<qsizetype, qsizetype>> ranges;
    const std::optional<QString> q = effectiveQuery(query);
    if (!q)
        return ranges;
    qsizetype from = 0;
    while (from < text.size()) {
        const qsizetype at = text.indexOf(*q, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        ranges.append({at, q->size()});
        // Steps past the whole match, so "aa" in "aaaaa" gives (0, 2) and (2, 2). The query is
        // never empty here, which guarantees that the loop advances. Positions and lengths are in
        // UTF-16 units.
        from = at + q->size();
    }
    return ranges;
}

bool localizedContains(const QString& haystack, const QString& needle)
{
    // Lower-casing can change a text's length, so this answers only yes or no; matchRanges
    // searches the unchanged text because it needs offsets.
    const QLocale locale;
    return locale.toLower(haystack).contains(locale.toLower(needle));
}

std::optional<qint64> firstMatchingCaption(const YouTubeTranscript& transcript, const QString& query)
{
    const std::optional<QString> q = effectiveQuery(query);
    if (!q)
        return std::nullopt;
    const QLocale locale;
    const QString lowered = locale.toLower(*q);
    for (const auto& caption : transcript.captions())
        if (locale.toLower(caption.text).contains(lowered))
            return caption.id;
    return std::nullopt;
}

bool paragraphIsAnnotated(const YouTubeTranscript::Paragraph& paragraph, const QList<SourceAnnotation>& annotations)
{
    std::optional<QString> joined;
    for (const SourceAnnotation& a : annotations) {
        const std::optional<double> timestamp = a.locator ? a.locator->timestamp : std::nullopt;
        for (const auto& c : paragraph.captions) {
            // A highlight without a locator or timestamp can match by text only. A distance of 0.5
            // s counts, exactly 0.75 s does not.
            if (timestamp && std::abs(*timestamp - c.start) < 0.75)
                return true;
            // The highlight must hold the caption's whole text; one covering only part of a
            // caption does not match this way.
            if (localizedContains(a.selectedText, c.text))
                return true;
        }
        // Joined at most once, when first needed, and reused for the remaining annotations.
        if (!joined)
            joined = paragraph.text();
        if (localizedContains(a.selectedText, *joined))
            return true;
    }
    return false;
}

std::optional<SourceReaderSelection> transcriptSelection(const QList<YouTubeTranscript::Caption>& captions)
{
    if (captions.isEmpty())
        return std::nullopt;
    QString joined;
    for (const auto& c : captions) {
        if (!joined.isEmpty())
            joined += u' ';
        joined += c.text;
    }
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    // Blanks are collapsed before counting, so the minimum of 2 and the limit of 2000 apply to the
    // text as it will be stored.
    joined.replace(blanks, QStringLiteral(" "));
    joined = text::trimmed(joined);
    if (text::graphemeCount(joined) < 2)
        return std::nullopt;
    SourceReaderSelection selection;
    selection.pageNumber = 1;
    selection.text = text::graphemePrefix(joined, 2000);
    const QString label = text::trimmed(captions.first().sectionLabel);
    if (!label.isEmpty())
        selection.sectionLabel = label;
    selection.timestamp = captions.first().start;
    // The offsets refer to the raw section text, not to selection.text: they still span through
    // the last caption when the text was cut at 2000 characters.
    selection.startOffset = captions.first().startOffset;
    selection.endOffset = captions.last().endOffset;
    return selection;
}

std::optional<QUrl> watchPageURL(const SourceReaderContent& content, const YouTubeTranscript& transcript)
{
    if (content.originalURL && externalLinks::isOpenable(*content.originalURL))
        return content.originalURL;
    // youTubeHosts::watchPageURL leaves checking to its caller; the transcript only keeps
    // identifiers that matched the eleven-character form.
    if (transcript.videoID())
        return youTubeHosts::watchPageURL(*transcript.videoID());
    return std::nullopt;
}

} // namespace tovan::youTubeSourceReader
