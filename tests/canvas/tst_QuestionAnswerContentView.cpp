/*
 * Tests of the widget that shows a question's answer: which content it picks (claims, answer text,
 * failure card, placeholder), which status line goes with it, and whether its buttons and links
 * reach their callbacks. Each test builds a view through ContentRig, often feeds it newer values
 * with setValues(), then reads back what is shown. Callbacks write words into the rig's log, so a
 * click is checked by comparing the whole log. Several tests compare widget pointers before and
 * after an update, because the view has to grow or change state without replacing what is being
 * read.
 */
#include "TestRegistry.h"
#include "ManualClock.h"
#include "QuestionViewFixtures.h"

#include "canvas/view/question/CanvasCitationChip.h"
#include "canvas/view/question/QuestionAnswerContent.h"
#include "canvas/view/question/QuestionReanswerButton.h"
#include "ui-kit/NotesMarkdownLazyColumn.h"
#include "ui-kit/NotesMarkdownTextView.h"
#include "ui-kit/NotesMarkdownView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

using tovan::CanvasAnswerStatus;
using tovan::QuestionAnswerLens;
using tovan::questionAnswer::ContentKind;
using tovan::questionAnswer::StatusLine;

class QuestionAnswerContentView : public QObject {
    Q_OBJECT

    struct ContentRig {
        // The clock and log are declared before the view, so they are destroyed after it; the view
        // is handed the clock, and its callback writes to the log.
        tovan::test::ManualClock clock;
        tovan::test::QuestionCallLog log;
        std::unique_ptr<tovan::QuestionAnswerContent> view;

        // The defaults describe a question with no citations, no streamed text, no error and the
        // plain answer lens, so a test names only what it varies.
        void build(const tovan::CanvasQuestion& q, const QList<tovan::CanvasCitation>& citations = {},
                   std::optional<QString> streamed = std::nullopt, std::optional<QString> error = std::nullopt,
                   QuestionAnswerLens lens = QuestionAnswerLens::answer)
        {
            view = std::make_unique<tovan::QuestionAnswerContent>(
                q, citations, streamed, error, lens, 1.0, 15, 70,
                [this](const tovan::CanvasCitation& c) { log.calls << QStringLiteral("open:") + c.claimMarkdown; },
                log.record(QStringLiteral("reanswer")), nullptr, clock);
            // The fixed size gives the view a width and height to lay out in, even in tests that
            // never show it.
            view->resize(500, 400);
        }
    };

private slots:
    // Qt Test runs this after each test function. The link opener is shared by all views, and the
    // one set in the link test refers to a local list, so it must not outlive that test.
    void cleanup() { tovan::NotesMarkdownView::setLinkOpener({}); }

