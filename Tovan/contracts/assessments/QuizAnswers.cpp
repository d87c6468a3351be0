/*
 * Converts the bodies for answering a quiz item and for saving a practice-test draft, along with
 * their replies. The two requests only encode, while the replies also decode. A saved draft comes
 * back nested in QuizDraftSaveResponse, and its revision is what the next QuizDraftSaveRequest for
 * that item has to carry. Optional data is left out when unset; the other keys are written even if
 * their text is empty.
 */
#include "contracts/assessments/QuizAnswers.h"

#include "foundation/WireCoding.h"

namespace tovan {

OrderedJsonObject QuizResponseRequest::encode() const
{
    OrderedJsonObject o;
    // The four contract keys come from the struct's members, in the same order as
    // assessmentContract::writeConstants, so a changed member would show up in the body.
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    o.insert("generatorVersion", generatorVersion);
    o.insert("graderVersion", graderVersion);
    o.insert("attemptId", wire::uuidText(attemptId));
    o.insert("itemId", wire::uuidText(itemId));
    o.insert("response", response);
    // Written even when empty, and also alongside skip = true; nothing here blanks the answer of a
    // skipped item.
    o.insert("selectedChoice", selectedChoice);
    o.insert("skip", skip);
    return o;
}

QuizResponseResult QuizResponseResult::decode(const JsonValueRef& ref)
{
    QuizResponseResult r;
    r.schemaVersion = ref["schemaVersion"].integer();
    // Of the contract keys only schemaVersion is kept, so encoding a decoded result does not
    // restore the other three.
    r.responseId = ref["responseId"].uuid();
    r.result = decodeQuizEnum<QuizResult>(ref["result"]);
    r.feedback = ref["feedback"].string();
    r.missingConcepts = wire::stringList(ref["missingConcepts"]);
    r.correctAnswer = ref["correctAnswer"].string();
    r.principles = ref["principles"].arrayOf<QuizPrincipleProvenance>();
    r.gap = ref["gap"].optional([](const JsonValueRef& g) { return QuizGapAction::decode(g); });
    r.reused = ref["reused"].boolean();
    return r;
}

OrderedJsonObject QuizResponseResult::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("responseId", wire::uuidText(responseId));
    o.insert("result", rawValue(result));
    o.insert("feedback", feedback);
    o.insert("missingConcepts", wire::stringArray(missingConcepts));
    o.insert("correctAnswer", correctAnswer);
    o.insert("principles", wire::encodedArray(principles));
    // The only key of this result that may be missing: without a gap it is left out, not written
    // as null.
    if (gap)
        o.insert("gap", gap->encode());
    o.insert("reused", reused);
    return o;
}

OrderedJsonObject QuizDraftSaveRequest::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    o.insert("generatorVersion", generatorVersion);
    o.insert("graderVersion", graderVersion);
    o.insert("itemId", wire::uuidText(itemId));
    o.insert("responseText", responseText);
    o.insert("selectedChoice", selectedChoice);
    o.insert("currentPosition", currentPosition);
    // Sent exactly as the caller set it. If the last reply for this item held revision 4, this
    // must be 4, not 5.
    o.insert("revision", revision);
    return o;
}

SavedQuizDraft SavedQuizDraft::decode(const JsonValueRef& ref)
{
    SavedQuizDraft d;
    d.itemId = ref["itemId"].uuid();
    d.responseText = ref["responseText"].string();
    d.selectedChoice = ref["selectedChoice"].string();
    d.savedAt = ref["savedAt"].date();
    d.revision = ref["revision"].integer();
    return d;
}

OrderedJsonObject SavedQuizDraft::encode() const
{
    OrderedJsonObject o;
    o.insert("itemId", wire::uuidText(itemId));
    o.insert("responseText", responseText);
    o.insert("selectedChoice", selectedChoice);
    o.insert("savedAt", wire::dateText(savedAt));
    o.insert("revision", revision);
    return o;
}

QuizDraftSaveResponse QuizDraftSaveResponse::decode(const JsonValueRef& ref)
{
    QuizDraftSaveResponse r;
    r.schemaVersion = ref["schemaVersion"].integer();
    // The draft is a nested object, whereas currentPosition belongs to the reply itself and is
    // read from the top level.
    r.draft = SavedQuizDraft::decode(ref["draft"]);
    r.currentPosition = ref["currentPosition"].integer();
    r.serverNow = ref["serverNow"].date();
    return r;
}

OrderedJsonObject QuizDraftSaveResponse::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("draft", draft.encode());
    o.insert("currentPosition", currentPosition);
    o.insert("serverNow", wire::dateText(serverNow));
    return o;
}

} // namespace tovan
