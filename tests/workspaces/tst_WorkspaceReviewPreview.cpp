/*
 * Drives the review preview widget with mouse clicks and direct calls, over a real review model
 * whose repository answers from memory. Cards travel from the stored dashboard through the model's
 * load into the preview, which deals them as a shuffled deck and walks each card from question to
 * answer to the next card. The tests check that walk, the start of a new pass, what happens to the
 * deck when the loaded cards change, and the layout of long and short texts. Each test builds its
 * own rig, and the shuffle runs on a seeded generator so a failure repeats. The motion preference
 * is shared by the whole process, so it is set before and reset after each test.
 */
#include "TestRegistry.h"

#include "OverviewFixtures.h"
#include "TestAwait.h"

#include "backend/repositories/WorkspaceReviewRepository.h"
#include "review/model/PendingReviewQueue.h"
#include "review/model/ReviewScheduler.h"
#include "review/model/WorkspaceReviewModel.h"
#include "ui-kit/NotesMarkdownView.h"
#include "ui-kit/TovanMotionPreference.h"
#include "workspaces/view/WorkspaceReviewPreview.h"

#include <QAbstractButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace tovan;
using namespace tovan::test::overviewfixtures;

namespace reviewpreview_tests {

// The backend's dashboard as it stands, counting the fetches.
class DashboardRepository final : public WorkspaceReviewRepository {
public:
    // Held through a shared pointer, so the const fetch can still count and a test can replace the
    // cards after the model has taken the repository.
    struct State {
        WorkspaceReviewDashboard dashboard;
        int fetches = 0;
    };
    std::shared_ptr<State> state = std::make_shared<State>();

    QCoro::Task<WorkspaceReviewDashboard> fetchReviewDashboard(QUuid, std::stop_token) const override
    {
        return answer(state);
    }

private:
    // Static, with the state passed by value: the coroutine frame keeps its own shared pointer, so
    // a suspended fetch does not depend on the repository object still being alive.
    static QCoro::Task<WorkspaceReviewDashboard> answer(std::shared_ptr<State> s)
    {
        ++s->fetches;
        co_return s->dashboard;
    }
};

// A review model over that repository and a real pending queue, and a preview of it.
struct PreviewRig {
    // Declared before the queue because the queue's folder is built from its path; members are
    // also destroyed in reverse, so the directory is removed after the queue member is released.
    QTemporaryDir root;
    std::shared_ptr<DashboardRepository> repository = std::make_shared<DashboardRepository>();
    std::shared_ptr<PendingReviewQueue> queue = std::make_shared<PendingReviewQueue>(
        PendingReviewQueue::Location{root.path() + QStringLiteral("/pending"), std::nullopt});
    std::unique_ptr<WorkspaceReviewModel> model;
    QRandomGenerator random;
    int openReviews = 0;
    // Declared last so it is destroyed first: it is handed raw pointers to the model and the
    // generator, and its callback captures this rig.
    std::unique_ptr<WorkspaceReviewPreview> preview;

    explicit PreviewRig(QList<WorkspaceReviewCard> cards, quint32 seed = 7) : random(seed)
    {
        repository->state->dashboard.cards = std::move(cards);
        WorkspaceReviewModel::Services services{repository, queue, nullptr, std::make_shared<ReviewScheduler>(),
                                                [] { return kNow; }, [] { return QTimeZone::utc(); }, nullptr,
                                                [] { return QUuid::createUuid(); }};
        model = std::make_unique<WorkspaceReviewModel>(id(0x2, 1), id(0x1, 1), std::move(services));
        // Loaded before the preview is made, so the preview finds the cards already in the model
        // when it is constructed.
        reload();
        preview = std::make_unique<WorkspaceReviewPreview>(model.get(), [this] { ++openReviews; }, nullptr, &random);
        preview->resize(346, 600);
        preview->show();
        QVERIFY(QTest::qWaitForWindowExposed(preview.get()));
    }
    // The dashboard has to change before the reload, since the fetch answers with whatever the
    // state holds at that moment.
    void setCards(QList<WorkspaceReviewCard> cards)
    {
        repository->state->dashboard.cards = std::move(cards);
        reload();
    }
    // Waits for the load to finish, so a test can check the preview straight after the call.
    void reload() { tovan::test::awaitTask(model->load({notebook(1)}, true)); }
    void reveal() { QTest::mouseClick(preview->showAnswerButton(), Qt::LeftButton); }
    void remember() { QTest::mouseClick(preview->rememberButton(), Qt::LeftButton); }
    // A null id stands for no current card, which keeps comparisons valid on an empty deck.
    QUuid shownID() const { return preview->currentCard() ? preview->currentCard()->id : QUuid(); }
};

// Cards numbered from 1 to count. Two calls with the same count give the same ids, which the tests
// that reload an unchanged set rely on.
QList<WorkspaceReviewCard> previewCards(int count)
{
    QList<WorkspaceReviewCard> list;
    for (int i = 1; i <= count; ++i)
        list << card(i);
    return list;
}

// Compares decks without regard to their shuffled order. Duplicates collapse, so the size of the
// set also shows whether a card was dealt twice.
QSet<QUuid> idSet(const QList<QUuid>& ids)
{
    return QSet<QUuid>(ids.begin(), ids.end());
}

} // namespace reviewpreview_tests

