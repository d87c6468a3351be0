/*
 * Runs WorkspaceListModel through the real SupabaseWorkspaceRepository against two fake HTTP
 * servers, and checks both the model's state and the requests the servers recorded. Each test
 * builds its own TablesRig, calls start() before it touches the repository, and picks the answers
 * by setting the rig's fields. The route handlers read those fields when a request arrives, so a
 * change between two model calls shows in the next answer. Tests use awaitTask to run a model task
 * to its end, and begin where they must look at the model while the task is still under way.
 */
#include "CapabilitiesFixtures.h"
#include "RepoCallSupport.h"
#include "SupabaseTestSupport.h"
#include "TestRegistry.h"
#include "WorkspaceFakes.h"

#include "app/WorkspaceListModel.h"
#include "backend/TovanFailurePresentation.h"
#include "backend/repositories/SupabaseWorkspaceRepository.h"
#include "foundation/UuidText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace QTest {
// An explicit specialization has to be declared before anything would instantiate the general
// template, so this stands ahead of the first QCOMPARE on a State.
template <> char* toString(const tovan::WorkspaceListModel::State& state); // defined beside the model's own tests
}

using namespace tovan;
using namespace tovan::test;

// The workspace list model over the real repository: the backend's handshake on one fake server,
// the "workspaces" table on another, so every request the list makes is seen on the wire.
namespace workspacelistovertables {

// The parse result is dereferenced unchecked while statics are initialised, so these literals must
// stay valid UUIDs.
const QUuid kTablesUser = *uuid::parse(QStringLiteral("11111111-2222-4333-8444-555555555555"));
// Written in capitals while the fake insert answers in lower case; the tests compare parsed QUuid
// values, so letter case does not matter.
const QUuid kTablesNew = *uuid::parse(QStringLiteral("CCCCCCCC-0000-4000-8000-0000000000AB"));

// Builds one row with the five columns that the repository's select names. Only id, name and
// updated_at vary, so ordering tests depend on updated_at alone.
QByteArray tableRow(const QString& id, const QString& name, const QString& updated)
{
    const QJsonObject o{{QStringLiteral("id"), id},
                        {QStringLiteral("name"), name},
                        {QStringLiteral("gradient_index"), 0},
                        {QStringLiteral("created_at"), QStringLiteral("2025-01-01T00:00:00+00:00")},
                        {QStringLiteral("updated_at"), updated}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray tableRows(const QList<QByteArray>& each)
{
    QByteArray out = "[";
    // A size of 1 means only the opening bracket is there, so the first row gets no comma: rows a
    // and b give "[a,b]", and no rows give "[]".
    for (const QByteArray& r : each)
        out += (out.size() > 1 ? "," : "") + r;
    return out + "]";
}

// The first three are answers of the table server; handshake concerns the other server, so fail()
// handles it apart.
enum class TableFailure { serverError, dropped, badRow, handshake };

// One route per endpoint, answering from the rig's fields, so a test can change the answers later
// (the server takes the first route that matches).
struct TablesRig {
    CallRig railway;
    TestSupabase supabase;
    // Empty until start() succeeds. Declared after railway and supabase so that it is destroyed
    // before the objects whose clients it was given.
    std::optional<SupabaseWorkspaceRepository> repository;
    QByteArray listBody = "[]";
    int listDelayMs = 0;
    QString insertedUpdatedAt = QStringLiteral("2025-06-01T00:00:00+00:00");
    // An empty optional means the endpoint answers normally; the same holds for insertFailure.
    std::optional<TableFailure> listFailure;
    std::optional<TableFailure> insertFailure;
    bool handshakeFails = false;

    // Returns false, leaving the repository empty, when either server does not start. Tests
    // dereference the repository directly, so they must verify this result first. The handlers
    // capture this, so the rig must not be copied or moved afterwards.
    bool start()
    {
        if (!railway.start() || !supabase.start(sessionJson("table-token", "refresh", inAnHour())))
            return false;
        railway.server.route("GET", "/v1/capabilities", [this](const RecordedRequest&) {
            return handshakeFails ? FakeReply::json(503, R"({"error":"down"})") : FakeReply::json(200, capabilitiesJson());
        });
        supabase.server.route("GET", "/rest/v1/workspaces", [this](const RecordedRequest&) {
            // Failure is looked at before the delay, so a failing list answers without waiting for
            // listDelayMs.
            if (listFailure)
                return failed(*listFailure, R"([{"id":"not-a-uuid"}])");
            FakeReply reply = FakeReply::json(200, listBody);
            reply.delayMs = listDelayMs;
            return reply;
        });
        // The service stores what it is sent and reads the row back with its own times.
        supabase.server.route("POST", "/rest/v1/workspaces", [this](const RecordedRequest& r) {
            // The bad row here is a single object, while the list's is an array, matching the
            // shape each endpoint normally returns.
            if (insertFailure)
                return failed(*insertFailure, R"({"id":"x","name":3})");
            const QJsonObject sent = QJsonDocument::fromJson(r.body).object();
            // tableRow writes gradient_index 0 whatever was sent, so a test of the value sent has
            // to read the recorded body.
            return FakeReply::json(201, tableRow(sent.value(QStringLiteral("id")).toString().toLower(),
                                                 sent.value(QStringLiteral("name")).toString(), insertedUpdatedAt));
        });
        repository.emplace(supabase.client.get(), railway.client());
        return true;
    }
    static FakeReply failed(TableFailure failure, const QByteArray& badRow)
    {
        switch (failure) {
        case TableFailure::serverError: return FakeReply::json(500, R"({"message":"boom"})");
        case TableFailure::dropped: return FakeReply::dropped();
        case TableFailure::badRow: return FakeReply::json(201, badRow);
        // fail() never stores handshake in listFailure or insertFailure, so this case only
        // completes the switch.
        case TableFailure::handshake: break;
        }
        return FakeReply::json(200, "[]");
    }
    // Makes the table's answer to `method`, or the backend's handshake, fail.
    void fail(const QByteArray& method, std::optional<TableFailure> failure)
    {
        // An empty optional compares unequal to handshake, so fail("GET", std::nullopt) restores
        // the handshake along with the list. With handshake, the method's own failure is cleared
        // instead, so that the table would answer normally if it were asked. The other method's
        // failure is left as it was.
        handshakeFails = failure == TableFailure::handshake;
        (method == "GET" ? listFailure : insertFailure) = handshakeFails ? std::nullopt : failure;
    }
    // Filters by method and path, so any other request to the same server is not counted.
    QList<RecordedRequest> tableRequests(const QByteArray& method) const
    {
        QList<RecordedRequest> out;
        for (const auto& r : supabase.server.requests())
            if (r.method == method && r.path == "/rest/v1/workspaces")
                out.append(r);
        return out;
    }
    // Counts every request the backend server got, whatever its path.
    int capabilityRequests() const { return railway.server.requestCount(); }
    // Leaving out delayMs also resets a delay set earlier to 0.
    void listRows(const QList<QByteArray>& each, int delayMs = 0)
    {
        listBody = tableRows(each);
        listDelayMs = delayMs;
    }
};

// Gives an empty list both when the model has no list and when its list has no rows; tests that
// must tell these apart compare the state.
QStringList listedNames(const WorkspaceListModel& model)
{
    QStringList out;
    if (const auto* list = model.workspaces())
        for (const auto& w : *list)
            out << w.name;
    return out;
}

const QString kTablesOld = QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001");
const QString kTablesLater = QStringLiteral("bbbbbbbb-0000-4000-8000-000000000002");

} // namespace workspacelistovertables

// Qt Test runs a slot once for each row of the function with the same name plus _data. Every run
// makes a fresh rig and model, so nothing carries over between rows.
class WorkspaceListOverTablesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void loadsOnceInTheServiceOrder()
    {
        using namespace workspacelistovertables;
        TablesRig t;
        QVERIFY(t.start());
        // Deliberately not newest first: the model keeps the order the service gives.
        t.listRows({tableRow(kTablesOld, "Old", "2025-02-01T00:00:00+00:00"), tableRow(kTablesLater, "Later", "2025-03-01T00:00:00+00:00")}, 200);
        WorkspaceListModel model(*t.repository);
        auto first = begin(model.load());
        // The 200 ms delay on the list answer keeps the model in Loading long enough for this
        // check and the second load().
        QCOMPARE(model.state(), WorkspaceListModel::State(WorkspaceListModel::Loading{}));
        QVERIFY(*begin(model.load())); // a second call while loading returns at once
        QTRY_VERIFY(*first);
        QCOMPARE(listedNames(model), (QStringList{"Old", "Later"}));
        // Two calls to load() so far, yet one request: the second did not start its own.
        QCOMPARE(t.tableRequests("GET").size(), 1);
        QCOMPARE(t.tableRequests("GET").first().query,
                 QByteArray("select=id%2Cname%2Cgradient_index%2Ccreated_at%2Cupdated_at&order=updated_at.desc.nullslast"));
        QCOMPARE(t.capabilityRequests(), 1);
        // A loaded list is left alone.
        awaitTask(model.load());
        QCOMPARE(t.tableRequests("GET").size(), 1);
        QCOMPARE(t.capabilityRequests(), 1);
    }

    void aFailedLoadShowsThePresentationAndStays_data()
    {
        using namespace workspacelistovertables;
        // The enum travels as an int and is cast back after QFETCH.
        QTest::addColumn<int>("failure");
        QTest::newRow("table answers 500") << int(TableFailure::serverError);
        QTest::newRow("connection dropped") << int(TableFailure::dropped);
        QTest::newRow("a row that does not decode") << int(TableFailure::badRow);
        QTest::newRow("backend does not answer the handshake") << int(TableFailure::handshake);
    }
    void aFailedLoadShowsThePresentationAndStays()
    {
        using namespace workspacelistovertables;
        QFETCH(int, failure);
        TablesRig t;
        QVERIFY(t.start());
        t.fail("GET", TableFailure(failure));
        // The text expected is the presentation of what the repository itself throws for these answers.
        const auto direct = runTask(t.repository->fetchWorkspaces());
        // Without an error here there would be nothing to build the expected text from.
        QVERIFY2(direct.done && direct.error, qPrintable(direct.describe()));
        const TovanFailurePresentation expected(direct.error, QStringLiteral("your workspaces"));

        WorkspaceListModel model(*t.repository);
        awaitTask(model.load());
        QCOMPARE(model.state(), WorkspaceListModel::State(WorkspaceListModel::Failed{expected.title + ". " + expected.message}));
        // A failure stays until the caller sets idle ("Try Again").
        const int requestsAfterFailure = t.supabase.server.requestCount() + t.capabilityRequests();
        awaitTask(model.load());
        QCOMPARE(t.supabase.server.requestCount() + t.capabilityRequests(), requestsAfterFailure);
        t.listRows({tableRow(kTablesOld, "Back", "2025-02-01T00:00:00+00:00")});
        // Clears a handshake failure as well as a table failure, so the recovery works for all
        // four rows.
        t.fail("GET", std::nullopt);
        // The model loads again only because it is put back to Idle; load() on a failed state was
        // just shown to send nothing.
        model.setState(WorkspaceListModel::Idle{});
        awaitTask(model.load());
        QCOMPARE(listedNames(model), QStringList{"Back"});
    }

    void aResetDropsTheLoadOnTheWire()
    {
        using namespace workspacelistovertables;
        TablesRig t;
        QVERIFY(t.start());
        t.listRows({tableRow(kTablesOld, "Old", "2025-02-01T00:00:00+00:00")}, 300);
        WorkspaceListModel model(*t.repository);
        auto done = begin(model.load());
        // Makes sure the request has reached the server, so the reset hits a load that is waiting
        // for its delayed answer and not one still to be sent.
        QVERIFY(t.supabase.server.waitForRequests(1));
        // Created after the change to Loading, so it counts from the reset on. The single signal
        // expected below is the reset's own; a late result applied to the model would add another.
        QSignalSpy states(&model, &WorkspaceListModel::stateChanged);
        model.reset();
        QCOMPARE(model.state(), WorkspaceListModel::State(WorkspaceListModel::Idle{}));
        QTRY_VERIFY(*done);
        QCOMPARE(model.state(), WorkspaceListModel::State(WorkspaceListModel::Idle{}));
        QCOMPARE(states.size(), 1);
    }

    void createSendsTheTrimmedRow_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // Three emoji held together by two zero-width joiners: one character to a reader, but 3 ×
        // 2 + 2 = 8 UTF-16 units.
        const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
        // Only the ends are trimmed; the double space inside the name must survive.
        QTest::newRow("spaces and newlines around") << "  \n Cell  biology \t\n" << "Cell  biology";
        QTest::newRow("100 characters") << QString(100, QLatin1Char('x')) << QString(80, QLatin1Char('x'));
        // The stored name is 79 + 8 = 87 QChars long, so the limit of 80 has to count whole
        // visible characters. Cutting by QChar would split the emoji.
        QTest::newRow("emoji as the 80th character") << QString(79, QLatin1Char('y')) + family + "tail"
                                                     << QString(79, QLatin1Char('y')) + family;
    }
    void createSendsTheTrimmedRow()
    {
        using namespace workspacelistovertables;
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        TablesRig t;
        QVERIFY(t.start());
        WorkspaceListModel model(*t.repository);
        const auto created = awaitTask(model.createWorkspace(kTablesUser, typed, kTablesNew));
        QVERIFY(created);
        QCOMPARE(created->id, kTablesNew);
        QCOMPARE(created->name, stored);
        QCOMPARE(created->gradientIndex, qint64(0));
        // This time comes from the rig's insertedUpdatedAt, which shows that the result is built
        // from the row read back.
        QCOMPARE(created->updatedAt, QDateTime(QDate(2025, 6, 1), QTime(0, 0), Qt::UTC));
        QCOMPARE(model.mutationError(), std::nullopt);
        QCOMPARE(t.capabilityRequests(), 1);
        const auto posts = t.tableRequests("POST");
        QCOMPARE(posts.size(), 1);
        const QJsonObject sent = QJsonDocument::fromJson(posts.first().body).object();
        // QJsonObject returns its keys sorted, so the expected names are in alphabetical order.
        QCOMPARE(sent.keys(), (QStringList{"gradient_index", "id", "name", "user_id"}));
        QCOMPARE(sent.value("name").toString(), stored);
        // The default of -1 makes a missing or non-numeric value fail, where a plain toInt() would
        // give 0 and pass.
        QCOMPARE(sent.value("gradient_index").toInt(-1), 0);
        QCOMPARE(uuid::parse(sent.value("id").toString()), std::optional(kTablesNew));
        QCOMPARE(uuid::parse(sent.value("user_id").toString()), std::optional(kTablesUser));
        QCOMPARE(posts.first().query, QByteArray("select=id%2Cname%2Cgradient_index%2Ccreated_at%2Cupdated_at"));
        // This media type asks PostgREST for one object in place of an array, which is the shape
        // the fake insert answers with.
        QCOMPARE(posts.first().header("Accept"), QByteArray("application/vnd.pgrst.object+json"));
    }

