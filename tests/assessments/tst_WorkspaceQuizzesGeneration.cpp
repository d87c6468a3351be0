/*
 * Drives the quizzes model through choosing quiz options, generating an assessment and opening it,
 * with a fake repository and a hand-moved clock in place of the service and real time. Each test
 * builds its own Rig, scripts replies under a call name and runs the model's task; a reply
 * scripted with a trailing true is held until release(), so the state in between can be inspected.
 * The path under test runs from the configuration to one request, then from the returned id to an
 * entry in the loaded overview, and from there to a started session. A background activity card
 * follows that path, and its delay is measured on the rig's clock.
 */
#include "AssessmentMetaTypes.h"
#include "QuizModelRig.h"
#include "TestRegistry.h"

#include "backend/RailwayClientError.h"
#include "foundation/TovanError.h"

#include <QSignalSpy>
#include <QTest>


using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::quizmodel;

namespace quizzesgeneration_test {

using namespace std::chrono_literals;

// Reduces a phase to its case name, so a failed QCOMPARE prints a word and any text the phase
// carries is ignored. The function has external linkage, and the loading tests define one with the
// same signature; the separate namespaces keep the two from clashing in one program.
QString phaseName(const WorkspaceQuizzesPhase& phase) { return WorkspaceQuizzesPhase::caseName(phase.kind); }

const QString kGenerate = QStringLiteral("generate");
const QString kSnapshot = QStringLiteral("snapshot");
const QString kStart = QStringLiteral("start");
// One fixed id serves successive generations here, which is why a second one takes over the card
// instead of adding another. The UUID part is upper case and is compared exactly.
const QString kActivity = QStringLiteral("quiz-generation.A0A0A0A0-0000-4000-8000-00000000000A");

// The reply names the assessment by id and carries none of its content, so the model has to find
// that id in its overview before it can open anything.
QuizGenerationResponse answerFor(QUuid quiz, bool reused = false)
{
    QuizGenerationResponse r;
    r.schemaVersion = 1;
    r.quizSetId = quiz;
    r.reused = reused;
    return r;
}

// The builder's choices and generation: what may start, the one request, finding and opening the
// generated assessment, and its card.
class WorkspaceQuizzesGenerationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The untouched default configuration is already enough to generate. What holds it back is the
    // overview: without one, or with one whose sources are still preparing, canGenerate() stays
    // false.
    void newModelsMayGenerateOnceSourcesAreReady()
    {
        Rig rig;
        QCOMPARE(rig.model->configuration(), WorkspaceQuizBuilderConfiguration{});
        QVERIFY(!rig.model->canGenerate()); // no overview yet
        // snapshotOf() comes ready to generate, so changing this one field shows that readiness
        // alone decides the result.
        WorkspaceQuizSnapshot preparing = snapshotOf();
        preparing.sourceReadiness = QuizSourceReadiness::preparing;
        rig.loadWith(preparing);
        QVERIFY(!rig.model->canGenerate());
        rig.loadWith(snapshotOf());
        QVERIFY(rig.model->canGenerate());
    }

