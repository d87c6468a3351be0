#pragma once

#include "foundation/Json.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QString>
#include <QUuid>

#include <optional>

namespace tovan {

// Which assessment a workspace's Quizzes tab had open, kept per account and workspace so the tab
// can reopen it. Everything else is fetched again. `savedAt` is written on every save and read by
// nothing: a record has no maximum age.
struct QuizRestorationState {
    // The screen that was open; the raw strings are the case names.
    enum class Route { list, immediateQuiz, practiceTest, results };

    QUuid accountId;
    QUuid workspaceId;
    std::optional<QUuid> quizSetId;
    std::optional<QUuid> attemptId;
    Route route = Route::list;
    QDateTime savedAt;
    // The item an immediate-feedback quiz was on (its attempt does not keep one), so coming back
    // from a gap's composer lands there and not on the first item. Key "position", last.
    std::optional<qint64> position;

    static QString rawValue(Route route);
    static std::optional<Route> routeFromRaw(QStringView text);

    static QuizRestorationState decode(const JsonValueRef& ref);
    // The six keys in order; the two ids only when present; then "position" when present.
    OrderedJsonObject encode() const;
    friend bool operator==(const QuizRestorationState&, const QuizRestorationState&) = default;
};

inline size_t qHash(QuizRestorationState::Route route, size_t seed = 0) { return ::qHash(int(route), seed); }

} // namespace tovan
