#pragma once

#include "canvas/model/CanvasDraftContextRemoval.h"
#include "canvas/model/CanvasFocusLayout.h"
#include "canvas/model/ComposerSlashCommand.h"
#include "contracts/canvas/CanvasLearningGap.h"
#include "contracts/canvas/CanvasPrinciple.h"
#include "contracts/canvas/CanvasQuestion.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <limits>
#include <optional>
#include <variant>

namespace tovan {

class NotebookCanvasModel;

// Where the composer panel stands: the card's widest width (infinity when it spans its container),
// the side margins and the bottom margin.
struct ComposerPanelMetrics {
    double maximumCardWidth = std::numeric_limits<double>::infinity();
    double horizontalPadding = 28;
    double bottomPadding = 24;

    bool operator==(const ComposerPanelMetrics&) const = default;
};

// The three relationships the next question can have.
enum class ComposerRelationship { newRoot, followUp, tangent };

// The composer's purely visual state, which the canvas view owns, and the composer's operations that
// join it with the model: sending, cancelling, drops, the relationship choice, the context chips and
// the slash commands. It keeps none of the draft: that is the model's.
//
// It follows the model: a new composer focus request focuses the composer, and every change of the
// composer's text resets the slash-command highlight.
class NotebookCanvasComposerState final : public QObject {
    Q_OBJECT
public:
    explicit NotebookCanvasComposerState(NotebookCanvasModel& model, QObject* parent = nullptr);

    NotebookCanvasModel& model() const { return m_model; }

    // --- view state
    bool composerFocused() const { return m_composerFocused; }
    void setComposerFocused(bool value);
    bool composerDropTargeted() const { return m_composerDropTargeted; }
    void setComposerDropTargeted(bool value);
    bool attachmentImporterPresented() const { return m_attachmentImporterPresented; }
    void setAttachmentImporterPresented(bool value);
    bool screenshotSelectionActive() const { return m_screenshotSelectionActive; }
    void setScreenshotSelectionActive(bool value);
    int selectedSlashCommandIndex() const { return m_selectedSlashCommandIndex; }
    void setSelectedSlashCommandIndex(int value);
    bool slashCommandsSuppressed() const { return m_slashCommandsSuppressed; }
    void setSlashCommandsSuppressed(bool value);
    const std::optional<CanvasDraftContextRemoval>& draftContextRemoval() const { return m_draftContextRemoval; }
    void setDraftContextRemoval(std::optional<CanvasDraftContextRemoval> value);

    // --- the bar
    static ComposerPanelMetrics panelMetrics(const std::optional<CanvasFocusLayout>& layout, bool fillsWidth,
                                             bool windowIsFullScreen);
    // Blank text (after trimming white space and line breaks), or a submission under way.
    bool composerSendDisabled() const;
    // Return or the send button: the model refuses what it must.
    void submit();
    // Clears the whole draft and drops the focus.
    void cancelComposer();
    // False for a drop without files; otherwise the files go to the model and the focus comes back
    // afterwards.
    bool handleComposerDrop(const QList<QUrl>& urls);
    // The screenshot button: focus out first, then the area selection.
    void beginScreenshotSelection();
    // The mode control is laid over the card only on a loaded canvas without the mind map.
    bool showsModeControl() const;

    // --- relationship
    ComposerRelationship relationship() const;
    static QString relationshipTitle(ComposerRelationship relationship);
    static QString relationshipSymbol(ComposerRelationship relationship);
    // The follow-up and tangent options need a parent or a selected question.
    bool branchOptionsEnabled() const;
    // The menu's handler: "followup", "tangent"; anything else (or nothing) starts a new root.
    void selectRelationship(const std::optional<QString>& optionID);
    // A branch of the current parent, else of the selected question; nothing without either.
    void setComposerRelationship(CanvasEdgeType edgeType);

    // --- context chips
    // The trimmed quote of the composer's passage, when it has a non-blank one.
    std::optional<QString> passageQuote() const;
    // The source's title (or "Saved context"), then "  ·  p. N" when the passage has a page.
    QString passageTitle() const;
    // Clears the passage; publishes a removal for a passage with source, page and a quote of at
    // least two characters.
    void removePassageContext();
    // The gap chip wins over the principle chip; ids that name nothing loaded show nothing.
    using ExplorationChip = std::variant<std::monostate, CanvasLearningGap, CanvasPrinciple>;
    ExplorationChip explorationChip() const;
    void removeGapContext();
    void removePrincipleContext();

    // --- slash commands
    std::optional<QString> slashCommandQuery() const;
    QList<ComposerSlashCommand> filteredSlashCommands() const;
    bool isSlashCommandMenuVisible() const;
    bool isSlashCommandAvailable(ComposerSlashCommand command) const;
    void resetSlashCommandHighlight();
    void moveSlashCommandHighlight(int step);
    void applyHighlightedSlashCommand();
    void applySlashCommand(ComposerSlashCommand command);

Q_SIGNALS:
    void composerFocusedChanged();
    void composerDropTargetedChanged();
    void attachmentImporterPresentedChanged();
    void screenshotSelectionActiveChanged();
    void selectedSlashCommandIndexChanged();
    void slashCommandsSuppressedChanged();
    void draftContextRemovalChanged();

private:
    NotebookCanvasModel& m_model;
    bool m_composerFocused = false;
    bool m_composerDropTargeted = false;
    bool m_attachmentImporterPresented = false;
    bool m_screenshotSelectionActive = false;
    int m_selectedSlashCommandIndex = 0;
    bool m_slashCommandsSuppressed = false;
    std::optional<CanvasDraftContextRemoval> m_draftContextRemoval;
};

} // namespace tovan
