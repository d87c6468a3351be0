#pragma once

// Values for the question views: questions, citations and recorded callbacks.

#include "CanvasFixtures.h"

#include "canvas/view/question/QuestionAnswerRules.h"
#include "contracts/canvas/CanvasCitation.h"
#include "contracts/canvas/CanvasDeleteMode.h"

#include <QAbstractButton>
#include <QStringList>
#include <QTest>

namespace tovan {

inline char* toString(questionAnswer::ContentKind kind) { return qstrdup(qPrintable(questionAnswer::contentKindName(kind))); }

inline char* toString(questionAnswer::StatusLine line)
{
    switch (line) {
    case questionAnswer::StatusLine::none: return qstrdup("none");
    case questionAnswer::StatusLine::updating: return qstrdup("updating");
    case questionAnswer::StatusLine::answering: return qstrdup("answering");
    case questionAnswer::StatusLine::failed: return qstrdup("failed");
    case questionAnswer::StatusLine::cut: return qstrdup("cut");
    }
    return qstrdup("?");
}

inline char* toString(CanvasDeleteMode mode) { return qstrdup(qPrintable(canvasDeleteMode::rawValue(mode))); }

} // namespace tovan

namespace tovan::test {

inline CanvasQuestion questionWith(CanvasAnswerStatus status, std::optional<QString> answer = std::nullopt,
                                   std::optional<QString> simpler = std::nullopt)
{
    CanvasQuestion q = makeQuestion(1, 0);
    q.answerStatus = status;
    q.answerText = std::move(answer);
    q.simplerAnswerText = std::move(simpler);
    return q;
}

// Citation `n` of claim `claim` from source `source`.
inline CanvasCitation citationN(int n, int claim = 1, int source = 50)
{
    CanvasCitation c;
    c.id = uuidN(100 + n);
    c.questionId = uuidN(1);
    c.claimId = uuidN(200 + claim);
    c.claimMarkdown = QStringLiteral("Claim %1").arg(claim);
    c.chunkId = uuidN(300 + n);
    c.sourceId = uuidN(source);
    c.sourceTitle = QStringLiteral("Biology");
    c.quoteText = QStringLiteral("Passage %1").arg(n);
    c.sourceAvailable = true;
    return c;
}

// Every call a view made, in order, as short words ("reanswer", "open:Claim 1").
struct QuestionCallLog {
    QStringList calls;
    std::function<void()> record(const QString& word)
    {
        return [this, word] { calls << word; };
    }
};

} // namespace tovan::test

// Declared before any test of the folder names the type (a unity batch sees them all).
Q_DECLARE_METATYPE(std::optional<QString>)

#include <QLabel>

namespace tovan::test {

// Labels under `root` that would read their text as markup: none may, since every text a question
// view shows comes from the backend or the learner.
inline QStringList labelsReadingMarkup(const QWidget* root)
{
    QStringList found;
    for (const QLabel* label : root->findChildren<QLabel*>())
        if (!label->text().isEmpty() && label->textFormat() != Qt::PlainText)
            found << label->objectName() + QStringLiteral(": ") + label->text();
    return found;
}

} // namespace tovan::test
