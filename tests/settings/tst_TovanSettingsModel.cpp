/*
 * Checks the settings model against a fake account whose answers the tests hand out one at a time.
 * A rig gives the account a user and builds the model from both. A test then starts a save or load
 * coroutine, looks at the model while the request waits at a gate, releases that gate by its index
 * and looks again. Gates are numbered in the order the requests were made, so a later request can
 * be answered before an earlier one. Where the waiting state is of no interest, autoRelease is set
 * first and the coroutine is awaited to its end.
 */
#include "FakeSettingsAccount.h"
#include "TestAwait.h"
#include "TestRegistry.h"
#include "UsageFixtures.h"

#include "backend/RailwayClientError.h"
#include "settings/model/TovanSettingsModel.h"
#include "settings/model/TovanSettingsSection.h"

#include <QSignalSpy>
#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace {
using Model = TovanSettingsModel;

// Decodes the shared fixture and overwrites just its cost. Envelopes with different costs compare
// unequal, so a test can tell which answer reached the model. Two calls with the same cost compare
// equal, so an expected value can be built afresh.
AccountUsageEnvelope modelSampleUsage(qint64 cost = 12500)
{
    AccountUsageEnvelope usage = AccountUsageEnvelope::decode(JsonValueRef::parse(usageJson()));
    usage.totals.estimatedCostMicrousd = cost;
    return usage;
}

struct Rig {
    // Members are destroyed in reverse order, so the model goes before the rig lets go of the
    // account it works with.
    std::shared_ptr<FakeSettingsAccount> account = std::make_shared<FakeSettingsAccount>();
    std::unique_ptr<Model> model;
    explicit Rig(QJsonObject metadata = {{QStringLiteral("full_name"), QStringLiteral("Ada Lovelace")}},
                 std::optional<QString> email = QStringLiteral("ada@example.com"))
    {
        // The user has to be set before the model is built, because the next line dereferences it.
        account->user = FakeSettingsAccount::makeUser(std::move(metadata), std::move(email));
        model = std::make_unique<Model>(*account->user, account);
    }
    // This body runs before the members are destroyed, so waiting requests are ended while the
    // account still exists. Tests such as cancelledLoadLeavesIdle leave a request unanswered and
    // count on this.
    ~Rig() { account->cancelWaiting(); }
    // Starts a coroutine of the model and lets it run up to its first wait.
    void start(QCoro::Task<void> task)
    {
        // Both callbacks do nothing, so the outcome of the coroutine has to be read from the
        // model's own state.
        async::start(model.get(), std::move(task), [] {}, [](std::exception_ptr) {});
        // Lets pending work run, so that the request stands at its gate when start() returns and
        // the caller can release it straight away.
        FakeSettingsAccount::settle();
    }
};

// Repeats the alphabet, so letters(100) begins with letters(80). Text cut after 80 characters
// therefore equals letters(80), and a cut that starts or ends elsewhere does not.
QString letters(int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'a' + i % 26);
    return s;
}
} // namespace

