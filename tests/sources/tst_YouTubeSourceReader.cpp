/*
 * Tests the YouTube source reader as a widget, without a web engine: a fake factory hands it fake
 * players that record loads and seeks. The rig plays the part of the model, holding the inputs,
 * answering segment changes by passing the inputs back in, and recording highlights, questions and
 * opened links. Tests change the inputs and apply them, click the reader's controls or call a
 * player's callbacks as a page would, then read the labels, geometry and records. Animated changes
 * are driven by hand, since a new player appears only after the video block has finished opening.
 */
#include "AnimationDriving.h"
#include "TestRegistry.h"

#include "sources/view/YouTubeSourceReader.h"
#include "sources/view/YouTubeTranscriptList.h"
#include "sources/view/YouTubeTranscriptPanel.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopeGuard>
#include <QTest>

#include <memory>

namespace youtubesourcereadertest {
using namespace tovan;
using namespace tovan::test;

// A player that records what the reader sends it.
class FakePlayer : public QWidget, public YouTubePlayer {
public:
    // The base class QWidget gets the parent, so the widget tree owns the fake and closing the
    // video block can destroy it. In the initializer the inner name is the parameter, which is
    // moved into the member.
    explicit FakePlayer(YouTubePlayerCallbacks callbacks, QWidget* parent) : QWidget(parent), callbacks(std::move(callbacks)) {}
    QWidget* widget() override { return this; }
    // Applies the contract the tests expect of a player: a page is loaded when the identifier
    // changes, and a seek is done once per request id. Passing the same state again therefore
    // records nothing, which lets the tests tell a re-render from a new command.
    void update(const QString& videoID, const std::optional<YouTubeSeekRequest>& seek) override
    {
        if (videoID != loaded) {
            loaded = videoID;
            ++loads;
            // A new page has not seen any request, so forgetting the last id lets a request that
            // is still in the inputs reach it.
            lastSeekID.reset();
        }
        // While lastSeekID is empty it equals no id, so the first request is always recorded.
        if (seek && seek->id != lastSeekID) {
            lastSeekID = seek->id;
            seeks.append(*seek);
        }
    }
    std::optional<QString> loadedVideoID() const override { return loaded; }
    QUrl mainFrameURL() const override { return {}; }
    void runScript(const QString&, std::function<void(const QVariant&)>) override {}

