/*
 * Builds the search panel and keeps it in step with the canvas model. Typing goes to the model as
 * search text; the model's signals come back to syncField() and refresh(), which fetch the
 * results, choose between list, empty state and bare field, and set the panel's height. A click in
 * the list or Return in the field ends in openCanvasSearchResult(). The shadow is a separate
 * sibling widget, so syncShadow() has to repeat each move, resize, reparenting and change of
 * visibility or stacking of the panel.
 */
#include "canvas/view/toolbar/CanvasSearchPanel.h"

#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/toolbar/CanvasSearchResultKind.h"
#include "canvas/view/toolbar/CanvasSearchResultList.h"
#include "foundation/TextFolding.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

namespace tovan {

namespace {
namespace canvassearchpanel_detail {

constexpr int inset = 12;
constexpr int rowSpacing = 8;
constexpr int fieldSymbolSide = 14;
constexpr int emptySymbolSide = 11;

const QString magnifier = QStringLiteral("magnifyingglass");

// A system symbol in one of the palette's colours, repainted with the scheme.
class SymbolView : public QWidget {
public:
    SymbolView(QString symbol, SemanticColor role, int side, QWidget* parent)
        : QWidget(parent), m_symbol(std::move(symbol)), m_role(role)
    {
        setFixedSize(side, side);
        // Clicks pass through to the widget behind the symbol.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The colour is looked up at each paint, so a change of scheme needs no more than a
        // repaint.
        TovanSymbols::paint(&p, QRectF(rect()), m_symbol, TovanPalette::color(m_role, colorSchemeOf(this)));
    }

private:
    QString m_symbol;
    SemanticColor m_role;
};

// "xmark.circle.fill" as a plain button.
class ClearSearchButton : public QAbstractButton {
public:
    explicit ClearSearchButton(QWidget* parent) : QAbstractButton(parent)
    {
        // The button is 18 wide and the paint code takes 2 off each side, which leaves the symbol
        // at 14, the size of the magnifier.
        setFixedSize(fieldSymbolSide + 4, fieldSymbolSide + 4);
        // Without this a click could take the keyboard focus away from the field.
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(QStringLiteral("Clear search"));
        applyPointingHandCursor(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
        TovanSymbols::paint(&p, box, QStringLiteral("xmark.circle.fill"),
                            TovanPalette::color(SemanticColor::label, colorSchemeOf(this)));
    }
};

class SeparatorLine : public QWidget {
public:
    explicit SeparatorLine(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), TovanPalette::color(SemanticColor::separator, colorSchemeOf(this)));
    }
};

} // namespace canvassearchpanel_detail
} // namespace

// The panel's soft shadow, in the panel's parent just under the panel, so that the room it takes
// around the panel does not catch the pointer.
class CanvasSearchPanel::Shadow : public QWidget {
public:
    Shadow(CanvasSearchPanel* panel, QWidget* parent) : QWidget(parent), m_panel(panel)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_panel)
            return;
        QPainter p(this);
        // Fades with the panel when the owner fades it in or out.
        if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(m_panel->graphicsEffect()))
            p.setOpacity(fade->isEnabled() ? fade->opacity() : 1.0);
        // The widget reaches shadowMargin beyond the panel on each side, so the panel's own
        // rectangle starts at (36, 36) here. A panel of 304 × 40 has a shadow widget of 376 × 112.
        const QRectF body(shadowMargin, shadowMargin, m_panel->width(), m_panel->height());
        TovanShadow::paintRoundedRect(p, body, cornerRadius, QColor::fromRgbF(0, 0, 0, 0.08f), 12, QPointF(0, 5));
    }

private:
    // Guarded, as the two widgets are siblings and neither owns the other through Qt's parent
    // tree.
    QPointer<CanvasSearchPanel> m_panel;
};

