/*
 * Checks the notebook composer from the typed draft to the request that reaches a fake repository,
 * with its slash menu, context chips, attachments, screenshots and animated send button. Most
 * tests build a fixture that joins a real model, its view state and a composer in a shown window;
 * they act through keys, clicks or the model, let posted events run, then compare the widgets with
 * the model. Waits of the screenshot capture run on a manual clock. Reduce motion is forced for
 * the whole class, and a test that needs movement switches it on and puts it back at its end.
 */
#include "AnnouncementLog.h"
#include "CanvasModelFixtures.h"
#include "FakeCanvasRepository.h"
#include "LongTextLayout.h"
#include "LongTextNoticeChecks.h"
#include "ManualClock.h"
#include "TestRegistry.h"

#include "canvas/model/CanvasAttachmentContent.h"
#include "canvas/model/NotebookCanvasComposerState.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/composer/CanvasComposerControls.h"
#include "canvas/view/composer/NotebookCanvasComposer.h"
#include "canvas/view/composer/NotebookCanvasComposerContext.h"
#include "canvas/view/composer/NotebookCanvasScreenshotCapture.h"
#include "canvas/view/composer/NotebookCanvasSlashCommands.h"
#include "canvas/view/composer/CanvasAttachmentPreview.h"
#include "foundation/Async.h"
#include "foundation/UnsentTextStore.h"
#include "ui-kit/FileDialogFolder.h"
#include "ui-kit/LongTextNotice.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanDropdownMenuButton.h"
#include "ui-kit/TovanDropdownMenuPanel.h"
#include "ui-kit/TovanDropdownTriggerButton.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QAccessible>
#include <QClipboard>
#include <QPushButton>
#include <QTest>

namespace tovan::composerview_test {

// Encodes a real 4 by 4 picture in memory, so code that decodes attachments has something valid to
// read. The buffer must be open for writing before save() can fill the byte array behind it.
QByteArray pngBytes()
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Number n gives the id "file-n" and the name "figure-n.png". The payload is a valid PNG whatever
// MIME type is asked for, unless a data URL is passed. The stated size of 48,600 bytes is
// independent of the payload's length.
CanvasQuestionAttachment attachment(int n, const QString& mime = QStringLiteral("image/png"),
                                    std::optional<QString> dataUrl = std::nullopt)
{
    return CanvasQuestionAttachment{QStringLiteral("file-%1").arg(n), QStringLiteral("figure-%1.png").arg(n), mime, 48'600,
                                    dataUrl.value_or(QStringLiteral("data:image/png;base64,") +
                                                     QString::fromLatin1(pngBytes().toBase64()))};
}

// A real composer over a model fed by the fake repository, in a shown window; a `kept` draft is
// given back to the model as a start gives it, before the composer is made.
struct NotebookCanvasComposerFixture {
    // Declaration order is part of the design: the model refers to the repository and the state to
    // the model, and members are destroyed in reverse. The window goes before the state, taking
    // the composer, its child, with it while everything the composer was given still exists.
    test::FakeCanvasRepository repository;
    test::ManualClock clock;
    UnsentTextStore unsent; // outlives the model, which hands its draft back when it goes
    NotebookCanvasModel model{test::notebookUuid(), std::nullopt, std::nullopt, repository, [] { return test::fixedNow(); }};
    NotebookCanvasComposerState state{model};
    QWidget window;
    // Owned by the window as its child, so it is never deleted here.
    NotebookCanvasComposer* composer = nullptr;
    QTemporaryDir dir;

    explicit NotebookCanvasComposerFixture(QSize size = {1000, 700}, const QString& kept = {})
    {
        // An empty string means no kept draft. The text goes into the store before the model is
        // pointed at the store, under the same account and notebook, or the model would find
        // nothing to take back.
        if (!kept.isEmpty()) {
            const QUuid account = test::uuidN(901);
            unsent.keep(account, {{{UnsentTextStore::Place::composer, test::notebookUuid()}, kept}});
            model.keepUnsentTextIn(unsent, account);
        }
        // Questions 1 and 2 are there for tests to name as parent or selection. Source 400,
        // "Optics", supplies the title that the passage chip shows.
        model.setQuestions({test::makeQuestion(1), test::makeQuestion(2)});
        CanvasSourceSummary source;
        source.id = test::uuidN(400);
        source.title = QStringLiteral("Optics");
        model.setSources({source});
        window.resize(size);
        composer = new NotebookCanvasComposer(state, clock, &window);
        composer->setGeometry(window.rect());
        window.show();
        // Keyboard focus is only given to widgets of the active window, and many tests check
        // hasFocus().
        QApplication::setActiveWindow(&window);
        settle();
    }
    void settle()
    {
        // Three passes, because handling one posted event may post another. This waits for no
        // timer, so results that take real time are awaited with the QTRY macros instead.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    NotebookCanvasComposerCard* card() const { return composer->card(); }
    ComposerTextField* field() const { return card()->textField(); }
    NotebookCanvasComposerContextRow* context() const { return card()->contextRow(); }
    QUrl file(const QString& name, const QByteArray& bytes)
    {
        // The file lives in the fixture's temporary folder and is closed, and so fully written,
        // when this returns. A failure ends the run with qFatal, as QVERIFY cannot be used in a
        // function that returns a value.
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write");
        f.write(bytes);
        return QUrl::fromLocalFile(f.fileName());
    }
    void type(const QString& text)
    {
        // Types through the field, as a user does, and adds to what is already there. Tests that
        // want to replace the draft set it on the model instead.
        field()->setFocus();
        QTest::keyClicks(field(), text);
        settle();
    }
    // Sends a drag over the card and drops it; true when the drop was taken.
    bool drop(QMimeData* data)
    {
        const QPoint at = card()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(card(), &enter);
        // Read between the two events, because the drop itself ends the targeted state. A drop
        // counts as taken only if the card both announced itself as a target on entry and accepted
        // the data at the end.
        const bool targeted = state.composerDropTargeted();
        QDropEvent dropEvent(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(card(), &dropEvent);
        return targeted && dropEvent.isAccepted();
    }
};

} // namespace tovan::composerview_test

// Each test makes the objects it needs, so tests share only process-wide settings: the motion
// preference, the animation clock and the dropdown's panel hosting. A test that changes one of
// these sets it back at its end.
class NotebookCanvasComposerTest : public QObject {
    Q_OBJECT

private slots:
    // With reduce motion on, appearances and highlights reach their end value at once, so tests
    // can compare them without waiting for an animation.
    void initTestCase() { tovan::TovanMotionPreference::shared().setOverride(true); }
    void cleanupTestCase() { tovan::TovanMotionPreference::shared().setOverride(std::nullopt); }

    void sendButtonFollowsTheDraft()
    {
        using namespace tovan::composerview_test;
        NotebookCanvasComposerFixture f;
        auto* send = f.card()->sendButton();
        QCOMPARE(f.field()->placeholderText(), QStringLiteral("Type / for commands or ask anything"));
        QVERIFY(!send->isEnabled());
        QVERIFY(!send->beam()->isVisible());
        QCOMPARE(send->toolTip(), QStringLiteral("Ask Tovan"));
        // Spaces alone do not make a question, so the button stays disabled.
        f.type(QStringLiteral("   "));
        QVERIFY(!send->isEnabled());
        f.type(QStringLiteral("Why?"));
        QVERIFY(send->isEnabled());
        QVERIFY(send->beam()->isVisible());
        QCOMPARE(send->beam()->appearance(), 1.0); // at once under reduce motion
        QCOMPARE(send->accessibleName(), QStringLiteral("Submit question"));
        // The script has to be queued before the click, since sending takes it up. A stream left
        // open keeps the model submitting, which the checks below rely on.
        f.repository.streams.push_back(tovan::test::StreamScript::open());
        QTest::mouseClick(send, Qt::LeftButton);
        f.settle();
        QVERIFY(f.model.submitting());
        // The draft was "   Why?", three spaces from the earlier typing and then the word, yet the
        // call holds "Why?": the blanks around a question are dropped on sending.
        QCOMPARE(f.repository.calls, QStringList{QStringLiteral("ask:Why?")});
        QVERIFY(!send->isEnabled());
        QCOMPARE(send->accessibleName(), QStringLiteral("Submitting question"));
        QCOMPARE(f.field()->toPlainText(), QString()); // the model emptied the draft when it sent it
    }

