/*
 * Opens question cards in a test rig, works them through their buttons, tabs and editor, and
 * checks what they show and what they ask of their owner. A test fills a set of card values, lets
 * the rig build the view, acts on it and then reads the call log, the local state or the widgets.
 * The callbacks do no real work: they add a line to the log, so the question changes only when a
 * test passes new values to setValues(). The colour scheme is shared by the whole application, so
 * the tests that apply dark themselves go back to light at their end.
 */
#include "TestRegistry.h"
#include "LongTextNoticeChecks.h"
#include "ManualClock.h"
#include "QuestionViewFixtures.h"

#include "canvas/view/question/ExpandedToolbarActionButton.h"
#include "canvas/view/question/ExpandedToolbarDeleteMenu.h"
#include "canvas/view/question/QuestionAnswerContent.h"
#include "canvas/view/question/QuestionAnswerTabs.h"
#include "canvas/view/question/QuestionCardActions.h"
#include "canvas/view/question/QuestionExpandedContent.h"
#include "canvas/view/question/QuestionInlineEditor.h"
#include "canvas/view/question/QuestionSuggestionList.h"
#include "ui-kit/LongTextNotice.h"
#include "ui-kit/NotesMarkdownView.h"
#include "ui-kit/TovanPalette.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

using tovan::CanvasAnswerStatus;
using tovan::QuestionAnswerLens;

// Qt Test runs the private slots one after another, and a slot whose name ends in _data fills the
// table for the test of the same name. The rig and expandedValues() stand above that section, so
// they are not run as tests.
class QuestionExpandedContentTest : public QObject {
    Q_OBJECT

    struct ExpandedRig {
        // Members are destroyed from the last to the first, so the view goes before the clock it
        // was given and before the log and states its callbacks write to. Moving the view up would
        // break that.
        tovan::test::ManualClock clock;
        tovan::test::QuestionCallLog log;
        QList<tovan::CanvasCardState> states;
        std::unique_ptr<tovan::QuestionExpandedContent> view;

        // The callbacks and the observer capture this rig's address, so a built rig must not be
        // copied or moved. A second call replaces the view but keeps the log, so earlier calls
        // still count in later checks.
        void build(tovan::QuestionCardValues values, tovan::CanvasCardState state = {})
        {
            tovan::QuestionCardCallbacks c;
            c.collapse = log.record(QStringLiteral("collapse"));
            // Calls with an argument are logged as name, colon and value, for example
            // branch:tangent, so one string comparison checks both the call and what it carried.
            c.branch = [this](tovan::CanvasEdgeType e) { log.calls << QStringLiteral("branch:") + tovan::canvasEdgeType::rawValue(e); };
            c.useSuggestion = [this](const QString& p) { log.calls << QStringLiteral("use:") + p; };
            c.openContext = log.record(QStringLiteral("openContext"));
            c.openCitation = [this](const tovan::CanvasCitation& x) { log.calls << QStringLiteral("open:") + x.claimMarkdown; };
            c.reanswer = log.record(QStringLiteral("reanswer"));
            c.simplify = log.record(QStringLiteral("simplify"));
            c.edit = [this](const QString& t) { log.calls << QStringLiteral("edit:") + t; };
            c.deleteQuestion = [this](tovan::CanvasDeleteMode m) { log.calls << QStringLiteral("delete:") + tovan::canvasDeleteMode::rawValue(m); };
            view = std::make_unique<tovan::QuestionExpandedContent>(std::move(values), std::move(c), state, nullptr, clock);
            view->setLocalStateObserver([this](const tovan::CanvasCardState& s) { states << s; });
            view->resize(1200, 710);
        }
        tovan::ExpandedToolbarActionButton* button(const char* title) { return view->toolbarButton(QString::fromUtf8(title)); }
    };

