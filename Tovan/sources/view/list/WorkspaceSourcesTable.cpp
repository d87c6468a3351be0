/*
 * Lays out one page of sources as a table with a header, reusable rows and a pager. User actions
 * go to the model, and the owner then calls refresh with a snapshot and the filtered indexes,
 * which rebinds the rows, the page check box, the texts and the pager. Header and rows are
 * separate layouts that line up because they share width constants; the notebooks column alone is
 * variable, and its width is computed once and given to both. Rows report hover by signal, and the
 * table remembers which source is hovered.
 */
#include "sources/view/list/WorkspaceSourcesTable.h"

#include "foundation/CountedNoun.h"
#include "foundation/LocaleDates.h"
#include "sources/model/WorkspaceSourcesModel.h"
#include "sources/view/SourceKindBadge.h"
#include "sources/view/list/SourceStatusBadge.h"
#include "sources/view/list/TriStateCheckbox.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/DestructiveActionMenuButton.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/SchemeInk.h"
#include "ui-kit/TabOrder.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStringList>
#include <QTimeZone>
#include <QVBoxLayout>

#include <cmath>

namespace tovan {

namespace {
namespace sourcestable_detail {

// A hairline in the separator colour.
class Divider : public QWidget {
public:
    // The inset is the length left blank at the left end; 0 draws across the full width.
    Divider(int inset, QWidget* parent) : QWidget(parent), m_inset(inset)
    {
        setObjectName(QStringLiteral("sourcesTableDivider"));
        setFixedHeight(1);
    }
    int inset() const { return m_inset; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // With an inset of 20 in a widget 100 wide, the line covers the 80 from 20 to the right
        // edge.
        painter.fillRect(QRect(m_inset, 0, width() - m_inset, 1),
                         TovanPalette::color(SemanticColor::separator, colorSchemeOf(this)));
    }

private:
    int m_inset;
};

// The row's open button: no look of its own, its whole rectangle clicks.
class OpenButton : public QAbstractButton {
public:
    explicit OpenButton(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("sourceRowOpenButton"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Tab reaches the row's button, while a click leaves the focus where it was.
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    // QAbstractButton leaves paintEvent pure virtual, so an override is required; it stays empty
    // because the child cells draw the content.
    void paintEvent(QPaintEvent*) override {}
};

QFont headerFont()
{
    return TovanFonts::font(14, FontWeight::regular);
}

QLabel* plainLabel(const QString& text, const QFont& font, SemanticColor color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // QLabel detects rich text by default, so plain text is set to show any markup in the text
    // literally.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    schemeInk::follow(label, QPalette::WindowText, color);
    return label;
}

// Lets clicks on a cell fall through to the open button beneath it. A widget treated this way gets
// no hover either, so it cannot show a tooltip of its own. Returning the widget allows the call
// inside addWidget.
QWidget* transparent(QWidget* widget)
{
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    return widget;
}

} // namespace sourcestable_detail
} // namespace

// ---- Panel surface -------------------------------------------------------------------------------

SourcesPanelSurface::SourcesPanelSurface(QWidget* content, QWidget* parent) : QWidget(parent), m_content(content)
{
    setObjectName(QStringLiteral("sourcesPanelSurface"));
    auto* layout = new QVBoxLayout(this);
    // One pixel is left free on each side, so that the content does not cover the border painted
    // below.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    // A null content is allowed and leaves an empty panel.
    if (content)
        layout->addWidget(content);
}

void SourcesPanelSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(this);
    // Moving the edge in by half a pixel centres the one-pixel border on whole pixels; on the bare
    // rectangle half of it would fall outside the widget and be clipped.
    const QPainterPath path = kit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 15);
    painter.fillPath(path, TovanPalette::color(SemanticColor::controlBackground, scheme));
    painter.setPen(QPen(TovanPalette::withAlphaScaled(TovanPalette::color(SemanticColor::secondaryLabel, scheme), 0.14), 1));
    painter.drawPath(path);
}

// ---- Elided label --------------------------------------------------------------------------------

ElidedTextLabel::ElidedTextLabel(const QString& text, const QFont& font, SemanticColor color, QWidget* parent)
    : QWidget(parent), m_text(text), m_color(color)
{
    // The font lives in the widget itself; sizeHint and paintEvent both read it back through
    // font().
    setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Assistive technology gets the whole text, even when the painted one is shortened.
    setAccessibleName(text);
}

void ElidedTextLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    // The size hint depends on the text, so the layout has to measure again as well as repaint.
    updateGeometry();
    update();
}

