#include "canvas/view/card/CanvasCardPillRow.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace tovan {

namespace canvasCardPillRowDetail {
bool isCount(const CanvasCardPill& pill)
{
    return pill.kind == CanvasCardPillKind::citation || pill.kind == CanvasCardPillKind::image;
}
} // namespace canvasCardPillRowDetail

QFont CanvasCardPillRow::font()
{
    return TovanFonts::font(9.5, FontWeight::medium, FontDesign::monospaced);
}

double CanvasCardPillRow::pillWidth(const CanvasCardPill& pill, double labelWidth)
{
    const double dot = pill.dotOpacity ? dotSize + dotSpacing : 0;
    return pillPadding * 2 + dot + labelWidth;
}

double CanvasCardPillRow::idealLabelWidth(const CanvasCardPill& pill, const QFont& font)
{
    const double natural = std::ceil(QFontMetricsF(font).horizontalAdvance(pill.label));
    return pill.maximumLabelWidth ? std::min(natural, *pill.maximumLabelWidth) : natural;
}

CanvasCardPillRow::Layout CanvasCardPillRow::arrange(const QList<CanvasCardPill>& pills, int childCount, double width,
                                                     const QFont& font)
{
    const QFontMetricsF metrics(font);
    Layout layout;
    double right = width;
    if (childCount >= 1) {
        ChildCount child;
        child.text = QString::number(childCount);
        const double textWidth = std::ceil(metrics.horizontalAdvance(child.text));
        const double total = childSymbolSize + childSpacing + textWidth;
        child.rect = QRectF(width - total, 0, total, rowHeight);
        child.symbolRect = QRectF(child.rect.left(), (rowHeight - childSymbolSize) / 2, childSymbolSize, childSymbolSize);
        child.textRect = QRectF(child.symbolRect.right() + childSpacing, 0, textWidth, rowHeight);
        layout.childCount = child;
        right = child.rect.left() - spacing;
    }

    // Room is handed out by priority (ties in row order); every pill is first given its ideal width.
    const qsizetype n = pills.size();
    QList<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return pills[a].layoutPriority > pills[b].layoutPriority; });
    QList<double> labelWidths(n, 0);
    QList<bool> shown(n, false);
    double remaining = std::max(0.0, right);
    // A cut label keeps a few letters beside its ellipsis; a pill that cannot is left out.
    const double shortest = std::ceil(metrics.horizontalAdvance(QStringLiteral("abc…")));
    bool leftOutOne = false;
    for (int i : order) {
        const double spacingCost = std::any_of(shown.cbegin(), shown.cend(), [](bool s) { return s; }) ? spacing : 0;
        const double ideal = idealLabelWidth(pills[i], font);
        double available = remaining - spacingCost - pillWidth(pills[i], 0);
        // A count ("2 citations") reads nothing when cut: it shows whole, the titles already placed
        // giving way down to half their width (the lowest first), or not at all. Once a pill was
        // left out, the ones after it take nothing back.
        if (canvasCardPillRowDetail::isCount(pills[i]) && available < ideal) {
            double yielded = 0;
            for (int k : order)
                if (shown[k] && !canvasCardPillRowDetail::isCount(pills[k]))
                    yielded += std::max(0.0, labelWidths[k] - idealLabelWidth(pills[k], font) / 2);
            if (leftOutOne || available + yielded < ideal) {
                leftOutOne = true;
                continue;
            }
            double needed = ideal - available;
            for (auto k = order.crbegin(); k != order.crend() && needed > 0; ++k) {
                if (!shown[*k] || canvasCardPillRowDetail::isCount(pills[*k]))
                    continue;
                const double give = std::min(needed, std::max(0.0, labelWidths[*k] - idealLabelWidth(pills[*k], font) / 2));
                labelWidths[*k] -= give;
                remaining += give;
                needed -= give;
            }
            available = ideal;
        }
        const double label = std::min(ideal, available);
        if (label < std::min(ideal, shortest)) {
            leftOutOne = true;
            continue;
        }
        labelWidths[i] = label;
        shown[i] = true;
        remaining -= spacingCost + pillWidth(pills[i], label);
    }
    // A maximum width is where a pill gives way first, not a cut made while the row has room: what
    // is left goes back to the pills held at their maximum, by priority, up to their whole label.
    for (int i : order) {
        if (remaining <= 0)
            break;
        if (!shown[i] || !pills[i].maximumLabelWidth || labelWidths[i] < idealLabelWidth(pills[i], font))
            continue;
        const double natural = std::ceil(metrics.horizontalAdvance(pills[i].label));
        const double give = std::min(remaining, std::max(0.0, natural - labelWidths[i]));
        labelWidths[i] += give;
        remaining -= give;
    }

    double x = 0;
    for (int i = 0; i < n; ++i) {
        if (!shown[i])
            continue;
        const CanvasCardPill& pill = pills[i];
        PlacedPill placed;
        placed.index = i;
        placed.rect = QRectF(x, (rowHeight - pillHeight) / 2, pillWidth(pill, labelWidths[i]), pillHeight);
        double labelLeft = x + pillPadding;
        if (pill.dotOpacity) {
            placed.dot = QRectF(labelLeft, (rowHeight - dotSize) / 2, dotSize, dotSize);
            labelLeft += dotSize + dotSpacing;
        }
        placed.labelRect = QRectF(labelLeft, placed.rect.top(), labelWidths[i], pillHeight);
        // A hair of slack so a label measured to its ceiling is never cut by rounding.
        placed.shownLabel = metrics.elidedText(pill.label, Qt::ElideMiddle, labelWidths[i] + 0.5);
        layout.pills.append(placed);
        x = placed.rect.right() + spacing;
    }
    return layout;
}

} // namespace tovan