    void aBlankNameSendsNothing()
    {
        using namespace workspacelistovertables;
        TablesRig t;
        QVERIFY(t.start());
        WorkspaceListModel model(*t.repository);
        QCOMPARE(awaitTask(model.createWorkspace(kTablesUser, QStringLiteral(" \n\t "), kTablesNew)), std::nullopt);
        // A blank name gives no workspace but no error text either, unlike a creation that fails.
        QCOMPARE(model.mutationError(), std::nullopt);
        // Not even the handshake is sent, so the name is checked before the backend is contacted.
        QCOMPARE(t.capabilityRequests(), 0);
        QCOMPARE(t.supabase.server.requestCount(), 0);
    }

    void createMergesByUpdateTime_data()
    {
        using namespace workspacelistovertables;
        QTest::addColumn<QString>("createdID");
        QTest::addColumn<QString>("createdUpdatedAt");
        QTest::addColumn<QStringList>("expected");
        // The list holds Later (March) and Old (February).
        QTest::newRow("newest comes first") << uuid::lower(kTablesNew) << "2025-06-01T00:00:00+00:00"
                                            << QStringList{"New", "Later", "Old"};
        // 15 February lies between Old's 1 February and Later's 1 March, so the new row lands in
        // the middle.
        QTest::newRow("a later workspace stays ahead") << uuid::lower(kTablesNew) << "2025-02-15T00:00:00+00:00"
                                                       << QStringList{"Later", "New", "Old"};
        QTest::newRow("equal time: the created one goes ahead") << uuid::lower(kTablesNew) << "2025-03-01T00:00:00+00:00"
                                                                << QStringList{"New", "Later", "Old"};
        // Reuses Old's id with a June time: the old entry goes and the new one takes first place,
        // leaving two names and not three.
        QTest::newRow("an id already listed is held once") << kTablesOld << "2025-06-01T00:00:00+00:00"
                                                           << QStringList{"New", "Later"};
    }
    void createMergesByUpdateTime()
    {
        using namespace workspacelistovertables;
        QFETCH(QString, createdID);
        QFETCH(QString, createdUpdatedAt);
        QFETCH(QStringList, expected);
        TablesRig t;
        QVERIFY(t.start());
        t.listRows({tableRow(kTablesLater, "Later", "2025-03-01T00:00:00+00:00"), tableRow(kTablesOld, "Old", "2025-02-01T00:00:00+00:00")});
        t.insertedUpdatedAt = createdUpdatedAt;
        WorkspaceListModel model(*t.repository);
        // The list has to be loaded first, since a creation is merged only into a loaded list.
        awaitTask(model.load());
        QCOMPARE(listedNames(model), (QStringList{"Later", "Old"}));
        QVERIFY(awaitTask(model.createWorkspace(kTablesUser, QStringLiteral("New"), *uuid::parse(createdID))));
        QCOMPARE(listedNames(model), expected);
    }

