#include "ui-kit/TovanTextBlock.h"

#include "ui-kit/WidgetColorScheme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace tovan {

namespace {
namespace textblock_detail {

struct SetLine {
    double y;      // top, from the block's top
    double height; // the line's own height
};

QFont scaledFont(const QFont& font, double scale)
{
    if (scale >= 1)
        return font;
    QFont f = font;
    const double base = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    f.setPixelSize(std::max(1, int(std::floor(base * scale))));
    return f;
}

// Lays out every paragraph of `text` at `width`; calls `each` per line with its layout and line.
template <typename Each>
double layoutLines(const QString& text, const QFont& font, const TextBlockStyle& style, double width, Each each)
{
    QTextOption option(style.alignment);
    option.setWrapMode(style.wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    double y = 0;
    bool first = true;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(std::max(width, 1.0));
            line.setPosition(QPointF(0, 0));
        }
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i) {
            QTextLine line = layout.lineAt(i);
            if (!first)
                y += style.lineSpacing;
            first = false;
            each(layout, line, SetLine{y, line.height()});
            y += line.height();
        }
    }
    return y;
}

double naturalWidth(const QString& text, const QFont& font)
{
    const QFontMetricsF fm(font);
    double widest = 0;
    for (const QString& paragraph : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(paragraph));
    return std::ceil(widest);
}

} // namespace textblock_detail
} // namespace

QColor TextBlockStyle::colorIn(ColorScheme scheme) const
{
    QColor c = fixedColor ? *fixedColor : TovanPalette::color(role, scheme);
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

TovanTextBlock::TovanTextBlock(QString text, TextBlockStyle style, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_style(std::move(style))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(m_text);
}

void TovanTextBlock::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

void TovanTextBlock::setStyle(const TextBlockStyle& style)
{
    m_style = style;
    updateGeometry();
    update();
}

QSizeF TovanTextBlock::naturalSize(const QString& text, const TextBlockStyle& style)
{
    const double width = textblock_detail::naturalWidth(text, style.font);
    return {width, heightAt(text, style, width + 1)};
}

double TovanTextBlock::fittedScale(const QString& text, const TextBlockStyle& style, double width)
{
    if (style.wraps || style.minimumScaleFactor >= 1 || text.isEmpty())
        return 1;
    const double natural = QFontMetricsF(style.font).horizontalAdvance(text);
    if (natural <= width)
        return 1;
    return std::max(style.minimumScaleFactor, width / natural);
}

bool TovanTextBlock::elides(const QString& text, const TextBlockStyle& style, double width)
{
    if (style.wraps)
        return false;
    const QFont font = textblock_detail::scaledFont(style.font, fittedScale(text, style, width));
    return QFontMetricsF(font).horizontalAdvance(text) > width + 0.5;
}

double TovanTextBlock::heightAt(const QString& text, const TextBlockStyle& style, double width)
{
    if (!style.wraps) {
        // One line keeps the height of its full-size font, whatever it shrinks to.
        return std::ceil(QFontMetricsF(style.font).height());
    }
    return std::ceil(textblock_detail::layoutLines(text, style.font, style, width, [](auto&, auto&, auto) {}));
}

int TovanTextBlock::lineCountAt(const QString& text, const TextBlockStyle& style, double width)
{
    if (!style.wraps)
        return 1;
    int n = 0;
    textblock_detail::layoutLines(text, style.font, style, width, [&](auto&, auto&, auto) { ++n; });
    return n;
}

void TovanTextBlock::paint(QPainter& painter, const QString& text, const TextBlockStyle& style, const QRectF& rect,
                           const QColor& color)
{
    painter.save();
    painter.setPen(color);
    if (!style.wraps) {
        const QFont font = textblock_detail::scaledFont(style.font, fittedScale(text, style, rect.width()));
        painter.setFont(font);
        const QFontMetricsF fm(font);
        const QString shown = fm.elidedText(text, Qt::ElideRight, rect.width());
        // Baseline of the shrunk line centred in the full-size line's height.
        const double full = QFontMetricsF(style.font).height();
        const QRectF line(rect.left(), rect.top() + (full - fm.height()) / 2, rect.width(), fm.height());
        painter.drawText(line, int(style.alignment | Qt::AlignTop) | Qt::TextSingleLine, shown);
        painter.restore();
        return;
    }
    painter.setFont(style.font);
    textblock_detail::layoutLines(text, style.font, style, rect.width(), [&](QTextLayout&, QTextLine& line, auto set) {
        line.draw(&painter, QPointF(rect.left(), rect.top() + set.y));
    });
    painter.restore();
}

QSize TovanTextBlock::sizeHint() const
{
    const QSizeF natural = naturalSize(m_text, m_style);
    return {int(std::ceil(natural.width())), int(std::ceil(natural.height()))};
}

QSize TovanTextBlock::minimumSizeHint() const
{
    return {0, heightForWidth(width() > 0 ? width() : sizeHint().width())};
}

int TovanTextBlock::heightForWidth(int width) const
{
    return int(std::ceil(heightAt(m_text, m_style, width)));
}

void TovanTextBlock::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    paint(p, m_text, m_style, rect(), m_style.colorIn(colorSchemeOf(this)));
}

void TovanTextBlock::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace tovan
