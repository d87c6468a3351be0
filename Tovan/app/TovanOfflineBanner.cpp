/*
 * Draws a rounded, translucent strip with a crossed-out wireless symbol and a short message,
 * centred between two stretches. The ink colour is worked out per scheme from the same opacity
 * that the painting uses, so text and symbol stay legible over light or dark content. A scheme
 * signal or an application palette change leads to one refresh routine that recolours the label
 * and repaints the rest.
 */
#include "app/TovanOfflineBanner.h"

#include "ui-kit/TovanPalette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace tovan {

namespace {
namespace offlinebanner_detail {
// Shared by paintEvent() and the contrast calculation; two separate values would let the ink be
// judged against a material that is not the one drawn.
constexpr double kMaterialOpacity = 0.92;

// The banner's material over the lightest and the darkest that can lie beneath it.
QList<QColor> materialsOf(ColorScheme scheme)
{
    const QColor material = TovanPalette::withAlpha(TovanPalette::palette(scheme).color(QPalette::Window), kMaterialOpacity);
    return {TovanPalette::composited(material, Qt::white), TovanPalette::composited(material, Qt::black)};
}

// The "wifi.slash" symbol: three arcs with a slash across, drawn in the text colour.
class WifiSlashIcon : public QWidget {
public:
    explicit WifiSlashIcon(QWidget* parent) : QWidget(parent) { setFixedSize(18, 16); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(TovanOfflineBanner::ink(TovanPalette::currentScheme()), 1.6, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        const QPointF centre(9, 14);
        for (const double r : {3.5, 7.5, 11.5}) {
            // Arc angles are in sixteenths of a degree: 45 to 135 degrees, the upper quarter of
            // each circle. With the centre at y 14, radius 11.5 peaks at y 2.5, inside the
            // 16-pixel height.
            const QRectF box(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
            p.drawArc(box, 45 * 16, 90 * 16);
        }
        p.drawLine(QPointF(3, 1.5), QPointF(15, 15));
    }
};
} // namespace offlinebanner_detail
} // namespace

QString TovanOfflineBanner::text()
{
    return QStringLiteral("Offline — saved content remains available; retry network actions after reconnecting.");
}

QString TovanOfflineBanner::accessibleText()
{
    return QStringLiteral("Tovan is offline. Saved content remains available. Retry network actions after reconnecting.");
}

QColor TovanOfflineBanner::ink(ColorScheme scheme)
{
    // The system orange, darkened on the light material (it reads at about 2:1 on white) just far
    // enough for text, whatever lies under the translucent banner.
    return TovanPalette::liftedForContrast(TovanPalette::color(SemanticColor::orange, scheme),
                                           offlinebanner_detail::materialsOf(scheme), 4.5);
}

int TovanOfflineBanner::widthFor(int availableWidth)
{
    // A width of 600 gives 552, 1000 is capped at 720, and 40 would give -8, so it becomes 0.
    return std::max(0, std::min(bannerMaximumWidth, availableWidth - 2 * 24));
}

TovanOfflineBanner::TovanOfflineBanner(QWidget* parent) : QWidget(parent), m_label(new QLabel(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setMinimumHeight(bannerMinimumHeight);
    setMaximumWidth(bannerMaximumWidth);
    setAccessibleName(accessibleText());

    auto* icon = new offlinebanner_detail::WifiSlashIcon(this);
    m_icon = icon;
    icon->setAccessibleName(QString()); // the banner's own label covers it

    m_label->setTextFormat(Qt::PlainText);
    m_label->setText(text());
    m_label->setWordWrap(true);
    QFont font = m_label->font();
    font.setPixelSize(12);
    font.setWeight(QFont::Medium);
    m_label->setFont(font);
    // At most two lines.
    m_label->setMaximumHeight(QFontMetrics(font).lineSpacing() * 2);
    // Needs m_icon and the label in place, since it uses both.
    refreshLook();
    connect(TovanPalette::notifier(), &TovanPaletteNotifier::schemeChanged, this, [this] { refreshLook(); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(9);
    row->addStretch(1);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addWidget(m_label, 0, Qt::AlignVCenter);
    row->addStretch(1);
}

void TovanOfflineBanner::refreshLook()
{
    QPalette palette = m_label->palette();
    // QLabel draws its text with this role. The icon asks for the ink itself while painting, so a
    // repaint is enough for it.
    palette.setColor(QPalette::WindowText, ink(TovanPalette::currentScheme()));
    m_label->setPalette(palette);
    m_icon->update();
    update();
}

void TovanOfflineBanner::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange)
        refreshLook();
}

void TovanOfflineBanner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side keeps the one-pixel outline wholly inside the widget and on
    // pixel boundaries.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, 11, 11);
    QColor material = palette().color(QPalette::Window);
    material.setAlphaF(offlinebanner_detail::kMaterialOpacity);
    p.fillPath(shape, material);
    QColor outline = TovanPalette::color(SemanticColor::orange);
    outline.setAlphaF(0.32);
    p.setPen(QPen(outline, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPath(shape);
}

} // namespace tovan