    // Passing std::nullopt as the answer gives a question with no saved answer, which is not the
    // same as a blank one.
    static tovan::QuestionCardValues expandedValues(CanvasAnswerStatus status = CanvasAnswerStatus::ready,
                                                    std::optional<QString> answer = QStringLiteral("Saved answer"))
    {
        tovan::QuestionCardValues v;
        v.question = tovan::test::questionWith(status, std::move(answer));
        return v;
    }

private slots:
    // The question's title is drawn in the scheme the card is in now, not the one it was opened in.
    void aSchemeChangeRecoloursTheTitle()
    {
        ExpandedRig rig;
        rig.build(expandedValues());
        rig.view->show();
        // Looks the label up again at every call, because a scheme change may replace the widgets
        // and a kept pointer would then dangle. A missing or hidden title gives an invalid colour,
        // which does not equal the expected one and so keeps the retry going.
        const auto titleColor = [&rig] {
            QLabel* title = rig.view->findChild<QLabel*>(QStringLiteral("questionText"));
            return title && title->isVisibleTo(rig.view.get()) ? title->palette().color(QPalette::WindowText) : QColor();
        };
        // Light comes first so that the test does not depend on the scheme it starts in; the way
        // back to light then shows that the change works in both directions.
        tovan::TovanPalette::apply(tovan::ColorScheme::light);
        QTRY_COMPARE(titleColor(), tovan::TovanPalette::color(tovan::SemanticColor::label, tovan::ColorScheme::light));
        tovan::TovanPalette::apply(tovan::ColorScheme::dark);
        QTRY_COMPARE(titleColor(), tovan::TovanPalette::color(tovan::SemanticColor::label, tovan::ColorScheme::dark));
        tovan::TovanPalette::apply(tovan::ColorScheme::light);
        QTRY_COMPARE(titleColor(), tovan::TovanPalette::color(tovan::SemanticColor::label, tovan::ColorScheme::light));
    }