    void createOutsideALoadedListLeavesTheState_data()
    {
        QTest::addColumn<bool>("failedFirst");
        QTest::newRow("idle") << false;
        QTest::newRow("failed") << true;
    }
    void createOutsideALoadedListLeavesTheState()
    {
        using namespace workspacelistovertables;
        QFETCH(bool, failedFirst);
        TablesRig t;
        QVERIFY(t.start());
        // Affects the list only, so the insert still succeeds. In the idle row the list is never
        // requested.
        t.fail("GET", TableFailure::serverError);
        WorkspaceListModel model(*t.repository);
        if (failedFirst)
            awaitTask(model.load());
        const WorkspaceListModel::State before = model.state();
        // Created after the optional load, so it sees only what the creation emits. Expecting zero
        // signals also rules out setting the same state again.
        QSignalSpy states(&model, &WorkspaceListModel::stateChanged);
        const auto created = awaitTask(model.createWorkspace(kTablesUser, QStringLiteral("Chemistry"), kTablesNew));
        QVERIFY(created);
        QCOMPARE(created->name, QStringLiteral("Chemistry"));
        QCOMPARE(t.tableRequests("POST").size(), 1);
        QCOMPARE(model.state(), before);
        QCOMPARE(states.size(), 0);
    }

    void everyCreationFailureShowsOneText_data()
    {
        using namespace workspacelistovertables;
        QTest::addColumn<int>("failure");
        QTest::newRow("handshake answers 503") << int(TableFailure::handshake);
        QTest::newRow("insert answers 500") << int(TableFailure::serverError);
        QTest::newRow("insert connection dropped") << int(TableFailure::dropped);
        QTest::newRow("row read back does not decode") << int(TableFailure::badRow);
    }
    void everyCreationFailureShowsOneText()
    {
        using namespace workspacelistovertables;
        QFETCH(int, failure);
        const bool handshakeFails = TableFailure(failure) == TableFailure::handshake;
        TablesRig t;
        QVERIFY(t.start());
        t.listRows({tableRow(kTablesOld, "Old", "2025-02-01T00:00:00+00:00")});
        WorkspaceListModel model(*t.repository);
        awaitTask(model.load());
        const WorkspaceListModel::State loaded = model.state();
        // Set after the load, whose handshake succeeded. The handshake row expects no insert, so
        // creation has to ask the backend again and not lean on that earlier answer.
        t.fail("POST", TableFailure(failure));
        QCOMPARE(awaitTask(model.createWorkspace(kTablesUser, QStringLiteral("Physics"), kTablesNew)), std::nullopt);
        QCOMPARE(model.mutationError(),
                 std::optional(QStringLiteral("The workspace couldn’t be created. Check your connection and try again.")));
        QCOMPARE(model.state(), loaded);
        // (The network stack may send an insert again over a fresh connection after a drop.)
        QCOMPARE(t.tableRequests("POST").isEmpty(), handshakeFails);

        // The next attempt clears the error as it starts, before any answer comes.
        auto next = begin(model.createWorkspace(kTablesUser, QStringLiteral("Physics"), kTablesNew));
        // Checked straight after begin, before the test goes back to waiting on events, so the old
        // text must be cleared at the start of the attempt.
        QCOMPARE(model.mutationError(), std::nullopt);
        QTRY_VERIFY(*next);
        QCOMPARE(model.mutationError().has_value(), true); // the service still fails: the text is back
    }

