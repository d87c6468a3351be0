/*
 * Shows the learning record as a lasting header above content that is replaced as a whole. Model
 * signals and palette changes queue one rebuild, which refreshes the header and then builds notes,
 * principles or an empty view from the model. A tab click only sets the mode in the model, and its
 * signal brings the new content. What the rows share through m_state stays with the panel, so it
 * outlives the rows thrown away in a rebuild.
 */
#include "canvas/view/CanvasInsightsPanel.h"

#include "ui-kit/TovanWindowChromeMetrics.h"

#include "canvas/model/CanvasInsightsPresentation.h"
#include "canvas/model/CanvasNoteTree.h"
#include "canvas/model/CanvasPrincipleOutline.h"
#include "canvas/view/CanvasInsightsWidgets.h"
#include "canvas/view/CanvasNoteDisclosureRow.h"
#include "canvas/view/CanvasPrincipleRecordRow.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tovan {


namespace {
namespace canvasinsightspanel_detail {

constexpr int kContentMaximumWidth = 940;

CanvasInsightsTabBar::Tab tabFor(NotebookCanvasModel::InsightMode mode)
{
    return mode == NotebookCanvasModel::InsightMode::principles ? CanvasInsightsTabBar::Tab::principles
                                                                : CanvasInsightsTabBar::Tab::notes;
}

} // namespace canvasinsightspanel_detail
} // namespace