QSize ElidedTextLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Rounded up plus one, because painting elides with integer metrics: at an exact fit a
    // rounding difference could already cut the text.
    return {int(std::ceil(metrics.horizontalAdvance(m_text))) + 1, int(std::ceil(metrics.height()))};
}

QSize ElidedTextLabel::minimumSizeHint() const
{
    // A minimum width of zero lets a layout squeeze the label below its text; the painting then
    // elides it.
    return {0, sizeHint().height()};
}

void ElidedTextLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(TovanPalette::color(m_color, colorSchemeOf(this)));
    // Shortened anew at each paint for the current width, so m_text stays complete and a wider
    // label shows more of it again.
    const QString shown = fontMetrics().elidedText(m_text, Qt::ElideRight, width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// ---- Row -----------------------------------------------------------------------------------------

WorkspaceSourceRow::WorkspaceSourceRow(const SourceDirectoryItem& item, bool selected, WorkspaceSourcesModel* model,
                                       QWidget* parent)
    : QWidget(parent), m_id(item.id)
{
    using namespace sourcestable_detail;
    // The constructor builds the cells with empty placeholder values; bind at its end fills them
    // in, by the same path that later reuses the row for another source.
    setObjectName(QStringLiteral("workspaceSourceRow"));
    setAttribute(Qt::WA_Hover);
    setMinimumHeight(WorkspaceSourcesTable::rowMinimumHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(WorkspaceSourcesTable::horizontalPadding, 0, WorkspaceSourcesTable::horizontalPadding, 0);
    layout->setSpacing(WorkspaceSourcesTable::columnGap);

    // Has to be set before bind, which copies it into the actions of the menu.
    m_model = model;
    // The check box holds a plain function, which is not dropped with its target as a connection
    // would be. The guarded pointer lets the call check that the row still exists.
    QPointer<WorkspaceSourceRow> self(this);
    m_checkbox = new TriStateCheckbox(SourcePageSelectionState::unchecked, QString(),
                                      [self] {
                                          // m_id is read at the click, so after a rebind the box
                                          // toggles the source now shown.
                                          if (self && self->m_model)
                                              self->m_model->toggleSelection(self->m_id);
                                      },
                                      this);
    applyPointingHandCursor(m_checkbox);
    layout->addWidget(m_checkbox, 0, Qt::AlignVCenter);

    m_open = new OpenButton(this);
    applyPointingHandCursor(m_open);
    // Also reads m_id at the click, so one connection serves every source this row comes to show.
    QObject::connect(m_open, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->setPresentedSourceID(m_id);
    });
    // The cells are laid out inside the button, which makes the whole stretch between the check
    // box and the menu one click target.
    auto* cells = new QHBoxLayout(m_open);
    cells->setContentsMargins(0, 8, 0, 8);
    cells->setSpacing(WorkspaceSourcesTable::columnGap);
    m_kind = new SourceKindBadge(item.kind(), m_open);
    cells->addWidget(transparent(m_kind), 0, Qt::AlignVCenter);

    auto* nameColumn = new QVBoxLayout;
    nameColumn->setSpacing(4);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    // This label can shrink to nothing while the badge has a fixed size, so in a narrow row the
    // title is elided and the badge stays whole.
    m_title = new ElidedTextLabel(QString(), TovanFonts::font(TextStyle::subheadline, FontWeight::medium),
                                  SemanticColor::label, m_open);
    titleLine->addWidget(transparent(m_title));
    // The badge keeps its tooltip: it takes hover, and a click on it still reaches the row.
    m_badge = new SourceStatusBadge(QString(), std::nullopt, false, false, m_open);
    titleLine->addWidget(m_badge, 0, Qt::AlignVCenter);
    // Takes up the spare width, so that the badge stays next to a short title instead of moving to
    // the right edge.
    titleLine->addStretch(1);
    nameColumn->addLayout(titleLine);
    m_mime = new ElidedTextLabel(QString(), TovanFonts::font(TextStyle::caption), SemanticColor::secondaryLabel, m_open);
    nameColumn->addWidget(transparent(m_mime));
    cells->addLayout(nameColumn, 1);

    m_notebooks = new ElidedTextLabel(QString(), TovanFonts::font(TextStyle::body), SemanticColor::secondaryLabel, m_open);
    // A starting width; the table replaces it through setNotebooksWidth once it has measured the
    // rows.
    m_notebooks->setFixedWidth(WorkspaceSourcesTable::notebooksWidth);
    // Not made transparent to the mouse, because bind gives this cell a tooltip. It does not
    // handle clicks itself, so they pass up to the open button.
    cells->addWidget(m_notebooks, 0, Qt::AlignVCenter);
    m_questions = new ElidedTextLabel(QString(), TovanFonts::font(TextStyle::body), SemanticColor::label, m_open);
    m_questions->setFixedWidth(WorkspaceSourcesTable::questionsWidth);
    cells->addWidget(transparent(m_questions), 0, Qt::AlignVCenter);
    m_added = new ElidedTextLabel(QString(), TovanFonts::font(TextStyle::body), SemanticColor::secondaryLabel, m_open);
    m_added->setFixedWidth(WorkspaceSourcesTable::addedWidth);
    cells->addWidget(transparent(m_added), 0, Qt::AlignVCenter);
    // The button takes the stretch, which leaves the check box and the menu at their fixed widths.
    layout->addWidget(m_open, 1);

    m_menu = new DestructiveActionMenuButton({}, this);
    m_menu->setFixedSize(WorkspaceSourcesTable::actionsWidth, WorkspaceSourcesTable::actionsWidth);
    applyPointingHandCursor(m_menu);
    layout->addWidget(m_menu, 0, Qt::AlignVCenter);
    // Comes last because bind writes to all the cells and the menu created above.
    bind(item, selected);
}

void WorkspaceSourceRow::bind(const SourceDirectoryItem& item, bool selected)
{
    // Changed first: the check box, the open button and the hover signal look the source up
    // through it from now on.
    m_id = item.id;
    m_checkbox->setState(selected ? SourcePageSelectionState::checked : SourcePageSelectionState::unchecked);
    m_checkbox->setLabel(QStringLiteral("Select ") + item.title);
    m_open->setAccessibleName(item.title);
    m_kind->setKind(item.kind());
    m_title->setText(item.title);
    // Failed and ready may both be true, for example after a failed upload whose processing stage
    // is ready; the badge then shows failure.
    m_badge->setStatus(item.statusLabel(), item.failureMessage(), WorkspaceSourcesTable::badgeReady(item),
                       WorkspaceSourcesTable::badgeFailed(item));
    m_mime->setText(item.mimeType);
    m_notebooks->setText(item.notebookSummary());
    // Notebook titles are free text and tooltips interpret rich text, so the titles are escaped to
    // appear literally.
    m_notebooks->setToolTip(WorkspaceSourcesTable::notebookTooltip(item).toHtmlEscaped());
    m_questions->setText(QString::number(item.questionCount));
    m_added->setText(WorkspaceSourcesTable::addedDate(item.createdAt));

    // The menu's actions capture the model and the source by value. Unlike the check box, which
    // follows m_id, an action set here keeps acting on the source it was made for, even if the row
    // is bound to another.
    QPointer<WorkspaceSourcesModel> guard(m_model);
    const QUuid id = item.id;
    DestructiveActionMenuButton::Configuration menu;
    menu.itemName = item.title;
    menu.accessibilityContext = QStringLiteral("Source");
    menu.destructiveTitle = QStringLiteral("Delete source");
    menu.detailText = item.failureMessage();
    // Without a secondary action the secondary fields keep their defaults in this fresh
    // configuration, so nothing is carried over from the source shown before.
    if (const auto secondary = WorkspaceSourcesTable::secondaryAction(item)) {
        menu.secondaryTitle = secondary->title;
        menu.secondarySymbol = secondary->symbol;
        if (secondary->kind == SourceRowSecondaryAction::Kind::open) {
            menu.secondaryAction = [guard, id] {
                if (guard)
                    guard->setPresentedSourceID(id);
            };
        } else {
            // The force flag comes from the source as this row was drawn with it.
            const bool force = secondary->force;
            // Processing takes whole items, so the item is captured as it was bound, not just its
            // id.
            menu.secondaryAction = [guard, item, force] {
                if (guard)
                    guard->startProcessing({item}, force);
            };
        }
    }
    // This only requests the deletion, for a list holding this one source, whatever else is
    // selected.
    menu.destructiveAction = [guard, id] {
        if (guard)
            guard->requestDeletion({id});
    };
    // Replaces the whole configuration on each bind, so title, detail text and actions change
    // together.
    m_menu->setConfiguration(std::move(menu));
}

int WorkspaceSourceRow::nameWidthNeeded() const
{
    // The 8 repeats the spacing of the title line and has to match it. A title of 120 with a badge
    // of 60 needs 188; a MIME text of 90 fits below, so the result is 188.
    const int titleLine = m_title->sizeHint().width() + 8 + m_badge->sizeHint().width();
    return std::max(titleLine, m_mime->sizeHint().width());
}

int WorkspaceSourceRow::notebooksWidthNeeded() const { return m_notebooks->sizeHint().width(); }

void WorkspaceSourceRow::setNotebooksWidth(int width)
{
    // Both are checked because the fixed width shows in the minimum while width() is the current
    // size. If both already match, nothing is set and no new layout is caused.
    if (m_notebooks->width() != width || m_notebooks->minimumWidth() != width)
        m_notebooks->setFixedWidth(width);
}

QString WorkspaceSourceRow::titleText() const { return m_title->text(); }
QString WorkspaceSourceRow::mimeText() const { return m_mime->text(); }
QString WorkspaceSourceRow::notebookText() const { return m_notebooks->text(); }
QString WorkspaceSourceRow::questionText() const { return m_questions->text(); }
QString WorkspaceSourceRow::addedText() const { return m_added->text(); }

void WorkspaceSourceRow::setHovered(bool hovered)
{
    // The signal is sent for real changes only, so a repeated enter does not reach the table.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    update();
    Q_EMIT hoverChanged(hovered);
}

void WorkspaceSourceRow::paintEvent(QPaintEvent*)
{
    // The tint lies under the child cells, which paint later and on top of it.
    if (!m_hovered)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), TovanPalette::withAlphaScaled(
                                 TovanPalette::color(SemanticColor::secondaryLabel, colorSchemeOf(this)), 0.045));
}

