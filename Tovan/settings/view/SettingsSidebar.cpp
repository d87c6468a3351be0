/*
 * Lays out the section rows and the account card, and paints the selected and highlighted
 * backgrounds beneath the rows. A click only emits selectionRequested; the selected look changes
 * once setSelection is called. Rows report hover and focus to the sidebar, which derives the
 * highlight from these and the selection in refreshRows. Each background is the current value of
 * an animation rather than part of a row, which lets it stand between two rows while it slides.
 */
#include "settings/view/SettingsSidebar.h"

#include "settings/view/SettingsAccountAvatar.h"
#include "settings/view/SettingsCard.h"
#include "settings/view/SettingsPalette.h"
#include "settings/view/SettingsSectionHeader.h"
#include "ui-kit/AccessibleSelection.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanSymbols.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tovan {

namespace {

constexpr int sidebarRowHeight = 32;
constexpr int sidebarBackgroundInset = 5;
constexpr double sidebarBackgroundRadius = 7;

// Both control points sit at full height, so the slide covers most of its way early and then
// settles; a spline easing curve has to end at (1, 1).
QEasingCurve sidebarCurve()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.22, 1.0), QPointF(0.36, 1.0), QPointF(1.0, 1.0));
    return curve;
}

// The account card: avatar and saved name on the surface, outlined in the subtle fill. No hover,
// no focus, no selected look.
class SettingsAccountCardButton : public QAbstractButton {
public:
    explicit SettingsAccountCardButton(QWidget* parent) : QAbstractButton(parent)
    {
        // Reached by Tab; a click leaves focus where it was.
        setFocusPolicy(Qt::TabFocus);
        // The same 12 as the corner radius in paintEvent; change the two together.
        setProperty("focusRingRadius", 12);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPainterPath shape = kit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12);
        p.fillPath(shape, SettingsPalette::surface().resolve(this));
        p.setPen(QPen(SettingsPalette::subtleFill().resolve(this), 1));
        p.drawPath(shape);
    }
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
};

} // namespace

// Hover wins over focus even when the hovered entry is the selected one. With account selected and
// hovered and data focused, the candidate is account, so nothing is highlighted and data does not
// take its place.
std::optional<TovanSettingsSection> settingsSidebarHighlight(TovanSettingsSection selection,
                                                             std::optional<TovanSettingsSection> hovered,
                                                             std::optional<TovanSettingsSection> focused)
{
    const std::optional<TovanSettingsSection> candidate = hovered ? hovered : focused;
    if (!candidate || *candidate == selection)
        return std::nullopt;
    return candidate;
}

SettingsSidebar::SettingsSidebar(QWidget* parent) : QWidget(parent)
{
    setFixedWidth(width);
    setAttribute(Qt::WA_Hover);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 18, 10, 14);
    layout->setSpacing(2);
    for (TovanSettingsSection section : settingsSection::allCases()) {
        auto* row = new SettingsSidebarRow(section, this);
        m_rows.append(row);
        layout->addWidget(row);
        connect(row, &QAbstractButton::clicked, this, [this, section] { Q_EMIT selectionRequested(section, true); });
    }
    // Takes the spare height, which keeps the account card at the bottom.
    layout->addStretch(1);

    auto* card = new SettingsAccountCardButton(this);
    card->setToolTip(QStringLiteral("Account settings"));
    card->setAccessibleName(QStringLiteral("Account settings"));
    auto* cardLayout = new QHBoxLayout(card);
    cardLayout->setContentsMargins(9, 9, 9, 9);
    cardLayout->setSpacing(10);
    m_avatar = new SettingsAccountAvatar(26, card);
    cardLayout->addWidget(m_avatar);
    m_accountName = new SettingsText(QString(), SettingsPalette::ink(), 12, FontWeight::semibold, card);
    // Clicks on the name fall through to the card, which is the button.
    m_accountName->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The name's own width is ignored, so a long name cannot push the card beyond the fixed
    // column; it gets what the avatar leaves.
    m_accountName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    cardLayout->addWidget(m_accountName, 1);
    m_accountCard = card;
    auto* cardRow = new QHBoxLayout;
    cardRow->setContentsMargins(7, 0, 0, 0);
    cardRow->addWidget(card);
    layout->addLayout(cardRow);
    connect(card, &QAbstractButton::clicked, this,
            [this] { Q_EMIT selectionRequested(TovanSettingsSection::account, false); });

    // Both rectangles are drawn by the sidebar's paintEvent, so each step of either animation has
    // to repaint the sidebar.
    for (QVariantAnimation* a : {&m_selectedSlide, &m_highlightSlide}) {
        a->setDuration(120);
        a->setEasingCurve(sidebarCurve());
        connect(a, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }
    // Gives the initial account row its selected look. The selected rectangle is still unset here
    // and is placed by the first resize or setSelection.
    refreshRows();
}

