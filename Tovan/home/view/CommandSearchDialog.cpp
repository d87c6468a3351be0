/*
 * Draws the command search card over its host widget and turns typing, keys, clicks and pointer
 * moves into calls on a CommandSearchModel. Control runs one way round: widgets call the model,
 * the model emits change signals, and the refresh and rebuild methods copy its state back into the
 * widgets. The rows share one pointer record held by the dialog, so that a move counts as a hover
 * only when the position changed. A single presence value from 0 to 1 drives the card's fade, its
 * scale and the shadow beneath it. Dismissal disables the dialog, runs presence down to 0 and then
 * deletes the dialog from the event loop.
 */
#include "home/view/CommandSearchDialog.h"

#include "ui-kit/AccessibleFocusNews.h"
#include "ui-kit/AccessibleSelection.h"
#include "ui-kit/ModalFocusScope.h"
#include "ui-kit/ScrollEdgeFades.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/ScaleFadeEffect.h"
#include "ui-kit/SchemeInk.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/TovanSymbols.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace tovan {

namespace {

// Shared by the card's outline and by the dialog's shadow, which multiplies it by cardScale() so
// that both corners keep matching while the card grows.
constexpr double kCardRadius = 18;

QColor secondary(double alpha = 1) { return TovanPalette::withAlpha(TovanPalette::secondaryLabel(), alpha); }

// The clear button under the card that closes the search.
class Backdrop : public QAbstractButton {
public:
    explicit Backdrop(QWidget* parent) : QAbstractButton(parent)
    {
        setAccessibleName(QStringLiteral("Close search"));
        // A click here leaves the keyboard focus where it was, and Tab does not stop on an
        // invisible button.
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    // QAbstractButton leaves painting pure virtual, so an override has to exist. Drawing nothing
    // keeps the window and the card's shadow visible through the button.
    void paintEvent(QPaintEvent*) override {}
};

// The card's surface: the window background in a rounded rectangle with a fine outline.
class Card : public QWidget {
public:
    explicit Card(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_StyledBackground, false); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A pen 1 wide straddles its path, so the path is moved in by half a pixel. On a card 620
        // wide it runs from 0.5 to 619.5 and the stroke fills 0 to 1 and 619 to 620, with nothing
        // cut off at the edge.
        const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(secondary(0.16), 1));
        p.setBrush(TovanPalette::windowBackground());
        p.drawRoundedRect(shape, kCardRadius, kCardRadius);
    }
    // A click on an empty spot of the card stays in the card.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
};

class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    // The colour is asked for at each paint and not stored, so a repaint picks up whatever the
    // palette returns then.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), TovanPalette::separator()); }
};

class SymbolView : public QWidget {
public:
    SymbolView(QString name, int size, QWidget* parent) : QWidget(parent), m_name(std::move(name))
    {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        TovanSymbols::paint(&p, QRectF(rect()), m_name, TovanPalette::secondaryLabel());
    }

private:
    QString m_name;
};