using namespace reviewpreview_tests;
using PreviewState = WorkspaceReviewPreview::State;

class WorkspaceReviewPreviewTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each data row. With motion reduced the answer appears at
    // once, so tests can check it right after the click without waiting.
    void init() { TovanMotionPreference::shared().setOverride(true); }
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    void emptyReviewShowsTheEmptyState()
    {
        PreviewRig rig({});
        QCOMPARE(rig.preview->state(), PreviewState::empty);
        QVERIFY(rig.preview->showsEmptyState());
        QCOMPARE(rig.preview->deckKey(), std::optional(QString()));
        // Called directly rather than through the button, to show that the widget itself refuses
        // to reveal an answer when there is no card.
        rig.preview->revealAnswer();
        QCOMPARE(rig.preview->state(), PreviewState::empty);
        QTest::mouseClick(rig.preview->openReviewButton(), Qt::LeftButton);
        QCOMPARE(rig.openReviews, 1);
    }

    void revealThenAdvance()
    {
        PreviewRig rig({card(1, QStringLiteral("What is <b>ATP</b>?"), QStringLiteral("The **energy** currency")), card(2), card(3)});
        QCOMPARE(rig.preview->state(), PreviewState::question);
        QCOMPARE(idSet(rig.preview->deck().cardIDs), idSet({id(0xd, 1), id(0xd, 2), id(0xd, 3)}));
        QCOMPARE(rig.preview->deck().index, 0);
        QVERIFY(!rig.preview->answerBox()->isVisible());
        QVERIFY(!rig.preview->rememberButton()->isEnabled());
        QVERIFY(rig.preview->showAnswerButton()->isEnabled());
        QCOMPARE(rig.preview->showAnswerButton()->text(), QStringLiteral("Show answer"));
        // Copied, because going on changes the current card and the first one is still needed for
        // comparison at the end.
        const WorkspaceReviewCard first = *rig.preview->currentCard();
        QCOMPARE(rig.preview->questionText(), first.questionText);

        // A hidden answer cannot be passed over.
        rig.preview->advance();
        QCOMPARE(rig.preview->deck().index, 0);

        rig.reveal();
        QCOMPARE(rig.preview->state(), PreviewState::answer);
        QVERIFY(rig.preview->answerBox()->isVisible());
        QCOMPARE(rig.preview->answerView()->markdown(), first.answerMarkdown);
        QVERIFY(rig.preview->rememberButton()->isEnabled());
        QVERIFY(!rig.preview->showAnswerButton()->isEnabled());
        QCOMPARE(rig.preview->showAnswerButton()->text(), QStringLiteral("Answer shown"));

        rig.remember();
        QCOMPARE(rig.preview->state(), PreviewState::question);
        QCOMPARE(rig.preview->deck().index, 1);
        QVERIFY(rig.shownID() != first.id);
        QVERIFY(!rig.preview->answerBox()->isVisible());
    }

    void answerComesInWhenMotionIsAllowed()
    {
        // Replaces the setting made by init and has to come before the reveal, which would
        // otherwise show the answer without any motion.
        TovanMotionPreference::shared().setOverride(false);
        PreviewRig rig(previewCards(2));
        rig.reveal();
        QCOMPARE(rig.preview->state(), PreviewState::answer);
        // The state is already answer while the motion still runs; only the visual part is waited
        // for.
        QVERIFY(rig.preview->isRevealing());
        QTRY_VERIFY(!rig.preview->isRevealing());
        QVERIFY(rig.preview->answerBox()->isVisible());
        // Going on is never animated.
        rig.remember();
        QVERIFY(!rig.preview->isRevealing());
        QVERIFY(!rig.preview->answerBox()->isVisible());
    }

    void answerAtOnceUnderReduceMotion()
    {
        PreviewRig rig(previewCards(2));
        rig.reveal();
        QVERIFY(!rig.preview->isRevealing());
        QVERIFY(rig.preview->answerBox()->isVisible());
    }

    // With a single card the next pass can only open with the card just seen. The index goes from
    // 0 back to 0, so the hidden answer is the sign that the card started again.
    void oneCardDeckComesBackHidden()
    {
        PreviewRig rig({card(1)});
        rig.reveal();
        rig.remember();
        QCOMPARE(rig.preview->deck().cardIDs, QList<QUuid>{id(0xd, 1)});
        QCOMPARE(rig.preview->deck().index, 0);
        QCOMPARE(rig.preview->state(), PreviewState::question);
    }

    void lastCardNeverOpensTheNextPass_data()
    {
        // Six seeds by three deck sizes give 18 rows. One seed could pass by luck: a plain shuffle
        // of two cards would repeat the last card in about half of the passes, and one of five
        // cards in about a fifth.
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("count");
        for (quint32 seed : {1u, 2u, 3u, 11u, 42u, 2026u})
            for (int count : {2, 3, 5})
                QTest::addRow("seed %u, %d cards", seed, count) << seed << count;
    }
    // Walks six whole passes and looks at each seam between them. With two cards the rule fixes
    // the order: after A then B, the next pass has to open with A again.
    void lastCardNeverOpensTheNextPass()
    {
        QFETCH(quint32, seed);
        QFETCH(int, count);
        PreviewRig rig(previewCards(count), seed);
        for (int pass = 0; pass < 6; ++pass) {
            QUuid last;
            for (int i = 0; i < count; ++i) {
                // Read before going on, because after the click the id belongs to the next card;
                // when the loop ends this is the last card of the pass.
                last = rig.shownID();
                rig.reveal();
                rig.remember();
            }
            QCOMPARE(rig.preview->deck().index, 0);
            QVERIFY(rig.shownID() != last);
            // A reshuffle must still deal each card exactly once, so the distinct ids have to
            // number as many as the cards.
            QCOMPARE(idSet(rig.preview->deck().cardIDs).size(), count);
        }
    }

    void changedSetRebuildsTheDeck_data()
    {
        QTest::addColumn<QList<WorkspaceReviewCard>>("next");
        QTest::newRow("a card added") << (QList<WorkspaceReviewCard>{card(1), card(2), card(3), card(4)});
        QTest::newRow("a card removed") << (QList<WorkspaceReviewCard>{card(1), card(3)});
        // Still three cards, so a check that compared only the number of cards would miss this
        // change.
        QTest::newRow("a card swapped for another") << (QList<WorkspaceReviewCard>{card(1), card(2), card(9)});
    }
    void changedSetRebuildsTheDeck()
    {
        QFETCH(QList<WorkspaceReviewCard>, next);
        PreviewRig rig(previewCards(3));
        // Moves to the second card with its answer open, so the reset of the index and the hiding
        // of the answer can both be seen after the reload.
        rig.reveal();
        rig.remember();
        rig.reveal();
        QCOMPARE(rig.preview->deck().index, 1);
        QList<QUuid> nextIDs;
        for (const WorkspaceReviewCard& c : next)
            nextIDs << c.id;
        rig.setCards(next);
        QCOMPARE(idSet(rig.preview->deck().cardIDs), idSet(nextIDs));
        QCOMPARE(rig.preview->deck().index, 0);
        QVERIFY(!rig.preview->deck().isAnswerVisible);
        QCOMPARE(rig.preview->state(), PreviewState::question);
    }

    void sameSetKeepsTheDeck_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("reordered") << "reorder";
        QTest::newRow("a new schedule") << "schedule";
        QTest::newRow("edited texts") << "texts";
    }
    // The deck depends on which cards there are, not on their order, schedule or texts. A reload
    // with the same ids must leave the order, the position and the open answer as they were, while
    // the text on screen is refreshed.
    void sameSetKeepsTheDeck()
    {
        QFETCH(QString, change);
        PreviewRig rig(previewCards(3));
        rig.reveal();
        rig.remember();
        rig.reveal();
        const WorkspaceOverviewRecallDeck before = rig.preview->deck();
        const QString keyBefore = *rig.preview->deckKey();
        const QUuid shown = rig.shownID();
        QList<WorkspaceReviewCard> next = previewCards(3);
        if (change == QLatin1String("reorder")) {
            std::reverse(next.begin(), next.end());
        } else {
            for (WorkspaceReviewCard& c : next) {
                // Only the card on screen is changed, since that is where a lost place or an
                // outdated text would show.
                if (c.id != shown)
                    continue;
                if (change == QLatin1String("schedule")) {
                    // Due four days from the rig's fixed now and no longer marked due, yet the
                    // card must stay in the deck.
                    c.schedule.due = kNow.addDays(4);
                    c.schedule.reps = 3;
                    c.isDue = false;
                } else {
                    c.questionText = QStringLiteral("Edited question?");
                    c.answerMarkdown = QStringLiteral("Edited *answer*");
                }
            }
        }
        rig.setCards(next);
        QCOMPARE(rig.preview->deck(), before);
        QCOMPARE(*rig.preview->deckKey(), keyBefore);
        QCOMPARE(rig.preview->state(), PreviewState::answer);
        // What is shown follows the card's new content.
        QCOMPARE(rig.preview->questionText(), rig.preview->currentCard()->questionText);
        QCOMPARE(rig.preview->answerView()->markdown(), rig.preview->currentCard()->answerMarkdown);
        // The comparisons above would also hold if the widget and its current card were both
        // outdated, so the new wording is checked by itself.
        if (change == QLatin1String("texts"))
            QCOMPARE(rig.preview->questionText(), QStringLiteral("Edited question?"));
    }

    // Walking the preview is practice only: it must not fetch, queue a review event, start a
    // session or alter the model's review.
    void walkingTheDeckChangesNoReview()
    {
        PreviewRig rig(previewCards(3));
        const EffectiveWorkspaceReview effective = rig.model->effective();
        const WorkspaceReviewModel::Phase phase = rig.model->phase();
        const int fetches = rig.repository->state->fetches;
        // Ten steps over three cards finish three passes and begin a fourth, so starting a new
        // pass is covered as well.
        for (int i = 0; i < 10; ++i) {
            rig.reveal();
            rig.remember();
        }
        QCOMPARE(rig.model->effective(), effective);
        QVERIFY(rig.model->phase() == phase);
        QCOMPARE(rig.repository->state->fetches, fetches);
        QVERIFY(rig.queue->pendingEvents(id(0x1, 1)).isEmpty());
        QVERIFY(!rig.model->session());
    }

    void sectionLine_data()
    {
        QTest::addColumn<std::optional<QString>>("section");
        QTest::addColumn<QString>("line");
        // A missing section and an empty one both leave the line blank, without the prefix.
        QTest::newRow("absent") << std::optional<QString>() << "";
        QTest::newRow("empty") << std::optional(QString()) << "";
        QTest::newRow("present") << std::optional(QStringLiteral("Glycolysis")) << "FROM YOUR NOTES · Glycolysis";
        QTest::newRow("markup kept as text") << std::optional(QStringLiteral("<i>Stages</i>")) << "FROM YOUR NOTES · <i>Stages</i>";
    }
    void sectionLine()
    {
        QFETCH(std::optional<QString>, section);
        QFETCH(QString, line);
        PreviewRig rig({card(1, {}, QStringLiteral("Answer"), section)});
        rig.reveal();
        QCOMPARE(rig.preview->sectionLineText(), line);
    }

    void longAnswerScrollsInsideItsBox()
    {
        QStringList paragraphs;
        for (int i = 0; i < 40; ++i)
            paragraphs << QStringLiteral("Paragraph %1 of a long answer that wraps over more than one line.").arg(i);
        PreviewRig rig({card(1, {}, paragraphs.join(QStringLiteral("\n\n")))});
        rig.reveal();
        // Retried because the height settles only once the event loop has done the layout. The box
        // must stop exactly at its limit, and the rest is reached by scrolling.
        QTRY_COMPARE(rig.preview->answerScrollArea()->height(), WorkspaceReviewPreview::kAnswerMaximumHeight);
        QVERIFY(rig.preview->answerScrollArea()->verticalScrollBar()->maximum() > 0);
    }

    // The limit applies to the lines drawn, not to the text kept: the full question is still
    // returned. The one-word question shows that the count follows the content instead of being
    // fixed at four.
    void longQuestionStopsAtFourLines()
    {
        const QString question = QStringList(30, QStringLiteral("Why does the membrane let water through?")).join(u' ');
        PreviewRig rig({card(1, question)});
        QCOMPARE(rig.preview->questionText(), question);
        QCOMPARE(rig.preview->questionLineCount(), 4);
        PreviewRig shortRig({card(1, QStringLiteral("Why?"))});
        QCOMPARE(shortRig.preview->questionLineCount(), 1);
    }

    void shortAnswerTakesItsOwnHeight()
    {
        PreviewRig rig({card(1, {}, QStringLiteral("Short."))});
        rig.reveal();
        // Waits for a real height first, because a box not yet laid out would pass the upper check
        // with zero.
        QTRY_VERIFY(rig.preview->answerScrollArea()->height() > 0);
        QVERIFY(rig.preview->answerScrollArea()->height() < WorkspaceReviewPreview::kAnswerMaximumHeight);
    }
};

TOVAN_TEST(WorkspaceReviewPreviewTest)
#include "tst_WorkspaceReviewPreview.moc"
