/*
 * Checks the export menu's rows for a given card count, then the menu built from them. The rows
 * test reads the wording and layout first and clicks the buttons last, using two counters to see
 * which callback ran. A second test looks at the row data alone, for the availability and symbols
 * that the buttons' accessible texts do not show.
 */
#include "TestRegistry.h"

#include "exports/view/ExportSheetButton.h"
#include "exports/view/WorkspaceMediaMenu.h"

#include <QFontMetricsF>
#include <QTest>

using namespace tovan;

// Rows are addressed by position throughout: 0 is the podcast, 1 the study guide and 2 the Anki
// deck, so reordering the menu means changing the indexes here too.
class WorkspaceMediaMenuTest : public QObject {
    Q_OBJECT

private slots:
    void rows_data()
    {
        QTest::addColumn<qint64>("cards");
        QTest::addColumn<QString>("ankiSubtitle");
        QTest::newRow("none") << qint64(0) << "All 0 cards as an .apkg deck";
        QTest::newRow("one") << qint64(1) << "All 1 card as an .apkg deck";
        QTest::newRow("many") << qint64(37) << "All 37 cards as an .apkg deck";
        // Pins the plain digits: a locale-aware number format could give 12,000 and fail this row.
        QTest::newRow("large, no grouping") << qint64(12000) << "All 12000 cards as an .apkg deck";
    }
    void rows()
    {
        QFETCH(qint64, cards);
        QFETCH(QString, ankiSubtitle);
        int guides = 0;
        int decks = 0;
        // Both callbacks capture the counters by reference, so the counters are declared before
        // the menu and outlive it.
        WorkspaceMediaMenu menu(cards, [&] { ++guides; }, [&] { ++decks; });
        menu.show();
        // At least the usual 274, and wide enough for every title and subtitle to read whole.
        QVERIFY(menu.width() >= 274);
        for (const WorkspaceMediaMenu::Row& row : WorkspaceMediaMenu::rows(cards)) {
            // The menu's width is turned into the room left for text, and both fonts are measured
            // against that, not against the full width.
            const double room = WorkspaceMediaMenu::textWidth(menu.width());
            QVERIFY2(QFontMetricsF(WorkspaceMediaMenu::titleFont()).horizontalAdvance(row.title) <= room, qPrintable(row.title));
            QVERIFY2(QFontMetricsF(WorkspaceMediaMenu::subtitleFont()).horizontalAdvance(row.subtitle) <= room,
                     qPrintable(row.subtitle));
        }
        const QList<ExportSheetButton*>& buttons = menu.rowButtons();
        QCOMPARE(buttons.size(), 3);
        const QStringList titles = {"Generate podcast", "Export study guide", "Export flashcards to Anki"};
        const QStringList hints = {"Two hosts talk through this workspace. Coming soon.",
                                   "One document from notes and sources", ankiSubtitle};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(buttons[i]->accessibleName(), titles[i]);
            QCOMPARE(buttons[i]->accessibleDescription(), hints[i]);
            QCOMPARE(buttons[i]->height(), 52);
        }
        QCOMPARE(WorkspaceMediaMenu::rows(cards)[2].subtitle, ankiSubtitle);
        // Only the podcast row is ever disabled; the deck row stays enabled even with no cards.
        QVERIFY(!buttons[0]->isEnabled());
        QVERIFY(buttons[1]->isEnabled());
        QVERIFY(buttons[2]->isEnabled());
        QTest::mouseClick(buttons[0], Qt::LeftButton);
        // The sum covers both counters at once: a click on the disabled podcast row must run
        // neither callback.
        QCOMPARE(guides + decks, 0);
        QTest::mouseClick(buttons[1], Qt::LeftButton);
        QCOMPARE(guides, 1);
        QCOMPARE(decks, 0);
        QTest::mouseClick(buttons[2], Qt::LeftButton);
        QCOMPARE(decks, 1);
        QCOMPARE(guides, 1);
    }

    void podcastRowLooksUnavailable()
    {
        const QList<WorkspaceMediaMenu::Row> rows = WorkspaceMediaMenu::rows(3);
        QVERIFY(!rows[0].available);
        QVERIFY(rows[1].available && rows[2].available);
        QCOMPARE(rows[0].symbol, QStringLiteral("play.fill"));
        QCOMPARE(rows[1].symbol, QStringLiteral("doc.text"));
        QCOMPARE(rows[2].symbol, QStringLiteral("arrow.down.to.line"));
    }
};

TOVAN_TEST(WorkspaceMediaMenuTest)
#include "tst_WorkspaceMediaMenu.moc"