// A filter chip: semibold on a tinted capsule when selected.
class FilterChip : public QAbstractButton {
public:
    FilterChip(HomeSearchFilter filter, CommandSearchModel* model, QWidget* parent)
        : QAbstractButton(parent), m_filter(filter), m_model(model)
    {
        setText(homeSearchFilter::rawValue(filter));
        setAccessibleName(QStringLiteral("Show ") + text().toLower() + QStringLiteral(" search results"));
        // Reached by Tab from the field; a click leaves focus in the field.
        setFocusPolicy(Qt::TabFocus);
        setProperty("focusRingRadius", 14);
        setCheckable(true);
        // One filter at a time: read as radio buttons, the chosen one checked.
        accessibleSelection::mark(this, QAccessible::RadioButton);
        applyPointingHandCursor(this);
        // The click only tells the model. The checked look comes back through filterChanged and
        // refreshChips().
        connect(this, &QAbstractButton::clicked, this, [this] { m_model->selectFilter(m_filter); });
    }
    HomeSearchFilter filter() const { return m_filter; }
    QFont chipFont() const
    {
        return TovanFonts::font(TextStyle::subheadline, isChecked() ? FontWeight::semibold : FontWeight::regular);
    }
    QSize sizeHint() const override
    {
        // Sized for the semibold face so selecting a chip does not shift the row.
        const QFontMetrics m(TovanFonts::font(TextStyle::subheadline, FontWeight::semibold));
        // Leaves 11 at each side and 6 above and below: a text 40 wide and 18 high gives a chip of
        // 62 by 30.
        return {m.horizontalAdvance(text()) + 22, m.height() + 12};
    }

protected:
    // A checkable button would toggle itself on a click, so clicking the chosen chip would uncheck
    // it. With this empty, the checked state changes only through setChecked() in refreshChips().
    void nextCheckState() override {}
    void focusInEvent(QFocusEvent* event) override
    {
        // On a narrow card the strip scrolls: the chip Tab reached comes into view.
        for (QWidget* up = parentWidget(); up; up = up->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(up)) {
                // The horizontal margin is the width of the edge fade, so the focused chip stops
                // clear of the faded zone. Only the nearest enclosing scroll area is moved.
                area->ensureWidgetVisible(this, kit::ScrollEdgeFades::fadeWidth, 0);
                break;
            }
        QAbstractButton::focusInEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            p.setPen(Qt::NoPen);
            p.setBrush(secondary(0.1));
            p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        }
        p.setFont(chipFont());
        p.setPen(isChecked() ? TovanPalette::label() : TovanPalette::secondaryLabel());
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    }

private:
    HomeSearchFilter m_filter;
    CommandSearchModel* m_model;
};

// The results are a list, each row an item that is selected (and, with the keyboard in the search,
// focused) while it is the active row, as a completer's list reads; the field keeps the real focus.
const char* const kResultsListName = "commandSearchResults";

// Presents a row as a list item where Qt would otherwise present a button. It holds no state of
// its own: name, selection and focus are read from the row at each query.
class ResultFace : public QAccessibleWidget {
public:
    explicit ResultFace(CommandSearchRow* row) : QAccessibleWidget(row, QAccessible::ListItem) {}
    // The cast holds because resultsFactory() builds a face only for an object that qobject_cast
    // found to be a row.
    CommandSearchRow* row() const { return static_cast<CommandSearchRow*>(object()); }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? row()->accessibleName() : QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = true;
        s.selectable = true;
        s.selected = row()->isActive();
        QWidget* focus = QApplication::focusWidget();
        QWidget* dialog = row()->parentWidget();
        // Climbs to the enclosing dialog, since the row's direct parent is the scrolled content
        // widget. If no dialog is found the row is never reported as focused.
        while (dialog && !qobject_cast<CommandSearchDialog*>(dialog))
            dialog = dialog->parentWidget();
        // The rows refuse real focus, so this reports the active row as focused while the focus
        // widget is some descendant of the dialog. Once focus leaves the dialog, the row stays
        // selected but is no longer focused.
        s.focused = row()->isActive() && focus && dialog && dialog->isAncestorOf(focus);
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        // click() emits the same clicked signal as the mouse, so both ways of opening a result
        // share one path. Other action names are ignored.
        if (action == pressAction() && row()->isEnabled())
            row()->click();
    }
};

// Qt offers objects from the whole application to this function. Returning null for the ones it
// does not know lets Qt go on to its other factories.
QAccessibleInterface* resultsFactory(const QString&, QObject* object)
{
    if (auto* row = qobject_cast<CommandSearchRow*>(object))
        return new ResultFace(row);
    // The list is a plain QWidget and can be told apart only by its object name, so the name must
    // be set before its interface is asked for.
    if (object && object->isWidgetType() && object->objectName() == QLatin1String(kResultsListName))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::List);
    return nullptr;
}

void installResultsFactory()
{
    // A function-local static is initialised once per process, so opening the search again does
    // not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(resultsFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // A QLabel guesses the format by default and could render a text such as "<b>x</b>" as markup.
    // Setting the format before the text makes it appear literally.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

void setInk(QLabel* label, SemanticColor color)
{
    schemeInk::follow(label, QPalette::WindowText, color);
}

} // namespace

