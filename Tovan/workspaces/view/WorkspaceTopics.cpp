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
    TopicRow(QString title, QString label, QWidget* parent) : QWidget(parent), m_title(std::move(title)), m_label(std::move(label))
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(int(std::ceil(std::max(QFontMetricsF(titleFont()).height(), QFontMetricsF(labelFont()).height() + 10))));
    }
    QSize sizeHint() const override { return {200, height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont label = labelFont();
        const QFontMetricsF labelMetrics(label);
        const double labelWidth = std::min(labelMetrics.horizontalAdvance(m_label) + 10, width() * 0.6);
        const QRectF pill(width() - labelWidth, (height() - labelMetrics.height() - 10) / 2, labelWidth,
                          labelMetrics.height() + 10);
        p.fillPath(kit::capsule(pill), TovanPalette::withAlphaScaled(TovanPalette::secondaryLabel(), 0.10));
        p.setFont(label);
        p.setPen(TovanPalette::label());
        p.drawText(pill.adjusted(5, 0, -5, 0), Qt::AlignCenter | Qt::TextSingleLine,
                   labelMetrics.elidedText(m_label, Qt::ElideRight, pill.width() - 10));
        const QFont title = titleFont();
        const double titleWidth = std::max(0.0, pill.left() - 8);
        p.setFont(title);
        p.drawText(QRectF(0, 0, titleWidth, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetricsF(title).elidedText(m_title, Qt::ElideRight, titleWidth));
    }

private:
    QString m_title;
    QString m_label;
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
                                         TextBlockStyle{TovanFonts::font(18, FontWeight::bold), SemanticColor::label, 1, {},
                                                        Qt::AlignLeft, 0, false},
                                         this),
                      0, Qt::AlignVCenter);
    header->addStretch(1);
    m_header = new TovanTextBlock({}, TextBlockStyle{TovanFonts::font(TextStyle::body), SemanticColor::secondaryLabel, 1, {},
                                                    Qt::AlignRight, 0, false},
                                  this);
    header->addWidget(m_header, 0, Qt::AlignVCenter);
    layout->addLayout(header);
    layout->addWidget(new OverviewDivider(this));

    m_empty = new TovanTextBlock(QStringLiteral("Concepts will appear after you ask a substantive question."),
                                 TextBlockStyle{TovanFonts::font(TextStyle::body), SemanticColor::secondaryLabel}, this);
    layout->addWidget(m_empty);
    m_rowsLayout = new QVBoxLayout;
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(10);
    layout->addLayout(m_rowsLayout);

    m_footer = new TovanTextBlock({}, TextBlockStyle{TovanFonts::font(TextStyle::caption), SemanticColor::tertiaryLabel}, this);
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
    qDeleteAll(m_rows);
    m_rows.clear();
    for (const WorkspaceTopic& topic : std::as_const(m_shown)) {
        auto* row = new workspacetopics_detail::TopicRow(topic.title, workspaceTopics::statusLabel(topic.status), this);
        row->setToolTip(overviewPlainToolTip(workspaceTopics::reasonText(topic)));
        m_rowsLayout->addWidget(row);
        m_rows << row;
    }
    m_empty->setHidden(!sorted.isEmpty());
    m_header->setText(workspaceTopics::headerText(m_value.notebooks.size()));
    m_footer->setText(workspaceTopics::footerText(sorted.size()));
}

} // namespace tovan
