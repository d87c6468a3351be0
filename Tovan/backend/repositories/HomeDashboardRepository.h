#pragma once

#include <QCoro/QCoroTask>

#include <stop_token>

namespace tovan {

struct HomeDashboard;

// What the home dashboard model and the signed-in root read the dashboard through.
class HomeDashboardRepository {
public:
    virtual ~HomeDashboardRepository() = default;
    // The accepted home projection's dashboard.
    virtual QCoro::Task<HomeDashboard> fetchDashboard(std::stop_token stop = {}) const = 0;
};

} // namespace tovan