// ---- Row ---------------------------------------------------------------------------------------

CommandSearchRow::CommandSearchRow(HomeSearchResult result, int index, CommandSearchModel* model,
                                   CommandSearchPointer* pointer, QWidget* parent)
    : QAbstractButton(parent), m_result(std::move(result)), m_index(index), m_model(model), m_pointer(pointer)
{
    // Must agree with the height in sizeHint(). The icon of 36 is left with 8 above and below.
    setFixedHeight(52);
    // Hover is a move over the row, not its coming under the pointer.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Clicking a row leaves the caret in the search field.
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(accessibleNameFor(m_result));
    applyPointingHandCursor(this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Opening may dismiss the dialog that holds this row.
        const HomeSearchResult chosen = m_result;
        // The call works from the local copy, which stays valid to its end even if the row and its
        // m_result do not.
        m_model->openResult(chosen);
    });
}

QString CommandSearchRow::accessibleNameFor(const HomeSearchResult& r)
{
    return homeSearchKind::label(r.kind) + QStringLiteral(": ") + r.title + QStringLiteral(", ") + r.metadata;
}

QColor CommandSearchRow::tint(HomeSearchResult::Kind kind)
{
    using K = HomeSearchResult::Kind;
    // There is no default case, so a compiler that checks enum switches can point out a newly
    // added kind. The accent colour after the switch serves a value outside the listed ones.
    switch (kind) {
    case K::workspace: return TovanPalette::color(SemanticColor::purple);
    case K::notebook: return TovanPalette::color(SemanticColor::indigo);
    case K::question: return TovanPalette::color(SemanticColor::blue);
    case K::card: return TovanPalette::color(SemanticColor::cyan);
    case K::note: return TovanPalette::color(SemanticColor::yellow);
    case K::principle: return TovanPalette::color(SemanticColor::green);
    case K::source: return TovanPalette::color(SemanticColor::orange);
    case K::annotation: return TovanPalette::color(SemanticColor::pink);
    case K::quiz: return TovanPalette::color(SemanticColor::mint);
    }
    return TovanPalette::accent();
}

