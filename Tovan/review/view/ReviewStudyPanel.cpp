/*
 * Lays out the study panel: a list of scope rows, a start button with an estimate, a next-card
 * line and a fixed explanation. The constructor builds it once with the changing texts empty;
 * refresh then reads the model and fills them, and runs again on two of the model's signals and
 * when the notebook list changes. A row click goes to the model's selectScope and does not mark
 * the row itself; the check mark comes back through refresh and setContent. The painted helpers
 * look up the colour scheme at each paint, so a repaint is enough to follow a scheme change.
 */
#include "review/view/ReviewStudyPanel.h"

#include "foundation/LocaleDates.h"
#include "review/model/ReviewTabRules.h"
#include "review/model/WorkspaceReviewModel.h"
#include "review/view/ReviewPalette.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/NotebookArtwork.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/TovanTextBlock.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tovan {

namespace reviewstudypanel {
// One radius for three nested shapes: the well uses 14, the outline 13.5 because its path is inset
// by half a pixel, and the row washes 13 because theirs is inset by one.
constexpr double listRadius = 14;

TextBlockStyle textStyle(TextStyle style, SemanticColor role, FontWeight weight, bool wraps,
                         Qt::Alignment alignment = Qt::AlignLeft)
{
    TextBlockStyle result;
    result.font = TovanFonts::font(style, weight);
    result.role = role;
    result.wraps = wraps;
    result.alignment = alignment;
    return result;
}

// A fixed-size painted mark: the all-notebooks tile or a bullet dot.
class Mark : public QWidget {
public:
    using Painter = std::function<void(QPainter&, const QRectF&, ColorScheme)>;
    // The mark lets the mouse through, so a click on the tile inside a scope row lands on the row.
    // The paint function must not be empty, since paintEvent calls it unchecked.
    Mark(QSize size, Painter paint, QWidget* parent) : QWidget(parent), m_paint(std::move(paint))
    {
        setFixedSize(size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_paint(painter, QRectF(rect()), colorSchemeOf(this));
    }

private:
    Painter m_paint;
};

// The rounded, outlined well the scope rows sit in.
class ScopeList : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor secondary = TovanPalette::color(SemanticColor::secondaryLabel, colorSchemeOf(this));
        painter.fillPath(kit::continuousRoundedRect(QRectF(rect()), listRadius), TovanPalette::withAlpha(secondary, 0.018));
    }
};

// Drawn over the rows, so that their washes never cover it.
class ScopeListOutline : public QWidget {
public:
    // Becomes a child of the list without joining its layout. The layout neither sizes it nor
    // hands it to rebuildRows for deletion, so the event filter has to keep it in place.
    explicit ScopeListOutline(QWidget* list) : QWidget(list)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        list->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // A row or divider added later would stack above the outline, so a new child raises it
        // again, and a resize makes it follow the list. Returning false lets the list handle the
        // event as usual.
        if (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded) {
            setGeometry(parentWidget()->rect());
            raise();
        }
        return false;
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor secondary = TovanPalette::color(SemanticColor::secondaryLabel, colorSchemeOf(this));
        painter.setPen(QPen(TovanPalette::withAlpha(secondary, 0.14), 1));
        // A 1 px pen is centred on its path, so the inset of 0.5 keeps the whole stroke inside the
        // widget. In a list 300 wide the path runs from 0.5 to 299.5 and the stroke covers 0 to
        // 300.
        painter.drawPath(kit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), listRadius - 0.5));
    }
};

class Divider : public QWidget {
public:
    Divider(double leadingIndent, QWidget* parent) : QWidget(parent), m_indent(leadingIndent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRectF(m_indent, 0, width() - m_indent, 1),
                         TovanPalette::color(SemanticColor::separator, colorSchemeOf(this)));
    }

private:
    double m_indent;
};

// Black with a white mark in light; inverted in dark, where a black tile vanished into the panel.
void paintAllNotebooksTile(QPainter& painter, const QRectF& rect, ColorScheme scheme)
{
    const bool dark = scheme == ColorScheme::dark;
    painter.fillPath(kit::continuousRoundedRect(rect, 9),
                     dark ? TovanPalette::color(SemanticColor::label, scheme) : QColor(Qt::black));
    const double glyph = 14;
    TovanSymbols::paint(&painter, QRectF(rect.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph)),
                        QStringLiteral("square.grid.2x2"),
                        dark ? TovanPalette::color(SemanticColor::textBackground, scheme) : QColor(Qt::white));
}