// The model is a QObject kept by reference, so it must outlive the panel. Header widgets are made
// once here and later only recoloured and refilled. An empty close function is allowed and leaves
// the close button without effect.
CanvasInsightsPanel::CanvasInsightsPanel(NotebookCanvasModel& model, std::function<void()> close,
                                         CanvasMarkdownViewFactory markdown, ContinuousClock& clock, QWidget* parent)
    : QWidget(parent), m_model(model), m_close(std::move(close)), m_markdown(std::move(markdown)), m_clock(clock), m_layout(new QVBoxLayout(this)),
      m_tabBar(new CanvasInsightsTabBar(this))
{
    setObjectName(QStringLiteral("learningRecord"));
    // Without this a child widget paints no background of its own, and whatever lies behind the
    // panel would show through.
    setAutoFillBackground(true);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    // Title row: the record's name and the close button.
    m_titleRow = new QWidget(this);
    m_titleRow->setFixedHeight(48);
    auto* titleLayout = new QHBoxLayout(m_titleRow);
    titleLayout->setSpacing(0);
    m_recordTitle = new QLabel(QStringLiteral("LEARNING RECORD"), m_titleRow);
    m_recordTitle->setTextFormat(Qt::PlainText);
    QFont recordFont = TovanFonts::font(10, FontWeight::semibold);
    recordFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    m_recordTitle->setFont(recordFont);
    titleLayout->addWidget(m_recordTitle, 0, Qt::AlignVCenter);
    titleLayout->addStretch(1);
    m_closeButton = new CanvasPlainButton({Qt::transparent, Qt::transparent, Qt::transparent, Qt::transparent, 6}, m_titleRow);
    m_closeButton->setObjectName(QStringLiteral("closeLearningRecord"));
    m_closeButton->setFixedSize(29, 29);
    m_closeButton->setToolTip(QStringLiteral("Close learning record"));
    m_closeButton->setAccessibleName(QStringLiteral("Close learning record"));
    auto* closeLayout = new QHBoxLayout(m_closeButton);
    closeLayout->setContentsMargins(0, 0, 0, 0);
    // This colour is only a start; rebuildHeader sets the one that fits the current colour scheme.
    auto* xmark = new CanvasSymbolView(QStringLiteral("xmark"), TovanPalette::secondaryLabel(), 13, QSize(29, 29), m_closeButton);
    xmark->setObjectName(QStringLiteral("closeSymbol"));
    closeLayout->addWidget(xmark);
    m_closeButton->adoptChildren();
    titleLayout->addWidget(m_closeButton, 0, Qt::AlignVCenter);
    connect(m_closeButton, &QAbstractButton::clicked, this, [this] {
        if (m_close)
            m_close();
    });
    m_layout->addWidget(m_titleRow);

    // Mode title row.
    auto* modeRow = new QWidget(this);
    modeRow->setFixedHeight(44);
    auto* modeLayout = new QHBoxLayout(modeRow);
    modeLayout->setContentsMargins(18, 0, 18, 0);
    modeLayout->setSpacing(10);
    // The symbol keeps this green in light and dark, as rebuildHeader changes only the background
    // behind it.
    auto* badge = new CanvasSymbolView(QStringLiteral("graduationcap.fill"), QColor::fromRgbF(0.10f, 0.45f, 0.28f), 12,
                                       QSize(28, 28), modeRow);
    m_modeBadge = badge;
    modeLayout->addWidget(badge, 0, Qt::AlignVCenter);
    m_modeTitle = new QLabel(modeRow);
    m_modeTitle->setObjectName(QStringLiteral("modeTitle"));
    m_modeTitle->setTextFormat(Qt::PlainText);
    m_modeTitle->setFont(TovanFonts::font(14, FontWeight::semibold));
    modeLayout->addWidget(m_modeTitle, 0, Qt::AlignVCenter);
    modeLayout->addStretch(1);
    m_layout->addWidget(modeRow);

    // Dividers are also kept in a list so that rebuildHeader can recolour them when the palette
    // changes.
    m_dividers << canvasInsightsWidgets::divider(Qt::Horizontal, TovanPalette::separator(), this);
    m_layout->addWidget(m_dividers.last());
    m_layout->addWidget(m_tabBar);
    m_dividers << canvasInsightsWidgets::divider(Qt::Horizontal, TovanPalette::separator(), this);
    m_layout->addWidget(m_dividers.last());

    // The click goes to the model and not straight to the content, so a mode set elsewhere is
    // shown by the same path.
    connect(m_tabBar, &CanvasInsightsTabBar::tabClicked, this, [this](CanvasInsightsTabBar::Tab tab) {
        selectTab(tab == CanvasInsightsTabBar::Tab::principles ? NotebookCanvasModel::InsightMode::principles
                                                               : NotebookCanvasModel::InsightMode::notes);
    });
    // rebuildHeader leaves the summary empty while the tab bar hides it, so the text has to be
    // filled in at the moment it appears.
    connect(m_tabBar, &CanvasInsightsTabBar::summaryShownChanged, this, [this](bool shown) {
        if (shown)
            m_tabBar->setSummary(tabSummary());
    });

    // The loop needs signals of one member pointer type. questionChanged carries an id and is
    // therefore connected separately below; the slot takes no argument, so Qt drops the id.
    for (auto signal : {&NotebookCanvasModel::notesChanged, &NotebookCanvasModel::noteEvidenceChanged,
                        &NotebookCanvasModel::principlesChanged, &NotebookCanvasModel::principleEvidenceChanged,
                        &NotebookCanvasModel::principleEventsChanged,
                        &NotebookCanvasModel::principleEvidenceProjectionsChanged, &NotebookCanvasModel::gapsChanged,
                        &NotebookCanvasModel::questionsChanged, &NotebookCanvasModel::citationsByQuestionChanged,
                        &NotebookCanvasModel::insightModeChanged})
        connect(&m_model, signal, this, &CanvasInsightsPanel::scheduleRebuild);
    connect(&m_model, &NotebookCanvasModel::questionChanged, this, &CanvasInsightsPanel::scheduleRebuild);
    connect(&m_model, &NotebookCanvasModel::citationsChanged, this, &CanvasInsightsPanel::scheduleRebuild);
    // Built directly and not queued, so the panel has its content before it is first shown.
    rebuild();
}

