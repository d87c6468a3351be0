#pragma once

#include "backend/RailwayEventStream.h"
#include "backend/TovanFailurePresentation.h"
#include "backend/repositories/NotebookCanvasRepository.h"
#include "canvas/model/CanvasLayoutAlgorithm.h"
#include "contracts/canvas/CanvasCitation.h"
#include "contracts/canvas/CanvasDeleteMode.h"
#include "contracts/canvas/CanvasLearningGap.h"
#include "contracts/canvas/CanvasNoteBlock.h"
#include "contracts/canvas/CanvasPrinciple.h"
#include "contracts/canvas/CanvasPrincipleEvent.h"
#include "contracts/canvas/CanvasPrincipleEvidenceProjectionRecord.h"
#include "contracts/canvas/CanvasPrinciplesResponse.h"
#include "contracts/canvas/CanvasQuestion.h"
#include "contracts/canvas/CanvasQuestionCreateRequest.h"
#include "contracts/canvas/CanvasSourceAnchor.h"
#include "contracts/canvas/NotebookCanvasSnapshot.h"
#include "contracts/canvas/PrincipleEvidenceProjection.h"
#include "foundation/Async.h"
#include "foundation/ContinuousClock.h"
#include "foundation/UnsentTextStore.h"
#include "sources/model/SourceReaderSelection.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>

namespace tovan {


// The state of one open notebook canvas: its questions and answers, the workspace's sources, the
// notebook's notes and learning record, the composer's draft, the selection, and the requests the
// views watch. It is the only owner of the canvas's backend calls.
//
// Observation: every property has one change signal, emitted only when an assignment stores a
// different value (`stateChanged` on every write). Changing one entry of a per-question map in place
// emits that map's entry signal with the question id instead; replacing one question in place emits
// `questionChanged(id)`. A change of `questions` empties the arrangement cache, except a move of one
// card (`moveQuestion`), which the kept arrangements follow.
//
// Lifetime: the model owns its work. Destroying it aborts every request and stream it started, and
// no operation touches it after that; callers may drop the returned tasks.
class NotebookCanvasModel final : public QObject {
    Q_OBJECT
public:
    struct Loading {
        bool operator==(const Loading&) const = default;
    };
    struct Loaded {
        bool operator==(const Loaded&) const = default;
    };
    struct Failed {
        QString message;
        TovanFailureKind kind = TovanFailureKind::unknown;
        bool retryable = true; // whether asking again may help
        bool operator==(const Failed&) const = default;
    };
    using State = std::variant<Loading, Loaded, Failed>;

    enum class InsightMode { notes, flashcards, principles };
    static constexpr std::array<InsightMode, 3> allInsightModes{InsightMode::notes, InsightMode::flashcards,
                                                                InsightMode::principles};
    static QString rawValue(InsightMode mode); // "Notes", "Flashcards", "Principles"

    using WallClock = std::function<QDateTime()>;

    // No I/O. The repository must outlive the model; `now` reads the wall clock (UTC).
    NotebookCanvasModel(QUuid notebookID, std::optional<QUuid> initialQuestionID,
                        std::optional<QUuid> initialPrincipleID, NotebookCanvasRepository& repository,
                        WallClock now = {}, QObject* parent = nullptr);
    ~NotebookCanvasModel() override;

    // --- constants
    QUuid notebookID() const { return m_notebookID; }
    std::optional<QUuid> initialQuestionID() const { return m_initialQuestionID; }
    std::optional<QUuid> initialPrincipleID() const { return m_initialPrincipleID; }
    NotebookCanvasRepository& repository() const { return m_repository; }

    // --- observable properties
    const State& state() const { return m_state; }
    bool isLoading() const { return std::holds_alternative<Loading>(m_state); }
    bool isLoaded() const { return std::holds_alternative<Loaded>(m_state); }
    std::optional<QString> failureText() const;
    const Failed* failure() const { return std::get_if<Failed>(&m_state); }
    void setState(State state);

