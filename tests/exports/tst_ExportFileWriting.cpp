/*
 * Follows an export from the save dialog to the file on disk. The first tests cover the name: the
 * extension is stripped for display, put back once on the chosen path, and the dialog chooser
 * returns that normalised path or nothing. The later ones copy a downloaded file to its target
 * through exportFiles and check that a stop or a failure leaves the previous file as it was, with
 * no hidden sibling behind. Real temporary folders are used throughout, and a small mounted tmpfs
 * supplies the full and the read-only disk.
 */
#include "ExportTestSupport.h"
#include "TestRegistry.h"

#include "exports/model/ExportDestinationChoosing.h"
#include "exports/model/ExportFiles.h"
#include "exports/view/FileDialogExportDestinationChooser.h"
#include "ui-kit/FileDialogFolder.h"
#include "foundation/FileSystemError.h"
#include "foundation/UuidText.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>

using namespace tovan;
using namespace tovan::test;
using namespace tovan::test::exports;

namespace {
// WriteOnly truncates, so a second call on the same path replaces the contents instead of adding
// to them.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// A file that can't be opened reads as empty, so the tests compare against non-empty text: a lost
// file then fails the comparison.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lists leftover siblings by the ".tovan-" part of their names. QDir::Hidden is required, because
// names that start with a dot are otherwise left out and the checks would pass without seeing
// them.
QStringList hiddenIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).filter(QStringLiteral(".tovan-"));
}
} // namespace

class ExportFileWritingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stripping_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("expected");
        QTest::newRow("suggested name") << "biology-study-guide.pdf" << "pdf" << "biology-study-guide";
        // Stripping would leave an empty name here, so the text stays as it is.
        QTest::newRow("only the suffix stays") << ".pdf" << "pdf" << ".pdf";
        // The suffix is removed repeatedly: "guide.pdf.pdf" becomes "guide.pdf" and then "guide".
        QTest::newRow("twice") << "guide.pdf.pdf" << "pdf" << "guide";
        QTest::newRow("capitals") << "Final.PDF" << "pdf" << "Final";
        QTest::newRow("other extension kept") << "notes.md" << "pdf" << "notes.md";
        QTest::newRow("no extension") << "deck" << "apkg" << "deck";
        // The dot is part of what is matched, so a name that merely ends in the letters "pdf" is
        // left whole.
        QTest::newRow("suffix without the dot") << "guidepdf" << "pdf" << "guidepdf";
    }
    void stripping()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QFETCH(QString, expected);
        QCOMPARE(strippingFileExtension(name, extension), expected);
    }

    void chosenPathNormalised_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("expected");
        QTest::newRow("as typed") << "/home/a/Downloads/guide.pdf" << "pdf" << "/home/a/Downloads/guide.pdf";
        // Normalising strips the extension in any case and appends the given one: "Final.PDF"
        // becomes "Final", then "Final.pdf".
        QTest::newRow("capital extension") << "/home/a/Final.PDF" << "pdf" << "/home/a/Final.pdf";
        QTest::newRow("extension twice") << "/home/a/guide.pdf.pdf" << "pdf" << "/home/a/guide.pdf";
        QTest::newRow("no extension") << "/home/a/deck" << "apkg" << "/home/a/deck.apkg";
        // Only the expected extension is stripped. "notes.md" keeps its ending and gets ".docx"
        // after it, so the learner's text isn't lost.
        QTest::newRow("another extension kept in the name") << "/home/a/notes.md" << "docx" << "/home/a/notes.md.docx";
        // The name ".zip" is not stripped, since nothing would remain, and the extension is still
        // appended. That gives ".zip.zip".
        QTest::newRow("only the suffix") << "/home/a/.zip" << "zip" << "/home/a/.zip.zip";
    }
    void chosenPathNormalised()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, extension);
        QFETCH(QString, expected);
        QCOMPARE(normalizedExportDestination(chosen, extension), expected);
    }

    void dialogIsSetUp()
    {
        QFileDialog dialog;
        // Qt's own widget dialog is forced because a native one has no child widgets, and the name
        // field is looked up below.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        FileDialogExportDestinationChooser::configure(dialog, QStringLiteral("biology-study-guide.pdf"), QStringLiteral("pdf"));
        QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Save Tovan Export"));
        QCOMPARE(dialog.labelText(QFileDialog::Accept), QStringLiteral("Export"));
        QCOMPARE(dialog.defaultSuffix(), QStringLiteral("pdf"));
        // The question before overwriting has to stay on, because writeDownloadedExport replaces
        // an existing target without asking.
        QVERIFY(!dialog.testOption(QFileDialog::DontConfirmOverwrite));
        // "fileNameEdit" is the object name Qt gives the field in its own dialog. The suggested
        // name must appear there without its extension, which defaultSuffix supplies on accepting.
        const auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(field);
        QCOMPARE(field->text(), QStringLiteral("biology-study-guide"));
        QCOMPARE(dialog.directory().absolutePath(), QDir(fileDialogStartFolder()).absolutePath());
    }

    void theDialogStartsInTheFirstFolderThatExists_data()
    {
        QTest::addColumn<QStringList>("candidates"); // "T/x" is x inside a fresh folder; "T/" the folder
        QTest::addColumn<QString>("expected");       // "home" for the home folder
        QTest::newRow("Downloads") << QStringList{"T/", "T/missing"} << "T/";
        QTest::newRow("no Downloads: Documents") << QStringList{"T/missing", "T/"} << "T/";
        QTest::newRow("neither: home") << QStringList{"T/missing", "T/gone"} << "home";
        // Null paths stand for places the system doesn't know. They have to be skipped: QDir
        // treats an empty path as the current folder, which exists.
        QTest::newRow("unknown places: home") << QStringList{QString(), QString()} << "home";
    }
    void theDialogStartsInTheFirstFolderThatExists()
    {
        QFETCH(QStringList, candidates);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        // The path is taken by value because replace changes the string in place. "T/missing"
        // becomes a path inside the fresh folder, and "T/" the folder itself with its slash.
        auto resolve = [&folder](QString path) { return path.replace(QStringLiteral("T/"), folder.path() + u'/'); };
        for (QString& c : candidates)
            c = resolve(c);
        const QString start = fileDialogStartFolder(candidates);
        QCOMPARE(start, expected == QLatin1String("home") ? QDir::homePath() : resolve(expected));
        // Starting in the process's working folder is wrong unless that happens to be the home
        // folder, as it may be when the tests are run from there.
        QVERIFY(start != QDir::currentPath() || QDir::currentPath() == QDir::homePath());
    }

    void chooserReturnsTheNormalisedPlace_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("accept");
        // An empty typed text makes the test select "guide" without an extension, so the expected
        // "guide.pdf" shows that the extension is added.
        QTest::newRow("accepted as suggested") << QString() << "guide.pdf" << true;
        QTest::newRow("typed in capitals") << "Final.PDF" << "Final.pdf" << true;
        QTest::newRow("declined") << QString() << QString() << false;
    }
    void chooserReturnsTheNormalisedPlace()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QFETCH(bool, accept);
        QTemporaryDir folder;
        FileDialogExportDestinationChooser chooser;
        // The hook stands in for the user: it receives the open dialog, sets folder and name, and
        // then accepts or rejects it. It captures the row's locals by reference, which works
        // because runTask returns within this function.
        chooser.onOpened = [&](QFileDialog& dialog) {
            dialog.setDirectory(folder.path());
            dialog.selectFile(typed.isEmpty() ? QStringLiteral("guide") : typed);
            // accept is protected in QFileDialog but public in QDialog. Through the base reference
            // the call compiles, and being virtual it still runs the file dialog's version.
            if (accept)
                static_cast<QDialog&>(dialog).accept(); // the dialog's own accept: suffix, checks
            else
                dialog.reject();
        };
        const auto outcome = runTask(chooser.destination(QStringLiteral("guide.pdf"), QStringLiteral("pdf")));
        // There are two layers: the outer value says that the task finished without an error, the
        // inner optional whether a place was chosen. Declining is therefore a normal result, a
        // nullopt inside a present value.
        QVERIFY(outcome.value);
        if (expected.isEmpty())
            QCOMPARE(*outcome.value, std::nullopt);
        else
            QCOMPARE(**outcome.value, QDir(folder.path()).filePath(expected));
    }

    void siblingNameFits()
    {
        const QUuid id = *uuid::parse(QStringLiteral("11111111-2222-4333-8444-555555555555"));
        // The sibling lies in the target's own folder. Its name is the target's with a leading
        // dot, ".tovan-" and the id, and hiddenIn looks for that middle part.
        QCOMPARE(exportFiles::siblingPath(QStringLiteral("/d/guide.pdf"), id),
                 QStringLiteral("/d/.guide.pdf.tovan-11111111-2222-4333-8444-555555555555"));
        // 84 CJK characters (252 bytes) are a valid name, but not with the sibling's additions.
        QString name;
        for (int i = 0; i < 84; ++i)
            name += QString::fromUtf8("細");
        // The additions take 44 bytes: 1 for the dot, 7 for ".tovan-" and 36 for the id. With the
        // name's 252 that makes 296, over the limit of 255.
        const QString sibling = QFileInfo(exportFiles::siblingPath(QStringLiteral("/d/") + name, id)).fileName();
        QVERIFY(sibling.toUtf8().size() <= 255);
        QVERIFY(sibling.endsWith(QStringLiteral(".tovan-11111111-2222-4333-8444-555555555555")));
        // 255 − 44 leaves 211 bytes, which hold 70 characters of 3 bytes. The cut falls on the
        // learner's name, while the marker and the id stay whole.
        QVERIFY(sibling.startsWith(QStringLiteral(".") + name.left(70)));
    }

    void writesAndReplaces()
    {
        QTemporaryDir folder;
        const QString downloaded = folder.filePath("download.bin");
        writeFile(downloaded, "fresh");
        const QString target = folder.filePath("guide.pdf");
        QVERIFY(runTask(exportFiles::writeDownloadedExport(downloaded, target)).value);
        QCOMPARE(contentsOf(target), QByteArray("fresh"));
        // The second round has an existing target, so it tests replacing where the first tested
        // creating.
        writeFile(downloaded, "fresher");
        QVERIFY(runTask(exportFiles::writeDownloadedExport(downloaded, target)).value);
        QCOMPARE(contentsOf(target), QByteArray("fresher"));
        QVERIFY(QFile::exists(downloaded)); // copied, not moved
        QCOMPARE(hiddenIn(folder.path()), QStringList{});
    }

    void stopBeforeTheCopyTouchesNothing()
    {
        QTemporaryDir folder;
        const QString downloaded = folder.filePath("download.bin");
        writeFile(downloaded, "fresh");
        const QString target = folder.filePath("guide.pdf");
        writeFile(target, "learner's");
        std::stop_source stop;
        // The stop is requested before the task is created, so the copy has no chance to begin.
        stop.request_stop();
        const auto outcome = runTask(exportFiles::writeDownloadedExport(downloaded, target, stop.get_token()));
        // A stop is reported as a TaskCancelledError, which lets a caller tell it from a disk
        // failure.
        QVERIFY(outcome.errorAs<TaskCancelledError>());
        QCOMPARE(contentsOf(target), QByteArray("learner's"));
        QCOMPARE(hiddenIn(folder.path()), QStringList{});
    }

    void stopDuringTheCopyTouchesNothing()
    {
        QTemporaryDir folder;
        const QString downloaded = folder.filePath("download.bin");
        // Large enough that the copy is still running when the stop comes.
        {
            // The inner block closes the file before the copy opens it. resize sets the length to
            // 256 MiB without the test having to write that data.
            QFile file(downloaded);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(256LL * 1024 * 1024));
        }
        const QString target = folder.filePath("guide.pdf");
        writeFile(target, "learner's");
        std::stop_source stop;
        // Unlike runTask, startTask returns while the work is going on, and the shared outcome is
        // filled in later.
        const auto outcome = startTask(exportFiles::writeDownloadedExport(downloaded, target, stop.get_token()));
        // Confirms that the stop will arrive during the work. If the copy were already done, the
        // rest would prove nothing about interrupting it.
        QVERIFY(!outcome->done);
        stop.request_stop();
        // Waits by processing events and checking again, since the cancellation arrives some time
        // after the request.
        QTRY_VERIFY(outcome->done);
        QVERIFY2(outcome->errorAs<TaskCancelledError>(), qPrintable(outcome->describe()));
        QCOMPARE(contentsOf(target), QByteArray("learner's"));
        QCOMPARE(hiddenIn(folder.path()), QStringList{});
    }

    void aDestinationThatCannotTakeTheFileKeepsTheOldOne_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("full disk") << false;
        QTest::newRow("read-only folder") << true;
    }
    void aDestinationThatCannotTakeTheFileKeepsTheOldOne()
    {
        QFETCH(bool, readOnly);
        QTemporaryDir folder;
        const QString downloaded = folder.filePath("download.bin");
        // 600 KiB can't fit on the 256 KiB disk mounted below, so the copy has to fail part of the
        // way.
        writeFile(downloaded, QByteArray(600 * 1024, 'x'));
        const QString disk = folder.filePath("disk");
        QVERIFY(QDir().mkpath(disk));
        const QByteArray diskName = QFile::encodeName(disk);
        // Mounting needs privileges, so without them the row is skipped, not failed. The skip
        // returns before the guard is set up, when there is nothing to unmount.
        if (::mount("tmpfs", diskName.constData(), "tmpfs", 0, "size=256k") != 0)
            QSKIP("mounting a small tmpfs needs root");
        // Locals are destroyed in reverse order, so the disk is detached before QTemporaryDir
        // removes the folder that holds it. MNT_DETACH lets this succeed even if something still
        // has a file open there.
        const auto unmount = qScopeGuard([&] { ::umount2(diskName.constData(), MNT_DETACH); });
        const QString target = disk + QStringLiteral("/guide.pdf");
        // The old file must be written while the disk accepts writes; the read-only remount comes
        // after it.
        writeFile(target, "learner's");
        if (readOnly)
            QCOMPARE(::mount("tmpfs", diskName.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=256k"), 0);
        const auto outcome = runTask(exportFiles::writeDownloadedExport(downloaded, target));
        QVERIFY2(outcome.errorAs<FileSystemError>(), qPrintable(outcome.describe()));
        QCOMPARE(contentsOf(target), QByteArray("learner's"));
        // The listing includes hidden files and must match exactly, so a partial copy left under a
        // sibling name would fail here.
        QCOMPARE(QDir(disk).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("guide.pdf")});
    }

    void missingDownloadIsAFileSystemError()
    {
        QTemporaryDir folder;
        const QString target = folder.filePath("guide.pdf");
        writeFile(target, "learner's");
        // The source doesn't exist. The target must survive this too, so it can't be removed or
        // emptied before the source has been opened.
        const auto outcome = runTask(exportFiles::writeDownloadedExport(folder.filePath("gone.bin"), target));
        QVERIFY(outcome.errorAs<FileSystemError>());
        QCOMPARE(contentsOf(target), QByteArray("learner's"));
        QCOMPARE(hiddenIn(folder.path()), QStringList{});
    }

    void removingADownloadTakesOnlyItsOwnFolder()
    {
        // Starts from an emptied parking folder, so that leftovers of other tests don't affect the
        // result.
        clearParkingFolder();
        // A download has a folder of its own, named by an id, inside the parking folder. Removing
        // the download takes that folder as well as the file.
        const QString own = exportParkingFolder() + QStringLiteral("/ABCDEF00-0000-4000-8000-000000000000");
        QVERIFY(QDir().mkpath(own));
        writeFile(own + "/deck.apkg", "x");
        exportFiles::removeDownloadedExport(own + "/deck.apkg");
        QVERIFY(!QFileInfo::exists(own));
        // A path outside the parking folder never takes a folder with it.
        QTemporaryDir learner;
        writeFile(learner.filePath("deck.apkg"), "x");
        exportFiles::removeDownloadedExport(learner.filePath("deck.apkg"));
        // Outside the parking folder even the file stays, so a mistaken path can't delete
        // something the learner saved.
        QVERIFY(QFile::exists(learner.filePath("deck.apkg")));
    }
};

TOVAN_TEST(ExportFileWritingTest)
#include "tst_ExportFileWriting.moc"