// Tests that need a model build their own Rig, so no name, message or request carries over. Qt
// Test runs a slot ending in _data first and then calls its namesake once for each row.
class TovanSettingsModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sections()
    {
        QStringList titles;
        for (TovanSettingsSection s : settingsSection::allCases())
            titles << settingsSection::rawValue(s);
        // The list comparison pins the order of the sections as well as their raw values.
        QCOMPARE(titles, QStringList({"Account", "AI Usage", "Data & Privacy", "About"}));
        QCOMPARE(settingsSection::fromRawValue(QStringLiteral("Data & Privacy")), TovanSettingsSection::data);
        // The lookup is exact: a raw value in another case gives no section.
        QCOMPARE(settingsSection::fromRawValue(QStringLiteral("ai usage")), std::nullopt);
        QCOMPARE(settingsSection::headerTitle(TovanSettingsSection::about), QStringLiteral("About Tovan"));
        QCOMPARE(settingsSection::headerTitle(TovanSettingsSection::usage), QStringLiteral("AI Usage"));
    }

    void initialName_data()
    {
        // The rows walk through the fallbacks: full_name, then name, then a capitalised word from
        // the start of the e-mail address, then an empty name. A metadata value counts if it is a
        // string with something left after trimming.
        QTest::addColumn<QJsonObject>("metadata");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("expected");
        const QString none; // no e-mail address
        QTest::newRow("two words with spaces round them")
            << QJsonObject{{"full_name", "  Ada Lovelace \n"}} << "ada@example.com" << "Ada Lovelace";
        // The address is present here too, which shows that name comes before the e-mail.
        QTest::newRow("blank full_name, then name")
            << QJsonObject{{"full_name", "   "}, {"name", "Grace Hopper"}} << "ada@example.com" << "Grace Hopper";
        // A number is passed over, not turned into the text 42.
        QTest::newRow("full_name as a number") << QJsonObject{{"full_name", 42}, {"name", "Grace"}} << none << "Grace";
        QTest::newRow("full_name as an object")
            << QJsonObject{{"full_name", QJsonObject{{"first", "Ada"}}}} << "katherine.johnson@example.com" << "Katherine";
        QTest::newRow("full_name null, name absent") << QJsonObject{{"full_name", QJsonValue::Null}} << "dorothy_v@x.org"
                                                     << "Dorothy";
        QTest::newRow("nothing usable") << QJsonObject{{"name", " "}} << none << "";
        // The part before the @ holds digits alone, so it gives no word and the name stays empty.
        QTest::newRow("an e-mail without letters") << QJsonObject{} << "1234@example.com" << "";
        QTest::newRow("cut to 80 characters") << QJsonObject{{"full_name", letters(100)}} << none << letters(80);
        // The input is 79 letters plus two accented ones, each written as an e and a combining
        // accent: 81 visible characters in 83 code units. The cut keeps 80 visible characters,
        // which is 81 units. Cutting at 80 units would strip the accent from the last letter.
        QTest::newRow("accents count as one character")
            << QJsonObject{{"full_name", QString(79, u'x') + QStringLiteral("e\u0301e\u0301")}} << none
            << QString(79, u'x') + QStringLiteral("e\u0301");
    }
    void initialName()
    {
        QFETCH(QJsonObject, metadata);
        QFETCH(QString, email);
        QFETCH(QString, expected);
        // An empty column stands for an account without an address, so it is passed on as nullopt
        // and not as an empty string.
        Rig rig(metadata, email.isEmpty() ? std::nullopt : std::optional<QString>(email));
        QCOMPARE(rig.model->savedName(), expected);
        // The field and the saved name start out equal, which is why there is nothing to save at
        // first, even when both are empty.
        QCOMPARE(rig.model->name(), expected);
        QCOMPARE(rig.model->usageState(), Model::UsageState(Model::Idle{}));
        QVERIFY(!rig.model->isSavingName());
        QCOMPARE(rig.model->nameMessage(), std::nullopt);
        QVERIFY(!rig.model->canSaveName());
    }

    void canSaveName_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<bool>("canSave");
        QTest::newRow("unchanged") << "Ada Lovelace" << false;
        QTest::newRow("only spaces added") << "  Ada Lovelace\n" << false;
        // This text differs from the saved name but is empty once trimmed, so a difference alone
        // is not enough to allow a save.
        QTest::newRow("spaces only") << "   \t" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("another name") << "Ada King" << true;
        QTest::newRow("another case") << "ada lovelace" << true;
        // The final x protects the 100 spaces from trimming. The cut to 80 then keeps the 12
        // characters of the name and 68 spaces. That result is not trimmed again, so it differs
        // from the saved name.
        QTest::newRow("spaces left at the end of the cut still count") << "Ada Lovelace" + QString(100, u' ') + "x" << true;
    }
    void canSaveName()
    {
        QFETCH(QString, edit);
        QFETCH(bool, canSave);
        Rig rig;
        rig.model->setName(edit);
        QCOMPARE(rig.model->canSaveName(), canSave);
        // Must be set before the await, since no gate is released by hand in this test.
        rig.account->autoRelease = true;
        awaitTask(rig.model->saveName());
        // A name that cannot be saved is not sent, and nothing is said.
        QCOMPARE(rig.account->savedNames.size(), canSave ? 1 : 0);
        QCOMPARE(rig.model->nameMessage().has_value(), canSave);
    }

    void saveStoresTheCandidate()
    {
        Rig rig;
        // Trimming comes before the cut: the spaces go first, then 100 letters become 80. Cutting
        // first would spend two of the 80 places on the leading spaces and send 78 letters.
        const QString typed = "  " + letters(100) + " ";
        rig.model->setName(typed);
        // Connected before the save starts, so that it counts both changes of the flag, on and
        // off.
        QSignalSpy saving(rig.model.get(), &Model::isSavingNameChanged);
        rig.start(rig.model->saveName());
        QVERIFY(rig.model->isSavingName());
        // The text still differs from the saved name here, so it is the running save that blocks
        // another.
        QVERIFY(!rig.model->canSaveName());
        QCOMPARE(rig.account->savedNames, QStringList{letters(80)});
        QVERIFY(FakeSettingsAccount::release(rig.account->saveGates, 0));
        QCOMPARE(rig.model->savedName(), letters(80));
        // The field is rewritten from the typed text to the candidate. It then matches the saved
        // name, so canSaveName() is false at the end as well.
        QCOMPARE(rig.model->name(), letters(80));
        QCOMPARE(rig.model->nameMessage(), std::optional<QString>(QStringLiteral("Name updated.")));
        QVERIFY(!rig.model->isSavingName());
        QCOMPARE(saving.count(), 2);
        QVERIFY(!rig.model->canSaveName());
    }

    void saveRefusedWhileOneRuns()
    {
        Rig rig;
        rig.model->setName(QStringLiteral("Ada King"));
        rig.start(rig.model->saveName());
        // Differs from both the stored name and the one being sent, so the refusal below can come
        // only from the save still running.
        rig.model->setName(QStringLiteral("Ada Byron"));
        QVERIFY(!rig.model->canSaveName());
        rig.start(rig.model->saveName());
        QCOMPARE(rig.account->savedNames, QStringList{"Ada King"});
        QVERIFY(FakeSettingsAccount::release(rig.account->saveGates, 0));
        // The first save's candidate is written back into the field.
        QCOMPARE(rig.model->savedName(), QStringLiteral("Ada King"));
        QCOMPARE(rig.model->name(), QStringLiteral("Ada King"));
    }

    // Wrapping the errors in std::exception_ptr lets one column hold unrelated exception types.
    // The two lost-connection errors share the advice to reconnect and a timeout has its own
    // wording. The other rows, cancellation included, get the general message.
    void saveFailureWording_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("message");
        QTest::newRow("offline") << std::make_exception_ptr(TransportError(TransportError::Kind::notConnectedToInternet))
                                 << "Your name wasn’t saved. Reconnect and try again.";
        QTest::newRow("connection lost") << std::make_exception_ptr(TransportError(TransportError::Kind::networkConnectionLost))
                                         << "Your name wasn’t saved. Reconnect and try again.";
        QTest::newRow("timed out") << std::make_exception_ptr(TransportError(TransportError::Kind::timedOut))
                                   << "Saving your name took too long. Try again.";
        QTest::newRow("refused") << std::make_exception_ptr(RailwayClientError::forbidden())
                                 << "Your name wasn’t saved. Try again.";
        QTest::newRow("cancelled") << std::make_exception_ptr(TaskCancelledError()) << "Your name wasn’t saved. Try again.";
        QTest::newRow("anything else") << std::make_exception_ptr(std::runtime_error("boom"))
                                       << "Your name wasn’t saved. Try again.";
    }
    void saveFailureWording()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, message);
        Rig rig;
        rig.model->setName(QStringLiteral("Ada King"));
        rig.start(rig.model->saveName());
        // Ends the waiting save with the row's exception in place of an answer.
        QVERIFY(FakeSettingsAccount::release(rig.account->saveGates, 0, error));
        QCOMPARE(rig.model->nameMessage(), std::optional<QString>(message));
        // Nothing of the edit is lost, and it can be sent again.
        QCOMPARE(rig.model->name(), QStringLiteral("Ada King"));
        // The saved name moves on success alone. The edit therefore still differs from it, and a
        // new save is possible as soon as the saving flag drops.
        QCOMPARE(rig.model->savedName(), QStringLiteral("Ada Lovelace"));
        QVERIFY(!rig.model->isSavingName());
        QVERIFY(rig.model->canSaveName());
    }

    void editClearsAMessageThatNoLongerFits()
    {
        // Whether a message survives an edit depends on the edited text, trimmed, against the
        // saved name: a match keeps the message, anything else clears it. A cleared message does
        // not come back when the text matches again.
        Rig rig;
        rig.account->autoRelease = true;
        rig.model->editName(QStringLiteral("Ada King"));
        awaitTask(rig.model->saveName());
        QCOMPARE(rig.model->nameMessage(), std::optional<QString>(QStringLiteral("Name updated.")));
        // Spaces round the saved name leave the message.
        rig.model->editName(QStringLiteral("Ada King "));
        QVERIFY(rig.model->nameMessage());
        rig.model->editName(QStringLiteral("Ada Kingx"));
        QCOMPARE(rig.model->nameMessage(), std::nullopt);
        rig.model->editName(QStringLiteral("Ada King"));
        QCOMPARE(rig.model->nameMessage(), std::nullopt);

        // After a failure, one step back to the saved name keeps the failure in place.
        rig.account->failure = std::make_exception_ptr(std::runtime_error("boom"));
        // Differs from the saved "Ada King", so the save is really sent and meets the failure set
        // above. The saved name stays "Ada King", the text the next edit returns to.
        rig.model->editName(QStringLiteral("Ada K."));
        awaitTask(rig.model->saveName());
        QVERIFY(rig.model->nameMessage());
        rig.model->editName(QStringLiteral("Ada King"));
        QCOMPARE(rig.model->nameMessage(), std::optional<QString>(QStringLiteral("Your name wasn’t saved. Try again.")));
        QVERIFY(!rig.model->canSaveName());
    }

    void usageLoads()
    {
        Rig rig;
        // Counts the changes of state. The first load makes two, to loading and to loaded, and the
        // unforced call after it must add none.
        QSignalSpy states(rig.model.get(), &Model::usageStateChanged);
        rig.start(rig.model->loadUsage(false));
        QCOMPARE(rig.model->usageState(), Model::UsageState(Model::Loading{}));
        QVERIFY(FakeSettingsAccount::release(rig.account->usageGates, 0, nullptr, modelSampleUsage()));
        QCOMPARE(rig.model->usageState(), Model::UsageState(Model::Loaded{modelSampleUsage()}));
        // Unforced: no request while figures are shown.
        rig.start(rig.model->loadUsage(false));
        QCOMPARE(rig.account->usageRequests, 1);
        QCOMPARE(states.count(), 2);
        // Forced: loading, then the new figures.
        rig.start(rig.model->loadUsage(true));
        QCOMPARE(rig.model->usageState(), Model::UsageState(Model::Loading{}));
        // Gate 1 belongs to the forced load, as the refused unforced call opened no gate. The cost
        // of 99 sets these figures apart from the first ones.
        QVERIFY(FakeSettingsAccount::release(rig.account->usageGates, 1, nullptr, modelSampleUsage(99)));
        QCOMPARE(rig.model->usageState(), Model::UsageState(Model::Loaded{modelSampleUsage(99)}));
        QCOMPARE(rig.account->usageRequests, 2);
    }

    void usageFailureDropsTheFigures()
    {
        Rig rig;
        rig.account->autoRelease = true;
        rig.account->usage = modelSampleUsage();
        awaitTask(rig.model->loadUsage(false));
        rig.account->failure = std::make_exception_ptr(RailwayClientError::unsupportedAPIContract());
        awaitTask(rig.model->loadUsage(true));
        // Points into the model's own state, so the message is read before the next load replaces
        // that state.
        const auto* failed = std::get_if<Model::Failed>(&rig.model->usageState());
        QVERIFY(failed);
        QVERIFY(!failed->message.isEmpty());
        // A failure is not "loaded": the next unforced load asks again.
        rig.account->failure = nullptr;
        awaitTask(rig.model->loadUsage(false));
        // The three requests are the first load, the forced one that failed and the unforced one
        // after it. Had the old figures been kept as loaded, the last would not have been sent.
        QCOMPARE(rig.account->usageRequests, 3);
        QCOMPARE(rig.model->usageState(), Model::UsageState(Model::Loaded{modelSampleUsage()}));
    }

    void cancelledLoadLeavesIdle()
    {
        Rig rig;
        std::stop_source stop;
        rig.start(rig.model->loadUsage(false, stop.get_token()));
        stop.request_stop();
        // The waiting coroutine has to notice the stop before the state is read.
        FakeSettingsAccount::settle();
        // Cancelling leaves the model idle, not failed, and the next unforced load sends a second
        // request.
        QCOMPARE(rig.model->usageState(), Model::UsageState(Model::Idle{}));
        rig.start(rig.model->loadUsage(false));
        QCOMPARE(rig.account->usageRequests, 2);
    }

    // Only the newest load writes: an older one finishing or being cancelled later changes nothing.
    void olderLoadsNeverWrite_data()
    {
        // The two flags combine how the older load ends with whether the newer one has answered by
        // then.
        QTest::addColumn<bool>("olderCancelled");
        QTest::addColumn<bool>("newerFirst");
        QTest::newRow("older answers after the newer") << false << true;
        QTest::newRow("older answers while the newer runs") << false << false;
        QTest::newRow("older cancelled after the newer answered") << true << true;
        QTest::newRow("older cancelled while the newer runs") << true << false;
    }
    void olderLoadsNeverWrite()
    {
        QFETCH(bool, olderCancelled);
        QFETCH(bool, newerFirst);
        Rig rig;
        std::stop_source older;
        rig.start(rig.model->loadUsage(false, older.get_token()));
        // Forced, so a second request goes out while the first still waits. Gate 0 is now the
        // older load and gate 1 the newer.
        rig.start(rig.model->loadUsage(true));
        QCOMPARE(rig.account->usageRequests, 2);
        auto endOlder = [&] {
            if (olderCancelled) {
                older.request_stop();
                FakeSettingsAccount::settle();
            } else {
                // The older answer costs 1 and the newer 2, so a write by the older load would
                // show up in the comparisons below.
                QVERIFY(FakeSettingsAccount::release(rig.account->usageGates, 0, nullptr, modelSampleUsage(1)));
            }
        };
        if (newerFirst) {
            QVERIFY(FakeSettingsAccount::release(rig.account->usageGates, 1, nullptr, modelSampleUsage(2)));
            endOlder();
            QCOMPARE(rig.model->usageState(), Model::UsageState(Model::Loaded{modelSampleUsage(2)}));
        } else {
            endOlder();
            // The end of the older load, by answer or by cancelling, must not move the state away
            // from loading while the newer one waits.
            QCOMPARE(rig.model->usageState(), Model::UsageState(Model::Loading{}));
            QVERIFY(FakeSettingsAccount::release(rig.account->usageGates, 1, nullptr, modelSampleUsage(2)));
            QCOMPARE(rig.model->usageState(), Model::UsageState(Model::Loaded{modelSampleUsage(2)}));
        }
    }

    void modelGoneMidLoadIsSafe()
    {
        Rig rig;
        rig.start(rig.model->loadUsage(false));
        rig.start(rig.model->saveName());
        // The rig holds its own pointer to the account, so the account outlives the model and the
        // waiting load can still be answered.
        rig.model.reset();
        QVERIFY(FakeSettingsAccount::release(rig.account->usageGates, 0, nullptr, modelSampleUsage()));
    }
};

// The moc include below has to follow the class, because a Q_OBJECT class defined in a source file
// needs its generated code in the same file.
TOVAN_TEST(TovanSettingsModelTest)
#include "tst_TovanSettingsModel.moc"
