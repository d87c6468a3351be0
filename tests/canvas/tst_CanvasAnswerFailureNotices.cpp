#include "AnnouncementLog.h"
#include "FocusInSight.h"
#include "NotebookScreenRig.h"
#include "TestRegistry.h"

#include "canvas/view/composer/NotebookCanvasComposer.h"
#include "canvas/view/layer/CanvasExpandedCardOverlay.h"
#include "canvas/view/layer/NotebookCanvasLayer.h"
#include "canvas/view/question/CanvasAnswerFailureNotices.h"
#include "canvas/view/question/QuestionAnswerContent.h"
#include "canvas/view/question/QuestionExpandedContent.h"
#include "foundation/Async.h"
#include "foundation/TovanError.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace canvasanswerfailurenotices {

enum class Failure { lost, cut, attemptOverSaved };

struct Screen {
    NotebookScreenRig rig;
    NotebookCanvasView* view = nullptr;

    Screen()
    {
        view = rig.show(makeSnapshot({makeQuestion(1)}));
        view->activateWindow();
    }
    QPlainTextEdit* field() const { return view->composer()->card()->textField(); }
    QuestionExpandedContent* opened() const { return view->canvasLayer()->expandedOverlay().content(); }
    QWidget* tryAgain() const
    {
        QuestionExpandedContent* content = opened();
        return content && content->answerContent() ? content->answerContent()->tryAgainButton() : nullptr;
    }
    // Asks `text` from the composer, by keys, over a stream the test feeds; returns the question's id.
    QUuid ask(StreamScript& script, const QString& text = QStringLiteral("Why is the sky blue?"))
    {
        script = StreamScript::open();
        rig.repository->streams.push_back(script);
        field()->setFocus();
        QTest::keyClicks(field(), text);
        QTest::keyClick(field(), Qt::Key_Return);
        spinUntil([&] { return !rig.repository->createRequests.isEmpty(); });
        const QUuid id = rig.repository->createRequests.last().idempotencyKey;
        CanvasQuestion created = makeQuestion(5, CanvasAnswerStatus::streaming);
        created.id = id;
        created.questionText = text;
        created.answerText.reset();
        script.feed->push(CanvasStreamEvent::created(created, false));
        spinUntil([&] { return rig.model().question(id) && rig.model().confirmedQuestionIDs().contains(id); });
        return id;
    }
    // Asks in the active window, and the answer's stream fails: the question's id once its Try
    // again shows and the ask has ended, else a null id.
    QUuid askFailing(StreamScript& script)
    {
        if (!QTest::qWaitForWindowActive(view))
            return {};
        const QUuid id = ask(script);
        script.feed->fail(std::make_exception_ptr(TransportError(TransportError::Kind::networkConnectionLost)));
        const bool shown = QTest::qWaitFor(
            [this] { return tryAgain() && tryAgain()->isVisible() && !rig.model().submitting(); }, test::tryPatienceMs);
        return shown ? id : QUuid();
    }
};

TransportError lostConnection() { return TransportError(TransportError::Kind::networkConnectionLost); }

} // namespace canvasanswerfailurenotices

Q_DECLARE_METATYPE(canvasanswerfailurenotices::Failure)

