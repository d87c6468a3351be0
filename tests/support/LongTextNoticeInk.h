#pragma once

// How the long-text notice reads where it stands, from its window's picture: its message against
// the ground around it, and "Copy All" against the button's face.

#include "ui-kit/LongTextNotice.h"
#include "ui-kit/TovanPalette.h"

#include <QCoreApplication>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPushButton>

namespace tovan::test {

struct InkReading {
    QColor ground;
    QColor ink; // the drawn pixel that stands out most from the ground
    double ratio = 0;
    QString describe() const
    {
        return QStringLiteral("%1 on %2: %3:1").arg(ink.name(), ground.name()).arg(ratio, 0, 'f', 2);
    }
};

// Within `area` of `picture`: its commonest colour (a text's ground) and the pixel farthest from it.
inline InkReading inkIn(const QImage& picture, const QRect& area)
{
    InkReading reading;
    QHash<QRgb, int> counts;
    const QRect inside = area & picture.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[picture.pixel(x, y)];
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            reading.ground = QColor::fromRgb(it.key());
        }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double ratio = TovanPalette::contrastRatio(QColor::fromRgb(it.key()), reading.ground);
        if (ratio > reading.ratio) {
            reading.ratio = ratio;
            reading.ink = QColor::fromRgb(it.key());
        }
    }
    return reading;
}

struct NoticeInk {
    InkReading message;
    InkReading copy;
};

// The notice as its window draws it now.
inline NoticeInk noticeInk(LongTextNotice* notice)
{
    QCoreApplication::processEvents();
    QWidget* window = notice->window();
    const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto inWindow = [window](const QWidget* w) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); };
    NoticeInk ink;
    ink.message = inkIn(picture, inWindow(notice->label()));
    // The button's face, inside its frame.
    ink.copy = inkIn(picture, inWindow(notice->copyButton()).adjusted(4, 4, -4, -4));
    return ink;
}

} // namespace tovan::test
