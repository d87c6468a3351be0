/*
 * Drives the deck sheet and the study-guide sheet as a user would, with clicks and keys, and
 * checks their texts, enabled states, accessibility and closing. SheetFixture builds a real
 * WorkspaceMediaModel on a fake repository and a chooser that leaves the save question open, so a
 * test can look at a sheet while it waits. Export asks the chooser; a reply with a path starts an
 * export task and closes the sheet, while an empty reply leaves the sheet as it was. A test that
 * replies itself sets the chooser's count back to 0, because the fixture's destructor reads that
 * count to decide whether a question still needs an answer.
 */
#include "ExportFixtures.h"
#include "ExportTestSupport.h"
#include "FakeMediaRepository.h"
#include "ManualClock.h"
#include "TestRegistry.h"
#include "TileColors.h"

#include "exports/model/WorkspaceMediaModel.h"
#include "exports/view/AnkiExportSheet.h"
#include "exports/view/ExportSheetButton.h"
#include "exports/view/MediaCancelButton.h"
#include "exports/view/OutsideClickDismissal.h"
#include "exports/view/StudyGuideExportSheet.h"
#include "ui-kit/BackgroundActivityManager.h"

#include <QAccessible>
#include <QApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::exports;

namespace {

// A chooser that holds every question until the test answers it.
class WaitingChooser final : public ExportDestinationChoosing {
public:
    // Counts the questions since the last reset. The fixture's destructor also takes a nonzero
    // value to mean that a question is still open.
    int asked = 0;
    // Read after the coroutine wakes, so it must be set before wake fires.
    std::optional<QString> answer;
    async::Wakeup wake;
    // The count goes up before the coroutine suspends, so a test can see that the question was
    // asked while it is still unanswered.
    QCoro::Task<std::optional<QString>> destination(QString, QString) override
    {
        ++asked;
        co_await async::signalled(&wake, &async::Wakeup::fire);
        co_return answer;
    }
    // An empty place means the user declined. The answer is stored before the signal because
    // firing can resume the coroutine, and settling afterwards lets callers check the result on
    // their next line.
    void reply(std::optional<QString> place)
    {
        answer = std::move(place);
        Q_EMIT wake.fire();
        FakeMediaRepository::settle();
    }
};

ExportNotebookOption sheetNotebook(const QUuid& id, const QString& title, qint64 notes, qint64 cards)
{
    ExportNotebookOption n;
    n.id = id;
    n.title = title;
    n.noteCount = notes;
    n.cardCount = cards;
    return n;
}

// Must outlive the sheets it opens, so the tests declare it first and locals are then destroyed in
// the right order.
struct SheetFixture {
    // Declared ahead of manager, which receives it in its constructor; members are initialised in
    // the order they are declared.
    ManualClock clock;
    BackgroundActivityManager manager{BackgroundActivityManager::defaultSuccessAutoDismissDelay,
                                      BackgroundActivityManager::defaultAttentionAutoDismissDelay, clock};
    std::shared_ptr<FakeMediaRepository> repository = std::make_shared<FakeMediaRepository>();
    std::shared_ptr<WaitingChooser> chooser = std::make_shared<WaitingChooser>();
    std::shared_ptr<WorkspaceMediaModel> model;
    QWidget window;
    QTemporaryDir places;