// Only the title row depends on these values, so the content and its scroll position are left
// alone.
void CanvasInsightsPanel::setWindowChrome(bool isFullScreen, double trafficLightLeadingEdge, double trafficLightTrailingEdge)
{
    m_isFullScreen = isFullScreen;
    m_leadingEdge = trafficLightLeadingEdge;
    m_trailingEdge = trafficLightTrailingEdge;
    rebuildHeader();
}

int CanvasInsightsPanel::titleRowLeadingInset() const
{
    // In a window the title starts 12 points after the last window button, so a trailing edge of
    // 68 gives 80. In full screen it starts at the leading edge itself.
    return int(std::lround(m_isFullScreen ? m_leadingEdge : m_trailingEdge + 12));
}

// The question is focused before the close function runs, since that function may take the panel
// away; nothing is touched after it.
void CanvasInsightsPanel::openQuestion(const QUuid& questionID)
{
    m_model.focusQuestion(questionID);
    if (m_close)
        m_close();
}

void CanvasInsightsPanel::selectTab(NotebookCanvasModel::InsightMode mode)
{
    // A click on the tab already selected stops here and causes no rebuild.
    if (m_model.insightMode() != mode)
        m_model.setInsightMode(mode);
}

QString CanvasInsightsPanel::statusLabel(const NotebookCanvasModel& model, const QUuid& principleID)
{
    return canvasInsights::statusLabel(model.evidenceProjection(principleID).state);
}

bool CanvasInsightsPanel::showsPrinciples() const
{
    return m_model.insightMode() == NotebookCanvasModel::InsightMode::principles;
}

QString CanvasInsightsPanel::modeTitle() const
{
    return showsPrinciples() ? QStringLiteral("First principles") : QStringLiteral("Organized notes");
}

QString CanvasInsightsPanel::tabSummary() const
{
    if (!showsPrinciples())
        return canvasInsights::notesSummary(m_model.notes().size());
    QStringList labels;
    // One label goes in for each principle, repeats included, so the summary is made from the full
    // list.
    for (const CanvasPrinciple& principle : m_model.principles())
        labels << statusLabel(m_model, principle.id);
    return canvasInsights::principlesSummary(labels);
}

void CanvasInsightsPanel::followWindowChrome()
{
    // The window's own measurements: this desktop's title bar is outside the content, so its edges
    // measure 0 and the title is not pushed right for buttons that are not there.
    TovanWindowChromeMetrics* metrics = TovanWindowChromeMetrics::forWidget(this);
    // Showing the panel again in the same window finds the same metrics and must not connect a
    // second time. In another window the metrics differ, and the old connection is cut first so
    // that the former window no longer moves the title.
    if (!metrics || metrics == m_chrome)
        return;
    if (m_chrome)
        disconnect(m_chrome, nullptr, this, nullptr);
    m_chrome = metrics;
    const auto apply = [this] {
        if (m_chrome)
            setWindowChrome(m_chrome->isFullScreen(), m_chrome->trafficLightLeadingEdge(), m_chrome->trafficLightTrailingEdge());
    };
    connect(metrics, &TovanWindowChromeMetrics::changed, this, apply);
    // The signal reports later changes only, so the present measurements are applied at once.
    apply();
}

void CanvasInsightsPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimized window is
    // restored. Skipping it keeps notes closed that the user has closed in the meantime.
    if (event->spontaneous())
        return;
    // Done on showing and not in the constructor, because the panel may not yet sit in its final
    // window there.
    followWindowChrome();
    // Every note present at this appearance starts open; later ones start closed.
    QList<QUuid> ids;
    for (const CanvasNoteBlock& block : m_model.notes())
        ids << block.id;
    m_state.expandNotes(ids);
}

void CanvasInsightsPanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Cards and rows get fixed colours when they are built, so a new palette needs new content.
    // The rebuild sets palettes on child widgets only and so does not bring this event back to the
    // panel.
    if (event->type() == QEvent::PaletteChange)
        scheduleRebuild();
}

