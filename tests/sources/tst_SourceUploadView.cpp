/*
 * Drives the "Add sources" sheet and its rows as a user would, with key presses, clicks, drops and
 * wheel turns, and checks what shows and what reaches a scripted repository. ModelRig builds a
 * real upload model over that repository. Fixture shows a parentless sheet on it, and
 * SheetOverAWindow opens one over a host window of a chosen size for the layout tests. Input goes
 * from the sheet to the model and on to the repository, and the outcome comes back as rows, labels
 * and announcements. Much of that is asynchronous, so tests wait with QTRY macros or awaitTask
 * before they compare.
 */
#include "AnnouncementLog.h"
#include "UploadByKeyboard.h"
#include "FakeSourceRepository.h"
#include "ManualClock.h"
#include "StandsInside.h"
#include "TestAwait.h"
#include "TestRegistry.h"

#include "foundation/Async.h"
#include "sources/model/SourceUploadModel.h"
#include "sources/view/SourceUploadParts.h"
#include "sources/view/SourceUploadView.h"
#include "ui-kit/BackgroundActivityManager.h"
#include "ui-kit/FileDialogFolder.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/WindowKeyboardFocus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QWidget>
#include <QTest>

using namespace std::chrono_literals;
using tovan::SourceProcessingInput;
using tovan::SourceUploadCandidate;
using tovan::SourceUploadCandidateRow;
using tovan::SourceUploadModel;
using tovan::SourceUploadState;
using tovan::SourceUploadView;
using tovan::TovanError;
using tovan::test::FakeSourceRepository;

namespace sourceuploadviewtest {

const QUuid workspace = QUuid::fromString(QStringLiteral("0a0b0c0d-1111-4222-8333-444455556666"));

// An upload model fed by a scripted repository, and files to give it.
struct ModelRig {
    // The order of these members matters. They are built from the top down: the manager is given
    // the clock, and the model is given the repository and the manager's address. They are
    // destroyed from the bottom up, so the manager outlives this reference to the model.
    tovan::test::ManualClock clock;
    tovan::BackgroundActivityManager manager{std::nullopt, std::nullopt, clock};
    std::shared_ptr<FakeSourceRepository> repository = std::make_shared<FakeSourceRepository>();
    std::shared_ptr<SourceUploadModel> model = SourceUploadModel::make(workspace, repository, &manager);
    QTemporaryDir dir;

    // Writes a real file into the rig's temporary folder and returns its local URL. The content
    // defaults to one byte, so the file isn't empty. QFile closes when it goes out of scope here,
    // so the bytes are on disk before the caller uses the URL. The same name used twice overwrites
    // the first file.
    QUrl file(const QString& name, const QByteArray& bytes = "x")
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return QUrl::fromLocalFile(f.fileName());
    }
    // Waits until the model has dealt with the file, so a test can go on to the result. It would
    // not suit an upload that is held open, which is why reach("uploading") goes another way.
    void add(const QString& name) { tovan::test::awaitTask(model->addFiles({file(name)})); }
};

// The real sheet over such a model.
struct Fixture : ModelRig {
    // One entry for each time the sheet calls its finish callback, and each entry is the list of
    // inputs handed over. Tests read both how often the sheet finished and with what.
    QList<QList<SourceProcessingInput>> finished;
    std::unique_ptr<SourceUploadView> sheet;
    // The upload that reach("uploading") keeps open. It stays null for the other looks.
    std::shared_ptr<tovan::test::Scripted<tovan::SourceDirectoryItem>> held;

    Fixture()
    {
        // The callback captures this fixture, so a Fixture must stay where it was built for as
        // long as its sheet can finish.
        sheet = std::make_unique<SourceUploadView>(model, [this](const QList<SourceProcessingInput>& inputs) {
            finished.append(inputs);
        });
        sheet->show();
    }
    ~Fixture()
    {
        // An upload still held is failed here, so the detached addFiles task can end while the
        // model and the repository still exist. A test may have ended it already, as
        // nothingClosesTheSheetWhileUploading does, hence the check of its held flag.
        if (held && held->held)
            held->fail(TovanError(QStringLiteral("ended")));
        // Runs what the failure queued before the sheet and the model are destroyed.
        QCoreApplication::processEvents();
    }
    // The sheet in one of its looks.
    void reach(const QString& look)
    {
        // The name "empty" matches no branch and leaves the sheet as it was built. The names are
        // the same strings that the data tables use, so a misspelt one would quietly test the
        // empty sheet.
        if (look == QLatin1String("uploading")) {
            // The hold has to be in place before the file is added, or the upload could end before
            // a test sees it running.
            held = repository->uploads.hold();
            // Detached instead of awaited: this task can't end until the test settles the held
            // upload, so waiting here would get stuck. Callers wait for the row or for the
            // disabled close button instead.
            tovan::async::detach(model->addFiles({file(QStringLiteral("a.pdf"))}));
        } else if (look == QLatin1String("ready")) {
            add(QStringLiteral("a.pdf"));
            add(QStringLiteral("b.md"));
        } else if (look == QLatin1String("failed only")) {
            // Scripted before the file is added, so that the upload made by add meets the error.
            repository->uploads.failWith(TovanError(QStringLiteral("Server said no")));
            add(QStringLiteral("a.pdf"));
        }
    }
    void drop(const QList<QUrl>& urls, bool* accepted = nullptr)
    {
        // Sends a drag enter and then a drop straight to the zone, in the order a real drag has
        // them, without a drag on the desktop. Both events point to the same data, which therefore
        // has to live until the second has been handled. An empty list of URLs makes the drop that
        // the sheet refuses.
        QMimeData data;
        data.setUrls(urls);
        QWidget* zone = sheet->dropZone();
        const QPoint at = zone->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(zone, &enter);
        QDropEvent dropEvent(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(zone, &dropEvent);
        // The pointer may be null, for tests that don't care whether the drop was taken.
        if (accepted)
            *accepted = dropEvent.isAccepted();
    }
};

// The sheet as a window of `size` presents it.
struct SheetOverAWindow : ModelRig {
    QWidget host; // ends before the model, with the sheet it holds
    SourceUploadView* sheet = nullptr;