void CommandSearchRow::setActive(bool active)
{
    // refreshActive() calls this on every row. Thanks to this test, moving the highlight from row
    // 2 to row 3 repaints and announces just those two.
    if (active == m_active)
        return;
    m_active = active;
    update();
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        // The event names the flag that changed, not its new value. A screen reader then asks
        // ResultFace::state(), so m_active has to be updated before the event goes out.
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void CommandSearchRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_active)
        p.fillRect(rect(), secondary(0.08));
    const QColor kindColor = tint(m_result.kind);
    const QRectF icon(14, (height() - 36) / 2.0, 36, 36);
    p.setPen(Qt::NoPen);
    p.setBrush(TovanPalette::withAlpha(kindColor, 0.1));
    p.drawRoundedRect(icon, 10, 10);
    // Insetting the 36 square by 11 on each side leaves 14 for the symbol.
    TovanSymbols::paint(&p, icon.adjusted(11, 11, -11, -11), homeSearchKind::symbolName(m_result.kind), kindColor);

    const QString badge = homeSearchKind::label(m_result.kind);
    const QFont badgeFont = TovanFonts::font(TextStyle::caption, FontWeight::medium);
    const QFontMetricsF badgeMetrics(badgeFont);
    const QSizeF badgeSize(badgeMetrics.horizontalAdvance(badge) + 18, badgeMetrics.height() + 10);
    // The badge is placed first, from the right edge, because the space left for the texts depends
    // on its width.
    const QRectF badgeRect(width() - 14 - badgeSize.width(), (height() - badgeSize.height()) / 2.0, badgeSize.width(),
                           badgeSize.height());
    p.setBrush(TovanPalette::quaternaryLabel());
    p.drawRoundedRect(badgeRect, badgeRect.height() / 2, badgeRect.height() / 2);
    p.setFont(badgeFont);
    p.setPen(TovanPalette::secondaryLabel());
    p.drawText(badgeRect, Qt::AlignCenter | Qt::TextSingleLine, badge);

    const double textLeft = icon.right() + 12;
    // In a row 500 wide with a badge 70 wide, the badge starts at 416 and the text at 62, which
    // leaves 342. The lower bound of 0 keeps a narrow row from giving a negative width to the
    // elision and the text rectangles.
    const double textWidth = std::max(0.0, badgeRect.left() - 12 - textLeft);
    const QFont titleFont = TovanFonts::font(TextStyle::body, FontWeight::semibold);
    const QFont metaFont = TovanFonts::font(TextStyle::caption);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF metaMetrics(metaFont);
    // Title, a gap of 3 and metadata are centred as one block: heights of 18 and 14 make 35, so
    // the title starts at 8.5 in a row of 52.
    const double block = titleMetrics.height() + 3 + metaMetrics.height();
    const double top = (height() - block) / 2.0;
    p.setFont(titleFont);
    p.setPen(TovanPalette::label());
    p.drawText(QRectF(textLeft, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               titleMetrics.elidedText(m_result.title, Qt::ElideRight, textWidth));
    p.setFont(metaFont);
    p.setPen(TovanPalette::secondaryLabel());
    p.drawText(QRectF(textLeft, top + titleMetrics.height() + 3, textWidth, metaMetrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               metaMetrics.elidedText(m_result.metadata, Qt::ElideRight, textWidth));
}

void CommandSearchRow::mouseMoveEvent(QMouseEvent* event)
{
    QAbstractButton::mouseMoveEvent(event);
    // Rows made or scrolled under a still pointer get an enter, and from some desktops a move, at
    // the place it stood.
    const QPoint at = event->globalPosition().toPoint();
    // The comparison is in global coordinates because the row itself may have moved under the
    // pointer. Without it, results arriving while someone types would pull the highlight to
    // whatever row lands under a resting mouse.
    if (m_pointer->lastSeen == at)
        return;
    // The record belongs to the dialog and is shared, so a position seen by one row also counts
    // for the next one.
    m_pointer->lastSeen = at;
    m_model->hoverRow(m_index, true);
}

void CommandSearchRow::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    // Reported without a position check, unlike a move. The index lets the model know which row
    // was left.
    m_model->hoverRow(m_index, false);
}

// ---- Dialog ------------------------------------------------------------------------------------

