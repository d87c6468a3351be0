/*
 * Draws a small tag for the learning gap a question explores: an icon, then one line of text,
 * inside a rounded outline. The padding, icon, font and corner radius follow the interface scale,
 * while the outline stays 1 wide. The size hints, shownText() and paintEvent() repeat the same sum
 * of padding, icon and gap, so a change to one must be made in the others. A layout may squeeze
 * the tag down to its icon, and the text is then cut to the room left.
 */
#include "canvas/view/question/QuestionGapContextTag.h"

#include "canvas/view/question/QuestionViewSupport.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tovan {

namespace questionGapContextTagDetail {
constexpr double kPadding = 11;
constexpr double kHeight = 32;
constexpr double kRadius = 8;
constexpr double kIconGap = 5;
} // namespace questionGapContextTagDetail

QuestionGapContextTag::QuestionGapContextTag(CanvasQuestionGapContext context, double interfaceScale, QColor accent,
                                             QColor matteFill, QWidget* parent)
    : QWidget(parent), m_context(std::move(context)), m_scale(interfaceScale), m_accent(accent), m_matte(matteFill)
{
    // Maximum lets a layout shrink the tag below its hint but not stretch it past its text.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Reads the member because the context parameter has already been moved from.
    setAccessibleName(QStringLiteral("Exploring learning gap: ") + m_context.principleTitle);
}

QString QuestionGapContextTag::text() const { return QStringLiteral("Exploring gap: ") + m_context.principleTitle; }

QFont QuestionGapContextTag::textFont() const { return questionView::font(11, FontWeight::semibold, FontDesign::system, m_scale); }

double QuestionGapContextTag::symbolSize() const { return 12 * m_scale; }

QString QuestionGapContextTag::shownText() const
{
    using namespace questionGapContextTagDetail;
    // At scale 1 the fixed parts take 22 + 12 + 5 = 39, so a tag 139 wide leaves 100 for the text.
    // At the minimum width of 34 the result is -5, which the qMax below turns into 0.
    const double room = width() - 2 * kPadding * m_scale - symbolSize() - kIconGap * m_scale;
    return QFontMetricsF(textFont()).elidedText(text(), Qt::ElideRight, qMax(0.0, room));
}

QSize QuestionGapContextTag::sizeHint() const
{
    using namespace questionGapContextTagDetail;
    const double textWidth = QFontMetricsF(textFont()).horizontalAdvance(text());
    const double w = 2 * kPadding * m_scale + symbolSize() + kIconGap * m_scale + textWidth;
    return {int(std::ceil(w)), int(std::ceil(kHeight * m_scale))};
}

QSize QuestionGapContextTag::minimumSizeHint() const
{
    using namespace questionGapContextTagDetail;
    return {int(std::ceil(2 * kPadding * m_scale + symbolSize())), int(std::ceil(kHeight * m_scale))};
}

void QuestionGapContextTag::paintEvent(QPaintEvent*)
{
    using namespace questionGapContextTagDetail;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1-wide outline, centred on its path, inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = kit::continuousRoundedRect(box, kRadius * m_scale);
    painter.fillPath(shape, m_matte);
    painter.strokePath(shape, QPen(TovanPalette::withAlpha(m_accent, 0.28), 1));

    const double icon = symbolSize();
    double x = kPadding * m_scale;
    TovanSymbols::paint(&painter, QRectF(x, (height() - icon) / 2, icon, icon), QStringLiteral("sparkle.magnifyingglass"),
                        m_accent);
    x += icon + kIconGap * m_scale;
    painter.setFont(textFont());
    painter.setPen(m_accent);
    painter.drawText(QRectF(x, 0, width() - x - kPadding * m_scale, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     shownText());
}

} // namespace tovan
