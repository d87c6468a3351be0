/*
 * Lets the learner move between workspace sections, start a notebook or an upload, and open the
 * media exports. Tabs report hover, focus and clicks to the bar, which keeps them as state;
 * refreshHighlight() reduces that state to one section and has the track slide or place its dark
 * capsule there. Counts change tab widths, so new data leads to refreshTabs(), while relayout()
 * picks the roomiest density that fits. An export closes the menu, loads its options, and then
 * shows a sheet or a notice.
 */
#include "workspaces/view/WorkspaceContextBar.h"

#include "assessments/model/WorkspaceQuizzesModel.h"
#include "exports/model/WorkspaceMediaModel.h"
#include "foundation/Async.h"
#include "review/model/WorkspaceReviewModel.h"
#include "ui-kit/AccessiblePopup.h"
#include "ui-kit/AccessibleSelection.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/BorderBeamButton.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/TranslucentPopup.h"
#include "ui-kit/WidgetColorScheme.h"
#include "workspaces/model/WorkspaceExperienceModel.h"

#include <QEasingCurve>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

namespace tovan {

namespace {
namespace contextbar_detail {

constexpr int kPadding = 15;
constexpr int kTightPadding = 10;
// The slot of the symbol, not its size: the symbol is drawn 12 wide at the slot's left, and the
// title starts 15 + 6 further on.
constexpr int kSymbolWidth = 15;
// A count narrower than this still takes the whole slot, so a change from 3 to 4 moves no tab.
constexpr int kCountMinWidth = 15;
constexpr int kGap = 6;
constexpr double kPopoverRadius = 10;

QFont titleFont(bool highlighted)
{
    return TovanFonts::font(14, highlighted ? FontWeight::semibold : FontWeight::regular);
}

QFont countFont()
{
    QFont f = TovanFonts::font(11.5, FontWeight::semibold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// One tab: its label drawn over the capsule the track paints; hover, focus and clicks go to the bar.
class ContextTab : public QAbstractButton {
public:
    ContextTab(WorkspaceSection section, WorkspaceContextBar* bar, QWidget* parent)
        : QAbstractButton(parent), m_section(section), m_bar(bar)
    {
        setObjectName(QStringLiteral("contextTab.") + WorkspaceContextBar::title(section));
        setText(WorkspaceContextBar::title(section));
        setAccessibleName(section == WorkspaceSection::media ? QStringLiteral("Media actions")
                                                             : WorkspaceContextBar::title(section));
        // Clicks give focus as well as the Tab key does, which is why focusInEvent() has to tell
        // the two apart.
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_Hover);
        applyPointingHandCursor(this);
        // The section shown is the selected tab; Media opens a menu and is no tab of its own.
        if (section != WorkspaceSection::media)
            accessibleSelection::mark(this, QAccessible::PageTab);
        else
            accessiblePopup::markOwner(this);
        // Media toggles its menu; the other tabs ask for their section.
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (m_section == WorkspaceSection::media)
                m_bar->mediaClicked();
            else
                m_bar->tabClicked(m_section);
        });
    }
    WorkspaceSection section() const { return m_section; }

protected:
    void enterEvent(QEnterEvent* event) override
    {
        // There is no matching leave here: the hover ends when the pointer leaves the whole track,
        // so the capsule does not run back while the pointer crosses the gap between two tabs.
        m_bar->tabHovered(m_section);
        QAbstractButton::enterEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override
    {
        // Only the keyboard's focus counts: a tab clicked keeps focus as well (and gets it back when
        // its window returns after an export sheet), and would hold the capsule over the section the
        // learner went to next.
        if (KeyboardFocusRing::showsRingFor(event->reason()) || KeyboardFocusRing::install().hasKeyboardFocus(this))
            m_bar->tabFocused(m_section, true);
        QAbstractButton::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        m_bar->tabFocused(m_section, false);
        QAbstractButton::focusOutEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = colorSchemeOf(this);
        // Asked of the bar on each paint rather than stored, so the label's colour and the capsule
        // follow the same decision.
        const bool highlighted = m_bar->highlightedTab() == m_section;
        const QColor background = TovanPalette::color(SemanticColor::windowBackground, scheme);
        const QColor secondary = TovanPalette::color(SemanticColor::secondaryLabel, scheme);
        // The capsule is filled with the label colour, so the text on it takes the background
        // colour to stay readable.
        const QColor ink = highlighted ? background : secondary;
        const std::optional<qint64> count = m_bar->count(m_section);
        const WorkspaceContextBar::TabDensity density = m_bar->tabDensity();
        // From here x walks padding, symbol, title and count in the same steps that tabWidth()
        // adds up. Changing one without the other would push the text out of its tab.
        double x = density == WorkspaceContextBar::TabDensity::tight ? kTightPadding : kPadding;
        const double mid = height() / 2.0;
        if (density == WorkspaceContextBar::TabDensity::regular) {
            TovanSymbols::paint(&p, QRectF(x, mid - 6, 12, 12), WorkspaceContextBar::symbol(m_section), ink);
            x += kSymbolWidth + kGap;
        }
        p.setFont(titleFont(highlighted));
        p.setPen(ink);
        const QString title = WorkspaceContextBar::title(m_section);
        // Measured in the semibold font even when drawn regular, so the count does not shift as
        // the highlight comes and goes.
        const double titleWidth = QFontMetricsF(titleFont(true)).horizontalAdvance(title);
        // The extra point is slack for rounding, since text is clipped to this rectangle.
        p.drawText(QRectF(x, 0, titleWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, title);
        x += titleWidth + kGap;
        if (count) {
            p.setFont(countFont());
            p.setPen(highlighted ? TovanPalette::withAlphaScaled(background, 0.72)
                                 : TovanPalette::withAlphaScaled(secondary, 0.82));
            const QString text = QString::number(*count);
            const double w = std::max<double>(kCountMinWidth, QFontMetricsF(countFont()).horizontalAdvance(text));
            p.drawText(QRectF(x, 0, w, height()), Qt::AlignVCenter | Qt::AlignRight, text);
        }
        // Keyboard focus only, as the capsule: a clicked tab keeps focus without a ring.
        if (hasFocus() && m_bar->focusedTab() == m_section && !highlighted) {
            // Reached when the focused tab does not have the capsule, for example while the
            // pointer rests on another tab and hover wins.
            p.setPen(QPen(TovanPalette::withAlphaScaled(TovanPalette::accent(), 0.6), 1.5));
            p.setBrush(Qt::NoBrush);
            // The rectangle is 1 smaller on each side, so its half height is height() / 2 - 1,
            // which makes the ends full half circles.
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), height() / 2.0 - 1, height() / 2.0 - 1);
        }
    }

private:
    WorkspaceSection m_section;
    WorkspaceContextBar* m_bar;
};

// The Media menu's host: closes when the learner clicks elsewhere.
class MediaPopover : public QWidget {
public:
    // closed is called whenever the popup hides, whether the learner clicked elsewhere or the bar
    // hid it.
    MediaPopover(std::function<void()> closed, QWidget* parent)
        : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), m_closed(std::move(closed))
    {
        setObjectName(QStringLiteral("mediaPopover"));
        TranslucentPopup::prepare(this, TranslucentPopup::roundedCard(0, kPopoverRadius));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(6, 6, 6, 6);
    }

protected:
    // A rounded card in the menu's own colour, so the menu sits inside it without a seam.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = colorSchemeOf(this);
        const QPainterPath card =
            kit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPopoverRadius);
        p.fillPath(card, TovanPalette::color(SemanticColor::windowBackground, scheme));
        p.strokePath(card, QPen(TovanPalette::color(SemanticColor::separator, scheme), 1));
    }

    void hideEvent(QHideEvent* event) override
    {
        QWidget::hideEvent(event);
        // Works on a copy, so the function being run does not depend on this widget's member while
        // the bar takes the popover down.
        if (auto closed = m_closed)
            closed();
    }

