#pragma once

#include "contracts/assessments/QuizEnumerations.h"
#include "foundation/Json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace tovan {

// A source passage that grounds a question; identified in lists by `chunkId`.
struct QuizCitation {
    QUuid chunkId;
    QUuid sourceId;
    QString title;
    std::optional<qint64> pageNumber;
    QString quote;

    // The title, with " · p. " and the page when there is one (page 0 included).
    QString sourceLabel() const;

    static QuizCitation decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const QuizCitation&, const QuizCitation&) = default;
};

// A first principle behind a question (also behind a graded answer).
struct QuizPrincipleProvenance {
    QUuid id;
    QString title;
    QUuid canvasId;
    std::optional<QUuid> rootQuestionId;
    QuizPrincipleRole role = QuizPrincipleRole::target;

    static QuizPrincipleProvenance decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const QuizPrincipleProvenance&, const QuizPrincipleProvenance&) = default;
};

// One question of an attempt. An answer names a multiple-choice option by its text.
struct QuizSessionItem {
    QUuid id;
    qint64 position = 0;
    QuizItemType type = QuizItemType::multipleChoice;
    QString question;
    QStringList choices;
    QList<QuizCitation> citations;
    QList<QuizPrincipleProvenance> principles;

    // The first principle whose role is target, in array order; none when no principle has it.
    std::optional<QuizPrincipleProvenance> targetPrinciple() const;

    static QuizSessionItem decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const QuizSessionItem&, const QuizSessionItem&) = default;
};

size_t qHash(const QuizCitation& citation, size_t seed = 0);
size_t qHash(const QuizPrincipleProvenance& principle, size_t seed = 0);

} // namespace tovan
