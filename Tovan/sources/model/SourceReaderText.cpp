#include "sources/model/SourceReaderText.h"

#include "foundation/TextFolding.h"

#include <QHash>
#include <QRegularExpression>
#include <QtNumeric>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <limits>
#include <optional>

namespace tovan::readertext {

namespace {
namespace sourcereadertext_detail {

const QRegularExpression& whiteSpaceRuns()
{
    static const QRegularExpression re(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// Where a text may be cut into pieces that lower-case, compose and break into characters as the
// whole text does: between two ASCII characters other than CR LF. The first such cut at or after
// `near`, or the text's end.
qsizetype safeCut(QStringView text, qsizetype near)
{
    const QChar* data = text.data();
    for (qsizetype i = std::max<qsizetype>(near, 1); i < text.size(); ++i) {
        if (data[i].unicode() < 0x80 && data[i - 1].unicode() < 0x80 && !(data[i - 1] == u'\r' && data[i] == u'\n'))
            return i;
    }
    return text.size();
}

// A long text is read a piece of about this many units at a time: each piece's lower-case and
// composed forms are made on their own, never the whole text's.
constexpr qsizetype pieceLength = 256 * 1024;

// Where each user-perceived character starts, in UTF-16 units. Kept as the units that start none
// (the second unit of a surrogate pair, a combining mark, the LF of a CR LF), which most texts have
// few of or none: an index of a text of tens of megabytes costs next to nothing. A text with no
// unit from U+0300 on and no CR LF skips the boundary finder; a long one is read a piece at a time.
class GraphemeIndex {
public:
    explicit GraphemeIndex(QStringView s) : m_size(s.size())
    {
        const QChar* data = s.data();
        bool identity = true;
        for (qsizetype i = 0; i < m_size && identity; ++i) {
            const char16_t u = data[i].unicode();
            identity = u < 0x300 && !(u == u'\r' && i + 1 < m_size && data[i + 1] == u'\n');
        }
        if (identity)
            return;
        for (qsizetype from = 0; from < m_size;) {
            const qsizetype to = safeCut(s, from + pieceLength);
            QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, data + from, to - from);
            qsizetype at = 0;
            while (at < to - from) {
                const qsizetype next = finder.toNextBoundary();
                const qsizetype end = next < 0 ? to - from : next;
                for (qsizetype u = at + 1; u < end; ++u)
                    m_inner.append(from + u);
                at = end;
            }
            from = to;
        }
    }
    qsizetype count() const { return m_size - m_inner.size(); }
    qsizetype unitOf(qsizetype character) const
    {
        character = std::clamp<qsizetype>(character, 0, count());
        // Inner unit j has m_inner[j] - j characters starting before it: those with no more than
        // `character` lie before that character's start.
        qsizetype low = 0;
        qsizetype high = m_inner.size();
        while (low < high) {
            const qsizetype mid = (low + high) / 2;
            if (m_inner.at(mid) - mid <= character)
                low = mid + 1;
            else
                high = mid;
        }
        return character + low;
    }
    bool isBoundary(qsizetype unit) const
    {
        return unit >= 0 && unit <= m_size && !std::binary_search(m_inner.begin(), m_inner.end(), unit);
    }
    // The characters starting before `unit`: its character's index when it starts one.
    qsizetype characterAt(qsizetype unit) const
    {
        return unit - (std::lower_bound(m_inner.begin(), m_inner.end(), unit) - m_inner.begin());
    }
    // Every character in order, as its first unit and its length.
    template <typename F>
    void forEachCharacter(F&& take) const
    {
        qsizetype inner = 0;
        for (qsizetype at = 0; at < m_size;) {
            qsizetype end = at + 1;
            while (inner < m_inner.size() && m_inner.at(inner) == end) {
                ++inner;
                ++end;
            }
            take(at, end - at);
            at = end;
        }
    }

private:
    qsizetype m_size = 0;
    QList<qsizetype> m_inner; // ascending
};

SourceSearchExcerpt excerptWith(const QString& text, const GraphemeIndex& index, qint64 start, qint64 length)
{
    const qsizetype count = index.count();
    // Offsets come from outside (a stored result, the backend): sums saturate instead of overflowing.
    const auto add = [](qint64 a, qint64 b) {
        qint64 sum = 0;
        if (qAddOverflow(a, b, &sum))
            return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
        return sum;
    };
    const qsizetype from = qsizetype(std::max<qint64>(add(start, -75), 0));
    const qsizetype to = qsizetype(std::min<qint64>(add(add(start, length), 75), count));
    if (to <= from)
        return SourceSearchExcerpt::inText(text, 0, 0, from > 0, to < count);
    return SourceSearchExcerpt::inText(text, index.unitOf(from), index.unitOf(to), from > 0, to < count);
}

// A text in canonically composed form with the character index of each composed unit. Text that
// is composed already (nearly all) is used as it is; otherwise each character is composed on its
// own, so character counts stay those of the original.
class CanonicalText {
public:
    explicit CanonicalText(const QString& s)
    {
        // Below U+0300 every character is its own composed form: most texts skip the normalisation.
        const bool plain = std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c.unicode() < 0x300; });
        if (plain || s.normalized(QString::NormalizationForm_C) == s) {
            m_text = s;
            m_composedAlready = true;
            return;
        }
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
        m_text.reserve(s.size());
        qsizetype at = 0;
        while (at != -1 && at < s.size()) {
            const qsizetype next = finder.toNextBoundary();
            const qsizetype end = next < 0 ? s.size() : next;
            m_starts.append(m_text.size());
            m_text.append(s.mid(at, end - at).normalized(QString::NormalizationForm_C));
            at = next;
        }
        m_starts.append(m_text.size());
    }
    const QString& text() const { return m_text; }
    // The character index at which [unit, unit + length) starts, when it begins and ends on
    // character boundaries.
    std::optional<qsizetype> characterSpanning(qsizetype unit, qsizetype length) const
    {
        if (m_composedAlready) {
            if (!m_index) // built on the first hit: most pieces have none
                m_index.emplace(m_text);
            if (!m_index->isBoundary(unit) || !m_index->isBoundary(unit + length))
                return std::nullopt;
            return m_index->characterAt(unit);
        }
        const auto first = std::lower_bound(m_starts.begin(), m_starts.end(), unit);
        if (first == m_starts.end() || *first != unit || !std::binary_search(first, m_starts.end(), unit + length))
            return std::nullopt;
        return first - m_starts.begin();
    }

private:
    QString m_text;
    bool m_composedAlready = false;
    mutable std::optional<GraphemeIndex> m_index; // when the text was composed already
    QVector<qsizetype> m_starts;          // else: where each character's composed form starts
};

constexpr qint64 missingLast = std::numeric_limits<qint64>::max();

bool isWordScalar(char32_t c) { return text::isAlphanumeric(c); }

} // namespace sourcereadertext_detail
} // namespace

