#include "home/view/HomeDashboardView.h"
#include "FocusIndicatorContrast.h"
#include "JourneyPictures.h"
#include "JourneyRig.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/NotebookCanvasView.h"
#include "canvas/view/card/CanvasNodeCard.h"
#include "canvas/view/composer/NotebookCanvasComposer.h"
#include "canvas/view/layer/CanvasExpandedCardOverlay.h"
#include "canvas/view/layer/CanvasBranchJunctionItem.h"
#include "canvas/view/layer/NotebookCanvasCards.h"
#include "canvas/view/layer/NotebookCanvasLayer.h"
#include "canvas/view/panels/CanvasSourceCompanion.h"
#include "canvas/view/question/CanvasCitationChip.h"
#include "canvas/view/question/QuestionAnswerContent.h"
#include "canvas/view/question/QuestionExpandedContent.h"
#include "sources/model/SourceReaderSessionCache.h"
#include "sources/view/PDFSourceReader.h"
#include "sources/view/SourceTextReader.h"
#include "sources/view/TovanPDFView.h"
#include "ui-kit/BackgroundActivityCard.h"
#include "ui-kit/BackgroundActivityManager.h"
#include "ui-kit/BackgroundActivityPanel.h"
#include "ui-kit/CanvasCardFocusRing.h"
#include "ui-kit/CanvasCardKeyboard.h"
#include "ui-kit/NotesMarkdownView.h"

#include <QAccessible>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextBlock>

using namespace tovan;
using namespace tovan::journey;
using tovan::test::awaitTask;