void WorkspaceSourceRow::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QWidget::enterEvent(event);
}

void WorkspaceSourceRow::leaveEvent(QEvent* event)
{
    setHovered(false);
    QWidget::leaveEvent(event);
}

// ---- Table ---------------------------------------------------------------------------------------

WorkspaceSourcesTable::WorkspaceSourcesTable(WorkspaceSourcesModel* model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    using namespace sourcestable_detail;
    setObjectName(QStringLiteral("workspaceSourcesTable"));
    // From top to bottom: header, divider, rows, divider, footer. Margins and spacing are zero so
    // that the dividers touch the parts they separate.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("sourcesTableHeader"));
    header->setFixedHeight(headerHeight);
    auto* headerRow = new QHBoxLayout(header);
    // The same padding and gap as in a row; the header cells stand over the row cells only while
    // both use these constants.
    headerRow->setContentsMargins(horizontalPadding, 0, horizontalPadding, 0);
    headerRow->setSpacing(columnGap);
    // The callbacks below copy this guarded pointer, so a click after the model is gone does
    // nothing.
    QPointer<WorkspaceSourcesModel> guard(model);
    m_pageCheckbox = new TriStateCheckbox(SourcePageSelectionState::unchecked,
                                          QStringLiteral("Select all sources on this page"),
                                          [guard] {
                                              if (guard)
                                                  guard->togglePageSelection();
                                          },
                                          header);
    headerRow->addWidget(m_pageCheckbox, 0, Qt::AlignVCenter);
    // Takes the stretch and so covers both the kind badge and the name of a row.
    headerRow->addWidget(plainLabel(QStringLiteral("Name"), headerFont(), SemanticColor::secondaryLabel, header), 1);
    // Order and widths follow the row's last three cells before its menu.
    const std::pair<const char*, int> fixed[] = {{"Notebooks", notebooksWidth}, {"Questions", questionsWidth},
                                                 {"Added", addedWidth}};
    for (const auto& [text, width] : fixed) {
        QLabel* label = plainLabel(QString::fromUtf8(text), headerFont(), SemanticColor::secondaryLabel, header);
        label->setFixedWidth(width);
        headerRow->addWidget(label);
        // The Notebooks label is told apart by its width, which relies on the other two columns
        // having different constants. It is kept because its width changes later.
        if (width == notebooksWidth)
            m_notebooksHeader = label;
    }
    // Over the rows' action buttons; a spacer gets no gap of its own, so the gap is part of it.
    headerRow->addSpacing(columnGap + actionsWidth);
    column->addWidget(header);
    column->addWidget(new Divider(0, this));

    // Rows get a container of their own, so rows made later stay between the two dividers and can
    // be placed as one unit in the Tab order.
    m_rowsHost = new QWidget(this);
    m_rowsLayout = new QVBoxLayout(m_rowsHost);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    column->addWidget(m_rowsHost);
    column->addWidget(new Divider(0, this));

    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("sourcesTableFooter"));
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(15, 15, 15, 15);
    const QFont caption = TovanFonts::font(TextStyle::caption);
    m_summary = plainLabel(QString(), caption, SemanticColor::label, footer);
    m_summary->setObjectName(QStringLiteral("sourcesSummary"));
    footerRow->addWidget(m_summary);
    footerRow->addStretch(1);
    m_previous = new QPushButton(QStringLiteral("Previous"), footer);
    m_previous->setFont(caption);
    // Inside a dialog, push buttons are auto-default; without this, Enter could turn the page.
    m_previous->setAutoDefault(false);
    connect(m_previous, &QPushButton::clicked, this, [guard] {
        if (guard)
            guard->previousPage();
    });
    footerRow->addWidget(m_previous);
    m_pageText = plainLabel(QString(), caption, SemanticColor::label, footer);
    m_pageText->setObjectName(QStringLiteral("sourcesPageText"));
    footerRow->addWidget(m_pageText);
    m_next = new QPushButton(QStringLiteral("Next"), footer);
    m_next->setFont(caption);
    m_next->setAutoDefault(false);
    connect(m_next, &QPushButton::clicked, this, [guard] {
        if (guard)
            guard->nextPage();
    });
    footerRow->addWidget(m_next);
    column->addWidget(footer);
}

