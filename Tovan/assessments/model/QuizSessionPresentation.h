#pragma once

#include "assessments/model/WorkspaceQuizzesPhase.h"
#include "contracts/assessments/QuizSessionItem.h"

#include <QString>

namespace tovan {

// The words and choices of the immediate-feedback quiz screen. Pure.
namespace quizSession {

// A choice is picked, or the written answer holds more than white space and line breaks.
bool isAnswerComplete(QuizItemType type, const LocalQuizDraft& draft);
QString typeLabel(QuizItemType type);
QString positionText(qint64 currentIndex, qint64 itemCount);
// (position + 1) / items by position only; 0 without items.
double progress(qint64 currentIndex, qint64 itemCount);
QString finishLabel(qint64 supported, qint64 itemCount);

struct Verdict {
    QString title;
    QString symbol;
    enum class Tint { green, orange, red, secondary } tint;
};
Verdict verdictOf(QuizResult result);
// "Explore this gap" is offered for a missed item that names a gap.
bool offersGap(const QuizResponseResult& result);

// The editor's height for a written answer.
int editorHeight(QuizItemType type);
// What a screen reader calls the field of a written answer.
inline QString answerFieldName() { return QStringLiteral("Your answer"); }

// How much of an item the card shows (foundation's shownText); the item keeps the whole text, and
// a choice is answered whole.
inline constexpr qsizetype shownQuestionLength = 2000;
inline constexpr qsizetype shownChoiceLength = 1000;
inline constexpr qsizetype shownChoiceCount = 200;
// The lines that say what was cut.
QString questionCutNotice(qsizetype length);
QString choicesCutNotice(qsizetype count);
QString choiceTextCutNotice();

} // namespace quizSession
} // namespace tovan