private:
    std::function<void()> m_closed;
};

} // namespace contextbar_detail
} // namespace

// ---- Bar -----------------------------------------------------------------------------------------

WorkspaceContextBar::WorkspaceContextBar(WorkspaceExperienceModel* model, WorkspaceProjection value, Actions actions,
                                         QWidget* parent)
    : QWidget(parent), m_model(model), m_value(std::move(value)), m_actions(std::move(actions)),
      m_newNotebook(new BorderBeamButton(QStringLiteral("New notebook"))),
      m_upload(new BorderBeamButton(QStringLiteral("Upload"), uploadFill(), QColor(Qt::white))),
      m_divider(new QWidget), m_scroller(new QScrollArea), m_row(new QWidget(this))
{
    setObjectName(QStringLiteral("workspaceContextBar"));
    // The track is created without a parent; setWidget() below hands it to the scroller, which
    // then owns it along with its tabs.
    m_track = new WorkspaceContextTabTrack(this);
    m_newNotebook->setObjectName(QStringLiteral("newNotebookButton"));
    m_upload->setObjectName(QStringLiteral("uploadButton"));
    m_upload->setToolTip(QStringLiteral("Add sources"));
    applyPointingHandCursor(m_newNotebook);
    applyPointingHandCursor(m_upload);
    // The action is checked at the click, so an empty one leaves the button without effect.
    connect(m_newNotebook, &QAbstractButton::clicked, this, [this] {
        if (m_actions.create)
            m_actions.create();
    });
    connect(m_upload, &QAbstractButton::clicked, this, [this] {
        if (m_actions.upload)
            m_actions.upload();
    });
    m_divider->setFixedSize(1, 28);
    m_divider->setObjectName(QStringLiteral("contextBarDivider"));

    m_scroller->setObjectName(QStringLiteral("contextTabScroller"));
    m_scroller->setFocusPolicy(Qt::NoFocus); // the tabs take focus, not their strip
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The track sets its own fixed size in refreshTabs(). Stretched to the viewport, it could not
    // be wider than the strip and there would be nothing to scroll.
    m_scroller->setWidgetResizable(false);
    m_scroller->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_scroller->viewport()->setAutoFillBackground(false);
    m_scroller->setWidget(m_track);
    m_scroller->setFixedHeight(kTrackHeight + 8);
    // A plain wheel moves tabs that still do not fit sideways.
    m_scroller->viewport()->installEventFilter(this);

    auto* row = new QHBoxLayout(m_row);
    row->setContentsMargins(int(kLeadingEdge), 8, 16, 0);
    row->setSpacing(12);
    row->addWidget(m_newNotebook, 0, Qt::AlignVCenter);
    row->addWidget(m_upload, 0, Qt::AlignVCenter);
    row->addWidget(m_divider, 0, Qt::AlignVCenter);
    row->addWidget(m_scroller, 1, Qt::AlignVCenter);

    setFixedHeight(kHeight);
    // The bar also works without a model: the counts that need one are then 0 and the highlight
    // rests on the overview.
    if (m_model) {
        connect(m_model, &WorkspaceExperienceModel::sectionChanged, this, &WorkspaceContextBar::sectionDidChange);
        connect(m_model, &WorkspaceExperienceModel::pendingMediaDeepLinkChanged, this, &WorkspaceContextBar::takeDeepLink);
        // The review and quiz counts come from these models, not from m_value, so their changes
        // have to reach the tabs separately.
        if (WorkspaceReviewModel* review = m_model->review())
            connect(review, &WorkspaceReviewModel::effectiveChanged, m_track, &WorkspaceContextTabTrack::refreshTabs);
        if (WorkspaceQuizzesModel* quizzes = m_model->quizzes())
            connect(quizzes, &WorkspaceQuizzesModel::snapshotChanged, m_track, &WorkspaceContextTabTrack::refreshTabs);
    }
    refreshPrimary();
    m_track->refreshTabs();
    refreshHighlight(false);
    // The deep link is taken once the bar is in place, as a separate step.
    QMetaObject::invokeMethod(this, &WorkspaceContextBar::takeDeepLink, Qt::QueuedConnection);
}

