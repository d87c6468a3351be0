/*
 * Checks the rules that pick the workspace mode, the source to open beside the canvas and the card
 * shown after a failed change. Modes and cards are computed from plain values, while the source
 * and count cases need a NotebookCanvasModel over a fake repository. For the sources, a numbered
 * state is loaded into the model, and both the ordered candidates and the one finally preferred
 * are compared. This separates a wrong order from a wrong availability check.
 */
#include "CanvasModePrinting.h"
#include "NotebookScreenRig.h"
#include "TestRegistry.h"

#include "canvas/model/CanvasMutationErrorCard.h"
#include "canvas/model/CanvasWorkspaceModeRules.h"

#include <QTest>

using namespace tovan;

namespace tst_canvasworkspacemoderules {

// A notebook's sources and questions, by number, for the source candidates.
struct SourceState {
    QList<std::pair<int, bool>> sources; // id, available, in the snapshot's order
    QList<int> linked;
    QList<std::pair<int, std::optional<int>>> questions; // question, its source
    std::optional<int> companion;
    std::optional<int> composer;
    std::optional<int> selectedQuestion;
};

// Numbers become ids only here, so the rows can stay in small integers. An empty optional is
// passed on as an empty id, not as uuidN(0).
void applySourceState(NotebookCanvasModel& model, const SourceState& state)
{
    QList<CanvasSourceSummary> sources;
    for (const auto& [n, available] : state.sources)
        sources.append(test::sourceSummary(n, available));
    model.setSources(sources);
    QSet<QUuid> linked;
    for (int n : state.linked)
        linked.insert(test::uuidN(n));
    model.setLinkedSourceIDs(linked);
    QList<CanvasQuestion> questions;
    for (const auto& [n, source] : state.questions)
        questions.append(test::questionFromSource(n, source));
    model.setQuestions(questions);
    const auto id = [](std::optional<int> n) { return n ? std::optional(test::uuidN(*n)) : std::nullopt; };
    model.setSelectedCompanionSourceID(id(state.companion));
    model.setComposerSourceID(id(state.composer));
    model.setSelectedQuestionID(id(state.selectedQuestion));
}

// Reads the last twelve characters of the id as a decimal number, which relies on uuidN writing n
// there in decimal digits. Text that is not a number gives 0, so 0 must not be used for a real
// source.
QList<int> numbers(const QList<QUuid>& ids)
{
    QList<int> result;
    for (const QUuid& id : ids)
        result.append(id.toString(QUuid::WithoutBraces).right(12).toInt());
    return result;
}

} // namespace tst_canvasworkspacemoderules

Q_DECLARE_METATYPE(tst_canvasworkspacemoderules::SourceState)

class tst_CanvasWorkspaceModeRules : public QObject {
    Q_OBJECT
private slots:
    void currentMode_data();
    void currentMode();
    void selectionTarget_data();
    void selectionTarget();
    void preferredSource_data();
    void preferredSource();
    void notesCountAddsFlashcards();
    void mutationCard_data();
    void mutationCard();
};

void tst_CanvasWorkspaceModeRules::currentMode_data()
{
    QTest::addColumn<bool>("companion");
    QTest::addColumn<bool>("detached");
    QTest::addColumn<bool>("mindMap");
    QTest::addColumn<bool>("insights");
    QTest::addColumn<CanvasWorkspaceMode>("mode");
    using M = CanvasWorkspaceMode;
    QTest::newRow("nothing open") << false << false << false << false << M::canvas;
    QTest::newRow("source beside the canvas") << true << false << false << false << M::sources;
    // A source beside the canvas decides the mode before the other flags are looked at. After it
    // comes the mind map, then the learning record, which is reported as notes.
    QTest::newRow("source beside the canvas wins over the rest") << true << false << true << true << M::sources;
    // Once detached, the source no longer counts, and the remaining flags decide as if it were
    // closed.
    QTest::newRow("source in its own window") << true << true << false << false << M::canvas;
    QTest::newRow("source in its own window, mind map") << true << true << true << false << M::mindMap;
    QTest::newRow("source in its own window, learning record") << true << true << false << true << M::notes;
    QTest::newRow("mind map over the learning record") << false << false << true << true << M::mindMap;
    QTest::newRow("learning record") << false << false << false << true << M::notes;
    QTest::newRow("detached flag alone") << false << true << false << false << M::canvas;
}

void tst_CanvasWorkspaceModeRules::currentMode()
{
    QFETCH(bool, companion);
    QFETCH(bool, detached);
    QFETCH(bool, mindMap);
    QFETCH(bool, insights);
    QFETCH(CanvasWorkspaceMode, mode);
    // The four flags are passed by position and are all bool, so a swapped pair would still
    // compile; the order here must match the fields of the argument type.
    QCOMPARE(canvasWorkspaceModes::current({companion, detached, mindMap, insights}), mode);
}