namespace journeycanvas {

const QString kArea = QStringLiteral("canvas");

QUuid journeySeededQuestion(const QString& text) { return seeded(QStringLiteral("question:Energy in the Cell:") + text); }

// A route link to the seeded notebook, as the desktop hands one over; the canvas once it has loaded.
NotebookCanvasView* journeyOpenNotebook(Journey& j)
{
    j.openLink(notebookLink());
    return j.waitForScreen<NotebookCanvasView>(
        [](NotebookCanvasView* canvas) { return canvas->content() == NotebookCanvasView::Content::loaded; });
}

// A fresh run signed in with the route link's notebook open; null when a step failed.
NotebookCanvasView* journeyAtTheCanvas(Journey& j, const QString& name)
{
    return journeySignedIn(j, name) ? journeyOpenNotebook(j) : nullptr;
}

// What one answer stream did to the model, in arrival order.
struct JourneyStreamRecord {
    QStringList texts;             // the streamed text after each delta
    int streamingWhileGrowing = 0; // deltas that arrived while the question showed as streaming
    QStringList shown;             // what the opened card showed as the answer after each delta
    QMetaObject::Connection connection;
    ~JourneyStreamRecord() { QObject::disconnect(connection); }
};

// The opened card's content while it shows `id`.
QuestionExpandedContent* journeyOpenedCard(NotebookCanvasView* canvas, const QUuid& id)
{
    QuestionExpandedContent* content = canvas->canvasLayer()->expandedOverlay().content();
    return content && content->isVisible() && content->values().question.id == id ? content : nullptr;
}

// The answer text the opened card of `id` shows, its text views joined; empty when it shows none.
QString journeyShownAnswer(NotebookCanvasView* canvas, const QUuid& id)
{
    QuestionExpandedContent* content = journeyOpenedCard(canvas, id);
    if (!content)
        return {};
    QStringList texts;
    for (NotesMarkdownView* view : content->answerContent()->textViews())
        if (view->isVisibleTo(content))
            texts.append(view->markdown());
    return texts.join(QStringLiteral("\n\n"));
}

// Records every answer stream of the canvas into `record` from now on.
void journeyRecordStream(NotebookCanvasView* canvas, JourneyStreamRecord& record)
{
    NotebookCanvasModel& model = canvas->model();
    QObject::disconnect(record.connection);
    record.connection = QObject::connect(&model, &NotebookCanvasModel::streamingTextEntryChanged, canvas, [canvas, &model, &record](const QUuid& id) {
        const QString streamed = model.streamingText().value(id);
        if (!model.streamingText().contains(id) || streamed.isEmpty() || (!record.texts.isEmpty() && record.texts.last() == streamed))
            return;
        record.texts.append(streamed);
        if (const auto q = model.question(id); q && q->answerStatus == CanvasAnswerStatus::streaming)
            ++record.streamingWhileGrowing;
        record.shown.append(journeyShownAnswer(canvas, id));
    });
}

// Types the question into the composer and presses its send button, as the learner does; returns
// the id the answer streams under (the card the model opened for it) and records its stream.
QUuid journeyAsk(NotebookCanvasView* canvas, const QString& text, JourneyStreamRecord& record)
{
    NotebookCanvasModel& model = canvas->model();
    journeyRecordStream(canvas, record);
    NotebookCanvasComposerCard* composer = canvas->composer()->card();
    composer->textField()->setFocus();
    QTest::keyClicks(composer->textField(), text);
    if (!composer->sendButton()->isEnabled())
        return {};
    QTest::mouseClick(composer->sendButton(), Qt::LeftButton);
    return model.selectedQuestionID().value_or(QUuid());
}

// The question's answer as the stream completed it: ready, the last streamed text, cited, with no
// error left, and its card showing the same.
void journeyVerifyAnswered(NotebookCanvasView* canvas, const QUuid& id, const JourneyStreamRecord& record)
{
    NotebookCanvasModel& model = canvas->model();
    const std::optional<CanvasQuestion> answered = model.question(id);
    QVERIFY(answered);
    QCOMPARE(answered->answerStatus, CanvasAnswerStatus::ready);
    QVERIFY(answered->answerText && !answered->answerText->isEmpty());
    QVERIFY(!record.texts.isEmpty());
    QCOMPARE(record.texts.last(), *answered->answerText);
    QVERIFY(!model.streamingText().contains(id));
    QVERIFY(!model.questionErrors().contains(id));
    const QList<CanvasCitation> citations = model.citationsByQuestion().value(id);
    QVERIFY(!citations.isEmpty());
    CanvasNodeCard* card = canvas->canvasLayer()->cardItem(id);
    QVERIFY(card);
    QCOMPARE(card->content().question.answerStatus, CanvasAnswerStatus::ready);
    QCOMPARE(card->content().question.answerText, answered->answerText);
    QCOMPARE(card->content().citations, citations);
}

// Clicks the opened card's Try again, as the learner does: a whole new answer streams into it.
void journeyTryAgainAnswers(NotebookCanvasView* canvas, QuestionAnswerContent* answer, const QUuid& id)
{
    NotebookCanvasModel& model = canvas->model();
    JourneyStreamRecord again;
    journeyRecordStream(canvas, again);
    QTest::mouseClick(answer->tryAgainButton(), Qt::LeftButton);
    QTRY_VERIFY(model.answerRequests().contains(id) || !again.texts.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!model.answerRequests().contains(id), journeyPatience);
    journeyVerifyAnswered(canvas, id, again);
}

class JourneyCanvasTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { TovanMotionPreference::shared().setOverride(true); }
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    void signInToARouteLinkAndSignOut()
    {
        Journey j{kArea};
        QVERIFY(j.start(QStringLiteral("main-road")));
        signIn(j, true);
        if (QTest::currentTestFailed())
            return;
        const QList<Workspace>* list = j.environment->workspaceList()->workspaces();
        QVERIFY(list);
        // The core workspace and the home seed's five older ones, the most recent first.
        QCOMPARE(list->size(), 6);
        QCOMPARE(list->first().name, QStringLiteral("Cell Biology"));
        QCOMPARE(j.account(), std::optional<QUuid>(seeded(QStringLiteral("user:learner@tovan.test"))));
        j.shot(QStringLiteral("workspaces"));

        // A route link to the first notebook opens its canvas with the seeded questions' cards.
        NotebookCanvasView* canvas = journeyOpenNotebook(j);
        QVERIFY(canvas);
        WorkspaceListNavigator* navigator = j.workspaces()->navigator();
        QVERIFY(navigator->current().destination && navigator->current().destination->is<HomeDestination::NotebookCanvas>());
        QCOMPARE(navigator->current().destination->as<HomeDestination::NotebookCanvas>()->notebookID, seeded(kJourneyNotebook));
        NotebookCanvasModel& model = canvas->model();
        const QStringList seededTexts{QStringLiteral("What does the mitochondrion do?"),
                                      QStringLiteral("How does the cell make ATP from glucose?")};
        for (const QString& text : seededTexts) {
            CanvasNodeCard* card = canvas->canvasLayer()->cardItem(journeySeededQuestion(text));
            QVERIFY2(card, qPrintable(text));
            QVERIFY(card->isVisible());
            QCOMPARE(card->content().question.questionText, text);
            QCOMPARE(card->content().question.answerStatus, CanvasAnswerStatus::ready);
        }
        // The first view centres the first root in the canvas, not in a size the view had before
        // its layout gave it one.
        NotebookCanvasLayer* layer = canvas->canvasLayer();
        const QRect onScreen =
            layer->mapFromScene(layer->cardItem(journeySeededQuestion(seededTexts.first()))->sceneBoundingRect()).boundingRect();
        QVERIFY2(layer->viewport()->rect().contains(onScreen),
                 qPrintable(QStringLiteral("card at %1,%2 %3x%4 in a canvas of %5x%6")
                                .arg(onScreen.x()).arg(onScreen.y()).arg(onScreen.width()).arg(onScreen.height())
                                .arg(layer->viewport()->width()).arg(layer->viewport()->height())));
        j.shot(QStringLiteral("canvas"));

        // A question typed in the composer and sent: its card opens and the answer streams into it
        // piece by piece, paced by the stand-in, until the completed answer with its citations.
        JourneyStreamRecord stream;
        const QString asked = QStringLiteral("Why does the cell need oxygen to make ATP?");
        const QUuid id = journeyAsk(canvas, asked, stream);
        QVERIFY(!id.isNull());
        CanvasNodeCard* card = canvas->canvasLayer()->cardItem(id);
        QVERIFY(card);
        QCOMPARE(card->content().question.questionText, asked);
        QCOMPARE(model.expandedQuestionID(), std::optional<QUuid>(id));
        QTRY_VERIFY_WITH_TIMEOUT(stream.texts.size() >= 2, journeyPatience);
        j.shot(QStringLiteral("answer-streaming"));
        QTRY_VERIFY_WITH_TIMEOUT(!model.submitting(), journeyPatience);
        // The card shows the finished answer with its citations, quoted from the seeded sources.
        journeyVerifyAnswered(canvas, id, stream);
        if (QTest::currentTestFailed())
            return;
        const std::optional<CanvasQuestion> answered = model.question(id);
        // Every delta grew the text the card was showing as streaming, and the pieces add up to the answer.
        QVERIFY2(stream.texts.size() >= 3, qPrintable(stream.texts.join(QLatin1Char('|'))));
        QCOMPARE(stream.streamingWhileGrowing, stream.texts.size());
        for (qsizetype i = 1; i < stream.texts.size(); ++i)
            QVERIFY(stream.texts[i].startsWith(stream.texts[i - 1]) && stream.texts[i].size() > stream.texts[i - 1].size());
        for (const CanvasCitation& citation : model.citationsByQuestion().value(id)) {
            QCOMPARE(citation.questionId, id);
            QVERIFY(!citation.quoteText.isEmpty());
            QVERIFY2(answered->answerText->contains(citation.quoteText), qPrintable(citation.quoteText));
        }
        // The opened card showed each piece as it came and shows the answer with its citation chips.
        // (Sampled as each piece arrived, so a sample may still show the piece before.)
        QStringList partials;
        for (const QString& shown : stream.shown) {
            if (shown.isEmpty())
                continue;
            bool streamed = false;
            for (const QString& text : stream.texts)
                streamed = streamed || text.trimmed() == shown;
            QVERIFY2(streamed, qPrintable(shown));
            if (shown != answered->answerText->trimmed() && !partials.contains(shown))
                partials.append(shown);
        }
        QVERIFY2(partials.size() >= 2, qPrintable(stream.shown.join(QLatin1Char('|'))));
        // (The tree over the card waits while the canvas glides.)
        QTRY_COMPARE(journeyShownAnswer(canvas, id), answered->answerText->trimmed());
        QuestionExpandedContent* opened = journeyOpenedCard(canvas, id);
        QVERIFY(opened);
        QTRY_VERIFY(!opened->answerContent()->chips().isEmpty());
        j.shot(QStringLiteral("answer-complete"));

        // A chip of the PDF opens the source companion beside the canvas at the cited passage.
        const QUuid primer = seeded(QStringLiteral("source:primer"));
        CanvasCitationChip* chip = nullptr;
        for (CanvasCitationChip* candidate : opened->answerContent()->chips())
            if (!chip && candidate->citation().sourceId == primer && candidate->citation().pageNumber)
                chip = candidate;
        QVERIFY2(chip, "no chip cites the PDF");
        const CanvasCitation cited = chip->citation();
        QVERIFY(chip->isVisible());
        QTest::mouseClick(chip, Qt::LeftButton);
        QTRY_COMPARE(model.selectedCitation(), std::optional<CanvasCitation>(cited));
        QTRY_VERIFY_WITH_TIMEOUT(canvas->shownSourceCompanion() && canvas->shownSourceCompanion()->isVisible(), journeyPatience);
        CanvasSourceCompanion* companion = canvas->shownSourceCompanion();
        QCOMPARE(companion->inputs().sourceID, primer);
        QTRY_VERIFY_WITH_TIMEOUT(companion->findChild<PDFSourceReader*>() != nullptr, journeyPatience);
        TovanPDFView* pdf = companion->findChild<PDFSourceReader*>()->pdfView();
        QTRY_VERIFY_WITH_TIMEOUT(pdf->pageCount() > 1, journeyPatience);
        const int page = int(*cited.pageNumber) - 1;
        QTRY_COMPARE_WITH_TIMEOUT(pdf->currentPage(), page, journeyPatience);
        QVERIFY(cited.locator && cited.locator->startOffset && cited.locator->endOffset);
        const int start = int(*cited.locator->startOffset);
        const PDFTextSelection passage = QCoro::waitFor(pdf->selectionForRange(page, start, int(*cited.locator->endOffset) - start));
        QCOMPARE(passage.text().simplified(), cited.quoteText.simplified());
        QTRY_VERIFY(!pdf->overlays(page).isEmpty());
        j.shot(QStringLiteral("source-companion"));

        // What the account leaves on this computer: its cached dashboard, the PDF's reading state, a
        // reader preview, the session.
        awaitTask(navigator->refreshDirectory(std::nullopt));
        const QUuid account = *j.account();
        QVERIFY(!j.accountKeys(account).isEmpty());
        QVERIFY(SourceReaderSessionCache::shared().contains(primer));
        SourceReaderSessionCache::shared().setAccount(account);
        const QString preview = SourceReaderSessionCache::shared().previewDirectory();
        QVERIFY(QDir().mkpath(preview));
        // The session reaches the keyring in the background after sign-in; a loaded machine may take a while.
        QTRY_VERIFY_WITH_TIMEOUT(
            awaitTask(KeychainSessionStore(j.keyringService, QStringLiteral("supabase-session:127.0.0.1")).load()).has_value()
                || j.store->usesMemoryFallback(),
            journeyPatience);

        j.root().signOut();
        QTRY_VERIFY_WITH_TIMEOUT(j.authentication() != nullptr, journeyPatience);
        QTRY_VERIFY(j.accountKeys(account).isEmpty());
        QTRY_VERIFY(!QDir(preview).exists());
        QCOMPARE(SourceReaderSessionCache::shared().count(), 0);
        KeychainSessionStore keyring(j.keyringService, QStringLiteral("supabase-session:127.0.0.1"));
        QTRY_COMPARE(awaitTask(keyring.load()), std::optional<QByteArray>());
        if (keyring.usesMemoryFallback())
            qWarning("No secret service on this bus: the keyring entry was checked in memory only");
        j.shot(QStringLiteral("signed-out"));
    }

