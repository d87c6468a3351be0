/*
 * Pins the plain values the export sheets show: count texts, deck names, the line of selected
 * notes and the look of each study-guide format. Nearly all cases are data rows, built by a _data
 * slot and read back by column name in the slot it belongs to, so a new case is usually one more
 * row. No widget is opened: the functions take options, a scope, a selection or a format and give
 * back a value. The deck cases read the shared options() fixture, while the selection cases build
 * their own small notebooks.
 */
#include "ExportFixtures.h"
#include "TestRegistry.h"

#include "exports/view/ExportSheetValues.h"

#include <QTest>

using namespace tovan;
using namespace tovan::test::exports;

namespace {

// Notes come before cards and both are qint64, so swapped arguments still compile and change which
// notebooks count as having notes.
ExportNotebookOption valuesNotebook(const QUuid& id, const QString& title, qint64 notes, qint64 cards)
{
    ExportNotebookOption n;
    n.id = id;
    n.title = title;
    n.noteCount = notes;
    n.cardCount = cards;
    return n;
}

// Has to differ from the ids in options(): a scope on it is expected to count 0 cards and to fall
// back to the word "Notebook" in the deck name.
const QUuid unknownNotebook = QUuid::fromString(QStringLiteral("{DDDDDDDD-0000-4000-8000-00000000000D}"));

} // namespace

