/*
 * Lists the document's highlights as cards, with a popup menu for colour, comment and deletion and
 * an inline comment editor. refresh() compares the model's visible annotations with the list shown
 * and hands row keys to a lazy column, which calls back into buildRow() for its widgets. Hover,
 * the open menu and the comment being edited live in the view's presentation: handlers write
 * there, and syncPresentation() and syncMenu() bring the built rows and the popup into line with
 * it. Changes to a highlight run as detached coroutines holding the model by shared pointer, so
 * they can finish after the panel has gone.
 */
#include "sources/view/reader/SourceHighlightsPanel.h"

#include "foundation/Async.h"
#include "sources/model/SourceReaderScreenRules.h"
#include "sources/model/SourceReaderSidebarRules.h"
#include "sources/view/reader/SourceReaderView.h"
#include "ui-kit/AnchoredPopup.h"
#include "ui-kit/ContentUnavailableView.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/TranslucentPopup.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace tovan {

namespace side = sourcereadersidebar;

namespace sourcehighlightspanel_detail {

// Row keys for the two fixed rows. They share one key space with the highlight ids, and no UUID
// string can equal either word.
const QString highlightsHeaderKey = QStringLiteral("header");
const QString highlightsFooterKey = QStringLiteral("footer");
const QString highlightsFooterText = QStringLiteral("Select any passage in the document to highlight it");
// Length of the animated scroll to a focused highlight; reduced motion replaces it with 0.
constexpr int focusScrollMs = 180;

QString highlightKey(const QUuid& id) { return id.toString(QUuid::WithoutBraces); }

QFont highlightPlaceFont()
{
    QFont f = TovanFonts::font(9.5, FontWeight::semibold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return f;
}

// A swatch or an entry of the highlight menu: hover goes to the screen's one hover field.
class MenuItemButton : public QAbstractButton {
public:
    // The item id doubles as object name and as the value stored in the hover field, so ids within
    // one menu have to differ or two items would light up together.
    MenuItemButton(SourceReaderView& view, QString itemID, QWidget* parent)
        : QAbstractButton(parent), m_view(view), m_itemID(std::move(itemID))
    {
        setObjectName(m_itemID);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover);
        applyPointingHandCursor(this);
    }
    // Draws the item's face. It is set after construction, and an item without one paints nothing.
    std::function<void(QPainter&, bool hovered)> painter;

protected:
    // Read from the presentation at paint time, so an item needs a repaint, not a new value, when
    // hover changes.
    bool hovered() const { return m_view.presentation().hoveredAnnotationMenuItem == m_itemID; }
    void enterEvent(QEnterEvent* event) override
    {
        QAbstractButton::enterEvent(event);
        m_view.updatePresentation([this](SourceReaderPresentation& s) { s.hoveredAnnotationMenuItem = m_itemID; });
    }
    void leaveEvent(QEvent* event) override
    {
        QAbstractButton::leaveEvent(event);
        m_view.updatePresentation([](SourceReaderPresentation& s) { s.hoveredAnnotationMenuItem.reset(); });
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (painter)
            painter(p, hovered());
    }

private:
    SourceReaderView& m_view;
    QString m_itemID;
};

} // namespace sourcehighlightspanel_detail

using namespace sourcehighlightspanel_detail;

// ---- Menu button ------------------------------------------------------------------------------------

HighlightMenuButton::HighlightMenuButton(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("highlightMenuButton"));
    setFixedSize(32, 22);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Highlight options"));
    applyPointingHandCursor(this);
}

void HighlightMenuButton::setOpen(bool open)
{
    // Card state is pushed again on each sync, so an unchanged value returns without a repaint.
    if (open == m_open)
        return;
    m_open = open;
    update();
}

void HighlightMenuButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = kit::capsule(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    QColor ink;
    // The open state swaps ink and ground: a solid label-coloured capsule with background-coloured
    // symbols and no border.
    if (m_open) {
        p.fillPath(shape, TovanPalette::label());
        ink = TovanPalette::textBackground();
    } else {
        p.fillPath(shape, TovanPalette::controlBackground());
        p.setPen(QPen(TovanPalette::withAlpha(TovanPalette::label(), 0.1), 1));
        p.drawPath(shape);
        ink = TovanPalette::label();
    }
    TovanSymbols::paint(&p, QRectF(5, 4, 14, 14), QStringLiteral("ellipsis"), ink);
    TovanSymbols::paint(&p, QRectF(19.5, 7.25, 7.5, 7.5), QStringLiteral("chevron.down"), ink);
}

// ---- Card -------------------------------------------------------------------------------------------

HighlightCard::HighlightCard(const SourceAnnotation& annotation, QWidget* parent) : SidebarCard(parent)
{
    m_menu = new HighlightMenuButton(this);
    m_menu->hide();
    setAnnotation(annotation);
}