    void claimsShowChipsAndNeverTheAnswerText()
    {
        using tovan::test::citationN;
        ContentRig rig;
        // Citations 1 and 3 share claim 1, so three citations give two claim texts and three
        // chips. The saved answer text must not appear among them.
        rig.build(tovan::test::questionWith(CanvasAnswerStatus::ready, QStringLiteral("Hidden answer")),
                  {citationN(1, 1), citationN(2, 2), citationN(3, 1)});
        QCOMPARE(rig.view->contentKind(), ContentKind::claims);
        const auto texts = rig.view->textViews();
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts.at(0)->markdown(), QStringLiteral("Claim 1"));
        QCOMPARE(texts.at(1)->markdown(), QStringLiteral("Claim 2"));
        const auto chips = rig.view->chips();
        QCOMPARE(chips.size(), 3);
        // Chips run in the order of citations 1, 3, 2. Had they followed the order given, this one
        // would log "open:Claim 2".
        chips.at(1)->activate(); // the second chip of claim 1 (rows are built in claim order)
        QCOMPARE(rig.log.calls, QStringList{QStringLiteral("open:Claim 1")});
    }

    void blankClaimShowsOnlyItsChips()
    {
        tovan::CanvasCitation c = tovan::test::citationN(1, 1);
        // Only whitespace: the claim gets no text view, but its chip remains and the content still
        // counts as claims.
        c.claimMarkdown = QStringLiteral("  \n");
        ContentRig rig;
        rig.build(tovan::test::questionWith(CanvasAnswerStatus::ready), {c});
        QCOMPARE(rig.view->contentKind(), ContentKind::claims);
        QVERIFY(rig.view->textViews().isEmpty());
        QCOMPARE(rig.view->chips().size(), 1);
    }

    void failureCardWordsAndRetry()
    {
        ContentRig rig;
        rig.build(tovan::test::questionWith(CanvasAnswerStatus::error), {}, std::nullopt, QStringLiteral("Provider down"));
        QVERIFY(rig.view->failureCard());
        QVERIFY(rig.view->shownMessages().contains(QStringLiteral("Provider down")));
        // click() works on a button that is not on screen as long as it is enabled, so the view
        // need not be shown here.
        qobject_cast<QAbstractButton*>(rig.view->tryAgainButton())->click();
        QCOMPARE(rig.log.calls, QStringList{QStringLiteral("reanswer")});

        // Without an error text the card falls back to its own wording. The second rig starts from
        // a fresh view, not one that has already held an error.
        ContentRig plain;
        plain.build(tovan::test::questionWith(CanvasAnswerStatus::error));
        QVERIFY(plain.view->shownMessages().contains(
            QStringLiteral("Your question and context are saved. Try again when you’re ready.")));
    }

    void errorLineUnderASavedAnswer()
    {
        ContentRig rig;
        // The status is ready and an answer is saved, so the error does not replace the content:
        // it adds a failed line, the reason and a Try again button.
        rig.build(tovan::test::questionWith(CanvasAnswerStatus::ready, QStringLiteral("Saved")), {}, std::nullopt,
                  QStringLiteral("Timed out"));
        QCOMPARE(rig.view->shownStatusLine(), StatusLine::failed);
        const QStringList messages = rig.view->shownMessages();
        QVERIFY(messages.contains(QStringLiteral("The latest answer attempt failed. The prior saved answer is still shown.")));
        QVERIFY(messages.contains(QStringLiteral("Timed out")));
        qobject_cast<QAbstractButton*>(rig.view->tryAgainButton())->click();
        QCOMPARE(rig.log.calls, QStringList{QStringLiteral("reanswer")});
    }

    // A stream cut at Tovan's limit: the text read so far stays, in the same view (a selection or
    // place in it is not lost), under a line that says it was cut, with the reason and Try again.
    void aCutAnswerKeepsItsTextUnderTheCutLine()
    {
        using tovan::test::questionWith;
        const QString streamed = QStringLiteral("Light of shorter wavelength is scattered");
        const QString tooLarge = QStringLiteral("The server’s answer was larger than Tovan accepts.");
        ContentRig rig;
        rig.build(questionWith(CanvasAnswerStatus::streaming), {}, streamed);
        QCOMPARE(rig.view->textViews().size(), 1);
        // The pointer is kept to prove later that the same widget survives the change from
        // streaming to error.
        tovan::NotesMarkdownView* reading = rig.view->textViews().first();
        // The streamed text is passed again along with the error. That is what separates a cut
        // answer from a plain failure: an error with no streamed text and nothing saved gives the
        // failure card instead.
        rig.view->setValues(questionWith(CanvasAnswerStatus::error), {}, streamed, tooLarge, QuestionAnswerLens::answer);
        // isVisible() is true only when the parents are shown too, so the view has to be shown
        // before the button is checked.
        rig.view->show();
        QCOMPARE(rig.view->contentKind(), ContentKind::answerText);
        QVERIFY(!rig.view->failureCard());
        QCOMPARE(rig.view->textViews(), QList<tovan::NotesMarkdownView*>{reading});
        QCOMPARE(reading->markdown(), streamed);
        QCOMPARE(rig.view->shownStatusLine(), StatusLine::cut);
        const QStringList messages = rig.view->shownMessages();
        QVERIFY2(messages.contains(tovan::QuestionAnswerContent::cutAnswerText()), qPrintable(messages.join(u'|')));
        QVERIFY(messages.contains(tooLarge));
        // Nothing was saved before this stream, so the sentence about a prior saved answer would
        // be untrue here.
        QVERIFY(!messages.contains(QStringLiteral("The latest answer attempt failed. The prior saved answer is still shown.")));
        auto* button = qobject_cast<QAbstractButton*>(rig.view->tryAgainButton());
        QVERIFY(button && button->isVisible());
        button->click();
        QCOMPARE(rig.log.calls, QStringList{QStringLiteral("reanswer")});
    }

    // Each step is set in order on one view; the failure card and the failed status line swap places,
    // and whichever is shown must hand out its own Try again.
    void tryAgainSurvivesTheOrderOfUpdates_data()
    {
        using tovan::test::questionWith;
        // The three lists run in parallel: entry i of each makes up one update, so they need equal
        // lengths within a row.
        QTest::addColumn<QList<tovan::CanvasQuestion>>("steps");
        QTest::addColumn<QList<std::optional<QString>>>("streamed");
        QTest::addColumn<QList<std::optional<QString>>>("errors");
        QTest::addColumn<bool>("endsOnCard");
        const std::optional<QString> none;
        const std::optional<QString> down = QStringLiteral("Provider down");
        // Streamed text under "Answering…", then the attempt fails with nothing saved.
        QTest::newRow("streamed text, then failure")
            << QList{questionWith(CanvasAnswerStatus::streaming), questionWith(CanvasAnswerStatus::error)}
            << QList{std::optional<QString>(QStringLiteral("Partial")), none} << QList{none, down} << true;
        // A saved answer with its failed line, then the saved answer goes away.
        QTest::newRow("failed line, then failure card")
            << QList{questionWith(CanvasAnswerStatus::ready, QStringLiteral("Saved")), questionWith(CanvasAnswerStatus::error)}
            << QList{none, none} << QList{down, down} << true;
        // The reverse: the card first, then a saved answer arrives with the failed line.
        QTest::newRow("failure card, then failed line")
            << QList{questionWith(CanvasAnswerStatus::error), questionWith(CanvasAnswerStatus::ready, QStringLiteral("Saved"))}
            << QList{none, none} << QList{down, down} << false;
        // The card is shown, taken away by streamed text and shown again, so the last card must
        // still offer a working button after the first one has gone.
        QTest::newRow("failure card, streamed text, failure card")
            << QList{questionWith(CanvasAnswerStatus::error), questionWith(CanvasAnswerStatus::streaming),
                     questionWith(CanvasAnswerStatus::error)}
            << QList{none, std::optional<QString>(QStringLiteral("Partial")), none} << QList{down, none, down} << true;
    }

    void tryAgainSurvivesTheOrderOfUpdates()
    {
        QFETCH(QList<tovan::CanvasQuestion>, steps);
        QFETCH(QList<std::optional<QString>>, streamed);
        QFETCH(QList<std::optional<QString>>, errors);
        QFETCH(bool, endsOnCard);
        ContentRig rig;
        // The first step goes through the constructor and the later ones through setValues(), so
        // both ways of setting values are covered.
        rig.build(steps.first(), {}, streamed.first(), errors.first());
        for (qsizetype i = 1; i < steps.size(); ++i)
            rig.view->setValues(steps.at(i), {}, streamed.at(i), errors.at(i), QuestionAnswerLens::answer);
        rig.view->show();
        QCOMPARE(rig.view->failureCard() != nullptr, endsOnCard);
        QCOMPARE(rig.view->shownStatusLine(), endsOnCard ? StatusLine::none : StatusLine::failed);
        auto* button = qobject_cast<QAbstractButton*>(rig.view->tryAgainButton());
        QVERIFY(button);
        QVERIFY(button->isVisible());
        // A visible button is not enough: it has to sit inside the card, not be left over from the
        // status line.
        if (endsOnCard)
            QVERIFY(rig.view->failureCard()->isAncestorOf(button));
        button->click();
        // Exactly one entry is expected, so a click that asked twice after repeated updates would
        // fail here.
        QCOMPARE(rig.log.calls, QStringList{QStringLiteral("reanswer")});
    }

    void staleNoticeReanswers()
    {
        ContentRig rig;
        // A stale answer is still shown, with a notice whose button asks for a new answer through
        // the same callback as Try again.
        rig.build(tovan::test::questionWith(CanvasAnswerStatus::stale, QStringLiteral("Saved")));
        QVERIFY(rig.view->showsOlderContextNotice());
        QVERIFY(rig.view->shownMessages().contains(
            QStringLiteral("This answer uses older context. Re-answer before continuing this thread.")));
        rig.view->noticeButton()->click();
        QCOMPARE(rig.log.calls, QStringList{QStringLiteral("reanswer")});
        // The same text with status ready removes the notice, so the notice depends on the status
        // and not on the wording of the answer.
        rig.view->setValues(tovan::test::questionWith(CanvasAnswerStatus::ready, QStringLiteral("Saved")), {}, {}, {},
                            QuestionAnswerLens::answer);
        QVERIFY(!rig.view->showsOlderContextNotice());
    }

    void simplifyingRowShowsWhileASimplerAnswerIsMade()
    {
        ContentRig rig;
        // A saved answer exists but the simpler lens is chosen and no simpler text is given, so a
        // progress row takes the place of the content.
        rig.build(tovan::test::questionWith(CanvasAnswerStatus::ready, QStringLiteral("Saved")), {}, std::nullopt,
                  std::nullopt, QuestionAnswerLens::simpler);
        QCOMPARE(rig.view->contentKind(), ContentKind::simplifying);
        rig.view->show();
        auto* row = rig.view->findChild<QWidget*>(QStringLiteral("simplifying"));
        QVERIFY(row);
        QVERIFY(row->isVisible());
        // A row can be visible and still be squeezed to nothing by the layout, so the height is
        // checked as well.
        QVERIFY(row->height() > 0);
        QCOMPARE(rig.view->shownStatusLine(), StatusLine::none);
    }

    void thinkingPlaceholderKeepsItsMinimumHeight()
    {
        ContentRig rig;
        // Streaming with no text yet gives the placeholder; once there is streamed text, the
        // content is that text under "Answering…".
        rig.build(tovan::test::questionWith(CanvasAnswerStatus::streaming));
        QCOMPARE(rig.view->contentKind(), ContentKind::thinking);
        QVERIFY(rig.view->thinkingPlaceholder());
        // 70 is the value build() passes to the constructor, so the two have to change together.
        QVERIFY(rig.view->thinkingPlaceholder()->minimumHeight() >= 70);
    }

    void streamingGrowsInPlace()
    {
        ContentRig rig;
        const tovan::CanvasQuestion q = tovan::test::questionWith(CanvasAnswerStatus::streaming);
        // The blank line splits this into two blocks. Only the second is still growing, so the
        // first should be left alone by the next update.
        rig.build(q, {}, QStringLiteral("First paragraph.\n\nSecond"));
        // A first answer: nothing saved is being updated.
        QCOMPARE(rig.view->shownStatusLine(), StatusLine::answering);
        auto* line = rig.view->findChild<QLabel*>(QStringLiteral("message"));
        QVERIFY(line);
        QCOMPARE(line->text(), QStringLiteral("Answering…"));
        auto* view = rig.view->textViews().value(0);
        QVERIFY(view);
        auto* firstBlock = view->findChildren<tovan::NotesMarkdownTextView*>().value(0);
        rig.view->setValues(q, {}, QStringLiteral("First paragraph.\n\nSecond and third"), {}, QuestionAnswerLens::answer);
        QCOMPARE(rig.view->textViews().value(0), view);
        // The same first block widget must still be there: rebuilding it on each piece of text
        // would lose a selection made in it.
        QCOMPARE(view->findChildren<tovan::NotesMarkdownTextView*>().value(0), firstBlock);
        QCOMPARE(view->markdown(), QStringLiteral("First paragraph.\n\nSecond and third"));
        // Completed: the status line goes.
        tovan::CanvasQuestion done = q;
        // On completion the text moves from the streamed value to the saved answer. The words are
        // the same, and only the status line should go.
        done.answerStatus = CanvasAnswerStatus::ready;
        done.answerText = QStringLiteral("First paragraph.\n\nSecond and third");
        rig.view->setValues(done, {}, {}, {}, QuestionAnswerLens::answer);
        QCOMPARE(rig.view->shownStatusLine(), StatusLine::none);
    }

    // A burst of a streamed answer (forty paragraphs at once, as a fast connection brings them)
    // makes only the blocks near the screen, not all of them in one turn of the window.
    void aBurstOfAnswerMakesOnlyTheBlocksNearTheScreen()
    {
        QString burst;
        // Each paragraph ends with a blank line, so Markdown sees forty separate blocks, numbered
        // 0 to 39.
        for (int i = 0; i < 40; ++i)
            burst += QStringLiteral("Paragraph %1: light of shorter wavelength is scattered much more strongly than "
                                    "longer wavelengths, which is why the sky looks blue.\n\n").arg(i);
        ContentRig rig;
        rig.build(tovan::test::questionWith(CanvasAnswerStatus::streaming), {}, burst);
        tovan::NotesMarkdownView* view = rig.view->textViews().value(0);
        QVERIFY(view);
        QVERIFY(view->column());
        // All forty parts are known to the column, but fewer than half may have been made into
        // widgets at this size.
        QCOMPARE(view->column()->partCount(), 40);
        QVERIFY2(view->column()->madeCount() < 20, qPrintable(QString::number(view->column()->madeCount())));
        // The plain text has to be complete even though most blocks have no widget yet, so it
        // cannot be gathered from the widgets alone. The burst ends in blank lines, hence the
        // trim.
        QCOMPARE(view->plainText(), burst.trimmed());
    }

    void answerLinkOfAnotherSchemeStaysUnopened()
    {
        QList<QUrl> opened;
        // The opener only records the address, so the test never starts a browser.
        tovan::NotesMarkdownView::setLinkOpener([&](const QUrl& url) { opened << url; });
        ContentRig rig;
        rig.build(tovan::test::questionWith(CanvasAnswerStatus::ready,
                                            QStringLiteral("See [a](file:///etc/passwd) and [b](https://example.org/x).")));
        auto* text = rig.view->findChild<tovan::NotesMarkdownTextView*>();
        QVERIFY(text);
        // The signal is emitted directly in place of a mouse click. The file and javascript
        // addresses must be dropped before the opener, and only the https one may arrive.
        emit text->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
        emit text->anchorClicked(QUrl(QStringLiteral("javascript:alert(1)")));
        emit text->anchorClicked(QUrl(QStringLiteral("https://example.org/x")));
        QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/x"))});
    }

    void textsAreNeverMarkup()
    {
        ContentRig rig;
        // The error text comes from outside the view and looks like HTML. A QLabel left on its
        // default format would detect the tags and show bold text instead of the characters.
        rig.build(tovan::test::questionWith(CanvasAnswerStatus::error), {}, std::nullopt, QStringLiteral("<b>bold</b>"));
        const auto labels = rig.view->findChildren<QLabel*>();
        // Without this check the loop would pass on a view that has no labels at all.
        QVERIFY(!labels.isEmpty());
        for (const QLabel* label : labels)
            if (!label->text().isEmpty())
                QCOMPARE(label->textFormat(), Qt::PlainText);
    }
};

TOVAN_TEST(QuestionAnswerContentView)
#include "tst_QuestionAnswerContentView.moc"
