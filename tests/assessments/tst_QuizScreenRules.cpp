/*
 * Checks the plain functions that decide what the quizzes tab, the saved assessment rows and a
 * running quiz session show, with no widget built. Nearly every check is a pair of slots: the one
 * ending in _data declares columns and fills rows, and Qt Test then runs its partner once for each
 * row, which fetches the columns by name and compares the function's answer. Enums cross the
 * tables as int and are cast back on use. The slots share no state: each builds its own input from
 * the helpers below and from QuizModelRig.
 */
#include "QuizModelRig.h"
#include "TestRegistry.h"

#include "assessments/model/QuizSessionPresentation.h"
#include "assessments/model/SavedAssessmentPresentation.h"
#include "assessments/model/WorkspaceQuizzesTabLayout.h"

#include <QTest>

using namespace tovan;
using namespace tovan::test::quizmodel;

namespace quizscreenrules_test {

using Case = WorkspaceQuizzesPhase::Case;

// Takes an int because the tables hold phases that way. The text is the message the phase carries;
// busyAndStale() expects a stale phase to hand it back.
WorkspaceQuizzesPhase phaseOf(int kind, const QString& text = {}) { return {Case(kind), text}; }

// Each call passes a fresh random id, which keeps the entries of one list apart; filters() needs
// that to find an entry's place again. The completion count and the latest attempt are set
// separately, so a caller may give a count with no latest attempt, as counts() does.
SavedAssessment assessment(QuizDeliveryMode mode, qint64 completed, bool active, bool latest)
{
    SavedAssessment a = mode == QuizDeliveryMode::quiz ? quizAssessment(QUuid::createUuid())
                                                       : practiceAssessment(QUuid::createUuid());
    a.completedAttemptCount = completed;
    if (active)
        a.activeAttemptId = kAttempt;
    if (latest)
        a.latestCompletedAttemptId = kOtherAttempt;
    return a;
}

// A Q_OBJECT class declared in a .cpp needs the .moc include at the end of the file: without it
// the meta-object is never defined and the test does not link.
class QuizScreenRulesTest : public QObject {
    Q_OBJECT
private slots:
    // Without a snapshot, idle and loading show the loading screen and failed shows the failure;
    // the other phases tried go to the list. With a snapshot, the phases tried all show the list.
    void screenChoice_data()
    {
        QTest::addColumn<bool>("snapshot");
        QTest::addColumn<int>("phase");
        QTest::addColumn<int>("screen");
        using S = quizzesTab::Screen;
        QTest::newRow("idle, nothing yet") << false << int(Case::idle) << int(S::loading);
        QTest::newRow("loading") << false << int(Case::loading) << int(S::loading);
        QTest::newRow("failed") << false << int(Case::failed) << int(S::failure);
        // The list can come up with no snapshot at all, so its texts must cope with that; "no
        // snapshot" in counts_data() and noSnapshotIsFirstUse() hold them to it.
        QTest::newRow("refreshing without snapshot") << false << int(Case::refreshing) << int(S::list);
        QTest::newRow("stale without snapshot") << false << int(Case::stale) << int(S::list);
        QTest::newRow("loaded without snapshot") << false << int(Case::loaded) << int(S::list);
        // A snapshot already at hand outranks the failure: the learner keeps the list instead of
        // losing it to an error screen.
        QTest::newRow("snapshot, failed") << true << int(Case::failed) << int(S::list);
        QTest::newRow("snapshot, loading") << true << int(Case::loading) << int(S::list);
        QTest::newRow("snapshot, idle") << true << int(Case::idle) << int(S::list);
        QTest::newRow("snapshot, starting") << true << int(Case::startingAttempt) << int(S::list);
    }
    void screenChoice()
    {
        QFETCH(bool, snapshot);
        QFETCH(int, phase);
        QFETCH(int, screen);
        // The phase carries a message in every row, so the expected screens must come out the same
        // for phases where a message has no meaning.
        QCOMPARE(int(quizzesTab::screenFor(snapshot, phaseOf(phase, QStringLiteral("Offline")))), screen);
    }

