/*
 * Builds a small menu of painted buttons from a fixed list of row descriptions. The constructor
 * turns the card count into rows, derives one width that fits the widest text, and creates a
 * button per row whose click runs the matching callback. The width calculation and the row painter
 * use the same fonts and the same spacing, so the two must be changed together.
 */
#include "exports/view/WorkspaceMediaMenu.h"

#include "exports/view/ExportSheetButton.h"
#include "exports/view/ExportSheetValues.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

namespace tovan {

// The order matters: the constructor matches these rows to its callbacks by index. Each entry ends
// with the hint used as the accessible description, which repeats the subtitle except for the
// podcast row, where it adds that the feature is not available yet.
QList<WorkspaceMediaMenu::Row> WorkspaceMediaMenu::rows(qint64 cardCount)
{
    const QColor green = QColor::fromRgbF(0.1f, 0.42f, 0.3f);
    const QColor greenTile = QColor::fromRgbF(0.89f, 0.96f, 0.92f);
    const QString podcast = QStringLiteral("Two hosts talk through this workspace");
    const QString guide = QStringLiteral("One document from notes and sources");
    const QString cards = exportSheet::mediaMenuCardText(cardCount);
    return {
        {QStringLiteral("play.fill"), false, green, greenTile, QStringLiteral("Generate podcast"), podcast,
         podcast + QStringLiteral(". Coming soon.")},
        {QStringLiteral("doc.text"), true, green, greenTile, QStringLiteral("Export study guide"), guide, guide},
        {QStringLiteral("arrow.down.to.line"), true, QColor::fromRgbF(0.12f, 0.38f, 0.62f),
         QColor::fromRgbF(0.89f, 0.94f, 0.99f), QStringLiteral("Export flashcards to Anki"), cards, cards},
    };
}

namespace mediaMenuDetail {
// Inside a row: its margin, the 34-point tile and the 10 after it; the 8 before the chevron, the
// chevron and the margin after it. Around the rows the menu's 8 on each side.
constexpr double textLeft = 7 + 34 + 10;
constexpr double textRightRoom = 8 + 12 + 7;
constexpr int sideMargin = 8;
} // namespace mediaMenuDetail

QFont WorkspaceMediaMenu::titleFont() { return TovanFonts::font(13, FontWeight::semibold); }
QFont WorkspaceMediaMenu::subtitleFont() { return TovanFonts::font(11, FontWeight::regular); }

// The text room inside a menu of the given total width. A width of 300 leaves 300 - 16 - 51 - 27 =
// 206, and a menu too narrow for its fixed parts gives 0.
double WorkspaceMediaMenu::textWidth(int width)
{
    using namespace mediaMenuDetail;
    return std::max(0.0, width - 2 * sideMargin - textLeft - textRightRoom);
}

// Runs textWidth() backwards. A widest text of 200.3 becomes 278.3 with the room beside it, is
// rounded up to 279, and with both side margins gives 295, unless menuWidth is larger.
// textWidth(295) is then 201, enough to avoid eliding.
int WorkspaceMediaMenu::widthFor(const QList<Row>& rows)
{
    using namespace mediaMenuDetail;
    const QFontMetricsF title(titleFont()), subtitle(subtitleFont());
    double widest = 0;
    for (const Row& row : rows)
        widest = std::max({widest, title.horizontalAdvance(row.title), subtitle.horizontalAdvance(row.subtitle)});
    return std::max(menuWidth, int(std::ceil(widest + textLeft + textRightRoom)) + 2 * mediaMenuDetail::sideMargin);
}

WorkspaceMediaMenu::WorkspaceMediaMenu(qint64 cardCount, std::function<void()> exportStudyGuide,
                                       std::function<void()> exportAnki, QWidget* parent)
    : QWidget(parent)
{
    const QList<Row> all = rows(cardCount);
    const int width = widthFor(all);
    setFixedWidth(width);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(mediaMenuDetail::sideMargin, 7, mediaMenuDetail::sideMargin, 7);
    stack->setSpacing(4);
    // One entry per row, in the order rows() returns them. The podcast row has an empty function;
    // adding or moving a row means doing the same here, or the index picks the wrong action.
    const std::function<void()> actions[] = {{}, std::move(exportStudyGuide), std::move(exportAnki)};
    for (qsizetype i = 0; i < all.size(); ++i) {
        // Copied because the painter below captures it and runs long after the local list is gone.
        const Row row = all[i];
        auto* button = new ExportSheetButton([row](QPainter& p, const ExportSheetButton& b) {
            const ColorScheme scheme = colorSchemeOf(&b);
            const QColor secondary = TovanPalette::color(SemanticColor::secondaryLabel, scheme);
            const double fill = MediaMenuRowButtonStyle::fillOpacity(b.isEnabled(), b.isHovering(), b.isDown());
            if (fill > 0)
                p.fillPath(kit::continuousRoundedRect(b.rect(), 8), TovanPalette::withAlphaScaled(secondary, fill));
            const bool on = row.available;
            const QRectF tile(7, (b.height() - 34) / 2.0, 34, 34);
            p.fillPath(kit::continuousRoundedRect(tile, 10), on ? row.tile : TovanPalette::withAlphaScaled(secondary, 0.09));
            TovanSymbols::paint(&p, QRectF(tile.center() - QPointF(6, 6), QSizeF(12, 12)), row.symbol,
                                on ? row.tint : secondary);
            const QRectF chevron(b.width() - 7 - 12, (b.height() - 12) / 2.0, 12, 12);
            TovanSymbols::paint(&p, chevron.adjusted(1, 1, -1, -1), QStringLiteral("chevron.right"),
                                TovanPalette::withAlphaScaled(secondary, on ? 0.58 : 0.28));
            const double x = tile.right() + 10;
            // The button is already 16 narrower than the menu, so this comes to the same room as
            // textWidth() gives for the full width.
            const double textWidth = std::max(0.0, chevron.left() - 8 - x);
            const QFont titleFont = WorkspaceMediaMenu::titleFont();
            const QFont subtitleFont = WorkspaceMediaMenu::subtitleFont();
            const double titleHeight = QFontMetricsF(titleFont).height();
            const double subtitleHeight = QFontMetricsF(subtitleFont).height();
            // Centres both lines and the gap of 2 as one block: in a 52-high row, heights of 16
            // and 14 start at 10.
            const double top = (b.height() - titleHeight - 2 - subtitleHeight) / 2;
            p.setFont(titleFont);
            p.setPen(on ? TovanPalette::color(SemanticColor::label, scheme) : secondary);
            p.drawText(QRectF(x, top, textWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetricsF(titleFont).elidedText(row.title, Qt::ElideRight, textWidth));
            p.setFont(subtitleFont);
            p.setPen(TovanPalette::withAlphaScaled(secondary, on ? 0.82 : 0.58));
            p.drawText(QRectF(x, top + titleHeight + 2, textWidth, subtitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetricsF(subtitleFont).elidedText(row.subtitle, Qt::ElideRight, textWidth));
        });
        button->setFixedHeight(52);
        button->setSizeHint(QSize(width - 2 * mediaMenuDetail::sideMargin, 52));
        // The fixed width leaves exactly the side margins of the layout, which keeps the widths
        // computed above valid.
        button->setFixedWidth(width - 2 * mediaMenuDetail::sideMargin);
        button->setEnabled(row.available);
        button->setAccessibleName(row.title);
        button->setAccessibleDescription(row.hint);
        // Calling an empty std::function throws, so a row without an action is left unconnected.
        // This also lets a caller pass an empty callback.
        if (row.available && actions[i]) {
            // The lambda needs its own copy, since the actions array ends with the constructor.
            const std::function<void()> action = actions[i];
            connect(button, &QAbstractButton::clicked, this, [action] { action(); });
        }
        stack->addWidget(button, 0, Qt::AlignHCenter);
        m_buttons.append(button);
    }
}

void WorkspaceMediaMenu::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), TovanPalette::color(SemanticColor::windowBackground, colorSchemeOf(this)));
}

} // namespace tovan