    const std::optional<CanvasWorkspaceSummary>& workspace() const { return m_workspace; }
    void setWorkspace(std::optional<CanvasWorkspaceSummary> value);
    const std::optional<CanvasNotebookSummary>& notebook() const { return m_notebook; }
    void setNotebook(std::optional<CanvasNotebookSummary> value);

    const QList<CanvasQuestion>& questions() const { return m_questions; }
    void setQuestions(QList<CanvasQuestion> value);

    const QList<CanvasSourceSummary>& sources() const { return m_sources; }
    void setSources(QList<CanvasSourceSummary> value);
    const QSet<QUuid>& linkedSourceIDs() const { return m_linkedSourceIDs; }
    void setLinkedSourceIDs(QSet<QUuid> value);
    const QList<CanvasNoteBlock>& notes() const { return m_notes; }
    void setNotes(QList<CanvasNoteBlock> value);
    const QList<CanvasNoteEvidence>& noteEvidence() const { return m_noteEvidence; }
    void setNoteEvidence(QList<CanvasNoteEvidence> value);
    const QList<CanvasPrinciple>& principles() const { return m_principles; }
    void setPrinciples(QList<CanvasPrinciple> value);
    const QList<CanvasPrincipleEvidence>& principleEvidence() const { return m_principleEvidence; }
    void setPrincipleEvidence(QList<CanvasPrincipleEvidence> value);
    const QList<CanvasPrincipleEvent>& principleEvents() const { return m_principleEvents; }
    void setPrincipleEvents(QList<CanvasPrincipleEvent> value);
    const QList<CanvasPrincipleEvidenceProjectionRecord>& principleEvidenceProjections() const
    {
        return m_principleEvidenceProjections;
    }
    void setPrincipleEvidenceProjections(QList<CanvasPrincipleEvidenceProjectionRecord> value);
    const QList<CanvasLearningGap>& gaps() const { return m_gaps; }
    void setGaps(QList<CanvasLearningGap> value);

    const QHash<QUuid, CanvasQuestionGapContext>& questionGapContextsByQuestion() const
    {
        return m_questionGapContextsByQuestion;
    }
    void setQuestionGapContextsByQuestion(QHash<QUuid, CanvasQuestionGapContext> value);
    const QHash<QUuid, QList<CanvasCitation>>& citationsByQuestion() const { return m_citationsByQuestion; }
    void setCitationsByQuestion(QHash<QUuid, QList<CanvasCitation>> value);
    const QHash<QUuid, QStringList>& followupsByQuestion() const { return m_followupsByQuestion; }
    void setFollowupsByQuestion(QHash<QUuid, QStringList> value);
    // The answer text received so far, while it streams; an answer whose stream was cut at Tovan's
    // limit keeps its entry after the failure is recorded (cards show it with a line saying so).
    const QHash<QUuid, QString>& streamingText() const { return m_streamingText; }
    void setStreamingText(QHash<QUuid, QString> value);
    const QHash<QUuid, QString>& questionErrors() const { return m_questionErrors; }
    void setQuestionErrors(QHash<QUuid, QString> value);

    const std::optional<QString>& mutationError() const { return m_mutationError; }
    void setMutationError(std::optional<QString> value);
    bool submitting() const { return m_submitting; }
    void setSubmitting(bool value);
    const QSet<QUuid>& confirmedQuestionIDs() const { return m_confirmedQuestionIDs; }
    void setConfirmedQuestionIDs(QSet<QUuid> value);
    const std::optional<CanvasQuestionCreateRequest>& retryRequest() const { return m_retryRequest; }
    void setRetryRequest(std::optional<CanvasQuestionCreateRequest> value);
    const QSet<QUuid>& answerRequests() const { return m_answerRequests; }
    void setAnswerRequests(QSet<QUuid> value);
    // Streams marked to be asked again that have not ended yet.
    qsizetype pendingAnswerRetries() const { return m_attemptsToRetry.size(); }

