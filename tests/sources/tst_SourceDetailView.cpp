/*
 * Exercises the source detail view from outside, by building a real view and model over a fake
 * repository and then checking the widgets a user would see. Each widget test creates a Rig, which
 * shows the view and so starts the first load; the repository then answers at once or holds the
 * request until the test releases it by its call string. Tests change things by clicking, toggling
 * topics on the model or releasing requests, and then look widgets up again by object name. The
 * repository's call list shows which requests went out, and the model's state shows what came
 * back. Order matters: autoRelease has to be set before the action whose request it should affect.
 */
#include "GatedSourceRepository.h"
#include "SourceDetailSamples.h"
#include "TestRegistry.h"

#include "sources/model/SourceDetailModel.h"
#include "sources/view/SourceDetailView.h"
#include "sources/model/SourceReaderModel.h"
#include "sources/view/WorkspaceSourcePreview.h"
#include "sources/view/SourceDetailWidgets.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QAccessible>
#include <QTest>

using tovan::SourceDetailModel;
using tovan::SourceDetailView;
using tovan::test::GatedSourceRepository;
namespace samples = tovan::test::sourcedetailsamples;

namespace sourcedetailviewtest {

using namespace tovan;

// The text the repository logs for a detail load of the sample source. Tests count it in the call
// list and pass it to the release methods to pick the waiting request.
const QString detailCall = QStringLiteral("detail ") + GatedSourceRepository::id(samples::sourceID);

// The widgets of `root` named `name` that would be on screen (hidden faces and replaced columns
// are left out).
template <typename T = QWidget> QList<T*> all(const QWidget* root, const QString& name)
{
    // findChildren searches the whole subtree. A null QString matches objects of any name, which
    // ladderCard uses to collect every label.
    QList<T*> out;
    // isVisibleTo asks whether the widget would show if root did, so a lookup under the column
    // gives the same answer whatever hides the column itself.
    for (T* w : root->findChildren<T*>(name))
        if (w->isVisibleTo(root))
            out.append(w);
    return out;
}
// Null means either no match or more than one, so a unique widget can be asserted in a single
// check. With three chapter cards on screen this returns null, and tests that expect several use
// all() and its size instead.
template <typename T = QWidget> T* one(const QWidget* root, const QString& name)
{
    const auto found = all<T>(root, name);
    return found.size() == 1 ? found.first() : nullptr;
}
QString sourceDetailViewText(const QWidget* root, const QString& name)
{
    const auto* label = one<QLabel>(root, name);
    return label ? label->text() : QStringLiteral("<none>");
}
// The texts come in the order findChildren walks the object tree, so the lists the tests expect
// also pin the order in which chapters, topics and steps appear.
QStringList texts(const QWidget* root, const QString& name)
{
    QStringList out;
    for (const auto* label : all<QLabel>(root, name))
        out << label->text();
    return out;
}
// Finds the one row or block that belongs to an id when many share an object name. A widget
// without the property yields a null QUuid and so cannot match a real id. The result may be null.
QWidget* withProperty(const QWidget* root, const QString& name, const char* property, const QUuid& id)
{
    for (QWidget* w : all(root, name))
        if (w->property(property).toUuid() == id)
            return w;
    return nullptr;
}

// The real view over a model fed by a gated repository that answers at once.
struct Rig {
    // Declared first so that it is destroyed last: the model holds a pointer to it, and its
    // callback appends to the call list, so it has to outlive both model and view.
    GatedSourceRepository repository;
    // How often the view has asked to go back. The Back button of the failure face and the Sources
    // button both end up here.
    int backs = 0;
    std::shared_ptr<SourceDetailModel> model;
    std::unique_ptr<SourceDetailView> view;

    // With a detail the first load is answered during construction and the rig starts out loaded.
    // With std::nullopt the load is left waiting, so the test starts on the loading face and
    // decides itself how the request ends.
    explicit Rig(std::optional<SourceDetail> detail = samples::readyPDF(), QSize size = {1100, 900})
    {
        // Set before the view is shown, because showing sends the first request and the repository
        // must already know whether to answer it.
        repository.autoRelease = detail.has_value();
        if (detail)
            repository.detail = *detail;
        model = SourceDetailModel::create({samples::sourceID,
                                           [this]() -> QCoro::Task<void> {
                                               // Logged in the same list as the requests, so the
                                               // hook's place among them can be seen.
                                               repository.calls.append(QStringLiteral("afterMutation"));
                                               co_return;
                                           },
                                           nullptr, [] {}, &repository});
        auto* header = new QLabel(QStringLiteral("Workspace header"));
        // The view is handed this label as its header; the name lets tests find it again on the
        // different faces.
        header->setObjectName(QStringLiteral("screenHeader"));
        view = std::make_unique<SourceDetailView>(header, model, [this] { ++backs; });
        view->resize(size);
        // Showing is what starts the load; nothing here calls load() directly. Settling afterwards
        // lets an answered request reach the widgets before the test makes its first check.
        view->show();
        GatedSourceRepository::settle();
    }
    // Runs before the members are destroyed, so requests a test left waiting are cancelled and
    // unwound while the model, the view and the repository still exist.
    ~Rig() { repository.cancelWaitingAndSettle(); }
    QWidget* column() const { return view->detailColumn(); }
    void show(const SourceDetail& detail)
    {
        repository.autoRelease = true;
        repository.detail = detail;
        tovan::async::detach(model->load());
        GatedSourceRepository::settle();
    }
    // Presses through real mouse events, so a disabled button does not react. A null button fails
    // the test at this point instead of crashing, but QVERIFY returns from this helper alone and
    // the calling test carries on. Since the settle may bring new widgets, callers look up what
    // they need again after a click.
    void click(QAbstractButton* button)
    {
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        GatedSourceRepository::settle();
    }
};

// Starts from a fresh ready PDF on each call, so an edit made for one data row cannot reach
// another. The map of chapters stays unless keepExtraction is false.
SourceDetail withSource(const std::function<void(SourceDirectoryItem&)>& edit, bool keepExtraction = true)
{
    SourceDetail d = samples::readyPDF();
    edit(d.source);
    if (!keepExtraction)
        d.extraction.reset();
    return d;
}

} // namespace sourcedetailviewtest