    // The opened card is drawn at the canvas zoom, and its text at the card's interface scale on top
    // (at most 1.4): no label, chip or suggestion may shrink more than the card itself does.
    void noTextShrinksMoreThanTheCard_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::newRow("800 x 600 canvas") << 0.453;
        QTest::newRow("900 x 600 canvas") << 0.51;
        QTest::newRow("1200 x 800 canvas") << 0.68;
        QTest::newRow("a close zoom") << 0.9;
    }
    void noTextShrinksMoreThanTheCard()
    {
        QFETCH(double, zoom);
        // Citations, follow-ups and a source title are filled in so that the parts showing them
        // are measured too, and both scales get the same zoom.
        const auto values = [](double z) {
            tovan::QuestionCardValues v = expandedValues();
            v.citations = {tovan::test::citationN(1), tovan::test::citationN(2, 2)};
            v.followups = {QStringLiteral("Why does it matter?"), QStringLiteral("What comes next?")};
            v.sourceTitle = QStringLiteral("Biology");
            v.sourceAvailable = true;
            v.displayScale = z;
            v.contentZoom = z;
            return v;
        };
        // Lists a font size for each child widget together with its class and object name, so a
        // failure can say which widget it was. QFont::pixelSize() is -1 for a font set in points,
        // and the point size is taken instead.
        const auto fontSizes = [](const QWidget* root) {
            QList<std::pair<QString, double>> sizes;
            for (const QWidget* w : root->findChildren<QWidget*>()) {
                const QFont f = w->font();
                sizes.push_back({QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName(),
                                 f.pixelSize() > 0 ? double(f.pixelSize()) : f.pointSizeF()});
            }
            return sizes;
        };
        ExpandedRig near;
        near.build(values(1.0));
        ExpandedRig far;
        far.build(values(zoom));
        const auto at1 = fontSizes(near.view.get());
        const auto atZoom = fontSizes(far.view.get());
        // Both cards get the same values but for the zoom, so position i should mean the same
        // widget in both lists. The loop reads them with one index and would run past the end of a
        // shorter one.
        QCOMPARE(atZoom.size(), at1.size());
        for (qsizetype i = 0; i < at1.size(); ++i) {
            // A different name here means that the trees differ and the sizes cannot be compared.
            // In the check below, a 16 pixel font at zoom 0.68 needs 16 * 0.68 = 10.88, so 10
            // passes with the allowance of 1 and 9 does not.
            QCOMPARE(atZoom[i].first, at1[i].first);
            // Whole pixels round each size by up to half a pixel either way.
            QVERIFY2(atZoom[i].second + 1.0 >= at1[i].second * zoom,
                     qPrintable(QStringLiteral("%1: %2 at zoom %3, %4 at zoom 1")
                                    .arg(at1[i].first).arg(atZoom[i].second).arg(zoom).arg(at1[i].second)));
        }
    }

    // Made while the application is dark: the palette change its own roles cause while it is being
    // made must not rebuild a tree that does not exist yet.
    void aCardMadeInDarkBuildsOnce()
    {
        tovan::TovanPalette::apply(tovan::ColorScheme::dark);
        ExpandedRig rig;
        rig.build(expandedValues());
        rig.view->show();
        QLabel* title = rig.view->findChild<QLabel*>(QStringLiteral("questionText"));
        QVERIFY(title);
        // Compared without a retry: the title must already have the dark colour once the view is
        // shown.
        QCOMPARE(title->palette().color(QPalette::WindowText),
                 tovan::TovanPalette::color(tovan::SemanticColor::label, tovan::ColorScheme::dark));
        tovan::TovanPalette::apply(tovan::ColorScheme::light);
    }

    void toolbarInOrderAndItsCalls()
    {
        ExpandedRig rig;
        rig.build(expandedValues());
        // Checked first, because the clicks below go through these pointers. Copy answer is only
        // looked up here, as it leaves no entry in the log.
        for (const char* title : {"Collapse", "Re-answer", "Copy answer", "Tangent"})
            QVERIFY(rig.button(title));
        rig.button("Collapse")->click();
        rig.button("Re-answer")->click();
        rig.button("Tangent")->click();
        QCOMPARE(rig.log.calls, (QStringList{"collapse", "reanswer", "branch:tangent"}));
    }

    // The two flags are independent: a streaming status turns off Re-answer, while Copy answer
    // depends on whether there is text to copy.
    void toolbarEnabledStates_data()
    {
        QTest::addColumn<CanvasAnswerStatus>("status");
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<std::optional<QString>>("streamed");
        QTest::addColumn<bool>("reanswerDisabled");
        QTest::addColumn<bool>("copyDisabled");
        QTest::newRow("ready") << CanvasAnswerStatus::ready << std::optional<QString>(QStringLiteral("A"))
                               << std::optional<QString>() << false << false;
        QTest::newRow("streaming with text") << CanvasAnswerStatus::streaming << std::optional<QString>()
                                             << std::optional<QString>(QStringLiteral("so far")) << true << false;
        QTest::newRow("streaming, nothing yet") << CanvasAnswerStatus::streaming << std::optional<QString>()
                                                << std::optional<QString>() << true << true;
        // Spaces and a line break are no text to copy, but a failed question can still be asked
        // again.
        QTest::newRow("blank answer") << CanvasAnswerStatus::error << std::optional<QString>(QStringLiteral(" \n"))
                                      << std::optional<QString>() << false << true;
    }

    void toolbarEnabledStates()
    {
        QFETCH(CanvasAnswerStatus, status);
        QFETCH(std::optional<QString>, answer);
        QFETCH(std::optional<QString>, streamed);
        QFETCH(bool, reanswerDisabled);
        QFETCH(bool, copyDisabled);
        ExpandedRig rig;
        tovan::QuestionCardValues v = expandedValues(status, answer);
        v.streamedAnswer = streamed;
        rig.build(v);
        QCOMPARE(rig.button("Re-answer")->isActionDisabled(), reanswerDisabled);
        QCOMPARE(rig.button("Copy answer")->isActionDisabled(), copyDisabled);
        QVERIFY(!rig.button("Collapse")->isActionDisabled());
        // Clicked even when it is disabled, to see that the click is then ignored and makes no
        // call.
        rig.button("Re-answer")->click();
        QCOMPARE(rig.log.calls.contains(QStringLiteral("reanswer")), !reanswerDisabled);
    }

    void copyAnswerPutsPlainTextOnTheClipboard()
    {
        ExpandedRig rig;
        // The text has outer spaces, Markdown marks and a final line break, all of which must come
        // through unchanged.
        rig.build(expandedValues(CanvasAnswerStatus::ready, QStringLiteral("  **Bold** answer\n")));
        // A known text goes in first, so that an answer left on the clipboard earlier cannot make
        // the check pass.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        rig.button("Copy answer")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("  **Bold** answer\n"));
        QVERIFY(rig.log.calls.isEmpty());
        // The simpler lens copies the simpler text.
        tovan::QuestionCardValues v = expandedValues();
        v.question.simplerAnswerText = QStringLiteral("Easy words");
        rig.build(v, tovan::CanvasCardState{false, {}, {}, QuestionAnswerLens::simpler});
        rig.view->copyAnswer();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Easy words"));
    }

    void simplerCallsSimplifyOnlyWithoutSimplerText()
    {
        ExpandedRig rig;
        rig.build(expandedValues());
        // Both clicks count: with no simpler text, choosing the tab again asks again, even though
        // the lens is already there.
        rig.view->tabs()->tab(QuestionAnswerLens::simpler)->click();
        rig.view->tabs()->tab(QuestionAnswerLens::simpler)->click();
        QCOMPARE(rig.log.calls, (QStringList{"simplify", "simplify"}));
        QCOMPARE(rig.view->localState().answerLens, QuestionAnswerLens::simpler);
        QCOMPARE(rig.view->answerContent()->contentKind(), tovan::questionAnswer::ContentKind::simplifying);
        // The simpler answer arrives: the lens goes to it.
        tovan::QuestionCardValues v = expandedValues();
        v.question.simplerAnswerText = QStringLiteral("Easy");
        // Moves the lens away first, so that finding it on simpler afterwards proves that the
        // arrival of the text moved it.
        rig.view->tabs()->tab(QuestionAnswerLens::answer)->click();
        rig.view->setValues(v);
        QCOMPARE(rig.view->localState().answerLens, QuestionAnswerLens::simpler);
        QCOMPARE(rig.view->answerContent()->contentKind(), tovan::questionAnswer::ContentKind::simplerText);
        rig.view->tabs()->tab(QuestionAnswerLens::simpler)->click();
        QCOMPARE(rig.log.calls.size(), 2);
    }

    void simplerLensWithoutSimplerTextShowsTheSimplifyingRow()
    {
        ExpandedRig rig;
        rig.build(expandedValues(), tovan::CanvasCardState{false, {}, {}, QuestionAnswerLens::simpler});
        rig.view->show();
        QCOMPARE(rig.view->answerContent()->contentKind(), tovan::questionAnswer::ContentKind::simplifying);
        auto* row = rig.view->answerContent()->findChild<QWidget*>(QStringLiteral("simplifying"));
        QVERIFY(row);
        QVERIFY(row->isVisible());
        // A widget can be visible and still have no height, so the size is checked on its own, and
        // then that the content around it has room for it.
        QVERIFY(row->height() > 0);
        QVERIFY(rig.view->answerContent()->height() >= row->height());
    }

    void editorCancelAndSave()
    {
        ExpandedRig rig;
        rig.build(expandedValues());
        rig.view->beginEditing();
        QVERIFY(rig.view->editor());
        QCOMPARE(rig.view->editor()->text(), QStringLiteral("Q1"));
        QVERIFY(rig.view->localState().editing);
        rig.view->editor()->field()->setPlainText(QStringLiteral("  New wording  "));
        rig.view->editor()->cancelButton()->click();
        QVERIFY(!rig.view->localState().editing);
        // Cancel closes the editor but keeps the draft in the state, spaces included; it is just
        // not sent.
        QCOMPARE(rig.view->localState().editText, QStringLiteral("  New wording  "));
        QVERIFY(rig.log.calls.isEmpty());

        rig.view->beginEditing();
        rig.view->editor()->field()->setPlainText(QStringLiteral("  Kept as typed \n"));
        rig.view->editor()->saveButton()->click();
        // The text goes out exactly as typed: neither the outer spaces nor the line break are
        // trimmed.
        QCOMPARE(rig.log.calls, QStringList{QStringLiteral("edit:  Kept as typed \n")});
        QVERIFY(!rig.view->localState().editing);

        // Return alone starts a new line; Ctrl+Return saves, even an empty text.
        rig.view->beginEditing();
        rig.view->editor()->field()->clear();
        QTest::keyClick(rig.view->editor()->field(), Qt::Key_Return);
        QCOMPARE(rig.view->editor()->text(), QStringLiteral("\n"));
        // The one call is the save above, so Return alone has added none.
        QCOMPARE(rig.log.calls.size(), 1);
        rig.view->editor()->field()->clear();
        QTest::keyClick(rig.view->editor()->field(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(rig.log.calls.last(), QStringLiteral("edit:"));
        QVERIFY(!rig.view->localState().editing);
    }

    // A paste or a drop that makes the question too long to lay out at once is kept whole, shown
    // by its beginning over the notice, and saved whole.
    void aLongPasteIntoTheQuestionIsSavedWhole_data() { tovan::test::addLongInsertionRows(); }
    void aLongPasteIntoTheQuestionIsSavedWhole()
    {
        QFETCH(QString, inserted);
        QFETCH(tovan::test::Insertion, how);
        ExpandedRig rig;
        rig.build(expandedValues());
        rig.view->show();
        rig.view->beginEditing();
        tovan::QuestionInlineEditor* editor = rig.view->editor();
        QPlainTextEdit* field = editor->field();
        field->moveCursor(QTextCursor::End);
        tovan::test::insertAsALearnerDoes(field, inserted, how);
        QCoreApplication::processEvents();
        const QString whole = QStringLiteral("Q1") + inserted;
        // The helper answers with a description of what is wrong, and an empty string means that
        // it found nothing; the description becomes the failure message.
        const QString fault = tovan::test::heldBackFault(field, editor->longTextNotice());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY(editor->text() == whole);
        QVERIFY(rig.view->localState().editText == whole);
        editor->saveButton()->click();
        QCOMPARE(rig.log.calls.size(), 1);
        QVERIFY(rig.log.calls.first() == QStringLiteral("edit:") + whole);
    }

    // A question too long to lay out at once opens in the editor by its beginning, with the notice,
    // which reads at 4.5:1 on the card as drawn, light and dark.
    void theLongTextNoticeReadsInTheEditor_data() { tovan::test::addSchemeRows(); }
    void theLongTextNoticeReadsInTheEditor()
    {
        QFETCH(tovan::ColorScheme, scheme);
        const tovan::test::DrawnIn drawn(scheme);
        tovan::QuestionCardValues values = expandedValues();
        // 20,000 characters are more than the editor lays out at once, so the field must show only
        // a part.
        values.question.questionText = QString(20'000, u'x');
        ExpandedRig rig;
        rig.build(values);
        rig.view->show();
        rig.view->beginEditing();
        tovan::QuestionInlineEditor* editor = rig.view->editor();
        const QString fault = tovan::test::heldBackFault(editor->field(), editor->longTextNotice());
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // text() must give the whole question even while the field shows only its beginning.
        QVERIFY(editor->text() == values.question.questionText);
        const QString unreadable = tovan::test::noticeInkFault(editor->longTextNotice());
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable));
    }

    void deleteFromTheToolbarAsksFirst()
    {
        QWidget window;
        ExpandedRig rig;
        rig.build(expandedValues());
        // Put into the window before show(), so the view is shown along with it. Until it is taken
        // out again, the window owns it too.
        rig.view->setParent(&window);
        window.show();
        rig.view->deleteMenu()->click();
        rig.view->deleteMenu()->popover()->options().at(2)->click();
        // Choosing an option only stores the mode and brings up the sheet; the callback waits for
        // the confirm button.
        QCOMPARE(rig.view->localState().deleteMode, std::optional<tovan::CanvasDeleteMode>(tovan::CanvasDeleteMode::detach));
        QVERIFY(rig.log.calls.isEmpty());
        auto* sheet = rig.view->deleteConfirmation()->sheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->title(), QStringLiteral("Detach children"));
        sheet->confirmButton()->click();
        QCOMPARE(rig.log.calls, QStringList{QStringLiteral("delete:detach")});
        QCOMPARE(rig.view->localState().deleteMode, std::nullopt);
        // Taken out of the window so that the rig's unique_ptr is again the sole owner when both
        // go out of scope.
        rig.view->setParent(nullptr);
    }

    void continuationShowsThreeOfFive()
    {
        ExpandedRig rig;
        tovan::QuestionCardValues v = expandedValues();
        v.displayScale = 1.0;
        rig.build(v);
        QVERIFY(!rig.view->continuationSection());
        for (int i = 0; i < 5; ++i)
            v.followups << QStringLiteral("Next %1").arg(i);
        rig.view->setValues(v);
        QVERIFY(rig.view->continuationSection());
        QCOMPARE(rig.view->suggestions()->rows().size(), 3);
        // At display scale 1 this section is drawn at 1.2, not at 1.
        QCOMPARE(rig.view->suggestions()->interfaceScale(), 1.2);
        auto* label = rig.view->continuationSection()->findChild<QLabel*>(QStringLiteral("continueLabel"));
        // 1.45 * 1.2 = 1.74, so a spacing between 1.72 and 1.76 passes.
        QVERIFY(qAbs(label->font().letterSpacing() - 1.45 * 1.2) < 0.02);
        rig.view->suggestions()->rows().at(2)->click();
        QCOMPARE(rig.log.calls, QStringList{QStringLiteral("use:Next 2")});
    }

    void sourceContextRules()
    {
        ExpandedRig rig;
        tovan::QuestionCardValues v = expandedValues();
        rig.build(v);
        QVERIFY(!rig.view->showsSourceContext());
        tovan::CanvasSourceAnchor anchor;
        anchor.pageNumber = 3;
        v.question.sourceAnchor = anchor;
        rig.view->setValues(v);
        QVERIFY(rig.view->showsSourceContext());
        // Saved context stands in for the missing source title.
        QCOMPARE(rig.view->sourceContextLocation(), QStringLiteral("Saved context  \u00B7  p. 3"));
        // 24 without a gap context and 10 with one, as checked below.
        QCOMPARE(rig.view->sourceCardTopPadding(), 24);
        tovan::CanvasQuestionGapContext gap;
        gap.principleTitle = QStringLiteral("Osmosis");
        v.gapContext = gap;
        v.sourceTitle = QStringLiteral("Biology");
        rig.view->setValues(v);
        QCOMPARE(rig.view->sourceCardTopPadding(), 10);
        QCOMPARE(rig.view->sourceContextLocation(), QStringLiteral("Biology  \u00B7  p. 3"));
    }

    void scaleFollowsTheZoom()
    {
        ExpandedRig rig;
        tovan::QuestionCardValues v = expandedValues();
        v.displayScale = 1.0;
        rig.build(v);
        QCOMPARE(rig.view->headerHeight(), 68);
        v.displayScale = 0.5;
        rig.view->setValues(v);
        // The scale rises as the zoom falls, up to its limit of 1.4. The continuation section,
        // which is at 1.2 for a zoom of 1, ends at the same 1.4.
        QCOMPARE(rig.view->interfaceScale(), 1.4);
        // 68 * 1.4 = 95.2, which gives 95 whole pixels.
        QCOMPARE(rig.view->headerHeight(), 95);
        QCOMPARE(rig.view->continuationScale(), 1.4);
        QVERIFY(rig.view->toolbarButton(QStringLiteral("Collapse"))->sizeHint().width() >= 56);
    }

    void streamingKeepsTheAnswerBody()
    {
        ExpandedRig rig;
        tovan::QuestionCardValues v = expandedValues(CanvasAnswerStatus::streaming, std::nullopt);
        v.streamedAnswer = QStringLiteral("First");
        rig.build(v);
        auto* content = rig.view->answerContent();
        auto* reading = rig.view->readingColumn();
        // The question is the same and only its text has grown, so the pointers taken above must
        // still be the current widgets: the view updates them in place instead of building new
        // ones.
        v.streamedAnswer = QStringLiteral("First and more");
        rig.view->setValues(v);
        QCOMPARE(rig.view->answerContent(), content);
        QCOMPARE(rig.view->readingColumn(), reading);
        QCOMPARE(content->textViews().value(0)->markdown(), QStringLiteral("First and more"));
    }

    void backendTextsArePlain()
    {
        ExpandedRig rig;
        tovan::QuestionCardValues v = expandedValues(CanvasAnswerStatus::error, QStringLiteral("Saved"));
        // The tags would vanish from a label that reads markup, and %1 could be filled in if the
        // text were used as a format for QString::arg().
        v.question.questionText = QStringLiteral("<b>Why</b> %1?");
        v.error = QStringLiteral("<i>Provider</i> down");
        v.sourceTitle = QStringLiteral("<u>Optics</u>");
        tovan::CanvasSourceAnchor anchor;
        anchor.quoteText = QStringLiteral("<s>quoted</s>");
        v.question.sourceAnchor = anchor;
        tovan::CanvasQuestionGapContext gap;
        gap.principleTitle = QStringLiteral("<em>Gap</em>");
        v.gapContext = gap;
        v.followups = {QStringLiteral("<b>Next</b>")};
        rig.build(v);
        QCOMPARE(tovan::test::labelsReadingMarkup(rig.view.get()), QStringList());
        auto* title = rig.view->findChild<QLabel*>(QStringLiteral("questionText"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("<b>Why</b> %1?"));
        // The editor holds the text as typed, too.
        rig.view->beginEditing();
        QCOMPARE(tovan::test::labelsReadingMarkup(rig.view.get()), QStringList());
        QCOMPARE(rig.view->editor()->text(), QStringLiteral("<b>Why</b> %1?"));
    }
};

TOVAN_TEST(QuestionExpandedContentTest)
#include "tst_QuestionExpandedContent.moc"
