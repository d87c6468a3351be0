/*
 * Builds a card from fixed parts, made once in the constructor, and a column of rows that is
 * thrown away and made again when the data changes. The constructor and setValue() both end in
 * rebuild(), which derives the rows, the header, the footer and the empty text's visibility from
 * the stored projection. Sorting and wording come from the workspaceTopics functions. A row takes
 * its strings at construction and cannot change them, so new data means new rows.
 */
#include "workspaces/view/WorkspaceTopics.h"

#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanTextBlock.h"
#include "workspaces/model/WorkspaceOverviewFacts.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tovan {

namespace {
namespace workspacetopics_detail {

QFont titleFont() { return TovanFonts::font(TextStyle::body); }
QFont labelFont() { return TovanFonts::font(TextStyle::caption, FontWeight::bold); }

// One topic: its title on one line, a spacer, its status on a soft capsule.
class TopicRow final : public QWidget {
public:
    // The label is measured before the height is fixed, because its capsule adds 10 and may be
    // taller than the title. A title height of 17 and a label height of 13.2 give ceil(23.2) = 24.
    TopicRow(QString title, QString label, QWidget* parent) : QWidget(parent), m_title(std::move(title))
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_label.set(label, labelFont());
        setFixedHeight(int(std::ceil(std::max(QFontMetricsF(titleFont()).height(), m_label.height() + 10))));
    }
    QSize sizeHint() const override { return {200, height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The capsule takes at most 60% of the row, so a long status leaves room for the title. At
        // width 300 a label of 90 gives a capsule of 100 starting at 200, and the title gets 192.
        const double labelWidth = std::min(m_label.width() + 10, width() * 0.6);
        const QRectF pill(width() - labelWidth, (height() - m_label.height() - 10) / 2, labelWidth, m_label.height() + 10);
        p.fillPath(kit::capsule(pill), TovanPalette::withAlphaScaled(TovanPalette::secondaryLabel(), 0.10));
        p.setPen(TovanPalette::label());
        m_label.draw(p, pill, Qt::AlignCenter);
        const double titleWidth = std::max(0.0, pill.left() - 8);
        // The title never changes, so it is elided again only when its width does.
        if (titleWidth != m_titleWidth) {
            m_titleWidth = titleWidth;
            m_titleLine.set(QFontMetricsF(titleFont()).elidedText(m_title, Qt::ElideRight, titleWidth), titleFont());
        }
        m_titleLine.draw(p, QRectF(0, 0, titleWidth, height()), Qt::AlignLeft | Qt::AlignVCenter);
    }

private:
    QString m_title;
    OverviewTextLine m_label;
    // No clamped width equals -1, so the first paint fills the title line even at width 0.
    double m_titleWidth = -1;
    OverviewTextLine m_titleLine;
};

} // namespace workspacetopics_detail
} // namespace

WorkspaceTopics::WorkspaceTopics(WorkspaceProjection value, QWidget* parent)
    : OverviewCard(parent), m_value(std::move(value))
{
    setPadding(16);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(new TovanTextBlock(QStringLiteral("Topics"),
                                         overviewTextStyle(TovanFonts::font(18, FontWeight::bold), SemanticColor::label, false),
                                         this),
                      0, Qt::AlignVCenter);
    header->addStretch(1);
    m_header = new TovanTextBlock({}, overviewTextStyle(TovanFonts::font(TextStyle::body), SemanticColor::secondaryLabel, false, Qt::AlignRight),
                                  this);
    header->addWidget(m_header, 0, Qt::AlignVCenter);
    layout->addLayout(header);
    layout->addWidget(new OverviewDivider(this));

    m_empty = new TovanTextBlock(QStringLiteral("Concepts will appear after you ask a substantive question."),
                                 overviewTextStyle(TovanFonts::font(TextStyle::body), SemanticColor::secondaryLabel), this);
    layout->addWidget(m_empty);
    // A layout of their own keeps rows added later between the empty text and the footer.
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(10);
    layout->addLayout(m_rowsLayout);

    m_footer = new TovanTextBlock({}, overviewTextStyle(TovanFonts::font(TextStyle::caption), SemanticColor::tertiaryLabel), this);
    layout->addWidget(m_footer);
    rebuild();
}

void WorkspaceTopics::setValue(WorkspaceProjection value)
{
    if (value == m_value)
        return;
    m_value = std::move(value);
    rebuild();
}

QString WorkspaceTopics::headerText() const
{
    return m_header->text();
}

QString WorkspaceTopics::footerText() const
{
    return m_footer->text();
}

bool WorkspaceTopics::showsEmptyText() const
{
    // Reads the explicit hidden flag, since isVisible() would be false until the card itself is on
    // screen.
    return !m_empty->isHidden();
}

QString WorkspaceTopics::emptyText() const
{
    return m_empty->text();
}

void WorkspaceTopics::rebuild()
{
    const QList<WorkspaceTopic> sorted = workspaceTopics::sortedTopics(m_value.notebooks);
    m_shown = sorted.mid(0, workspaceTopics::kShownRowCount);
    // Deleting a widget also takes it out of its layout, so only the list is left to clear.
    // Pointers got earlier from rows() dangle after this.
    qDeleteAll(m_rows);
    m_rows.clear();
    for (const WorkspaceTopic& topic : std::as_const(m_shown)) {
        auto* row = new workspacetopics_detail::TopicRow(topic.title, workspaceTopics::statusLabel(topic.status), this);
        setOverviewToolTip(row, workspaceTopics::reasonText(topic));
        m_rowsLayout->addWidget(row);
        m_rows << row;
    }
    // The full sorted list counts here, not the shown part: with a limit of 6, 8 topics give 6
    // rows and a footer made for 8.
    m_empty->setHidden(!sorted.isEmpty());
    m_header->setText(workspaceTopics::headerText(m_value.notebooks.size()));
    m_footer->setText(workspaceTopics::footerText(sorted.size()));
}

} // namespace tovan