    // Ends with the options loaded and the window shown, so a test can open a sheet at once. Tests
    // that need other counts change a copy of options() and pass it in.
    explicit SheetFixture(WorkspaceExportOptions o = options())
    {
        clearParkingFolder();
        WorkspaceMediaModel::Services services;
        services.workspaceID = workspaceID;
        services.repository = repository;
        services.backgroundActivities = &manager;
        services.destinationChooser = chooser;
        // Does nothing, so a finished export cannot open a file manager during the run.
        services.revealExportedFile = [](const QString&, std::function<void()>) {};
        model = WorkspaceMediaModel::create(std::move(services));
        // The load has to be under way before the repository is given its answer, and settling
        // lets the model take the options in. Without these steps loaded() would have nothing to
        // dereference.
        startTask(model->load(true));
        repository->answerOptions(std::move(o));
        FakeMediaRepository::settle();
        // Larger than both sheets, which are 589 by 515 and 648 by 585.
        window.resize(900, 700);
        window.show();
    }
    // Ends what a test left waiting while the model, chooser and repository still exist: first an
    // open save question, answered as declined, then the held repository calls. The last settle
    // lets the cancelled work unwind before the members go.
    ~SheetFixture()
    {
        if (chooser->asked)
            chooser->reply(std::nullopt);
        repository->cancelWaiting();
        FakeMediaRepository::settle();
    }
    // Valid once the constructor has answered the load; it dereferences without a check.
    const WorkspaceExportOptions& loaded() const { return *model->loadedOptions(); }
    // The sheet is a child of window and is also owned by the returned pointer. Drop the pointer
    // before the fixture, or the window would delete the sheet first and the pointer would delete
    // it again.
    template <typename Sheet> std::unique_ptr<Sheet> open()
    {
        auto sheet = std::make_unique<Sheet>(model, loaded(), &window);
        sheet->show();
        return sheet;
    }
};

// The point is in the widget's own coordinates. The click goes straight to the widget, so tests
// can also aim it at a disabled button and check that nothing changes.
void clickCentre(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

} // namespace

class ExportSheetsTest : public QObject {
    Q_OBJECT

private slots:
    // Tab walks every enabled control of each sheet: its rows, Cancel, Export and the close button.
    void everyControlTakesTabFocus_data()
    {
        QTest::addColumn<bool>("anki");
        QTest::newRow("deck") << true;
        QTest::newRow("study guide") << false;
    }
    void everyControlTakesTabFocus()
    {
        QFETCH(bool, anki);
        SheetFixture f;
        // Held by the base type so that one test body serves both sheets.
        std::unique_ptr<ExportSheet> sheet;
        if (anki)
            sheet = f.open<AnkiExportSheet>();
        else
            sheet = f.open<StudyGuideExportSheet>();
        sheet->activateWindow();
        // Key focus needs an active window; without this wait focusWidget() could still be null
        // and the walk would record nothing.
        QVERIFY(QTest::qWaitForWindowActive(sheet.get()));
        QList<QAbstractButton*> controls;
        // Hidden and disabled buttons are left out, since Tab is not meant to stop on them.
        for (QAbstractButton* b : sheet->findChildren<QAbstractButton*>())
            if (b->isVisibleTo(sheet.get()) && b->isEnabled())
                controls.append(b);
        // Keeps the test from passing on an empty or nearly empty list, where the final loop would
        // have little to check.
        QVERIFY(controls.size() >= 4);
        QSet<QWidget*> stops;
        sheet->setFocus(Qt::OtherFocusReason);
        // Goes round more than once: 5 buttons give 3 * 5 + 6 = 21 presses. The spare presses
        // leave room for stops that are not buttons and for a walk that starts mid-way.
        for (int i = 0; i < 3 * controls.size() + 6; ++i) {
            // The key goes to whatever has focus now, as a real key press would, and to the sheet
            // itself when nothing has.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet.get(), Qt::Key_Tab);
            stops.insert(QApplication::focusWidget());
        }
        for (QAbstractButton* control : controls)
            QVERIFY2(stops.contains(control), qPrintable(control->accessibleName()));
    }

