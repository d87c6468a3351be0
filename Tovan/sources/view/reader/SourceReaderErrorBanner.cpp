/*
 * Keeps the full failure text in m_full and shows a wrapped form of it that fits the strip's
 * current width. Setting a message and resizing both end in relayoutText, which derives the
 * label's text, tooltip and accessible name together. Colours take a separate path through
 * applyLook, at construction and again when the palette changes.
 */
#include "sources/view/reader/SourceReaderErrorBanner.h"

#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WrappedTextLines.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace tovan {


SourceReaderErrorBanner::SourceReaderErrorBanner(std::function<void()> dismiss, QWidget* parent) : QWidget(parent)
{
    setMinimumHeight(36);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    m_symbol = new QLabel(this);
    m_symbol->setFixedSize(14, 14);
    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(TovanFonts::font(TextStyle::caption));
    // Ignored keeps the text's own width out of the layout; otherwise a long message would push
    // the strip wider instead of wrapping within it.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_dismiss = new QPushButton(QStringLiteral("Dismiss"), this);
    m_dismiss->setFlat(true);
    m_dismiss->setFont(TovanFonts::font(TextStyle::caption));
    m_dismiss->setCursor(Qt::PointingHandCursor);
    applyPointingHandCursor(m_dismiss);
    // An empty function is accepted here; calling it unchecked would throw std::bad_function_call.
    connect(m_dismiss, &QPushButton::clicked, this, [dismiss = std::move(dismiss)] {
        if (dismiss)
            dismiss();
    });
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    row->addWidget(m_text, 1);
    row->addWidget(m_dismiss, 0, Qt::AlignVCenter);
    applyLook();
}

void SourceReaderErrorBanner::setMessage(const QString& message)
{
    m_full = message;
    relayoutText();
}

QString SourceReaderErrorBanner::shownText() const { return m_text->text(); }

void SourceReaderErrorBanner::relayoutText()
{
    // Wrapping starts from m_full, not from the label's text, so a strip that grows wider regains
    // words cut earlier.
    const QString shown = m_text->width() > 0
                              ? kit::wrappedTextLines(m_full, m_text->font(), m_text->width(), 2).join(QLatin1Char('\n'))
                              : m_full;
    m_text->setText(shown);
    // A message cut at its second line is still there whole: in the tooltip and for screen readers.
    const bool cut = QString(shown).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified() != m_full.simplified();
    // Line breaks from wrapping don't count as a cut: "Could not\nload" compares equal to "Could
    // not load" and gets no tooltip.
    m_text->setToolTip(cut ? m_full : QString());
    m_text->setAccessibleName(m_full);
}

void SourceReaderErrorBanner::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayoutText();
}

void SourceReaderErrorBanner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), TovanPalette::withAlpha(TovanPalette::color(SemanticColor::orange), 0.08));
}

void SourceReaderErrorBanner::applyLook()
{
    const QColor orange = TovanPalette::color(SemanticColor::orange);
    m_symbol->setPixmap(TovanSymbols::pixmap(QStringLiteral("exclamationmark.triangle.fill"), orange, 14));
    QPalette p = m_text->palette();
    p.setColor(QPalette::WindowText, TovanPalette::label());
    m_text->setPalette(p);
    QPalette b = m_dismiss->palette();
    b.setColor(QPalette::ButtonText, TovanPalette::link());
    m_dismiss->setPalette(b);
    update();
}

void SourceReaderErrorBanner::changeEvent(QEvent* event)
{
    // applyLook sets palettes on the child widgets, not on this one, so it doesn't bring the event
    // back here.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        applyLook();
}

} // namespace tovan
