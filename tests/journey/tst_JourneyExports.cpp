#include "JourneyRig.h"
#include "JourneySheets.h"

#include "exports/model/ExportDestinationChoosing.h"
#include "exports/view/AnkiExportSheet.h"
#include "exports/view/ExportSheetButton.h"
#include "exports/view/StudyGuideExportSheet.h"
#include "ui-kit/BackgroundActivityCard.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace tovan;
using namespace tovan::journey;

namespace journeyexports {

const QString kArea = QStringLiteral("exports");

QString exportLink(const QString& kind)
{
    return QStringLiteral("tovan://export/%1?kind=%2").arg(uuid::lower(seeded(kJourneyWorkspace)), kind);
}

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
        QTemporaryDir folder;
        auto chooser = std::make_shared<JourneyFolderChooser>(folder.path());
        QStringList revealed;
        Journey j{kArea};
        j.adjustSeams = [&](AppEnvironment::Seams& seams) {
            seams.exportDestinationChooser = chooser;
            seams.revealExportedFile = [&revealed](const QString& path, std::function<void()>) { revealed.append(path); };
        };
        QVERIFY(journeySignedIn(j, kind));
        j.app->window()->resize(1600, 1000);

        j.openLink(exportLink(kind));
        ExportSheet* sheet = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((sheet = kind == QLatin1String("anki") ? static_cast<ExportSheet*>(journeyShownTopLevel<AnkiExportSheet>())
                                                                       : journeyShownTopLevel<StudyGuideExportSheet>()),
                                 10000);
        j.shot(kind + QStringLiteral("-1-sheet"));
        // The sheet is a window of its own: its picture beside the step's.
        QVERIFY(sheet->grab().save(j.shots + QStringLiteral("/%1-%2-sheet.png").arg(kArea, kind)));
        if (auto* guide = qobject_cast<StudyGuideExportSheet*>(sheet)) {
            QTest::mouseClick(guide->formatCards()[0], Qt::LeftButton);
            QCOMPARE(guide->selection().format, StudyGuideExportFormat::pdf);
        }
        QTRY_VERIFY(sheet->isExportEnabled());
        QTest::mouseClick(sheet->exportButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(chooser->chosen.size(), 1, 5000);
        QVERIFY(chooser->chosen[0].endsWith(u'.' + extension));
        QTRY_VERIFY_WITH_TIMEOUT(!journeyShownTopLevel<ExportSheet>(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(chooser->chosen[0]), 10000);
        QVERIFY(QFileInfo(chooser->chosen[0]).size() > 0);
        BackgroundActivityCardButton* show = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((show = showButton(j.app->window())), 5000);
        j.shot(kind + QStringLiteral("-2-written"));
        QTest::mouseClick(show, Qt::LeftButton);
        QCOMPARE(revealed, QStringList{chooser->chosen[0]});
    }
};

TOVAN_TEST(JourneyExportsTest)
#include "tst_JourneyExports.moc"