    // "Saved" is the number of entries and "completions" the sum of their counts: {1, 2} reads 2
    // saved and 1 + 2 = 3 completions. Only exactly one takes the singular; zero reads
    // "completions".
    void counts_data()
    {
        QTest::addColumn<QList<qint64>>("completions");
        QTest::addColumn<bool>("snapshot");
        QTest::addColumn<QString>("text");
        QTest::newRow("no snapshot") << QList<qint64>{} << false << QStringLiteral("0 saved · 0 completions");
        QTest::newRow("empty snapshot") << QList<qint64>{} << true << QStringLiteral("0 saved · 0 completions");
        QTest::newRow("one never taken") << QList<qint64>{0} << true << QStringLiteral("1 saved · 0 completions");
        QTest::newRow("one completed once") << QList<qint64>{1} << true << QStringLiteral("1 saved · 1 completion");
        QTest::newRow("once and twice") << QList<qint64>{1, 2} << true << QStringLiteral("2 saved · 3 completions");
    }
    void counts()
    {
        QFETCH(QList<qint64>, completions);
        QFETCH(bool, snapshot);
        QFETCH(QString, text);
        // Stays empty for the "no snapshot" row, which must read the same as a snapshot with no
        // entries.
        std::optional<WorkspaceQuizSnapshot> s;
        if (snapshot) {
            QList<SavedAssessment> list;
            for (qint64 c : completions)
                list.append(assessment(QuizDeliveryMode::quiz, c, false, false));
            s = snapshotOf(list);
            // The heading counts entries, not the backend's total.
            s->totalSavedAssessmentCount = 99;
        }
        QCOMPARE(quizzesTab::countsText(quizzesTab::savedCount(s), quizzesTab::completionTotal(s)), text);
    }

    // The rows sit on both sides of each limit. Compact ends at 1100 exactly, and the padding
    // steps from 32 to 36 there and to 48 at 1600. The builder takes 0.235 of the width, held
    // between 375 and 430: 1099 would give about 258, so it gets 375, and 2400 would give 564, so
    // it gets 430.
    void widths_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<int>("padding");
        QTest::addColumn<double>("builder");
        QTest::newRow("1099") << 1099.0 << true << 32 << 375.0;
        QTest::newRow("1100") << 1100.0 << false << 36 << 375.0;
        // The share passes the lower bound of 375 near a width of 1596, so here it already counts:
        // 0.235 × 1599 = 375.765.
        QTest::newRow("1599") << 1599.0 << false << 36 << 0.235 * 1599;
        QTest::newRow("1600") << 1600.0 << false << 48 << 376.0;
        // The first width tried at the upper bound: 0.235 × 1830 = 430.05, cut to 430.
        QTest::newRow("1830") << 1830.0 << false << 48 << 430.0;
        QTest::newRow("2400") << 2400.0 << false << 48 << 430.0;
    }
    void widths()
    {
        QFETCH(double, width);
        QFETCH(bool, compact);
        QFETCH(int, padding);
        QFETCH(double, builder);
        QCOMPARE(quizzesTab::isCompact(width), compact);
        QCOMPARE(quizzesTab::horizontalPadding(width), padding);
        // QCOMPARE compares doubles with a small relative tolerance, so the product need not match
        // to the last bit.
        QCOMPARE(quizzesTab::builderWidth(width), builder);
    }