WorkspaceContextBar::~WorkspaceContextBar()
{
    // The popover is a child and would go with the bar anyway, but only after the bar's own
    // members are destroyed. Deleting it here takes it down while they still exist.
    if (m_popover)
        delete m_popover.data();
}

void WorkspaceContextBar::setValue(WorkspaceProjection value)
{
    if (m_value == value)
        return;
    // The tabs are refreshed explicitly because relayout() does so only when the density changes,
    // and new counts can alter widths within the same density.
    m_value = std::move(value);
    m_track->refreshTabs();
    relayout();
}

void WorkspaceContextBar::setEdgeToEdgeInset(double inset)
{
    m_inset = inset;
    relayout();
}

void WorkspaceContextBar::setWindowWidth(double width)
{
    m_windowWidth = width;
    relayout();
}

QSize WorkspaceContextBar::sizeHint() const
{
    return {int(m_windowWidth), kHeight};
}

void WorkspaceContextBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// The screen gives the bar the whole width of the window: its row starts at the window's leading
// edge and its divider runs across the window. (Drawn shifted out of an inset bar, a widget row
// would be clipped by the bar.)
void WorkspaceContextBar::relayout()
{
    // The bar has no layout of its own, so the row is placed by hand on each pass.
    m_row->setGeometry(0, 0, width(), kHeight);
    // What the row leaves the tabs: its padding, the primary button, the divider and their gaps.
    const int room = width() - int(kLeadingEdge) - 16 - primaryButton()->sizeHint().width() - 12 - 1 - 12;
    // The roomier densities are tried first and tight is what remains. With a leading edge of 20
    // and a button of 140, a 1000 wide bar leaves 1000 - 20 - 16 - 140 - 12 - 1 - 12 = 799; tracks
    // of 860 with symbols and 780 without give withoutSymbols. If even tight is too wide, the
    // strip scrolls.
    TabDensity density = TabDensity::tight;
    for (TabDensity candidate : {TabDensity::regular, TabDensity::withoutSymbols}) {
        if (m_track->widthAt(candidate) <= room) {
            density = candidate;
            break;
        }
    }
    if (density != m_density) {
        // Stored before the refresh, because refreshTabs() reads the density back from the bar.
        m_density = density;
        m_track->refreshTabs();
    }
    update();
}

