/*
 * Turns text with inline Markdown into runs, each holding a stretch of text with one combination
 * of styles and link. Block markers are first escaped line by line, then md4c parses the result
 * and calls back into a collector, which tracks the open spans and stamps their state on the text
 * it receives. The collector also compares text pointers with its source buffer to restore the
 * blank lines between paragraphs, so that buffer must stay unchanged during the parse. If the
 * parse fails, the whole input comes back as one plain run.
 */
#include "foundation/NotesInlineMarkdown.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <md4c.h>

namespace tovan {

namespace {
namespace notesinline_detail {

// md4c always parses blocks; a backslash before a line's block marker keeps it literal, as an
// inline-only parser would show it.
const QRegularExpression& blockStartPattern()
{
    // 1: quote, heading, bullet; 2: ordered-list delimiter; 3: rule or underline; 4: fence;
    // 5: reference definition.
    static const QRegularExpression pattern(
        QStringLiteral("^([ \\t]*)(?:"
                       "(?<marker>>|#{1,6}(?=[ \\t]|$)|[-+*](?=[ \\t]|$))"
                       "|(?<digits>\\d{1,9})(?<delim>[.)])(?=[ \\t]|$)"
                       "|(?<rule>[-*_=])(?=[-*_= \\t]*$)"
                       "|(?<fence>`{3,}|~{3,})"
                       "|(?<ref>\\[)(?=[^\\]]*\\]:)"
                       ")"));
    return pattern;
}

QString escapeLine(const QString& line)
{
    const auto match = blockStartPattern().match(line);
    if (!match.hasMatch())
        return line;
    // A backslash escapes punctuation but not a digit, so it goes before the delimiter: "1. a"
    // becomes "1\. a".
    if (match.capturedStart(u"delim") >= 0) {
        QString out = line;
        out.insert(match.capturedStart(u"delim"), QLatin1Char('\\'));
        return out;
    }
    if (match.capturedStart(u"rule") >= 0) {
        // Only a whole line of one character is a rule or an underline.
        const QString rest = line.mid(match.capturedStart(u"rule")).trimmed();
        // `rest` begins with the captured character, so it is not empty. "---" passes the check
        // below and is escaped, while "*-*" mixes characters and is left as it is.
        const QChar c = rest.at(0);
        bool same = true;
        for (QChar r : rest)
            same = same && (r == c || r == QLatin1Char(' ') || r == QLatin1Char('\t'));
        if (!same)
            return line;
    }
    // Group 1 is the indent and starts at 0, so its length is the marker's position: "  # a"
    // becomes "  \# a". Before the spaces, the backslash would escape nothing and show up in the
    // text.
    QString out = line;
    out.insert(match.capturedLength(1), QLatin1Char('\\'));
    return out;
}

// Adds no lines and removes none, so the line breaks counted later between paragraphs match those
// of the original text.
QString escapeBlockStarts(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = escapeLine(line);
    return lines.join(QLatin1Char('\n'));
}

// Expects the whole entity with its "&" and ";", since the first and last characters are cut off
// unseen.
QString decodeEntity(const QString& entity)
{
    // "&name;", "&#123;" or "&#x1F;"
    const QStringView body = QStringView(entity).mid(1, entity.size() - 2);
    if (body.startsWith(u'#')) {
        bool ok = false;
        const bool hex = body.size() > 1 && (body.at(1) == u'x' || body.at(1) == u'X');
        // "&#x41;" has the body "#x41", so "41" is read as hexadecimal and gives 65, the letter A.
        const uint code = hex ? body.mid(2).toUInt(&ok, 16) : body.mid(1).toUInt(&ok, 10);
        // Zero, surrogates, values past the Unicode range and numbers that do not parse become the
        // replacement character.
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return QString(QChar(0xFFFD));
        const char32_t c = code;
        return QString::fromUcs4(&c, 1);
    }
    static const QHash<QString, QString> named{
        {QStringLiteral("amp"), QStringLiteral("&")},     {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},      {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},    {QStringLiteral("nbsp"), QString(QChar(0x00A0))},
        {QStringLiteral("ndash"), QString(QChar(0x2013))}, {QStringLiteral("mdash"), QString(QChar(0x2014))},
        {QStringLiteral("hellip"), QString(QChar(0x2026))}, {QStringLiteral("lsquo"), QString(QChar(0x2018))},
        {QStringLiteral("rsquo"), QString(QChar(0x2019))}, {QStringLiteral("ldquo"), QString(QChar(0x201C))},
        {QStringLiteral("rdquo"), QString(QChar(0x201D))}, {QStringLiteral("middot"), QString(QChar(0x00B7))},
        {QStringLiteral("copy"), QString(QChar(0x00A9))},  {QStringLiteral("reg"), QString(QChar(0x00AE))},
        {QStringLiteral("trade"), QString(QChar(0x2122))}, {QStringLiteral("deg"), QString(QChar(0x00B0))},
        {QStringLiteral("times"), QString(QChar(0x00D7))}, {QStringLiteral("divide"), QString(QChar(0x00F7))},
        {QStringLiteral("rarr"), QString(QChar(0x2192))},  {QStringLiteral("larr"), QString(QChar(0x2190))},
    };
    // A name not in the table stays as it was written, "&" and ";" included.
    return named.value(body.toString(), entity);
}

// md4c splits an attribute into pieces and leaves entities undecoded. Piece i runs from offset i
// to offset i + 1, and the offset equal to the size ends the list. "a?x&amp;y" has offsets 0, 3, 8
// and 9 and gives "a?x&y".
QString attributeText(const MD_ATTRIBUTE& attribute)
{
    QString out;
    for (int i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
        const MD_OFFSET begin = attribute.substr_offsets[i];
        const MD_OFFSET end = attribute.substr_offsets[i + 1];
        const QString piece = QString::fromUtf8(attribute.text + begin, qsizetype(end - begin));
        switch (attribute.substr_types[i]) {
        case MD_TEXT_ENTITY: out += decodeEntity(piece); break;
        case MD_TEXT_NULLCHAR: out += QChar(0xFFFD); break;
        default: out += piece; break;
        }
    }
    return out;
}

// State of one parse, handed to md4c as user data and recovered by the static callbacks. Spans are
// counted rather than flagged because they nest: closing an inner emphasis must not end the outer
// one.
struct RunCollector {
    QByteArray source;
    QList<NotesInlineRun> runs;
    int emphasis = 0;
    int strong = 0;
    int code = 0;
    int strikethrough = 0;
    // Targets of the open links, innermost last.
    QStringList links;
    int paragraphs = 0;
    bool paragraphGapPending = false;
    // Byte offset in `source` just past the last text taken from it; -1 until there is some.
    qsizetype lastTextEnd = -1;

