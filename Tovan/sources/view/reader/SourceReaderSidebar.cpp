/*
 * Shows one of four study panels, chosen by the model's open sidebar mode, with a collapse button
 * on top. The model's signals lead to showMode, which switches panels, or to a refresh of the
 * panel on show; a panel that is not on show misses those refreshes and is refreshed when its mode
 * opens. Hover and menu state travel through the view's presentation, whose change signal brings
 * the button and the shown panel up to date. Collapsing only clears the model's mode, and the pane
 * follows from the resulting signal.
 */
#include "sources/view/reader/SourceReaderSidebar.h"

#include "sources/view/reader/SourceHighlightsPanel.h"
#include "sources/view/reader/SourceQuestionsPanels.h"
#include "sources/view/reader/SourceReaderView.h"
#include "sources/view/reader/SourceSearchPanel.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/HoverProgress.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"

#include <QEvent>
#include <QPainter>
#include <QStackedWidget>

namespace tovan {

// ---- Collapse button --------------------------------------------------------------------------------

SidebarCollapseButton::SidebarCollapseButton(SourceReaderView& view, QWidget* parent)
    : QAbstractButton(parent), m_view(view), m_hover(new HoverProgress(this, 120))
{
    setObjectName(QStringLiteral("collapseSidebar"));
    setFixedSize(28, 28);
    setToolTip(QStringLiteral("Collapse sidebar"));
    setAccessibleName(QStringLiteral("Collapse sidebar"));
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    applyPointingHandCursor(this);
    // The sidebar's query and results stay in the model; reopening search runs it again.
    connect(this, &QAbstractButton::clicked, this, [this] { m_view.model().setActiveSidebar(std::nullopt); });
}

// Feeds the shared hover flag into the fade that paintEvent reads. The pane calls this on each
// presentation change, whichever widget made the change.
void SidebarCollapseButton::syncHover() { m_hover->setHovered(m_view.presentation().sidebarCollapseHovered); }

void SidebarCollapseButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = kit::continuousRoundedRect(QRectF(rect()), 8);
    // The fill's opacity follows the fade: halfway through it is 0.05, at the end 0.1. At rest
    // nothing is filled.
    if (m_hover->progress() > 0)
        p.fillPath(shape, TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.1 * m_hover->progress()));
    // An 11-point glyph centred in the 28-point button: (28 - 11) / 2 = 8.5.
    TovanSymbols::paint(&p, QRectF(8.5, 8.5, 11, 11), QStringLiteral("rectangle.leadinghalf.inset.filled"),
                        TovanPalette::secondaryLabel());
}

void SidebarCollapseButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    // The flag goes to the presentation, not straight to m_hover; it comes back through
    // presentationChanged and syncHover. An edit that changes nothing emits no signal.
    m_view.updatePresentation([](SourceReaderPresentation& s) { s.sidebarCollapseHovered = true; });
}

void SidebarCollapseButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_view.updatePresentation([](SourceReaderPresentation& s) { s.sidebarCollapseHovered = false; });
}

// ---- Pane -------------------------------------------------------------------------------------------

