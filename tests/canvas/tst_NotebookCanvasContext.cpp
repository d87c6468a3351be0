/*
 * Checks what the notebook canvas model derives from a snapshot and what its composer and
 * navigation actions leave behind, from gap contexts and evidence states to passages, search and
 * source lists. A test builds a snapshot, the fixture applies it straight to a model over a fake
 * repository, and the test then calls the model and compares getters or signal counts. No load has
 * to be awaited first; revealing a question is the one action here that queues a repository reply.
 * Ids come from uuidN, so numbers tie the pieces together: question 2 has id uuidN(2).
 */
#include "TestRegistry.h"

#include "CanvasModelFixtures.h"
#include "FakeCanvasRepository.h"
#include "TestAwait.h"

#include <QSignalSpy>
#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace tst_notebookcanvascontext {

// The model is built over repo, so repo is declared first: members are destroyed in reverse order,
// and the repository has to outlast the model.
struct NotebookCanvasContextFixture {
    FakeCanvasRepository repo;
    std::unique_ptr<NotebookCanvasModel> model;

    // With no argument the model holds questions 1 and 2, both answered. The clock is pinned to
    // fixedNow(), so nothing in these tests depends on when they run.
    explicit NotebookCanvasContextFixture(NotebookCanvasSnapshot s = makeSnapshot({makeQuestion(1), makeQuestion(2)}))
        : model(std::make_unique<NotebookCanvasModel>(notebookUuid(), std::nullopt, std::nullopt, repo,
                                                      [] { return fixedNow(); }))
    {
        model->applySnapshot(s);
    }
};

// Event n gets id 500 + n, so event 2 is uuidN(502), the id the evidence test refers to. A larger
// daysAgo means an older event, and a question of nullopt leaves the event tied to no question.
CanvasPrincipleEvent principleEvent(int n, int principle, std::optional<int> question, const QString& type, int daysAgo)
{
    CanvasPrincipleEvent e;
    e.id = uuidN(500 + n);
    e.principleTopicId = uuidN(principle);
    e.eventType = type;
    e.occurredAt = fixedNow().addDays(-daysAgo);
    if (question)
        e.questionId = uuidN(*question);
    return e;
}

// The offsets are 4 and 9 whatever the text is; they are there to be recognised again in the
// composer's anchor, not to measure the text.
SourceReaderSelection selection(qint64 page, const QString& text)
{
    SourceReaderSelection s;
    s.pageNumber = page;
    s.text = text;
    s.sectionLabel = QStringLiteral("Ch. 1");
    s.startOffset = 4;
    s.endOffset = 9;
    return s;
}

} // namespace tst_notebookcanvascontext

using namespace tst_notebookcanvascontext;

