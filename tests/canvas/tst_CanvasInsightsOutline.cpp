/*
 * Checks how notes and principles are ordered into nested outlines, and the texts, colours and
 * indents shown with them. Outline cases are written as a compact shorthand, parsed into either
 * type by one template, and the results are turned back into "title/depth" text, so a single table
 * can test both builders. Bad parent links are a main concern: missing parents, self-parents and
 * cycles must neither lose an entry nor repeat one. The later tests cover the overview blocks
 * split off from the notes, the status labels and looks, and date formatting by locale and zone.
 */
#include "CanvasFixtures.h"
#include "TestRegistry.h"

#include "canvas/model/CanvasInsightsPresentation.h"
#include "canvas/model/CanvasNoteTree.h"
#include "canvas/model/CanvasPrincipleOutline.h"
#include "foundation/LocaleDates.h"

#include <QSet>
#include <QTest>

namespace tovan::canvasinsightsoutline_test {

// "id:parent:position" items separated by spaces; parent "-" for none.
struct Item {
    int id;
    std::optional<int> parent;
    qint64 position;
};

// "2:1:0" becomes id 2 under parent 1 at position 0. Skipping empty parts makes the empty string
// an empty list rather than one broken item.
QList<Item> items(const QString& shorthand)
{
    QList<Item> out;
    for (const QString& part : shorthand.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList fields = part.split(QLatin1Char(':'));
        // Each part must have all three fields, since at() requires a valid index.
        Item item{fields.at(0).toInt(), std::nullopt, fields.at(2).toLongLong()};
        if (fields.at(1) != u"-")
            item.parent = fields.at(1).toInt();
        out.append(item);
    }
    return out;
}

// Note blocks and principles both carry id, parentId, position and title.
template <typename T> QList<T> outlineItems(const QString& shorthand)
{
    QList<T> out;
    for (const Item& item : items(shorthand)) {
        T value;
        // Ids and parent ids go through the same function, so a parent number matches the item
        // that carries it. A number with no item, such as 99, yields a dangling parent.
        value.id = test::uuidN(item.id);
        if (item.parent)
            value.parentId = test::uuidN(*item.parent);
        value.position = item.position;
        // The title repeats the number, which is what lets the describing functions print "3/0"
        // without translating ids back.
        value.title = QString::number(item.id);
        out.append(value);
    }
    return out;
}
QList<CanvasNoteBlock> noteBlocks(const QString& shorthand) { return outlineItems<CanvasNoteBlock>(shorthand); }
QList<CanvasPrinciple> principles(const QString& shorthand) { return outlineItems<CanvasPrinciple>(shorthand); }

// Preorder "title/depth".
QString describeTree(const CanvasNoteTree& tree)
{
    QStringList out;
    // Each entry pairs a node index with its depth. Roots and children are pushed in reverse
    // because takeLast() returns the newest first: children 2 and 3 are pushed as 3, 2 and come
    // out as 2, 3.
    QList<std::pair<qsizetype, int>> stack;
    for (auto it = tree.roots.crbegin(); it != tree.roots.crend(); ++it)
        stack.append({*it, 0});
    while (!stack.isEmpty()) {
        const auto [index, depth] = stack.takeLast();
        const CanvasNoteNode& node = tree.node(index);
        out << node.block.title + QLatin1Char('/') + QString::number(depth);
        for (auto it = node.children.crbegin(); it != node.children.crend(); ++it)
            stack.append({*it, depth + 1});
    }
    return out.join(QLatin1Char(' '));
}

// The rows arrive already flattened, so their order is printed as it stands, in the same format as
// for the tree.
QString describeRows(const QList<CanvasPrincipleRow>& rows)
{
    QStringList out;
    for (const CanvasPrincipleRow& row : rows)
        out << row.principle.title + QLatin1Char('/') + QString::number(row.depth);
    return out.join(QLatin1Char(' '));
}

// A length of 3 gives "1:-:0 2:1:0 3:2:0": each item is the sole child of the one before it.
QString chainShorthand(int length)
{
    QStringList parts{QStringLiteral("1:-:0")};
    for (int i = 2; i <= length; ++i)
        parts << QStringLiteral("%1:%2:0").arg(i).arg(i - 1);
    return parts.join(QLatin1Char(' '));
}

} // namespace tovan::canvasinsightsoutline_test