    explicit SheetOverAWindow(QSize size) { host.resize(size); }
    ~SheetOverAWindow()
    {
        // The pointer stays null when the host was never exposed, because openWith returns before
        // it creates the sheet.
        if (sheet)
            sheet->close();
    }
    // Opens the sheet with a row for each of `names`; false when the window, the sheet or a row
    // never showed.
    bool openWith(const QStringList& names)
    {
        // The host has to be on screen first, since the sheet is placed and measured against it.
        // Callers check the result with QVERIFY, and a false one ends the test before it measures
        // a window that isn't there.
        host.show();
        if (!QTest::qWaitForWindowExposed(&host, tovan::test::tryPatienceMs))
            return false;
        // The host owns the sheet as its parent. The finish callback is left empty because the
        // layout tests don't press Finish.
        sheet = new SourceUploadView(model, {}, &host);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
        if (!QTest::qWaitForWindowExposed(sheet, tovan::test::tryPatienceMs))
            return false;
        // Each name has to be of a kind the model accepts. A refused file makes no row, so the
        // wait below would run out and openWith would return false.
        for (const QString& name : names)
            add(name);
        if (!QTest::qWaitFor([&] { return sheet->rows().size() == names.size(); }, tovan::test::tryPatienceMs))
            return false;
        // Lets layout work queued by the new rows run, so the callers measure settled sizes.
        QCoreApplication::processEvents();
        return true;
    }
    // Whether the sheet stands inside its window, its Finish row whole; why not otherwise.
    QString outsideItsWindow() const
    {
        // The sheet is a window of its own, so its frameGeometry is in screen coordinates, as is
        // the host's geometry, and the two can be compared. The sheet is measured with its frame
        // and the host without, which is the stricter way round. An empty answer means that
        // nothing sticks out.
        if (const QString outside = tovan::test::standsOutside(QStringLiteral("sheet"), sheet->frameGeometry(), host.geometry());
            !outside.isEmpty())
            return outside;
        QWidget* finish = sheet->finishButton();
        // The button's corner is mapped to the sheet's own coordinates first, because its geometry
        // is relative to its direct parent. Being visible isn't enough: a button pushed past the
        // bottom edge still counts as visible in Qt.
        if (!finish->isVisible() || !sheet->rect().contains(QRect(finish->mapTo(sheet, QPoint()), finish->size())))
            return QStringLiteral("Finish is cut");
        return {};
    }
    // The rows that neither the list nor the middle can scroll into view whole.
    QStringList rowsOutOfReach() const
    {
        QStringList out;
        QScrollArea* list = sheet->candidateList();
        QScrollArea* body = sheet->bodyArea();
        for (SourceUploadCandidateRow* row : sheet->rows()) {
            // The list scrolls first and the middle second, because scrolling the list moves the
            // row inside the middle. With margins of 0 each area moves only as far as the row
            // needs. Both scroll positions are left changed, although the method is const, so a
            // caller that needs the top has to reset the bars.
            list->ensureWidgetVisible(row, 0, 0);
            body->ensureWidgetVisible(row, 0, 0);
            const QRect inList(row->mapTo(list->viewport(), QPoint()), row->size());
            const QRect inBody(row->mapTo(body->viewport(), QPoint()), row->size());
            // The row has to be whole in both viewports at once. A row that the list shows but the
            // middle cuts off is reported, and so is the reverse.
            if (!list->viewport()->rect().contains(inList) || !body->viewport()->rect().contains(inBody))
                out << row->candidate().title;
        }
        return out;
    }
};

} // namespace sourceuploadviewtest

