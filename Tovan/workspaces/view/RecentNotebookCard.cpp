/*
 * Draws a whole notebook card by hand inside one button, from the avatar down to "Resume". The
 * constructor fixes the texts and the height; paintEvent cuts the width-dependent texts when the
 * width has changed and otherwise draws the lines it kept. cardHeight() and paintEvent walk the
 * same paddings, gaps and block heights, so a change to one needs the same change in the other.
 * The hover style supplies the scale applied before the drawing and the overlay laid on top at the
 * end.
 */
#include "workspaces/view/RecentNotebookCard.h"

#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WrappedTextLines.h"
#include "workspaces/model/WorkspaceOverviewFacts.h"
#include "workspaces/view/NotebookHoverButtonStyle.h"
#include "workspaces/view/OverviewCardStyle.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tovan {

namespace {
namespace recentnotebookcard_detail {

constexpr double kPadding = 18;
constexpr double kSpacing = 14;
constexpr double kAvatar = OverviewEmblems::notebookAvatarSize;
constexpr double kQuestionMinimumHeight = 40;

QFont titleFont() { return TovanFonts::font(TextStyle::headline); }
QFont captionFont() { return TovanFonts::font(TextStyle::caption); }
QFont bodyFont() { return TovanFonts::font(TextStyle::body); }
QFont resumeFont() { return TovanFonts::font(TextStyle::subheadline, FontWeight::bold); }

double footerHeight()
{
    // The counts and "Resume" use different fonts, so the row takes the taller one.
    return std::max(QFontMetricsF(captionFont()).height(), QFontMetricsF(resumeFont()).height());
}

double questionHeight()
{
    // Room for two lines is reserved whatever the question's length, which keeps cards side by
    // side equally high.
    return std::max(kQuestionMinimumHeight, 2 * QFontMetricsF(bodyFont()).lineSpacing());
}

} // namespace recentnotebookcard_detail
} // namespace