class CanvasInsightsOutline : public QObject {
    Q_OBJECT

    // Both outlines share their ordering rules; one table drives both.
    void outlineCases()
    {
        // This helper stands above the private slots on purpose: Qt Test runs private slots as
        // tests, and this one only fills the table for the two _data slots below.
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << "" << "";
        // Siblings sort by position, and 3 and 4, tied at 1, keep their order in the list.
        QTest::newRow("siblings 2,1,1 stable") << "1:-:0 2:1:2 3:1:1 4:1:1" << "1/0 3/1 4/1 2/1";
        // Parent 99 does not exist, so 2 counts as a root and is sorted with the others by
        // position: 1, 3, 5.
        QTest::newRow("orphan ordered among roots") << "1:-:5 2:99:1 3:-:3" << "2/0 3/0 1/0";
        QTest::newRow("parent after its children in the list") << "2:1:0 3:1:1 1:-:9" << "1/0 2/1 3/1";
        // Neither 1 nor 2 can be reached from a root. The first stored of them becomes a head at
        // depth 0 after the real roots, and the other hangs below it.
        QTest::newRow("two-cycle after the roots") << "1:2:0 2:1:0 3:-:0" << "3/0 1/0 2/1";
        QTest::newRow("self-parent once, after the roots") << "1:1:0 2:-:4" << "2/0 1/0";
        // Item 3 only hangs from the cycle, but it is stored first and so becomes a head itself.
        // When 1 follows as the next head, 3 is not listed under it a second time.
        QTest::newRow("cycle with a tail") << "3:1:0 1:2:0 2:1:1" << "3/0 1/0 2/1";
        // One head is not enough here: after 1 and 2 are placed, 3 is still unplaced and heads the
        // second cycle.
        QTest::newRow("two separate cycles") << "1:2:0 2:1:0 3:4:0 4:3:0" << "1/0 2/1 3/0 4/1";
        QTest::newRow("deep nesting") << "1:-:0 2:1:0 3:2:0 4:3:0" << "1/0 2/1 3/2 4/3";
    }

private slots:
    void noteTree_data() { outlineCases(); }
    void noteTree()
    {
        using namespace tovan::canvasinsightsoutline_test;
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const auto blocks = noteBlocks(input);
        const auto tree = tovan::noteTree(blocks);
        QCOMPARE(describeTree(tree), expected);
        // Equal counts show that broken links drop no block and that cycles add none.
        QCOMPARE(tree.nodes.size(), blocks.size());
    }

    void principleRows_data() { outlineCases(); }
    void principleRows()
    {
        using namespace tovan::canvasinsightsoutline_test;
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const auto list = principles(input);
        const auto rows = tovan::principleRows(list);
        QCOMPARE(describeRows(rows), expected);
        // The number of distinct ids and the number of rows must both equal the input's, which
        // together mean that no principle is missing or doubled.
        QSet<QUuid> ids;
        for (const auto& row : rows)
            ids.insert(row.principle.id);
        QCOMPARE(ids.size(), list.size());
        QCOMPARE(rows.size(), list.size());
    }

