#include "FocusIndicatorContrast.h"

#include "ui-kit/CanvasCardFocusRing.h"
#include "ui-kit/CanvasCardKeyboard.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QGraphicsView>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

namespace tovan::test {

namespace {

QImage pictureOf(QWidget* window)
{
    QCoreApplication::processEvents();
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Every pixel of `where` that the indicator changes, by how much.
QList<double> changes(const QImage& with, const QImage& without, const QRegion& where)
{
    QList<double> ratios;
    for (const QRect& r : where & QRegion(with.rect()))
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (with.pixel(x, y) != without.pixel(x, y))
                    ratios.append(TovanPalette::contrastRatio(QColor(with.pixel(x, y)), QColor(without.pixel(x, y))));
    return ratios;
}

FocusContrast summarise(QList<double> ratios, int needed)
{
    FocusContrast c;
    if (ratios.isEmpty())
        return c;
    std::sort(ratios.begin(), ratios.end());
    c.found = true;
    c.needed = needed;
    c.strong = int(std::count_if(ratios.cbegin(), ratios.cend(), [](double r) { return r >= 3.0; }));
    c.median = ratios.at(ratios.size() / 2);
    return c;
}

int area(const QRegion& region)
{
    int pixels = 0;
    for (const QRect& r : region)
        pixels += r.width() * r.height();
    return pixels;
}

// A ring drawn inside `band`, where it takes about `ringPixels`: four in five of those must change
// by 3:1 (in its own colour, or in its halo where the colour alone would not); its rounded,
// smoothed corners make up the rest.
FocusContrast ringContrast(const QImage& with, const QImage& without, const QRegion& band, int ringPixels)
{
    return summarise(changes(with, without, band & QRegion(with.rect())), int(0.8 * ringPixels));
}

// A control's own look: of the pixels on and around it that focus changes (a text field's inside,
// where the caret blinks, left out), at least a one-point line's worth round it by 3:1.
FocusContrast ownLookContrast(const QImage& with, const QImage& without, const QRect& control, bool textField)
{
    QRegion around = QRegion(control.adjusted(-16, -16, 16, 16)) & QRegion(with.rect());
    if (textField)
        around -= QRegion(control.adjusted(2, 2, -2, -2));
    return summarise(changes(with, without, around), 2 * (control.width() + control.height()));
}

} // namespace

bool isTextField(const QObject* object)
{
    if (auto* line = qobject_cast<const QLineEdit*>(object))
        return !line->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(object))
        return !plain->isReadOnly();
    if (auto* rich = qobject_cast<const QTextEdit*>(object))
        return !rich->isReadOnly();
    return false;
}

QString FocusContrast::describe() const
{
    if (!found)
        return QStringLiteral("no focus shown");
    return QStringLiteral("%1 pixels at 3:1 of the %2 needed (median %3:1)").arg(strong).arg(needed).arg(median, 0, 'f', 2);
}

FocusContrast focusIndicatorContrast(QWidget* focus)
{
    if (!focus)
        return {};
    QWidget* window = focus->window();
    if (KeyboardFocusRing::install().ringedWidget() == focus) {
        auto* ring = window->findChild<QWidget*>(QStringLiteral("keyboardFocusRing"));
        if (!ring)
            return {};
        const QImage with = pictureOf(window);
        ring->hide();
        const QImage without = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ring->show();
        // The mask is the band of the ring and a point beside it on each side: half of it is the ring.
        const QRegion band = ring->mask().translated(ring->pos()) & QRegion(with.rect());
        return ringContrast(with, without, band, area(band) / 2);
    }
    if (CanvasCardKeyboard* cards = CanvasCardKeyboard::of(focus); cards && cards->showsRing()) {
        CanvasCardFocusRing* ring = cards->ring();
        QGraphicsView* view = cards->view();
        const QImage with = pictureOf(window);
        ring->setVisible(false);
        const QImage without = pictureOf(window);
        ring->setVisible(true);
        // Round the card's frame, a little wider than the ring (its corners, its rounding to pixels).
        const QRect card = ring->deviceTransform(view->viewportTransform()).mapRect(ring->frame()).toAlignedRect()
                           & view->viewport()->rect();
        const int reach = KeyboardFocusRing::gap + ring->lineWidth() + 3;
        const QRegion band = (QRegion(card.adjusted(-reach, -reach, reach, reach)) - QRegion(card.adjusted(1, 1, -1, -1)))
                                 .translated(view->viewport()->mapTo(window, QPoint(0, 0)));
        return ringContrast(with, without, band, KeyboardFocusRing::width * 2 * (card.width() + card.height()));
    }
    if (KeyboardFocusRing::wantsRing(focus))
        return {}; // it wants the ring, and has none
    const QRect control(focus->mapTo(window, QPoint(0, 0)), focus->size());
    const QImage with = pictureOf(window);
    focus->clearFocus();
    const QImage without = pictureOf(window);
    focus->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    return ownLookContrast(with, without, control, isTextField(focus));
}

} // namespace tovan::test
