#include "JourneyPictures.h"
#include "JourneyRig.h"

#include "app/UnopenedLinkNotice.h"
#include "platform/desktop/ExternalLinks.h"
#include "ui-kit/NotesMarkdownView.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/NotebookCanvasView.h"
#include "canvas/view/panels/CanvasSourceCompanion.h"
#include "sources/view/YouTubeSourceReader.h"
#include "sources/view/YouTubeTranscriptList.h"
#include "sources/view/YouTubeTranscriptPanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>

using namespace tovan;
using namespace tovan::journey;

namespace journeyvideo {

const QString kArea = QStringLiteral("video");
// The video seed's lecture (tools/standin/seed/README.md).
const QUuid kLecture = QUuid::fromString(QStringLiteral("5eed0004-0000-4000-8000-000000000004"));

// A fresh run `run` at `size` with the seeded lecture in the notebook's companion; null when the
// reader does not come.
YouTubeSourceReader* lectureInTheCompanion(Journey& j, const QString& run, QSize size)
{
    if (!journeySignedIn(j, run))
        return nullptr;
    j.app->window()->resize(size);
    j.openLink(notebookLink());
    NotebookCanvasView* canvas = j.waitForScreen<NotebookCanvasView>(
        [](NotebookCanvasView* c) { return c->content() == NotebookCanvasView::Content::loaded; });
    if (!canvas)
        return nullptr;
    canvas->model().setSelectedCompanionSourceID(kLecture);
    YouTubeSourceReader* reader = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        reader = canvas->shownSourceCompanion() && canvas->shownSourceCompanion()->isVisible()
                     ? canvas->shownSourceCompanion()->findChild<YouTubeSourceReader*>()
                     : nullptr;
        return reader && reader->isVisible();
    }, journeyPatience);
    return shown ? reader : nullptr;
}

class JourneyVideoTest : public QObject {
    Q_OBJECT
private slots:
    void init() { TovanMotionPreference::shared().setOverride(true); }
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    // The seeded lecture in the canvas companion: its transcript, a search that moves to the second
    // segment, a click that plays from a paragraph, and the video hidden.
    void theSeededVideoInTheCompanion()
    {
        Journey j(kArea);
        QVERIFY(journeySignedIn(j, QStringLiteral("lecture")));
        j.openLink(notebookLink());
        NotebookCanvasView* canvas = j.waitForScreen<NotebookCanvasView>(
            [](NotebookCanvasView* c) { return c->content() == NotebookCanvasView::Content::loaded; });
        QVERIFY(canvas);
        QVERIFY(canvas->model().linkedSourceIDs().contains(kLecture));
        canvas->model().setSelectedCompanionSourceID(kLecture);
        canvas->model().setComposerSourceID(kLecture);
        QTRY_VERIFY_WITH_TIMEOUT(canvas->shownSourceCompanion() && canvas->shownSourceCompanion()->isVisible(), journeyPatience);
        CanvasSourceCompanion* companion = canvas->shownSourceCompanion();
        YouTubeSourceReader* reader = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((reader = companion->findChild<YouTubeSourceReader*>()) && reader->isVisible(), journeyPatience);
        QVERIFY(!reader->isUnavailable());
        // The bad time line is skipped; the entities are decoded.
        QCOMPARE(reader->transcript().captions().size(), 13);
        QCOMPARE(reader->transcript().captions()[1].text, QStringLiteral("It happens in three stages & each one has its own place."));
        QCOMPARE(reader->transcript().segments().size(), 2);
        QCOMPARE(reader->transcript().videoID(), QStringLiteral("4Bs0qUB3BHQ"));
        QCOMPARE(reader->watchPageURL(), std::optional<QUrl>(QUrl(QStringLiteral("https://www.youtube.com/watch?v=4Bs0qUB3BHQ"))));
        YouTubeTranscriptPanel* panel = reader->panel();
        QCOMPARE(panel->shownSegmentID(), 1);
        // The test mode keeps the video service out of reach, as offline: the frame says the video
        // couldn't load instead of staying black.
        if (reader->player())
            QTRY_VERIFY_WITH_TIMEOUT(reader->showsPlayerFailure(), journeyPatience);
        j.shot(QStringLiteral("transcript"));

        // Search: the first match lies in the second segment, which the reader selects.
        QTest::keyClicks(panel->searchField(), QStringLiteral("fermentation"));
        QCOMPARE(reader->transcriptQuery(), QStringLiteral("fermentation"));
        QTRY_COMPARE(panel->shownSegmentID(), 2);
        j.shot(QStringLiteral("search"));

        // A click on a row plays from its paragraph: the row is current at once.
        YouTubeTranscriptList* list = panel->list();
        QVERIFY(!list->rows().isEmpty());
        QTest::mouseClick(list, Qt::LeftButton, {}, list->rowRect(0).center());
        QVERIFY(reader->seekRequest());
        QCOMPARE(reader->seekRequest()->time, 185.0);
        QCOMPARE(reader->currentParagraphID(), list->rows().first().paragraph.id);
        QCOMPARE(list->currentParagraph(), list->rows().first().paragraph.id);
        j.shot(QStringLiteral("row-clicked"));

        // Hide video: the player goes, the transcript keeps its segment.
        reader->videoButton()->click();
        QVERIFY(!reader->videoIsVisible());
        QVERIFY(!reader->player());
        QCOMPARE(reader->videoButton()->text(), QStringLiteral("Show"));
        QCOMPARE(panel->shownSegmentID(), 2);
        j.shot(QStringLiteral("video-hidden"));
    }