    // Public so that tests can act as the page, for example by calling currentTimeChanged(201) or
    // pageFailed().
    YouTubePlayerCallbacks callbacks;
    QString loaded;
    int loads = 0;
    std::optional<QUuid> lastSeekID;
    QList<YouTubeSeekRequest> seeks;
};

class FakeFactory : public YouTubePlayerFactory {
public:
    YouTubePlayer* makePlayer(const YouTubePlayerSettings&, YouTubePlayerCallbacks callbacks, QWidget* parent) override
    {
        auto* p = new FakePlayer(std::move(callbacks), parent);
        made.append(p);
        return p;
    }
    void purgeWebsiteData() override {}
    // QPointer turns null when its widget is destroyed, so a test can see that a player is gone.
    // The list keeps its entry, so its size counts the players ever made, not those alive.
    QList<QPointer<QWidget>> made;
    // Returns null both before the first player and after the latest one has been destroyed; it
    // does not fall back to an older one. The cast holds because makePlayer appends only
    // FakePlayer objects.
    FakePlayer* last() const { return made.isEmpty() ? nullptr : static_cast<FakePlayer*>(made.last().data()); }
};

QString line(double start, double end, const QString& text)
{
    // Whole minutes, then seconds padded to two digits: 200 becomes 3:20. Hours are not split off,
    // so 9000 becomes 150:00, and fractions of a second are cut.
    const auto stamp = [](double s) { return QStringLiteral("%1:%2").arg(qint64(s) / 60).arg(qint64(s) % 60, 2, 10, QChar(u'0')); };
    return QStringLiteral("- [%1](https://youtu.be/dQw4w9WgXcQ) – %2 %3\n").arg(stamp(start), stamp(end), text);
}

// Three segments: captions at 0, 5 and 40 s (two paragraphs), 200 s and 400 s.
SourceReaderContent lecture(std::optional<QUrl> original = QUrl(QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ")))
{
    SourceReaderContent c;
    c.sourceID = QUuid::createUuid();
    c.title = QStringLiteral("Thermodynamics lecture");
    c.storagePath = QStringLiteral("ws/lecture");
    c.mimeType = QStringLiteral("text/plain");
    c.sections = {{QStringLiteral("Captions"), line(0, 4, "Welcome to the lecture") + line(5, 9, "about energy")
                                                   + line(40, 44, "Entropy grows") + line(200, 204, "Second segment here")
                                                   + line(400, 404, "A rare word: zymurgy")}};
    c.originalURL = std::move(original);
    return c;
}

// A shown reader with its inputs and a record of each thing it asks for. To change something, a
// test edits in and calls apply(). The callbacks hold the rig's address, so it must stay where it
// was built.
struct Rig {
    FakeFactory factory;
    QList<QUrl> opened;
    qint64 boundSegment = 1;
    QList<std::pair<SourceReaderSelection, SourceAnnotationColor>> highlights;
    QList<SourceReaderSelection> asked;
    QList<SourceReaderSelection> added;
    // Declared after the factory and the record lists so that it is destroyed before them; its
    // services reach both through the rig.
    std::unique_ptr<YouTubeSourceReader> reader;
    YouTubeSourceReaderInputs in;

    // With withFactory false the services return no factory, which is how the reader sees a player
    // module that is not installed.
    explicit Rig(SourceReaderContent content = lecture(), bool withFactory = true)
    {
        YouTubeSourceReaderServices services;
        services.linkOpener = [this](const QUrl& url) {
            opened.append(url);
            return true;
        };
        services.playerFactory = [this, withFactory]() -> YouTubePlayerFactory* { return withFactory ? &factory : nullptr; };
        services.playerSettings = [] {
            return std::optional<YouTubePlayerSettings>(YouTubePlayerSettings{QUrl(QStringLiteral("https://tovan.app")), true});
        };
        reader = std::make_unique<YouTubeSourceReader>(nullptr, services);
        // Wide enough for the full layout and tall enough for a video height of 344; the exact
        // heights in the tests below depend on this size.
        reader->resize(1000, 800);
        in.content = std::move(content);
        // Can run while apply() is still inside setInputs, as segmentClamp shows, so setInputs is
        // then entered again. The new inputs already carry the corrected segment, so the second
        // call has nothing left to correct.
        in.setSelectedSegment = [this](qint64 s) {
            boundSegment = s;
            in.selectedSegment = s;
            reader->setInputs(in); // the binding answers, as the model does
        };
        in.saveHighlight = [this](const SourceReaderSelection& s, SourceAnnotationColor c) { highlights.append({s, c}); };
        in.askQuestion = [this](const SourceReaderSelection& s) { asked.append(s); };
        in.addToQuestion = [this](const SourceReaderSelection& s) { added.append(s); };
        // The inputs go in before the window is shown, so a test starts with the first player
        // already made, if the content allows one.
        apply();
        reader->show();
    }
    void apply() { reader->setInputs(in); }
    FakePlayer* player() const { return factory.last(); }
    YouTubeTranscriptPanel* panel() const { return reader->panel(); }
    // The menu is built without a parent, so the unique_ptr is its sole owner and deletes it on
    // return; the titles are copied out before that.
    QStringList actionTitles(int row)
    {
        std::unique_ptr<QMenu> menu(panel()->list()->makeActionsMenu(row, nullptr));
        QStringList titles;
        for (QAction* a : menu->actions())
            titles.append(a->text());
        return titles;
    }
    // Actions are picked by position: 0 highlights the paragraph, 1 asks about it or adds it to
    // the question.
    void trigger(int row, int action)
    {
        std::unique_ptr<QMenu> menu(panel()->list()->makeActionsMenu(row, nullptr));
        menu->actions().at(action)->trigger();
    }
};

class YouTubeSourceReaderTest : public QObject {
    Q_OBJECT
private slots:
    void segmentClamp_data()
    {
        QTest::addColumn<qint64>("selected");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("zero") << qint64(0) << qint64(1);
        QTest::newRow("negative") << qint64(-2) << qint64(1);
        QTest::newRow("above") << qint64(9) << qint64(3);
        QTest::newRow("inside") << qint64(2) << qint64(2);
    }
    void segmentClamp()
    {
        QFETCH(qint64, selected);
        QFETCH(qint64, expected);
        Rig rig;
        rig.in.selectedSegment = selected;
        // Set to the same value first, because the reader need not call back for a segment that is
        // already valid. The row "inside" then still reads 2 instead of the rig's initial 1.
        rig.boundSegment = selected;
        rig.apply();
        // Read with no event loop in between, so the correction must happen within apply(). With
        // three segments, 0 and -2 become 1 and 9 becomes 3.
        QCOMPARE(rig.boundSegment, expected);
        QCOMPARE(rig.reader->shownSegmentID(), expected);
        QCOMPARE(rig.panel()->segmentLabel()->text(), QStringLiteral("SEGMENT %1").arg(expected));
    }

    void aCaptionLineTooLongForTheScreenShowsItsFirstPart()
    {
        // One caption of a megabyte: its row shows a bounded first part and says so, so neither
        // the layout nor a repaint at each tick of the playing position takes the whole text.
        YouTubeTranscript::Caption caption;
        // Eight characters repeated 131072 times, which makes 1048576.
        caption.text = QStringLiteral("entropy ").repeated(128 * 1024);
        caption.end = 5;
        YouTubeTranscript::Paragraph paragraph{0, {caption}};
        YouTubeTranscriptList list;
        list.resize(600, 400);
        list.setRows({{paragraph, false}});
        const QString row = list.accessibleRowText(0);
        // The allowance of 200 leaves room for the time stamp and the note about the cut.
        QVERIFY(row.size() < YouTubeTranscriptList::shownParagraphLength + 200);
        QVERIFY(row.contains(QStringLiteral("Cut for the screen: the first")));
        QVERIFY(list.rowRect(0).height() < 2000);
        // The row's paragraph is the whole one, for what its actions do.
        QCOMPARE(list.rows().at(0).paragraph.text().size(), caption.text.size());
    }

    // A transcript too long to build in a frame is built on a worker: the reader says it is loading,
    // then shows the transcript with the inputs it was given meanwhile; content that changes while it
    // is built wins over the build for the content before.
    void aLongTranscriptIsBuiltOnAWorker()
    {
        SourceReaderContent longLecture = lecture();
        // Lines are added until the text is just longer than the limit for building at once, so
        // the test follows that constant if it changes. Each line is one caption, which is why the
        // number of line breaks serves as the expected caption count.
        QString text;
        for (int i = 0; text.size() <= YouTubeSourceReader::workerBuildLength; ++i)
            text += line(i * 3, i * 3 + 3, QStringLiteral("energy and entropy in closed systems, line %1").arg(i));
        longLecture.sections = {{QStringLiteral("Captions"), text}};
        Rig rig(longLecture);
        QVERIFY(rig.reader->isBuildingTranscript());
        QVERIFY(!rig.reader->isUnavailable());
        // The panel does not exist during the build, so code that reaches for it must first check
        // isBuildingTranscript() or test the pointer.
        QVERIFY(!rig.panel());
        QVERIFY(rig.reader->findChild<QWidget*>(QStringLiteral("transcriptBuilding")));
        // Changed while the build is running: the finished transcript must open on segment 3 and
        // not on the segment that was set when the build began.
        rig.in.selectedSegment = 3;
        rig.apply();
        QTRY_VERIFY(!rig.reader->isBuildingTranscript());
        QVERIFY(rig.panel());
        QCOMPARE(rig.reader->transcript().captions().size(), text.count(u'\n'));
        QCOMPARE(rig.reader->shownSegmentID(), 3);
        QCOMPARE(rig.panel()->segmentLabel()->text(), QStringLiteral("SEGMENT 3"));
        QCOMPARE(rig.reader->factsLabel()->text(), QStringLiteral("%1 caption lines").arg(text.count(u'\n')));

        // Another long content, then a short one before the first is built: the short one stays.
        longLecture.sections = {{QStringLiteral("Captions"), text + line(9000, 9003, QStringLiteral("the end"))}};
        rig.in.content = longLecture;
        rig.apply();
        QVERIFY(rig.reader->isBuildingTranscript());
        rig.in.content = lecture();
        rig.in.selectedSegment = 1;
        rig.apply();
        // Short content is built within apply(), so the building state ends at once even though
        // the worker may still be busy with the older text.
        QVERIFY(!rig.reader->isBuildingTranscript());
        QCOMPARE(rig.reader->transcript().captions().size(), 5);
        QTest::qWait(200); // the long build's answer comes and is dropped
        QCOMPARE(rig.reader->transcript().captions().size(), 5);
        QCOMPARE(rig.panel()->list()->rows().size(), 2);
    }

    void headerAndSegmentTexts()
    {
        Rig rig;
        QCOMPARE(rig.reader->titleLabel()->text(), QStringLiteral("Thermodynamics lecture"));
        QCOMPARE(rig.reader->factsLabel()->text(), QStringLiteral("5 caption lines"));
        // 6:44 is 404 s, the end of the last caption, not its start at 400 s. The segment's range
        // below likewise ends at 0:44, where its last caption ends.
        QCOMPARE(rig.reader->findChild<QLabel*>(QStringLiteral("videoDuration"))->text(), QStringLiteral("6:44"));
        QCOMPARE(rig.panel()->segmentRangeLabel()->text(), QStringLiteral("00:00 \u2013 00:44"));
        QCOMPARE(rig.panel()->list()->rows().size(), 2);
        QCOMPARE(rig.panel()->list()->accessibleRowText(1), QStringLiteral("00:40, Entropy grows"));
        // Rows are buttons for assistive technology; pressing one plays from its paragraph.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(rig.panel()->list());
        QVERIFY(list);
        QCOMPARE(list->childCount(), 2);
        QAccessibleInterface* row = list->child(1);
        QVERIFY(row && row->actionInterface());
        QCOMPARE(row->role(), QAccessible::Button);
        QCOMPARE(row->text(QAccessible::Name), QStringLiteral("00:40, Entropy grows"));
        QCOMPARE(row->text(QAccessible::Help), QStringLiteral("Play the video from this paragraph"));
        QCOMPARE(list->indexOfChild(row), 1);
        // The position jumps to 40 s at once. The fake player sends no time back, so the reader
        // sets it itself instead of waiting for the page to report.
        row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(rig.reader->currentTime(), 40.0);
        QCOMPARE(rig.reader->playerRect().height(), 344);
    }

    // In a narrow companion the facts and both buttons stay whole: the buttons take a line of their own.
    void infoRowFitsANarrowPane_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow companion") << 300;
        QTest::newRow("wide") << 1000;
    }
    void infoRowFitsANarrowPane()
    {
        QFETCH(int, width);
        Rig rig;
        rig.reader->resize(width, 800);
        // Lets the pending layout work run, so the sizes read below belong to the new width.
        QCoreApplication::processEvents();
        for (const char* name : {"videoDuration", "videoCaptionCount"}) {
            auto* label = rig.reader->findChild<QLabel*>(QString::fromLatin1(name));
            QVERIFY(label);
            // A label narrower than its size hint would show its text cut off, so this is the
            // check that the facts stay whole.
            QVERIFY2(label->width() >= label->sizeHint().width(), name);
        }
        const QRect inside = rig.reader->rect();
        for (QWidget* button : {static_cast<QWidget*>(rig.reader->videoButton()),
                                rig.reader->findChild<QWidget*>(QStringLiteral("openOnYouTubeButton"))}) {
            QVERIFY(button);
            // The button's position is converted to the reader's coordinates, since it may sit
            // inside nested containers whose own coordinates start at zero.
            const QRect shown(button->mapTo(rig.reader.get(), QPoint(0, 0)), button->size());
            QVERIFY2(inside.contains(shown), qPrintable(button->objectName()));
            QVERIFY(button->width() >= button->sizeHint().width());
        }
    }

    void playbackFollowsSegments()
    {
        Rig rig;
        QVERIFY(rig.player());
        // Acts as the page's report: 201 s lies in the caption from 200 to 204 s, which is segment
        // 2 and paragraph 3.
        rig.player()->callbacks.currentTimeChanged(201);
        QCOMPARE(rig.boundSegment, 2);
        QCOMPARE(rig.reader->currentParagraphID(), 3);
        QCOMPARE(rig.panel()->list()->currentParagraph(), 3);
        // Off: playback never moves the segment; the row still turns current when shown.
        rig.reader->setFollowsPlayback(false);
        // 401 s belongs to paragraph 4 in segment 3. The paragraph id moves on while the bound
        // segment stays at 2, so the two may disagree when following is off.
        rig.player()->callbacks.currentTimeChanged(401);
        QCOMPARE(rig.boundSegment, 2);
        QCOMPARE(rig.reader->currentParagraphID(), 4);
        QCOMPARE(rig.panel()->followAlongButton()->toolTip(),
                 QStringLiteral("Follow along is off — click to track playback"));
    }

    // The list scrolls to the current row only when it changes while following.
    void followAlongScrollsOnChangesOnly()
    {
        SourceReaderContent c = lecture();
        QString text;
        // Each caption ends 8 s before the next begins, far enough apart for each to become its
        // own paragraph, where the 1 s gap in lecture() joins two. The result is a list taller
        // than its view.
        for (int i = 0; i < 16; ++i)
            text += line(i * 10, i * 10 + 2, QStringLiteral("Paragraph number %1 with some words to wrap over lines").arg(i));
        c.sections = {{QStringLiteral("Captions"), text}};
        Rig rig(c);
        rig.reader->resize(1000, 700);
        QScrollBar* bar = rig.panel()->scrollArea()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        rig.reader->setCurrentTime(150);
        QTRY_VERIFY(bar->value() > 0);
        // The bar is compared by polling because the scroll may take time to reach its target.
        QTRY_COMPARE(bar->value(), rig.panel()->scrollTarget());
        const int followed = bar->value();
        // Turning it off and on while the same paragraph plays moves nothing.
        bar->setValue(0);
        rig.reader->setFollowsPlayback(false);
        rig.reader->setFollowsPlayback(true);
        rig.reader->setCurrentTime(151);
        // Long enough for an unwanted scroll to begin and be noticed; an immediate check would
        // pass too early.
        QTest::qWait(250);
        QCOMPARE(bar->value(), 0);
        rig.reader->setFollowsPlayback(false);
        // 120 s starts a different paragraph, so this time it is the switched-off following that
        // keeps the list still.
        rig.reader->setCurrentTime(120);
        QTest::qWait(250);
        QCOMPARE(bar->value(), 0);
        QVERIFY(followed > 0);
    }

    void searchSwitchesSegmentThenCentres()
    {
        Rig rig;
        // Spaces around the query and its case do not matter. The word occurs only in the caption
        // at 400 s, so finding it means going to segment 3.
        rig.reader->setTranscriptQuery(QStringLiteral("  ZYMURGY "));
        QCOMPARE(rig.boundSegment, 3);
        QCOMPARE(rig.panel()->shownSegmentID(), 3);
        QTRY_COMPARE(rig.panel()->scrollTarget(), 0); // centred (the only row: top)
        // Across the blank between captions: marked in the row, but no switch.
        rig.reader->setTranscriptQuery(QString());
        // Goes back to the first segment through the same binding the reader uses, so the rig's
        // inputs and the reader agree before the next search.
        rig.in.setSelectedSegment(1);
        // "lecture" ends one caption and "about" starts the next; the phrase exists only in the
        // joined paragraph text.
        rig.reader->setTranscriptQuery(QStringLiteral("lecture about"));
        QCOMPARE(rig.boundSegment, 1);
        // One character: nothing.
        rig.reader->setTranscriptQuery(QStringLiteral("z"));
        QCOMPARE(rig.boundSegment, 1);
        QVERIFY(rig.panel()->clearButton()->isVisibleTo(rig.panel()));
        rig.panel()->clearButton()->click();
        QCOMPARE(rig.reader->transcriptQuery(), QString());
        QVERIFY(!rig.panel()->clearButton()->isVisibleTo(rig.panel()));
    }

    void clicksSeekWithFreshIds()
    {
        Rig rig;
        QVERIFY(rig.player());
        // Seeking twice to the same paragraph has to work, for example to hear it again. The fake
        // ignores a repeated id, so the second entry in seeks appears only if the reader made a
        // new id.
        rig.reader->seekToParagraph(2);
        rig.reader->seekToParagraph(2);
        QCOMPARE(rig.player()->seeks.size(), 2);
        QVERIFY(rig.player()->seeks[0].id != rig.player()->seeks[1].id);
        QCOMPARE(rig.player()->seeks[1].time, 40.0);
        QCOMPARE(rig.reader->currentTime(), 40.0);
        QCOMPARE(rig.reader->currentParagraphID(), 2);
        // Re-rendering with nothing new sends nothing.
        rig.apply();
        QCOMPARE(rig.player()->seeks.size(), 2);
        QCOMPARE(rig.player()->loads, 1);
    }

    void actionsFollowTheDraftFlag_data()
    {
        QTest::addColumn<bool>("draft");
        QTest::newRow("no draft") << false;
        QTest::newRow("draft") << true;
    }
    void actionsFollowTheDraftFlag()
    {
        QFETCH(bool, draft);
        Rig rig;
        rig.in.hasActiveQuestionDraft = draft;
        rig.apply();
        QCOMPARE(rig.actionTitles(0), (QStringList{QStringLiteral("Highlight paragraph"),
                                                   draft ? QStringLiteral("Add to question") : QStringLiteral("Ask about paragraph")}));
        rig.trigger(0, 1);
        QCOMPARE(rig.added.size(), draft ? 1 : 0);
        QCOMPARE(rig.asked.size(), draft ? 0 : 1);
        const SourceReaderSelection s = draft ? rig.added.first() : rig.asked.first();
        // The selection holds the whole paragraph, its two captions joined by a space, with the
        // start of the first caption as its time stamp.
        QCOMPARE(s.text, QStringLiteral("Welcome to the lecture about energy"));
        QCOMPARE(s.timestamp, 0.0);
        rig.trigger(0, 0);
        QCOMPARE(rig.highlights.size(), 1);
        QCOMPARE(rig.highlights.first().second, SourceAnnotationColor::yellow);
    }

    // The menu still offers both actions for the paragraph "x", but triggering them passes nothing
    // to the callbacks: a text of one character is too short for a selection.
    void oneCharacterParagraphDoesNothing()
    {
        SourceReaderContent c = lecture();
        c.sections = {{QStringLiteral("Captions"), line(0, 1, "x")}};
        Rig rig(c);
        QCOMPARE(rig.actionTitles(0).size(), 2);
        rig.trigger(0, 0);
        rig.trigger(0, 1);
        QVERIFY(rig.highlights.isEmpty());
        QVERIFY(rig.asked.isEmpty());
    }

    void annotatedRowsAndCurrentLook()
    {
        Rig rig;
        SourceAnnotation a;
        a.id = QUuid::createUuid();
        // The annotation has no position, and its text differs from the caption "Entropy grows" in
        // case, so the row is found by comparing text without regard to case.
        a.selectedText = QStringLiteral("entropy grows");
        a.color = SourceAnnotationColor::pink;
        rig.in.annotations = {a};
        rig.apply();
        QVERIFY(!rig.panel()->list()->rows()[0].annotated);
        QVERIFY(rig.panel()->list()->rows()[1].annotated);
    }

    // The original address is used if it is a web address. Otherwise a watch address is made from
    // the identifier in the storage path, as for ws/youtube-dQw4w9WgXcQ, and without one there is
    // no button. The caption's own link also holds an identifier, but the last two rows show that
    // it is not used.
    void openButtons_data()
    {
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("storagePath");
        QTest::addColumn<QString>("opens"); // empty: no button
        QTest::newRow("web original") << "https://youtu.be/dQw4w9WgXcQ" << "ws/v" << "https://youtu.be/dQw4w9WgXcQ";
        QTest::newRow("file original, id in path")
            << "file:///etc/passwd" << "ws/youtube-dQw4w9WgXcQ" << "https://www.youtube.com/watch?v=dQw4w9WgXcQ";
        QTest::newRow("javascript original, no id") << "javascript:alert(1)" << "ws/v" << "";
        QTest::newRow("no original, no id") << "" << "ws/v" << "";
    }
    void openButtons()
    {
        QFETCH(QString, original);
        QFETCH(QString, storagePath);
        QFETCH(QString, opens);
        // An empty table cell becomes a missing address, not an empty QUrl, because the content
        // distinguishes the two.
        SourceReaderContent c = lecture(original.isEmpty() ? std::nullopt : std::optional<QUrl>(QUrl(original)));
        c.sections = {{QStringLiteral("Captions"), line(0, 4, "Only caption")}};
        c.storagePath = storagePath;
        Rig rig(c);
        QCOMPARE(rig.reader->openButton()->isVisibleTo(rig.reader.get()), !opens.isEmpty());
        if (!opens.isEmpty()) {
            rig.reader->openButton()->click();
            QCOMPARE(rig.opened, QList<QUrl>{QUrl(opens)});
        }
        // Without an identifier the placeholder stands where the player would be.
        QCOMPARE(rig.reader->showsPlaceholder(), opens.isEmpty() || !rig.player());
    }

    void unavailableState_data()
    {
        QTest::addColumn<QString>("original");
        QTest::addColumn<bool>("linkRow");
        QTest::addColumn<QString>("opens");
        QTest::newRow("with a link") << "https://www.youtube.com/watch?v=dQw4w9WgXcQ" << true
                                     << "https://www.youtube.com/watch?v=dQw4w9WgXcQ";
        QTest::newRow("unsafe link, no id") << "javascript:alert(1)" << true << "";
        QTest::newRow("no link") << "" << false << "";
    }
    void unavailableState()
    {
        QFETCH(QString, original);
        QFETCH(bool, linkRow);
        QFETCH(QString, opens);
        SourceReaderContent c = lecture(original.isEmpty() ? std::nullopt : std::optional<QUrl>(QUrl(original)));
        // The line looks like a caption, but 75 and 80 have no colon, so they are not read as
        // times and the transcript ends up empty.
        c.sections = {{QStringLiteral("Notes"), QStringLiteral("- [75](l) – 80 one-piece times are no captions")}};
        Rig rig(c);
        QVERIFY(rig.reader->isUnavailable());
        QVERIFY(!rig.reader->panel());
        QVERIFY(!rig.player());
        QCOMPARE(rig.reader->unavailableContent()->title(), QStringLiteral("Timed transcript unavailable"));
        // The row naming the source and the button that opens it are separate: a javascript:
        // address is still shown as text, but gets no button.
        QCOMPARE(rig.reader->unavailableView()->findChild<QLabel*>(QStringLiteral("sourceLabel")) != nullptr, linkRow);
        QCOMPARE(rig.reader->unavailableOpenButton() != nullptr, !opens.isEmpty());
        if (!opens.isEmpty()) {
            rig.reader->unavailableOpenButton()->click();
            QCOMPARE(rig.opened, QList<QUrl>{QUrl(opens)});
        }
    }

    void hideDiscardsThePlayer()
    {
        Rig rig;
        QPointer<QWidget> first = rig.factory.made.first();
        QVERIFY(first);
        QCOMPARE(rig.reader->videoButton()->text(), QStringLiteral("Hide"));
        rig.reader->videoButton()->click();
        // Checked straight after the click, without returning to the event loop, so the player
        // must be destroyed at once; a deferred deletion would still leave the pointer set here.
        QVERIFY(!first);
        QVERIFY(!rig.reader->player());
        QCOMPARE(rig.reader->videoButton()->text(), QStringLiteral("Show"));
        QCOMPARE(rig.reader->videoButton()->toolTip(), QStringLiteral("Show video"));
        QVERIFY(!rig.reader->resizeHandle()->isVisible());
        rig.reader->videoButton()->click();
        // The page loads once the block has opened.
        finishAnimations(rig.reader.get());
        QCOMPARE(rig.factory.made.size(), 2);
        QCOMPARE(rig.player()->loads, 1);
    }

    // A page that cannot load leaves a message in the frame, not a black block; showing the video
    // again tries a fresh page.
    void aPageThatCannotLoadSaysSo()
    {
        Rig rig;
        FakePlayer* player = rig.player();
        QVERIFY(player && player->callbacks.pageFailed);
        QVERIFY(!rig.reader->showsPlayerFailure());
        player->callbacks.pageFailed();
        QVERIFY(rig.reader->showsPlayerFailure());
        // After a failure the player is hidden but still exists, since this line reads it through
        // the plain pointer. Hiding the video is what destroys it, so the pointer must not be used
        // after the click below.
        QVERIFY(!player->isVisible());
        QCOMPARE(rig.reader->playerFrame()->accessibleName(),
                 YouTubeSourceReader::playerFailureTitle() + u' ' + YouTubeSourceReader::playerFailureMessage());
        rig.reader->videoButton()->click();
        finishAnimations(rig.reader.get());
        rig.reader->videoButton()->click();
        finishAnimations(rig.reader.get()); // the page is made once the block stands open
        QCOMPARE(rig.factory.made.size(), 2);
        QVERIFY(!rig.reader->showsPlayerFailure());
        QVERIFY(rig.player()->isVisible());
    }

    // Hide and Show close and open the video block over an ease-out of 0.18 s, the transcript
    // following it up and down; under reduce motion at once. The page loads only when it stands open.
    void videoToggleEases_data()
    {
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("motion") << false;
        QTest::newRow("reduce motion") << true;
    }
    void videoToggleEases()
    {
        QFETCH(bool, reduceMotion);
        // The preference is shared by the whole process, so the guard has to reset it. A failing
        // check returns from the slot early, and the guard covers that exit as well.
        TovanMotionPreference::shared().setOverride(reduceMotion);
        auto restore = qScopeGuard([] { TovanMotionPreference::shared().setOverride(std::nullopt); });
        Rig rig;
        YouTubeSourceReader& reader = *rig.reader;
        // Taken while the block is open and used as the reference for the later positions; the
        // reopened block must bring the panel back to exactly this value.
        const int openTop = reader.panel()->y();
        rig.reader->videoButton()->click();
        // The player goes immediately, before the animation, so what closes over 0.18 s is the
        // empty frame.
        QVERIFY(!reader.player());
        QCOMPARE(runningAnimations(&reader).size(), reduceMotion ? 0 : 1);
        if (!reduceMotion) {
            QCOMPARE(runningAnimations(&reader).first()->duration(), 180);
            QCOMPARE(runningAnimations(&reader).first()->easingCurve().type(), QEasingCurve::OutCubic);
            holdAnimationsAtStart(&reader);
            QCOMPARE(reader.videoReveal(), 1.0);
            QVERIFY(reader.playerFrame()->isVisible());
            // Held at its start the block still stands; the handle became the hidden video's 1-pt
            // divider and the header took its 18 pt above.
            QCOMPARE(reader.panel()->y(), openTop - 18 + 1 + 18);
            finishAnimations(&reader);
        }
        QCOMPARE(reader.videoReveal(), 0.0);
        QVERIFY(!reader.playerFrame()->isVisible());
        const int closedTop = reader.panel()->y();
        // The block was 344 pt high, so a difference of more than 200 shows that the space was
        // really given to the transcript.
        QVERIFY(closedTop < openTop - 200);

        rig.reader->videoButton()->click();
        if (!reduceMotion) {
            holdAnimationsAtStart(&reader);
            QCOMPARE(reader.videoReveal(), 0.0);
            // Still the first player alone: with the animation held at its start, no new page may
            // be made yet.
            QCOMPARE(rig.factory.made.size(), 1);
            finishAnimations(&reader);
        }
        QCOMPARE(reader.videoReveal(), 1.0);
        QCOMPARE(reader.panel()->y(), openTop);
        QCOMPARE(rig.factory.made.size(), 2);
    }

    // The grip's hover and drag looks each ease over 0.14 s; under reduce motion they change at once.
    void gripLooksEase_data()
    {
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("motion") << false;
        QTest::newRow("reduce motion") << true;
    }
    void gripLooksEase()
    {
        QFETCH(bool, reduceMotion);
        TovanMotionPreference::shared().setOverride(reduceMotion);
        auto restore = qScopeGuard([] { TovanMotionPreference::shared().setOverride(std::nullopt); });
        Rig rig;
        YouTubeResizeHandle* handle = rig.reader->resizeHandle();
        // Sent directly to the handle, so the test does not depend on where the real pointer is.
        QEnterEvent enter(QPointF(10, 9), QPointF(10, 9), handle->mapToGlobal(QPointF(10, 9)));
        QCoreApplication::sendEvent(handle, &enter);
        QVERIFY(handle->isHovered());
        QCOMPARE(runningAnimations(handle).size(), reduceMotion ? 0 : 1);
        if (!reduceMotion) {
            QCOMPARE(runningAnimations(handle).first()->duration(), 140);
            holdAnimationsAtStart(handle);
            // Held at the start, the look has not changed although isHovered() is already true:
            // the state switches at once and only the drawing eases.
            QCOMPARE(handle->hoverProgress(), 0.0);
            finishAnimations(handle);
        }
        QCOMPARE(handle->hoverProgress(), 1.0);
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(10, 9));
        QVERIFY(handle->isDragging());
        if (!reduceMotion) {
            holdAnimationsAtStart(handle);
            QCOMPARE(handle->dragProgress(), 0.0);
            finishAnimations(handle);
        }
        QCOMPARE(handle->dragProgress(), 1.0);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(10, 9));
        QVERIFY(!handle->isDragging());
        // The release eases the drag look back to 0, so it has to be run to its end before the
        // value is read.
        finishAnimations(handle);
        QCOMPARE(handle->dragProgress(), 0.0);
    }