// Qt Test runs each private slot as a test, and a slot whose name ends in _data fills the table
// for the slot of the same name without that ending. The class has no fields: each test builds its
// own rig, so the order of the tests carries no state through this object.
class SourceUploadViewTest : public QObject {
    Q_OBJECT

private slots:
    // "Choose files" opens where the export dialog does, not in the folder Tovan was started from.
    void theChooserOpensWhereTheExportDialogDoes()
    {
        QTemporaryDir startedIn;
        const QString before = QDir::currentPath();
        // The working folder is moved before the dialog is built, so a dialog that merely took the
        // current folder would show startedIn and fail the test.
        QVERIFY(QDir::setCurrent(startedIn.path()));
        QFileDialog dialog;
        SourceUploadView::configureChooser(dialog);
        // Put back before the comparisons, because a failed QCOMPARE or QVERIFY returns at once
        // and would leave later tests in a temporary folder that has been removed.
        QDir::setCurrent(before);
        QCOMPARE(dialog.directory().absolutePath(), QDir(tovan::fileDialogStartFolder()).absolutePath());
        // Guards against a pass by accident: if the expected folder were the working folder too,
        // the comparison above would prove nothing.
        QVERIFY(dialog.directory().absolutePath() != QDir(startedIn.path()).absolutePath());
        QCOMPARE(dialog.fileMode(), QFileDialog::ExistingFiles);
    }

    void looks_data()
    {
        QTest::addColumn<QString>("look");
        QTest::addColumn<bool>("controlsEnabled"); // close and browse
        QTest::addColumn<bool>("finishEnabled");
        QTest::addColumn<QString>("footer");
        QTest::addColumn<int>("rows");
        QTest::newRow("empty") << "empty" << true << false << "Drop files to get started" << 0;
        QTest::newRow("uploading") << "uploading" << false << false << "Uploading to your workspace…" << 1;
        QTest::newRow("ready") << "ready" << true << true << "2 ready to parse" << 2;
        // A failed file keeps its row but doesn't count as ready: there is 1 row, yet Finish stays
        // off and the footer reads as it does for an empty sheet.
        QTest::newRow("failed only") << "failed only" << true << false << "Drop files to get started" << 1;
    }
    void looks()
    {
        QFETCH(QString, look);
        QFETCH(bool, controlsEnabled);
        QFETCH(bool, finishEnabled);
        QFETCH(QString, footer);
        QFETCH(int, rows);
        sourceuploadviewtest::Fixture f;
        f.reach(look);
        // The row count is waited for because the "uploading" look starts its task without
        // awaiting it. The checks that follow read the state once and rely on this wait.
        QTRY_COMPARE(f.sheet->rows().size(), rows);
        QCOMPARE(f.sheet->closeButton()->isEnabled(), controlsEnabled);
        QCOMPARE(f.sheet->browseButton()->isEnabled(), controlsEnabled);
        QCOMPARE(f.sheet->finishButton()->isEnabled(), finishEnabled);
        QCOMPARE(f.sheet->statusLabel()->text(), footer);
        // The list is hidden altogether when it has no rows, so an empty sheet shows no empty
        // frame.
        QCOMPARE(f.sheet->candidateList()->isVisible(), rows > 0);
        QVERIFY(f.sheet->candidateList()->height() <= SourceUploadView::kListMaximumHeight);
        QCOMPARE(f.sheet->width(), SourceUploadView::kWidth);
        QVERIFY(f.sheet->height() >= SourceUploadView::kMinimumHeight);
        // Every row but the last has a divider.
        for (int i = 0; i < rows; ++i)
            QCOMPARE(f.sheet->rows().at(i)->hasDivider(), i < rows - 1);
        // Add waits for text; while a file uploads it stays off even with text.
        QVERIFY(!f.sheet->addButton()->isEnabled());
        // Typed as keys instead of set on the model, so the path from the field to the Add button
        // is tested too. In the "uploading" look the same text has to leave the button off.
        QTest::keyClicks(f.sheet->linkField(), QStringLiteral("example.com"));
        QCOMPARE(f.sheet->addButton()->isEnabled(), look != QLatin1String("uploading"));
    }

    void rowTexts_data()
    {
        QTest::addColumn<SourceUploadState>("state");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("retry");
        QTest::addColumn<bool>("remove");
        // A row that is uploading offers neither button. An uploaded one can be removed but has
        // nothing to retry, and a failed one offers both.
        QTest::newRow("uploading") << SourceUploadState::uploading << std::optional<QString>() << "Uploading to Tovan"
                                   << false << false;
        QTest::newRow("uploaded") << SourceUploadState::uploaded << std::optional<QString>()
                                  << "Uploaded · ready to parse" << false << true;
        QTest::newRow("error") << SourceUploadState::error << std::optional<QString>(QStringLiteral("Too busy"))
                               << "Too busy" << true << true;
        // A failure without a message falls back to a general sentence, so the row doesn't show an
        // empty status.
        QTest::newRow("error without text") << SourceUploadState::error << std::optional<QString>()
                                            << "Could not upload this source" << true << true;
    }
    void rowTexts()
    {
        QFETCH(SourceUploadState, state);
        QFETCH(std::optional<QString>, error);
        QFETCH(QString, status);
        QFETCH(bool, retry);
        QFETCH(bool, remove);
        SourceUploadCandidate c;
        c.id = QUuid::createUuid();
        c.title = QStringLiteral("A very long title that goes on and on past the width of any row in this sheet.pdf");
        c.state = state;
        c.error = error;
        // The row is tested alone, without a sheet or a model: setCandidate by itself has to bring
        // all its parts up to date.
        SourceUploadCandidateRow row;
        row.resize(400, 60);
        row.setCandidate(c);
        // Without this the visibility checks below would fail for each part that should show,
        // since isVisible is false for a child of a hidden widget.
        row.show();
        QCOMPARE(row.statusText(), status);
        // The label keeps the whole title as its text, even though the title is far wider than the
        // 400 px row. The next check shows that it doesn't wrap to make room.
        QCOMPARE(row.titleLabel()->text(), c.title);
        QCOMPARE(row.titleLabel()->height(), QFontMetrics(row.titleLabel()->font()).height()); // one line
        QCOMPARE(row.retryButton()->isVisible(), retry);
        QCOMPARE(row.removeButton()->isVisible(), remove);
        QCOMPARE(row.spinner()->isVisible(), state == SourceUploadState::uploading);
        if (retry) {
            QCOMPARE(row.retryButton()->accessibleName(), QStringLiteral("Retry ") + c.title);
            QCOMPARE(row.retryButton()->toolTip(), QStringLiteral("Retry with the same upload operation"));
        }
        if (remove)
            QCOMPARE(row.removeButton()->accessibleName(), QStringLiteral("Remove ") + c.title);
    }