bool WorkspaceContextBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroller->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        // A wheel or touchpad that already moves sideways is left to the scroll area.
        if (delta.y() != 0 && delta.x() == 0) {
            QScrollBar* bar = m_scroller->horizontalScrollBar();
            // One notch of 120 moves the strip by 60. Turning down gives a negative delta, which
            // raises the value and shows tabs further right; the scroll bar keeps the value within
            // its range.
            bar->setValue(bar->value() - delta.y() / 2);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void WorkspaceContextBar::paintEvent(QPaintEvent* event)
{
    // The bottom line and the divider are all the bar draws: a beam button's frames repaint beside
    // them and need no painter here.
    const QRect bottom(0, int(kHeight) - 1, width(), 1);
    // m_divider is a plain widget that holds the place in the row. The bar paints the line, so the
    // place is mapped into the bar's coordinates.
    const QRect divider(m_divider->mapTo(this, QPoint(0, 0)), QSize(1, 28));
    if (!event->region().intersects(bottom) && !event->region().intersects(divider))
        return;
    QPainter p(this);
    const ColorScheme scheme = colorSchemeOf(this);
    p.setPen(QPen(TovanPalette::color(SemanticColor::separator, scheme), 1));
    // Half a point up is the middle of the last pixel row, so a pen of width 1 fills that row
    // without spilling into the next.
    p.drawLine(QPointF(0, kHeight - 0.5), QPointF(width(), kHeight - 0.5));
    p.fillRect(QRectF(divider), TovanPalette::color(SemanticColor::separator, scheme));
}

void WorkspaceContextBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        update();
}

QString WorkspaceContextBar::title(WorkspaceSection section)
{
    return workspaceSection::rawValue(section);
}

QString WorkspaceContextBar::symbol(WorkspaceSection section)
{
    switch (section) {
    case WorkspaceSection::overview: return QStringLiteral("square.grid.2x2");
    case WorkspaceSection::sources: return QStringLiteral("doc.text");
    case WorkspaceSection::notes: return QStringLiteral("note.text");
    case WorkspaceSection::review: return QStringLiteral("rectangle.stack");
    case WorkspaceSection::quizzes: return QStringLiteral("checklist");
    case WorkspaceSection::media: return QStringLiteral("ellipsis.circle");
    }
    return {};
}

// No value and 0 differ: without a value the tab draws no number and reserves no room, while 0 is
// shown as a number.
std::optional<qint64> WorkspaceContextBar::count(WorkspaceSection section) const
{
    switch (section) {
    case WorkspaceSection::overview:
    case WorkspaceSection::media: return std::nullopt;
    case WorkspaceSection::sources: return m_value.metrics.sourceCount;
    case WorkspaceSection::notes: return m_value.metrics.noteCount;
    case WorkspaceSection::review: {
        WorkspaceReviewModel* review = m_model ? m_model->review() : nullptr;
        // This is the number of cards due, not of all cards, and 0 as long as there is no review
        // model.
        return review ? qint64(review->dueCards().size()) : 0;
    }
    case WorkspaceSection::quizzes: {
        WorkspaceQuizzesModel* quizzes = m_model ? m_model->quizzes() : nullptr;
        // Until a first snapshot exists the tab shows 0.
        return quizzes && quizzes->snapshot() ? qint64(quizzes->snapshot()->savedAssessments.size()) : 0;
    }
    }
    return std::nullopt;
}

QPoint WorkspaceContextBar::menuPlace(QPoint below, QSize menu, const QRect& window)
{
    // Centred under the tab, and moved in from an edge it would cross: the Media tab is the last
    // and, in a narrow window, near the window's right edge.
    constexpr int kEdge = 8;
    const int left = window.left() + kEdge;
    // Computed from left and width because QRect::right() is one less than that sum.
    const int right = window.left() + window.width() - kEdge - menu.width();
    // In a window from 0 to 600, a menu of 200 under x = 560 would start at 460 and is moved to
    // 600 - 8 - 200 = 392. The left limit is applied last, so a menu wider than the window keeps
    // its beginning in view.
    const int x = std::max(left, std::min(below.x() - menu.width() / 2, right));
    const int bottom = window.top() + window.height() - kEdge - menu.height();
    const int y = std::max(window.top(), std::min(below.y(), bottom));
    return {x, y};
}

// The first that applies wins: the open menu, the pointer, the keyboard focus, the section just
// clicked, and last the section shown. With Notes hovered and Quizzes focused, Notes gets the
// capsule, and it returns to Quizzes when the pointer leaves the track.
WorkspaceSection WorkspaceContextBar::highlighted(bool mediaMenuPresented, std::optional<WorkspaceSection> hovered,
                                                  std::optional<WorkspaceSection> focused,
                                                  std::optional<WorkspaceSection> pending, WorkspaceSection section)
{
    if (mediaMenuPresented)
        return WorkspaceSection::media;
    if (hovered)
        return *hovered;
    if (focused)
        return *focused;
    if (pending)
        return *pending;
    return section;
}

WorkspaceSection WorkspaceContextBar::highlightedTab() const
{
    return highlighted(m_mediaMenuPresented, m_hovered, m_focused, m_pending,
                       m_model ? m_model->section() : WorkspaceSection::overview);
}