QFont scopeLabelFont()
{
    QFont font = TovanFonts::font(TextStyle::caption2, FontWeight::bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    return font;
}
} // namespace reviewstudypanel

using namespace reviewstudypanel;

// MARK: - Scope row

class ReviewScopeRow::Badge : public QWidget {
public:
    explicit Badge(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void set(const QString& text, bool selected)
    {
        m_text = text;
        m_selected = selected;
        updateGeometry();
        update();
    }
    QString text() const { return m_text; }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // Leaves 12 px on each side of the number and keeps the capsule at least 28 px high: a
        // number 16.4 px wide gives ceil(40.4) = 41. The width changes with the digits, which is
        // why set calls updateGeometry.
        return QSize(int(std::ceil(metrics.horizontalAdvance(m_text) + 24)), std::max(28, int(std::ceil(metrics.height()))));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = colorSchemeOf(this);
        const QColor secondary = TovanPalette::color(SemanticColor::secondaryLabel, scheme);
        painter.fillPath(kit::capsule(QRectF(rect())), m_selected ? ReviewPalette::green() : TovanPalette::withAlpha(secondary, 0.08));
        painter.setPen(m_selected ? QColor(Qt::white) : secondary);
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    bool m_selected = false;
};

ReviewScopeRow::ReviewScopeRow(std::optional<QUuid> notebookID, QWidget* parent)
    : TovanTableRowButton(TovanTableRowButtonStyle{0.06, 0.1, false}, parent), m_notebookID(notebookID)
{
    // Checkable so that the button can hold the selection, yet a click does not toggle it, because
    // nextCheckState does nothing. setContent sets it from the model.
    setCheckable(true);
    setMinimumHeight(66);
    setAccessibleDescription(QStringLiteral("Selects this notebook as the Review study scope"));
    applyPointingHandCursor(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(15, 0, 15, 0);
    row->setSpacing(11);
    QWidget* icon = nullptr;
    if (m_notebookID)
        icon = new NotebookArtwork(*m_notebookID, 34, this);
    else
        icon = new Mark(QSize(34, 34), paintAllNotebooksTile, this);
    icon->setFixedSize(34, 34);
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    m_title = new TovanTextBlock({}, textStyle(TextStyle::subheadline, SemanticColor::label, FontWeight::bold, false), this);
    // The title's own width is ignored, so a long notebook name cannot push the badge out of the
    // row; the stretch on the text column gives it what is left.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_subtitle = new TovanTextBlock({}, textStyle(TextStyle::caption, SemanticColor::secondaryLabel, FontWeight::regular, false), this);
    texts->addStretch();
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    texts->addStretch();
    row->addLayout(texts, 1);
    m_badge = new Badge(this);
    m_badge->setFont(TovanFonts::font(TextStyle::subheadline, FontWeight::bold));
    row->addWidget(m_badge);
    for (QWidget* child : {static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_subtitle)})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ReviewScopeRow::setContent(const QString& title, qint64 due, qint64 total, bool selected)
{
    m_title->setText(title);
    m_subtitle->setText(ReviewTabRules::rowSubtitle(due, total));
    m_badge->set(QString::number(due), selected);
    setChecked(selected);
    setAccessibleName(ReviewTabRules::rowAccessibleLabel(title, due, total));
    update();
}

QString ReviewScopeRow::title() const
{
    return m_title->text();
}

QString ReviewScopeRow::subtitle() const
{
    return m_subtitle->text();
}

QString ReviewScopeRow::badgeText() const
{
    return m_badge->text();
}

// Draws the washes here, taking the highlight's strength and colour from the base class. A row
// that is neither selected nor highlighted paints nothing and lets the well show through.
void ReviewScopeRow::paintEvent(QPaintEvent*)
{
    const bool highlighted = displayedOpacity() > 0;
    if (!isChecked() && !highlighted)
        return;
    // The washes stay inside the list's rounded well; the shape is worked out once per placement.
    const QWidget* list = parentWidget();
    // Together with the row's own size this is all the wash depends on: where the row sits and how
    // large the list is. Repaints that change none of it, such as a highlight fading, reuse the
    // path and skip the intersection.
    const QRect placement = list ? QRect(pos(), list->size()) : QRect();
    if (placement != m_washPlacement || size() != m_washSize) {
        // The list's shape is moved into the row's coordinates: a row at y = 67 shifts it up by
        // 67. The rounded corners then cut only the rows they reach, and the inset of 1 leaves the
        // outline's pixel free. Without a parent the wash is the plain rectangle.
        m_wash = QPainterPath();
        m_wash.addRect(QRectF(rect()));
        if (list)
            m_wash = m_wash.intersected(
                kit::continuousRoundedRect(QRectF(list->rect()).translated(-pos()).adjusted(1, 1, -1, -1), listRadius - 1));
        m_washPlacement = placement;
        m_washSize = size();
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isChecked())
        painter.fillPath(m_wash, TovanPalette::withAlpha(ReviewPalette::green(), 0.07));
    if (highlighted)
        painter.fillPath(m_wash, highlightColor());
}

// MARK: - Start button

ReviewStartButton::ReviewStartButton(QWidget* parent) : QAbstractButton(parent)
{
    setFont(TovanFonts::font(TextStyle::headline));
    setAccessibleDescription(QStringLiteral("Starts a focused FSRS study session in the selected scope"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyPointingHandCursor(this);
}

QSize ReviewStartButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Beside the text there is a 9 px gap, the 16 px arrow and 48 px of side room, so a 120 px
    // label asks for 193. paintEvent uses the same three numbers, and they have to change
    // together.
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + 9 + 16 + 48)), std::max(42, int(std::ceil(metrics.height()))));
}

