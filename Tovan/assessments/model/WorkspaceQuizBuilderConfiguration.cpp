/*
 * Checks the builder's choices and turns them into a generation request. The two steps are
 * separate: the validation returns a message or none and changes nothing, and the request maker
 * does not call it, so a caller that wants the checks must run them first.
 */
#include "assessments/model/WorkspaceQuizBuilderConfiguration.h"

#include "foundation/UuidText.h"

#include <algorithm>

namespace tovan {

std::optional<QString> quizBuilderValidationMessage(const WorkspaceQuizBuilderConfiguration& configuration,
                                                    const std::optional<WorkspaceQuizSnapshot>& snapshot)
{
    if (!snapshot)
        return QStringLiteral("Assessment choices are still loading.");
    if (snapshot->sourceReadiness != QuizSourceReadiness::ready)
        return QStringLiteral("Your sources are still getting ready. Try again in a moment.");
    if (configuration.types.isEmpty())
        return QStringLiteral("Choose at least one question type.");
    // The message below spells these counts out, so the two must be changed together.
    static constexpr qint64 counts[] = {3, 5, 8, 10};
    if (std::find(std::begin(counts), std::end(counts), configuration.count) == std::end(counts))
        return QStringLiteral("Choose 3, 5, 8, or 10 questions.");
    static constexpr qint64 limits[] = {600, 1200, 1800, 2700, 3600};
    // A practice test with no limit passes, and a quiz passes with any limit, since its limit is
    // not sent.
    if (configuration.deliveryMode == QuizDeliveryMode::practiceTest && configuration.timeLimitSeconds
        && std::find(std::begin(limits), std::end(limits), *configuration.timeLimitSeconds) == std::end(limits))
        return QStringLiteral("Choose a valid time limit.");
    return std::nullopt;
}

QuizGenerationRequest makeQuizGenerationRequest(const QUuid& workspaceId,
                                                const WorkspaceQuizBuilderConfiguration& configuration)
{
    QuizGenerationRequest request;
    request.workspaceId = workspaceId;
    request.canvasId = configuration.canvasId;
    request.deliveryMode = configuration.deliveryMode;
    if (configuration.deliveryMode == QuizDeliveryMode::practiceTest)
        request.timeLimitSeconds = configuration.timeLimitSeconds;
    request.difficulty = configuration.difficulty;
    // This range is wider than the offered counts, so 10 stays 10 while 1 becomes 3 and 20 becomes
    // 12.
    request.count = std::clamp<qint64>(configuration.count, 3, 12);
    // A QSet has no dependable order, so the loop walks the fixed case list and picks out the
    // chosen types.
    for (const QuizItemType type : allCases<QuizItemType>())
        if (configuration.types.contains(type))
            request.types.append(type);
    // Plain character order of the upper-case text, so digits come before letters.
    QList<std::pair<QString, QUuid>> keyed;
    keyed.reserve(configuration.principleIds.size());
    // Each id's text is made once here, not again in every comparison of the sort.
    for (const QUuid& id : configuration.principleIds)
        keyed.append({uuid::upper(id), id});
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [text, id] : keyed)
        request.principleIds.append(id);
    return request;
}

} // namespace tovan