    void append(const QString& text)
    {
        if (text.isEmpty())
            return;
        NotesInlineRun run;
        run.text = text;
        run.emphasis = emphasis > 0;
        run.strong = strong > 0;
        run.code = code > 0;
        run.strikethrough = strikethrough > 0;
        run.link = links.isEmpty() ? QString() : links.last();
        // Text with the same style extends the last run. md4c delivers "a&amp;b" in three pieces,
        // and they end up as the single run "a&b".
        if (!runs.isEmpty()) {
            NotesInlineRun& last = runs.last();
            if (last.emphasis == run.emphasis && last.strong == run.strong && last.code == run.code
                && last.strikethrough == run.strikethrough && last.link == run.link) {
                last.text += text;
                return;
            }
        }
        runs.append(run);
    }

    // Between two paragraphs of the text (blank lines), keep as many line breaks as the text had.
    void closeParagraphGap(const char* text)
    {
        if (!paragraphGapPending)
            return;
        paragraphGapPending = false;
        int breaks = 2;
        const qsizetype at = text - source.constData();
        // For "a\n\n\nb" the last text ended at 1 and the new one starts at 4, which gives 3
        // breaks. Without usable positions it stays at 2.
        if (lastTextEnd >= 0 && at >= lastTextEnd && at <= source.size())
            breaks = qMax<int>(2, int(source.mid(lastTextEnd, at - lastTextEnd).count('\n')));
        // The spans opening the new paragraph have been entered by now, so the breaks take on
        // their style.
        append(QString(breaks, QLatin1Char('\n')));
    }

    static int enterBlock(MD_BLOCKTYPE type, void*, void* userdata)
    {
        auto* self = static_cast<RunCollector*>(userdata);
        if (type == MD_BLOCK_P) {
            // Only noted here, since the size of the gap depends on where the next text starts,
            // which onText learns.
            if (self->paragraphs > 0)
                self->paragraphGapPending = true;
            ++self->paragraphs;
        }
        // Any other value would make md4c stop the parse.
        return 0;
    }
    static int leaveBlock(MD_BLOCKTYPE, void*, void*) { return 0; }