CommandSearchDialog::CommandSearchDialog(const HomeDashboard& dashboard, std::shared_ptr<const GlobalSearchService> service,
                                         ContinuousClock& clock, CommandSearchModel::Actions actions, QWidget* host)
    : QWidget(host), m_model(new CommandSearchModel(dashboard, std::move(service), clock, std::move(actions), this)),
      m_backdrop(new Backdrop(this)), m_card(new Card(this))
{
    setObjectName(QStringLiteral("commandSearchDialog"));
    new ModalFocusScope(this); // Tab stays inside while it shows
    // Goes to the model's close() and not to dismiss(), as Escape does, so each way of closing
    // takes the same route.
    connect(m_backdrop, &QAbstractButton::clicked, m_model, &CommandSearchModel::close);
    // The backdrop's cancel key: Escape closes the search wherever the focus is in the window.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), m_backdrop);
    // The shortcut belongs to the backdrop, so it stops firing when dismiss() disables the dialog
    // and its children.
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, m_model, &CommandSearchModel::close);

    auto* column = new QVBoxLayout(m_card);
    // Without outer margins the dividers reach the card's edges. Each section brings its own
    // padding.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeSearchHeader());
    column->addWidget(new Divider(m_card));
    column->addWidget(makeFilterChips());
    column->addWidget(new Divider(m_card));

    m_results = new QScrollArea(m_card);
    // A stop of the keyboard (its arrows scroll it): named for a screen reader.
    m_results->setAccessibleName(QStringLiteral("Search results"));
    m_results->setFrameShape(QFrame::NoFrame);
    m_results->setWidgetResizable(true);
    m_results->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height stays the same whether there are no results or many, so the card does not jump
    // while the user types.
    m_results->setFixedHeight(kResultsHeight);
    m_results->viewport()->setAutoFillBackground(false);
    installResultsFactory();
    m_resultsContent = new QWidget(m_results);
    m_resultsContent->setObjectName(QLatin1String(kResultsListName));
    // A plain presentation made while the widget was built is made again as the list.
    if (QAccessibleInterface* face = QAccessible::queryAccessibleInterface(m_resultsContent);
        face && face->role() != QAccessible::List) {
        // Qt keeps one interface per object. The kept one has to be dropped before the next query
        // can reach resultsFactory(), which by now finds the object name in place.
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
        QAccessible::queryAccessibleInterface(m_resultsContent);
    }
    m_resultsContent->setAutoFillBackground(false);
    // The layout is attached before setWidget(), as QScrollArea needs in order to size and show
    // its content.
    m_resultsLayout = new QVBoxLayout(m_resultsContent);
    m_resultsLayout->setContentsMargins(0, 0, 0, 0);
    m_resultsLayout->setSpacing(0);
    m_results->setWidget(m_resultsContent);
    column->addWidget(m_results);
    column->addWidget(new Divider(m_card));
    column->addWidget(makeFooter());

    // The rows are made again only when they change; the phase and the query only reword an empty list.
    connect(m_model, &CommandSearchModel::resultsChanged, this, &CommandSearchDialog::rebuildResults);
    connect(m_model, &CommandSearchModel::phaseChanged, this, &CommandSearchDialog::refreshEmptyMessage);
    connect(m_model, &CommandSearchModel::queryChanged, this, [this] {
        refreshEmptyMessage();
        refreshFooter();
    });
    connect(m_model, &CommandSearchModel::filterChanged, this, &CommandSearchDialog::refreshChips);
    connect(m_model, &CommandSearchModel::activeIndexChanged, this, &CommandSearchDialog::refreshActive);
    connect(m_model, &CommandSearchModel::resultsChanged, this, &CommandSearchDialog::refreshFooter);

    // The signals report only later changes, so the first state is read from the model by hand.
    // place() comes last because the card's height depends on the finished content.
    rebuildResults();
    refreshChips();
    refreshFooter();
    place();
}

CommandSearchDialog::~CommandSearchDialog()
{
    // The model is a child object and is deleted after this body has run, so it can still be
    // called here.
    m_model->cancelSearch();
}

int CommandSearchDialog::cardWidth(int windowWidth)
{
    // A window of 1000 gives 620, one of 500 gives 452, and one of 380 gives the minimum of 360.
    return std::clamp(windowWidth - 48, 360, 620);
}

QWidget* CommandSearchDialog::makeSearchHeader()
{
    auto* header = new QWidget(m_card);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(18, 16, 18, 16);
    row->setSpacing(14);
    row->addWidget(new SymbolView(QStringLiteral("magnifyingglass"), 17, header));
    m_field = new QLineEdit(header);
    m_field->setFrame(false);
    m_field->setPlaceholderText(QStringLiteral("Search anything…"));
    m_field->setFont(TovanFonts::font(TextStyle::title3));
    m_field->setAccessibleName(QStringLiteral("Search anything"));
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(palette);
    // The filter sees keys before the line edit does, which is how the arrows and Return act on
    // the results while the caret stays in the field.
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textChanged, m_model, &CommandSearchModel::setQuery);
    row->addWidget(m_field, 1);
    auto* escape = plainLabel(QStringLiteral("esc"), header);
    escape->setFont(TovanFonts::font(TextStyle::caption, FontWeight::semibold));
    // These margins make room around the text for the plate that eventFilter() paints behind it.
    escape->setContentsMargins(8, 5, 8, 5);
    escape->setAutoFillBackground(false);
    escape->setObjectName(QStringLiteral("escapeKeyCap"));
    escape->setStyleSheet(QString());
    setInk(escape, SemanticColor::secondaryLabel);
    escape->installEventFilter(this);
    row->addWidget(escape);
    return header;
}