    void aStreamCutMidAnswerShowsTheFailureAndReanswers()
    {
        Journey j{kArea};
        NotebookCanvasView* canvas = journeyAtTheCanvas(j, QStringLiteral("cut-stream"));
        QVERIFY(canvas);
        NotebookCanvasModel& model = canvas->model();

        // The connection drops after the created event and three pieces of the answer.
        j.server.faults().cutStreamAfterEvents = 4;
        JourneyStreamRecord cut;
        const QString asked = QStringLiteral("Why does the cell need oxygen to make ATP?");
        const QUuid id = journeyAsk(canvas, asked, cut);
        QVERIFY(!id.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(!model.submitting(), journeyPatience);
        QCOMPARE(cut.texts.size(), 3);

        // The question stays on the canvas with the failure on its card, not as an answer: no answer
        // text, no citations, the streamed pieces dropped, and the composer not handed the draft back.
        const std::optional<CanvasQuestion> failed = model.question(id);
        QVERIFY(failed);
        QCOMPARE(failed->questionText, asked);
        QCOMPARE(failed->answerStatus, CanvasAnswerStatus::error);
        QVERIFY(!failed->answerText);
        QCOMPARE(model.questionErrors().value(id), QStringLiteral("The network connection was lost."));
        QVERIFY(!model.streamingText().contains(id));
        QVERIFY(model.citationsByQuestion().value(id).isEmpty());
        QVERIFY(!model.retryRequest());
        QCOMPARE(canvas->composer()->card()->textField()->toPlainText(), QString());
        CanvasNodeCard* card = canvas->canvasLayer()->cardItem(id);
        QVERIFY(card);
        QCOMPARE(card->content().question.answerStatus, CanvasAnswerStatus::error);
        QVERIFY(!card->content().question.answerText);
        QVERIFY(card->content().citations.isEmpty());
        // The opened card shows the failure with its text and a way to try again, and no answer.
        QTRY_VERIFY(journeyOpenedCard(canvas, id));
        QuestionExpandedContent* opened = journeyOpenedCard(canvas, id);
        QuestionAnswerContent* answer = opened->answerContent();
        QTRY_VERIFY(answer->failureCard() && answer->failureCard()->isVisibleTo(opened));
        QVERIFY2(answer->shownMessages().contains(model.questionErrors().value(id)), qPrintable(answer->shownMessages().join(QLatin1Char('|'))));
        QCOMPARE(journeyShownAnswer(canvas, id), QString());
        QVERIFY(answer->chips().isEmpty());
        QVERIFY(answer->tryAgainButton() && answer->tryAgainButton()->isVisibleTo(opened));
        j.shot(QStringLiteral("answer-cut"));

        // Answering again streams a whole new answer into the same card.
        journeyTryAgainAnswers(canvas, answer, id);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(canvas->canvasLayer()->cardItem(id), card);
        j.shot(QStringLiteral("answer-again"));
    }

    // An answer that runs past what Tovan reads of one (here a line without end) is cut: what came
    // before stays on the opened card, with a line saying that the answer was cut, its reason and
    // Try again, which streams the whole answer into the same card.
    void anAnswerCutAtTheLimitKeepsWhatArrived()
    {
        Journey j{kArea};
        NotebookCanvasView* canvas = journeyAtTheCanvas(j, QStringLiteral("answer-cut-at-the-limit"));
        QVERIFY(canvas);
        NotebookCanvasModel& model = canvas->model();
        j.server.faults().endlessLineAfterEvents = 4; // the created event and three pieces
        JourneyStreamRecord cut;
        const QUuid id = journeyAsk(canvas, QStringLiteral("Why does the cell need oxygen to make ATP?"), cut);
        QVERIFY(!id.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(!model.submitting(), journeyPatience);
        QCOMPARE(cut.texts.size(), 3);
        QCOMPARE(model.questionErrors().value(id), QStringLiteral("The server’s answer was larger than Tovan accepts."));
        QCOMPARE(model.question(id)->answerStatus, CanvasAnswerStatus::error);
        QCOMPARE(model.streamingText().value(id), cut.texts.last());

        QTRY_VERIFY(journeyOpenedCard(canvas, id));
        QuestionExpandedContent* opened = journeyOpenedCard(canvas, id);
        QuestionAnswerContent* answer = opened->answerContent();
        QTRY_COMPARE(journeyShownAnswer(canvas, id), cut.texts.last().trimmed());
        QVERIFY(!answer->failureCard());
        QCOMPARE(answer->shownStatusLine(), questionAnswer::StatusLine::cut);
        const QStringList messages = answer->shownMessages();
        QVERIFY2(messages.contains(QuestionAnswerContent::cutAnswerText()), qPrintable(messages.join(QLatin1Char('|'))));
        QVERIFY2(messages.contains(model.questionErrors().value(id)), qPrintable(messages.join(QLatin1Char('|'))));
        QVERIFY(answer->tryAgainButton() && answer->tryAgainButton()->isVisibleTo(opened));
        QVERIFY(j.routeSettled()); // the pictures show the cut answer, not the notebook still loading
        j.shotsInEveryWindow(QStringLiteral("answer-cut-at-the-limit"), [&] {
            QuestionExpandedContent* shown = journeyOpenedCard(canvas, id);
            QVERIFY(shown);
            QCOMPARE(journeyShownAnswer(canvas, id), cut.texts.last().trimmed());
            QCOMPARE(shown->answerContent()->shownStatusLine(), questionAnswer::StatusLine::cut);
        });
        j.app->window()->resize(980, 680);
        QTRY_VERIFY(journeyOpenedCard(canvas, id));
        answer = journeyOpenedCard(canvas, id)->answerContent();
        journeyTryAgainAnswers(canvas, answer, id);
    }

    // The connection drops mid-answer; Try again while the service is silent leaves its check
    // waiting. Once the service answers again, Try again (by mouse, Space or Return) asks again at
    // once and the answer comes, in the same run.
    void tryAgainAfterTheServiceCameBackAsksAgain_data()
    {
        QTest::addColumn<QString>("press");
        QTest::newRow("click") << "click";
        QTest::newRow("space") << "space";
        QTest::newRow("return") << "return";
    }
    void tryAgainAfterTheServiceCameBackAsksAgain()
    {
        QFETCH(QString, press);
        Journey j{kArea};
        NotebookCanvasView* canvas = journeyAtTheCanvas(j, QStringLiteral("try-again-") + press);
        QVERIFY(canvas);
        NotebookCanvasModel& model = canvas->model();
        j.server.faults().cutStreamAfterEvents = 4;
        JourneyStreamRecord cut;
        const QUuid id = journeyAsk(canvas, QStringLiteral("Why does the cell need oxygen to make ATP?"), cut);
        QVERIFY(!id.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(!model.submitting(), journeyPatience);
        QCOMPARE(model.questionErrors().value(id), QStringLiteral("The network connection was lost."));
        QTRY_VERIFY(journeyOpenedCard(canvas, id));
        QuestionAnswerContent* answer = journeyOpenedCard(canvas, id)->answerContent();
        QTRY_VERIFY(answer->tryAgainButton() && answer->tryAgainButton()->isVisible());

        // The service is silent: the check of the backend's snapshot is never answered.
        QVERIFY(j.server.failNext(QStringLiteral("GET /v1/canvases/{id}/snapshot"), {.delayMs = 600000}));
        QTest::mouseClick(answer->tryAgainButton(), Qt::LeftButton);
        QTRY_VERIFY(model.answerRequests().contains(id));
        QTest::qWait(200);
        QCOMPARE(model.question(id)->answerStatus, CanvasAnswerStatus::error);

        // It answers again.
        JourneyStreamRecord again;
        journeyRecordStream(canvas, again);
        answer = journeyOpenedCard(canvas, id)->answerContent();
        QWidget* tryAgain = answer->tryAgainButton();
        QVERIFY(tryAgain && tryAgain->isVisible());
        if (press == QLatin1String("click")) {
            QTest::mouseClick(tryAgain, Qt::LeftButton);
        } else {
            tryAgain->setFocus(Qt::TabFocusReason);
            QVERIFY(tryAgain->hasFocus());
            QTest::keyClick(tryAgain, press == QLatin1String("space") ? Qt::Key_Space : Qt::Key_Return);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!model.answerRequests().contains(id), journeyPatience);
        journeyVerifyAnswered(canvas, id, again);
        j.shot(QStringLiteral("answered-again"));
    }

    // The backend takes the question and then says nothing: after the patience (made short here)
    // the opened card says that Tovan is still waiting, with Try again, beside "Answering…"; Try
    // again asks once more with the same request and key, and the answer comes into the same card.
    void aSilentServiceMidAnswerSaysTovanIsStillWaiting()
    {
        using namespace std::chrono_literals;
        Journey j{kArea};
        NotebookCanvasView* canvas = journeyAtTheCanvas(j, QStringLiteral("still-waiting"));
        QVERIFY(canvas);
        NotebookCanvasModel& model = canvas->model();
        model.setAnswerPatience(300ms);
        QVERIFY(j.server.failNext(QStringLiteral("POST /v1/questions"), {.delayMs = 600000}));
        JourneyStreamRecord silent;
        const QUuid id = journeyAsk(canvas, QStringLiteral("Why does the cell need oxygen to make ATP?"), silent);
        QVERIFY(!id.isNull());
        QTRY_VERIFY(journeyOpenedCard(canvas, id));
        QTRY_VERIFY_WITH_TIMEOUT(model.isAnswerSilent(id), journeyPatience);
        QuestionExpandedContent* opened = journeyOpenedCard(canvas, id);
        QTRY_VERIFY(opened->stillWaitingNote()->isVisibleTo(opened));
        QCOMPARE(model.question(id)->answerStatus, CanvasAnswerStatus::streaming);
        QVERIFY(model.submitting());
        j.shotsInEveryWindow(QStringLiteral("still-waiting"));

        JourneyStreamRecord again;
        journeyRecordStream(canvas, again);
        // The window's last resize places the opened card again.
        QTRY_VERIFY((opened = journeyOpenedCard(canvas, id)) && opened->stillWaitingTryAgain()->isVisible());
        QAbstractButton* tryAgain = opened->stillWaitingTryAgain();
        tryAgain->setFocus(Qt::TabFocusReason);
        QTest::keyClick(tryAgain, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!model.isAnswerSilent(id), journeyPatience);
        QTRY_VERIFY_WITH_TIMEOUT(!model.submitting(), journeyPatience);
        journeyVerifyAnswered(canvas, id, again);
        QTRY_VERIFY(journeyOpenedCard(canvas, id) && journeyOpenedCard(canvas, id)->stillWaitingNote()->isHidden());
        j.shot(QStringLiteral("answered"));
    }

    void aStreamCutBeforeTheBackendConfirmedGivesTheDraftBack()
    {
        Journey j{kArea};
        NotebookCanvasView* canvas = journeyAtTheCanvas(j, QStringLiteral("cut-before-confirmation"));
        QVERIFY(canvas);
        NotebookCanvasModel& model = canvas->model();
        const qsizetype before = model.questions().size();

        // The connection drops before the created event.
        j.server.faults().cutStreamAfterEvents = 0;
        JourneyStreamRecord cut;
        const QString asked = QStringLiteral("What do ribosomes build?");
        const QUuid key = journeyAsk(canvas, asked, cut);
        QVERIFY(!key.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(!model.submitting(), journeyPatience);
        QVERIFY(cut.texts.isEmpty());

        // No card is left for it and none is opened; the draft is back in the composer, kept for
        // sending again.
        QCOMPARE(model.questions().size(), before);
        QVERIFY(!model.question(key));
        QVERIFY(!canvas->canvasLayer()->cardItem(key) || !canvas->canvasLayer()->cardItem(key)->isVisible());
        QCOMPARE(model.expandedQuestionID(), std::nullopt);
        QVERIFY(!canvas->canvasLayer()->expandedOverlay().content() || !canvas->canvasLayer()->expandedOverlay().content()->isVisible());
        NotebookCanvasComposerCard* composer = canvas->composer()->card();
        QVERIFY(composer->textField()->isVisible());
        QCOMPARE(composer->textField()->toPlainText(), asked);
        QCOMPARE(model.composerText(), asked);
        QVERIFY(model.retryRequest() && model.retryRequest()->questionText == asked);
        // The learner is told on the one failure card in the window's bottom-trailing corner:
        // "Couldn’t complete that action" over the transport's own text, with no button (the
        // question had no parent). The model's message line is handed over to it, and the card is
        // the only place the failure shows.
        auto* panel = j.find<BackgroundActivityPanel>();
        QVERIFY(panel);
        QTRY_VERIFY(panel->card(QStringLiteral("canvas-mutation-error")) && !panel->isAnimating());
        BackgroundActivityCard* failure = panel->card(QStringLiteral("canvas-mutation-error"));
        QCOMPARE(panel->cards(), QList<BackgroundActivityCard*>{failure});
        QVERIFY(failure->isVisible());
        QCOMPARE(failure->activity().state, BackgroundActivityState::failure);
        QCOMPARE(failure->titleLines(), QStringList{QStringLiteral("Couldn’t complete that action")});
        QCOMPARE(failure->messageLines(), QStringList{QStringLiteral("The network connection was lost.")});
        QVERIFY(!failure->actionButton() || !failure->actionButton()->isVisible());
        QCOMPARE(model.mutationError(), std::nullopt);
        QWidget* host = panel->parentWidget();
        QVERIFY(host && host->window() == j.app->window());
        const QRect placed(failure->mapTo(host, QPoint()), failure->size());
        QVERIFY2(qAbs(host->width() - BackgroundActivityPanel::margin - (placed.x() + placed.width())) <= 1
                     && qAbs(host->height() - BackgroundActivityPanel::margin - (placed.y() + placed.height())) <= 1,
                 qPrintable(QStringLiteral("card at %1,%2 %3x%4 in %5x%6").arg(placed.x()).arg(placed.y()).arg(placed.width())
                                .arg(placed.height()).arg(host->width()).arg(host->height())));
        // The draft the learner typed stays in sight beside the card (the card may lie over the
        // composer's far end in a narrow window).
        QPlainTextEdit* field = composer->textField();
        QTextCursor end = field->textCursor();
        end.movePosition(QTextCursor::End);
        field->setTextCursor(end);
        const QRect line = field->cursorRect();
        const QRect typed(field->viewport()->mapTo(host, QPoint(0, line.top())), QSize(line.right() + 1, line.height()));
        QVERIFY2(!typed.intersects(placed), qPrintable(QStringLiteral("typed text at %1,%2 %3x%4").arg(typed.x()).arg(typed.y()).arg(typed.width()).arg(typed.height())));
        j.shot(QStringLiteral("draft-back"));

        // Sending it again unchanged reuses the key: the backend answers the question it already holds.
        JourneyStreamRecord again;
        journeyRecordStream(canvas, again);
        QVERIFY(composer->sendButton()->isEnabled());
        QTest::mouseClick(composer->sendButton(), Qt::LeftButton);
        QCOMPARE(model.selectedQuestionID(), std::optional<QUuid>(key));
        QTRY_VERIFY_WITH_TIMEOUT(!model.submitting(), journeyPatience);
        journeyVerifyAnswered(canvas, key, again);
        QVERIFY(!model.retryRequest());
        QCOMPARE(j.server.store().questionsOf(seeded(kJourneyNotebook)).size(), before + 1);
        QVERIFY(canvas->canvasLayer()->cardItem(key));
        QCOMPARE(canvas->canvasLayer()->cardItem(key)->content().question.questionText, asked);
        QCOMPARE(canvas->composer()->card()->textField()->toPlainText(), QString());
        j.shot(QStringLiteral("sent-again"));
    }

    // At three steps of the road the backend refuses the access token once: each time the app
    // refreshes the session once, repeats the call and goes on as if nothing happened.
    void anExpiredTokenMidJourneyIsRefreshedOnce()
    {
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("refresh")));
        int refreshes = j.server.refreshCount();
        const auto homeSettled = [&] {
            auto* home = qobject_cast<HomeDashboardView*>(j.workspaces()->currentScreen());
            return !home || !home->model()->isLoading();
        };
        // The first home load ends before the fault is armed, or it could take the fault and be
        // cancelled by the reload below before it refreshes.
        QTRY_VERIFY(homeSettled());

        // The workspace list loaded again.
        j.server.faults().unauthorizedNext = true;
        QVERIFY(awaitTask(j.workspaces()->navigator()->refreshDirectory(std::nullopt)));
        QVERIFY(!j.server.faults().unauthorizedNext);
        QCOMPARE(j.server.refreshCount(), ++refreshes);
        QVERIFY(j.workspaces() && !j.workspaces()->navigator()->directoryLoadError());
        QCOMPARE(j.workspaces()->content(), WorkspaceListView::Content::loaded);
        j.shot(QStringLiteral("after-refresh-workspaces"));
        // The home screen built for the new revision finishes its own load before the next fault.
        QTRY_VERIFY(homeSettled());

        // A route link to the notebook.
        j.server.faults().unauthorizedNext = true;
        NotebookCanvasView* canvas = journeyOpenNotebook(j);
        QVERIFY(canvas);
        QVERIFY(!j.server.faults().unauthorizedNext);
        QCOMPARE(j.server.refreshCount(), ++refreshes);
        QVERIFY(canvas->canvasLayer()->cardItem(journeySeededQuestion(QStringLiteral("What does the mitochondrion do?"))));
        j.shot(QStringLiteral("after-refresh-canvas"));

        // A question sent: the answer streams as usual.
        j.server.faults().unauthorizedNext = true;
        JourneyStreamRecord stream;
        const QUuid id = journeyAsk(canvas, QStringLiteral("Why does the cell need oxygen to make ATP?"), stream);
        QVERIFY(!id.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(!canvas->model().submitting(), journeyPatience);
        QVERIFY(!j.server.faults().unauthorizedNext);
        QCOMPARE(j.server.refreshCount(), ++refreshes);
        journeyVerifyAnswered(canvas, id, stream);
        QVERIFY(j.authentication() == nullptr);
        j.shot(QStringLiteral("after-refresh-answer"));
    }

    void aSecondAccountSeesNoneOfTheFirstsData()
    {
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("second-account")));
        const QUuid first = *j.account();
        awaitTask(j.workspaces()->navigator()->refreshDirectory(std::nullopt));
        j.root().signOut();
        QTRY_VERIFY_WITH_TIMEOUT(j.authentication() != nullptr, journeyPatience);

        j.server.setNextAccount(QStringLiteral("second@tovan.test"), QStringLiteral("Grace Second"));
        signIn(j, false);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(*j.account() != first);
        QCOMPARE(j.environment->workspaceList()->workspaces()->size(), 0);
        QVERIFY(j.accountKeys(first).isEmpty());
        QVERIFY(j.workspaces()->navigator()->current().isHome()
                || !j.workspaces()->navigator()->current().destination->workspaceID());
        j.shot(QStringLiteral("second-account"));
    }

    // A chip citing the Markdown source, or the plain-text notes, opens the companion's text
    // reader with the cited passage marked and in view.
    void aCitationIntoTextOpensAtItsMarkedPassage_data()
    {
        QTest::addColumn<QString>("notebook");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("source");
        QTest::newRow("markdown") << QStringLiteral("notebook:Membranes")
                                  << QStringLiteral("How does active transport move ions against their gradient?")
                                  << QStringLiteral("source:membranes");
        QTest::newRow("text") << kJourneyNotebook << QStringLiteral("Why does yeast switch to fermentation?")
                              << QStringLiteral("source:lab");
    }
    void aCitationIntoTextOpensAtItsMarkedPassage()
    {
        QFETCH(QString, notebook);
        QFETCH(QString, question);
        QFETCH(QString, source);
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("text-citation-") + QTest::currentDataTag()));
        j.openLink(notebookLink(notebook));
        NotebookCanvasView* canvas = j.waitForScreen<NotebookCanvasView>(
            [](NotebookCanvasView* view) { return view->content() == NotebookCanvasView::Content::loaded; });
        QVERIFY(canvas);
        JourneyStreamRecord stream;
        const QUuid id = journeyAsk(canvas, question, stream);
        QVERIFY(!id.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(!canvas->model().submitting(), journeyPatience);
        QuestionExpandedContent* opened = nullptr;
        QTRY_VERIFY((opened = journeyOpenedCard(canvas, id)) && !opened->answerContent()->chips().isEmpty());
        // The last chip of the source: the passage furthest down.
        CanvasCitationChip* chip = nullptr;
        for (CanvasCitationChip* candidate : opened->answerContent()->chips())
            if (candidate->citation().sourceId == seeded(source))
                chip = candidate;
        QVERIFY2(chip, "no chip cites the source");
        const CanvasCitation cited = chip->citation();
        QTest::mouseClick(chip, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(canvas->shownSourceCompanion() && canvas->shownSourceCompanion()->isVisible(), journeyPatience);
        CanvasSourceCompanion* companion = canvas->shownSourceCompanion();
        QCOMPARE(companion->inputs().sourceID, seeded(source));
        SourceTextReader* reader = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((reader = companion->findChild<SourceTextReader*>()) && reader->isVisible(), journeyPatience);

        // The mark carries the citation's link; its first and last characters lie in the view.
        const QString href = QStringLiteral("tovan-mark://citation/") + cited.id.toString(QUuid::WithoutBraces);
        const auto marked = [reader, &href]() -> std::pair<int, int> {
            int start = -1;
            int end = -1;
            for (QTextBlock b = reader->textView()->document()->begin(); b.isValid(); b = b.next())
                for (auto it = b.begin(); !it.atEnd(); ++it)
                    if (it.fragment().charFormat().anchorHref() == href) {
                        if (start < 0)
                            start = it.fragment().position();
                        end = it.fragment().position() + it.fragment().length();
                    }
            return {start, end};
        };
        QTRY_VERIFY2_WITH_TIMEOUT(marked().first >= 0, "the cited passage is not marked", journeyPatience);
        const auto [start, end] = marked();
        QTextCursor c(reader->textView()->document());
        c.setPosition(start);
        c.setPosition(end, QTextCursor::KeepAnchor);
        // The whole quote, its closing full stop aside (no word character).
        QVERIFY2(c.selectedText().size() >= cited.quoteText.size() - 1 && cited.quoteText.startsWith(c.selectedText()),
                 qPrintable(c.selectedText()));
        const auto inView = [reader, start = start, end = end] {
            QTextCursor at(reader->textView()->document());
            at.setPosition(start);
            const QRect top = reader->textView()->cursorRect(at);
            at.setPosition(end);
            const QRect bottom = reader->textView()->cursorRect(at);
            const QRect visible = reader->textView()->viewport()->rect();
            return visible.contains(top) && visible.contains(bottom);
        };
        QTRY_VERIFY(inView());
        j.shot(QStringLiteral("companion"));
    }

    // The root's branch junction by keyboard alone and as a screen reader meets it: Tab from the
    // root's card goes onto the junction, ringed; Space collapses the branch and focus stays there;
    // the reader's press brings the branch back. Its name and state follow each press.
    void theBranchJunctionByKeyboardAndByAScreenReader()
    {
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("junction")));
        // The default window, before the canvas places its first view in it.
        j.app->window()->resize(980, 680);
        Journey::settleLayout();
        NotebookCanvasView* canvas = journeyOpenNotebook(j);
        QVERIFY(canvas);
        const QString rootText = QStringLiteral("What does the mitochondrion do?");
        const QUuid root = journeySeededQuestion(rootText);
        const QUuid child = journeySeededQuestion(QStringLiteral("How does the cell make ATP from glucose?"));
        QVERIFY(j.routeSettled());
        j.app->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(j.app->window()));
        NotebookCanvasLayer* layer = canvas->canvasLayer();
        CanvasCardKeyboard& cards = layer->cards().keyboard();
        for (int i = 0; i < 80 && !layer->hasFocus(); ++i) {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : j.app->window(), Qt::Key_Tab);
        }
        QVERIFY(layer->hasFocus());
        // The root reads first, its follow-up to its right.
        QCOMPARE(cards.currentCard(), std::optional(root));
        QTest::keyClick(layer, Qt::Key_Tab);
        QVERIFY(layer->hasFocus());
        QAccessibleInterface* junction = QAccessible::queryAccessibleInterface(layer)->focusChild();
        QVERIFY(junction);
        QCOMPARE(junction->role(), QAccessible::Button);
        QCOMPARE(junction->parent(), cards.cardInterface(root));
        QCOMPARE(junction->text(QAccessible::Name), QStringLiteral("Collapse children of ") + rootText);
        QVERIFY(junction->state().focused && junction->state().expanded);
        const auto ringedAndSeen = [&] {
            QVERIFY(cards.showsRing());
            QCOMPARE(cards.ring()->parentItem(), layer->junctionItem(root));
            const test::FocusContrast contrast = test::focusIndicatorContrast(layer);
            QVERIFY2(contrast.standsOut(), qPrintable(contrast.describe()));
        };
        shotEverywhere(j, QStringLiteral("junction-focused"), ringedAndSeen);

        QTest::keyClick(layer, Qt::Key_Space);
        QVERIFY(layer->state().collapsedBranchIDs().contains(root));
        QVERIFY(!layer->cards().containsCard(child));
        QVERIFY(!layer->cardItem(child) || !layer->cardItem(child)->isVisible());
        QCOMPARE(QAccessible::queryAccessibleInterface(layer)->focusChild(), junction);
        QCOMPARE(junction->text(QAccessible::Name), QStringLiteral("Expand children of ") + rootText);
        QVERIFY(junction->state().focused && junction->state().collapsed);
        shotEverywhere(j, QStringLiteral("junction-collapsed"), ringedAndSeen);

        junction->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(!layer->state().collapsedBranchIDs().contains(root));
        QVERIFY(layer->cards().containsCard(child));
        QTRY_VERIFY(layer->cardItem(child) && layer->cardItem(child)->isVisible());
        QCOMPARE(junction->text(QAccessible::Name), QStringLiteral("Collapse children of ") + rootText);
        QVERIFY(junction->state().focused && junction->state().expanded);
        ringedAndSeen();
        j.shot(QStringLiteral("junction-expanded-again"));
    }
};

TOVAN_TEST(JourneyCanvasTest)

} // namespace journeycanvas

#include "tst_JourneyCanvas.moc"
