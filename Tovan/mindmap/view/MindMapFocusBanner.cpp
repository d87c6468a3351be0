/*
 * Shows which concept the map is focused on, with a symbol before the text and a button that asks
 * for the full map. The whole title is kept in m_title, while the label holds a copy shortened to
 * the current width; each resize shortens it afresh from the whole, so a wider banner gets its
 * text back. Colours are copied into the children, and so are set again whenever the palette
 * changes.
 */
#include "mindmap/view/MindMapFocusBanner.h"

#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace tovan {

namespace mindmapfocusbanner_detail {

constexpr int paddingX = 12;
constexpr int spacing = 8;
constexpr int glyph = 13;

class Symbol final : public QWidget {
public:
    Symbol(QString name, QWidget* parent) : QWidget(parent), m_name(std::move(name))
    {
        setFixedSize(glyph, glyph);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Read at paint time, with the palette's label colour standing in while it is invalid. Setting
    // it does not itself schedule a repaint.
    QColor color;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        TovanSymbols::paint(&p, QRectF(rect()), m_name, color.isValid() ? color : TovanPalette::label());
    }

private:
    QString m_name;
};

} // namespace mindmapfocusbanner_detail

MindMapFocusBanner::MindMapFocusBanner(QWidget* parent) : MindMapFloatingSurface(10, parent)
{
    using namespace mindmapfocusbanner_detail;
    const QFont caption = TovanFonts::font(TextStyle::caption);
    m_symbol = new Symbol(QStringLiteral("scope"), this);
    m_label = new QLabel(this);
    // A title containing markup is shown literally.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(caption);
    m_button = new QPushButton(QStringLiteral("Show full map"), this);
    m_button->setFlat(true);
    m_button->setFont(caption);
    m_button->setAutoDefault(false);
    // Reached with Tab, but a click does not take the keyboard focus from elsewhere.
    m_button->setFocusPolicy(Qt::TabFocus);
    applyPointingHandCursor(m_button);
    connect(m_button, &QPushButton::clicked, this, &MindMapFocusBanner::showFullMapRequested);
    // Needs the symbol, the label and the button to exist already.
    restyle();
}

void MindMapFocusBanner::restyle()
{
    // A link-style button: the link colour, no bezel.
    m_button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0; color: %1; }")
                                .arg(TovanPalette::link().name()));
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, TovanPalette::label());
    m_label->setPalette(pal);
    // The cast relies on the constructor having made m_symbol as a Symbol.
    static_cast<mindmapfocusbanner_detail::Symbol*>(m_symbol)->color = TovanPalette::label();
}

void MindMapFocusBanner::changeEvent(QEvent* event)
{
    MindMapFloatingSurface::changeEvent(event);
    // Inside a window the application's palette arrives as a change of the inherited one.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        restyle();
}

QString MindMapFocusBanner::text() const
{
    return QStringLiteral("Focused on ") + m_title;
}

void MindMapFocusBanner::setConceptTitle(const QString& title)
{
    m_title = title;
    m_label->setText(text());
    place();
}

// Measures the whole text, not the label's, which may already be shortened and would keep the
// banner narrow. With text 121 wide and a button of 80 the natural width is 24 + 13 + 8 + 121 + 8
// + 80 = 254.
QSize MindMapFocusBanner::sizeFor(int maximumWidth) const
{
    using namespace mindmapfocusbanner_detail;
    const QFontMetricsF metrics(m_label->font());
    const int natural = 2 * paddingX + glyph + spacing + int(std::ceil(metrics.horizontalAdvance(text()))) + spacing
                        + m_button->sizeHint().width();
    return QSize(std::max(0, std::min(natural, maximumWidth)), bannerHeight);
}

void MindMapFocusBanner::resizeEvent(QResizeEvent* event)
{
    MindMapFloatingSurface::resizeEvent(event);
    place();
}

void MindMapFocusBanner::place()
{
    using namespace mindmapfocusbanner_detail;
    const int h = this->height();
    int x = paddingX;
    m_symbol->move(x, (h - glyph) / 2);
    x += glyph + spacing;
    const QSize button = m_button->sizeHint();
    // The reverse of the sum in sizeFor: at a width of 254, 254 - 12 - 80 - 8 - 33 gives back 121.
    // At 200 only 67 remain and the text ends in an ellipsis.
    const int labelWidth = std::max(0, width() - paddingX - button.width() - spacing - x);
    const QFontMetricsF metrics(m_label->font());
    m_label->setText(metrics.elidedText(text(), Qt::ElideRight, labelWidth));
    m_label->setGeometry(x, 0, labelWidth, h);
    m_button->setGeometry(width() - paddingX - button.width(), (h - button.height()) / 2, button.width(),
                          button.height());
}

} // namespace tovan
