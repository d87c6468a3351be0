/*
 * Checks the functions in workspaceOverview and workspaceTopics that turn workspace data into the
 * texts, statuses, layout values and sort order of an overview. Many tests are table-driven: a
 * slot ending in _data fills rows with inputs and expected results, and the slot of the same name
 * fetches one row at a time and compares. Others build their notebooks, cards or topics inline
 * from the fixture helpers. Times are measured against the fixture's kNow rather than the system
 * clock, and zone and locale are passed in, so the results don't depend on the machine.
 */
#include "TestRegistry.h"

#include "OverviewFixtures.h"

#include "workspaces/model/WorkspaceOverviewFacts.h"

#include <QTest>

using namespace tovan;
using namespace tovan::test::overviewfixtures;

namespace overviewfacts_tests {

// A fixed zone keeps the calendar day and clock time in the activity texts the same wherever the
// tests run.
QTimeZone utc() { return QTimeZone::utc(); }
// The expected "9:41 AM" needs a locale with a 12-hour clock and an English day period, so the
// system locale must not leak in.
QLocale english() { return QLocale(QLocale::English, QLocale::UnitedStates); }

} // namespace overviewfacts_tests

// Makes the enum a metatype, so it can be a test data column and be read back with QFETCH. The
// macro has to stand at global scope, outside the tovan namespace.
Q_DECLARE_METATYPE(tovan::NotebookStatus)

namespace QTest {
// Lets a failed QCOMPARE print the status wording instead of leaving the values undescribed. Qt
// Test frees the returned string with delete[], so it must be a heap copy from qstrdup; the UTF-8
// temporary is gone once the return statement ends.
template <> inline char* toString(const tovan::NotebookStatus& status)
{
    return qstrdup(tovan::workspaceOverview::statusText(status).toUtf8().constData());
}
} // namespace QTest

// Qt Test finds the private slots through the meta-object, which is why the class needs Q_OBJECT
// and the moc include at the end. A slot named like a test plus _data runs before that test, which
// is then called once per row, so the two names must stay in step.
class WorkspaceOverviewFactsTest : public QObject {
    Q_OBJECT
private slots:
    void statusTable_data()
    {
        QTest::addColumn<WorkspaceNotebook>("notebook");
        QTest::addColumn<NotebookStatus>("status");
        QTest::addColumn<QString>("text");

        // Both counts are set, 1 unresolved and 4 due, to pin the precedence: any unresolved
        // question gives openThread however many cards are due.
        WorkspaceNotebook projectedOpen = notebook(1);
        projectedOpen.projectedUnresolvedCount = 1;
        projectedOpen.projectedDueCount = 4;
        QTest::newRow("projected unresolved wins over due") << projectedOpen << NotebookStatus::openThread << "Open thread";

        WorkspaceNotebook projectedDue = notebook(1);
        projectedDue.projectedUnresolvedCount = 0;
        projectedDue.projectedDueCount = 2;
        QTest::newRow("projected due, nothing unresolved") << projectedDue << NotebookStatus::readyToRevisit << "Ready to revisit";

        // The unanswered question alone would give openThread, as the next row shows. A projected
        // count of zero is still a count, so it overrides the question list; only absent counts
        // lead to deriving the status from the questions.
        WorkspaceNotebook projectedQuiet = notebook(1);
        projectedQuiet.questions << question(1, QStringLiteral("Unanswered?"), false);
        projectedQuiet.projectedUnresolvedCount = 0;
        projectedQuiet.projectedDueCount = 0;
        QTest::newRow("projected zeros outrank the questions") << projectedQuiet << NotebookStatus::active << "Active";

        WorkspaceNotebook derivedOpen = notebook(1);
        derivedOpen.questions << question(1, QStringLiteral("Unanswered?"), false);
        QTest::newRow("absent counts: an unanswered question") << derivedOpen << NotebookStatus::openThread << "Open thread";

        // With no projected counts, a question saved as a flashcard stands in for a due card. It
        // is answered, so the unanswered check doesn't take precedence.
        WorkspaceNotebook derivedDue = notebook(1);
        derivedDue.questions << question(1, QStringLiteral("Saved?"));
        derivedDue.questions.first().savedAsFlashcard = true;
        QTest::newRow("absent counts: a saved flashcard") << derivedDue << NotebookStatus::readyToRevisit << "Ready to revisit";

        WorkspaceNotebook active = notebook(1);
        active.questions << question(1, QStringLiteral("Answered?"));
        QTest::newRow("absent counts: answered questions") << active << NotebookStatus::active << "Active";

        // No counts and no questions is the one case for notStarted; a single answered question
        // already makes the notebook active.
        QTest::newRow("no questions") << notebook(1) << NotebookStatus::notStarted << "Not started";
    }
    void statusTable()
    {
        QFETCH(WorkspaceNotebook, notebook);
        QFETCH(NotebookStatus, status);
        QFETCH(QString, text);
        QCOMPARE(workspaceOverview::notebookStatus(notebook), status);
        QCOMPARE(workspaceOverview::statusText(status), text);
    }