    const std::optional<QUuid>& selectedQuestionID() const { return m_selectedQuestionID; }
    void setSelectedQuestionID(std::optional<QUuid> value);
    const std::optional<QUuid>& expandedQuestionID() const { return m_expandedQuestionID; }
    void setExpandedQuestionID(std::optional<QUuid> value);
    const QString& searchText() const { return m_searchText; }
    void setSearchText(QString value);

    const QString& composerText() const { return m_composerText; }
    void setComposerText(QString value);
    // What the learner typed that the backend does not hold: the composer's draft (also one rolled
    // back after a failure the backend never confirmed), or, while the composer is empty, the text of
    // a question sent and not yet confirmed.
    QString unsentText() const;
    // Hands that text to `store` for `account` when this model goes (the learner left the notebook
    // any way) and when the service ends the session; gives back what the store holds for this
    // notebook now, unless the composer holds something typed already. Only the text comes back:
    // its parent, relationship, passage and images may no longer stand. While the notebook is open
    // the store's file follows each change of that text within moments, so a crash loses at most
    // those. Called once. The text carries the workspace the loaded notebook names, so that it
    // goes with the workspace or when the workspace no longer lists the notebook; a notebook the
    // backend says is gone takes its text with it.
    void keepUnsentTextIn(UnsentTextStore& store, const QUuid& account);
    const std::optional<QUuid>& composerParentID() const { return m_composerParentID; }
    void setComposerParentID(std::optional<QUuid> value);
    CanvasEdgeType composerEdgeType() const { return m_composerEdgeType; }
    void setComposerEdgeType(CanvasEdgeType value);
    const std::optional<QUuid>& composerSourceID() const { return m_composerSourceID; }
    void setComposerSourceID(std::optional<QUuid> value);
    const std::optional<CanvasSourceAnchor>& composerAnchor() const { return m_composerAnchor; }
    void setComposerAnchor(std::optional<CanvasSourceAnchor> value);
    const std::optional<QUuid>& composerPrincipleID() const { return m_composerPrincipleID; }
    void setComposerPrincipleID(std::optional<QUuid> value);
    const std::optional<QUuid>& composerGapID() const { return m_composerGapID; }
    void setComposerGapID(std::optional<QUuid> value);
    const QList<CanvasQuestionAttachment>& composerAttachments() const { return m_composerAttachments; }
    void setComposerAttachments(QList<CanvasQuestionAttachment> value);
    int composerFocusRequest() const { return m_composerFocusRequest; }
    void setComposerFocusRequest(int value);

    InsightMode insightMode() const { return m_insightMode; }
    void setInsightMode(InsightMode value);
    bool insightsVisible() const { return m_insightsVisible; }
    void setInsightsVisible(bool value);
    bool mindMapVisible() const { return m_mindMapVisible; }
    void setMindMapVisible(bool value);
    const std::optional<CanvasCitation>& selectedCitation() const { return m_selectedCitation; }
    void setSelectedCitation(std::optional<CanvasCitation> value);
    const std::optional<QUuid>& selectedSourceQuestionID() const { return m_selectedSourceQuestionID; }
    void setSelectedSourceQuestionID(std::optional<QUuid> value);
    QUuid sourceNavigationRequestID() const { return m_sourceNavigationRequestID; }
    void setSourceNavigationRequestID(QUuid value);
    const std::optional<QUuid>& selectedCompanionSourceID() const { return m_selectedCompanionSourceID; }
    void setSelectedCompanionSourceID(std::optional<QUuid> value);
    QUuid questionFocusRequestID() const { return m_questionFocusRequestID; }
    void setQuestionFocusRequestID(QUuid value);

    // --- loading (snapshot, refresh, follow-ups)
    QCoro::Task<void> load();
    QCoro::Task<void> refresh();
    // The number of answers still waiting for prompts; 0 when the request failed.
    QCoro::Task<qint64> backfillFollowups();
    void applySnapshot(const NotebookCanvasSnapshot& snapshot);
    static QHash<QUuid, QList<CanvasCitation>> groupCitationsByQuestion(const QList<CanvasCitation>& citations);