// ---- Comparison forms -----------------------------------------------------------------------------

QString normalizedSelectionText(const QString& text)
{
    QString out = text;
    out.replace(sourcereadertext_detail::whiteSpaceRuns(), QStringLiteral(" "));
    return text::trimmed(out).toLower();
}

qint64 annotationPage(const SourceAnnotation& annotation)
{
    if (annotation.locator && annotation.locator->pageNumber)
        return *annotation.locator->pageNumber;
    return annotation.pageNumber;
}

bool annotationMatchesSelection(const SourceAnnotation& annotation, const SourceReaderSelection& selection)
{
    if (annotationPage(annotation) != selection.pageNumber)
        return false;
    const auto& l = annotation.locator;
    if (selection.startOffset && selection.endOffset && l && l->startOffset && l->endOffset
        && *selection.startOffset < *selection.endOffset && *l->startOffset < *l->endOffset)
        return std::max(*selection.startOffset, *l->startOffset) < std::min(*selection.endOffset, *l->endOffset);
    return normalizedSelectionText(annotation.selectedText) == normalizedSelectionText(selection.text);
}

QuestionContextSelectionKey QuestionContextSelectionKey::of(const SourceReaderSelection& s)
{
    return {s.pageNumber, normalizedSelectionText(s.text), s.sectionLabel, s.timestamp, s.startOffset, s.endOffset};
}