// A leave clears the record only if it is from the recorded source. If the pointer enters B before
// the leave of A arrives, B is recorded and the late leave of A does not erase it.
void WorkspaceSourcesTable::setHovered(const QUuid& id, bool hovered)
{
    if (hovered)
        m_hovered = id;
    else if (m_hovered == id)
        m_hovered.reset();
}

void WorkspaceSourcesTable::refresh(const SourceDirectorySnapshot& snapshot, const QList<qsizetype>& filtered)
{
    using namespace sourcestable_detail;
    // filtered holds positions in snapshot.sources in the order to be shown. Both must come from
    // the same snapshot, because the positions are used below as they are.
    const int n = int(filtered.size());
    const int page = m_model->page();
    // The page kept by the model can lie past the end when a filter shortens the list, so rows and
    // page text use the clamped one.
    const int current = WorkspaceSourcesModel::clampedPage(page, n);
    const int pages = WorkspaceSourcesModel::pageCount(n);
    // Pages count from 1. If a page held 10 and 23 sources matched, page 3 would start at 20 and
    // the loop would stop at 23. With no matches, start is 0 and the page is empty.
    const int start = std::min(n, (current - 1) * WorkspaceSourcesModel::pageSize);
    QList<SourceDirectoryItem> pageItems;
    for (int i = start; i < std::min(n, start + WorkspaceSourcesModel::pageSize); ++i)
        pageItems.append(snapshot.sources.at(filtered.at(i)));
    const QSet<QUuid>& selected = m_model->selectedIDs();

    // Rows are kept and shown again with other sources: a page costs no new widgets.
    int selectedOnPage = 0;
    // Summed over all filtered sources, not just this page, because it stands in the summary
    // beside the filtered count.
    qint64 linked = 0;
    for (qsizetype index : filtered)
        linked += snapshot.sources.at(index).questionCount;
    const int shown = int(pageItems.size());
    for (int i = 0; i < shown; ++i) {
        const SourceDirectoryItem& item = pageItems[i];
        const bool isSelected = selected.contains(item.id);
        selectedOnPage += isSelected ? 1 : 0;
        // The pool only grows: position i reuses row i if there is one, and a row is made only
        // when a page is longer than any before it.
        if (i < m_allRows.size()) {
            m_allRows[i]->bind(item, isSelected);
            continue;
        }
        // A divider goes in before each row except the first, so layout order is row 0, divider 0,
        // row 1, divider 1, and divider i always follows row i.
        if (i > 0) {
            auto* divider = new Divider(dividerInset, m_rowsHost);
            m_rowsLayout->addWidget(divider);
            m_allDividers.append(divider);
        }
        auto* row = new WorkspaceSourceRow(item, isSelected, m_model, m_rowsHost);
        // The id is asked for when the signal arrives, so a reused row reports the source it shows
        // now.
        connect(row, &WorkspaceSourceRow::hoverChanged, this,
                [this, row](bool hovered) { setHovered(row->sourceID(), hovered); });
        m_rowsLayout->addWidget(row);
        m_allRows.append(row);
    }
    // m_rows is the shown part of the pool; m_allRows also holds the spare rows hidden below.
    m_rows = m_allRows.mid(0, shown);
    // The maximum matters on an empty page: mid with a length of -1 would return the entire list
    // instead of none.
    m_dividers = m_allDividers.mid(0, std::max(0, shown - 1));
    // Spare rows are hidden, not deleted. With 5 in the pool and 3 shown, rows 3 and 4 disappear
    // and wait for a longer page.
    for (int i = 0; i < m_allRows.size(); ++i)
        m_allRows[i]->setVisible(i < shown);
    // A divider after every row but the last one shown.
    for (int i = 0; i < m_allDividers.size(); ++i)
        m_allDividers[i]->setVisible(i < shown - 1);
    // Rebinding can put another source under a resting pointer without any enter or leave event.
    // The recorded id is dropped when no shown, hovered row has it any more.
    if (m_hovered && std::none_of(m_rows.cbegin(), m_rows.cend(), [this](const WorkspaceSourceRow* r) {
            return r->isHovered() && r->sourceID() == *m_hovered;
        }))
        m_hovered.reset();
    // The row still under the pointer then passes on the id of its new source, so the record
    // follows the content and not the widget.
    for (const WorkspaceSourceRow* row : std::as_const(m_rows))
        if (row->isHovered())
            m_hovered = row->sourceID();

    SourcePageSelectionState pageState = SourcePageSelectionState::unchecked;
    // On a page of 5, none selected gives unchecked, 2 mixed and 5 checked. An empty page stays
    // unchecked; without the first test, its 0 of 0 would need a case of its own.
    if (!pageItems.isEmpty() && selectedOnPage > 0)
        pageState = selectedOnPage == pageItems.size() ? SourcePageSelectionState::checked
                                                       : SourcePageSelectionState::mixed;
    m_pageCheckbox->setState(pageState);
    // The selected count covers the model's whole selection, including sources on other pages,
    // while the page check box counts this page only.
    m_summary->setText(summaryText(WorkspaceSourcesModel::visibleRange(page, n), n, linked, int(selected.size())));
    m_pageText->setText(pageText(current, pages));
    // With 3 pages, page 1 allows only Next, page 2 both and page 3 only Previous.
    m_previous->setEnabled(page >= 2);
    m_next->setEnabled(page < pages);
    // Rows made after the pager still come before it for Tab, as they are laid out.
    tabOrder::arrange({m_pageCheckbox, m_rowsHost, m_previous, m_next});
    // Has to follow the binding, since it measures the texts just set on the shown rows.
    fitNotebooksColumn();
}