    // --- questions
    std::optional<CanvasQuestion> question(const QUuid& id) const;
    void upsertQuestion(const CanvasQuestion& question);
    void removeQuestion(const QUuid& id);
    void markAnswerFailed(const QUuid& id);
    void markAnswerStreaming(const QUuid& id);
    void markAnswerStale(const QUuid& id);
    // The layout of the current questions, overview or focused; at most two are kept.
    CanvasLayoutAlgorithm::Arrangement arrangement(std::optional<QUuid> focusedOn);
    int cachedArrangementCount() const { return int(m_cachedArrangements.size()); }

    // --- submission and answers
    QCoro::Task<void> submit();
    void clearComposer();
    std::optional<CanvasSourceSummary> composerSource() const;
    // Applies the stream's events; throws the stream's error, or invalidResponse when it ends
    // without a completed event. `createdID`, when given, receives the id of the last created event.
    // `attempt` stops this stream alone (a Try again while it is silent); none: only the model's
    // lifetime does.
    QCoro::Task<void> consumeAnswerStream(RailwayEventStream stream, QUuid questionID,
                                          std::shared_ptr<std::optional<QUuid>> createdID = {},
                                          std::shared_ptr<std::stop_source> attempt = {});
    // An answer whose stream has sent nothing for the patience (`async::silentServicePatience`): the
    // card says that Tovan is still waiting, with Try again, while the answer may still come. The
    // next event clears it.
    bool isAnswerSilent(const QUuid& questionID) const { return m_silentAnswers.contains(questionID); }
    void setAnswerPatience(std::chrono::milliseconds patience, ContinuousClock* clock = nullptr);
    // The streamed text shown while an answer arrives grows to this many characters and no further;
    // the completed answer brings the whole text. Every view of it lays it out again per delta.
    static constexpr qsizetype maximumStreamedPreviewCharacters = 200'000;
    // How long the events of one stream are applied back to back before the window gets a turn.
    static constexpr std::chrono::milliseconds streamTurnLimit{8};
    // Records `error` on the question and marks its answer failed; the streamed text goes, unless
    // the stream was cut at Tovan's limit.
    void recordAnswerFailure(const QUuid& id, const std::exception_ptr& error);
    // Asks for the question's answer again. A request while an earlier one still waits for the
    // backend's snapshot (a service that went silent) stops that wait and starts over; one while the
    // answer streams does nothing.
    QCoro::Task<void> reanswer(QUuid id);
    // `stop` ends the snapshot's wait; none: the model's lifetime.
    QCoro::Task<bool> reconcileAnswer(QUuid id, std::optional<CanvasQuestion> local, std::stop_token stop = {});

    // --- composer images
    static constexpr int maximumAttachments = 5;
    static constexpr qint64 maximumAttachmentBytes = 2 * 1024 * 1024;
    // Reads local image files into the composer; refusals go to mutationError (the last one stays).
    QCoro::Task<void> attachFiles(QList<QUrl> urls);
    void removeAttachment(const QString& id);
    void attachScreenshot(const QByteArray& png, const QString& name);
    static QString tooManyAttachmentsText();
    static QString unreadableAttachmentText(const QString& name);
    static QString attachmentSizeText();
    static QString attachmentTypeText();
    static QString screenshotSizeText();

    // --- question changes
    void moveQuestion(const QUuid& id, QPointF center);
    QCoro::Task<void> saveQuestionPosition(QUuid id);
    QCoro::Task<void> editQuestion(QUuid id, QString text);
    QCoro::Task<void> toggleFlashcard(QUuid id);
    QCoro::Task<void> toggleNote(QUuid id);
    QCoro::Task<void> simplify(QUuid id);
    QCoro::Task<bool> autoArrange();
    QCoro::Task<void> deleteQuestion(QUuid id, CanvasDeleteMode mode);

