/*
 * Draws and runs a row of two tabs that switch an answer between its normal and simpler rendering,
 * with a citation count at the far end. The row holds the shared state, the current and the
 * hovered lens; the tabs read the current lens from it when they paint, and report clicks and
 * pointer moves back to it. A click ends in the row's tap, which stores the lens, runs the host's
 * two callbacks and then tells accessibility clients. The host pushes its own changes in through
 * the setters, which do nothing when the value is the same.
 */
#include "canvas/view/question/QuestionAnswerTabs.h"

#include "canvas/view/question/QuestionAnswerRules.h"
#include "canvas/view/question/QuestionViewSupport.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tovan {

namespace questionAnswerTabsDetail {
// Sizes at scale 1; each use multiplies them by the interface scale.
constexpr double kTabPadding = 8;
constexpr double kTabHeight = 26;
constexpr double kTabRadius = 7;
constexpr double kSpacing = 4;

// Shared by sizeHint and paintEvent, so the title is drawn in the font it was measured with.
QFont tabFont(double scale) { return questionView::font(11.5, FontWeight::semibold, FontDesign::system, scale); }

// A tab is a button that reads as selected while its lens is the current one, so a screen reader
// says which rendering is shown.
class TabAccessible : public QAccessibleWidget {
public:
    explicit TabAccessible(QuestionAnswerTab* tab) : QAccessibleWidget(tab, QAccessible::Button) {}
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // The cast holds because the constructor accepts only a QuestionAnswerTab.
        const auto* tab = static_cast<const QuestionAnswerTab*>(widget());
        s.selectable = true;
        s.selected = tab->isCurrent();
        return s;
    }
    QStringList actionNames() const override
    {
        return QStringList{QAccessibleActionInterface::pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        // Pressing through click() emits the same clicked signal as the mouse, so a screen
        // reader's press also reaches the row's tap.
        if (name == QAccessibleActionInterface::pressAction())
            static_cast<QuestionAnswerTab*>(widget())->click();
        else
            QAccessibleWidget::doAction(name);
    }
};

// Qt offers objects of other classes to this factory too; returning null lets it try the next
// factory. Qt takes ownership of the returned interface.
QAccessibleInterface* tabAccessibleFactory(const QString&, QObject* object)
{
    if (auto* tab = qobject_cast<QuestionAnswerTab*>(object))
        return new TabAccessible(tab);
    return nullptr;
}

void announceSelection(QuestionAnswerTab* tab)
{
    QAccessible::State changed;
    // In a state change event this flag says that the selected state changed, not that it is now
    // true. Clients read the new value from TabAccessible::state, so the row's lens must be stored
    // before this is sent, and the tab losing the selection sends the same event.
    changed.selected = true;
    QAccessibleStateChangeEvent event(tab, changed);
    QAccessible::updateAccessibility(&event);
}
} // namespace questionAnswerTabsDetail

QuestionAnswerTab::QuestionAnswerTab(QuestionAnswerLens lens, QuestionAnswerTabs* row)
    : QAbstractButton(row), m_lens(lens), m_row(row), m_fade(new questionView::HoverFade(this, 0.16))
{
    setText(title());
    setAccessibleName(title());
    // Selection lives in the row's lens; a checked state on the button would be a second copy to
    // keep in step.
    setCheckable(false);
    // The tab can be reached with the Tab key, but a click does not move focus to it.
    setFocusPolicy(Qt::TabFocus);
    applyPointingHandCursor(this);
    connect(this, &QAbstractButton::clicked, this, [this] { m_row->tap(m_lens); });
}

QString QuestionAnswerTab::title() const
{
    return m_lens == QuestionAnswerLens::answer ? QStringLiteral("Answer") : QStringLiteral("Simpler");
}

bool QuestionAnswerTab::isCurrent() const { return m_row->lens() == m_lens; }

// Gives the resting value without the fade. Current is tested first, so hovering the current tab
// leaves it at 0.09.
double QuestionAnswerTab::fillOpacity() const
{
    if (m_row->lens() == m_lens)
        return 0.09;
    if (m_row->hoveredLens() == m_lens)
        return 0.045;
    return 0;
}

