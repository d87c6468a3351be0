/*
 * Shows a message of at most two lines beside an icon and a Dismiss button, on a painted
 * translucent card. The full message is kept apart from the label's text, which is cut again from
 * it whenever the message or the size changes. The button, the window shortcut and the key handler
 * all end in the button's click, which runs the caller's callback; nothing here hides the widget,
 * so that is left to the caller.
 */
#include "app/TovanRouteNotice.h"

#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/TovanAnnouncer.h"
#include "ui-kit/TovanSymbols.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTextLayout>

namespace tovan {

namespace {
namespace tovanroutenotice_detail {
// The message in at most two lines of `width`, the second ending in "…" when more would follow.
QString twoLines(const QString& text, const QFont& font, int width)
{
    // No line can be broken to such a width, so the text goes back whole until a resize brings a
    // usable one.
    if (width <= 0)
        return text;
    QTextLayout layout(text, font);
    layout.beginLayout();
    QList<QTextLine> lines;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        lines.append(line);
    }
    layout.endLayout();
    if (lines.size() <= 2)
        return text;
    const QString first = text.left(lines[0].textStart() + lines[0].textLength());
    // Everything after the first line, not just the second, so the cut shows where text is
    // missing. A message of three lines keeps line one and has lines two and three joined, then
    // shortened to one width.
    const QString rest = text.mid(lines[1].textStart()).simplified();
    return first + QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
}
} // namespace tovanroutenotice_detail
} // namespace

TovanRouteNotice::TovanRouteNotice(const QString& message, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), m_dismissAction(std::move(dismiss)), m_icon(new QLabel(this)), m_label(new QLabel(this)),
      m_dismiss(new QPushButton(QStringLiteral("Dismiss"), this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setMinimumHeight(minimumHeight);
    setMaximumWidth(maximumWidth);
    setFocusPolicy(Qt::StrongFocus);

    m_icon->setAccessibleName(QString()); // the banner's own label covers it
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    const QFont font = TovanFonts::font(TextStyle::callout);
    m_label->setFont(font);
    m_dismiss->setFont(font);
    // At most two lines.
    m_label->setMaximumHeight(QFontMetrics(font).lineSpacing() * 2);
    connect(m_dismiss, &QPushButton::clicked, this, [this] {
        // An empty std::function throws when called, so a notice without a callback ignores the
        // click.
        if (m_dismissAction)
            m_dismissAction();
    });
    // Escape dismisses wherever focus is in the window.
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_escape->setContext(Qt::WindowShortcut);
    connect(m_escape, &QShortcut::activated, m_dismiss, &QPushButton::click);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(10);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(m_label, 1, Qt::AlignVCenter);
    row->addSpacing(12);
    row->addWidget(m_dismiss, 0, Qt::AlignVCenter);
    // Comes after the label has its font and its place in the layout, as fitting measures with
    // that font.
    setMessage(message);
    refreshLook();
    connect(TovanPalette::notifier(), &TovanPaletteNotifier::schemeChanged, this, [this] { refreshLook(); });
}

void TovanRouteNotice::setMessage(const QString& message)
{
    // The banner appears over a screen whose focus stays where it was: it says itself.
    if (message != m_message)
        TovanAnnouncer::shared().announce(this, message);
    // Stored only after the comparison above, which would otherwise never see a difference and
    // announce nothing. fitMessage() reads it, so it must be set first.
    m_message = message;
    // Screen readers get the full message even when the label shows a shortened one.
    setAccessibleName(accessiblePrefix() + message);
    fitMessage();
}

QString TovanRouteNotice::message() const
{
    return m_message;
}

void TovanRouteNotice::fitMessage()
{
    // Starts from m_message rather than the label, so words cut at a narrow width return when it
    // widens.
    m_label->setText(tovanroutenotice_detail::twoLines(m_message, m_label->font(), m_label->width()));
}

void TovanRouteNotice::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitMessage();
}

void TovanRouteNotice::refreshLook()
{
    m_icon->setPixmap(TovanSymbols::pixmap(QStringLiteral("link.badge.plus"), TovanPalette::label(), 16));
    QPalette p = m_label->palette();
    p.setColor(QPalette::WindowText, TovanPalette::label());
    m_label->setPalette(p);
    update();
}

void TovanRouteNotice::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shadow needs room: the card sits inside the widget's rect, inset by the shadow's reach.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    TovanShadow::paintRoundedRect(painter, card, 12, QColor(0, 0, 0, int(0.1 * 255)), 12, QPointF(0, 5));
    const QPainterPath shape = kit::continuousRoundedRect(card, 12);
    // The translucent material: the window background, mostly opaque.
    QColor material = TovanPalette::windowBackground();
    material.setAlphaF(0.92);
    painter.fillPath(shape, material);
    QColor stroke = TovanPalette::secondaryLabel();
    stroke.setAlphaF(0.18);
    painter.setPen(QPen(stroke, 1));
    painter.drawPath(shape);
}

void TovanRouteNotice::setWindowEscapeEnabled(bool enabled)
{
    m_escape->setEnabled(enabled);
}

void TovanRouteNotice::keyPressEvent(QKeyEvent* event)
{
    // Still works with the window shortcut switched off, when focus is on the notice or on a child
    // that passes the key up.
    if (event->key() == Qt::Key_Escape) {
        m_dismiss->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TovanRouteNotice::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ApplicationPaletteChange)
        refreshLook();
    QWidget::changeEvent(event);
}

} // namespace tovan