    // --- learning record
    void applyPrinciples(const CanvasPrinciplesResponse& response);
    PrincipleEvidenceProjection evidenceProjection(const QUuid& principleID) const;
    std::optional<CanvasQuestion> parentQuestion(const QUuid& principleID, const QList<QUuid>& preferring,
                                                 const QList<QUuid>& fallback) const;
    std::optional<CanvasQuestion> parentQuestion(const CanvasLearningGap& gap) const;
    void explorePrinciple(const CanvasPrinciple& principle);
    void exploreGap(const CanvasLearningGap& gap, bool keepInsightsOpen);

    // --- passages and citations
    void openCitation(const CanvasCitation& citation);
    void openSourceContext(const QUuid& questionID);
    void fillComposer(const QUuid& parentID, CanvasEdgeType edgeType, const QString& text);
    void setComposerPassage(const QUuid& sourceID, const SourceReaderSelection& selection,
                            std::optional<QUuid> annotationID = {});
    void attachPassage(const QUuid& sourceID, const SourceReaderSelection& selection);
    void explainPassage(const QUuid& sourceID, const SourceReaderSelection& selection);
    void rememberHighlightContext(const QUuid& sourceID, const SourceReaderSelection& selection,
                                  const QUuid& annotationID);

    // --- selection, focus, search
    void focusQuestion(const QUuid& id);
    QCoro::Task<bool> revealQuestion(QUuid notebookID, QUuid questionID);
    QList<CanvasQuestion> searchResults() const;
    QList<CanvasSourceSummary> availableLinkedSources() const;
    QList<CanvasQuestion> questions(const QUuid& forSource) const;

    // Fixed texts of the model.
    static QString parentPendingText();
    static QString parentStaleText();
    static QString parentFailedText();
    static QString explainDraftText();
    static QString explainPrompt();
    static QString explorePrompt(const QString& title);

Q_SIGNALS:
    void stateChanged();
    void workspaceChanged();
    void notebookChanged();
    void questionsChanged();
    void questionChanged(const QUuid& id); // one question replaced in place
    void sourcesChanged();
    void linkedSourceIDsChanged();
    void notesChanged();
    void noteEvidenceChanged();
    void principlesChanged();
    void principleEvidenceChanged();
    void principleEventsChanged();
    void principleEvidenceProjectionsChanged();
    void gapsChanged();
    void questionGapContextsByQuestionChanged();
    void questionGapContextChanged(const QUuid& questionID);
    void citationsByQuestionChanged();
    void citationsChanged(const QUuid& questionID);
    void followupsByQuestionChanged();
    void followupsChanged(const QUuid& questionID);
    void streamingTextChanged();
    void streamingTextEntryChanged(const QUuid& questionID);
    void questionErrorsChanged();
    void questionErrorChanged(const QUuid& questionID);
    void answerSilenceChanged(const QUuid& questionID);
    void mutationErrorChanged();
    void submittingChanged();
    void confirmedQuestionIDsChanged();
    void retryRequestChanged();
    void answerRequestsChanged();
    void selectedQuestionIDChanged();
    void expandedQuestionIDChanged();
    void searchTextChanged();
    void composerTextChanged();
    void composerParentIDChanged();
    void composerEdgeTypeChanged();
    void composerSourceIDChanged();
    void composerAnchorChanged();
    void composerPrincipleIDChanged();
    void composerGapIDChanged();
    void composerAttachmentsChanged();
    void composerFocusRequestChanged();
    void insightModeChanged();
    void insightsVisibleChanged();
    void mindMapVisibleChanged();
    void selectedCitationChanged();
    void selectedSourceQuestionIDChanged();
    void sourceNavigationRequestIDChanged();
    void selectedCompanionSourceIDChanged();
    void questionFocusRequestIDChanged();

private:
    friend class NotebookCanvasModelAccess;

    // Guard held by every operation across its suspensions.
    using Alive = std::shared_ptr<bool>;
    Alive alive() const { return m_alive; }
    std::stop_token lifetime() const { return m_lifetime.get_token(); }
    QDateTime now() const;