    // Each row is the scope that is set after kCanvas was chosen and its first principle picked.
    // Only the row that repeats kCanvas keeps that pick.
    void scopeAndPrinciples_data()
    {
        QTest::addColumn<std::optional<QUuid>>("scope");
        QTest::addColumn<bool>("focusKept");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("the same notebook keeps the focus")
            << std::optional(kCanvas) << true << QStringList{QStringLiteral("Membranes"), QStringLiteral("Osmosis")};
        QTest::newRow("another notebook empties it") << std::optional(kOtherCanvas) << false
                                                     << QStringList{QStringLiteral("Codons")};
        // An empty optional stands for all notebooks. Codons then sits between the two principles
        // of kCanvas, so the full list has its own order and is not grouped by notebook; a single
        // scope filters it without reordering.
        QTest::newRow("all notebooks empties it")
            << std::optional<QUuid>() << false
            << QStringList{QStringLiteral("Membranes"), QStringLiteral("Codons"), QStringLiteral("Osmosis")};
    }
    // A picked principle belongs to the scope it was picked under. Widening the scope drops it
    // too, although Membranes is still on offer under all notebooks, so the rule is that any real
    // change of scope empties the focus.
    void scopeAndPrinciples()
    {
        QFETCH(std::optional<QUuid>, scope);
        QFETCH(bool, focusKept);
        QFETCH(QStringList, offered);
        Rig rig;
        QVERIFY(rig.model->availablePrinciples().isEmpty());
        rig.loadWith(snapshotOf());
        rig.model->setScope(kCanvas);
        // With kCanvas in force this is Membranes, the first title in the first row.
        const QUuid focus = rig.model->availablePrinciples().at(0).id;
        rig.model->togglePrinciple(focus);
        QCOMPARE(rig.model->configuration().principleIds, QSet<QUuid>{focus});

        // Created after the set-up, so it counts only what the setScope() call below emits.
        QSignalSpy configurations(rig.model.get(), &WorkspaceQuizzesModel::configurationChanged);
        rig.model->setScope(scope);
        QCOMPARE(rig.model->configuration().canvasId, scope);
        QCOMPARE(rig.model->configuration().principleIds.isEmpty(), !focusKept);
        // The two sides match because the focus survives exactly when nothing changed: repeating
        // kCanvas emits no signal, while the other two rows must emit at least one.
        QCOMPARE(configurations.isEmpty(), focusKept);
        QStringList titles;
        for (const QuizPrincipleChoice& p : rig.model->availablePrinciples())
            titles.append(p.title);
        QCOMPARE(titles, offered);
    }

    // Setting an equal configuration must stay silent, or listeners that write the configuration
    // back could trigger each other.
    void configurationNotifiesOnlyOnChange()
    {
        Rig rig;
        QSignalSpy configurations(rig.model.get(), &WorkspaceQuizzesModel::configurationChanged);
        rig.model->setConfiguration(rig.model->configuration());
        QCOMPARE(configurations.count(), 0);
        WorkspaceQuizBuilderConfiguration practice = rig.model->configuration();
        // Only the mode is set here. The 1200 seconds (20 minutes) checked below must come without
        // the caller supplying them.
        practice.deliveryMode = QuizDeliveryMode::practiceTest;
        rig.model->setConfiguration(practice);
        QCOMPARE(configurations.count(), 1);
        QCOMPARE(rig.model->configuration().timeLimitSeconds, std::optional<qint64>(1200));
    }

    // generate() checks for itself whether it may run, so a caller that skips canGenerate() does
    // no harm. Two refusals are covered: no item type chosen, and a generation already running.
    void nothingStartsWhenGenerationMayNot()
    {
        Rig rig;
        rig.loadWith(snapshotOf());
        // The default has these three types on, so toggling each once leaves none.
        for (QuizItemType type : {QuizItemType::multipleChoice, QuizItemType::shortAnswer, QuizItemType::explain})
            rig.model->toggleItemType(type);
        QVERIFY(rig.model->configuration().types.isEmpty());
        QVERIFY(!rig.model->canGenerate());
        // Starts counting after the load, whose own phase changes would otherwise be included.
        QSignalSpy phases(rig.model.get(), &WorkspaceQuizzesModel::phaseChanged);
        rig.run(rig.model->generate());
        QCOMPARE(phases.count(), 0);
        QCOMPARE(rig.repository.callsOf(kGenerate).size(), 0);
        QCOMPARE(rig.activities.storedCount(), 0);

        // A single type is enough to allow generation again.
        rig.model->toggleItemType(QuizItemType::explain);
        // Held and never released in this test, so the model is still generating when generate()
        // is called a second time.
        rig.repository.answer(kGenerate, answerFor(kQuiz), true);
        rig.run(rig.model->generate());
        QCOMPARE(phaseName(rig.model->phase()), QStringLiteral("generating"));
        rig.run(rig.model->generate()); // while one runs
        QCOMPARE(rig.repository.callsOf(kGenerate).size(), 1);
        // The list stays in a local for as long as request refers into one of its calls.
        const QList<FakeQuizRepository::Call> generations = rig.repository.callsOf(kGenerate);
        const QuizGenerationRequest& request = *generations.at(0).generation;
        QCOMPARE(request.workspaceId, kWorkspace);
        QCOMPARE(request.types, QList<QuizItemType>{QuizItemType::explain});
    }

