#include "TestRegistry.h"

#include "sources/view/SourceTextDocumentFill.h"

#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

namespace sourcetextdocumentfilltest {
using namespace tovan;

// The document text with the layout breaks of the document's own taken out: the text as it was.
QString heldText(const QTextDocument& doc, const sourcetext::LayoutBreaks& breaks)
{
    QString held = doc.toPlainText();
    const auto& at = breaks.positions();
    for (qsizetype i = at.size() - 1; i >= 0; --i)
        held.remove(int(at.at(i) + i), 1);
    return held;
}

class SourceTextDocumentFillTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Piece by piece or at once, the document is the same, unit for unit and format for format.
    void piecesMakeTheWholeDocument_data()
    {
        QTest::addColumn<qsizetype>("budget");
        QTest::newRow("a line a piece") << qsizetype(1);
        QTest::newRow("small pieces") << qsizetype(700);
        QTest::newRow("pieces longer than a solid run") << qsizetype(9000);
        QTest::newRow("pieces inside long lines") << qsizetype(3000);
    }
    void piecesMakeTheWholeDocument()
    {
        QFETCH(qsizetype, budget);
        QString text;
        for (int n = 1; n <= 300; ++n) {
            text += QStringLiteral("Line %1 with https://example.com/%1 in it.\n").arg(n);
            if (n % 100 == 0)
                text += QStringLiteral("# A heading\r") + QString(8500, u'z') + QStringLiteral("\r\n    code\n");
            // Long lines of words (a heading among them) that pieces end inside, and empty lines.
            if (n % 100 == 50)
                text += QStringLiteral("# A long heading ") + QStringLiteral("wave ").repeated(6000) + QStringLiteral("\n\n\n\n")
                        + QStringLiteral("plain words, https://example.org/%1 and more ").arg(n).repeated(700) + u'\n';
        }
        const QList<SourceReaderSection> sections{{QStringLiteral("One"), text}, {QStringLiteral("Two"), QStringLiteral("end")}};
        const auto spans = sourcetext::sectionSpans(sections);
        sourcetext::DrawnMark mark;
        mark.kind = SourceTextMarkKind::annotation;
        mark.id = QUuid::createUuid();
        mark.range = {spans.at(0).bodyRange.location + 200, 3000}; // across many pieces
        QTextDocument whole;
        QTextDocument pieces;
        sourcetext::LayoutBreaks wholeBreaks;
        sourcetext::LayoutBreaks pieceBreaks;
        SourceTextDocumentFill all(&whole, sections, spans, {mark}, SourceKind::text, &wholeBreaks);
        QVERIFY(all.append(1 << 30));
        SourceTextDocumentFill fill(&pieces, sections, spans, {mark}, SourceKind::text, &pieceBreaks);
        int turns = 0;
        qsizetype filled = 0;
        while (!fill.append(budget)) {
            ++turns;
            QVERIFY(fill.filledTextLength() > filled);
            filled = fill.filledTextLength();
        }
        QVERIFY(turns > 1);
        QCOMPARE(pieceBreaks.positions(), wholeBreaks.positions());
        QCOMPARE(pieces.toPlainText(), whole.toPlainText());
        QCOMPARE(pieces.blockCount(), whole.blockCount());
        for (QTextBlock a = whole.begin(), b = pieces.begin(); a.isValid(); a = a.next(), b = b.next()) {
            QCOMPARE(b.blockFormat(), a.blockFormat());
            // Fragments may split elsewhere; the format of each character is what counts.
            for (int i = 0; i < a.length() - 1; i += 97) {
                QTextCursor ca(a);
                ca.setPosition(a.position() + i + 1);
                QTextCursor cb(b);
                cb.setPosition(b.position() + i + 1);
                QCOMPARE(cb.charFormat(), ca.charFormat());
            }
        }
    }