int WorkspaceSourcesTable::notebooksColumnWidth(int flexible, int nameNeeded, int notebooksNeeded)
{
    // The column gets what its text needs, but never less than notebooksWidth, and beyond that
    // only what the names leave over. If notebooksWidth were 120, 500 flexible with names needing
    // 200 would cap a need of 400 at 300. With 260 flexible only 60 would be left, so the inner
    // maximum lifts the cap to 120; clamp requires a cap no lower than its floor.
    return std::clamp(notebooksNeeded, int(notebooksWidth), std::max(int(notebooksWidth), flexible - nameNeeded));
}

void WorkspaceSourcesTable::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The share left for names and notebooks depends on the table's width, so it is worked out
    // again on each resize.
    fitNotebooksColumn();
}

void WorkspaceSourcesTable::fitNotebooksColumn()
{
    // A row: padding, check box, then in its open button the kind badge, name, notebooks,
    // questions and added cells, then the menu, with a gap between each.
    const int fixed = 2 * horizontalPadding + selectionWidth + SourceKindBadge::side
                      + questionsWidth + addedWidth + actionsWidth + 6 * columnGap;
    // Only the shown rows are measured, so spare rows still holding texts of an earlier page do
    // not widen the column.
    int nameNeeded = 0;
    int notebooksNeeded = 0;
    for (const WorkspaceSourceRow* row : std::as_const(m_rows)) {
        nameNeeded = std::max(nameNeeded, row->nameWidthNeeded());
        notebooksNeeded = std::max(notebooksNeeded, row->notebooksWidthNeeded());
    }
    // Seven cells make the six gaps counted in fixed; what remains of the table's width is shared
    // by name and notebooks. It may be negative in a very narrow table, and the column then falls
    // back to its minimum.
    const int width = notebooksColumnWidth(this->width() - fixed, nameNeeded, notebooksNeeded);
    m_notebooksWidth = width;
    if (m_notebooksHeader)
        m_notebooksHeader->setFixedWidth(width);
    // Hidden rows get the width too, so that they line up as soon as they are shown again.
    for (WorkspaceSourceRow* row : std::as_const(m_allRows))
        row->setNotebooksWidth(width);
}

