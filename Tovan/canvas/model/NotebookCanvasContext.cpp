// NotebookCanvasModel: the learning record, source passages and citations, selection and search.

#include "canvas/model/NotebookCanvasModel.h"

#include "canvas/model/PrincipleEvidenceDerivation.h"
#include "foundation/TextFolding.h"

namespace tovan {

QString NotebookCanvasModel::explainDraftText()
{
    return QStringLiteral("Send or clear your current draft before explaining a passage.");
}

QString NotebookCanvasModel::explainPrompt()
{
    return QStringLiteral("Explain this passage in plain language. Define important terms and clarify the main idea:");
}

QString NotebookCanvasModel::explorePrompt(const QString& title)
{
    return QStringLiteral("What do I want to understand about ") + title + QStringLiteral("?");
}

// --- learning record

void NotebookCanvasModel::applyPrinciples(const CanvasPrinciplesResponse& response)
{
    // Each list is replaced as a whole. A response without projections sets an empty list, so
    // those of an earlier response don't linger.
    setPrinciples(response.principles);
    setPrincipleEvidence(response.evidence);
    setPrincipleEvents(response.principleEvents);
    setPrincipleEvidenceProjections(
        response.evidenceProjections.value_or(QList<CanvasPrincipleEvidenceProjectionRecord>{}));
    setGaps(response.gaps);
    // Contexts are entered one by one under their question's id. A gap that yields no context is
    // passed over, and entries for other questions are not removed here.
    for (const CanvasLearningGap& gap : response.gaps)
        if (auto context = CanvasQuestionGapContext::fromGap(gap))
            setGapContextEntry(context->questionId, *context);
}

PrincipleEvidenceProjection NotebookCanvasModel::evidenceProjection(const QUuid& principleID) const
{
    // Resolved afresh on each call against the current time, so the result can differ between
    // calls even when the records have not changed.
    return principleEvidence::resolve(principleID, m_principleEvidenceProjections, m_principleEvents, now());
}

// Finds the question to continue from, in four steps: the preferred ids in order, the active
// evidence events from last to first, the most recently updated question linked as evidence, then
// the fallback ids. Only questions with a ready answer count at any step, so an id that is pending
// or not loaded is passed over and the search goes on.
std::optional<CanvasQuestion> NotebookCanvasModel::parentQuestion(const QUuid& principleID,
                                                                  const QList<QUuid>& preferring,
                                                                  const QList<QUuid>& fallback) const
{
    // The map points into m_questions, so that list must not change while the map is in use. The
    // result is returned as a copy and doesn't depend on it. For a repeated id the first ready
    // question is kept.
    QHash<QUuid, const CanvasQuestion*> answered;
    for (const CanvasQuestion& q : m_questions)
        if (q.answerStatus == CanvasAnswerStatus::ready && !answered.contains(q.id))
            answered.insert(q.id, &q);
    auto pick = [&](const QUuid& id) -> std::optional<CanvasQuestion> {
        if (const auto* q = answered.value(id))
            return *q;
        return std::nullopt;
    };

    for (const QUuid& id : preferring)
        if (auto q = pick(id))
            return q;

    const PrincipleEvidenceProjection projection = evidenceProjection(principleID);
    // Walks backwards, so the last event in the projection's order that names an answered question
    // wins.
    for (auto it = projection.activeEvents.crbegin(); it != projection.activeEvents.crend(); ++it)
        if (it->questionId)
            if (auto q = pick(*it->questionId))
                return q;

    const CanvasQuestion* best = nullptr;
    for (const CanvasPrincipleEvidence& link : m_principleEvidence) {
        if (link.principleTopicId != principleID)
            continue;
        const CanvasQuestion* q = answered.value(link.questionId);
        if (!q)
            continue;
        // Equal update times are settled by comparing the ids, so the choice doesn't depend on the
        // order of the evidence list. With both updated at 10:00, the question whose id compares
        // greater is taken.
        if (!best || q->updatedAt > best->updatedAt
            || (q->updatedAt == best->updatedAt && compareUuidText(q->id, best->id) > 0))
            best = q;
    }
    if (best)
        return *best;

    for (const QUuid& id : fallback)
        if (auto q = pick(id))
            return q;
    return std::nullopt;
}

// The question already linked to the gap's exploration is tried first; the principle's root
// question, as recorded in the gap, comes last.
std::optional<CanvasQuestion> NotebookCanvasModel::parentQuestion(const CanvasLearningGap& gap) const
{
    QList<QUuid> preferring;
    if (gap.exploreQuestionId)
        preferring.append(*gap.exploreQuestionId);
    return parentQuestion(gap.principle(), preferring, {gap.principleRootQuestionIdSnapshot});
}

void NotebookCanvasModel::explorePrinciple(const CanvasPrinciple& principle)
{
    // Without an answered question the parent is empty and the next question becomes a new root,
    // although the edge type is still set to follow-up. The gap id is cleared so that the chip
    // shows this principle and not a gap explored before.
    const std::optional<CanvasQuestion> parent = parentQuestion(principle.id, {}, {principle.rootQuestionId});
    const std::optional<QUuid> parentID = parent ? std::optional<QUuid>(parent->id) : std::nullopt;
    setComposerParentID(parentID);
    setComposerEdgeType(CanvasEdgeType::followup);
    setComposerPrincipleID(principle.id);
    setComposerGapID(std::nullopt);
    setComposerText(explorePrompt(principle.title));
    setSelectedQuestionID(parentID);
    // The request is a counter, so each one is a new value and asking twice in a row still counts
    // as a change. NotebookCanvasComposerState listens for that change and focuses the composer.
    setComposerFocusRequest(m_composerFocusRequest + 1);
    setInsightsVisible(false);
    setMindMapVisible(false);
}

void NotebookCanvasModel::exploreGap(const CanvasLearningGap& gap, bool keepInsightsOpen)
{
    const std::optional<CanvasQuestion> parent = parentQuestion(gap);
    const std::optional<QUuid> parentID = parent ? std::optional<QUuid>(parent->id) : std::nullopt;
    // A source is kept only together with a passage. Without an anchor, a source id left from
    // earlier would tie the gap's question to an unrelated source.
    if (!m_composerAnchor)
        setComposerSourceID(std::nullopt);
    setComposerParentID(parentID);
    setComposerEdgeType(CanvasEdgeType::followup);
    setComposerPrincipleID(gap.principle());
    setComposerGapID(gap.id);
    // A draft stored with the gap wins over the generated prompt, even if that draft is an empty
    // string.
    setComposerText(gap.draft ? *gap.draft : explorePrompt(gap.principleTitleSnapshot));
    setSelectedQuestionID(parentID);
    setComposerFocusRequest(m_composerFocusRequest + 1);
    if (!keepInsightsOpen)
        setInsightsVisible(false);
    setMindMapVisible(false);
}

// --- passages and citations

void NotebookCanvasModel::openCitation(const CanvasCitation& citation)
{
    // A fresh id marks each opening as a new request, so opening the same citation again can be
    // told from the first time.
    setSourceNavigationRequestID(QUuid::createUuid());
    setSelectedQuestionID(citation.questionId);
    setSelectedCitation(citation);
    // The reader is led either by a citation or by a question's own passage. This method clears
    // the question, and openSourceContext clears the citation, so an old target doesn't compete
    // with the new one.
    setSelectedSourceQuestionID(std::nullopt);
    setSelectedCompanionSourceID(citation.sourceId);
}

void NotebookCanvasModel::openSourceContext(const QUuid& questionID)
{
    const std::optional<CanvasQuestion> q = question(questionID);
    if (!q || !q->sourceId)
        return;
    const QString quote =
        q->sourceAnchor && q->sourceAnchor->quoteText ? text::trimmed(*q->sourceAnchor->quoteText) : QString();
    // Without a quote of its own the question gives no text to find in the source, so the first
    // available citation of the same source with a non-blank quote is opened instead. If there is
    // none, the source is still opened for the question.
    if (quote.isEmpty()) {
        for (const CanvasCitation& c : m_citationsByQuestion.value(questionID))
            if (c.sourceId == *q->sourceId && c.sourceAvailable && !text::trimmed(c.quoteText).isEmpty()) {
                openCitation(c);
                return;
            }
    }
    setSelectedQuestionID(questionID);
    setSelectedCitation(std::nullopt);
    setSelectedSourceQuestionID(questionID);
    setSelectedCompanionSourceID(q->sourceId);
    setSourceNavigationRequestID(QUuid::createUuid());
}

// Replaces whatever text the composer holds without asking, unlike explainPassage, which refuses
// when there is a draft.
void NotebookCanvasModel::fillComposer(const QUuid& parentID, CanvasEdgeType edgeType, const QString& text)
{
    setComposerParentID(parentID);
    setComposerEdgeType(edgeType);
    setComposerText(text);
    setSelectedQuestionID(parentID);
    setComposerFocusRequest(m_composerFocusRequest + 1);
}

void NotebookCanvasModel::setComposerPassage(const QUuid& sourceID, const SourceReaderSelection& selection,
                                             std::optional<QUuid> annotationID)
{
    CanvasSourceAnchor anchor;
    anchor.annotationId = annotationID;
    anchor.pageNumber = selection.pageNumber;
    anchor.sectionLabel = selection.sectionLabel;
    anchor.timestamp = selection.timestamp;
    anchor.quoteText = selection.text;
    anchor.startOffset = selection.startOffset;
    anchor.endOffset = selection.endOffset;
    // The anchor also carries the draft's attachments. The whole anchor is replaced here, so they
    // are copied in again; with none, the field stays unset.
    if (!m_composerAttachments.isEmpty())
        anchor.attachments = m_composerAttachments;
    setComposerSourceID(sourceID);
    setComposerAnchor(anchor);
}

void NotebookCanvasModel::attachPassage(const QUuid& sourceID, const SourceReaderSelection& selection)
{
    setComposerPassage(sourceID, selection);
    // The selected question becomes the parent. With no selection, the parent and edge type
    // already chosen are left alone.
    if (m_selectedQuestionID) {
        setComposerParentID(m_selectedQuestionID);
        setComposerEdgeType(CanvasEdgeType::followup);
    }
    setComposerFocusRequest(m_composerFocusRequest + 1);
}

void NotebookCanvasModel::explainPassage(const QUuid& sourceID, const SourceReaderSelection& selection)
{
    // During a submission the call is ignored without a message. A draft, whether text or only
    // attachments, is kept and reported instead of being overwritten.
    if (m_submitting)
        return;
    if (!text::trimmed(m_composerText).isEmpty() || !m_composerAttachments.isEmpty()) {
        setMutationError(explainDraftText());
        return;
    }
    // Principle and gap are cleared too, so the explanation isn't linked to something explored
    // before.
    setComposerParentID(std::nullopt);
    setComposerPrincipleID(std::nullopt);
    setComposerGapID(std::nullopt);
    // This makes a selected question the parent, which is why the parent has to be cleared again
    // afterwards and not only before.
    attachPassage(sourceID, selection);
    setComposerParentID(std::nullopt); // an explanation starts a new root question
    setComposerText(explainPrompt() + QStringLiteral("\n\n") + selection.text);
    setComposerFocusRequest(m_composerFocusRequest + 1);
}

// Links a saved highlight to the composer's passage, but only if that passage is still the same
// one: same source, same page and the same quote apart from outer white space. If the composer has
// moved on to another passage, nothing changes.
void NotebookCanvasModel::rememberHighlightContext(const QUuid& sourceID, const SourceReaderSelection& selection,
                                                   const QUuid& annotationID)
{
    if (m_composerSourceID != sourceID || !m_composerAnchor)
        return;
    const CanvasSourceAnchor& anchor = *m_composerAnchor;
    if (!anchor.pageNumber || *anchor.pageNumber != selection.pageNumber || !anchor.quoteText
        || text::trimmed(*anchor.quoteText) != text::trimmed(selection.text))
        return;
    // Works on a copy, since the reference points at the member that the setter is about to
    // replace.
    CanvasSourceAnchor linked = anchor;
    linked.annotationId = annotationID;
    setComposerAnchor(linked);
}

// --- selection, focus, search

void NotebookCanvasModel::focusQuestion(const QUuid& id)
{
    // An unknown id changes nothing, so selection, expansion and parent can't end up naming a
    // question that isn't loaded.
    if (indexOfQuestion(id) < 0)
        return;
    setSelectedQuestionID(id);
    setExpandedQuestionID(id);
    setQuestionFocusRequestID(QUuid::createUuid());
    setComposerParentID(id);
    setComposerEdgeType(CanvasEdgeType::followup);
}

// The ids are taken by value because the coroutine may be suspended in refresh, when a caller's
// references could already be gone.
QCoro::Task<bool> NotebookCanvasModel::revealQuestion(QUuid notebookID, QUuid questionID)
{
    // Copied into a local before the wait: the model may be destroyed during refresh, and then
    // only this copy, not a member, may be read.
    const Alive alive = m_alive;
    if (notebookID != m_notebookID)
        co_return false;
    if (indexOfQuestion(questionID) < 0) {
        co_await refresh();
        if (!*alive)
            co_return false;
    }
    // One refresh is tried; a question still missing after it gives false and leaves the selection
    // as it was.
    if (indexOfQuestion(questionID) < 0)
        co_return false;
    focusQuestion(questionID);
    co_return true;
}

// Goes through the questions in their own order and keeps folded text between calls, so that
// typing folds only new or changed text again. A blank search returns nothing and leaves the kept
// state untouched.
QList<CanvasQuestion> NotebookCanvasModel::searchResults() const
{
    const QString trimmed = text::trimmed(m_searchText);
    QList<CanvasQuestion> results;
    if (trimmed.isEmpty())
        return results;
    const QString needle = text::fold(trimmed);

    // Line the kept foldings up with the questions again after questions came, went or moved.
    bool aligned = m_searchFolding.size() == m_questions.size();
    for (qsizetype i = 0; aligned && i < m_questions.size(); ++i)
        aligned = m_searchFolding[i].id == m_questions[i].id;
    if (!aligned) {
        // Entries are moved over by question id, so a reordered list keeps its foldings. A new
        // question gets an entry whose search number is still 0, which makes the loop below fold
        // it.
        QHash<QUuid, qsizetype> previous;
        previous.reserve(m_searchFolding.size());
        for (qsizetype i = 0; i < m_searchFolding.size(); ++i)
            previous.insert(m_searchFolding[i].id, i);
        QList<SearchFolding> lined;
        lined.reserve(m_questions.size());
        for (const CanvasQuestion& q : m_questions) {
            const auto it = previous.find(q.id);
            if (it != previous.end() && it.value() >= 0) {
                lined.append(std::move(m_searchFolding[it.value()]));
                it.value() = -1; // a repeated id gets an entry of its own
            } else {
                SearchFolding fresh;
                fresh.id = q.id;
                lined.append(std::move(fresh));
            }
        }
        m_searchFolding = std::move(lined);
    }

    // The same buffer, or else the same characters: comparing is far cheaper than folding again.
    const auto same = [](const QString& a, const QString& b) {
        return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
    };
    // Searches are numbered from 1, so 0 can mean "no search yet" here and "never folded" in an
    // entry.
    const quint64 last = m_searchCount;
    const quint64 current = ++m_searchCount;
    // Text without the old needle can't contain a longer one that includes it. After "cell", a
    // search for "cells" narrows and can skip the earlier misses; going back to "cell" doesn't
    // narrow, so all are tested again.
    const bool narrows = last != 0 && !m_lastSearchNeedle.isEmpty() && needle.contains(m_lastSearchNeedle);
    for (qsizetype i = 0; i < m_questions.size(); ++i) {
        const CanvasQuestion& q = m_questions[i];
        SearchFolding& folding = m_searchFolding[i];
        const bool known = folding.search != 0;
        bool changed = !known;
        if (!known || !same(folding.question, q.questionText)) {
            folding.question = q.questionText;
            folding.foldedQuestion = text::fold(q.questionText);
            changed = true;
        }
        // The order of the tests matters: presence is compared first, so the kept answer is read
        // only when both sides have one.
        if (!known || folding.answer.has_value() != q.answerText.has_value()
            || (q.answerText && !same(*folding.answer, *q.answerText))) {
            folding.answer = q.answerText;
            folding.foldedAnswer = q.answerText ? text::fold(*q.answerText) : QString();
            changed = true;
        }
        // A miss can be reused only if it came from the search just before this one and neither
        // text has changed since. Earlier matches are tested again, because the longer needle may
        // no longer fit.
        const bool ruledOut = narrows && !changed && folding.search == last && !folding.matched;
        // Question and answer are tested separately, so a needle can't match across the end of one
        // and the start of the other.
        folding.matched = !ruledOut && (folding.foldedQuestion.contains(needle)
                                        || (q.answerText && folding.foldedAnswer.contains(needle)));
        folding.search = current;
        if (folding.matched)
            results.append(q);
    }
    m_lastSearchNeedle = needle;
    return results;
}

QList<CanvasSourceSummary> NotebookCanvasModel::availableLinkedSources() const
{
    QList<CanvasSourceSummary> result;
    // A source must be both available and linked to the notebook; the order of m_sources is kept.
    for (const CanvasSourceSummary& s : m_sources)
        if (s.available && m_linkedSourceIDs.contains(s.id))
            result.append(s);
    return result;
}

QList<CanvasQuestion> NotebookCanvasModel::questions(const QUuid& forSource) const
{
    QList<CanvasQuestion> result;
    // A question without a source has an empty optional here, which equals no id.
    for (const CanvasQuestion& q : m_questions)
        if (q.sourceId == forSource)
            result.append(q);
    // The selected question is added even if it belongs to another source or to none, so it stays
    // in the list while a source is open. The id check prevents a second copy, and the sort
    // afterwards moves it from the end to its place by creation.
    if (m_selectedQuestionID)
        if (const auto selected = question(*m_selectedQuestionID))
            if (std::none_of(result.cbegin(), result.cend(), [&](const CanvasQuestion& q) { return q.id == selected->id; }))
                result.append(*selected);
    CanvasQuestion::sortByCreation(result);
    return result;
}

} // namespace tovan