void HighlightCard::setAnnotation(const SourceAnnotation& annotation)
{
    // An equal annotation changes nothing, except while m_text still holds a null string: then the
    // paragraphs are built even if the new value equals the default-constructed one.
    if (annotation == m_annotation && !m_text.text().isNull())
        return;
    m_annotation = annotation;
    m_location = SidebarParagraph(side::highlightLocationLabel(annotation).toUpper(), highlightPlaceFont(), 1);
    m_text = SidebarParagraph(annotation.selectedText, TovanFonts::font(12), 4, 1.5);
    QFont italic = TovanFonts::font(10.5);
    italic.setItalic(true);
    const QString comment = annotation.comment.value_or(QString());
    m_comment = SidebarParagraph(comment, italic, 2);
    setAccessibleName(annotation.selectedText);
    // New text can wrap to a different number of lines, so the height is asked for again as well
    // as the painting.
    updateGeometry();
    update();
}

// Applies the three looks a card takes from outside. The menu button stays visible while its menu
// is open even when the pointer has left the card, because the popup is anchored to it.
void HighlightCard::setState(bool hovered, bool menuOpen, bool focused)
{
    setHovered(hovered);
    m_menu->setOpen(menuOpen);
    m_menu->setVisible(hovered || menuOpen);
    setFocusColor(focused ? std::optional<QColor>(TovanPalette::withAlpha(annotationColor(m_annotation.color), 0.42))
                          : std::nullopt);
}

// Has to add up the same insets and gaps that paintContent() draws with. With a location of 12,
// text of 30 and a comment of 26, the height is 12 + 12 + 7 + 30 + 7 + 26 + 12 = 106; without the
// comment it is 73, as the 7-point gap goes too.
double HighlightCard::contentHeight(double width) const
{
    // The text starts at 24, clear of the colour bar, and ends 13 before the right edge: a
    // 280-point card wraps its text at 243.
    const double inner = width - 24 - 13;
    double h = 12 + m_location.height(inner) + 7 + m_text.height(inner);
    if (!m_comment.text().isEmpty())
        h += 7 + m_comment.height(inner);
    return h + 12;
}

void HighlightCard::paintContent(QPainter& p)
{
    const double inner = width() - 24 - 13;
    // The colour bar runs from 12 below the top to 12 above the bottom; the clamp keeps its height
    // from going negative on a card shorter than 24.
    p.fillPath(kit::continuousRoundedRect(QRectF(13, 12, 3, std::max(0, height() - 24)), 2), annotationColor(m_annotation.color));
    double y = 12;
    m_location.paint(p, QPointF(24, y), inner, TovanPalette::tertiaryLabel());
    y += m_location.height(inner) + 7;
    m_text.paint(p, QPointF(24, y), inner, TovanPalette::label());
    y += m_text.height(inner);
    if (!m_comment.text().isEmpty())
        m_comment.paint(p, QPointF(24, y + 7), inner, TovanPalette::secondaryLabel());
}

void HighlightCard::resizeEvent(QResizeEvent* event)
{
    SidebarCard::resizeEvent(event);
    // Pinned to the top right corner, so it has to move whenever the card's width changes.
    m_menu->move(width() - 7 - m_menu->width(), 7);
}

// ---- Comment editor ---------------------------------------------------------------------------------

HighlightCommentEditor::HighlightCommentEditor(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("commentEditor"));
    m_field = new QPlainTextEdit(this);
    m_field->setObjectName(QStringLiteral("annotationComment"));
    m_field->setPlaceholderText(QStringLiteral("Annotation comment"));
    // The field is grown to fit its whole text, so scroll bars have nothing to do.
    m_field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves on to the buttons instead of typing a tab character into the comment.
    m_field->setTabChangesFocus(true);
    m_field->setFont(TovanFonts::font(TextStyle::body));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_save->setDefault(true);
    for (QPushButton* b : {m_cancel, m_save}) {
        b->setFont(TovanFonts::font(TextStyle::caption));
        applyPointingHandCursor(b);
    }
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] { fitField(); });
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Layouts ask for heightForWidth() only when the size policy says so; without this the wrapped
    // height would be ignored.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void HighlightCommentEditor::setText(const QString& text)
{
    // Typed text goes to the presentation and may come back here through a sync. Setting the same
    // text again would reset the cursor and undo history at each keystroke and emit textChanged
    // once more.
    if (m_field->toPlainText() != text)
        m_field->setPlainText(text);
}

