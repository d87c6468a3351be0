#pragma once

#include "backend/repositories/SourceRepository.h"
#include "canvas/model/CanvasDraftContextRemoval.h"
#include "canvas/view/panels/CanvasSourceReaderFactory.h"
#include "contracts/canvas/CanvasCitation.h"
#include "contracts/canvas/CanvasQuestion.h"
#include "contracts/canvas/NotebookCanvasSnapshot.h"
#include "contracts/sources/SourceDirectory.h"
#include "foundation/Async.h"
#include "sources/model/SourceReaderModel.h"

#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QMenu;
class QToolButton;

namespace tovan {

// The reader of one source beside the notebook canvas, in the split or in the detached window:
// it moves the reader to the passage the canvas asks for (each request once per reader model),
// lists the canvas questions asked from this source, fetches the workspace's sources for the
// file switcher, withdraws passages the learner took out of the draft, and hands every reader
// action to its owner. The owner keys it by source: another source gets a new companion.
class CanvasSourceCompanion : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        QUuid sourceID;
        std::optional<QUuid> workspaceID; // none: no fetch
        std::optional<CanvasCitation> citation;
        std::optional<QUuid> focusedQuestionID;
        std::optional<QUuid> navigationRequestID;
        QList<CanvasQuestion> questions;
        QList<CanvasCitation> questionCitations;
        QList<CanvasSourceSummary> sources; // linked to the notebook
        bool hasActiveQuestionDraft = false;
        std::optional<CanvasDraftContextRemoval> draftContextRemoval;
    };
    struct Actions {
        std::function<void(const SourceReaderSelection&)> explainSelection; // empty: no Explain
        std::function<void(const SourceReaderSelection&)> attachContext;
        std::function<void(const SourceReaderSelection&, QUuid)> rememberHighlightContext;
        std::function<void(QUuid, QUuid)> openQuestion; // notebook, question
        std::function<void(QUuid)> selectSource;
        std::function<void(QUuid)> linkSource;
        std::function<void()> addSource;
        std::function<void()> close;
        // Each shows its header button only when given.
        std::function<void()> popOut;
        std::function<void()> showCanvas;
        std::function<void()> returnToSplit;
    };

    // One row of the file switcher.
    struct SourceMenuEntry {
        enum class Kind { section, linked, empty, workspace };
        Kind kind;
        QString title;
        std::optional<QUuid> sourceID;
        bool current = false;
        bool operator==(const SourceMenuEntry&) const = default;
    };

    static constexpr int minimumReaderWidth = 390;
    static constexpr int idealReaderWidth = 620;

    // `readers` builds the document reader; without one the companion shows no reader body.
    CanvasSourceCompanion(std::shared_ptr<SourceReaderModel> reader, const SourceRepository& repository,
                          const CanvasSourceReaderFactory* readers, Inputs inputs, Actions actions,
                          QWidget* parent = nullptr);
    ~CanvasSourceCompanion() override;

    // The owner's new values; while shown, the change handlers run for what changed.
    void setInputs(Inputs inputs);
    void setActions(Actions actions);
    const Inputs& inputs() const { return m_inputs; }
    const Actions& actions() const { return m_actions; }
    SourceReaderModel& reader() const { return *m_reader; }
    const std::shared_ptr<SourceReaderModel>& sharedReader() const { return m_reader; }
    const QList<SourceDirectoryItem>& workspaceSources() const { return m_workspaceSources; }

    QList<SourceQuestionAnchor> supplementalQuestions() const;
    void navigateToCitation();
    void focusNavigatedQuestion();
    void applyNavigationRequest();

    // The toolbar's Highlight: saves it, then tells the owner about the saved highlight.
    void saveHighlight(const SourceReaderSelection& selection, SourceAnnotationColor color);

    QList<SourceMenuEntry> sourceMenuEntries() const;
    QString headerTitle() const;
    QLabel* titleLabel() const { return m_title; }
    QAbstractButton* closeButton() const { return m_closeButton; }
    QAbstractButton* popOutButton() const { return m_popOutButton; }
    QAbstractButton* showCanvasButton() const { return m_showCanvasButton; }
    QAbstractButton* returnToSplitButton() const { return m_returnButton; }
    QToolButton* sourceMenuButton() const { return m_menuButton; }
    // The switcher's menu as it would open now.
    QMenu* buildSourceMenu(QWidget* parent) const;
    void fillSourceMenu(QMenu* menu) const;
    CanvasSourceReaderBody* readerBody() const { return m_body; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void workspaceSourcesChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void appear();
    void disappear();
    void loadWorkspaceSources();
    void cancelWorkspaceSources();
    void setWorkspaceSources(QList<SourceDirectoryItem> sources);
    void applyDraftContextRemoval();
    void readerCitationsChanged();
    void readerQuestionsChanged();
    CanvasSourceReaderActions readerActions() const;
    void buildHeader();
    void refreshHeader();
    void applyLook();

    std::shared_ptr<SourceReaderModel> m_reader;
    const SourceRepository& m_repository;
    Inputs m_inputs;
    Actions m_actions;
    QList<SourceDirectoryItem> m_workspaceSources;
    bool m_shown = false;
    async::TaskSlot m_fetch;
    // The reader model's lists as last seen, so their handlers run only for a real change.
    QList<SourceAnswerCitation> m_seenCitations;
    QList<SourceQuestionAnchor> m_seenQuestions;

    QWidget* m_header = nullptr;
    QLabel* m_title = nullptr;
    QAbstractButton* m_popOutButton = nullptr;
    QAbstractButton* m_showCanvasButton = nullptr;
    QAbstractButton* m_returnButton = nullptr;
    QToolButton* m_menuButton = nullptr;
    QAbstractButton* m_closeButton = nullptr;
    QWidget* m_separator = nullptr;
    CanvasSourceReaderBody* m_body = nullptr;
};

} // namespace tovan