QSize ReviewStartButton::minimumSizeHint() const
{
    // A width of 0 lets a narrow panel squeeze the button; paintEvent then shortens the label with
    // an ellipsis.
    return QSize(0, sizeHint().height());
}

QRectF ReviewStartButton::capsuleRect() const
{
    // Caps the capsule at 280 px and centres it: a button 400 px wide gets one from x = 60 to 340,
    // and one 200 px wide is filled from edge to edge.
    const double w = std::min(double(width()), 280.0);
    return QRectF((width() - w) / 2, 0, w, height());
}

bool ReviewStartButton::hitButton(const QPoint& position) const
{
    // The widget can be wider than its capsule, so presses beside the capsule or outside its round
    // ends do not count.
    return kit::capsule(capsuleRect()).contains(position);
}

void ReviewStartButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    const QRectF capsule = capsuleRect();
    painter.fillPath(kit::capsule(capsule), ReviewPalette::green());
    const QFontMetricsF metrics(font());
    const double arrow = 16;
    // The text gets at most what the capsule leaves, 280 - 48 - 9 - 16 = 207 px at full width.
    // Text, gap and arrow are then centred as one block: a 100 px label makes 125 px, starting
    // 62.5 px left of the middle.
    const double textWidth = std::min(metrics.horizontalAdvance(text()), capsule.width() - 48 - 9 - arrow);
    const double contentWidth = textWidth + 9 + arrow;
    const double left = capsule.center().x() - contentWidth / 2;
    painter.setFont(font());
    painter.setPen(Qt::white);
    painter.drawText(QRectF(left, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(text(), Qt::ElideRight, textWidth));
    TovanSymbols::paint(&painter, QRectF(left + textWidth + 9, (height() - arrow) / 2, arrow, arrow),
                        QStringLiteral("arrow.right"), Qt::white);
}

// MARK: - Panel