    // The content has a valid identifier, so the missing factory alone leads to the placeholder.
    void missingModuleShowsPlaceholder()
    {
        Rig rig(lecture(), false);
        QVERIFY(rig.reader->showsPlaceholder());
        QVERIFY(!rig.reader->player());
    }

    void resizeHandle()
    {
        Rig rig;
        QCOMPARE(rig.reader->resizeHandle()->cursor().shape(), Qt::SizeVerCursor);
        QCOMPARE(rig.reader->resizeHandle()->accessibilityValue(), QStringLiteral("Video height 344 points"));
        // Assistive technology sees a slider with the height and adjusts it by 24.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(rig.reader->resizeHandle());
        QVERIFY(accessible && accessible->valueInterface() && accessible->actionInterface());
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Resize video and transcript"));
        QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("Video height 344 points"));
        QCOMPARE(accessible->valueInterface()->currentValue().toInt(), 344);
        accessible->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
        // One step up from 344 is 368. The next would reach 392, which is over the limit for this
        // window, so the result below is 382.5.
        QCOMPARE(rig.reader->preferredPlayerHeight().value_or(-1), 368.0);
        rig.reader->resizeHandle()->adjust(1);
        QCOMPARE(rig.reader->preferredPlayerHeight().value_or(-1), 382.5); // the greatest height
        // A drag moves only the handle until it ends; then the player takes the height once.
        QWidget* handle = rig.reader->resizeHandle();
        const int before = rig.reader->playerRect().height();
        const int handleTop = handle->y();
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(10, 9));
        // Built by hand so that the event carries the left button as held, which makes the move
        // part of a drag. A move has no button of its own, hence NoButton. The y of -91 lies 100
        // above the press point.
        QMouseEvent move(QEvent::MouseMove, QPointF(10, 9 - 100), handle->mapToGlobal(QPointF(10, 9 - 100)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        // Keeping the player at its old height during the drag spares the web view a resize at
        // each pointer move.
        QCOMPARE(rig.reader->playerRect().height(), before);
        QCOMPARE(handle->y(), handleTop - 100);
        // The pointer is still over the handle, which moved with it.
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(10, 9));
        // 382.5 less the 100 dragged gives 282.5. The preference keeps the fraction, while the
        // laid-out player takes whole pixels and rounds up to 283.
        QCOMPARE(rig.reader->preferredPlayerHeight().value_or(-1), 282.5);
        QCOMPARE(rig.reader->playerRect().height(), 283);
    }

    void ctrlShiftFFocusesSearch()
    {
        Rig rig;
        // Keyboard focus and window shortcuts need an active window, so the test waits for
        // activation before it sends the keys.
        QApplication::setActiveWindow(rig.reader.get());
        QVERIFY(QTest::qWaitForWindowActive(rig.reader.get()));
        QTest::keyClick(rig.reader.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(rig.panel()->searchField()->hasFocus());
        // The command has its title, though no control shows it.
        QAction* search = rig.reader->searchTranscriptAction();
        QCOMPARE(search->text(), QStringLiteral("Search transcript"));
        QCOMPARE(search->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
        // The action has to be added to the reader itself: with no button or menu holding it, that
        // is what ties its shortcut to this window.
        QVERIFY(rig.reader->actions().contains(search));
    }

    // The rig opens 1000 wide, where the panel's title shows; at 700 it is hidden. isVisibleTo
    // asks about the title's state within the panel, so it does not depend on the window being on
    // screen.
    void compactBelow760()
    {
        Rig rig;
        QVERIFY(rig.panel()->titleLabel()->isVisibleTo(rig.panel()));
        rig.reader->resize(700, 600);
        QVERIFY(!rig.panel()->titleLabel()->isVisibleTo(rig.panel()));
    }
};

TOVAN_TEST(YouTubeSourceReaderTest)

} // namespace youtubesourcereadertest

#include "tst_YouTubeSourceReader.moc"
