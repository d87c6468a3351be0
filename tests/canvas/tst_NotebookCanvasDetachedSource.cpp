/*
 * Tests how the notebook screen, its model and the controller of the detached source window keep
 * one companion source in step. A source chosen in the model reaches the controller through the
 * view; while detached, the view's host presents it in a window, and closing that window clears
 * the model's choice again. Showing a screen binds the controller to its notebook, and hiding or
 * deleting the screen releases it unless a hand-over was arranged. Windows and readers appear and
 * go through the event loop, so tests spin before they look, and whatever a rig needs is set
 * before show().
 */
#include "NotebookScreenRig.h"
#include "TestRegistry.h"

#include "app/CanvasSourceReaders.h"
#include "canvas/view/panels/CanvasSourceCompanion.h"
#include "canvas/view/panels/DetachedReaderChrome.h"
#include "canvas/view/panels/DetachedSourceWindowHost.h"
#include "sources/view/reader/SourceReaderHeader.h"
#include "sources/view/reader/SourceReaderView.h"

#include <QTest>
#include <QToolButton>

using namespace tovan;

namespace tst_notebookcanvasdetachedsource {

// Null while nothing is hosted, and also when the hosted widget is not a companion. Tests can
// therefore poll it until the reader has arrived.
CanvasSourceCompanion* shownCompanion(const DetachedSourceWindow& controller)
{
    return controller.hosting() ? qobject_cast<CanvasSourceCompanion*>(controller.hosting()->content()) : nullptr;
}

// Pops the companion source out as the source pane does.
void popOut(test::NotebookScreenRig& rig, int source)
{
    // The model is told first, then the controller gets the source before it is detached. The
    // calls go through rig.controller, the pointer that the hand-over test aims at another rig's
    // controller.
    rig.model().setSelectedCompanionSourceID(test::uuidN(source));
    rig.controller->setSourceID(test::uuidN(source));
    rig.controller->setDetached(true);
}

// A plain text document with a single section, enough for a real reader to open and show its
// header.
SourceReaderContent textContent(int source)
{
    SourceReaderContent c;
    c.contractVersion = QStringLiteral("source-ingestion-v1");
    c.sourceID = test::uuidN(source);
    c.title = QStringLiteral("Notes on light");
    c.storagePath = QStringLiteral("notes/light.txt");
    c.mimeType = QStringLiteral("text/plain");
    c.sections = {{QStringLiteral("Scattering"), QStringLiteral("Sunlight is scattered by the molecules of the air.")}};
    return c;
}

} // namespace tst_notebookcanvasdetachedsource

class tst_NotebookCanvasDetachedSource : public QObject {
    Q_OBJECT
private slots:
    void detachedSourceFollowsTheScreen();
    void companionSourceSeedsTheComposer_data();
    void companionSourceSeedsTheComposer();
    void closingTheCompanion_data();
    void closingTheCompanion();
    void navigationRaisesTheDetachedWindow_data();
    void navigationRaisesTheDetachedWindow();
    void hostOpensTheWindowWithTheCompanion();
    void handedOverWindowTakesTheNewScreensReader();
    void closingTheWindow_data();
    void closingTheWindow();
};

// Follows one controller through closing, hiding, deleting and showing the screen again. While the
// screen is shown the controller carries the notebook's id; afterwards it has no owner, no source
// and no window to keep.
void tst_NotebookCanvasDetachedSource::detachedSourceFollowsTheScreen()
{
    test::NotebookScreenRig rig;
    rig.show();
    // Showing the screen is enough to bind the controller; no source has to be open yet.
    QCOMPARE(rig.detached.ownerNotebookID(), std::optional(test::notebookUuid()));
    rig.model().setSelectedCompanionSourceID(test::uuidN(401));
    rig.detached.setDetached(true);
    // The learner closing the window clears the companion source.
    const std::function<void()> close = rig.detached.onClose();
    QVERIFY(close);
    close();
    QCOMPARE(rig.model().selectedCompanionSourceID(), std::nullopt);

    // The close callback cleared the source above, so it is chosen again to give the hiding screen
    // something to let go of.
    rig.model().setSelectedCompanionSourceID(test::uuidN(401));
    rig.detached.setSourceID(test::uuidN(401));
    // Copied while the screen is bound and called after the view has been deleted. The callback
    // must notice that by itself, since whoever holds a copy cannot be told.
    const std::function<void()> later = rig.detached.onClose();
    rig.view->hide();
    // The notebook's screen went: the controller lets the window go.
    QCOMPARE(rig.detached.ownerNotebookID(), std::nullopt);
    QVERIFY(!rig.detached.isDetached());
    QCOMPARE(rig.detached.sourceID(), std::nullopt);

    // A close callback kept from before does nothing once the screen is gone.
    delete rig.view.data();
    later();

    // Shown again, bound again; closed by deletion, released.
    rig.show();
    QCOMPARE(rig.detached.ownerNotebookID(), std::optional(test::notebookUuid()));
    // This time the view is deleted without being hidden first, so deletion alone has to release
    // the controller.
    delete rig.view.data();
    QCOMPARE(rig.detached.ownerNotebookID(), std::nullopt);
}

