/*
 * Checks how the home dashboard model turns load results into what the user sees and what stays in
 * the cache. A fake repository holds each load until the test answers or fails it, so a test can
 * inspect the state before, during and after a load. Expected states are compared right after the
 * fake is told how a load ends, without waiting. One table of errors serves twice: first against
 * the plain mapping functions, then through a running model with a saved dashboard. The other
 * tests cover refreshing, slow answers, overlapping loads and a model destroyed in the middle of a
 * load.
 */
#include "ErrorPrinting.h"
#include "FakeHomeRepository.h"
#include "ManualClock.h"
#include "TestRegistry.h"

#include "backend/RailwayClientError.h"
#include "foundation/Async.h"
#include "foundation/UserDefaults.h"
#include "home/model/HomeDashboardModel.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace homedashboardmodeltest {

using State = HomeDashboardModel::State;
using K = TransportError::Kind;

// Rig builds its model with this id and the tests use the same one to read, save and clear the
// cache, so both sides look at the same saved entry.
const QUuid account("{eeeeeeee-0000-4000-8000-000000000001}");
const QString kSuffix = QStringLiteral(" Showing saved content from ");

// The fixed default time makes two dashboards with the same name equal, so an expected value can
// be built again instead of being kept. Tests that care about the date in a notice pass their own.
HomeDashboard dashboard(const QString& name, const QDateTime& fetchedAt = QDateTime(QDate(2026, 12, 14), QTime(23, 53), QTimeZone::utc()))
{
    HomeDashboard d;
    d.userName = name;
    d.greeting = QStringLiteral("Good evening");
    d.fetchedAt = fetchedAt;
    return d;
}

// The model on a fake repository and a temporary defaults file.
struct Rig {
    // Members are built in this order and each needs the ones above it: the defaults file lives in
    // the directory, the cache works on the defaults, and the model takes the repository and the
    // cache. A table row runs its test function anew, so it gets a new directory and an empty
    // cache.
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.ini"))};
    HomeDashboardCache cache{defaults};
    // Shared with the model, so a test can still answer a pending call after it has destroyed the
    // model.
    std::shared_ptr<FakeHomeRepository> repository = std::make_shared<FakeHomeRepository>();
    std::unique_ptr<HomeDashboardModel> model = std::make_unique<HomeDashboardModel>(repository, cache, account);
    ~Rig()
    {
        // The model goes first, while the cache and repository still exist, so that draining the
        // repository finds no model left to react. Resetting is harmless when a test has already
        // done it.
        model.reset();
        repository->drain();
    }
    // Reads through the model pointer, so it must not be called after a test has reset the model.
    const State& state() const { return model->state(); }
};

// One row's error.
struct Failure {
    // Null means that no error occurred; the slow service test uses that to mark the row in which
    // a fresh dashboard arrives.
    std::exception_ptr error;
};

} // namespace homedashboardmodeltest

// Test table columns travel as QVariant, which needs these types declared. The macro has to stand
// outside any namespace and before the first addColumn or QFETCH that uses the type, hence the
// full names here.
Q_DECLARE_METATYPE(homedashboardmodeltest::Failure)
Q_DECLARE_METATYPE(tovan::HomeDashboardModel::Outcome)
Q_DECLARE_METATYPE(tovan::HomeDashboardModel::State)

class HomeDashboardModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives an error, its outcome, its text, and whether a saved dashboard may stand in
    // for the missing one. The last column is a separate question from the outcome: "deleted" has
    // true there, yet its outcome still leads to a plain failed state.
    void failureTable_data()
    {
        using namespace homedashboardmodeltest;
        using O = HomeDashboardModel::Outcome;
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<O>("outcome");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("savedContent");
        const QString update = QStringLiteral("Update required — this version of Tovan doesn’t support the Home data contract.");
        const QString unavailable = QStringLiteral("The Home service is temporarily unavailable. Try again shortly.");
        const QString offline = QStringLiteral("Offline — Home will refresh when your connection returns.");
        const QString unreachable = QStringLiteral("Home couldn’t reach the service. Try again.");
        auto rc = [](RailwayClientError e) { return Failure{std::make_exception_ptr(e)}; };
        auto tr = [](K k) { return Failure{std::make_exception_ptr(TransportError(k))}; };

        QTest::newRow("upgrade required") << rc(RailwayClientError::upgradeRequired("1", "2")) << O::notice << update << true;
        QTest::newRow("generation failed")
            << rc(RailwayClientError::generationFailed("x")) << O::notice
            << "The AI provider is temporarily unavailable. Your saved Home content has not changed." << true;
        // The retryable flag is true here on purpose. The code has to be looked at before the
        // flag, otherwise this row would get the "temporarily unavailable" text that "busy" gets
        // below.
        QTest::newRow("schema missing, even retryable")
            << rc(RailwayClientError::server("projection_schema_missing", "m", true)) << O::notice
            << "Home is unavailable because the required server schema is not deployed." << true;
        QTest::newRow("not found, even retryable")
            << rc(RailwayClientError::server("not_found", "m", true)) << O::noLongerAvailable
            << "Home data is no longer available." << true;
        QTest::newRow("deleted") << rc(RailwayClientError::server("deleted", "m", false)) << O::noLongerAvailable
                                 << "Home data is no longer available." << true;
        // With no special code, the retryable flag decides, and the server's own "Busy!" is
        // dropped in favour of the general text.
        QTest::newRow("retryable, other code") << rc(RailwayClientError::server("busy", "Busy!", true)) << O::notice
                                               << unavailable << true;
        // The reverse case: this code gets the temporary text although the flag is false.
        QTest::newRow("projection unavailable, not retryable")
            << rc(RailwayClientError::server("projection_unavailable", "m", false)) << O::notice << unavailable << true;
        // The server's message comes through unchanged, tags included, so whatever displays it has
        // to treat it as plain text.
        QTest::newRow("other code: the server's text, plain")
            << rc(RailwayClientError::server("quota", "<b>Quota</b> reached", false)) << O::notice
            << "<b>Quota</b> reached" << true;
        // Only the case differs from "not_found". A comparison that ignored case would give
        // noLongerAvailable instead of the server's "Gone?".
        QTest::newRow("codes compare exactly") << rc(RailwayClientError::server("Not_Found", "Gone?", false)) << O::notice
                                               << "Gone?" << true;
        QTest::newRow("invalid response") << rc(RailwayClientError::invalidResponse()) << O::notice
                                          << "Home returned unsupported data. Try again after updating Tovan." << true;
        QTest::newRow("projection contract") << rc(RailwayClientError::unsupportedProjectionContract()) << O::notice << update
                                             << true;
        QTest::newRow("export contract") << rc(RailwayClientError::unsupportedExportContract()) << O::notice << update << true;
        QTest::newRow("question-and-answer contract")
            << rc(RailwayClientError::unsupportedQuestionAnswerContract()) << O::notice
            << "Update required — this version of Tovan doesn’t support the question-and-answer contract." << true;
        // The text column is only a filler for forbidden and ignored outcomes, as failureTable
        // does not compare it for them.
        QTest::newRow("unauthorized") << rc(RailwayClientError::unauthorized()) << O::forbidden << QString() << false;
        QTest::newRow("forbidden") << rc(RailwayClientError::forbidden()) << O::forbidden << QString() << false;
        QTest::newRow("timed out") << tr(K::timedOut) << O::notice << "Home timed out. Try again." << true;
        // An answer cut on its way, or refused for its size, says so; the saved dashboard still shows
        // for a cut one.
        QTest::newRow("an answer cut on its way") << tr(K::networkConnectionLost) << O::notice
                                                  << "The connection dropped before Home finished loading. Try again." << true;
        QTest::newRow("an answer refused as too large") << tr(K::dataLengthExceedsMaximum) << O::notice
                                                        << QString::fromUtf8("Home’s answer was larger than Tovan accepts.") << false;
        // Being offline says nothing against the saved dashboard, so these kinds allow it, while
        // the kinds in the next loop do not. Putting the kind in the row name shows which one
        // failed.
        for (K k : {K::notConnectedToInternet, K::cannotFindHost, K::cannotConnectToHost, K::internationalRoamingOff,
                    K::dataNotAllowed})
            QTest::newRow(qPrintable(QStringLiteral("offline: ") + TransportError::kindName(k))) << tr(k) << O::notice << offline
                                                                                                 << true;
        for (K k : {K::badServerResponse, K::secureConnectionFailed, K::unknown, K::badURL})
            QTest::newRow(qPrintable(QStringLiteral("unreachable: ") + TransportError::kindName(k)))
                << tr(k) << O::notice << unreachable << false;
        // Cancelling can surface as a transport error or as a cancelled task; both must be
        // ignored, or a cancelled load would show the user an error.
        QTest::newRow("transfer cancelled") << tr(K::cancelled) << O::ignored << QString() << false;
        QTest::newRow("task cancelled") << Failure{std::make_exception_ptr(TaskCancelledError())} << O::ignored << QString()
                                        << false;
        QTest::newRow("decoding error")
            << Failure{std::make_exception_ptr(DecodingError(DecodingError::Kind::keyNotFound, "stats", "missing"))}
            << O::notice << "Home couldn’t be loaded. Try again." << false;
        QTest::newRow("anything else") << Failure{std::make_exception_ptr(std::runtime_error("boom"))} << O::notice
                                       << "Home couldn’t be loaded. Try again." << false;
    }
    void failureTable()
    {
        using namespace homedashboardmodeltest;
        QFETCH(Failure, failure);
        QFETCH(HomeDashboardModel::Outcome, outcome);
        QFETCH(QString, text);
        QFETCH(bool, savedContent);
        // Both functions are asked about the bare error, with no model or cache involved, so a
        // failure here points at the mapping and not at the state handling.
        const auto mapped = HomeDashboardModel::failureFor(failure.error);
        QCOMPARE(mapped.outcome, outcome);
        if (outcome != HomeDashboardModel::Outcome::ignored && outcome != HomeDashboardModel::Outcome::forbidden)
            QCOMPARE(mapped.text, text);
        QCOMPARE(HomeDashboardModel::canShowSavedContent(failure.error), savedContent);
    }

    // A first load that fails: the saved dashboard shows only for errors that allow it.
    void firstLoadFailure_data() { failureTable_data(); }
    // Runs the whole error table through a model. The cache is filled before the start, so a
    // failed state in a row comes from the error's rules and not from an empty cache.
    void firstLoadFailure()
    {
        using namespace homedashboardmodeltest;
        using O = HomeDashboardModel::Outcome;
        QFETCH(Failure, failure);
        QFETCH(O, outcome);
        QFETCH(QString, text);
        QFETCH(bool, savedContent);
        Rig rig;
        const HomeDashboard saved = dashboard(QStringLiteral("saved"));
        rig.cache.save(saved, account);
        rig.model->start();
        // The saved dashboard is already in the cache, yet it must not appear before the load has
        // ended.
        QCOMPARE(rig.state(), State::loading());
        QVERIFY(rig.repository->fail(failure.error));
        switch (outcome) {
        // A cancelled load leaves the state as it was, which here means loading.
        case O::ignored: QCOMPARE(rig.state(), State::loading()); break;
        case O::forbidden:
            QCOMPARE(rig.state(), State::forbidden());
            // Losing access also removes the stored copy, so a later failure cannot bring it back
            // on screen.
            QVERIFY(!rig.cache.load(account));
            break;
        // These rows allow saved content, but the outcome wins: data the server reports as gone is
        // not shown from the cache.
        case O::noLongerAvailable: QCOMPARE(rig.state(), State::failed(text)); break;
        case O::notice:
            // For "timed out" this expects the saved dashboard, no longer refreshing, with the
            // timeout text and the saved date in its notice. For "decoding error" it expects a
            // failed state holding only the text.
            if (savedContent)
                QCOMPARE(rig.state(),
                         State::loaded(saved, false, HomeDashboardModel::savedContentNotice(text, saved.fetchedAt)));
            else
                QCOMPARE(rig.state(), State::failed(text));
            break;
        }
        // A failed load never writes the cache, and only loss of access clears it.
        if (outcome != O::forbidden)
            QCOMPARE(rig.cache.load(account), std::optional<HomeDashboard>(saved));
    }

    // A refresh over a shown dashboard: the shown one is the fallback for every text, whatever the error.
    void refreshFailureKeepsTheShownDashboard_data()
    {
        using namespace homedashboardmodeltest;
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<QString>("text");
        QTest::newRow("timed out") << Failure{std::make_exception_ptr(TransportError(K::timedOut))}
                                   << "Home timed out. Try again.";
        // On a first load this error and the next one forbid saved content. Here they must still
        // keep the dashboard, because it is already on screen and does not come from the cache.
        QTest::newRow("not offline") << Failure{std::make_exception_ptr(TransportError(K::badServerResponse))}
                                     << "Home couldn’t reach the service. Try again.";
        QTest::newRow("anything else") << Failure{std::make_exception_ptr(std::runtime_error("x"))}
                                       << "Home couldn’t be loaded. Try again.";
        QTest::newRow("server 5xx") << Failure{std::make_exception_ptr(RailwayClientError::server("internal", "Oops", true))}
                                    << "The Home service is temporarily unavailable. Try again shortly.";
    }
    void refreshFailureKeepsTheShownDashboard()
    {
        using namespace homedashboardmodeltest;
        QFETCH(Failure, failure);
        QFETCH(QString, text);
        Rig rig;
        // The date differs from the helper's default, which the cached dashboard below uses. A
        // notice built from the cached one would therefore show the wrong date as well as the
        // wrong dashboard.
        const HomeDashboard shown = dashboard(QStringLiteral("shown"), QDateTime(QDate(2026, 3, 1), QTime(8, 0), QTimeZone::utc()));
        rig.model->start();
        // A successful answer also writes the cache, so the other dashboard has to be saved after
        // this point to be the one found there.
        QVERIFY(rig.repository->answer(shown));
        QCOMPARE(rig.state(), State::loaded(shown));
        // An older saved dashboard must not replace what is on screen.
        rig.cache.save(dashboard(QStringLiteral("older")), account);
        rig.model->refresh();
        // The flag marks a refresh in progress; the dashboard stays visible instead of giving way
        // to loading.
        QCOMPARE(rig.state(), State::loaded(shown, true));
        QVERIFY(rig.repository->fail(failure.error));
        QCOMPARE(rig.state(), State::loaded(shown, false, HomeDashboardModel::savedContentNotice(text, shown.fetchedAt)));
        // The notice goes while the next refresh runs.
        rig.model->refresh();
        QCOMPARE(rig.state(), State::loaded(shown, true));
    }

    // The exceptions to keeping the shown dashboard: deleted data and lost access remove it from
    // the screen, while a cancelled refresh changes nothing, so the refreshing flag set by
    // refresh() stays on.
    void refreshAnsweredDeletedOrForbidden_data()
    {
        using namespace homedashboardmodeltest;
        QTest::addColumn<Failure>("failure");
        QTest::addColumn<State>("expected");
        QTest::newRow("deleted") << Failure{std::make_exception_ptr(RailwayClientError::server("deleted", "m", false))}
                                 << State::failed(QStringLiteral("Home data is no longer available."));
        QTest::newRow("forbidden") << Failure{std::make_exception_ptr(RailwayClientError::forbidden())} << State::forbidden();
        QTest::newRow("cancelled keeps refreshing")
            << Failure{std::make_exception_ptr(TaskCancelledError())} << State::loaded(dashboard(QStringLiteral("shown")), true);
    }
    void refreshAnsweredDeletedOrForbidden()
    {
        using namespace homedashboardmodeltest;
        QFETCH(Failure, failure);
        QFETCH(State, expected);
        Rig rig;
        rig.model->start();
        QVERIFY(rig.repository->answer(dashboard(QStringLiteral("shown"))));
        rig.model->refresh();
        QVERIFY(rig.repository->fail(failure.error));
        QCOMPARE(rig.state(), expected);
    }

    void firstStartShowsLoadingNotTheCacheThenSavesTheFreshOne()
    {
        using namespace homedashboardmodeltest;
        Rig rig;
        rig.cache.save(dashboard(QStringLiteral("saved")), account);
        // Attached before the start, since the signal is expected during that call and would
        // otherwise be missed.
        QSignalSpy started(rig.model.get(), &HomeDashboardModel::startedChanged);
        rig.model->start();
        QVERIFY(rig.model->started());
        QCOMPARE(started.size(), 1);
        QCOMPARE(rig.state(), State::loading());
        const HomeDashboard fresh = dashboard(QStringLiteral("fresh"));
        QVERIFY(rig.repository->answer(fresh));
        QCOMPARE(rig.state(), State::loaded(fresh));
        // The successful load has replaced the entry saved at the beginning of the test.
        QCOMPARE(rig.cache.load(account), std::optional<HomeDashboard>(fresh));
    }

    // A service silent for a few seconds on the first load: the saved dashboard meanwhile, still
    // refreshing, under the slow notice and its date; what the load brings in the end decides, the
    // saved dashboard staying under a failure's text. Nothing saved: loading goes on.
    void aSilentServiceShowsTheSavedDashboardMeanwhile_data()
    {
        using namespace homedashboardmodeltest;
        QTest::addColumn<bool>("saved");
        QTest::addColumn<Failure>("end"); // no error: the fresh dashboard comes
        QTest::addColumn<QString>("after"); // the notice in the end; empty: none, "forbidden", "failed: …"
        QTest::newRow("answers later") << true << Failure{} << QString();
        QTest::newRow("times out later") << true << Failure{std::make_exception_ptr(TransportError(K::timedOut))}
                                         << QStringLiteral("Home timed out. Try again.");
        QTest::newRow("undecodable later") << true
                                           << Failure{std::make_exception_ptr(
                                                  DecodingError(DecodingError::Kind::dataCorrupted, QString(), QStringLiteral("cut")))}
                                           << QStringLiteral("Home couldn’t be loaded. Try again.");
        QTest::newRow("forbidden later") << true << Failure{std::make_exception_ptr(RailwayClientError::forbidden())}
                                         << QStringLiteral("forbidden");
        QTest::newRow("nothing saved") << false << Failure{std::make_exception_ptr(TransportError(K::timedOut))}
                                       << QStringLiteral("failed: Home timed out. Try again.");
    }
    void aSilentServiceShowsTheSavedDashboardMeanwhile()
    {
        using namespace homedashboardmodeltest;
        QFETCH(bool, saved);
        QFETCH(Failure, end);
        QFETCH(QString, after);
        Rig rig;
        ManualClock clock;
        // Set before the start so that it covers the first load. The manual clock moves only when
        // the test advances it, so no real waiting is involved.
        rig.model->setPatience(std::chrono::milliseconds(async::silentServicePatience), &clock);
        const HomeDashboard old = dashboard(QStringLiteral("saved"));
        if (saved)
            rig.cache.save(old, account);
        rig.model->start();
        // One millisecond short of the limit must still show loading, and the next millisecond
        // reaches it exactly. This pins the change to the limit itself, neither earlier nor later.
        clock.advance(async::silentServicePatience - std::chrono::milliseconds(1));
        QCOMPARE(rig.state(), State::loading());
        clock.advance(std::chrono::milliseconds(1));
        if (saved)
            QCOMPARE(rig.state(), State::loaded(old, true, HomeDashboardModel::savedContentNotice(HomeDashboardModel::slowText(), old.fetchedAt)));
        else
            QCOMPARE(rig.state(), State::loading());
        const HomeDashboard fresh = dashboard(QStringLiteral("fresh"));
        // The slow notice did not give up the load: the same call is still pending and can end
        // either way.
        QVERIFY(end.error ? rig.repository->fail(end.error) : rig.repository->answer(fresh));
        if (after.isEmpty()) {
            QCOMPARE(rig.state(), State::loaded(fresh));
            QCOMPARE(rig.cache.load(account), std::optional<HomeDashboard>(fresh));
        } else if (after == QLatin1String("forbidden")) {
            QCOMPARE(rig.state(), State::forbidden());
            QCOMPARE(rig.cache.load(account), std::nullopt);
        } else if (after.startsWith(QLatin1String("failed: "))) {
            // The prefix "failed: " has eight characters, so "failed: Home timed out. Try again."
            // leaves "Home timed out. Try again." as the expected text.
            QCOMPARE(rig.state(), State::failed(after.mid(8)));
        } else {
            // The undecodable row ends here too, although the error table denies saved content for
            // a decoding error. The saved dashboard was already on screen, so it stays, with the
            // slow text replaced by the failure's.
            QCOMPARE(rig.state(), State::loaded(old, false, HomeDashboardModel::savedContentNotice(after, old.fetchedAt)));
        }
        // The patience was for that load only.
        clock.advance(std::chrono::minutes(1));
        QVERIFY(rig.state().kind != State::Kind::loading);
    }

    // A second start, also one made while the first still loads, fetches nothing.
    void startActsOnce()
    {
        using namespace homedashboardmodeltest;
        Rig rig;
        rig.model->start();
        rig.model->start();
        QCOMPARE(rig.repository->calls.size(), 1);
        QVERIFY(rig.repository->answer(dashboard(QStringLiteral("a"))));
        // The first load has ended by now, and a further start still must not fetch: the count
        // stays at one through three starts, and only refresh raises it.
        rig.model->start();
        QCOMPARE(rig.repository->calls.size(), 1);
        // Refresh always goes to the repository and leaves started alone.
        rig.model->refresh();
        QCOMPARE(rig.repository->calls.size(), 2);
        QVERIFY(rig.model->started());
    }

    void retryFromFailedStaysFailedUntilItEnds()
    {
        using namespace homedashboardmodeltest;
        Rig rig;
        rig.model->start();
        // Being offline would allow saved content, but nothing is saved here, so the state becomes
        // failed.
        QVERIFY(rig.repository->fail(std::make_exception_ptr(TransportError(K::notConnectedToInternet))));
        const State failed = State::failed(QStringLiteral("Offline — Home will refresh when your connection returns."));
        QCOMPARE(rig.state(), failed);
        // Created after the first failure, so it counts only what the retries cause.
        QSignalSpy changes(rig.model.get(), &HomeDashboardModel::stateChanged);
        rig.model->refresh();
        QCOMPARE(rig.state(), failed);
        QCOMPARE(changes.size(), 0);
        // The same failure again changes nothing observable.
        QVERIFY(rig.repository->fail(std::make_exception_ptr(TransportError(K::notConnectedToInternet))));
        QCOMPARE(changes.size(), 0);
        rig.model->refresh();
        QVERIFY(rig.repository->answer(dashboard(QStringLiteral("back"))));
        QCOMPARE(rig.state(), State::loaded(dashboard(QStringLiteral("back"))));
        // One signal for the step from failed to loaded: two retries have run without passing
        // through loading.
        QCOMPARE(changes.size(), 1);
    }

    // A refresh finds the saved dashboard a retry from failed may show.
    void refreshReadsTheCacheAgain()
    {
        using namespace homedashboardmodeltest;
        Rig rig;
        rig.model->start();
        QVERIFY(rig.repository->fail(std::make_exception_ptr(TransportError(K::timedOut))));
        QCOMPARE(rig.state().kind, State::Kind::failed);
        const HomeDashboard saved = dashboard(QStringLiteral("saved later"));
        // Saved behind the model's back, after it had already failed with an empty cache. A model
        // that remembered the first lookup would stay failed.
        rig.cache.save(saved, account);
        rig.model->refresh();
        QVERIFY(rig.repository->fail(std::make_exception_ptr(TransportError(K::timedOut))));
        QCOMPARE(rig.state(), State::loaded(saved, false,
                                            HomeDashboardModel::savedContentNotice(QStringLiteral("Home timed out. Try again."),
                                                                                   saved.fetchedAt)));
    }

    // An older load that ends after a newer one neither shows nor saves its older dashboard.
    void onlyTheNewestLoadDecides()
    {
        using namespace homedashboardmodeltest;
        Rig rig;
        rig.model->start();
        // This answers call 0. The numbers passed to answer and fail below are positions in the
        // order the calls were made, counted from zero.
        QVERIFY(rig.repository->answer(dashboard(QStringLiteral("first"))));
        rig.model->refresh(); // call 1: older
        rig.model->refresh(); // call 2: newer
        const HomeDashboard newer = dashboard(QStringLiteral("newer"));
        QVERIFY(rig.repository->answer(2, newer));
        QCOMPARE(rig.state(), State::loaded(newer));
        // Call 1 is still unanswered, but a load that has been overtaken no longer counts as
        // loading.
        QVERIFY(rig.model->isLoading() == false);
        QVERIFY(rig.repository->answer(1, dashboard(QStringLiteral("older"))));
        QCOMPARE(rig.state(), State::loaded(newer));
        QCOMPARE(rig.cache.load(account), std::optional<HomeDashboard>(newer));
        // An older failure after a newer success leaves no notice either.
        rig.model->refresh();
        rig.model->refresh();
        QVERIFY(rig.repository->answer(4, newer));
        // Forbidden is the harshest late result, as it would otherwise replace the dashboard and
        // clear the cache. Here call 3 ends after call 4, so neither may happen.
        QVERIFY(rig.repository->fail(3, std::make_exception_ptr(RailwayClientError::forbidden())));
        QCOMPARE(rig.state(), State::loaded(newer));
        QCOMPARE(rig.cache.load(account), std::optional<HomeDashboard>(newer));
    }

    // A load that ends once the model is gone (sign-out) writes nothing.
    void nothingIsWrittenOnceTheModelIsGone()
    {
        using namespace homedashboardmodeltest;
        Rig rig;
        rig.model->start();
        rig.model.reset();
        // Cleared after the model is gone and before the late answer, so anything found in the
        // cache at the end could only have been written by that answer.
        rig.cache.clear(account);
        QVERIFY(rig.repository->answer(dashboard(QStringLiteral("late"))));
        QVERIFY(!rig.cache.load(account));
    }

    void savedContentNoticeDate()
    {
        const QDateTime at(QDate(2026, 12, 14), QTime(23, 53), QTimeZone::utc());
        // Locale and time zone are given so that the expected text does not depend on the machine.
        // The other tests leave them out and build both sides with the same function.
        QString notice = HomeDashboardModel::savedContentNotice(QStringLiteral("Home timed out. Try again."), at,
                                                                QLocale(QLocale::English, QLocale::UnitedStates),
                                                                QTimeZone::utc());
        // Some versions of the locale data put a narrow no-break space before PM. Turning it into
        // an ordinary space lets one expected string match either form; 23:53 then reads 11:53 PM.
        notice.replace(QChar(0x202F), u' ');
        QCOMPARE(notice, QStringLiteral("Home timed out. Try again. Showing saved content from Dec 14, 2026, 11:53 PM."));
    }
};

TOVAN_TEST(HomeDashboardModelTest)
#include "tst_HomeDashboardModel.moc"
