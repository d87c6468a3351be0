/*
 * Builds a card from an icon, three texts, a retry button and a spinner, and shows the parts its
 * content calls for. setContent fills the widgets and calls placeChildren, which resizeEvent runs
 * again for each new size. contentHeight and placeChildren walk the same column of heights and
 * gaps, so a change to one must be made in the other, or sizeFor gives a size the parts do not
 * fit. A click on the button leaves the card as retryRequested.
 */
#include "mindmap/view/MindMapStateCard.h"

#include "ui-kit/BorderBeamButton.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanActivitySpinner.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>

namespace tovan {

namespace mindmapstatecard_detail {

constexpr int iconSide = 72;
constexpr int partSpacing = 22;
constexpr int textSpacing = 10;

// The symbol on its faint green tile.
class StateIcon final : public QWidget {
public:
    explicit StateIcon(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(iconSide, iconSide);
        // Lets mouse events over the icon go to the card beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setWarning(bool warning)
    {
        m_warning = warning;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor green = TovanPalette::color(SemanticColor::green);
        p.setPen(Qt::NoPen);
        p.setBrush(TovanPalette::withAlpha(green, 0.08));
        p.drawRoundedRect(QRectF(rect()), 22, 22);
        // A warning changes the glyph alone to orange; the tile stays green.
        const QColor tint = m_warning ? TovanPalette::color(SemanticColor::orange) : green;
        const double glyph = 32;
        TovanSymbols::paint(&p, QRectF((iconSide - glyph) / 2, (iconSide - glyph) / 2, glyph, glyph),
                            MindMapStateCardContent::symbol(m_warning), tint);
    }

private:
    bool m_warning = false;
};

QLabel* makeLabel(QWidget* parent, const QFont& font)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    // Wrapping makes a label's height depend on its width, which contentHeight and placeChildren
    // rely on through heightForWidth.
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFont(font);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

} // namespace mindmapstatecard_detail

MindMapStateCard::MindMapStateCard(QWidget* parent) : QWidget(parent)
{
    using namespace mindmapstatecard_detail;
    // paintEvent fills just a rounded rectangle, so the corners outside it keep showing what lies
    // behind the card.
    setAttribute(Qt::WA_NoSystemBackground);
    m_icon = new StateIcon(this);
    QFont eyebrow = TovanFonts::font(10, FontWeight::bold);
    eyebrow.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    m_eyebrow = makeLabel(this, eyebrow);
    m_eyebrow->setText(MindMapStateCardContent::eyebrow());
    m_title = makeLabel(this, TovanFonts::font(25, FontWeight::bold));
    m_body = makeLabel(this, TovanFonts::font(13, FontWeight::regular));
    m_tryAgain = new BorderBeamButton(MindMapStateCardContent::tryAgainTitle(), std::nullopt, std::nullopt, this);
    applyPointingHandCursor(m_tryAgain);
    connect(m_tryAgain, &QAbstractButton::clicked, this, &MindMapStateCard::retryRequested);
    m_spinner = new TovanActivitySpinner(TovanActivitySpinner::Size::small, this);
    m_spinner->setAccessibleName(MindMapStateCardContent::spinnerLabel());
    restyle();
    // Comes after the widgets are created, because setContent writes to them.
    setContent(MindMapStateCardContent::of(false, false, false, std::nullopt));
}

void MindMapStateCard::setContent(const MindMapStateCardContent& content)
{
    // An empty title means the widgets have not been filled yet. The first call must then go
    // through even if its content equals the default m_content.
    const bool first = m_title->text().isEmpty();
    if (content == m_content && !first)
        return;
    m_content = content;
    // The cast holds because the constructor assigns nothing but a StateIcon to m_icon, whose type
    // is local to this file.
    static_cast<mindmapstatecard_detail::StateIcon*>(m_icon)->setWarning(content.showsWarning);
    m_title->setText(content.title);
    m_body->setText(content.body);
    m_tryAgain->setVisible(content.state == MindMapStateCardContent::State::failed);
    m_spinner->setVisible(content.state == MindMapStateCardContent::State::busy);
    // New texts can wrap to other heights while the card keeps its size, in which case no resize
    // event would move the parts.
    placeChildren();
    updateGeometry();
}

void MindMapStateCard::restyle()
{
    QPalette secondary = palette();
    // WindowText is the palette role QLabel draws its text with.
    secondary.setColor(QPalette::WindowText, TovanPalette::secondaryLabel());
    m_eyebrow->setPalette(secondary);
    m_body->setPalette(secondary);
    QPalette primary = palette();
    primary.setColor(QPalette::WindowText, TovanPalette::label());
    m_title->setPalette(primary);
}

void MindMapStateCard::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // restyle sets palettes on the labels and not on the card itself, so it does not trigger this
    // handler again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        restyle();
}

int MindMapStateCard::contentHeight(int w) const
{
    using namespace mindmapstatecard_detail;
    // Expects the width inside the padding. The icon and its gap take 72 + 22 = 94 before any
    // text; the button or spinner adds its own gap and height only in the state that shows it.
    int h = iconSide + partSpacing;
    h += m_eyebrow->heightForWidth(w) + textSpacing + m_title->heightForWidth(w) + textSpacing
         + m_body->heightForWidth(w);
    if (m_content.state == MindMapStateCardContent::State::failed)
        h += partSpacing + m_tryAgain->sizeHint().height();
    else if (m_content.state == MindMapStateCardContent::State::busy)
        h += partSpacing + m_spinner->sizeHint().height();
    return h;
}

QSize MindMapStateCard::sizeFor(int availableWidth) const
{
    // An available width of 900 gives 460 and texts 396 wide; 300 gives 300 and 236. The floor is
    // 2 × 32 + 40 = 104, so for a smaller available width the result is wider than asked.
    const int w = std::max(2 * padding + 40, std::min(maximumCardWidth, availableWidth));
    return QSize(w, contentHeight(w - 2 * padding) + 2 * padding);
}

void MindMapStateCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

void MindMapStateCard::placeChildren()
{
    using namespace mindmapstatecard_detail;
    // At a width of 64 or less no room is left between the paddings, and the parts stay where they
    // are.
    const int w = width() - 2 * padding;
    if (w <= 0)
        return;
    int y = padding;
    m_icon->move((width() - iconSide) / 2, y);
    y += iconSide + partSpacing;
    for (QLabel* label : {m_eyebrow, m_title, m_body}) {
        const int h = label->heightForWidth(w);
        label->setGeometry(padding, y, w, h);
        // No text gap follows the body, since the larger part gap is added after the loop.
        y += h + (label == m_body ? 0 : textSpacing);
    }
    y += partSpacing;
    // Button and spinner share the same place below the texts; setContent shows at most one of
    // them, as each belongs to a different state.
    const QSize button = m_tryAgain->sizeHint();
    m_tryAgain->setGeometry((width() - button.width()) / 2, y, button.width(), button.height());
    const QSize spinner = m_spinner->sizeHint();
    m_spinner->setGeometry((width() - spinner.width()) / 2, y, spinner.width(), spinner.height());
}

void MindMapStateCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1-wide outline inside the widget, where it would otherwise be
    // clipped to half its width.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(TovanPalette::windowBackground());
    p.setPen(QPen(TovanPalette::withAlpha(TovanPalette::label(), 0.08), 1));
    p.drawRoundedRect(card, cornerRadius, cornerRadius);
}

} // namespace tovan
