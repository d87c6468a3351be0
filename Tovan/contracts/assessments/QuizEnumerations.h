#pragma once

#include "foundation/Json.h"

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>
#include <utility>

namespace tovan {

// The closed vocabulary of the assessment contract. Every value travels as its wire string and
// there is no fallback case: an unlisted string fails the reply or cached value that holds it.

enum class QuizItemType { multipleChoice, shortAnswer, explain };
enum class QuizDeliveryMode { quiz, practiceTest };
enum class QuizDifficulty { easy, medium, hard };
enum class QuizAttemptStatus { active, grading, completed, abandoned, gradingFailed, expired };
enum class QuizResponseGradingStatus { draft, pending, graded, failed };
enum class QuizResult { correct, incomplete, incorrect, skipped };
enum class QuizPrincipleRole { target, prerequisite, supporting };
enum class QuizSourceReadiness { ready, preparing, empty };
enum class QuizRetakeMode { missed, full };

// Each enumeration's wire strings in declaration order, and whether it offers its list of cases.
template <typename E> struct QuizWireTable;

#define TOVAN_QUIZ_WIRE_TABLE(E, N, ALL, ...)                                                          \
    template <> struct QuizWireTable<E> {                                                              \
        static constexpr const char* typeName = #E;                                                    \
        static constexpr bool listsAllCases = ALL;                                                     \
        static constexpr std::array<std::pair<E, const char*>, N> cases{{__VA_ARGS__}};                \
    };

TOVAN_QUIZ_WIRE_TABLE(QuizItemType, 3, true, {QuizItemType::multipleChoice, "multiple_choice"},
                      {QuizItemType::shortAnswer, "short_answer"}, {QuizItemType::explain, "explain"})
TOVAN_QUIZ_WIRE_TABLE(QuizDeliveryMode, 2, true, {QuizDeliveryMode::quiz, "quiz"},
                      {QuizDeliveryMode::practiceTest, "practice_test"})
TOVAN_QUIZ_WIRE_TABLE(QuizDifficulty, 3, true, {QuizDifficulty::easy, "easy"}, {QuizDifficulty::medium, "medium"},
                      {QuizDifficulty::hard, "hard"})
TOVAN_QUIZ_WIRE_TABLE(QuizAttemptStatus, 6, false, {QuizAttemptStatus::active, "active"},
                      {QuizAttemptStatus::grading, "grading"}, {QuizAttemptStatus::completed, "completed"},
                      {QuizAttemptStatus::abandoned, "abandoned"}, {QuizAttemptStatus::gradingFailed, "grading_failed"},
                      {QuizAttemptStatus::expired, "expired"})
TOVAN_QUIZ_WIRE_TABLE(QuizResponseGradingStatus, 4, false, {QuizResponseGradingStatus::draft, "draft"},
                      {QuizResponseGradingStatus::pending, "pending"}, {QuizResponseGradingStatus::graded, "graded"},
                      {QuizResponseGradingStatus::failed, "failed"})
TOVAN_QUIZ_WIRE_TABLE(QuizResult, 4, true, {QuizResult::correct, "correct"}, {QuizResult::incomplete, "incomplete"},
                      {QuizResult::incorrect, "incorrect"}, {QuizResult::skipped, "skipped"})
TOVAN_QUIZ_WIRE_TABLE(QuizPrincipleRole, 3, false, {QuizPrincipleRole::target, "target"},
                      {QuizPrincipleRole::prerequisite, "prerequisite"}, {QuizPrincipleRole::supporting, "supporting"})
TOVAN_QUIZ_WIRE_TABLE(QuizSourceReadiness, 3, false, {QuizSourceReadiness::ready, "ready"},
                      {QuizSourceReadiness::preparing, "preparing"}, {QuizSourceReadiness::empty, "empty"})
TOVAN_QUIZ_WIRE_TABLE(QuizRetakeMode, 2, false, {QuizRetakeMode::missed, "missed"}, {QuizRetakeMode::full, "full"})

#undef TOVAN_QUIZ_WIRE_TABLE

template <typename E>
concept QuizWireEnum = requires { QuizWireTable<E>::cases; };

// The wire string of a case.
template <QuizWireEnum E> QString rawValue(E value)
{
    for (const auto& [v, name] : QuizWireTable<E>::cases)
        if (v == value)
            return QString::fromLatin1(name);
    return {};
}

// Exact, case-sensitive: another letter case, blanks or the case name itself give none.
template <QuizWireEnum E> std::optional<E> fromRaw(QStringView text)
{
    for (const auto& [v, name] : QuizWireTable<E>::cases)
        if (text == QLatin1String(name))
            return v;
    return std::nullopt;
}

// Every case in declaration order; only for the four enumerations that offer the list.
template <QuizWireEnum E>
    requires(QuizWireTable<E>::listsAllCases)
constexpr std::array<E, QuizWireTable<E>::cases.size()> allCases()
{
    std::array<E, QuizWireTable<E>::cases.size()> out{};
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = QuizWireTable<E>::cases[i].first;
    return out;
}

// A JSON string read strictly; an unlisted one is corrupted data at that key path.
template <QuizWireEnum E> E decodeQuizEnum(const JsonValueRef& ref)
{
    const QByteArrayView text = ref.utf8();
    for (const auto& [v, name] : QuizWireTable<E>::cases)
        if (text == QByteArrayView(name))
            return v;
    ref.throwCorrupted(QStringLiteral("Cannot initialize %1 from invalid String value %2")
                           .arg(QLatin1String(QuizWireTable<E>::typeName), ref.string()));
}

template <QuizWireEnum E> std::optional<E> decodeOptionalQuizEnum(const JsonValueRef& ref)
{
    if (ref.isMissingOrNull())
        return std::nullopt;
    return decodeQuizEnum<E>(ref);
}

template <QuizWireEnum E> size_t qHash(E value, size_t seed = 0) { return ::qHash(int(value), seed); }

} // namespace tovan
