#pragma once

#include "ui-kit/TovanPalette.h"
#include "canvas/view/card/QuestionAnswerLens.h"
#include "contracts/canvas/CanvasCitation.h"
#include "contracts/canvas/CanvasLearningGap.h"
#include "contracts/canvas/CanvasQuestion.h"
#include "contracts/canvas/NotebookCanvasSnapshot.h"
#include "canvas/view/question/QuestionReanswerButton.h"
#include "foundation/ContinuousClock.h"

#include <QAbstractButton>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace tovan {

namespace questionView {
class HoverFade;
}

class QuestionAnswerContent;
class QuestionAnswerTabs;

class QuestionSuggestionList;
class QuestionThreadPanel;
class ThreadAnswerState;

// What the thread shows of one question, as the source workspace hands it over.
struct QuestionThreadValues {
    CanvasQuestion question;
    std::optional<CanvasSourceSummary> source;
    std::optional<CanvasQuestionGapContext> gapContext;
    QList<CanvasCitation> citations;
    QList<QString> followups;
    QList<CanvasQuestion> children;
    std::optional<QString> streamedAnswer;
    std::optional<QString> error;
};

struct QuestionThreadCallbacks {
    std::function<void()> openContext;
    std::function<void(const CanvasCitation&)> openCitation;
    std::function<void(const QString&)> useSuggestion;
    std::function<void(const QUuid&)> selectChild;
    std::function<void()> reanswer;
    std::function<void()> simplify;
};

// One child question: the relationship arrow, two lines of its text, its answer state and a chevron,
// in a bordered rounded row that is clickable everywhere.
class ThreadChildRow : public QAbstractButton {
    Q_OBJECT
public:
    ThreadChildRow(const CanvasQuestion& child, QuestionThreadPanel* panel, QWidget* parent);

    QUuid childID() const { return m_id; }
    QString arrowSymbol() const;
    QColor fillColor(bool hovered) const;
    QColor borderColor(bool hovered) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    friend class QuestionThreadPanel;
    QUuid m_id;
    std::optional<CanvasEdgeType> m_edge;
    QPointer<QuestionThreadPanel> m_panel;
    questionView::HoverFade* m_fade;
};

// The selected question read in full beside an open source: relationship and answer state, the
// question, where it came from, the answer with its lens, the follow-ups that continue the thread
// and the child questions. Values flow in; every action leaves through a callback.
class QuestionThreadPanel : public QScrollArea {
    Q_OBJECT
public:
    QuestionThreadPanel(QuestionThreadValues values, QuestionThreadCallbacks callbacks, QWidget* parent = nullptr,
                        ContinuousClock& clock = ContinuousClock::system());

    // New values for the shown panel; another question's id brings the lens back to the answer.
    void setValues(QuestionThreadValues values);
    const QuestionThreadValues& values() const { return m_values; }

    static bool hasContext(const QuestionThreadValues& values);
    static QString sourceLocationLabel(const QuestionThreadValues& values);
    static bool showsReanswer(const CanvasQuestion& question);

    QuestionAnswerLens answerLens() const { return m_lens; }
    std::optional<QUuid> hoveredChildID() const { return m_hoveredChild; }
    // The lens the tabs picked (already bound).
    void selectLens(QuestionAnswerLens lens);
    void childHoverChanged(const QUuid& id, bool inside);

    // Sections as shown, for tests.
    QWidget* contextSection() const { return m_context; }
    QWidget* suggestionsSection() const { return m_suggestions; }
    QWidget* childrenSection() const { return m_childrenBox; }
    QList<ThreadChildRow*> childRows() const;
    QuestionAnswerTabs* tabs() const { return m_tabs; }
    QuestionAnswerContent* answerContent() const { return m_content; }
    QuestionReanswerButton* reanswerButton() const { return m_reanswer; }
    ThreadAnswerState* headerState() const { return m_state; }
    int answerTopPadding() const;
    // Room under the last section: by default enough for a composer floating over the panel's
    // bottom; a host that lays the panel out above its composer asks for less.
    void setBottomPadding(int padding);
    static constexpr int defaultBottomPadding = 196;

protected:
    void changeEvent(QEvent* event) override;

private:
    friend class ThreadChildRow;
    void buildHeader();
    void buildContext();
    void buildAnswer();
    void buildSuggestions();
    void buildChildren();
    void refreshActionRow();
    void replaceSection(QWidget*& slot, QWidget* next, int index);

    QuestionThreadValues m_values;
    QuestionThreadCallbacks m_callbacks;
    ContinuousClock& m_clock;
    QuestionAnswerLens m_lens = QuestionAnswerLens::answer;
    std::optional<QUuid> m_hoveredChild;

    QWidget* m_document = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_header = nullptr;
    QWidget* m_context = nullptr;
    QWidget* m_answer = nullptr;
    QWidget* m_suggestions = nullptr;
    QWidget* m_childrenBox = nullptr;
    QuestionAnswerTabs* m_tabs = nullptr;
    QuestionAnswerContent* m_content = nullptr;
    QWidget* m_actionRow = nullptr;
    QPointer<QuestionReanswerButton> m_reanswer;
    ThreadAnswerState* m_state = nullptr;
    // None until the tree is made: palette changes while constructing rebuild nothing.
    std::optional<ColorScheme> m_builtScheme;
};

} // namespace tovan
