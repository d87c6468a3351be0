/*
 * Makes PDF and PowerPoint files in memory and reads page texts back out of them. writePdf paints
 * through paintPdf, while writeDeck builds the XML parts of a presentation and packs them with
 * zipOf. pdfPageTexts reads a PDF directly; readDeck first has LibreOffice turn a deck into a PDF
 * and then uses pdfPageTexts. Deck readings share one DeckConversions object, made on first need
 * and deleted from the event loop once none is running. readDeck therefore needs a
 * QCoreApplication with a running event loop, and its result arrives only after it has returned.
 */
#include "StandinDocuments.h"

#include "platform/office/LibreOfficeConverter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPointer>
#include <QTemporaryDir>
#include <QUuid>

#include <array>
#include <memory>

namespace standin {

// A line of three dashes starts a new page and blank lines are dropped, so "A", "---", "B" gives
// two pages of one line each. The list starts with one page, so empty text still gives one empty
// page.
QList<QStringList> pagesOf(const QString& text)
{
    QList<QStringList> pages{{}};
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed() == QLatin1String("---"))
            pages.append(QStringList());
        else if (!line.trimmed().isEmpty())
            pages.last().append(line.trimmed());
    }
    return pages;
}

QByteArray paintPdf(const QString& title, const std::function<void(QPdfWriter& writer, QPainter& painter)>& draw)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block destroys the painter and then the writer before the buffer is read. The
        // end of a PDF is written only when painting ends, so reading earlier would give a
        // truncated file.
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("tovan-standin"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        // At 72 dots per inch one painter unit is one point, so the coordinates used in draw are
        // points.
        writer.setResolution(72);
        QPainter painter(&writer);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(12);
        painter.setFont(font);
        draw(writer, painter);
    }
    return buffer.data();
}

QByteArray writePdf(const QString& title, const QList<QStringList>& pages)
{
    // The font is small enough that the longest seeded sentence stays inside the page's width.
    return paintPdf(title, [&](QPdfWriter& writer, QPainter& painter) {
        for (qsizetype p = 0; p < pages.size(); ++p) {
            // The writer opens with its first page ready, so newPage is called only between pages:
            // twice for three pages. An empty list still gives one blank page.
            if (p > 0)
                writer.newPage();
            // y is the baseline of the text: 72, 94, 116 and so on. Nothing wraps or moves on to a
            // new page, so callers must keep pages short.
            qreal y = 72;
            for (const QString& line : pages[p]) {
                painter.drawText(QPointF(48, y), line);
                y += 22;
            }
        }
    });
}