void CanvasInsightsPanel::scheduleRebuild()
{
    // A burst of signals is merged: ten model signals within one event lead to one rebuild.
    if (m_rebuildPending)
        return;
    // Set before the call is queued and cleared by rebuild. The call is bound to this object, so
    // Qt drops it if the panel is destroyed first.
    m_rebuildPending = true;
    // After the current event: a row's own click may be what changed the model.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void CanvasInsightsPanel::rebuildHeader()
{
    // The panel stands on the window background of the palette it inherits.
    const ColorScheme scheme = colorSchemeOf(this);
    m_titleRow->layout()->setContentsMargins(titleRowLeadingInset(), 0, 8, 0);
    // The label's own palette is copied and one role replaced, so its other colours stay as they
    // are.
    QPalette p = m_recordTitle->palette();
    p.setColor(QPalette::WindowText, TovanPalette::color(SemanticColor::secondaryLabel, scheme));
    m_recordTitle->setPalette(p);
    // Finds the symbol the constructor put into the button. The result is used without a null
    // test, so the button must keep such a child.
    m_closeButton->findChild<CanvasSymbolView*>()->setColor(TovanPalette::color(SemanticColor::secondaryLabel, scheme));
    // The constructor stores a CanvasSymbolView in m_modeBadge, which makes this cast valid;
    // another badge type there would need a change here too.
    static_cast<CanvasSymbolView*>(m_modeBadge)->setBackground(TovanPalette::withAlphaScaled(TovanPalette::color(SemanticColor::green, scheme), 0.09), 9);
    m_modeTitle->setText(modeTitle());
    p = m_modeTitle->palette();
    p.setColor(QPalette::WindowText, TovanPalette::color(SemanticColor::label, scheme));
    m_modeTitle->setPalette(p);
    for (QWidget* divider : m_dividers) {
        QPalette d = divider->palette();
        d.setColor(QPalette::Window, TovanPalette::color(SemanticColor::separator, scheme));
        divider->setPalette(d);
    }

    // The count covers all notes, including those shown in the overview card and not as rows.
    m_tabBar->setCounts(m_model.notes().size(), m_model.principles().size());
    m_tabBar->setSelectedTab(canvasinsightspanel_detail::tabFor(m_model.insightMode()));
    // While the summary is hidden, the state of each principle is not worked out for it.
    m_tabBar->setSummary(m_tabBar->showsSummary() ? tabSummary() : QString());
}

void CanvasInsightsPanel::rebuild()
{
    // Cleared first, so a model signal that arrives during the rebuild queues another one and is
    // not lost.
    m_rebuildPending = false;
    rebuildHeader();

    const bool principles = showsPrinciples();
    // The scroll position carries over only when the old content showed the same mode. After a tab
    // switch or an empty view it is 0, and the new content starts at the top.
    const int keptScroll = m_scroll && m_content && m_content->property("principles").toBool() == principles
                               ? m_scroll->verticalScrollBar()->value()
                               : 0;
    // The old content may still be handling the event that led here, so it is deleted later and
    // hidden now, which keeps it from showing beside its successor. When there is a scroll area it
    // is the content itself, so both pointers are cleared together.
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->deleteLater();
        m_content->hide();
        m_content = nullptr;
        m_scroll = nullptr;
    }

    // Both empty views leave m_scroll null, and the code after the branches uses that to tell them
    // from a scrolling list.
    if (principles && m_model.principles().isEmpty()) {
        m_content = new ContentUnavailableView(QStringLiteral("No principles yet"),
                                               QStringLiteral("point.3.connected.trianglepath.dotted"),
                                               QStringLiteral("Principles grow from saved, ready answers."), this);
    } else if (!principles && m_model.notes().isEmpty()) {
        m_content = new ContentUnavailableView(QStringLiteral("No organized notes yet"), QStringLiteral("note.text"),
                                               QStringLiteral("Notes appear as answered questions are organized."), this);
    } else {
        m_scroll = new QScrollArea(this);
        // A stop of the keyboard (its arrows scroll it): named for a screen reader.
        m_scroll->setAccessibleName(QStringLiteral("Learning record"));
        m_scroll->setObjectName(QStringLiteral("learningRecordScroll"));
        m_scroll->setFrameShape(QFrame::NoFrame);
        // The column follows the width of the viewport, so text wraps to it and no horizontal bar
        // is needed.
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_scroll->viewport()->setAutoFillBackground(false);
        QWidget* inner = principles ? buildPrinciplesContent() : buildNotesContent();
        m_scroll->setWidget(column(inner, principles ? 18 : 22));
        m_content = m_scroll;
    }
    // Marks which mode this content shows; the next rebuild reads it to decide whether the scroll
    // position still applies.
    m_content->setProperty("principles", principles);
    // A scroll area keeps the name it was given above, and an empty view is named after its mode.
    m_content->setObjectName(m_scroll ? m_content->objectName()
                                      : (principles ? QStringLiteral("noPrinciples") : QStringLiteral("noNotes")));
    m_layout->addWidget(m_content, 1);
    if (m_scroll && keptScroll > 0) {
        // A scroll bar clamps values to its range, which follows from the size of the widget. The
        // new column is therefore sized first; with a range still at 0 a kept position of 400
        // would end up as 0.
        m_scroll->widget()->adjustSize();
        m_scroll->verticalScrollBar()->setValue(keptScroll);
    }
}