    // A screen reader hears which choice is made: deck scopes and guide formats are radio buttons,
    // notebook rows check boxes, each with its checked state as the sheet's look shows it.
    void choicesTellTheirState_data()
    {
        QTest::addColumn<bool>("anki");
        // Positions in the flat list of choices that the test body builds, clicked in order. The
        // checked column uses the same positions.
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QList<bool>>("checked");
        // Deck: the scope rows (workspace, three notebooks; the last two are empty and disabled).
        QTest::newRow("deck opens on the workspace") << true << QList<int>{} << QList<bool>{true, false, false, false};
        // Position 1 is the first notebook. Choosing it must also uncheck the workspace row, as
        // radio buttons exclude each other.
        QTest::newRow("deck on a notebook") << true << QList<int>{1} << QList<bool>{false, true, false, false};
        // Guide: the four format cards, "All notebooks", then the two notebooks.
        QTest::newRow("guide opens on everything")
            << false << QList<int>{} << QList<bool>{true, false, false, false, true, true, true};
        // Positions 0 to 3 are formats, 4 is "All notebooks" and 5 the first notebook. Turning 5
        // off also clears 4, while 6 stays on.
        QTest::newRow("guide with one notebook off")
            << false << QList<int>{5} << QList<bool>{true, false, false, false, false, false, true};
        QTest::newRow("guide as Markdown") << false << QList<int>{1} << QList<bool>{false, true, false, false, true, true, true};
    }
    void choicesTellTheirState()
    {
        QFETCH(bool, anki);
        QFETCH(QList<int>, clicks);
        QFETCH(QList<bool>, checked);
        SheetFixture f;
        QList<QAbstractButton*> choices;
        QList<QAccessible::Role> roles;
        std::unique_ptr<ExportSheet> sheet;
        if (anki) {
            auto deck = f.open<AnkiExportSheet>();
            // The order in which rows are added here fixes what the positions in the data rows
            // mean.
            for (ExportSheetButton* row : deck->scopeRows()) {
                choices << row;
                roles << QAccessible::RadioButton;
            }
            // Moving the pointer does not move the widgets, so the buttons gathered in choices
            // stay valid.
            sheet = std::move(deck);
        } else {
            auto guide = f.open<StudyGuideExportSheet>();
            for (ExportSheetButton* card : guide->formatCards()) {
                choices << card;
                roles << QAccessible::RadioButton;
            }
            choices << guide->allNotebooksRow();
            roles << QAccessible::CheckBox;
            for (ExportSheetButton* row : guide->notebookRows()) {
                choices << row;
                roles << QAccessible::CheckBox;
            }
            sheet = std::move(guide);
        }
        for (int i : clicks)
            clickCentre(choices[i]);
        // Compared before the loop, which indexes checked by the positions in choices.
        QCOMPARE(choices.size(), checked.size());
        for (int i = 0; i < choices.size(); ++i) {
            // Asks through Qt's accessibility layer, as a screen reader would, so the role and
            // state come from what the button exposes and not from its own getters.
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(choices[i]);
            QVERIFY(face);
            QCOMPARE(face->role(), roles[i]);
            QCOMPARE(face->text(QAccessible::Name), choices[i]->accessibleName());
            QVERIFY(face->state().checkable);
            QVERIFY2(bool(face->state().checked) == checked[i], qPrintable(choices[i]->accessibleName()));
            QCOMPARE(bool(face->state().disabled), !choices[i]->isEnabled());
        }
    }

    // --- The deck sheet -------------------------------------------------------------------------

    void ankiOpensOnTheWorkspace()
    {
        SheetFixture f;
        auto sheet = f.open<AnkiExportSheet>();
        QVERIFY(sheet->scope().isWorkspace());
        // A fixed size, so a change to the layout or its scale has to be reflected here.
        QCOMPARE(sheet->size(), QSize(589, 515));
        QCOMPARE(sheet->deckName(), QString::fromUtf8("Biology 101 · All review cards"));
        // The fixture's workspace total is 2, all of it from the first notebook.
        QCOMPARE(sheet->exportText(), QStringLiteral("Export 2 cards"));
        QVERIFY(sheet->isExportEnabled());
        QVERIFY(!sheet->presentingSavePanel());
        // The workspace row, then every notebook in order, the empty ones disabled.
        QCOMPARE(sheet->scopeRows().size(), 4);
        const QList<bool> enabled = {true, true, false, false};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(sheet->scopeRows()[i]->isEnabled(), enabled[i]);
        QCOMPARE(sheet->scopeRows()[0]->accessibleName(), QStringLiteral("Entire workspace, 2 cards"));
        // The choice is also told in words through the description, which has to change along with
        // the checked state.
        QCOMPARE(sheet->scopeRows()[0]->accessibleDescription(), QStringLiteral("Selected"));
        QCOMPARE(sheet->scopeRows()[2]->accessibleName(), QStringLiteral("Empty, 0 cards"));
        QCOMPARE(sheet->exportButton()->accessibleName(), QStringLiteral("Export selected flashcards to Anki"));
        QCOMPARE(sheet->deckNameField()->accessibleName(), QString::fromUtf8("Deck name, Biology 101 · All review cards"));
    }

