#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>
#include <variant>

namespace tovan {

// A passage the learner selected in a reader, handed to the highlight, question and context
// operations and to the canvas. Page numbers are 1-based (a text source's section index + 1);
// offsets count UTF-16 units of the page or section text, `endOffset` exclusive.
struct SourceReaderSelection {
    qint64 pageNumber = 1;
    QString text; // white space collapsed; readers report at most its first 2000 characters
    std::optional<QString> sectionLabel;
    std::optional<double> timestamp; // seconds into a video's timed transcript
    std::optional<qint64> startOffset;
    std::optional<qint64> endOffset;

    bool operator==(const SourceReaderSelection&) const = default;
};

inline size_t qHash(const SourceReaderSelection& s, size_t seed = 0)
{
    return qHashMulti(seed, s.pageNumber, s.text, s.sectionLabel.value_or(QString()), s.startOffset.value_or(-1),
                      s.endOffset.value_or(-1));
}

// One hit of the in-document search. Section hits: id "s:<index>:<start>"; PDF page hits:
// id "p:<page>:<start>" without section index or label. Offsets count characters.
struct SourceReaderSearchResult {
    QString id;
    qint64 pageNumber = 1;
    std::optional<qint64> sectionIndex;
    std::optional<QString> sectionLabel;
    QString excerpt;
    QString matchedText;
    std::optional<qint64> startOffset;
    std::optional<qint64> endOffset;

    bool operator==(const SourceReaderSearchResult&) const = default;
};

// Progress of the in-document search.
struct SourceReaderSearchState {
    enum class Phase { idle, searching, ready, failed };
    Phase phase = Phase::idle;
    QString message; // only for failed

    static SourceReaderSearchState idle() { return {Phase::idle, {}}; }
    static SourceReaderSearchState searching() { return {Phase::searching, {}}; }
    static SourceReaderSearchState ready() { return {Phase::ready, {}}; }
    static SourceReaderSearchState failed(QString message) { return {Phase::failed, std::move(message)}; }

    friend bool operator==(const SourceReaderSearchState& a, const SourceReaderSearchState& b)
    {
        return a.phase == b.phase && (a.phase != Phase::failed || a.message == b.message);
    }
};

// The open tab of the reader screen's sidebar; the model's default is none at all.
enum class SourceReaderSidebarMode { search, annotations, questions, citations };

namespace sourceReaderSidebarMode {
inline constexpr std::array<SourceReaderSidebarMode, 4> allCases{
    SourceReaderSidebarMode::search, SourceReaderSidebarMode::annotations, SourceReaderSidebarMode::questions,
    SourceReaderSidebarMode::citations};
inline QString rawValue(SourceReaderSidebarMode mode)
{
    switch (mode) {
    case SourceReaderSidebarMode::search: return QStringLiteral("search");
    case SourceReaderSidebarMode::annotations: return QStringLiteral("annotations");
    case SourceReaderSidebarMode::questions: return QStringLiteral("questions");
    case SourceReaderSidebarMode::citations: return QStringLiteral("citations");
    }
    return {};
}
inline std::optional<SourceReaderSidebarMode> fromRaw(const QString& raw)
{
    for (const auto mode : allCases)
        if (raw == rawValue(mode))
            return mode;
    return std::nullopt;
}
} // namespace sourceReaderSidebarMode

inline size_t qHash(SourceReaderSidebarMode mode, size_t seed = 0) { return ::qHash(int(mode), seed); }

// The two ways to show a deck.
enum class PowerPointView { slides, outline };

namespace powerPointView {
inline constexpr std::array<PowerPointView, 2> allCases{PowerPointView::slides, PowerPointView::outline};
inline QString rawValue(PowerPointView view)
{
    return view == PowerPointView::slides ? QStringLiteral("slides") : QStringLiteral("outline");
}
} // namespace powerPointView

} // namespace tovan
