/*
 * Paints a flat green label followed by a right arrow and takes clicks within a rounded shape.
 * setState supplies the label and the enabled state; sizeHint and paintEvent then measure that
 * label with the same font and spacing, so the width asked for fits what is drawn.
 */
#include "canvas/view/hub/NotebookCanvasRootBrowserButton.h"

#include "canvas/view/hub/NotebookCanvasHubGeometry.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tovan {

namespace notebookCanvasRootBrowserButtonDetail {
QFont titleFont()
{
    return TovanFonts::font(NotebookCanvasRootBrowserButton::titlePixelSize, FontWeight::medium);
}
} // namespace notebookCanvasRootBrowserButtonDetail

NotebookCanvasRootBrowserButton::NotebookCanvasRootBrowserButton(QWidget* parent) : QAbstractButton(parent)
{
    setToolTip(canvashub::rootBrowserHelp());
    setAccessibleName(canvashub::rootBrowserHelp());
    setFocusPolicy(Qt::TabFocus);
    applyPointingHandCursor(this);
    // Until the first setState the button carries the label for an empty list and takes no clicks.
    setText(canvashub::rootBrowserTitle({}, std::nullopt));
    setEnabled(false);
}

void NotebookCanvasRootBrowserButton::setState(const QString& title, bool enabled)
{
    if (title != text()) {
        setText(title);
        // The width hint depends on the label, so the layout has to ask for it again.
        updateGeometry();
    }
    setEnabled(enabled);
    update();
}

QSize NotebookCanvasRootBrowserButton::sizeHint() const
{
    const double textWidth = QFontMetricsF(notebookCanvasRootBrowserButtonDetail::titleFont()).horizontalAdvance(text());
    // A label 60.3 wide gives 16 + 60.3 + 7 + 14 = 97.3, rounded up to 98 so that the content is
    // not squeezed.
    return QSize(int(std::ceil(horizontalInset * 2 + textWidth + spacing + arrowPixelSize)), int(buttonHeight));
}

bool NotebookCanvasRootBrowserButton::hitButton(const QPoint& pos) const
{
    // A click in a corner outside the rounding does not press the button.
    return kit::continuousRoundedRect(QRectF(rect()), cornerRadius).contains(QPointF(pos));
}

void NotebookCanvasRootBrowserButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor green = TovanPalette::color(SemanticColor::green);
    // Disabled is checked first, so its paler green wins over the pressed one.
    if (!isEnabled())
        green = TovanPalette::withAlpha(green, 0.4);
    else if (isDown())
        green = TovanPalette::withAlpha(green, 0.7);
    const QFont font = notebookCanvasRootBrowserButtonDetail::titleFont();
    const QFontMetricsF metrics(font);
    const double textWidth = metrics.horizontalAdvance(text());
    const double contentWidth = textWidth + spacing + arrowPixelSize;
    // Label, gap and arrow are centred as one block: in a width of 120, a label of 60 makes a
    // block of 81 that starts at 19.5, with the arrow at 86.5.
    const double x = (width() - contentWidth) / 2;
    p.setFont(font);
    p.setPen(green);
    // The spare unit of width keeps rounding from clipping the last letter.
    p.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    const QRectF arrow(x + textWidth + spacing, (height() - arrowPixelSize) / 2, arrowPixelSize, arrowPixelSize);
    TovanSymbols::paint(&p, arrow, QStringLiteral("arrow.right"), green);
    if (hasFocus()) {
        p.setPen(QPen(TovanPalette::withAlpha(TovanPalette::accent(), 0.6), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(kit::continuousRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), cornerRadius));
    }
}

} // namespace tovan