SettingsSidebarRow* SettingsSidebar::row(TovanSettingsSection section) const
{
    for (SettingsSidebarRow* r : m_rows)
        if (r->section() == section)
            return r;
    return nullptr;
}

void SettingsSidebar::setSavedName(const QString& savedName)
{
    m_avatar->setSavedName(savedName);
    m_accountName->setText(savedName);
}

// The row's place in sidebar coordinates with 5 taken off its leading side: a row at x 3 and 187
// wide gives a background at x 8 and 182 wide. A section without a row gives a null rectangle,
// which paintEvent skips.
QRectF SettingsSidebar::backgroundFor(TovanSettingsSection section) const
{
    const SettingsSidebarRow* r = row(section);
    if (!r)
        return {};
    return QRectF(r->geometry()).adjusted(sidebarBackgroundInset, 0, 0, 0);
}

void SettingsSidebar::slide(QVariantAnimation& animation, const QRectF& to, bool animated)
{
    // Read before the end points change, so a slide redirected midway goes on from where it
    // stands: on its way from y 18 to 52 and caught at 40, it then runs from 40 to the new target.
    const QRectF from = animation.currentValue().toRectF();
    animation.stop();
    // A null start means that nothing has been placed yet, and a slide from it would grow out of
    // the top-left corner.
    if (!animated || from.isNull() || TovanMotionPreference::shared().reduceMotion()) {
        animation.setStartValue(to);
        animation.setEndValue(to);
        // With both ends equal and the time at its end, currentValue gives the target while the
        // animation stays stopped, so isAnimating does not count it.
        animation.setCurrentTime(animation.duration());
        update();
        return;
    }
    animation.setStartValue(from);
    animation.setEndValue(to);
    animation.start();
}

void SettingsSidebar::setSelection(TovanSettingsSection section, bool animated)
{
    // The selection starts as account, so the same section alone is no reason to return: the first
    // setSelection(account) may still have to place the rectangle.
    if (section == m_selection && !m_selectedSlide.currentValue().isNull())
        return;
    // Stored before refreshRows, which compares against it: selecting the hovered row thereby
    // removes that row's highlight.
    m_selection = section;
    slide(m_selectedSlide, backgroundFor(section), animated);
    refreshRows();
}

// Rows report being entered but not being left. The hover therefore holds across the 2-point gaps
// between rows and ends when the pointer leaves the whole sidebar.
void SettingsSidebar::rowHovered(TovanSettingsSection section) { setHovered(section); }

// Losing focus clears the entry only if it is still this row's, so a late report from one row
// cannot wipe the focus of another.
void SettingsSidebar::rowFocusChanged(TovanSettingsSection section, bool focused)
{
    if (focused)
        m_focused = section;
    else if (m_focused == section)
        m_focused.reset();
    refreshRows();
}

void SettingsSidebar::setHovered(std::optional<TovanSettingsSection> section)
{
    if (section == m_hovered)
        return;
    m_hovered = section;
    refreshRows();
}

void SettingsSidebar::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    setHovered(std::nullopt);
}

void SettingsSidebar::refreshRows()
{
    for (SettingsSidebarRow* r : m_rows)
        r->setSelectedLook(r->section() == m_selection);
    const std::optional<TovanSettingsSection> highlight = highlightedSection();
    if (highlight != m_shownHighlight) {
        // The highlight slides from where it was shown; it appears in place when none was.
        const bool animated = m_shownHighlight.has_value() && highlight.has_value();
        m_shownHighlight = highlight;
        // Without a highlight the rectangle keeps its old value, and highlightBackground hides it
        // by testing m_shownHighlight.
        if (highlight)
            slide(m_highlightSlide, backgroundFor(*highlight), animated);
        // Sent after the new state is stored, so a listener that reads highlightBackground gets
        // the current one.
        Q_EMIT highlightChanged();
    }
    update();
}