// Opening a source beside the canvas also makes it the source of the next question, but just when
// the composer is empty. White space doesn't count as a draft; a passage does, even with no text.
void tst_NotebookCanvasDetachedSource::companionSourceSeedsTheComposer_data()
{
    QTest::addColumn<QString>("draft");
    QTest::addColumn<bool>("passage");
    QTest::addColumn<bool>("seeded");
    QTest::newRow("empty composer") << QString() << false << true;
    QTest::newRow("white space and line breaks") << QStringLiteral("  \n\t ") << false << true;
    QTest::newRow("a draft in progress") << QStringLiteral("Why") << false << false;
    QTest::newRow("a passage from another source") << QString() << true << false;
}

void tst_NotebookCanvasDetachedSource::companionSourceSeedsTheComposer()
{
    QFETCH(QString, draft);
    QFETCH(bool, passage);
    QFETCH(bool, seeded);
    test::NotebookScreenRig rig;
    rig.show();
    NotebookCanvasModel& model = rig.model();
    // Draft and passage have to be in place before the companion source is set, because that
    // change is the moment the composer may be seeded.
    model.setComposerText(draft);
    if (passage) {
        model.setComposerSourceID(test::uuidN(402));
        model.setComposerAnchor(test::passageAnchor(3, QStringLiteral("a quote")));
    }
    // For the rows that aren't seeded, the source must stay what it was: none with the draft, 402
    // with the passage.
    const std::optional<QUuid> before = model.composerSourceID();
    model.setSelectedCompanionSourceID(test::uuidN(401));
    QCOMPARE(model.composerSourceID(), seeded ? std::optional(test::uuidN(401)) : before);
}

void tst_NotebookCanvasDetachedSource::closingTheCompanion_data()
{
    QTest::addColumn<bool>("detached");
    QTest::newRow("beside the canvas") << false;
    QTest::newRow("in its own window") << true;
}

void tst_NotebookCanvasDetachedSource::closingTheCompanion()
{
    QFETCH(bool, detached);
    test::NotebookScreenRig rig;
    rig.show();
    NotebookCanvasModel& model = rig.model();
    model.setSelectedCompanionSourceID(test::uuidN(401));
    // The controller is given source 401 by hand in both rows, so the row beside the canvas also
    // has a source that can be seen to stay or go.
    rig.detached.setDetached(detached);
    rig.detached.setSourceID(test::uuidN(401));

    // While detached the window follows the companion source.
    model.setSelectedCompanionSourceID(test::uuidN(402));
    // Detached, the controller moves on to 402 with the model. Beside the canvas it keeps 401.
    QCOMPARE(rig.detached.sourceID(), std::optional(test::uuidN(detached ? 402 : 401)));

    // Clearing the companion source empties the controller when the source was beside the canvas.
    // A detached window keeps showing 402, since it no longer depends on the pane.
    model.setSelectedCompanionSourceID(std::nullopt);
    QCOMPARE(rig.detached.isDetached(), detached);
    QCOMPARE(rig.detached.sourceID(), detached ? std::optional(test::uuidN(402)) : std::nullopt);
    // Either way the controller still serves this notebook, so leaving it lets a window go.
    QCOMPARE(rig.detached.ownerNotebookID(), std::optional(test::notebookUuid()));
    rig.view->hide();
    QVERIFY(!rig.detached.isDetached());
}

void tst_NotebookCanvasDetachedSource::navigationRaisesTheDetachedWindow_data()
{
    QTest::addColumn<bool>("detached");
    QTest::newRow("detached") << true;
    QTest::newRow("beside the canvas") << false;
}

