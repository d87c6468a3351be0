/*
 * Builds file names for exports along two paths. The slug path folds width and accents,
 * lower-cases, and joins the remaining runs of letters and digits with "-". The sanitizing path
 * keeps the wording but strips folders, replaces troublesome characters and cuts to length; names
 * taken from a response header go through it and must then match the extension of the suggested
 * name. When a step refuses a name the caller gets the fallback, so a name always comes back.
 * Nothing is shared between calls but three constant patterns.
 */
#include "backend/client/ExportFileNames.h"
#include "foundation/TextFolding.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <limits>

namespace tovan::exportFileNames {

namespace {

// Only the general combining-mark blocks count. A Devanagari vowel sign or the kana voicing mark
// U+3099 lies outside them and survives.
bool isFoldedDiacritic(char32_t c)
{
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF)
           || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

// Full-width and half-width forms become their ordinary forms; nothing else is decomposed, so
// ligatures, superscripts and circled digits stay as they are.
QString foldedWidth(const QString& s)
{
    QString out;
    out.reserve(s.size());
    // Walks code points, not UTF-16 units, so a character stored as a surrogate pair is looked up
    // and copied whole.
    for (const char32_t c : s.toUcs4()) {
        const QChar::Decomposition tag = QChar::decompositionTag(c);
        if (tag == QChar::Wide || tag == QChar::Narrow)
            out.append(QChar::decomposition(c));
        else
            out.append(QString::fromUcs4(&c, 1));
    }
    return out;
}

// Accents split off by canonical decomposition and dropped; the marks of other scripts (vowel
// signs, for one) are letters' parts there and stay.
QString foldedDiacritics(const QString& s)
{
    // "é" becomes "e" plus U+0301; the mark is skipped below and "e" remains.
    const QList<uint> decomposed = s.normalized(QString::NormalizationForm_D).toUcs4();
    QString out;
    out.reserve(decomposed.size());
    for (const uint c : decomposed) {
        if (isFoldedDiacritic(c))
            continue;
        const char32_t point = c;
        out.append(QString::fromUcs4(&point, 1));
    }
    // Recomposes what was split but not dropped: "が" came apart into "か" and U+3099 and is one
    // character again here.
    return out.normalized(QString::NormalizationForm_C);
}

bool isSlugCharacter(char32_t c) { return text::isAlphanumeric(c); }

bool isReplacedInFileName(char32_t c)
{
    if (c == u'/' || c == u'\\' || c == u':')
        return true;
    const QChar::Category category = QChar::category(c);
    return category == QChar::Other_Control || category == QChar::Other_Format;
}

QString lastPathComponent(const QString& s)
{
    // Trailing slashes are passed over first: "a/b/" gives "b". Text that is empty or only slashes
    // gives an empty result. A backslash does not separate components here.
    qsizetype end = s.size();
    while (end > 0 && s.at(end - 1) == u'/')
        --end;
    const qsizetype slash = s.lastIndexOf(u'/', end - 1);
    return s.mid(slash + 1, end - slash - 1);
}

// The longest prefix of at most `characters` graphemes and `bytes` UTF-8 bytes.
QString cutAtCharacterBoundary(const QString& s, int characters, int bytes)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    qsizetype kept = 0;
    qsizetype keptBytes = 0;
    int count = 0;
    qsizetype previous = 0;
    // Takes whole graphemes until one would break either limit, then stops; later, shorter ones
    // are not tried. With 2 bytes, "aé" gives "a", since 1 + 2 exceeds 2. A first grapheme that is
    // too long leaves an empty string.
    while (count < characters) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        const qsizetype clusterBytes = QStringView(s).sliced(previous, next - previous).toUtf8().size();
        if (keptBytes + clusterBytes > bytes)
            break;
        keptBytes += clusterBytes;
        kept = next;
        previous = next;
        ++count;
    }
    return s.left(kept);
}

// Collects raw bytes first and decodes them as UTF-8 together, because one character may span
// several escapes: "%C3%A9" is the two bytes of "é". No value is returned for a cut-off or non-hex
// escape or for invalid UTF-8.
std::optional<QString> strictPercentDecoded(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8.at(i);
        if (c != '%') {
            bytes.append(c);
            continue;
        }
        if (i + 2 >= utf8.size())
            return std::nullopt;
        const auto hex = [](char h) -> int {
            if (h >= '0' && h <= '9')
                return h - '0';
            if (h >= 'a' && h <= 'f')
                return h - 'a' + 10;
            if (h >= 'A' && h <= 'F')
                return h - 'A' + 10;
            return -1;
        };
        const int a = hex(utf8.at(i + 1));
        const int b = hex(utf8.at(i + 2));
        if (a < 0 || b < 0)
            return std::nullopt;
        bytes.append(char(a * 16 + b));
        // Steps over the two digits; the loop's own increment steps over the "%".
        i += 2;
    }
    // Stateless makes an incomplete sequence at the end an error instead of being held back for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

QString trimmedOfQuotes(const QString& s)
{
    // Strips any mix of blanks and quotes from both ends, paired or not. The two indexes cannot
    // cross, so text made only of these gives an empty slice.
    qsizetype from = 0;
    qsizetype to = s.size();
    const auto trimmable = [](QChar c) { return c == u' ' || c == u'\t' || c == u'"'; };
    while (from < to && trimmable(s.at(from)))
        ++from;
    while (to > from && trimmable(s.at(to - 1)))
        --to;
    return s.sliced(from, to - from);
}

} // namespace

