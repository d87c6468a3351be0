#pragma once

// Sample practice tests shared by the quiz screen programs (pictures and timings): a model over the
// tests' scripted quiz repository, and sessions of a few items or of many.

#include "../tests/assessments/QuizModelRig.h"

#include <QObject>

namespace tovan::quizscreensamples {

using namespace tovan::test::quizmodel;

// Keeps a rig alive exactly as long as the stage it was made for.
class RigHolder : public QObject {
public:
    RigHolder(QObject* parent, Rig* rig) : QObject(parent), m_rig(rig) {}
    ~RigHolder() override { delete m_rig; }

private:
    Rig* m_rig;
};

inline QuizAttemptSessionResponse practiceTest(int items, qint64 secondsLeft = 1505)
{
    QuizAttemptSessionResponse s = practiceSessionOf(kAttempt, items, secondsLeft);
    s.quiz.title = QStringLiteral("Cell transport — practice test");
    const QString questions[3] = {
        QStringLiteral("Which process moves water across a selectively permeable membrane toward the side with more solute?"),
        QStringLiteral("Explain why a red blood cell placed in pure water swells and may burst."),
        QStringLiteral("Name the protein channels that speed water across the membrane.")};
    for (int i = 0; i < s.items.size(); ++i) {
        QuizSessionItem& item = s.items[i];
        item.question = questions[i % 3];
        item.type = i % 3 == 0 ? QuizItemType::multipleChoice : (i % 3 == 1 ? QuizItemType::explain : QuizItemType::shortAnswer);
        if (item.type == QuizItemType::multipleChoice)
            item.choices = {QStringLiteral("Osmosis"), QStringLiteral("Facilitated diffusion of glucose"),
                            QStringLiteral("Active transport by the sodium–potassium pump"), QStringLiteral("Endocytosis")};
    }
    return s;
}

} // namespace tovan::quizscreensamples