    void longChainsEnd()
    {
        using namespace tovan::canvasinsightsoutline_test;
        // At 50000 levels, code that called itself once per level could exhaust the call stack, so
        // this size also tests the way the builders walk.
        const QString shorthand = chainShorthand(50000);
        const auto tree = tovan::noteTree(noteBlocks(shorthand));
        QCOMPARE(tree.nodes.size(), 50000);
        QCOMPARE(tree.roots.size(), 1);
        qsizetype index = tree.roots.first();
        int depth = 0;
        // Following the first child from the single root counts the links: 50000 nodes in a chain
        // have 49999.
        while (!tree.node(index).children.isEmpty()) {
            index = tree.node(index).children.first();
            ++depth;
        }
        QCOMPARE(depth, 49999);

        const auto rows = tovan::principleRows(principles(shorthand));
        QCOMPARE(rows.size(), 50000);
        // In a chain the last row is the deepest, and depth counts from 0.
        QCOMPARE(rows.last().depth, 49999);

        // The whole chain as one cycle: the first stored heads it.
        QString cycle = shorthand;
        // Just the first item has "-" as its parent, so the replacement touches it alone and ties
        // the head of the chain to its tail.
        cycle.replace(QStringLiteral("1:-:0"), QStringLiteral("1:50000:0"));
        const auto cycleRows = tovan::principleRows(principles(cycle));
        QCOMPARE(cycleRows.size(), 50000);
        QCOMPARE(cycleRows.first().principle.id, tovan::test::uuidN(1));
        QCOMPARE(cycleRows.last().depth, 49999);
        QCOMPARE(tovan::noteTree(noteBlocks(cycle)).nodes.size(), 50000);
    }