// Measures the text in a scratch document, so the answer for a given width does not depend on the
// field's present geometry. A text height of 30.4 rounds up to 31, plus 10 gives a field of 41;
// with the 8-point gap and 24-point buttons the editor is 73 high.
int HighlightCommentEditor::heightForWidth(int width) const
{
    QTextDocument doc;
    doc.setDefaultFont(m_field->font());
    doc.setPlainText(m_field->toPlainText().isEmpty() ? QStringLiteral("M") : m_field->toPlainText());
    doc.setTextWidth(std::max(10, width - 12));
    const int field = int(std::ceil(doc.size().height())) + 10;
    return field + 8 + m_save->sizeHint().height();
}

QSize HighlightCommentEditor::sizeHint() const
{
    // Before the first layout the width is 0, so 280 stands in for it.
    const int w = width() > 0 ? width() : 280;
    return {w, heightForWidth(w)};
}

void HighlightCommentEditor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitField();
}

// Works back from heightForWidth() by taking off the gap and the buttons: 73 - 8 - 24 gives the
// field its 41, and the buttons go at y 49. The gap of 8 appears in both methods and must stay
// equal.
void HighlightCommentEditor::fitField()
{
    const int w = width();
    const int buttons = m_save->sizeHint().height();
    const int field = heightForWidth(w) - 8 - buttons;
    m_field->setGeometry(0, 0, w, field);
    m_cancel->setGeometry(0, field + 8, m_cancel->sizeHint().width(), buttons);
    m_save->setGeometry(w - m_save->sizeHint().width(), field + 8, m_save->sizeHint().width(), buttons);
    // A new height is requested only when the present one does not match, so an editor that
    // already fits causes no further layout.
    if (height() != heightForWidth(w))
        updateGeometry();
}

// ---- Row --------------------------------------------------------------------------------------------