QAbstractButton* WorkspaceContextBar::primaryButton() const
{
    // Has to agree with refreshPrimary(): relayout() measures the button returned here as the one
    // that takes up room in the row.
    return m_model && m_model->section() == WorkspaceSection::sources ? static_cast<QAbstractButton*>(m_upload)
                                                                      : static_cast<QAbstractButton*>(m_newNotebook);
}
QAbstractButton* WorkspaceContextBar::newNotebookButton() const { return m_newNotebook; }
QAbstractButton* WorkspaceContextBar::uploadButton() const { return m_upload; }
QAbstractButton* WorkspaceContextBar::tabButton(WorkspaceSection section) const { return m_track->tab(section); }
QRectF WorkspaceContextBar::capsuleRect() const { return m_track->capsule(); }
bool WorkspaceContextBar::isCapsuleSliding() const { return m_track->isSliding(); }

QWidget* WorkspaceContextBar::mediaMenu() const
{
    // Found by the object name that setMediaMenuPresented() gives the menu; null while the menu is
    // closed.
    return m_popover ? m_popover->findChild<QWidget*>(QStringLiteral("mediaMenuContent")) : nullptr;
}

bool WorkspaceContextBar::reduceMotion() const
{
    return TovanMotionPreference::shared().reduceMotion();
}

void WorkspaceContextBar::refreshPrimary()
{
    const bool sources = m_model && m_model->section() == WorkspaceSection::sources;
    // Exactly one of the two is visible, so they share one place in the row.
    m_upload->setVisible(sources);
    m_newNotebook->setVisible(!sources);
}

void WorkspaceContextBar::refreshHighlight(bool animated)
{
    m_track->follow(highlightedTab(), animated && !reduceMotion());
    // What a screen reader hears as selected follows the model's section, not the capsule, so
    // hovering over a tab does not announce a change. Media is left out because it opens a menu.
    if (m_model)
        for (QAbstractButton* tab : m_track->tabs())
            if (tab != m_track->tab(WorkspaceSection::media))
                accessibleSelection::setChosen(tab, tab == m_track->tab(m_model->section()));
    Q_EMIT highlightChanged();
}

void WorkspaceContextBar::sectionDidChange()
{
    // The model has answered, so the clicked section no longer needs to be held; kept, it would
    // hide later section changes that come from elsewhere.
    m_pending.reset();
    refreshPrimary();
    relayout(); // the primary button's width changes with the section
    // Without animation, follow() stops a slide still under way and puts the capsule at its
    // target.
    refreshHighlight(false);
}

void WorkspaceContextBar::tabHovered(WorkspaceSection section)
{
    // Coming back to the same tab after crossing a gap is no change and starts nothing.
    if (m_hovered == section)
        return;
    m_hovered = section;
    refreshHighlight(true);
}

void WorkspaceContextBar::trackLeft()
{
    if (!m_hovered)
        return;
    m_hovered.reset();
    refreshHighlight(true);
}

void WorkspaceContextBar::tabFocused(WorkspaceSection section, bool focused)
{
    if (focused) {
        // Tabbing can reach a tab that is scrolled out of the strip, so it is brought into view.
        m_focused = section;
        if (QAbstractButton* tab = m_track->tab(section))
            m_scroller->ensureWidgetVisible(tab, 0, 0);
    } else if (m_focused == section) {
        // Cleared only by the tab that is stored, so a focus loss reported by another tab leaves
        // the present one alone.
        m_focused.reset();
    }
    refreshHighlight(false);
}

void WorkspaceContextBar::tabClicked(WorkspaceSection section)
{
    // The menu is closed first, since an open menu outranks the pending section in highlighted()
    // and would hold the capsule on Media.
    setMediaMenuPresented(false, false);
    // Set before the model is asked, so the capsule does not wait for the model;
    // sectionDidChange() clears it again.
    m_pending = section;
    refreshHighlight(true);
    if (m_model && m_model->section() != section)
        m_model->setSection(section);
}

void WorkspaceContextBar::mediaClicked()
{
    // Media has no page to stay on, so a model that stands on it is sent to the overview before
    // the menu toggles.
    if (m_model && m_model->section() == WorkspaceSection::media)
        m_model->setSection(WorkspaceSection::overview);
    setMediaMenuPresented(!m_mediaMenuPresented, true);
}