// Lets the test data tables store a whole SourceDetail in a QVariant. The macro specialises a Qt
// template, so it has to stand outside any namespace.
Q_DECLARE_METATYPE(tovan::SourceDetail)

class SourceDetailViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and each data row. The fixed light scheme keeps
    // the colour checks independent of the machine's theme, and an override of true means reduced
    // motion, so panels open without intermediate frames.
    void init()
    {
        tovan::TovanPalette::apply(tovan::ColorScheme::light);
        tovan::TovanMotionPreference::shared().setOverride(true); // the topic slide has its own test
    }
    // The motion preference is a shared object that outlives the test, so the override is removed
    // here, also after a failed test, to keep it from leaking into others.
    void cleanup() { tovan::TovanMotionPreference::shared().setOverride(std::nullopt); }

    // ---- the three faces ------------------------------------------------------------------

    void loadingFaceThenLoaded()
    {
        using namespace sourcedetailviewtest;
        // No detail is given, so the request stays waiting and the loading face can be inspected
        // for as long as needed.
        Rig rig(std::nullopt);
        QCOMPARE(rig.view->face(), SourceDetailView::Face::loading);
        QCOMPARE(rig.repository.calls, QStringList{detailCall}); // shown: loads
        QCOMPARE(sourceDetailViewText(rig.view.get(), "progressLabel"), QStringLiteral("Loading source…"));
        QVERIFY(one(rig.view.get(), "screenHeader"));
        // Answers the waiting call with the sample. The release has to report success, which also
        // proves that a request with this call string was there.
        QVERIFY(rig.repository.releaseAndSettleWith(detailCall, samples::readyPDF()));
        QCOMPARE(rig.view->face(), SourceDetailView::Face::loaded);
        QVERIFY(one(rig.view.get(), "screenHeader")); // the header scrolls with the detail
        QVERIFY(rig.column()->isVisibleTo(rig.view.get()));
        // Every showing loads again.
        rig.view->hide();
        // No settle follows, so the second request must have been logged by the time show()
        // returns. Nothing answers it; the rig's destructor cancels it.
        rig.view->show();
        QCOMPARE(rig.repository.calls.count(detailCall), 2);
    }

    void hidingStopsTheLoad()
    {
        using namespace sourcedetailviewtest;
        // The first load must still be waiting when the view is hidden, otherwise there would be
        // nothing to stop.
        Rig rig(std::nullopt);
        rig.view->hide();
        GatedSourceRepository::settle();
        QCOMPARE(rig.view->face(), SourceDetailView::Face::loading); // the stop shows no "Cancelled"
        // Shown again: a new load, which applies.
        rig.view->show();
        QCOMPARE(rig.repository.calls.count(detailCall), 2);
        // Both loads have the same call string, so the test takes the last gate directly instead
        // of naming the request.
        auto& gate = *rig.repository.gates.last();
        gate.value = std::make_shared<tovan::SourceDetail>(samples::readyPDF());
        // The value and this flag are set before the wake signal fires, so the resumed request
        // finds its answer in place.
        gate.released = true;
        Q_EMIT gate.wake.fire();
        GatedSourceRepository::settle();
        QCOMPARE(rig.view->face(), SourceDetailView::Face::loaded);
    }

    void failedFace()
    {
        using namespace sourcedetailviewtest;
        Rig rig(std::nullopt);
        // The error travels as an exception pointer and is thrown inside the waiting request. As
        // nothing was loaded before, the view has no detail to fall back on and shows the failed
        // face.
        QVERIFY(rig.repository.releaseAndSettle(detailCall, std::make_exception_ptr(
                                                       tovan::TransportError(tovan::TransportError::Kind::timedOut))));
        QCOMPARE(rig.view->face(), SourceDetailView::Face::failed);
        auto* failure = rig.view->failureView();
        QCOMPARE(failure->title(), QStringLiteral("Couldn’t load source"));
        QCOMPARE(failure->symbolName(), QStringLiteral("exclamationmark.triangle"));
        const auto& failed = std::get<SourceDetailModel::Failed>(rig.model->state());
        // Compared with the message the model holds, so the wording for a timeout can change
        // without touching this test.
        QCOMPARE(failure->description(), failed.message);
        QVERIFY(one(rig.view.get(), "screenHeader"));
        QCOMPARE(failure->actionButton()->text(), QStringLiteral("Try Again"));
        QCOMPARE(failure->secondaryActionButton()->text(), QStringLiteral("Back"));
        // The rig still holds requests back, so neither retry gets an answer. The face and its
        // button therefore stay as they are between the two presses, and the count is one first
        // load plus two retries, which makes 3.
        rig.click(failure->actionButton());
        rig.click(failure->actionButton()); // each press loads again
        QCOMPARE(rig.repository.calls.count(detailCall), 3);
        QCOMPARE(rig.view->face(), SourceDetailView::Face::failed); // until the model changes
        // The model is not involved here: the press goes straight to the callback given to the
        // view, which raises the counter.
        rig.click(failure->secondaryActionButton());
        QCOMPARE(rig.backs, 1);
    }

    void failedReloadShowsANoticeAboveTheDetail()
    {
        using namespace sourcedetailviewtest;
        // Starts out loaded, which is the difference from failedFace: the same timeout now has an
        // earlier detail to leave on screen.
        Rig rig;
        QVERIFY(!one(rig.column(), "refreshNotice"));
        // Turned off after the first load so that the reload waits and can be failed by hand.
        rig.repository.autoRelease = false;
        tovan::async::detach(rig.model->load());
        QVERIFY(rig.repository.releaseAndSettle(detailCall, std::make_exception_ptr(
                                                       tovan::TransportError(tovan::TransportError::Kind::timedOut))));
        QCOMPARE(rig.view->face(), SourceDetailView::Face::loaded);
        // The notice repeats the model's refreshFailure. Reading the optional also relies on the
        // model having kept the failure beside its loaded state.
        QCOMPARE(sourceDetailViewText(rig.column(), "refreshNoticeText"), *rig.model->refreshFailure());
        QVERIFY(one(rig.column(), "chapterCard") == nullptr); // three of them, still shown
        QCOMPARE(all(rig.column(), "chapterCard").size(), 3);
        // Must come before the click, so that the retry is answered within the click's settle. The
        // repository still holds the sample detail, so the reload succeeds and clears the notice.
        rig.repository.autoRelease = true;
        rig.click(one<QPushButton>(rig.column(), "refreshNoticeRetry"));
        QVERIFY(!one(rig.column(), "refreshNotice"));
    }

    // ---- what the detail column holds -----------------------------------------------------

    void bodyChoice_data()
    {
        // The rows cover the order in which the column picks its body: a failure beats everything,
        // then pending work, then the map, and with none of these no card appears. The stats
        // column depends solely on whether there is a map, so "failed with a map" expects
        // failedCard and true.
        QTest::addColumn<tovan::SourceDetail>("detail");
        QTest::addColumn<QString>("shown"); // failedCard, processingCard, extractionArea or nothing
        QTest::addColumn<bool>("stats");
        using namespace sourcedetailviewtest;
        using namespace tovan;
        QTest::newRow("ready with a map") << samples::readyPDF() << "extractionArea" << true;
        QTest::newRow("processing") << samples::processing() << "processingCard" << false;
        // Has a full map but is marked as pending, as when a source is being processed again; the
        // processing card takes the body while the stats remain.
        SourceDetail pendingWithMap = samples::readyPDF();
        pendingWithMap.source.extractionStatus = SourceExtractionStatus::pending;
        QTest::newRow("pending wins over a map") << pendingWithMap << "processingCard" << true;
        QTest::newRow("processing failed") << samples::processingFailed() << "failedCard" << false;
        // Fails through the processing stage, while the next row fails through the upload status.
        // Either one is enough for the failed card.
        SourceDetail failedWithMap = samples::readyPDF();
        failedWithMap.source.processing.stage = SourceProcessingStage::failed;
        QTest::newRow("failed with a map") << failedWithMap << "failedCard" << true;
        QTest::newRow("upload failed") << withSource([](SourceDirectoryItem& s) { s.ingestion.status = SourceIngestionStatus::failed; })
                                       << "failedCard" << true;
        // Has no map, a stage that is ready and an extraction that is no longer pending, so each
        // of the three conditions is false. "nothing" is no widget name; it simply matches none of
        // the names the test looks for.
        SourceDetail nothing = samples::processing(SourceProcessingStage::ready);
        nothing.source.extractionStatus = SourceExtractionStatus::ready;
        QTest::newRow("no map, not pending") << nothing << "nothing" << false;
    }
    void bodyChoice()
    {
        using namespace sourcedetailviewtest;
        QFETCH(tovan::SourceDetail, detail);
        QFETCH(QString, shown);
        QFETCH(bool, stats);
        Rig rig(detail);
        QVERIFY(one(rig.column(), "sourcesButton"));
        QVERIFY(one(rig.column(), "headerRow"));
        // Checks all three names on every row, so the expected body must be there and the other
        // two must be missing.
        for (const QString& name : {QStringLiteral("failedCard"), QStringLiteral("processingCard"), QStringLiteral("extractionArea")})
            QCOMPARE(bool(one(rig.column(), name)), name == shown);
        QCOMPARE(bool(one(rig.column(), "statsStrip")), stats);
        // Badge and stats exclude each other: the stats replace the badge once a map exists.
        QCOMPARE(bool(one(rig.column(), "statusBadge")), !stats);
        // one() is null for the sample's three cards, so all() is asked too. With three cards the
        // first part is false and the second true; with no cards both are false.
        QCOMPARE(bool(one(rig.column(), "chapterCard") || !all(rig.column(), "chapterCard").isEmpty()),
                 shown == "extractionArea");
    }

    void statusCards_data()
    {
        // Two separate facts feed the failed card. The upload status picks the title and decides
        // whether a retry is offered, and the message is the recorded error, with a stock sentence
        // when there is none.
        QTest::addColumn<tovan::SourceDetail>("detail");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("retry");
        using namespace tovan;
        using sourcedetailviewtest::withSource;
        QTest::newRow("processing failed") << samples::processingFailed() << "We couldn’t finish processing this source"
                                           << "The PDF has no text layer." << true;
        QTest::newRow("no failure text") << samples::processingFailed(std::nullopt) << "We couldn’t finish processing this source"
                                         << "Tovan could not process this source." << true;
        // Processing has failed but the upload is still marked as running. The title and message
        // stay those of a processing failure, and just the retry button goes away.
        SourceDetail uploading = samples::processingFailed();
        uploading.source.ingestion.status = SourceIngestionStatus::uploading;
        QTest::newRow("still uploading: no retry") << uploading << "We couldn’t finish processing this source"
                                                   << "The PDF has no text layer." << false;
        // Processing and upload have both failed here. The upload's title and error win, and there
        // is no retry.
        SourceDetail uploadFailed = samples::processingFailed(std::nullopt);
        uploadFailed.source.ingestion.status = SourceIngestionStatus::failed;
        uploadFailed.source.ingestion.error = QStringLiteral("The file was too large.");
        QTest::newRow("upload failed: no retry") << uploadFailed << "Source upload failed" << "The file was too large." << false;
        // While work is going on, the title is the name of the current stage and the message is
        // the same reassurance whatever the stage.
        QTest::newRow("processing") << samples::processing(SourceProcessingStage::chunking) << "Chunking"
                                    << "Tovan is preparing this source. This state will remain accurate if you close and "
                                       "reopen the app."
                                    << false;
    }
    void statusCards()
    {
        using namespace sourcedetailviewtest;
        QFETCH(tovan::SourceDetail, detail);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(bool, retry);
        Rig rig(detail);
        QCOMPARE(sourceDetailViewText(rig.column(), "statusTitle"), title);
        QCOMPARE(sourceDetailViewText(rig.column(), "statusMessage"), message);
        auto* button = one<QPushButton>(rig.column(), "retryParsingButton");
        // One comparison covers both cases: the button must be present exactly when the row
        // expects it.
        QCOMPARE(bool(button), retry);
        if (!retry)
            return;
        QCOMPARE(button->text(), QStringLiteral("Retry parsing"));
        QVERIFY(button->isEnabled());
        // Holds the process request back, so the button's busy state lasts long enough to be
        // checked. With automatic answers it could be over before click() returns.
        rig.repository.autoRelease = false;
        rig.click(button);
        // The trailing "force" shows that the retry asks for the source to be processed again even
        // though it already has a result.
        QVERIFY(rig.repository.calls.contains("process " + GatedSourceRepository::id(samples::sourceID) + " force"));
        // Looked up again because the click may have rebuilt the card, which would leave the
        // earlier pointer dangling.
        button = one<QPushButton>(rig.column(), "retryParsingButton");
        QCOMPARE(button->text(), QStringLiteral("Retrying…"));
        QVERIFY(!button->isEnabled());
    }

    void headerRow_data()
    {
        QTest::addColumn<tovan::SourceDetail>("detail");
        QTest::addColumn<QString>("readiness"); // <none> when there is no line
        QTest::addColumn<QString>("badge");
        using namespace tovan;
        using sourcedetailviewtest::withSource;
        // The count comes from the embedded chunks: 42 in the sample gives the plural, and the
        // next row sets it to 1 to get the singular.
        QTest::newRow("ready PDF") << samples::readyPDF() << "42 passages searchable" << "<none>";
        QTest::newRow("one passage") << withSource([](SourceDirectoryItem& s) { s.embeddedChunkCount = 1; })
                                     << "1 passage searchable" << "<none>";
        const auto indexing = withSource([](SourceDirectoryItem& s) { s.embeddingStatus = SourceEmbeddingStatus::pending; });
        // The expected title is worked out with the same inputs the edited sample has, so the row
        // follows the derivation instead of copying its text.
        const auto r = SourceCitationReadiness::derive(SourceKind::pdf, SourceChunkingStatus::ready, std::nullopt,
                                                       SourceEmbeddingStatus::pending, std::nullopt);
        QTest::newRow("PDF still indexing") << indexing << r.title << "<none>";
        QTest::newRow("not a PDF") << withSource([](SourceDirectoryItem& s) {
            s.mimeType = QStringLiteral("text/markdown");
            s.storagePath = QStringLiteral("ws/abc/notes.md");
            s.title = QStringLiteral("notes.md");
        }) << "<none>" << "<none>";
        QTest::newRow("no map: the badge") << samples::processing(SourceProcessingStage::embedding) << "Indexing" << "Embedding";
    }
    void headerRow()
    {
        using namespace sourcedetailviewtest;
        QFETCH(tovan::SourceDetail, detail);
        QFETCH(QString, readiness);
        QFETCH(QString, badge);
        Rig rig(detail);
        QCOMPARE(sourceDetailViewText(rig.column(), "title"), detail.source.readableTitle());
        QCOMPARE(sourceDetailViewText(rig.column(), "summary"), SourceDetailView::summaryLine(detail));
        // For this value the line merely has to exist; its tooltip and colour are still compared
        // with the derived readiness further down.
        if (readiness == "Indexing") {
            QVERIFY(one<QLabel>(rig.column(), "readiness"));
        } else {
            QCOMPARE(sourceDetailViewText(rig.column(), "readiness"), readiness);
        }
        // The line may rightly be missing, as for the markdown source, and then there is no
        // tooltip or colour to check.
        if (auto* line = one<QLabel>(rig.column(), "readiness")) {
            const auto& s = detail.source;
            // Derives the readiness again from the source's own fields, so the tooltip is held to
            // the derived message on every row that has a line.
            const auto r = tovan::SourceCitationReadiness::derive(s.kind(), s.chunkStatus, s.chunkError, s.embeddingStatus,
                                                                  s.embeddingError);
            QCOMPARE(line->toolTip(), r.message);
            const bool ready = r.code == tovan::SourceCitationReadiness::Code::ready;
            // Green is kept for the ready state; any other code gets the secondary label colour.
            // Both sides read the palette that init() has set.
            QCOMPARE(line->palette().color(QPalette::WindowText),
                     tovan::TovanPalette::color(ready ? tovan::SemanticColor::green : tovan::SemanticColor::secondaryLabel));
        }
        QCOMPARE(sourceDetailViewText(rig.column(), "statusBadge"), badge);
    }

    void statsStrip()
    {
        using namespace sourcedetailviewtest;
        // The default sample has chapters with 2, 1 and 2 topics, which gives the 5 expected
        // below. Covered and mastered are 0 because no topic has been started.
        Rig rig;
        QStringList numbers;
        for (const QString& cell : {QStringLiteral("stat:topics"), QStringLiteral("stat:covered"), QStringLiteral("stat:mastered")}) {
            QWidget* box = one(rig.column(), cell);
            QVERIFY(box);
            // The cells have a fixed width, whatever number they hold.
            QCOMPARE(box->width(), 88);
            numbers << sourceDetailViewText(box, "statNumber");
        }
        QCOMPARE(numbers, (QStringList{"5", "0", "0"})); // topics over all chapters
    }

    void readSourcePresentsThePreview()
    {
        using namespace sourcedetailviewtest;
        Rig rig;
        auto* read = one<QPushButton>(rig.column(), "readSourceButton");
        QVERIFY(read);
        QCOMPARE(read->text(), QStringLiteral("Read source"));
        rig.click(read);
        QVERIFY(rig.model->previewPresented());
        // The preview sheet opens over the detail, and closing it ends the request.
        WorkspaceSourcePreview* sheet = rig.view->preview();
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        // Window modality blocks the detail behind the sheet while leaving other windows usable.
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(sheet->model()->sourceID(), rig.model->sourceID());
        // Closes the sheet as Escape would.
        sheet->reject();
        QVERIFY(!rig.model->previewPresented());
        // The model's flag clears at once, but the view lets go of the sheet a little later, so
        // this check keeps running the event loop until the pointer is gone.
        QTRY_VERIFY(!rig.view->preview());
    }

    void sourcesButtonGoesBack()
    {
        using namespace sourcedetailviewtest;
        Rig rig;
        auto* sources = one<QAbstractButton>(rig.column(), "sourcesButton");
        QCOMPARE(sources->text(), QStringLiteral("Sources"));
        // Goes through the same callback as Back on the failure face, so one press must count
        // exactly once.
        rig.click(sources);
        QCOMPARE(rig.backs, 1);
    }

    void arrangementFollowsTheWidth()
    {
        using namespace sourcedetailviewtest;
        Rig rig;
        QVERIFY(rig.view->usesWideArrangement());
        QVERIFY(one(rig.column(), "wideArrangement"));
        // In the wide arrangement the side column has a fixed width of 330, however much room
        // there is. In the narrow one it takes the width available, hence the larger value
        // expected after the resize.
        QCOMPARE(one(rig.column(), "sideColumn")->width(), 330);
        rig.view->resize(640, 900);
        // Lets the pending resize and layout events run before the geometry is read.
        QCoreApplication::processEvents();
        QVERIFY(!rig.view->usesWideArrangement());
        QVERIFY(one(rig.column(), "narrowArrangement"));
        QVERIFY(one(rig.column(), "sideColumn")->width() > 330);
        // Pins the limit as inclusive: 730 still fits the wide arrangement and 729 does not.
        QVERIFY(SourceDetailView::fitsWideArrangement(730));
        QVERIFY(!SourceDetailView::fitsWideArrangement(729));
    }

    // ---- chapters and topics --------------------------------------------------------------

    void chapterCards()
    {
        using namespace sourcedetailviewtest;
        // Two chapters are added to the sample's three: one without topics, to check the empty
        // case, and a fifth, to go past the end of the colour cycle.
        SourceDetail detail = samples::readyPDF();
        auto& chapters = detail.extraction->chapters;
        chapters.append(samples::chapter(4, "Signals", "d", {}));
        chapters.append(samples::chapter(5, "Division", "d", {samples::topic(6, "Mitosis")}));
        Rig rig(detail);
        const auto cards = all(rig.column(), "chapterCard");
        QCOMPARE(cards.size(), 5);
        // Zero takes the plural and one the singular. The empty chapter is still counted and
        // numbered.
        QCOMPARE(texts(rig.column(), "topicCount"), (QStringList{"2 topics", "1 topic", "2 topics", "0 topics", "1 topic"}));
        QCOMPARE(texts(rig.column(), "chapterNumber"), (QStringList{"1", "2", "3", "4", "5"}));
        // The fifth chapter takes the first colour again.
        const auto titleColor = [&](int i) { return one<QLabel>(cards[i], "chapterTitle")->palette().color(QPalette::WindowText); };
        QCOMPARE(titleColor(0), tovan::sourcedetail::chapterColor(0));
        QCOMPARE(titleColor(4), titleColor(0));
        QCOMPARE(titleColor(1), tovan::sourcedetail::chapterColor(1));
        // An empty chapter keeps its card and simply has no rows in it.
        QVERIFY(all(cards[3], "topicRow").isEmpty());
    }

    void topicRows()
    {
        using namespace sourcedetailviewtest;
        SourceDetail detail = samples::readyPDF();
        // This is the third topic in reading order, as the first chapter holds two. An empty
        // string is not treated like a missing prerequisite: the label is printed with nothing
        // after the dot, where the first topic gets "Foundation".
        detail.extraction->chapters[1].topics[0].dependsOn = QString(); // present but empty
        Rig rig(detail);
        QCOMPARE(texts(rig.column(), "topicTitle"),
                 (QStringList{"The lipid bilayer", "Membrane proteins", "Diffusion", "Mitochondria", "ATP"}));
        QCOMPARE(texts(rig.column(), "prerequisite"),
                 (QStringList{"Prerequisite · Foundation", "Prerequisite · The lipid bilayer", "Prerequisite · ",
                              "Prerequisite · Transport", "Prerequisite · Mitochondria"}));
        QCOMPARE(texts(rig.column(), "pages").first(), QStringLiteral("pp. 1–4"));
        QCOMPARE(texts(rig.column(), "progressPill"), QStringList(5, QStringLiteral("Not started")));
        // One downward chevron per topic means that all five rows start collapsed.
        QCOMPARE(all(rig.column(), "symbol:chevron.down").size(), 5);

        // The ids of the first chapter's two topics, so the panel moves between neighbouring rows.
        const QUuid a = samples::numbered(3, 1), b = samples::numbered(3, 2);
        rig.click(qobject_cast<QAbstractButton*>(withProperty(rig.column(), "topicRow", "topicID", a)));
        QCOMPARE(rig.model->expandedTopicID(), std::optional<QUuid>(a));
        QCOMPARE(all(rig.column(), "expandedPanel").size(), 1);
        QVERIFY(one(withProperty(rig.column(), "topicBlock", "topicID", a), "expandedPanel"));
        QCOMPARE(all(rig.column(), "symbol:chevron.up").size(), 1);
        // Open or closed is each row's state in the tree, not words in its description.
        const auto rowState = [&rig](const QUuid& id) {
            // The row is looked up on each call, so the state is read from the widget now on
            // screen and not from one that a click may have replaced.
            auto* row = qobject_cast<QAbstractButton*>(withProperty(rig.column(), "topicRow", "topicID", id));
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(row);
            return std::tuple{bool(face->state().expandable), bool(face->state().expanded), bool(face->state().collapsed),
                              face->text(QAccessible::Description)};
        };
        // The tuple reads expandable, expanded, collapsed, description. Checking both flags makes
        // sure that a row never reports itself open and closed at once.
        QCOMPARE(rowState(a), std::tuple(true, true, false, QString()));
        QCOMPARE(rowState(b), std::tuple(true, false, true, QString()));
        // Another row moves the panel; the expanded row collapses it.
        rig.click(qobject_cast<QAbstractButton*>(withProperty(rig.column(), "topicRow", "topicID", b)));
        QVERIFY(one(withProperty(rig.column(), "topicBlock", "topicID", b), "expandedPanel"));
        QCOMPARE(all(rig.column(), "expandedPanel").size(), 1);
        rig.click(qobject_cast<QAbstractButton*>(withProperty(rig.column(), "topicRow", "topicID", b)));
        QVERIFY(all(rig.column(), "expandedPanel").isEmpty());
    }

    void topicPanelSlidesOpenAndClosed_data()
    {
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("motion on") << false;
        QTest::newRow("reduce motion: at once") << true;
    }
    void topicPanelSlidesOpenAndClosed()
    {
        using namespace sourcedetailviewtest;
        using tovan::sourcedetail::RevealClip;
        QFETCH(bool, reduceMotion);
        // Replaces the value init() has set, and does so before the first toggle, since that is
        // when the view decides whether to slide. cleanup() removes it again.
        tovan::TovanMotionPreference::shared().setOverride(reduceMotion);
        Rig rig;
        const QList<SourceTopic> topics = samples::readyPDF().extraction->chapters[0].topics;
        const QUuid a = topics[0].id, b = topics[1].id;
        // Looks the block up by id at every use, because toggling a topic may rebuild the column.
        auto block = [&](const QUuid& id) { return withProperty(rig.column(), "topicBlock", "topicID", id); };
        // An opening and a closing clip are told apart by object name: the opening one has none,
        // the closing one is called "leavingPanel". Null means that nothing is opening in this
        // block.
        auto opening = [&](const QUuid& id) -> RevealClip* {
            for (auto* clip : block(id)->findChildren<RevealClip*>())
                if (clip->objectName().isEmpty())
                    return clip;
            return nullptr;
        };
        auto closing = [&](const QUuid& id) { return one<RevealClip>(block(id), "leavingPanel"); };

        // Calls the model directly and does not settle, so no event loop runs before the next
        // checks and the slide is caught at its very first frame.
        rig.model->toggleTopic(topics[0]);
        QVERIFY(one(block(a), "expandedPanel"));
        if (reduceMotion) {
            // With reduced motion the progress is complete as soon as the toggle returns, and no
            // clip is ever put around the panel.
            QCOMPARE(rig.view->topicMotionProgress(), 1.0);
            QVERIFY(rig.column()->findChildren<RevealClip*>().isEmpty());
            rig.model->toggleTopic(topics[1]);
            QVERIFY(rig.column()->findChildren<RevealClip*>().isEmpty()); // A closes at once
            QVERIFY(one(block(b), "expandedPanel"));
            QVERIFY(!one(block(a), "closingPanel"));
            return;
        }
        QVERIFY(opening(a));
        // At fraction 0 the clip asks for no height at any width, here 400, so the rows below
        // start from where they were and are pushed down as it grows.
        QCOMPARE(opening(a)->fraction(), 0.0);
        QCOMPARE(opening(a)->heightForWidth(400), 0);
        // Runs the event loop until the slide has finished; the checks after it describe the state
        // at rest.
        QTRY_COMPARE(rig.view->topicMotionProgress(), 1.0);
        QVERIFY(rig.column()->findChildren<RevealClip*>().isEmpty()); // at rest the panel stands alone
        QVERIFY(one(block(a), "expandedPanel"));

        // Moving to B opens B while A closes; both finish together.
        rig.model->toggleTopic(topics[1]);
        QVERIFY(opening(b));
        QVERIFY(closing(a));
        QCOMPARE(opening(b)->fraction(), 0.0);
        // The closing clip starts fully open and runs the opposite way to the opening one, under
        // the single progress value that the view reports.
        QCOMPARE(closing(a)->fraction(), 1.0);
        // Clicks pass through the panel on its way out, so its buttons cannot be pressed during
        // the slide.
        QVERIFY(closing(a)->testAttribute(Qt::WA_TransparentForMouseEvents));
        // The panel on its way out no longer counts as expandedPanel, so lookups by that name find
        // the new one even in the middle of a slide.
        QCOMPARE(all(rig.column(), "expandedPanel").size(), 1);
        QTRY_COMPARE(rig.view->topicMotionProgress(), 1.0);
        QVERIFY(!closing(a));
        QVERIFY(one(block(b), "expandedPanel"));

        // Collapsing B closes it the same way.
        rig.model->toggleTopic(topics[1]);
        QVERIFY(closing(b));
        // Holds from the first frame: a collapsing panel loses the name at once, not when the
        // slide ends.
        QVERIFY(all(rig.column(), "expandedPanel").isEmpty());
        QTRY_COMPARE(rig.view->topicMotionProgress(), 1.0);
        QVERIFY(rig.column()->findChildren<RevealClip*>().isEmpty());
    }

    // ---- topic detail ---------------------------------------------------------------------

    void stepsOfATopic()
    {
        using namespace sourcedetailviewtest;
        Rig rig;
        // The steps are read straight after the toggle without settling, so for this topic they
        // have to be in place when the call returns.
        rig.model->toggleTopic(samples::readyPDF().extraction->chapters[0].topics[0]);
        QWidget* panel = one(rig.column(), "expandedPanel");
        QVERIFY(panel);
        QCOMPARE(texts(panel, "stepNumber"), (QStringList{"1", "2", "3"}));
        QCOMPARE(texts(panel, "stepTitle").first(), QStringLiteral("Lipids have two ends"));
        QCOMPARE(texts(panel, "stepDetail").first(), QStringLiteral("One end mixes with water, the other avoids it."));
        QCOMPARE(all(panel, "stepConnector").size(), 2); // the last step has none
        const auto steps = all(panel, "stepTexts");
        // The bottom margin makes the gap between steps: 18 where another step follows and 4 after
        // the last one.
        QCOMPARE(steps[0]->layout()->contentsMargins().bottom(), 18);
        QCOMPARE(steps[2]->layout()->contentsMargins().bottom(), 4);
        QCOMPARE(one<QPushButton>(panel, "createNotebookButton")->text(), QStringLiteral("Create notebook"));
    }

    void stepsLoadingAndFailing()
    {
        using namespace sourcedetailviewtest;
        Rig rig;
        // Has to be off before the row is clicked, so that the request for the steps stays open
        // and the loading text can be seen.
        rig.repository.autoRelease = false;
        const auto topic = samples::readyPDF().extraction->chapters[0].topics[1];
        // The principles request names both the source and the topic, so replies for different
        // topics can be released separately.
        const QString request = "principles " + GatedSourceRepository::id(samples::sourceID) + " " + GatedSourceRepository::id(topic.id);
        rig.click(qobject_cast<QAbstractButton*>(withProperty(rig.column(), "topicRow", "topicID", topic.id)));
        QWidget* panel = one(rig.column(), "expandedPanel");
        QCOMPARE(sourceDetailViewText(panel, "stepsLoading"), QStringLiteral("Building this topic from first principles…"));
        QVERIFY(all(panel, "step").isEmpty());
        QVERIFY(one(panel, "createNotebookButton")); // the create row still shows
        QVERIFY(rig.repository.releaseAndSettle(request, std::make_exception_ptr(tovan::TovanError("No model available."))));
        // Fetched again after the reply, because the loading and the error content may not share a
        // panel widget.
        panel = one(rig.column(), "expandedPanel");
        QCOMPARE(sourceDetailViewText(panel, "stepsError"), QStringLiteral("No model available."));
        QCOMPARE(one<QLabel>(panel, "stepsError")->palette().color(QPalette::WindowText),
                 tovan::TovanPalette::color(tovan::SemanticColor::red));
        // The retry sends the same request a second time, and the error gives way to the loading
        // text while it waits.
        rig.click(one<QPushButton>(panel, "stepsRetry"));
        QCOMPARE(rig.repository.calls.count(request), 2);
        QVERIFY(one(one(rig.column(), "expandedPanel"), "stepsLoading"));
        // An empty reply is a failure too.
        QVERIFY(rig.repository.releaseAndSettleWith(request, QList<tovan::SourcePrinciple>{}));
        // This text is made by the app, since the reply itself carried no error.
        QCOMPARE(sourceDetailViewText(one(rig.column(), "expandedPanel"), "stepsError"), QStringLiteral("No first-principles steps were returned."));
    }

    void createNotebookRow()
    {
        using namespace sourcedetailviewtest;
        Rig rig;
        // Keeps the notebook request open, so that "Creating…" and the disabled button can be
        // checked while the user moves to another topic.
        rig.repository.autoRelease = false;
        const auto chapters = samples::readyPDF().extraction->chapters;
        const auto a = chapters[0].topics[0], b = chapters[1].topics[0];
        rig.model->toggleTopic(a);
        rig.click(one<QPushButton>(one(rig.column(), "expandedPanel"), "createNotebookButton"));
        auto* button = one<QPushButton>(one(rig.column(), "expandedPanel"), "createNotebookButton");
        QCOMPARE(button->text(), QStringLiteral("Creating…"));
        QVERIFY(!button->isEnabled());
        rig.model->toggleTopic(b); // B is not being created: its own title, disabled all the same
        // Two requests are waiting now, A's notebook and B's steps. Releasing by call string
        // answers B alone, and A's creation goes on running.
        QVERIFY(rig.repository.releaseAndSettleWith("principles " + GatedSourceRepository::id(samples::sourceID) + " " + GatedSourceRepository::id(b.id),
                                QList<tovan::SourcePrinciple>{samples::principle(8, "x", "y")}));
        button = one<QPushButton>(one(rig.column(), "expandedPanel"), "createNotebookButton");
        QCOMPARE(button->text(), QStringLiteral("Create notebook"));
        QVERIFY(!button->isEnabled());
        const QString create = "notebook " + GatedSourceRepository::id(samples::sourceID) + " " + GatedSourceRepository::id(a.id);
        // Switched on before the release, so that requests the model makes after a successful
        // creation are answered and do not hang.
        rig.repository.autoRelease = true;
        QVERIFY(rig.repository.releaseAndSettleWith(create, samples::notebook(9, "Bilayer notebook")));
        QCoreApplication::processEvents();
        // The created line shows in A's panel only.
        QVERIFY(!one(one(rig.column(), "expandedPanel"), "createdLine"));
        rig.model->toggleTopic(a);
        QWidget* panel = one(rig.column(), "expandedPanel");
        QCOMPARE(sourceDetailViewText(panel, "createdText"), QStringLiteral("Created Bilayer notebook"));
        QVERIFY(one<QPushButton>(panel, "createNotebookButton")->isEnabled());
        // A failure line, for its topic only.
        rig.repository.failures.insert(create, std::make_exception_ptr(tovan::TovanError("Notebook limit reached.")));
        // The failure is stored under the request's call string and autoRelease is on, so this
        // second creation fails within the click itself.
        rig.click(one<QPushButton>(panel, "createNotebookButton"));
        panel = one(rig.column(), "expandedPanel");
        QCOMPARE(sourceDetailViewText(panel, "creationError"), QStringLiteral("Notebook limit reached."));
        // The error replaces the earlier success line, so a panel does not show both results at
        // once.
        QVERIFY(!one(panel, "createdLine"));
        rig.model->toggleTopic(b);
        QVERIFY(!one(one(rig.column(), "expandedPanel"), "creationError"));
    }

    // ---- side column ----------------------------------------------------------------------

    void ladderCard()
    {
        using namespace sourcedetailviewtest;
        // The second chapter gets six topics to go past what a rung shows. Four are listed, T0 to
        // T3, and T4 and T5 are dropped without any mark.
        SourceDetail detail = samples::readyPDF();
        QList<tovan::SourceTopic> six;
        for (int i = 0; i < 6; ++i)
            six << samples::topic(10 + i, QStringLiteral("T%1").arg(i));
        detail.extraction->chapters[1].topics = six;
        Rig rig(detail);
        QWidget* ladder = one(rig.column(), "ladderCard");
        QVERIFY(ladder);
        QCOMPARE(all(ladder, "rung").size(), 3);
        QCOMPARE(texts(ladder, "rungNumber"), (QStringList{"1", "2", "3"}));
        QCOMPARE(texts(ladder, "rungTopics"),
                 (QStringList{"The lipid bilayer / Membrane proteins", "T0 / T1 / T2 / T3", "Mitochondria / ATP"}));
        // This list hides the helper of the same name inside the function, so the helper has to be
        // called with its namespace. The null name makes it return every label in the card, as
        // these have no names the test knows.
        const QStringList all = [&] {
            QStringList out;
            for (auto* l : sourcedetailviewtest::all<QLabel>(ladder, QString()))
                out << l->text();
            return out;
        }();
        QVERIFY(all.contains("The ladder"));
        QVERIFY(all.contains("what depends on what"));
        QVERIFY(all.contains("Each rung assumes the ones below it. Weak rungs make everything above feel harder than it is."));
    }

    void notebooksCard()
    {
        using namespace sourcedetailviewtest;
        SourceDetail detail = samples::readyPDF();
        // The sample has one linked notebook, so the header has to say 2. The count comes from the
        // linked ids, while the rows come from the workspace's notebooks, which still number two.
        detail.linkedNotebookIDs.append(QUuid::createUuid()); // counted though not listed
        Rig rig(detail);
        QWidget* card = one(rig.column(), "notebooksCard");
        QCOMPARE(sourceDetailViewText(card, "linkedCount"), QStringLiteral("2 linked"));
        QCOMPARE(texts(card, "notebookTitle"), (QStringList{"Biology 101", "Exam revision"}));
        QCOMPARE(texts(card, "notebookUse"), (QStringList{"Uses this source", "Workspace source"}));
        QVERIFY(one(card, "symbol:checkmark.circle.fill"));
        QVERIFY(one(card, "symbol:plus.circle"));
        QVERIFY(!one(card, "workspaceOnlyHint"));

        rig.repository.autoRelease = false;
        // n1 is linked and n2 is not, so clicking one unlinks and clicking the other links.
        const QUuid n1 = samples::numbered(5, 1), n2 = samples::numbered(5, 2);
        rig.click(qobject_cast<QAbstractButton*>(withProperty(card, "notebookRow", "notebookID", n2)));
        const QString link = "link " + GatedSourceRepository::id(samples::sourceID) + " " + GatedSourceRepository::id(n2);
        QCOMPARE(rig.repository.calls.last(), link);
        // Fetched again, since the card may have been rebuilt when the link started.
        card = one(rig.column(), "notebooksCard");
        // One running change locks all rows, so a second one cannot start before the first has
        // finished. The progress mark still shows which row it belongs to.
        for (auto* row : all(card, "notebookRow"))
            QVERIFY(!row->isEnabled());
        QVERIFY(one(withProperty(card, "notebookRow", "notebookID", n2), "linkProgress"));
        QVERIFY(!one(withProperty(card, "notebookRow", "notebookID", n1), "linkProgress"));
        QVERIFY(rig.repository.releaseAndSettle(link, std::make_exception_ptr(tovan::TovanError("You can't link this."))));
        card = one(rig.column(), "notebooksCard");
        // A failed link shows the error's own text and unlocks the rows, so the user can try
        // again.
        QCOMPARE(sourceDetailViewText(card, "linkError"), QStringLiteral("You can't link this."));
        for (auto* row : all(card, "notebookRow"))
            QVERIFY(row->isEnabled());
        // A linked row unlinks.
        rig.click(qobject_cast<QAbstractButton*>(withProperty(card, "notebookRow", "notebookID", n1)));
        // Automatic answers are still off, so this request is checked as it goes out and is
        // cancelled by the rig's destructor.
        QCOMPARE(rig.repository.calls.last(), "unlink " + GatedSourceRepository::id(samples::sourceID) + " " + GatedSourceRepository::id(n1));
    }

    void notebooksHints_data()
    {
        // The hints exclude each other. With no notebooks at all nothing is linked either, but the
        // card then asks for a notebook to be created and does not speak of choosing one.
        QTest::addColumn<int>("notebooks");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("shown"); // the one hint shown, or <none>
        QTest::newRow("no notebooks") << 0 << false << "noNotebooks";
        QTest::newRow("none linked") << 2 << false << "workspaceOnlyHint";
        QTest::newRow("one linked") << 2 << true << "<none>";
    }
    void notebooksHints()
    {
        using namespace sourcedetailviewtest;
        QFETCH(int, notebooks);
        QFETCH(bool, linked);
        QFETCH(QString, shown);
        SourceDetail detail = samples::readyPDF();
        // Cuts the sample's two notebooks down to the number wanted; 0 leaves an empty list.
        detail.workspaceNotebooks = detail.workspaceNotebooks.mid(0, notebooks);
        if (!linked)
            detail.linkedNotebookIDs.clear();
        Rig rig(detail);
        QWidget* card = one(rig.column(), "notebooksCard");
        // Both hints are compared on every row, so the one that is not expected has to be missing
        // as well.
        QCOMPARE(sourceDetailViewText(card, "noNotebooks"),
                 shown == "noNotebooks" ? QStringLiteral("Create a notebook to pull this source into it.") : QStringLiteral("<none>"));
        QCOMPARE(sourceDetailViewText(card, "workspaceOnlyHint"), shown == "workspaceOnlyHint"
                                                      ? QStringLiteral("Workspace only — choose a notebook above to link it.")
                                                      : QStringLiteral("<none>"));
        QCOMPARE(all(card, "notebookRow").size(), notebooks);
    }

    void summaryLine_data()
    {
        QTest::addColumn<tovan::SourceDetail>("detail");
        QTest::addColumn<QString>("line");
        using namespace tovan;
        QTest::newRow("no map: the status") << samples::processing(SourceProcessingStage::queued) << "Queued";
        SourceDetail one = samples::readyPDF();
        // Replaces all the sample's chapters with a single one of three topics, which brings out
        // "1 chapter" beside "3 topics". Its one linked notebook gives the singular at the end.
        one.extraction->chapters = {samples::chapter(1, "A", "d", {samples::topic(1, "a"), samples::topic(2, "b"), samples::topic(3, "c")})};
        QTest::newRow("one of each") << one << "1 chapter · 3 topics extracted · linked to 1 notebook";
        // The chapters stay as they are, 3 with 5 topics, and zero notebooks takes the plural.
        SourceDetail none = samples::readyPDF();
        none.linkedNotebookIDs.clear();
        QTest::newRow("nothing linked") << none << "3 chapters · 5 topics extracted · linked to 0 notebooks";
    }
    void summaryLine()
    {
        QFETCH(tovan::SourceDetail, detail);
        QFETCH(QString, line);
        // The line is a static function of the detail, so no rig is needed. headerRow compares the
        // label with the same function, which leaves the exact wording to be pinned here.
        QCOMPARE(SourceDetailView::summaryLine(detail), line);
    }
};

// The class has Q_OBJECT and is defined in a .cpp file, so the moc output has to be included
// below, after the full definition.
TOVAN_TEST(SourceDetailViewTest)
#include "tst_SourceDetailView.moc"