    void returnSubmitsUnlessTheMenuShows()
    {
        using namespace tovan::composerview_test;
        NotebookCanvasComposerFixture f;
        f.type(QStringLiteral("   "));
        QTest::keyClick(f.field(), Qt::Key_Return);
        f.settle();
        QVERIFY(f.repository.calls.isEmpty()); // blank: submit() does nothing
        // Empties the draft so that the slash typed next is its first character and not the
        // fourth, after the three blanks.
        f.model.setComposerText(QString());
        f.type(QStringLiteral("/"));
        QVERIFY(f.composer->slashMenu()->isVisible());
        QTest::keyClick(f.field(), Qt::Key_Return); // applies new-root, the first available command
        f.settle();
        // The command used up the "/" and Return went to the menu, so nothing was sent.
        QCOMPARE(f.model.composerText(), QString());
        QVERIFY(f.repository.calls.isEmpty());
        QVERIFY(!f.composer->slashMenu()->isVisible());
        // Once words follow the command the menu no longer shows, and Return goes back to sending.
        // The text is sent as typed, slash included.
        f.type(QStringLiteral("/tangent why"));
        QVERIFY(!f.composer->slashMenu()->isVisible());
        f.repository.streams.push_back(tovan::test::StreamScript::open());
        QTest::keyClick(f.field(), Qt::Key_Return);
        f.settle();
        QCOMPARE(f.repository.calls, QStringList{QStringLiteral("ask:/tangent why")});
    }

    void arrowsMoveTheHighlightOnlyWithTheMenu()
    {
        using namespace tovan::composerview_test;
        NotebookCanvasComposerFixture f;
        f.model.setComposerText(QStringLiteral("ab\ncd"));
        f.field()->setFocus();
        // Text set by the model leaves the cursor at its end: "ab", a line break and "cd" make 5
        // positions. Up then keeps the column and lands at 2, after "ab".
        QCOMPARE(f.field()->textCursor().position(), 5);
        QTest::keyClick(f.field(), Qt::Key_Up);
        QCOMPARE(f.state.selectedSlashCommandIndex(), 0);
        QCOMPARE(f.field()->textCursor().position(), 2); // the text field moved its cursor
        f.model.setComposerText(QString());
        f.type(QStringLiteral("/"));
        // Without a parent or a selected question the two branch commands, indexes 0 and 1, are
        // unavailable, so the highlight starts at 2, the new root command.
        QCOMPARE(f.state.selectedSlashCommandIndex(), 2);
        QTest::keyClick(f.field(), Qt::Key_Down);
        QCOMPARE(f.state.selectedSlashCommandIndex(), 3);
        // From 3, the last row, Down wraps round and passes over the unavailable rows 0 and 1, so
        // it lands on 2 again.
        QTest::keyClick(f.field(), Qt::Key_Down);
        QCOMPARE(f.state.selectedSlashCommandIndex(), 2);
        QCOMPARE(f.model.composerText(), QStringLiteral("/"));
    }

    void escapeHidesTheMenuThenCancels()
    {
        using namespace tovan::composerview_test;
        NotebookCanvasComposerFixture f;
        // Sets a parent, an edge type, an anchor and an attachment first, so that the cancel below
        // has something of each kind to clear.
        f.model.setComposerParentID(tovan::test::uuidN(1));
        f.model.setComposerEdgeType(tovan::CanvasEdgeType::tangent);
        f.model.setComposerAnchor(tovan::test::passageAnchor(3, QStringLiteral("Light bends")));
        f.model.attachScreenshot(pngBytes(), QStringLiteral("Screenshot.png"));
        f.type(QStringLiteral("/"));
        QVERIFY(f.field()->hasFocus());
        QVERIFY(f.composer->slashMenu()->isVisible());
        // The first Escape belongs to the menu alone: the draft and its parent are untouched.
        QTest::keyClick(f.field(), Qt::Key_Escape);
        f.settle();
        QVERIFY(!f.composer->slashMenu()->isVisible());
        QCOMPARE(f.model.composerText(), QStringLiteral("/"));
        QVERIFY(f.model.composerParentID());
        // With the menu gone, the same key cancels the composer. Text, parent, anchor and
        // attachments are emptied, the edge type returns to follow-up, and the field gives up its
        // focus.
        QTest::keyClick(f.field(), Qt::Key_Escape);
        f.settle();
        QCOMPARE(f.model.composerText(), QString());
        QCOMPARE(f.field()->toPlainText(), QString());
        QVERIFY(!f.model.composerParentID() && !f.model.composerAnchor());
        QVERIFY(f.model.composerAttachments().isEmpty());
        QCOMPARE(f.model.composerEdgeType(), tovan::CanvasEdgeType::followup);
        QVERIFY(!f.state.composerFocused());
        QVERIFY(!f.field()->hasFocus());
        QCOMPARE(f.composer->cancelAction()->text(), QStringLiteral("Cancel composer"));
    }

    void cardWidths_data()
    {
        // The width comes from one of four rules: a fixed cap, a larger cap in full screen, the
        // width handed in by a layout, or the panel's width less its margins.
        QTest::addColumn<int>("panelWidth");
        QTest::addColumn<bool>("hasLayout");
        QTest::addColumn<bool>("fillsWidth");
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<int>("cardWidth");
        QTest::addColumn<int>("bottomGap");
        // A wide panel is capped at 620, and the next row shows the cap rising to 720 in full
        // screen.
        QTest::newRow("canvas") << 1400 << false << false << false << 620 << 24;
        QTest::newRow("canvas in full screen") << 1400 << false << false << true << 720 << 24;
        // The layout passed in the test asks for 803.6 and a gap of 31: the width is cut to the
        // whole number 803, and the gap replaces the usual 24.
        QTest::newRow("expanded question") << 1400 << true << false << false << 803 << 31;
        // Filling the width ignores the cap and leaves 48 in margins: 1400 - 48 = 1352.
        QTest::newRow("thread pane") << 1400 << false << true << false << 1352 << 24;
        // Below the cap the margins decide, here 56 in all: 500 - 56 = 444.
        QTest::newRow("narrow canvas") << 500 << false << false << false << 444 << 24;
    }
    void cardWidths()
    {
        using namespace tovan::composerview_test;
        QFETCH(int, panelWidth);
        QFETCH(bool, hasLayout);
        QFETCH(bool, fillsWidth);
        QFETCH(bool, fullScreen);
        QFETCH(int, cardWidth);
        QFETCH(int, bottomGap);
        NotebookCanvasComposerFixture f(QSize(panelWidth, 600));
        f.composer->setPlacement(hasLayout ? std::optional(tovan::CanvasFocusLayout{803.6, 31}) : std::nullopt, fillsWidth);
        f.composer->setWindowIsFullScreen(fullScreen);
        f.settle();
        const QRect card = f.card()->geometry();
        QCOMPARE(card.width(), cardWidth);
        QCOMPARE(card.center().x(), f.composer->rect().center().x());
        // Uses y plus height, because QRect::bottom() is one less than the true lower edge.
        QCOMPARE(f.composer->height() - (card.y() + card.height()), bottomGap);
    }

    void textFieldGrowsToFiveLines()
    {
        using namespace tovan::composerview_test;
        NotebookCanvasComposerFixture f;
        // The height of an empty field is the base line for the growth checked below, and it never
        // falls under 32.
        const int one = f.field()->height();
        QVERIFY(one >= 32);
        f.model.setComposerText(QStringLiteral("1\n2\n3"));
        f.settle();
        QCOMPARE(f.field()->visibleLines(), 3);
        QVERIFY(f.field()->height() > one);
        QCOMPARE(f.field()->firstVisibleBlockNumber(), 0); // every line shows, the first included
        f.model.setComposerText(QStringLiteral("1\n2\n3\n4\n5\n6\n7"));
        f.settle();
        // Seven lines show as five. Nine lines then give the same height, so past five the field
        // scrolls and the card stops growing.
        QCOMPARE(f.field()->visibleLines(), 5);
        const int five = f.field()->height();
        f.model.setComposerText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9"));
        f.settle();
        QCOMPARE(f.field()->height(), five);
        // The card stays at the bottom.
        QCOMPARE(f.card()->geometry().bottom() + 1, f.composer->height() - 24);
    }