void WorkspaceContextBar::setMediaMenuPresented(bool presented, bool animated)
{
    // This also ends the round trip on closing: hiding the popover calls back with false, and by
    // then the flag is already false.
    if (m_mediaMenuPresented == presented)
        return;
    m_mediaMenuPresented = presented;
    if (presented) {
        // The popover and its menu hold these functions, so they reach the bar through a guarded
        // pointer instead of a bare this.
        QPointer<WorkspaceContextBar> self(this);
        auto* popover = new contextbar_detail::MediaPopover(
            [self] {
                if (self)
                    self->setMediaMenuPresented(false, true);
            },
            this);
        // The menu is given the size of the whole effective card set, unlike the tab's count,
        // which covers the cards due.
        const qint64 cards = m_model && m_model->review() ? m_model->review()->effective().cards.size() : 0;
        auto exportStudyGuide = [self] {
            if (self)
                self->openMediaExport(TovanExportDestination::studyGuide);
        };
        auto exportAnki = [self] {
            if (self)
                self->openMediaExport(TovanExportDestination::anki);
        };
        // Without makeMenu an empty widget takes the menu's place, so the naming, layout and focus
        // search below still have something to work on.
        QWidget* menu = m_exports.makeMenu ? m_exports.makeMenu(cards, exportStudyGuide, exportAnki, popover)
                                           : new QWidget(popover);
        menu->setObjectName(QStringLiteral("mediaMenuContent"));
        popover->layout()->addWidget(menu);
        // The size has to be settled before menuPlace(), which centres and limits the popover by
        // it.
        popover->adjustSize();
        // On a narrow window the Media tab may have scrolled away: bring it in before anchoring.
        if (QAbstractButton* media = m_track->tab(WorkspaceSection::media))
            m_scroller->ensureWidgetVisible(media, 0, 0);
        if (QAbstractButton* anchor = m_track->tab(WorkspaceSection::media)) {
            // Global coordinates, because a popup is a window of its own. The anchor is the middle
            // of the tab, 6 below its lower edge.
            const QPoint below = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height() + 6));
            const QRect inside(window()->mapToGlobal(QPoint(0, 0)), window()->size());
            popover->move(menuPlace(below, popover->size(), inside));
        }
        m_popover = popover;
        popover->show();
        if (QAbstractButton* media = m_track->tab(WorkspaceSection::media))
            accessiblePopup::opened(media, popover);
        // Opened from the keyboard, the menu's first usable row takes focus, so the arrows of Tab
        // and Return work it at once.
        if (KeyboardFocusRing::install().isKeyboardInUse())
            for (QAbstractButton* row : menu->findChildren<QAbstractButton*>())
                if (row->isEnabled() && (row->focusPolicy() & Qt::TabFocus)) {
                    KeyboardFocusRing::giveKeyboardFocus(row);
                    // One row is enough; going on would move the focus to the last usable row.
                    break;
                }
    } else if (m_popover) {
        // The member is emptied before the hide, so anything called from the hide already finds no
        // open popover.
        QWidget* leaving = m_popover;
        m_popover.clear();
        if (QAbstractButton* media = m_track->tab(WorkspaceSection::media))
            accessiblePopup::closed(media);
        leaving->hide();
        // This can run inside the popover's own hideEvent, when a click elsewhere closed it.
        // Deleting it at once would destroy an object whose handler has not returned yet.
        leaving->deleteLater();
    }
    // Comes after the flag has changed, since the open menu decides the highlight before all else.
    refreshHighlight(animated);
    Q_EMIT mediaMenuPresentedChanged();
}

void WorkspaceContextBar::takeDeepLink()
{
    // Called for each change of the link and once after construction, so finding none is an
    // ordinary case.
    if (!m_model || !m_model->pendingMediaDeepLink())
        return;
    const TovanExportDestination destination = *m_model->pendingMediaDeepLink();
    // The destination was copied above and the link is emptied before the export starts, so a
    // change signal raised here finds nothing left to open.
    m_model->setPendingMediaDeepLink(std::nullopt);
    openMediaExport(destination);
}

void WorkspaceContextBar::openMediaExport(TovanExportDestination destination)
{
    // The task is not awaited: the export goes on by itself while the caller returns. It gets a
    // guarded pointer because the bar may be gone before it ends.
    runExport(QPointer<WorkspaceContextBar>(this), destination);
}

QCoro::Task<void> WorkspaceContextBar::runExport(QPointer<WorkspaceContextBar> self, TovanExportDestination destination)
{
    if (!self)
        co_return;
    self->setMediaMenuPresented(false, true);
    // Holding the shared pointer keeps the media model alive through the waits below, even if the
    // bar and its model go away meanwhile.
    std::shared_ptr<WorkspaceMediaModel> media = self->m_model ? self->m_model->media() : nullptr;
    // Let the menu go before the options load.
    co_await async::sleep(std::chrono::milliseconds(0));
    if (media)
        co_await media->load(true);
    // The bar can be destroyed during either wait, so it is looked at again before its first use
    // after them.
    if (!self)
        co_return;
    // A missing media model and options that did not load end the same way, with the notice.
    if (media && media->loadedOptions())
        self->presentSheet(destination);
    else
        self->showNotice();
}

void WorkspaceContextBar::presentSheet(TovanExportDestination destination)
{
    // The flag goes up before the sheet is made, so listeners hear of it first; when no sheet
    // comes back it is lowered again and sheetsChanged is sent a second time.
    if (destination == TovanExportDestination::anki)
        setAnkiSheetPresented(true);
    else
        setStudyGuideSheetPresented(true);
    QWidget* sheet = m_exports.makeSheet ? m_exports.makeSheet(destination, window()) : nullptr;
    if (!sheet) {
        // Nothing to show: the options went while the sheet was being made.
        if (destination == TovanExportDestination::anki)
            setAnkiSheetPresented(false);
        else
            setStudyGuideSheetPresented(false);
        return;
    }
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<WorkspaceContextBar> self(this);
    // Closing deletes the sheet, and its destruction lowers the flag. That covers each way the
    // sheet can go, not just a button in it.
    connect(sheet, &QObject::destroyed, this, [self, destination] {
        if (!self)
            return;
        if (destination == TovanExportDestination::anki)
            self->setAnkiSheetPresented(false);
        else
            self->setStudyGuideSheetPresented(false);
    });
    // The reverse direction: the sheet is made for the window, not for the bar, so it has to be
    // told to close when the bar goes.
    connect(this, &QObject::destroyed, sheet, &QWidget::close);
    m_sheet = sheet;
    sheet->show();
}