// The question and counts are computed from m_notebook, not from the parameter, which has been
// moved from by then; this works because m_notebook is declared before them.
RecentNotebookCard::RecentNotebookCard(WorkspaceNotebook notebook, QString activityText,
                                       std::function<void(const WorkspaceNotebook&)> select, QWidget* parent)
    : QAbstractButton(parent), m_notebook(std::move(notebook)), m_activity(std::move(activityText)),
      m_question(workspaceOverview::latestQuestionLine(m_notebook)),
      m_counts(workspaceOverview::notebookCountsLine(m_notebook)), m_style(new NotebookHoverButtonStyle(this))
{
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(m_notebook.title);
    applyPointingHandCursor(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The widget is higher than its visible card by the shadow margin above and below.
    setFixedHeight(cardHeight() + 2 * OverviewCardStyle::kShadowMargin);
    // Counts and "Resume" do not depend on the width, so they are laid out once here.
    m_countsLine.set(m_counts, recentnotebookcard_detail::captionFont());
    m_resumeLine.set(QStringLiteral("Resume"), recentnotebookcard_detail::resumeFont());
    connect(this, &QAbstractButton::clicked, this, [this, select = std::move(select)] {
        if (select)
            select(m_notebook);
    });
}

int RecentNotebookCard::cardHeight()
{
    using namespace recentnotebookcard_detail;
    // With a question block of 40 and a footer of 16 this is 36 + 42 + 14 + 40 + 14 + 16 = 162.
    // Rounding up keeps a fractional font height from cutting the last row.
    return int(std::ceil(2 * kPadding + kAvatar + kSpacing + questionHeight() + kSpacing + footerHeight()));
}

QSize RecentNotebookCard::sizeHint() const
{
    return {300, cardHeight() + 2 * OverviewCardStyle::kShadowMargin};
}

QSize RecentNotebookCard::minimumSizeHint() const
{
    return {120, cardHeight() + 2 * OverviewCardStyle::kShadowMargin};
}

QRectF RecentNotebookCard::cardRect() const
{
    return OverviewCardStyle::cardRect(QRectF(rect()));
}

void RecentNotebookCard::paintEvent(QPaintEvent*)
{
    using namespace recentnotebookcard_detail;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    const double scale = m_style->scale();
    // Moving the centre to the origin and back makes the card shrink or grow about its middle;
    // scaling alone would pull it towards the widget's top left corner.
    p.translate(card.center());
    p.scale(scale, scale);
    p.translate(-card.center());
    OverviewCardStyle::paint(p, card);

    const double left = card.left() + kPadding;
    const double right = card.right() - kPadding;
    // In a very narrow widget the paddings can cross; the text width then stays at 0 instead of
    // going negative.
    const double width = std::max(0.0, right - left);
    double top = card.top() + kPadding;
    OverviewEmblems::paintNotebookAvatar(p, m_notebook.id, QPointF(left, top));

    // Avatar, title, spacer, short activity; cut again only when the width changes.
    if (m_laidOutWidth != width) {
        // The texts are fixed at construction, so the width is what decides whether they are cut
        // again. The starting value of -1 makes the first paint do it.
        m_laidOutWidth = width;
        const QFontMetricsF captionMetrics(captionFont());
        // The activity takes at most half the width. At 248 points, an activity of 200 is cut to
        // 124 and the title gets 248 - 42 - 8 - 124 - 8 = 66.
        const double activityWidth = std::min(captionMetrics.horizontalAdvance(m_activity), width / 2);
        m_activityLine.set(captionMetrics.elidedText(m_activity, Qt::ElideRight, activityWidth), captionFont());
        const double titleWidth = std::max(0.0, width - kAvatar - 8 - activityWidth - 8);
        m_titleLine.set(QFontMetricsF(titleFont()).elidedText(m_notebook.title, Qt::ElideRight, titleWidth), titleFont());
        const QStringList lines = kit::wrappedTextLines(m_question, bodyFont(), width, 2);
        // Lines that survive the resize keep their layout, which set() then reuses.
        m_questionLines.resize(lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i)
            m_questionLines[i].set(lines.at(i), bodyFont()); // laid out again only where a line changed
    }
    p.setPen(TovanPalette::secondaryLabel());
    m_activityLine.draw(p, QRectF(left, top, width, kAvatar), Qt::AlignRight | Qt::AlignVCenter);
    p.setPen(TovanPalette::label());
    // The box runs past the right padding, but the title is left aligned and already cut to its
    // own width.
    m_titleLine.draw(p, QRectF(left + kAvatar + 8, top, width, kAvatar), Qt::AlignLeft | Qt::AlignVCenter);
    top += kAvatar + kSpacing;

    // The latest question, two lines at most.
    const double lineSpacing = QFontMetricsF(bodyFont()).lineSpacing();
    p.setPen(TovanPalette::secondaryLabel());
    double lineTop = top;
    for (const OverviewTextLine& line : std::as_const(m_questionLines)) {
        line.draw(p, QRectF(left, lineTop, width, lineSpacing), Qt::AlignLeft | Qt::AlignVCenter);
        lineTop += lineSpacing;
    }
    // Moves on by the reserved height, not by the lines drawn, so the footer stays in place below
    // an empty or one-line question.
    top += questionHeight() + kSpacing;

    // Counts, spacer, "Resume" with its arrow.
    const double rowHeight = footerHeight();
    p.setPen(TovanPalette::label());
    m_countsLine.draw(p, QRectF(left, top, width, rowHeight), Qt::AlignLeft | Qt::AlignVCenter);
    // A line height of 17 gives 13.6, rounded to 14. The arrow ends 5 points before the
    // right-aligned "Resume".
    const double iconSize = std::round(m_resumeLine.height() * 0.8);
    // A label: its symbol, then its title.
    TovanSymbols::paint(&p, QRectF(right - m_resumeLine.width() - 5 - iconSize, top + (rowHeight - iconSize) / 2, iconSize, iconSize),
                        QStringLiteral("arrow.right"), TovanPalette::label());
    m_resumeLine.draw(p, QRectF(left, top, width, rowHeight), Qt::AlignRight | Qt::AlignVCenter);

    // Painted last and under the same scale, so it covers the contents and fits the card's edge.
    m_style->paintOverlay(p, card, OverviewCardStyle::kCornerRadius);
}

} // namespace tovan
