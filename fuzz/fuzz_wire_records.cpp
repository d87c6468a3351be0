// The backend's other answers: the input is a record's name, a line feed, then the JSON. Decoding
// gives the record or a TovanError; a record that can be written must decode again to itself, as
// the caches and the session keep what they write.
#include "FuzzSupport.h"

#include "contracts/account/APICapabilitiesResponse.h"
#include "contracts/assessments/QuizAnswers.h"
#include "contracts/assessments/QuizAttemptSession.h"
#include "contracts/assessments/QuizFinish.h"
#include "contracts/assessments/QuizGeneration.h"
#include "contracts/assessments/QuizRestorationState.h"
#include "contracts/assessments/WorkspaceQuizSnapshot.h"
#include "contracts/canvas/CanvasFollowupBackfillResponse.h"
#include "contracts/canvas/CanvasMutationResponse.h"
#include "contracts/canvas/CanvasPrinciplesResponse.h"
#include "contracts/canvas/CanvasQuestion.h"
#include "contracts/canvas/CanvasSimplerResponse.h"
#include "contracts/home/HomeDashboardProjectionEnvelope.h"
#include "contracts/sources/SourceAnnotation.h"
#include "contracts/sources/SourceDetail.h"
#include "contracts/sources/SourceDirectory.h"
#include "contracts/sources/SourceReaderContent.h"
#include "contracts/sources/SourceRequests.h"
#include "contracts/workspaces/DeletionResponses.h"
#include "contracts/workspaces/Workspace.h"
#include "contracts/workspaces/WorkspaceNotebook.h"
#include "contracts/workspaces/WorkspaceProjection.h"

#include <functional>
#include <map>
#include <string>

using namespace tovan;

namespace fuzzwirerecords {

using Check = std::function<void(const QByteArray&)>;

// Decodes; what decodes must write and decode again to the same record.
template <typename T> void roundTrip(const QByteArray& json)
{
    // The three steps have their own try blocks because a failure means something else in each:
    // unreadable input is a normal end, a record that refuses to be written is a normal end too,
    // but written text that does not decode is a failure. In one shared block the last would pass
    // for the first. T needs a default constructor, a static `decode`, an `encode` and `==`.
    T record;
    try {
        record = T::decode(JsonValueRef::parse(json));
    } catch (const TovanError&) {
        return;
    }
    QByteArray written;
    try {
        written = record.encode().toJson();
    } catch (const EncodingError&) {
        // A record may decode and still have no written form; nothing is left to compare then.
        return;
    }
    try {
        // Compares records, not text: the written JSON may differ from the input in spacing or key
        // order, as long as it decodes to an equal record.
        const T again = T::decode(JsonValueRef::parse(written));
        tovan::fuzz::check(again == record, "a record changed on its way through encode and decode");
    } catch (const TovanError&) {
        tovan::fuzz::fail("an encoded record does not decode");
    }
}

// Decodes only: the record is never written back.
template <typename T> void decodes(const QByteArray& json)
{
    // A TovanError is a normal answer here. An exception of another type is not caught and leaves
    // the fuzz target.
    try {
        (void)T::decode(JsonValueRef::parse(json));
    } catch (const TovanError&) {
    }
}

// Decodes in two stages, first the envelope, then the payload it carries in `projection`. The
// answer of `isSupportedContract` is dropped on purpose of reach: the payload is decoded whatever
// contract the envelope names, so both readers see the input. Nothing is written back.
void workspaceProjection(const QByteArray& json)
{
    try {
        const auto envelope = WorkspaceProjectionEnvelope::decode(JsonValueRef::parse(json));
        (void)envelope.isSupportedContract();
        (void)WorkspaceProjection::fromPayload(envelope.projection);
    } catch (const TovanError&) {
    }
}

// The table is built at the first call and lives until the process ends, so the returned reference
// stays valid across inputs.
const std::map<std::string, Check>& checks()
{
    // The keys are part of the input format: an input reaches a record only when its first line
    // equals a key exactly, letter case included. Renaming a key leaves the inputs that carry the
    // old name without effect. A new record needs a line here, with `roundTrip` if it can be
    // written and `decodes` if it is only read.
    static const std::map<std::string, Check> table{
        {"APICapabilitiesResponse", roundTrip<APICapabilitiesResponse>},
        {"CanvasFollowupBackfillResponse", roundTrip<CanvasFollowupBackfillResponse>},
        {"CanvasMutationResponse", roundTrip<CanvasMutationResponse>},
        {"CanvasPrinciplesResponse", roundTrip<CanvasPrinciplesResponse>},
        {"CanvasQuestion", roundTrip<CanvasQuestion>},
        {"CanvasSimplerResponse", roundTrip<CanvasSimplerResponse>},
        {"HomeDashboardProjectionEnvelope", roundTrip<HomeDashboardProjectionEnvelope>},
        {"SourceAnnotation", roundTrip<SourceAnnotation>},
        {"SourceAnnotationsResponse", decodes<SourceAnnotationsResponse>},
        {"SourceCitationReadiness", roundTrip<SourceCitationReadiness>},
        {"SourceCitationsResponse", decodes<SourceCitationsResponse>},
        {"SourceDetail", roundTrip<SourceDetail>},
        {"SourceDirectorySnapshot", roundTrip<SourceDirectorySnapshot>},
        {"SourcePrinciplesResponse", decodes<SourcePrinciplesResponse>},
        {"SourceProcessingResponse", decodes<SourceProcessingResponse>},
        {"SourceQuestionsResponse", decodes<SourceQuestionsResponse>},
        {"SourceReaderContent", roundTrip<SourceReaderContent>},
        {"SourceTopicNotebookResponse", decodes<SourceTopicNotebookResponse>},
        {"SignedSourceURLResponse", decodes<SignedSourceURLResponse>},
        {"DeleteSourcesResponse", decodes<DeleteSourcesResponse>},
        {"QuizAttemptSessionResponse", roundTrip<QuizAttemptSessionResponse>},
        {"QuizDraftSaveResponse", roundTrip<QuizDraftSaveResponse>},
        {"QuizFinishPendingResponse", roundTrip<QuizFinishPendingResponse>},
        {"QuizGenerationResponse", roundTrip<QuizGenerationResponse>},
        {"QuizResponseResult", roundTrip<QuizResponseResult>},
        {"QuizRestorationState", roundTrip<QuizRestorationState>},
        {"WorkspaceQuizSnapshot", roundTrip<WorkspaceQuizSnapshot>},
        {"Workspace", roundTrip<Workspace>},
        {"WorkspaceDeletionResponse", roundTrip<WorkspaceDeletionResponse>},
        {"WorkspaceNotebook", roundTrip<WorkspaceNotebook>},
        {"WorkspaceProjectionEnvelope", workspaceProjection},
    };
    return table;
}

} // namespace fuzzwirerecords

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = tovan::fuzz::bytesOf(data, size);
    // Only the first line feed separates; later ones belong to the JSON. "Workspace", a line feed
    // and "{}" give a cut of 9, the key "Workspace" and the JSON "{}". A carriage return before
    // the line feed would stay in the name and match nothing.
    const qsizetype cut = bytes.indexOf('\n');
    if (cut < 0)
        return 0;
    const auto& table = fuzzwirerecords::checks();
    const auto found = table.find(bytes.left(cut).toStdString());
    // An unknown name runs no decoder and is not an error.
    if (found != table.end())
        found->second(bytes.mid(cut + 1));
    return 0;
}
