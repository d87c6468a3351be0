/*
 * Builds the settings cards with their header strips, dividers, coloured texts and label/value
 * rows. A card paints its rounded surface, the rows lie on top of it, and an outline child kept
 * above them draws the border. Rows that fill their own background ask enclosingCardShape for the
 * card's shape in their own coordinates and fill that. Colours are resolved against the widget at
 * paint time, so they follow the scheme with the next repaint.
 */
#include "settings/view/SettingsCard.h"

#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QChildEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tovan {

namespace {
// The card's one-point border, above the rows so a row's own fill never covers it.
class SettingsCardOutline : public QWidget {
public:
    SettingsCardOutline(const SettingsColor& color, QWidget* parent) : QWidget(parent), m_color(color)
    {
        // The outline covers the whole card and would otherwise take the clicks meant for the
        // rows.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(m_color.resolve(this), 1));
        p.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so the path moves in by half its width and the radius
        // drops from 14 to 13.5. The stroke then lies wholly inside the widget, and its outer edge
        // meets the corners of the surface.
        p.drawPath(kit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), SettingsCard::cornerRadius - 0.5));
    }

private:
    SettingsColor m_color;
};
} // namespace

// The outline is a child of the card but not in its layout, so it takes no room among the rows and
// gets its geometry from resizeEvent.
SettingsCard::SettingsCard(SettingsColor borderColor, QWidget* parent)
    : QWidget(parent), m_border(borderColor), m_rows(new QVBoxLayout(this)), m_outline(new SettingsCardOutline(borderColor, this))
{
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // The vertical Maximum policy caps the card at the height its rows ask for, so spare room in
    // the pane doesn't stretch them.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

void SettingsCard::addRow(QWidget* row)
{
    m_rows->addWidget(row);
}

void SettingsCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(kit::continuousRoundedRect(QRectF(rect()), cornerRadius), SettingsPalette::surface().resolve(this));
}

void SettingsCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Rows that fill their own background (the header strip, the profile band) clip themselves to
    // the rounded corners (a widget mask would make every paint inside the card clip to a region of
    // many rectangles); the border is drawn by a frame child that sits above them.
    m_outline->setGeometry(rect());
    m_outline->raise();
    update();
}

void SettingsCard::childEvent(QChildEvent* event)
{
    QWidget::childEvent(event);
    // A row added later is stacked above the outline, so the outline is raised again once the new
    // child is polished. The event type is tested first because child events already arrive while
    // the constructor is still setting the members.
    if (event->type() == QEvent::ChildPolished && m_outline)
        m_outline->raise();
}

// Walks up to the nearest card and places its rectangle relative to the widget. For a row 40 below
// the card's top the shape starts at y = -40, so the top corners fall outside the row and its
// upper edge stays square.
QPainterPath enclosingCardShape(const QWidget* widget)
{
    for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (const auto* card = qobject_cast<const SettingsCard*>(w))
            return kit::continuousRoundedRect(QRectF(widget->mapFrom(card, QPoint(0, 0)), QSizeF(card->size())),
                                              SettingsCard::cornerRadius);
    }
    QPainterPath own;
    own.addRect(QRectF(widget->rect()));
    return own;
}

void SettingsFill::paintEvent(QPaintEvent*)
{
    // The card's whole shape, cut by this widget's own bounds: only its corners show.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(enclosingCardShape(this), m_color.resolve(this));
}

SettingsCardHeader::SettingsCardHeader(const QString& title, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* strip = new SettingsFill(SettingsPalette::canvas(), this);
    strip->setObjectName(QStringLiteral("settingsCardHeaderStrip"));
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(18, 13, 18, 13);
    m_title = new QLabel(title, strip);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(TovanFonts::font(12.5, FontWeight::bold));
    stripLayout->addWidget(m_title);
    layout->addWidget(strip);
    layout->addWidget(new SettingsDivider(0, this));
}

SettingsDivider::SettingsDivider(int inset, QWidget* parent) : QWidget(parent), m_inset(inset)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsDivider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // An inset of 18 in a width of 20 would give -16; the rule is then 0 wide.
    p.fillRect(QRect(m_inset, 0, std::max(0, width() - 2 * m_inset), 1), TovanPalette::color(SemanticColor::separator, colorSchemeOf(this)));
}

SettingsText::SettingsText(const QString& text, SettingsColor color, double pixelSize, FontWeight weight, QWidget* parent)
    : QLabel(text, parent), m_color(color)
{
    // QLabel otherwise guesses the format and would render a text that looks like markup.
    setTextFormat(Qt::PlainText);
    if (pixelSize > 0)
        setFont(TovanFonts::font(pixelSize, weight));
    applyColor();
}

void SettingsText::setColor(SettingsColor color)
{
    m_color = color;
    applyColor();
}

void SettingsText::applyColor()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, m_color.resolve(this));
    palette.setColor(QPalette::Text, m_color.resolve(this));
    setPalette(palette);
}

void SettingsText::paintEvent(QPaintEvent* event)
{
    // The colour follows the scheme in force when painted.
    const QColor wanted = m_color.resolve(this);
    // Setting the palette asks for another repaint, so it is done only on a difference; the next
    // paint finds the colour right and the cycle ends.
    if (palette().color(QPalette::WindowText) != wanted)
        applyColor();
    QLabel::paintEvent(event);
}

void SettingsText::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // The colour is looked up through the widget, so a new parent calls for a fresh lookup.
    // setPalette sends a change event through here as well, and this check keeps it from leading
    // back to applyColor.
    if (event->type() == QEvent::ParentChange)
        applyColor();
}

QWidget* infoRow(const QString& label, QWidget* value, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(20);
    auto* caption = new SettingsText(label, SettingsColor::semantic(SemanticColor::secondaryLabel), 0, FontWeight::regular, row);
    caption->setObjectName(QStringLiteral("settingsInfoLabel"));
    caption->setFixedWidth(108);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(caption, 0, Qt::AlignTop);
    // From here the row owns the value and deletes it with itself.
    value->setParent(row);
    layout->addWidget(value, 1, Qt::AlignTop);
    return row;
}

} // namespace tovan