QRectF SettingsSidebar::selectedBackground() const { return m_selectedSlide.currentValue().toRectF(); }

std::optional<QRectF> SettingsSidebar::highlightBackground() const
{
    if (!m_shownHighlight)
        return std::nullopt;
    return m_highlightSlide.currentValue().toRectF();
}

bool SettingsSidebar::isAnimating() const
{
    return m_selectedSlide.state() == QAbstractAnimation::Running || m_highlightSlide.state() == QAbstractAnimation::Running;
}

// Qt lets the layout handle a resize before this handler runs, so backgroundFor reads the new row
// positions. A slide under way is cut short at its target.
void SettingsSidebar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Rows moved: the backgrounds follow at once.
    slide(m_selectedSlide, backgroundFor(m_selection), false);
    if (m_shownHighlight)
        slide(m_highlightSlide, backgroundFor(*m_shownHighlight), false);
}

void SettingsSidebar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The column's canvas colour, with the panel's rounded corners on its leading side.
    QPainterPath column = kit::continuousRoundedRect(QRectF(rect()).adjusted(0, 0, 18, 0), 18);
    // The shape is 18 wider than the widget, 218 for a column of 200, which moves its trailing
    // corners out past the edge.
    p.fillPath(column, SettingsPalette::canvas().resolve(this));
    // The hue is that of the new selection from the first frame, even while the rectangle is still
    // sliding from the old row.
    const SettingsHue hue = settingsSectionHue(m_selection);
    const QRectF selected = selectedBackground();
    if (!selected.isNull())
        p.fillPath(kit::continuousRoundedRect(selected, sidebarBackgroundRadius), settingsHue::softColor(hue).resolve(this));
    if (const auto highlight = highlightBackground(); highlight && !highlight->isNull())
        p.fillPath(kit::continuousRoundedRect(*highlight, sidebarBackgroundRadius), SettingsPalette::hoverFill().resolve(this));
}

SettingsSidebarRow::SettingsSidebarRow(TovanSettingsSection section, SettingsSidebar* sidebar)
    : QAbstractButton(sidebar), m_section(section), m_sidebar(sidebar)
{
    setFixedHeight(sidebarRowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setText(settingsSection::rawValue(section));
    setAccessibleName(settingsSection::rawValue(section));
    setCheckable(false);
    // The sections are tabs: the one shown is read out as selected.
    accessibleSelection::mark(this, QAccessible::PageTab);
    // Must match the initial m_selected, because setSelectedLook returns early when nothing
    // changes and would not announce the unselected state.
    accessibleSelection::setChosen(this, false);
    applyPointingHandCursor(this);
}

void SettingsSidebarRow::setSelectedLook(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    accessibleSelection::setChosen(this, selected);
    update();
}

// Paints no background of its own, so the sidebar's sliding rectangles show through. When
// selected, the tile takes the strong colour and the glyph the surface colour, the reverse of the
// usual emphasis.
void SettingsSidebarRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const SettingsHue hue = settingsSectionHue(m_section);
    const QColor strong = settingsHue::color(hue).resolve(this);
    // The icon tile: 23 square, radius 7, 12 in from the row's leading edge.
    const QRectF tile(12, (height() - 23) / 2.0, 23, 23);
    p.fillPath(kit::continuousRoundedRect(tile, 7), m_selected ? strong : settingsHue::softColor(hue).resolve(this));
    TovanSymbols::paint(&p, tile.adjusted(5, 5, -5, -5), settingsSection::symbolName(m_section),
                        m_selected ? SettingsPalette::surface().resolve(this) : strong);
    p.setFont(TovanFonts::font(12, m_selected ? FontWeight::semibold : FontWeight::regular));
    p.setPen(m_selected ? strong : SettingsPalette::ink().resolve(this));
    // The text starts 9 after the tile and stops 12 before the row's end: in a row 187 wide it
    // runs from 44 to 175.
    p.drawText(QRectF(tile.right() + 9, 0, width() - tile.right() - 9 - 12, height()), Qt::AlignVCenter | Qt::AlignLeft,
               text());
}

void SettingsSidebarRow::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_sidebar->rowHovered(m_section);
}

void SettingsSidebarRow::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    m_sidebar->rowFocusChanged(m_section, true);
}

void SettingsSidebarRow::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    m_sidebar->rowFocusChanged(m_section, false);
}

} // namespace tovan
