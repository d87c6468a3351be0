/*
 * Checks the thread panel, which shows one question with its source context, answer, suggestions
 * and child questions, along with the small badge and header widgets it is used with. A test fills
 * a QuestionThreadValues, builds the panel through ThreadRig, then clicks or calls setValues() and
 * reads back sections, widgets and the call log. Sections with nothing to show are expected to be
 * absent, so their accessors return null and are tested before use where that matters. The lens
 * and the hovered child are the panel's own state: they live on between calls to setValues(), and
 * the lens lasts only as long as the question stays the same.
 */
#include "TestRegistry.h"
#include "ui-kit/TovanPalette.h"
#include "ManualClock.h"
#include "QuestionViewFixtures.h"

#include "canvas/view/question/QuestionAnswerContent.h"
#include "canvas/view/question/QuestionAnswerTabs.h"
#include "canvas/view/question/QuestionReanswerButton.h"
#include "canvas/view/question/QuestionSourceContextCard.h"
#include "canvas/view/question/QuestionSuggestionList.h"
#include "canvas/view/thread/QuestionThreadPanel.h"
#include "canvas/view/thread/ThreadAnswerState.h"
#include "canvas/view/thread/ThreadSectionHeader.h"

#include <QLabel>
#include <QTest>

using tovan::CanvasAnswerStatus;
using tovan::QuestionAnswerLens;

class QuestionThreadPanelTest : public QObject {
    Q_OBJECT

    struct ThreadRig {
        tovan::test::ManualClock clock;
        tovan::test::QuestionCallLog log;
        std::unique_ptr<tovan::QuestionThreadPanel> panel;

        // The lambdas hold this rig's address, so it must stay where it is for as long as the
        // panel lives.
        tovan::QuestionThreadCallbacks callbacks()
        {
            tovan::QuestionThreadCallbacks c;
            c.openContext = log.record(QStringLiteral("openContext"));
            c.openCitation = [this](const tovan::CanvasCitation& x) { log.calls << QStringLiteral("open:") + x.claimMarkdown; };
            c.useSuggestion = [this](const QString& p) { log.calls << QStringLiteral("use:") + p; };
            // The id is logged without braces, so expected entries must be written in the same
            // form.
            c.selectChild = [this](const QUuid& id) { log.calls << QStringLiteral("child:") + id.toString(QUuid::WithoutBraces); };
            c.reanswer = log.record(QStringLiteral("reanswer"));
            c.simplify = log.record(QStringLiteral("simplify"));
            return c;
        }
        void build(tovan::QuestionThreadValues values)
        {
            panel = std::make_unique<tovan::QuestionThreadPanel>(std::move(values), callbacks(), nullptr, clock);
            panel->resize(420, 900);
        }
    };

    // The saved answer is there whatever the status, so a test for a question with no answer yet
    // has to reset answerText itself.
    static tovan::QuestionThreadValues threadValues(CanvasAnswerStatus status = CanvasAnswerStatus::ready)
    {
        tovan::QuestionThreadValues v;
        v.question = tovan::test::questionWith(status, QStringLiteral("Saved answer"));
        return v;
    }

    // The question asked from an available source of that title.
    static void askFromSource(tovan::QuestionThreadValues& v, const QString& title)
    {
        // The question and the source get the same id, so that the summary belongs to the source
        // the question names.
        v.question.sourceId = tovan::test::uuidN(50);
        tovan::CanvasSourceSummary source;
        source.id = tovan::test::uuidN(50);
        source.title = title;
        source.available = true;
        v.source = source;
    }

private slots:
    void badgeWords_data()
    {
        QTest::addColumn<CanvasAnswerStatus>("status");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("pending") << CanvasAnswerStatus::pending << "Pending" << "ellipsis.circle";
        QTest::newRow("streaming") << CanvasAnswerStatus::streaming << "Answering" << "";
        QTest::newRow("ready") << CanvasAnswerStatus::ready << "Answered" << "checkmark.circle.fill";
        QTest::newRow("stale") << CanvasAnswerStatus::stale << "Stale" << "clock.arrow.circlepath";
        QTest::newRow("error") << CanvasAnswerStatus::error << "Failed" << "exclamationmark.triangle.fill";
    }