    // In-place entry changes (one entry signal each).
    void setGapContextEntry(const QUuid& id, std::optional<CanvasQuestionGapContext> value);
    void setCitationsEntry(const QUuid& id, std::optional<QList<CanvasCitation>> value);
    void setFollowupsEntry(const QUuid& id, std::optional<QStringList> value);
    void setStreamingEntry(const QUuid& id, std::optional<QString> value);
    void setQuestionErrorEntry(const QUuid& id, std::optional<QString> value);
    void insertAnswerRequest(const QUuid& id);
    void removeAnswerRequest(const QUuid& id);
    void insertConfirmed(const QUuid& id);

    // Replaces one question in place (found by index), emitting questionChanged.
    void replaceQuestionAt(qsizetype index, const CanvasQuestion& question);
    qsizetype indexOfQuestion(const QUuid& id) const;
    void questionsWillChange() { m_cachedArrangements.clear(); }

    // Local work that a snapshot requested earlier must not undo.
    void touchLocal(const QUuid& id) { m_localChanges.insert(id, ++m_localSequence); }
    bool changedLocallySince(const QUuid& id, quint64 sequence) const;
    struct SnapshotTicket {
        quint64 number = 0;
        quint64 localSequence = 0;
    };
    SnapshotTicket beginSnapshot() { return {++m_snapshotRequests, m_localSequence}; }
    // False (nothing applied) for a reply older than the last one applied.
    bool applySnapshotReply(const NotebookCanvasSnapshot& snapshot, const SnapshotTicket& ticket);
    void applySnapshotAt(const NotebookCanvasSnapshot& snapshot, std::optional<quint64> localSequence);

    // One current change request per question.
    quint64 beginQuestionChange(const QUuid& id);
    bool isCurrentQuestionChange(const QUuid& id, quint64 token) const;
    void applyQuestionReply(const QUuid& id, quint64 token, const CanvasQuestion& question);
    void recordQuestionChangeFailure(const QUuid& id, quint64 token, const std::exception_ptr& error);
    QCoro::Task<void> sendFlag(QUuid id, bool note);

    std::optional<CanvasSourceAnchor> requestSourceAnchor() const;
    CanvasQuestionCreateRequest buildRequest(const QString& text, const QUuid& key) const;
    void prepareFollowupComposer();
    void rollBackSubmission(const CanvasQuestionCreateRequest& sent, const std::optional<CanvasSourceAnchor>& anchor,
                            const QString& error);

    const QUuid m_notebookID;
    const std::optional<QUuid> m_initialQuestionID;
    const std::optional<QUuid> m_initialPrincipleID;
    NotebookCanvasRepository& m_repository;
    WallClock m_now;