    void busyAndStale_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("stale");
        QTest::newRow("refreshing") << int(Case::refreshing) << true << false;
        QTest::newRow("starting an attempt") << int(Case::startingAttempt) << true << false;
        // Generating shows no busy indicator here, unlike refreshing and starting an attempt.
        QTest::newRow("generating") << int(Case::generating) << false << false;
        QTest::newRow("loaded") << int(Case::loaded) << false << false;
        QTest::newRow("stale") << int(Case::stale) << false << true;
        // This phase carries the same message as the stale one yet gives no notice: the case
        // decides, not the presence of text.
        QTest::newRow("failed") << int(Case::failed) << false << false;
    }
    void busyAndStale()
    {
        QFETCH(int, phase);
        QFETCH(bool, busy);
        QFETCH(bool, stale);
        const WorkspaceQuizzesPhase p = phaseOf(phase, QStringLiteral("You’re offline."));
        QCOMPARE(quizzesTab::showsBusyIndicator(p), busy);
        QCOMPARE(quizzesTab::staleNotice(p).has_value(), stale);
        // Reading an empty optional is undefined. A failed QCOMPARE returns from the slot, so this
        // line is reached only when the notice has a value.
        if (stale)
            QCOMPARE(*quizzesTab::staleNotice(p), QStringLiteral("You’re offline."));
    }

    // A quiz row reads "Open" whatever its history. A practice test reads "Resume" while an
    // attempt is active, "Retake" once it is completed with none active, and "Open" before that.
    void rowWords_data()
    {
        QTest::addColumn<bool>("practice");
        QTest::addColumn<qint64>("completed");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("latest");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("results");
        QTest::addColumn<QString>("completions");
        // A value streamed into a row must have its column's exact type, hence qint64(0) and not
        // 0. Plain literals are the exception: Qt Test stores them as QString.
        QTest::newRow("new quiz") << false << qint64(0) << false << false << "Open" << "Not taken yet" << false << "";
        QTest::newRow("quiz done often") << false << qint64(4) << false << true << "Open" << "Completed" << true
                                         << "4 completions";
        // A quiz's attempt counts as nothing in progress.
        QTest::newRow("quiz with an attempt") << false << qint64(0) << true << false << "Open" << "Not taken yet" << false << "";
        // The active attempt wins over the two completed ones for action and status, while the
        // earlier results stay on offer.
        QTest::newRow("practice in progress") << true << qint64(2) << true << true << "Resume" << "In progress" << true
                                              << "2 completions";
        QTest::newRow("practice done once") << true << qint64(1) << false << true << "Retake" << "Completed" << true
                                            << "1 completion";
        QTest::newRow("practice never taken") << true << qint64(0) << false << false << "Open" << "Not taken yet" << false
                                              << "";
    }
    void rowWords()
    {
        QFETCH(bool, practice);
        QFETCH(qint64, completed);
        QFETCH(bool, active);
        QFETCH(bool, latest);
        QFETCH(QString, action);
        QFETCH(QString, status);
        QFETCH(bool, results);
        QFETCH(QString, completions);
        const SavedAssessment a = assessment(practice ? QuizDeliveryMode::practiceTest : QuizDeliveryMode::quiz,
                                             completed, active, latest);
        QCOMPARE(savedAssessments::actionTitle(a), action);
        QCOMPARE(savedAssessments::statusText(a), status);
        QCOMPARE(savedAssessments::offersResults(a), results);
        // An absent line is compared as an empty string, which is how the table writes "no line".
        QCOMPARE(savedAssessments::completionsLine(a).value_or(QString()), completions);
        // Tied to the expected title, so the flag and the word on the button cannot drift apart.
        QCOMPARE(savedAssessments::isRetake(a), action == QStringLiteral("Retake"));
    }

    // A deep link to this row comes first, then hover, then plain. A link to another row changes
    // nothing for this one.
    void surface_data()
    {
        QTest::addColumn<bool>("linkedHere");
        QTest::addColumn<bool>("linkedElsewhere");
        QTest::addColumn<bool>("hovered");
        QTest::addColumn<int>("surface");
        using R = savedAssessments::RowSurface;
        QTest::newRow("deep link wins over hover") << true << false << true << int(R::deepLinked);
        QTest::newRow("deep link") << true << false << false << int(R::deepLinked);
        QTest::newRow("another row linked, hovered") << false << true << true << int(R::hovered);
        QTest::newRow("hovered") << false << false << true << int(R::hovered);
        QTest::newRow("plain") << false << true << false << int(R::plain);
    }
    void surface()
    {
        QFETCH(bool, linkedHere);
        QFETCH(bool, linkedElsewhere);
        QFETCH(bool, hovered);
        QFETCH(int, surface);
        // Left empty when neither flag is set, as in "hovered". The row under test has the id
        // kQuiz, so kPractice stands for a link to some other row.
        std::optional<QUuid> linked;
        if (linkedHere)
            linked = kQuiz;
        else if (linkedElsewhere)
            linked = kPractice;
        QCOMPARE(int(savedAssessments::surfaceFor(kQuiz, linked, hovered)), surface);
    }

    // The empty text depends on more than the filter: if something of the other kind is saved it
    // names the missing kind, but with nothing saved at all it is the first-use text, even under
    // the quizzes filter.
    void filters_data()
    {
        QTest::addColumn<int>("quizzes");
        QTest::addColumn<int>("practice");
        QTest::addColumn<int>("filter");
        QTest::addColumn<int>("kept");
        QTest::addColumn<QString>("empty");
        using F = SavedAssessmentFilter;
        QTest::newRow("all of five") << 3 << 2 << int(F::all) << 5 << "";
        QTest::newRow("practice of five") << 3 << 2 << int(F::practiceTests) << 2 << "";
        QTest::newRow("no practice tests") << 2 << 0 << int(F::practiceTests) << 0 << "No saved practice tests yet.";
        QTest::newRow("no quizzes") << 0 << 1 << int(F::quizzes) << 0 << "No saved quizzes yet.";
        QTest::newRow("nothing saved") << 0 << 0 << int(F::quizzes) << 0 << "Your first saved assessment will appear here.";
    }
    void filters()
    {
        QFETCH(int, quizzes);
        QFETCH(int, practice);
        QFETCH(int, filter);
        QFETCH(int, kept);
        QFETCH(QString, empty);
        using F = SavedAssessmentFilter;
        QList<SavedAssessment> list;
        // Mixes the kinds so that filtering has gaps to skip: 3 quizzes and 2 practice tests come
        // out as practice, quiz, practice, quiz, quiz. Practice tests go only on even places, so a
        // new row needs at least one quiz fewer than its practice tests, or the kinds will not add
        // up to its numbers.
        for (int i = 0; i < quizzes + practice; ++i)
            list.append(assessment(i % 2 == 0 && i / 2 < practice ? QuizDeliveryMode::practiceTest : QuizDeliveryMode::quiz,
                                   0, false, false));
        const std::optional<WorkspaceQuizSnapshot> s = snapshotOf(list);
        const QList<SavedAssessment> shown = savedAssessments::filtered(s, F(filter));
        QCOMPARE(shown.size(), kept);
        // Snapshot order, never sorted.
        qsizetype at = -1;
        // Each kept entry must lie further on in the full list than the one before, such as 0 then
        // 2 for the practice tests of five. Starting at -1 lets place 0 pass, and an entry not
        // found gives -1 and fails.
        for (const SavedAssessment& a : shown) {
            const qsizetype next = list.indexOf(a);
            QVERIFY(next > at);
            at = next;
        }
        QCOMPARE(savedAssessments::emptyText(s, F(filter)).value_or(QString()), empty);
        // Each chip counts its own kind whatever is chosen.
        QCOMPARE(savedAssessments::count(s, F::all), qint64(quizzes + practice));
        QCOMPARE(savedAssessments::count(s, F::quizzes), qint64(quizzes));
        QCOMPARE(savedAssessments::count(s, F::practiceTests), qint64(practice));
    }

    // The filters table always builds a snapshot, if an empty one; this covers having none.
    void noSnapshotIsFirstUse()
    {
        QCOMPARE(savedAssessments::emptyText(std::nullopt, SavedAssessmentFilter::all).value_or(QString()),
                 QStringLiteral("Your first saved assessment will appear here."));
        QCOMPARE(savedAssessments::count(std::nullopt, SavedAssessmentFilter::all), qint64(0));
    }

    // A multiple choice item is judged by its choice alone and a written one by its text alone.
    // Text must hold something besides white space, though white space around real words does no
    // harm.
    void answerComplete_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("complete");
        const int mc = int(QuizItemType::multipleChoice);
        const int sa = int(QuizItemType::shortAnswer);
        const int ex = int(QuizItemType::explain);
        QTest::newRow("choice made") << mc << "Osmosis" << "" << true;
        QTest::newRow("no choice") << mc << "" << "written anyway" << false;
        QTest::newRow("short answer") << sa << "" << "  water moves  " << true;
        QTest::newRow("spaces and breaks") << sa << "" << " \n\t \r\n " << false;
        // Line and paragraph separators, the no-break space and the ideographic space count as
        // blank too, so testing for ASCII white space alone would fail here.
        QTest::newRow("unicode breaks and spaces") << ex << "" << QStringLiteral("\u2028\u00A0\u2029\u3000") << false;
        QTest::newRow("empty explanation") << ex << "" << "" << false;
        QTest::newRow("explanation") << ex << "" << "\nbecause\n" << true;
        QTest::newRow("choice on a written item") << ex << "A" << "" << false;
    }
    void answerComplete()
    {
        QFETCH(int, type);
        QFETCH(QString, choice);
        QFETCH(QString, text);
        QFETCH(bool, complete);
        LocalQuizDraft draft;
        draft.selectedChoice = choice;
        draft.responseText = text;
        QCOMPARE(quizSession::isAnswerComplete(QuizItemType(type), draft), complete);
    }

    // Positions come in counted from zero and are shown from one: index 0 of 4 reads "1 of 4" and
    // fills (0 + 1) / 4 = 0.25 of the bar.
    void sessionWords()
    {
        QCOMPARE(quizSession::positionText(0, 4), QStringLiteral("1 of 4"));
        QCOMPARE(quizSession::progress(0, 4), 0.25);
        // A session without items must give an empty bar, not a division by zero.
        QCOMPARE(quizSession::progress(0, 0), 0.0);
        QCOMPARE(quizSession::finishLabel(3, 5), QStringLiteral("Finish \u00B7 3/5 supported"));
        // tst_QuizSessionView.cpp expects the same 170 and 156 of the editor frame on screen, so a
        // new height has to change in both places.
        QCOMPARE(quizSession::editorHeight(QuizItemType::explain), 170);
        QCOMPARE(quizSession::editorHeight(QuizItemType::shortAnswer), 156);
    }

    // An offer needs both a gap in the grade and a result other than correct; a skipped item
    // counts as well.
    void gapOffer_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("gap");
        QTest::addColumn<bool>("offered");
        QTest::newRow("correct with a gap") << int(QuizResult::correct) << true << false;
        QTest::newRow("incomplete with a gap") << int(QuizResult::incomplete) << true << true;
        QTest::newRow("incorrect with a gap") << int(QuizResult::incorrect) << true << true;
        QTest::newRow("skipped with a gap") << int(QuizResult::skipped) << true << true;
        QTest::newRow("incorrect without") << int(QuizResult::incorrect) << false << false;
    }
    void gapOffer()
    {
        QFETCH(int, result);
        QFETCH(bool, gap);
        QFETCH(bool, offered);
        // The "incorrect without" row relies on gradeOf() leaving the gap empty.
        QuizResponseResult r = gradeOf(QuizResult(result), QStringLiteral("Feedback"));
        if (gap)
            r.gap = QuizGapAction{std::nullopt, kCanvas, kCanvas, std::nullopt, QStringLiteral("Why?")};
        QCOMPARE(quizSession::offersGap(r), offered);
    }
};

TOVAN_TEST(QuizScreenRulesTest)

} // namespace quizscreenrules_test

#include "tst_QuizScreenRules.moc"
