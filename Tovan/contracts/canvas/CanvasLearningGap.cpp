/*
 * Carries learning gaps as snake_case rows and derives from them the camelCase context of a
 * question that explores a gap. A context is built either by fromGap, from the question the gap
 * already names, or by exploring, from a question the caller supplies. Both take the principle
 * through gap.principle(), so an unlinked gap still yields a principle id.
 */
#include "contracts/canvas/CanvasLearningGap.h"

#include "foundation/WireCoding.h"

namespace tovan {

// The comparison is case-sensitive, so "Open", an empty status or any other text counts as
// inactive.
bool CanvasLearningGap::isActive() const { return status == u"open" || status == u"exploring"; }

CanvasLearningGap CanvasLearningGap::decode(const JsonValueRef& ref)
{
    CanvasLearningGap g;
    g.id = ref["id"].uuid();
    g.status = ref["status"].string();
    g.reason = ref["reason"].string();
    g.draft = ref["draft"].optionalString();
    g.principleTopicId = ref["principle_topic_id"].optionalUuid();
    // Required, unlike principle_topic_id above, because principle() falls back to it when the
    // link is absent.
    g.principleTopicIdSnapshot = ref["principle_topic_id_snapshot"].uuid();
    g.principleRootQuestionIdSnapshot = ref["principle_root_question_id_snapshot"].uuid();
    g.principleTitleSnapshot = ref["principle_title_snapshot"].string();
    g.gapKind = ref["gap_kind"].string();
    g.exploreQuestionId = ref["explore_question_id"].optionalUuid();
    g.detectedAt = ref["detected_at"].date();
    return g;
}

OrderedJsonObject CanvasLearningGap::encode() const
{
    OrderedJsonObject o;
    o.insert("id", wire::uuidText(id));
    o.insert("status", status);
    o.insert("reason", reason);
    wire::insertIf(o, "draft", draft);
    wire::insertIf(o, "principle_topic_id", principleTopicId);
    o.insert("principle_topic_id_snapshot", wire::uuidText(principleTopicIdSnapshot));
    o.insert("principle_root_question_id_snapshot", wire::uuidText(principleRootQuestionIdSnapshot));
    o.insert("principle_title_snapshot", principleTitleSnapshot);
    o.insert("gap_kind", gapKind);
    wire::insertIf(o, "explore_question_id", exploreQuestionId);
    o.insert("detected_at", wire::dateText(detectedAt));
    return o;
}

std::optional<CanvasQuestionGapContext> CanvasQuestionGapContext::fromGap(const CanvasLearningGap& gap)
{
    // This test guards the dereference below. Status is not consulted: an inactive gap that still
    // names a question gives a context too, with its status copied unchanged.
    if (!gap.exploreQuestionId)
        return std::nullopt;
    return CanvasQuestionGapContext{*gap.exploreQuestionId, gap.id,     gap.principle(), gap.principleTitleSnapshot,
                                    gap.gapKind,            gap.status};
}

CanvasQuestionGapContext CanvasQuestionGapContext::exploring(const QUuid& questionId, const CanvasLearningGap& gap)
{
    // The status is fixed instead of copied, so a gap still marked "open" gives a context marked
    // "exploring". The gap itself is not changed, and its own exploreQuestionId is ignored in
    // favour of the argument. Values go in by position, with three ids followed by three strings,
    // so their order must follow the struct.
    return {questionId, gap.id, gap.principle(), gap.principleTitleSnapshot, gap.gapKind, QStringLiteral("exploring")};
}

CanvasQuestionGapContext CanvasQuestionGapContext::decode(const JsonValueRef& ref)
{
    CanvasQuestionGapContext c;
    c.questionId = ref["questionId"].uuid();
    c.gapId = ref["gapId"].uuid();
    c.principleTopicId = ref["principleTopicId"].uuid();
    c.principleTitle = ref["principleTitle"].string();
    c.gapKind = ref["gapKind"].string();
    c.status = ref["status"].string();
    return c;
}

OrderedJsonObject CanvasQuestionGapContext::encode() const
{
    OrderedJsonObject o;
    o.insert("questionId", wire::uuidText(questionId));
    o.insert("gapId", wire::uuidText(gapId));
    o.insert("principleTopicId", wire::uuidText(principleTopicId));
    o.insert("principleTitle", principleTitle);
    o.insert("gapKind", gapKind);
    o.insert("status", status);
    return o;
}

} // namespace tovan