QWidget* CommandSearchDialog::makeFilterChips()
{
    auto* scroller = new QScrollArea(m_card);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setFocusPolicy(Qt::NoFocus); // the chips take focus, not their strip
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    scroller->viewport()->setAutoFillBackground(false);
    auto* strip = new QWidget(scroller);
    strip->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(6);
    for (HomeSearchFilter filter : homeSearchFilter::allCases()) {
        auto* chip = new FilterChip(filter, m_model, strip);
        // refreshChips() casts these entries back to FilterChip, so nothing else may be added to
        // the list.
        m_chips << chip;
        row->addWidget(chip);
    }
    row->addStretch(1);
    scroller->setWidget(strip);
    // Measured after the chips are in: chips 30 high plus the margins of 10 above and below give a
    // strip of 50.
    scroller->setFixedHeight(strip->sizeHint().height());
    // On a narrow card the chips past an edge fade out there, so the strip says that more follow.
    m_chipFades = new kit::ScrollEdgeFades(scroller, [] { return TovanPalette::windowBackground(); });
    return scroller;
}

QWidget* CommandSearchDialog::makeFooter()
{
    auto* footer = new QWidget(m_card);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(14);
    for (const QString& hint : {QStringLiteral("↑↓ navigate"), QStringLiteral("↵ open")}) {
        auto* label = plainLabel(hint, footer);
        label->setFont(TovanFonts::font(TextStyle::caption));
        setInk(label, SemanticColor::secondaryLabel);
        row->addWidget(label);
    }
    row->addStretch(1);
    // Starts out blank and is filled by refreshFooter(). The stretch before it pushes it to the
    // right edge.
    m_count = plainLabel(QString(), footer);
    m_count->setFont(TovanFonts::font(TextStyle::caption));
    setInk(m_count, SemanticColor::secondaryLabel);
    row->addWidget(m_count);
    return footer;
}

QStringList CommandSearchDialog::groupHeaders() const
{
    QStringList out;
    for (QLabel* label : m_groupHeaders)
        out << label->text();
    return out;
}