void tst_NotebookCanvasDetachedSource::navigationRaisesTheDetachedWindow()
{
    QFETCH(bool, detached);
    test::NotebookScreenRig rig;
    rig.show();
    rig.model().setSelectedCompanionSourceID(test::uuidN(401));
    rig.detached.setDetached(true);
    // A bare widget stands in for the reader: the test looks at whether the window is visible, not
    // at what is in it.
    rig.detached.presentWindow(test::uuidN(401), [](QWidget* parent) { return new QWidget(parent); },
                               QStringLiteral("Notebook source"));
    QWidget* window = rig.detached.window();
    QVERIFY(window);
    // Hidden on purpose, so that being raised can be told from having been visible all along.
    window->hide();
    if (!detached)
        rig.detached.setDetached(false); // the window stays until torn down; nothing raises it

    // A fresh request id is how the model announces a navigation; no source or citation changes
    // here.
    rig.model().setSourceNavigationRequestID(QUuid::createUuid());
    QCOMPARE(window->isVisible(), detached);
    rig.detached.reset();
}

void tst_NotebookCanvasDetachedSource::hostOpensTheWindowWithTheCompanion()
{
    using namespace tst_notebookcanvasdetachedsource;
    test::NotebookScreenRig rig;
    // The repository is given to the rig before show(), so that the view is built with it.
    rig.sources = std::make_shared<test::CompanionRepository>();
    NotebookCanvasView* view = rig.show();
    // The host is a child of the view with no size. It exists to drive the window and must not
    // take up room on the canvas or cover it.
    QCOMPARE(view->detachedSourceHost()->parentWidget(), view);
    QCOMPARE(view->detachedSourceHost()->size(), QSize(0, 0));

    // Beside the canvas the host offers the source, but no window opens.
    rig.model().setSelectedCompanionSourceID(test::uuidN(401));
    // Gives the event loop time to open a window if it were going to. Checked at once, the next
    // line would pass either way.
    test::spin();
    QVERIFY(!rig.detached.window());

    popOut(rig, 401);
    // The window is opened from the event loop, not inside popOut, so the test waits for it.
    QVERIFY(test::spinUntil([&rig] { return rig.detached.window() != nullptr; }));
    QCOMPARE(rig.detached.window()->windowTitle(), QStringLiteral("Notebook source"));
    QCOMPARE(rig.detached.presentedSourceID(), std::optional(test::uuidN(401)));
    CanvasSourceCompanion* first = shownCompanion(rig.detached);
    QVERIFY(first);
    QCOMPARE(first->inputs().sourceID, test::uuidN(401));

    // Another source opened while detached moves into the window.
    rig.model().setSelectedCompanionSourceID(test::uuidN(402));
    // The presented source is the one in the window, while sourceID() is the one the controller
    // was given. Waiting for the first makes sure the reader itself has changed over.
    QVERIFY(test::spinUntil([&rig] { return rig.detached.presentedSourceID() == test::uuidN(402); }));
    QCOMPARE(rig.detached.sourceID(), std::optional(test::uuidN(402)));
    QCOMPARE(shownCompanion(rig.detached)->inputs().sourceID, test::uuidN(402));

    // Closing the companion leaves the detached window with its source.
    rig.model().setSelectedCompanionSourceID(std::nullopt);
    // Again a wait for something that must not happen: clearing the pane could have taken the
    // window with it.
    test::spin();
    QVERIFY(rig.detached.window());
    QCOMPARE(rig.detached.presentedSourceID(), std::optional(test::uuidN(402)));
}

