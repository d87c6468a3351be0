/*
 * Supplies fixed colours, small self-painting widgets and factory helpers for putting together a
 * detail screen. The two label classes paint their shape first and let QLabel draw the text over
 * it, while the button draws its text and icon itself. DetailCard looks up its colours at each
 * paint, whereas role and divider use the scheme in force when they are called. RevealClip works
 * together with its parent's layout: setFraction changes the height it reports, the layout resizes
 * it, and resizeEvent then places the content.
 */
#include "sources/view/SourceDetailWidgets.h"

#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace tovan::sourcedetail {

QColor chapterColor(qsizetype position)
{
    static const std::array<QColor, 4> palette{QColor::fromRgbF(0.78f, 0.31f, 0.23f), QColor::fromRgbF(0.78f, 0.50f, 0.16f),
                                               QColor::fromRgbF(0.18f, 0.51f, 0.67f), QColor::fromRgbF(0.47f, 0.37f, 0.72f)};
    // In C++ % keeps the sign of the dividend, so 4 is added and the remainder taken again to stay
    // within 0 to 3: position -1 gives -1, then 3, the last entry; position 5 gives 1.
    return palette[std::size_t(((position % 4) + 4) % 4)];
}

QColor ladderAccent()
{
    return QColor::fromRgbF(0.23f, 0.43f, 0.76f);
}

QColor notebooksAccent()
{
    return QColor::fromRgbF(0.12f, 0.55f, 0.47f);
}

QColor navy()
{
    return QColor::fromRgbF(0.08f, 0.18f, 0.34f);
}

QColor withOpacity(QColor color, double opacity)
{
    // Multiplies the alpha instead of replacing it, so a translucent colour only gets fainter:
    // alpha 0.5 at opacity 0.5 becomes 0.25.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

DetailCard::DetailCard(QWidget* parent) : QWidget(parent) {}

void DetailCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(this);
    // The half-pixel inset centres the 1-wide outline on the edge pixels; on the bare rect its
    // outer half would fall outside the widget and be cut off.
    const QPainterPath shape = kit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14);
    p.fillPath(shape, TovanPalette::color(SemanticColor::windowBackground, scheme));
    p.setPen(QPen(withOpacity(TovanPalette::color(SemanticColor::secondaryLabel, scheme), 0.14), 1));
    p.drawPath(shape);
}

// m_fraction starts at -1, which clamping can never produce, so the first setFraction call does
// not return early and sets up the effect and height even for a fraction of 0.
RevealClip::RevealClip(QWidget* content, double fraction, QWidget* parent)
    : QWidget(parent), m_content(content), m_fraction(-1)
{
    // setParent makes this widget the owner but also hides the content, hence the show() after it.
    m_content->setParent(this);
    m_content->show();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFraction(fraction);
}

void RevealClip::setFraction(double fraction)
{
    // Values outside 0 to 1 are clamped before the comparison, so going from 1 to 1.3 counts as no
    // change and causes no new layout.
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (fraction == m_fraction)
        return;
    m_fraction = fraction;
    if (fraction >= 1) {
        setGraphicsEffect(nullptr); // deletes it
    } else {
        // The same effect is reused while the fraction stays below 1. After a full opening there
        // is none, the cast gives null, and a new one is made, which the widget then owns.
        auto* fade = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (!fade) {
            fade = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(fade);
        }
        fade->setOpacity(fraction);
    }
    // Tells the parent's layout that the size hints have changed. Without it the content would
    // fade but the height would stay as it was.
    updateGeometry();
}

// Wrapped text is taller in a narrow column, so the width decides the height where the content
// supports it. Before the first layout the width may be 0, and then the plain size hint serves.
int RevealClip::fullHeight(int width) const
{
    if (m_content->hasHeightForWidth() && width > 0)
        return m_content->heightForWidth(width);
    return m_content->sizeHint().height();
}

// Rounds up so that a panel just beginning to open already gets a pixel row: 0.3 of 101 is 30.3,
// which gives 31. Only a fraction or content height of 0 gives 0.
int RevealClip::heightForWidth(int width) const { return int(std::ceil(m_fraction * fullHeight(width))); }

// Only the height shrinks with the fraction; the width stays whole, so opening and closing does
// not alter the width asked for.
QSize RevealClip::sizeHint() const
{
    const QSize full = m_content->sizeHint();
    return {full.width(), int(std::ceil(m_fraction * full.height()))};
}

// Zero sets no floor under the height, so a closed panel can take no room at all, and it lets the
// layout go narrower than the content's hint.
QSize RevealClip::minimumSizeHint() const { return {0, 0}; }

void RevealClip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The content keeps its full height even when this widget is shorter, and Qt clips children to
    // their parent, so the lower part is cut off, not squeezed: content 200 high at 0.25 shows its
    // top 50. The maximum lets it fill any extra height it is given.
    m_content->setGeometry(0, 0, width(), std::max(height(), fullHeight(width())));
}

FilledPanel::FilledPanel(QColor fill, QWidget* parent) : QWidget(parent), m_fill(fill) {}

void FilledPanel::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), m_fill);
}

