/*
 * Paints one notebook as a list row: avatar, title over topics, then counts, status pill and
 * activity text. The constructor prepares the texts whose column width is fixed; the title and
 * topics depend on the row's width, so fitTitle elides them again when their width changes.
 * columnsFor decides which columns fit and how wide the title is, and both fitTitle and paintEvent
 * use it, so measuring and drawing agree. paintEvent places the columns from the right edge
 * inwards and gives the title what is left.
 */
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
constexpr double kAvatar = OverviewEmblems::notebookAvatarSize;

QFont titleFont() { return TovanFonts::font(TextStyle::headline); }
QFont captionFont() { return TovanFonts::font(TextStyle::caption); }
QFont pillFont() { return TovanFonts::font(TextStyle::caption, FontWeight::bold); }
QFont countFont() { return TovanFonts::font(TextStyle::body); }
QFont countLabelFont() { return TovanFonts::font(TextStyle::caption2); }
QFont activityFont() { return TovanFonts::font(TextStyle::body); }

// Everything right of the title column: three counts, the pill and the activity, with the gaps.
double trailingWidth()
{
    // No gap is counted to the left of the group; the overload below does count it, so for all
    // columns it gives kSpacing more.
    return 3 * (NotebookRow::kCountColumnWidth + kSpacing) + NotebookRow::kPillWidth + kSpacing
        + NotebookRow::kActivityWidth;
}

double trailingWidth(const NotebookRow::Columns& c)
{
    double w = 0;
    for (bool count : {c.questions, c.notes, c.cards})
        if (count)
            w += NotebookRow::kCountColumnWidth + kSpacing;
    if (c.pill)
        w += NotebookRow::kPillWidth + kSpacing;
    if (c.activity)
        w += NotebookRow::kActivityWidth + kSpacing;
    return w;
}

} // namespace notebookrow_detail
} // namespace

// The parameter is moved into m_notebook before the topics line and the status are worked out, so
// both must read the member; this needs m_notebook to be declared before them.
NotebookRow::NotebookRow(WorkspaceNotebook notebook, QString activityText, QWidget* parent)
    : QWidget(parent), m_notebook(std::move(notebook)), m_topics(workspaceOverview::topicsLine(m_notebook)),
      m_activity(std::move(activityText)), m_status(workspaceOverview::notebookStatus(m_notebook))
{
    // Mouse events pass through to the widget underneath, so the row itself does not react to
    // clicks or hover.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kMinimumHeight);
    using namespace notebookrow_detail;
    for (const QString& line : kit::wrappedTextLines(m_activity, activityFont(), kActivityWidth, 2))
        m_activityLines << OverviewTextLine(line, activityFont());
    // Taking off 18 leaves 9 on each side between the text and the pill's round ends.
    m_pill.set(QFontMetricsF(pillFont()).elidedText(statusText(), Qt::ElideRight, kPillWidth - 18), pillFont());
    // Right to left, as they are drawn: cards, notes, questions.
    const qint64 values[] = {m_notebook.cardCount, m_notebook.noteCount, qint64(m_notebook.questions.size())};
    const char* labels[] = {"Cards", "Notes", "Qs"};
    for (int i = 0; i < 3; ++i) {
        m_counts[i].set(QString::number(values[i]), countFont());
        m_countLabels[i].set(QString::fromLatin1(labels[i]), countLabelFont());
    }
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

NotebookRow::Columns NotebookRow::columnsFor(double width)
{
    using namespace notebookrow_detail;
    const double titleRoom = width - kPadding - kAvatar - kSpacing - kPadding;
    Columns c;
    const auto fit = [&] {
        c.titleWidth = std::max(0.0, titleRoom - trailingWidth(c));
        return c.titleWidth >= kMinimumTitleWidth;
    };
    // Columns are given up in this order until the title has kMinimumTitleWidth: notes first, the
    // pill last. Each one dropped frees its width and its gap.
    bool* giving[] = {&c.notes, &c.cards, &c.questions, &c.activity, &c.pill};
    for (bool* column : giving) {
        if (fit())
            return c;
        *column = false;
    }
    // The loop ends after dropping the pill without measuring again, so this sets the final title
    // width, which may be under the minimum but not below 0.
    fit();
    return c;
}

QString NotebookRow::shownTitle() const { return m_title.text(); }
QString NotebookRow::shownTopics() const { return m_topicsText.text(); }

void NotebookRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitTitle();
}

