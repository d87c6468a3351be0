/*
 * Drives the account section through simulated keys and clicks, with a real model behind it and a
 * fake account behind the model. Each test that needs a section builds its own rig, so no saved
 * name or message carries over. Input goes into the name field or a button and pending work is
 * settled. Then the test compares the section's texts, the names the fake recorded and the events
 * of the two callbacks.
 */
#include "FakeSettingsAccount.h"
#include "TestRegistry.h"

#include "settings/model/TovanSettingsModel.h"
#include "settings/view/SettingsPill.h"
#include "settings/view/TovanSettingsAccountSection.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimeZone>

using namespace tovan;
using namespace tovan::test;

namespace {
// The section gets a raw pointer to the model, so the order of these members matters: they are
// destroyed in reverse, the section before the model.
struct SectionRig {
    std::shared_ptr<FakeSettingsAccount> account = std::make_shared<FakeSettingsAccount>();
    std::unique_ptr<TovanSettingsModel> model;
    std::unique_ptr<TovanSettingsAccountSection> section;
    // Both callbacks write to one list, so a test can check their order as well as whether they
    // ran.
    QStringList events;

    // Noon UTC keeps the date at Jan 5 under any offset from -12 hours (00:00) to just below +12
    // hours (23:59).
    explicit SectionRig(QJsonObject metadata = {{QStringLiteral("full_name"), QStringLiteral("Ada")}},
                        std::optional<QString> email = QStringLiteral("ada@example.com"),
                        std::optional<QDateTime> createdAt = QDateTime(QDate(2025, 1, 5), QTime(12, 0), Qt::UTC))
    {
        // Must come before the model is built, which dereferences user. The metadata is moved
        // because it is done with; email and createdAt are copied because the section needs them
        // again below.
        account->user = FakeSettingsAccount::makeUser(std::move(metadata), email, createdAt);
        account->autoRelease = true;
        model = std::make_unique<TovanSettingsModel>(*account->user, account);
        // Both lambdas capture this. That holds because a rig stays where it was built: the
        // unique_ptr members rule out copying and the declared destructor rules out an implicit
        // move.
        section = std::make_unique<TovanSettingsAccountSection>(
            model.get(), TovanSettingsAccountSection::Account{email, createdAt}, [this] { events << "close"; },
            [this] { events << "signOut"; });
        section->resize(600, 500);
        // isVisible() is true only inside a shown window, so the message line checks need this.
        section->show();
    }
    // Runs before the members are destroyed, so the section and the model still exist while
    // waiting calls end.
    ~SectionRig() { account->cancelWaiting(); }
    QLineEdit* field() const { return section->nameField(); }
    void type(const QString& text)
    {
        QTest::keyClicks(field(), text);
        FakeSettingsAccount::settle();
    }
    void replaceWith(const QString& text)
    {
        field()->selectAll();
        QTest::keyClick(field(), Qt::Key_Backspace);
        type(text);
    }
};
} // namespace

class TovanSettingsAccountSectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected "Jan 5, 2025" is US English; without a fixed default locale it could depend on
    // the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void showsTheAccount()
    {
        SectionRig rig;
        QCOMPARE(rig.section->headerName(), QStringLiteral("Ada"));
        QCOMPARE(rig.section->headerEmail(), QStringLiteral("ada@example.com"));
        QCOMPARE(rig.section->emailRowText(), QStringLiteral("ada@example.com"));
        QCOMPARE(rig.section->memberSinceText(), QStringLiteral("Jan 5, 2025"));
        QCOMPARE(rig.field()->text(), QStringLiteral("Ada"));
        QCOMPARE(rig.field()->placeholderText(), QStringLiteral("Your name"));
        // The field takes more than is stored: the cut to 80 characters comes with the save, see
        // longNameIsStoredCut.
        QCOMPARE(rig.field()->maxLength(), 32767); // no limit of its own
        QVERIFY(!rig.section->saveButton()->isEnabled());
        QVERIFY(!rig.section->messageLine()->isVisible());
    }

    void withoutEmailOrCreationTime()
    {
        // An absent email has two wordings, one for the header and one for the row. An absent
        // creation time gives an empty text.
        SectionRig rig({}, std::nullopt, std::nullopt);
        QCOMPARE(rig.section->headerName(), QString());
        QCOMPARE(rig.section->headerEmail(), QStringLiteral("No email available"));
        QCOMPARE(rig.section->emailRowText(), QStringLiteral("Unavailable"));
        QCOMPARE(rig.section->memberSinceText(), QString());
        QVERIFY(!rig.section->saveButton()->isEnabled());
    }

    // A QLabel guesses its format by default and would render these tags, so each label has to be
    // set to plain text.
    void markupIsShownAsText()
    {
        SectionRig rig({{QStringLiteral("full_name"), QStringLiteral("<b>Ada</b>")}}, QStringLiteral("<i>a@b.c</i>"));
        QCOMPARE(rig.section->findChild<QLabel*>()->textFormat(), Qt::PlainText);
        for (QLabel* label : rig.section->findChildren<QLabel*>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(rig.section->headerName(), QStringLiteral("<b>Ada</b>"));
    }

    // Success is told by the exact text alone: one full stop less or one space more counts as
    // failure. The wording of the success message and this check have to change together.
    void successTest_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("success");
        QTest::newRow("exact") << "Name updated." << true;
        QTest::newRow("no full stop") << "Name updated" << false;
        QTest::newRow("trailing space") << "Name updated. " << false;
        QTest::newRow("failure") << "Your name wasn’t saved. Try again." << false;
    }
    void successTest()
    {
        QFETCH(QString, message);
        QFETCH(bool, success);
        QCOMPARE(TovanSettingsAccountSection::isSuccessMessage(message), success);
    }

    void saveButtonFollowsTheCandidate_data()
    {
        // The candidate is compared without its outer spaces: "  Ada   " comes down to the saved
        // "Ada" and "   " to nothing, so neither can be saved.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("spaces round the saved name") << "  Ada   " << false;
        QTest::newRow("spaces only") << "   " << false;
        QTest::newRow("a new name") << "Ada King" << true;
    }
    void saveButtonFollowsTheCandidate()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        SectionRig rig;
        rig.replaceWith(typed);
        // Read before Return is pressed, since a successful save greys the button again.
        QCOMPARE(rig.section->saveButton()->isEnabled(), enabled);
        // Return runs the save whatever the button says; the model refuses what it cannot store.
        QTest::keyClick(rig.field(), Qt::Key_Return);
        FakeSettingsAccount::settle();
        QCOMPARE(rig.account->savedNames.size(), enabled ? 1 : 0);
    }

    // The greyed Save must not hand the focus on to Sign Out, where a second Space would sign out.
    void afterSaveTheFocusStaysWithTheName()
    {
        SectionRig rig;
        // hasFocus() is true only in the active window, so the window is activated and waited for
        // first.
        QApplication::setActiveWindow(rig.section.get());
        QVERIFY(QTest::qWaitForWindowActive(rig.section.get()));
        // A disabled button takes no focus, so a new name has to enable Save before setFocus.
        rig.replaceWith(QStringLiteral("Ada King"));
        rig.section->saveButton()->setFocus(Qt::TabFocusReason);
        QVERIFY(rig.section->saveButton()->hasFocus());
        QTest::keyClick(rig.section->saveButton(), Qt::Key_Space);
        FakeSettingsAccount::settle();
        QTRY_COMPARE(rig.account->savedNames.size(), 1);
        QTRY_VERIFY(!rig.section->saveButton()->isEnabled());
        QVERIFY(!rig.section->signOutButton()->hasFocus());
        QVERIFY(rig.field()->hasFocus());
        QVERIFY(rig.events.isEmpty());
    }

    void longNameIsStoredCut()
    {
        SectionRig rig;
        QString hundred;
        // The letters repeat every 26, so index 78 is "a" again and the last one kept, index 79,
        // is "b". A cut at the wrong place shows in the comparison.
        for (int i = 0; i < 100; ++i)
            hundred += QChar(u'a' + i % 26);
        rig.replaceWith(hundred);
        QCOMPARE(rig.field()->text(), hundred);
        QVERIFY(rig.section->saveButton()->isEnabled());
        QTest::mouseClick(rig.section->saveButton(), Qt::LeftButton);
        FakeSettingsAccount::settle();
        // Comparing the whole list also proves that one click saved once.
        QCOMPARE(rig.account->savedNames, QStringList{hundred.left(80)});
        QCOMPARE(rig.field()->text(), hundred.left(80));
        QCOMPARE(rig.section->headerName(), hundred.left(80));
        QVERIFY(rig.section->messageIsSuccess());
    }

    void messageLifetime()
    {
        SectionRig rig;
        rig.type(QStringLiteral(" King"));
        QTest::keyClick(rig.field(), Qt::Key_Return);
        FakeSettingsAccount::settle();
        QVERIFY(rig.section->messageLine()->isVisible());
        QCOMPARE(rig.section->messageText(), QStringLiteral("Name updated."));
        QVERIFY(rig.section->messageIsSuccess());
        rig.type(QStringLiteral("x"));
        QVERIFY(!rig.section->messageLine()->isVisible());
        // The field holds the saved "Ada King" again, yet the success message, once cleared by
        // typing, does not come back.
        QTest::keyClick(rig.field(), Qt::Key_Backspace);
        FakeSettingsAccount::settle();
        QVERIFY(!rig.section->messageLine()->isVisible());

        // A failure stays while a one-step change brings back the saved name.
        rig.account->failure = std::make_exception_ptr(std::runtime_error("refused"));
        // "Ada Kingy" is refused, so "Ada King" stays the saved name. Backspace then restores it
        // in the field, which is why Save is greyed while the failure still shows.
        rig.type(QStringLiteral("y"));
        QTest::keyClick(rig.field(), Qt::Key_Return);
        FakeSettingsAccount::settle();
        QVERIFY(rig.section->messageLine()->isVisible());
        QVERIFY(!rig.section->messageIsSuccess());
        QTest::keyClick(rig.field(), Qt::Key_Backspace);
        FakeSettingsAccount::settle();
        QVERIFY(rig.section->messageLine()->isVisible());
        QVERIFY(!rig.section->saveButton()->isEnabled());
    }

    void signOutRunsCloseThenSignOut()
    {
        SectionRig rig;
        QTest::mouseClick(rig.section->signOutButton(), Qt::LeftButton);
        QCOMPARE(rig.events, QStringList({"close", "signOut"}));
        QCOMPARE(rig.section->signOutButton()->text(), QStringLiteral("Sign Out"));
    }
};

// The class has Q_OBJECT and is declared in a .cpp, so moc's output is included right below.
TOVAN_TEST(TovanSettingsAccountSectionTest)
#include "tst_TovanSettingsAccountSection.moc"
