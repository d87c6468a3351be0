/*
 * Builds the reader's two-row header and places its children by hand, without a Qt layout.
 * Refreshing reads the view's model and inputs, settles the title and which buttons are present,
 * and then lays everything out; a resize repeats the layout alone. Clicks go back to the view,
 * either to its own methods or to callbacks held in its inputs. The switch button keeps its hover
 * and open state in the view's presentation and paints from there.
 */
#include "sources/view/reader/SourceReaderHeader.h"

#include "sources/model/SourceReaderScreenRules.h"
#include "sources/view/reader/SourceReaderKindTile.h"
#include "sources/view/reader/SourceReaderView.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/TovanWindowChromeMetrics.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace tovan {

namespace rules = sourcereaderscreen;

// ---- Switch button ----------------------------------------------------------------------------------

SourceSwitchButton::SourceSwitchButton(SourceReaderView& view, QWidget* parent) : QAbstractButton(parent), m_view(view)
{
    setText(QStringLiteral("Switch file"));
    setToolTip(QStringLiteral("Switch notebook file"));
    setAccessibleName(QStringLiteral("Switch file"));
    setAccessibleDescription(QStringLiteral("Switch notebook file"));
    setFont(TovanFonts::font(12.5, FontWeight::semibold));
    // The size is measured from the text and font, so both must be set before this line; changing
    // either later would need a new fixed size.
    setFixedSize(sizeHint());
    setFocusPolicy(Qt::TabFocus);
    applyPointingHandCursor(this);
}

QSize SourceSwitchButton::sizeHint() const
{
    // The width is padding, symbol, gap, label and padding: a label 70 wide gives 15 + 11 + 8 + 70
    // + 15 = 119. paintEvent uses the same numbers and starts the text at 34, so change them
    // together.
    const int label = QFontMetrics(font()).horizontalAdvance(text());
    return {15 + 11 + 8 + label + 15, 29};
}

void SourceSwitchButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool open = m_view.presentation().sourceSwitcherPresented;
    // Hover can stay recorded while the button is disabled, so the enabled state is checked here
    // too.
    const bool hovered = m_view.presentation().sourceSwitcherHovered && isEnabled();
    // Half a unit of inset on each side keeps the 1-wide outline, which is centred on the path,
    // within the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = kit::continuousRoundedRect(r, 8);
    QColor fill, ink;
    std::optional<QColor> border;
    // Open wins over hovered, and its inverted fill is drawn without a border.
    if (open) {
        fill = TovanPalette::label();
        ink = TovanPalette::textBackground();
    } else if (hovered) {
        fill = TovanPalette::withAlpha(TovanPalette::secondaryLabel(), 0.09);
        ink = TovanPalette::label();
        border = TovanPalette::withAlpha(TovanPalette::label(), 0.20);
    } else {
        fill = TovanPalette::controlBackground();
        ink = TovanPalette::label();
        border = TovanPalette::withAlpha(TovanPalette::label(), 0.13);
    }
    // Applied after the state colours, so a disabled button has dimmed ink whichever fill was
    // picked.
    if (!isEnabled())
        ink = TovanPalette::tertiaryLabel();
    p.fillPath(shape, fill);
    if (border) {
        p.setPen(QPen(*border, 1));
        p.drawPath(shape);
    }
    TovanSymbols::paint(&p, QRectF(15, (height() - 11) / 2.0, 11, 11), QStringLiteral("arrow.up.arrow.down"), ink);
    p.setPen(ink);
    p.setFont(font());
    p.drawText(QRectF(15 + 11 + 8, 0, width() - 34, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

void SourceSwitchButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_view.updatePresentation([](SourceReaderPresentation& s) { s.sourceSwitcherHovered = true; });
}

void SourceSwitchButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_view.updatePresentation([](SourceReaderPresentation& s) { s.sourceSwitcherHovered = false; });
}

// ---- Header -----------------------------------------------------------------------------------------

SourceReaderHeader::SourceReaderHeader(SourceReaderView& view, QWidget* parent) : QWidget(parent), m_view(view)
{
    setFixedHeight(rules::headerHeight);
    m_caption = new QLabel(QStringLiteral("NOTEBOOK FILES"), this);
    m_caption->setTextFormat(Qt::PlainText);
    QFont caption = TovanFonts::font(10, FontWeight::semibold);
    caption.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    m_caption->setFont(caption);

    m_tile = new SourceReaderKindTile(26, this);
    m_title = new QLabel(this);
    // Plain text shows a title containing markup characters literally; QLabel would otherwise
    // guess whether to render it as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(TovanFonts::font(14, FontWeight::semibold));

    m_popOut = makeButton(QStringLiteral("arrow.up.right.square"), QStringLiteral("Pop out source"));
    m_showCanvas = makeButton(QStringLiteral("rectangle.3.group"), QStringLiteral("Show canvas"));
    m_returnToSplit = makeButton(QStringLiteral("rectangle.lefthalf.inset.filled"), QStringLiteral("Return to split view"));
    m_switch = new SourceSwitchButton(view, this);
    m_close = makeButton(QStringLiteral("xmark"), QStringLiteral("Close source reader"));

    // Makes a click handler for one optional callback. The member is looked up at click time, so
    // inputs replaced after construction take effect, and it is copied before the call, so it
    // outlives a change of the inputs made by the callback itself.
    const auto call = [this](std::function<void()> SourceReaderViewInputs::*field) {
        return [this, field] {
            if (const auto action = m_view.inputs().*field)
                action();
        };
    };
    connect(m_popOut, &QToolButton::clicked, this, call(&SourceReaderViewInputs::popOut));
    connect(m_showCanvas, &QToolButton::clicked, this, call(&SourceReaderViewInputs::showCanvas));
    connect(m_returnToSplit, &QToolButton::clicked, this, call(&SourceReaderViewInputs::returnToSplit));
    connect(m_switch, &QAbstractButton::clicked, this, [this] { m_view.toggleSourceSwitcher(); });
    connect(m_close, &QToolButton::clicked, this, [this] { m_view.close(); });
    applyLook();
    // Reads the view's model and inputs, so both must be usable by the time the header is
    // constructed.
    refresh();
}

