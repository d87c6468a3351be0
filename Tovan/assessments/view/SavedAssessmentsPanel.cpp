/*
 * Shows saved assessments behind filter chips, as a card of text when there is nothing to list and
 * otherwise as one painted list. Snapshot changes and chip clicks lead to refresh(), which
 * recounts the chips, filters the snapshot and lets syncRows() reuse, create or delete row objects
 * by id. The list turns positions into rows by a fixed pitch and keeps the current, hovered and
 * pressed row. Mouse, keyboard and assistive technology all end in the row's openAssessment() or
 * openLatestResult(). Rows must leave the list before they are deleted.
 */
#include "assessments/view/SavedAssessmentsPanel.h"

#include "assessments/model/WorkspaceQuizzesModel.h"
#include "assessments/view/QuizCard.h"
#include "assessments/view/QuizColors.h"
#include "assessments/view/QuizLabel.h"
#include "assessments/view/SavedAssessmentRow.h"
#include "ui-kit/AccessibleFocusNews.h"
#include "ui-kit/AccessiblePaintedItems.h"
#include "ui-kit/AccessibleSelection.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanAnnouncer.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

namespace tovan {

namespace {
namespace savedassessmentspanel_detail {

QFont chipFont() { return TovanFonts::font(TextStyle::caption, FontWeight::semibold); }
constexpr double kChipGap = 6;

// One shared string, so the name offered by actionNames() is the one doAction() compares with.
const QString& resultsAction()
{
    static const QString name = QStringLiteral("Results");
    return name;
}

// One painted row for assistive technology: the row's open button, with "Results" as a second
// action when the row offers it.
class AccessibleAssessmentRow : public AccessiblePaintedItem, public QAccessibleActionInterface {
public:
    AccessibleAssessmentRow(SavedAssessmentList* list, int index)
        : AccessiblePaintedItem(list), m_list(list), m_index(index)
    {
    }
    // Looked up by index on each call and not stored, so the item describes whichever row now
    // stands at its place and keeps no pointer to a deleted one.
    SavedAssessmentRow* row() const { return isValid() ? m_list->rows().at(m_index) : nullptr; }
    // The item turns invalid when the list is gone or has become too short for its index. The
    // other methods answer with empty values then.
    bool isValid() const override { return m_list && m_index < m_list->rows().size(); }
    QString text(QAccessible::Text t) const override
    {
        const SavedAssessmentRow* r = row();
        if (!r)
            return {};
        if (t == QAccessible::Name)
            return r->accessibleName();
        if (t == QAccessible::Description) {
            const QString details = QStringLiteral("%1, %2").arg(r->detailsText(), savedAssessments::statusText(r->assessment()));
            // A failure is read out first, before the details, though on screen it takes their
            // place.
            return r->failure() ? QStringLiteral("%1 %2").arg(*r->failure(), details) : details;
        }
        return {};
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // The list knows its rows in its own coordinates, while assistive technology expects
        // screen coordinates.
        const QRect r = m_list->rowGeometry(m_index);
        return QRect(m_list->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            return s;
        s.focusable = true;
        // The rows are not widgets, so keyboard focus stays on the list. A row counts as focused
        // when the list has focus and the row is its current one.
        s.focused = m_list->hasFocus() && m_list->currentIndex() == m_index;
        // visibleRegion() is already clipped by the widgets around the list, such as a scroll
        // area's viewport, so a row scrolled out of view has nothing left in common with it.
        s.offscreen = m_list->visibleRegion().intersected(m_list->rowGeometry(m_index)).isEmpty();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override
    {
        const SavedAssessmentRow* r = row();
        if (!r)
            return {};
        // Pressing is always offered on a valid row; Results follows only while the row has a
        // rectangle for it. doAction() tests that again, since the assessment may have changed
        // since the names were read.
        QStringList names{pressAction()};
        if (r->resultsRect())
            names << resultsAction();
        return names;
    }
    void doAction(const QString& name) override
    {
        if (SavedAssessmentRow* r = row()) {
            if (name == pressAction())
                r->openAssessment();
            else if (name == resultsAction() && r->resultsRect())
                r->openLatestResult();
        }
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        if (name == pressAction())
            return {QStringLiteral("Return"), QStringLiteral("Space")};
        return {};
    }

private:
    QPointer<SavedAssessmentList> m_list;
    int m_index;
};

// The list with its rows as children.
class AccessibleAssessmentList : public AccessiblePaintedItems {
public:
    explicit AccessibleAssessmentList(SavedAssessmentList* list) : AccessiblePaintedItems(list, QAccessible::List) {}
    SavedAssessmentList* list() const { return static_cast<SavedAssessmentList*>(widget()); }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // x and y come in screen coordinates. Inside the list only the height picks the row, as
        // rows span the full width.
        const QPoint local = list()->mapFromGlobal(QPoint(x, y));
        return list()->rect().contains(local) ? child(list()->rowAt(local.y())) : nullptr;
    }

protected:
    int itemCount() const override { return int(list()->rows().size()); }
    QAccessibleInterface* makeItem(int index) const override { return new AccessibleAssessmentRow(list(), index); }
};

// Qt may ask an installed factory about any object, so everything but a SavedAssessmentList gets
// null and is left to the other factories.
QAccessibleInterface* accessibleAssessmentList(const QString&, QObject* object)
{
    if (auto* list = qobject_cast<SavedAssessmentList*>(object))
        return new AccessibleAssessmentList(list);
    return nullptr;
}

} // namespace savedassessmentspanel_detail
} // namespace


// ---- Chip ------------------------------------------------------------------------------------------

SavedAssessmentFilterChip::SavedAssessmentFilterChip(SavedAssessmentFilter filter, QWidget* parent)
    : QAbstractButton(parent), m_filter(filter)
{
    setText(savedAssessments::filterTitle(filter));
    setFocusPolicy(Qt::TabFocus);
    applyPointingHandCursor(this);
    setAccessibleName(text());
    // One filter of three: each is read out alike, the chosen one as checked.
    accessibleSelection::mark(this, QAccessible::RadioButton);
    // Starts as not chosen; the panel's refresh() marks the right chip once all of them exist.
    accessibleSelection::setChosen(this, false);
}

void SavedAssessmentFilterChip::setCount(qint64 count)
{
    if (count == m_count)
        return;
    m_count = count;
    // The count is part of the width, so going from 9 to 10 widens the chip and the layout has to
    // ask again. setSelected() changes colours only and needs no more than a repaint.
    updateGeometry();
    update();
}

void SavedAssessmentFilterChip::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    accessibleSelection::setChosen(this, selected);
    update();
}

// fill(), titleColor() and countColor() turn on the same flag and belong together: a chosen chip
// is filled with the text colour and written in the window's background colour.
QColor SavedAssessmentFilterChip::fill() const
{
    return m_selected ? quizLook::role(SemanticColor::label, this) : quizLook::role(SemanticColor::secondaryLabel, this, 0.07);
}

QColor SavedAssessmentFilterChip::titleColor() const
{
    return m_selected ? quizWindowBackground(colorSchemeOf(this)) : quizLook::role(SemanticColor::secondaryLabel, this);
}

QColor SavedAssessmentFilterChip::countColor() const
{
    return m_selected ? TovanPalette::withAlpha(quizWindowBackground(colorSchemeOf(this)), 0.65)
                      : quizLook::role(SemanticColor::secondaryLabel, this);
}

// Adds the same parts as paintEvent() does, plus an inset at each end. A part added in one place
// has to be added in the other, or the text would no longer fit the chip.
QSize SavedAssessmentFilterChip::sizeHint() const
{
    const QFontMetricsF metrics(savedassessmentspanel_detail::chipFont());
    const double width = metrics.horizontalAdvance(text()) + savedassessmentspanel_detail::kChipGap
                       + metrics.horizontalAdvance(QString::number(m_count)) + 2 * kInset;
    return {int(std::ceil(width)), kHeight};
}

void SavedAssessmentFilterChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(kit::capsule(QRectF(rect())), fill());
    const QFontMetricsF metrics(savedassessmentspanel_detail::chipFont());
    const QString count = QString::number(m_count);
    const double titleWidth = metrics.horizontalAdvance(text());
    const double total = titleWidth + savedassessmentspanel_detail::kChipGap + metrics.horizontalAdvance(count);
    // Title, gap and count are centred as one block. A title of 40, the gap of 6 and a count of 8
    // make 54, so in a chip 78 wide the text starts at 12.
    const double left = (width() - total) / 2;
    p.setFont(savedassessmentspanel_detail::chipFont());
    p.setPen(titleColor());
    p.drawText(QRectF(left, 0, titleWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    p.setPen(countColor());
    // The rectangle is wider than the count needs; with left alignment only its left edge decides
    // where the number stands.
    p.drawText(QRectF(left + titleWidth + savedassessmentspanel_detail::kChipGap, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, count);
    if (hasFocus()) {
        p.setPen(QPen(quizLook::role(SemanticColor::accent, this), 2));
        // The pen is 2 wide and centred on its path, so drawing the path in by 1 keeps the whole
        // ring inside the chip.
        p.drawPath(kit::capsule(QRectF(rect()).adjusted(1, 1, -1, -1)));
    }
}

// ---- Panel -----------------------------------------------------------------------------------------

SavedAssessmentsPanel::SavedAssessmentsPanel(WorkspaceQuizzesModel* model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("savedAssessmentsPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (SavedAssessmentFilter filter : savedAssessments::allFilters()) {
        auto* chip = new SavedAssessmentFilterChip(filter, this);
        // The lambda holds its own copy of the filter, as the loop variable is gone by the time of
        // a click.
        connect(chip, &QAbstractButton::clicked, this, [this, filter] { setFilter(filter); });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    header->addLayout(chips);
    header->addStretch(1);
    m_note = new QuizLabel(QStringLiteral("Opening a saved assessment never calls AI again."),
                           TovanFonts::font(TextStyle::caption), SemanticColor::tertiaryLabel, this);
    header->addWidget(m_note);
    layout->addLayout(header);

    m_card = new QuizCard(this);
    auto* cardLayout = new QVBoxLayout(m_card);
    m_cardText = new QuizLabel(QString(), TovanFonts::font(TextStyle::body), SemanticColor::secondaryLabel, m_card);
    m_cardText->setAlignment(Qt::AlignCenter);
    m_cardText->setWordWrap(true);
    cardLayout->addWidget(m_cardText);
    layout->addWidget(m_card);

    // The parent of the row objects. The list gets plain pointers to them for drawing and input
    // but does not own them; syncRows() makes and deletes them.
    m_rowOwner = new QObject(this);
    m_list = new SavedAssessmentList(this);
    layout->addWidget(m_list);

    m_footnote = new QuizLabel(
        QStringLiteral("Assessments use bounded relevant evidence. Generate another after your learning record changes."),
        TovanFonts::font(TextStyle::caption), SemanticColor::tertiaryLabel, this);
    m_footnote->setWordWrap(true);
    m_footnote->setContentsMargins(4, 0, 0, 0);
    layout->addWidget(m_footnote);

    // Without a model nothing is connected, and refresh() below works on an empty snapshot.
    if (m_model) {
        connect(m_model, &WorkspaceQuizzesModel::snapshotChanged, this, &SavedAssessmentsPanel::refresh);
        // The mark is drawn on the rows.
        connect(m_model, &WorkspaceQuizzesModel::deepLinkedAssessmentIDChanged, m_list, qOverload<>(&QWidget::update));
        // A row that could not be opened says why on itself, where the learner pressed, and is
        // heard saying it; the next open (which clears the session error) takes it away.
        connect(m_model, &WorkspaceQuizzesModel::savedAssessmentOpenFailed, this, [this](const QUuid& id, const QString& text) {
            // An id that is not listed gives null, which matches no row. Every row's failure is
            // then cleared and the text is announced from the panel instead of the list.
            SavedAssessmentRow* failed = m_rows.value(id);
            for (SavedAssessmentRow* row : std::as_const(m_rowOrder))
                row->setFailure(row == failed ? std::optional(text) : std::nullopt);
            TovanAnnouncer::shared().announce(failed ? static_cast<QObject*>(m_list) : this, text);
        });
        connect(m_model, &WorkspaceQuizzesModel::sessionErrorChanged, this, [this] {
            // Only the end of a session error clears the rows. When a new error is set, this
            // leaves the messages as they are.
            if (m_model && !m_model->sessionError())
                for (SavedAssessmentRow* row : std::as_const(m_rowOrder))
                    row->setFailure(std::nullopt);
        });
    }
    // Called once directly, because the model may have had its snapshot before the signal was
    // connected.
    refresh();
}

SavedAssessmentFilterChip* SavedAssessmentsPanel::chip(SavedAssessmentFilter filter) const
{
    for (SavedAssessmentFilterChip* c : m_chips)
        if (c->filter() == filter)
            return c;
    return nullptr;
}

// isHidden() reads the card's own state. isVisible() would also be false while the panel itself is
// not on screen, and the card would then wrongly count as absent.
QuizCard* SavedAssessmentsPanel::emptyCard() const { return m_card->isHidden() ? nullptr : m_card; }

QString SavedAssessmentsPanel::emptyText() const { return m_card->isHidden() ? QString() : m_cardText->text(); }

void SavedAssessmentsPanel::setFilter(SavedAssessmentFilter filter)
{
    // Clicking the filter already chosen ends here, so the rows are not rebuilt and rowsChanged is
    // not emitted.
    if (filter == m_filter)
        return;
    m_filter = filter;
    refresh();
}

void SavedAssessmentsPanel::refresh()
{
    // Gives the reference below something lasting to refer to when there is no model.
    static const std::optional<WorkspaceQuizSnapshot> none;
    const std::optional<WorkspaceQuizSnapshot>& snapshot = m_model ? m_model->snapshot() : none;
    for (SavedAssessmentFilterChip* c : m_chips) {
        c->setCount(savedAssessments::count(snapshot, c->filter()));
        c->setSelected(c->filter() == m_filter);
    }
    // A text here means there is nothing to list. The rows are then emptied as well as hidden, so
    // the list keeps no current row from the last filter.
    const std::optional<QString> empty = savedAssessments::emptyText(snapshot, m_filter);
    if (empty) {
        m_cardText->setText(*empty);
        m_card->setMinimumHeight(savedAssessments::isFirstUse(snapshot) ? kFirstUseHeight : kFilterCardHeight);
        syncRows({});
    } else {
        syncRows(savedAssessments::filtered(snapshot, m_filter));
    }
    // Card and list follow the same test with opposite values, so exactly one of the two is shown.
    m_card->setVisible(empty.has_value());
    m_list->setVisible(!empty.has_value());
    m_footnote->setVisible(!savedAssessments::isFirstUse(snapshot));
    // Sent last, when chips, rows and visibility already agree, so a listener may read any of
    // them.
    Q_EMIT rowsChanged();
}

// Matches rows to assessments by id, so a row that stays keeps its hover ease and its failure
// text. With rows A, B, C and a new list C, A, D, the rows C and A are reused in that order, D is
// made and B is deleted at the end.
void SavedAssessmentsPanel::syncRows(const QList<SavedAssessment>& assessments)
{
    QHash<QUuid, SavedAssessmentRow*> kept;
    QList<SavedAssessmentRow*> order;
    order.reserve(assessments.size());
    kept.reserve(assessments.size());
    for (const SavedAssessment& assessment : assessments) {
        // A repeated id shows once, where it first comes.
        if (kept.contains(assessment.id))
            continue;
        // take() removes the reused row from the old table, so whatever is still there after the
        // loop is just what has to be deleted.
        SavedAssessmentRow* row = m_rows.take(assessment.id);
        if (row)
            row->setAssessment(assessment);
        else
            row = new SavedAssessmentRow(m_model, assessment, m_list, m_rowOwner);
        kept.insert(assessment.id, row);
        order.append(row);
    }
    m_rowOrder = order;
    // The list gets the new order before the leftovers are deleted. setRows() still looks into the
    // old order for the current row's place, and the list would otherwise hold pointers to deleted
    // rows.
    m_list->setRows(std::move(order));
    // Rows that left the list forget their hover with them.
    qDeleteAll(m_rows);
    m_rows = std::move(kept);
}

// The result is in the list's coordinates, not the panel's, and is a null rectangle for an id that
// is not listed.
QRect SavedAssessmentsPanel::rowGeometry(const QUuid& id) const
{
    const qsizetype index = m_rowOrder.indexOf(m_rows.value(id));
    return index < 0 || !m_rows.contains(id) ? QRect() : m_list->rowGeometry(int(index));
}

// ---- List ------------------------------------------------------------------------------------------

SavedAssessmentList::SavedAssessmentList(QWidget* parent) : QWidget(parent)
{
    // A static initialiser runs once per process, so the factory is installed with the first list
    // and not again for later ones.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(savedassessmentspanel_detail::accessibleAssessmentList);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("savedAssessmentList"));
    // Tab enters it; a click opens a row without moving focus.
    setFocusPolicy(Qt::TabFocus);
    setProperty(KeyboardFocusRing::ownFocusProperty, true);
    setAccessibleName(QStringLiteral("Saved assessments"));
    // Without tracking, Qt sends move events only while a button is held, and hoverAt() would miss
    // a pointer that just passes over.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyPointingHandCursor(this);
}

void SavedAssessmentList::setRows(QList<SavedAssessmentRow*> rows)
{
    // The current row stays current while it is listed; otherwise its place does.
    const int place = currentIndex();
    // The place was read above, while the old rows were still listed. If the current row is gone,
    // the row now at its place takes over, or the last one: place 4 with three rows left gives
    // index 2. An empty list leaves no current row.
    m_rows = std::move(rows);
    if (!m_rows.contains(m_current.data()))
        m_current = place >= 0 && !m_rows.isEmpty() ? m_rows.at(std::min(place, int(m_rows.size()) - 1)) : nullptr;
    // A row works out its rectangles from this size, so new rows need it before they are painted
    // or hit. resizeEvent() does the same when the width changes.
    for (SavedAssessmentRow* row : std::as_const(m_rows))
        row->setSize(QSizeF(width(), SavedAssessmentRow::kMinimumHeight));
    // The height follows from the number of rows alone, so it is fixed here and the layout decides
    // only the width.
    setFixedHeight(totalHeight());
    updateGeometry();
    update();
}

// The spacing stands between rows and not after the last: three rows take 3 × 78 plus two
// spacings.
int SavedAssessmentList::totalHeight() const
{
    const int n = int(m_rows.size());
    return n == 0 ? 0 : n * SavedAssessmentRow::kMinimumHeight + (n - 1) * kSpacing;
}

QRect SavedAssessmentList::rowGeometry(int index) const
{
    // An index out of range gives a null rectangle with its corner at (0, 0), which
    // mousePressEvent() relies on when no row was hit.
    if (index < 0 || index >= m_rows.size())
        return {};
    return QRect(0, index * (SavedAssessmentRow::kMinimumHeight + kSpacing), width(), SavedAssessmentRow::kMinimumHeight);
}

int SavedAssessmentList::rowAt(double y) const
{
    // Integer division rounds towards zero, so without this test a point just above the list would
    // count as row 0.
    if (y < 0)
        return -1;
    const int pitch = SavedAssessmentRow::kMinimumHeight + kSpacing;
    // The quotient is the slot, and the rest tells the row from the gap below it. If kSpacing were
    // 10 the pitch would be 88: y = 100 gives slot 1 with a rest of 12, so row 1, while y = 80
    // gives slot 0 with a rest of 80, which lies in the gap and gives -1.
    const int index = int(y) / pitch;
    if (index >= m_rows.size() || int(y) - index * pitch >= SavedAssessmentRow::kMinimumHeight)
        return -1;
    return index;
}

QSize SavedAssessmentList::sizeHint() const { return {600, totalHeight()}; }
QSize SavedAssessmentList::minimumSizeHint() const { return {320, totalHeight()}; }

void SavedAssessmentList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    for (SavedAssessmentRow* row : std::as_const(m_rows))
        row->setSize(QSizeF(width(), SavedAssessmentRow::kMinimumHeight));
}

// Gives -1 for an empty list only. When rows are listed but none has been made current, the first
// one answers for it.
int SavedAssessmentList::currentIndex() const
{
    if (m_rows.isEmpty())
        return -1;
    const qsizetype index = m_current ? m_rows.indexOf(m_current.data()) : -1;
    return index < 0 ? 0 : int(index);
}

void SavedAssessmentList::setCurrentIndex(int index, bool results)
{
    if (m_rows.isEmpty())
        return;
    // Callers may pass an index one step outside the list, as the arrow keys do; it stops at the
    // first or last row.
    index = std::clamp(index, 0, int(m_rows.size()) - 1);
    SavedAssessmentRow* row = m_rows.at(index);
    // Results can be current only on a row that offers it; elsewhere the request falls back to the
    // row as a whole.
    results = results && row->resultsRect().has_value();
    if (row == m_current && results == m_resultsCurrent)
        return;
    // Both fields are set before the calls below, which read the current row back from them.
    m_current = row;
    m_resultsCurrent = results;
    revealCurrent();
    update();
    announceCurrent();
}

// The pen is centred on this rectangle, so it moves by half the ring's width. Around a row it
// moves inwards, as the widget's edge would cut off the outer half; around Results it moves
// outwards, so the stroke does not cover the word.
QRectF SavedAssessmentList::focusRingRect() const
{
    const int index = currentIndex();
    if (index < 0)
        return {};
    const QRectF row = QRectF(rowGeometry(index));
    const double inset = KeyboardFocusRing::width / 2.0;
    if (isResultsCurrent())
        return m_rows.at(index)->resultsRect()->translated(row.topLeft()).adjusted(-inset, -inset, inset, inset);
    return row.adjusted(inset, inset, -inset, -inset);
}

void SavedAssessmentList::activateCurrent()
{
    const int index = currentIndex();
    if (index < 0)
        return;
    SavedAssessmentRow* row = m_rows.at(index);
    if (isResultsCurrent())
        row->openLatestResult();
    else
        row->openAssessment();
}

void SavedAssessmentList::revealCurrent()
{
    const int index = currentIndex();
    if (index < 0)
        return;
    // Climbs to the nearest scroll area whose content holds the list. Without one nothing needs to
    // scroll.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        auto* scroll = qobject_cast<QScrollArea*>(w);
        if (scroll && scroll->widget() && scroll->widget()->isAncestorOf(this)) {
            const QRect row = rowGeometry(index);
            const QPoint centre = mapTo(scroll->widget(), row.center());
            // The point is the row's centre, so a margin of half the row's height plus a spacing
            // brings the whole row into view with a little room around it.
            scroll->ensureVisible(centre.x(), centre.y(), 0, row.height() / 2 + kSpacing);
            return;
        }
    }
}

void SavedAssessmentList::announceCurrent()
{
    // Skipped while no assistive technology is listening or the list lacks focus, since a row is
    // never focused on its own.
    if (!hasFocus() || !QAccessible::isActive())
        return;
    if (QAccessibleInterface* list = QAccessible::queryAccessibleInterface(this))
        if (QAccessibleInterface* row = list->child(currentIndex())) {
            // Moving between rows does not move Qt's focus, so the new row is reported by hand as
            // the focused child.
            QAccessibleEvent focus(row, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
}

void SavedAssessmentList::keyPressEvent(QKeyEvent* event)
{
    const int index = currentIndex();
    // Keys on the number pad carry a modifier of their own. It is dropped so that they act like
    // the main keys, while any real modifier sends the key on to the base class.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (index < 0 || modifiers != Qt::NoModifier)
        return QWidget::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Up: setCurrentIndex(index - 1); break;
    case Qt::Key_Down: setCurrentIndex(index + 1); break;
    case Qt::Key_Home: setCurrentIndex(0); break;
    case Qt::Key_End: setCurrentIndex(int(m_rows.size()) - 1); break;
    // Right goes to Results within the same row, where it is offered, and Left goes back to the
    // row itself.
    case Qt::Key_Right: setCurrentIndex(index, true); break;
    case Qt::Key_Left: setCurrentIndex(index, false); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // Holding the key down opens once. The repeats are still accepted below, so they do not
        // reach a parent widget.
        if (!event->isAutoRepeat())
            activateCurrent();
        break;
    default: return QWidget::keyPressEvent(event);
    }
    event->accept();
}

void SavedAssessmentList::focusInEvent(QFocusEvent* event)
{
    // As the application's ring: shown for focus that came from the keyboard.
    m_ring = KeyboardFocusRing::showsRingFor(event->reason());
    // After the first fill the current row is still null and currentIndex() merely reports 0.
    // Fixing it here lets setRows() follow that very row when the order changes.
    if (!m_current && !m_rows.isEmpty())
        m_current = m_rows.first();
    revealCurrent();
    update();
    QWidget::focusInEvent(event);
    announceCurrent();
}

void SavedAssessmentList::focusOutEvent(QFocusEvent* event)
{
    m_ring = false;
    update();
    QWidget::focusOutEvent(event);
}

void SavedAssessmentList::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const QRect exposed = event->rect();
    const int pitch = SavedAssessmentRow::kMinimumHeight + kSpacing;
    // Paints only the rows touched by the exposed area. With a pitch of 88, an area from 100 to
    // 200 covers rows 1 and 2.
    const int first = std::max(0, exposed.top() / pitch);
    const int last = std::min(int(m_rows.size()) - 1, exposed.bottom() / pitch);
    for (int i = first; i <= last; ++i) {
        p.save();
        // A row paints itself from (0, 0), so the painter is moved to its place and put back
        // afterwards.
        p.translate(0, i * pitch);
        m_rows.at(i)->paint(p);
        p.restore();
    }
    // Comes after the rows, so that no row is painted over the ring.
    if (showsFocusRing()) {
        p.setRenderHint(QPainter::Antialiasing);
        // The ring lies on the current row's own surface and border: it stands out from those.
        const SavedAssessmentRow* row = m_rows.at(currentIndex());
        const QColor window = quizWindowBackground(colorSchemeOf(this));
        const QColor surface = TovanPalette::composited(row->surfaceFill(), window);
        const QColor ink = KeyboardFocusRing::ringColorOver({window, surface, TovanPalette::composited(row->surfaceBorder(), surface)});
        p.setPen(QPen(ink, KeyboardFocusRing::width));
        p.setBrush(Qt::NoBrush);
        const QRectF ring = focusRingRect();
        p.drawPath(kit::continuousRoundedRect(ring, isResultsCurrent() ? 9 : SavedAssessmentRow::kRadius - 1));
    }
}

void SavedAssessmentList::hoverAt(QPointF position)
{
    const int index = rowAt(position.y());
    SavedAssessmentRow* row = index >= 0 ? m_rows.at(index) : nullptr;
    // The row left behind loses both hovers before the new one gains any, so at most one row is
    // lit. A move within the same row skips this.
    if (m_hovered && m_hovered != row) {
        m_hovered->setHovered(false);
        m_hovered->setActionHovered(false);
    }
    m_hovered = row;
    if (row) {
        row->setHovered(true);
        // actionRect() is in the row's own coordinates, so the row's corner is taken off the
        // position first.
        row->setActionHovered(row->actionRect().contains(position - QPointF(rowGeometry(index).topLeft())));
    }
}

void SavedAssessmentList::mouseMoveEvent(QMouseEvent* event)
{
    hoverAt(event->position());
    QWidget::mouseMoveEvent(event);
}

void SavedAssessmentList::leaveEvent(QEvent* event)
{
    if (m_hovered) {
        m_hovered->setHovered(false);
        m_hovered->setActionHovered(false);
    }
    m_hovered.clear();
    QWidget::leaveEvent(event);
}

void SavedAssessmentList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const int index = rowAt(event->position().y());
    m_pressed = index >= 0 ? m_rows.at(index) : nullptr;
    // Between rows the corner is (0, 0) and the value goes unused, as no row means no Results
    // rectangle either.
    const QPointF local = event->position() - QPointF(rowGeometry(index).topLeft());
    const std::optional<QRectF> results = m_pressed ? m_pressed->resultsRect() : std::nullopt;
    // Remembers which part was pressed; the release is compared with it.
    m_pressedResults = results && results->contains(local);
    event->accept();
}

void SavedAssessmentList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    event->accept();
    const int index = rowAt(event->position().y());
    SavedAssessmentRow* row = index >= 0 ? m_rows.at(index) : nullptr;
    SavedAssessmentRow* pressed = m_pressed;
    // The press is copied and then cleared before the tests below, so a release that opens nothing
    // also leaves no old press behind.
    m_pressed.clear();
    const bool pressedResults = std::exchange(m_pressedResults, false);
    // A click is a press and a release on the same row (and the same part of it).
    if (!row || row != pressed)
        return;
    const QPointF local = event->position() - QPointF(rowGeometry(index).topLeft());
    const std::optional<QRectF> results = row->resultsRect();
    const bool onResults = results && results->contains(local);
    // Both ends of the click must agree. A press on Results released elsewhere in the row does
    // nothing, and neither does the reverse.
    if (onResults && pressedResults)
        row->openLatestResult();
    else if (!onResults && !pressedResults)
        row->openAssessment();
}

} // namespace tovan