    void overviewBlocks_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QList<qint64>>("positions");
        QTest::addColumn<QStringList>("expected");
        // All three titles match regardless of case, but at most two are shown, chosen and ordered
        // by position: 1, then 2. The block at position 3 stays among the ordinary notes.
        QTest::newRow("two lowest of three") << QStringList{"Major Terms A", "MAJOR TERMS B", "major terms C"}
                                             << QList<qint64>{3, 1, 2} << QStringList{"MAJOR TERMS B", "major terms C"};
        // A match may lie inside a longer title. "Intro" has the lowest position but does not
        // match, and the tie at 5 keeps the list order.
        QTest::newRow("bird's eye and terms") << QStringList{"Intro", "A Bird's Eye View", "Major terms"}
                                              << QList<qint64>{0, 5, 5} << QStringList{"A Bird's Eye View", "Major terms"};
        // Matching is by literal characters: U+2019 is not the plain apostrophe, and a hyphen is
        // not a space.
        QTest::newRow("typographic apostrophe, hyphen") << QStringList{"Bird\u2019s eye", "major-terms"}
                                                        << QList<qint64>{0, 1} << QStringList{};
        QTest::newRow("none") << QStringList{"Photosynthesis"} << QList<qint64>{0} << QStringList{};
    }
    void overviewBlocks()
    {
        QFETCH(QStringList, titles);
        QFETCH(QList<qint64>, positions);
        QFETCH(QStringList, expected);
        QList<tovan::CanvasNoteBlock> notes;
        for (qsizetype i = 0; i < titles.size(); ++i) {
            tovan::CanvasNoteBlock block;
            block.id = tovan::test::uuidN(int(i) + 1);
            block.title = titles.at(i);
            block.position = positions.at(i);
            notes.append(block);
        }
        QStringList shown;
        for (const auto& block : tovan::canvasInsights::overviewBlocks(notes))
            shown << block.title;
        QCOMPARE(shown, expected);
        const auto rest = tovan::canvasInsights::notesOutsideOverview(notes);
        // The two functions must split the notes between them, so that a block appears in the
        // overview or in the outline, never in both or neither. The title check below relies on
        // titles being distinct within a row.
        QCOMPARE(rest.size() + expected.size(), notes.size());
        for (const auto& block : rest)
            QVERIFY(!expected.contains(block.title));
    }

    void overviewChildBecomesRoot()
    {
        using namespace tovan::canvasinsightsoutline_test;
        auto notes = noteBlocks("1:-:0 2:1:0 3:-:1");
        // Note 1 now moves to the overview, leaving its child 2 with a parent that is not in the
        // list. The outline then treats 2 as a root, at position 0 ahead of 3.
        notes[0].title = QStringLiteral("Major terms");
        const auto tree = tovan::noteTree(tovan::canvasInsights::notesOutsideOverview(notes));
        QCOMPARE(describeTree(tree), QStringLiteral("2/0 3/0"));
    }

    void summaries()
    {
        using namespace tovan::canvasInsights;
        QCOMPARE(notesSummary(0), QStringLiteral("0 notes from this canvas"));
        QCOMPARE(notesSummary(1), QStringLiteral("1 note from this canvas"));
        QCOMPARE(notesSummary(2), QStringLiteral("2 notes from this canvas"));
        // "Demonstrated" has no counter of its own and is not added to the practiced ones, so five
        // labels add up to four.
        QCOMPARE(principlesSummary({"Practiced", "Encountered", "Practiced", "Not encountered", "Demonstrated"}),
                 QStringLiteral("2 practiced · 1 encountered · 1 not encountered"));
        // Labels are compared whole: "Practiced earlier" does not count as "Practiced".
        QCOMPARE(principlesSummary({"Demonstrated", "Practiced earlier"}),
                 QStringLiteral("0 practiced · 0 encountered · 0 not encountered"));
        QCOMPARE(principlesSummary({}), QStringLiteral("0 practiced · 0 encountered · 0 not encountered"));
    }

    void statusLabels_data()
    {
        // The state travels through the table as an int and is cast back in the test, so the enum
        // itself need not be known to Qt's meta-type system.
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("label");
        QTest::newRow("notEncountered") << int(tovan::PrincipleEvidenceState::notEncountered) << "Not encountered";
        QTest::newRow("encountered") << int(tovan::PrincipleEvidenceState::encountered) << "Encountered";
        QTest::newRow("practiced") << int(tovan::PrincipleEvidenceState::practiced) << "Practiced";
        QTest::newRow("demonstrated") << int(tovan::PrincipleEvidenceState::demonstrated) << "Demonstrated";
        // The fading state is the one whose label differs from its name; the label is also what
        // the summary and the look are keyed on.
        QTest::newRow("fading") << int(tovan::PrincipleEvidenceState::fading) << "Practiced earlier";
    }
    void statusLabels()
    {
        QFETCH(int, state);
        QFETCH(QString, label);
        QCOMPARE(tovan::canvasInsights::statusLabel(tovan::PrincipleEvidenceState(state)), label);
    }

    void statusLooks_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("explanationStart");
        // Colours depend on the scheme, so expected and actual values are both taken for the light
        // one.
        const auto light = tovan::ColorScheme::light;
        QTest::newRow("Demonstrated") << "Demonstrated" << "graduationcap.fill" << QColor::fromRgbF(0.08f, 0.52f, 0.30f)
                                      << "A supported open-ended";
        QTest::newRow("Practiced") << "Practiced" << "graduationcap.fill" << QColor::fromRgbF(0.08f, 0.45f, 0.27f)
                                   << "Practice evidence";
        QTest::newRow("Encountered") << "Encountered" << "graduationcap.fill" << QColor::fromRgbF(0.66f, 0.43f, 0.05f)
                                     << "A learner-authored question";
        QTest::newRow("Practiced earlier") << "Practiced earlier" << "graduationcap.fill"
                                           << tovan::TovanPalette::color(tovan::SemanticColor::orange, light)
                                           << "This principle has retained";
        QTest::newRow("Not encountered") << "Not encountered" << "square"
                                         << tovan::TovanPalette::color(tovan::SemanticColor::secondaryLabel, light)
                                         << "This principle is mapped";
        // An unknown label falls back to the secondary colour and the "mapped" explanation but
        // keeps the cap symbol; in this table the square belongs to "Not encountered" alone.
        QTest::newRow("unknown label") << "Mastered" << "graduationcap.fill"
                                       << tovan::TovanPalette::color(tovan::SemanticColor::secondaryLabel, light)
                                       << "This principle is mapped";
        // The lookup is case-sensitive, so this label gets the same fallback as an unknown one.
        QTest::newRow("case differs") << "practiced" << "graduationcap.fill"
                                      << tovan::TovanPalette::color(tovan::SemanticColor::secondaryLabel, light)
                                      << "This principle is mapped";
    }
    void statusLooks()
    {
        QFETCH(QString, status);
        QFETCH(QString, symbol);
        QFETCH(QColor, color);
        QFETCH(QString, explanationStart);
        const auto look = tovan::canvasInsights::principleStatusLook(status);
        QCOMPARE(look.symbol, symbol);
        QCOMPARE(look.color(tovan::ColorScheme::light), color);
        // Only the beginning is compared, which leaves the rest of the wording free to change; on
        // failure the full text is printed.
        QVERIFY2(look.explanation.startsWith(explanationStart), qPrintable(look.explanation));
    }

    void indents()
    {
        using namespace tovan::canvasInsights;
        QCOMPARE(noteRowIndent(0), 0);
        QCOMPARE(noteRowIndent(7), 85);
        QCOMPARE(noteRowIndent(7) + 34, 119);
        QCOMPARE(principleRowIndent(9), 162);
        QCOMPARE(principleDetailIndent(9), 211);
        // Depths 6 and 9 give the same detail indent, so nesting beyond 6 does not push the text
        // further right here.
        QCOMPARE(principleDetailIndent(6), 211);
    }

    void citationTexts()
    {
        using namespace tovan::canvasInsights;
        tovan::CanvasCitation citation;
        citation.sectionLabel = QStringLiteral("Ch. 2");
        QCOMPARE(citationLocation(citation), QStringLiteral("Ch. 2"));
        citation.pageNumber = 12;
        // The section label is still set, so this shows that a page number takes precedence over
        // it.
        QCOMPARE(citationLocation(citation), QStringLiteral("p.12"));

        const QDateTime created(QDate(2026, 3, 5), QTime(12, 0), QTimeZone::utc());
        // section(…, 0, 0) keeps the part before the first separator, so the check does not depend
        // on what follows it.
        QCOMPARE(questionAuthoredLine(created, QLocale(QLocale::English, QLocale::UnitedStates)).section(QStringLiteral(" · "), 0, 0),
                 QStringLiteral("Question authored"));
        // "MMMd" names the wanted fields, not their layout: the locale decides order and
        // punctuation, hence "Mar 5" here and "5. März" below.
        QCOMPARE(tovan::formatDateSkeleton(created, "MMMd", QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc()),
                 QStringLiteral("Mar 5"));
        QCOMPARE(tovan::formatDateSkeleton(created, "MMMd", QLocale(QLocale::German, QLocale::Germany), QTimeZone::utc()),
                 QStringLiteral("5. März"));
    }

    // Formatters are kept per locale, pattern and zone: asking in turn must give each its own text.
    void datesInTurnKeepTheirLocaleZoneAndPattern()
    {
        // 23:30 UTC is 08:30 on the following day in Tokyo, nine hours ahead, so a mixed-up zone
        // shows as a wrong day.
        const QDateTime lateEvening(QDate(2026, 3, 5), QTime(23, 30), QTimeZone::utc());
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        const QLocale german(QLocale::German, QLocale::Germany);
        const QTimeZone tokyo("Asia/Tokyo");
        // The first two calls differ in zone alone, the next changes the locale, and the last has
        // its own pattern. The second round repeats them once all four formatters have been used,
        // when one returned for the wrong key would show.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(tovan::formatDateSkeleton(lateEvening, "MMMd", english, QTimeZone::utc()), QStringLiteral("Mar 5"));
            QCOMPARE(tovan::formatDateSkeleton(lateEvening, "MMMd", english, tokyo), QStringLiteral("Mar 6"));
            QCOMPARE(tovan::formatDateSkeleton(lateEvening, "MMMd", german, tokyo), QStringLiteral("6. März"));
            QCOMPARE(tovan::formatDateSkeleton(lateEvening, "yMMMd", english, tokyo), QStringLiteral("Mar 6, 2026"));
        }
        // An invalid date must give an empty text instead of some formatted default.
        QVERIFY(tovan::formatDateSkeleton(QDateTime(), "MMMd", english, tokyo).isEmpty());
    }
};

TOVAN_TEST(CanvasInsightsOutline)
#include "tst_CanvasInsightsOutline.moc"
