#pragma once

#include "contracts/canvas/CanvasQuestionCreateRequest.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace tovan {

class NotebookCanvasRepository;
struct CanvasStreamEvent;

// The state of the gap composer: the learner's draft of the question proposed for a learning gap,
// and, once submitted, the question created on the notebook canvas with its answer as it streams
// in. Nothing is sent until submit(). A submission runs to its end even when the screen goes away
// (the backend creates and answers the question all the same); its results are then dropped.
class QuizGapComposerModel : public QObject {
    Q_OBJECT
public:
    struct Inputs {
        QUuid canvasID;
        std::optional<QUuid> parentQuestionID; // the new question follows it up
        QUuid principleID;
        std::optional<QUuid> gapID;
        QString initialDraft;
    };

    QuizGapComposerModel(Inputs inputs, std::shared_ptr<NotebookCanvasRepository> repository,
                         QObject* parent = nullptr);
    ~QuizGapComposerModel() override;

    // The request a submission of `text` sends (a new idempotency key each call); the parent and
    // its edge only with a parent, the principle only with a gap, nothing else optional.
    static CanvasQuestionCreateRequest questionRequest(const Inputs& inputs, const QString& text);
    // The failure text of a submission that ended with `error`.
    static QString failureText(const std::exception_ptr& error);
    static QString fallbackFailureText();

    const Inputs& inputs() const { return m_inputs; }
    const QString& draft() const { return m_draft; }
    const QString& answer() const { return m_answer; }
    const std::optional<QUuid>& createdQuestionID() const { return m_createdQuestionID; }
    bool isSubmitting() const { return m_isSubmitting; }
    const std::optional<QString>& error() const { return m_error; }

    // The draft trimmed at both ends, as it would be sent.
    QString trimmedDraft() const;
    bool canSubmit() const;
    // The editor takes text only before a question exists and while nothing is being sent.
    bool isEditorEnabled() const { return !m_isSubmitting && !m_createdQuestionID; }

    void setDraft(const QString& draft);
    // The screen came on: an empty draft (not one of spaces) takes the proposed question.
    void appear();
    // Sends the trimmed draft as a new canvas question; does nothing for an empty trimmed draft,
    // while a submission runs or once a question exists.
    void submit();

signals:
    void changed();

private:
    void apply(const CanvasStreamEvent& event);
    void finish(const std::optional<QString>& failure);

    Inputs m_inputs;
    std::shared_ptr<NotebookCanvasRepository> m_repository;
    QString m_draft;
    QString m_answer;
    std::optional<QUuid> m_createdQuestionID;
    bool m_isSubmitting = false;
    std::optional<QString> m_error;
};

} // namespace tovan