    // The panel's background and the question's title follow a scheme change at once.
    void aSchemeChangeRecoloursThePanel()
    {
        ThreadRig rig;
        rig.build(threadValues());
        rig.panel->show();
        // Goes through the labels of that name and takes the first one shown, as a rebuild may
        // leave a hidden older one beside the new. With none shown it returns an invalid colour,
        // so the retry goes on.
        const auto titleColor = [&rig] {
            for (QLabel* title : rig.panel->findChildren<QLabel*>(QStringLiteral("questionText")))
                if (title->isVisibleTo(rig.panel.get()))
                    return title->palette().color(QPalette::WindowText);
            return QColor();
        };
        // Going to dark and back covers both directions, and ending on light leaves the shared
        // palette in light for later tests.
        for (const tovan::ColorScheme scheme : {tovan::ColorScheme::light, tovan::ColorScheme::dark, tovan::ColorScheme::light}) {
            tovan::TovanPalette::apply(scheme);
            QTRY_COMPARE(titleColor(), tovan::TovanPalette::color(tovan::SemanticColor::label, scheme));
            // No retry here: once the title has its new colour, the background must have it too.
            QCOMPARE(rig.panel->palette().color(QPalette::Window),
                     tovan::TovanPalette::color(tovan::SemanticColor::windowBackground, scheme));
        }
    }

    void aPanelMadeInDarkBuildsOnce()
    {
        // Palette changes while it is being made must not rebuild sections that do not exist yet.
        tovan::TovanPalette::apply(tovan::ColorScheme::dark);
        ThreadRig rig;
        rig.build(threadValues());
        rig.panel->show();
        QCOMPARE(rig.panel->palette().color(QPalette::Window),
                 tovan::TovanPalette::color(tovan::SemanticColor::windowBackground, tovan::ColorScheme::dark));
        tovan::TovanPalette::apply(tovan::ColorScheme::light);
    }

    void badgeWords()
    {
        QFETCH(CanvasAnswerStatus, status);
        QFETCH(QString, word);
        QFETCH(QString, symbol);
        QCOMPARE(tovan::ThreadAnswerState::word(status), word);
        QCOMPARE(tovan::ThreadAnswerState::symbol(status), symbol);
        // The same status is built in both forms: the full badge gives its word as the accessible
        // name, and the compact one must take less width.
        tovan::ThreadAnswerState full(status, false);
        tovan::ThreadAnswerState compact(status, true);
        QCOMPARE(full.accessibleName(), word);
        QVERIFY(full.sizeHint().width() > compact.sizeHint().width());
    }

    void sectionHeaderIsUpperCase()
    {
        tovan::ThreadSectionHeader header(QStringLiteral("Child questions"));
        // The text itself is changed, not only its look, so text() returns capitals too.
        QCOMPARE(header.text(), QStringLiteral("CHILD QUESTIONS"));
        QCOMPARE(header.textFormat(), Qt::PlainText);
    }

    void noContextStartsTheAnswerLower()
    {
        ThreadRig rig;
        rig.build(threadValues());
        QVERIFY(!rig.panel->contextSection());
        // 14 without a context section; with one it drops to 8, as the next test checks.
        QCOMPARE(rig.panel->answerTopPadding(), 14);
        QVERIFY(!rig.panel->suggestionsSection());
        QVERIFY(!rig.panel->childrenSection());
    }

    void anchorWithoutSourceReadsSavedContext()
    {
        ThreadRig rig;
        tovan::QuestionThreadValues v = threadValues();
        tovan::CanvasSourceAnchor anchor;
        anchor.pageNumber = 12;
        anchor.attachments = QList<tovan::CanvasQuestionAttachment>{};
        v.question.sourceAnchor = anchor;
        rig.build(v);
        QVERIFY(rig.panel->contextSection());
        QCOMPARE(rig.panel->answerTopPadding(), 8);
        auto* card = rig.panel->contextSection()->findChild<tovan::QuestionSourceContextCard*>();
        QVERIFY(card);
        // With no source, the words Saved context take the place of the title, and the page still
        // follows.
        QCOMPARE(card->location(), QStringLiteral("Saved context  \u00B7  p. 12"));
        QVERIFY(!card->isSourceAvailable());
        // An empty attachment list shows no strip.
        QVERIFY(!rig.panel->contextSection()->findChild<QWidget*>(QStringLiteral("attachments")));
    }

    void sourceTitleAndOpenContext()
    {
        ThreadRig rig;
        tovan::QuestionThreadValues v = threadValues();
        askFromSource(v, QStringLiteral("Biology"));
        tovan::CanvasCitation c = tovan::test::citationN(1);
        // The question has no anchor here, so the page and the quote on the card both come from
        // the citation.
        c.pageNumber = 7;
        v.citations = {c};
        rig.build(v);
        auto* card = rig.panel->contextSection()->findChild<tovan::QuestionSourceContextCard*>();
        QCOMPARE(card->location(), QStringLiteral("Biology  \u00B7  p. 7"));
        QCOMPARE(card->shownQuote(), QStringLiteral("Passage 1"));
        card->click();
        QCOMPARE(rig.log.calls, QStringList{QStringLiteral("openContext")});
    }