class ExportSheetValuesTest : public QObject {
    Q_OBJECT

private slots:
    void countTexts_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("cards");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("menu");
        QTest::newRow("zero is plural") << qint64(0) << "0 cards" << "0 notes" << "All 0 cards as an .apkg deck";
        QTest::newRow("one is singular") << qint64(1) << "1 card" << "1 note" << "All 1 card as an .apkg deck";
        QTest::newRow("two") << qint64(2) << "2 cards" << "2 notes" << "All 2 cards as an .apkg deck";
        // The digits run together, 12000 and not 12,000, so a locale-aware number format would
        // fail this row.
        QTest::newRow("no grouping") << qint64(12000) << "12000 cards" << "12000 notes"
                                     << "All 12000 cards as an .apkg deck";
        // Singular is for exactly 1, so a test such as count <= 1 would break both this row and
        // the zero row.
        QTest::newRow("negative is plural") << qint64(-1) << "-1 cards" << "-1 notes" << "All -1 cards as an .apkg deck";
    }
    void countTexts()
    {
        QFETCH(qint64, count);
        QFETCH(QString, cards);
        QFETCH(QString, notes);
        QFETCH(QString, menu);
        QCOMPARE(exportSheet::cardCountText(count), cards);
        QCOMPARE(exportSheet::noteCountText(count), notes);
        QCOMPARE(exportSheet::mediaMenuCardText(count), menu);
    }

    void deckValues_data()
    {
        // An empty optional stands for the whole workspace; the test body turns the value into a
        // scope.
        QTest::addColumn<std::optional<QUuid>>("scope");
        QTest::addColumn<qint64>("cards");
        QTest::addColumn<QString>("deck");
        // The fixture: A has 2 cards, B ("Empty") none, C none; the workspace total is 2.
        QTest::newRow("workspace") << std::optional<QUuid>() << qint64(2) << QString::fromUtf8("Biology 101 · All review cards");
        QTest::newRow("notebook with cards") << std::optional<QUuid>(notebookA) << qint64(2)
                                             << QString::fromUtf8("Biology 101 · Cells & Tissues");
        // A listed notebook without cards keeps its own title. The fallback word in the next row
        // is for an id that is not listed, not for a count of 0.
        QTest::newRow("notebook without cards") << std::optional<QUuid>(notebookC) << qint64(0)
                                                << QString::fromUtf8("Biology 101 · Genetics");
        QTest::newRow("unknown notebook") << std::optional<QUuid>(unknownNotebook) << qint64(0)
                                          << QString::fromUtf8("Biology 101 · Notebook");
    }
    void deckValues()
    {
        QFETCH(std::optional<QUuid>, scope);
        QFETCH(qint64, cards);
        QFETCH(QString, deck);
        const AnkiExportScope s = scope ? AnkiExportScope::notebook(*scope) : AnkiExportScope::workspace();
        QCOMPARE(exportSheet::selectedCardCount(options(), s), cards);
        QCOMPARE(exportSheet::deckName(options(), s), deck);
        // Looks for the middle dot by its code point. If the source were read in a wrong encoding,
        // both sides of the comparison above could be damaged alike and still match.
        QVERIFY(deck.contains(QChar(0x00B7)));
    }

    // The first entry with the id wins, as the sheet lists every entry in order.
    void duplicateIdTakesTheFirstEntry()
    {
        WorkspaceExportOptions o = options();
        // The numbers tell the outcomes apart: the first entry gives 2 cards, the last would give
        // 9 and a sum over both 11.
        o.notebooks.append(valuesNotebook(notebookA, QStringLiteral("Later copy"), 1, 9));
        QCOMPARE(exportSheet::selectedCardCount(o, AnkiExportScope::notebook(notebookA)), qint64(2));
        QCOMPARE(exportSheet::deckName(o, AnkiExportScope::notebook(notebookA)),
                 QString::fromUtf8("Biology 101 · Cells & Tissues"));
    }

    void selectionSummary_data()
    {
        QTest::addColumn<QList<ExportNotebookOption>>("notebooks");
        QTest::addColumn<QList<QUuid>>("deselect");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("allSelected");
        QTest::addColumn<qint64>("total");
        // The notes add up to 3 + 5 = 8, and turning A off leaves 5. Both have 0 cards, so a total
        // taken from cards could not pass.
        const QList<ExportNotebookOption> two = {valuesNotebook(notebookA, "A", 3, 0), valuesNotebook(notebookC, "C", 5, 0)};
        QTest::newRow("all selected") << two << QList<QUuid>{} << "8 of 8 notes selected" << true << qint64(8);
        QTest::newRow("one deselected") << two << QList<QUuid>{notebookA} << "5 of 8 notes selected" << false << qint64(8);
        QTest::newRow("none selected") << two << QList<QUuid>{notebookA, notebookC} << "0 of 8 notes selected" << false
                                       << qint64(8);
        // One note in total gives "note". The singular depends on the total, not on how many are
        // selected.
        QTest::newRow("the word follows the total") << QList<ExportNotebookOption>{valuesNotebook(notebookA, "A", 1, 0)}
                                                    << QList<QUuid>{} << "1 of 1 note selected" << true << qint64(1);
        // A has 4 cards but no notes, so it adds nothing to either number, and leaving it out does
        // not stop allSelected from being true.
        QTest::newRow("notebooks without notes left out")
            << QList<ExportNotebookOption>{valuesNotebook(notebookA, "A", 0, 4), valuesNotebook(notebookB, "B", 2, 0)}
            << QList<QUuid>{} << "2 of 2 notes selected" << true << qint64(2);
        // With nothing to choose from, allSelected is false even though no notebook is left
        // unselected. An "all of" check over an empty list would say true.
        QTest::newRow("nothing eligible") << QList<ExportNotebookOption>{valuesNotebook(notebookA, "A", 0, 4)} << QList<QUuid>{}
                                          << "0 of 0 notes selected" << false << qint64(0);
        QTest::newRow("no notebooks") << QList<ExportNotebookOption>{} << QList<QUuid>{} << "0 of 0 notes selected"
                                      << false << qint64(0);
    }
    void selectionSummary()
    {
        QFETCH(QList<ExportNotebookOption>, notebooks);
        QFETCH(QList<QUuid>, deselect);
        QFETCH(QString, summary);
        QFETCH(bool, allSelected);
        QFETCH(qint64, total);
        // A new selection starts with every notebook that has notes switched on, so one toggle for
        // each listed id turns it off.
        StudyGuideExportSelection selection(notebooks, StudyGuideExportFormat::pdf);
        for (const QUuid& id : deselect)
            selection.toggle(id);
        QCOMPARE(exportSheet::selectionSummary(selection), summary);
        QCOMPARE(exportSheet::allSelected(selection), allSelected);
        QCOMPARE(exportSheet::totalNoteCount(selection), total);
    }

    void formatLooks_data()
    {
        QTest::addColumn<StudyGuideExportFormat>("format");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("footer");
        QTest::addColumn<bool>("secondary");
        // PDF and Markdown share this note; the two formats meant for another service carry import
        // instructions instead.
        const QString saved = QStringLiteral("Built from saved notes, no AI generation");
        QTest::newRow("pdf") << StudyGuideExportFormat::pdf << "PDF" << "doc.richtext" << saved << false;
        QTest::newRow("markdown") << StudyGuideExportFormat::markdown << "Markdown" << "text.document" << saved << true;
        QTest::newRow("notion") << StudyGuideExportFormat::notion << "Notion" << "rectangle.stack.badge.plus"
                                << "Import the ZIP in Notion. No account connection is needed." << true;
        QTest::newRow("google docs") << StudyGuideExportFormat::googleDocs << "Google Docs" << "doc.badge.arrow.up"
                                     << "Upload the DOCX to Google Docs. No account connection is needed." << false;
    }
    void formatLooks()
    {
        QFETCH(StudyGuideExportFormat, format);
        QFETCH(QString, title);
        QFETCH(QString, symbol);
        QFETCH(QString, footer);
        QFETCH(bool, secondary);
        const exportSheet::StudyGuideFormatLook look = exportSheet::formatLook(format);
        QCOMPARE(look.title, title);
        QCOMPARE(look.symbol, symbol);
        QCOMPARE(look.footerNote, footer);
        QCOMPARE(look.secondaryTint, secondary);
        // The wording of the description is left open here; it just may not be empty.
        QVERIFY(!look.description.isEmpty());
    }
};

// Registers the class with the test runner. The .moc include has to follow the class, because a
// Q_OBJECT class defined in a source file needs its generated code in the same file.
TOVAN_TEST(ExportSheetValuesTest)
#include "tst_ExportSheetValues.moc"
