#pragma once

#include "canvas/model/QuestionSourceContext.h"
#include "canvas/view/card/QuestionAnswerLens.h"
#include "contracts/canvas/CanvasCitation.h"
#include "contracts/canvas/CanvasQuestion.h"

#include <QList>
#include <QString>

#include <optional>

namespace tovan {

// One claim of an answer with every citation that supports it, in citation order.
struct QuestionClaimSegment {
    QString text;
    QList<CanvasCitation> citations;

    bool operator==(const QuestionClaimSegment&) const = default;
};

namespace questionAnswer {

// Claims in the order their id first occurs; a claim's text is that of its first citation.
QList<QuestionClaimSegment> claimSegments(const QList<CanvasCitation>& citations);

// The saved answer trimmed; nothing when absent or blank.
std::optional<QString> savedAnswer(const CanvasQuestion& question);
// Whether the streamed text is the answer to show: while it streams, and once its stream was cut
// (the failed answer keeps it).
bool showsStreamedAnswer(const CanvasQuestion& question, const std::optional<QString>& streamedAnswer);
// Whether the answer shown is what arrived before its stream was cut.
bool showsCutAnswer(const CanvasQuestion& question, const std::optional<QString>& streamedAnswer);
// The trimmed streamed text when it is shown and has something in it, else the saved answer.
std::optional<QString> displayedAnswer(const CanvasQuestion& question, const std::optional<QString>& streamedAnswer);

// What the answer body shows below the older-context notice; the first rule that applies wins.
enum class ContentKind { simplerText, simplifying, claims, answerText, thinking, failure };

struct ContentChoice {
    ContentKind kind = ContentKind::failure;
    QString text; // simplerText and answerText
    QList<QuestionClaimSegment> segments; // claims
};

ContentChoice chooseContent(const CanvasQuestion& question, const QList<CanvasCitation>& citations,
                            const std::optional<QString>& streamedAnswer, QuestionAnswerLens lens);

// The line under a shown answer or list of claims.
// While an answer streams: "Updating the saved answer…" over a saved one, "Answering…" for a first one;
// after a failure the error, over the saved answer or over the text that came before a cut.
enum class StatusLine { none, updating, answering, failed, cut };
StatusLine statusLine(const CanvasQuestion& question, const std::optional<QString>& streamedAnswer,
                      const std::optional<QString>& error);
// Whether the chosen content carries a status line at all.
bool contentHasStatusLine(ContentKind kind);

// The older-context notice shows above the content.
bool showsOlderContextNotice(const CanvasQuestion& question);

// The count beside the tabs: "1 citation", "2 citations"; empty for zero or fewer.
QString citationCountText(qsizetype count);

// The continuation section's scale: at least 1.2.
double continuationScale(double interfaceScale);

// "Title  ·  p. 12" when the resolved context has a page; the title alone otherwise.
QString sourceLocationLabel(const QString& title, const QuestionSourceContext& context);

// The kind's name, for logs and test output.
QString contentKindName(ContentKind kind);

} // namespace questionAnswer

} // namespace tovan