HighlightRow::HighlightRow(const SourceAnnotation& annotation, QWidget* parent)
    : QWidget(parent), m_card(new HighlightCard(annotation, this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Creates or removes the editor, and does nothing when it is already in the wanted state. The text
// is used only on creation; later changes go through the editor's setText(). The result is null
// when no editor is shown.
HighlightCommentEditor* HighlightRow::showEditor(bool shown, const QString& text)
{
    if (shown && !m_editor) {
        m_editor = new HighlightCommentEditor(this);
        m_editor->setText(text);
        m_editor->show();
        place();
        updateGeometry();
    } else if (!shown && m_editor) {
        m_editor->hide();
        // Deferred, since the removal may have been set off by a signal from inside the editor.
        // The pointer is cleared first because place() and heightForWidth() test it to decide
        // whether to leave room.
        m_editor->deleteLater();
        m_editor = nullptr;
        place();
        updateGeometry();
    }
    return m_editor;
}

// The inset applies to both sides but not to top or bottom. A card of 106 with an editor of 73
// gives 106 + 8 + 73 = 187.
int HighlightRow::heightForWidth(int width) const
{
    width -= 2 * inset;
    int h = m_card->heightForWidth(width);
    if (m_editor)
        h += 8 + m_editor->heightForWidth(width);
    return h;
}

QSize HighlightRow::sizeHint() const
{
    const int w = width() > 0 ? width() : 280;
    return {w, heightForWidth(w)};
}

void HighlightRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

// Repeats the arithmetic of heightForWidth(); the 8-point gap must match there or the editor would
// be cut off or leave a hole.
void HighlightRow::place()
{
    const int w = width() - 2 * inset;
    const int card = m_card->heightForWidth(w);
    m_card->setGeometry(inset, 0, w, card);
    if (m_editor)
        m_editor->setGeometry(inset, card + 8, w, m_editor->heightForWidth(w));
}

// ---- Menu -------------------------------------------------------------------------------------------

HighlightMenuPanel::HighlightMenuPanel(SourceReaderView& view, const SourceAnnotation& annotation, QWidget* parent,
                                       Qt::WindowFlags flags)
    : QWidget(parent, flags), m_view(view), m_annotation(annotation)
{
    setObjectName(QStringLiteral("highlightMenu"));
    TranslucentPopup::prepare(this, TranslucentPopup::roundedCard(0, 14));
    const int width = 190;
    QFont caption = TovanFonts::font(9.5, FontWeight::semibold);
    caption.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    const int captionHeight = int(std::ceil(QFontMetricsF(caption).height()));
    // Running top edge for what follows. With a caption height of 12 the swatches start at 30, the
    // entries at 30 + 37 = 67, and the menu ends at 67 + 68 + 6 = 141.
    int y = 6 + 7 + captionHeight + 5;
    int x = 6;
    for (SourceAnnotationColor c : side::menuColors()) {
        auto* swatch = new MenuItemButton(view, side::colorItemID(c), this);
        // Qt tool tips can interpret text as HTML, so the title is escaped here but not in the
        // accessible name.
        swatch->setToolTip(side::colorTitle(c).toHtmlEscaped());
        swatch->setAccessibleName(side::colorTitle(c));
        const bool current = c == annotation.color;
        // The tick is fixed when the menu is built and does not follow the highlight afterwards;
        // choosing a colour closes the menu, and the next one is built from fresh values.
        swatch->painter = [c, current](QPainter& p, bool hovered) {
            if (hovered)
                p.fillPath(kit::continuousRoundedRect(QRectF(0, 0, 28, 28), 8), TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.11));
            p.setPen(Qt::NoPen);
            p.setBrush(annotationColor(c));
            p.drawEllipse(QRectF(6.5, 6.5, 15, 15));
            if (current)
                TovanSymbols::paint(&p, QRectF(10.25, 10.25, 7.5, 7.5), QStringLiteral("checkmark"), QColor(0, 0, 0, 168));
        };
        swatch->setGeometry(x, y, 28, 28);
        x += 28 + 5;
        connect(swatch, &QAbstractButton::clicked, this, [this, c] {
            // The panel is looked up at click time, so a click when no panel exists does nothing.
            if (auto* panel = qobject_cast<SourceHighlightsPanel*>(m_view.findChild<SourceHighlightsPanel*>()))
                panel->changeColor(m_annotation, c);
        });
        m_swatches.append(swatch);
    }
    // Swatch height, gap, 1-point divider, gap. paintEvent() places the divider line from the same
    // numbers.
    y += 28 + 4 + 1 + 4;
    // Places an entry at the current y and moves y on, so the order of the calls is the order on
    // screen. The references captured here last just for the constructor; the painter, which lives
    // on, copies what it needs.
    const auto entry = [&](const QString& title, const QString& symbol, SemanticColor tint, const QString& itemID) {
        auto* item = new MenuItemButton(view, itemID, this);
        item->setAccessibleName(title);
        item->setText(title);
        item->painter = [title, symbol, tint, w = width - 12](QPainter& p, bool hovered) {
            if (hovered)
                p.fillPath(kit::continuousRoundedRect(QRectF(0, 0, w, 34), 9), TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.1));
            const QColor ink = TovanPalette::color(tint);
            TovanSymbols::paint(&p, QRectF(9 + 2, 11, 12, 12), symbol, ink);
            p.setPen(ink);
            p.setFont(TovanFonts::font(12.5, FontWeight::medium));
            // Text starts at 34, after a 16-point symbol slot with 9 on either side. In the
            // 178-point entry it is 135 wide and so ends 9 before the right edge.
            p.drawText(QRectF(9 + 16 + 9, 0, w - 43, 34), Qt::AlignVCenter | Qt::AlignLeft, title);
        };
        item->setGeometry(6, y, width - 12, 34);
        y += 34;
        return item;
    };
    m_edit = entry(QStringLiteral("Edit comment"), QStringLiteral("square.and.pencil"), SemanticColor::label, side::editItemID);
    m_delete = entry(QStringLiteral("Delete highlight"), QStringLiteral("trash"), SemanticColor::red, side::deleteItemID);
    connect(m_edit, &QAbstractButton::clicked, this, [this] {
        if (auto* panel = m_view.findChild<SourceHighlightsPanel*>())
            panel->editComment(m_annotation);
    });
    connect(m_delete, &QAbstractButton::clicked, this, [this] {
        if (auto* panel = m_view.findChild<SourceHighlightsPanel*>()) {
            // The menu is closed before the deletion starts. m_annotation can still be read on the
            // next line because closeMenuPanel() defers deleting this widget.
            m_view.updatePresentation([](SourceReaderPresentation& s) { s.annotationMenuPresentedID.reset(); });
            panel->deleteHighlight(m_annotation);
        }
    });
    setFixedSize(width, y + 6);
}

// The buttons read the hover field while painting, so a repaint is enough to bring them up to
// date.
void HighlightMenuPanel::syncHover()
{
    for (QAbstractButton* b : m_swatches)
        b->update();
    m_edit->update();
    m_delete->update();
}

void HighlightMenuPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = kit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14);
    p.fillPath(shape, TovanPalette::windowBackground());
    p.setPen(QPen(TovanPalette::withAlpha(TovanPalette::label(), 0.1), 1));
    p.drawPath(shape);
    QFont caption = TovanFonts::font(9.5, FontWeight::semibold);
    caption.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    p.setFont(caption);
    p.setPen(TovanPalette::tertiaryLabel());
    const double ch = QFontMetricsF(caption).height();
    p.drawText(QRectF(16, 13, width() - 32, ch), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("HIGHLIGHT COLOR"));
    // Must land between swatches and entries as laid out in the constructor: with a caption height
    // of 12 it is 62, and 62 + 1 + 4 gives the 67 where the first entry starts. The caption font
    // is also repeated from there and has to stay the same.
    const double divider = 6 + 7 + std::ceil(ch) + 5 + 28 + 4;
    p.fillRect(QRectF(6, divider, width() - 12, 1), TovanPalette::separator());
}

