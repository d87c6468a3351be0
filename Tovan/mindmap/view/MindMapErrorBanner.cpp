/*
 * Lays out and paints a banner with a warning triangle, a message of up to two wrapped lines, a
 * Retry button and a dismiss button. The message is painted by hand, while the buttons are child
 * widgets whose clicks are passed on as signals; nothing here hides the banner. sizeFor only
 * computes a size, which the owner has to apply, and the resize then moves the buttons. Measuring
 * and painting wrap with the same font, width sum and line limit, so the height returned suits the
 * lines drawn.
 */
#include "mindmap/view/MindMapErrorBanner.h"

#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/SchemeInk.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WrappedTextLines.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPushButton>

namespace tovan {

namespace mindmaperrorbanner_detail {

constexpr int paddingX = 12;
constexpr int spacing = 9;
constexpr int glyph = 14;
constexpr int paddingY = 6;

QFont captionFont() { return TovanFonts::font(TextStyle::caption); }

} // namespace mindmaperrorbanner_detail

MindMapErrorBanner::MindMapErrorBanner(QWidget* parent) : QWidget(parent)
{
    // The corners outside the rounded shape stay unpainted, so Qt must not fill a background there
    // first.
    setAttribute(Qt::WA_NoSystemBackground);
    const QFont caption = mindmaperrorbanner_detail::captionFont();
    m_retry = new QPushButton(QStringLiteral("Retry"), this);
    m_retry->setFont(caption);
    m_retry->setAutoDefault(false);
    applyPointingHandCursor(m_retry);
    connect(m_retry, &QPushButton::clicked, this, &MindMapErrorBanner::retryRequested);
    m_dismiss = new QPushButton(this);
    m_dismiss->setFlat(true);
    schemeInk::followSymbol(m_dismiss, QStringLiteral("xmark"), SemanticColor::secondaryLabel);
    m_dismiss->setIconSize(QSize(11, 11));
    m_dismiss->setFixedSize(22, 22);
    m_dismiss->setAutoDefault(false);
    m_dismiss->setAccessibleName(QStringLiteral("Dismiss map error"));
    m_dismiss->setToolTip(QStringLiteral("Dismiss map error"));
    m_dismiss->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    applyPointingHandCursor(m_dismiss);
    connect(m_dismiss, &QPushButton::clicked, this, &MindMapErrorBanner::dismissRequested);
}

void MindMapErrorBanner::setMessage(const QString& message)
{
    m_message = message;
    // The message is painted and has no label of its own, so a screen reader gets it from here.
    setAccessibleDescription(message);
    place();
    update();
}

// What is left for the text after the fixed parts, never below 0. With a Retry 60 wide these take
// 24 + 14 + 9 + 60 + 9 + 22 + 9 = 147, so a banner of 400 leaves 253.
int MindMapErrorBanner::messageWidth(int bannerWidth) const
{
    using namespace mindmaperrorbanner_detail;
    return std::max(0, bannerWidth - 2 * paddingX - glyph - spacing - m_retry->sizeHint().width() - spacing
                           - m_dismiss->width() - spacing);
}

QStringList MindMapErrorBanner::shownLines() const
{
    return kit::wrappedTextLines(m_message, mindmaperrorbanner_detail::captionFont(), messageWidth(width()), 2);
}

QSize MindMapErrorBanner::sizeFor(int maximumWidth) const
{
    using namespace mindmaperrorbanner_detail;
    const QFontMetricsF metrics(captionFont());
    // Rounded up with a pixel to spare, so that a message that fits on one line is not wrapped
    // over a fraction.
    const int natural = int(std::ceil(metrics.horizontalAdvance(m_message))) + 1;
    // The same sum that messageWidth subtracts: change both together.
    const int chrome = 2 * paddingX + glyph + spacing + m_retry->sizeHint().width() + spacing + m_dismiss->width()
                       + spacing;
    const int w = std::max(0, std::min(maximumWidth, natural + chrome));
    const QStringList lines = kit::wrappedTextLines(m_message, captionFont(), messageWidth(w), 2);
    const int textHeight = int(std::ceil(metrics.lineSpacing() * lines.size()));
    // With a line spacing of 15, two lines give 30 + 12 = 42, while one gives 27 and is raised to
    // the minimum of 40.
    return QSize(w, std::max(minimumHeight, textHeight + 2 * paddingY));
}

void MindMapErrorBanner::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void MindMapErrorBanner::place()
{
    using namespace mindmaperrorbanner_detail;
    const QSize retry = m_retry->sizeHint();
    const int right = width() - paddingX;
    // Placed from the right edge inwards: Retry is positioned from the dismiss button's new x, so
    // this move comes first.
    m_dismiss->move(right - m_dismiss->width(), (height() - m_dismiss->height()) / 2);
    m_retry->setGeometry(m_dismiss->x() - spacing - retry.width(), (height() - retry.height()) / 2, retry.width(),
                         retry.height());
}

void MindMapErrorBanner::paintEvent(QPaintEvent*)
{
    using namespace mindmaperrorbanner_detail;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so the one-pixel outline falls on whole pixels inside the widget.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The regular material: the control background, nearly opaque.
    p.setBrush(TovanPalette::withAlpha(TovanPalette::controlBackground(), 0.94));
    p.setPen(QPen(TovanPalette::withAlpha(TovanPalette::color(SemanticColor::orange), 0.35), 1));
    p.drawRoundedRect(shape, cornerRadius, cornerRadius);

    TovanSymbols::paint(&p, QRectF(paddingX, (height() - glyph) / 2.0, glyph, glyph),
                        QStringLiteral("exclamationmark.triangle"), TovanPalette::color(SemanticColor::orange));
    const QFont font = captionFont();
    const QFontMetricsF metrics(font);
    const QStringList lines = shownLines();
    p.setFont(font);
    p.setPen(TovanPalette::label());
    const double x = paddingX + glyph + spacing;
    // drawText takes a baseline, so the ascent is added to the top of the centred block of lines.
    double y = (height() - metrics.lineSpacing() * lines.size()) / 2 + metrics.ascent();
    for (const QString& line : lines) {
        p.drawText(QPointF(x, y), line);
        y += metrics.lineSpacing();
    }
}

} // namespace tovan
