#pragma once

#include "backend/repositories/NotebookCanvasRepository.h"
#include "canvas/model/CanvasViewport.h"
#include "canvas/model/MindMapPresentationState.h"
#include "canvas/model/MindMapPresentationStore.h"
#include "contracts/canvas/CanvasLearningGap.h"
#include "contracts/canvas/CanvasPrinciple.h"
#include "contracts/canvas/CanvasPrincipleEvent.h"
#include "contracts/canvas/CanvasPrincipleEvidenceProjectionRecord.h"
#include "contracts/canvas/CanvasPrinciplesResponse.h"
#include "contracts/canvas/CanvasQuestion.h"
#include "contracts/canvas/PrincipleEvidenceProjection.h"
#include "foundation/ContinuousClock.h"
#include "mindmap/model/MindMapLayout.h"
#include "mindmap/model/MindMapTree.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSizeF>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace tovan {

class NotebookCanvasModel;
class UserDefaults;

// The state of one open first-principles mind map: a notebook's principles with their evidence and
// gaps, the laid-out tree, the viewport, the stored presentation (collapsed nodes, focused branch,
// selection) and the concept search. Loads, generates and polls through the canvas repository.
//
// Observation: every observable field has one change signal, emitted only when an assignment stores a
// different value.
//
// Lifetime: the model owns its work. Destroying it aborts its request and its poll, drops a pending
// save and a pending background layout; callers may drop the returned tasks.
class FirstPrinciplesMindMapViewModel final : public QObject {
    Q_OBJECT
public:
    using UpdateParent = std::function<void(const CanvasPrinciplesResponse&)>;

    static constexpr qsizetype backgroundLayoutThreshold = 160;
    static constexpr std::chrono::milliseconds pollInterval{2000};
    static constexpr int maximumPollReads = 60;
    static constexpr std::chrono::milliseconds presentationSaveDelay{450};
    static QString failureSubject(); // "this principles map"

    // No I/O beyond reading the stored presentation. The repository, defaults and clock must outlive
    // the model.
    FirstPrinciplesMindMapViewModel(QUuid accountID, QUuid notebookID, QString notebookTitle,
                                    QList<CanvasPrinciple> topics, QList<CanvasPrincipleEvidence> evidence,
                                    QList<CanvasPrincipleEvent> events,
                                    QList<CanvasPrincipleEvidenceProjectionRecord> evidenceProjections,
                                    QList<CanvasLearningGap> gaps, QList<CanvasQuestion> questions,
                                    std::optional<QUuid> initialPrincipleID, NotebookCanvasRepository& repository,
                                    UpdateParent updateParent, UserDefaults& defaults, ContinuousClock& clock,
                                    QObject* parent = nullptr);
    ~FirstPrinciplesMindMapViewModel() override;

    // Built from the notebook's model: its lists, its title ("Notebook" without a summary), its initial
    // principle and repository; every applied reply goes back to it while it exists.
    static std::unique_ptr<FirstPrinciplesMindMapViewModel> forNotebook(QUuid accountID, NotebookCanvasModel& notebook,
                                                                        UserDefaults& defaults, ContinuousClock& clock,
                                                                        QObject* parent = nullptr);
    // Hands a reply to the notebook's model while it still exists.
    static UpdateParent updating(NotebookCanvasModel* notebook);

    // --- constants
    QUuid accountID() const { return m_accountID; }
    QUuid notebookID() const { return m_notebookID; }
    const QString& notebookTitle() const { return m_notebookTitle; }
    const MindMapPresentationStore& store() const { return m_store; }