    // The whole workspace's tile takes the primary colour: light in dark, where its white mark
    // vanished into it.
    void ankiWorkspaceTileStandsOut_data()
    {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::newRow("light") << ColorScheme::light;
        QTest::newRow("dark") << ColorScheme::dark;
    }
    void ankiWorkspaceTileStandsOut()
    {
        QFETCH(ColorScheme, scheme);
        // Set before the sheet is opened, so the sheet is built and painted in this scheme.
        TovanPalette::apply(scheme);
        // The palette is shared by the whole process. The guard puts light back even when a check
        // returns early, and as it is declared before the fixture it runs after the sheet is gone.
        const auto light = qScopeGuard([] { TovanPalette::apply(ColorScheme::light); });
        SheetFixture f;
        auto sheet = f.open<AnkiExportSheet>();
        ExportSheetButton* row = sheet->scopeRows().first();
        const double s = sheet->scale();
        // Repeats the row's own drawing geometry, so it must change with it. At scale 1 the tile
        // starts at 15 + 20 + 13 = 48 from the left and is 28 wide; taking 14, half of that, from
        // the middle centres it vertically.
        const QRect tile = QRectF((15 + 20 + 13) * s, row->height() / 2.0 - 14 * s, 28 * s, 28 * s).toAlignedRect();
        // Grabbing renders the row into an image, so the colours measured are the painted ones and
        // not the palette's entries.
        const TileColors colors = tileColors(row->grab().toImage(), tile);
        const double tileRatio = TovanPalette::contrastRatio(colors.fill, colors.behind);
        const double markRatio = TovanPalette::contrastRatio(colors.mark, colors.fill);
        // Two separate demands: the tile must stand out from the row behind it, and the mark must
        // stand out from the tile. A pale tile with a pale mark could meet the first and fail the
        // second.
        QVERIFY2(tileRatio >= 3, qPrintable(QStringLiteral("tile %1:1").arg(tileRatio, 0, 'f', 2)));
        QVERIFY2(markRatio >= 4.5, qPrintable(QStringLiteral("mark %1:1").arg(markRatio, 0, 'f', 2)));
    }

    void ankiChoosingANotebook()
    {
        WorkspaceExportOptions o = options();
        // The notebook and the workspace total are changed together so they still agree; 1 is
        // chosen to bring out the singular "Export 1 card".
        o.notebooks[0].cardCount = 1;
        o.totals.cardCount = 1;
        SheetFixture f(o);
        auto sheet = f.open<AnkiExportSheet>();
        // Row 0 is the workspace, so row 1 is the first notebook in the options.
        clickCentre(sheet->scopeRows()[1]);
        QCOMPARE(sheet->scope(), AnkiExportScope::notebook(notebookA));
        QCOMPARE(sheet->exportText(), QStringLiteral("Export 1 card"));
        QCOMPARE(sheet->deckName(), QString::fromUtf8("Biology 101 · Cells & Tissues"));
        QCOMPARE(sheet->scopeRows()[0]->accessibleDescription(), QStringLiteral("Not selected"));
        QCOMPARE(sheet->scopeRows()[1]->accessibleDescription(), QStringLiteral("Selected"));
        // A disabled row cannot be chosen.
        clickCentre(sheet->scopeRows()[3]);
        QCOMPARE(sheet->scope(), AnkiExportScope::notebook(notebookA));
    }

    void ankiWithoutCards()
    {
        WorkspaceExportOptions o = options();
        o.notebooks = {};
        o.totals.cardCount = 0;
        SheetFixture f(o);
        auto sheet = f.open<AnkiExportSheet>();
        QCOMPARE(sheet->scopeRows().size(), 1);
        QVERIFY(!sheet->scopeRows()[0]->isEnabled());
        QCOMPARE(sheet->exportText(), QStringLiteral("Export 0 cards"));
        QVERIFY(!sheet->isExportEnabled());
        QCOMPARE(sheet->exportOpacity(), 0.42);
        // Return is a second way to export, so it has to respect the disabled state as the button
        // does.
        QTest::keyClick(sheet.get(), Qt::Key_Return);
        QCOMPARE(f.chooser->asked, 0);
        QVERIFY(!sheet->presentingSavePanel());
    }

