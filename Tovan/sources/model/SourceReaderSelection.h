#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <limits>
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

// A search hit's excerpt, made when it is read from the text the hit was found in (shared, never
// copied) and its place there, rather than kept: a search of a long text for a common word finds
// hundreds of thousands of hits, and their excerpts made at once were most of the memory it held.
// White-space runs show as one space; "…" stands where the text goes on before or after. One given
// as a string is kept as it is.
class SourceSearchExcerpt {
public:
    SourceSearchExcerpt() = default;
    SourceSearchExcerpt(const QString& text) : m_source(text), m_to(text.size()), m_given(true) { }
    static SourceSearchExcerpt inText(const QString& source, qsizetype from, qsizetype to, bool before, bool after)
    {
        SourceSearchExcerpt e;
        e.m_source = source;
        e.m_from = from;
        e.m_to = to;
        e.m_before = before;
        e.m_after = after;
        return e;
    }

    QString text() const
    {
        if (m_given)
            return m_source;
        QString piece(m_to - m_from + 2, Qt::Uninitialized);
        QChar* out = piece.data();
        if (m_before)
            *out++ = u'\u2026';
        bool inSpace = false;
        const QChar* in = m_source.constData();
        for (qsizetype i = m_from; i < m_to; ++i) {
            const QChar c = in[i];
            if (c.isSpace()) {
                if (!inSpace)
                    *out++ = u' ';
                inSpace = true;
            } else {
                *out++ = c;
                inSpace = false;
            }
        }
        if (m_after)
            *out++ = u'\u2026';
        piece.truncate(out - piece.constData());
        return piece;
    }
    operator QString() const { return text(); }
    friend bool operator==(const SourceSearchExcerpt& a, const SourceSearchExcerpt& b)
    {
        // The same place of the same text needs no excerpt made to compare.
        const bool samePlace = !a.m_given && !b.m_given && a.m_source.constData() == b.m_source.constData()
                               && a.m_source.size() == b.m_source.size() && a.m_from == b.m_from && a.m_to == b.m_to
                               && a.m_before == b.m_before && a.m_after == b.m_after;
        return samePlace || a.text() == b.text();
    }

private:
    QString m_source;
    qsizetype m_from = 0;
    qsizetype m_to = 0;
    bool m_before = false;
    bool m_after = false;
    bool m_given = false;
};

// A search hit's id, "s:<section>:<start>" or "p:<page>:<start>", written out when it is read
// rather than kept as a string: a search of a long text for a common word finds hundreds of
// thousands of hits, and each id's string cost more than the rest of its hit. One given as a string
// is kept as it is.
class SourceSearchResultID {
public:
    SourceSearchResultID() = default;
    SourceSearchResultID(const QString& text) : m_given(text) { }
    // `kind` is u's' (a section's index) or u'p' (a page's number).
    static SourceSearchResultID of(char16_t kind, qint64 number, qint64 start)
    {
        if (number < 0 || number > std::numeric_limits<qint32>::max())
            return SourceSearchResultID(QString(QChar(kind)) + u':' + QString::number(number) + u':' + QString::number(start));
        SourceSearchResultID id;
        id.m_kind = kind;
        id.m_number = qint32(number);
        id.m_start = start;
        return id;
    }

    QString text() const
    {
        if (!m_kind)
            return m_given;
        return QString(QChar(m_kind)) + u':' + QString::number(m_number) + u':' + QString::number(m_start);
    }
    operator QString() const { return text(); }
    friend bool operator==(const SourceSearchResultID& a, const SourceSearchResultID& b)
    {
        if (a.m_kind && b.m_kind)
            return a.m_kind == b.m_kind && a.m_number == b.m_number && a.m_start == b.m_start;
        return a.text() == b.text();
    }
    friend bool operator==(const SourceSearchResultID& a, const QString& b) { return a.text() == b; }

private:
    QString m_given;
    qint64 m_start = 0;
    qint32 m_number = 0;
    char16_t m_kind = 0; // 0: given
};

// One hit of the in-document search. Section hits: id "s:<index>:<start>"; PDF page hits:
// id "p:<page>:<start>" without section index or label. Offsets count characters.
struct SourceReaderSearchResult {
    SourceSearchResultID id;
    qint64 pageNumber = 1;
    std::optional<qint64> sectionIndex;
    std::optional<QString> sectionLabel;
    SourceSearchExcerpt excerpt;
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