QSize QuestionAnswerTab::sizeHint() const
{
    using namespace questionAnswerTabsDetail;
    const double s = m_row->interfaceScale();
    // A title 40 wide at scale 1 gives 40 + 2 * 8 = 56. Rounding up below keeps a fractional width
    // from clipping the text.
    const double w = QFontMetricsF(tabFont(s)).horizontalAdvance(title()) + 2 * kTabPadding * s;
    return {int(std::ceil(w)), int(std::ceil(kTabHeight * s))};
}

void QuestionAnswerTab::paintEvent(QPaintEvent*)
{
    using namespace questionAnswerTabsDetail;
    const double s = m_row->interfaceScale();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool current = m_row->lens() == m_lens;
    // Current is not animated; the hover tint eases in and out.
    const double opacity = current ? 0.09 : 0.045 * m_fade->value();
    if (opacity > 0) {
        const QColor fill = TovanPalette::withAlphaScaled(questionView::role(SemanticColor::secondaryLabel, this), opacity);
        painter.fillPath(kit::continuousRoundedRect(QRectF(rect()), kTabRadius * s), fill);
    }
    painter.setFont(tabFont(s));
    painter.setPen(questionView::role(SemanticColor::label, this));
    painter.drawText(QRectF(rect()), Qt::AlignCenter, title());
}

void QuestionAnswerTab::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_row->tabHoverChanged(m_lens, true);
}

void QuestionAnswerTab::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_row->tabHoverChanged(m_lens, false);
}