    // Where no web browser takes the video's page, its YouTube button shows the "No web browser"
    // notice with "Copy Link" over the window, as every other link does, also when the window is
    // not the active one (without a window manager, the player's web view replacing the window's
    // native window leaves it so). Before, the notice stood alone in the middle of the screen, away
    // from the window, or behind it: the button seemed to do nothing.
    void theSiteButtonWithoutABrowser()
    {
        unopenedLink::install();
        const auto reset = qScopeGuard([] {
            externalLinks::setUnopenedLinkHandler({});
            NotesMarkdownView::setLinkOpener({});
        });
        Journey j(kArea);
        YouTubeSourceReader* reader = lectureInTheCompanion(j, QStringLiteral("no-browser"), QSize(980, 680));
        QVERIFY(reader);
        auto* open = reader->findChild<QAbstractButton*>(QStringLiteral("openOnYouTubeButton"));
        QVERIFY(open && open->isVisible());
        QVERIFY(j.routeSettled());

        QApplication::setActiveWindow(nullptr);
        QCursor::setPos(open->mapToGlobal(open->rect().center()));
        QTest::mouseClick(open, Qt::LeftButton);
        QMessageBox* notice = nullptr;
        QTRY_VERIFY([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()
                                                               && box->windowTitle() == QStringLiteral("No web browser"))
                    notice = box;
            return notice != nullptr;
        }());
        QCOMPARE(notice->parentWidget(), static_cast<QWidget*>(j.app->window()));
        const QString watchPage = QStringLiteral("https://www.youtube.com/watch?v=4Bs0qUB3BHQ");
        QVERIFY2(notice->informativeText().endsWith(watchPage), qPrintable(notice->informativeText()));
        shotEverywhere(j, QStringLiteral("no-browser"));
        QAbstractButton* copy = nullptr;
        for (QAbstractButton* button : notice->buttons())
            if (button->text() == QStringLiteral("Copy Link"))
                copy = button;
        QVERIFY(copy);
        QApplication::clipboard()->clear();
        QPointer<QMessageBox> closing(notice);
        copy->click();
        QCOMPARE(QApplication::clipboard()->text(), watchPage);
        QTRY_VERIFY(!closing);
    }

    // In the narrow window the companion's facts and its Hide and YouTube buttons stay whole.
    void theCompanionInANarrowWindow()
    {
        Journey j(kArea);
        YouTubeSourceReader* reader = lectureInTheCompanion(j, QStringLiteral("narrow"), QSize(800, 600));
        QVERIFY(reader);
        QVERIFY(j.routeSettled());
        Journey::settleLayout();
        const QRect inside(reader->mapTo(j.app->window(), QPoint()), reader->size());
        for (QWidget* shown : {static_cast<QWidget*>(reader->videoButton()),
                               reader->findChild<QWidget*>(QStringLiteral("openOnYouTubeButton")),
                               reader->findChild<QWidget*>(QStringLiteral("videoCaptionCount"))}) {
            QVERIFY(shown && shown->isVisible());
            QVERIFY2(inside.contains(QRect(shown->mapTo(j.app->window(), QPoint()), shown->size())),
                     qPrintable(shown->objectName()));
            QVERIFY(shown->width() >= shown->sizeHint().width());
        }
        j.shot(QStringLiteral("companion"));
    }
};

TOVAN_TEST(JourneyVideoTest)

} // namespace journeyvideo

#include "tst_JourneyVideo.moc"