    void topicsLine_data()
    {
        QTest::addColumn<QList<WorkspaceTopic>>("topics");
        QTest::addColumn<QString>("line");
        QTest::newRow("none") << QList<WorkspaceTopic>{} << "No concepts mapped yet";
        QTest::newRow("one") << QList<WorkspaceTopic>{topic(1, QStringLiteral("ATP"), QStringLiteral("practiced"))} << "ATP";
        QList<WorkspaceTopic> five;
        // The number passed to topic() is computed before the append, so the topics are numbered 1
        // to 5.
        for (const char* title : {"ATP", "Glycolysis", "Krebs cycle", "Electron transport", "Fermentation"})
            five << topic(int(five.size()) + 1, QString::fromLatin1(title), QStringLiteral("encountered"));
        // Only the first three titles are joined, in list order. The literal holds a non-ASCII
        // dot, which Qt Test reads as UTF-8 when filling a QString column.
        QTest::newRow("first three of five") << five << "ATP · Glycolysis · Krebs cycle";
        // A topic without a title adds nothing to the line, so a list holding only such a topic
        // reads the same as an empty one.
        QTest::newRow("one untitled topic") << QList<WorkspaceTopic>{topic(1, QString(), QStringLiteral("uncertain"))}
                                           << "No concepts mapped yet";
        QTest::newRow("titles kept as written")
            << QList<WorkspaceTopic>{topic(1, QStringLiteral("<b>Osmosis</b>"), QStringLiteral("uncertain"))} << "<b>Osmosis</b>";
    }
    void topicsLine()
    {
        QFETCH(QList<WorkspaceTopic>, topics);
        QFETCH(QString, line);
        WorkspaceNotebook b = notebook(1);
        b.topics = topics;
        QCOMPARE(workspaceOverview::topicsLine(b), line);
    }

