/*
 * Collects a workspace's notebooks and their notes once per request, narrows them to what was
 * asked for, turns them into bytes in memory and wraps the bytes in a download answer. The options
 * call hands out the renderer version that both download calls demand back in their body, and a
 * fingerprint of the whole workspace that every download repeats, so a client can tell whether the
 * notes changed in between. Refusals return before any bytes are built. Nothing is written to the
 * store; the one thing changed is the pending wrong header in ExportsState, which fileAnswer takes
 * and clears.
 */
#include "StandinExports.h"

#include "StandinDocuments.h"
#include "StandinNotes.h"
#include "StandinServer.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QUrl>

// Exports: the options of a workspace, and small rendered files (a PDF, Markdown, a ZIP for Notion,
// a DOCX, a deck) with the export headers. The study guide is made of the saved notes of the
// notebooks the request selects (their learning records), the deck of their flashcards; the
// counts are the notebooks' own figures. A test can ask the next download for a wrong export
// header through ExportsState.

namespace standin {

namespace {
using backend::contract;
using backend::with;

// One string serves the options body, the contract check of both downloads, the route table and
// the download headers. The wrong versions in fileAnswer must stay different from it, or those
// test faults would look like correct answers.
const QString kContract = QStringLiteral("learning-export-v1");
const QString kRenderer = QStringLiteral("learning-export-renderer-v1");

// The notebook is borrowed from the store's list, not copied, so a value of this type is good for
// one request and must not outlive a change to that list.
struct NotebookNotes {
    const Notebook* notebook = nullptr;
    QList<NoteBlock> blocks; // its saved notes, in reading order
};

// Notebooks without notes are kept, with empty blocks: the options list them, the deck needs their
// cards, and a request that selects one must still find it. The order is that of the store.
QList<NotebookNotes> guideOf(StandinServer& server, const QUuid& workspaceId)
{
    QList<NotebookNotes> out;
    for (const Notebook& n : server.store().notebooks)
        if (n.workspaceId == workspaceId)
            out.append({&n, notesOf(server, n.id)});
    return out;
}

// The same content gives the same fingerprint.
QString fingerprintOf(const QList<NotebookNotes>& notes)
{
    // Ids and texts are fed in list order, so moving a note changes the result as much as editing
    // one does. The hex is lower case, which is what lets the "fingerprint" fault spoil it just by
    // raising the case.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const NotebookNotes& n : notes) {
        hash.addData(n.notebook->id.toRfc4122());
        for (const NoteBlock& b : n.blocks) {
            hash.addData(b.id.toRfc4122());
            hash.addData(b.title.toUtf8());
            hash.addData(b.bodyMarkdown.toUtf8());
        }
    }
    return QString::fromLatin1(hash.result().toHex());
}

// A note's Markdown read as plain text, for the formats that do not speak Markdown: emphasis and
// code marks dropped, list and heading marks kept as the reader would see them.
QString plainTextOf(QString markdown)
{
    // A single star goes only where it hugs a word from outside: "*word*" becomes "word", while
    // the star of "* item" stays because a space follows it, and "2*3" stays because word
    // characters stand on both sides. The pattern is static so that it is compiled once, not for
    // each note.
    static const QRegularExpression marks(QStringLiteral("\\*\\*|__|`|(?<![\\w*])\\*(?=\\S)|(?<=\\S)\\*(?![\\w*])"));
    return markdown.remove(marks);
}

HttpResponse options(RouteContext& c)
{
    StandinStore& store = c.server.store();
    // A null id is turned away before the store is asked. The user's id goes into the lookup as
    // well, and no match answers as not found.
    const Workspace* w = c.id().isNull() ? nullptr : store.workspace(c.id(), c.userId);
    if (!w)
        return backend::notFound();
    const QList<NotebookNotes> notes = guideOf(c.server, w->id);
    QJsonArray notebooks;
    int total = 0;
    int cardTotal = 0;
    // The notebooks' own figures, as the workspace projection counts them.
    for (const NotebookNotes& n : notes) {
        total += int(n.notebook->noteCount);
        cardTotal += int(n.notebook->cardCount());
        notebooks.append(QJsonObject{{QStringLiteral("id"), wire::id(n.notebook->id)},
                                     {QStringLiteral("title"), n.notebook->title},
                                     {QStringLiteral("noteCount"), n.notebook->noteCount},
                                     {QStringLiteral("cardCount"), n.notebook->cardCount()}});
    }
    return backend::ok(with(contract(kContract),
                            {{QStringLiteral("rendererVersion"), kRenderer},
                             {QStringLiteral("snapshotAt"), wire::date(StandinStore::now())},
                             {QStringLiteral("contentFingerprint"), fingerprintOf(notes)},
                             {QStringLiteral("workspace"), QJsonObject{{QStringLiteral("id"), wire::id(w->id)},
                                                                       {QStringLiteral("name"), w->name}}},
                             {QStringLiteral("notebooks"), notebooks},
                             {QStringLiteral("totals"), QJsonObject{{QStringLiteral("noteCount"), total},
                                                                    {QStringLiteral("cardCount"), cardTotal}}}}));
}

// ---- Small files ---------------------------------------------------------------------------

QByteArray markdownOf(const QString& workspace, const QList<NotebookNotes>& notes)
{
    QString md = QStringLiteral("# %1: study guide\n").arg(workspace);
    for (const NotebookNotes& n : notes) {
        md += QStringLiteral("\n## %1\n").arg(n.notebook->title);
        // Notes sit below the title (#) and the notebook (##), so depth 0 gives "###" and depth 3
        // or more stays at "######", the deepest heading Markdown has. Passing all three texts to
        // one arg call matters: a "%1" inside a note's title or body is then left as written,
        // where chained calls would fill it in.
        for (const NoteBlock& b : n.blocks)
            md += QStringLiteral("\n%1 %2\n\n%3\n").arg(QString(std::min(3 + b.depth, 6), u'#'), b.title, b.bodyMarkdown);
    }
    return md.toUtf8();
}

QByteArray pdfOf(const QString& workspace, const QList<NotebookNotes>& notes)
{
    return paintPdf(workspace, [&](QPdfWriter& writer, QPainter& painter) {
        const QFont font = painter.font();
        // In the 72 dots an inch that paintPdf sets up, A4 is about 595 by 842, so this leaves a
        // margin of 56 on each side.
        const QRectF page(56, 56, 483, 730);
        qreal y = page.top();
        // Draws one wrapped text at y and moves y below it, so the calls must come in reading
        // order. Each call starts from a copy of the painter's first font, so a size never carries
        // over to the next text.
        const auto line = [&](const QString& text, int pixelSize) {
            QFont f = font;
            f.setPixelSize(pixelSize);
            painter.setFont(f);
            // Measured after the font is set, since the painter measures with its current font.
            // The box is very tall so that the height found is that of the whole wrapped text.
            const QRectF box = painter.boundingRect(QRectF(page.left(), 0, page.width(), 10000), Qt::TextWordWrap, text);
            // The page ends at 786: with y at 700, a text 90 high would reach 790 and so starts a
            // new page, while one 86 high still fits.
            if (y + box.height() > page.bottom()) {
                writer.newPage();
                y = page.top();
            }
            painter.drawText(QRectF(page.left(), y, page.width(), box.height()), Qt::TextWordWrap, text);
            y += box.height() + 8;
        };
        line(workspace + QStringLiteral(": study guide"), 20);
        for (const NotebookNotes& n : notes) {
            line(n.notebook->title, 16);
            for (const NoteBlock& b : n.blocks) {
                line(b.title, b.depth == 0 ? 13 : 12);
                line(plainTextOf(b.bodyMarkdown), 11);
            }
        }
    });
}

QByteArray docxOf(const QString& workspace, const QList<NotebookNotes>& notes)
{
    // Titles and notes go into XML, where a bare "<" or "&" would make the document unreadable.
    const auto escaped = [](const QString& s) { return s.toHtmlEscaped().toUtf8(); };
    QByteArray body;
    const auto paragraph = [&](const QString& text, bool bold) {
        // The space attribute keeps leading blanks, and with them the indent of nested list lines,
        // which XML readers of this format would otherwise trim.
        body += "<w:p><w:r>" + QByteArray(bold ? "<w:rPr><w:b/></w:rPr>" : "") + "<w:t xml:space=\"preserve\">" +
                escaped(text) + "</w:t></w:r></w:p>";
    };
    paragraph(workspace + QStringLiteral(": study guide"), true);
    for (const NotebookNotes& n : notes) {
        paragraph(n.notebook->title, true);
        for (const NoteBlock& b : n.blocks) {
            paragraph(b.title, true);
            // A newline inside a text run does not break the line in a word processor, so each
            // line becomes its own paragraph. An empty line gives an empty paragraph, which keeps
            // the gaps between blocks.
            for (const QString& line : plainTextOf(b.bodyMarkdown).split(u'\n'))
                paragraph(line, false);
        }
    }
    const QByteArray document = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                                "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
                                body + "</w:body></w:document>";
    // The least a word processor needs to open the package: this part gives the type of each file
    // in the archive, and the relationships below name word/document.xml as the main document. The
    // paths here, in the relationships and in the zipOf call must agree.
    const QByteArray types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
    const QByteArray rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>";
    return zipOf({{QStringLiteral("[Content_Types].xml"), types},
                  {QStringLiteral("_rels/.rels"), rels},
                  {QStringLiteral("word/document.xml"), document}});
}

// Not an Anki collection (that is an SQLite file): the cards as tab-separated text in a ZIP,
// enough to be saved and opened as an archive.
QByteArray deckOf(const QList<NotebookNotes>& notes)
{
    QByteArray cards;
    for (const NotebookNotes& n : notes)
        for (const Flashcard& card : n.notebook->flashcards) {
            QString front = card.front;
            QString back = card.back;
            // A tab parts front from back and a newline ends the card, so neither may remain
            // inside a text: a front of "a", newline, "b" is written as "a b".
            front.replace(u'\t', u' ').replace(u'\n', u' ');
            back.replace(u'\t', u' ').replace(u'\n', u' ');
            cards += (front + u'\t' + back + u'\n').toUtf8();
        }
    return zipOf({{QStringLiteral("cards.txt"), cards}});
}

// ---- Downloads -------------------------------------------------------------------------------

QByteArray slugOf(const QString& name)
{
    // Anything but a letter or digit becomes a dash, and empty parts are dropped, so "Biology 101:
    // Cells" gives "biology-101-cells" with no doubled or outer dashes. Letters beyond ASCII are
    // kept, so callers must read the bytes as UTF-8. A name such as "!!!" leaves no parts and gets
    // the fixed name.
    QString slug;
    for (const QChar c : name.toLower())
        slug += c.isLetterOrNumber() ? c : u'-';
    const QStringList parts = slug.split(u'-', Qt::SkipEmptyParts);
    return parts.isEmpty() ? QByteArrayLiteral("tovan") : parts.join(u'-').toUtf8();
}

// Both download handlers end here once their checks have passed, so a refused request leaves the
// pending fault for the next one that succeeds.
HttpResponse fileAnswer(RouteContext& c, const QByteArray& bytes, const QByteArray& mimeType, const QString& fileName,
                        const QString& fingerprint)
{
    ExportsState& faults = c.server.areaState<ExportsState>();
    // Taken and cleared in one step. A value that matches none of the names below is used up too,
    // and the headers come out right.
    const QString wrong = std::exchange(faults.nextWrongHeader, QString());
    HttpResponse r;
    r.status = 200;
    r.body = bytes;
    r.header("Content-Type", mimeType);
    // Both forms, as servers send them: the plain one for old readers, the UTF-8 one for names
    // beyond ASCII.
    QByteArray ascii;
    // A quote or backslash would upset the quoted file name, so both become "_", as does each
    // UTF-16 unit beyond ASCII: "é.pdf" is sent as "_.pdf" here and in full in the second form.
    for (const QChar ch : fileName)
        ascii += (ch.unicode() < 0x80 && ch != u'"' && ch != u'\\') ? char(ch.unicode()) : '_';
    r.header("Content-Disposition",
             "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" + QUrl::toPercentEncoding(fileName));
    r.header("X-Tovan-API-Contract-Version", "tovan-api-v1");
    r.header("X-Tovan-Endpoint-Contract-Version", wrong == QLatin1String("endpoint") ? "learning-export-v0" : kContract.toUtf8());
    r.header("X-Tovan-Export-Schema-Version", "1");
    r.header("X-Tovan-Export-Contract-Version",
             wrong == QLatin1String("contract") ? "learning-export-v2" : kContract.toUtf8());
    r.header("X-Tovan-Export-Renderer-Version", kRenderer.toUtf8());
    if (wrong != QLatin1String("missing-snapshot"))
        r.header("X-Tovan-Export-Snapshot-At", wire::date(StandinStore::now()).toUtf8());
    r.header("X-Tovan-Export-Content-Fingerprint",
             (wrong == QLatin1String("fingerprint") ? fingerprint.toUpper() : fingerprint).toUtf8());
    return r;
}

std::optional<HttpResponse> refusedRenderer(const RouteContext& c)
{
    // A missing or non-string version reads as an empty string and is refused as well.
    if (c.body().value(QStringLiteral("rendererVersion")).toString() != kRenderer)
        return backend::error(400, QStringLiteral("unsupported_export_contract"),
                              QStringLiteral("This renderer version is not supported."));
    return std::nullopt;
}

// The checks run from contract and renderer through workspace and format to the notebooks, and the
// first that fails decides the error a client sees.
HttpResponse studyGuide(RouteContext& c)
{
    if (auto refused = c.needsContract(kContract, QStringLiteral("unsupported_export_contract")))
        return *refused;
    if (auto refused = refusedRenderer(c))
        return *refused;
    StandinStore& store = c.server.store();
    const Workspace* w = c.id().isNull() ? nullptr : store.workspace(c.id(), c.userId);
    if (!w)
        return backend::notFound();
    const QString format = c.body().value(QStringLiteral("format")).toString();
    static const QStringList formats{QStringLiteral("pdf"), QStringLiteral("markdown"), QStringLiteral("notion"),
                                     QStringLiteral("google_docs")};
    if (!formats.contains(format))
        return backend::error(400, QStringLiteral("invalid_request"), QStringLiteral("Unknown export format."));
    const QList<NotebookNotes> all = guideOf(c.server, w->id);
    QList<NotebookNotes> chosen;
    // The guide follows the order of the request, not of the store, and an id given twice puts its
    // notebook in twice. One value that is no id or matches no notebook refuses the whole export.
    for (const QJsonValue& value : c.body().value(QStringLiteral("notebookIds")).toArray()) {
        const auto id = backend::uuidOf(value);
        const auto found = std::find_if(all.cbegin(), all.cend(),
                                        [&](const NotebookNotes& n) { return id && n.notebook->id == *id; });
        if (found == all.cend())
            return backend::error(404, QStringLiteral("not_found"), QStringLiteral("A selected notebook is not in this workspace."));
        chosen.append(*found);
    }
    // An empty or missing notebookIds also ends here, as nothing was chosen. One notebook with
    // notes is enough; the others then show as a bare heading in the guide.
    const bool anyNotes = std::any_of(chosen.cbegin(), chosen.cend(), [](const NotebookNotes& n) { return !n.blocks.isEmpty(); });
    if (!anyNotes)
        return backend::error(404, QStringLiteral("no_notes"), QStringLiteral("There are no organized notes to export."));
    // Taken over all notebooks rather than the chosen ones, so that it equals the fingerprint in
    // the options as long as the notes stay the same.
    const QString fingerprint = fingerprintOf(all);
    const QString base = QString::fromUtf8(slugOf(w->name));
    if (format == QLatin1String("pdf"))
        return fileAnswer(c, pdfOf(w->name, chosen), "application/pdf", base + QStringLiteral("-study-guide.pdf"), fingerprint);
    if (format == QLatin1String("markdown"))
        return fileAnswer(c, markdownOf(w->name, chosen), "text/markdown; charset=utf-8",
                          base + QStringLiteral("-study-guide.md"), fingerprint);
    if (format == QLatin1String("notion"))
        return fileAnswer(c, zipOf({{w->name + QStringLiteral(".md"), markdownOf(w->name, chosen)}}), "application/zip",
                          base + QStringLiteral("-notion-import.zip"), fingerprint);
    // The format was checked against the list above, so what is left is "google_docs". A format
    // added to that list needs its own branch before this line.
    return fileAnswer(c, docxOf(w->name, chosen),
                      "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
                      base + QStringLiteral("-google-docs.docx"), fingerprint);
}

HttpResponse ankiDeck(RouteContext& c)
{
    if (auto refused = c.needsContract(kContract, QStringLiteral("unsupported_export_contract")))
        return *refused;
    if (auto refused = refusedRenderer(c))
        return *refused;
    StandinStore& store = c.server.store();
    const Workspace* w = c.id().isNull() ? nullptr : store.workspace(c.id(), c.userId);
    if (!w)
        return backend::notFound();
    const QList<NotebookNotes> all = guideOf(c.server, w->id);
    QList<NotebookNotes> chosen = all;
    QString name = w->name;
    // Without the key the deck covers the whole workspace. With it, a value that yields no id is
    // refused rather than read as "all".
    if (c.body().contains(QStringLiteral("notebookId"))) {
        const auto id = backend::uuidOf(c.body().value(QStringLiteral("notebookId")));
        const auto found = std::find_if(all.cbegin(), all.cend(),
                                        [&](const NotebookNotes& n) { return id && n.notebook->id == *id; });
        if (found == all.cend())
            return backend::error(404, QStringLiteral("not_found"), QStringLiteral("That notebook is not in this workspace."));
        chosen = {*found};
        // Both names go through slugOf together: workspace "Bio" and notebook "Cells 1" give
        // "bio-cells-1.apkg".
        name += u'-' + found->notebook->title;
    }
    // Judged by cards alone, so a notebook with no notes can still be exported as a deck.
    const bool anyCards = std::any_of(chosen.cbegin(), chosen.cend(), [](const NotebookNotes& n) { return n.notebook->cardCount() > 0; });
    if (!anyCards)
        return backend::error(404, QStringLiteral("no_cards"), QStringLiteral("There are no review cards to export."));
    return fileAnswer(c, deckOf(chosen), "application/octet-stream", QString::fromUtf8(slugOf(name)) + QStringLiteral(".apkg"),
                      fingerprintOf(all));
}

void addRoutes(RouteTable& table, StandinServer&)
{
    table.answer("GET", QStringLiteral("/v1/workspaces/{id}/exports/options"), options, kContract);
    table.answer("POST", QStringLiteral("/v1/workspaces/{id}/exports/study-guide"), studyGuide, kContract);
    table.answer("POST", QStringLiteral("/v1/workspaces/{id}/exports/anki"), ankiDeck, kContract);
}

// Not used by name: constructing it at program start is what enters the area and its addRoutes. It
// stands after the contract strings, which are therefore ready before it.
const StandinArea::Registration registration({"exports", addRoutes});
} // namespace

} // namespace standin
