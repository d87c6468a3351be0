/*
 * Shows the questions behind a note block as a divider, a heading and one clickable row per
 * question. The view lays these out once, in its constructor, and routes a row's click to the
 * callback it was given. Each row measures its own wrapped text, and the same text rectangle
 * decides both the height it asks the layout for and where it paints. Colours are looked up from
 * the scheme at each paint, so no widget stores one.
 */
#include "notes/view/NoteEvidenceView.h"

#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tovan {

namespace {
namespace noteevidence_detail {
constexpr int kHorizontal = 7;
constexpr int kVertical = 6;
constexpr int kSymbol = 14;
constexpr int kSpacing = 9;

// The divider and heading take their colours from the scheme at paint time.
class EvidenceDivider : public QWidget {
public:
    explicit EvidenceDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), TovanPalette::color(SemanticColor::separator, colorSchemeOf(this)));
    }
};

class EvidenceHeading : public QWidget {
public:
    explicit EvidenceHeading(QWidget* parent) : QWidget(parent)
    {
        m_font = TovanFonts::font(10.5, FontWeight::bold);
        m_font.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
        // Measured from the same font that paintEvent draws with, so the two have to change
        // together.
        setFixedHeight(QFontMetrics(m_font).height());
        // The heading is painted, not held in a label, so this name is how assistive tools get its
        // text.
        setAccessibleName(NoteEvidenceView::heading);
    }
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QColor color = TovanPalette::color(SemanticColor::label, colorSchemeOf(this));
        // Replaces whatever alpha the palette colour carries, unlike the question text, which
        // scales it.
        color.setAlphaF(0.46);
        p.setPen(color);
        p.setFont(m_font);
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, NoteEvidenceView::heading);
    }
private:
    QFont m_font;
};
} // namespace noteevidence_detail
} // namespace

const QString NoteEvidenceView::heading = QStringLiteral("FROM YOUR CANVAS");

NoteEvidenceButton::NoteEvidenceButton(NoteEvidenceQuestion question, QWidget* parent)
    : QAbstractButton(parent), m_question(std::move(question)), m_font(TovanFonts::font(TextStyle::callout))
{
    // Takes focus by Tab as well as by click; paintEvent draws the ring that shows it.
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Reads the member, since the parameter has already been moved from.
    setAccessibleName(QStringLiteral("Open canvas question: ") + m_question.questionText);
    setToolTip(QString());
    applyPointingHandCursor(this);
}

// Wraps the question in the width left beside the symbol. At width 200 the text starts at 7 + 14 +
// 9 = 30 and gets 200 - 30 - 7 = 163. The width never falls below 1, the tall bound leaves
// wrapping to the width alone, and an empty question still takes one line.
QRect NoteEvidenceButton::textRect(int width) const
{
    using namespace noteevidence_detail;
    const int left = kHorizontal + kSymbol + kSpacing;
    const int available = std::max(1, width - left - kHorizontal);
    const QFontMetrics fm(m_font);
    const QRect bound = fm.boundingRect(QRect(0, 0, available, 100000), Qt::TextWordWrap | Qt::AlignLeft, m_question.questionText);
    return QRect(left, kVertical, available, std::max(bound.height(), fm.height()));
}

int NoteEvidenceButton::heightForWidth(int width) const
{
    return textRect(width).height() + 2 * noteevidence_detail::kVertical;
}

QSize NoteEvidenceButton::sizeHint() const
{
    // Below 200 the hint is measured as if 200 wide, so a narrow starting width does not wrap the
    // text into a very tall hint.
    const int width = std::max(200, this->width());
    return QSize(width, heightForWidth(width));
}

void NoteEvidenceButton::paintEvent(QPaintEvent*)
{
    using namespace noteevidence_detail;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = colorSchemeOf(this);
    const qreal fill = NoteEvidenceButtonStyle::fillOpacity(isDown(), m_hovering);
    if (fill > 0)
        p.fillPath(kit::continuousRoundedRect(QRectF(rect()), NoteEvidenceButtonStyle::cornerRadius),
                   TovanPalette::withAlphaScaled(TovanPalette::color(SemanticColor::secondaryLabel, scheme), fill));
    if (hasFocus()) {
        QColor accent = TovanPalette::color(SemanticColor::accent, scheme);
        accent.setAlphaF(0.6);
        p.setPen(QPen(accent, 1));
        // Inset by half a pixel so the 1-wide stroke stays inside the widget and is not clipped.
        p.drawPath(kit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), NoteEvidenceButtonStyle::cornerRadius));
    }
    const QRect text = textRect(width());
    const QFontMetrics fm(m_font);
    // Centred on the first line of text, not on the whole block: with a line height of 18 it sits
    // (18 - 14) / 2 = 2 below the text's top.
    TovanSymbols::paint(&p, QRectF(kHorizontal, text.top() + (fm.height() - kSymbol) / 2.0, kSymbol, kSymbol),
                        QStringLiteral("message"), TovanPalette::color(SemanticColor::green, scheme));
    QColor color = TovanPalette::color(SemanticColor::label, scheme);
    color.setAlphaF(color.alphaF() * 0.7);
    p.setPen(color);
    p.setFont(m_font);
    // The wrap flag and font must match those in textRect, or the text would break differently
    // from the height reserved for it.
    p.drawText(text, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_question.questionText);
}

void NoteEvidenceButton::enterEvent(QEnterEvent* event)
{
    // The fill is chosen from this flag at paint time, so a change to it needs a repaint.
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void NoteEvidenceButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// An empty list still gives the divider and heading, and a repeated question gets a button for
// each entry.
NoteEvidenceView::NoteEvidenceView(QList<NoteEvidenceQuestion> questions, QUuid canvasID, OpenNoteQuestion openQuestion,
                                   QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 5, 0, 7);
    layout->setSpacing(3);
    layout->addWidget(new noteevidence_detail::EvidenceDivider(this));
    layout->addSpacing(4);
    layout->addWidget(new noteevidence_detail::EvidenceHeading(this));
    for (const NoteEvidenceQuestion& question : questions) {
        auto* button = new NoteEvidenceButton(question, this);
        // Captures copies, because the question list is a constructor parameter and is gone by the
        // time of a click.
        connect(button, &QAbstractButton::clicked, this, [openQuestion, canvasID, id = question.id] {
            // Calling an empty std::function throws, so without a callback a click does nothing.
            if (openQuestion)
                openQuestion(canvasID, id);
        });
        layout->addWidget(button);
        // Kept in question order for lookup only; the buttons belong to this widget as their Qt
        // parent.
        m_buttons.append(button);
    }
}

} // namespace tovan
