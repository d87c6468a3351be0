#pragma once

#include "assessments/model/WorkspaceQuizzesPhase.h"
#include "contracts/assessments/QuizSessionItem.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

namespace tovan {

class QuizChoiceFill;
class LongTextNotice;
class QuizFeedbackPanel;

// The room kept on each side of the item card for its shadow.
constexpr int quizItemCardShadowRoom = 10;

// One lettered choice of a multiple-choice item; selected rows are green whatever the verdict.
class QuizChoiceRow : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kMinimumHeight = 54;
    static constexpr int kInset = 13;
    static constexpr int kDisc = 31;

    QuizChoiceRow(qint64 position, const QString& choice, QWidget* parent = nullptr);

    QString letter() const { return m_letter; }
    QString choice() const { return m_choice; } // whole, as it is answered
    QString shownChoice() const { return m_shown; }
    bool isCut() const { return m_cut; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QColor fill() const;
    QColor outline() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF textRect(double width) const;

    QString m_letter;
    QString m_choice;
    QString m_shown;
    bool m_cut = false;
    bool m_selected = false;
    // The text is measured once per width: a layout asks again and again.
    mutable int m_measuredWidth = -1;
    mutable int m_measuredHeight = 0;
};

// The item of the quiz on its card: the kind line with the target principles, the question, the
// answer input of its type, and, once graded, the feedback panel; the session's error shows under
// an ungraded item. Every answer goes straight to the callbacks; nothing is kept here.
class QuizItemCard : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString&)> choose;
        std::function<void(const QString&)> write;
        std::function<void(const QuizGapAction&)> exploreGap;
    };

    QuizItemCard(Actions actions, QWidget* parent = nullptr);

    // Builds the card for an item and its grade (none while ungraded).
    void showItem(const QuizSessionItem& item, const std::optional<QuizResponseResult>& result);
    // The current answer, shown without moving the editor's cursor when the text is the same.
    void showDraft(const LocalQuizDraft& draft);
    // The session's error, shown on an ungraded item (and on a graded one when asked: a failed finish).
    void showError(const std::optional<QString>& error, bool alsoWhenGraded = false);

    QString typeLabel() const;
    QStringList principleChips() const;
    QLabel* question() const { return m_question; }
    QList<QuizChoiceRow*> choiceRows() const;
    // A long list of choices is made a batch a turn of the loop after the first screen; true until
    // every shown row is in.
    bool isMakingChoices() const;
    // What was cut for the screen, one line each; empty when everything shows whole.
    QStringList cutNotices() const;
    QPlainTextEdit* editor() const { return m_editor; }
    QWidget* editorFrame() const { return m_editorFrame; }
    // Beneath the editor: tells of an answer too long to show whole.
    LongTextNotice* longTextNotice() const { return m_longText; }
    QuizFeedbackPanel* feedbackPanel() const { return m_feedback; }
    // Null while hidden.
    QWidget* errorLabel() const;
    QString errorText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void clear();

    Actions m_actions;
    QVBoxLayout* m_layout;
    bool m_graded = false;
    QLabel* m_type = nullptr;
    QList<QLabel*> m_chips;
    QLabel* m_question = nullptr;
    QuizChoiceFill* m_choiceFill;
    QString m_selectedChoice;
    QList<QLabel*> m_cutNotices;
    QWidget* m_editorFrame = nullptr;
    QPlainTextEdit* m_editor = nullptr;
    LongTextNotice* m_longText = nullptr;
    QuizFeedbackPanel* m_feedback = nullptr;
    QWidget* m_error = nullptr;
    QLabel* m_errorText = nullptr;
    QList<QWidget*> m_parts;
};

} // namespace tovan
