/*
 * Saves and restores the record of which assessment was open. The route goes through a local table
 * that serves both directions, rawValue for writing and routeFromRaw for reading, so the two
 * cannot drift apart.
 */
#include "contracts/assessments/QuizRestorationState.h"

#include "foundation/WireCoding.h"

#include <array>

namespace tovan {

namespace {
namespace quizrestoration_detail {
using Route = QuizRestorationState::Route;
// Needs one row per Route. A case without a row would be written as an empty string, which
// routeFromRaw does not accept on the next load.
constexpr std::array<std::pair<Route, const char*>, 4> routes{{{Route::list, "list"},
                                                                {Route::immediateQuiz, "immediateQuiz"},
                                                                {Route::practiceTest, "practiceTest"},
                                                                {Route::results, "results"}}};
} // namespace quizrestoration_detail
} // namespace

QString QuizRestorationState::rawValue(Route route)
{
    for (const auto& [r, name] : quizrestoration_detail::routes)
        if (r == route)
            return QString::fromLatin1(name);
    return {};
}

// Exact match, so "practiceTest" is found and "practicetest" gives none.
std::optional<QuizRestorationState::Route> QuizRestorationState::routeFromRaw(QStringView text)
{
    for (const auto& [r, name] : quizrestoration_detail::routes)
        if (text == QLatin1String(name))
            return r;
    return std::nullopt;
}

QuizRestorationState QuizRestorationState::decode(const JsonValueRef& ref)
{
    QuizRestorationState s;
    s.accountId = ref["accountId"].uuid();
    s.workspaceId = ref["workspaceId"].uuid();
    s.quizSetId = ref["quizSetId"].optionalUuid();
    s.attemptId = ref["attemptId"].optionalUuid();
    // The lambda bridges the QString parameter to the QStringView that routeFromRaw takes.
    s.route = wire::rawValue(ref["route"], [](const QString& t) { return routeFromRaw(t); }, "Route");
    s.savedAt = ref["savedAt"].date();
    // Optional, so a record that lacks the key still decodes and simply holds no position.
    s.position = ref["position"].optionalInteger();
    return s;
}

OrderedJsonObject QuizRestorationState::encode() const
{
    OrderedJsonObject o;
    o.insert("accountId", wire::uuidText(accountId));
    o.insert("workspaceId", wire::uuidText(workspaceId));
    wire::insertIf(o, "quizSetId", quizSetId);
    wire::insertIf(o, "attemptId", attemptId);
    o.insert("route", rawValue(route));
    o.insert("savedAt", wire::dateText(savedAt));
    wire::insertIf(o, "position", position);
    return o;
}

} // namespace tovan