    void reanswerRowFollowsTheSavedAnswer()
    {
        ThreadRig rig;
        tovan::QuestionThreadValues v = threadValues();
        // A blank answer counts as none: with only spaces and a line break saved, the button is
        // hidden.
        v.question.answerText = QStringLiteral(" \n ");
        rig.build(v);
        // isVisibleTo() asks whether the button would show if the panel did, which is needed
        // because this test never shows the panel.
        QVERIFY(!rig.panel->reanswerButton()->isVisibleTo(rig.panel.get()));
        v.question.answerText = QStringLiteral("Saved");
        // With a real answer saved the button shows, but it stays disabled while a new one is
        // streaming.
        v.question.answerStatus = CanvasAnswerStatus::streaming;
        rig.panel->setValues(v);
        QVERIFY(rig.panel->reanswerButton()->isVisibleTo(rig.panel.get()));
        QVERIFY(!rig.panel->reanswerButton()->isEnabled());
        v.question.answerStatus = CanvasAnswerStatus::ready;
        rig.panel->setValues(v);
        rig.panel->reanswerButton()->click();
        QCOMPARE(rig.log.calls, QStringList{QStringLiteral("reanswer")});
    }

    void suggestionsListEveryPrompt()
    {
        ThreadRig rig;
        tovan::QuestionThreadValues v = threadValues();
        // Twenty prompts must give twenty rows; unlike the expanded card, this list is not cut to
        // three.
        for (int i = 0; i < 20; ++i)
            v.followups << QStringLiteral("Prompt %1").arg(i);
        rig.build(v);
        QVERIFY(rig.panel->suggestionsSection());
        auto* list = rig.panel->suggestionsSection()->findChild<tovan::QuestionSuggestionList*>();
        QCOMPARE(list->rows().size(), 20);
        list->rows().at(4)->click();
        QCOMPARE(rig.log.calls, QStringList{QStringLiteral("use:Prompt 4")});
        v.followups.clear();
        rig.panel->setValues(v);
        QVERIFY(!rig.panel->suggestionsSection());
    }

    void simplerCallsSimplifyOnlyWithoutSimplerText()
    {
        ThreadRig rig;
        rig.build(threadValues());
        auto* tabs = rig.panel->tabs();
        // Each click on the simpler tab asks again while there is no simpler text; the click on
        // the answer tab asks for nothing.
        tabs->tab(QuestionAnswerLens::simpler)->click();
        tabs->tab(QuestionAnswerLens::simpler)->click();
        tabs->tab(QuestionAnswerLens::answer)->click();
        QCOMPARE(rig.log.calls, (QStringList{"simplify", "simplify"}));
        tovan::QuestionThreadValues v = threadValues();
        v.question.simplerAnswerText = QString(); // empty counts as present
        rig.panel->setValues(v);
        // The tabs are fetched again after setValues(), so this step does not rely on the earlier
        // pointer still being the current one.
        rig.panel->tabs()->tab(QuestionAnswerLens::simpler)->click();
        QCOMPARE(rig.log.calls.size(), 2);
        QCOMPARE(rig.panel->answerLens(), QuestionAnswerLens::simpler);
    }

    void lensResetsOnAnotherQuestion()
    {
        ThreadRig rig;
        tovan::QuestionThreadValues v = threadValues();
        v.question.simplerAnswerText = QStringLiteral("Easy");
        rig.build(v);
        rig.panel->tabs()->tab(QuestionAnswerLens::simpler)->click();
        QCOMPARE(rig.panel->answerContent()->contentKind(), tovan::questionAnswer::ContentKind::simplerText);
        rig.panel->setValues(v); // the same question: the lens stays
        QCOMPARE(rig.panel->answerLens(), QuestionAnswerLens::simpler);
        tovan::QuestionThreadValues other = v;
        // Only the id differs, and the simpler text is still there, so the reset can come from
        // nothing but the change of question.
        other.question.id = tovan::test::uuidN(2);
        rig.panel->setValues(other);
        QCOMPARE(rig.panel->answerLens(), QuestionAnswerLens::answer);
        QCOMPARE(rig.panel->tabs()->lens(), QuestionAnswerLens::answer);
    }