    void ankiUnknownNotebookScope()
    {
        SheetFixture f;
        auto sheet = f.open<AnkiExportSheet>();
        // setScope takes an id that no row shows. The count then falls to 0, which disables
        // Export, and the name uses the fallback word.
        sheet->setScope(AnkiExportScope::notebook(QUuid::createUuid()));
        QCOMPARE(sheet->selectedCardCount(), qint64(0));
        QVERIFY(sheet->deckName().endsWith(QString::fromUtf8(" · Notebook")));
        QVERIFY(!sheet->isExportEnabled());
    }

    // --- The study-guide sheet ------------------------------------------------------------------

    void guideOpensOnPdfWithEverythingSelected()
    {
        SheetFixture f;
        auto sheet = f.open<StudyGuideExportSheet>();
        QCOMPARE(sheet->size(), QSize(648, 585));
        QCOMPARE(sheet->selection().format, StudyGuideExportFormat::pdf);
        // "Empty" has no notes and is left out; the rest keep their order.
        QCOMPARE(sheet->notebookRows().size(), 2);
        QCOMPARE(sheet->notebookRows()[0]->accessibleName(), QStringLiteral("Cells & Tissues, 3 saved notes"));
        QCOMPARE(sheet->notebookRows()[1]->accessibleName(), QStringLiteral("Genetics, 5 saved notes"));
        QCOMPARE(sheet->allNotebooksRow()->accessibleName(), QStringLiteral("All notebooks, 8 saved notes"));
        QCOMPARE(sheet->allNotebooksRow()->accessibleDescription(), QStringLiteral("Selected"));
        // Select all is off while there is nothing left to select, and Clear all is on because
        // something is selected.
        QVERIFY(!sheet->selectAllButton()->isEnabled());
        QVERIFY(sheet->clearAllButton()->isEnabled());
        // 3 notes in "Cells & Tissues" and 5 in "Genetics" make 8.
        QCOMPARE(sheet->summaryText(), QStringLiteral("8 of 8 notes selected"));
        QCOMPARE(sheet->exportText(), QStringLiteral("Export 8 notes"));
        QCOMPARE(sheet->footerNote(), QStringLiteral("Built from saved notes, no AI generation"));
        QCOMPARE(sheet->exportButton()->accessibleName(), QStringLiteral("Export study guide as PDF"));
        QCOMPARE(sheet->formatCards().size(), 4);
        QCOMPARE(sheet->formatCards()[0]->accessibleName(), QStringLiteral("PDF. A polished, printable study guide"));
        QVERIFY(sheet->isExportEnabled());
    }

    void guideChoosingAFormat_data()
    {
        QTest::addColumn<int>("card");
        QTest::addColumn<StudyGuideExportFormat>("format");
        QTest::addColumn<QString>("footer");
        QTest::addColumn<QString>("label");
        // There is no PDF row because the sheet already opens on PDF; each of these is a real
        // change of format.
        QTest::newRow("markdown") << 1 << StudyGuideExportFormat::markdown << "Built from saved notes, no AI generation"
                                  << "Export study guide as Markdown";
        QTest::newRow("notion") << 2 << StudyGuideExportFormat::notion
                                << "Import the ZIP in Notion. No account connection is needed."
                                << "Export study guide as Notion";
        QTest::newRow("google docs") << 3 << StudyGuideExportFormat::googleDocs
                                     << "Upload the DOCX to Google Docs. No account connection is needed."
                                     << "Export study guide as Google Docs";
    }
    void guideChoosingAFormat()
    {
        QFETCH(int, card);
        QFETCH(StudyGuideExportFormat, format);
        QFETCH(QString, footer);
        QFETCH(QString, label);
        SheetFixture f;
        auto sheet = f.open<StudyGuideExportSheet>();
        // Turns one notebook off first, so the selection differs from the opening one. Otherwise a
        // format change that reset everything to selected would go unnoticed.
        clickCentre(sheet->notebookRows()[0]);
        const QSet<QUuid> before = sheet->selection().selectedNotebookIDs;
        clickCentre(sheet->formatCards()[card]);
        QCOMPARE(sheet->selection().format, format);
        QCOMPARE(sheet->footerNote(), footer);
        QCOMPARE(sheet->exportButton()->accessibleName(), label);
        QCOMPARE(sheet->formatCards()[card]->accessibleDescription(), QStringLiteral("Selected"));
        // A format card that is not chosen has an empty description, unlike a notebook row, which
        // says "Not selected".
        QCOMPARE(sheet->formatCards()[0]->accessibleDescription(), QString());
        // The format leaves the notebook choice alone.
        QCOMPARE(sheet->selection().selectedNotebookIDs, before);
    }