QuestionAnswerTabs::QuestionAnswerTabs(QuestionAnswerLens lens, std::function<void(QuestionAnswerLens)> bindLens,
                                       qsizetype citationCount, double interfaceScale, double horizontalPadding,
                                       double height, std::optional<double> labelLeadingInset,
                                       std::function<void(QuestionAnswerLens)> select, QColor citationAccent,
                                       QWidget* parent)
    : QWidget(parent), m_lens(lens), m_bindLens(std::move(bindLens)), m_citationCount(citationCount),
      m_scale(interfaceScale), m_horizontalPadding(horizontalPadding), m_height(height),
      m_labelLeadingInset(labelLeadingInset), m_select(std::move(select)), m_citationAccent(citationAccent)
{
    // The static initializer runs once per process, so creating more rows does not install the
    // factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(questionAnswerTabsDetail::tabAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // The tabs are children of the row, which deletes them. Their sizes depend on the row's scale,
    // so the scale must be set before placeTabs runs.
    m_answer = new QuestionAnswerTab(QuestionAnswerLens::answer, this);
    m_simpler = new QuestionAnswerTab(QuestionAnswerLens::simpler, this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    placeTabs();
}

// Does not run the callbacks, so the host can call it from inside bindLens without a loop. Both
// tabs are repainted and announced because one gains the selection as the other loses it.
void QuestionAnswerTabs::setLens(QuestionAnswerLens lens)
{
    if (lens == m_lens)
        return;
    m_lens = lens;
    m_answer->update();
    m_simpler->update();
    questionAnswerTabsDetail::announceSelection(m_answer);
    questionAnswerTabsDetail::announceSelection(m_simpler);
}

void QuestionAnswerTabs::setCitationCount(qsizetype count)
{
    if (count == m_citationCount)
        return;
    m_citationCount = count;
    update();
}

QuestionAnswerTab* QuestionAnswerTabs::tab(QuestionAnswerLens lens) const
{
    return lens == QuestionAnswerLens::answer ? m_answer : m_simpler;
}

QString QuestionAnswerTabs::countText() const { return questionAnswer::citationCountText(m_citationCount); }

double QuestionAnswerTabs::leadingPadding() const
{
    using namespace questionAnswerTabsDetail;
    // The inset is where the title's text should start and is not scaled, so the tab's own scaled
    // padding is taken off. An inset of 20 at scale 1.5 puts the tab at 20 - 12 = 8 and its text
    // back at 20.
    if (m_labelLeadingInset)
        return *m_labelLeadingInset - kTabPadding * m_scale;
    return m_horizontalPadding * m_scale;
}

double QuestionAnswerTabs::trailingPadding() const { return m_horizontalPadding * m_scale; }

double QuestionAnswerTabs::rowHeight() const { return m_height * m_scale; }

// If Simpler reports its enter before Answer reports its leave, the late leave no longer matches
// the hovered lens and changes nothing.
void QuestionAnswerTabs::tabHoverChanged(QuestionAnswerLens lens, bool inside)
{
    const std::optional<QuestionAnswerLens> before = m_hoveredLens;
    if (inside)
        m_hoveredLens = lens;
    else if (m_hoveredLens == lens)
        m_hoveredLens.reset();
    if (before == m_hoveredLens)
        return;
    // Both fades are set on each change, so moving between tabs eases one out while the other
    // eases in.
    m_answer->m_fade->setOn(m_hoveredLens == QuestionAnswerLens::answer);
    m_simpler->m_fade->setOn(m_hoveredLens == QuestionAnswerLens::simpler);
}

void QuestionAnswerTabs::tap(QuestionAnswerLens lens)
{
    // Stored first, so lens() already returns the new value inside the callbacks, and a host that
    // answers with setLens of the same lens hits the early return.
    setLens(lens);
    if (m_bindLens)
        m_bindLens(lens);
    if (m_select)
        m_select(lens);
    QAccessibleEvent event(tab(lens), QAccessible::Selection);
    QAccessible::updateAccessibility(&event);
}

QFont QuestionAnswerTabs::countFont() const
{
    return questionView::font(10.5, FontWeight::medium, FontDesign::monospaced, m_scale);
}

QSize QuestionAnswerTabs::sizeHint() const
{
    using namespace questionAnswerTabsDetail;
    // Adds up the same paddings, tab widths and gap that placeTabs uses, so a change to one
    // belongs in the other.
    double w = leadingPadding() + m_answer->sizeHint().width() + kSpacing * m_scale + m_simpler->sizeHint().width()
               + trailingPadding();
    if (m_citationCount > 0)
        w += kSpacing * m_scale + QFontMetricsF(countFont()).horizontalAdvance(countText());
    return {int(std::ceil(w)), int(std::ceil(rowHeight()))};
}

QSize QuestionAnswerTabs::minimumSizeHint() const { return sizeHint(); }

void QuestionAnswerTabs::resizeEvent(QResizeEvent* event)
{
    // The tabs are centred by hand rather than by a layout, so a new height has to place them
    // again.
    QWidget::resizeEvent(event);
    placeTabs();
}

void QuestionAnswerTabs::placeTabs()
{
    using namespace questionAnswerTabsDetail;
    const QSize a = m_answer->sizeHint();
    const QSize b = m_simpler->sizeHint();
    const double x = leadingPadding();
    // Both tabs share this offset since their heights come from the same constant and scale. A row
    // 40 high with tabs 26 high gives 7.
    const double y = (height() - a.height()) / 2.0;
    m_answer->setGeometry(int(std::round(x)), int(std::round(y)), a.width(), a.height());
    m_simpler->setGeometry(int(std::round(x + a.width() + kSpacing * m_scale)), int(std::round(y)), b.width(), b.height());
}

void QuestionAnswerTabs::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_citationCount > 0) {
        painter.setFont(countFont());
        painter.setPen(TovanPalette::readableAccent(m_citationAccent, questionView::schemeOf(this)));
        // The rectangle stops at the trailing padding and the text is right-aligned, so a longer
        // count grows towards the tabs.
        painter.drawText(QRectF(0, 0, width() - trailingPadding(), height()), Qt::AlignRight | Qt::AlignVCenter,
                         countText());
    }
    const QColor hairline = TovanPalette::withAlphaScaled(questionView::role(SemanticColor::label, this), 0.08);
    // The hairline stays 1 thick at any scale and takes the bottom of the row: at height 40 it
    // starts at 39.
    painter.fillRect(QRectF(0, height() - 1, width(), 1), hairline);
}

} // namespace tovan