void WorkspaceContextBar::setStudyGuideSheetPresented(bool presented)
{
    if (m_studyGuideSheetPresented == presented)
        return;
    m_studyGuideSheetPresented = presented;
    Q_EMIT sheetsChanged();
}

void WorkspaceContextBar::setAnkiSheetPresented(bool presented)
{
    if (m_ankiSheetPresented == presented)
        return;
    m_ankiSheetPresented = presented;
    Q_EMIT sheetsChanged();
}

void WorkspaceContextBar::showNotice()
{
    // The state is set and announced even if a dialog is already open; the check below merely
    // keeps a second box from appearing.
    m_mediaNotice = MediaNotice::exportsUnavailable;
    Q_EMIT mediaNoticeChanged();
    if (m_noticeDialog)
        return;
    auto* box = new QMessageBox(QMessageBox::NoIcon, noticeTitle(), noticeMessage(), QMessageBox::Ok, window());
    box->setObjectName(QStringLiteral("exportsNotice"));
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText({});
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<WorkspaceContextBar> self(this);
    connect(box, &QMessageBox::finished, this, [self] {
        if (self)
            self->dismissMediaNotice();
    });
    m_noticeDialog = box;
    // open() returns at once, so the result arrives through finished rather than from this call.
    box->open();
}

void WorkspaceContextBar::dismissMediaNotice()
{
    if (m_noticeDialog) {
        QWidget* box = m_noticeDialog;
        // Emptied before close(), because closing a visible box emits finished, which leads back
        // here. The inner call then skips the dialog and clears the notice, and the outer one
        // stops at the check below, so the change is announced once.
        m_noticeDialog.clear();
        box->close();
    }
    if (!m_mediaNotice)
        return;
    m_mediaNotice.reset();
    Q_EMIT mediaNoticeChanged();
}

// ---- Track ---------------------------------------------------------------------------------------

WorkspaceContextTabTrack::WorkspaceContextTabTrack(WorkspaceContextBar* bar)
    : QWidget(nullptr), m_bar(bar), m_slide(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("contextTabTrack"));
    setAttribute(Qt::WA_Hover);
    // The order of allCases() is the order of the tabs from left to right. The list holds nothing
    // but ContextTab objects, which the static casts in this class rely on.
    for (WorkspaceSection section : workspaceSection::allCases())
        m_tabs.append(new contextbar_detail::ContextTab(section, bar, this));
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // Both control points have a height of 1, so the capsule covers most of its way early and then
    // settles slowly.
    curve.addCubicBezierSegment(QPointF(0.22, 1.0), QPointF(0.36, 1.0), QPointF(1.0, 1.0));
    m_slide->setEasingCurve(curve);
    m_slide->setDuration(WorkspaceContextBar::kDurationMs);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        // The animation's value is the capsule's rectangle, so place and width change together on
        // the way from a short tab to a long one.
        m_capsule = v.toRectF();
        update();
        for (QAbstractButton* tab : m_tabs)
            tab->update();
    });
}

QAbstractButton* WorkspaceContextTabTrack::tab(WorkspaceSection section) const
{
    for (QAbstractButton* t : m_tabs)
        if (static_cast<contextbar_detail::ContextTab*>(t)->section() == section)
            return t;
    return nullptr;
}

int WorkspaceContextTabTrack::tabWidth(const QString& title, const std::optional<QString>& count,
                                       WorkspaceContextBar::TabDensity density)
{
    using namespace contextbar_detail;
    using Density = WorkspaceContextBar::TabDensity;
    // For a title of 60 and a one-digit count, regular gives 30 + 60 + 21 + 21 = 132,
    // withoutSymbols 30 + 60 + 21 = 111 and tight 20 + 60 + 21 = 101.
    double w = (density == Density::tight ? kTightPadding : kPadding) * 2
        + QFontMetricsF(titleFont(true)).horizontalAdvance(title);
    if (density == Density::regular)
        w += kSymbolWidth + kGap;
    if (count)
        w += kGap + std::max<double>(kCountMinWidth, QFontMetricsF(countFont()).horizontalAdvance(*count));
    return int(std::ceil(w));
}