    void retainTrimsALoadedList()
    {
        using namespace workspacelistovertables;
        TablesRig t;
        QVERIFY(t.start());
        t.listRows({tableRow(kTablesLater, "Later", "2025-03-01T00:00:00+00:00"), tableRow(kTablesOld, "Old", "2025-02-01T00:00:00+00:00")});
        WorkspaceListModel model(*t.repository);
        // With nothing loaded, even an empty set of ids must leave the state at Idle and not turn
        // it into an empty loaded list.
        model.retainWorkspaces({});
        QCOMPARE(model.state(), WorkspaceListModel::State(WorkspaceListModel::Idle{}));
        awaitTask(model.load());
        // Keeping both ids changes nothing, and the list stays in its own order although Old is
        // named first here.
        model.retainWorkspaces({*uuid::parse(kTablesOld), *uuid::parse(kTablesLater)});
        QCOMPARE(listedNames(model), (QStringList{"Later", "Old"}));
        model.retainWorkspaces({*uuid::parse(kTablesOld)});
        QCOMPARE(listedNames(model), QStringList{"Old"});
        model.retainWorkspaces({});
        // Trimming away the last workspace leaves a loaded, empty list and not Idle, so "no
        // workspaces" stays distinct from "not loaded yet".
        QCOMPARE(model.state(), WorkspaceListModel::State(WorkspaceListModel::Loaded{}));
        // The one request is the load's; trimming works on the list already held.
        QCOMPARE(t.tableRequests("GET").size(), 1);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated .moc file has to be included
// below it; without that its meta-object code would be missing at link time.
TOVAN_TEST(WorkspaceListOverTablesTest)
#include "tst_WorkspaceListOverTables.moc"
