/*
 * Paints a capsule button and sizes it from its own label. labelWidth() is the shared measure:
 * sizeHint() adds the style's insets to it, while placeSpinner() and paintEvent() both centre the
 * label with it, so the three must agree on which parts are present and how wide they are. The
 * spinner is a child widget that draws itself; painting only leaves room for it. Setters that
 * change the label's width call updateGeometry() as well as update(), and colours are looked up
 * again at each paint.
 */
#include "assessments/view/QuizButton.h"

#include "assessments/view/QuizColors.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanActivitySpinner.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanSymbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tovan {

namespace quizbutton_detail {
constexpr double kGap = 8;
// Scales the symbol with the text and rounds to a whole size: a 13 pixel font gives 13.65, so 14.
double symbolSize(const QFont& font) { return std::round(font.pixelSize() * 1.05); }
} // namespace quizbutton_detail

namespace quizButtonStyle {
// The primary style starts from its own background colour and ignores `secondary`; the secondary
// style has no colour of its own and tints `secondary` with 0.055, or 0.11 while pressed.
QColor fill(const QuizButtonStyle& style, bool pressed, const QColor& secondary)
{
    if (const auto* primary = std::get_if<QuizPrimaryButtonStyle>(&style))
        return TovanPalette::withAlphaScaled(primary->backgroundColor,
                                             pressed ? QuizPrimaryButtonStyle::kPressedFill : 1.0);
    return TovanPalette::withAlpha(secondary, pressed ? QuizSecondaryButtonStyle::kPressedFill
                                                      : QuizSecondaryButtonStyle::kFill);
}

double inset(const QuizButtonStyle& style)
{
    return std::holds_alternative<QuizPrimaryButtonStyle>(style) ? QuizPrimaryButtonStyle::kInset
                                                                  : QuizSecondaryButtonStyle::kInset;
}
} // namespace quizButtonStyle

QuizButton::QuizButton(QuizButtonStyle style, const QString& text, QWidget* parent)
    : QAbstractButton(parent), m_style(std::move(style))
{
    setText(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Tab reaches the button, but a click leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
}

void QuizButton::setButtonStyle(QuizButtonStyle style)
{
    m_style = std::move(style);
    if (m_spinner)
        m_spinner->setColor(currentLabelColor());
    updateGeometry();
    update();
}

void QuizButton::setTrailingSymbol(const QString& symbolName)
{
    if (symbolName == m_symbol)
        return;
    m_symbol = symbolName;
    updateGeometry();
    update();
}

// The spinner is made on the first busy call and afterwards only hidden and shown again; as a
// child of the button it is deleted with it.
void QuizButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy && !m_spinner) {
        m_spinner = new TovanActivitySpinner(TovanActivitySpinner::Size::small, this);
        // Without this the spinner would take the clicks that land on it instead of the button.
        m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    if (m_spinner) {
        // In the label's colour: plain white would vanish on the light capsule of the dark scheme.
        m_spinner->setColor(currentLabelColor());
        m_spinner->setVisible(busy);
    }
    updateGeometry();
    // Must follow the change of m_busy, because labelWidth() counts the spinner only while busy.
    // If the layout then resizes the button, resizeEvent() places the spinner again.
    placeSpinner();
    update();
}

void QuizButton::setLabelColor(std::optional<QColor> color)
{
    m_labelColor = color;
    update();
}

QFont QuizButton::labelFont() const
{
    const bool primary = std::holds_alternative<QuizPrimaryButtonStyle>(m_style);
    return TovanFonts::font(TextStyle::subheadline, primary ? FontWeight::bold : FontWeight::semibold);
}

QColor QuizButton::currentFill() const
{
    return quizButtonStyle::fill(m_style, isDown(), quizLook::role(SemanticColor::secondaryLabel, this));
}

// A colour given to setLabelColor() counts only in the secondary style; the primary style's
// foreground wins over it.
QColor QuizButton::currentLabelColor() const
{
    if (const auto* primary = std::get_if<QuizPrimaryButtonStyle>(&m_style))
        return primary->foregroundColor;
    return m_labelColor ? *m_labelColor : quizLook::role(SemanticColor::label, this);
}

// Each optional part brings its own gap, so text alone has none. With a 13 pixel font a symbol
// adds 8 + 14 = 22.
double QuizButton::labelWidth() const
{
    using namespace quizbutton_detail;
    const QFont font = labelFont();
    double w = QFontMetricsF(font).horizontalAdvance(text());
    if (!m_symbol.isEmpty())
        w += kGap + symbolSize(font);
    if (m_busy)
        w += kGap + TovanActivitySpinner::diameter(TovanActivitySpinner::Size::small);
    return w;
}

// Rounds up so the label is not cut: a primary label 60.3 wide gives 60.3 + 2 * 17 = 94.3, so 95.
QSize QuizButton::sizeHint() const
{
    const double labelHeight = QFontMetricsF(labelFont()).height();
    const double h = std::max(quizButtonStyle::kMinimumHeight, std::ceil(labelHeight));
    return {int(std::ceil(labelWidth() + 2 * quizButtonStyle::inset(m_style))), int(h)};
}

void QuizButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    placeSpinner();
}

void QuizButton::placeSpinner()
{
    if (!m_spinner)
        return;
    const double d = TovanActivitySpinner::diameter(TovanActivitySpinner::Size::small);
    // The same left edge as in paintEvent(): a button 120 wide with a label of 80 starts it at 20.
    const double x = (width() - labelWidth()) / 2;
    m_spinner->setGeometry(int(std::round(x)), int(std::round((height() - d) / 2)), int(std::ceil(d)), int(std::ceil(d)));
}

void QuizButton::paintEvent(QPaintEvent*)
{
    using namespace quizbutton_detail;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const QPainterPath capsule = kit::capsule(box);
    painter.fillPath(capsule, currentFill());
    if (std::holds_alternative<QuizSecondaryButtonStyle>(m_style))
        painter.strokePath(kit::capsule(box.adjusted(0.5, 0.5, -0.5, -0.5)),
                           QPen(quizLook::role(SemanticColor::secondaryLabel, this, QuizSecondaryButtonStyle::kOutline), 1));

    const QFont font = labelFont();
    const QColor ink = currentLabelColor();
    // Text begins after the spinner's diameter and one gap, the same amount labelWidth() added for
    // it; changing one without the other would make them overlap or drift apart.
    double x = (width() - labelWidth()) / 2;
    if (m_busy)
        x += TovanActivitySpinner::diameter(TovanActivitySpinner::Size::small) + kGap;
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text());
    painter.setFont(font);
    painter.setPen(ink);
    // The text box has 1 to spare against rounding; the symbol's position is taken from textWidth
    // without it.
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (!m_symbol.isEmpty()) {
        const double s = symbolSize(font);
        TovanSymbols::paint(&painter, QRectF(x + textWidth + kGap, (height() - s) / 2, s, s), m_symbol, ink);
    }
    // Drawn last, over fill and label. The pen is 2 wide and its path lies 1 inside, so the ring
    // stays within the widget.
    if (hasFocus() && focusPolicy() != Qt::NoFocus) {
        painter.strokePath(kit::capsule(box.adjusted(1, 1, -1, -1)),
                           QPen(quizLook::role(SemanticColor::accent, this, 0.6), 2));
    }
}

} // namespace tovan