// ---- Panel ------------------------------------------------------------------------------------------

SourceHighlightsPanel::SourceHighlightsPanel(SourceReaderView& view, QWidget* parent) : QWidget(parent), m_view(view)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_faces = new QStackedWidget(this);
    m_empty = new ContentUnavailableView(QStringLiteral("Select a passage and choose Highlight."),
                                         QStringLiteral("highlighter"), QString(), m_faces);
    m_faces->addWidget(m_empty);
    m_list = new SidebarScrollArea(m_faces);
    m_list->column()->setSpacing(8);
    m_faces->addWidget(m_list);
    column->addWidget(m_faces);
    // Comes last because it switches between the two faces and fills the list's column.
    refresh();
}

// The application-wide filter must not outlive the panel. The menu is parented to whatever
// AnchoredPopup::host() returned, so it is deleted here rather than left to the panel's own child
// cleanup.
SourceHighlightsPanel::~SourceHighlightsPanel()
{
    if (m_filtering)
        qApp->removeEventFilter(this);
    if (m_menu)
        delete m_menu.data();
}

QMenu* SourceHighlightsPanel::contextMenu() const { return m_contextMenu; }

QWidget* SourceHighlightsPanel::currentFace() const { return m_faces->currentWidget(); }

QString SourceHighlightsPanel::headerText() const { return sidebarRowText(m_list->column()->row(highlightsHeaderKey)); }
QString SourceHighlightsPanel::footerText() const { return sidebarRowText(m_list->column()->row(highlightsFooterKey)); }

// Null for an unknown id and also for a highlight whose row the lazy column has not built, so
// callers have to check.
HighlightRow* SourceHighlightsPanel::row(const QUuid& id) const
{
    return qobject_cast<HighlightRow*>(m_list->column()->row(highlightKey(id)));
}

// Header and footer are built rows too; the cast leaves them out.
QList<HighlightRow*> SourceHighlightsPanel::builtRows() const
{
    QList<HighlightRow*> out;
    for (QWidget* w : m_list->column()->builtRows())
        if (auto* r = qobject_cast<HighlightRow*>(w))
            out.append(r);
    return out;
}

// Called by the lazy column with an index into the keys set by refresh(): 0 is the header, 1 to n
// the highlights, n + 1 the footer. With three highlights, index 3 reads m_shown.at(2) and index 4
// gives the footer, so m_shown must be replaced before the keys are.
QWidget* SourceHighlightsPanel::buildRow(qsizetype index, QWidget* parent)
{
    if (index == 0) {
        QLabel* header = makeSidebarHeader(parent);
        header->setText(side::highlightsHeader(m_shown.size()));
        return header;
    }
    if (index > m_shown.size())
        return makeSidebarFooterHint(highlightsFooterText, parent);
    const SourceAnnotation& a = m_shown.at(index - 1);
    auto* row = new HighlightRow(a, parent);
    row->setContentsMargins(0, 0, 0, 0);
    HighlightCard* card = row->card();
    // Copied, because the reference points into m_shown, which refresh() replaces while the row
    // may stay.
    const QUuid id = a.id;
    SourceReaderView* view = &m_view;
    QPointer<SourceHighlightsPanel> self(this);
    card->hoverChanged = [view, id](bool entered) {
        view->updatePresentation([&](SourceReaderPresentation& s) {
            if (entered)
                s.hoveredAnnotationID = id;
            else
                s.hoveredAnnotationID.reset();
        });
    };
    // The annotation is read from the card at click time, so a row kept across refreshes passes on
    // its latest values.
    card->clicked = [self, card] {
        if (self)
            self->m_view.model().focusAnnotation(card->annotation());
    };
    card->contextMenuRequested = [self, card](QPoint at) {
        if (self)
            self->showContextMenu(card->annotation(), at);
    };
    // Toggles. This relies on eventFilter() ignoring presses on this button: a dismissal on press
    // would make the following click open the menu again.
    connect(card->menuButton(), &QAbstractButton::clicked, this, [view, id] {
        view->updatePresentation([id](SourceReaderPresentation& s) {
            if (s.annotationMenuPresentedID == id)
                s.annotationMenuPresentedID.reset();
            else
                s.annotationMenuPresentedID = id;
        });
    });
    // A row can be built long after the last sync, when it is first needed, so it takes its
    // present state here.
    const SourceReaderPresentation& s = m_view.presentation();
    card->setState(s.hoveredAnnotationID == id, s.annotationMenuPresentedID == id, m_view.model().focusedAnnotationID() == id);
    if (s.editingAnnotationID == id)
        if (HighlightCommentEditor* editor = row->showEditor(true, s.annotationComment)) {
            // Connected after the editor got its text, so filling it does not write back. From
            // then on the presentation holds the draft, which lets a rebuilt row continue with it.
            connect(editor->field(), &QPlainTextEdit::textChanged, this, [view, editor] {
                const QString text = editor->field()->toPlainText();
                view->updatePresentation([&](SourceReaderPresentation& p) { p.annotationComment = text; });
            });
            // Cancelling leaves the draft text in the presentation; editComment() overwrites it
            // before the next editor opens.
            connect(editor->cancelButton(), &QPushButton::clicked, this,
                    [view] { view->updatePresentation([](SourceReaderPresentation& p) { p.editingAnnotationID.reset(); }); });
            connect(editor->saveButton(), &QPushButton::clicked, this, [self, card] {
                if (self)
                    self->saveComment(card->annotation());
            });
        }
    return row;
}

