/*
 * Derives the workspace mode from visibility flags, and works out which source the sources mode
 * should open and what number stands beside the notes. Nothing is kept between calls: each
 * function reads its arguments and returns a value. Source choice runs in two steps, first a list
 * of candidates in order of preference, which may hold duplicates or ids that cannot be opened,
 * then a check of each against the available sources.
 */
#include "canvas/model/CanvasWorkspaceModeRules.h"

#include "canvas/model/NotebookCanvasModel.h"

#include <QSet>

namespace tovan::canvasWorkspaceModes {

CanvasWorkspaceMode current(const Flags& flags)
{
    // A detached companion does not count, so the later checks still decide: with the source
    // detached and the mind map visible the result is mindMap.
    if (flags.companionSourceSelected && !flags.companionDetached)
        return CanvasWorkspaceMode::sources;
    if (flags.mindMapVisible)
        return CanvasWorkspaceMode::mindMap;
    if (flags.insightsVisible)
        return CanvasWorkspaceMode::notes;
    return CanvasWorkspaceMode::canvas;
}

CanvasWorkspaceMode selectionTarget(CanvasWorkspaceMode chosen, CanvasWorkspaceMode current)
{
    return chosen == current ? CanvasWorkspaceMode::canvas : chosen;
}

namespace canvasWorkspaceModeRulesDetail {

QSet<QUuid> availableSourceIDs(const NotebookCanvasModel& model)
{
    QSet<QUuid> ids;
    for (const CanvasSourceSummary& source : model.sources())
        if (source.available)
            ids.insert(source.id);
    return ids;
}

} // namespace canvasWorkspaceModeRulesDetail

QList<QUuid> companionSourceCandidates(const NotebookCanvasModel& model)
{
    const QSet<QUuid> available = canvasWorkspaceModeRulesDetail::availableSourceIDs(model);
    QList<QUuid> candidates;
    const auto add = [&candidates](const std::optional<QUuid>& id) {
        if (id)
            candidates.append(*id);
    };
    add(model.selectedCompanionSourceID());
    add(model.composerSourceID());
    if (const auto& selected = model.selectedQuestionID())
        if (const std::optional<CanvasQuestion> question = model.question(*selected))
            add(question->sourceId);
    const QList<CanvasSourceSummary> linked = model.availableLinkedSources();
    if (!linked.isEmpty())
        candidates.append(linked.first().id);
    // A question without a source, or with an unavailable one, is passed over, so a later question
    // can still supply the candidate.
    for (const CanvasQuestion& question : model.questions()) {
        if (question.sourceId && available.contains(*question.sourceId)) {
            candidates.append(*question.sourceId);
            break;
        }
    }
    // The workspace's other sources are not this notebook's: a notebook with none of its own (a new
    // one) would read, and file its questions under, a file the learner never linked to it.
    return candidates;
}

std::optional<QUuid> preferredCompanionSource(const NotebookCanvasModel& model)
{
    const QSet<QUuid> available = canvasWorkspaceModeRulesDetail::availableSourceIDs(model);
    // A selected source that is no longer available is skipped rather than ending the search, so
    // the next candidate gets its turn.
    for (const QUuid& id : companionSourceCandidates(model))
        if (available.contains(id))
            return id;
    return std::nullopt;
}

int notesCount(const NotebookCanvasModel& model)
{
    int count = int(model.notes().size());
    for (const CanvasQuestion& question : model.questions())
        if (question.savedAsFlashcard)
            ++count;
    return count;
}

} // namespace tovan::canvasWorkspaceModes