    // --- observable fields
    const QList<CanvasPrinciple>& topics() const { return m_topics; }
    const QList<CanvasPrincipleEvidence>& evidence() const { return m_evidence; }
    const QList<CanvasPrincipleEvent>& events() const { return m_events; }
    const QList<CanvasPrincipleEvidenceProjectionRecord>& evidenceProjections() const { return m_evidenceProjections; }
    const QList<CanvasLearningGap>& gaps() const { return m_gaps; }
    const QList<CanvasQuestion>& questions() const { return m_questions; }
    void setQuestions(QList<CanvasQuestion> value);
    const MindMapLayout& layout() const { return m_layout; }
    bool isRefreshing() const { return m_isRefreshing; }
    bool isGenerating() const { return m_isGenerating; }
    bool serverGenerationInProgress() const { return m_serverGenerationInProgress; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const CanvasViewport& viewport() const { return m_viewport; }
    // For pans, pinches and the zoom buttons; callers schedule the save.
    void setViewport(CanvasViewport value);
    const MindMapPresentationState& presentation() const { return m_presentation; }
    const QString& searchText() const { return m_searchText; }
    // Every assignment, an equal one too, puts the search cursor back to -1.
    void setSearchText(QString value);
    qint64 searchCursor() const { return m_searchCursor; }
    // True while a layout of a large map is being computed off the main thread.
    bool isLayoutPending() const { return m_layoutWatcher != nullptr; }

    // --- loading
    // One request: a read, or a generation when `generate` is true. A second call of the same kind
    // while one runs returns at once. Failures, a cancellation included, become the error line.
    QCoro::Task<void> refresh(bool generate);
    // Generates when the map has no principles and the backend is not already generating, then polls
    // until `stop` fires.
    QCoro::Task<void> generateIfNeeded(std::stop_token stop = {});
    // Whether any of the notebook's questions has an answer: its map can be built from them.
    bool hasAnsweredQuestion() const;
    // Reads every two seconds while the backend reports "processing", at most 60 reads; ends quietly
    // when `stop` fires or the model goes.
    QCoro::Task<void> pollWhileProcessing(std::stop_token stop = {});
    void clearError();

    // --- queries
    std::optional<CanvasPrinciple> topic(const QUuid& id) const;
    // The same without a copy, for a pass over every card: null when there is none.
    const CanvasPrinciple* findTopic(const QUuid& id) const;
    // The principle's open or exploring gap, the latest detected (then the greater id text).
    std::optional<CanvasLearningGap> gap(const QUuid& principleID) const;
    // The backend's projection when its record resolves, else one derived at `now`.
    PrincipleEvidenceProjection evidenceProjection(const QUuid& principleID, const QDateTime& now) const;
    // By position, then title in plain string order, ties in list order.
    QList<CanvasPrinciple> children(const QUuid& id) const;
    bool hasChildren(const QUuid& id) const { return m_tree.hasChildren(id); }
    // All descendants when the id is collapsed, else 0.
    qsizetype hiddenDescendantCount(const QUuid& id) const;
    // All descendants, collapsed or not.
    qsizetype descendantCount(const QUuid& id) const { return m_tree.descendantCount(id); }
    bool allBranchesCollapsed() const;
    // Ranked: exact title, title prefix, title containment, then reason only; ties by position and
    // title. Remembered until the search text or the principles change.
    const QList<QUuid>& searchResultIDs() const;

    // --- tree state
    void toggleCollapsed(const QUuid& id, bool includingDescendants);
    void expandAll();
    // Given the view's size, a root left outside the view (after a search result was revealed deep in
    // a branch, say) is brought back to its middle, so collapsing never leaves an empty screen.
    void collapseAll(QSizeF viewSize = {});
    void focusBranch(const QUuid& id, QSizeF viewSize);
    void clearFocus();
    void select(std::optional<QUuid> id);
    void reveal(const QUuid& id, QSizeF viewSize);

    // --- viewport
    // The whole layout in view. `keepClear` lists what floats over the map (its header, legend,
    // toolbar, home button): where the plain fit puts a concept under one, the map is moved, and
    // shrunk only as far as it takes, to show every concept clear of them.
    void fit(QSizeF viewSize, const QList<QRectF>& keepClear = {});
    void resetView(QSizeF viewSize);

    // --- persistence
    void schedulePresentationSave();
    void persistPresentationNow();
    bool isPresentationSavePending() const { return m_persistenceTimer.isPending(); }

Q_SIGNALS:
    void topicsChanged();
    void evidenceChanged();
    void eventsChanged();
    void evidenceProjectionsChanged();
    void gapsChanged();
    void questionsChanged();
    void layoutChanged();
    void isRefreshingChanged();
    void isGeneratingChanged();
    void serverGenerationInProgressChanged();
    void errorMessageChanged();
    void viewportChanged();
    void presentationChanged();
    void searchTextChanged();

private:
    struct CenterTarget {
        QUuid id; // null: the first placed concept (a root, or the focused branch)
        QSizeF size;
        double minimumZoom = 0;
        double horizontalPosition = 0.5;
        bool onlyWhenOutOfView = false; // then the viewport moves only when the concept is not in view
        bool selects = true;
    };
    using Alive = std::shared_ptr<bool>;

    void setTopics(QList<CanvasPrinciple> value);
    void setEvidence(QList<CanvasPrincipleEvidence> value);
    void setEvents(QList<CanvasPrincipleEvent> value);
    void setEvidenceProjections(QList<CanvasPrincipleEvidenceProjectionRecord> value);
    void setGaps(QList<CanvasLearningGap> value);
    void setLayout(MindMapLayout value);
    void setIsRefreshing(bool value);
    void setIsGenerating(bool value);
    void setServerGenerationInProgress(bool value);
    void setErrorMessage(std::optional<QString> value);
    void setPresentation(MindMapPresentationState value);

    // Applies a reply only when no later request's reply was applied first; true when it did.
    bool applyIfNewest(const CanvasPrinciplesResponse& response, quint64 request);
    void apply(const CanvasPrinciplesResponse& response);
    // Without collapsed ids and a selection that name no principle, and a focus that has no child.
    MindMapPresentationState pruned(MindMapPresentationState state) const;
    void rebuildLayout(std::optional<CenterTarget> target = std::nullopt);
    void center(const CenterTarget& target);
    void reportFailure(const std::exception_ptr& error);
    void indexEvidence();
    void indexGaps();

    const QUuid m_accountID;
    const QUuid m_notebookID;
    const QString m_notebookTitle;
    NotebookCanvasRepository& m_repository;
    const UpdateParent m_updateParent;
    const MindMapPresentationStore m_store;
    ContinuousClock& m_clock;

    QList<CanvasPrinciple> m_topics;
    QList<CanvasPrincipleEvidence> m_evidence;
    QList<CanvasPrincipleEvent> m_events;
    QList<CanvasPrincipleEvidenceProjectionRecord> m_evidenceProjections;
    QList<CanvasLearningGap> m_gaps;
    QList<CanvasQuestion> m_questions;
    MindMapLayout m_layout;
    bool m_isRefreshing = false;
    bool m_isGenerating = false;
    bool m_serverGenerationInProgress = false;
    std::optional<QString> m_errorMessage;
    CanvasViewport m_viewport;
    MindMapPresentationState m_presentation;
    QString m_searchText;
    qint64 m_searchCursor = -1;

    // Indexes rebuilt when their lists change, so per-card questions stay cheap.
    MindMapTree m_tree;
    QHash<QUuid, CanvasPrincipleEvent> m_eventsByID;
    QHash<QUuid, QList<CanvasPrincipleEvent>> m_eventsByPrinciple;
    QHash<QUuid, qsizetype> m_recordByPrinciple;
    QHash<QUuid, qsizetype> m_gapByPrinciple;
    mutable std::optional<QList<QUuid>> m_searchResults;
    // Each topic's title and reason folded for search, in topic order; folded at the first search
    // after the topics change, not on every keystroke.
    struct FoldedTopic {
        QString title;
        QString reason;
    };
    mutable std::optional<QList<FoldedTopic>> m_foldedTopics;

    // Replies are numbered when their requests go out; only one newer than the last applied counts.
    quint64 m_nextRequest = 0;
    quint64 m_appliedRequest = 0;
    // Until the stored viewport was restored or the view was fitted or moved, saves keep what was stored.
    bool m_viewportEstablished = false;

    ClockTimer m_persistenceTimer;
    QFutureWatcher<MindMapLayout>* m_layoutWatcher = nullptr;
    quint64 m_layoutGeneration = 0;

    Alive m_alive = std::make_shared<bool>(true);
    std::stop_source m_lifetime;
};

} // namespace tovan
