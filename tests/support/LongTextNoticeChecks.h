#pragma once

// Checks of a text box beside its long-text notice: whether a text too long to lay out at once is
// held back as it should be, and how the notice reads where it stands, from its window's picture.

#include "LongTextLayout.h"
#include "TileColors.h"

#include "ui-kit/LongTextNotice.h"
#include "ui-kit/TovanPalette.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace tovan::test {

// What is wrong with `box` after it was given a text too long to lay out at once: laid out past
// the beginning it shows, still editable, or without the notice; empty when it is held back.
inline QString heldBackFault(const QPlainTextEdit* box, const LongTextNotice* notice)
{
    QStringList faults;
    if (const qsizetype laidOut = laidOutCharacters(box->document()); laidOut > LongTextNotice::longestParagraphShown)
        faults << QStringLiteral("%1 characters laid out").arg(laidOut);
    if (!box->isReadOnly())
        faults << QStringLiteral("the box is editable");
    if (!notice->isVisible())
        faults << QStringLiteral("the notice is not shown");
    return faults.join(QStringLiteral("; "));
}

// Rows "light" and "dark" of the column "scheme".
inline void addSchemeRows()
{
    QTest::addColumn<ColorScheme>("scheme");
    QTest::newRow("light") << ColorScheme::light;
    QTest::newRow("dark") << ColorScheme::dark;
}

// The application drawn in `scheme` while it lives, and light again after.
struct DrawnIn {
    explicit DrawnIn(ColorScheme scheme) { TovanPalette::apply(scheme); }
    ~DrawnIn() { TovanPalette::apply(ColorScheme::light); }
    DrawnIn(const DrawnIn&) = delete;
    DrawnIn& operator=(const DrawnIn&) = delete;
};

struct InkReading {
    QColor ground;
    QColor ink; // the drawn pixel that stands out most from the ground
    double ratio = 0;
    QString describe() const
    {
        return QStringLiteral("%1 on %2: %3:1").arg(ink.name(), ground.name()).arg(ratio, 0, 'f', 2);
    }
};

struct NoticeInk {
    InkReading message;
    InkReading copy;
};

// The notice as its window draws it now: its message on the ground around it, "Copy All" on the
// button's face.
inline NoticeInk noticeInk(LongTextNotice* notice)
{
    QCoreApplication::processEvents();
    QWidget* window = notice->window();
    const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto read = [&](const QWidget* w) {
        const TileColors colors = tileColors(picture, QRect(w->mapTo(window, QPoint(0, 0)), w->size()));
        return InkReading{colors.fill, colors.mark, TovanPalette::contrastRatio(colors.mark, colors.fill)};
    };
    return {read(notice->label()), read(notice->copyButton())};
}

// What of the notice reads below 4.5:1 as drawn now; empty when all of it reads.
inline QString noticeInkFault(LongTextNotice* notice)
{
    const NoticeInk ink = noticeInk(notice);
    QStringList faults;
    if (ink.message.ratio < 4.5)
        faults << QStringLiteral("the message, ") + ink.message.describe();
    if (ink.copy.ratio < 4.5)
        faults << QStringLiteral("\"Copy All\", ") + ink.copy.describe();
    return faults.join(QStringLiteral("; "));
}

} // namespace tovan::test