    // Crosses the speed of the answer with its outcome. The delay hides the card only for a quick
    // success; a failure has to be seen, so it brings the card up even when the 0.65 s have not
    // passed.
    void generationCard_data()
    {
        QTest::addColumn<bool>("slow");      // the answer comes after the card's 0.65 s delay
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("reused");
        QTest::addColumn<bool>("shown");     // the card is there after the outcome
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("state");      // BackgroundActivityState
        // The empty title and the 0 are fillers: when no card is shown, neither is compared.
        QTest::newRow("fast success: never shown") << false << false << false << false << QString() << 0;
        QTest::newRow("slow success") << true << false << false << true << QStringLiteral("Assessment ready")
                                      << int(BackgroundActivityState::success);
        QTest::newRow("slow success, reused") << true << false << true << true << QStringLiteral("Saved assessment opened")
                                              << int(BackgroundActivityState::success);
        QTest::newRow("fast failure: shown at once") << false << true << false << true
                                                     << QStringLiteral("Couldn’t build assessment")
                                                     << int(BackgroundActivityState::failure);
        QTest::newRow("slow failure") << true << true << false << true << QStringLiteral("Couldn’t build assessment")
                                      << int(BackgroundActivityState::failure);
    }
    // Holds the generate reply, moves the clock in the slow rows only, then releases the reply and
    // compares the card and the model with the row.
    void generationCard()
    {
        QFETCH(bool, slow);
        QFETCH(bool, fails);
        QFETCH(bool, reused);
        QFETCH(bool, shown);
        QFETCH(QString, title);
        QFETCH(int, state);
        Rig rig;
        rig.loadWith(snapshotOf());
        if (fails)
            rig.repository.fail(kGenerate, TransportError(TransportError::Kind::notConnectedToInternet), true);
        else
            rig.repository.answer(kGenerate, answerFor(kQuiz, reused), true);
        // Not held, so one release of the generate reply carries a success all the way to the open
        // quiz. The failing rows leave this reply unused.
        rig.repository.answer(kStart, sessionOf(kQuiz, kAttempt, QuizDeliveryMode::quiz));
        rig.run(rig.model->generate());
        // The activity is registered at once but not yet visible; the two are separate states.
        QCOMPARE(rig.activities.order(), QStringList{kActivity});
        QVERIFY(rig.activities.visibleActivities().isEmpty());
        if (slow) {
            // 700 ms is just past the 650 ms delay, so the card must now be up with its
            // in-progress wording.
            rig.clock.advance(700ms);
            FakeQuizRepository::settle();
            QCOMPARE(rig.activities.visibleActivities().size(), 1);
            QCOMPARE(rig.activities.visibleActivities().at(0).title, QStringLiteral("Building assessment…"));
            QCOMPARE(rig.activities.visibleActivities().at(0).message, QStringLiteral("Building from saved evidence…"));
        }
        QVERIFY(rig.repository.release(kGenerate));

        // Read before the clock moves again, so in the fast failure row no delay has run out and
        // the card can only come from the failure itself.
        const QList<BackgroundActivity> visible = rig.activities.visibleActivities();
        QCOMPARE(visible.size(), shown ? 1 : 0);
        if (!shown) {
            QCOMPARE(rig.activities.storedCount(), 0);
            // Goes past the 650 ms that were pending when the quick success came, to show that the
            // delay was dropped with the activity and raises no late card.
            rig.clock.advance(1s);
            FakeQuizRepository::settle();
            QVERIFY(rig.activities.visibleActivities().isEmpty());
        } else {
            QCOMPARE(visible.at(0).title, title);
            QCOMPARE(int(visible.at(0).state), state);
            QCOMPARE(visible.at(0).message, fails ? QStringLiteral("You’re offline. Reconnect to load this assessment.")
                                                  : QStringLiteral("Opening your assessment."));
        }
        if (fails) {
            // A failed generation reports through sessionError, not through the phase. The phase
            // returns to loaded, so the list stays usable and another attempt is allowed at once.
            QCOMPARE(rig.model->sessionError(), std::optional(QStringLiteral("You’re offline. Reconnect to load this assessment.")));
            QCOMPARE(phaseName(rig.model->phase()), QStringLiteral("loaded")); // the list stays
            QVERIFY(!rig.model->session());
            QVERIFY(rig.model->canGenerate());
        } else {
            QCOMPARE(rig.model->lastGenerationReused(), reused);
            QCOMPARE(rig.model->route(), WorkspaceQuizRoute::immediateQuiz);
            QCOMPARE(phaseName(rig.model->phase()), QStringLiteral("loaded"));
            // The one call is the load at the start. kQuiz was already in that overview, so no
            // second fetch was needed.
            QCOMPARE(rig.repository.callsOf(kSnapshot).size(), 1); // found without a reload
        }
    }

