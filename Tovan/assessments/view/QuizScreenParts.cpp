/*
 * Draws the small widgets that quiz pages have in common and keeps a header title fitted to its
 * width. The painted widgets resolve their colour roles through quizLook::role against themselves
 * on each paint, so no resolved colour is stored. The header holds the full title apart from the
 * shortened text in its label, and cuts it anew from the full one when the title or the available
 * width changes.
 */
#include "assessments/view/QuizScreenParts.h"

#include "assessments/view/QuizColors.h"
#include "assessments/view/QuizLabel.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanSymbols.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace tovan {

QuizSymbolMark::QuizSymbolMark(QString name, SemanticColor ink, int size, QWidget* parent)
    : QWidget(parent), m_name(std::move(name)), m_ink(ink)
{
    setFixedSize(size, size);
    // Mouse events pass to whatever lies beneath, so a symbol set on top of a button does not
    // swallow the click.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QuizSymbolMark::setSymbolName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    update();
}

void QuizSymbolMark::setInk(SemanticColor ink)
{
    if (ink == m_ink)
        return;
    m_ink = ink;
    update();
}

void QuizSymbolMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    TovanSymbols::paint(&painter, QRectF(rect()), m_name, quizLook::role(m_ink, this));
}

QuizDivider::QuizDivider(Qt::Orientation orientation, int length, QWidget* parent) : QWidget(parent)
{
    if (orientation == Qt::Vertical)
        setFixedSize(1, length);
    else
        setFixedHeight(1);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QuizDivider::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), quizLook::role(SemanticColor::separator, this)); }

QuizPlainSymbolButton::QuizPlainSymbolButton(const QString& text, QString symbolName, QWidget* parent)
    : QAbstractButton(parent), m_label(text), m_symbol(std::move(symbolName))
{
    // An ampersand is a character of the label ("Save & exit"), never a mnemonic: doubled, it is
    // read out as itself and grabs no Alt shortcut.
    setText(QString(text).replace(u'&', QStringLiteral("&&")));
    // Tab reaches the button, but a click does not move focus to it.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyPointingHandCursor(this);
}

QFont QuizPlainSymbolButton::labelFont() const { return TovanFonts::font(TextStyle::subheadline, FontWeight::semibold); }

QSize QuizPlainSymbolButton::sizeHint() const
{
    const QFontMetricsF m(labelFont());
    // Symbol 12, gap 6, then the text rounded up, with 2 to spare: a label 70.3 wide gives
    // ceil(88.3) + 2 = 91. The width is measured from m_label, since text() holds the doubled
    // ampersands. paintEvent starts the text at the same 12 + 6 = 18, so the numbers have to
    // change together.
    return {int(std::ceil(12 + 6 + m.horizontalAdvance(m_label))) + 2, 28};
}

void QuizPlainSymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ink = quizLook::role(SemanticColor::label, this);
    if (isDown())
        ink = TovanPalette::withAlphaScaled(ink, 0.6);
    TovanSymbols::paint(&painter, QRectF(0, (height() - 12) / 2.0, 12, 12), m_symbol, ink);
    painter.setFont(labelFont());
    painter.setPen(ink);
    painter.drawText(QRectF(18, 0, width() - 18, height()), Qt::AlignVCenter | Qt::AlignLeft, m_label);
    if (hasFocus())
        painter.fillRect(QRectF(18, height() - 4, width() - 18, 1.5), quizLook::role(SemanticColor::accent, this, 0.6));
}

QuizScreenHeader::QuizScreenHeader(QAbstractButton* leading, QWidget* parent) : QWidget(parent)
{
    setFixedHeight(62);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(24, 0, 24, 0);
    m_row->setSpacing(18);
    leading->setParent(this);
    m_row->addWidget(leading);
    m_row->addWidget(new QuizDivider(Qt::Vertical, 25, this));
    auto* block = new QWidget(this);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_title = new QuizLabel(QString(), TovanFonts::font(TextStyle::headline), SemanticColor::label, block);
    // The text has no say in the row's width, so a long title is cut instead of widening the
    // header.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_caption = new QuizLabel(QString(), TovanFonts::font(TextStyle::caption), SemanticColor::secondaryLabel, block);
    column->addStretch(1);
    column->addWidget(m_title);
    column->addWidget(m_caption);
    column->addStretch(1);
    // The label can change width while the header keeps its own, as when addTrailing puts in
    // another widget; resizeEvent alone would miss that.
    m_title->installEventFilter(this);
    block->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_row->addWidget(block, 1);
}

void QuizScreenHeader::setTitle(const QString& title)
{
    // The second test lets a call through while the label is still blank, even if the title is the
    // same.
    if (title == m_fullTitle && !m_title->text().isEmpty())
        return;
    m_fullTitle = title;
    elideTitle();
}

void QuizScreenHeader::elideTitle()
{
    const int width = std::max(m_title->width(), 1);
    // Cuts from m_fullTitle, not from the text shown, so a title shortened in a narrow window
    // comes back whole in a wide one.
    m_title->setText(QFontMetrics(m_title->font()).elidedText(m_fullTitle, Qt::ElideRight, width));
    m_title->setToolTip(m_title->text() == m_fullTitle ? QString() : m_fullTitle.toHtmlEscaped());
}

void QuizScreenHeader::addTrailing(QWidget* widget)
{
    widget->setParent(this);
    m_row->addWidget(widget);
}

void QuizScreenHeader::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), quizLook::role(SemanticColor::windowBackground, this));
}

void QuizScreenHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    elideTitle();
}

bool QuizScreenHeader::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_title && event->type() == QEvent::Resize)
        elideTitle();
    // The event is only watched: the label still gets its own resize.
    return QWidget::eventFilter(watched, event);
}

namespace quizScreen {
QFont tracked(QFont font, double tracking)
{
    // The font came in by value, so the caller's own keeps its spacing.
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}
} // namespace quizScreen

} // namespace tovan