QToolButton* SourceReaderHeader::makeButton(const QString& symbol, const QString& help)
{
    auto* button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setFixedSize(29, 29);
    button->setIconSize(QSize(14, 14));
    button->setToolTip(help);
    button->setAccessibleName(help);
    // The icon isn't set here: applyLook reads this property to draw it in the current colour, and
    // a button missing from its list would stay blank.
    button->setProperty("tovanSymbol", symbol);
    button->setFocusPolicy(Qt::TabFocus);
    applyPointingHandCursor(button);
    return button;
}

int SourceReaderHeader::captionInset() const
{
    return int(std::lround(rules::captionLeadingInset(tovanWindowIsFullScreen(this), tovanTrafficLightLeadingEdge(this),
                                                      tovanTrafficLightTrailingEdge(this))));
}

void SourceReaderHeader::refresh()
{
    const SourceReaderModel& model = m_view.model();
    const SourceReaderViewInputs& in = m_view.inputs();
    const SourceReaderContent* content = model.loadedContent();
    m_tile->setKind(rules::headerKind(model.contentKind(), model.sourceID(), in.sources, in.workspaceSources));
    m_fullTitle = content ? content->title : QStringLiteral("Opening source…");
    m_title->setToolTip(content ? content->title : QString());
    // An empty callback hides its button. This has to precede relayout, which gives hidden buttons
    // no room.
    m_popOut->setVisible(bool(in.popOut));
    m_showCanvas->setVisible(bool(in.showCanvas));
    m_returnToSplit->setVisible(bool(in.returnToSplit));
    m_switch->setEnabled(rules::switchButtonEnabled(in.sources, in.workspaceSources));
    // The open state lives in the presentation, so a repaint is requested even when the enabled
    // state hasn't changed.
    m_switch->update();
    relayout();
}

void SourceReaderHeader::relayout()
{
    const int w = width();
    const int captionRow = rules::captionRowHeight;
    // Window controls, from the trailing end.
    int x = w - 16;
    for (QWidget* button : {static_cast<QWidget*>(m_close), static_cast<QWidget*>(m_switch),
                            static_cast<QWidget*>(m_returnToSplit), static_cast<QWidget*>(m_showCanvas),
                            static_cast<QWidget*>(m_popOut)}) {
        // isHidden rather than !isVisible: before the window is shown no child is visible, and
        // every button would be skipped.
        if (button->isHidden())
            continue;
        // x is the right edge free for the next button. With w = 600 it starts at 584, a 29-wide
        // close button lands at 555, and the next one ends at 545.
        x -= button->width();
        button->move(x, (captionRow - button->height()) / 2);
        x -= 10;
    }
    const int inset = captionInset();
    // x already includes the 10 gap after the last button placed. The outer max keeps the width
    // from going negative when the controls reach past the inset.
    const int captionWidth = std::max(0, std::min(m_caption->sizeHint().width(), x - inset));
    m_caption->setGeometry(inset, 0, captionWidth, captionRow);
    // A caption cut in the middle of a word reads worse than none; the controls come first.
    m_caption->setVisible(captionWidth >= m_caption->sizeHint().width());

    // Title row: tile, title, then up to 180 points of space. In a narrow reader (beside the
    // canvas in a small window) the space gives way before the title is cut.
    const int rowTop = captionRow;
    const int rowHeight = rules::titleRowHeight;
    m_tile->move(18, rowTop + (rowHeight - m_tile->height()) / 2);
    const int titleLeft = 18 + m_tile->width() + 10;
    const QFontMetrics fm(m_title->font());
    const int rowRoom = std::max(0, w - 16 - titleLeft);
    // With w = 600 and titleLeft = 54, rowRoom is 530. A title measuring 200 gets 350, leaving the
    // 180 free; one measuring 400 gets 402 and the space shrinks to 128; one measuring 700 gets
    // all 530 and is elided.
    const int titleRoom = std::max(rowRoom - 180, std::min(rowRoom, fm.horizontalAdvance(m_fullTitle) + 2));
    const QString shown = fm.elidedText(m_fullTitle, Qt::ElideRight, titleRoom);
    m_title->setText(shown);
    // The label is only as wide as the text shown, so its tooltip doesn't appear over the empty
    // space beside it.
    m_title->setGeometry(titleLeft, rowTop, std::min(titleRoom, fm.horizontalAdvance(shown) + 2), rowHeight);
}

void SourceReaderHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void SourceReaderHeader::applyLook()
{
    QPalette caption = m_caption->palette();
    caption.setColor(QPalette::WindowText, TovanPalette::secondaryLabel());
    m_caption->setPalette(caption);
    QPalette title = m_title->palette();
    title.setColor(QPalette::WindowText, TovanPalette::label());
    m_title->setPalette(title);
    // Icons are drawn in a fixed colour and must be made again when the palette changes; the
    // switch button looks its colours up while painting and needs just a repaint.
    for (QToolButton* button : {m_popOut, m_showCanvas, m_returnToSplit, m_close})
        button->setIcon(TovanSymbols::icon(button->property("tovanSymbol").toString(), TovanPalette::secondaryLabel()));
    m_switch->update();
    m_tile->update();
}

void SourceReaderHeader::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyLook();
}

} // namespace tovan
