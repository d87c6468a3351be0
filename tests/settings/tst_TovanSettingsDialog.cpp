/*
 * Runs the whole settings dialog over a host window and checks its size, the ways it closes, the
 * switching of sections, and what starts, repeats or stops a usage load. The rig plays the root:
 * it owns the host and the fake account, hands the dialog its services, and answers a close
 * request by telling the dialog to leave. The dialog then runs its exit and is deleted, which the
 * tests see as a null pointer. Since the account outlives the dialog, a second dialog can be
 * opened on what the first one saved.
 */
#include "FakeSettingsAccount.h"
#include "TestRegistry.h"
#include "UsageFixtures.h"

#include "backend/RailwayClientError.h"
#include "settings/model/TovanSettingsModel.h"
#include "settings/view/SettingsPill.h"
#include "settings/view/SettingsSectionHeader.h"
#include "settings/view/SettingsSidebar.h"
#include "settings/view/TovanSettingsAccountSection.h"
#include "settings/view/TovanSettingsDialog.h"
#include "settings/view/TovanSettingsUsageSection.h"
#include "ui-kit/TovanMotionPreference.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

using namespace tovan;
using namespace tovan::test;

namespace {

// Decodes the fixture anew on each call. It serves both as the fake's answer and as the expected
// value, so the comparisons go by content.
AccountUsageEnvelope dialogSampleUsage() { return AccountUsageEnvelope::decode(JsonValueRef::parse(usageJson())); }

// A window content with the dialog over it, as the signed-in root shows it.
struct DialogRig {
    std::shared_ptr<FakeSettingsAccount> account = std::make_shared<FakeSettingsAccount>();
    QWidget host;
    // Becomes null when the dialog is deleted; closed() and the destructor rely on that.
    QPointer<TovanSettingsDialog> dialog;
    QStringList events; // what the dialog asked of the root, in order
    bool presented = true;

    explicit DialogRig(QSize size = QSize(1000, 700), std::optional<QString> email = QStringLiteral("ada@example.com"),
                       std::optional<QDateTime> createdAt = QDateTime(QDate(2025, 1, 5), QTime(12, 0), Qt::UTC))
    {
        account->user = FakeSettingsAccount::makeUser({{QStringLiteral("full_name"), QStringLiteral("Ada Lovelace")}},
                                                      std::move(email), createdAt);
        account->autoRelease = true;
        account->usage = dialogSampleUsage();
        host.resize(size);
        host.show();
    }
    // The dialog is a child of host and would otherwise live until host is destroyed. By then
    // events and presented, which its callbacks write to, would be gone. If the dialog has closed
    // already, the pointer is null and delete does nothing.
    ~DialogRig()
    {
        account->cancelWaiting();
        delete dialog.data();
    }
    // May be called again after closed() has returned true. The services are built each time
    // because they are moved into the dialog, while the account is shared by all dialogs of the
    // rig.
    bool open()
    {
        TovanSettingsDialog::Services services;
        services.account = account;
        // The dialog does not leave by itself: it asks, and the rig records the request before
        // calling leave(). The pointer is tested because it is null until the constructor below
        // has returned, and again once the dialog is deleted.
        services.setNotPresented = [this] {
            events << QStringLiteral("close");
            presented = false;
            if (dialog)
                dialog->leave();
        };
        services.signOut = [this] { events << QStringLiteral("signOut"); };
        dialog = new TovanSettingsDialog(std::move(services), &host);
        // Shown once its entrance has run.
        return QTest::qWaitFor([this] { return dialog->view()->isVisible(); });
    }
    TovanSettingsView* view() const { return dialog->view(); }
    // Goes through a real click on the sidebar row. Settling lets a load finish before this
    // returns when autoRelease is on; when it is off, the load stays in flight.
    void choose(TovanSettingsSection section)
    {
        QTest::mouseClick(view()->sidebar()->row(section), Qt::LeftButton);
        FakeSettingsAccount::settle();
    }
    // Waits for the deletion, not just for the dialog to be hidden, and keeps events running
    // meanwhile so that the exit can finish.
    bool closed() { return QTest::qWaitFor([this] { return dialog.isNull(); }); }
};

} // namespace

class TovanSettingsDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The preference is one object for the whole process. It is reset before each test and also
    // after it, since a failed check returns early and would skip a reset at the end of the test
    // body.
    void init() { TovanMotionPreference::shared().setOverride(std::nullopt); }
    void cleanup() { TovanMotionPreference::shared().setOverride(std::nullopt); }

    void panelSize_data()
    {
        // The panel is the content less 48 each way, held to 620 to 820 wide and 440 to 540 high.
        // So 700 by 500 gives 652 by 452. For 1000 by 700 the result of 952 by 652 is cut to 820
        // by 540, and for 600 by 400 the result of 552 by 352 is raised to 620 by 440. The last
        // two rows hit the limits exactly.
        QTest::addColumn<QSize>("content");
        QTest::addColumn<QSize>("panel");
        QTest::newRow("large") << QSize(1000, 700) << QSize(820, 540);
        QTest::newRow("between the clamps") << QSize(700, 500) << QSize(652, 452);
        QTest::newRow("smaller than the panel") << QSize(600, 400) << QSize(620, 440);
        QTest::newRow("at the lower clamps") << QSize(668, 488) << QSize(620, 440);
        QTest::newRow("at the upper clamps") << QSize(868, 588) << QSize(820, 540);
    }
    void panelSize()
    {
        QFETCH(QSize, content);
        QFETCH(QSize, panel);
        // The bare calculation is checked first, then the same size in a laid out dialog.
        QCOMPARE(TovanSettingsDialog::panelSize(content), panel);
        DialogRig rig(content);
        QVERIFY(rig.open());
        // The dialog covers the whole host and the panel is a child within it. In the 600 by 400
        // window the 620 by 440 panel has to start at (-10, -20) for the centres to agree.
        QCOMPARE(rig.dialog->geometry(), rig.host.rect());
        QCOMPARE(rig.view()->geometry().size(), panel);
        // Centred, overflowing a small window by the same amount on opposite sides.
        QCOMPARE(rig.view()->geometry().center(), rig.host.rect().center());
    }

    void panelFollowsTheWindow()
    {
        DialogRig rig;
        QVERIFY(rig.open());
        // No events are processed before the comparison, so the panel has to follow within the
        // resize itself.
        rig.host.resize(700, 500);
        QCOMPARE(rig.view()->geometry().size(), QSize(652, 452));
    }

    void waysToClose_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("backdrop") << "backdrop";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("close button") << "button";
        QTest::newRow("Escape with the name field focused") << "escape in field";
    }
    void waysToClose()
    {
        QFETCH(QString, how);
        DialogRig rig;
        QVERIFY(rig.open());
        if (how == QLatin1String("backdrop")) {
            // In a 1000 by 700 host the 820 by 540 panel starts at (90, 80), so (10, 10) lies on
            // the backdrop.
            QTest::mouseClick(rig.dialog, Qt::LeftButton, {}, QPoint(10, 10));
        } else if (how == QLatin1String("escape")) {
            QTest::keyClick(rig.dialog, Qt::Key_Escape);
        } else if (how == QLatin1String("escape in field")) {
            // The key is sent to the field itself, so this passes only if a line edit holding the
            // focus does not keep Escape from the dialog.
            QLineEdit* field = rig.view()->accountSection()->nameField();
            field->setFocus();
            QTest::keyClick(field, Qt::Key_Escape);
        } else {
            QCOMPARE(rig.view()->closeButton()->toolTip(), QStringLiteral("Close Settings"));
            // The button sits 16 from the top and right edges and is 30 wide, so its left edge is
            // at 774 in the 820 wide panel.
            QCOMPARE(rig.view()->closeButton()->geometry(), QRect(820 - 16 - 30, 16, 30, 30));
            QTest::mouseClick(rig.view()->closeButton(), Qt::LeftButton);
        }
        // Compared without waiting: the request has to come from the click or key itself, once,
        // with no sign-out beside it.
        QCOMPARE(rig.events, QStringList{"close"});
        QVERIFY(rig.closed());
    }

    void clicksInsideThePanelStay_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("sidebar gap") << "sidebar";
        QTest::newRow("empty detail pane") << "detail";
        QTest::newRow("panel corner") << "corner";
    }
    void clicksInsideThePanelStay()
    {
        QFETCH(QString, where);
        DialogRig rig;
        QVERIFY(rig.open());
        // The click point is relative to its target. For the detail pane it is (780, 520) in the
        // 820 by 540 panel; for the sidebar it is counted up from the sidebar's own bottom edge.
        QWidget* target = rig.view();
        QPoint at(rig.view()->width() - 40, rig.view()->height() - 20);
        if (where == QLatin1String("sidebar")) {
            target = rig.view()->sidebar();
            at = QPoint(100, rig.view()->sidebar()->height() - 90);
        } else if (where == QLatin1String("corner")) {
            at = QPoint(2, 2);
        }
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        // Gives a close that was started by mistake the time to show before the checks.
        FakeSettingsAccount::settle();
        QVERIFY(rig.events.isEmpty());
        QVERIFY(rig.dialog && !rig.dialog->isLeaving());
    }

    void opensOnAccountWithoutLoading()
    {
        DialogRig rig;
        QVERIFY(rig.open());
        QCOMPARE(rig.view()->selection(), TovanSettingsSection::account);
        QCOMPARE(rig.view()->sectionHeader()->title(), QStringLiteral("Account"));
        // Usage is requested on choosing its section, not on opening the dialog, so the state is
        // still Idle.
        QCOMPARE(rig.account->usageRequests, 0);
        QCOMPARE(rig.view()->model()->usageState(), TovanSettingsModel::UsageState(TovanSettingsModel::Idle{}));
    }

    // Usage is chosen twice with Account in between, yet one request is counted: a loaded result
    // is kept while other sections are shown.
    void usageLoadsOncePerSuccess()
    {
        DialogRig rig;
        QVERIFY(rig.open());
        rig.choose(TovanSettingsSection::usage);
        rig.choose(TovanSettingsSection::account);
        rig.choose(TovanSettingsSection::usage);
        QCOMPARE(rig.account->usageRequests, 1);
        // The cast gives null if another section is showing, hence the check before face() is
        // used.
        auto* section = qobject_cast<TovanSettingsUsageSection*>(rig.view()->sectionContent());
        QVERIFY(section);
        QCOMPARE(section->face(), TovanSettingsUsageSection::Face::loaded);
    }

    void usageAfterAFailureLoadsAgain()
    {
        DialogRig rig;
        // Set before opening, but it strikes only the usage load, as opening on Account requests
        // no usage.
        rig.account->failure = std::make_exception_ptr(RailwayClientError::unsupportedAPIContract());
        QVERIFY(rig.open());
        rig.choose(TovanSettingsSection::usage);
        auto* section = qobject_cast<TovanSettingsUsageSection*>(rig.view()->sectionContent());
        QVERIFY(section);
        QCOMPARE(section->face(), TovanSettingsUsageSection::Face::failed);
        QVERIFY(!section->failureMessage().isEmpty());
        rig.choose(TovanSettingsSection::about);
        rig.account->failure = nullptr;
        rig.choose(TovanSettingsSection::usage);
        QCOMPARE(rig.account->usageRequests, 2);
        // Looked up again, since another section was shown in between and the earlier pointer may
        // not be the one on screen.
        section = qobject_cast<TovanSettingsUsageSection*>(rig.view()->sectionContent());
        QCOMPARE(section->face(), TovanSettingsUsageSection::Face::loaded);
    }

    void leavingUsageCancelsItsLoad()
    {
        DialogRig rig;
        // With this off, a request waits at its gate until the test releases it, which holds the
        // Loading state long enough to look at.
        rig.account->autoRelease = false;
        QVERIFY(rig.open());
        rig.choose(TovanSettingsSection::usage);
        QCOMPARE(rig.view()->model()->usageState(), TovanSettingsModel::UsageState(TovanSettingsModel::Loading{}));
        rig.choose(TovanSettingsSection::data);
        // A cancelled load goes back to Idle, so the next visit starts a new request and does not
        // wait on the old one.
        QCOMPARE(rig.view()->model()->usageState(), TovanSettingsModel::UsageState(TovanSettingsModel::Idle{}));
        rig.choose(TovanSettingsSection::usage);
        QCOMPARE(rig.account->usageRequests, 2);
        // Index 1 is the gate of the second request; index 0 belongs to the one cancelled by
        // leaving. The null argument means no failure.
        QVERIFY(FakeSettingsAccount::release(rig.account->usageGates, 1, nullptr, dialogSampleUsage()));
        QCOMPARE(rig.view()->model()->usageState(), TovanSettingsModel::UsageState(TovanSettingsModel::Loaded{dialogSampleUsage()}));
    }

    void closingCancelsALoadInFlight()
    {
        DialogRig rig;
        rig.account->autoRelease = false;
        QVERIFY(rig.open());
        rig.choose(TovanSettingsSection::usage);
        QTest::keyClick(rig.dialog, Qt::Key_Escape);
        FakeSettingsAccount::settle();
        // The request was stopped: its gate woke without being released.
        QVERIFY(!rig.account->usageGates.isEmpty());
        QVERIFY(!rig.account->usageGates[0]->released);
        // The dialog has to finish leaving even though its request never got an answer.
        QVERIFY(rig.closed());
    }

    // Each section opens at its top, not where the last one was scrolled to.
    void aSectionOpensAtItsTop()
    {
        // This host gives a panel of 752 by 540: 800 less 48 in width, and the upper limit in
        // height.
        DialogRig rig(QSize(800, 600));
        QVERIFY(rig.open());
        rig.choose(TovanSettingsSection::usage);
        QScrollBar* bar = rig.view()->scrollArea()->verticalScrollBar();
        // The scroll range is known only after layout, so the test waits for it. With no range the
        // bar would stay at 0 and prove nothing.
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        QVERIFY(bar->value() > 0);
        rig.choose(TovanSettingsSection::data);
        // A bar without a range reads 0 in any case, so this check alone could pass by chance. The
        // value is compared again once the new section has its range.
        QCOMPARE(bar->value(), 0);
        QTRY_VERIFY(bar->maximum() > 0); // Data & Privacy is long enough to scroll too
        QCOMPARE(bar->value(), 0);
    }

    // The sidebar's rows are tabs: the section shown is read out as the selected one, by its
    // state, not in words; "Data & Privacy" keeps its ampersand.
    void theShownSectionIsTheSelectedTab()
    {
        DialogRig rig;
        QVERIFY(rig.open());
        // Takes role and state from the accessibility interface, the way a screen reader does, and
        // not from the row's own getters.
        const auto selected = [&rig](TovanSettingsSection section) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(rig.view()->sidebar()->row(section));
            return face->role() == QAccessible::PageTab && face->state().selectable && face->state().selected;
        };
        QVERIFY(selected(TovanSettingsSection::account));
        QVERIFY(!selected(TovanSettingsSection::data));
        rig.choose(TovanSettingsSection::data);
        QVERIFY(selected(TovanSettingsSection::data));
        QVERIFY(!selected(TovanSettingsSection::account));
        QAccessibleInterface* data = QAccessible::queryAccessibleInterface(rig.view()->sidebar()->row(TovanSettingsSection::data));
        // Button texts in Qt use a single ampersand to mark a shortcut letter, so the name could
        // easily lose it.
        QCOMPARE(data->text(QAccessible::Name), QStringLiteral("Data & Privacy"));
        QVERIFY(data->text(QAccessible::Description).isEmpty());
    }

    void messageClearedOnSectionChange()
    {
        DialogRig rig;
        QVERIFY(rig.open());
        TovanSettingsAccountSection* account = rig.view()->accountSection();
        QTest::keyClicks(account->nameField(), QStringLiteral(" King"));
        QTest::keyClick(account->nameField(), Qt::Key_Return);
        FakeSettingsAccount::settle();
        QCOMPARE(rig.account->savedNames, QStringList{"Ada Lovelace King"});
        QCOMPARE(rig.view()->accountSection()->messageText(), QStringLiteral("Name updated."));
        rig.choose(TovanSettingsSection::about);
        QCOMPARE(rig.view()->sectionHeader()->title(), QStringLiteral("About Tovan"));
        rig.choose(TovanSettingsSection::account);
        QVERIFY(!rig.view()->accountSection()->messageLine()->isVisible());
        // The message has to be gone from the model as well; were only its line hidden, it could
        // return with the next account section.
        QCOMPARE(rig.view()->model()->nameMessage(), std::nullopt);
        // The sidebar card shows the saved name.
        QCOMPARE(rig.view()->sidebar()->row(TovanSettingsSection::account)->isSelectedLook(), true);
    }

    void signOutClosesFirst()
    {
        DialogRig rig;
        QVERIFY(rig.open());
        QTest::mouseClick(rig.view()->accountSection()->signOutButton(), Qt::LeftButton);
        // The close callback has already called leave() when signOut runs, so leaving must not
        // delete the dialog on the spot.
        QCOMPARE(rig.events, QStringList({"close", "signOut"}));
        QVERIFY(rig.closed());
    }

    void reopeningReadsTheSavedName()
    {
        DialogRig rig;
        QVERIFY(rig.open());
        TovanSettingsAccountSection* account = rig.view()->accountSection();
        // Typing over the selection replaces the old name, so no separate delete is needed.
        account->nameField()->selectAll();
        QTest::keyClicks(account->nameField(), QStringLiteral("Grace Hopper"));
        QVERIFY(account->saveButton()->isEnabled());
        QTest::mouseClick(account->saveButton(), Qt::LeftButton);
        FakeSettingsAccount::settle();
        QTest::keyClick(rig.dialog, Qt::Key_Escape);
        // open() overwrites the rig's pointer, so the first dialog has to be gone before the
        // second is made.
        QVERIFY(rig.closed());
        QVERIFY(rig.open());
        QCOMPARE(rig.view()->model()->savedName(), QStringLiteral("Grace Hopper"));
        QCOMPARE(rig.view()->accountSection()->headerName(), QStringLiteral("Grace Hopper"));
    }

    void reduceMotionFadesOnly()
    {
        // Set before the dialog is made, so that its entrance already runs under it.
        TovanMotionPreference::shared().setOverride(true);
        DialogRig rig;
        QVERIFY(rig.open());
        QCOMPARE(rig.dialog->panelScale(), 1.0);
        QTest::keyClick(rig.dialog, Qt::Key_Escape);
        QVERIFY(rig.dialog->isLeaving());
        // Checked while the dialog is leaving: the exit may change its presence but not its scale.
        QCOMPARE(rig.dialog->panelScale(), 1.0);
        QVERIFY(rig.closed());
    }

    void scalesWhileEntering()
    {
        // Set to false, not left empty, so the test does not depend on what the preference gives
        // without an override.
        TovanMotionPreference::shared().setOverride(false);
        DialogRig rig;
        TovanSettingsDialog::Services services;
        services.account = rig.account;
        // Made by hand because open() returns only after the entrance, when the starting values
        // are past. The other two services stay unset, as nothing here closes the dialog or signs
        // out; the rig's destructor deletes it.
        rig.dialog = new TovanSettingsDialog(std::move(services), &rig.host);
        QCOMPARE(rig.dialog->presence(), 0.0);
        QCOMPARE(rig.dialog->panelScale(), TovanSettingsDialog::enteringScale);
        QVERIFY(QTest::qWaitFor([&] { return rig.dialog->view()->isVisible(); }));
        QCOMPARE(rig.dialog->panelScale(), 1.0);
    }
};

TOVAN_TEST(TovanSettingsDialogTest)
#include "tst_TovanSettingsDialog.moc"