// The holder is made without a parent and passes to the scroll area in setWidget, which then owns
// it together with the inner widget.
QWidget* CanvasInsightsPanel::column(QWidget* inner, int topInset)
{
    // The column keeps to the leading edge, at most 940 wide; the rest of a wide panel stays empty.
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("learningRecordColumn"));
    holder->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(24, topInset, 24, 44);
    row->setSpacing(0);
    inner->setParent(holder);
    inner->setMaximumWidth(canvasinsightspanel_detail::kContentMaximumWidth);
    // The inner widget takes the width up to its maximum and the empty stretch gets what is left.
    // A holder 1200 wide has 1152 inside its margins, so the content gets 940 and 212 stay free at
    // the trailing side.
    row->addWidget(inner, 1);
    row->addStretch(0);
    return holder;
}

// Splits the notes in two: overview blocks share one card at the top, and the others become a tree
// of rows below it. Without overview blocks the card is left out, so no empty frame appears.
QWidget* CanvasInsightsPanel::buildNotesContent()
{
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("notesList"));
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(22);

    const QList<CanvasNoteBlock> notes = m_model.notes();
    const QList<CanvasNoteBlock> overview = canvasInsights::overviewBlocks(notes);
    if (!overview.isEmpty())
        layout->addWidget(buildOverviewCard(overview));

    auto* rows = new QWidget(list);
    rows->setObjectName(QStringLiteral("noteRows"));
    auto* rowLayout = new QVBoxLayout(rows);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(2);
    // Rows are made here for the roots only, at depth 0. Each gets the whole tree along with its
    // own index, so it can reach the notes below it.
    const CanvasNoteTree tree = noteTree(canvasInsights::notesOutsideOverview(notes));
    for (qsizetype root : tree.roots)
        rowLayout->addWidget(new CanvasNoteDisclosureRow(tree, root, 0, m_model, m_state,
                                                         [this](const QUuid& id) { openQuestion(id); }, m_markdown,
                                                         rows));
    layout->addWidget(rows);
    layout->addStretch(1);
    return list;
}

