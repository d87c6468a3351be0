#pragma once

#include "canvas/view/card/CanvasCardStateStore.h"
#include "ui-kit/TovanPalette.h"
#include "contracts/canvas/CanvasCitation.h"
#include "contracts/canvas/CanvasDeleteMode.h"
#include "contracts/canvas/CanvasLearningGap.h"
#include "contracts/canvas/CanvasQuestion.h"
#include "canvas/view/question/QuestionInlineEditor.h"
#include "foundation/ContinuousClock.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace tovan {

class ExpandedToolbarActionButton;
class ExpandedToolbarDeleteMenu;
class QuestionAnswerContent;
class QuestionAnswerTabs;
class QuestionDeleteConfirmation;

class QuestionSuggestionList;

// What the opened card shows of its question, as the canvas hands it over on each redraw.
struct QuestionCardValues {
    CanvasQuestion question;
    std::optional<QString> sourceTitle;
    bool sourceAvailable = false;
    std::optional<CanvasQuestionGapContext> gapContext;
    QList<CanvasCitation> citations;
    QList<QString> followups;
    std::optional<QString> streamedAnswer;
    std::optional<QString> error;
    // The answer streams but its service has been silent past its patience.
    bool answerSilent = false;
    double displayScale = 1;
    // Screen points per card point: the zoom the canvas draws the card at. Every length of the tree
    // is multiplied by it, so the tree covers the card's frame on screen.
    double contentZoom = 1;
};

// The card's actions, each already bound to its question.
struct QuestionCardCallbacks {
    std::function<void()> collapse;
    std::function<void(CanvasEdgeType)> branch;
    std::function<void(const QString&)> useSuggestion;
    std::function<void()> openContext;
    std::function<void(const CanvasCitation&)> openCitation;
    std::function<void()> reanswer;
    std::function<void()> simplify;
    std::function<void(const QString&)> edit;
    std::function<void(CanvasDeleteMode)> deleteQuestion;
};

// The inside of the opened question card: a header with the relationship badge and the toolbar
// (Collapse, Re-answer, Copy answer, Tangent, Delete), then the reading column (question or its
// editor, gap tag, source context, attachments, and the first three follow-ups under "CONTINUE THE
// THREAD") beside the answer column (Answer / Simpler tabs over the answer body). A plain widget
// tree: the card's frame shows it over the canvas for the one opened question. New values update
// it in place; the streamed answer grows without rebuilding the rest.
class QuestionExpandedContent : public QWidget {
    Q_OBJECT
public:
    QuestionExpandedContent(QuestionCardValues values, QuestionCardCallbacks callbacks,
                            CanvasCardState state = {}, QWidget* parent = nullptr,
                            ContinuousClock& clock = ContinuousClock::system());
    ~QuestionExpandedContent() override;

    void setValues(QuestionCardValues values);
    const QuestionCardValues& values() const { return m_values; }
    const CanvasCardState& localState() const { return m_state; }
    void setLocalState(const CanvasCardState& state);
    // Told whenever the local state changes, so the card can keep it.
    void setLocalStateObserver(std::function<void(const CanvasCardState&)> observer);

    double interfaceScale() const { return m_scale; }
    double contentZoom() const { return m_zoom; }
    // By default the content shows the delete sheet itself; a host that shows one sheet for every
    // card turns that off and reads the chosen mode from the local state.
    void setHostsDeleteSheet(bool hosts);
    double continuationScale() const;
    // The answer under the current lens, unchanged; absent when blank.
    std::optional<QString> displayedAnswerText() const;
    QString sourceContextLocation() const;
    bool showsSourceContext() const;

    // Actions of the toolbar and the context menu.
    void copyAnswer();
    void beginEditing();
    void chooseDelete(CanvasDeleteMode mode);
    QuestionDeleteConfirmation* deleteConfirmation() const { return m_confirmation; }

    ExpandedToolbarActionButton* toolbarButton(const QString& title) const;
    ExpandedToolbarDeleteMenu* deleteMenu() const { return m_deleteMenu; }
    QuestionAnswerTabs* tabs() const { return m_tabs; }
    QuestionAnswerContent* answerContent() const { return m_content; }
    // "Tovan is still waiting…" with Try again, shown while a streaming answer is silent.
    QWidget* stillWaitingNote() const { return m_waitNote; }
    QAbstractButton* stillWaitingTryAgain() const { return m_waitTryAgain; }
    QuestionInlineEditor* editor() const { return m_editor; }
    QuestionSuggestionList* suggestions() const;
    QWidget* readingColumn() const { return m_reading; }
    QWidget* continuationSection() const { return m_continuation; }
    int sourceCardTopPadding() const;
    int headerHeight() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void buildTree();
    void rebuildTree();
    int zoomed(double points) const;
    void buildHeader();
    void buildReading();
    void buildAnswerColumn();
    void refreshToolbar();
    void selectLens(QuestionAnswerLens lens);
    void publishState();
    bool readingInputsDiffer(const QuestionCardValues& before) const;
    QWidget* makeWaitNote(QWidget* parent);
    void refreshWaitNote();

    // None until the tree is made: palette changes while constructing rebuild nothing.
    std::optional<ColorScheme> m_builtScheme;
    QuestionCardValues m_values;
    QuestionCardCallbacks m_callbacks;
    CanvasCardState m_state;
    std::function<void(const CanvasCardState&)> m_observer;
    ContinuousClock& m_clock;
    double m_scale;
    double m_zoom = 1;
    bool m_hostsDeleteSheet = true;

    QVBoxLayout* m_outer;
    QWidget* m_header = nullptr;
    QList<ExpandedToolbarActionButton*> m_toolbar;
    ExpandedToolbarDeleteMenu* m_deleteMenu = nullptr;
    QScrollArea* m_readingScroll = nullptr;
    QWidget* m_reading = nullptr;
    QWidget* m_continuation = nullptr;
    QPointer<QuestionInlineEditor> m_editor;
    QuestionAnswerTabs* m_tabs = nullptr;
    QuestionAnswerContent* m_content = nullptr;
    QWidget* m_waitNote = nullptr;
    QAbstractButton* m_waitTryAgain = nullptr;
    QuestionDeleteConfirmation* m_confirmation = nullptr;
    bool m_syncingDeleteMode = false;
    QWidget* m_body = nullptr;
};

} // namespace tovan
