#include "workspaces/view/NotebookRow.h"

#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/WrappedTextLines.h"
#include "workspaces/view/OverviewCardStyle.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tovan {

namespace {
namespace notebookrow_detail {

constexpr double kPadding = 16;
constexpr double kSpacing = 14;
constexpr double kAvatar = 42;

QFont titleFont() { return TovanFonts::font(TextStyle::headline); }
QFont captionFont() { return TovanFonts::font(TextStyle::caption); }
QFont pillFont() { return TovanFonts::font(TextStyle::caption, FontWeight::bold); }
QFont countFont() { return TovanFonts::font(TextStyle::body); }
QFont countLabelFont() { return TovanFonts::font(TextStyle::caption2); }
QFont activityFont() { return TovanFonts::font(TextStyle::body); }

// Everything right of the title column: three counts, the pill and the activity, with the gaps.
double trailingWidth()
{
    return 3 * (NotebookRow::kCountColumnWidth + kSpacing) + NotebookRow::kPillWidth + kSpacing
        + NotebookRow::kActivityWidth;
}

} // namespace notebookrow_detail
} // namespace

NotebookRow::NotebookRow(WorkspaceNotebook notebook, QString activityText, QWidget* parent)
    : QWidget(parent), m_notebook(std::move(notebook)), m_topics(workspaceOverview::topicsLine(m_notebook)),
      m_activity(std::move(activityText)), m_status(workspaceOverview::notebookStatus(m_notebook))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kMinimumHeight);
    m_activityLines = kit::wrappedTextLines(m_activity, notebookrow_detail::activityFont(), kActivityWidth, 2);
}

QString NotebookRow::statusText() const
{
    return workspaceOverview::statusText(m_status);
}

QColor NotebookRow::statusColor(NotebookStatus status)
{
    switch (status) {
    case NotebookStatus::openThread:
        return TovanPalette::color(SemanticColor::orange);
    case NotebookStatus::readyToRevisit:
        return TovanPalette::color(SemanticColor::green);
    case NotebookStatus::active:
        return TovanPalette::color(SemanticColor::blue);
    case NotebookStatus::notStarted:
        break;
    }
    return TovanPalette::color(SemanticColor::gray);
}

QColor NotebookRow::statusColor() const
{
    return statusColor(m_status);
}

QSize NotebookRow::sizeHint() const
{
    using namespace notebookrow_detail;
    return {int(2 * kPadding + kAvatar + kSpacing + 200 + kSpacing + trailingWidth()), kMinimumHeight};
}

QSize NotebookRow::minimumSizeHint() const
{
    // Narrower than its fixed columns need: at the narrowest side-by-side width the title column
    // gives way first, then the gaps, rather than the page growing wider than the window.
    using namespace notebookrow_detail;
    return {int(kPadding + kAvatar + trailingWidth() * 0.75), kMinimumHeight};
}

void NotebookRow::paintEvent(QPaintEvent*)
{
    using namespace notebookrow_detail;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double h = height();
    double x = width() - kPadding;
    OverviewEmblems::paintNotebook(p, m_notebook.id, QRectF(kPadding, std::round((h - kAvatar) / 2), kAvatar, kAvatar));

    // From the trailing edge: activity, pill, then the three counts.
    const QFont activity = activityFont();
    const QFontMetricsF activityMetrics(activity);
    const QStringList& activityLines = m_activityLines;
    const double activityHeight = activityLines.size() * activityMetrics.lineSpacing();
    double lineTop = (h - activityHeight) / 2;
    p.setFont(activity);
    p.setPen(TovanPalette::secondaryLabel());
    for (const QString& line : activityLines) {
        p.drawText(QRectF(x - kActivityWidth, lineTop, kActivityWidth, activityMetrics.lineSpacing()),
                   Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, line);
        lineTop += activityMetrics.lineSpacing();
    }
    x -= kActivityWidth + kSpacing;

    const QFont pill = pillFont();
    const QFontMetricsF pillMetrics(pill);
    const QRectF pillRect(x - kPillWidth, (h - pillMetrics.height() - 10) / 2, kPillWidth, pillMetrics.height() + 10);
    p.fillPath(kit::capsule(pillRect), TovanPalette::withAlphaScaled(statusColor(), 0.13));
    p.setFont(pill);
    p.setPen(TovanPalette::label());
    p.drawText(pillRect.adjusted(9, 0, -9, 0), Qt::AlignCenter | Qt::TextSingleLine,
               pillMetrics.elidedText(statusText(), Qt::ElideRight, kPillWidth - 18));
    x -= kPillWidth + kSpacing;

    const QFont count = countFont();
    const QFont countLabel = countLabelFont();
    const double countHeight = QFontMetricsF(count).height();
    const double labelHeight = QFontMetricsF(countLabel).height();
    const double countTop = (h - countHeight - labelHeight) / 2;
    // Drawn right to left: cards, notes, questions.
    const qint64 values[] = {m_notebook.cardCount, m_notebook.noteCount, qint64(m_notebook.questions.size())};
    for (int i = 0; i < 3; ++i) {
        const QRectF column(x - kCountColumnWidth, countTop, kCountColumnWidth, countHeight + labelHeight);
        p.setFont(count);
        p.setPen(TovanPalette::label());
        p.drawText(QRectF(column.left(), column.top(), column.width(), countHeight), Qt::AlignCenter | Qt::TextSingleLine,
                   QString::number(values[i]));
        p.setFont(countLabel);
        p.setPen(TovanPalette::tertiaryLabel());
        p.drawText(QRectF(column.left(), column.top() + countHeight, column.width(), labelHeight),
                   Qt::AlignCenter | Qt::TextSingleLine, QString::fromLatin1(i == 0 ? "Cards" : i == 1 ? "Notes" : "Qs"));
        x -= kCountColumnWidth + kSpacing;
    }

    // Title over the topics line, in what is left.
    const double left = kPadding + kAvatar + kSpacing;
    const double titleWidth = std::max(0.0, x - left);
    const QFont title = titleFont();
    const QFont caption = captionFont();
    const QFontMetricsF titleMetrics(title);
    const QFontMetricsF captionMetrics(caption);
    const double blockTop = (h - titleMetrics.height() - captionMetrics.height()) / 2;
    p.setFont(title);
    p.setPen(TovanPalette::label());
    p.drawText(QRectF(left, blockTop, titleWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               titleMetrics.elidedText(m_notebook.title, Qt::ElideRight, titleWidth));
    p.setFont(caption);
    p.setPen(TovanPalette::secondaryLabel());
    p.drawText(QRectF(left, blockTop + titleMetrics.height(), titleWidth, captionMetrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               captionMetrics.elidedText(m_topics, Qt::ElideRight, titleWidth));
}

} // namespace tovan
