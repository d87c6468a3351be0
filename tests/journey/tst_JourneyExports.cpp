/*
 * Follows an export from its link through the sheet to a file on disk, and then repeats a failed
 * export using only the keyboard. The folder question is answered by a chooser put in through the
 * environment's seams, which also records each chosen path; the tests compare the file and the
 * revealed path with that record. Both tests set adjustSeams before signing in. Sheets, cards and
 * files appear in their own time, so most steps poll for a state before acting on it.
 */
#include "JourneyRig.h"
#include "JourneySheets.h"

#include "exports/model/ExportDestinationChoosing.h"
#include "exports/view/AnkiExportSheet.h"
#include "exports/view/ExportSheetButton.h"
#include "exports/view/StudyGuideExportSheet.h"
#include "ui-kit/BackgroundActivityCard.h"
#include "ui-kit/BackgroundActivityManager.h"
#include "ui-kit/BackgroundActivityPanel.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace tovan;
using namespace tovan::journey;

namespace journeyexports {

// Also goes into the file name of the sheet picture that exportRoute saves itself.
const QString kArea = QStringLiteral("exports");

// Both tests export the same seeded workspace, and the kind alone decides which sheet opens:
// "anki" gives a link ending in "?kind=anki".
QString exportLink(const QString& kind)
{
    return QStringLiteral("tovan://export/%1?kind=%2").arg(uuid::lower(seeded(kJourneyWorkspace)), kind);
}

// Finds the first visible action button of a background activity card, whatever it says: "Show in
// file manager" after a success, "Retry export" after a failure. Callers poll it, as it gives null
// until such a card is on screen.
BackgroundActivityCardButton* showButton(QWidget* window)
{
    for (auto* button : window->findChildren<BackgroundActivityCardButton*>())
        if (button->kind() == BackgroundActivityCardButton::Kind::action && button->isVisible())
            return button;
    return nullptr;
}

} // namespace journeyexports

class JourneyExportsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { TovanMotionPreference::shared().setOverride(true); }
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    // exportRoute runs once for each row. The kind is used for the link, the choice of sheet and
    // the picture names; the extension has no dot, which is added where the path is checked.
    void exportRoute_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("extension");
        QTest::newRow("study-guide") << "study-guide" << "pdf";
        QTest::newRow("anki") << "anki" << "apkg";
    }
    // An export route link → its sheet → Export → the file in the chosen folder → "Show in file
    // manager" shows it.
    void exportRoute()
    {
        using namespace journeyexports;
        QFETCH(QString, kind);
        QFETCH(QString, extension);
        // Declared before the journey because locals are destroyed in reverse order: the app goes
        // first, while the folder it writes to and the list its reveal seam refers to still exist.
        QTemporaryDir folder;
        auto chooser = std::make_shared<JourneyFolderChooser>(folder.path());
        QStringList revealed;
        Journey j{kArea};
        j.adjustSeams = [&](AppEnvironment::Seams& seams) {
            seams.exportDestinationChooser = chooser;
            // Records the path instead of opening a file manager. The second argument, a callback,
            // is not used.
            seams.revealExportedFile = [&revealed](const QString& path, std::function<void()>) { revealed.append(path); };
        };
        QVERIFY(journeySignedIn(j, kind));
        j.app->window()->resize(1600, 1000);

        j.openLink(exportLink(kind));
        ExportSheet* sheet = nullptr;
        // The assignment sits inside the polled condition, so sheet is filled by the pass that
        // finds the window. The cast to the base class is needed because the two sheet types are
        // unrelated pointers to the conditional operator.
        QTRY_VERIFY_WITH_TIMEOUT((sheet = kind == QLatin1String("anki") ? static_cast<ExportSheet*>(journeyShownTopLevel<AnkiExportSheet>())
                                                                       : journeyShownTopLevel<StudyGuideExportSheet>()),
                                 journeyPatience);
        j.shot(kind + QStringLiteral("-1-sheet"));
        // The sheet is a window of its own: its picture beside the step's.
        QVERIFY(sheet->grab().save(j.shots + QStringLiteral("/%1-%2-sheet.png").arg(kArea, kind)));
        // Only the study guide has a format to pick. For the Anki sheet the cast gives null and
        // the block is skipped. PDF is picked explicitly, as the data row expects a path ending in
        // ".pdf".
        if (auto* guide = qobject_cast<StudyGuideExportSheet*>(sheet)) {
            QTest::mouseClick(guide->formatCards()[0], Qt::LeftButton);
            QCOMPARE(guide->selection().format, StudyGuideExportFormat::pdf);
        }
        // A click on a disabled button does nothing, and the chooser would then never be asked.
        QTRY_VERIFY(sheet->isExportEnabled());
        QTest::mouseClick(sheet->exportButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(chooser->chosen.size(), 1, journeyPatience);
        QVERIFY(chooser->chosen[0].endsWith(u'.' + extension));
        // Asks for the base type, so the same line covers both kinds of sheet. The file is waited
        // for separately below, since a closed sheet does not yet mean a written file.
        QTRY_VERIFY_WITH_TIMEOUT(!journeyShownTopLevel<ExportSheet>(), journeyPatience);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(chooser->chosen[0]), journeyPatience);
        QVERIFY(QFileInfo(chooser->chosen[0]).size() > 0);
        BackgroundActivityCardButton* show = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((show = showButton(j.app->window())), journeyPatience);
        j.shot(kind + QStringLiteral("-2-written"));
        QTest::mouseClick(show, Qt::LeftButton);
        // Compares the whole list, so one click must reveal exactly one path, the one the chooser
        // gave.
        QCOMPARE(revealed, QStringList{chooser->chosen[0]});
    }

    // The backend refuses an Anki export: the failure card's "Retry export" is one key away (F6) and
    // stays while it holds focus; Return, with the backend back, writes the file to the place chosen
    // first (no second question) and focus goes back to the screen.
    void retryAFailedExportByKeyboard()
    {
        using namespace journeyexports;
        QTemporaryDir folder;
        auto chooser = std::make_shared<JourneyFolderChooser>(folder.path());
        Journey j{kArea};
        j.adjustSeams = [&](AppEnvironment::Seams& seams) { seams.exportDestinationChooser = chooser; };
        QVERIFY(journeySignedIn(j, QStringLiteral("retry")));
        j.openLink(exportLink(QStringLiteral("anki")));
        AnkiExportSheet* sheet = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((sheet = journeyShownTopLevel<AnkiExportSheet>()), journeyPatience);
        QTRY_VERIFY(sheet->isExportEnabled());
        // Refused only now, with the sheet open and ready, so that the failure falls on the export
        // and not on signing in or loading the sheet.
        j.server.setReachability(standin::StandinServer::Reachability::refusing);
        sheet->exportButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(sheet->exportButton(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(chooser->chosen.size(), 1, journeyPatience);
        BackgroundActivityCardButton* retry = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((retry = showButton(j.app->window())), journeyPatience);
        QCOMPARE(retry->text(), QStringLiteral("Retry export"));
        // Shows that the failure left no file at the chosen path; otherwise the check after the
        // retry would prove nothing.
        QVERIFY(!QFileInfo::exists(chooser->chosen[0]));
        QTRY_VERIFY_WITH_TIMEOUT(!journeyShownTopLevel<ExportSheet>(), journeyPatience);
        // The sheet was a window of its own. Qt reports a focus widget only for the active window,
        // so the main window must be active before focus is read or moved.
        j.app->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(j.app->window()));
        // May be null when nothing in the window has focus. F6 then goes to the window itself, and
        // the comparison at the end is left out.
        QWidget* before = QApplication::focusWidget();
        j.shot(QStringLiteral("retry-1-failed"));

        QTest::keyClick(before ? before : j.app->window(), Qt::Key_F6);
        // Held weakly: before the card waited for the learner, it went while the key was looked for.
        const QPointer<QWidget> reached(retry);
        // The first half matters: a destroyed button turns the weak pointer null, and with no
        // focused widget the two nulls would compare equal.
        QTRY_VERIFY(reached && QApplication::focusWidget() == reached);
        auto* card = qobject_cast<BackgroundActivityCard*>(retry->parentWidget());
        QVERIFY(card);
        const QString id = card->activity().id;
        QTRY_VERIFY(j.environment->backgroundActivities()->isAutoDismissalHeld(id));
        j.shotsInEveryWindow(QStringLiteral("retry-2-focused"), [&] {
            // Maps the button into window coordinates and requires all of it, not just a corner,
            // to lie within the window.
            QVERIFY(j.app->window()->rect().contains(QRect(retry->mapTo(j.app->window(), QPoint(0, 0)), retry->size())));
        });
        // Checked a second time because taking the pictures must not release the card or move the
        // focus.
        QVERIFY(j.environment->backgroundActivities()->isAutoDismissalHeld(id));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(retry));

        j.server.setReachability(standin::StandinServer::Reachability::answering);
        QTest::keyClick(retry, Qt::Key_Return);
        // Existence and size are polled together, as a file can exist for a moment before anything
        // is written to it.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(chooser->chosen[0]) && QFileInfo(chooser->chosen[0]).size() > 0, journeyPatience);
        QCOMPARE(chooser->chosen.size(), 1);
        QWidget* after = QApplication::focusWidget();
        QVERIFY(after);
        // Focus must not stay within the activity panel once the retry is done, even when there
        // was no earlier widget to compare with.
        QVERIFY(!j.find<BackgroundActivityPanel>()->isAncestorOf(after));
        if (before)
            QCOMPARE(after, before);
        j.shot(QStringLiteral("retry-3-written"));
    }
};

TOVAN_TEST(JourneyExportsTest)
#include "tst_JourneyExports.moc"