namespace {
// The CRC-32 that ZIP readers check each entry against. The register starts as all ones and is
// inverted at the end, so empty data gives 0.
quint32 crc32(const QByteArray& data)
{
    // Built once, on the first call. Each slot holds the effect of one byte value, worked out bit
    // by bit, so the loop below needs one lookup per byte.
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char byte : data)
        c = table[(c ^ quint8(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// ZIP numbers are stored low byte first whatever the machine's own order: 0x0800 is written as 00
// 08.
void put16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

// The low half goes first, so 0x04034b50 comes out as 50 4B 03 04, the "PK" mark that opens a ZIP
// entry.
void put32(QByteArray& out, quint32 v)
{
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}
} // namespace

// Each entry is written twice: a local header with its data goes to out, and a matching record to
// directory, which is appended at the end. Sizes and offsets have 32 bits and the entry count 16,
// so the archive must stay below 4 GB and 65536 entries.
QByteArray zipOf(const QList<QPair<QString, QByteArray>>& entries)
{
    QByteArray out;
    QByteArray directory;
    for (const auto& [name, data] : entries) {
        const QByteArray utf8Name = name.toUtf8();
        const quint32 crc = crc32(data);
        // Taken before the header is written, so it points at the header's first byte; the
        // directory record needs it to find the entry.
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0x0800); // names in UTF-8
        put16(out, 0);      // stored
        // The time is 0 and the date is fixed, so the same entries always give the same bytes.
        put16(out, 0);
        put16(out, 0x21);   // 1980-01-01
        put32(out, crc);
        // Compressed size and then plain size. They are equal because the data is stored as it is.
        put32(out, quint32(data.size()));
        put32(out, quint32(data.size()));
        put16(out, quint16(utf8Name.size()));
        put16(out, 0);
        out += utf8Name + data;

        // Method, date, checksum, sizes and name must agree with the local header above, so a
        // change to one block belongs in both.
        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, 0x0800);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0x21);
        put32(directory, crc);
        put32(directory, quint32(data.size()));
        put32(directory, quint32(data.size()));
        put16(directory, quint16(utf8Name.size()));
        // The lengths of the extra field and comment, the disk number and the internal attributes,
        // all zero. The four-byte external attributes follow, then the header's offset.
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        directory += utf8Name;
    }
    // Must be measured before the directory is appended, since the closing record has to give
    // where the directory starts.
    const quint32 directoryOffset = quint32(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The count is written twice: entries on this disk and entries in all, the same in an archive
    // of one piece.
    put16(out, quint16(entries.size()));
    put16(out, quint16(entries.size()));
    put32(out, quint32(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

namespace {
const QByteArray kXml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
const QByteArray kPresentationNs = "http://schemas.openxmlformats.org/presentationml/2006/main";
const QByteArray kDrawingNs = "http://schemas.openxmlformats.org/drawingml/2006/main";
const QByteArray kRelationNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const QByteArray kPackageRelationNs = "http://schemas.openxmlformats.org/package/2006/relationships";
const QByteArray kContentType = "application/vnd.openxmlformats-officedocument.";

QByteArray namespaces()
{
    return " xmlns:a=\"" + kDrawingNs + "\" xmlns:r=\"" + kRelationNs + "\" xmlns:p=\"" + kPresentationNs + "\"";
}

// Ids follow the position in the list: the first entry is rId1, the second rId2. The XML parts
// refer to these ids by number, so reordering a list means changing the parts that use it.
QByteArray relationships(const QList<QPair<QByteArray, QByteArray>>& typeAndTarget)
{
    QByteArray out = kXml + "<Relationships xmlns=\"" + kPackageRelationNs + "\">";
    for (qsizetype i = 0; i < typeAndTarget.size(); ++i)
        out += "<Relationship Id=\"rId" + QByteArray::number(i + 1) + "\" Type=\"" + kRelationNs + '/' + typeAndTarget[i].first
               + "\" Target=\"" + typeAndTarget[i].second + "\"/>";
    return out + "</Relationships>";
}

// The head that a shape tree must open with. It takes shape id 1, so the text boxes on a slide
// start at 2.
QByteArray emptyShapeTree()
{
    return "<p:nvGrpSpPr><p:cNvPr id=\"1\" name=\"\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>";
}

// top and height are in EMU, 914400 to the inch, and size is in hundredths of a point, so 3600 is
// 36 points. The left edge of 457200 and width of 8229600 leave half an inch on either side of a
// slide 9144000 wide.
QByteArray textBox(int id, const char* name, int top, int height, const QStringList& paragraphs, int size)
{
    QByteArray body;
    // Escaping keeps characters such as < and & in a text from breaking the XML.
    for (const QString& text : paragraphs)
        body += "<a:p><a:r><a:rPr lang=\"en-US\" sz=\"" + QByteArray::number(size) + "\"/><a:t>" + text.toHtmlEscaped().toUtf8()
                + "</a:t></a:r></a:p>";
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"" + QByteArray::number(id) + "\" name=\"" + name
           + "\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"457200\" y=\"" + QByteArray::number(top)
           + "\"/><a:ext cx=\"8229600\" cy=\"" + QByteArray::number(height)
           + "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr><p:txBody><a:bodyPr wrap=\"square\"/>"
             "<a:lstStyle/>"
           + body + "</p:txBody></p:sp>";
}

QByteArray theme()
{
    const auto colour = [](const char* name, const char* rgb) {
        return "<a:" + QByteArray(name) + "><a:srgbClr val=\"" + rgb + "\"/></a:" + name + '>';
    };
    // The colour scheme needs its twelve entries in this order: the dark and light pairs, six
    // accents, then the two link colours.
    QByteArray colours = colour("dk1", "000000") + colour("lt1", "FFFFFF") + colour("dk2", "1F2937") + colour("lt2", "F3F4F6");
    for (int i = 1; i <= 6; ++i)
        colours += colour(("accent" + QByteArray::number(i)).constData(), "2563EB");
    colours += colour("hlink", "2563EB") + colour("folHlink", "7C3AED");
    // The format scheme requires at least three fills, lines, effects and background fills, so
    // each of these is repeated three times below.
    const QByteArray fill = "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
    const QByteArray line = "<a:ln w=\"9525\">" + fill + "</a:ln>";
    const QByteArray effect = "<a:effectStyle><a:effectLst/></a:effectStyle>";
    const QByteArray font = "<a:latin typeface=\"DejaVu Sans\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/>";
    return kXml + "<a:theme xmlns:a=\"" + kDrawingNs + "\" name=\"Plain\"><a:themeElements><a:clrScheme name=\"Plain\">" + colours
           + "</a:clrScheme><a:fontScheme name=\"Plain\"><a:majorFont>" + font + "</a:majorFont><a:minorFont>" + font
           + "</a:minorFont></a:fontScheme><a:fmtScheme name=\"Plain\"><a:fillStyleLst>" + fill + fill + fill
           + "</a:fillStyleLst><a:lnStyleLst>" + line + line + line + "</a:lnStyleLst><a:effectStyleLst>" + effect + effect
           + effect + "</a:effectStyleLst><a:bgFillStyleLst>" + fill + fill + fill
           + "</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>";
}
} // namespace

QByteArray writeDeck(const QList<Slide>& slides)
{
    QByteArray types = kXml + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                              "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                              "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
    // Notes a part's content type. The default for the xml extension is only plain XML, so a part
    // without an entry here would not be known as a slide, master or theme.
    const auto part = [&](const QByteArray& name, const QByteArray& type) {
        types += "<Override PartName=\"/ppt/" + name + "\" ContentType=\"" + kContentType + type + "+xml\"/>";
    };
    part("presentation.xml", "presentationml.presentation.main");
    part("slideMasters/slideMaster1.xml", "presentationml.slideMaster");
    part("slideLayouts/slideLayout1.xml", "presentationml.slideLayout");
    part("theme/theme1.xml", "theme");
    QByteArray slideIds;
    // Master and theme hold rId1 and rId2, so slide i, counted from 0, gets rId(i + 3). Another
    // fixed link placed here would shift that number.
    QList<QPair<QByteArray, QByteArray>> presentationLinks{{"slideMaster", "slideMasters/slideMaster1.xml"},
                                                           {"theme", "theme/theme1.xml"}};
    QList<QPair<QString, QByteArray>> entries;
    for (qsizetype i = 0; i < slides.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        part("slides/slide" + n + ".xml", "presentationml.slide");
        // Slide ids may not be below 256. The first slide gets id 256, link rId3 and the file
        // slide1.xml.
        slideIds += "<p:sldId id=\"" + QByteArray::number(256 + i) + "\" r:id=\"rId" + QByteArray::number(i + 3) + "\"/>";
        presentationLinks.append({"slide", "slides/slide" + n + ".xml"});
        // The title box ends at 457200 + 1143000 = 1600200, above the body's top at 1828800. The
        // body ends at 5943600, inside the slide height of 6858000.
        const QByteArray slide = kXml + "<p:sld" + namespaces() + "><p:cSld><p:spTree>" + emptyShapeTree()
                                 + textBox(2, "Title", 457200, 1143000, {slides[i].title}, 3600)
                                 + textBox(3, "Body", 1828800, 4114800, slides[i].lines, 2400) + "</p:spTree></p:cSld></p:sld>";
        entries.append({QStringLiteral("ppt/slides/slide%1.xml").arg(i + 1), slide});
        entries.append({QStringLiteral("ppt/slides/_rels/slide%1.xml.rels").arg(i + 1),
                        relationships({{"slideLayout", "../slideLayouts/slideLayout1.xml"}})});
    }
    types += "</Types>";
    // Master ids start at 2147483648, and the layout takes the next number because masters and
    // layouts share one range of ids.
    const QByteArray presentation = kXml + "<p:presentation" + namespaces()
                                    + "><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rId1\"/></p:sldMasterIdLst>"
                                      "<p:sldIdLst>"
                                    + slideIds
                                    + "</p:sldIdLst><p:sldSz cx=\"9144000\" cy=\"6858000\"/><p:notesSz cx=\"6858000\" cy=\"9144000\"/>"
                                      "</p:presentation>";
    const QByteArray master =
        kXml + "<p:sldMaster" + namespaces() + "><p:cSld><p:spTree>" + emptyShapeTree()
        + "</p:spTree></p:cSld><p:clrMap bg1=\"lt1\" tx1=\"dk1\" bg2=\"lt2\" tx2=\"dk2\" accent1=\"accent1\" accent2=\"accent2\" "
          "accent3=\"accent3\" accent4=\"accent4\" accent5=\"accent5\" accent6=\"accent6\" hlink=\"hlink\" folHlink=\"folHlink\"/>"
          "<p:sldLayoutIdLst><p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/></p:sldLayoutIdLst></p:sldMaster>";
    const QByteArray layout =
        kXml + "<p:sldLayout" + namespaces() + "><p:cSld><p:spTree>" + emptyShapeTree() + "</p:spTree></p:cSld></p:sldLayout>";
    // Each prepend goes in front of the last, so the archive's order is the reverse of these
    // lines: [Content_Types].xml comes first and the slides last.
    entries.prepend({QStringLiteral("ppt/theme/theme1.xml"), theme()});
    entries.prepend({QStringLiteral("ppt/slideLayouts/_rels/slideLayout1.xml.rels"),
                     relationships({{"slideMaster", "../slideMasters/slideMaster1.xml"}})});
    entries.prepend({QStringLiteral("ppt/slideLayouts/slideLayout1.xml"), layout});
    entries.prepend({QStringLiteral("ppt/slideMasters/_rels/slideMaster1.xml.rels"),
                     relationships({{"slideLayout", "../slideLayouts/slideLayout1.xml"}, {"theme", "../theme/theme1.xml"}})});
    entries.prepend({QStringLiteral("ppt/slideMasters/slideMaster1.xml"), master});
    entries.prepend({QStringLiteral("ppt/_rels/presentation.xml.rels"), relationships(presentationLinks)});
    entries.prepend({QStringLiteral("ppt/presentation.xml"), presentation});
    entries.prepend({QStringLiteral("_rels/.rels"), relationships({{"officeDocument", "ppt/presentation.xml"}})});
    entries.prepend({QStringLiteral("[Content_Types].xml"), types});
    return zipOf(entries);
}

// No value means the bytes could not be opened as a PDF; a readable page without text gives an
// empty string instead. With maxPages 3, a document of ten pages yields the first three.
std::optional<QStringList> pdfPageTexts(const QByteArray& pdf, int maxPages)
{
    QByteArray bytes = pdf;
    // The document reads from the buffer for as long as it lives, so the bytes and the buffer are
    // declared first and destroyed last.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready)
        return std::nullopt;
    QStringList pages;
    for (int page = 0; page < std::min(document.pageCount(), maxPages); ++page)
        pages.append(document.getAllText(page).text());
    return pages;
}

namespace {
// The stand-in's own converter and folder: its conversions never wait behind the application's,
// and the decks it writes stay private to this user. Both last only while decks are being read:
// LibreOffice's profile is half a megabyte, and a stand-in that is stopped (never asked to quit)
// would leave one behind in the temporary folder for every run.
struct DeckConversions {
    // Declared before the converter, whose options use its path. Members are destroyed in reverse,
    // so the converter is gone before its folder is removed.
    QTemporaryDir folder;
    tovan::LibreOfficeConverter converter{[this] {
        tovan::LibreOfficeConverterOptions options;
        options.profileFolder = folder.filePath(QStringLiteral("profile"));
        return options;
    }()};
    // Conversions begun and not yet ended; the object may be deleted only at 0.
    int running = 0;
};

// Returns the pointer by reference so that the functions below can fill and clear the one slot.
DeckConversions*& deckConversionsSlot()
{
    static DeckConversions* conversions = nullptr;
    return conversions;
}

DeckConversions& deckConversions()
{
    DeckConversions*& conversions = deckConversionsSlot();
    if (!conversions) {
        conversions = new DeckConversions;
        // A stand-in asked to quit in the middle of a deck takes its folder along too.
        static const bool removedAtQuit = [] {
            // Registered once, although the object may be made and deleted many times. The routine
            // looks in the slot at quitting time, and deleting a null pointer does nothing.
            qAddPostRoutine([] {
                delete deckConversionsSlot();
                deckConversionsSlot() = nullptr;
            });
            return true;
        }();
        Q_UNUSED(removedAtQuit);
    }
    return *conversions;
}

// From the event loop: the converter may be the one whose signal is being delivered.
void endDeckConversionsWhenIdle()
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            // The count is tested when the queued call runs, so a deck begun in the meantime keeps
            // the object alive. If two such calls are queued, the second finds the slot empty.
            DeckConversions*& conversions = deckConversionsSlot();
            if (conversions && conversions->running == 0) {
                delete conversions;
                conversions = nullptr;
            }
        },
        Qt::QueuedConnection);
}
} // namespace

QString deckReadingFolder()
{
    // Looks at the slot directly, so that asking for the folder does not create one. The result is
    // empty while no deck is being read.
    const DeckConversions* conversions = deckConversionsSlot();
    return conversions ? conversions->folder.path() : QString();
}

void readDeck(QObject* context, const QByteArray& deck, std::function<void(std::optional<QStringList>)> done)
{
    DeckConversions& conversions = deckConversions();
    // If the context is destroyed before the result is due, done is not called. A null context has
    // the same effect.
    QPointer<QObject> guard(context);
    // The result is always queued, so done never runs inside readDeck, not even when the deck
    // fails at once.
    const auto finish = [guard, done](std::optional<QStringList> pages) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done, pages] {
                if (guard)
                    done(pages);
            },
            Qt::QueuedConnection);
    };
    // A fresh name for each deck keeps readings that overlap from writing over one another.
    const QString path = conversions.folder.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".pptx"));
    QFile file(path);
    // A short write counts as failure too. running has not been raised yet, so the idle check can
    // delete an object made just for this call.
    if (!conversions.folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(deck) != deck.size()) {
        finish(std::nullopt);
        endDeckConversionsWhenIdle();
        return;
    }
    // Closing flushes the deck to disk before the converter reads it.
    file.close();
    // Raised before the conversion starts, because ended lowers it and may be called directly
    // below.
    ++conversions.running;
    tovan::OfficeConversion* conversion = conversions.converter.convert(path);
    const auto ended = [conversion, finish, path] {
        // Stays without a value if the conversion failed, or if its PDF cannot be opened or read.
        std::optional<QStringList> pages;
        if (conversion->outcome() == tovan::OfficeConversion::Outcome::converted) {
            QFile pdf(conversion->pdfPath());
            if (pdf.open(QIODevice::ReadOnly))
                pages = pdfPageTexts(pdf.readAll());
            QFile::remove(conversion->pdfPath());
        }
        QFile::remove(path);
        // The count must fall before the idle check is queued. That check is queued ahead of the
        // result, so after the last deck the folder is already gone when done runs.
        --deckConversions().running;
        endDeckConversionsWhenIdle();
        finish(pages);
    };
    // A conversion may be over by the time convert returns, and then its finished signal would be
    // missed, so ended is called by hand. Otherwise the converter is the context: if it is deleted
    // at quit, ended does not run and cannot create a new DeckConversions.
    if (!conversion->isRunning())
        ended();
    else
        QObject::connect(conversion, &tovan::OfficeConversion::finished, &conversions.converter, ended);
}

} // namespace standin