    State m_state = Loading{};
    std::optional<CanvasWorkspaceSummary> m_workspace;
    std::optional<CanvasNotebookSummary> m_notebook;
    QList<CanvasQuestion> m_questions;
    QHash<QString, CanvasLayoutAlgorithm::Arrangement> m_cachedArrangements;
    QList<CanvasSourceSummary> m_sources;
    QSet<QUuid> m_linkedSourceIDs;
    QList<CanvasNoteBlock> m_notes;
    QList<CanvasNoteEvidence> m_noteEvidence;
    QList<CanvasPrinciple> m_principles;
    QList<CanvasPrincipleEvidence> m_principleEvidence;
    QList<CanvasPrincipleEvent> m_principleEvents;
    QList<CanvasPrincipleEvidenceProjectionRecord> m_principleEvidenceProjections;
    QList<CanvasLearningGap> m_gaps;
    QHash<QUuid, CanvasQuestionGapContext> m_questionGapContextsByQuestion;
    QHash<QUuid, QList<CanvasCitation>> m_citationsByQuestion;
    QHash<QUuid, QStringList> m_followupsByQuestion;
    QHash<QUuid, QString> m_streamingText;
    QHash<QUuid, QString> m_questionErrors;
    std::optional<QString> m_mutationError;
    bool m_submitting = false;
    // The submission under way: its text and whether a created event has come for it.
    struct InFlightQuestion {
        QUuid id;
        QString text;
        std::shared_ptr<std::optional<QUuid>> created;
    };
    std::optional<InFlightQuestion> m_inFlightQuestion;
    QSet<QUuid> m_confirmedQuestionIDs;
    std::optional<CanvasQuestionCreateRequest> m_retryRequest;
    QSet<QUuid> m_answerRequests;
    // Re-answers still asking the backend whether the answer finished, before any stream: a new
    // request for the question stops the check and starts over.
    QHash<QUuid, std::shared_ptr<std::stop_source>> m_answerChecks;
    // The stream each streaming answer is read from, by the ids its question has had; a Try again
    // on a silent answer stops it and marks it to be asked again.
    QHash<QUuid, std::shared_ptr<std::stop_source>> m_answerAttempts;
    QSet<const std::stop_source*> m_attemptsToRetry;
    QSet<QUuid> m_silentAnswers;
    std::chrono::milliseconds m_answerPatience = async::silentServicePatience;
    ContinuousClock* m_answerClock = nullptr;
    void setAnswerSilent(const QUuid& id, bool silent);
    // Marks the silent answer's stream to be asked again and stops it; false when it is not silent.
    bool retrySilentAnswer(const QUuid& id);
    // Whether the attempt that just ended is to be asked again (marked, and stopped by the mark);
    // the mark is gone afterwards.
    bool takeAnswerRetry(const std::stop_source& attempt, const std::exception_ptr& failure);
    std::optional<QUuid> m_selectedQuestionID;
    std::optional<QUuid> m_expandedQuestionID;
    QString m_searchText;
    // Folded question and answer texts for the search, kept per question while its texts stay the
    // same, so that a keystroke folds only what changed since the last one. Entries follow the order
    // of `m_questions`. A text that did not contain the last search text cannot contain a longer one
    // that includes it: typing on tests only the last matches.
    struct SearchFolding {
        QUuid id;
        QString question;
        QString foldedQuestion;
        std::optional<QString> answer;
        QString foldedAnswer;
        quint64 search = 0; // the search that last tested it (0: none)
        bool matched = false;
    };
    mutable QList<SearchFolding> m_searchFolding;
    mutable QString m_lastSearchNeedle;
    mutable quint64 m_searchCount = 0;
    QString m_composerText;
    std::optional<QUuid> m_composerParentID;
    CanvasEdgeType m_composerEdgeType = CanvasEdgeType::followup;
    std::optional<QUuid> m_composerSourceID;
    std::optional<CanvasSourceAnchor> m_composerAnchor;
    std::optional<QUuid> m_composerPrincipleID;
    std::optional<QUuid> m_composerGapID;
    QList<CanvasQuestionAttachment> m_composerAttachments;
    int m_composerFocusRequest = 0;
    InsightMode m_insightMode = InsightMode::notes;
    bool m_insightsVisible = false;
    bool m_mindMapVisible = false;
    std::optional<CanvasCitation> m_selectedCitation;
    std::optional<QUuid> m_selectedSourceQuestionID;
    QUuid m_sourceNavigationRequestID;
    std::optional<QUuid> m_selectedCompanionSourceID;
    QUuid m_questionFocusRequestID;

    // Ordering of replies (never observed).
    quint64 m_snapshotRequests = 0;
    quint64 m_loads = 0; // the newest load decides the state
    quint64 m_lastAppliedSnapshot = 0;
    quint64 m_localSequence = 0;
    QHash<QUuid, quint64> m_localChanges;
    QHash<QUuid, int> m_streamsInFlight;
    quint64 m_changeTokens = 0;
    QHash<QUuid, quint64> m_questionChangeTokens;
    QHash<QUuid, quint64> m_simplifyTokens;

    Alive m_alive = std::make_shared<bool>(true);
    std::stop_source m_lifetime;
    UnsentTextStore* m_unsentTextStore = nullptr; // outlives the model
    QUuid m_unsentTextAccount;
    // The backend said the notebook no longer exists: nothing typed in it is kept.
    bool m_notebookGone = false;
    QList<UnsentTextStore::Entry> unsentEntries() const;
};

} // namespace tovan