std::optional<SourceRowSecondaryAction> WorkspaceSourcesTable::secondaryAction(const SourceDirectoryItem& item)
{
    // Until the upload is complete there is nothing to open or process, so the processing stage is
    // not looked at and the menu gets no secondary entry.
    if (item.ingestion.status != SourceIngestionStatus::uploaded)
        return std::nullopt;
    switch (item.processing.stage) {
    case SourceProcessingStage::ready:
        return SourceRowSecondaryAction{SourceRowSecondaryAction::Kind::open, QStringLiteral("Open source"),
                                        QStringLiteral("arrow.up.right.square"), false};
    case SourceProcessingStage::failed:
        // The only case with the force flag set: bind passes it on to startProcessing, while an
        // ordinary start passes false.
        return SourceRowSecondaryAction{SourceRowSecondaryAction::Kind::retry, QStringLiteral("Retry processing"),
                                        QStringLiteral("arrow.clockwise"), true};
    // The stages before ready are listed instead of using a default, so a compiler can warn when a
    // new stage is added. They all offer a plain start.
    case SourceProcessingStage::queued:
    case SourceProcessingStage::chunking:
    case SourceProcessingStage::extracting:
    case SourceProcessingStage::embedding:
        break;
    }
    return SourceRowSecondaryAction{SourceRowSecondaryAction::Kind::start, QStringLiteral("Start processing"),
                                    QStringLiteral("play.fill"), false};
}

