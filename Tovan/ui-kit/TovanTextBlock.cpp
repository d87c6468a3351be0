#include "ui-kit/TovanTextBlock.h"

#include "ui-kit/WidgetColorScheme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace tovan {

// The wrapped lines of the text as last drawn, at the width they were set for.
struct TovanTextBlock::SetLines {
    double width = -1;
    std::vector<std::unique_ptr<QTextLayout>> layouts; // one per paragraph, lines placed in the block
};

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

// Sets every paragraph of `text` at `width`, one layout per paragraph, each line placed at its top
// in the block; `height` is the block's height.
std::vector<std::unique_ptr<QTextLayout>> setParagraphs(const QString& text, const QFont& font,
                                                        const TextBlockStyle& style, double width, double& height)
{
    QTextOption option(style.alignment);
    option.setWrapMode(style.wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    std::vector<std::unique_ptr<QTextLayout>> layouts;
    double y = 0;
    bool first = true;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        auto layout = std::make_unique<QTextLayout>(paragraph, font);
        layout->setTextOption(option);
        layout->beginLayout();
        while (true) {
            QTextLine line = layout->createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(std::max(width, 1.0));
            if (!first)
                y += style.lineSpacing;
            first = false;
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout->endLayout();
        layouts.push_back(std::move(layout));
    }
    height = y;
    return layouts;
}

// Lays out every paragraph of `text` at `width`; calls `each` per line with its layout and line.
template <typename Each>
double layoutLines(const QString& text, const QFont& font, const TextBlockStyle& style, double width, Each each)
{
    double height = 0;
    for (const std::unique_ptr<QTextLayout>& layout : setParagraphs(text, font, style, width, height))
        for (int i = 0; i < layout->lineCount(); ++i) {
            QTextLine line = layout->lineAt(i);
            each(*layout, line, SetLine{line.y(), line.height()});
        }
    return height;
}

// A one-line text as drawn at `width`: the font shrunk to fit (down to the style's smallest scale)
// and the text elided at the end if it still does not fit.
struct OneLine {
    QFont font;
    QString shown;
};

void drawOneLine(QPainter& painter, const OneLine& one, const TextBlockStyle& style, const QRectF& rect)
{
    painter.setFont(one.font);
    const QFontMetricsF fm(one.font);
    // Baseline of the shrunk line centred in the full-size line's height.
    const double full = QFontMetricsF(style.font).height();
    const QRectF line(rect.left(), rect.top() + (full - fm.height()) / 2, rect.width(), fm.height());
    painter.drawText(line, int(style.alignment | Qt::AlignTop) | Qt::TextSingleLine, one.shown);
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

void TovanTextBlock::forgetMeasures()
{
    m_natural.reset();
    m_heights.fill({});
    m_lines.reset();
    m_oneLineWidth = -1;
}

void TovanTextBlock::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    forgetMeasures();
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

void TovanTextBlock::setStyle(const TextBlockStyle& style)
{
    m_style = style;
    forgetMeasures();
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

namespace {
textblock_detail::OneLine oneLineAt(const QString& text, const TextBlockStyle& style, double width)
{
    QFont font = textblock_detail::scaledFont(style.font, TovanTextBlock::fittedScale(text, style, width));
    QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
    return {std::move(font), std::move(shown)};
}
} // namespace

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
        textblock_detail::drawOneLine(painter, oneLineAt(text, style, rect.width()), style, rect);
        painter.restore();
        return;
    }
    painter.setFont(style.font);
    textblock_detail::layoutLines(text, style.font, style, rect.width(), [&](QTextLayout&, QTextLine& line, auto) {
        // The line is already placed at its top in the block.
        line.draw(&painter, rect.topLeft());
    });
    painter.restore();
}

QSizeF TovanTextBlock::naturalSize() const
{
    if (!m_natural)
        m_natural = naturalSize(m_text, m_style);
    return *m_natural;
}

QSize TovanTextBlock::sizeHint() const
{
    const QSizeF natural = naturalSize();
    return {int(std::ceil(natural.width())), int(std::ceil(natural.height()))};
}

QSize TovanTextBlock::minimumSizeHint() const
{
    return {0, heightForWidth(width() > 0 ? width() : sizeHint().width())};
}

int TovanTextBlock::heightForWidth(int width) const
{
    for (const KeptHeight& kept : m_heights)
        if (kept.width == width)
            return kept.height;
    const int height = int(std::ceil(heightAt(m_text, m_style, width)));
    m_heights[m_nextHeight] = {width, height};
    m_nextHeight = (m_nextHeight + 1) % m_heights.size();
    return height;
}

void TovanTextBlock::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor color = m_style.colorIn(colorSchemeOf(this));
    if (!m_style.wraps) {
        // The fitted font and the elided text are kept per width too.
        const double width = rect().width();
        if (m_oneLineWidth != width) {
            textblock_detail::OneLine one = oneLineAt(m_text, m_style, width);
            m_oneLineFont = std::move(one.font);
            m_oneLineShown = std::move(one.shown);
            m_oneLineWidth = width;
        }
        p.setPen(color);
        textblock_detail::drawOneLine(p, {m_oneLineFont, m_oneLineShown}, m_style, rect());
        return;
    }
    // Wrapped text is set once per width and drawn from the kept lines after that.
    const double width = rect().width();
    if (!m_lines || m_lines->width != width) {
        auto lines = std::make_shared<SetLines>();
        lines->width = width;
        double height = 0;
        lines->layouts = textblock_detail::setParagraphs(m_text, m_style.font, m_style, width, height);
        m_lines = std::move(lines);
    }
    p.setPen(color);
    p.setFont(m_style.font);
    for (const std::unique_ptr<QTextLayout>& layout : m_lines->layouts)
        layout->draw(&p, QPointF(0, 0));
}

void TovanTextBlock::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

} // namespace tovan