    void guideTogglingNotebooks()
    {
        SheetFixture f;
        auto sheet = f.open<StudyGuideExportSheet>();
        clickCentre(sheet->notebookRows()[0]);
        QCOMPARE(sheet->allNotebooksRow()->accessibleDescription(), QStringLiteral("Not selected"));
        QCOMPARE(sheet->notebookRows()[0]->accessibleDescription(), QStringLiteral("Not selected"));
        QVERIFY(sheet->selectAllButton()->isEnabled());
        // Turning off the first notebook takes its 3 notes away, 8 - 3 = 5; the total stays at 8.
        QCOMPARE(sheet->summaryText(), QStringLiteral("5 of 8 notes selected"));
        QCOMPARE(sheet->exportText(), QStringLiteral("Export 5 notes"));
        // "All notebooks" while some are off selects all.
        clickCentre(sheet->allNotebooksRow());
        QCOMPARE(sheet->summaryText(), QStringLiteral("8 of 8 notes selected"));
        QCOMPARE(sheet->allNotebooksRow()->accessibleDescription(), QStringLiteral("Selected"));
        // And while all are on clears them.
        clickCentre(sheet->allNotebooksRow());
        QCOMPARE(sheet->summaryText(), QStringLiteral("0 of 8 notes selected"));
        QCOMPARE(sheet->exportText(), QStringLiteral("Export 0 notes"));
        // Nothing selected blocks the export, though the format is still chosen and eligible
        // notebooks remain.
        QVERIFY(!sheet->isExportEnabled());
        QCOMPARE(sheet->exportOpacity(), 0.42);
        QVERIFY(!sheet->clearAllButton()->isEnabled());
        QVERIFY(sheet->selectAllButton()->isEnabled());
    }

    void guideSelectAndClearAll()
    {
        SheetFixture f;
        auto sheet = f.open<StudyGuideExportSheet>();
        clickCentre(sheet->clearAllButton());
        QVERIFY(sheet->selection().selectedNotebookIDs.isEmpty());
        QVERIFY(!sheet->clearAllButton()->isEnabled());
        QVERIFY(sheet->selectAllButton()->isEnabled());
        clickCentre(sheet->selectAllButton());
        // 2 and not 3: selecting all takes in the notebooks that have notes and leaves "Empty"
        // out.
        QCOMPARE(sheet->selection().selectedNotebookIDs.size(), 2);
        QVERIFY(!sheet->selectAllButton()->isEnabled());
        QVERIFY(sheet->clearAllButton()->isEnabled());
    }

    void guideSingleNoteKeepsTheSummaryPlural()
    {
        WorkspaceExportOptions o = options();
        // This title equals the fixed label of the row for all notebooks. The row must still show
        // its own count, 1 saved note, and not the total of 6.
        o.notebooks = {sheetNotebook(notebookA, QStringLiteral("All notebooks"), 1, 0),
                       sheetNotebook(notebookC, QStringLiteral("Genetics"), 5, 0)};
        SheetFixture f(o);
        auto sheet = f.open<StudyGuideExportSheet>();
        clickCentre(sheet->notebookRows()[1]);
        // The button follows the selected count, 1, and is singular, while the summary follows the
        // total, 6, and stays plural.
        QCOMPARE(sheet->exportText(), QStringLiteral("Export 1 note"));
        QCOMPARE(sheet->summaryText(), QStringLiteral("1 of 6 notes selected"));
        QCOMPARE(sheet->notebookRows()[0]->accessibleName(), QStringLiteral("All notebooks, 1 saved note"));
    }

