#pragma once

#include "foundation/TovanError.h"

namespace tovan {

// The quizzes model's own failure: a generation succeeded but the overview it holds afterwards
// has no saved assessment for the new quiz set (or no overview at all).
class QuizModelError : public TovanError {
public:
    enum class Case { generatedAssessmentMissing };

    static QuizModelError generatedAssessmentMissing() { return QuizModelError(Case::generatedAssessmentMissing); }

    Case errorCase() const { return m_case; }
    static QString description(Case c)
    {
        switch (c) {
        case Case::generatedAssessmentMissing:
            return QStringLiteral("The assessment was created, but its saved entry is still loading. Try opening it again.");
        }
        return {};
    }

    friend bool operator==(const QuizModelError& a, const QuizModelError& b) { return a.m_case == b.m_case; }

private:
    explicit QuizModelError(Case c) : TovanError(description(c)), m_case(c) {}
    Case m_case;
};

} // namespace tovan