// Brings the list into line with the model. The rows are touched only when the visible annotations
// differ from those shown, but the presentation is synced either way, since focus can change
// without them.
void SourceHighlightsPanel::refresh()
{
    const QList<SourceAnnotation> visible = sourcereaderscreen::visibleAnnotations(m_view.model().annotations());
    if (visible.isEmpty()) {
        m_faces->setCurrentWidget(m_empty);
        if (!m_shown.isEmpty()) {
            m_shown.clear();
            m_list->column()->setRows({}, {}, 0);
        }
        // With the empty face in front this cannot open a menu, but it still closes one that is no
        // longer presented.
        syncMenu();
        return;
    }
    m_faces->setCurrentWidget(m_list);
    if (visible != m_shown) {
        m_shown = visible;
        QStringList keys;
        keys.reserve(visible.size() + 2);
        // The order has to match the index scheme of buildRow(): three highlights give five keys.
        keys.append(highlightsHeaderKey);
        for (const SourceAnnotation& a : visible)
            keys.append(highlightKey(a.id));
        keys.append(highlightsFooterKey);
        // Built rows that stay take their highlight's new values.
        SidebarLazyColumn* column = m_list->column();
        for (const SourceAnnotation& a : visible)
            if (auto* r = qobject_cast<HighlightRow*>(column->row(highlightKey(a.id))))
                r->card()->setAnnotation(a);
        // A header that is already built would otherwise keep the old count.
        if (auto* header = qobject_cast<QLabel*>(column->row(highlightsHeaderKey)))
            header->setText(side::highlightsHeader(visible.size()));
        column->setRows(keys, [this](qsizetype index, QWidget* parent) { return buildRow(index, parent); }, 96);
    }
    syncPresentation();
}

// Pushes hover, menu, focus and editing state into the built rows. The first pass updates rows in
// place and notes whether an editor has to appear or vanish; the second rebuilds just those rows.
void SourceHighlightsPanel::syncPresentation()
{
    const SourceReaderPresentation& s = m_view.presentation();
    const std::optional<QUuid> focused = m_view.model().focusedAnnotationID();
    bool editorChanged = false;
    for (HighlightRow* row : builtRows()) {
        const QUuid id = row->card()->annotation().id;
        row->card()->setState(s.hoveredAnnotationID == id, s.annotationMenuPresentedID == id, focused == id);
        const bool editing = s.editingAnnotationID == id;
        if (editing != (row->editor() != nullptr)) {
            // Rebuilt with its editor wired, or without it.
            editorChanged = true;
        } else if (row->editor()) {
            row->editor()->setText(s.annotationComment);
        }
    }
    if (editorChanged) {
        SidebarLazyColumn* column = m_list->column();
        // Works on a list copied by builtRows(), so replacing rows does not disturb the loop. When
        // editing moves from one highlight to another, both are rebuilt: the first loses its
        // editor, the second gains one and takes the keyboard focus.
        for (HighlightRow* row : builtRows()) {
            const QUuid id = row->card()->annotation().id;
            if ((s.editingAnnotationID == id) == (row->editor() != nullptr))
                continue;
            // Built again in place with its editor wired, or without it.
            if (auto* again = qobject_cast<HighlightRow*>(column->rebuild(highlightKey(id))); again && again->editor())
                again->editor()->field()->setFocus(Qt::OtherFocusReason);
        }
    }
    // Comes after the rebuilds, so that a new menu is anchored to the button of a row that is
    // still in the list.
    syncMenu();
    if (m_menu)
        m_menu->syncHover();
}