// "No nodes yet" or "No questions found", after the magnifier, leading.
class CanvasSearchPanel::EmptyState : public QWidget {
public:
    explicit EmptyState(QWidget* parent) : QWidget(parent)
    {
        using namespace canvassearchpanel_detail;
        setFixedHeight(emptyStateHeight);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(inset, 0, inset, 0);
        row->setSpacing(rowSpacing);
        row->addWidget(new SymbolView(magnifier, SemanticColor::secondaryLabel, emptySymbolSide, this), 0,
                       Qt::AlignVCenter);
        m_label = new TextLine(this);
        row->addWidget(m_label, 0, Qt::AlignVCenter);
        row->addStretch(1);
    }
    void setText(const QString& text)
    {
        m_label->text = text;
        // The size hint depends on the text, so the layout must ask for it again; a repaint alone
        // would draw the new text in the old width.
        m_label->updateGeometry();
        m_label->update();
    }
    const QString& text() const { return m_label->text; }

private:
    class TextLine : public QWidget {
    public:
        explicit TextLine(QWidget* parent) : QWidget(parent) {}
        QString text;
        QSize sizeHint() const override
        {
            const QFontMetrics metrics(TovanFonts::font(TextStyle::caption));
            return {metrics.horizontalAdvance(text) + 1, metrics.height()};
        }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.setFont(TovanFonts::font(TextStyle::caption));
            p.setPen(TovanPalette::color(SemanticColor::secondaryLabel, colorSchemeOf(this)));
            p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        }
    };
    TextLine* m_label = nullptr;
};

CanvasSearchPanel::CanvasSearchPanel(NotebookCanvasModel& model, QWidget* parent) : QWidget(parent), m_model(&model)
{
    using namespace canvassearchpanel_detail;
    setAttribute(Qt::WA_Hover);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* fieldRow = new QWidget(this);
    fieldRow->setObjectName(QStringLiteral("canvasSearchField"));
    fieldRow->setFixedHeight(fieldHeight);
    auto* fieldLayout = new QHBoxLayout(fieldRow);
    fieldLayout->setContentsMargins(inset, 0, inset, 0);
    fieldLayout->setSpacing(rowSpacing);
    fieldLayout->addWidget(new SymbolView(magnifier, SemanticColor::secondaryLabel, fieldSymbolSide, fieldRow), 0,
                           Qt::AlignVCenter);
    m_field = new QLineEdit(fieldRow);
    m_field->setFrame(false);
    m_field->setPlaceholderText(QStringLiteral("Search questions"));
    m_field->setFont(TovanFonts::font(TextStyle::body));
    // Keeps macOS from drawing its focus ring around the field.
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0px; }"));
    // The field's focus changes are reported from eventFilter().
    m_field->installEventFilter(this);
    fieldLayout->addWidget(m_field, 1, Qt::AlignVCenter);
    m_clear = new ClearSearchButton(fieldRow);
    fieldLayout->addWidget(m_clear, 0, Qt::AlignVCenter);
    column->addWidget(fieldRow);

    m_separator = new SeparatorLine(this);
    column->addWidget(m_separator);
    m_list = new CanvasSearchResultList(this);
    // The list gets the panel's rounded shape through this function, so that a row can clip its
    // hover fill to the panel's corners.
    m_list->outline = [this](const QWidget* widget) { return outline(widget); };
    column->addWidget(m_list);
    m_empty = new EmptyState(this);
    column->addWidget(m_empty);

    // textEdited comes only from the user's edits, not from setText(), so syncField() does not
    // send the text back to the model.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_model)
            m_model->setSearchText(text);
    });
    connect(m_field, &QLineEdit::returnPressed, this, &CanvasSearchPanel::submit);
    // Only the model is changed here; the field follows through searchTextChanged.
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        if (m_model)
            m_model->setSearchText(QString());
    });
    // Passed on as a copy: opening a result empties the search text, which refreshes the list and
    // drops its rows while the call is still running.
    connect(m_list, &CanvasSearchResultList::resultClicked, this,
            [this](const CanvasQuestion& question) { openCanvasSearchResult(CanvasQuestion(question)); });

    connect(&model, &NotebookCanvasModel::searchTextChanged, this, [this] {
        syncField();
        refresh();
    });
    // Question changes arrive in bursts while answers stream: one search for a burst.
    connect(&model, &NotebookCanvasModel::questionsChanged, this, &CanvasSearchPanel::scheduleRefresh);
    connect(&model, &NotebookCanvasModel::questionChanged, this, &CanvasSearchPanel::scheduleRefresh);
    // Queued: by then the pointer to the model reads null.
    connect(
        &model, &QObject::destroyed, this,
        [this] {
            syncField();
            refresh();
        },
        Qt::QueuedConnection);

    syncField();
    refresh();
    syncShadow();
}

