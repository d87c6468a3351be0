/*
 * Checks how a flat list of note blocks becomes a tree, which of its nodes start expanded, how
 * terms are pulled out of Markdown, and which orientation rows and evidence questions a record
 * yields. Fixture helpers build blocks from small numbers, the code under test runs on them, and
 * shape() or numbers() turns the resulting ids back into those numbers, so a failure reads as a
 * short text. Table-driven cases sit in a _data slot and are fetched by the slot of the same name.
 * The class holds no state, so the slots do not depend on each other's order.
 */
#include "NotesFixtures.h"
#include "TestRegistry.h"

#include "notes/model/NoteDocumentNode.h"
#include "notes/model/NotesOrientationRow.h"

#include <QTest>

namespace notedocumenttreetest {
using namespace tovan;
using namespace tovan::test::notes;

// The forest written as text: "1(2,3(4)),5" — block numbers, children in brackets.
QString shape(const NoteDocumentForest& forest)
{
    // QUuid text ends in twelve digits and a closing brace: right(13) takes both, left(12) drops
    // the brace, so an id ending in 000000000003 gives 3. The digits are read as decimal, so this
    // suits ids whose last group has no hex letters.
    const auto number = [](const QUuid& id) { return QString::number(id.toString().right(13).left(12).toLongLong()); };
    QStringList parts;
    // Each node's text after its children's: walk the pre-order backwards.
    QHash<qsizetype, QString> text;
    // For "1(2,3(4)),5" the pre-order is 1, 2, 3, 4, 5. Read backwards, 4 is written before 3, so
    // 3 finds "4" ready and becomes "3(4)". No recursion is needed, and each text is kept under
    // its node index rather than its id.
    const auto entries = NoteDocumentNode::flatten(forest);
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        const NoteDocumentNode& node = forest.node(it->node);
        QStringList children;
        for (qsizetype child : node.children)
            children.append(text.value(child));
        text.insert(it->node, number(node.id()) + (children.isEmpty() ? QString() : QLatin1Char('(') + children.join(QLatin1Char(',')) + QLatin1Char(')')));
    }
    // Children are already folded into their parents' texts, so joining the roots in forest order
    // gives the whole forest.
    for (qsizetype root : forest.roots)
        parts.append(text.value(root));
    return parts.join(QLatin1Char(','));
}

QStringList numbers(const QSet<QUuid>& ids)
{
    QStringList out;
    for (const QUuid& id : ids)
        out.append(QString::number(id.toString().right(13).left(12).toLongLong()));
    // A QSet has no fixed order, so the numbers are sorted to make the comparison stable. The sort
    // is by text: "10" would come before "2", and expected lists must follow that.
    out.sort();
    return out;
}

// Gives a fixture block an id of its own. The text must be a valid UUID, because the parse result
// is dereferenced at once.
NoteBlock withID(NoteBlock b, const char* id)
{
    b.id = *uuid::parse(QString::fromLatin1(id));
    return b;
}

} // namespace notedocumenttreetest