QString exportSlug(const QString& name)
{
    // Width goes first so that a half-width voicing mark becomes U+3099 in time for the
    // recomposition to join it to its letter.
    const QString folded = foldedDiacritics(foldedWidth(name)).toLower();
    QStringList pieces;
    QString piece;
    for (const char32_t c : folded.toUcs4()) {
        if (isSlugCharacter(c)) {
            // A run is closed at the first separator, and further separators add nothing: "Bio --
            // 101!" gives "bio" and "101", so "bio-101" without doubled or outer hyphens.
            piece.append(QString::fromUcs4(&c, 1));
        } else if (!piece.isEmpty()) {
            pieces.append(piece);
            piece.clear();
        }
    }
    // A name ending in a letter or digit leaves its last run open; it is added here.
    if (!piece.isEmpty())
        pieces.append(piece);
    return pieces.isEmpty() ? QStringLiteral("tovan") : pieces.join(u'-');
}

QString defaultStudyGuideFileName(const QString& name, StudyGuideExportFormat format)
{
    // The ending is added after slugging, which would turn its "." into "-".
    return exportSlug(name) + u'-' + studyGuideExportFormat::defaultFileNameEnding(format);
}

QString ankiDeckFileName(const QString& workspaceName, const std::optional<QString>& notebookTitle)
{
    // Joined before slugging, so a title of punctuation alone leaves no stray hyphen: "Bio" and
    // "!!!" give "bio.apkg".
    QString joined = workspaceName;
    if (notebookTitle)
        joined += u'-' + *notebookTitle;
    return exportSlug(joined) + QStringLiteral(".apkg");
}

QString sanitizedExportFileName(const QString& name, const QString& fallback)
{
    QString replaced;
    for (const char32_t c : lastPathComponent(name.trimmed()).toUcs4()) {
        if (isReplacedInFileName(c))
            replaced.append(u'-');
        else
            replaced.append(QString::fromUcs4(&c, 1));
    }
    // Trimmed again because cutting off the folder can expose a blank, as in "dir/ x.pdf".
    const QString cleaned = replaced.trimmed();
    // "." and ".." name directories. The fallback is returned as given, neither cleaned nor cut.
    if (cleaned.isEmpty() || cleaned == QLatin1String(".") || cleaned == QLatin1String(".."))
        return fallback;
    return cutAtCharacterBoundary(cleaned, maximumFileNameCharacters, maximumFileNameBytes);
}

QString pathExtension(const QString& name)
{
    const QString last = lastPathComponent(name);
    const qsizetype dot = last.lastIndexOf(u'.');
    // -1 means no dot and 0 a name such as ".pdf"; neither has an extension. "a.tar.gz" gives
    // "gz".
    if (dot <= 0)
        return {};
    return last.mid(dot + 1);
}

QString acceptedExportFileName(const QString& candidate, const QString& fallback)
{
    // The extension is compared after the cut, so a long candidate that lost its ending yields the
    // fallback.
    const QString sanitized = sanitizedExportFileName(candidate, fallback);
    const QString expected = pathExtension(fallback).toLower();
    // Without an extension to compare with, no candidate is accepted.
    if (expected.isEmpty())
        return fallback;
    return pathExtension(sanitized).toLower() == expected ? sanitized : fallback;
}

QString contentDispositionFileName(const std::optional<QString>& header, const QString& suggested)
{
    // Cleaned up front because it is returned as it stands below. If the suggestion is unusable,
    // "tovan-export" has no extension and so wins over whatever the header says.
    const QString fallback = sanitizedExportFileName(suggested, QStringLiteral("tovan-export"));
    if (!header)
        return fallback;
    static const QRegularExpression extended(QStringLiteral(R"(filename\*\s*=\s*UTF-8''([^;]+))"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression quoted(QStringLiteral(R"re(filename\s*=\s*"([^"]*)")re"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bare(QStringLiteral(R"(filename\s*=\s*([^;]+))"),
                                         QRegularExpression::CaseInsensitiveOption);
    // The extended form wins wherever it stands in the header. Once a form yields a name it
    // decides: a wrong extension leads to the fallback, not to the next form.
    if (const auto match = extended.match(*header); match.hasMatch()) {
        // A broken escape or invalid UTF-8 lets the plainer forms speak.
        if (const auto decoded = strictPercentDecoded(trimmedOfQuotes(match.captured(1))))
            return acceptedExportFileName(*decoded, fallback);
    }
    if (const auto match = quoted.match(*header); match.hasMatch())
        return acceptedExportFileName(trimmedOfQuotes(match.captured(1)), fallback);
    // Also catches a quoted name whose closing quote is missing; trimming removes the opening one.
    if (const auto match = bare.match(*header); match.hasMatch())
        return acceptedExportFileName(trimmedOfQuotes(match.captured(1)), fallback);
    return fallback;
}

QString prefixFittingBytes(const QString& name, int maximumBytes)
{
    // The character limit is out of reach, so only the bytes decide.
    return cutAtCharacterBoundary(name, std::numeric_limits<int>::max(), maximumBytes);
}

} // namespace tovan::exportFileNames