// Throws away the old labels and rows, then builds either the empty message or the grouped rows
// from the model's displayed results.
void CommandSearchDialog::rebuildResults()
{
    // Rows go at once: a row that was just clicked is deleted from the event loop.
    while (QLayoutItem* item = m_resultsLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // These lists hold plain pointers to widgets now waiting for deletion, so they are emptied
    // before anything can walk them.
    m_rows.clear();
    m_groupHeaders.clear();
    // Null means that rows are showing, and refreshEmptyMessage() then does nothing.
    m_empty = nullptr;
    // The rows come under the pointer where it stands now.
    m_pointer.lastSeen = QCursor::pos();

    const QList<HomeSearchResult>& shown = m_model->displayedResults();
    if (shown.isEmpty()) {
        m_empty = plainLabel(m_model->emptyMessage(), m_resultsContent);
        m_empty->setAlignment(Qt::AlignCenter);
        m_empty->setWordWrap(true);
        m_empty->setMinimumHeight(220);
        m_empty->setContentsMargins(28, 0, 28, 0);
        setInk(m_empty, SemanticColor::secondaryLabel);
        m_resultsLayout->addWidget(m_empty);
        m_resultsLayout->addStretch(1);
        return;
    }
    // Counts on across the groups and skips the headers: groups of 2 and 3 results get 0 and 1,
    // then 2, 3 and 4. The number is compared with the model's activeIndex(), so the order drawn
    // here must be the order the model counts in.
    int index = 0;
    QFont headerFont = TovanFonts::font(10, FontWeight::bold, FontDesign::monospaced);
    headerFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    for (const auto& [kind, members] : commandSearch::groupedByKind(shown)) {
        auto* header = plainLabel(homeSearchKind::groupTitle(kind).toUpper(), m_resultsContent);
        header->setFont(headerFont);
        header->setContentsMargins(14, 12, 14, 5);
        setInk(header, SemanticColor::secondaryLabel);
        m_groupHeaders << header;
        m_resultsLayout->addWidget(header);
        for (const HomeSearchResult& r : members) {
            auto* row = new CommandSearchRow(r, index++, m_model, &m_pointer, m_resultsContent);
            m_rows << row;
            m_resultsLayout->addWidget(row);
        }
    }
    // Takes up the spare height, so that a short list stays at the top with its rows close
    // together.
    m_resultsLayout->addStretch(1);
    // New rows start out inactive, so the highlight has to be put on again.
    refreshActive();
}

void CommandSearchDialog::refreshEmptyMessage()
{
    if (m_empty)
        m_empty->setText(m_model->emptyMessage());
}

// Sets every row, which also clears the previous highlight, and scrolls the active one into view.
// An active index that no row carries leaves the list without a highlight.
void CommandSearchDialog::refreshActive()
{
    for (CommandSearchRow* row : m_rows) {
        const bool active = row->index() == m_model->activeIndex();
        row->setActive(active);
        if (active)
            m_results->ensureWidgetVisible(row, 0, 0);
    }
}

void CommandSearchDialog::refreshChips()
{
    for (QAbstractButton* chip : m_chips) {
        const bool chosen = static_cast<FilterChip*>(chip)->filter() == m_model->filter();
        chip->setChecked(chosen);
        accessibleSelection::setChosen(chip, chosen);
    }
}

void CommandSearchDialog::refreshFooter()
{
    m_count->setText(m_model->countLine());
}

void CommandSearchDialog::place()
{
    if (!parentWidget())
        return;
    // Uses the host's rect() and not its geometry(), since a child is placed in its parent's own
    // coordinates.
    setGeometry(parentWidget()->rect());
    m_backdrop->setGeometry(rect());
    const int width = cardWidth(this->width());
    m_card->setFixedWidth(width);
    const int height = m_card->sizeHint().height();
    // With a host of 1000 by 700 and a card 450 high, the card lands at 190, 125. In a window
    // lower than the card, y stops at 0 so that the search field stays in sight and the overflow
    // falls at the bottom.
    m_card->setGeometry((this->width() - width) / 2, std::max(0, (this->height() - height) / 2), width, height);
    m_card->raise();
    update();
}

bool CommandSearchDialog::handleKey(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape: m_model->close(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: m_model->submitActiveResult(); return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // The index is compared before and after, so a press that moves nothing is not announced.
        // The key still counts as handled and does not reach the field.
        const int before = m_model->activeIndex();
        m_model->moveSelection(event->key() == Qt::Key_Up ? CommandSearchMove::up : CommandSearchMove::down);
        if (m_model->activeIndex() != before)
            announceActiveRow();
        return true;
    }
    default: return false;
    }
}

void CommandSearchDialog::announceActiveRow()
{
    for (CommandSearchRow* row : std::as_const(m_rows)) {
        if (row->index() == m_model->activeIndex()) {
            AccessibleFocusNews::shared().tell(QAccessible::queryAccessibleInterface(row));
            return;
        }
    }
}