    void guideWithoutEligibleNotebooks()
    {
        WorkspaceExportOptions o = options();
        // It has 3 cards but no notes, and a study guide goes by notes, so no row is made for it.
        o.notebooks = {sheetNotebook(notebookB, QStringLiteral("Empty"), 0, 3)};
        SheetFixture f(o);
        auto sheet = f.open<StudyGuideExportSheet>();
        QVERIFY(sheet->notebookRows().isEmpty());
        QCOMPARE(sheet->allNotebooksRow()->accessibleDescription(), QStringLiteral("Not selected"));
        QCOMPARE(sheet->summaryText(), QStringLiteral("0 of 0 notes selected"));
        // Stays enabled because an empty choice does not count as everything selected. The click
        // further down shows that it then changes nothing.
        QVERIFY(sheet->selectAllButton()->isEnabled());
        QVERIFY(!sheet->clearAllButton()->isEnabled());
        QVERIFY(!sheet->isExportEnabled());
        clickCentre(sheet->selectAllButton());
        QVERIFY(sheet->selection().selectedNotebookIDs.isEmpty());
    }

    // --- The export flow, both sheets ------------------------------------------------------------

    void exportFlow_data()
    {
        QTest::addColumn<bool>("guide");
        QTest::newRow("study guide") << true;
        QTest::newRow("deck") << false;
    }

    void declinedDialogLeavesTheSheet_data() { exportFlow_data(); }
    void declinedDialogLeavesTheSheet()
    {
        QFETCH(bool, guide);
        SheetFixture f;
        std::unique_ptr<ExportSheet> sheet;
        if (guide)
            sheet = f.open<StudyGuideExportSheet>();
        else
            sheet = f.open<AnkiExportSheet>();
        // Moves each sheet off its opening choice, so the checks at the end can tell a kept choice
        // from a sheet that was reset.
        if (guide)
            static_cast<StudyGuideExportSheet*>(sheet.get())->setFormat(StudyGuideExportFormat::notion);
        else
            static_cast<AnkiExportSheet*>(sheet.get())->setScope(AnkiExportScope::notebook(notebookA));
        QSignalSpy closed(sheet.get(), &QDialog::finished);
        clickCentre(sheet->exportButton());
        QVERIFY(sheet->presentingSavePanel());
        QVERIFY(!sheet->isExportEnabled());
        // Otherwise a press behind the sheet would close it while the save question is still open.
        QVERIFY(!sheet->outsideClicks()->isEnabled());
        // A second Export while the first waits starts nothing.
        clickCentre(sheet->exportButton());
        QTest::keyClick(sheet.get(), Qt::Key_Return);
        QCOMPARE(f.chooser->asked, 1);
        // The window manager's close waits too.
        sheet->close();
        QVERIFY(sheet->isVisible());
        f.chooser->reply(std::nullopt);
        // The question has been answered, so the count is cleared to keep the fixture's destructor
        // from replying a second time.
        f.chooser->asked = 0;
        QVERIFY(!sheet->presentingSavePanel());
        QVERIFY(sheet->isVisible());
        // Neither the refused close nor the declined question may have finished the dialog.
        QCOMPARE(closed.count(), 0);
        QVERIFY(sheet->isExportEnabled());
        QVERIFY(sheet->outsideClicks()->isEnabled());
        if (guide)
            QCOMPARE(static_cast<StudyGuideExportSheet*>(sheet.get())->selection().format, StudyGuideExportFormat::notion);
        else
            QCOMPARE(static_cast<AnkiExportSheet*>(sheet.get())->scope(), AnkiExportScope::notebook(notebookA));
    }