size_t qHash(const QuestionContextSelectionKey& k, size_t seed)
{
    // Absent and present values hash apart through the flags.
    return qHashMulti(seed, k.pageNumber, k.text, bool(k.sectionLabel), k.sectionLabel.value_or(QString()),
                      bool(k.timestamp), k.timestamp.value_or(0.0), bool(k.startOffset), k.startOffset.value_or(0),
                      bool(k.endOffset), k.endOffset.value_or(0));
}

// ---- Orders ---------------------------------------------------------------------------------------

int codePointCompare(const QString& a, const QString& b)
{
    const QList<uint> x = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> y = b.normalized(QString::NormalizationForm_C).toUcs4();
    const auto [i, j] = std::mismatch(x.begin(), x.end(), y.begin(), y.end());
    if (i == x.end())
        return j == y.end() ? 0 : -1;
    if (j == y.end())
        return 1;
    return *i < *j ? -1 : 1;
}

void sortAnnotations(QList<SourceAnnotation>& annotations)
{
    using sourcereadertext_detail::missingLast;
    const auto start = [](const SourceAnnotation& a) {
        return a.locator && a.locator->startOffset ? *a.locator->startOffset : missingLast;
    };
    std::stable_sort(annotations.begin(), annotations.end(), [&](const SourceAnnotation& a, const SourceAnnotation& b) {
        const qint64 pa = annotationPage(a), pb = annotationPage(b);
        if (pa != pb)
            return pa < pb;
        const qint64 sa = start(a), sb = start(b);
        if (sa != sb)
            return sa < sb;
        return a.createdAt < b.createdAt;
    });
}

void sortQuestions(QList<SourceQuestionAnchor>& questions)
{
    using sourcereadertext_detail::missingLast;
    std::stable_sort(questions.begin(), questions.end(), [](const SourceQuestionAnchor& a, const SourceQuestionAnchor& b) {
        const qint64 pa = a.locator.pageNumber.value_or(missingLast), pb = b.locator.pageNumber.value_or(missingLast);
        if (pa != pb)
            return pa < pb;
        const qint64 sa = a.locator.startOffset.value_or(missingLast), sb = b.locator.startOffset.value_or(missingLast);
        if (sa != sb)
            return sa < sb;
        return codePointCompare(a.questionText, b.questionText) < 0;
    });
}

void sortCitations(QList<SourceAnswerCitation>& citations)
{
    using sourcereadertext_detail::missingLast;
    std::stable_sort(citations.begin(), citations.end(), [](const SourceAnswerCitation& a, const SourceAnswerCitation& b) {
        const qint64 pa = a.pageNumber.value_or(missingLast), pb = b.pageNumber.value_or(missingLast);
        if (pa != pb)
            return pa < pb;
        const int label = codePointCompare(a.sectionLabel.value_or(QString()), b.sectionLabel.value_or(QString()));
        if (label != 0)
            return label < 0;
        return codePointCompare(a.questionText, b.questionText) < 0;
    });
}

// ---- Search ---------------------------------------------------------------------------------------

int trimmedCharacterCount(const QString& query) { return text::graphemeCount(text::trimmed(query)); }

QString searchExcerpt(const QString& text, qint64 start, qint64 length)
{
    return sourcereadertext_detail::excerptWith(text, sourcereadertext_detail::GraphemeIndex(text), start, length).text();
}

