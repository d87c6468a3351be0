#pragma once

#include "assessments/model/QuizGapComposerModel.h"
#include "foundation/ContinuousClock.h"

#include <QString>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QTextEdit;
class QScrollArea;

namespace tovan {

class LongTextNotice;
class NotebookCanvasRepository;
class QuizButton;
class QuizCard;
class QuizGapAnswerText;
class QuizLabel;

// "Explore a first-principles gap": the question proposed for a learning gap as an editable draft,
// sent on "Submit to canvas" as a new question of the notebook canvas (a follow-up of the
// principle's root question when there is one), with its answer shown as it streams in. Once a
// question exists the screen offers no further submission.
class QuizGapComposerView : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        std::shared_ptr<NotebookCanvasRepository> repository;
        QUuid workspaceID;
        QString workspaceName;
        QUuid canvasID;
        std::optional<QUuid> parentQuestionID;
        QUuid principleID;
        std::optional<QUuid> gapID;
        QString initialDraft;
        std::function<void()> backToAssessments;
        std::function<void()> onAppear; // once, when the screen first comes on
    };
    static constexpr std::chrono::milliseconds kFocusDelay{120};

    explicit QuizGapComposerView(Inputs inputs, QWidget* parent = nullptr,
                                 ContinuousClock& clock = ContinuousClock::system());
    ~QuizGapComposerView() override;

    QuizGapComposerModel* model() const { return m_model; }
    QPlainTextEdit* editor() const { return m_editor; }
    LongTextNotice* longTextNotice() const { return m_longText; }
    QuizButton* submitButton() const { return m_submit; }
    QWidget* submitRow() const { return m_submitRow; }
    QWidget* errorRow() const { return m_errorRow; }
    QLabel* errorLabel() const;
    QuizCard* answerCard() const { return m_answerCard; }
    QTextEdit* answerView() const;
    QString shownAnswer() const;
    QWidget* backButton() const { return m_back; }
    bool isComposerFocused() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildBody();
    void refresh();
    void focusComposer();

    Inputs m_inputs;
    ContinuousClock& m_clock;
    QuizGapComposerModel* m_model;
    ClockTimer m_focusTimer;
    bool m_appeared = false;

    QWidget* m_back = nullptr;
    QWidget* m_editorFrame = nullptr;
    QPlainTextEdit* m_editor = nullptr;
    LongTextNotice* m_longText = nullptr;
    QWidget* m_errorRow = nullptr;
    QuizLabel* m_errorText = nullptr;
    QWidget* m_submitRow = nullptr;
    QuizButton* m_submit = nullptr;
    QuizCard* m_answerCard = nullptr;
    QuizGapAnswerText* m_answer = nullptr;
    QScrollArea* m_scroll = nullptr;
};

} // namespace tovan