void tst_CanvasWorkspaceModeRules::selectionTarget_data()
{
    QTest::addColumn<CanvasWorkspaceMode>("chosen");
    QTest::addColumn<CanvasWorkspaceMode>("current");
    QTest::addColumn<CanvasWorkspaceMode>("target");
    using M = CanvasWorkspaceMode;
    QTest::newRow("another mode") << M::notes << M::canvas << M::notes;
    // Choosing the mode already shown works as a toggle and leads back to the canvas. For the
    // canvas itself that means staying where it is.
    QTest::newRow("the mode shown goes back") << M::notes << M::notes << M::canvas;
    QTest::newRow("the canvas again") << M::canvas << M::canvas << M::canvas;
    QTest::newRow("principles while notes are shown") << M::principles << M::notes << M::principles;
    QTest::newRow("sources shown, mind map chosen") << M::mindMap << M::sources << M::mindMap;
    QTest::newRow("sources again") << M::sources << M::sources << M::canvas;
}

void tst_CanvasWorkspaceModeRules::selectionTarget()
{
    QFETCH(CanvasWorkspaceMode, chosen);
    QFETCH(CanvasWorkspaceMode, current);
    QFETCH(CanvasWorkspaceMode, target);
    QCOMPARE(canvasWorkspaceModes::selectionTarget(chosen, current), target);
}

void tst_CanvasWorkspaceModeRules::preferredSource_data()
{
    using tst_canvasworkspacemoderules::SourceState;
    QTest::addColumn<SourceState>("state");
    QTest::addColumn<QList<int>>("candidates");
    QTest::addColumn<int>("preferred"); // 0: none

    // This state fills every place a source can come from, and the later ones take them away one
    // at a time. Several are copies of an earlier state, so a change here also reaches the rows
    // built from it.
    SourceState all;
    all.sources = {{401, true}, {402, true}, {403, true}, {404, true}, {405, true}};
    // Only 403 appears among the candidates for the linked sources, although 404 is linked as well
    // and is named first here.
    all.linked = {404, 403};
    all.questions = {{1, std::nullopt}, {2, 405}, {3, 402}};
    all.companion = 401;
    all.composer = 402;
    all.selectedQuestion = 3;
    // The candidates are the companion's source, the composer's, the selected question's (3 was
    // asked from 402), a linked one, and that of the first question asked from an available source
    // (2, from 405). Repeats are kept, hence 402 twice.
    QTest::newRow("the companion source first") << all << QList<int>{401, 402, 402, 403, 405} << 401;

    SourceState composer = all;
    composer.companion.reset();
    QTest::newRow("then the composer's source") << composer << QList<int>{402, 402, 403, 405}
                                                << 402;

    SourceState unavailableCompanion = all;
    // The companion stays in the candidate list when its source is unavailable. Availability is
    // checked when the preferred one is picked, which moves on to 402.
    unavailableCompanion.sources[0].second = false;
    QTest::newRow("an unavailable companion is passed over")
        << unavailableCompanion << QList<int>{401, 402, 402, 403, 405} << 402;

    SourceState selected = all;
    selected.companion.reset();
    selected.composer.reset();
    // Question 2 was asked from 405, so 405 now leads the list and appears again at the end as the
    // first question's source.
    selected.selectedQuestion = 2;
    QTest::newRow("then the selected question's source") << selected << QList<int>{405, 403, 405}
                                                         << 405;

    SourceState missingSelection = selected;
    missingSelection.selectedQuestion = 99;
    // The linked sources come in the order of the notebook's sources, not of the linked set.
    QTest::newRow("a selection that names no question is skipped")
        << missingSelection << QList<int>{403, 405} << 403;

    // Still carries the selection of 99 and the cleared companion and composer from the states
    // before it, so only the questions themselves can supply a source.
    SourceState firstQuestion = missingSelection;
    firstQuestion.linked.clear();
    // The index refers to the list in the first state, where position 4 holds 405. Question 1 has
    // no source and question 2 has lost its own, which leaves question 3.
    firstQuestion.sources[4].second = false; // 405 is not available: question 3's 402 counts
    QTest::newRow("then the first question asked from an available source")
        << firstQuestion << QList<int>{402} << 402;

    SourceState firstSource;
    firstSource.sources = {{401, false}, {402, true}, {403, true}};
    firstSource.questions = {{1, 401}};
    // A notebook with nothing linked and nothing asked from an available source (a new one) opens no
    // other notebook's file: the learner is asked to add one instead.
    QTest::newRow("no workspace source stands in for the notebook's") << firstSource << QList<int>{} << 0;

    // Companion 401 and composer 402 are listed without regard to availability, but the linked
    // source and the question's source are not added, because they must be available to become
    // candidates at all.
    SourceState unavailable;
    unavailable.sources = {{401, false}, {402, false}};
    unavailable.linked = {401};
    unavailable.questions = {{1, 401}};
    unavailable.companion = 401;
    unavailable.composer = 402;
    QTest::newRow("nothing available") << unavailable << QList<int>{401, 402} << 0;

    // Being a candidate is not enough: 499 is missing from the notebook's sources, so it cannot be
    // found available. Source 401 is available but nothing points to it, and it is not used
    // instead.
    SourceState unknown;
    unknown.sources = {{401, true}};
    unknown.composer = 499;
    QTest::newRow("a composer source the notebook does not list")
        << unknown << QList<int>{499} << 0;

    QTest::newRow("no sources at all") << SourceState{} << QList<int>{} << 0;
}