// Makes the popup match annotationMenuPresentedID. A menu for another highlight is closed first,
// so moving from one to the next closes and opens within one call; a menu already showing the
// right one is left as it is.
void SourceHighlightsPanel::syncMenu()
{
    const std::optional<QUuid> presented = m_view.presentation().annotationMenuPresentedID;
    if (m_menu && (!presented || m_menu->annotationID() != *presented))
        closeMenuPanel();
    if (!presented || m_menu || !isVisible() || m_faces->currentWidget() != m_list)
        return;
    const auto found = std::find_if(m_shown.cbegin(), m_shown.cend(), [&](const SourceAnnotation& a) { return a.id == *presented; });
    if (found == m_shown.cend())
        return;
    const QString key = highlightKey(found->id);
    SidebarLazyColumn* column = m_list->column();
    const QRect place = column->rowRect(key);
    // The part of the column now in view, in the column's own coordinates. With a scroll value of
    // 400 and a viewport of 600, a row at 950 still overlaps it, while one at 1100 has to be
    // scrolled to.
    const QRect visible(0, m_list->verticalScrollBar()->value(), column->width(), m_list->viewport()->height());
    // Scrolls without animation, because the popup is placed straight afterwards and needs the row
    // at its final position.
    if (!column->row(key) || !visible.intersects(place))
        column->centreOn(key, 0);
    // Looked up only after the scroll, which may have been needed to get the row built.
    auto* row = qobject_cast<HighlightRow*>(column->row(key));
    if (!row)
        return;
    // Shows the menu button before the popup is placed against it; a card without hover has it
    // hidden.
    row->card()->setState(row->card()->isHoveredLook(), true, m_view.model().focusedAnnotationID() == found->id);
    QWidget* anchor = row->card()->menuButton();
    m_menu = new HighlightMenuPanel(m_view, *found, AnchoredPopup::host(anchor), AnchoredPopup::windowFlags());
    AnchoredPopup::prepare(m_menu);
    AnchoredPopup::place(m_menu, anchor, AnchoredPopup::Side::below, 4);
    AnchoredPopup::show(m_menu);
    // Presses outside the menu go to other widgets, so they are watched on the application. The
    // flag keeps installing and removing in pairs.
    if (!m_filtering) {
        qApp->installEventFilter(this);
        m_filtering = true;
    }
}

// Takes down the popup and the filter but leaves the presentation alone. To close the menu for the
// user, clear the presented id, as dismissMenu() does, or the next sync opens it again.
void SourceHighlightsPanel::closeMenuPanel()
{
    if (m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
    if (m_menu) {
        m_menu->hide();
        // Later: the click that closes it may still be running inside it.
        m_menu->deleteLater();
        m_menu = nullptr;
    }
}

void SourceHighlightsPanel::dismissMenu()
{
    m_view.updatePresentation([](SourceReaderPresentation& s) {
        s.annotationMenuPresentedID.reset();
        // Cleared along with the menu, so that the next one does not open with an entry already
        // tinted.
        s.hoveredAnnotationMenuItem.reset();
    });
}

bool SourceHighlightsPanel::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The filter sees events for objects of the whole application, so the widget check has to come
    // before the cast below.
    if (!m_menu || !(type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) || !watched->isWidgetType())
        return QWidget::eventFilter(watched, event);
    auto* w = static_cast<QWidget*>(watched);
    const auto inside = [w](const QWidget* area) { return area && (w == area || area->isAncestorOf(w)); };
    // The menu's own button toggles it; a press anywhere else but the menu dismisses it.
    const HighlightRow* row = this->row(m_menu->annotationID());
    // A press on a swatch counts as inside, since the menu is its ancestor. The row may not be
    // built at the moment, hence the null check.
    if (inside(m_menu) || (row && inside(row->card()->menuButton())))
        return false;
    dismissMenu();
    // The press is not swallowed: it dismisses the menu and still reaches the widget under the
    // pointer.
    return false;
}

void SourceHighlightsPanel::scheduleScrollToFocus()
{
    // Next turn, once the list is laid out; dropped with the panel.
    QTimer::singleShot(0, this, [this] {
        // Read when the timer fires, not when the scroll was requested, so a focus that changed in
        // between wins and a cleared one cancels the scroll.
        const std::optional<QUuid> id = m_view.model().focusedAnnotationID();
        if (!id || m_faces->currentWidget() != m_list)
            return;
        m_scrolledFocus = id;
        m_list->column()->centreOn(highlightKey(*id), TovanMotionPreference::shared().reduceMotion() ? 0 : focusScrollMs);
    });
}