// The shadow is a child of the panel's parent, so it does not go with the panel by itself. If the
// parent has already deleted it, the guarded pointer is null and the delete does nothing.
CanvasSearchPanel::~CanvasSearchPanel() { delete m_shadow.data(); }

QWidget* CanvasSearchPanel::shadowWidget() const { return m_shadow.data(); }

void CanvasSearchPanel::focusField()
{
    m_field->setFocus(Qt::OtherFocusReason);
}

bool CanvasSearchPanel::isFieldFocused() const { return m_field->hasFocus(); }

std::optional<QUuid> CanvasSearchPanel::hoveredCanvasSearchResultID() const { return m_list->hoveredID(); }

// These ask for the widget's own hidden flag and not isVisible(), so the answer also holds while
// the panel itself is off screen.
bool CanvasSearchPanel::showsSeparator() const { return !m_separator->isHidden(); }
bool CanvasSearchPanel::showsResults() const { return !m_list->isHidden(); }

std::optional<QString> CanvasSearchPanel::emptyStateText() const
{
    // The label keeps its last text while hidden, so that text must not be returned as if it were
    // showing.
    if (m_empty->isHidden())
        return std::nullopt;
    return m_empty->text();
}

void CanvasSearchPanel::syncField()
{
    const QString text = m_model ? m_model->searchText() : QString();
    // Setting the text moves the cursor to the end. When the user types in the middle of a word,
    // the text coming back from the model is equal and the cursor stays put.
    if (m_field->text() != text)
        m_field->setText(text);
}

void CanvasSearchPanel::scheduleRefresh()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    // Runs once control is back in the event loop, so changes made in one go share a single
    // refresh. With the panel as context, the call is dropped if the panel is destroyed first.
    QTimer::singleShot(0, this, &CanvasSearchPanel::refresh);
}

void CanvasSearchPanel::refresh()
{
    // Cleared before the work, so that a change arriving from here on can queue a new refresh.
    m_refreshQueued = false;
    const QString text = m_model ? m_model->searchText() : QString();
    // Without a model the text is empty and therefore blank, and this is what keeps the model
    // calls below from a null pointer. A text of spaces is blank too: it brings up the clear
    // button, but no separator, list or empty state.
    const bool blank = text::trimmed(text).isEmpty();
    QList<CanvasQuestion> results;
    if (!blank)
        results = m_model->searchResults();
    const bool listed = !results.isEmpty();

    m_clear->setVisible(!text.isEmpty());
    m_separator->setVisible(!blank);
    if (!blank && !listed)
        m_empty->setText(m_model->questions().isEmpty() ? QStringLiteral("No nodes yet")
                                                        : QStringLiteral("No questions found"));
    m_empty->setVisible(!blank && !listed);
    // Counted before the list is moved from; the height below still needs the number.
    const int count = int(results.size());
    // Called for an empty result as well, so that the list lets go of its old rows.
    m_list->setResults(std::move(results));
    m_list->setVisible(listed);

    int height = fieldHeight;
    // The 1 is the separator. Three results give 40 + 1 + 132 = 173, no match gives 40 + 1 + 42 =
    // 83, and a blank text leaves the field's 40.
    if (!blank)
        height += 1 + (listed ? canvasSearch::listHeight(count) : emptyStateHeight);
    const QSize size(panelWidth, height);
    // setFixedSize() sets minimum and maximum alike, so both are compared to find out whether the
    // size is already in force.
    if (size != minimumSize() || size != maximumSize()) {
        setFixedSize(size);
        syncShadow();
    }
    // Sent at the end of each refresh, even when the size has stayed the same.
    Q_EMIT contentChanged();
}