// Qt Test runs the private slots as tests and takes the rows of a test from the slot of the same
// name ending in _data. Q_OBJECT in a source file needs the matching .moc included at the end.
class NotebookCanvasContextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A principles response adds its gap contexts to those already there: question 1 keeps the one
    // from the snapshot, and question 2 gains one from the response.
    void applyPrinciplesMergesGapContexts()
    {
        NotebookCanvasSnapshot s = makeSnapshot();
        s.gaps = {makeGap(1, 1)};
        NotebookCanvasContextFixture f(s);
        CanvasPrinciplesResponse r;
        CanvasLearningGap g = makeGap(2, 2);
        g.principleTopicId.reset();
        // The last gap names no question, so it yields no context and the map ends with two
        // entries, not three.
        r.gaps = {g, makeGap(3)};
        QSignalSpy gaps(f.model.get(), &NotebookCanvasModel::gapsChanged);
        QSignalSpy principles(f.model.get(), &NotebookCanvasModel::principlesChanged);
        f.model->applyPrinciples(r);
        // The two gaps of the response are announced together, by one signal.
        QCOMPARE(gaps.count(), 1);
        QCOMPARE(principles.count(), 0); // both empty
        QCOMPARE(f.model->questionGapContextsByQuestion().size(), 2);
        QCOMPARE(f.model->questionGapContextsByQuestion().value(uuidN(1)).gapId, makeGap(1).id); // survives
        // The gap's principleTopicId was cleared above, yet its context still names 601: the id is
        // then taken from elsewhere in the gap.
        QCOMPARE(f.model->questionGapContextsByQuestion().value(uuidN(2)).principleTopicId, uuidN(601));
    }

    // A stored projection record counts when the events it lists are in the snapshot. Otherwise
    // the state is worked out as if there were no record.
    void evidenceProjectionPrefersAResolvableRecord_data()
    {
        QTest::addColumn<bool>("withRecord");
        QTest::addColumn<bool>("recordResolves");
        QTest::addColumn<PrincipleEvidenceState>("expected");
        QTest::newRow("no record, no events") << false << false << PrincipleEvidenceState::notEncountered;
        QTest::newRow("record resolves") << true << true << PrincipleEvidenceState::fading;
        QTest::newRow("record names a missing event") << true << false << PrincipleEvidenceState::notEncountered;
    }
    void evidenceProjectionPrefersAResolvableRecord()
    {
        QFETCH(bool, withRecord);
        QFETCH(bool, recordResolves);
        QFETCH(PrincipleEvidenceState, expected);
        NotebookCanvasSnapshot s = makeSnapshot();
        // This event belongs to principle 601, so by itself it is no evidence for 600, the
        // principle asked about.
        s.principleEvents = {principleEvent(1, 601, 1, "question_authored", 1)};
        if (withRecord) {
            CanvasPrincipleEvidenceProjectionRecord r;
            r.principleTopicId = uuidN(600);
            r.state = PrincipleEvidenceState::fading;
            // 502 is the id of the event appended below; 599 matches no event.
            r.activeEventIds = {recordResolves ? uuidN(502) : uuidN(599)};
            s.evidenceProjections = QList<CanvasPrincipleEvidenceProjectionRecord>{r};
            // In the row with the missing event this one is taken out again. Principle 600 is then
            // left without events, so the expected notEncountered can come from neither the record
            // nor an event.
            s.principleEvents.append(principleEvent(2, 600, 1, "question_authored", 1));
            if (!recordResolves)
                s.principleEvents.removeLast();
        }
        NotebookCanvasContextFixture f(s);
        QCOMPARE(f.model->evidenceProjection(uuidN(600)).state, expected);
    }

    // Each row gives the model a different ground for choosing the parent of a new question about
    // principle 600. Question 1 is offered as a fallback throughout, so a result of 2, 3 or 4
    // shows that the stronger ground won over it.
    void parentChoice_data()
    {
        QTest::addColumn<QString>("case_");
        QTest::addColumn<int>("expected"); // 0: none
        QTest::newRow("preferred answered") << "preferred" << 3;
        QTest::newRow("newest active event") << "events" << 2;
        QTest::newRow("evidence, preferred still streaming") << "evidence" << 4;
        QTest::newRow("evidence tie by id text") << "tie" << 4;
        QTest::newRow("fallback") << "fallback" << 1;
        QTest::newRow("nothing answered") << "none" << 0;
    }
    void parentChoice()
    {
        QFETCH(QString, case_);
        QFETCH(int, expected);
        // A question still streaming has no finished answer to build on. Question 5 is in each
        // snapshot and heads the preferred list, and must be passed over in all rows.
        CanvasQuestion streaming = makeQuestion(5, CanvasAnswerStatus::streaming);
        CanvasQuestion q3 = makeQuestion(3), q4 = makeQuestion(4);
        // In the evidence row question 4 is 10 seconds newer than 3 and wins by that. In the tie
        // row the times are equal, and the text of the ids decides, again for 4.
        q4.updatedAt = q3.updatedAt.addSecs(case_ == "tie" ? 0 : 10);
        NotebookCanvasSnapshot s = makeSnapshot({makeQuestion(1), makeQuestion(2), q3, q4, streaming});
        if (case_ == "none")
            s.questions = {streaming};
        // From newest to oldest: event 4 has no question, event 3 points to the streaming question
        // 5, event 2 points to the answered question 2. So 2 is chosen, ahead of question 1 from
        // three days ago.
        if (case_ == "events")
            s.principleEvents = {principleEvent(1, 600, 1, "question_authored", 3), principleEvent(2, 600, 2, "question_authored", 2),
                                 principleEvent(3, 600, 5, "question_authored", 1), principleEvent(4, 600, std::nullopt, "note", 0)};
        if (case_ == "evidence" || case_ == "tie") {
            CanvasPrincipleEvidence a, b;
            a.principleTopicId = b.principleTopicId = uuidN(600);
            a.questionId = uuidN(3);
            b.questionId = uuidN(4);
            s.principleEvidence = {a, b};
        }
        NotebookCanvasContextFixture f(s);
        QList<QUuid> preferring{uuidN(5)};
        // Question 3 comes second in the list, so it is reached by skipping the unanswered 5, not
        // by being first.
        if (case_ == "preferred")
            preferring.append(uuidN(3));
        // The fallback list starts with question 9, which is not in the snapshot, so the choice
        // moves on to 1. When just the streaming question is loaded, 1 is missing too and there is
        // no parent.
        const auto parent = f.model->parentQuestion(uuidN(600), preferring, {uuidN(9), uuidN(1)});
        // An expected 0 becomes a null id, the same value that a missing parent is turned into.
        QCOMPARE(parent ? parent->id : QUuid(), expected ? uuidN(expected) : QUuid());
    }

    void explorePrincipleAndGap()
    {
        NotebookCanvasContextFixture f;
        // Both panels are opened first so that their closing by explorePrinciple can be seen.
        f.model->setInsightsVisible(true);
        f.model->setMindMapVisible(true);
        f.model->setComposerSourceID(uuidN(400));
        CanvasPrinciple p;
        p.id = uuidN(600);
        // The principle's root question becomes both the parent of the new question and the
        // selected card.
        p.rootQuestionId = uuidN(2);
        p.title = QStringLiteral("Scattering");
        f.model->explorePrinciple(p);
        QCOMPARE(f.model->composerParentID(), uuidN(2));
        QCOMPARE(f.model->selectedQuestionID(), uuidN(2));
        QCOMPARE(f.model->composerPrincipleID(), uuidN(600));
        QVERIFY(!f.model->composerGapID());
        QCOMPARE(f.model->composerText(), QStringLiteral("What do I want to understand about Scattering?"));
        // The focus request is a running count, so a second exploration can ask for focus again
        // although it is the same composer. It reads 1 here and 2 after the gap.
        QCOMPARE(f.model->composerFocusRequest(), 1);
        QVERIFY(!f.model->insightsVisible() && !f.model->mindMapVisible());
        QCOMPARE(f.model->composerSourceID(), uuidN(400)); // a principle leaves the passage alone

        f.model->setInsightsVisible(true);
        // Question 9 is not loaded, so the parent falls back to question 1.
        CanvasLearningGap g = makeGap(1, 9); // explores a question that is not loaded
        g.principleTopicId.reset();
        // An empty draft is still a draft and is put into the composer as it is. It differs from
        // no draft at all, which is tried further down.
        g.draft = QString();
        // The second argument decides whether the insights panel stays open: true leaves it
        // showing, false closes it.
        f.model->exploreGap(g, true);
        QCOMPARE(f.model->composerParentID(), uuidN(1)); // the root snapshot
        QCOMPARE(f.model->composerPrincipleID(), uuidN(601));
        QCOMPARE(f.model->composerGapID(), g.id);
        QCOMPARE(f.model->composerText(), QString());
        QVERIFY(!f.model->composerSourceID()); // no passage: the source goes
        QVERIFY(f.model->insightsVisible());
        QCOMPARE(f.model->composerFocusRequest(), 2);
        // With no draft the model writes the question itself, in the same wording as for a
        // principle.
        g.draft.reset();
        f.model->exploreGap(g, false);
        QCOMPARE(f.model->composerText(), QStringLiteral("What do I want to understand about Scattering?"));
        QVERIFY(!f.model->insightsVisible());
    }

    // Opening a question's source goes to the question's own passage if it has one, and otherwise
    // to the first citation that fits.
    void openSourceContext_data()
    {
        QTest::addColumn<bool>("ownPassage");
        QTest::addColumn<int>("expectedCitation"); // 0: the question's own passage
        QTest::newRow("own passage beats citations") << true << 0;
        QTest::newRow("second citation qualifies") << false << 3;
    }
    void openSourceContext()
    {
        QFETCH(bool, ownPassage);
        QFETCH(int, expectedCitation);
        CanvasQuestion q = makeQuestion(1);
        q.sourceId = uuidN(400);
        if (ownPassage)
            q.sourceAnchor = passageAnchor(std::nullopt, QStringLiteral(" passage "));
        NotebookCanvasSnapshot s = makeSnapshot({q});
        // The citations are tried in order. The first is about source 401 while the question
        // belongs to 400, the second is marked unavailable, so the third is selected.
        CanvasCitation other = makeCitation(1, 1, 401);
        CanvasCitation unavailable = makeCitation(2, 1);
        unavailable.sourceAvailable = false;
        s.citations = {other, unavailable, makeCitation(3, 1)};
        NotebookCanvasContextFixture f(s);
        // The request id is compared before and after, because the id is what changes on every
        // navigation here, even when the target stays the same.
        const QUuid before = f.model->sourceNavigationRequestID();
        f.model->openSourceContext(uuidN(1));
        QVERIFY(f.model->sourceNavigationRequestID() != before);
        QCOMPARE(f.model->selectedCompanionSourceID(), uuidN(400));
        QCOMPARE(f.model->selectedQuestionID(), uuidN(1));
        if (expectedCitation) {
            QCOMPARE(f.model->selectedCitation(), makeCitation(3, 1));
            // The selected citation and the selected source question exclude each other: whichever
            // one is the target, the other is empty.
            QVERIFY(!f.model->selectedSourceQuestionID());
        } else {
            QVERIFY(!f.model->selectedCitation());
            QCOMPARE(f.model->selectedSourceQuestionID(), uuidN(1));
        }
        // In the citation row, citation 3 is selected already. Opening it again changes no
        // selection, so the new id is what tells a view to go there once more.
        const QUuid second = f.model->sourceNavigationRequestID();
        f.model->openCitation(makeCitation(3, 1));
        f.model->openCitation(makeCitation(3, 1));
        QVERIFY(f.model->sourceNavigationRequestID() != second);
    }

    // The steps build on each other: the anchor made by attachPassage is the one the highlights
    // are matched against, and the composer it leaves behind is the one explainPassage refuses.
    void passages()
    {
        NotebookCanvasContextFixture f;
        // The image is in the composer before the passage, so the new anchor has to carry it along
        // instead of starting with an empty list.
        const CanvasQuestionAttachment image{QStringLiteral("file-1"), "a.png", "image/png", 3, "data:,"};
        f.model->setComposerAttachments({image});
        f.model->setComposerParentID(uuidN(2));
        f.model->attachPassage(uuidN(400), selection(3, QStringLiteral("Light bends.")));
        QCOMPARE(f.model->composerParentID(), uuidN(2)); // nothing selected: parent kept
        QCOMPARE(f.model->composerAnchor()->quoteText, QStringLiteral("Light bends."));
        QCOMPARE(f.model->composerAnchor()->pageNumber, 3);
        QCOMPARE(f.model->composerAnchor()->startOffset, 4);
        QCOMPARE(f.model->composerAnchor()->attachments, QList<CanvasQuestionAttachment>{image});
        QCOMPARE(f.model->composerFocusRequest(), 1);

        // Page 4 does not match the anchor on page 3, so the same words there leave the anchor
        // without an annotation.
        f.model->rememberHighlightContext(uuidN(400), selection(4, QStringLiteral("Light bends.")), uuidN(77));
        QVERIFY(!f.model->composerAnchor()->annotationId);
        // Same page, and the text differs just in the white space around it. That counts as the
        // same passage, so the anchor takes annotation 77.
        f.model->rememberHighlightContext(uuidN(400), selection(3, QStringLiteral("  Light bends.\n")), uuidN(77));
        QCOMPARE(f.model->composerAnchor()->annotationId, uuidN(77));

        // Explaining needs an empty composer.
        f.model->explainPassage(uuidN(400), selection(3, QStringLiteral("x")));
        QCOMPARE(f.model->mutationError(), NotebookCanvasModel::explainDraftText());
        f.model->setMutationError(std::nullopt);
        f.model->setComposerAttachments({});
        // Blank text counts as empty, so with the attachments gone the explanation can go ahead.
        f.model->setComposerText(QStringLiteral("   "));
        // A selected question and a principle are set so that their being dropped can be seen: an
        // explanation starts a question without parent, principle or gap.
        f.model->setSelectedQuestionID(uuidN(1));
        f.model->setComposerPrincipleID(uuidN(600));
        f.model->explainPassage(uuidN(401), selection(2, QStringLiteral("Prisms split light.")));
        QVERIFY(!f.model->composerParentID() && !f.model->composerPrincipleID() && !f.model->composerGapID());
        QCOMPARE(f.model->composerSourceID(), uuidN(401));
        // The text is the fixed prompt, an empty line, then the passage itself.
        QCOMPARE(f.model->composerText(), NotebookCanvasModel::explainPrompt() + "\n\nPrisms split light.");
        QCOMPARE(f.model->composerFocusRequest(), 3);
    }

    void fillComposerAndFocus()
    {
        NotebookCanvasContextFixture f;
        // fillComposer replaces parent, edge type, text and selection, but leaves a passage
        // already attached where it is.
        f.model->setComposerAnchor(passageAnchor(std::nullopt, QStringLiteral("kept")));
        f.model->fillComposer(uuidN(2), CanvasEdgeType::tangent, QStringLiteral("Branch"));
        QCOMPARE(f.model->composerParentID(), uuidN(2));
        QCOMPARE(f.model->composerEdgeType(), CanvasEdgeType::tangent);
        QCOMPARE(f.model->selectedQuestionID(), uuidN(2));
        QVERIFY(f.model->composerAnchor());
        QCOMPARE(f.model->composerFocusRequest(), 1);

        // Focusing a question makes the next one a follow-up again, in place of the tangent set
        // above, and keeps what was typed.
        f.model->focusQuestion(uuidN(1));
        QCOMPARE(f.model->expandedQuestionID(), uuidN(1));
        QCOMPARE(f.model->composerEdgeType(), CanvasEdgeType::followup);
        QCOMPARE(f.model->composerText(), QStringLiteral("Branch"));
        QSignalSpy request(f.model.get(), &NotebookCanvasModel::questionFocusRequestIDChanged);
        QSignalSpy selected(f.model.get(), &NotebookCanvasModel::selectedQuestionIDChanged);
        QSignalSpy edge(f.model.get(), &NotebookCanvasModel::composerEdgeTypeChanged);
        // The question is focused already, so selection and edge type stay silent. The request id
        // changes all the same, which lets the canvas move back to a card that was scrolled away.
        f.model->focusQuestion(uuidN(1));
        QCOMPARE(request.count(), 1);
        QCOMPARE(selected.count() + edge.count(), 0);
        // Question 42 is not loaded: there is no card to go to and no request is made.
        f.model->focusQuestion(uuidN(42));
        QCOMPARE(request.count(), 1);
    }

    // Revealing answers true once the question is there to be shown. It first looks among the
    // loaded questions and asks the repository if that fails.
    void revealQuestion()
    {
        NotebookCanvasContextFixture f;
        // The link names another notebook than the model's, so it is refused.
        QVERIFY(!awaitTask(f.model->revealQuestion(uuidN(901), uuidN(1))));
        QVERIFY(awaitTask(f.model->revealQuestion(notebookUuid(), uuidN(1))));
        QVERIFY(f.repo.calls.isEmpty());
        // Question 3 is unknown so far. The model fetches a snapshot, finds it there and selects
        // it.
        f.repo.snapshots.push(makeSnapshot({makeQuestion(1), makeQuestion(2), makeQuestion(3)}));
        QVERIFY(awaitTask(f.model->revealQuestion(notebookUuid(), uuidN(3))));
        QCOMPARE(f.model->selectedQuestionID(), uuidN(3));
        // A fetch that fails makes the answer false and leaves an error for the learner to read.
        f.repo.snapshots.pushError(TransportError(TransportError::Kind::timedOut));
        QVERIFY(!awaitTask(f.model->revealQuestion(notebookUuid(), uuidN(4))));
        QVERIFY(f.model->mutationError());
    }

    // Matching ignores case and accents in both directions: "café" finds CAFE in one question and
    // café in the answer of another. The search text is trimmed first.
    void searchFoldsCaseAndAccents()
    {
        CanvasQuestion a = makeQuestion(1);
        a.questionText = QStringLiteral("Why is the CAFE open?");
        // Without an answer, this question can be found by its question text alone.
        a.answerText.reset();
        CanvasQuestion b = makeQuestion(2);
        b.answerText = QStringLiteral("The café closes at noon.");
        CanvasQuestion c = makeQuestion(3);
        NotebookCanvasContextFixture f(makeSnapshot({a, b, c}));
        f.model->setSearchText(QStringLiteral("  café "));
        const QList<CanvasQuestion> hits = f.model->searchResults();
        QCOMPARE(hits.size(), 2);
        QCOMPARE(hits.at(0).id, uuidN(1));
        QCOMPARE(hits.at(1).id, uuidN(2));
        // A blank search gives no results, rather than the whole list.
        f.model->setSearchText(QStringLiteral("   "));
        QVERIFY(f.model->searchResults().isEmpty());
    }

    void sourcesAndQuestionsForSource()
    {
        NotebookCanvasSnapshot s = makeSnapshot();
        // A source is offered when it is both linked to the notebook and available. One of the
        // others is linked without being marked available, the other is available but not linked.
        CanvasSourceSummary linked, hidden, unlinked;
        linked.id = uuidN(400);
        linked.available = true;
        hidden.id = uuidN(401);
        unlinked.id = uuidN(402);
        unlinked.available = true;
        s.workspaceSources = {linked, hidden, unlinked};
        s.linkedSourceIds = {uuidN(400), uuidN(401)};
        CanvasQuestion late = makeQuestion(3);
        late.sourceId = uuidN(400);
        CanvasQuestion early = makeQuestion(2);
        early.sourceId = uuidN(400);
        // Question 3 stands before 2 in the snapshot, so the expected order can't come from the
        // list as it was given.
        s.questions = {makeQuestion(1), late, early};
        NotebookCanvasContextFixture f(s);
        QCOMPARE(f.model->availableLinkedSources(), QList<CanvasSourceSummary>{linked});
        QCOMPARE(f.model->questions(uuidN(401)).size(), 0);
        // The selected question joins the list of whichever source is asked about, even one it
        // doesn't belong to. So 400 goes from its own two questions to three, and 401 from none to
        // one.
        f.model->setSelectedQuestionID(uuidN(1));
        const QList<CanvasQuestion> list = f.model->questions(uuidN(400));
        QCOMPARE(list.size(), 3);
        QCOMPARE(list.at(0).id, uuidN(1)); // by creation
        QCOMPARE(list.at(1).id, uuidN(2));
        QCOMPARE(f.model->questions(uuidN(401)).size(), 1);
        f.model->setComposerSourceID(uuidN(400));
        QCOMPARE(f.model->composerSource()->id, uuidN(400));
        f.model->clearComposer();
        QVERIFY(!f.model->composerSource());
    }
};

TOVAN_TEST(NotebookCanvasContextTest)
#include "tst_NotebookCanvasContext.moc"
