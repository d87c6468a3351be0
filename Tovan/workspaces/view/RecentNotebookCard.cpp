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
constexpr double kAvatar = 42;
constexpr double kQuestionMinimumHeight = 40;

QFont titleFont() { return TovanFonts::font(TextStyle::headline); }
QFont captionFont() { return TovanFonts::font(TextStyle::caption); }
QFont bodyFont() { return TovanFonts::font(TextStyle::body); }
QFont resumeFont() { return TovanFonts::font(TextStyle::subheadline, FontWeight::bold); }

double footerHeight()
{
    return std::max(QFontMetricsF(captionFont()).height(), QFontMetricsF(resumeFont()).height());
}

double questionHeight()
{
    return std::max(kQuestionMinimumHeight, 2 * QFontMetricsF(bodyFont()).lineSpacing());
}

} // namespace recentnotebookcard_detail
} // namespace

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
    setFixedHeight(cardHeight() + 2 * OverviewCardStyle::kShadowMargin);
    connect(this, &QAbstractButton::clicked, this, [this, select = std::move(select)] {
        if (select)
            select(m_notebook);
    });
}

int RecentNotebookCard::cardHeight()
{
    using namespace recentnotebookcard_detail;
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
    p.translate(card.center());
    p.scale(scale, scale);
    p.translate(-card.center());
    OverviewCardStyle::paint(p, card);

    const double left = card.left() + kPadding;
    const double right = card.right() - kPadding;
    const double width = std::max(0.0, right - left);
    double top = card.top() + kPadding;
    OverviewEmblems::paintNotebook(p, m_notebook.id, QRectF(left, top, kAvatar, kAvatar));

    // Avatar, title, spacer, short activity.
    const QFont caption = captionFont();
    const QFontMetricsF captionMetrics(caption);
    const double activityWidth = std::min(captionMetrics.horizontalAdvance(m_activity), width / 2);
    p.setFont(caption);
    p.setPen(TovanPalette::secondaryLabel());
    p.drawText(QRectF(right - activityWidth, top, activityWidth, kAvatar), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
               captionMetrics.elidedText(m_activity, Qt::ElideRight, activityWidth));
    const double titleLeft = left + kAvatar + 8;
    const double titleWidth = std::max(0.0, right - activityWidth - 8 - titleLeft);
    const QFont title = titleFont();
    p.setFont(title);
    p.setPen(TovanPalette::label());
    p.drawText(QRectF(titleLeft, top, titleWidth, kAvatar), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(title).elidedText(m_notebook.title, Qt::ElideRight, titleWidth));
    top += kAvatar + kSpacing;

    // The latest question, two lines at most.
    const QFont body = bodyFont();
    const QFontMetricsF bodyMetrics(body);
    p.setFont(body);
    p.setPen(TovanPalette::secondaryLabel());
    double lineTop = top;
    if (m_questionWidth != width) {
        m_questionWidth = width;
        m_questionLines = kit::wrappedTextLines(m_question, body, width, 2);
    }
    for (const QString& line : std::as_const(m_questionLines)) {
        p.drawText(QRectF(left, lineTop, width, bodyMetrics.lineSpacing()), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
        lineTop += bodyMetrics.lineSpacing();
    }
    top += questionHeight() + kSpacing;

    // Counts, spacer, "Resume" with its arrow.
    const double rowHeight = footerHeight();
    p.setFont(caption);
    p.setPen(TovanPalette::label());
    p.drawText(QRectF(left, top, width, rowHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_counts);
    const QFont resume = resumeFont();
    const QFontMetricsF resumeMetrics(resume);
    const QString resumeText = QStringLiteral("Resume");
    const double iconSize = std::round(resumeMetrics.height() * 0.8);
    const double resumeWidth = resumeMetrics.horizontalAdvance(resumeText);
    // A label: its symbol, then its title.
    TovanSymbols::paint(&p, QRectF(right - resumeWidth - 5 - iconSize, top + (rowHeight - iconSize) / 2, iconSize, iconSize),
                        QStringLiteral("arrow.right"), TovanPalette::label());
    p.setFont(resume);
    p.drawText(QRectF(right - resumeWidth, top, resumeWidth, rowHeight), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
               resumeText);

    m_style->paintOverlay(p, card, OverviewCardStyle::kCornerRadius);
}

} // namespace tovan
