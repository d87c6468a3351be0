// NotebookCanvasModel: moves, edits, flags, simpler answers, auto-arrange and deletes.

#include "canvas/model/NotebookCanvasModel.h"

#include "backend/RailwayClientError.h"
#include "canvas/model/NotebookCanvasModelSupport.h"
#include "contracts/canvas/CanvasMutationResponse.h"
#include "contracts/canvas/CanvasSimplerResponse.h"
#include "foundation/TextFolding.h"

namespace tovan {

// Takes the next number from one counter and records it as the question's latest change. A reply
// is compared with that record, so of two overlapping changes numbered 5 and 6 only the reply to 6
// can still be applied.
quint64 NotebookCanvasModel::beginQuestionChange(const QUuid& id)
{
    const quint64 token = ++m_changeTokens;
    m_questionChangeTokens.insert(id, token);
    return token;
}

bool NotebookCanvasModel::isCurrentQuestionChange(const QUuid& id, quint64 token) const
{
    // A question without an entry reads as 0 here.
    return m_questionChangeTokens.value(id) == token;
}

void NotebookCanvasModel::applyQuestionReply(const QUuid& id, quint64 token, const CanvasQuestion& reply)
{
    // Only the latest change of a question counts, and a question a refresh removed stays removed.
    if (!isCurrentQuestionChange(id, token) || indexOfQuestion(reply.id) < 0)
        return;
    upsertQuestion(reply);
}

// The failure of an overtaken change is dropped, so it cannot put an error on a card whose newer
// change is still running or has already succeeded.
void NotebookCanvasModel::recordQuestionChangeFailure(const QUuid& id, quint64 token, const std::exception_ptr& error)
{
    if (isCurrentQuestionChange(id, token))
        setQuestionErrorEntry(id, canvasmodel_detail::describeError(error));
}

void NotebookCanvasModel::moveQuestion(const QUuid& id, QPointF center)
{
    const qsizetype i = indexOfQuestion(id);
    if (i < 0)
        return;
    // A reply to an earlier change would put the card back where it was.
    beginQuestionChange(id);
    touchLocal(id);
    CanvasQuestion q = m_questions.at(i);
    // The caller gives the centre of the card, while the model keeps its top left corner, so half
    // the card size comes off each axis.
    q.layoutX = center.x() - CanvasLayoutAlgorithm::halfCardWidth;
    q.layoutY = center.y() - CanvasLayoutAlgorithm::halfCardHeight;
    // A drag that ends on the same spot stops here without a signal, but its token is already
    // taken, so replies to earlier changes stay ignored.
    if (m_questions.at(i) == q)
        return;
    m_questions[i] = q;
    // A drag moves one card many times a second: the kept arrangements move it and what it carries
    // instead of being laid out again, and come out as a new layout would.
    const CanvasWorldPoint corner{*q.layoutX, *q.layoutY};
    // The iterator is advanced by hand because erase already returns the next entry. An
    // arrangement in which moveCard does not succeed is dropped from the cache instead of being
    // kept with an outdated position.
    for (auto it = m_cachedArrangements.begin(); it != m_cachedArrangements.end();) {
        if (CanvasLayoutAlgorithm::moveCard(it.value(), id, corner))
            ++it;
        else
            it = m_cachedArrangements.erase(it);
    }
    Q_EMIT questionChanged(id);
}

// moveQuestion changes only the model; this sends the position the model holds at the time of the
// call. A further move during the request takes a newer token, and the reply is then ignored.
QCoro::Task<void> NotebookCanvasModel::saveQuestionPosition(QUuid id)
{
    // The copy lives in the coroutine frame, so it can still be read after a co_await when the
    // model has been destroyed. No member may be touched after a wait before this flag is checked.
    const Alive alive = m_alive;
    const std::optional<CanvasQuestion> q = question(id);
    if (!q)
        co_return;
    const quint64 token = beginQuestionChange(id);
    try {
        const CanvasMutationResponse reply =
            co_await m_repository.saveQuestionPosition(id, q->layoutX, q->layoutY, lifetime());
        if (!*alive)
            co_return;
        // Thrown inside the try block, so a reply without a question ends as an error on the card
        // just like a failed request.
        if (!reply.question)
            throw RailwayClientError::invalidResponse();
        applyQuestionReply(id, token, *reply.question);
    } catch (...) {
        if (*alive)
            recordQuestionChangeFailure(id, token, std::current_exception());
    }
}

QCoro::Task<void> NotebookCanvasModel::editQuestion(QUuid id, QString text)
{
    const Alive alive = m_alive;
    const QString trimmed = text::trimmed(text);
    // Blank text returns before a token is taken, which leaves a change that is already running
    // undisturbed.
    if (trimmed.isEmpty())
        co_return;
    const quint64 token = beginQuestionChange(id);
    try {
        const CanvasQuestion reply = co_await m_repository.updateQuestionText(id, trimmed, lifetime());
        if (!*alive)
            co_return;
        // The tests of applyQuestionReply are repeated here because a dropped reply must also skip
        // the marking of the answers below.
        if (!isCurrentQuestionChange(id, token) || indexOfQuestion(reply.id) < 0)
            co_return;
        upsertQuestion(reply);
        // Answers below the edited question were given in its old words.
        const QSet<QUuid> below = CanvasLayoutAlgorithm::descendantIDs(id, m_questions);
        // The loop runs over its own copy of the list, so a change to m_questions while marking
        // cannot invalidate the iteration.
        for (const CanvasQuestion& q : QList<CanvasQuestion>(m_questions))
            if (below.contains(q.id))
                markAnswerStale(q.id);
    } catch (...) {
        if (*alive)
            recordQuestionChangeFailure(id, token, std::current_exception());
    }
}

// Sends the opposite of the flag as the model holds it now. The card itself changes only when the
// reply is applied, so a failure needs no undoing.
QCoro::Task<void> NotebookCanvasModel::sendFlag(QUuid id, bool note)
{
    const Alive alive = m_alive;
    const std::optional<CanvasQuestion> q = question(id);
    if (!q)
        co_return;
    const quint64 token = beginQuestionChange(id);
    try {
        CanvasMutationResponse reply;
        if (note)
            reply = co_await m_repository.setSavedAsNote(id, !q->savedAsNote, lifetime());
        else
            reply = co_await m_repository.setSavedAsFlashcard(id, !q->savedAsFlashcard, lifetime());
        if (!*alive)
            co_return;
        if (!reply.question)
            throw RailwayClientError::invalidResponse();
        applyQuestionReply(id, token, *reply.question);
    } catch (...) {
        if (*alive)
            recordQuestionChangeFailure(id, token, std::current_exception());
    }
}

QCoro::Task<void> NotebookCanvasModel::toggleFlashcard(QUuid id) { return sendFlag(id, false); }

QCoro::Task<void> NotebookCanvasModel::toggleNote(QUuid id) { return sendFlag(id, true); }

QCoro::Task<void> NotebookCanvasModel::simplify(QUuid id)
{
    const Alive alive = m_alive;
    // Its own slot: a simpler text answers a different request than the question changes.
    const quint64 token = ++m_changeTokens;
    m_simplifyTokens.insert(id, token);
    try {
        const CanvasSimplerResponse reply = co_await m_repository.requestSimplerAnswer(id, lifetime());
        if (!*alive || m_simplifyTokens.value(id) != token)
            co_return;
        // Looked up after the wait, because the list may have changed meanwhile and an earlier
        // index could point at another card.
        const qsizetype i = indexOfQuestion(id);
        if (i < 0)
            co_return;
        touchLocal(id);
        CanvasQuestion q = m_questions.at(i);
        // Only this field is taken from the reply; the rest comes from the current question, so
        // edits made during the request survive.
        q.simplerAnswerText = reply.text;
        replaceQuestionAt(i, q);
    } catch (...) {
        if (*alive && m_simplifyTokens.value(id) == token)
            setQuestionErrorEntry(id, canvasmodel_detail::describeError(std::current_exception()));
    }
}

// Gives true only after the request succeeded and the cards were handed to the layout. The
// selected question serves as anchor, or the first one when nothing is selected; an empty canvas
// gives false without a request.
QCoro::Task<bool> NotebookCanvasModel::autoArrange()
{
    const Alive alive = m_alive;
    std::optional<QUuid> anchor = m_selectedQuestionID;
    if (!anchor && !m_questions.isEmpty())
        anchor = m_questions.first().id;
    if (!anchor)
        co_return false;
    try {
        co_await m_repository.autoSpace(*anchor, lifetime());
    } catch (...) {
        if (*alive)
            setMutationError(canvasmodel_detail::describeError(std::current_exception()));
        co_return false;
    }
    if (!*alive)
        co_return false;
    // Every card is placed afresh by the layout.
    QList<CanvasQuestion> placed = m_questions;
    // Positions are cleared on a copy and only after the request succeeded, so a failure leaves
    // the cards where they are.
    for (CanvasQuestion& q : placed) {
        q.layoutX.reset();
        q.layoutY.reset();
    }
    setQuestions(std::move(placed));
    setMutationError(std::nullopt);
    co_return true;
}

// Nothing is removed locally: after the request succeeds, a refresh brings in the list as it now
// stands. A failure returns before that and leaves cards and selection alone.
QCoro::Task<void> NotebookCanvasModel::deleteQuestion(QUuid id, CanvasDeleteMode mode)
{
    const Alive alive = m_alive;
    const quint64 token = beginQuestionChange(id);
    try {
        co_await m_repository.deleteQuestion(id, mode, lifetime());
    } catch (...) {
        if (*alive)
            recordQuestionChangeFailure(id, token, std::current_exception());
        co_return;
    }
    if (!*alive)
        co_return;
    co_await refresh();
    // The refresh is a second wait, so the flag has to be checked again.
    if (!*alive)
        co_return;
    // Compared only now, since another card may have been expanded or selected during the waits,
    // and that choice is kept.
    if (m_expandedQuestionID == id)
        setExpandedQuestionID(std::nullopt);
    if (m_selectedQuestionID == id)
        setSelectedQuestionID(m_questions.isEmpty() ? std::nullopt : std::optional<QUuid>(m_questions.first().id));
}

} // namespace tovan