QList<SourceReaderSearchResult> searchSections(const QList<SourceReaderSection>& sections, const QString& query)
{
    using sourcereadertext_detail::CanonicalText;
    using sourcereadertext_detail::GraphemeIndex;
    QList<SourceReaderSearchResult> results;
    const QString trimmed = text::trimmed(query);
    if (text::graphemeCount(trimmed) < 2 || sections.isEmpty())
        return results;
    const QString lowerQuery = trimmed.toLower();
    const QString needle = lowerQuery.normalized(QString::NormalizationForm_C);
    const qint64 needleCharacters = text::graphemeCount(lowerQuery);
    // The hits' characters, section by section, then the results made at once in room for them all.
    QList<QList<qint64>> starts(sections.size());
    qsizetype found = 0;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        const QString& text = sections.at(i).text;
        // Read a piece at a time, each lower-cased and composed on its own (canonically equivalent
        // spellings match: both sides are compared in composed form). A hit across a cut begins in
        // the last characters before it: the piece before's last (needle - 1) characters go again
        // in front of the next, and hits ending there were found already.
        qint64 piecesCharacters = 0; // of the pieces before this one
        QString carried;             // the last characters of the piece before, lower-cased
        qint64 carriedCharacters = 0;
        qint64 searchedTo = 0; // in characters: the end of the last hit
        for (qsizetype from = 0; from < text.size();) {
            const qsizetype to = sourcereadertext_detail::safeCut(text, from + sourcereadertext_detail::pieceLength);
            const QString lower = carried + QStringView(text).mid(from, to - from).toString().toLower();
            const CanonicalText haystack(lower);
            const qint64 first = piecesCharacters - carriedCharacters; // the character `lower` begins with
            qsizetype at = haystack.text().indexOf(needle);
            while (at >= 0) {
                const std::optional<qsizetype> start = haystack.characterSpanning(at, needle.size());
                if (!start || first + *start < searchedTo) { // inside a character, or found already
                    at = haystack.text().indexOf(needle, at + 1);
                    continue;
                }
                starts[i].append(first + *start);
                ++found;
                searchedTo = first + *start + needleCharacters;
                at = haystack.text().indexOf(needle, at + needle.size());
            }
            const GraphemeIndex pieceIndex(lower);
            const qsizetype keep = std::min<qsizetype>(pieceIndex.count(), std::max<qsizetype>(0, needle.size() - 1));
            carried = lower.mid(pieceIndex.unitOf(pieceIndex.count() - keep));
            carriedCharacters = keep;
            piecesCharacters = first + pieceIndex.count();
            from = to;
        }
    }
    results.reserve(found);
    for (qsizetype i = 0; i < sections.size(); ++i) {
        if (starts.at(i).isEmpty())
            continue;
        const SourceReaderSection& section = sections.at(i);
        const GraphemeIndex textIndex(section.text);
        for (const qint64 start : starts.at(i)) {
            SourceReaderSearchResult r;
            r.id = SourceSearchResultID::of(u's', i, start);
            r.pageNumber = i + 1;
            r.sectionIndex = i;
            r.sectionLabel = section.label;
            r.excerpt = sourcereadertext_detail::excerptWith(section.text, textIndex, start, needleCharacters);
            r.matchedText = trimmed;
            r.startOffset = start;
            r.endOffset = start + needleCharacters;
            results.append(std::move(r));
        }
    }
    return results;
}

QList<SourceReaderSearchResult> searchPages(const QMap<qint64, QString>& pageTexts, const QString& query)
{
    QList<SourceReaderSearchResult> results;
    for (auto it = pageTexts.constBegin(); it != pageTexts.constEnd(); ++it) { // QMap iterates pages ascending
        const qint64 page = it.key();
        const auto hits = searchSections({SourceReaderSection{QStringLiteral("Page ") + QString::number(page), it.value()}},
                                         query);
        for (SourceReaderSearchResult hit : hits) {
            hit.id = SourceSearchResultID::of(u'p', page, hit.startOffset.value_or(0));
            hit.pageNumber = page;
            hit.sectionIndex.reset();
            hit.sectionLabel.reset();
            results.append(std::move(hit));
        }
    }
    return results;
}

// ---- Passage matcher ------------------------------------------------------------------------------