    void shortActivityText_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("text");
        // Ages under a minute round up to 1m instead of showing 0m. The next row has a negative
        // age, as clock skew could produce, and lands on the same floor.
        QTest::newRow("30 seconds: the one-minute floor") << kNow.addSecs(-30) << "1m ago";
        QTest::newRow("in the future") << kNow.addSecs(120) << "1m ago";
        QTest::newRow("5 minutes") << kNow.addSecs(-5 * 60) << "5m ago";
        QTest::newRow("3 hours") << kNow.addSecs(-3 * 3600) << "3h ago";
        // Built from the calendar day before kNow, not from a number of hours, because this form
        // shows a clock time instead of an age.
        QTest::newRow("yesterday") << QDateTime(kNow.date().addDays(-1), QTime(9, 41), Qt::UTC) << "yesterday, 9:41 AM";
        QTest::newRow("4 days") << kNow.addDays(-4) << "4d ago";
        // 21 days divide into 3 whole weeks, while 4 days are still counted in days.
        QTest::newRow("3 weeks") << kNow.addDays(-21) << "3w ago";
    }
    void shortActivityText()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, text);
        const QString shown = workspaceOverview::shortActivityText(date, kNow, overviewfacts_tests::utc(),
                                                                   overviewfacts_tests::english());
        // Locales write the time with a narrow or plain space before the day period.
        QCOMPARE(QString(shown).replace(QChar(0x202F), QLatin1Char(' ')), text);
        QVERIFY(!shown.contains(QStringLiteral("Last studied")));
    }

    void activityDateFallsBackToTheLastChange()
    {
        WorkspaceNotebook b = notebook(1);
        // No projected activity time is set yet, so updatedAt is used; once projectedLastActiveAt
        // has a value, it wins.
        QCOMPARE(workspaceOverview::activityDate(b), b.updatedAt);
        b.projectedLastActiveAt = kNow.addSecs(-90);
        QCOMPARE(workspaceOverview::activityDate(b), kNow.addSecs(-90));
    }

    void notebookTexts()
    {
        // An empty notebook gets a prompt in place of a question, and zero takes the plural in
        // both counts.
        WorkspaceNotebook empty = notebook(1);
        QCOMPARE(workspaceOverview::latestQuestionLine(empty), QStringLiteral("Ask your first question"));
        QCOMPARE(workspaceOverview::notebookCountsLine(empty), QStringLiteral("0 questions · 0 sources"));
        WorkspaceNotebook asked = notebook(2);
        asked.questions << question(1, QStringLiteral("Older?"), true, 90) << question(2, QStringLiteral("Newest?"), true, 5);
        // A default-constructed source is enough, since only the number of sources matters here,
        // and one must give the singular.
        asked.sources << WorkspaceSource{};
        QCOMPARE(workspaceOverview::latestQuestionLine(asked), QStringLiteral("Newest?"));
        QCOMPARE(workspaceOverview::notebookCountsLine(asked), QStringLiteral("2 questions · 1 source"));
    }

    void metricsLineReadsTheProjectedCounts()
    {
        WorkspaceProjection p = projection(notebooks(2));
        p.metrics.notebookCount = 9; // the backend's count, not the list's
        QCOMPARE(workspaceOverview::metricsLine(p.metrics), QStringLiteral("9 notebooks · 4 sources · 12 questions · 6 flashcards"));
        // One of each takes the singular.
        p.metrics.notebookCount = p.metrics.sourceCount = p.metrics.questionCount = p.metrics.cardCount = 1;
        QCOMPARE(workspaceOverview::metricsLine(p.metrics), QStringLiteral("1 notebook · 1 source · 1 question · 1 flashcard"));
        QCOMPARE(workspaceOverview::listFooterText(1), QStringLiteral("1 of 1 notebook"));
    }

    void layoutByWidth_data()
    {
        // The rows sit on both sides of each breakpoint. Side by side starts at 940 inclusive;
        // padding is 32 below 1100, 36 from 1100 and 48 from 1600, so 1099 still gives 32 and 1100
        // gives 36.
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("sideBySide");
        QTest::addColumn<int>("padding");
        QTest::newRow("800") << 800.0 << false << 32;
        QTest::newRow("939") << 939.0 << false << 32;
        QTest::newRow("940") << 940.0 << true << 32;
        QTest::newRow("1099") << 1099.0 << true << 32;
        QTest::newRow("1100") << 1100.0 << true << 36;
        QTest::newRow("1599") << 1599.0 << true << 36;
        QTest::newRow("1600") << 1600.0 << true << 48;
    }
    void layoutByWidth()
    {
        QFETCH(double, width);
        QFETCH(bool, sideBySide);
        QFETCH(int, padding);
        QCOMPARE(workspaceOverview::isSideBySide(width), sideBySide);
        QCOMPARE(workspaceOverview::horizontalPadding(width), padding);
    }

    void adaptiveColumns_data()
    {
        // The rows fit columns at least 260 wide with a gap of 12 between them. Two need 260 + 12
        // + 260 = 532, so 531 gives one. At 1128, four need 4 * 260 + 3 * 12 = 1076 and five would
        // need 1348. A width below 260 still gives one column, never zero.
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("narrower than one") << 200.0 << 1;
        QTest::newRow("one exactly") << 260.0 << 1;
        QTest::newRow("just short of two") << 531.0 << 1;
        QTest::newRow("two exactly") << 532.0 << 2;
        QTest::newRow("1128") << 1128.0 << 4;
    }
    void adaptiveColumns()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        QCOMPARE(workspaceOverview::adaptiveColumnCount(width), columns);
    }

    void listCounts_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("footer");
        QTest::newRow("none") << 0 << "0 total" << "0 of 0 notebooks";
        QTest::newRow("two") << 2 << "2 total" << "2 of 2 notebooks";
        QTest::newRow("seven") << 7 << "7 total" << "7 of 7 notebooks";
        // The footer's first number stops at 7 while the second stays the full count, so 10 gives
        // "7 of 10". Up to 7 the two are equal.
        QTest::newRow("ten") << 10 << "10 total" << "7 of 10 notebooks";
    }
    void listCounts()
    {
        QFETCH(int, count);
        QFETCH(QString, total);
        QFETCH(QString, footer);
        QCOMPARE(workspaceOverview::listTotalText(count), total);
        QCOMPARE(workspaceOverview::listFooterText(count), footer);
    }

    void deckKeyNamesTheSetOfCards()
    {
        // The ids are chosen so that sorting reverses the order of a and b. The key is the
        // uppercase ids without braces, sorted and joined by commas, so both argument orders must
        // give the same string.
        WorkspaceReviewCard a = card(1);
        WorkspaceReviewCard b = card(2);
        a.id = QUuid(QStringLiteral("bbbbbbbb-0000-4000-8000-000000000001"));
        b.id = QUuid(QStringLiteral("aaaaaaaa-0000-4000-8000-000000000002"));
        const QString key = QStringLiteral("AAAAAAAA-0000-4000-8000-000000000002,BBBBBBBB-0000-4000-8000-000000000001");
        QCOMPARE(workspaceOverview::recallDeckKey({a, b}), key);
        QCOMPARE(workspaceOverview::recallDeckKey({b, a}), key);
        // Same id with a new due date and question text: the key must not change, because it
        // stands for which cards are in the deck, not for their content or schedule.
        WorkspaceReviewCard rescheduled = a;
        rescheduled.schedule.due = kNow.addDays(3);
        rescheduled.questionText = QStringLiteral("Edited?");
        QCOMPARE(workspaceOverview::recallDeckKey({b, rescheduled}), key);
        QCOMPARE(workspaceOverview::recallDeckKey({}), QString());
        // Taking a card out of the deck does change the key.
        QVERIFY(workspaceOverview::recallDeckKey({a}) != key);
    }

    void topicsSortByRankKeepingGatheredOrder()
    {
        // The statuses are listed out of rank order and spread over two notebooks with an empty
        // one between, so the result shows both the ranking and how ties are settled.
        WorkspaceNotebook first = notebook(1);
        first.topics << topic(1, QStringLiteral("A demonstrated"), QStringLiteral("demonstrated"))
                     << topic(2, QStringLiteral("A needs work"), QStringLiteral("needs-work"))
                     << topic(3, QStringLiteral("A practiced"), QStringLiteral("practiced"))
                     << topic(4, QStringLiteral("A encountered"), QStringLiteral("encountered"));
        WorkspaceNotebook middle = notebook(2); // no topics
        WorkspaceNotebook last = notebook(3);
        last.topics << topic(5, QStringLiteral("C practiced"), QStringLiteral("practiced"))
                    << topic(6, QStringLiteral("C uncertain"), QStringLiteral("uncertain"))
                    << topic(7, QStringLiteral("C Uncertain, other case"), QStringLiteral("Uncertain"))
                    << topic(8, QStringLiteral("C ready"), QStringLiteral("ready-to-revisit"))
                    << topic(9, QStringLiteral("C not explored"), QStringLiteral("not-explored"));
        QStringList titles;
        for (const WorkspaceTopic& t : workspaceTopics::sortedTopics({first, middle, last}))
            titles << t.title;
        // Rank runs uncertain, ready-to-revisit, not-explored, encountered, practiced,
        // demonstrated, then any unknown code. Ties keep the gathered order: "A practiced"
        // precedes "C practiced" because its notebook comes first. Matching is case-sensitive, so
        // "Uncertain" counts as unknown and ends up last, after "needs-work". The extra
        // parentheses keep the macro from splitting the list at its commas.
        QCOMPARE(titles, (QStringList{QStringLiteral("C uncertain"), QStringLiteral("C ready"), QStringLiteral("C not explored"),
                                      QStringLiteral("A encountered"), QStringLiteral("A practiced"),
                                      QStringLiteral("C practiced"), QStringLiteral("A demonstrated"),
                                      QStringLiteral("A needs work"), QStringLiteral("C Uncertain, other case")}));
    }

    void statusLabel_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::newRow("uncertain") << "uncertain" << "Uncertain";
        QTest::newRow("ready-to-revisit") << "ready-to-revisit" << "Ready to revisit";
        QTest::newRow("not-explored") << "not-explored" << "Not explored";
        QTest::newRow("encountered") << "encountered" << "Encountered";
        QTest::newRow("practiced") << "practiced" << "Practiced";
        QTest::newRow("demonstrated") << "demonstrated" << "Demonstrated";
        // Codes outside the known six are split at hyphens, and each word gets a capital first
        // letter and lowercase rest, so "NEEDS-WORK" also becomes "Needs Work". Known codes have
        // sentence-case labels instead, which is why "Ready-To-Revisit", missing the exact match,
        // comes out with a capital "To".
        QTest::newRow("unknown code") << "needs-work" << "Needs Work";
        QTest::newRow("unknown in capitals") << "NEEDS-WORK" << "Needs Work";
        QTest::newRow("known word in another case") << "Ready-To-Revisit" << "Ready To Revisit";
        QTest::newRow("one word") << "fading" << "Fading";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("markup kept as text") << "<b>odd</b>" << "<b>odd</b>";
    }
    void statusLabel()
    {
        QFETCH(QString, status);
        QFETCH(QString, label);
        QCOMPARE(workspaceTopics::statusLabel(status), label);
    }

    void reasonFallsBackWhenEmpty()
    {
        // Called without a reason, topic() leads to the general sentence; a given reason is
        // returned unchanged.
        QCOMPARE(workspaceTopics::reasonText(topic(1, QStringLiteral("ATP"), QStringLiteral("uncertain"))),
                 QStringLiteral("Based on current learning evidence"));
        QCOMPARE(workspaceTopics::reasonText(topic(1, QStringLiteral("ATP"), QStringLiteral("uncertain"), QStringLiteral("Asked twice"))),
                 QStringLiteral("Asked twice"));
    }

    void topicCountsTexts()
    {
        // The counts are passed in as plain numbers, and zero again takes the plural.
        QCOMPARE(workspaceTopics::headerText(9), QStringLiteral("across 9 notebooks"));
        QCOMPARE(workspaceTopics::footerText(0), QStringLiteral("0 concepts mapped from your canvas"));
    }
};

TOVAN_TEST(WorkspaceOverviewFactsTest)
#include "tst_WorkspaceOverviewFacts.moc"
