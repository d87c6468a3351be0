#pragma once

#include "canvas/view/card/QuestionAnswerLens.h"
#include "canvas/view/question/QuestionAnswerRules.h"
#include "canvas/view/question/QuestionReanswerButton.h"
#include "contracts/canvas/CanvasCitation.h"
#include "contracts/canvas/CanvasQuestion.h"
#include "foundation/ContinuousClock.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace tovan {

class CanvasCitationChip;
class NotesMarkdownView;


// The answer body of one question: the older-context notice while stale, then the claims with their
// chips, the answer or simpler text, "Making this answer simpler…", the thinking placeholder or the
// failure card, and under a shown answer the streaming or failed status line. New values update the
// parts that changed only, so a streamed answer grows without rebuilding what is already shown.
class QuestionAnswerContent : public QWidget {
    Q_OBJECT
public:
    QuestionAnswerContent(CanvasQuestion question, QList<CanvasCitation> citations, std::optional<QString> streamedAnswer,
                          std::optional<QString> error, QuestionAnswerLens lens, double interfaceScale, double textSize,
                          double thinkingMinimumHeight, std::function<void(const CanvasCitation&)> openCitation,
                          std::function<void()> reanswer, QWidget* parent = nullptr,
                          ContinuousClock& clock = ContinuousClock::system());

    void setValues(CanvasQuestion question, QList<CanvasCitation> citations, std::optional<QString> streamedAnswer,
                   std::optional<QString> error, QuestionAnswerLens lens);

    // The status line's first line over an answer whose stream was cut at Tovan's limit.
    static QString cutAnswerText();
    // The failure card's headline, and its message when the failure gave none.
    static QString failedAnswerText();
    static QString failedAnswerDetail();
    // The status line's first line over a saved answer whose new attempt failed.
    static QString failedAttemptText();
    // What the shown failure says, read as one: the failure card or the failed or cut status line
    // with its error; nothing while the answer streams or when nothing failed.
    static std::optional<QString> failureNotice(const CanvasQuestion& question,
                                                const std::optional<QString>& streamedAnswer,
                                                const std::optional<QString>& error);

    const CanvasQuestion& question() const { return m_question; }
    questionAnswer::ContentKind contentKind() const { return m_choice.kind; }
    questionAnswer::StatusLine shownStatusLine() const { return m_shownStatus; }
    bool showsOlderContextNotice() const { return m_notice != nullptr; }
    QList<CanvasCitationChip*> chips() const;
    // The Markdown views of the shown answer, claims included, in order.
    QList<NotesMarkdownView*> textViews() const;
    QuestionReanswerButton* noticeButton() const { return m_noticeButton; }
    // The failure card's Try again, or else the failed status line's.
    QWidget* tryAgainButton() const { return m_cardTryAgain ? m_cardTryAgain.data() : m_statusTryAgain.data(); }
    QWidget* failureCard() const { return m_failureCard; }
    QWidget* thinkingPlaceholder() const { return m_thinking; }
    // The visible texts of the notice, status line and failure card, for tests and accessibility.
    QStringList shownMessages() const;

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

private:
    void rebuildNotice();
    void rebuildBody();
    void rebuildStatus();
    QWidget* makeTextView(const QString& markdown, QWidget* parent);
    QWidget* makeClaimRow(const QuestionClaimSegment& segment, QWidget* parent);
    QWidget* makeSimplifyingRow(QWidget* parent);
    QWidget* makeThinking(QWidget* parent);
    QWidget* makeFailureCard(QWidget* parent);
    QWidget* makeNotice(QWidget* parent);
    QWidget* makeStatusLine(questionAnswer::StatusLine line, QWidget* parent);
    static void clearLayout(QVBoxLayout* layout);

    CanvasQuestion m_question;
    QList<CanvasCitation> m_citations;
    std::optional<QString> m_streamedAnswer;
    std::optional<QString> m_error;
    QuestionAnswerLens m_lens;
    double m_scale;
    double m_textSize;
    double m_thinkingMinimumHeight;
    std::function<void(const CanvasCitation&)> m_openCitation;
    std::function<void()> m_reanswer;
    ContinuousClock& m_clock;

    questionAnswer::ContentChoice m_choice;
    questionAnswer::StatusLine m_shownStatus = questionAnswer::StatusLine::none;
    std::optional<QString> m_statusError;
    bool m_bodyBuilt = false;
    std::optional<QString> m_bodyError;

    QVBoxLayout* m_column;
    QWidget* m_notice = nullptr;
    QPointer<QuestionReanswerButton> m_noticeButton;
    QWidget* m_body;
    QVBoxLayout* m_bodyLayout;
    QWidget* m_status;
    QVBoxLayout* m_statusLayout;
    QPointer<NotesMarkdownView> m_textView;
    // One each: the body and the status line are rebuilt apart, and each clears only its own.
    QPointer<QWidget> m_cardTryAgain;
    QPointer<QWidget> m_statusTryAgain;
    QPointer<QWidget> m_failureCard;
    QPointer<QWidget> m_thinking;
};

} // namespace tovan