// QtTest runs each private slot as a test and takes a slot ending in _data as the table for its
// namesake. Q_OBJECT in a source file also needs the .moc include after the class.
class NoteDocumentTreeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The numbers in the fixture calls are the block, its parent and its position: section(1, 77,
    // 0) is block 1 under block 77 at position 0. The expected text is in the form that shape()
    // writes.
    void tree_data()
    {
        using namespace notedocumenttreetest;
        QTest::addColumn<QList<NoteBlock>>("blocks");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no blocks") << QList<NoteBlock>{} << "";
        // Overview and terms blocks never become nodes, so a list holding nothing else gives an
        // empty forest.
        QTest::newRow("only overview and terms")
            << QList<NoteBlock>{block(1, NoteBlockKind::overview), block(2, NoteBlockKind::terms)} << "";
        QTest::newRow("by position") << QList<NoteBlock>{section(1, {}, 2), section(2, {}, 1), question(3, 1, 0)}
                                     << "2,1(3)";
        // Equal positions: the id whose text sorts first, whatever the input order.
        QTest::newRow("tie by id text") << QList<NoteBlock>{section(9, {}, 0), section(3, {}, 0)} << "3,9";
        // Block 1 names a parent that is not in the list. It becomes a root but goes behind the
        // real root 3, although its position 0 is lower than 5, and it keeps its child 2.
        QTest::newRow("missing parent after the roots")
            << QList<NoteBlock>{section(1, 77, 0), question(2, 1, 0), section(3, {}, 5)} << "3,1(2)";
        // Block 1 is in the list but is no node, so 2 is treated like a block whose parent is
        // absent and follows root 3.
        QTest::newRow("overview parent counts as missing")
            << QList<NoteBlock>{block(1, NoteBlockKind::overview), question(2, 1, 0), section(3, {}, 1)} << "3,2";
        QTest::newRow("terms parent counts as missing")
            << QList<NoteBlock>{block(1, NoteBlockKind::terms), question(2, 1, 0)} << "2";
        // Neither block is a root, yet none may be lost. The cycle is opened at 1, which wins the
        // tie at position 0 by id text although 2 is first in the input; 2 stays its child.
        QTest::newRow("two-block cycle") << QList<NoteBlock>{section(2, 1, 0), section(1, 2, 0)} << "1(2)";
        // A block that is its own parent is a cycle of one: it is placed once, after the real root
        // 2, even though its id sorts first.
        QTest::newRow("self parent") << QList<NoteBlock>{section(1, 1, 0), section(2, {}, 0)} << "2,1";
        // Blocks 2 and 3 name each other and neither hangs from 1. Once 2 is placed with 3 below
        // it, 3 must not be placed again as a root.
        QTest::newRow("cycle below a root is reached once")
            << QList<NoteBlock>{section(1, {}, 0), section(2, 3, 0), section(3, 2, 1)} << "1,2(3)";
        QTest::newRow("nested order") << QList<NoteBlock>{section(1), question(4, 1, 2), question(3, 1, 1), question(5, 3, 0)}
                                      << "1(3(5),4)";
    }
    void tree()
    {
        using namespace notedocumenttreetest;
        QFETCH(QList<NoteBlock>, blocks);
        QFETCH(QString, expected);
        QCOMPARE(shape(NoteDocumentNode::tree(blocks)), expected);
    }

    void tiesCompareUpperCaseText()
    {
        using namespace notedocumenttreetest;
        // Lower-case text would put "a…" after "B…"; upper-case text puts "A…" first.
        const NoteBlock a = withID(section(1), "abcdef00-0000-4000-8000-000000000000");
        const NoteBlock b = withID(section(2), "B0000000-0000-4000-8000-000000000000");
        // b goes in first, so a tree that merely kept the input order would fail here.
        const auto forest = NoteDocumentNode::tree({b, a});
        QCOMPARE(forest.node(forest.roots.at(0)).id(), a.id);
    }

    void repeatedIDIsPlacedOnce()
    {
        using namespace notedocumenttreetest;
        // Same id as section(1) but another position and title. The title is what tells the two
        // apart afterwards: the first in the list is kept and the later one dropped.
        NoteBlock twin = section(1, {}, 3);
        twin.title = QStringLiteral("Twin");
        const auto forest = NoteDocumentNode::tree({section(1), twin});
        QCOMPARE(forest.roots.size(), 1);
        QCOMPARE(forest.node(forest.roots.at(0)).block.title, QStringLiteral("Block 1"));
    }

    // A parent chain far deeper than a stack allows: built, walked and dropped without recursion.
    void deepChainEnds()
    {
        using namespace notedocumenttreetest;
        QList<NoteBlock> blocks;
        const int depth = 200000;
        blocks.append(section(0));
        for (int i = 1; i < depth; ++i)
            blocks.append(question(i, i - 1));
        blocks.first().parentID = id(depth - 1); // and a cycle through the whole chain
        {
            // The inner scope destroys the forest and its entries before the test returns, so
            // dropping the deep tree is exercised as well.
            const auto forest = NoteDocumentNode::tree(blocks);
            QCOMPARE(forest.roots.size(), 1);
            const auto entries = NoteDocumentNode::flatten(forest);
            QCOMPARE(entries.size(), depth);
            // Root depth is 0, so a chain of 200,000 blocks ends at depth 199,999.
            QCOMPARE(entries.last().depth, depth - 1);
            // Only block 0, the root, and question 1 directly below it start open. Question 2 has
            // a child too but lies at depth 2 and stays closed.
            QCOMPARE(NoteDocumentNode::defaultExpandedIDs(forest).size(), 2);
        }
    }

    // Top-level nodes start open, with or without children. One level down a question is open and
    // a section is closed, and a question at depth 2 is closed again.
    void defaultExpansion_data()
    {
        using namespace notedocumenttreetest;
        QTest::addColumn<QList<NoteBlock>>("blocks");
        QTest::addColumn<QStringList>("expanded");
        QTest::newRow("root section open, nested closed") << QList<NoteBlock>{section(1), section(2, 1)} << QStringList{"1"};
        QTest::newRow("questions on two levels")
            << QList<NoteBlock>{question(1), question(2, 1), question(3, 2)} << QStringList{"1", "2"};
        QTest::newRow("question under a section")
            << QList<NoteBlock>{section(1), question(2, 1), question(3, 2)} << QStringList{"1", "2"};
        QTest::newRow("orphan counts as top level") << QList<NoteBlock>{section(1, 42)} << QStringList{"1"};
    }
    void defaultExpansion()
    {
        using namespace notedocumenttreetest;
        QFETCH(QList<NoteBlock>, blocks);
        QFETCH(QStringList, expanded);
        QCOMPARE(numbers(NoteDocumentNode::defaultExpandedIDs(NoteDocumentNode::tree(blocks))), expanded);
    }

    // Text is split at line breaks, commas and semicolons. Each piece then loses its bullet,
    // emphasis marks and trailing full stops, and repeats are dropped.
    void termItems_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QStringList>("terms");
        // "osmosis" repeats "Osmosis" apart from case; the spelling met first is the one kept.
        QTest::newRow("bullets, full stop, repeat") << "- Osmosis\n- Diffusion.\n- osmosis" << QStringList{"Osmosis", "Diffusion"};
        QTest::newRow("emphasis and separators") << "**Cell**, `ATP`; __nucleus__..." << QStringList{"Cell", "ATP", "nucleus"};
        QTest::newRow("numbered markers stay") << "1. Glycolysis\n2. Krebs" << QStringList{"1. Glycolysis", "2. Krebs"};
        // A piece that is blank, or blank once its full stop is gone, yields no term.
        QTest::newRow("empty pieces") << ",,;\n\n  ,." << QStringList{};
        QTest::newRow("accent folds") << "Café; cafe; CAFÉ" << QStringList{"Café"};
        QTest::newRow("heading marks inside words") << "# Mito#chondria" << QStringList{"Mitochondria"};
        QTest::newRow("indented plus marker") << "   + Lipid bilayer" << QStringList{"Lipid bilayer"};
        // Without a blank after it the hyphen is part of the term, not a bullet.
        QTest::newRow("marker needs a space") << "-Osmosis" << QStringList{"-Osmosis"};
    }
    void termItems()
    {
        QFETCH(QString, markdown);
        QFETCH(QStringList, terms);
        QCOMPARE(tovan::NotesOrientationRow::termItems(markdown), terms);
    }

    void majorTermsAcrossBlocks()
    {
        using namespace notedocumenttreetest;
        const auto r = record({block(1, NoteBlockKind::terms, {}, 0, kCanvasA, QStringLiteral("Résumé, ATP")),
                               block(2, NoteBlockKind::terms, {}, 0, kCanvasA, QStringLiteral("resume; atp; Cell"))});
        // Repeats are found across blocks as well as within one: "resume" matches "Résumé" and
        // "atp" matches "ATP", so the second block adds just "Cell".
        QCOMPARE(NotesOrientationRow::majorTerms({r}), (QStringList{"Résumé", "ATP", "Cell"}));
    }

    void rows_data()
    {
        using namespace notedocumenttreetest;
        QTest::addColumn<QList<WorkspaceLearningRecord>>("records");
        QTest::addColumn<std::optional<QUuid>>("selected");
        QTest::addColumn<QStringList>("labels");
        const auto overview = [](int n, const QString& body, const QUuid& canvas = kCanvasA) {
            return block(n, NoteBlockKind::overview, {}, 0, canvas, body);
        };
        const auto terms = [](int n, const QString& body, const QUuid& canvas = kCanvasA) {
            return block(n, NoteBlockKind::terms, {}, 0, canvas, body);
        };
        const auto full = record({overview(1, "About cells"), terms(2, "ATP"), section(3)});
        // The blocks get kCanvasB as well as the record, so that they belong to the canvas they
        // are filed under.
        const auto other = record({overview(11, "About membranes", kCanvasB), terms(12, "Osmosis", kCanvasB)}, kCanvasB);
        const QString eye = NotesOrientationRow::overviewLabel, major = NotesOrientationRow::termsLabel;
        QTest::newRow("selected with both") << QList{full, other} << std::optional(kCanvasA) << QStringList{eye, major};
        // With no canvas selected there is no overview row, while the terms still give one row for
        // both records together.
        QTest::newRow("all notebooks: terms only") << QList{full, other} << std::optional<QUuid>() << QStringList{major};
        QTest::newRow("no overview, terms") << QList{record({terms(2, "ATP")})} << std::optional(kCanvasA) << QStringList{major};
        // The first overview block decides. Its body is empty, so there is no row, and the later
        // one is not used in its place.
        QTest::newRow("first overview empty") << QList{record({overview(1, ""), overview(4, "Later")})}
                                              << std::optional(kCanvasA) << QStringList{};
        // The body is tested without trimming, so a single blank is enough for a row.
        QTest::newRow("whitespace overview counts") << QList{record({overview(1, " ")})} << std::optional(kCanvasA)
                                                    << QStringList{eye};
        QTest::newRow("unknown selection") << QList{full, other} << std::optional(id(9, 'c')) << QStringList{};
        QTest::newRow("nothing at all") << QList{record({section(3)})} << std::optional<QUuid>() << QStringList{};
    }
    void rows()
    {
        QFETCH(QList<tovan::WorkspaceLearningRecord>, records);
        QFETCH(std::optional<QUuid>, selected);
        QFETCH(QStringList, labels);
        QStringList got;
        for (const auto& row : tovan::NotesOrientationRow::rows(records, selected))
            got.append(row.label);
        QCOMPARE(got, labels);
    }

    void rowValues()
    {
        using namespace notedocumenttreetest;
        const auto r = record({block(1, NoteBlockKind::overview, {}, 0, kCanvasA, QStringLiteral("**About** cells")),
                               block(2, NoteBlockKind::terms, {}, 0, kCanvasA, QStringLiteral("- ATP\n- NADH"))});
        const auto rows = NotesOrientationRow::rows({r}, kCanvasA);
        QCOMPARE(rows.size(), 2);
        // The overview body is passed on with its Markdown marks, while the terms body arrives
        // already split into a list.
        QCOMPARE(rows[0].value, NotesOrientationValue::markdown(QStringLiteral("**About** cells")));
        QCOMPARE(rows[1].value, NotesOrientationValue::terms({QStringLiteral("ATP"), QStringLiteral("NADH")}));
        // The row's id is readable text with the typographic apostrophe U+2019, so a straight one
        // would not match.
        QCOMPARE(rows[0].id(), QStringLiteral("Bird\u2019s Eye View"));
    }

    // The numbers in link() are the link, its block and its question. evidence() asks for block 5,
    // so link(1, 6, 1) belongs to another block.
    void evidence_data()
    {
        using namespace notedocumenttreetest;
        QTest::addColumn<QList<NoteEvidenceLink>>("links");
        QTest::addColumn<QList<NoteEvidenceQuestion>>("questions");
        QTest::addColumn<QStringList>("shown");
        const QList<NoteEvidenceQuestion> both{evidenceQuestion(1), evidenceQuestion(2)};
        // The questions are stored as 1, 2 but the links name 2 first, and the result follows the
        // links.
        QTest::newRow("link order") << QList{link(1, 5, 2), link(2, 5, 1)} << both
                                    << QStringList{"Question 2?", "Question 1?"};
        QTest::newRow("two links, one question") << QList{link(1, 5, 1), link(2, 5, 1)} << both << QStringList{"Question 1?"};
        QTest::newRow("other block") << QList{link(1, 6, 1)} << both << QStringList{};
        QTest::newRow("missing question") << QList{link(1, 5, 3)} << both << QStringList{};
        QTest::newRow("question of another canvas") << QList{link(1, 5, 1)} << QList{evidenceQuestion(1, kCanvasB)}
                                                    << QStringList{};
        QTest::newRow("link of another canvas") << QList{link(1, 5, 1, kCanvasB)} << both << QStringList{};
        // The first link to question 1 is on the wrong canvas and settles the matter: the valid
        // second link does not bring the question back.
        QTest::newRow("first link decides") << QList{link(1, 5, 1, kCanvasB), link(2, 5, 1)} << both << QStringList{};
    }
    void evidence()
    {
        using namespace notedocumenttreetest;
        QFETCH(QList<NoteEvidenceLink>, links);
        QFETCH(QList<NoteEvidenceQuestion>, questions);
        QFETCH(QStringList, shown);
        WorkspaceLearningRecord r = record({section(5)}, kCanvasA, links, questions);
        // Direct assignment keeps kCanvasB on the links, which the last two rows rely on.
        r.evidenceLinks = links; // as given, canvas included
        QStringList got;
        for (const auto& q : evidenceQuestions(id(5), r))
            got.append(q.questionText);
        QCOMPARE(got, shown);
    }
};

TOVAN_TEST(NoteDocumentTreeTest)
#include "tst_NoteDocumentTree.moc"
