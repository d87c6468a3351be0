#include "FocusIndicatorContrast.h"

#include "ui-kit/CanvasCardFocusRing.h"
#include "ui-kit/CanvasCardKeyboard.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/TovanPalette.h"

#include <QApplication>
#include <QGraphicsView>
#include <QHash>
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

FocusContrast summarise(QList<double> ratios)
{
    FocusContrast c;
    if (ratios.isEmpty())
        return c;
    std::sort(ratios.begin(), ratios.end());
    c.found = true;
    c.pixels = int(ratios.size());
    c.least = ratios.first();
    c.tenth = ratios.at(ratios.size() / 10);
    c.median = ratios.at(ratios.size() / 2);
    return c;
}

// A ring: the pixels inside `where` drawn wholly in its colour (the commonest colour that differs
// from the picture without it), each against the pixel under it.
FocusContrast ringContrast(const QImage& with, const QImage& without, const QRegion& where)
{
    QHash<QRgb, int> counts;
    const QRegion inside = where & QRegion(with.rect());
    for (const QRect& r : inside)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (with.pixel(x, y) != without.pixel(x, y))
                    ++counts[with.pixel(x, y)];
    if (counts.isEmpty())
        return {};
    const QRgb ring = std::max_element(counts.cbegin(), counts.cend()).key();
    QList<double> ratios;
    for (const QRect& r : inside)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (with.pixel(x, y) == ring)
                    ratios.append(TovanPalette::contrastRatio(QColor(ring), QColor(without.pixel(x, y))));
    return summarise(ratios);
}

bool isTextField(const QWidget* widget)
{
    if (auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    if (auto* rich = qobject_cast<const QTextEdit*>(widget))
        return !rich->isReadOnly();
    return false;
}

// A control's own look: of the pixels on and around it that focus changes (a text field's inside,
// where the caret blinks, left out), as many as go once round it, the ones that change most.
FocusContrast ownLookContrast(const QImage& with, const QImage& without, const QRect& control, bool textField)
{
    QRegion around = QRegion(control.adjusted(-16, -16, 16, 16)) & QRegion(with.rect());
    if (textField)
        around -= QRegion(control.adjusted(2, 2, -2, -2));
    QList<double> ratios;
    for (const QRect& r : around)
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (with.pixel(x, y) != without.pixel(x, y))
                    ratios.append(TovanPalette::contrastRatio(QColor(with.pixel(x, y)), QColor(without.pixel(x, y))));
    std::sort(ratios.begin(), ratios.end(), std::greater<>());
    const qsizetype once = 2 * (control.width() + control.height());
    if (ratios.size() < once)
        return {};
    ratios.resize(once);
    return summarise(ratios);
}

} // namespace

QString FocusContrast::describe() const
{
    if (!found)
        return QStringLiteral("no focus shown");
    return QStringLiteral("%1:1 (least %2:1, median %3:1, %4 pixels)")
        .arg(tenth, 0, 'f', 2)
        .arg(least, 0, 'f', 2)
        .arg(median, 0, 'f', 2)
        .arg(pixels);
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
        return ringContrast(with, without, ring->mask().translated(ring->pos()));
    }
    if (CanvasCardKeyboard* cards = CanvasCardKeyboard::of(focus); cards && cards->showsRing()) {
        CanvasCardFocusRing* ring = cards->ring();
        QGraphicsView* view = cards->view();
        const QImage with = pictureOf(window);
        ring->setVisible(false);
        const QImage without = pictureOf(window);
        ring->setVisible(true);
        const QRect card = view->mapFromScene(ring->mapToScene(ring->frame())).boundingRect();
        const int outset = KeyboardFocusRing::gap + KeyboardFocusRing::width;
        const QRegion band = QRegion(card.adjusted(-outset, -outset, outset, outset))
                             - QRegion(card.adjusted(-KeyboardFocusRing::gap, -KeyboardFocusRing::gap,
                                                     KeyboardFocusRing::gap, KeyboardFocusRing::gap));
        return ringContrast(with, without, band.translated(view->viewport()->mapTo(window, QPoint(0, 0))));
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
