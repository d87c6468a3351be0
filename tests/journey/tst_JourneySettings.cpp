#include "JourneyRig.h"

#include "StandinSettings.h"

#include "settings/model/TovanSettingsModel.h"
#include "settings/view/SettingsPill.h"
#include "settings/view/SettingsSidebar.h"
#include "settings/view/TovanSettingsAboutSection.h"
#include "settings/view/TovanSettingsAccountSection.h"
#include "settings/view/TovanSettingsDataSection.h"
#include "settings/view/TovanSettingsDialog.h"
#include "settings/view/TovanSettingsUsageSection.h"
#include "settings/view/UsageMetric.h"
#include "settings/view/UsageTrend.h"
#include "home/view/TovanBreadcrumb.h"
#include "home/view/TovanGlobalHeader.h"
#include "ui-kit/OpenTovanSettingsAction.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

using namespace tovan;
using namespace tovan::journey;

namespace journeysettings {

const QString kArea = QStringLiteral("settings");

// Opens settings the way any screen does, through the action the signed-in root provides.
TovanSettingsDialog* openSettings(Journey& j)
{
    QWidget* from = j.workspaces()->currentScreen() ? j.workspaces()->currentScreen() : j.workspaces();
    if (!openTovanSettings::perform(from))
        return nullptr;
    TovanSettingsDialog* dialog = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        dialog = j.workspaces()->settingsDialog();
        return dialog && dialog->view()->isVisible();
    }, journeyPatience);
    return shown ? dialog : nullptr;
}

// The account names the visible headers of the signed-in window show.
QStringList shownAccountNames(Journey& j)
{
    QStringList names;
    for (const TovanGlobalHeader* header : j.workspaces()->findChildren<TovanGlobalHeader*>())
        if (header->isVisibleTo(j.workspaces()))
            names << header->breadcrumb()->accessibleName().section(QStringLiteral(", "), 0, 0);
    return names;
}

void choose(TovanSettingsDialog* dialog, TovanSettingsSection section)
{
    QTest::mouseClick(dialog->view()->sidebar()->row(section), Qt::LeftButton);
}

} // namespace journeysettings

class JourneySettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { TovanMotionPreference::shared().setOverride(true); }
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    // Settings from the workspace list → a new name saved → "Name updated." → closed and opened
    // again, the saved name is there; the usage shows its figures, and a refused report its failure.
    void renameAndReopen()
    {
        using namespace journeysettings;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("rename")));
        j.app->window()->resize(1600, 1000);

        TovanSettingsDialog* dialog = openSettings(j);
        QVERIFY(dialog);
        QVERIFY(j.workspaces()->isContentBlurred());
        TovanSettingsAccountSection* account = dialog->view()->accountSection();
        QVERIFY(account);
        QCOMPARE(account->headerEmail(), QStringLiteral("learner@tovan.test"));
        const QString before = dialog->model()->savedName();
        QVERIFY(!before.isEmpty());
        j.shot(QStringLiteral("account"));

        account->nameField()->selectAll();
        QTest::keyClicks(account->nameField(), QStringLiteral("  Ada Byron  "));
        QVERIFY(account->saveButton()->isEnabled());
        QTest::keyClick(account->nameField(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(account->messageText(), QStringLiteral("Name updated."), journeyPatience);
        QCOMPARE(account->nameField()->text(), QStringLiteral("Ada Byron"));
        QVERIFY(account->messageIsSuccess());
        // The header behind the panel takes the new name at once.
        QTRY_COMPARE_WITH_TIMEOUT(shownAccountNames(j), QStringList{QStringLiteral("ada-byron")}, journeyPatience);
        j.shot(QStringLiteral("renamed"));

        // The usage of the month, then a report whose figures disagree: the failure, nothing of it drawn.
        choose(dialog, TovanSettingsSection::usage);
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<TovanSettingsModel::Loaded>(dialog->model()->usageState()), journeyPatience);
        standin::usageFaults(j.server).inconsistentNext = true;
        auto* usage = qobject_cast<TovanSettingsUsageSection*>(dialog->view()->sectionContent());
        QVERIFY(usage && usage->retryButton() == nullptr);
        async::detach(dialog->model()->loadUsage(true));
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<TovanSettingsModel::Failed>(dialog->model()->usageState()), journeyPatience);
        usage = qobject_cast<TovanSettingsUsageSection*>(dialog->view()->sectionContent());
        QCOMPARE(usage->face(), TovanSettingsUsageSection::Face::failed);
        j.shot(QStringLiteral("usage-refused"));

        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(j.workspaces()->settingsDialog() == nullptr);
        QTRY_VERIFY(!j.workspaces()->isContentBlurred());

        dialog = openSettings(j);
        QVERIFY(dialog);
        QCOMPARE(dialog->model()->savedName(), QStringLiteral("Ada Byron"));
        QCOMPARE(dialog->view()->accountSection()->headerName(), QStringLiteral("Ada Byron"));
        QCOMPARE(dialog->model()->usageState(), TovanSettingsModel::UsageState(TovanSettingsModel::Idle{}));
        j.shot(QStringLiteral("reopened"));
    }

    // Settings → AI Usage: the seeded month with a row for every operation; Refresh shows the loading
    // face and then a month without activity, whose odd day key is shown as it came; then About and
    // Data & Privacy.
    void usageAboutAndPrivacy()
    {
        using namespace journeysettings;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("usage")));
        j.app->window()->resize(1600, 1000);
        TovanSettingsDialog* dialog = openSettings(j);
        QVERIFY(dialog);

        choose(dialog, TovanSettingsSection::usage);
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<TovanSettingsModel::Loaded>(dialog->model()->usageState()), journeyPatience);
        auto* usage = qobject_cast<TovanSettingsUsageSection*>(dialog->view()->sectionContent());
        QVERIFY(usage);
        QCOMPARE(usage->face(), TovanSettingsUsageSection::Face::loaded);
        QCOMPARE(usage->metrics().size(), 6);
        QCOMPARE(usage->breakdownRows().size(), 11);
        QCOMPARE(usage->breakdownRows().first()->name(), QStringLiteral("Answers"));
        QCOMPARE(usage->trend()->columns().size(), 7);
        QCOMPARE(usage->detailValue(QStringLiteral("Monthly limit")), QLocale().toString(qint64(2'000'000)));
        j.shot(QStringLiteral("usage"));

        standin::usageFaults(j.server).emptyBreakdownNext = true;
        standin::usageFaults(j.server).undatedDayNext = true;
        QTest::mouseClick(usage->refreshButton(), Qt::LeftButton);
        QCOMPARE(usage->face(), TovanSettingsUsageSection::Face::loading);
        QTRY_COMPARE_WITH_TIMEOUT(usage->face(), TovanSettingsUsageSection::Face::loaded, journeyPatience);
        QVERIFY(usage->showsEmptyBreakdown());
        QCOMPARE(usage->trend()->columns().at(3)->weekdayText(), QStringLiteral("day-4"));
        QCOMPARE(usage->metrics().at(2)->value(), QStringLiteral("—"));
        j.shot(QStringLiteral("usage-empty"));
        // Scrolled down in AI Usage; the next sections still open at their tops.
        QScrollBar* scroll = dialog->view()->scrollArea()->verticalScrollBar();
        scroll->setValue(scroll->maximum());

        choose(dialog, TovanSettingsSection::about);
        auto* about = qobject_cast<TovanSettingsAboutSection*>(dialog->view()->sectionContent());
        QVERIFY(about);
        QVERIFY(!about->versionText().isEmpty());
        QVERIFY(!about->buildText().isEmpty());
        // The stand-in build names no update feed: the greyed check says so.
        QVERIFY(!about->checkForUpdatesButton()->isEnabled());
        QCOMPARE(about->checkUnavailableText(), TovanSettingsAboutSection::notConfiguredText());
        j.shot(QStringLiteral("about"));

        choose(dialog, TovanSettingsSection::data);
        QCOMPARE(scroll->value(), 0);
        auto* data = qobject_cast<TovanSettingsDataSection*>(dialog->view()->sectionContent());
        QVERIFY(data);
        QCOMPARE(data->localCardTitle(), QStringLiteral("On this computer"));
        QCOMPARE(data->processingRows().size(), 3);
        j.shot(QStringLiteral("data-privacy"));
    }

    // "Sign Out" in settings closes them and returns the window to the welcome screen.
    void signOutFromSettings()
    {
        using namespace journeysettings;
        Journey j{kArea};
        QVERIFY(journeySignedIn(j, QStringLiteral("sign-out")));
        const std::optional<QUuid> account = j.account();
        QVERIFY(account);
        TovanSettingsDialog* dialog = openSettings(j);
        QVERIFY(dialog);
        QTest::mouseClick(dialog->view()->accountSection()->signOutButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(j.authentication() && j.authentication()->welcomeScreen(), journeyPatience);
        QCOMPARE(j.root().session(), std::nullopt);
        QVERIFY(j.accountKeys(*account).isEmpty());
        j.shot(QStringLiteral("signed-out"));
    }
};

TOVAN_TEST(JourneySettingsTest)
#include "tst_JourneySettings.moc"