    void childRowsSelectAndHandOverHover()
    {
        ThreadRig rig;
        tovan::QuestionThreadValues v = threadValues();
        v.children = {tovan::test::makeQuestion(2, 1, 1, tovan::CanvasEdgeType::followup),
                      tovan::test::makeQuestion(3, 2, 1, tovan::CanvasEdgeType::tangent)};
        v.children[1].questionText = QStringLiteral("A tangent question long enough to wrap over more than two lines of "
                                                    "the narrow thread panel, so that it is cut with an ellipsis.");
        rig.build(v);
        const auto rows = rig.panel->childRows();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0)->arrowSymbol(), QStringLiteral("arrow.turn.down.right"));
        QCOMPARE(rows.at(1)->arrowSymbol(), QStringLiteral("arrow.turn.up.right"));
        // These calls follow the order in which events can arrive when the pointer goes from the
        // first row to the second. A leave clears the hover only if it names the row that is
        // hovered now, so the late leave of the first row keeps the second.
        rig.panel->childHoverChanged(rows.at(0)->childID(), true);
        rig.panel->childHoverChanged(rows.at(1)->childID(), true);
        rig.panel->childHoverChanged(rows.at(0)->childID(), false); // A's leave arrives after B's enter
        QCOMPARE(rig.panel->hoveredChildID(), std::optional<QUuid>(rows.at(1)->childID()));
        // Shown first, so that the rows are laid out when the click position is worked out from
        // their width and height.
        rig.panel->show();
        // A click between the text and the badge still selects.
        QTest::mouseClick(rows.at(1), Qt::LeftButton, {}, QPoint(rows.at(1)->width() - 40, rows.at(1)->height() / 2));
        QCOMPARE(rig.log.calls, QStringList{QStringLiteral("child:") + tovan::test::uuidN(3).toString(QUuid::WithoutBraces)});
    }

    void streamedAnswerGrowsInThePanel()
    {
        ThreadRig rig;
        tovan::QuestionThreadValues v = threadValues(CanvasAnswerStatus::streaming);
        // The helper has filled in an answer, so it is removed to get a question that is still
        // without text.
        v.question.answerText.reset();
        rig.build(v);
        QCOMPARE(rig.panel->answerContent()->contentKind(), tovan::questionAnswer::ContentKind::thinking);
        QCOMPARE(rig.panel->headerState()->status(), CanvasAnswerStatus::streaming);
        // Kept to show that the first streamed text changes the kind of content inside the same
        // widget rather than replacing it.
        auto* content = rig.panel->answerContent();
        v.streamedAnswer = QStringLiteral("Partial");
        rig.panel->setValues(v);
        QCOMPARE(rig.panel->answerContent(), content);
        QCOMPARE(content->contentKind(), tovan::questionAnswer::ContentKind::answerText);
    }

    void questionTextIsPlainAndWhole()
    {
        ThreadRig rig;
        tovan::QuestionThreadValues v = threadValues();
        v.question.questionText = QStringLiteral("<i>Why</i> does a very long question wrap instead of being cut?");
        rig.build(v);
        auto* label = rig.panel->findChild<QLabel*>(QStringLiteral("questionText"));
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // The label wraps, so a question wider than the 420 pixel panel goes on to another line.
        QVERIFY(label->wordWrap());
        QVERIFY(label->textInteractionFlags() & Qt::TextSelectableByMouse);
    }

    void backendTextsArePlain()
    {
        ThreadRig rig;
        tovan::QuestionThreadValues v = threadValues(CanvasAnswerStatus::error);
        // The tags go into the question, the error, the source title, the gap, the prompt and the
        // child, so each of these ways into a label is covered.
        v.question.questionText = QStringLiteral("<b>Why</b>?");
        v.error = QStringLiteral("<i>Provider</i> down");
        askFromSource(v, QStringLiteral("<u>Optics</u>"));
        tovan::CanvasQuestionGapContext gap;
        gap.principleTitle = QStringLiteral("<em>Gap</em>");
        v.gapContext = gap;
        v.followups = {QStringLiteral("<b>Next</b>")};
        tovan::CanvasQuestion child = tovan::test::makeQuestion(2, 1, 1, tovan::CanvasEdgeType::followup);
        child.questionText = QStringLiteral("<b>Child</b>");
        v.children = {child};
        rig.build(v);
        QCOMPARE(tovan::test::labelsReadingMarkup(rig.panel.get()), QStringList());
        auto* card = rig.panel->contextSection()->findChild<tovan::QuestionSourceContextCard*>();
        // No page is known here, so the title stands alone with no separator, and its tags are
        // still in it.
        QCOMPARE(card->location(), QStringLiteral("<u>Optics</u>"));
    }

    // Made while the dark scheme is on (a split opened in dark), the panel comes up in dark at once.
    void opensUnderTheDarkScheme()
    {
        tovan::TovanPalette::apply(tovan::ColorScheme::dark);
        ThreadRig rig;
        rig.build(threadValues());
        rig.panel->show();
        QCOMPARE(rig.panel->palette().color(QPalette::Window),
                 tovan::TovanPalette::color(tovan::SemanticColor::windowBackground, tovan::ColorScheme::dark));
        // The background alone could also be right on an empty panel, so the title is looked for
        // as well.
        QVERIFY(!rig.panel->findChildren<QLabel*>(QStringLiteral("questionText")).isEmpty());
        tovan::TovanPalette::apply(tovan::ColorScheme::light);
    }
};

// The class with Q_OBJECT is declared in this source file, so the moc output is included below it,
// where the class is already known.
TOVAN_TEST(QuestionThreadPanelTest)
#include "tst_QuestionThreadPanel.moc"