bool CommandSearchDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Qt sends ShortcutOverride before it matches shortcuts. Accepting it makes Escape arrive as
    // an ordinary key press, which the next test passes to handleKey().
    if (watched == m_field && event->type() == QEvent::ShortcutOverride
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Escape in the field is the search's, whatever else in the window listens for it.
        event->accept();
        return true;
    }
    // Keys that handleKey() declines, such as letters, go on to the line edit.
    if (watched == m_field && event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    // Only the field and the key cap have this filter installed, so "not the field" means the cap.
    // Filtering a further widget would paint the plate there too.
    if (watched != m_field && event->type() == QEvent::Paint) {
        // The "esc" key cap's rounded plate, under its text.
        auto* cap = static_cast<QWidget*>(watched);
        // This painter ends with the block, before the label opens its own. The event is then
        // passed on, so the text is drawn over the plate.
        QPainter p(cap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(TovanPalette::quaternaryLabel());
        p.drawRoundedRect(QRectF(cap->rect()), 6, 6);
    }
    return QWidget::eventFilter(watched, event);
}

// Receives the keys that a focused child leaves unhandled, so the shared keys do not depend on the
// field alone.
void CommandSearchDialog::keyPressEvent(QKeyEvent* event)
{
    if (!handleKey(event))
        QWidget::keyPressEvent(event);
}

void CommandSearchDialog::paintEvent(QPaintEvent*)
{
    // Nothing behind the card dims; only its shadow falls on the window.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The shadow follows the card's entrance and exit.
    const QRectF card = QRectF(m_card->geometry());
    const double scale = cardScale();
    QRectF shadowed(0, 0, card.width() * scale, card.height() * scale);
    // The shrunken rectangle keeps the card's centre. At presence 0 a card 620 wide has a shadow
    // shape of 610.7, set in by 4.65 at each side.
    shadowed.moveCenter(card.center());
    TovanShadow::paintRoundedRect(p, shadowed, kCardRadius * scale,
                                  QColor(0, 0, 0, int(255 * 0.16 * m_presence)), 24, QPointF(0, 10));
}

double CommandSearchDialog::cardScale() const
{
    // Runs from 0.985 to 1: a presence of 0.5 gives 0.9925. When scaling is off, the size stays at
    // 1 and only the opacity changes.
    return m_scales ? kEntranceScale + (1 - kEntranceScale) * m_presence : 1.0;
}

void CommandSearchDialog::setPresence(double presence)
{
    m_presence = presence;
    update();
    // At rest the card needs no effect and is painted directly. The next value below 1 creates a
    // new one.
    if (presence >= 1) {
        m_card->setGraphicsEffect(nullptr); // deletes it
        return;
    }
    auto* effect = qobject_cast<ScaleFadeEffect*>(m_card->graphicsEffect());
    if (!effect) {
        effect = new ScaleFadeEffect(m_card);
        m_card->setGraphicsEffect(effect);
    }
    effect->set(cardScale(), presence);
}

void CommandSearchDialog::runPresence(double to)
{
    if (m_fade)
        m_fade->stop();
    // Under reduce motion the card only fades in, and it leaves at once.
    const bool reduce = TovanMotionPreference::shared().reduceMotion();
    m_scales = !reduce;
    if (reduce && to <= 0) {
        setPresence(0);
        hide();
        deleteLater();
        return;
    }
    auto* animation = new QVariantAnimation(this);
    m_fade = animation;
    // Starts from the present value and not from an end. A dismissal at 0.4 of the entrance fades
    // from 0.4 to 0 without a jump.
    animation->setStartValue(m_presence);
    animation->setEndValue(to);
    animation->setDuration(kTransitionMilliseconds);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setPresence(v.toDouble()); });
    connect(animation, &QVariantAnimation::finished, this, [this, to] {
        setPresence(to);
        if (to <= 0) {
            hide();
            deleteLater();
        }
    });
    // Applied before the first animation step, so the card is not seen at full opacity when the
    // entrance begins at 0.
    setPresence(m_presence);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void CommandSearchDialog::dismiss()
{
    // A second call would otherwise restart the exit and put off the deletion.
    if (m_dismissing)
        return;
    m_dismissing = true;
    // Hiding and destruction cancel again later, so cancelSearch() has to bear being called
    // several times.
    m_model->cancelSearch();
    // The window behind takes the pointer and the keys while the card fades.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    setEnabled(false);
    // A dialog that is not on screen has nothing to fade and goes straight to deletion.
    if (!isVisible()) {
        deleteLater();
        return;
    }
    runPresence(0);
}

void CommandSearchDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The host may have changed size since the constructor placed the card.
    place();
    m_field->setFocus(Qt::OtherFocusReason);
    // Spontaneous shows come from the window system, for example when a minimised window is
    // restored, and do not replay the entrance. A dialog already on its way out does not come back
    // either.
    if (!event->spontaneous() && !m_dismissing) {
        m_presence = 0;
        runPresence(1);
    }
}

void CommandSearchDialog::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Minimising the window leaves a running search alone. Only a hide made by the application
    // cancels it.
    if (!event->spontaneous())
        m_model->cancelSearch();
}

} // namespace tovan