    // Texts of many short lines go in a bounded number of paragraphs a piece; piece by piece, the
    // document is still the one made at once, for every kind of line end and none.
    void fewLinesAPieceMakeTheWholeDocument_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("lines");
        QTest::newRow("empty lines") << QString(5000, u'\n') << qsizetype(64);
        QTest::newRow("empty lines, one a piece") << QString(300, u'\n') << qsizetype(1);
        QTest::newRow("empty CR LF lines") << QStringLiteral("\r\n").repeated(3000) << qsizetype(100);
        QTest::newRow("lone carriage returns") << QString(3000, u'\r') + QStringLiteral("end") << qsizetype(100);
        QTest::newRow("mixed line ends") << QStringLiteral("a\r\rb\n\r\n\n").repeated(700) << qsizetype(37);
        QTest::newRow("headings") << QStringLiteral("# Heading\n## Sub\n").repeated(1500) << qsizetype(128);
        QTest::newRow("one long line among empty ones")
            << QString(200, u'\n') + QString(20000, u'x') + QString(200, u'\n') << qsizetype(50);
    }
    void fewLinesAPieceMakeTheWholeDocument()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, lines);
        const QList<SourceReaderSection> sections{{QStringLiteral("One"), text}, {QStringLiteral("Two"), text.left(40)}};
        const auto spans = sourcetext::sectionSpans(sections);
        QTextDocument whole;
        QTextDocument pieces;
        sourcetext::LayoutBreaks wholeBreaks;
        sourcetext::LayoutBreaks pieceBreaks;
        SourceTextDocumentFill all(&whole, sections, spans, {}, SourceKind::markdown, &wholeBreaks);
        QVERIFY(all.append(1 << 30));
        SourceTextDocumentFill fill(&pieces, sections, spans, {}, SourceKind::markdown, &pieceBreaks);
        int turns = 0;
        int blocks = pieces.blockCount();
        for (qsizetype filled = 0; !fill.append(1 << 30, lines); filled = fill.filledTextLength()) {
            ++turns;
            QVERIFY(fill.filledTextLength() > filled);
            // A piece holds its lines, and the label's blocks when a section begins in it.
            QVERIFY2(pieces.blockCount() - blocks <= lines + 3, qPrintable(QString::number(pieces.blockCount() - blocks)));
            blocks = pieces.blockCount();
        }
        QVERIFY(turns > 1);
        QCOMPARE(pieceBreaks.positions(), wholeBreaks.positions());
        QCOMPARE(pieces.toPlainText(), whole.toPlainText());
        QCOMPARE(pieces.blockCount(), whole.blockCount());
        for (QTextBlock a = whole.begin(), b = pieces.begin(); a.isValid(); a = a.next(), b = b.next()) {
            QCOMPARE(b.blockFormat(), a.blockFormat());
            QCOMPARE(b.charFormat(), a.charFormat());
            if (a.length() > 1) {
                QTextCursor ca(a);
                ca.setPosition(a.position() + 1);
                QTextCursor cb(b);
                cb.setPosition(b.position() + 1);
                QCOMPARE(cb.charFormat(), ca.charFormat());
            }
        }
    }

    // A line of words far longer than a piece goes in a piece at a time: each piece ends inside it,
    // after a blank the document breaks the paragraph at, and the next goes on from there.
    void aLongLineGoesInAPieceAtATime()
    {
        const QString line = QStringLiteral("light bends through glass ").repeated(12000);
        const QList<SourceReaderSection> sections{{QStringLiteral("One"), line}};
        const auto spans = sourcetext::sectionSpans(sections);
        QTextDocument doc;
        sourcetext::LayoutBreaks breaks;
        SourceTextDocumentFill fill(&doc, sections, spans, {}, SourceKind::text, &breaks);
        const qsizetype body = spans.at(0).bodyRange.location;
        qsizetype filled = body;
        int pieces = 0;
        while (!fill.append(40 * 1024)) {
            ++pieces;
            const qsizetype piece = fill.filledTextLength() - filled;
            QVERIFY2(piece > 0 && piece <= 40 * 1024 + 2 * sourcetext::longParagraphLength, qPrintable(QString::number(piece)));
            // It ends after a blank, which the document holds as a paragraph break.
            QCOMPARE(line.at(fill.filledTextLength() - body - 1), u' ');
            QCOMPARE(doc.lastBlock().length(), 1);
            filled = fill.filledTextLength();
        }
        QVERIFY2(pieces >= line.size() / (40 * 1024 + 2 * sourcetext::longParagraphLength), qPrintable(QString::number(pieces)));
        QCOMPARE(doc.toPlainText().mid(int(body), int(line.size())), sourcetext::shownBody(line).text);
    }

    // Empty lines in a row go into the document a paragraph to many of them, the text unchanged.
    void emptyLinesGoTogether_data()
    {
        QTest::addColumn<qsizetype>("together");
        // The body's paragraphs: "start", the empty lines (4,999 in ten paragraphs of up to 512),
        // "end", and the empty line before the separator.
        QTest::addColumn<int>("bodyBlocks");
        QTest::newRow("held together") << SourceTextDocumentFill::emptyLinesPerParagraph << 13;
        QTest::newRow("one a paragraph") << qsizetype(1) << 5002;
    }
    void emptyLinesGoTogether()
    {
        QFETCH(qsizetype, together);
        QFETCH(int, bodyBlocks);
        const QString text = QStringLiteral("start") + QString(5000, u'\n') + QStringLiteral("end");
        const QList<SourceReaderSection> sections{{QStringLiteral("One"), text}};
        const auto spans = sourcetext::sectionSpans(sections);
        QTextDocument doc;
        sourcetext::LayoutBreaks breaks;
        SourceTextDocumentFill fill(&doc, sections, spans, {}, SourceKind::text, &breaks,
                                    std::numeric_limits<qsizetype>::max(), together);
        QVERIFY(fill.append(1 << 30));
        QCOMPARE(doc.toPlainText().mid(int(spans.at(0).bodyRange.location), int(text.size())), text);
        // The label's paragraph, the body's, and the one after the separator.
        QCOMPARE(doc.blockCount(), 1 + bodyBlocks + 1);
    }

    // Past the limit the text is cut where it falls, never inside a surrogate pair; what is in maps
    // as before.
    void cutAtTheLimit_data()
    {
        QTest::addColumn<qsizetype>("limit");
        QTest::addColumn<qsizetype>("held");
        QTest::newRow("inside a line") << qsizetype(25) << qsizetype(25);
        QTest::newRow("inside a surrogate pair") << qsizetype(27) << qsizetype(26);
        QTest::newRow("the whole text") << qsizetype(1000) << qsizetype(-1);
    }
    void cutAtTheLimit()
    {
        QFETCH(qsizetype, limit);
        QFETCH(qsizetype, held);
        const QString text = QStringLiteral("First line of it.\nSecond ") + QString::fromUtf8("x\U0001F600y\nmore");
        QCOMPARE(text.at(26).isHighSurrogate(), true);
        const QList<SourceReaderSection> sections{{QStringLiteral("S"), text}};
        const auto spans = sourcetext::sectionSpans(sections);
        QTextDocument doc;
        sourcetext::LayoutBreaks breaks;
        SourceTextDocumentFill fill(&doc, sections, spans, {}, SourceKind::text, &breaks, limit);
        while (!fill.append(4)) {
        }
        const qsizetype body = spans.at(0).bodyRange.location;
        if (held < 0) {
            QCOMPARE(fill.filledTextLength(), spans.at(0).fullRange.length);
            QCOMPARE(heldText(doc, breaks).mid(body, text.size()), text);
        } else {
            QCOMPARE(fill.filledTextLength(), body + held);
            QCOMPARE(heldText(doc, breaks).mid(body), text.left(held));
        }
    }
};

TOVAN_TEST(SourceTextDocumentFillTest)
} // namespace sourcetextdocumentfilltest

#include "tst_SourceTextDocumentFill.moc"