ReviewStudyPanel::ReviewStudyPanel(WorkspaceReviewModel* model, QList<WorkspaceNotebook> notebooks, QWidget* parent)
    : ReviewPanel(parent), m_model(model), m_notebooks(std::move(notebooks))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(22);

    auto* header = new QVBoxLayout;
    header->setSpacing(5);
    m_title = new TovanTextBlock({}, textStyle(TextStyle::title2, SemanticColor::label, FontWeight::bold, true), this);
    header->addWidget(m_title);
    header->addWidget(new TovanTextBlock(QStringLiteral("FSRS brings each card back right before you would forget it"),
                                         textStyle(TextStyle::subheadline, SemanticColor::secondaryLabel,
                                                   FontWeight::regular, true),
                                         this));
    column->addLayout(header);

    auto* scope = new QVBoxLayout;
    scope->setSpacing(10);
    TextBlockStyle labelStyle = textStyle(TextStyle::caption2, SemanticColor::tertiaryLabel, FontWeight::bold, false);
    labelStyle.font = scopeLabelFont();
    scope->addWidget(new TovanTextBlock(QStringLiteral("STUDY SCOPE"), labelStyle, this));
    m_list = new ScopeList(this);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    new ScopeListOutline(m_list);
    scope->addWidget(m_list);
    column->addLayout(scope);

    auto* start = new QVBoxLayout;
    start->setSpacing(12);
    m_start = new ReviewStartButton(this);
    connect(m_start, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->startStudySession(std::nullopt);
    });
    start->addWidget(m_start);
    m_estimate = new TovanTextBlock({}, textStyle(TextStyle::subheadline, SemanticColor::tertiaryLabel, FontWeight::regular,
                                                  true, Qt::AlignHCenter),
                                    this);
    start->addWidget(m_estimate);
    column->addLayout(start);

    m_nextCard = new TovanTextBlock({}, textStyle(TextStyle::caption, SemanticColor::tertiaryLabel, FontWeight::regular,
                                                  true, Qt::AlignHCenter),
                                    this);
    column->addWidget(m_nextCard);
    column->addWidget(new Divider(0, this));

    auto* explanation = new QVBoxLayout;
    explanation->setSpacing(13);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(9);
    auto* clock = new Mark(QSize(16, 16), [](QPainter& p, const QRectF& r, ColorScheme) {
        TovanSymbols::paint(&p, r, QStringLiteral("clock.arrow.circlepath"), ReviewPalette::green());
    }, this);
    titleRow->addWidget(clock, 0, Qt::AlignVCenter);
    titleRow->addWidget(new TovanTextBlock(QStringLiteral("How scheduling works"),
                                           textStyle(TextStyle::subheadline, SemanticColor::label, FontWeight::bold, true),
                                           this),
                        1, Qt::AlignVCenter);
    explanation->addLayout(titleRow);
    for (const QString& sentence : {QStringLiteral("Cards come from questions you answered in notebooks."),
                                    QStringLiteral("Each answer updates the card\u2019s schedule instantly."),
                                    QStringLiteral("Due cards surface right before you would forget them.")}) {
        auto* bullet = new QHBoxLayout;
        bullet->setSpacing(10);
        auto* dotColumn = new QVBoxLayout;
        dotColumn->setContentsMargins(0, 7, 0, 0);
        dotColumn->addWidget(new Mark(QSize(5, 5), [](QPainter& p, const QRectF& r, ColorScheme) {
            p.setPen(Qt::NoPen);
            p.setBrush(ReviewPalette::green());
            p.drawEllipse(r);
        }, this));
        dotColumn->addStretch();
        bullet->addLayout(dotColumn);
        bullet->addWidget(new TovanTextBlock(sentence, textStyle(TextStyle::subheadline, SemanticColor::secondaryLabel,
                                                                 FontWeight::regular, true),
                                             this),
                          1, Qt::AlignTop);
        explanation->addLayout(bullet);
    }
    column->addLayout(explanation);

    // Both signals lead to the same full refresh. Without a model the fixed texts still show, and
    // refresh returns before it fills the others.
    if (m_model) {
        connect(m_model, &WorkspaceReviewModel::effectiveChanged, this, &ReviewStudyPanel::refresh);
        connect(m_model, &WorkspaceReviewModel::selectedCanvasIDChanged, this, &ReviewStudyPanel::refresh);
    }
    refresh();
}

void ReviewStudyPanel::setNotebooks(QList<WorkspaceNotebook> notebooks)
{
    if (m_notebooks == notebooks)
        return;
    m_notebooks = std::move(notebooks);
    refresh();
}

QDateTime ReviewStudyPanel::now() const
{
    if (m_now)
        return m_now();
    return m_model ? m_model->currentTime() : QDateTime::currentDateTimeUtc();
}

