/*
 * Shows the source of a question as a clickable card whose height depends on its width.
 * Availability is set once, in the constructor, and drives the enabled state, tooltip, colours,
 * strike-out and trailing label. heightForWidth() and paintEvent() both build on headerHeight(),
 * quoteLines() and the same constants, so their sums must change together or the quote no longer
 * fits. A click runs the stored open action.
 */
#include "canvas/view/question/QuestionSourceContextCard.h"

#include "canvas/view/question/QuestionViewSupport.h"
#include "foundation/TextFolding.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/WrappedTextLines.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tovan {

namespace questionSourceContextCardDetail {
constexpr double kPadding = 15;
constexpr double kSpacing = 10;
constexpr double kHeaderSpacing = 8;
constexpr double kDot = 5;
constexpr double kRadius = 12;
constexpr double kQuoteLineSpacing = 3;
constexpr int kQuoteLines = 2;
} // namespace questionSourceContextCardDetail

QuestionSourceContextCard::QuestionSourceContextCard(QString location, std::optional<QString> quote, bool available,
                                                     double interfaceScale, std::function<void()> open, QColor accent,
                                                     QWidget* parent)
    : QAbstractButton(parent), m_location(std::move(location)), m_quote(std::move(quote)), m_available(available),
      m_scale(interfaceScale), m_open(std::move(open)), m_accent(accent)
{
    setEnabled(m_available);
    setToolTip(m_available ? QStringLiteral("Open source context") : QStringLiteral("The original source is unavailable"));
    // Reads the member, as the parameter has been moved from.
    setAccessibleName(m_location);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Tells layouts that the height follows the width, since a narrower card may need another
    // quote line.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The hand shows over the disabled card too.
    applyPointingHandCursor(this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Availability is tested again because setEnabled() is public and could switch the button
        // back on.
        if (m_available && m_open)
            m_open();
    });
}

QColor QuestionSourceContextCard::tint() const
{
    // Worked out on each call from the widget's scheme, not stored, so a repaint picks up a change
    // of scheme.
    return m_available ? TovanPalette::readableAccent(m_accent, questionView::schemeOf(this))
                       : questionView::role(SemanticColor::secondaryLabel, this);
}

// A missing quote and one that trims to nothing both come back empty, which quoteLines() and
// trailingLabel() treat as no passage.
QString QuestionSourceContextCard::shownQuote() const { return m_quote ? text::trimmed(*m_quote) : QString(); }

QString QuestionSourceContextCard::trailingLabel() const
{
    // Tested first, so a removed source gets this label even when its quote is still shown.
    if (!m_available)
        return QStringLiteral("source removed");
    return shownQuote().isEmpty() ? QStringLiteral("open source") : QStringLiteral("open passage");
}

QFont QuestionSourceContextCard::locationFont() const
{
    QFont f = questionView::font(11, FontWeight::semibold, FontDesign::monospaced, m_scale);
    f.setStrikeOut(!m_available);
    return f;
}

QFont QuestionSourceContextCard::trailingFont() const { return questionView::font(10, FontWeight::medium, FontDesign::system, m_scale); }

QFont QuestionSourceContextCard::quoteFont() const { return questionView::font(12, FontWeight::regular, FontDesign::system, m_scale); }

double QuestionSourceContextCard::headerHeight() const
{
    // The two labels differ in font and size, so the taller one sets the row and both are centred
    // in it.
    return std::max(QFontMetricsF(locationFont()).height(), QFontMetricsF(trailingFont()).height());
}

QStringList QuestionSourceContextCard::quoteLines(double width) const
{
    const QString quote = shownQuote();
    if (quote.isEmpty())
        return {};
    return kit::wrappedTextLines(quote, quoteFont(), width, questionSourceContextCardDetail::kQuoteLines);
}

int QuestionSourceContextCard::heightForWidth(int width) const
{
    using namespace questionSourceContextCardDetail;
    const double s = m_scale;
    double h = 2 * kPadding * s + headerHeight();
    // The same inner width as right - left in paintEvent(), so both wrap the quote alike.
    const QStringList lines = quoteLines(width - 2 * kPadding * s);
    if (!lines.isEmpty()) {
        const double line = QFontMetricsF(quoteFont()).height();
        // At scale 1 with a header of 14 and two lines of 15, 30 + 14 = 44, then 10 + 30 + 3
        // brings it to 87. Without a quote the gap above it is left out too.
        h += kSpacing * s + lines.size() * line + (lines.size() - 1) * kQuoteLineSpacing * s;
    }
    return int(std::ceil(h));
}

// The height is worked out for the hinted width itself, so the two values belong together.
QSize QuestionSourceContextCard::sizeHint() const { return {int(360 * m_scale), heightForWidth(int(360 * m_scale))}; }

QSize QuestionSourceContextCard::minimumSizeHint() const { return {int(120 * m_scale), heightForWidth(int(120 * m_scale))}; }

void QuestionSourceContextCard::paintEvent(QPaintEvent*)
{
    using namespace questionSourceContextCardDetail;
    const double s = m_scale;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor t = tint();
    // Inset by half a pixel so that the 1-wide outline stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = kit::continuousRoundedRect(box, kRadius * s);
    painter.fillPath(shape, TovanPalette::withAlphaScaled(t, 0.05));
    painter.strokePath(shape, QPen(TovanPalette::withAlphaScaled(t, 0.18), 1));

    const double left = kPadding * s;
    const double right = width() - kPadding * s;
    const double top = kPadding * s;
    const double header = headerHeight();
    const double mid = top + header / 2;

    // Without this the dot would get an outline from the painter's pen.
    painter.setPen(Qt::NoPen);
    painter.setBrush(t);
    painter.drawEllipse(QRectF(left, mid - kDot * s / 2, kDot * s, kDot * s));

    // The trailing label is measured first and keeps its full width; the location gets what
    // remains.
    const QString trailing = trailingLabel();
    const double trailingWidth = QFontMetricsF(trailingFont()).horizontalAdvance(trailing);
    painter.setFont(trailingFont());
    // This pen stays in force for the location drawn below.
    painter.setPen(t);
    painter.drawText(QRectF(right - trailingWidth, top, trailingWidth, header), Qt::AlignVCenter | Qt::AlignRight, trailing);

    const double locationX = left + kDot * s + kHeaderSpacing * s;
    // At scale 1, with a card 360 wide and a label of 70, this is 345 - 70 - 8 - 8 - 28 = 231. On
    // a narrow card it can fall below zero, hence the qMax calls.
    const double locationRoom = right - trailingWidth - 8 * s - kHeaderSpacing * s - locationX;
    painter.setFont(locationFont());
    painter.drawText(QRectF(locationX, top, qMax(0.0, locationRoom), header), Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(locationFont()).elidedText(m_location, Qt::ElideRight, qMax(0.0, locationRoom)));

    const QStringList lines = quoteLines(right - left);
    if (lines.isEmpty())
        return;
    painter.setFont(quoteFont());
    // The quote of a removed source takes the secondary colour as it is, without the 0.85 fade.
    painter.setPen(m_available ? TovanPalette::withAlphaScaled(t, 0.85)
                               : questionView::role(SemanticColor::secondaryLabel, this));
    const double lineHeight = QFontMetricsF(quoteFont()).height();
    double y = top + header + kSpacing * s;
    for (const QString& line : lines) {
        painter.drawText(QRectF(left, y, right - left, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        // Each step is one line plus its spacing, matching the sum in heightForWidth(), which
        // counts spacing only between lines.
        y += lineHeight + kQuoteLineSpacing * s;
    }
}

} // namespace tovan
