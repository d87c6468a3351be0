/*
 * Builds the whole table in the constructor from a list of rows and paints its background and
 * border by hand. A row becomes a widget holding a shaded label cell, a thin divider and a value,
 * which is a Markdown view or a selectable list of terms. The compact flag picks the arrangement
 * once: label above value, or a fixed label column beside it. To change the arrangement, the owner
 * makes a new table.
 */
#include "notes/view/NotesOrientationTable.h"

#include "ui-kit/NotesMarkdownView.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tovan {

namespace {
namespace orientation_detail {

// A one-point line in the separator colour of the current scheme.
class Divider : public QWidget {
public:
    // Only the thickness is fixed; the length comes from the layout the line is put in, so it
    // follows the row as it is resized.
    Divider(Qt::Orientation orientation, QWidget* parent) : QWidget(parent)
    {
        if (orientation == Qt::Horizontal)
            setFixedHeight(1);
        else
            setFixedWidth(1);
    }
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), TovanPalette::color(SemanticColor::separator, colorSchemeOf(this)));
    }
};

// The label's cell, shaded from the top of its row to the bottom.
class LabelCell : public QWidget {
public:
    using QWidget::QWidget;
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), TovanPalette::withAlphaScaled(
                                            TovanPalette::color(SemanticColor::secondaryLabel, colorSchemeOf(this)), 0.09));
    }
};

// The plain text format is set before the text, so characters such as < in a label or term are
// shown as they are and not read as markup. Word wrap lets a long text grow downwards within its
// column.
QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace orientation_detail
} // namespace

NotesOrientationTable::NotesOrientationTable(QList<NotesOrientationRow> rows, bool compact, QWidget* parent)
    : QWidget(parent), m_rows(std::move(rows)), m_compact(compact)
{
    using namespace orientation_detail;
    auto* table = new QVBoxLayout(this);
    table->setContentsMargins(1, 1, 1, 1); // room for the border
    table->setSpacing(0);
    const QFont callout = TovanFonts::font(TextStyle::callout);
    const QFont labelFont = TovanFonts::font(TextStyle::callout, FontWeight::semibold);
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const NotesOrientationRow& row = m_rows[i];
        // Dividers go before every row but the first, so three rows have two and an empty list has
        // none.
        if (i > 0) {
            table->addWidget(new Divider(Qt::Horizontal, this));
            ++m_rowDividers;
        }
        auto* rowWidget = new QWidget(this);
        auto* cell = new LabelCell(rowWidget);
        auto* cellLayout = new QVBoxLayout(cell);
        QLabel* label = plainLabel(row.label, labelFont, cell);
        cellLayout->addWidget(label);
        cellLayout->addStretch(1);
        m_labels.append(label);

        QWidget* value = nullptr;
        // A value without Markdown text is taken to hold a term list: the other branch
        // dereferences termList() without a test.
        if (const QString* markdown = row.value.markdownText()) {
            value = new NotesMarkdownView(*markdown, true, callout, rowWidget);
        } else {
            QLabel* terms = plainLabel(joinedTerms(*row.value.termList()), callout, rowWidget);
            terms->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            value = terms;
        }
        value->setObjectName(QStringLiteral("orientationValue"));
        m_values.append(value);

        if (compact) {
            auto* layout = new QVBoxLayout(rowWidget);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            cellLayout->setContentsMargins(14, 10, 14, 10);
            layout->addWidget(cell);
            layout->addWidget(new Divider(Qt::Horizontal, rowWidget));
            auto* valueHost = new QVBoxLayout;
            valueHost->setContentsMargins(14, 14, 14, 14);
            valueHost->addWidget(value);
            layout->addLayout(valueHost);
        } else {
            auto* layout = new QHBoxLayout(rowWidget);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            cellLayout->setContentsMargins(14, 14, 14, 14);
            // The fixed width includes the cell's own margins: 138 for the text plus 14 on either
            // side makes 166.
            cell->setFixedWidth(wideLabelWidth + 28);
            layout->addWidget(cell);
            layout->addWidget(new Divider(Qt::Vertical, rowWidget));
            auto* valueHost = new QVBoxLayout;
            valueHost->setContentsMargins(16, 13, 16, 13);
            valueHost->addWidget(value);
            valueHost->addStretch(1);
            // The stretch factor gives the value column the width left over by the label and the
            // divider.
            layout->addLayout(valueHost, 1);
        }
        table->addWidget(rowWidget);
    }
}

void NotesOrientationTable::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const ColorScheme scheme = colorSchemeOf(this);
    p.fillRect(rect(), TovanPalette::color(SemanticColor::windowBackground, scheme));
    QColor border = TovanPalette::color(SemanticColor::secondaryLabel, scheme);
    border.setAlphaF(border.alphaF() * 0.28);
    p.setPen(QPen(border, 1));
    // The half-point inset centres the 1-point pen inside the edge: at a width of 100 the line
    // runs from 0.5 to 99.5, so none of it is cut off.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace tovan
