#pragma once

#include "backend/caches/HomeDashboardCache.h"
#include "backend/repositories/HomeDashboardRepository.h"
#include "contracts/home/HomeDashboard.h"
#include "foundation/ContinuousClock.h"

#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <QUuid>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stop_token>

namespace tovan {

// What the home screen shows of the account's dashboard, loaded through the repository. The
// account's saved dashboard is offered when a load fails in a way that allows saved content and
// nothing is on screen yet, or while a first load waits on a silent service. Only the newest load may write the state or the cache, so an older
// Refresh that ends late cannot put its older dashboard back, and nothing is written once the
// model is gone (after sign-out).
class HomeDashboardModel : public QObject {
    Q_OBJECT
public:
    struct State {
        enum class Kind { loaded, failed, loading, forbidden };
        Kind kind = Kind::loading;
        std::optional<HomeDashboard> dashboard; // loaded
        bool refreshing = false;                // loaded
        std::optional<QString> message;         // loaded: the notice above the dashboard
        QString failure;                        // failed: the reason

        static State loading() { return {}; }
        static State forbidden() { return {Kind::forbidden, std::nullopt, false, std::nullopt, {}}; }
        static State failed(QString text) { return {Kind::failed, std::nullopt, false, std::nullopt, std::move(text)}; }
        static State loaded(HomeDashboard d, bool refreshing = false, std::optional<QString> message = std::nullopt)
        {
            return {Kind::loaded, std::move(d), refreshing, std::move(message), {}};
        }
        friend bool operator==(const State&, const State&) = default;
    };

    HomeDashboardModel(std::shared_ptr<const HomeDashboardRepository> repository, HomeDashboardCache cache,
                       QUuid userID, QObject* parent = nullptr);
    ~HomeDashboardModel() override;

    const State& state() const { return m_state; }
    bool started() const { return m_started; }
    const HomeDashboardCache& cache() const { return m_cache; }
    const QUuid& userID() const { return m_userID; }

    // The screen's first load; acts only on the first call for this model.
    void start();
    // Refresh, Retry and Try Again: the cached dashboard read again, then one load.
    void refresh();
    // One load, given the cached dashboard its caller read.
    void load(std::optional<HomeDashboard> cached);
    // Whether a load is still running that may decide the state.
    bool isLoading() const { return m_running; }
    // How long a first load waits on a silent service before the account's saved dashboard is shown
    // (refreshing, under slowText() and its date) while the load goes on; on `clock`, the
    // system's when null.
    void setPatience(std::chrono::milliseconds patience, ContinuousClock* clock = nullptr);
    static QString slowText() { return QStringLiteral("Home is taking longer than usual to load."); }

    // The failure texts; none for a cancellation, which changes nothing.
    enum class Outcome { ignored, notice, noLongerAvailable, forbidden };
    struct Failure {
        Outcome outcome = Outcome::ignored;
        QString text;
    };
    static Failure failureFor(const std::exception_ptr& error);
    static bool canShowSavedContent(const std::exception_ptr& error);
    // text + " Showing saved content from " + the date (abbreviated date, short time) + "."
    static QString savedContentNotice(const QString& text, const QDateTime& fetchedAt, const QLocale& locale = QLocale(),
                                      const QTimeZone& zone = QTimeZone::systemTimeZone());

Q_SIGNALS:
    void stateChanged();
    void startedChanged();

private:
    static QCoro::Task<void> run(QPointer<HomeDashboardModel> self, std::shared_ptr<const HomeDashboardRepository> repository,
                                 quint64 token, std::optional<HomeDashboard> shown, std::optional<HomeDashboard> cached,
                                 std::stop_token stop);
    void finish(quint64 token, const HomeDashboard& dashboard);
    void fail(quint64 token, std::exception_ptr error, const std::optional<HomeDashboard>& shown,
              const std::optional<HomeDashboard>& cached);
    void setState(State state);

    void showSavedWhileWaiting(quint64 token, const HomeDashboard& saved);

    std::shared_ptr<const HomeDashboardRepository> m_repository;
    HomeDashboardCache m_cache;
    QUuid m_userID;
    State m_state;
    bool m_started = false;
    bool m_running = false;
    quint64 m_token = 0;
    std::stop_source m_stop;
    std::chrono::milliseconds m_patience;
    ContinuousClock* m_clock = nullptr;
    ClockTimer m_patienceTimer;
};

} // namespace tovan