    // Both rows generate an id that the loaded overview lacks; they differ in whether the reload
    // brings it.
    void missingAssessmentIsReloadedOnce_data()
    {
        QTest::addColumn<bool>("foundAfterReload");
        QTest::newRow("found after the reload") << true;
        QTest::newRow("still missing") << false;
    }
    // When the returned id is not in the overview, the model fetches the overview once more and
    // looks again. If it is still absent, generation counts as failed, even though the server
    // answered.
    void missingAssessmentIsReloadedOnce()
    {
        QFETCH(bool, foundAfterReload);
        Rig rig;
        rig.loadWith(snapshotOf({practiceAssessment()}));
        const QUuid fresh = uuidOf("b1b1b1b1-0000-4000-8000-0000000000ee");
        rig.repository.answer(kGenerate, answerFor(fresh));
        // The first load has used up its own reply, so this one serves the reload.
        rig.repository.answer(kSnapshot, foundAfterReload ? snapshotOf({practiceAssessment(), quizAssessment(fresh)})
                                                          : snapshotOf({practiceAssessment()}));
        rig.repository.answer(kStart, sessionOf(fresh, kAttempt, QuizDeliveryMode::quiz));
        rig.run(rig.model->generate());
        // The first load plus one reload make 2 in both rows, so a missing assessment does not
        // lead to repeated fetching.
        QCOMPARE(rig.repository.callsOf(kSnapshot).size(), 2);
        QCOMPARE(rig.repository.callsOf(kStart).size(), foundAfterReload ? 1 : 0);
        if (foundAfterReload) {
            QCOMPARE(rig.model->session()->quiz.id, fresh);
            QVERIFY(!rig.model->sessionError());
        } else {
            QCOMPARE(rig.model->sessionError(), std::optional(QStringLiteral("Couldn’t build this assessment.")));
            QCOMPARE(phaseName(rig.model->phase()), QStringLiteral("loaded"));
            // The clock has not moved in this test, so this failure card, too, appears without
            // waiting for the delay.
            const QList<BackgroundActivity> visible = rig.activities.visibleActivities();
            QCOMPARE(visible.size(), 1);
            QCOMPARE(visible.at(0).state, BackgroundActivityState::failure);
            QCOMPARE(visible.at(0).message, QStringLiteral("Couldn’t build this assessment."));
        }
    }

