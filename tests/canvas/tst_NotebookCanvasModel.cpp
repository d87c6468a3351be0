/*
 * Covers the life of the notebook canvas model: loading and refreshing snapshots, merging them
 * with a running answer stream, signalling changes, caching arrangements and keeping unsent text.
 * The fake repository answers from queues, so a test pushes or holds a reply, starts the task and
 * awaits it; resolving held replies in another order plays out late ones. The draft tests let
 * several models share one account's store. A model gives its composer's text to the store when it
 * is destroyed or when the store asks, and a new model for the same notebook takes it back.
 */
#include "TestRegistry.h"

#include "CanvasModelFixtures.h"
#include "FakeCanvasRepository.h"
#include "TestAwait.h"

#include "foundation/UnsentTextStore.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace tst_notebookcanvasmodel {

// The clock function captures this, so a test can move time on by assigning to clock, and the
// fixture must stay where it was built. Repository and clock are declared before the model because
// the model uses both.
struct NotebookCanvasModelFixture {
    FakeCanvasRepository repo;
    QDateTime clock = fixedNow();
    std::unique_ptr<NotebookCanvasModel> model;

    // The ids are what a link into the notebook would name. Nothing is looked up until the first
    // snapshot arrives.
    explicit NotebookCanvasModelFixture(std::optional<QUuid> initialQuestion = {}, std::optional<QUuid> initialPrinciple = {})
        : model(std::make_unique<NotebookCanvasModel>(notebookUuid(), initialQuestion, initialPrinciple, repo,
                                                      [this] { return clock; }))
    {
    }
    // The reply is queued before load() runs, since load takes the next one waiting.
    void loadWith(NotebookCanvasSnapshot s)
    {
        repo.snapshots.push(std::move(s));
        awaitTask(model->load());
    }
};

} // namespace tst_notebookcanvasmodel

namespace tst_notebookcanvasdraftkeeping {

// The account that the draft tests keep their text under. Notebooks are told apart by the key, not
// by the account.
const QUuid kAccount = uuidN(700);

// Place and notebook together make the key, so two notebooks of one account don't get each other's
// text.
UnsentTextStore::Key composerOf(const QUuid& notebook) { return {UnsentTextStore::Place::composer, notebook}; }

// One notebook screen's model over its own repository, its unsent text kept in `store`.
struct Screen {
    FakeCanvasRepository repo;
    std::unique_ptr<NotebookCanvasModel> model;

    // The order matters: the snapshot comes first, then any typing, then the store. A held text is
    // given back while the store is being attached, so typing has to be there by then to be
    // respected. The store must outlive the screen, and without one nothing is kept.
    explicit Screen(UnsentTextStore* store, const QUuid& notebook = notebookUuid(), const QString& typedFirst = {})
        : model(std::make_unique<NotebookCanvasModel>(notebook, std::nullopt, std::nullopt, repo,
                                                      [] { return fixedNow(); }))
    {
        model->applySnapshot(makeSnapshot({makeQuestion(1)}));
        if (!typedFirst.isEmpty())
            model->setComposerText(typedFirst);
        if (store)
            model->keepUnsentTextIn(*store, kAccount);
    }
};

} // namespace tst_notebookcanvasdraftkeeping

using tst_notebookcanvasmodel::NotebookCanvasModelFixture;

class NotebookCanvasModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A new model counts as loading before anyone calls load(), and it asks the repository for
    // nothing by itself.
    void initialState()
    {
        NotebookCanvasModelFixture f;
        const NotebookCanvasModel& m = *f.model;
        QVERIFY(m.isLoading());
        QVERIFY(m.questions().isEmpty());
        QCOMPARE(m.composerEdgeType(), CanvasEdgeType::followup);
        QCOMPARE(m.insightMode(), NotebookCanvasModel::InsightMode::notes);
        // Both request ids are set from the start and differ from each other, so a view can
        // remember them and take a later difference as a request.
        QVERIFY(!m.sourceNavigationRequestID().isNull());
        QVERIFY(!m.questionFocusRequestID().isNull());
        QVERIFY(m.sourceNavigationRequestID() != m.questionFocusRequestID());
        QVERIFY(f.repo.calls.isEmpty());
    }

    // Pins both the text of the modes and the order in which they are listed.
    void insightModeRawValues()
    {
        QStringList raws;
        for (auto mode : NotebookCanvasModel::allInsightModes) {
            raws << NotebookCanvasModel::rawValue(mode);
        }
        QCOMPARE(raws, (QStringList{"Notes", "Flashcards", "Principles"}));
    }

    void loadFillsFieldsAndEndsLoaded()
    {
        NotebookCanvasModelFixture f;
        NotebookCanvasSnapshot s = makeSnapshot({makeQuestion(1), makeQuestion(2, CanvasAnswerStatus::ready, 1)});
        s.linkedSourceIds = {uuidN(400)};
        s.citations = {makeCitation(1, 1), makeCitation(2, 2), makeCitation(3, 1)};
        // The model starts out loading, and load() sets that state again. The spy still counts it,
        // because writes of the state are announced even when the value is the same.
        QSignalSpy states(f.model.get(), &NotebookCanvasModel::stateChanged);
        // A leftover error, set so that a good load can be seen to clear it.
        f.model->setMutationError(QStringLiteral("old"));
        f.loadWith(s);
        QVERIFY(f.model->isLoaded());
        QCOMPARE(states.count(), 2); // loading, loaded
        QCOMPARE(f.model->questions().size(), 2);
        QCOMPARE(f.model->workspace()->name, QStringLiteral("Physics"));
        QCOMPARE(f.model->linkedSourceIDs(), QSet<QUuid>{uuidN(400)});
        // Citations 1 and 3 belong to question 1, citation 2 to question 2.
        QCOMPARE(f.model->citationsByQuestion().value(uuidN(1)).size(), 2);
        QVERIFY(!f.model->mutationError());
        // Without an initial question the load selects nothing on the learner's behalf.
        QVERIFY(!f.model->selectedQuestionID());
    }

    void loadFailureThenSecondLoad()
    {
        NotebookCanvasModelFixture f;
        // A first load that fails has no canvas to keep, so the failure becomes the state of the
        // model, with the text that snapshotFailure builds.
        f.repo.snapshots.pushError(RailwayClientError::unsupportedLearningRecordContract());
        awaitTask(f.model->load());
        QCOMPARE(f.model->failureText(), snapshotFailure(RailwayClientError::unsupportedLearningRecordContract()));
        QVERIFY(f.model->failureText()->contains(QStringLiteral(". ")));
        QVERIFY(f.model->questions().isEmpty());
        // The failure isn't final: the same model loads again and ends up loaded.
        f.loadWith(makeSnapshot());
        QVERIFY(f.model->isLoaded());
        QCOMPARE(f.model->questions().size(), 1);
    }

    // The initial question is opened after the first load unless it is missing or the learner has
    // picked another one meanwhile. The initial principle is handled apart from that: it opens the
    // mind map if the snapshot has it, even when the learner's selection stands.
    void initialQuestionAndPrinciple_data()
    {
        QTest::addColumn<bool>("questionKnown");
        QTest::addColumn<bool>("selectedDuringLoad");
        QTest::addColumn<bool>("principleKnown");
        QTest::newRow("both known") << true << false << true;
        QTest::newRow("question unknown") << false << false << false;
        QTest::newRow("learner selected meanwhile") << true << true << true;
    }
    void initialQuestionAndPrinciple()
    {
        QFETCH(bool, questionKnown);
        QFETCH(bool, selectedDuringLoad);
        QFETCH(bool, principleKnown);
        // Ids 99 and 98 are in no snapshot, which makes the link point to nothing.
        NotebookCanvasModelFixture f(questionKnown ? uuidN(2) : uuidN(99), principleKnown ? uuidN(600) : uuidN(98));
        NotebookCanvasSnapshot s = makeSnapshot({makeQuestion(1), makeQuestion(2)});
        CanvasPrinciple p;
        p.id = uuidN(600);
        p.rootQuestionId = uuidN(1);
        s.principles = {p};
        // Holding the reply leaves the load waiting, so that the learner can select something
        // between request and answer.
        auto held = f.repo.snapshots.hold();
        // A marker. Opening the initial question sets the edge type back to follow-up; if it is
        // still tangent afterwards, no question was opened.
        f.model->setComposerEdgeType(CanvasEdgeType::tangent);
        auto task = f.model->load();
        if (selectedDuringLoad)
            f.model->setSelectedQuestionID(uuidN(1));
        held.resolve(s);
        awaitTask(std::move(task));
        const QUuid target = uuidN(2);
        if (selectedDuringLoad) {
            QCOMPARE(f.model->selectedQuestionID(), uuidN(1));
            // The learner's selection stays, and the initial question isn't expanded beside it.
            QVERIFY(!f.model->expandedQuestionID());
        } else if (questionKnown) {
            QCOMPARE(f.model->selectedQuestionID(), target);
            QCOMPARE(f.model->expandedQuestionID(), target);
            QCOMPARE(f.model->composerParentID(), target);
            QCOMPARE(f.model->composerEdgeType(), CanvasEdgeType::followup);
        } else {
            QVERIFY(!f.model->selectedQuestionID());
            QCOMPARE(f.model->composerEdgeType(), CanvasEdgeType::tangent);
        }
        QCOMPARE(f.model->mindMapVisible(), principleKnown);
    }

    // An answer that has been streaming for more than 120 seconds counts as broken off and is
    // shown as an error. The limit itself still passes: 120 stays streaming, 121 does not. The
    // other statuses in the rows don't age, however old.
    void streamingAgeRule_data()
    {
        QTest::addColumn<CanvasAnswerStatus>("status");
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<CanvasAnswerStatus>("expected");
        QTest::newRow("streaming 120 s") << CanvasAnswerStatus::streaming << 120 << CanvasAnswerStatus::streaming;
        QTest::newRow("streaming 121 s") << CanvasAnswerStatus::streaming << 121 << CanvasAnswerStatus::error;
        QTest::newRow("pending old") << CanvasAnswerStatus::pending << 5000 << CanvasAnswerStatus::pending;
        QTest::newRow("ready old") << CanvasAnswerStatus::ready << 5000 << CanvasAnswerStatus::ready;
        QTest::newRow("stale old") << CanvasAnswerStatus::stale << 5000 << CanvasAnswerStatus::stale;
    }
    void streamingAgeRule()
    {
        QFETCH(CanvasAnswerStatus, status);
        QFETCH(int, ageSeconds);
        QFETCH(CanvasAnswerStatus, expected);
        NotebookCanvasModelFixture f;
        CanvasQuestion q = makeQuestion(1, status);
        // The age is measured from updatedAt to the model's own clock, which stands at fixedNow().
        // For 121 the question was last touched 121 seconds before that.
        q.updatedAt = fixedNow().addSecs(-ageSeconds);
        f.model->applySnapshot(makeSnapshot({q}));
        QCOMPARE(f.model->questions().first().answerStatus, expected);
    }

    void gapContextsAndFollowupRecords()
    {
        NotebookCanvasModelFixture f;
        NotebookCanvasSnapshot s = makeSnapshot({makeQuestion(1), makeQuestion(2)});
        // Gaps 1 and 2 both belong to question 1, and a question has one context. The later in the
        // list replaces the earlier.
        CanvasLearningGap early = makeGap(1, 1);
        CanvasLearningGap later = makeGap(2, 1);
        CanvasLearningGap noTopic = makeGap(3, 2);
        // Without a topic id the context still gets 601 from another part of the gap.
        noTopic.principleTopicId.reset();
        s.gaps = {early, later, noTopic};
        CanvasFollowupRecord r1, r2;
        // Follow-ups follow the same rule as gaps: of two records for question 1, the second one's
        // prompts remain.
        r1.questionId = r2.questionId = uuidN(1);
        r1.prompts = {QStringLiteral("first")};
        r2.prompts = {QStringLiteral("second")};
        s.followups = {r1, r2};
        f.model->applySnapshot(s);
        QCOMPARE(f.model->questionGapContextsByQuestion().value(uuidN(1)).gapId, later.id);
        QCOMPARE(f.model->questionGapContextsByQuestion().value(uuidN(2)).principleTopicId, uuidN(601));
        QCOMPARE(f.model->followupsByQuestion().value(uuidN(1)), QStringList{"second"});
        QVERIFY(f.model->principleEvidenceProjections().isEmpty());

        // The snapshot's own context wins over those derived from gaps.
        CanvasQuestionGapContext own{uuidN(1), uuidN(799), uuidN(600), QStringLiteral("Own"), QStringLiteral("k"),
                                     QStringLiteral("exploring")};
        // When the snapshot brings a context itself, that one is used for question 1, although
        // gaps 1 and 2 are still there.
        s.questionGapContexts = QList<CanvasQuestionGapContext>{own};
        f.model->applySnapshot(s);
        QCOMPARE(f.model->questionGapContextsByQuestion().value(uuidN(1)), own);
    }

    // Applying the same snapshot twice must cost nothing: no signal, so no view redraws, and the
    // arrangement already worked out stays.
    void equalSnapshotAnnouncesNothing()
    {
        NotebookCanvasModelFixture f;
        NotebookCanvasSnapshot s = makeSnapshot({makeQuestion(1), makeQuestion(2)});
        s.gaps = {makeGap(1, 1)};
        s.citations = {makeCitation(1, 1)};
        f.model->applySnapshot(s);
        // Asked for its side effect. With one arrangement in the cache, a needless clearing by the
        // second snapshot would show as 0.
        f.model->arrangement(std::nullopt);
        QCOMPARE(f.model->cachedArrangementCount(), 1);

        int announced = 0;
        const QMetaObject* meta = f.model->metaObject();
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        // Spies on the model's signals by walking its meta-object, so a signal added later is
        // covered without changing the test. Starting at methodOffset() leaves out the ones
        // inherited from the base class.
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
            if (meta->method(i).methodType() == QMetaMethod::Signal)
                spies.push_back(std::make_unique<QSignalSpy>(f.model.get(), meta->method(i)));
        f.model->applySnapshot(s);
        for (const auto& spy : spies)
            announced += spy->count();
        QCOMPARE(announced, 0);
        QCOMPARE(f.model->cachedArrangementCount(), 1);
    }

    void oneSignalPerRealChange()
    {
        NotebookCanvasModelFixture f;
        QSignalSpy text(f.model.get(), &NotebookCanvasModel::composerTextChanged);
        QSignalSpy parent(f.model.get(), &NotebookCanvasModel::composerParentIDChanged);
        f.model->setComposerText(QStringLiteral("a"));
        f.model->setComposerText(QStringLiteral("a"));
        // The parent is empty from the start, so this sets what is already there and stays silent.
        // Of the three parent calls just the first uuidN(1) counts.
        f.model->setComposerParentID(std::nullopt);
        f.model->setComposerParentID(uuidN(1));
        f.model->setComposerParentID(uuidN(1));
        QCOMPARE(text.count(), 1);
        QCOMPARE(parent.count(), 1);
        QSignalSpy states(f.model.get(), &NotebookCanvasModel::stateChanged);
        f.model->setState(NotebookCanvasModel::Loading{});
        QCOMPARE(states.count(), 1); // every write of state is announced
    }

    // The cache is keyed by the question the layout is made for, with nullopt for the overview. It
    // holds two entries; a request for a third key empties it before the new one goes in.
    void arrangementCache()
    {
        NotebookCanvasModelFixture f;
        f.model->applySnapshot(makeSnapshot({makeQuestion(1), makeQuestion(2)}));
        // Kept as a copy, since the cache entry behind it is dropped before the comparison.
        const auto overview = f.model->arrangement(std::nullopt);
        f.model->arrangement(uuidN(1));
        QCOMPARE(f.model->cachedArrangementCount(), 2);
        f.model->arrangement(uuidN(2)); // a third key starts afresh
        QCOMPARE(f.model->cachedArrangementCount(), 1);
        // The overview was dropped with the rest, so it is laid out afresh and has to come out the
        // same. The cache now holds question 2 and the overview.
        QCOMPARE(f.model->arrangement(std::nullopt).nodes, overview.nodes);
        QCOMPARE(f.model->cachedArrangementCount(), 2);

        f.model->setQuestions(f.model->questions()); // equal: kept
        QCOMPARE(f.model->cachedArrangementCount(), 2);
        // A card dragged: the kept arrangements follow it, as a new layout would have them.
        f.model->moveQuestion(uuidN(1), QPointF(500, 500));
        QCOMPARE(f.model->cachedArrangementCount(), 2);
        QCOMPARE(f.model->arrangement(std::nullopt).nodes.value(uuidN(1)).center.x, 500.0);
        // A kept arrangement is adjusted rather than redone, so it is held against a complete new
        // layout, for the overview and for question 2. The two must agree, or cards would jump at
        // the next real layout.
        QCOMPARE(f.model->arrangement(std::nullopt).nodes, CanvasLayoutAlgorithm::arrange(f.model->questions()).nodes);
        QCOMPARE(f.model->arrangement(uuidN(2)).nodes, CanvasLayoutAlgorithm::arrange(f.model->questions(), uuidN(2)).nodes);
        // Any other change of a question lays out again.
        f.model->markAnswerStale(uuidN(2));
        QCOMPARE(f.model->cachedArrangementCount(), 0);
    }

    // Unlike a failed first load, a failed refresh leaves the loaded canvas in place and reports
    // through mutationError. The next refresh that works clears the message.
    void refreshFailureKeepsCanvas()
    {
        NotebookCanvasModelFixture f;
        f.loadWith(makeSnapshot());
        f.repo.snapshots.pushError(TransportError(TransportError::Kind::notConnectedToInternet));
        awaitTask(f.model->refresh());
        QVERIFY(f.model->isLoaded());
        QCOMPARE(f.model->questions().size(), 1);
        QCOMPARE(f.model->mutationError(),
                 snapshotFailure(TransportError(TransportError::Kind::notConnectedToInternet)));
        f.repo.snapshots.push(makeSnapshot());
        awaitTask(f.model->refresh());
        QVERIFY(!f.model->mutationError());
    }

    // Follow-ups written later by the backend are merged in by question: question 1 gains its
    // prompt and question 2, which the reply doesn't mention, keeps the one it had.
    void backfillMergesAndFailsQuietly()
    {
        NotebookCanvasModelFixture f;
        NotebookCanvasSnapshot s = makeSnapshot({makeQuestion(1), makeQuestion(2)});
        CanvasFollowupRecord r;
        r.questionId = uuidN(2);
        r.prompts = {QStringLiteral("kept")};
        s.followups = {r};
        f.loadWith(s);
        CanvasFollowupBackfillResponse reply;
        reply.followups = {{uuidN(1), {QStringLiteral("new")}}};
        // The count still to do is handed back to the caller, which can use it to decide whether
        // to ask again.
        reply.remaining = 3;
        f.repo.followups.push(reply);
        QSignalSpy entries(f.model.get(), &NotebookCanvasModel::followupsChanged);
        QCOMPARE(awaitTask(f.model->backfillFollowups()), 3);
        QCOMPARE(entries.count(), 1);
        QCOMPARE(f.model->followupsByQuestion().value(uuidN(1)), QStringList{"new"});
        QCOMPARE(f.model->followupsByQuestion().value(uuidN(2)), QStringList{"kept"});
        // Nobody asked for the backfill on screen, so its failure shows no error. The 0 returned
        // reads the same as nothing left to do.
        f.repo.followups.pushError(RailwayClientError::server("x", "y", true));
        QCOMPARE(awaitTask(f.model->backfillFollowups()), 0);
        QVERIFY(!f.model->mutationError());
    }

    // Within a question the citations keep the order they came in: 1 before 3, although 2 stood
    // between them.
    void citationGrouping()
    {
        const auto grouped = NotebookCanvasModel::groupCitationsByQuestion(
            {makeCitation(1, 1), makeCitation(2, 2), makeCitation(3, 1)});
        QCOMPARE(grouped.size(), 2);
        QCOMPARE(grouped.value(uuidN(1)), (QList<CanvasCitation>{makeCitation(1, 1), makeCitation(3, 1)}));
        QCOMPARE(grouped.value(uuidN(2)), QList<CanvasCitation>{makeCitation(2, 2)});
    }

    // Two signals share the work: questionChanged for a question altered in place,
    // questionsChanged when the list gains or loses one. Views can then update a single card
    // without going through the list.
    void listUpdates()
    {
        NotebookCanvasModelFixture f;
        f.model->applySnapshot(makeSnapshot({makeQuestion(1), makeQuestion(2, CanvasAnswerStatus::pending)}));
        QSignalSpy list(f.model.get(), &NotebookCanvasModel::questionsChanged);
        QSignalSpy one(f.model.get(), &NotebookCanvasModel::questionChanged);
        CanvasQuestion changed = makeQuestion(1);
        changed.questionText = QStringLiteral("edited");
        f.model->upsertQuestion(changed);
        QCOMPARE(f.model->questions().first().questionText, QStringLiteral("edited"));
        QCOMPARE(one.count(), 1);
        QCOMPARE(list.count(), 0);
        // Question 3 is unknown, so the upsert appends it at the end.
        f.model->upsertQuestion(makeQuestion(3));
        QCOMPARE(f.model->questions().last().id, uuidN(3));
        QCOMPARE(list.count(), 1);

        f.model->markAnswerFailed(uuidN(1)); // has an answer: stale
        f.model->markAnswerFailed(uuidN(2)); // none: error
        QCOMPARE(f.model->question(uuidN(1))->answerStatus, CanvasAnswerStatus::stale);
        QCOMPARE(f.model->question(uuidN(2))->answerStatus, CanvasAnswerStatus::error);
        // Starting to stream stamps the question with the current time. The 120 second limit
        // counts from there, so a retried answer gets its full time again.
        f.clock = fixedNow().addSecs(5);
        f.model->markAnswerStreaming(uuidN(2));
        QCOMPARE(f.model->question(uuidN(2))->answerStatus, CanvasAnswerStatus::streaming);
        QCOMPARE(f.model->question(uuidN(2))->updatedAt, f.clock);
        f.model->removeQuestion(uuidN(2));
        // Removing a question that isn't there changes nothing and isn't announced. The list
        // signal ends at 2, one for the question added and one for the question removed.
        f.model->removeQuestion(uuidN(42));
        QCOMPARE(f.model->questions().size(), 2);
        QCOMPARE(list.count(), 2);
    }

    // Mend: replies apply in request order, so an older snapshot never overwrites a newer one.
    void olderSnapshotReplyIsDropped()
    {
        NotebookCanvasModelFixture f;
        // Replies are handed out in the order of the requests, so the first goes to load() and the
        // second to refresh().
        auto first = f.repo.snapshots.hold();
        auto second = f.repo.snapshots.hold();
        auto load = f.model->load();
        auto refresh = f.model->refresh();
        CanvasQuestion newer = makeQuestion(1);
        newer.questionText = QStringLiteral("newer");
        // The later request is answered first, which puts the newer text on the canvas.
        second.resolve(makeSnapshot({newer}));
        awaitTask(std::move(refresh));
        // Now the older reply arrives. Its questions are dropped, but the load that waited for it
        // must still finish; otherwise the screen would go on showing that it is loading.
        first.resolve(makeSnapshot({makeQuestion(1)}));
        awaitTask(std::move(load));
        QVERIFY(f.model->isLoaded()); // the load still ends loaded
        QCOMPARE(f.model->questions().first().questionText, QStringLiteral("newer"));
    }

    // Mend: a snapshot requested before the stream's events but applied after them keeps the
    // streamed question, its citations, follow-ups and gap context.
    void snapshotRequestedBeforeStreamKeepsLocalQuestion()
    {
        NotebookCanvasModelFixture f;
        f.loadWith(makeSnapshot({makeQuestion(1)}));
        f.model->setComposerText(QStringLiteral("Why?"));
        // An open script keeps the stream running until the test finishes it. It has to be queued
        // before submit() asks for a stream.
        StreamScript script = StreamScript::open();
        f.repo.streams.push_back(script);
        auto submit = f.model->submit();
        // Lets the submission get as far as the repository, so that its request can be read on the
        // next line.
        spin();
        // The key sent with the request is also the id of the question it creates. The events
        // below have to carry it to be matched with the submission.
        const QUuid id = f.repo.createRequests.first().idempotencyKey;

        auto held = f.repo.snapshots.hold();
        auto refresh = f.model->refresh(); // asked before the answer finished
        CanvasQuestion created = makeQuestion(5, CanvasAnswerStatus::streaming);
        created.id = id;
        script.feed->push(CanvasStreamEvent::created(created, false));
        script.feed->push(CanvasStreamEvent::delta(id, QStringLiteral("Blue ")));
        // This reply was asked for before the question was created. Taken literally it would
        // delete the question while its answer is still being written.
        held.resolve(makeSnapshot({makeQuestion(1)})); // knows nothing of the new question yet
        awaitTask(std::move(refresh));
        QVERIFY(f.model->question(id));
        QCOMPARE(f.model->streamingText().value(id), QStringLiteral("Blue "));

        CanvasQuestion done = created;
        done.answerStatus = CanvasAnswerStatus::ready;
        done.answerText = QStringLiteral("Blue light");
        // The second refresh is asked for before the answer is completed and answered after it, so
        // its word on the question is out of date.
        auto held2 = f.repo.snapshots.hold();
        auto refresh2 = f.model->refresh();
        script.feed->push(CanvasStreamEvent::completed(done, {QStringLiteral("Next?")}, {makeCitation(1, 5)}));
        script.feed->finish();
        awaitTask(std::move(submit));
        CanvasQuestion backendStillStreaming = created;
        // Last touched 1000 seconds ago and still streaming, this copy would be turned into an
        // error by the age rule if it were let in. The finished answer held locally has to win.
        backendStillStreaming.updatedAt = fixedNow().addSecs(-1000);
        held2.resolve(makeSnapshot({makeQuestion(1), backendStillStreaming}));
        awaitTask(std::move(refresh2));
        QCOMPARE(f.model->question(id)->answerStatus, CanvasAnswerStatus::ready);
        QCOMPARE(f.model->followupsByQuestion().value(id), QStringList{"Next?"});
        QCOMPARE(f.model->citationsByQuestion().value(id).size(), 1);

        // A snapshot asked for after the answer is the backend's word again.
        CanvasQuestion edited = done;
        edited.questionText = QStringLiteral("from the backend");
        // The snapshot has no follow-ups for the question, and this time that is believed: the
        // prompts from the stream go.
        f.repo.snapshots.push(makeSnapshot({makeQuestion(1), edited}));
        awaitTask(f.model->refresh());
        QCOMPARE(f.model->question(id)->questionText, QStringLiteral("from the backend"));
        QVERIFY(f.model->followupsByQuestion().value(id).isEmpty());
    }

    void destroyingTheModelAbortsItsWork()
    {
        NotebookCanvasModelFixture f;
        auto held = f.repo.snapshots.hold();
        // Both tasks stay in scope to the end of the test, so the cancelling seen below comes from
        // the model's destruction and not from a dropped task.
        auto load = f.model->load();
        f.model->setComposerText(QStringLiteral("Why?"));
        StreamScript script = StreamScript::open();
        f.repo.streams.push_back(script);
        auto submit = f.model->submit();
        spin();
        f.model.reset();
        spin();
        QVERIFY(held.wasCancelled());
        QVERIFY(script.feed->isCancelled());
        // A reply and a stream event that arrive too late. If a coroutine of the model were still
        // waiting for them, it would resume with a model that no longer exists.
        held.resolve(makeSnapshot());
        script.feed->push(CanvasStreamEvent::delta(uuidN(1), QStringLiteral("late")));
        spin(); // nothing resumes into the destroyed model
    }

    // The notebook screen goes (Home, a link, another section, the window closed) with text the
    // backend does not hold: the draft as typed, the draft rolled back after a failure the backend
    // never confirmed, or a question on its way and not yet confirmed. The notebook opened again
    // has it back in its composer, once; another notebook's composer does not.
    void theUnsentTextComesBackWhenTheNotebookOpensAgain_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("expected");
        // The line break is part of the draft and has to come back with it.
        QTest::newRow("a draft") << QStringLiteral("draft") << QStringLiteral("Why is the sky blue?\nAnd red at dusk?");
        QTest::newRow("rolled back after a failure") << QStringLiteral("rolled back") << QStringLiteral("Why is the sky blue?");
        QTest::newRow("sent, not confirmed") << QStringLiteral("in flight") << QStringLiteral("Why is the sky blue?");
        QTest::newRow("blank") << QStringLiteral("blank") << QString();
    }
    void theUnsentTextComesBackWhenTheNotebookOpensAgain()
    {
        using namespace tst_notebookcanvasdraftkeeping;
        QFETCH(QString, left);
        QFETCH(QString, expected);
        UnsentTextStore store;
        Screen first(&store);
        // Declared outside the block so that the submission is still held when the model is
        // destroyed under it.
        QCoro::Task<void> submit;
        {
            NotebookCanvasModel& model = *first.model;
            model.setComposerParentID(std::nullopt);
            if (left == QLatin1String("draft")) {
                model.setComposerText(expected);
            } else if (left == QLatin1String("rolled back")) {
                // The blanks around the text are gone once it has been submitted and rolled back:
                // what returns to the composer is the trimmed question.
                model.setComposerText(QStringLiteral("  Why is the sky blue?  "));
                // The stream fails before its first event, so the backend has confirmed nothing
                // and the text exists nowhere else.
                first.repo.streams.push_back(StreamScript::failing({}, TransportError(TransportError::Kind::timedOut)));
                awaitTask(model.submit());
                QCOMPARE(model.composerText(), expected);
            } else if (left == QLatin1String("in flight")) {
                model.setComposerText(expected);
                // Sent but unconfirmed. The composer is empty by now, so the text has to be
                // recovered from the submission under way rather than from the composer.
                first.repo.streams.push_back(StreamScript::open());
                submit = model.submit();
                spin();
                QVERIFY(model.submitting());
                QCOMPARE(model.composerText(), QString());
            } else {
                model.setComposerText(QStringLiteral(" \n "));
            }
            // As long as the model lives, the text stays with it. The store receives it when the
            // model goes.
            QVERIFY(!store.holds(kAccount));
        }
        first.model.reset();
        spin(); // a stream cut by the model's going resumes into nothing
        // A blank text isn't worth keeping, so in that row the store stays empty.
        QCOMPARE(store.holds(kAccount), !expected.isEmpty());

        Screen elsewhere(&store, uuidN(901));
        QCOMPARE(elsewhere.model->composerText(), QString());
        // Attaching the store gives the text back and takes it out in the same step. That is why
        // the store is empty right after, and why the third screen finds nothing.
        Screen again(&store);
        QCOMPARE(again.model->composerText(), expected);
        QVERIFY(!store.holds(kAccount));
        Screen third(&store);
        QCOMPARE(third.model->composerText(), QString());
    }

    // A composer that holds typing already is not overwritten by a text held for its notebook;
    // the held text stays held. With no store the model keeps nothing.
    void aHeldTextIsNotGivenBackOverNewerTyping()
    {
        using namespace tst_notebookcanvasdraftkeeping;
        UnsentTextStore store;
        store.keep(kAccount, {{composerOf(notebookUuid()), QStringLiteral("held")}});
        // The typing is in the composer before the store is attached, as when the learner is
        // quicker than the screen.
        Screen typed(&store, notebookUuid(), QStringLiteral("typed since"));
        QCOMPARE(typed.model->composerText(), QStringLiteral("typed since"));
        // Taking the text also removes it, so the check at the end starts from an empty store.
        QCOMPARE(store.take(kAccount, composerOf(notebookUuid())).value_or(QString()), QStringLiteral("held"));

        {
            Screen unkept(nullptr);
            unkept.model->setComposerText(QStringLiteral("not kept"));
        }
        QVERIFY(!store.holds(kAccount));
    }

    // A notebook the backend says no longer exists takes its draft with it, from the composer's
    // keeping and from the store; one that cannot be reached now (offline, the service down)
    // keeps it for its return.
    void aNotebookFoundGoneTakesItsDraftWithIt_data()
    {
        // The number picks the error in the switch below.
        QTest::addColumn<int>("failure");
        QTest::addColumn<bool>("kept");
        QTest::newRow("no longer exists (404)") << 0 << false;
        QTest::newRow("notebook_not_found") << 1 << false;
        QTest::newRow("offline") << 2 << true;
        QTest::newRow("service down (503)") << 3 << true;
    }
    void aNotebookFoundGoneTakesItsDraftWithIt()
    {
        using namespace tst_notebookcanvasdraftkeeping;
        QFETCH(int, failure);
        QFETCH(bool, kept);
        UnsentTextStore store;
        store.keep(kAccount, {{composerOf(notebookUuid()), QStringLiteral("typed before it went")}});
        {
            // Opening the notebook moves the draft from the store into the composer. From here the
            // model alone decides whether it is handed back.
            Screen opened(&store);
            QCOMPARE(opened.model->composerText(), QStringLiteral("typed before it went"));
            // The first two errors say the notebook does not exist, under different codes. The
            // others say it can't be reached at the moment, which is no reason to throw a draft
            // away.
            switch (failure) {
            case 0:
                opened.repo.snapshots.pushError(RailwayClientError::server(
                    QStringLiteral("not_found"), QStringLiteral("That Tovan record is unavailable."), false));
                break;
            case 1:
                opened.repo.snapshots.pushError(
                    RailwayClientError::server(QStringLiteral("notebook_not_found"), QStringLiteral("Gone"), false));
                break;
            case 2: opened.repo.snapshots.pushError(TransportError(TransportError::Kind::notConnectedToInternet)); break;
            default:
                opened.repo.snapshots.pushError(
                    RailwayClientError::server(QStringLiteral("http_503"), QStringLiteral("Unavailable"), true));
            }
            awaitTask(opened.model->load());
            // The load fails in all four rows; what differs is whether the text survives.
            QVERIFY(opened.model->failureText());
            // Asks the live models for their text, as when a session ends. The model of a notebook
            // found gone offers nothing.
            store.hold(kAccount);
            QCOMPARE(store.holds(kAccount), kept);
        }
        // By now the screen has been destroyed as well, its other chance to hand the text over.
        // The draft of a vanished notebook must not come back that way.
        spin();
        QCOMPARE(store.take(kAccount, composerOf(notebookUuid())),
                 kept ? std::optional(QStringLiteral("typed before it went")) : std::nullopt);

        // Found after all by a later load (Try Again): what its composer holds is kept again.
        Screen retried(&store);
        retried.model->setComposerText(QStringLiteral("typed after"));
        // The first load finds the notebook gone, which stops the keeping; the second finds it. A
        // model that remembered the first answer for good would lose whatever is typed from then
        // on.
        retried.repo.snapshots.pushError(RailwayClientError::server(QStringLiteral("not_found"), QStringLiteral("Gone"), false));
        awaitTask(retried.model->load());
        retried.repo.snapshots.push(makeSnapshot());
        awaitTask(retried.model->load());
        QVERIFY(!retried.model->failureText());
        store.hold(kAccount);
        QCOMPARE(store.take(kAccount, composerOf(notebookUuid())), std::optional(QStringLiteral("typed after")));
    }

    // A draft left in a loaded notebook names the workspace the backend gave the notebook, so
    // that it can go with it; one left before the notebook loaded names none.
    void aKeptDraftNamesItsNotebooksWorkspace()
    {
        using namespace tst_notebookcanvasdraftkeeping;
        UnsentTextStore store;
        {
            // Left with a snapshot applied, so the model knows the notebook's workspace when it
            // hands over the draft at the end of the block.
            Screen loaded(&store);
            loaded.model->setComposerText(QStringLiteral("Why is light bent?"));
        }
        {
            FakeCanvasRepository repo;
            // Built directly, because Screen applies a snapshot at once. This model hears nothing
            // from the backend before it goes and can't know the workspace.
            NotebookCanvasModel unloaded(uuidN(901), std::nullopt, std::nullopt, repo, [] { return fixedNow(); });
            unloaded.keepUnsentTextIn(store, kAccount);
            unloaded.setComposerText(QStringLiteral("Typed while it loads"));
        }
        // takeEntry returns the text together with its workspace, where take gives back the text
        // alone.
        const std::optional<UnsentTextStore::Entry> kept = store.takeEntry(kAccount, composerOf(notebookUuid()));
        QVERIFY(kept);
        QCOMPARE(kept->workspace, makeSnapshot().notebook.workspaceId);
        // Rules out that the comparison above passed because both ids were null.
        QVERIFY(!kept->workspace.isNull());
        const std::optional<UnsentTextStore::Entry> early = store.takeEntry(kAccount, composerOf(uuidN(901)));
        QVERIFY(early);
        QVERIFY(early->workspace.isNull());
    }

    // The service ends the session with the notebook on screen: the live composer is read.
    void aSessionTheServiceEndedReadsTheLiveComposer()
    {
        using namespace tst_notebookcanvasdraftkeeping;
        UnsentTextStore store;
        Screen shown(&store);
        shown.model->setComposerText(QStringLiteral("still typing"));
        // The model isn't destroyed here. The store asks it, and it answers with what the composer
        // holds at that moment.
        store.hold(kAccount);
        QCOMPARE(store.take(kAccount, composerOf(notebookUuid())).value_or(QString()), QStringLiteral("still typing"));
    }
};

TOVAN_TEST(NotebookCanvasModelTest)
#include "tst_NotebookCanvasModel.moc"
