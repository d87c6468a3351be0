#pragma once

#include "contracts/sources/SourceAnnotation.h"
#include "sources/model/SourceReaderSelection.h"
#include "sources/model/YouTubeTranscript.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

// The video reader's rules without widgets: the player's size, which caption and paragraph are
// playing, which segment to show, the time texts, the marks and the passage a paragraph becomes.
namespace tovan::youTubeSourceReader {

// The heights the player may take for an available width and height, and the clamp into them.
struct PlayerHeightRange {
    double least = 200;    // L
    double greatest = 200; // G
    double widest = 200;   // B: the height of the widest frame the width allows
    double clamp(double height) const { return std::min(std::max(height, least), greatest); }
};
PlayerHeightRange playerHeightRange(double width, double height);
// Always 16:9, at most 680 wide, leaving the transcript 300 where it can, never below 200 unless
// the width forces it.
QSizeF playerSize(std::optional<double> preferredHeight, double width, double height);
inline constexpr double compactWidth = 760;
inline bool isCompact(double width) { return width < compactWidth; }

// The caption playing at `time`: the last one started, for 1.5 s after its end and at least 2 s.
std::optional<qint64> activeCaptionID(const YouTubeTranscript& transcript, double time);
// The segment to show for `selected`; none while there are no segments (leave it).
std::optional<qint64> clampSelectedSegment(qint64 segmentCount, qint64 selected);
// The segment to select when the playing caption changes; none when nothing is to change.
std::optional<qint64> followPlayback(const YouTubeTranscript& transcript, bool followsPlayback,
                                     std::optional<qint64> activeCaption, qint64 selectedSegment);
// The paragraph playing: the last one started, until the next starts or 2 s after the last caption.
std::optional<qint64> currentParagraphID(const QList<YouTubeTranscript::Caption>& captions,
                                         const QList<YouTubeTranscript::Paragraph>& allParagraphs, double time);

// "12:34" or "1:02:03" (unpadded hours and minutes).
QString formatDuration(double seconds);
// "00:59", "12:34" or "01:00:00".
QString formatTranscriptTime(double seconds);
// What both show for a time that is not a finite number of whole seconds in 64 bits.
inline constexpr const char* unknownTime = "--:--";

// The query trimmed; none when it is under two characters.
std::optional<QString> effectiveQuery(const QString& query);
// The ranges of a paragraph's text to mark for the query: literal, case-insensitive, left to right,
// never overlapping.
QList<std::pair<qsizetype, qsizetype>> matchRanges(const QString& text, const QString& query);
// The first caption, in content order, whose text holds the query (in the current locale's case rules).
std::optional<qint64> firstMatchingCaption(const YouTubeTranscript& transcript, const QString& query);
bool localizedContains(const QString& haystack, const QString& needle);

// Whether any highlight marks the paragraph: by locator time (within 0.75 s, strictly) or by text.
bool paragraphIsAnnotated(const YouTubeTranscript::Paragraph& paragraph, const QList<SourceAnnotation>& annotations);
// The passage of a paragraph (page 1, at most 2000 characters, the first caption's time and the span
// of the captions' raw text); none when it has fewer than two characters.
std::optional<SourceReaderSelection> transcriptSelection(const QList<YouTubeTranscript::Caption>& captions);

// Where the open buttons go: the content's own link when it is http or https with a host, else the
// video's watch page, else none.
std::optional<QUrl> watchPageURL(const SourceReaderContent& content, const YouTubeTranscript& transcript);

} // namespace tovan::youTubeSourceReader