// Puts each block in a row with its title in a fixed column and its body in the remaining width.
// The card starts without a parent and gets one when the caller adds it to the list's layout.
QWidget* CanvasInsightsPanel::buildOverviewCard(const QList<CanvasNoteBlock>& blocks)
{
    const ColorScheme scheme = colorSchemeOf(this);
    const QColor label = TovanPalette::color(SemanticColor::label, scheme);
    const QColor secondary = TovanPalette::color(SemanticColor::secondaryLabel, scheme);
    auto* card = new CanvasRoundedBox(TovanPalette::withAlphaScaled(secondary, 0.035), TovanPalette::withAlphaScaled(label, 0.11), 11);
    card->setObjectName(QStringLiteral("overviewCard"));
    auto* layout = new QVBoxLayout(card);
    // One point on every side keeps rows and dividers off the outline of the box.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        // Dividers stand between rows only, so three blocks get two and the card's edges none.
        if (i > 0)
            layout->addWidget(canvasInsightsWidgets::divider(Qt::Horizontal, TovanPalette::withAlphaScaled(label, 0.11), card));
        auto* row = new QHBoxLayout;
        row->setSpacing(0);
        auto* titleBox = new QWidget(card);
        // The margins of 14 on both sides take 28 of the 156, which leaves 128 for the title text
        // in every row and lines up the vertical dividers.
        titleBox->setFixedWidth(128 + 28);
        auto* titleLayout = new QVBoxLayout(titleBox);
        titleLayout->setContentsMargins(14, 14, 14, 14);
        auto* title = canvasInsightsWidgets::label(blocks.at(i).title, TovanFonts::font(11, FontWeight::semibold), secondary, titleBox);
        title->setObjectName(QStringLiteral("overviewTitle"));
        title->setWordWrap(true);
        titleLayout->addWidget(title);
        // Keeps the title at the top when the body beside it is taller.
        titleLayout->addStretch(1);
        row->addWidget(titleBox);
        row->addWidget(canvasInsightsWidgets::divider(Qt::Vertical, TovanPalette::withAlphaScaled(label, 0.11), card));
        auto* bodyBox = new QVBoxLayout;
        bodyBox->setContentsMargins(14, 14, 14, 14);
        // Without a markdown factory the row still shows its title, with an empty body.
        if (m_markdown) {
            QWidget* body = m_markdown(blocks.at(i).bodyMarkdown, TovanFonts::font(TextStyle::callout), card);
            body->setObjectName(QStringLiteral("overviewBody"));
            bodyBox->addWidget(body);
        }
        row->addLayout(bodyBox, 1);
        // Adding the row hands it to the card's layout, which owns it from then on; the widgets in
        // it already belong to the card.
        layout->addLayout(row);
    }
    return card;
}

// Colours and state labels are worked out once, while the list is built. A change of evidence or
// palette reaches them only through a rebuild.
QWidget* CanvasInsightsPanel::buildPrinciplesContent()
{
    const ColorScheme scheme = colorSchemeOf(this);
    const QColor secondary = TovanPalette::color(SemanticColor::secondaryLabel, scheme);
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("principlesList"));
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* note = new QHBoxLayout;
    note->setContentsMargins(0, 0, 0, 18);
    note->setSpacing(8);
    note->addWidget(new CanvasSymbolView(QStringLiteral("info.circle"), secondary, 11, QSize(12, 14), list), 0, Qt::AlignTop);
    auto* text = canvasInsightsWidgets::label(
        QStringLiteral("States come from your questions, quizzes, and reviews\u2014not a completion score."),
        TovanFonts::font(11), secondary, list);
    text->setObjectName(QStringLiteral("statesNote"));
    text->setWordWrap(true);
    note->addWidget(text, 1);
    layout->addLayout(note);

    // The principles arrive as a flat list in display order, each with a depth, so one loop is
    // enough and no row has to build others.
    for (const CanvasPrincipleRow& row : principleRows(m_model.principles()))
        layout->addWidget(new CanvasPrincipleRecordRow(row.principle, row.depth, statusLabel(m_model, row.principle.id),
                                                       m_model, m_state, m_clock, list));
    // Takes up spare height, so a short list stays at the top and its rows are not spread over the
    // panel.
    layout->addStretch(1);
    return list;
}

} // namespace tovan