namespace {
// A comment save runs to its end on the model, which outlives the screen for as long as it takes.
// Refused when the model reported a failure meanwhile, or put the former comment back.
QCoro::Task<bool> saveRefused(std::shared_ptr<SourceReaderModel> model, SourceAnnotation annotation, QString text)
{
    // Lives in the coroutine's frame, so the reference held by the connection stays valid across
    // the await; the connection is cut before the coroutine returns.
    bool reported = false;
    // Catches an error at the moment it is reported, so one cleared again before the save ends
    // still counts.
    const QMetaObject::Connection watch = QObject::connect(
        model.get(), &SourceReaderModel::readerErrorChanged, model.get(),
        [&reported, m = model.get()] { reported = reported || m->readerError().has_value(); });
    // Comment and id are copied first, because the annotation is moved into the update call.
    const std::optional<QString> before = annotation.comment;
    const QUuid id = annotation.id;
    co_await model->updateAnnotation(std::move(annotation), std::nullopt, text);
    QObject::disconnect(watch);
    if (reported)
        co_return true;
    for (const SourceAnnotation& a : model->annotations())
        if (a.id == id)
            co_return a.comment == before && before.value_or(QString()).trimmed() != text.trimmed();
    // The highlight is no longer in the model and no error was reported, so there is nothing to
    // call refused.
    co_return false;
}
} // namespace

void SourceHighlightsPanel::deleteHighlight(const SourceAnnotation& annotation)
{
    // Model and annotation are passed as parameters, not captured: a coroutine copies its
    // parameters into its frame, while captures would die with the temporary lambda.
    async::detach([](std::shared_ptr<SourceReaderModel> model, SourceAnnotation a) -> QCoro::Task<void> {
        co_await model->deleteAnnotation(std::move(a));
    }(m_view.sharedModel(), annotation));
}

void SourceHighlightsPanel::changeColor(const SourceAnnotation& annotation, SourceAnnotationColor color)
{
    // The menu closes at once, without waiting for the model to finish.
    m_view.updatePresentation([](SourceReaderPresentation& s) { s.annotationMenuPresentedID.reset(); });
    async::detach([](std::shared_ptr<SourceReaderModel> model, SourceAnnotation a, SourceAnnotationColor c) -> QCoro::Task<void> {
        // The empty last argument means no new comment is passed; a comment save leaves out the
        // colour in the same way.
        co_await model->updateAnnotation(std::move(a), c, std::nullopt);
    }(m_view.sharedModel(), annotation, color));
}

void SourceHighlightsPanel::editComment(const SourceAnnotation& annotation)
{
    // Text and id change in one update, since a row built for the new id fills its editor from
    // annotationComment straight away.
    m_view.updatePresentation([&annotation](SourceReaderPresentation& s) {
        s.annotationMenuPresentedID.reset();
        s.annotationComment = annotation.comment.value_or(QString());
        s.editingAnnotationID = annotation.id;
    });
}

void SourceHighlightsPanel::saveComment(const SourceAnnotation& annotation)
{
    // The draft is taken before the editor is closed, and the editor closes before the save has
    // finished.
    const QString typed = m_view.presentation().annotationComment;
    m_view.updatePresentation([](SourceReaderPresentation& s) { s.editingAnnotationID.reset(); });
    std::shared_ptr<SourceReaderModel> model = m_view.sharedModel();
    // The model is held strongly so the save can end, the view weakly so a pending save does not
    // depend on the screen staying open.
    async::detach([](std::shared_ptr<SourceReaderModel> model, QPointer<SourceReaderView> view, SourceAnnotation a,
                     QString text) -> QCoro::Task<void> {
        const QUuid id = a.id;
        const bool refused = co_await saveRefused(model, std::move(a), text);
        // A refused save opens the editor again with what was typed, unless the learner has moved
        // on to another comment meanwhile or the screen has gone.
        if (!refused || !view || view->presentation().editingAnnotationID)
            co_return;
        // The highlight may have been deleted while the save was running, and then there is no row
        // to edit.
        const bool stillThere = std::any_of(model->annotations().cbegin(), model->annotations().cend(),
                                            [&](const SourceAnnotation& s) { return s.id == id; });
        if (!stillThere)
            co_return;
        view->updatePresentation([&](SourceReaderPresentation& s) {
            s.annotationComment = text;
            s.editingAnnotationID = id;
        });
    }(model, QPointer<SourceReaderView>(&m_view), annotation, typed));
}

void SourceHighlightsPanel::showContextMenu(const SourceAnnotation& annotation, QPoint globalPos)
{
    if (m_contextMenu)
        m_contextMenu->deleteLater();
    m_contextMenu = new QMenu(this);
    // The menu deletes itself when it closes; the check above covers one that is still there when
    // another is requested.
    m_contextMenu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* remove = m_contextMenu->addAction(TovanSymbols::icon(QStringLiteral("trash"), TovanPalette::color(SemanticColor::red)),
                                               QStringLiteral("Delete"));
    // popup() returns at once and the choice comes later, so the handler keeps its own copy of the
    // annotation instead of the caller's reference.
    connect(remove, &QAction::triggered, this, [this, annotation] { deleteHighlight(annotation); });
    m_contextMenu->popup(globalPos);
}

} // namespace tovan
