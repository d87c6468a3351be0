/*
 * Keeps the composer's view flags and turns user actions into changes of the notebook model's
 * draft. Setters pass through one helper that stores a value and signals only when it differs.
 * Relationship, passage and exploration chips are worked out from the model on each call, so they
 * need no syncing here. Slash commands are derived from the composer's text: a text change lifts
 * the suppression and moves the highlight to the first available command, and applying a command
 * clears the text before it acts.
 */
#include "canvas/model/NotebookCanvasComposerState.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "foundation/Async.h"
#include "foundation/TextFolding.h"

#include <QRegularExpression>

namespace tovan {

// The model is held by reference and not owned, so it must outlive every use of this object. Both
// connections have this object as their receiver, so Qt drops them when it is destroyed.
NotebookCanvasComposerState::NotebookCanvasComposerState(NotebookCanvasModel& model, QObject* parent)
    : QObject(parent), m_model(model)
{
    connect(&model, &NotebookCanvasModel::composerFocusRequestChanged, this, [this] { setComposerFocused(true); });
    connect(&model, &NotebookCanvasModel::composerTextChanged, this, &NotebookCanvasComposerState::resetSlashCommandHighlight);
}

namespace {
// Writes the field before emitting, so a slot that reads the getter sees the new value. An equal
// value emits nothing, which also ends the loop when a bound view writes back what it was just
// told.
template <typename T, typename Signal>
void store(NotebookCanvasComposerState* self, T& field, T value, Signal signal)
{
    if (field == value)
        return;
    field = std::move(value);
    Q_EMIT(self->*signal)();
}
} // namespace

void NotebookCanvasComposerState::setComposerFocused(bool value)
{
    store(this, m_composerFocused, value, &NotebookCanvasComposerState::composerFocusedChanged);
}
void NotebookCanvasComposerState::setComposerDropTargeted(bool value)
{
    store(this, m_composerDropTargeted, value, &NotebookCanvasComposerState::composerDropTargetedChanged);
}
void NotebookCanvasComposerState::setAttachmentImporterPresented(bool value)
{
    store(this, m_attachmentImporterPresented, value, &NotebookCanvasComposerState::attachmentImporterPresentedChanged);
}
void NotebookCanvasComposerState::setScreenshotSelectionActive(bool value)
{
    store(this, m_screenshotSelectionActive, value, &NotebookCanvasComposerState::screenshotSelectionActiveChanged);
}
void NotebookCanvasComposerState::setSelectedSlashCommandIndex(int value)
{
    store(this, m_selectedSlashCommandIndex, value, &NotebookCanvasComposerState::selectedSlashCommandIndexChanged);
}
void NotebookCanvasComposerState::setSlashCommandsSuppressed(bool value)
{
    store(this, m_slashCommandsSuppressed, value, &NotebookCanvasComposerState::slashCommandsSuppressedChanged);
}
void NotebookCanvasComposerState::setDraftContextRemoval(std::optional<CanvasDraftContextRemoval> value)
{
    store(this, m_draftContextRemoval, std::move(value), &NotebookCanvasComposerState::draftContextRemovalChanged);
}

// --- the bar

ComposerPanelMetrics NotebookCanvasComposerState::panelMetrics(const std::optional<CanvasFocusLayout>& layout,
                                                               bool fillsWidth, bool windowIsFullScreen)
{
    // The width is chosen in order: filling the container beats the layout, and the layout beats
    // the window state. The bottom padding depends on the layout alone. Without a layout, in a
    // normal window that is not filled, the result is 620 wide with paddings 28 and 24; with
    // fillsWidth and a layout it is infinite, 24 and the layout's inset.
    ComposerPanelMetrics metrics;
    if (fillsWidth)
        metrics.maximumCardWidth = std::numeric_limits<double>::infinity();
    else if (layout)
        metrics.maximumCardWidth = layout->composerWidth;
    else
        metrics.maximumCardWidth = windowIsFullScreen ? 720 : 620;
    metrics.horizontalPadding = fillsWidth ? 24 : 28;
    metrics.bottomPadding = layout ? layout->composerBottomInset : 24;
    return metrics;
}

bool NotebookCanvasComposerState::composerSendDisabled() const
{
    // Only the text counts: a draft with attachments but blank text stays disabled.
    return text::trimmed(m_model.composerText()).isEmpty() || m_model.submitting();
}

void NotebookCanvasComposerState::submit()
{
    async::detach(m_model.submit());
}

void NotebookCanvasComposerState::cancelComposer()
{
    m_model.clearComposer();
    setComposerFocused(false);
}

bool NotebookCanvasComposerState::handleComposerDrop(const QList<QUrl>& urls)
{
    if (urls.isEmpty())
        return false;
    // True says that the drop was taken, not that a file was attached. attachFiles reports refused
    // files through the model's mutation error, and the focus returns after those as well.
    async::start(this, m_model.attachFiles(urls), [this] { setComposerFocused(true); }, [](std::exception_ptr) {});
    return true;
}

void NotebookCanvasComposerState::beginScreenshotSelection()
{
    setComposerFocused(false);
    setScreenshotSelectionActive(true);
}

bool NotebookCanvasComposerState::showsModeControl() const
{
    return m_model.isLoaded() && !m_model.mindMapVisible();
}

// --- relationship

ComposerRelationship NotebookCanvasComposerState::relationship() const
{
    // The parent is checked first because the edge type means nothing without one: a tangent type
    // left in the model still reads as a new root.
    if (!m_model.composerParentID())
        return ComposerRelationship::newRoot;
    return m_model.composerEdgeType() == CanvasEdgeType::tangent ? ComposerRelationship::tangent
                                                                  : ComposerRelationship::followUp;
}

QString NotebookCanvasComposerState::relationshipTitle(ComposerRelationship relationship)
{
    switch (relationship) {
    case ComposerRelationship::newRoot: return QStringLiteral("New Root");
    case ComposerRelationship::followUp: return QStringLiteral("Follow-up");
    case ComposerRelationship::tangent: return QStringLiteral("Tangent");
    }
    // The switch has no default, so a compiler can warn about an enumerator that is added and not
    // handled. This line is reached only by a value outside the enum.
    return {};
}

QString NotebookCanvasComposerState::relationshipSymbol(ComposerRelationship relationship)
{
    switch (relationship) {
    case ComposerRelationship::newRoot: return QStringLiteral("leaf");
    case ComposerRelationship::followUp: return QStringLiteral("arrow.turn.down.right");
    case ComposerRelationship::tangent: return QStringLiteral("arrow.triangle.branch");
    }
    return {};
}

bool NotebookCanvasComposerState::branchOptionsEnabled() const
{
    // The same condition under which setComposerRelationship finds a target, so an enabled option
    // has something to branch from. Keep the two in step.
    return m_model.composerParentID().has_value() || m_model.selectedQuestionID().has_value();
}

void NotebookCanvasComposerState::selectRelationship(const std::optional<QString>& optionID)
{
    // An empty optional equals no string, so it falls through to the new-root branch.
    if (optionID == QStringLiteral("followup")) {
        setComposerRelationship(CanvasEdgeType::followup);
    } else if (optionID == QStringLiteral("tangent")) {
        setComposerRelationship(CanvasEdgeType::tangent);
    } else {
        // A new root drops the parent and puts the edge type back to follow-up, so an earlier
        // tangent choice doesn't carry over to a later parent.
        m_model.setComposerParentID(std::nullopt);
        if (m_model.composerEdgeType() != CanvasEdgeType::followup)
            m_model.setComposerEdgeType(CanvasEdgeType::followup);
    }
}

void NotebookCanvasComposerState::setComposerRelationship(CanvasEdgeType edgeType)
{
    // The parent already chosen wins over the selection: with parent A and question B selected,
    // choosing Tangent makes a tangent of A.
    const std::optional<QUuid> target = m_model.composerParentID() ? m_model.composerParentID() : m_model.selectedQuestionID();
    if (!target)
        return;
    m_model.setComposerParentID(target);
    if (m_model.composerEdgeType() != edgeType)
        m_model.setComposerEdgeType(edgeType);
}

// --- context chips

std::optional<QString> NotebookCanvasComposerState::passageQuote() const
{
    const auto& anchor = m_model.composerAnchor();
    if (!anchor || !anchor->quoteText)
        return std::nullopt;
    QString quote = text::trimmed(*anchor->quoteText);
    if (quote.isEmpty())
        return std::nullopt;
    return quote;
}

QString NotebookCanvasComposerState::passageTitle() const
{
    const auto source = m_model.composerSource();
    QString title = source ? source->title : QStringLiteral("Saved context");
    const auto& anchor = m_model.composerAnchor();
    if (anchor && anchor->pageNumber)
        title += QStringLiteral("  \u00B7  p. ") + QString::number(*anchor->pageNumber);
    return title;
}

void NotebookCanvasComposerState::removePassageContext()
{
    const auto& anchor = m_model.composerAnchor();
    const auto& sourceID = m_model.composerSourceID();
    // The removal is built and published before the anchor is cleared at the end, because it is
    // made from the anchor's values.
    if (sourceID && anchor && anchor->pageNumber && anchor->quoteText) {
        // With Unicode properties on, \s also matches characters such as the no-break space. Each
        // run becomes one space, so a quote broken over several lines is compared and sent as one
        // line.
        static const QRegularExpression whiteSpace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
        QString normalised = *anchor->quoteText;
        normalised = text::trimmed(normalised.replace(whiteSpace, QStringLiteral(" ")));
        // Counts graphemes and not UTF-16 units: a single emoji can have a QString length of 2 but
        // is one character here, so it publishes nothing.
        if (text::graphemeCount(normalised) >= 2) {
            CanvasDraftContextRemoval removal;
            removal.id = QUuid::createUuid();
            removal.sourceID = *sourceID;
            removal.annotationID = anchor->annotationId;
            // Page numbers start at 1 in a removal, so a stored 0 or a negative number becomes 1.
            removal.selection.pageNumber = std::max<qint64>(*anchor->pageNumber, 1);
            // The text is cut to 2000 graphemes, while the offsets below are copied unchanged and
            // still span the whole passage.
            removal.selection.text = text::graphemePrefix(normalised, 2000);
            if (anchor->sectionLabel) {
                const QString label = text::trimmed(*anchor->sectionLabel);
                if (!label.isEmpty())
                    removal.selection.sectionLabel = label;
            }
            removal.selection.timestamp = anchor->timestamp;
            removal.selection.startOffset = anchor->startOffset;
            removal.selection.endOffset = anchor->endOffset;
            setDraftContextRemoval(removal);
        }
    }
    // Runs whether or not a removal was published. The composer's source id is not reset here.
    m_model.setComposerAnchor(std::nullopt);
}

NotebookCanvasComposerState::ExplorationChip NotebookCanvasComposerState::explorationChip() const
{
    // A gap id that matches no loaded gap falls through, so the principle's chip can still appear.
    if (const auto& gapID = m_model.composerGapID())
        for (const CanvasLearningGap& gap : m_model.gaps())
            if (gap.id == *gapID)
                return gap;
    if (const auto& principleID = m_model.composerPrincipleID())
        for (const CanvasPrinciple& principle : m_model.principles())
            if (principle.id == *principleID)
                return principle;
    return std::monostate{};
}

void NotebookCanvasComposerState::removeGapContext()
{
    // Both ids go, because exploreGap sets both: clearing the gap alone would make explorationChip
    // show the principle chip in its place.
    m_model.setComposerGapID(std::nullopt);
    m_model.setComposerPrincipleID(std::nullopt);
}

void NotebookCanvasComposerState::removePrincipleContext()
{
    m_model.setComposerPrincipleID(std::nullopt);
}

// --- slash commands

std::optional<QString> NotebookCanvasComposerState::slashCommandQuery() const
{
    return composerSlashCommand::query(m_model.composerText());
}

QList<ComposerSlashCommand> NotebookCanvasComposerState::filteredSlashCommands() const
{
    return composerSlashCommand::filtered(slashCommandQuery());
}

bool NotebookCanvasComposerState::isSlashCommandMenuVisible() const
{
    // A query that matches no command hides the menu as well, so plain text starting like a
    // command leaves no empty list open.
    return slashCommandQuery().has_value() && !filteredSlashCommands().isEmpty() && !m_slashCommandsSuppressed;
}

bool NotebookCanvasComposerState::isSlashCommandAvailable(ComposerSlashCommand command) const
{
    switch (command) {
    case ComposerSlashCommand::followUp:
    case ComposerSlashCommand::tangent: return branchOptionsEnabled();
    case ComposerSlashCommand::newRoot:
    case ComposerSlashCommand::attachFile: return true;
    }
    return false;
}

// Connected to the model's text change, so a suppressed menu stays hidden only until the text
// changes. If the list began follow-up, tangent, new root and there was no parent or selection,
// the highlight would land on index 2. With nothing available it stays at 0, which
// applyHighlightedSlashCommand then refuses.
void NotebookCanvasComposerState::resetSlashCommandHighlight()
{
    setSlashCommandsSuppressed(false);
    const QList<ComposerSlashCommand> commands = filteredSlashCommands();
    int index = 0;
    for (int i = 0; i < commands.size(); ++i)
        if (isSlashCommandAvailable(commands[i])) {
            index = i;
            break;
        }
    setSelectedSlashCommandIndex(index);
}

void NotebookCanvasComposerState::moveSlashCommandHighlight(int step)
{
    const QList<ComposerSlashCommand> commands = filteredSlashCommands();
    const int n = int(commands.size());
    if (n == 0)
        return;
    int index = m_selectedSlashCommandIndex;
    // At most one try for each command, so the loop ends and the highlight stays put when none is
    // available.
    for (int tries = 0; tries < n; ++tries) {
        // C++ gives a negative remainder for a negative number, hence the added n. With 4
        // commands, going up from index 0 gives -1 % 4 = -1, then (-1 + 4) % 4 = 3, the last one.
        index = ((index + step) % n + n) % n;
        if (isSlashCommandAvailable(commands[index])) {
            setSelectedSlashCommandIndex(index);
            return;
        }
    }
}

void NotebookCanvasComposerState::applyHighlightedSlashCommand()
{
    const QList<ComposerSlashCommand> commands = filteredSlashCommands();
    const int index = m_selectedSlashCommandIndex;
    // The index setter checks no range and the list shrinks as the query narrows, so the index is
    // tested against the present list before use.
    if (index < 0 || index >= commands.size() || !isSlashCommandAvailable(commands[index]))
        return;
    applySlashCommand(commands[index]);
}

void NotebookCanvasComposerState::applySlashCommand(ComposerSlashCommand command)
{
    // Cleared first so that the typed command doesn't remain as the draft. Availability is not
    // checked here: a follow-up without a target still clears the text, and then
    // setComposerRelationship does nothing.
    m_model.setComposerText(QString());
    switch (command) {
    case ComposerSlashCommand::followUp: setComposerRelationship(CanvasEdgeType::followup); break;
    case ComposerSlashCommand::tangent: setComposerRelationship(CanvasEdgeType::tangent); break;
    case ComposerSlashCommand::newRoot: selectRelationship(std::nullopt); break;
    case ComposerSlashCommand::attachFile: setAttachmentImporterPresented(true); break;
    }
    setComposerFocused(true);
}

} // namespace tovan