ShapeLabel::ShapeLabel(const QString& text, QColor fill, int horizontalInset, int verticalInset, double radius,
                       QWidget* parent)
    : QLabel(parent), m_fill(fill), m_radius(radius)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setAlignment(Qt::AlignCenter);
    // QLabel counts these margins in its size hint, so the painted shape, which covers the whole
    // rect, extends past the text by the insets.
    setContentsMargins(horizontalInset, verticalInset, horizontalInset, verticalInset);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ShapeLabel::paintEvent(QPaintEvent* event)
{
    {
        // This painter has its own block so that it ends before QLabel::paintEvent opens another;
        // a widget can have only one active painter at a time.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        p.fillPath(m_radius < 0 ? kit::capsule(r) : kit::continuousRoundedRect(r, m_radius), m_fill);
    }
    QLabel::paintEvent(event);
}

ProminentButton::ProminentButton(const QString& text, QColor tint, QWidget* parent)
    : QPushButton(text, parent), m_tint(tint)
{
    setCursor(Qt::PointingHandCursor);
}

// Leaves 14 on each side and 7 above and below, with a least height of 30. Text 60 wide with a
// 16-wide icon gives 60 + 22 + 28 = 110. The icon's gap of 6 must match the one in paintEvent.
QSize ProminentButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int iconWidth = icon().isNull() ? 0 : iconSize().width() + 6;
    return {metrics.horizontalAdvance(text()) + iconWidth + 28, std::max(30, metrics.height() + 14)};
}

// Takes the place of QPushButton's own painting, so any state that is to be visible has to be
// drawn here.
void ProminentButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_tint;
    if (!isEnabled())
        fill = withOpacity(fill, 0.45);
    else if (isDown())
        fill = fill.lighter(120);
    p.fillPath(kit::continuousRoundedRect(QRectF(rect()), 7), fill);
    const QFontMetrics metrics(font());
    const int iconWidth = icon().isNull() ? 0 : iconSize().width() + 6;
    const int contentWidth = metrics.horizontalAdvance(text()) + iconWidth;
    // Centres icon, gap and text as one group: in a width of 110 with 82 of content it starts at
    // 14. The text is then drawn left-aligned from x, since the centring is already done.
    int x = (width() - contentWidth) / 2;
    if (!icon().isNull()) {
        const QSize size = iconSize();
        icon().paint(&p, QRect(QPoint(x, (height() - size.height()) / 2), size));
        x += iconWidth;
    }
    p.setPen(isEnabled() ? QColor(Qt::white) : withOpacity(QColor(Qt::white), 0.7));
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

CircleLabel::CircleLabel(const QString& text, int diameter, QColor fill, QColor outline, QWidget* parent)
    : QLabel(parent), m_fill(fill), m_outline(outline)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setAlignment(Qt::AlignCenter);
    setFixedSize(diameter, diameter);
}

void CircleLabel::paintEvent(QPaintEvent* event)
{
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setBrush(m_fill);
        // An invalid colour, the constructor's default, means no outline. NoPen has to be set,
        // because a new painter starts with a pen that draws lines.
        p.setPen(m_outline.isValid() ? QPen(m_outline, 1) : Qt::NoPen);
        p.drawEllipse(r);
    }
    QLabel::paintEvent(event);
}

// Widget kinds take their text colour from different roles: labels from WindowText, buttons from
// ButtonText, text fields from Text. Setting all three makes this work for each of them.
void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::ButtonText, color);
    p.setColor(QPalette::Text, color);
    widget->setPalette(p);
}

QLabel* textLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent, bool wraps)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setWordWrap(wraps);
    setTextColor(label, color);
    return label;
}

QLabel* symbolLabel(const QString& symbolName, const QColor& color, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // The prefixed object name lets findChild pick out the label by its symbol, which the pixmap
    // alone would not reveal.
    label->setObjectName(QStringLiteral("symbol:") + symbolName);
    label->setPixmap(TovanSymbols::pixmap(symbolName, color, size));
    label->setFixedSize(size, size);
    return label;
}

QWidget* divider(Qt::Orientation orientation, QWidget* parent)
{
    auto* line = new QWidget(parent);
    // A bare QWidget paints no background of its own. With auto-fill it paints its palette's
    // Window role, which is why the separator colour is put there.
    line->setAutoFillBackground(true);
    QPalette p = line->palette();
    p.setColor(QPalette::Window, TovanPalette::color(SemanticColor::separator, colorSchemeOf(parent)));
    line->setPalette(p);
    // Only the thickness is fixed; the length is left to the layout.
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    return line;
}

QColor role(SemanticColor color, const QWidget* widget)
{
    return TovanPalette::color(color, colorSchemeOf(widget));
}

// Passing an owner installs the layout on it at once, so the owner must not have a layout yet. The
// margins are set in every case, so by default the style's margins give way to zero.
QVBoxLayout* column(QWidget* owner, int spacing, QMargins margins)
{
    auto* layout = new QVBoxLayout(owner);
    if (spacing >= 0)
        layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    return layout;
}

QHBoxLayout* row(QWidget* owner, int spacing, QMargins margins)
{
    auto* layout = new QHBoxLayout(owner);
    if (spacing >= 0)
        layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    return layout;
}

} // namespace tovan::sourcedetail