// A hand-over keeps the window open; its reader then belongs to the screen now showing, so its
// actions reach the notebook that is open rather than the one that closed.
void tst_NotebookCanvasDetachedSource::handedOverWindowTakesTheNewScreensReader()
{
    using namespace tst_notebookcanvasdetachedsource;
    // The second rig uses this rig's controller. Being declared first, this one is destroyed last,
    // so the controller outlives its user.
    test::NotebookScreenRig first;
    first.sources = std::make_shared<test::CompanionRepository>();
    first.show();
    popOut(first, 401);
    QVERIFY(test::spinUntil([&first] { return shownCompanion(first.detached) != nullptr; }));
    // Turns null when the old reader is destroyed, which is how the test can tell a new reader
    // from the old one kept on.
    const QPointer<CanvasSourceCompanion> old = shownCompanion(first.detached);
    // Has to come before the view is deleted. Without it the deletion would release the window, as
    // it does in detachedSourceFollowsTheScreen. The id is that of the notebook opened next.
    first.detached.preserveForNotebook(test::uuidN(901));
    delete first.view.data();
    QVERIFY(first.detached.isDetached());

    test::NotebookScreenRig second;
    second.sources = first.sources;
    second.controller = &first.detached;
    second.notebookID = test::uuidN(901);
    second.show();
    QCOMPARE(first.detached.ownerNotebookID(), std::optional(test::uuidN(901)));
    QVERIFY(test::spinUntil([&] {
        // An object released with deleteLater can stay alive while events are processed in a
        // nested call. Flushing those deletions by hand lets the old reader really go, so that the
        // pointer becomes null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !old && shownCompanion(first.detached) != nullptr;
    }));
    CanvasSourceCompanion* taken = shownCompanion(first.detached);
    QCOMPARE(taken->inputs().sourceID, test::uuidN(401));
    // Its way back into the split opens the source beside the new notebook's canvas.
    QVERIFY(bool(taken->actions().returnToSplit));
    // The action must act on the second screen's model. With the first screen's action still in
    // the reader, the source would not open here.
    taken->actions().returnToSplit();
    QCOMPARE(second.model().selectedCompanionSourceID(), std::optional(test::uuidN(401)));
    QVERIFY(!first.detached.isDetached());
}

void tst_NotebookCanvasDetachedSource::closingTheWindow_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the reader's close button") << QStringLiteral("close button");
    QTest::newRow("the window manager") << QStringLiteral("window manager");
    QTest::newRow("Escape") << QStringLiteral("escape");
}

// However the learner closes the detached reader, the source leaves both the window and the pane,
// and the screen carries on. The close button's action resets the window, which hands the reader
// new actions while that very action still runs.
void tst_NotebookCanvasDetachedSource::closingTheWindow()
{
    using namespace tst_notebookcanvasdetachedsource;
    QFETCH(QString, how);
    test::NotebookScreenRig rig;
    rig.sources = std::make_shared<test::CompanionRepository>();
    // The reader needs something to show, and with it its header, before the close button can be
    // clicked.
    rig.sources->content = textContent(401);
    // Uses the real readers, since the test goes on to the reader's own view and header through
    // the body they build.
    rig.readers = &CanvasSourceReaders::shared();
    rig.show();
    popOut(rig, 401);
    QVERIFY(test::spinUntil([&rig] { return shownCompanion(rig.detached) != nullptr; }));
    // Closing may destroy the window, so it is watched through a pointer that turns null and not
    // through a plain one.
    const QPointer<QWidget> window = rig.detached.window();
    QVERIFY(window);
    auto* body = qobject_cast<CanvasSourceReaderViewBody*>(shownCompanion(rig.detached)->readerBody());
    QVERIFY(body);
    // The reader is filled after the window has opened. A simulated click needs a button that is
    // on screen.
    QVERIFY(test::spinUntil([body] { return body->view()->header()->closeButton()->isVisible(); }));

    if (how == QLatin1String("close button")) {
        QTest::mouseClick(body->view()->header()->closeButton(), Qt::LeftButton);
    } else if (how == QLatin1String("window manager")) {
        window->close();
    } else {
        window->activateWindow();
        // Sends the key where a keyboard would: to the focused widget if it is inside this window,
        // otherwise to the window itself. Not every platform a test runs on gives focus to a
        // window when asked.
        QWidget* target = QApplication::focusWidget() && window->isAncestorOf(QApplication::focusWidget())
                              ? QApplication::focusWidget()
                              : window.data();
        QTest::keyClick(target, Qt::Key_Escape);
    }
    // Carries out pending deletions now, so that the checks below see the state after the close
    // has run its course.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QVERIFY(!rig.detached.isDetached());
    QVERIFY(!rig.detached.window());
    // Either outcome will do: the window is gone, or it still exists but is hidden.
    QVERIFY(!window || !window->isVisible());
    QCOMPARE(rig.model().selectedCompanionSourceID(), std::nullopt);
    QVERIFY(rig.view);
    // The screen still answers: the source opens beside the canvas again.
    rig.model().setSelectedCompanionSourceID(test::uuidN(401));
    // The companion is looked for below the view, so this finds the one in the pane beside the
    // canvas.
    QVERIFY(test::spinUntil([&rig] { return rig.view->findChild<CanvasSourceCompanion*>() != nullptr; }));
}

TOVAN_TEST(tst_NotebookCanvasDetachedSource)
#include "tst_NotebookCanvasDetachedSource.moc"