SourceReaderSidebar::SourceReaderSidebar(SourceReaderView& view, QWidget* parent) : QWidget(parent), m_view(view)
{
    setObjectName(QStringLiteral("readerSidebar"));
    setAutoFillBackground(true);
    // The stack and its panels are built before the signals are connected and before showMode
    // runs, since both use the panel pointers unchecked.
    m_panels = new QStackedWidget(this);
    m_search = new SourceSearchPanel(view, m_panels);
    m_highlights = new SourceHighlightsPanel(view, m_panels);
    m_questions = new SourceQuestionsPanel(view, SourceQuestionsPanel::Kind::questions, m_panels);
    m_citations = new SourceQuestionsPanel(view, SourceQuestionsPanel::Kind::citations, m_panels);
    for (QWidget* panel : {static_cast<QWidget*>(m_search), static_cast<QWidget*>(m_highlights),
                           static_cast<QWidget*>(m_questions), static_cast<QWidget*>(m_citations)})
        m_panels->addWidget(panel);
    m_collapse = new SidebarCollapseButton(view, this);

    SourceReaderModel* m = &view.model();
    connect(m, &SourceReaderModel::searchChanged, this, [this] {
        if (m_shownMode == SourceReaderSidebarMode::search)
            m_search->refresh();
    });
    connect(m, &SourceReaderModel::annotationsChanged, this, [this] {
        if (m_shownMode == SourceReaderSidebarMode::annotations)
            m_highlights->refresh();
    });
    connect(m, &SourceReaderModel::questionsChanged, this, [this] {
        if (m_shownMode == SourceReaderSidebarMode::questions)
            m_questions->refresh();
    });
    connect(m, &SourceReaderModel::citationsChanged, this, [this] {
        if (m_shownMode == SourceReaderSidebarMode::citations)
            m_citations->refresh();
    });
    // The lambda keeps its own copy of this value, and being mutable it carries the last seen
    // annotation from one signal to the next.
    std::optional<QUuid> lastFocus = m->focusedAnnotationID();
    connect(m, &SourceReaderModel::focusChanged, this, [this, lastFocus]() mutable {
        if (m_shownMode == SourceReaderSidebarMode::annotations) {
            m_highlights->syncPresentation();
            // Scroll only when the focused annotation itself is a different one, so other focus
            // changes leave the reader's place in the list alone.
            if (m_view.model().focusedAnnotationID() != lastFocus)
                m_highlights->scheduleScrollToFocus();
        } else if (m_shownMode == SourceReaderSidebarMode::questions) {
            m_questions->syncPresentation();
        } else if (m_shownMode == SourceReaderSidebarMode::citations) {
            m_citations->syncPresentation();
        }
        // Updated in every mode, even with the sidebar closed. Otherwise a focus moved while
        // another panel was open would count as new at the next signal in the annotations mode.
        lastFocus = m_view.model().focusedAnnotationID();
    });
    connect(m, &SourceReaderModel::sidebarChanged, this, [this] { showMode(); });
    // New inputs can bring other supplemental questions, so the two question panels are rebuilt;
    // search and highlights are left as they are.
    connect(&view, &SourceReaderView::inputsChanged, this, [this] {
        if (m_shownMode == SourceReaderSidebarMode::questions)
            m_questions->refresh();
        else if (m_shownMode == SourceReaderSidebarMode::citations)
            m_citations->refresh();
    });
    connect(&view, &SourceReaderView::presentationChanged, this, [this] {
        // Comes before the early return, so the button's hover is cleared even when no mode is
        // open.
        m_collapse->syncHover();
        if (!m_shownMode)
            return;
        switch (*m_shownMode) {
        case SourceReaderSidebarMode::search: m_search->syncPresentation(); break;
        case SourceReaderSidebarMode::annotations: m_highlights->syncPresentation(); break;
        case SourceReaderSidebarMode::questions: m_questions->syncPresentation(); break;
        case SourceReaderSidebarMode::citations: m_citations->syncPresentation(); break;
        }
    });
    applyLook();
    // Catches a mode the model already had open before this pane was connected to it.
    showMode();
}

// A stacked widget keeps its current page after the sidebar closes, so the mode decides whether
// there is a panel to report.
QWidget* SourceReaderSidebar::currentPanel() const { return m_shownMode ? m_panels->currentWidget() : nullptr; }

void SourceReaderSidebar::showMode()
{
    const std::optional<SourceReaderSidebarMode> mode = m_view.model().activeSidebar();
    // A repeated signal for the same mode stops here, without another refresh or a scroll back to
    // the focused highlight.
    if (mode == m_shownMode)
        return;
    // Set before any panel is touched, so handlers that run during the refresh below already see
    // the new mode.
    m_shownMode = mode;
    if (!mode) {
        // A closed sidebar keeps no menu open.
        m_highlights->syncPresentation();
        // The stack keeps its last page. Reopening that same mode still passes the check above,
        // because m_shownMode was emptied in between.
        return;
    }
    switch (*mode) {
    case SourceReaderSidebarMode::search:
        m_panels->setCurrentWidget(m_search);
        m_search->refresh();
        break;
    case SourceReaderSidebarMode::annotations:
        m_panels->setCurrentWidget(m_highlights);
        m_highlights->refresh();
        // The focus may have moved while this panel was closed, when the focusChanged handler does
        // not scroll it.
        m_highlights->scheduleScrollToFocus();
        break;
    case SourceReaderSidebarMode::questions:
        m_panels->setCurrentWidget(m_questions);
        m_questions->refresh();
        break;
    case SourceReaderSidebarMode::citations:
        m_panels->setCurrentWidget(m_citations);
        m_citations->refresh();
        break;
    }
    m_collapse->raise();
}

void SourceReaderSidebar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_panels->setGeometry(rect());
    // Four points in from the right edge and three down: in a pane 320 wide the button sits at x =
    // 288. The panels fill the whole pane, so the button overlaps them and has to be raised.
    m_collapse->move(width() - 4 - m_collapse->width(), 3);
    m_collapse->raise();
}

void SourceReaderSidebar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A menu asked for while the pane was hidden opens now.
    if (m_shownMode == SourceReaderSidebarMode::annotations)
        m_highlights->syncPresentation();
}

void SourceReaderSidebar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The application's palette reaches a pane inside a window as a change of the palette it
    // inherits, never as the application's own change.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyLook();
}

// Setting a palette can itself send a PaletteChange, which leads back here through changeEvent.
// The second pass sets an equal palette, which Qt ignores, so the loop ends.
void SourceReaderSidebar::applyLook()
{
    QPalette p = palette();
    p.setColor(QPalette::Window, TovanPalette::windowBackground());
    setPalette(p);
}

} // namespace tovan