    void startedExportClosesTheSheet_data() { exportFlow_data(); }
    void startedExportClosesTheSheet()
    {
        QFETCH(bool, guide);
        SheetFixture f;
        std::unique_ptr<ExportSheet> sheet;
        if (guide)
            sheet = f.open<StudyGuideExportSheet>();
        else
            sheet = f.open<AnkiExportSheet>();
        QSignalSpy closed(sheet.get(), &QDialog::finished);
        QTest::keyClick(sheet.get(), Qt::Key_Return);
        QCOMPARE(f.chooser->asked, 1);
        // The path lies in the fixture's temporary folder, which is removed with the fixture.
        f.chooser->reply(f.places.filePath(guide ? QStringLiteral("guide.pdf") : QStringLiteral("deck.apkg")));
        f.chooser->asked = 0;
        // Exactly one finished signal, so accepting the reply does not close the sheet twice.
        QCOMPARE(closed.count(), 1);
        QVERIFY(!sheet->isVisible());
        QCOMPARE(f.model->exportTaskIDs().size(), 1);
        // The repository holds the request unanswered, which shows that the export has reached it,
        // under the kind that belongs to this sheet. The fixture's destructor cancels it.
        QCOMPARE(f.repository->waiting(guide ? QStringLiteral("guide") : QStringLiteral("deck")), 1);
    }

    // A sheet gone while the dialog is up lets the export go on untouched.
    void sheetGoneWhileWaiting()
    {
        SheetFixture f;
        auto sheet = f.open<AnkiExportSheet>();
        clickCentre(sheet->exportButton());
        QVERIFY(sheet->presentingSavePanel());
        // Cancel stays usable and closes the sheet.
        clickCentre(sheet->cancelButton());
        QVERIFY(!sheet->isVisible());
        // Destroys the sheet while the export is still suspended on the chooser. The reply below
        // resumes it, so from here on the flow may not touch the sheet.
        sheet.reset();
        f.chooser->reply(f.places.filePath(QStringLiteral("deck.apkg")));
        f.chooser->asked = 0;
        // Closing the sheet does not withdraw the question: a place given later still starts the
        // export.
        QCOMPARE(f.model->exportTaskIDs().size(), 1);
    }

    void escapeAndCloseButton_data()
    {
        // 0 presses Escape, 1 clicks the close button and any other value clicks Cancel.
        QTest::addColumn<int>("way");
        QTest::newRow("escape") << 0;
        QTest::newRow("close button") << 1;
        QTest::newRow("cancel") << 2;
    }
    void escapeAndCloseButton()
    {
        QFETCH(int, way);
        SheetFixture f;
        auto sheet = f.open<StudyGuideExportSheet>();
        QSignalSpy closed(sheet.get(), &QDialog::finished);
        if (way == 0)
            QTest::keyClick(sheet.get(), Qt::Key_Escape);
        else if (way == 1)
            clickCentre(sheet->closeButton());
        else
            clickCentre(sheet->cancelButton());
        QCOMPARE(closed.count(), 1);
        // Leaving the sheet in one of these ways must not bring up the save question.
        QCOMPARE(f.chooser->asked, 0);
    }

    void outsidePresses_data()
    {
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<bool>("inside");
        QTest::addColumn<bool>("closes");
        QTest::newRow("behind, idle") << false << false << true;
        QTest::newRow("behind, dialog up") << true << false << false;
        QTest::newRow("inside, idle") << false << true << false;
    }
    void outsidePresses()
    {
        QFETCH(bool, waiting);
        QFETCH(bool, inside);
        QFETCH(bool, closes);
        SheetFixture f;
        auto sheet = f.open<AnkiExportSheet>();
        QVERIFY(QTest::qWaitForWindowExposed(sheet.get()));
        // Leaves the save question open through the press. The fixture's destructor answers it, as
        // the count is still 1.
        if (waiting)
            clickCentre(sheet->exportButton());
        // Made after the Export click, so it counts just what the press below causes.
        QSignalSpy closed(sheet.get(), &QDialog::finished);
        // The cast gives both branches the same pointer type. The click point of 5, 5 is relative
        // to whichever widget is picked.
        QWidget* target = inside ? static_cast<QWidget*>(sheet->deckNameField()) : &f.window;
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(closed.count(), closes ? 1 : 0);
        QCOMPARE(sheet->isVisible(), !closes);
    }
};

TOVAN_TEST(ExportSheetsTest)
#include "tst_ExportSheets.moc"