bool WorkspaceSourcesTable::badgeFailed(const SourceDirectoryItem& item)
{
    // Either a failed upload or failed processing is enough.
    return item.ingestion.status == SourceIngestionStatus::failed || item.processing.stage == SourceProcessingStage::failed;
}

bool WorkspaceSourcesTable::badgeReady(const SourceDirectoryItem& item)
{
    return item.processing.stage == SourceProcessingStage::ready;
}

QString WorkspaceSourcesTable::notebookTooltip(const SourceDirectoryItem& item)
{
    // A source without notebooks gets an explanation here, since an empty tooltip would not be
    // shown at all.
    if (item.notebooks.isEmpty())
        return QStringLiteral("This source is available to the workspace and is not linked to a notebook yet.");
    QStringList titles;
    for (const SourceNotebookSummary& notebook : item.notebooks)
        titles.append(notebook.title);
    return titles.join(QStringLiteral(", "));
}

QString WorkspaceSourcesTable::addedDate(const QDateTime& createdAt)
{
    // The skeleton names the wanted fields (year, short month, day), not their order.
    return formatDateSkeleton(createdAt, QStringLiteral("yMMMd"));
}

QString WorkspaceSourcesTable::summaryText(std::optional<std::pair<int, int>> range, int filteredCount,
                                           qint64 linkedQuestions, int selectedCount)
{
    // No range, as for an empty result, is shown as 0–0.
    const std::pair<int, int> shown = range.value_or(std::make_pair(0, 0));
    // All four values go into a single arg call, so a percent sign within one of them is not taken
    // for a placeholder.
    QString text = QStringLiteral("Showing %1\u2013%2 of %3 \u00B7 %4")
                       .arg(QString::number(shown.first), QString::number(shown.second),
                            countedNoun(filteredCount, QStringLiteral("source"), QStringLiteral("sources")),
                            countedNoun(linkedQuestions, QStringLiteral("linked question"), QStringLiteral("linked questions")));
    // Left out when nothing is selected; with 2 selected the text ends in "· 2 selected".
    if (selectedCount > 0)
        text += QStringLiteral(" \u00B7 %1 selected").arg(QString::number(selectedCount));
    return text;
}

QString WorkspaceSourcesTable::pageText(int currentPage, int pageCount)
{
    return QStringLiteral("Page %1 of %2").arg(QString::number(currentPage), QString::number(pageCount));
}

SourcesPanelSurface* WorkspaceSourcesTable::makeEmptyState(std::function<void()> addSources, QWidget* parent)
{
    // Created without a parent; the surface takes it over by adding it to its layout. The caller's
    // parent then owns the surface, and with a null parent the caller does.
    auto* empty = new ContentUnavailableView(emptyStateTitle(), QStringLiteral("doc.text.magnifyingglass"),
                                             emptyStateDescription());
    empty->setObjectName(QStringLiteral("sourcesEmptyState"));
    empty->setAction(QStringLiteral("Add sources"), std::move(addSources));
    // Keeps the panel from collapsing to the height of its text when it stands in place of the
    // table.
    empty->setMinimumHeight(360);
    auto* surface = new SourcesPanelSurface(empty, parent);
    empty->setParent(surface);
    return surface;
}

} // namespace tovan
