/*
 * Builds the topics card from workspace projections made in memory and checks what it shows: which
 * topics get a row and in what order, the header and footer counts, the tooltips and the empty
 * text. A projection goes in at construction or later through setValue, and the tests read the
 * result back from the card's rows and texts. The counts describe the whole projection, while the
 * rows are a ranked and limited selection from it.
 */
#include "TestRegistry.h"

#include "OverviewFixtures.h"

#include "workspaces/view/WorkspaceTopics.h"

#include <QAccessible>
#include <QAbstractButton>
#include <QTest>

using namespace tovan;
using namespace tovan::test::overviewfixtures;

namespace topicscard_tests {

// Keeps the order of the list, so comparing titles checks the ranking as well as the selection.
QStringList topicTitles(const QList<WorkspaceTopic>& topics)
{
    QStringList titles;
    for (const WorkspaceTopic& t : topics)
        titles << t.title;
    return titles;
}

// The caller owns the card, which has no parent and goes away at the end of the test.
std::unique_ptr<WorkspaceTopics> shownTopicsCard(const WorkspaceProjection& value)
{
    auto card = std::make_unique<WorkspaceTopics>(value);
    card->resize(346, 500);
    card->show();
    return card;
}

} // namespace topicscard_tests

using namespace topicscard_tests;

class WorkspaceTopicsTest : public QObject {
    Q_OBJECT
private slots:
    // The header counts notebooks and the footer counts topics, so three notebooks with no topics
    // read as 3 above and 0 below.
    void notebooksWithoutTopicsShowTheEmptyText()
    {
        auto card = shownTopicsCard(projection(notebooks(3)));
        QVERIFY(card->showsEmptyText());
        QCOMPARE(card->emptyText(), QStringLiteral("Concepts will appear after you ask a substantive question."));
        QCOMPARE(card->headerText(), QStringLiteral("across 3 notebooks"));
        QCOMPARE(card->footerText(), QStringLiteral("0 concepts mapped from your canvas"));
        QVERIFY(card->rows().isEmpty());
    }

    // Four topics and three make seven, one more than the card has rows for. All have the same
    // status, so they keep notebook order and the seventh is dropped, while the footer still
    // counts it.
    void sixRowsOfSeven()
    {
        QList<WorkspaceNotebook> list = notebooks(2);
        for (int i = 1; i <= 4; ++i)
            list[0].topics << topic(i, QStringLiteral("First %1").arg(i), QStringLiteral("practiced"));
        for (int i = 5; i <= 7; ++i)
            list[1].topics << topic(i, QStringLiteral("Second %1").arg(i), QStringLiteral("practiced"));
        auto card = shownTopicsCard(projection(list));
        QVERIFY(!card->showsEmptyText());
        QCOMPARE(card->rows().size(), 6);
        QCOMPARE(topicTitles(card->shownTopics()),
                 (QStringList{QStringLiteral("First 1"), QStringLiteral("First 2"), QStringLiteral("First 3"),
                              QStringLiteral("First 4"), QStringLiteral("Second 5"), QStringLiteral("Second 6")}));
        QCOMPARE(card->footerText(), QStringLiteral("7 concepts mapped from your canvas"));
        QCOMPARE(card->headerText(), QStringLiteral("across 2 notebooks"));
    }

    // The two uncertain topics come from the last notebook and still lead, so ranking spans all
    // notebooks. The other two keep the order they were given in: here needs-work does not move
    // ahead of demonstrated. The header says 4 although only two notebooks hold topics.
    void attentionFirstAcrossNotebooks()
    {
        QList<WorkspaceNotebook> list = notebooks(4);
        list[0].topics << topic(1, QStringLiteral("Mitochondria"), QStringLiteral("demonstrated"))
                       << topic(2, QStringLiteral("Diffusion"), QStringLiteral("needs-work"));
        list[3].topics << topic(3, QStringLiteral("Osmosis"), QStringLiteral("uncertain"))
                       << topic(4, QStringLiteral("Pumps"), QStringLiteral("uncertain"));
        auto card = shownTopicsCard(projection(list));
        QCOMPARE(topicTitles(card->shownTopics()), (QStringList{QStringLiteral("Osmosis"), QStringLiteral("Pumps"),
                                                              QStringLiteral("Mitochondria"), QStringLiteral("Diffusion")}));
        QCOMPARE(card->headerText(), QStringLiteral("across 4 notebooks"));
    }

    void rowTooltipsGiveTheReason()
    {
        QList<WorkspaceNotebook> list = notebooks(1);
        list[0].topics << topic(1, QStringLiteral("Osmosis"), QStringLiteral("uncertain"), QStringLiteral("Asked <twice> & missed"))
                       << topic(2, QStringLiteral("ATP"), QStringLiteral("practiced"));
        auto card = shownTopicsCard(projection(list));
        // The reason is escaped in the tooltip, so its angle brackets and ampersand show as typed
        // instead of being read as markup. The second topic is given no reason and gets the
        // general sentence.
        QVERIFY(card->rows().at(0)->toolTip().contains(QStringLiteral("Asked &lt;twice&gt; &amp; missed")));
        QVERIFY(card->rows().at(1)->toolTip().contains(QStringLiteral("Based on current learning evidence")));
        // Read out as words, not markup.
        QCOMPARE(QAccessible::queryAccessibleInterface(card->rows().at(0))->text(QAccessible::Description),
                 QStringLiteral("Asked <twice> & missed"));
    }

    // Rows only inform: they are not buttons, take no keyboard focus, and a click leaves both the
    // row and its topic unchanged.
    void rowsTakeNoClicks()
    {
        QList<WorkspaceNotebook> list = notebooks(1);
        list[0].topics << topic(1, QStringLiteral("Osmosis"), QStringLiteral("uncertain"));
        // Kept in a variable so the topic shown after the click can be compared with the one that
        // went in.
        const WorkspaceProjection value = projection(list);
        auto card = shownTopicsCard(value);
        QWidget* row = card->rows().first();
        QVERIFY(!qobject_cast<QAbstractButton*>(row));
        QCOMPARE(row->focusPolicy(), Qt::NoFocus);
        QTest::mouseClick(row, Qt::LeftButton);
        QCOMPARE(card->rows().size(), 1);
        QCOMPARE(card->shownTopics().first(), value.notebooks.first().topics.first());
    }

    // Starts from the empty state, so setValue has to replace the empty text with a row as well as
    // update the counts. A single topic also checks the singular wording of the footer.
    void newProjectionRedraws()
    {
        auto card = shownTopicsCard(projection(notebooks(1)));
        QList<WorkspaceNotebook> list = notebooks(2);
        list[1].topics << topic(1, QStringLiteral("Osmosis"), QStringLiteral("uncertain"));
        card->setValue(projection(list));
        QCOMPARE(card->rows().size(), 1);
        // The new row must sit inside the card's own widget tree, not merely be listed by it.
        QCOMPARE(card->findChildren<QWidget*>().contains(card->rows().first()), true);
        QCOMPARE(card->footerText(), QStringLiteral("1 concept mapped from your canvas"));
        QVERIFY(!card->showsEmptyText());
    }
};

TOVAN_TEST(WorkspaceTopicsTest)
#include "tst_WorkspaceTopics.moc"
