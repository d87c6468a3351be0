/*
 * Checks what becomes of a link that no browser takes: a handler is told of it, and a notice shows
 * the address with a button to copy it. The first test uses its own handler and a fake opener, so
 * it looks only at when a link is reported. The second goes the whole way from a clicked link to a
 * visible box, and the last two ask for the box directly. The handler and the link opener are
 * shared by the whole process, so a test that sets them clears them as it ends.
 */
#include "TestRegistry.h"

#include "app/UnopenedLinkNotice.h"
#include "platform/desktop/ExternalLinks.h"
#include "ui-kit/NotesMarkdownView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>

using namespace tovan;

class UnopenedLinkTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlyALinkNoBrowserTookIsTold_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("browserTakesIt");
        QTest::addColumn<bool>("told");
        QTest::newRow("opened") << QStringLiteral("https://example.org/a") << true << false;
        QTest::newRow("no browser") << QStringLiteral("https://example.org/a?b=c#d") << false << true;
        // The opener would refuse this one too, yet nothing is reported: a refusal counts as an
        // unopened link only for a web address. This row keeps "told" from being just the opposite
        // of "browserTakesIt".
        QTest::newRow("not a web link") << QStringLiteral("file:///etc/passwd") << false << false;
    }
    void onlyALinkNoBrowserTookIsTold()
    {
        QFETCH(QString, link);
        QFETCH(bool, browserTakesIt);
        QFETCH(bool, told);
        QList<QUrl> unopened;
        externalLinks::setUnopenedLinkHandler([&unopened](const QUrl& url) { unopened.append(url); });
        // The handler holds a reference to the local list. The guard is declared after the list,
        // so it runs first and no handler is left pointing at a list that is gone, even when a
        // check fails early.
        const auto reset = qScopeGuard([] { externalLinks::setUnopenedLinkHandler({}); });
        const bool opened = externalLinks::open(QUrl(link), [browserTakesIt](const QUrl&) { return browserTakesIt; });
        QCOMPARE(opened, browserTakesIt);
        // Compares the whole list, so a link reported twice fails as well as one not reported.
        QCOMPARE(unopened, told ? QList<QUrl>{QUrl(link)} : QList<QUrl>{});
    }

    void anAnswerOrNoteLinkNoBrowserTookIsTold()
    {
        unopenedLink::install([](const QUrl&) { return false; });
        const auto reset = qScopeGuard([] {
            externalLinks::setUnopenedLinkHandler({});
            NotesMarkdownView::setLinkOpener({});
        });
        const QUrl url(QStringLiteral("https://example.org/cited"));
        // True is expected although the opener refuses: to the view the link is dealt with,
        // because the notice takes over.
        QVERIFY(NotesMarkdownView::openLink(url));
        QMessageBox* told = nullptr;
        // Nothing on this path hands the box back, so it is looked for among the top-level
        // windows. Hidden boxes are passed over, as one closed by another test may still wait for
        // its deletion.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
                told = box;
        QVERIFY(told);
        QVERIFY(told->informativeText().endsWith(url.toString(QUrl::FullyEncoded)));
        told->close();
    }

    // The notice stands over the window the learner works in even when no window is active (a
    // desktop without a window manager, a window whose native window was just replaced): over
    // the window under the pointer, else over Tovan's main window, never alone in the middle of
    // the screen.
    void theNoticeStandsOverTheWindowInUse_data()
    {
        QTest::addColumn<bool>("detachedActive");
        QTest::addColumn<QString>("pointerOver"); // "main", "detached" or "nothing"
        QTest::addColumn<QString>("parent");
        // The pointer is put over the other window on purpose, to show that an active window wins
        // over it.
        QTest::newRow("the active window") << true << "main" << "detached";
        QTest::newRow("none active: the window under the pointer") << false << "detached" << "detached";
        QTest::newRow("none active, pointer elsewhere: the main window") << false << "nothing" << "main";
    }
    void theNoticeStandsOverTheWindowInUse()
    {
        QFETCH(bool, detachedActive);
        QFETCH(QString, pointerOver);
        QFETCH(QString, parent);
        QMainWindow main;
        main.setGeometry(10, 30, 380, 300);
        QWidget detached;
        detached.setGeometry(420, 30, 360, 300);
        main.show();
        detached.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main) && QTest::qWaitForWindowExposed(&detached));
        QApplication::setActiveWindow(detachedActive ? &detached : nullptr);
        // As set above, the main window covers x 10 to 389 and the detached one 420 to 779, both
        // with y 30 to 329. The centres are (199, 179) and (599, 179), while (400, 500) lies
        // between them in x and below both.
        const QPoint pointer = pointerOver == u"main"       ? main.geometry().center()
                               : pointerOver == u"detached" ? detached.geometry().center()
                                                            : QPoint(400, 500);
        QCursor::setPos(pointer);
        QPointer<QMessageBox> box = unopenedLink::tell(QUrl(QStringLiteral("https://www.youtube.com/watch?v=4Bs0qUB3BHQ")));
        QVERIFY(box);
        QCOMPARE(box->parentWidget(), parent == u"main" ? static_cast<QWidget*>(&main) : &detached);
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        box->close();
        // The box deletes itself some time after it closes; the QPointer turns null when that has
        // happened.
        QTRY_VERIFY(!box);
    }

    void theNoticeShowsTheLinkAsTextAndCopiesIt()
    {
        // Fully encoded, this ends in %3Cb%3Ebold%3C/b%3E?q=1, and both the notice and the
        // clipboard must carry that form. Plain text format keeps any markup in a message from
        // being drawn as such.
        const QUrl url(QStringLiteral("https://example.org/<b>bold</b>?q=1"));
        QPointer<QMessageBox> box = unopenedLink::tell(url);
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QCOMPARE(box->textFormat(), Qt::PlainText);
        const QString link = url.toString(QUrl::FullyEncoded);
        QVERIFY2(box->informativeText().endsWith(link), qPrintable(box->informativeText()));
        // Emptied first, so a match below can only come from the click.
        QApplication::clipboard()->clear();
        QAbstractButton* copy = nullptr;
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QStringLiteral("Copy Link"))
                copy = button;
        QVERIFY(copy);
        copy->click();
        QCOMPARE(QApplication::clipboard()->text(), link);
        // The copy button also closes the notice; nothing here closes it otherwise.
        QTRY_VERIFY(!box);
    }
};

TOVAN_TEST(UnopenedLinkTest)
#include "tst_UnopenedLink.moc"