// A failed or cut answer is told to a screen reader as it fails, once; and the keyboard, still in
// the composer where the question was asked, reaches its Try again with one Tab.
class CanvasAnswerFailureNoticesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aFailedAnswerIsToldOnceAsItFails_data()
    {
        using canvasanswerfailurenotices::Failure;
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("first"); // the told text's start, before the error
        QTest::newRow("a new answer lost") << Failure::lost << QuestionAnswerContent::failedAnswerText();
        QTest::newRow("a new answer cut") << Failure::cut << QuestionAnswerContent::cutAnswerText();
        QTest::newRow("a new attempt over a saved answer") << Failure::attemptOverSaved
                                                           << QuestionAnswerContent::failedAttemptText();
    }
    void aFailedAnswerIsToldOnceAsItFails()
    {
        using namespace canvasanswerfailurenotices;
        QFETCH(Failure, failure);
        QFETCH(QString, first);
        Screen s;
        AnnouncementLog said;
        QUuid id = uuidN(1);
        if (failure == Failure::attemptOverSaved) {
            reanswerFailing(s);
        } else {
            StreamScript script;
            id = s.ask(script);
            if (failure == Failure::cut) {
                script.feed->push(CanvasStreamEvent::delta(id, QStringLiteral("Light is ")));
                script.feed->fail(std::make_exception_ptr(
                    TransportError(TransportError::Kind::dataLengthExceedsMaximum, QStringLiteral("The answer ran past its limit."))));
            } else {
                script.feed->fail(std::make_exception_ptr(lostConnection()));
            }
        }
        QTRY_VERIFY(s.rig.model().questionErrors().contains(id) && !s.rig.model().submitting()
                    && s.rig.model().answerRequests().isEmpty());
        const QString told = first + u' ' + s.rig.model().questionErrors().value(id);
        QTRY_COMPARE(said.texts().count(told), 1);
        QCOMPARE(said.texts().filter(first).size(), 1);

        // Shown again, laid out again, loaded again: known, not told again.
        const std::optional<QUuid> opened = s.rig.model().expandedQuestionID();
        s.rig.model().setExpandedQuestionID(std::nullopt);
        spin();
        s.rig.model().setExpandedQuestionID(id);
        spin();
        s.view->resize(1100, 760);
        spin();
        s.rig.model().setExpandedQuestionID(opened);
        spin();
        QCOMPARE(said.texts().filter(first).size(), 1);
    }

    // Tab from the composer lands on the failure's Try again, Shift+Tab goes back, and Space on it
    // asks again; text being typed keeps the keyboard.
    void tabFromTheComposerReachesTryAgain()
    {
        using namespace canvasanswerfailurenotices;
        Screen s;
        StreamScript script;
        const QUuid id = s.askFailing(script);
        QVERIFY(!id.isNull());
        // The failure took nothing from the keyboard.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(s.field()));
        QTest::keyClicks(s.field(), QStringLiteral("And"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(s.field()));
        QCOMPARE(s.field()->toPlainText(), QStringLiteral("And"));

        QTest::keyClick(s.field(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), s.tryAgain());
        QTest::keyClick(s.tryAgain(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(s.field()));
        QTest::keyClick(s.field(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), s.tryAgain());

        s.rig.repository->streams.push_back(StreamScript::open());
        QTest::keyClick(s.tryAgain(), Qt::Key_Space);
        QTRY_VERIFY(s.rig.repository->calls.contains(
            QStringLiteral("answer:%1:0").arg(FakeCanvasRepository::idText(id)))
                    || s.rig.repository->createRequests.size() == 2);
        QCOMPARE(s.field()->toPlainText(), QStringLiteral("And"));
    }

    // Try again pressed by keys, and the answer then comes: the keyboard is not left on nothing
    // when the failure card with its button gives way to the answer.
    void aSuccessfulRetryLeavesTheKeyboardOnTheCanvas()
    {
        using namespace canvasanswerfailurenotices;
        Screen s;
        StreamScript script;
        const QUuid id = s.askFailing(script);
        QVERIFY(!id.isNull());
        QTest::keyClick(s.field(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), s.tryAgain());

        StreamScript again = StreamScript::open();
        s.rig.repository->streams.push_back(again);
        QTest::keyClick(s.tryAgain(), Qt::Key_Space);
        QTRY_VERIFY(s.rig.model().question(id) && s.rig.model().question(id)->answerStatus == CanvasAnswerStatus::streaming);
        CanvasQuestion done = *s.rig.model().question(id);
        done.answerStatus = CanvasAnswerStatus::ready;
        done.answerText = QStringLiteral("Because.");
        again.feed->push(CanvasStreamEvent::delta(id, QStringLiteral("Because.")));
        again.feed->push(CanvasStreamEvent::completed(done, {}, {}));
        again.feed->finish();
        QTRY_COMPARE(s.rig.model().question(id)->answerStatus, CanvasAnswerStatus::ready);
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus && focus->isVisible() && s.view->isAncestorOf(focus),
                 focus ? focus->metaObject()->className() : "nothing");
        // Named, in sight and ringed: Space pressed Try again.
        const QString fault = test::focusInSightFault(focus);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

private:
    static void reanswerFailing(canvasanswerfailurenotices::Screen& s)
    {
        s.rig.repository->streams.push_back(
            StreamScript::failing({}, canvasanswerfailurenotices::lostConnection()));
        s.rig.repository->snapshots.pushError(TransportError(TransportError::Kind::timedOut));
        s.rig.model().setExpandedQuestionID(uuidN(1));
        spin();
        async::detach(s.rig.model().reanswer(uuidN(1)));
    }
};

TOVAN_TEST(CanvasAnswerFailureNoticesTest)
#include "tst_CanvasAnswerFailureNotices.moc"