// Measures the track for a density that need not be in use and moves nothing, so relayout() can
// compare before it decides. The sum has to match the one in refreshTabs(), or a density judged to
// fit would overflow.
int WorkspaceContextTabTrack::widthAt(WorkspaceContextBar::TabDensity density) const
{
    int x = WorkspaceContextBar::kTrackInset;
    for (QAbstractButton* t : m_tabs) {
        const WorkspaceSection section = static_cast<contextbar_detail::ContextTab*>(t)->section();
        const std::optional<qint64> count = m_bar->count(section);
        x += tabWidth(WorkspaceContextBar::title(section),
                      count ? std::optional<QString>(QString::number(*count)) : std::nullopt, density)
            + WorkspaceContextBar::kTabSpacing;
    }
    // The loop adds a gap after each tab, so the last one is taken off again. With an inset of 4,
    // a gap of 2 and three tabs of 100, 80 and 90: 4 + 102 + 82 + 92 + 4 - 2 = 282.
    return x + WorkspaceContextBar::kTrackInset - WorkspaceContextBar::kTabSpacing;
}

void WorkspaceContextTabTrack::refreshTabs()
{
    int x = WorkspaceContextBar::kTrackInset;
    for (QAbstractButton* t : m_tabs) {
        const WorkspaceSection section = static_cast<contextbar_detail::ContextTab*>(t)->section();
        const std::optional<qint64> count = m_bar->count(section);
        const int w = tabWidth(WorkspaceContextBar::title(section),
                               count ? std::optional<QString>(QString::number(*count)) : std::nullopt,
                               m_bar->tabDensity());
        // Centres the tab between the insets. A track of 52 with an inset of 6 and tabs of 38 puts
        // them at 6 + (52 - 12 - 38) / 2 = 7.
        t->setGeometry(x, WorkspaceContextBar::kTrackInset + (WorkspaceContextBar::kTrackHeight - 2 * WorkspaceContextBar::kTrackInset - WorkspaceContextBar::kTabHeight) / 2, w,
                       WorkspaceContextBar::kTabHeight);
        t->update();
        x += w + WorkspaceContextBar::kTabSpacing;
    }
    x += WorkspaceContextBar::kTrackInset - WorkspaceContextBar::kTabSpacing;
    // The scroller does not resize the track, so this size is what sets how far the strip can
    // scroll.
    setFixedSize(x, WorkspaceContextBar::kTrackHeight);
    // The tab under the capsule may have moved or changed its width; the capsule is put on the new
    // frame directly, since nothing was chosen that a slide would show.
    follow(m_bar->highlightedTab(), false);
}

QRectF WorkspaceContextTabTrack::tabFrame(WorkspaceSection section) const
{
    QAbstractButton* t = tab(section);
    // An unknown section gives a null rectangle, and paintEvent then draws no capsule.
    return t ? QRectF(t->geometry()) : QRectF();
}

bool WorkspaceContextTabTrack::isSliding() const
{
    return m_slide->state() == QAbstractAnimation::Running;
}

void WorkspaceContextTabTrack::follow(WorkspaceSection section, bool animated)
{
    const QRectF target = tabFrame(section);
    // A capsule that has no place yet is put down directly; sliding would make it grow out of the
    // corner.
    if (animated && !m_capsule.isNull() && m_capsule != target) {
        // A slide to the same target is left to run. Starting it over would begin the easing again
        // and make the capsule hesitate with each repeated refresh.
        if (isSliding() && m_slide->endValue().toRectF() == target)
            return;
        m_slide->stop();
        // Starts from where the capsule is now, so a change of target halfway turns it round
        // without a jump.
        m_slide->setStartValue(m_capsule);
        m_slide->setEndValue(target);
        m_slide->start();
    } else {
        // Stopped before the capsule is set, or the next animation step would overwrite the new
        // place.
        m_slide->stop();
        m_capsule = target;
        update();
    }
    // The label colours depend on the highlight, so both the tab left and the tab reached have to
    // be drawn again.
    for (QAbstractButton* t : m_tabs)
        t->update();
}

void WorkspaceContextTabTrack::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // Tabs are children of the track, so this comes when the pointer leaves the whole strip and
    // not when it moves from tab to tab.
    m_bar->trackLeft();
}

void WorkspaceContextTabTrack::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(this);
    // The bottom gives up 2 instead of 1 to leave room for the shadow, which is the same shape
    // moved down.
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -2);
    const double radius = 26;
    QPainterPath track;
    track.addRoundedRect(frame, radius, radius);
    // The alpha is int(8.925) = 8 of 255, and the fill painted next covers the shadow except along
    // the lower edge.
    p.fillPath(track.translated(0, 2), QColor(0, 0, 0, int(255 * 0.035)));
    p.fillPath(track, TovanPalette::color(SemanticColor::windowBackground, scheme));
    p.setPen(QPen(TovanPalette::withAlphaScaled(TovanPalette::color(SemanticColor::secondaryLabel, scheme), 0.14), 1));
    p.drawPath(track);
    // Drawn over the fill and the outline but below the labels, because child widgets paint after
    // their parent.
    if (!m_capsule.isNull()) {
        QPainterPath capsule;
        capsule.addRoundedRect(m_capsule, m_capsule.height() / 2, m_capsule.height() / 2);
        p.fillPath(capsule, TovanPalette::color(SemanticColor::label, scheme));
    }
}

} // namespace tovan