    // A name is drawn as one line that shows its real extension: a right-to-left override would
    // make "report‮fdp.txt" read as a PDF, a line break would spill into a second line.
    void namesShowWhatTheyAre_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        // The override character is replaced by its code point in brackets, so the letters after
        // it keep their stored order and the name visibly ends in .txt.
        QTest::newRow("override") << QStringLiteral("report\u202Efdp.txt") << QStringLiteral("report[U+202E]fdp.txt");
        // The line break becomes U+240A, a visible symbol for a line feed, which keeps the name on
        // one line and still shows that something was there.
        QTest::newRow("line break") << QStringLiteral("week 1\nnotes.md") << QStringLiteral("week 1\u240Anotes.md");
    }
    void namesShowWhatTheyAre()
    {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        SourceUploadCandidate c;
        c.id = QUuid::createUuid();
        c.title = title;
        // A failed row is used because it has a Remove button, whose accessible name is checked
        // below.
        c.state = SourceUploadState::error;
        SourceUploadCandidateRow row;
        row.resize(400, 60);
        row.setCandidate(c);
        row.show();
        QCOMPARE(row.titleLabel()->text(), shown);
        QCOMPARE(row.titleLabel()->toolTip(), shown);
        QCOMPARE(row.titleLabel()->height(), QFontMetrics(row.titleLabel()->font()).height());
        // The spoken name has to use the cleaned title too, or a screen reader would be given
        // other text than the one on screen.
        QCOMPARE(row.removeButton()->accessibleName(), QStringLiteral("Remove ") + shown);
    }

    void aDropReachesTheModel()
    {
        sourceuploadviewtest::Fixture f;
        bool accepted = false;
        // One drop with a good and a bad file: the PDF becomes a row and the .key file brings up
        // the message. One refused file must not cost the learner the others.
        f.drop({f.file(QStringLiteral("a.pdf")), f.file(QStringLiteral("notes.key"))}, &accepted);
        QVERIFY(accepted);
        // The highlight has to go with the drop itself, because Qt sends no drag leave after a
        // drop.
        QVERIFY(!f.sheet->dropZone()->isDropTargeted());
        QTRY_COMPARE(f.sheet->rows().size(), 1);
        QVERIFY(f.sheet->validationLabel()->isVisible());
        QCOMPARE(f.sheet->validationLabel()->text(), QStringLiteral("Accepted files: PDF, PowerPoint, TXT, and Markdown."));
        // A drop without URLs is refused, yet still clears the message.
        f.drop({}, &accepted);
        QVERIFY(!accepted);
        QTRY_VERIFY(!f.sheet->validationLabel()->isVisible());
    }

    void aDragOverTheZoneLightsItUp()
    {
        sourceuploadviewtest::Fixture f;
        QMimeData data;
        data.setUrls({f.file(QStringLiteral("a.pdf"))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.sheet->dropZone(), &enter);
        QVERIFY(enter.isAccepted());
        QVERIFY(f.sheet->dropZone()->isDropTargeted());
        // A drag that leaves without dropping sends only this event, so the highlight has to be
        // cleared here as well as on a drop.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(f.sheet->dropZone(), &leave);
        QVERIFY(!f.sheet->dropZone()->isDropTargeted());
        // Text alone is not a drop of files.
        QMimeData text;
        text.setText(QStringLiteral("hello"));
        QDragEnterEvent textEnter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(f.sheet->dropZone(), &textEnter);
        QVERIFY(!textEnter.isAccepted());
        QVERIFY(!f.sheet->dropZone()->isDropTargeted());
    }

    void browsingHandsThePickedFilesOver()
    {
        sourceuploadviewtest::Fixture f;
        const QUrl picked = f.file(QStringLiteral("lab.txt"));
        // Replaces the file dialog with a function that returns the picked URLs at once, so the
        // click doesn't open a dialog that would wait for input.
        f.sheet->setFileChooser([picked](QWidget*) { return QList<QUrl>{picked}; });
        QTest::mouseClick(f.sheet->browseButton(), Qt::LeftButton);
        QTRY_COMPARE(f.repository->uploadCalls.size(), 1);
        QCOMPARE(f.repository->uploadCalls.first().fileName, QStringLiteral("lab.txt"));
    }

    // A file picked by keyboard through the file dialog (Return on "Browse files", the path typed,
    // Return): the keyboard is back in the sheet on Finish, ringed; Tab goes round the sheet and
    // comes back to Finish, and Return presses it. Over its window, as the app shows it, and alone.
    void aFilePickedByKeyboardLeavesTheKeyboardInTheSheet_data()
    {
        QTest::addColumn<bool>("hosted");
        QTest::newRow("over its window") << true;
        QTest::newRow("alone") << false;
    }
    void aFilePickedByKeyboardLeavesTheKeyboardInTheSheet()
    {
        QFETCH(bool, hosted);
        tovan::KeyboardFocusRing::install();
        tovan::WindowKeyboardFocus::install();
        tovan::test::ManualClock clock;
        tovan::BackgroundActivityManager manager{std::nullopt, std::nullopt, clock};
        auto repository = std::make_shared<FakeSourceRepository>();
        auto model = SourceUploadModel::make(sourceuploadviewtest::workspace, repository, &manager);
        QWidget host;
        host.resize(1100, 720);
        if (hosted) {
            host.show();
            // Waits for an active window, not just a visible one, because the rest of the test
            // depends on where the keyboard focus is.
            QVERIFY(QTest::qWaitForWindowActive(&host));
        }
        int finished = 0;
        auto* sheet = new SourceUploadView(
            model, [&](const QList<SourceProcessingInput>&) { ++finished; }, hosted ? &host : nullptr);
        // Owns the sheet only when it has no parent. With a host, the host deletes the sheet as
        // its child, and a second owner here would delete it twice.
        const std::unique_ptr<SourceUploadView> alone(hosted ? nullptr : sheet);
        sheet->open();
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("lab notes.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Cells divide.");
        // Closed before the dialog is used, so the content is on disk when the upload reads the
        // file.
        file.close();
        // The helper plays the whole keyboard path and returns what went wrong in words, or an
        // empty string. It reads the number of finishes through the lambda, so it sees the count
        // as it stands at each call.
        const QString fault = tovan::test::uploadByKeyboardFault(sheet, file.fileName(), [&] { return finished; });
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QCOMPARE(repository->uploadCalls.size(), 1);
    }

    // Return in the link field adds the link; it never finishes the sheet.
    void returnInTheLinkFieldOnlyAddsTheLink()
    {
        sourceuploadviewtest::Fixture f;
        f.reach(QStringLiteral("ready"));
        // With Finish disabled, Return could not have finished the sheet anyway, so the test would
        // pass without proving anything.
        QVERIFY(f.sheet->finishButton()->isEnabled());
        f.sheet->linkField()->setFocus();
        QTest::keyClicks(f.sheet->linkField(), QStringLiteral("example.com/cells"));
        QTest::keyClick(f.sheet->linkField(), Qt::Key_Return);
        // Checked without waiting: the request has to reach the repository during the key press.
        // Only the clearing of the field below is waited for.
        QCOMPARE(f.repository->linkCalls.size(), 1);
        QCOMPARE(f.repository->linkCalls.first().link, QStringLiteral("example.com/cells"));
        QVERIFY(f.finished.isEmpty());
        QVERIFY(f.sheet->isVisible());
        QTRY_COMPARE(f.sheet->linkField()->text(), QString());
    }

    void aRefusedLinkSaysWhyUnderTheField()
    {
        sourceuploadviewtest::Fixture f;
        QTest::keyClicks(f.sheet->linkField(), QStringLiteral("file:///etc/passwd"));
        QTest::mouseClick(f.sheet->addButton(), Qt::LeftButton);
        QVERIFY(f.sheet->linkMessageLabel()->isVisible());
        QCOMPARE(f.sheet->linkMessageLabel()->text(), SourceUploadModel::unsupportedSchemeText());
        QVERIFY(f.sheet->rows().isEmpty());
        // The refused text stays in the field so that the learner can correct it, and the first
        // edit, here a Backspace, takes the message away.
        QCOMPARE(f.sheet->linkField()->text(), QStringLiteral("file:///etc/passwd"));
        QTest::keyClick(f.sheet->linkField(), Qt::Key_Backspace);
        QVERIFY(!f.sheet->linkMessageLabel()->isVisible());
    }

    // A refused file or link is told to a screen reader as its reason appears, once; a refusal
    // that comes again after the reason went is told again.
    void aRefusalIsToldAsItAppears()
    {
        sourceuploadviewtest::Fixture f;
        tovan::test::AnnouncementLog said;
        const QString unsupported = QStringLiteral("Accepted files: PDF, PowerPoint, TXT, and Markdown.");
        QTest::keyClicks(f.sheet->linkField(), QStringLiteral("file:///etc/passwd"));
        QTest::mouseClick(f.sheet->addButton(), Qt::LeftButton);
        // The whole log is compared, so an extra announcement would fail the test as well as a
        // missing one.
        QCOMPARE(said.texts(), QStringList{SourceUploadModel::unsupportedSchemeText()});
        // Refused again for the same reason while the refusal shows: the learner tried again, and
        // hears it again.
        QTest::mouseClick(f.sheet->addButton(), Qt::LeftButton);
        // This QStringList constructor makes a list of two equal texts, so the log has to hold the
        // reason exactly twice.
        QCOMPARE(said.texts(), QStringList(2, SourceUploadModel::unsupportedSchemeText()));
        // Emptying the field takes the refused link out of the way before the file refusals are
        // tested.
        f.sheet->linkField()->clear();

        f.drop({f.file(QStringLiteral("notes.key"))});
        QTRY_COMPARE(f.sheet->validationLabel()->text(), unsupported);
        // From here on only the file refusal is counted, because the log still holds the two
        // announcements of the refused link.
        QCOMPARE(said.texts().count(unsupported), 1);
        // The sheet refreshes as rows come and go: nothing more is said.
        f.add(QStringLiteral("a.pdf"));
        // A change of width makes the sheet lay itself out again while the refusal still shows,
        // which must not count as a new refusal.
        f.sheet->resize(f.sheet->width() + 40, f.sheet->height());
        QCoreApplication::processEvents();
        QCOMPARE(said.texts().count(unsupported), 1);
        // An accepted file takes the message away, so the next refusal has to appear anew and
        // brings the count from 1 to 2.
        f.drop({f.file(QStringLiteral("b.pdf"))});
        QTRY_VERIFY(!f.sheet->validationLabel()->isVisible());
        f.drop({f.file(QStringLiteral("deck.key"))});
        QTRY_COMPARE(said.texts().count(unsupported), 2);
        // The same file refused again while its refusal still shows.
        f.drop({f.file(QStringLiteral("deck.key"))});
        QTRY_COMPARE(said.texts().count(unsupported), 3);
        // The wait above ends as soon as the count is 3. Running the queued events and comparing
        // again catches an announcement that comes late and makes it 4.
        QCoreApplication::processEvents();
        QCOMPARE(said.texts().count(unsupported), 3);
    }

    // A web or video link read while the sheet stays is told as its row shows how it ended, once;
    // the sheet refreshing after that says nothing more of it.
    void anAddedLinkIsToldOnce_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("told");
        QTest::newRow("a web page") << QStringLiteral("example.com/cells") << false
                                    << QStringLiteral("example.com/cells: Uploaded · ready to parse");
        QTest::newRow("a video") << QStringLiteral("https://youtu.be/abc") << false
                                 << QStringLiteral("https://youtu.be/abc: Uploaded · ready to parse");
        // Expected text is the row's name, a colon and its status. For this link the name is
        // "Website" and the status is the error scripted in the test.
        QTest::newRow("a link that could not be read") << QStringLiteral("example.com/gone") << true
                                                       << QStringLiteral("Website: Page not found");
    }
    void anAddedLinkIsToldOnce()
    {
        QFETCH(QString, link);
        QFETCH(bool, fails);
        QFETCH(QString, told);
        sourceuploadviewtest::Fixture f;
        tovan::test::AnnouncementLog said;
        // Has to be scripted before Return is pressed, since the key press starts the request.
        if (fails)
            f.repository->links.failWith(TovanError(QStringLiteral("Page not found")));
        QTest::keyClicks(f.sheet->linkField(), link);
        QTest::keyClick(f.sheet->linkField(), Qt::Key_Return);
        QTRY_COMPARE(said.texts(), QStringList{told});
        // Adds a row and then resizes, so the sheet refreshes twice with the link's row in place.
        // The log has to stay at its single entry, which means that the file upload isn't
        // announced either.
        f.add(QStringLiteral("a.pdf"));
        f.sheet->resize(f.sheet->width() + 40, f.sheet->height());
        QCoreApplication::processEvents();
        QCOMPARE(said.texts(), QStringList{told});
    }

    void finishHandsTheReadySourcesOverOnce()
    {
        sourceuploadviewtest::Fixture f;
        f.reach(QStringLiteral("ready"));
        // Taken before the click, so the comparison doesn't depend on what the model holds after
        // the sheet has finished.
        const QList<SourceProcessingInput> expected = f.model->processingInputs();
        QCOMPARE(expected.size(), 2);
        QSignalSpy accepted(f.sheet.get(), &QDialog::accepted);
        QTest::mouseClick(f.sheet->finishButton(), Qt::LeftButton);
        QCOMPARE(f.finished, (QList<QList<SourceProcessingInput>>{expected}));
        QCOMPARE(accepted.count(), 1);
        QVERIFY(!f.sheet->isVisible());
        // Called directly because the sheet is hidden by now and its button can't be clicked. A
        // second finish must not hand the same sources over again.
        f.sheet->finishStep();
        QCOMPARE(f.finished.size(), 1);
    }

    void returnOutsideTheFieldFinishes_data()
    {
        QTest::addColumn<QString>("look");
        QTest::addColumn<int>("finishes");
        QTest::newRow("ready") << "ready" << 1;
        QTest::newRow("empty") << "empty" << 0;
    }
    void returnOutsideTheFieldFinishes()
    {
        QFETCH(QString, look);
        QFETCH(int, finishes);
        sourceuploadviewtest::Fixture f;
        f.reach(look);
        // The key goes to the sheet itself and not to the link field, where Return would add a
        // link instead.
        QTest::keyClick(f.sheet.get(), Qt::Key_Return);
        QCOMPARE(int(f.finished.size()), finishes);
        // Finishing and closing go together: one finish hides the sheet, and no finish leaves it
        // open.
        QCOMPARE(f.sheet->isVisible(), finishes == 0);
    }

    void closeNeverFinishes()
    {
        sourceuploadviewtest::Fixture f;
        // Two sources are ready, so a close that finished by mistake would hand something over and
        // be noticed.
        f.reach(QStringLiteral("ready"));
        QSignalSpy rejected(f.sheet.get(), &QDialog::rejected);
        QTest::mouseClick(f.sheet->closeButton(), Qt::LeftButton);
        QCOMPARE(rejected.count(), 1);
        QVERIFY(!f.sheet->isVisible());
        QVERIFY(f.finished.isEmpty());
    }

    void nothingClosesTheSheetWhileUploading_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Escape") << "escape";
        QTest::newRow("the window's close") << "close";
        QTest::newRow("reject") << "reject";
    }
    void nothingClosesTheSheetWhileUploading()
    {
        QFETCH(QString, how);
        sourceuploadviewtest::Fixture f;
        f.reach(QStringLiteral("uploading"));
        // The upload was started without awaiting it, so this waits until the sheet has noticed
        // it. An Escape sent earlier could still close the sheet.
        QTRY_VERIFY(!f.sheet->closeButton()->isEnabled());
        // The three ways reach the dialog by different paths: a key press, a close event and a
        // direct call of reject. A guard on only one of them would let the others through.
        if (how == QLatin1String("escape"))
            QTest::keyClick(f.sheet.get(), Qt::Key_Escape);
        else if (how == QLatin1String("close"))
            f.sheet->close();
        else
            f.sheet->reject();
        QVERIFY(f.sheet->isVisible());
        // A drop still reaches the model while the first file uploads.
        f.drop({f.file(QStringLiteral("b.pdf"))});
        QTRY_COMPARE(f.sheet->rows().size(), 2);
        // Ends the held upload. Once the close button is back, the same Escape that was ignored
        // above has to close the sheet.
        f.held->succeed({});
        QTRY_VERIFY(f.sheet->closeButton()->isEnabled());
        QTest::keyClick(f.sheet.get(), Qt::Key_Escape);
        QVERIFY(!f.sheet->isVisible());
        QVERIFY(f.finished.isEmpty());
    }

    void rowButtonsReachTheModel()
    {
        sourceuploadviewtest::Fixture f;
        // Held and failed at once, so the first request for a link meets "Busy" and the row starts
        // out with a Retry button.
        f.repository->links.hold()->fail(TovanError(QStringLiteral("Busy")));
        f.model->setUrlText(QStringLiteral("example.com"));
        tovan::test::awaitTask(f.model->addURL());
        QCOMPARE(f.sheet->rows().size(), 1);
        QTest::mouseClick(f.sheet->rows().first()->retryButton(), Qt::LeftButton);
        // The first call was the failed one, so a count of 2 means that Retry sent the request
        // again. The row then has to become uploaded, with no second row added.
        QTRY_COMPARE(f.repository->linkCalls.size(), 2);
        QTRY_COMPARE(f.model->candidates().first().state, SourceUploadState::uploaded);
        QTest::mouseClick(f.sheet->rows().first()->removeButton(), Qt::LeftButton);
        QTRY_VERIFY(f.sheet->rows().isEmpty());
        // Removing an uploaded source has to delete it in the repository too, and not only take
        // away its row.
        QCOMPARE(f.repository->deletionCalls.size(), 1);
        QVERIFY(!f.sheet->candidateList()->isVisible());
    }

    // Over a window of the smallest sizes a learner meets, "Add sources" with five sources, and with
    // a refusal and a refused link besides, stands inside the window with its Finish row, and its
    // list scrolls to every row.
    void theSheetFitsItsWindow_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("refusals");
        // Three sizes, each with and without refusals, make six cases, with names such as
        // "800x600" and "800x600 with refusals".
        for (const QSize size : {QSize(800, 600), QSize(980, 680), QSize(1600, 1000)})
            for (const bool refusals : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1x%2%3").arg(size.width()).arg(size.height()).arg(refusals ? u" with refusals" : u"")))
                    << size << refusals;
    }
    void theSheetFitsItsWindow()
    {
        QFETCH(QSize, window);
        QFETCH(bool, refusals);
        sourceuploadviewtest::SheetOverAWindow over(window);
        QVERIFY(over.openWith({QStringLiteral("Lecture 1.pdf"), QStringLiteral("Lecture 2.pdf"), QStringLiteral("Notes.md"),
                               QStringLiteral("Reading.txt"), QStringLiteral("Slides.pdf")}));
        SourceUploadView* sheet = over.sheet;
        if (refusals) {
            // Neither the refused file nor the refused link makes a row, so there are still five
            // below, but both messages take height away from the list.
            over.add(QStringLiteral("photo.heic"));
            over.model->setUrlText(QStringLiteral("not a link"));
            tovan::test::awaitTask(over.model->addURL());
            QTRY_VERIFY(sheet->validationLabel()->isVisible());
            QTRY_VERIFY(sheet->linkMessageLabel()->isVisible());
            QCoreApplication::processEvents();
        }
        QCOMPARE(sheet->rows().size(), 5);
        // It asks for no more than its window has, so a screen of any size shows it so.
        QVERIFY2(sheet->sizeHint().height() <= window.height(),
                 qPrintable(QStringLiteral("the sheet asks for %1 px in a window %2 px tall").arg(sheet->sizeHint().height()).arg(window.height())));
        const QString outside = over.outsideItsWindow();
        QVERIFY2(outside.isEmpty(), qPrintable(outside));
        // A list squeezed to less than one row would still let every row be scrolled through in
        // part, so its height is checked by itself.
        QVERIFY2(sheet->candidateList()->height() >= sheet->rows().first()->sizeHint().height(), "not one row shows whole");
        const QStringList outOfReach = over.rowsOutOfReach();
        QVERIFY2(outOfReach.isEmpty(), qPrintable(outOfReach.join(u", ") + QStringLiteral(" cannot be scrolled to")));
    }

    // Where the sheet must scroll it scrolls once: its middle scrolls and the list in it shows all
    // its rows, so a wheel turned over them moves the middle. Where the middle fits, the list keeps
    // its cap and scrolls itself. Never two bars side by side; every row in reach of the one there.
    void oneScrollWhereTheSheetMustScroll_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("middleScrolls");
        QTest::newRow("800x600") << QSize(800, 600) << true;
        QTest::newRow("980x680") << QSize(980, 680) << false;
        QTest::newRow("1600x1000") << QSize(1600, 1000) << false;
    }
    void oneScrollWhereTheSheetMustScroll()
    {
        QFETCH(QSize, window);
        QFETCH(bool, middleScrolls);
        QStringList names;
        // Eight rows are more than the list shows under its cap, as the check of its scroll bar
        // below requires for the larger windows.
        for (int n = 1; n <= 8; ++n)
            names << QStringLiteral("Lecture %1.pdf").arg(n);
        sourceuploadviewtest::SheetOverAWindow over(window);
        QVERIFY(over.openWith(names));
        SourceUploadView* sheet = over.sheet;
        const QString outside = over.outsideItsWindow();
        QVERIFY2(outside.isEmpty(), qPrintable(outside));

        QScrollArea* body = sheet->bodyArea();
        QScrollArea* list = sheet->candidateList();
        QScrollBar* bodyBar = body->verticalScrollBar();
        QScrollBar* listBar = list->verticalScrollBar();
        // A maximum of 0 means that there is nothing to scroll. At 800x600 the middle has to
        // scroll, and at the two larger sizes it must fit whole.
        QCOMPARE(bodyBar->maximum() > 0, middleScrolls);
        QVERIFY2(!(bodyBar->isVisible() && listBar->isVisible()),
                 qPrintable(QStringLiteral("two scroll bars: the middle's (%1 px to scroll) and the list's (%2 px)")
                                .arg(bodyBar->maximum()).arg(listBar->maximum())));
        int rowsHeight = 0;
        for (SourceUploadCandidateRow* row : sheet->rows())
            rowsHeight += row->sizeHint().height();
        // Exactly one of the two gives way. When the middle scrolls, the list grows to the sum of
        // its rows and has no bar of its own. Otherwise the list stops at its cap and scrolls the
        // rest.
        QCOMPARE(list->height(), middleScrolls ? rowsHeight : SourceUploadView::kListMaximumHeight);
        QCOMPARE(listBar->maximum() > 0, !middleScrolls);
        const QStringList outOfReach = over.rowsOutOfReach();
        QVERIFY2(outOfReach.isEmpty(), qPrintable(outOfReach.join(u", ") + QStringLiteral(" cannot be scrolled to")));

        // A wheel turned over the rows moves what scrolls.
        bodyBar->setValue(0);
        // rowsOutOfReach has left both areas scrolled. From there a bar could already be above 0,
        // or at its end, and the check below would say nothing about the wheel.
        listBar->setValue(0);
        QWidget* under = list->viewport();
        const QPointF at = QRectF(under->rect()).center();
        // An angle delta of -120 is one notch down on a common mouse wheel.
        QWheelEvent wheel(at, under->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // As the desktop delivers it: a wheel turn that a scroll area leaves goes on to the one around it.
        // (sent as QTest sends its mouse events: sendEvent would take the mark away)
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(under, &wheel);
        // The event is sent to the list's viewport in both cases. When the list has nothing to
        // scroll, it has to pass on to the middle.
        QScrollBar* moved = middleScrolls ? bodyBar : listBar;
        QVERIFY2(moved->value() > 0, middleScrolls ? "the middle stayed" : "the list stayed");
    }

    void withoutAModelTheSheetIsEmpty()
    {
        // Built on the stack with no model. The sheet has no close or Finish button then, but
        // Escape must still close it, and the callback fails the test if it is called.
        SourceUploadView sheet(nullptr, [](const QList<SourceProcessingInput>&) { QFAIL("finished"); });
        sheet.show();
        QVERIFY(!sheet.closeButton());
        QVERIFY(!sheet.finishButton());
        QTest::keyClick(&sheet, Qt::Key_Escape);
        QVERIFY(!sheet.isVisible());
    }
};

TOVAN_TEST(SourceUploadViewTest)
#include "tst_SourceUploadView.moc"