FoldedMatchText foldedMatchText(const QString& text)
{
    using sourcereadertext_detail::isWordScalar;
    FoldedMatchText out;
    // Written through pointers into room for the usual one unit per unit; folding may lengthen
    // (a ligature, "ß"), which grows the room.
    qsizetype room = text.size() + 16;
    out.text.resize(room);
    out.offsets.resize(room);
    QChar* folded = out.text.data();
    qsizetype* offsets = out.offsets.data();
    qsizetype written = 0;
    const auto makeRoom = [&](qsizetype units) {
        if (written + units <= room)
            return;
        room = std::max(room * 2, written + units);
        out.text.resize(room);
        out.offsets.resize(room);
        folded = out.text.data();
        offsets = out.offsets.data();
    };
    std::optional<qsizetype> pendingSeparator;
    const auto separator = [&](qsizetype location) {
        if (written > 0 && !pendingSeparator)
            pendingSeparator = location;
    };
    const auto flushSeparator = [&] {
        if (pendingSeparator) {
            folded[written] = u' ';
            offsets[written] = *pendingSeparator;
            ++written;
            pendingSeparator.reset();
        }
    };

    // A character of one unit beyond ASCII folds the same wherever it stands: once per text.
    struct SingleUnit {
        bool word = false;
        QString folded;
    };
    QHash<char16_t, SingleUnit> singleUnits;

    const auto take = [&](qsizetype location, qsizetype length) {
        const QChar* data = text.constData() + location;
        if (length == 1 && data->unicode() < 0x80) {
            // ASCII word characters are exactly the letters and digits.
            const char16_t u = data->unicode();
            const bool word = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
            if (!word) {
                separator(location);
                return;
            }
            makeRoom(2);
            flushSeparator();
            folded[written] = QChar(u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u);
            offsets[written] = location;
            ++written;
            return;
        }
        const auto foldPiece = [&] {
            const QStringView piece(data, length);
            SingleUnit r;
            r.word = true;
            bool ascii = true;
            for (const char32_t c : piece.toUcs4()) {
                if (c >= 0x80)
                    ascii = false;
                if (!isWordScalar(c))
                    r.word = false;
            }
            if (r.word)
                r.folded = ascii ? piece.toString().toLower() : text::fold(piece.toString()).toLower();
            return r;
        };
        SingleUnit multi;
        const SingleUnit* r = nullptr;
        if (length == 1) {
            auto it = singleUnits.constFind(data->unicode());
            if (it == singleUnits.constEnd())
                it = singleUnits.insert(data->unicode(), foldPiece());
            r = &it.value();
        } else {
            multi = foldPiece();
            r = &multi;
        }
        if (!r->word) {
            separator(location);
            return;
        }
        if (r->folded.isEmpty()) // a lone mark folds away to nothing
            return;
        makeRoom(r->folded.size() + 1);
        flushSeparator();
        for (qsizetype i = 0; i < r->folded.size(); ++i) {
            folded[written] = r->folded.at(i);
            offsets[written] = location + std::min(i, std::max<qsizetype>(length - 1, 0));
            ++written;
        }
    };

    // One unit per character for most texts; the boundary finder only where that does not hold.
    sourcereadertext_detail::GraphemeIndex(text).forEachCharacter(take);
    out.text.truncate(written);
    out.offsets.resize(written);
    return out;
}

std::optional<Utf16Range> unfoldedRange(qsizetype location, qsizetype length, const QVector<qsizetype>& offsets)
{
    if (location < 0 || length < 1 || location >= offsets.size() || location + length - 1 >= offsets.size())
        return std::nullopt;
    const qsizetype first = offsets.at(location);
    const qsizetype last = offsets.at(location + length - 1);
    if (!(first < last + 1))
        return std::nullopt;
    return Utf16Range{first, last + 1 - first};
}

std::optional<Utf16Range> locatePassage(const QString& quote, const QString& text)
{
    return locatePassage(quote, foldedMatchText(text));
}

std::optional<Utf16Range> locatePassage(const QString& quote, const FoldedMatchText& t)
{
    const FoldedMatchText q = foldedMatchText(quote);
    if (q.text.isEmpty())
        return std::nullopt;
    if (t.text.isEmpty())
        return std::nullopt;
    const qsizetype whole = t.text.indexOf(q.text);
    if (whole >= 0)
        return unfoldedRange(whole, q.text.size(), t.offsets);
    const QStringList words = q.text.split(u' ');
    if (words.size() < 3)
        return std::nullopt;
    for (qsizetype length = std::min<qsizetype>(words.size(), 32); length >= 3; --length) {
        for (qsizetype s = 0; s + length <= words.size(); ++s) {
            const QString phrase = words.mid(s, length).join(u' ');
            if (phrase.size() < 18)
                continue;
            const qsizetype at = t.text.indexOf(phrase);
            if (at >= 0)
                return unfoldedRange(at, phrase.size(), t.offsets);
        }
    }
    return std::nullopt;
}

} // namespace tovan::readertext
