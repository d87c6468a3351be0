/*
 * Builds in-memory records whose ids and times agree with one another, so a snapshot can be given
 * to a model without going through JSON. Times are counted from fixedNow(), and ids come from
 * uuidN() in separate ranges: questions use n itself, citations 100 + n, gaps 700 + n, the
 * notebook 900. Keep n small, because question 900 would share the notebook's id. The QTest
 * specialisations at the end make failed comparisons print the enums' raw values.
 */
#pragma once

// Values for the canvas model tests, built directly as records (the wire coding has its own tests).

#include "CanvasFixtures.h"
#include "backend/TovanFailurePresentation.h"
#include "canvas/model/NotebookCanvasModel.h"
#include "contracts/canvas/CanvasMutationResponse.h"
#include "contracts/canvas/CanvasStreamEvent.h"
#include "contracts/canvas/PrincipleEvidenceState.h"

#include <QTest>

namespace tovan::test {

inline const QDateTime& fixedNow()
{
    static const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    return now;
}

inline QUuid notebookUuid() { return uuidN(900); }

// An edge is kept only with a parent, and a parent without an edge becomes a followup. A call with
// one argument lands here, since the overload in CanvasFixtures.h requires createdSecs.
inline CanvasQuestion makeQuestion(int n, CanvasAnswerStatus status = CanvasAnswerStatus::ready,
                                   std::optional<int> parent = std::nullopt,
                                   std::optional<CanvasEdgeType> edge = std::nullopt)
{
    CanvasQuestion q;
    q.id = uuidN(n);
    q.canvasId = notebookUuid();
    if (parent) {
        q.parentId = uuidN(*parent);
        q.edgeType = edge.value_or(CanvasEdgeType::followup);
    }
    q.questionText = QStringLiteral("Question %1").arg(n);
    // With other statuses answerText stays as constructed.
    if (status == CanvasAnswerStatus::ready || status == CanvasAnswerStatus::stale)
        q.answerText = QStringLiteral("Answer %1").arg(n);
    q.answerStatus = status;
    q.questionRevision = 1;
    q.answerRevision = 1;
    // Higher numbers are later by a second each: question 1 is created at 11:00:01 and question 2
    // at 11:00:02, against a fixed now of 12:00.
    q.createdAt = fixedNow().addSecs(-3600 + n);
    q.updatedAt = fixedNow().addSecs(-60);
    return q;
}

// Claim and chunk ids are the same whatever n is; vary source to get citations from different
// sources.
inline CanvasCitation makeCitation(int n, int question, int source = 400)
{
    CanvasCitation c;
    c.id = uuidN(100 + n);
    c.questionId = uuidN(question);
    c.claimId = uuidN(200);
    c.chunkId = uuidN(300);
    c.sourceId = uuidN(source);
    c.sourceTitle = QStringLiteral("Optics");
    c.sectionLabel = QStringLiteral("Ch. 2");
    c.quoteText = QStringLiteral("Quote %1").arg(n);
    c.sourceAvailable = true;
    return c;
}

inline CanvasLearningGap makeGap(int n, std::optional<int> exploreQuestion = std::nullopt)
{
    CanvasLearningGap g;
    g.id = uuidN(700 + n);
    g.principleTopicId = uuidN(600);
    g.principleTopicIdSnapshot = uuidN(601);
    g.principleRootQuestionIdSnapshot = uuidN(1);
    g.principleTitleSnapshot = QStringLiteral("Scattering");
    g.gapKind = QStringLiteral("misconception");
    g.status = QStringLiteral("open");
    if (exploreQuestion)
        g.exploreQuestionId = uuidN(*exploreQuestion);
    g.detectedAt = fixedNow();
    return g;
}

// The workspace and the notebook both carry uuidN(800), so the two have to change together. Pass
// an empty list for a notebook with no questions, as the default holds one.
inline NotebookCanvasSnapshot makeSnapshot(QList<CanvasQuestion> questions = {makeQuestion(1)})
{
    NotebookCanvasSnapshot s;
    s.contractVersion = QStringLiteral("claim-citations-v1");
    s.learningRecordContractVersion = QStringLiteral("learning-records-v1");
    s.workspace = {uuidN(800), QStringLiteral("Physics")};
    s.notebook = {notebookUuid(), uuidN(800), QStringLiteral("Light"), fixedNow().addDays(-2), fixedNow().addDays(-1)};
    s.questions = std::move(questions);
    return s;
}

inline CanvasSourceAnchor passageAnchor(std::optional<qint64> page, const QString& quote)
{
    CanvasSourceAnchor a;
    a.pageNumber = page;
    a.quoteText = quote;
    return a;
}

inline CanvasMutationResponse mutationReply(const std::optional<CanvasQuestion>& question)
{
    CanvasMutationResponse r;
    r.contractVersion = QStringLiteral("claim-citations-v1");
    r.question = question;
    return r;
}

inline QString snapshotFailure(const std::exception& e)
{
    const TovanFailurePresentation p(e, QStringLiteral("this notebook"));
    return p.title + QStringLiteral(". ") + p.message;
}

} // namespace tovan::test

namespace QTest {
// qstrdup copies the bytes before the temporary QByteArray dies, and QTest frees the result with
// delete[]. The specialisation must be visible before the first comparison that prints this type.
template <> inline char* toString(const tovan::CanvasAnswerStatus& status)
{
    return qstrdup(tovan::canvasAnswerStatus::rawValue(status).toUtf8().constData());
}
template <> inline char* toString(const tovan::CanvasEdgeType& type)
{
    return qstrdup(tovan::canvasEdgeType::rawValue(type).toUtf8().constData());
}
template <> inline char* toString(const tovan::PrincipleEvidenceState& state)
{
    return qstrdup(tovan::principleEvidenceState::rawValue(state).toUtf8().constData());
}
} // namespace QTest
