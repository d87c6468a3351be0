#include "assessments/model/QuizGapComposerModel.h"

#include "backend/RailwayEventStream.h"
#include "backend/repositories/NotebookCanvasRepository.h"
#include "contracts/canvas/CanvasStreamEvent.h"
#include "foundation/Async.h"
#include "foundation/TovanError.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <functional>

namespace tovan {

namespace quizgapcomposer_detail {

// Reads the whole stream, whatever becomes of the model: the stream belongs to this task. Events
// and the end reach the model only while it lives.
QCoro::Task<void> runSubmission(QPointer<QuizGapComposerModel> model, RailwayEventStream stream,
                                std::function<void(QuizGapComposerModel*, const CanvasStreamEvent&)> apply,
                                std::function<void(QuizGapComposerModel*, const std::optional<QString>&)> finish)
{
    std::optional<QString> failure;
    try {
        // The task starts on the next turn, as a task does: submit() returns with the screen submitting.
        co_await async::sleep(std::chrono::milliseconds(0));
        for (;;) {
            std::optional<CanvasStreamEvent> event = co_await stream.next();
            if (!event)
                break;
            if (model)
                apply(model.data(), *event);
        }
    } catch (...) {
        failure = QuizGapComposerModel::failureText(std::current_exception());
    }
    if (model)
        finish(model.data(), failure);
}

} // namespace quizgapcomposer_detail

QuizGapComposerModel::QuizGapComposerModel(Inputs inputs, std::shared_ptr<NotebookCanvasRepository> repository,
                                           QObject* parent)
    : QObject(parent), m_inputs(std::move(inputs)), m_repository(std::move(repository))
{
}

QuizGapComposerModel::~QuizGapComposerModel() = default;

CanvasQuestionCreateRequest QuizGapComposerModel::questionRequest(const Inputs& inputs, const QString& text)
{
    CanvasQuestionCreateRequest request;
    request.canvasId = inputs.canvasID;
    request.questionText = text;
    request.idempotencyKey = QUuid::createUuid();
    if (inputs.parentQuestionID) {
        request.parentId = inputs.parentQuestionID;
        request.edgeType = CanvasEdgeType::followup;
    }
    if (inputs.gapID) {
        request.principleId = inputs.principleID;
        request.gapId = inputs.gapID;
    }
    return request;
}

QString QuizGapComposerModel::fallbackFailureText() { return QStringLiteral("Tovan couldn’t submit that question right now."); }

QString QuizGapComposerModel::failureText(const std::exception_ptr& error)
{
    // Our errors describe themselves for the learner; anything else gets the fixed sentence.
    try {
        std::rethrow_exception(error);
    } catch (const TovanError& e) {
        if (!e.message().isEmpty())
            return e.message();
    } catch (...) {
    }
    return fallbackFailureText();
}

QString QuizGapComposerModel::trimmedDraft() const { return m_draft.trimmed(); }

bool QuizGapComposerModel::canSubmit() const
{
    return !trimmedDraft().isEmpty() && !m_isSubmitting && !m_createdQuestionID;
}

void QuizGapComposerModel::setDraft(const QString& draft)
{
    if (draft == m_draft)
        return;
    m_draft = draft;
    emit changed();
}

void QuizGapComposerModel::appear()
{
    if (m_draft.isEmpty())
        setDraft(m_inputs.initialDraft);
}

void QuizGapComposerModel::submit()
{
    const QString text = trimmedDraft();
    if (text.isEmpty() || m_isSubmitting || m_createdQuestionID)
        return;
    m_isSubmitting = true;
    m_error.reset();
    m_answer.clear();
    emit changed();

    RailwayEventStream stream = m_repository->streamQuestion(questionRequest(m_inputs, text));
    quizgapcomposer_detail::runSubmission(
        QPointer<QuizGapComposerModel>(this), std::move(stream),
        [](QuizGapComposerModel* model, const CanvasStreamEvent& event) { model->apply(event); },
        [](QuizGapComposerModel* model, const std::optional<QString>& failure) { model->finish(failure); });
}

void QuizGapComposerModel::apply(const CanvasStreamEvent& event)
{
    if (const auto* created = event.as<CanvasStreamEvent::Created>()) {
        m_createdQuestionID = created->question.id;
    } else if (const auto* delta = event.as<CanvasStreamEvent::Delta>()) {
        // Appended whatever question it names, also before the question was created.
        m_answer.append(delta->text);
    } else if (const auto* done = event.as<CanvasStreamEvent::Completed>()) {
        m_createdQuestionID = done->question.id;
        // A present answer text replaces the streamed one, even an empty one.
        if (done->question.answerText)
            m_answer = *done->question.answerText;
    } else {
        return; // follow-ups are not shown here
    }
    emit changed();
}

void QuizGapComposerModel::finish(const std::optional<QString>& failure)
{
    if (failure) {
        m_error = failure;
        // With no answer the learner may ask again; a partial answer stays with its question.
        if (m_answer.isEmpty())
            m_createdQuestionID.reset();
    }
    m_isSubmitting = false;
    emit changed();
}

} // namespace tovan