    static int enterSpan(MD_SPANTYPE type, void* detail, void* userdata)
    {
        auto* self = static_cast<RunCollector*>(userdata);
        switch (type) {
        case MD_SPAN_EM: ++self->emphasis; break;
        case MD_SPAN_STRONG: ++self->strong; break;
        case MD_SPAN_CODE: ++self->code; break;
        case MD_SPAN_DEL: ++self->strikethrough; break;
        // The target is decoded into a string of our own, so nothing of `detail` is needed after
        // this call.
        case MD_SPAN_A: self->links.append(attributeText(static_cast<MD_SPAN_A_DETAIL*>(detail)->href)); break;
        // Other spans leave the style alone; an image's alternative text still arrives through
        // onText and is kept as ordinary text.
        default: break;
        }
        return 0;
    }
    static int leaveSpan(MD_SPANTYPE type, void*, void* userdata)
    {
        auto* self = static_cast<RunCollector*>(userdata);
        switch (type) {
        case MD_SPAN_EM: --self->emphasis; break;
        case MD_SPAN_STRONG: --self->strong; break;
        case MD_SPAN_CODE: --self->code; break;
        case MD_SPAN_DEL: --self->strikethrough; break;
        case MD_SPAN_A:
            if (!self->links.isEmpty())
                self->links.removeLast();
            break;
        default: break;
        }
        return 0;
    }
    static int onText(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* userdata)
    {
        auto* self = static_cast<RunCollector*>(userdata);
        // Text can also point to a string of md4c's own, as for a line break; an offset into
        // `source` would mean nothing there.
        const bool inSource = text >= self->source.constData() && text <= self->source.constData() + self->source.size();
        if (inSource)
            self->closeParagraphGap(text);
        switch (type) {
        case MD_TEXT_BR:
        // A soft break stays a line break instead of becoming a space, so the lines of the text
        // are kept.
        case MD_TEXT_SOFTBR: self->append(QStringLiteral("\n")); break;
        case MD_TEXT_NULLCHAR: self->append(QString(QChar(0xFFFD))); break;
        case MD_TEXT_ENTITY: self->append(decodeEntity(QString::fromUtf8(text, qsizetype(size)))); break;
        default: self->append(QString::fromUtf8(text, qsizetype(size))); break;
        }
        if (inSource && type != MD_TEXT_BR && type != MD_TEXT_SOFTBR)
            self->lastTextEnd = (text - self->source.constData()) + qsizetype(size);
        return 0;
    }
};

} // namespace notesinline_detail
} // namespace

namespace notesMarkdown {

QList<NotesInlineRun> inlineRuns(const QString& text)
{
    using notesinline_detail::RunCollector;
    if (text.isEmpty())
        return {};
    RunCollector collector;
    collector.source = notesinline_detail::escapeBlockStarts(text).toUtf8();

    MD_PARSER parser{};
    parser.abi_version = 0;
    // Indented lines stay text instead of becoming code, HTML tags are shown as typed, and "~~"
    // strikes through.
    parser.flags = MD_FLAG_NOINDENTEDCODEBLOCKS | MD_FLAG_NOHTML | MD_FLAG_STRIKETHROUGH;
    parser.enter_block = &RunCollector::enterBlock;
    parser.leave_block = &RunCollector::leaveBlock;
    parser.enter_span = &RunCollector::enterSpan;
    parser.leave_span = &RunCollector::leaveSpan;
    parser.text = &RunCollector::onText;

    const int result = md_parse(collector.source.constData(), MD_SIZE(collector.source.size()), &parser, &collector);
    // Returns the caller's text, without the backslashes added for the parser.
    if (result != 0)
        return {NotesInlineRun{.text = text}};
    // Can be empty for text that is not, such as one made up of blank lines.
    return collector.runs;
}

// Markdown markers are already gone from the runs, so this gives the text as it is displayed,
// without styles or link targets.
QString plainText(const QList<NotesInlineRun>& runs)
{
    QString out;
    for (const NotesInlineRun& run : runs)
        out += run.text;
    return out;
}

// Accepts web addresses with a host; "mailto:" links, relative targets and "http:page", which has
// no host, are refused.
bool isOpenableLink(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

} // namespace notesMarkdown

} // namespace tovan
