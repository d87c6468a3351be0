#pragma once

#include "contracts/sources/SourceReaderContent.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace tovan {

// The timed transcript of a video source, read from its caption lines
// ("- [0:05](link) – 0:09 text", one per line): the captions, their fixed time windows (segments)
// in first-met order, reading paragraphs, and the video's 11-character identifier. A pure value;
// malformed lines are skipped, nothing fails.
class YouTubeTranscript {
public:
    struct Caption {
        qint64 id = 0; // position in `captions`
        double start = 0;
        double end = 0; // never below start
        QString text;   // cleaned, never empty
        QString sectionLabel;
        qint64 startOffset = 0; // UTF-16 span of the raw text in its section's text
        qint64 endOffset = 0;
        bool operator==(const Caption&) const = default;
    };
    struct Segment {
        qint64 id = 1; // 1-based, no gaps
        QList<Caption> captions;
        bool operator==(const Segment&) const = default;
    };
    struct Paragraph {
        qint64 id = 0; // its first caption's id
        QList<Caption> captions;
        QString text() const; // the captions' texts joined with single spaces
        double start() const { return captions.isEmpty() ? 0 : captions.first().start; }
        bool operator==(const Paragraph&) const = default;
    };

    static constexpr double standardWindow = 180;

    YouTubeTranscript() = default;
    YouTubeTranscript(const SourceReaderContent& content, double windowSeconds = standardWindow);

    const QList<Caption>& captions() const { return m_captions; }
    const QList<Segment>& segments() const { return m_segments; }
    const std::optional<QString>& videoID() const { return m_videoID; }

    static QList<Paragraph> paragraphs(const QList<Caption>& captions);
    QList<Paragraph> allParagraphs() const;
    std::optional<qint64> segmentID(qint64 containingCaption) const;
    std::optional<Paragraph> paragraph(qint64 containingCaption) const;

    static std::optional<QString> videoIdentifier(const SourceReaderContent& content);
    static std::optional<QString> videoIdentifier(const QUrl& url);
    static bool isVideoIdentifier(const QString& candidate);
    static std::optional<double> seconds(QStringView timestamp);
    static QString cleanCaptionText(QStringView text);
    // How many segments a transcript of `content` has, without building it: the reader bar and the
    // preview count them on every refresh.
    // The parts of a caption line ("- [0:05](link) – 0:09 text"), or none when it is not one; views
    // into the line.
    struct CaptionLine {
        QStringView start;
        QStringView end;
        qsizetype textStart = 0; // the raw caption text, from the first non-blank to the last
        qsizetype textLength = 0;
    };
    static std::optional<CaptionLine> matchCaptionLine(QStringView line);
    static qsizetype segmentCount(const SourceReaderContent& content, double windowSeconds = standardWindow);

    bool operator==(const YouTubeTranscript&) const = default;

private:
    static double effectiveWindow(double windowSeconds);

    QList<Caption> m_captions;
    QList<Segment> m_segments;
    std::optional<QString> m_videoID;
};

} // namespace tovan