void CanvasSearchPanel::submit()
{
    if (!m_model)
        return;
    // Asks the model afresh and not the list, which may be behind while a refresh is queued. The
    // first result is the one Return opens.
    const QList<CanvasQuestion> results = m_model->searchResults();
    if (!results.isEmpty())
        openCanvasSearchResult(results.first());
}

void CanvasSearchPanel::openCanvasSearchResult(const CanvasQuestion& question)
{
    // The owner may take the panel down on closeRequested; the model is held on its own.
    const QPointer<NotebookCanvasModel> model = m_model;
    if (!model || !model->question(question.id))
        return;
    // Copied before any signal goes out, because the reference may point into data that the
    // receivers change.
    const QUuid id = question.id;
    if (m_field->hasFocus())
        m_field->clearFocus();
    // From here on only the local id and the guarded model are used, no member of the panel. The
    // model is checked again after each step that runs other code.
    Q_EMIT closeRequested();
    if (!model)
        return;
    model->setSearchText(QString());
    if (model)
        model->focusQuestion(id);
}

QPainterPath CanvasSearchPanel::outline(const QWidget* widget) const
{
    QPainterPath path = kit::continuousRoundedRect(QRectF(rect()), cornerRadius);
    // The path is built in the panel's coordinates and moved into the widget's. A row whose top
    // left corner lies at (0, 41) in the panel gets the path shifted by (0, -41).
    if (widget && widget != this)
        path.translate(-QPointF(widget->mapTo(this, QPoint(0, 0))));
    return path;
}

bool CanvasSearchPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field) {
        if (event->type() == QEvent::FocusIn)
            Q_EMIT fieldFocusChanged(true);
        else if (event->type() == QEvent::FocusOut)
            Q_EMIT fieldFocusChanged(false);
    }
    return QWidget::eventFilter(watched, event);
}

bool CanvasSearchPanel::event(QEvent* event)
{
    // The base class handles the event first, so the shadow is matched to the state the panel has
    // afterwards.
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::ZOrderChange:
        syncShadow();
        break;
    default:
        break;
    }
    return handled;
}

void CanvasSearchPanel::syncShadow()
{
    // Work done below can send events that lead back here; a nested call returns at once.
    if (m_syncingShadow)
        return;
    m_syncingShadow = true;
    QWidget* host = parentWidget();
    if (!host) {
        // Without a parent there is no place for a sibling, so the shadow is hidden and kept for
        // the next parent.
        if (m_shadow)
            m_shadow->hide();
    } else {
        if (!m_shadow)
            m_shadow = new Shadow(this, host);
        else if (m_shadow->parentWidget() != host)
            m_shadow->setParent(host);
        // Both geometries are in the parent's coordinates, so growing the panel's by the margin is
        // enough.
        m_shadow->setGeometry(geometry().adjusted(-shadowMargin, -shadowMargin, shadowMargin, shadowMargin));
        // Shown exactly while the panel is: a panel merely not hidden may still be off screen.
        m_shadow->setVisible(isVisible());
        // Stacking works only between siblings, so this must follow the change of parent above.
        m_shadow->stackUnder(this);
        // The effect is looked up at each sync since the owner may set it later; the unique
        // connection keeps repeated syncs from adding up repaints.
        if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect()))
            connect(fade, &QGraphicsOpacityEffect::opacityChanged, m_shadow.data(), qOverload<>(&QWidget::update),
                    Qt::UniqueConnection);
        m_shadow->update();
    }
    m_syncingShadow = false;
}

void CanvasSearchPanel::paintEvent(QPaintEvent*)
{
    const ColorScheme scheme = colorSchemeOf(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a point inside the edge, so that the border, 1 wide and centred on the path, falls
    // fully within the widget.
    const QPainterPath shape = kit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius);
    p.fillPath(shape, TovanPalette::withAlphaScaled(TovanPalette::color(SemanticColor::controlBackground, scheme), 0.98));
    p.setPen(QPen(TovanPalette::withAlphaScaled(TovanPalette::color(SemanticColor::secondaryLabel, scheme), 0.16), 1));
    p.drawPath(shape);
}

} // namespace tovan