    // A draft given back at start is put on screen without laying all of it out: one paragraph
    // past what lays out in a frame shows its beginning, read-only, with the notice that all of it
    // is kept; the draft stays whole, is copied whole and sent whole. Many short lines show whole
    // and stay editable (the field lays out only the lines it shows).
    void aLongKeptDraftIsShownWithoutLayingItAllOut_data()
    {
        // The last column tells the two outcomes apart. What counts is the length of a single
        // paragraph, not of the whole draft: all three rows hold 600,000 characters, but the one
        // broken into short lines is shown whole.
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("heldBack");
        using tovan::test::repeatedText;
        QTest::newRow("600,000 characters on one unbroken line")
            << repeatedText(QStringLiteral("Zm9vYmFyYmF6cXV4"), 600'000) << true;
        QTest::newRow("600,000 characters of words on one line")
            << repeatedText(QStringLiteral("light bends around the lens "), 600'000) << true;
        QTest::newRow("600,000 characters in short lines")
            << repeatedText(QStringLiteral("A line of an ordinary answer, with nothing odd about it.\n"), 600'000) << false;
    }

    void aLongKeptDraftIsShownWithoutLayingItAllOut()
    {
        using namespace tovan;
        using namespace tovan::composerview_test;
        QFETCH(QString, kept);
        QFETCH(bool, heldBack);
        NotebookCanvasComposerFixture f({1000, 700}, kept);
        f.settle();
        // The model is the place to ask for the draft. While the draft is held back, the field's
        // own text is only its beginning.
        QVERIFY(f.model.composerText() == kept); // the draft is whole
        ComposerTextField* field = f.field();
        QVERIFY2(test::laidOutCharacters(field->document()) <= LongTextNotice::longestParagraphShown,
                 qPrintable(QStringLiteral("%1 characters laid out").arg(test::laidOutCharacters(field->document()))));
        LongTextNotice* notice = f.card()->longTextNotice();
        // Three signs must change together: the field holds back, it is read-only, and the notice
        // shows. An editable field holding only the beginning could write that fragment over the
        // full draft.
        QCOMPARE(field->holdsBackDraft(), heldBack);
        QCOMPARE(field->isReadOnly(), heldBack);
        QCOMPARE(notice->isVisible(), heldBack);
        if (!heldBack) {
            QVERIFY(field->toPlainText() == kept);
            return;
        }
        QCOMPARE(field->toPlainText(), kept.left(LongTextNotice::beginningShown));
        QCOMPARE(notice->message(), QStringLiteral("Only the first 2,000 of 600,000 characters are shown here. All of it is kept."));
        // Cleared first, so that a match below can only come from the copy button.
        QApplication::clipboard()->clear();
        notice->copyButton()->click();
        QVERIFY(QApplication::clipboard()->text() == kept);
        // Return sends all of it; the emptied composer is an ordinary field again.
        f.repository.streams.push_back(test::StreamScript::open());
        // Read-only stops editing, not sending. Return still works, and the call carries the
        // model's whole text rather than the 2,000 characters on screen.
        QTest::keyClick(field, Qt::Key_Return);
        f.settle();
        QCOMPARE(f.repository.calls.size(), 1);
        QVERIFY(f.repository.calls.first() == QStringLiteral("ask:") + kept);
        QCOMPARE(f.model.composerText(), QString());
        QVERIFY(!field->holdsBackDraft());
        QVERIFY(!field->isReadOnly());
        QVERIFY(!notice->isVisible());
        // Typing reaches the model again, which proves that the field is joined to the draft once
        // more and not just looks editable.
        f.type(QStringLiteral("Why?"));
        QCOMPARE(f.model.composerText(), QStringLiteral("Why?"));
        // A long draft coming back later (a refused send puts it back) is held back the same way.
        f.model.setComposerText(kept);
        f.settle();
        QVERIFY(field->holdsBackDraft());
        QVERIFY(test::laidOutCharacters(field->document()) <= LongTextNotice::longestParagraphShown);
        QVERIFY(f.model.composerText() == kept);
    }

    // A paste or a drop that makes the draft too long to lay out at once is taken as a kept draft
    // comes back: the draft whole, its beginning shown read-only beside the notice, nothing past
    // that laid out; the notice is heard once and describes the field, whose name stays its own.
    void aLongPasteIsTakenAsAKeptDraftIs_data()
    {
        // The typed text is in the field beforehand, the inserted text arrives by paste or drop,
        // and the outcome is judged on the two together.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<tovan::test::Insertion>("how");
        using tovan::test::Insertion;
        using tovan::test::repeatedText;
        const QString words = repeatedText(QStringLiteral("light bends around the lens "), 600'000);
        QTest::newRow("600,000 characters on one unbroken line, pasted")
            << QString() << repeatedText(QStringLiteral("Zm9vYmFyYmF6cXV4"), 600'000) << Insertion::pastedByKeys;
        QTest::newRow("600,000 characters of words on one line, pasted") << QString() << words << Insertion::pastedByKeys;
        QTest::newRow("600,000 characters of words on one line, dropped") << QString() << words << Insertion::dropped;
        QTest::newRow("30,000 characters pasted after a question")
            << QStringLiteral("Why? ") << repeatedText(QStringLiteral("Zm9vYmFyYmF6cXV4"), 30'000) << Insertion::pastedByKeys;
        // The 9,000 characters alone are still shown whole, as the test checks before it pastes.
        // Only the joined line of 11,000 is too long, so the length to measure is that of the
        // result and not of the pasted piece.
        QTest::newRow("a line made too long by a paste") << QString(9'000, u'x') << QString(2'000, u'y') << Insertion::pastedByKeys;
    }
    void aLongPasteIsTakenAsAKeptDraftIs()
    {
        using namespace tovan;
        using namespace tovan::composerview_test;
        QFETCH(QString, typed);
        QFETCH(QString, inserted);
        QFETCH(test::Insertion, how);
        NotebookCanvasComposerFixture f;
        // Has to exist before the paste, or it would miss the announcement that is counted later.
        test::AnnouncementLog told;
        ComposerTextField* field = f.field();
        f.model.setComposerText(typed);
        f.settle();
        QVERIFY(!field->holdsBackDraft());
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(field);
        // The name is kept from before the paste, to show later that the notice was added as a
        // description and did not replace it.
        const QString name = face->text(QAccessible::Name);
        field->setFocus();
        // The insertion must land after the typed text, since the expected draft is typed +
        // inserted.
        field->moveCursor(QTextCursor::End);
        test::insertAsALearnerDoes(field, inserted, how);
        f.settle();
        QVERIFY(f.model.composerText() == typed + inserted);
        LongTextNotice* notice = f.card()->longTextNotice();
        // The helper returns the fault in words and an empty string when there is none, so a
        // failure prints its own reason.
        const QString fault = test::heldBackFault(field, notice);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY(field->holdsBackDraft());
        QCOMPARE(field->toPlainText(), LongTextNotice::beginningOf(typed + inserted));
        QVERIFY(f.card()->sendButton()->isEnabled());
        // Exactly one: a screen reader user should hear about the shortened text, but not again
        // each time the field is refreshed.
        QCOMPARE(told.texts().count(notice->message()), 1);
        QCOMPARE(face->text(QAccessible::Description), notice->message());
        QCOMPARE(face->text(QAccessible::Name), name);
        // A second paste into the held-back field adds nothing.
        test::insertAsALearnerDoes(field, inserted, how);
        f.settle();
        // Comparing with a single copy shows that the second insertion was refused, neither
        // appended to the full draft nor put in place of it.
        QVERIFY(f.model.composerText() == typed + inserted);
        // Escape lets it go: an ordinary, empty field again, with no description.
        f.composer->cancelAction()->trigger();
        f.settle();
        QVERIFY(!field->holdsBackDraft());
        QVERIFY(!notice->isVisible());
        // The description belongs to the notice and has to leave with it, or a screen reader would
        // go on describing an empty field as shortened.
        QCOMPARE(face->text(QAccessible::Description), QString());
    }

    // The notice on the card reads at 4.5:1 as drawn, light and dark.
    void theLongTextNoticeReadsOnTheCard_data() { tovan::test::addSchemeRows(); }
    void theLongTextNoticeReadsOnTheCard()
    {
        using namespace tovan;
        using namespace tovan::composerview_test;
        QFETCH(ColorScheme, scheme);
        // Declared before the fixture, so it is made first and destroyed last: the composer lives
        // wholly inside the row's colour scheme.
        const tovan::test::DrawnIn drawn(scheme);
        // One paragraph of 20,000 characters is long enough to be held back, which is what brings
        // the notice up.
        NotebookCanvasComposerFixture f({1000, 700}, QString(20'000, u'x'));
        QVERIFY(f.card()->longTextNotice()->isVisible());
        const QString unreadable = test::noticeInkFault(f.card()->longTextNotice());
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable));
    }

    void focusFollowsRequests()
    {
        using namespace tovan::composerview_test;
        NotebookCanvasComposerFixture f;
        f.state.setComposerFocused(false); // the window's activation may have put it there
        QVERIFY(!f.field()->hasFocus());
        // The request is a number that goes up, not a flag, so asking twice in a row still counts
        // as two requests. Setting the value it already has would ask for nothing new.
        f.model.setComposerFocusRequest(f.model.composerFocusRequest() + 1);
        QTRY_VERIFY(f.field()->hasFocus());
        QTest::mouseClick(f.card()->screenshotButton(), Qt::LeftButton);
        // Starting a screenshot takes the focus from the field, and the Escape below is sent to
        // the selector, so it ends the selection and not the draft.
        QVERIFY(!f.field()->hasFocus());
        QVERIFY(f.state.screenshotSelectionActive());
        QVERIFY(f.composer->screenshotCapture()->selector());
        QTest::keyClick(f.composer->screenshotCapture()->selector(), Qt::Key_Escape);
        f.settle();
        QVERIFY(!f.state.screenshotSelectionActive());
        QVERIFY(!f.composer->screenshotCapture()->selector());
    }

    void screenshotOverlayFadesInAndACancelledOneFadesOut()
    {
        using namespace tovan::composerview_test;
        // The fade exists only with motion on, so this test lifts the class-wide setting before
        // the fixture is built.
        tovan::TovanMotionPreference::shared().setOverride(false);
        NotebookCanvasComposerFixture f;
        f.state.setScreenshotSelectionActive(true);
        // A QPointer turns null when its widget is deleted, which lets the test see the end of the
        // fade-out below without touching a dead object.
        QPointer<tovan::ScreenshotAreaSelector> selector = f.composer->screenshotCapture()->selector();
        QVERIFY(selector && selector->isVisible());
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(selector->graphicsEffect());
        QVERIFY(effect && effect->opacity() < 1);
        QTRY_VERIFY(!selector->graphicsEffect()); // drawn directly once in
        QTest::keyClick(selector, Qt::Key_Escape);
        QVERIFY(!f.state.screenshotSelectionActive());
        // The capture lets go of the selector at once, so a new selection could start while the
        // old overlay still fades. Meanwhile the old one passes mouse events through to what lies
        // under it.
        QVERIFY(!f.composer->screenshotCapture()->selector());
        QVERIFY(selector); // still leaving
        QVERIFY(selector->testAttribute(Qt::WA_TransparentForMouseEvents));
        QTRY_VERIFY(!selector);
        tovan::TovanMotionPreference::shared().setOverride(true);
    }

    void dropsTakeLocalFilesOnly()
    {
        using namespace tovan::composerview_test;
        NotebookCanvasComposerFixture f;
        QMimeData files;
        files.setUrls({f.file("a.png", pngBytes()), f.file("b.png", pngBytes()), f.file("c.png", pngBytes())});
        QVERIFY(f.drop(&files));
        QVERIFY(!f.state.composerDropTargeted());
        // The attachments need not be there when the drop returns, so the count is awaited.
        QTRY_COMPARE(f.model.composerAttachments().size(), 3);
        QTRY_VERIFY(f.state.composerFocused());
        f.settle();
        QCOMPARE(f.context()->attachmentCards().size(), 3);

        // Plain words and a web address are both refused already on entry, so the card never stays
        // marked as a target and the count remains three.
        QMimeData text;
        text.setText(QStringLiteral("Some words"));
        QVERIFY(!f.drop(&text));
        QMimeData remote;
        remote.setUrls({QUrl(QStringLiteral("https://example.org/a.png"))});
        QVERIFY(!f.drop(&remote));
        QVERIFY(!f.state.composerDropTargeted());
        f.settle();
        QCOMPARE(f.model.composerAttachments().size(), 3);
    }

    void dropHighlightFollowsTheHover()
    {
        using namespace tovan::composerview_test;
        NotebookCanvasComposerFixture f;
        QMimeData files;
        files.setUrls({f.file("a.png", pngBytes())});
        QDragEnterEvent enter(f.card()->rect().center(), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.card(), &enter);
        QVERIFY(f.state.composerDropTargeted());
        QCOMPARE(f.card()->dropHighlight(), 1.0); // no animation under reduce motion
        // Leaving without a drop must undo the mark by itself, as no drop event will come to do
        // it.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(f.card(), &leave);
        QVERIFY(!f.state.composerDropTargeted());
        QCOMPARE(f.card()->dropHighlight(), 0.0);
        QVERIFY(f.model.composerAttachments().isEmpty());
    }

    void passageChipAndItsRemoval()
    {
        using namespace tovan::composerview_test;
        NotebookCanvasComposerFixture f;
        // Source 400 is the one the fixture loaded, so the chip can show its title next to the
        // page number.
        f.model.setComposerSourceID(tovan::test::uuidN(400));
        auto anchor = tovan::test::passageAnchor(12, QStringLiteral("  Light   bends\nat the surface "));
        anchor.sectionLabel = QStringLiteral("Refraction");
        f.model.setComposerAnchor(anchor);
        f.settle();
        auto* chip = f.context()->passageChip();
        QVERIFY(chip);
        QCOMPARE(chip->title(), QStringLiteral("Optics  \u00B7  p. 12"));
        // The chip cuts the blanks at both ends but keeps those inside, the line break included.
        QCOMPARE(chip->quote(), QStringLiteral("Light   bends\nat the surface"));
        QCOMPARE(chip->removeButton()->accessibleName(), QStringLiteral("Remove highlighted passage context"));
        QTest::mouseClick(chip->removeButton(), Qt::LeftButton);
        f.settle();
        QVERIFY(!f.model.composerAnchor());
        QVERIFY(!f.context()->passageChip());
        // What was removed stays recorded in the state after the model's anchor is gone. Its text
        // is tidied further than the chip's: each run of blanks or line breaks becomes one space,
        // so "Light   bends\nat" turns into "Light bends at".
        QCOMPARE(f.state.draftContextRemoval()->selection.text, QStringLiteral("Light bends at the surface"));
        QCOMPARE(f.state.draftContextRemoval()->selection.pageNumber, 12);
        QCOMPARE(f.state.draftContextRemoval()->selection.sectionLabel, QStringLiteral("Refraction"));
        // With its only chip gone the row counts as empty and hides, so it takes no room on the
        // card.
        QVERIFY(f.context()->isEmpty());
        QVERIFY(!f.context()->isVisible());
    }

    void explorationChips()
    {
        using namespace tovan::composerview_test;
        NotebookCanvasComposerFixture f;
        f.model.setGaps({tovan::test::makeGap(1)});
        tovan::CanvasPrinciple principle;
        principle.id = tovan::test::uuidN(20);
        principle.title = QStringLiteral("Energy is conserved");
        f.model.setPrinciples({principle});
        // Names the gap made above, whose title the chip shows. The principle is set as well, to
        // see which of the two wins.
        f.model.setComposerGapID(tovan::test::uuidN(701));
        f.model.setComposerPrincipleID(tovan::test::uuidN(20));
        f.settle();
        auto* chip = f.context()->explorationChip();
        QVERIFY(chip);
        // When both resolve, the gap is the one shown, and there is a single chip. Its button
        // clears both ids, so the principle does not surface in its place.
        QCOMPARE(chip->kind(), tovan::ComposerExplorationChip::Kind::gap);
        QCOMPARE(chip->text(), QStringLiteral("Exploring gap: Scattering"));
        QCOMPARE(chip->removeButton()->accessibleName(), QStringLiteral("Remove principle context"));
        QTest::mouseClick(chip->removeButton(), Qt::LeftButton);
        f.settle();
        QVERIFY(!f.model.composerGapID() && !f.model.composerPrincipleID());
        QVERIFY(!f.context()->explorationChip());

        f.model.setComposerGapID(tovan::test::uuidN(709)); // names no loaded gap
        f.model.setComposerPrincipleID(tovan::test::uuidN(20));
        f.settle();
        chip = f.context()->explorationChip();
        // The gap id finds nothing to show, so the chip falls back to the principle.
        QCOMPARE(chip->kind(), tovan::ComposerExplorationChip::Kind::principle);
        QCOMPARE(chip->text(), QStringLiteral("Energy is conserved"));
        QTest::mouseClick(chip->removeButton(), Qt::LeftButton);
        f.settle();
        QVERIFY(!f.model.composerPrincipleID());
        // Removing a principle chip clears only the principle. The gap id, which was never on
        // screen, is left as it was.
        QCOMPARE(f.model.composerGapID(), tovan::test::uuidN(709));
    }

    void attachmentStripAndRemoval()
    {
        using namespace tovan::composerview_test;
        // A window of 700 is too narrow for five cards: 5 x 205 is already 1025 without any
        // spacing.
        NotebookCanvasComposerFixture f(QSize(700, 600));
        f.model.setComposerAttachments({attachment(1), attachment(2), attachment(3), attachment(4), attachment(5)});
        f.settle();
        const auto cards = f.context()->attachmentCards();
        QCOMPARE(cards.size(), 5);
        // One line that scrolls sideways.
        QCOMPARE(f.context()->attachmentStrip()->height(), 58);
        // The inner widget being wider than the viewport is what proves that the cards run on
        // sideways instead of wrapping or shrinking.
        QVERIFY(f.context()->attachmentStrip()->widget()->width() > f.context()->attachmentStrip()->viewport()->width());
        for (auto* card : cards)
            QCOMPARE(card->size(), QSize(205, 58));
        QCOMPARE(cards[1]->removeButton()->accessibleName(), QStringLiteral("Remove figure-2.png"));
        QTest::mouseClick(cards[1]->removeButton(), Qt::LeftButton);
        f.settle();
        // The second of five was removed, so the one that was third moves up to index 1. The card
        // list is asked for again, since the list read earlier no longer matches.
        QCOMPARE(f.model.composerAttachments().size(), 4);
        QCOMPARE(f.model.composerAttachments()[1].id, QStringLiteral("file-3"));
        QCOMPARE(f.context()->attachmentCards().size(), 4);
    }

    void relationshipMenu_data()
    {
        QTest::addColumn<bool>("parent");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<tovan::CanvasEdgeType>("edge");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<bool>("branchesEnabled");
        QTest::addColumn<QString>("choice");
        // The question number expected as parent after the choice, with 0 standing for no parent.
        QTest::addColumn<int>("parentAfter");
        QTest::addColumn<QString>("titleAfter");
        using E = tovan::CanvasEdgeType;
        QTest::newRow("nothing, choose new root") << false << false << E::followup << "New Root" << "leaf" << false << "new-root" << 0 << "New Root";
        // A selected question enables the branch choices but does not become the parent by itself:
        // the title is still New Root. Choosing Tangent is what makes question 2 the parent.
        QTest::newRow("selected, choose tangent") << false << true << E::followup << "New Root" << "leaf" << true << "tangent" << 2 << "Tangent";
        QTest::newRow("follow-up, choose new root") << true << false << E::followup << "Follow-up" << "arrow.turn.down.right" << true << "new-root" << 0 << "New Root";
        // An existing parent wins over the selection. Question 2 is selected, but the draft stays
        // under question 1 and only its edge type changes.
        QTest::newRow("tangent, choose follow-up") << true << true << E::tangent << "Tangent" << "arrow.triangle.branch" << true << "followup" << 1 << "Follow-up";
    }
    void relationshipMenu()
    {
        using namespace tovan::composerview_test;
        QFETCH(bool, parent);
        QFETCH(bool, selected);
        QFETCH(tovan::CanvasEdgeType, edge);
        QFETCH(QString, title);
        QFETCH(QString, symbol);
        QFETCH(bool, branchesEnabled);
        QFETCH(QString, choice);
        QFETCH(int, parentAfter);
        QFETCH(QString, titleAfter);
        // A process-wide setting, so it is made before the menu opens and taken back at the end of
        // the test.
        tovan::TovanDropdownMenuButton::setPanelHostingOverride(tovan::TovanDropdownMenuButton::PanelHosting::windowOverlay);
        NotebookCanvasComposerFixture f;
        if (parent)
            f.model.setComposerParentID(tovan::test::uuidN(1));
        if (selected)
            f.model.setSelectedQuestionID(tovan::test::uuidN(2));
        f.model.setComposerEdgeType(edge);
        f.settle();
        auto* menu = f.card()->relationshipMenu();
        auto* dropdown = menu->dropdown();
        QCOMPARE(dropdown->trigger()->displayTitle(), title);
        QCOMPARE(dropdown->trigger()->symbolName(), symbol);
        const QFontMetricsF metrics(tovan::TovanFonts::font(11.5, tovan::FontWeight::semibold));
        // The button fits its title: the text's width rounded up, plus 40, at a fixed height of
        // 30. The font must be the one the button draws with, or the sum does not hold.
        QCOMPARE(menu->size(), QSize(int(std::ceil(metrics.horizontalAdvance(title))) + 40, 30));
        const auto& c = dropdown->configuration();
        QCOMPARE(c.accessibilityLabel, QStringLiteral("Question relationship"));
        QCOMPARE(c.menuPlacement, tovan::TovanDropdownMenuPlacement::above);
        QCOMPARE(c.preferredMenuWidth, std::optional(172.0));
        // New Root is the absence of a choice, so without a parent the list of selected ids is
        // empty and the clear row counts as selected.
        QCOMPARE(c.selectedIDs.isEmpty(), !parent);
        dropdown->showMenu();
        f.settle();
        QVERIFY(dropdown->isMenuOpen());
        QCOMPARE(dropdown->optionRow("followup")->isRowEnabled(), branchesEnabled);
        QCOMPARE(dropdown->optionRow("tangent")->isRowEnabled(), branchesEnabled);
        QVERIFY(dropdown->clearRow()->isRowEnabled());
        QCOMPARE(dropdown->clearRow()->isSelected(), !parent);
        // New Root is the clear row and not one of the options, so it cannot be looked up by id
        // like the other two.
        QWidget* row = choice == u"new-root" ? static_cast<QWidget*>(dropdown->clearRow())
                                             : static_cast<QWidget*>(dropdown->optionRow(choice));
        QTest::mouseClick(row, Qt::LeftButton);
        f.settle();
        QCOMPARE(f.model.composerParentID(), parentAfter ? std::optional(tovan::test::uuidN(parentAfter)) : std::nullopt);
        QCOMPARE(dropdown->trigger()->displayTitle(), titleAfter);
        QVERIFY(!dropdown->isMenuOpen());
        tovan::TovanDropdownMenuButton::setPanelHostingOverride(std::nullopt);
    }

    void slashMenuRows()
    {
        using namespace tovan::composerview_test;
        NotebookCanvasComposerFixture f;
        f.type(QStringLiteral("/"));
        auto* menu = f.composer->slashMenu();
        QVERIFY(menu->isVisible());
        // Unavailable commands stay in the list but are disabled: all four rows are there although
        // only two can be used.
        QCOMPARE(menu->rows().size(), 4);
        QVERIFY(!menu->row(tovan::ComposerSlashCommand::followUp)->isEnabled());
        QVERIFY(!menu->row(tovan::ComposerSlashCommand::tangent)->isEnabled());
        QVERIFY(menu->row(tovan::ComposerSlashCommand::newRoot)->isHighlighted());
        QCOMPARE(menu->row(tovan::ComposerSlashCommand::attachFile)->accessibleName(),
                 QStringLiteral("/attach-file. Add images, PDFs, or other files"));
        // The menu stands above the card, no wider than 520 plus its shadow room.
        QCOMPARE(menu->bodyGeometry().bottom() + 1, f.card()->geometry().y() - 10);
        QVERIFY(menu->bodyGeometry().width() <= 520);
        // Hover highlights an available row only.
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
        QCoreApplication::sendEvent(menu->row(tovan::ComposerSlashCommand::tangent), &enter);
        QCOMPARE(f.state.selectedSlashCommandIndex(), 2);
        QCoreApplication::sendEvent(menu->row(tovan::ComposerSlashCommand::attachFile), &enter);
        QCOMPARE(f.state.selectedSlashCommandIndex(), 3);
        // A selected question makes the branch rows available.
        f.model.setSelectedQuestionID(tovan::test::uuidN(2));
        f.settle();
        // The open menu follows the selection by itself, with no need to type the slash again.
        QVERIFY(menu->row(tovan::ComposerSlashCommand::tangent)->isEnabled());
        QTest::mouseClick(menu->row(tovan::ComposerSlashCommand::tangent), Qt::LeftButton);
        f.settle();
        // The click uses the selected question as parent, sets the edge type, closes the menu and
        // returns the focus to the field, ready for the question's text.
        QCOMPARE(f.model.composerParentID(), tovan::test::uuidN(2));
        QCOMPARE(f.model.composerEdgeType(), tovan::CanvasEdgeType::tangent);
        QVERIFY(!menu->isVisible());
        QTRY_VERIFY(f.field()->hasFocus());
        // No command begins with "x", so there is nothing to offer and the menu stays away.
        f.type(QStringLiteral("/x"));
        QVERIFY(!menu->isVisible());
    }

    void attachmentImporter()
    {
        using namespace tovan::composerview_test;
        NotebookCanvasComposerFixture f;
        auto* attach = f.card()->attachButton();
        QCOMPARE(attach->toolTip(), QStringLiteral("Attach images (PNG, JPEG, WebP)"));
        QCOMPARE(f.card()->screenshotButton()->accessibleName(), QStringLiteral("Select screenshot area"));
        QTest::mouseClick(attach, Qt::LeftButton);
        QVERIFY(f.state.attachmentImporterPresented());
        // The dialog follows the state's presented flag: the button only sets the flag, and the
        // composer makes the dialog.
        QFileDialog* importer = f.composer->attachmentImporter();
        QVERIFY(importer);
        QCOMPARE(importer->fileMode(), QFileDialog::ExistingFiles);
        QCOMPARE(importer->nameFilters(), QStringList{QStringLiteral("Images (*.png *.jpg *.jpeg *.webp)")});
        // It opens where every file dialog of Tovan opens, not where Tovan was started.
        QCOMPARE(importer->directory().absolutePath(), QDir(fileDialogStartFolder()).absolutePath());
        Q_EMIT importer->urlsSelected({f.file("x.png", pngBytes()), f.file("y.webp", pngBytes())});
        // QFileDialog makes done() protected while QDialog leaves it public. Calling through the
        // base type is allowed and still runs the dialog's own version, so it closes as if the
        // user had accepted.
        static_cast<QDialog*>(importer)->done(QDialog::Accepted);
        QTRY_COMPARE(f.model.composerAttachments().size(), 2);
        QVERIFY(!f.state.attachmentImporterPresented());
        // A cancelled import changes nothing.
        f.state.setAttachmentImporterPresented(true);
        // Opened through the flag this time, without the button. Rejecting the dialog has to set
        // the flag back, or the next attempt to open it would change nothing.
        QTRY_VERIFY(f.composer->attachmentImporter());
        f.composer->attachmentImporter()->reject();
        f.settle();
        QVERIFY(!f.state.attachmentImporterPresented());
        QCOMPARE(f.model.composerAttachments().size(), 2);
    }

    void screenshotSelection_data()
    {
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        // The expected size is in window points, not in pixels of the image.
        QTest::addColumn<QSize>("png"); // empty: cancelled
        QTest::newRow("click") << QPoint(100, 100) << QPoint(100, 100) << QSize();
        // 7 wide and 100 high: one side below 8 is enough to treat the drag as a slip and cancel
        // it. The next row, 8 by 8, is the smallest that counts.
        QTest::newRow("seven points wide") << QPoint(100, 100) << QPoint(107, 200) << QSize();
        QTest::newRow("eight by eight") << QPoint(100, 100) << QPoint(108, 108) << QSize(8, 8);
        // Dragged backwards, from the lower right to the upper left. The corners are put in order,
        // which gives 300 - 200 = 100 by 250 - 200 = 50.
        QTest::newRow("up and left") << QPoint(300, 250) << QPoint(200, 200) << QSize(100, 50);
        // The window measures 1000 by 700, so the part inside runs from 950 to 1000 and from 650
        // to 700, which is 50 by 50.
        QTest::newRow("past the window") << QPoint(950, 650) << QPoint(1400, 1400) << QSize(50, 50);
    }
    void screenshotSelection()
    {
        using namespace tovan::composerview_test;
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(QSize, png);
        NotebookCanvasComposerFixture f;
        f.model.setComposerFocusRequest(1);
        QTRY_VERIFY(f.field()->hasFocus());
        QTest::mouseClick(f.card()->screenshotButton(), Qt::LeftButton);
        auto* selector = f.composer->screenshotCapture()->selector();
        QVERIFY(selector);
        // The selector covers the whole window from its origin, so positions inside it are also
        // window positions.
        QCOMPARE(selector->geometry(), f.window.rect());
        QVERIFY(selector->hint()->isVisible());
        QCOMPARE(tovan::ScreenshotAreaSelector::hintText(), QStringLiteral("Drag to capture an area  \u00B7  Esc to cancel"));
        QTest::mousePress(selector, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(selector, to);
        QTest::mouseRelease(selector, Qt::LeftButton, Qt::NoModifier, to);
        f.settle();
        QVERIFY(!f.state.screenshotSelectionActive());
        QVERIFY(!f.composer->screenshotCapture()->selector());
        // The clock stands still unless it is advanced, so the wait of 180 ms can be checked on
        // both sides: nothing at 179, the picture one step later.
        f.clock.advance(std::chrono::milliseconds(179));
        f.settle();
        QVERIFY(f.model.composerAttachments().isEmpty()); // never before 0.18 s
        f.clock.advance(std::chrono::milliseconds(1));
        f.settle();
        // A default QSize counts as empty, which is how the cancelled rows are told apart.
        if (png.isEmpty()) {
            QVERIFY(f.model.composerAttachments().isEmpty());
            return;
        }
        QCOMPARE(f.model.composerAttachments().size(), 1);
        const auto& a = f.model.composerAttachments().first();
        QCOMPARE(a.name, QStringLiteral("Screenshot.png"));
        const QImage image = tovan::attachmentContent::decodeImage(a);
        // The image holds device pixels, so at a ratio of 2 the 8 by 8 row would give 16 by 16.
        QCOMPARE(image.size(), png * f.window.devicePixelRatioF());
        QVERIFY(f.state.composerFocused());
    }

    void escapeMidDragCancels()
    {
        using namespace tovan::composerview_test;
        NotebookCanvasComposerFixture f;
        f.state.beginScreenshotSelection();
        auto* selector = f.composer->screenshotCapture()->selector();
        QTest::mousePress(selector, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTest::mouseMove(selector, QPoint(200, 200));
        // From (10, 10) to (200, 200) is 190 on each side, which shows that a drag large enough to
        // capture was under way when Escape came.
        QCOMPARE(selector->selectionRect(), QRectF(10, 10, 190, 190));
        QTest::keyClick(selector, Qt::Key_Escape);
        f.settle();
        QVERIFY(!f.state.screenshotSelectionActive());
        // Well past the 180 ms wait, so a capture that was only delayed would show up here.
        f.clock.advance(std::chrono::seconds(1));
        f.settle();
        QVERIFY(f.model.composerAttachments().isEmpty());
    }

    void captureOfAClosedWindowOrAGoneComposer()
    {
        using namespace tovan::composerview_test;
        {
            NotebookCanvasComposerFixture f;
            f.state.setScreenshotSelectionActive(true);
            // Calls the capture directly, without a selector. It runs up to its wait before
            // control returns, so the selection is already switched off before the clock has
            // moved.
            tovan::async::detach(tovan::NotebookCanvasScreenshotCapture::captureScreenshotArea(
                &f.state, &f.window, QRectF(10, 10, 50, 50), f.clock));
            QVERIFY(!f.state.screenshotSelectionActive());
            // Hidden during the wait, so the capture finds no visible window when it resumes and
            // reports this through the model's error text.
            f.window.hide();
            f.clock.advance(std::chrono::milliseconds(180));
            f.settle();
            QCOMPARE(f.model.mutationError(), tovan::NotebookCanvasScreenshotCapture::windowNotFoundText());
            QVERIFY(f.model.composerAttachments().isEmpty());
        }
        // Five attachments: the capture runs and the model refuses it, focus still comes back.
        {
            NotebookCanvasComposerFixture f;
            // Five is the most the model takes, so these fill it and the captured picture is the
            // sixth.
            for (int i = 0; i < 5; ++i)
                f.model.attachScreenshot(pngBytes(), QStringLiteral("Screenshot.png"));
            tovan::async::detach(tovan::NotebookCanvasScreenshotCapture::captureScreenshotArea(
                &f.state, &f.window, QRectF(10, 10, 50, 50), f.clock));
            f.clock.advance(std::chrono::milliseconds(180));
            f.settle();
            QCOMPARE(f.model.mutationError(), tovan::NotebookCanvasModel::tooManyAttachmentsText());
            QVERIFY(f.state.composerFocused());
        }
        // The view state goes during the wait: the capture ends without a word.
        tovan::test::ManualClock clock;
        // Built by hand and not with the fixture, because the state has to die before the model
        // and the window do.
        tovan::test::FakeCanvasRepository repository;
        tovan::NotebookCanvasModel model{tovan::test::notebookUuid(), std::nullopt, std::nullopt, repository};
        QWidget window;
        window.resize(200, 200);
        window.show();
        auto* state = new tovan::NotebookCanvasComposerState(model);
        tovan::async::detach(tovan::NotebookCanvasScreenshotCapture::captureScreenshotArea(
            state, &window, QRectF(10, 10, 50, 50), clock));
        // The capture is suspended and was started with this pointer. On resuming it has to notice
        // that the state is gone: no error is set, nothing is attached, and the dead object is not
        // used.
        delete state;
        clock.advance(std::chrono::milliseconds(180));
        QCoreApplication::processEvents();
        QVERIFY(!model.mutationError());
        QVERIFY(model.composerAttachments().isEmpty());
    }

    void windowImageAtDoubleDensity()
    {
        QWidget window;
        window.resize(400, 300);
        // Without its own background fill the widget would leave the image's colours to the
        // platform, and the pixel checks below need known ones.
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::white);
        window.setPalette(palette);
        auto* red = new QWidget(&window);
        red->setAutoFillBackground(true);
        QPalette redPalette = red->palette();
        redPalette.setColor(QPalette::Window, Qt::red);
        red->setPalette(redPalette);
        red->setGeometry(10, 20, 100, 50);
        // The ratio is passed in, so double density is tested on any screen: 400 by 300 points
        // become 800 by 600 pixels.
        const QImage image = tovan::NotebookCanvasScreenshotCapture::windowImage(&window, 2);
        QCOMPARE(image.size(), QSize(800, 600));
        // The rectangle is in window points, and the scale follows from the image and window
        // sizes: 800 / 400 = 2. So (10, 20, 100, 50) cuts 200 by 100 pixels starting at (20, 40).
        const QByteArray png = tovan::NotebookCanvasScreenshotCapture::croppedPng(image, QRectF(10, 20, 100, 50), QSizeF(400, 300));
        QImage cut;
        QVERIFY(cut.loadFromData(png, "PNG"));
        QCOMPARE(cut.size(), QSize(200, 100));
        QCOMPARE(cut.pixelColor(0, 0), QColor(Qt::red));
        // The opposite corner, together with the first, catches a cut that is off by a pixel:
        // either one would then be white.
        QCOMPARE(cut.pixelColor(199, 99), QColor(Qt::red));
        // Reaching past the window: clipped to the image.
        const QByteArray edge = tovan::NotebookCanvasScreenshotCapture::croppedPng(image, QRectF(350, 250, 100, 100), QSizeF(400, 300));
        QVERIFY(cut.loadFromData(edge, "PNG"));
        // Of the 100 by 100 asked for, only 350 to 400 and 250 to 300 lie inside the window. Those
        // 50 by 50 points are 100 by 100 pixels.
        QCOMPARE(cut.size(), QSize(100, 100));
        QCOMPARE(cut.pixelColor(5, 5), QColor(Qt::white));
    }

    void beamPhase_data()
    {
        QTest::addColumn<double>("clock");
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<double>("phase");
        QTest::newRow("start") << 0.0 << false << 0.0;
        // One turn takes 4.2 seconds and the phase is the fraction of a turn done: 2.1 / 4.2 =
        // 0.5.
        QTest::newRow("half a turn") << 2.1 << false << 0.5;
        QTest::newRow("a whole turn wraps") << 4.2 << false << 0.0;
        // 1000 whole turns plus 1.05 / 4.2 leave 0.25, so a long running time does not shift the
        // phase.
        QTest::newRow("many turns later") << 4.2 * 1000 + 1.05 << false << 0.25;
        // A time before zero gives -0.25 of a turn, which has to wrap up to 0.75. A plain
        // remainder would stay negative.
        QTest::newRow("before the reference") << -1.05 << false << 0.75;
        // With reduce motion the phase is fixed at 0.1 whatever the clock says, so the beam is
        // still drawn but stands still.
        QTest::newRow("reduce motion") << 2.1 << true << 0.1;
        QTest::newRow("reduce motion later") << 77.7 << true << 0.1;
    }
    void beamPhase()
    {
        QFETCH(double, clock);
        QFETCH(bool, reduceMotion);
        QFETCH(double, phase);
        // Compared with a tolerance, because 4.2 has no exact binary form and the remainder after
        // many turns carries a small error.
        QVERIFY(std::abs(tovan::ComposerSubmitBorderBeam::phase(clock, reduceMotion) - phase) < 1e-9);
        // A tenth of a turn is 36 degrees. The sheen has its own angle, 30.8 at the same phase, so
        // the two must not be swapped.
        QCOMPARE(tovan::ComposerSubmitBorderBeam::ringDegrees(0.1), 36.0);
        QVERIFY(std::abs(tovan::ComposerSubmitBorderBeam::sheenDegrees(0.1) - 30.8) < 1e-9);
    }

    void beamTicksOnlyWithMotion()
    {
        auto& clock = tovan::TovanAnimationClock::shared();
        // Holds the time at half a turn, so the phase tells which rule applies: 0.1 for standing
        // still, 0.5 for turning.
        clock.setTimeOverride(2.1);
        QWidget host;
        auto* beam = new tovan::ComposerSubmitBorderBeam(&host);
        beam->resize(38, 38);
        host.show();
        host.activateWindow();
        // The beam turns only in the active window, so the test has to wait for activation before
        // it can blame anything else for a still beam.
        QVERIFY(QTest::qWaitForWindowActive(&host));
        QVERIFY(beam->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(beam->currentPhase(), 0.1); // reduce motion is on in these tests
        QVERIFY(!beam->isTicking());
        // The existing beam must react to the change at once: no new widget is made and nothing is
        // waited for.
        tovan::TovanMotionPreference::shared().setOverride(false);
        QVERIFY(beam->isTicking());
        QCOMPARE(beam->currentPhase(), 0.5);

        // A window in the background stands still and turns again once it is in front.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // Losing activation is reported by the window system in its own time, hence the wait.
        // Stopping the ticks spares a background window needless repaints.
        QTRY_VERIFY(!beam->isTicking());
        host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        QTRY_VERIFY(beam->isTicking());

        tovan::TovanMotionPreference::shared().setOverride(true);
        QVERIFY(!beam->isTicking());
        clock.setTimeOverride(std::nullopt);
    }

    void beamFramesMatchTheLayeredDrawing_data()
    {
        QTest::addColumn<double>("clock");
        QTest::addColumn<bool>("dark");
        QTest::newRow("start, light") << 0.0 << false;
        // 0.7 / 4.2 is a sixth. The two dark rows stand at 1.05 / 4.2 = 1/4 and 3.5 / 4.2 = 5/6 of
        // a turn.
        QTest::newRow("a sixth of a turn, light") << 0.7 << false;
        QTest::newRow("a quarter, dark") << 1.05 << true;
        QTest::newRow("most of a turn, dark") << 3.5 << true;
    }
    void beamFramesMatchTheLayeredDrawing()
    {
        // The turning frames come from pictures drawn once; each must look like the beam drawn afresh.
        QFETCH(double, clock);
        QFETCH(bool, dark);
        auto& time = tovan::TovanAnimationClock::shared();
        // The time is held still, so the widget's picture and the direct drawing are made for the
        // same moment.
        time.setTimeOverride(clock);
        tovan::TovanMotionPreference::shared().setOverride(false);
        QWidget host;
        QPalette palette = host.palette();
        // The row's scheme is given twice: to the widget as a window colour, and to paintDirect()
        // as a flag. The two must agree, or the pictures differ for no fault of the cache.
        palette.setColor(QPalette::Window, dark ? QColor(30, 30, 32) : QColor(246, 246, 246));
        host.setPalette(palette);
        auto* beam = new tovan::ComposerSubmitBorderBeam(&host);
        beam->resize(38, 38);
        host.resize(60, 60);
        host.show();
        QCoreApplication::processEvents();

        QImage cached(beam->size(), QImage::Format_ARGB32_Premultiplied);
        cached.fill(Qt::transparent);
        // Leaving out the DrawWindowBackground flag keeps the host's colour out of the image, so
        // it holds the beam alone on transparent ground, like the direct picture.
        beam->render(&cached, QPoint(), QRegion(), QWidget::DrawChildren);
        QImage direct(beam->size(), QImage::Format_ARGB32_Premultiplied);
        direct.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is read below.
            QPainter painter(&direct);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(Qt::NoBrush);
            // The phase goes through framePhase(), so the direct drawing shows the same step of
            // the turn as the stored frame and not one slightly beside it.
            beam->paintDirect(painter, tovan::ComposerSubmitBorderBeam::framePhase(beam->currentPhase()), dark);
        }
        // Counts the pixels that differ clearly. The image has 38 x 38 = 1444 of them and a
        // twentieth is 72, so up to 71 may be off.
        int far = 0;
        double drawn = 0;
        for (int y = 0; y < direct.height(); ++y)
            for (int x = 0; x < direct.width(); ++x) {
                const QColor a = cached.pixelColor(x, y), b = direct.pixelColor(x, y);
                drawn += b.alpha();
                // The largest difference among the four channels decides, so a pixel wrong in its
                // alpha alone is noticed too.
                const int d = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                        std::abs(a.blue() - b.blue()), std::abs(a.alpha() - b.alpha())});
                if (d > 48)
                    ++far;
            }
        // Two empty pictures would agree perfectly, so the direct one must have some ink for the
        // comparison to mean anything.
        QVERIFY(drawn > 0);
        // Resampling a turned picture softens the thin core a little; a beam turned the wrong way, or
        // with its glow cut at the corners, is far on a good part of the ring.
        QVERIFY2(far < direct.width() * direct.height() / 20, qPrintable(QString::number(far)));

        tovan::TovanMotionPreference::shared().setOverride(true);
        time.setTimeOverride(std::nullopt);
    }

    void beamIsHiddenFromAccessibility()
    {
        QWidget host;
        auto* beam = new tovan::ComposerSubmitBorderBeam(&host);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(beam);
        // An interface still exists, but it answers as invisible, without a role and without a
        // name, so assistive tools have nothing to announce.
        QVERIFY(iface);
        QVERIFY(iface->state().invisible);
        QCOMPARE(iface->role(), QAccessible::NoRole);
        QCOMPARE(iface->text(QAccessible::Name), QString());
        // Only the decoration is hidden: its host keeps its own role.
        QCOMPARE(QAccessible::queryAccessibleInterface(&host)->role(), QAccessible::Client);
    }

    void slashMenuRisesAndFadesThenLeavesTheSameWay()
    {
        using namespace tovan::composerview_test;
        // Set before the typing that opens the menu, or the menu would appear in its final place
        // at once and there would be no transition to observe.
        tovan::TovanMotionPreference::shared().setOverride(false);
        NotebookCanvasComposerFixture f;
        auto* menu = f.composer->slashMenu();
        f.type(QStringLiteral("/"));
        QVERIFY(menu->isPresented() && menu->isVisible());
        QVERIFY(menu->appearance() < 1);
        QVERIFY(menu->transitionOffset() > 0); // starts below its place, behind the card
        // Only at rest is the offset zero and the graphics effect gone. An effect left in place
        // would keep the menu rendering through an extra buffer.
        QTRY_COMPARE(menu->appearance(), 1.0);
        QCOMPARE(menu->transitionOffset(), 0);
        QVERIFY(!menu->graphicsEffect()); // no offscreen rendering at rest
        QTest::keyClick(f.field(), Qt::Key_Escape);
        // Two different questions: isPresented() turns false as soon as the menu is told to go,
        // while isVisible() stays true until the fade has ended.
        QVERIFY(!menu->isPresented());
        QVERIFY(menu->isVisible()); // still leaving
        // A leaving menu no longer takes clicks, so a row cannot be chosen after Escape.
        QVERIFY(menu->testAttribute(Qt::WA_TransparentForMouseEvents));
        QTRY_VERIFY(!menu->isVisible());
        QCOMPARE(menu->appearance(), 0.0);
        tovan::TovanMotionPreference::shared().setOverride(true);
    }

    void clicksThroughTheBeamReachTheButton()
    {
        using namespace tovan::composerview_test;
        NotebookCanvasComposerFixture f;
        f.type(QStringLiteral("Why?"));
        f.repository.streams.push_back(tovan::test::StreamScript::open());
        auto* send = f.card()->sendButton();
        // The beam reaches round the whole button and lies over it, so without care it would catch
        // every click meant for the button.
        QVERIFY(send->beam()->geometry().contains(send->geometry()));
        // childAt() skips widgets that are transparent for mouse events, so it finds the button
        // just as a real click would.
        QCOMPARE(f.card()->childAt(send->geometry().center()), send); // the beam over it takes no clicks
        QTest::mouseClick(send, Qt::LeftButton, Qt::NoModifier, send->rect().center());
        f.settle();
        QCOMPARE(f.repository.calls, QStringList{QStringLiteral("ask:Why?")});
    }

    void iconButton()
    {
        int runs = 0;
        tovan::ComposerIconButton enabled(QStringLiteral("Attach"), QStringLiteral("paperclip"), false, [&] { ++runs; });
        // The flag before the callback disables the button. Both buttons share one counter, so a
        // total of 1 means that only the first of them ran.
        tovan::ComposerIconButton disabled(QStringLiteral("Capture"), QStringLiteral("camera"), true, [&] { ++runs; });
        enabled.show();
        disabled.show();
        QCOMPARE(enabled.size(), QSize(34, 34));
        QTest::mouseClick(&enabled, Qt::LeftButton);
        QTest::mouseClick(&disabled, Qt::LeftButton);
        QCOMPARE(runs, 1);
        QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
        // The event goes to both buttons, but only the enabled one lights up. The disabled one
        // keeps its tooltip and its name, so it can still tell what it is.
        QCoreApplication::sendEvent(&enabled, &enter);
        QCoreApplication::sendEvent(&disabled, &enter);
        QCOMPARE(enabled.highlight(), 1.0);
        QCOMPARE(disabled.highlight(), 0.0);
        QCOMPARE(disabled.toolTip(), QStringLiteral("Capture"));
        QCOMPARE(disabled.accessibleName(), QStringLiteral("Capture"));
    }

    void attachmentCard_data()
    {
        using namespace tovan::composerview_test;
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QString>("dataUrl");
        QTest::addColumn<bool>("thumbnail");
        QTest::addColumn<QString>("placeholder");
        const QString good = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(pngBytes().toBase64());
        QTest::newRow("picture") << "image/png" << good << true << "photo";
        // The "*" is no base64 character, so the payload cannot be decoded. The card falls back to
        // the picture symbol, since the type still says image.
        QTest::newRow("corrupted payload") << "image/png" << QStringLiteral("data:image/png;base64,iVBO*") << false << "photo";
        // The payload is a good picture, but the MIME type rules it out: it is judged first, and
        // the card shows the document symbol.
        QTest::newRow("not an image") << "application/pdf" << good << false << "doc";
    }
    void attachmentCard()
    {
        using namespace tovan::composerview_test;
        QFETCH(QString, mimeType);
        QFETCH(QString, dataUrl);
        QFETCH(bool, thumbnail);
        QFETCH(QString, placeholder);
        int removes = 0;
        auto a = attachment(1, mimeType, dataUrl);
        // Far too long for the card, which must keep its fixed size and shorten the name instead
        // of growing.
        a.name = QStringLiteral("a-very-long-file-name-that-cannot-fit-on-one-line-of-the-card.png");
        tovan::ComposerAttachmentCard card(a, [&] { ++removes; });
        card.show();
        QCOMPARE(card.size(), QSize(205, 58));
        QCOMPARE(card.hasThumbnail(), thumbnail);
        QCOMPARE(card.placeholderSymbol(), placeholder);
        // The helper's 48,600 bytes, counted in thousands, are 48.6 and round to 49. Counting by
        // 1024 would give 47.
        QCOMPARE(card.sizeText(), QStringLiteral("49 KB"));
        QTest::mouseClick(card.removeButton(), Qt::LeftButton);
        QCOMPARE(removes, 1);
    }

    void attachmentPreview()
    {
        using namespace tovan::composerview_test;
        QWidget window;
        window.resize(900, 700);
        const QColor accent = QColor::fromRgbF(0.2f, 0.43f, 0.78f);
        auto* picture = new tovan::CanvasAttachmentPreview(attachment(1), accent, &window);
        // The type is compared with its case, so "IMAGE/PNG" does not pass as an image even though
        // the bytes are a valid picture. This gives the test a preview that cannot be shown.
        auto* broken = new tovan::CanvasAttachmentPreview(attachment(2, QStringLiteral("IMAGE/PNG")), accent, &window);
        broken->move(0, 80);
        window.show();
        QCOMPARE(picture->kindSymbol(), QStringLiteral("photo"));
        QCOMPARE(broken->kindSymbol(), QStringLiteral("doc"));
        QCOMPARE(picture->accessibleName(), QStringLiteral("Attachment figure-1.png, 49 KB"));
        QCOMPARE(picture->toolTip(), QStringLiteral("View figure-1.png"));
        QTest::mouseClick(picture, Qt::LeftButton);
        QVERIFY(picture->isShowingPreview());
        // Modal to its own window only, so other windows stay usable while the picture is open.
        QCOMPARE(picture->sheet()->windowModality(), Qt::WindowModal);
        QCOMPARE(picture->sheet()->size(), QSize(680, 500));
        QVERIFY(picture->sheet()->showsImage());
        QCOMPARE(picture->sheet()->closeButton()->accessibleName(), QStringLiteral("Close image preview"));
        QTest::keyClick(picture->sheet(), Qt::Key_Escape);
        QTRY_VERIFY(!picture->isShowingPreview());
        // Opening and closing the first preview left the second untouched, so the click below
        // starts from a closed state.
        QVERIFY(!broken->isShowingPreview()); // each preview owns its sheet
        QTest::mouseClick(broken, Qt::LeftButton);
        QVERIFY(!broken->sheet()->showsImage());
        // Found by type inside the sheet, where this view takes the place of the picture when
        // there is none to show.
        auto* empty = broken->sheet()->findChild<tovan::ContentUnavailableView*>();
        QVERIFY(empty);
        QCOMPARE(empty->title(), QStringLiteral("Preview unavailable"));
        QCOMPARE(empty->description(), QStringLiteral("The saved attachment could not be opened."));
        QTest::mouseClick(broken->sheet()->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!broken->isShowingPreview());
    }
};

// Registers the class with the test runner. The moc include below must stay after the class,
// because it holds the meta-object code by which Qt finds the test slots.
TOVAN_TEST(NotebookCanvasComposerTest)
#include "tst_NotebookCanvasComposer.moc"