void ReviewStudyPanel::rebuildRows(const QList<WorkspaceNotebook>& scopeNotebooks)
{
    // The row without an ID comes first and exists even with no notebooks. The list is therefore
    // never empty and cannot equal the initial m_rowIDs, so the first call always builds the rows.
    QList<std::optional<QUuid>> ids{std::nullopt};
    for (const WorkspaceNotebook& notebook : scopeNotebooks)
        ids << notebook.id;
    // Compares only the IDs and their order. A renamed notebook or a new count keeps the existing
    // row widgets and reaches them through setContent.
    if (ids == m_rowIDs)
        return;
    // Rows may be rebuilt from inside a row's own click: let the old ones go from the event loop.
    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        // deleteLater keeps the old row alive until the event loop runs again, so it is hidden now
        // and does not show beside the new ones. The layout item from takeAt belongs to the caller
        // and is deleted at once.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_rows.clear();
    m_rowIDs = ids;
    for (const std::optional<QUuid>& id : ids) {
        // Only the first row lacks an ID, so each line falls between two rows. A row's text starts
        // at 15 + 34 + 11 = 60, and the line begins one pixel before it.
        if (id)
            m_listLayout->addWidget(new Divider(59, m_list));
        auto* row = new ReviewScopeRow(id, m_list);
        // The click only asks the model. A changed selection calls refresh through
        // selectedCanvasIDChanged, which can reach rebuildRows while this click is still being
        // handled.
        connect(row, &QAbstractButton::clicked, this, [this, id] {
            if (m_model)
                m_model->selectScope(id);
        });
        m_listLayout->addWidget(row);
        m_rows << row;
    }
}

void ReviewStudyPanel::refresh()
{
    if (!m_model)
        return;
    const EffectiveWorkspaceReview& effective = m_model->effective();
    const std::optional<QUuid> selected = m_model->selectedCanvasID();
    const QList<WorkspaceNotebook> scopeNotebooks = ReviewTabRules::scopeNotebooks(m_notebooks, effective.cards);
    // Has to run before the loop over m_rows, which expects the rows to match scopeNotebooks.
    rebuildRows(scopeNotebooks);

    const QList<WorkspaceReviewCard> due = m_model->dueCards();
    // Counts in one pass per list instead of searching for each row. Due cards in notebooks A, A
    // and B give A = 2 and B = 1; a notebook with none is absent from the hash, and value then
    // returns 0.
    QHash<QUuid, qint64> dueBy, totalBy;
    for (const WorkspaceReviewCard& card : due)
        ++dueBy[card.canvasID];
    for (const WorkspaceReviewCard& card : effective.cards)
        ++totalBy[card.canvasID];
    for (ReviewScopeRow* row : m_rows) {
        if (!row->notebookID()) {
            row->setContent(QStringLiteral("All notebooks"), due.size(), effective.cards.size(), !selected);
            continue;
        }
        const QUuid id = *row->notebookID();
        QString title;
        for (const WorkspaceNotebook& notebook : scopeNotebooks)
            if (notebook.id == id)
                title = notebook.title;
        // An empty optional equals no ID, so the notebook rows are all unchecked while the model
        // has no selection and the first row is checked instead.
        row->setContent(title, dueBy.value(id), totalBy.value(id), selected == id);
    }

    // Title, button and estimate share this one count, so they cannot disagree. At 0 the button is
    // disabled, and its paintEvent fades it.
    const qint64 n = m_model->scopedDueCards().size();
    m_title->setText(ReviewTabRules::panelTitle(n));
    m_start->setText(ReviewTabRules::startLabel(n));
    m_start->setAccessibleName(ReviewTabRules::startLabel(n));
    m_start->setEnabled(n > 0);
    m_start->update();
    m_estimate->setText(ReviewTabRules::estimateLine(n, ReviewTabRules::scopePhrase(selected, scopeNotebooks)));
    // Taken once, so that finding the next card and wording its distance use the same moment.
    const QDateTime moment = now();
    const auto next = ReviewTabRules::nextCardDate(n, ReviewTabRules::scopeCards(effective.cards, selected), moment);
    m_nextCard->setText(next ? QStringLiteral("Next card ") + formatRelativeDate(*next, moment) : QString());
    // Hiding the line when it is empty also removes its gap from the column.
    m_nextCard->setVisible(next.has_value());
}

} // namespace tovan