void NotebookRow::fitTitle()
{
    using namespace notebookrow_detail;
    const double titleWidth = columnsFor(width()).titleWidth;
    // columnsFor gives the same result for the same width, so an exact comparison is enough, and
    // repaints at an unchanged width skip the eliding.
    if (titleWidth == m_titleWidth)
        return;
    m_titleWidth = titleWidth;
    m_title.set(QFontMetricsF(titleFont()).elidedText(m_notebook.title, Qt::ElideRight, titleWidth), titleFont());
    m_topicsText.set(QFontMetricsF(captionFont()).elidedText(m_topics, Qt::ElideRight, titleWidth), captionFont());
}

QSize NotebookRow::sizeHint() const
{
    using namespace notebookrow_detail;
    // The 200 is the title width asked for: columnsFor takes off the paddings, the avatar and one
    // gap, then trailingWidth(c), which is trailingWidth() + 14 with all columns shown, and 200
    // remains.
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
    const Columns columns = columnsFor(width());
    // x is the right edge of the next column. Each drawn column moves it left by its width and one
    // gap; a hidden one leaves it alone, so the others close up.
    double x = width() - kPadding;
    OverviewEmblems::paintNotebookAvatar(p, m_notebook.id, QPointF(kPadding, std::round((h - kAvatar) / 2)));

    // From the trailing edge: activity, pill, then the three counts, each only while it fits.
    if (columns.activity) {
        const double activityLine = QFontMetricsF(activityFont()).lineSpacing();
        // Centres the block for any number of lines: at height 60, two lines of 16 start at (60 -
        // 32) / 2 = 14 and at 30.
        double lineTop = (h - m_activityLines.size() * activityLine) / 2;
        p.setPen(TovanPalette::secondaryLabel());
        for (const OverviewTextLine& line : m_activityLines) {
            line.draw(p, QRectF(x - kActivityWidth, lineTop, kActivityWidth, activityLine), Qt::AlignHCenter | Qt::AlignVCenter);
            lineTop += activityLine;
        }
        x -= kActivityWidth + kSpacing;
    }

    if (columns.pill) {
        // The extra 10 leaves 5 above and below the text; taking it off the top offset as well
        // keeps the pill centred.
        const QRectF pillRect(x - kPillWidth, (h - m_pill.height() - 10) / 2, kPillWidth, m_pill.height() + 10);
        p.fillPath(kit::capsule(pillRect), TovanPalette::withAlphaScaled(statusColor(), 0.13));
        p.setPen(TovanPalette::label());
        m_pill.draw(p, pillRect, Qt::AlignCenter);
        x -= kPillWidth + kSpacing;
    }

    const double countHeight = m_counts[0].height();
    const double labelHeight = m_countLabels[0].height();
    const double countTop = (h - countHeight - labelHeight) / 2;
    // Index i must mean the same column here as in the constructor's arrays, or hiding one column
    // would drop another's count.
    const bool shown[] = {columns.cards, columns.notes, columns.questions}; // as drawn, right to left
    for (int i = 0; i < 3; ++i) {
        if (!shown[i])
            continue;
        const QRectF column(x - kCountColumnWidth, countTop, kCountColumnWidth, countHeight + labelHeight);
        p.setPen(TovanPalette::label());
        m_counts[i].draw(p, QRectF(column.left(), column.top(), column.width(), countHeight), Qt::AlignCenter);
        p.setPen(TovanPalette::tertiaryLabel());
        m_countLabels[i].draw(p, QRectF(column.left(), column.top() + countHeight, column.width(), labelHeight),
                              Qt::AlignCenter);
        x -= kCountColumnWidth + kSpacing;
    }

    // Title over the topics line, in what is left.
    const double left = kPadding + kAvatar + kSpacing;
    // Makes sure the elided texts match the width being painted; it returns at once when
    // resizeEvent has already done the work.
    fitTitle();
    const double titleWidth = m_titleWidth;
    const double titleHeight = QFontMetricsF(titleFont()).height();
    const double captionHeight = QFontMetricsF(captionFont()).height();
    const double blockTop = (h - titleHeight - captionHeight) / 2;
    p.setPen(TovanPalette::label());
    m_title.draw(p, QRectF(left, blockTop, titleWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter);
    p.setPen(TovanPalette::secondaryLabel());
    m_topicsText.draw(p, QRectF(left, blockTop + titleHeight, titleWidth, captionHeight), Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace tovan