    // Generating and starting are two steps. When the second fails, what the first one learned is
    // kept: the reused flag stays true, while the error is shown over the list and the
    // configuration is left alone.
    void failedStartKeepsTheReusedFlag()
    {
        Rig rig;
        rig.loadWith(snapshotOf());
        rig.repository.answer(kGenerate, answerFor(kQuiz, true));
        rig.repository.fail(kStart, RailwayClientError::server(QStringLiteral("busy"), {}, true));
        rig.run(rig.model->generate());
        QVERIFY(rig.model->lastGenerationReused());
        QCOMPARE(rig.model->sessionError(),
                 std::optional(QStringLiteral("Service unavailable. Tovan’s service couldn’t complete this assessment.")));
        QCOMPARE(phaseName(rig.model->phase()), QStringLiteral("loaded"));
        QCOMPARE(rig.model->configuration(), WorkspaceQuizBuilderConfiguration{});
    }

    // Runs two generations at once and lets the older answer arrive first. It must not set the
    // flag, start a session or finish the card, since all three now belong to the newer
    // generation.
    void supersededGenerationChangesNothing()
    {
        Rig rig;
        rig.loadWith(snapshotOf());
        // This answer says reused and the second says not, so the flag shows which of them was
        // applied.
        rig.repository.answer(kGenerate, answerFor(kQuiz, true), true);
        rig.run(rig.model->generate());
        // A reload moves the phase on, so a second generation may start.
        rig.loadWith(snapshotOf());
        QVERIFY(rig.model->canGenerate());
        rig.repository.answer(kGenerate, answerFor(kPractice, false), true);
        rig.run(rig.model->generate());
        // Two generations, one entry: the second reused the card's id.
        QCOMPARE(rig.activities.order(), QStringList{kActivity});

        QVERIFY(rig.repository.release(kGenerate)); // the first answer
        QCOMPARE(rig.model->lastGenerationReused(), false);
        QCOMPARE(rig.repository.callsOf(kStart).size(), 0);
        QCOMPARE(rig.activities.storedCount(), 1);
        // The card is looked up by id and generation number. It must still be in progress, because
        // the older answer may not settle a card that the newer generation has taken over.
        QCOMPARE(rig.activities.activity({kActivity, rig.activities.nextGeneration()})->state,
                 BackgroundActivityState::inProgress);

        // Both calls that could supply the session get the same reply, so the check below rests on
        // the route reached and not on which call was used.
        rig.repository.answer(QStringLiteral("fetch"), sessionOf(kPractice, kAttempt, QuizDeliveryMode::practiceTest));
        rig.repository.answer(kStart, sessionOf(kPractice, kAttempt, QuizDeliveryMode::practiceTest));
        QVERIFY(rig.repository.release(kGenerate));
        QCOMPARE(rig.model->route(), WorkspaceQuizRoute::practiceTest);
    }

    // A card already on screen would stay in progress for good if nobody settled it once the model
    // is gone. After the late reply the card must be removed and no session started.
    void modelGoneMidGenerationSettlesTheCard()
    {
        Rig rig;
        rig.loadWith(snapshotOf());
        rig.repository.answer(kGenerate, answerFor(kQuiz), true);
        rig.run(rig.model->generate());
        rig.clock.advance(700ms);
        FakeQuizRepository::settle();
        QCOMPARE(rig.activities.visibleActivities().size(), 1);
        rig.model.reset();
        QVERIFY(rig.repository.release(kGenerate));
        QCOMPARE(rig.activities.storedCount(), 0);
        QCOMPARE(rig.repository.callsOf(kStart).size(), 0);
    }
};

TOVAN_TEST(WorkspaceQuizzesGenerationTest)

} // namespace quizzesgeneration_test

#include "tst_WorkspaceQuizzesGeneration.moc"