void tst_CanvasWorkspaceModeRules::preferredSource()
{
    using namespace tst_canvasworkspacemoderules;
    QFETCH(SourceState, state);
    QFETCH(QList<int>, candidates);
    QFETCH(int, preferred);
    // Declared before the model built on it, so it is destroyed after the model.
    test::FakeCanvasRepository repository;
    NotebookCanvasModel model(test::notebookUuid(), std::nullopt, std::nullopt, repository,
                              [] { return test::fixedNow(); });
    applySourceState(model, state);
    // The candidates are compared first, with order and repeats, so a wrong order is reported even
    // when the preferred source happens to be right.
    QCOMPARE(numbers(canvasWorkspaceModes::companionSourceCandidates(model)), candidates);
    const std::optional<QUuid> expected = preferred ? std::optional(test::uuidN(preferred)) : std::nullopt;
    QCOMPARE(canvasWorkspaceModes::preferredCompanionSource(model), expected);
}

void tst_CanvasWorkspaceModeRules::notesCountAddsFlashcards()
{
    test::FakeCanvasRepository repository;
    NotebookCanvasModel model(test::notebookUuid(), std::nullopt, std::nullopt, repository,
                              [] { return test::fixedNow(); });
    QCOMPARE(canvasWorkspaceModes::notesCount(model), 0);
    CanvasQuestion saved = test::makeQuestion(1);
    saved.savedAsFlashcard = true;
    CanvasQuestion noted = test::makeQuestion(2);
    noted.savedAsNote = true; // a note flag alone is no flashcard
    model.setQuestions({saved, noted, test::makeQuestion(3)});
    CanvasNoteBlock note;
    note.id = test::uuidN(500);
    // The same note is passed twice on purpose: the count goes by entries and does not merge equal
    // ids. Two notes and one flashcard make 3, while the question with only savedAsNote adds
    // nothing.
    model.setNotes({note, note});
    QCOMPARE(canvasWorkspaceModes::notesCount(model), 3);
}

void tst_CanvasWorkspaceModeRules::mutationCard_data()
{
    QTest::addColumn<QString>("parent"); // the parent's status, or empty for no parent
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("reanswers");
    const QString error = QStringLiteral("Couldn’t refresh this notebook. Try again.");
    const QString blocked = QStringLiteral("Follow-up unavailable");
    const QString failed = QStringLiteral("Couldn’t complete that action");
    // Only a stale or failed parent blocks a follow-up and offers to answer it again. Of these
    // two, only the stale one replaces the error's text with its own message.
    QTest::newRow("stale parent: the source-context message")
        << QStringLiteral("stale") << blocked
        << QStringLiteral("The parent answer’s source context changed. Re-answer it, then send your follow-up again.")
        << true;
    QTest::newRow("failed parent: the error's own text") << QStringLiteral("error") << blocked << error << true;
    // With a parent in any other state, or with none, the card keeps the general title and the
    // error's text and names no question to answer again.
    QTest::newRow("ready parent") << QStringLiteral("ready") << failed << error << false;
    QTest::newRow("streaming parent") << QStringLiteral("streaming") << failed << error << false;
    QTest::newRow("pending parent") << QStringLiteral("pending") << failed << error << false;
    QTest::newRow("no parent") << QString() << failed << error << false;
}

void tst_CanvasWorkspaceModeRules::mutationCard()
{
    QFETCH(QString, parent);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(bool, reanswers);
    std::optional<CanvasQuestion> question;
    // The result of fromRaw is dereferenced unchecked, so a row may use only status names that it
    // knows. An empty name leaves the question unset, which is the case without a parent.
    if (!parent.isEmpty())
        question = test::makeQuestion(7, *canvasAnswerStatus::fromRaw(parent));
    // This text must stay the same as the error string in the data slot, because most rows expect
    // it back unchanged as the message.
    const CanvasMutationErrorCard card =
        CanvasMutationErrorCard::make(QStringLiteral("Couldn’t refresh this notebook. Try again."), question);
    QCOMPARE(card.title, title);
    QCOMPARE(card.message, message);
    // The id offered is that of the parent built above with number 7, and it must be empty
    // whenever the card does not offer a new answer.
    QCOMPARE(card.reanswerQuestionID, reanswers ? std::optional(test::uuidN(7)) : std::nullopt);
    QCOMPARE(CanvasMutationErrorCard::activityID(), QStringLiteral("canvas-mutation-error"));
}

TOVAN_TEST(tst_CanvasWorkspaceModeRules)
#include "tst_CanvasWorkspaceModeRules.moc"
