/*
 * Shows suggested prompts as a column of bordered, clickable rows and hands a clicked row's text
 * to the callback given at construction. The list holds the scale, and its rows read it back
 * through their list pointer whenever they measure or paint. Hover travels from a row's enter and
 * leave events up to the list, which settles on one hovered prompt and then sets the fades of its
 * rows. Measuring and painting share the same font, text width and line wrapping, so a change to
 * one has to reach the other.
 */
#include "canvas/view/question/QuestionSuggestionList.h"

#include "canvas/view/question/QuestionViewSupport.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WrappedTextLines.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tovan {

namespace questionSuggestionListDetail {
constexpr double kPaddingX = 14;
constexpr double kPaddingY = 11;
constexpr double kMinHeight = 48;
constexpr double kRadius = 11;
constexpr double kSymbol = 12;
constexpr double kGap = 13;
constexpr int kMaxLines = 3;

// Wrapping, height and painting take this one font; a different font in one of them would break
// lines where the others don't expect it.
QFont promptFont(double s) { return questionView::font(11.5, FontWeight::semibold, FontDesign::system, s); }

} // namespace questionSuggestionListDetail

QuestionSuggestionRow::QuestionSuggestionRow(QString prompt, QuestionSuggestionList* list)
    : QAbstractButton(list), m_prompt(std::move(prompt)), m_list(list), m_fade(new questionView::HoverFade(this, 0.14))
{
    setAccessibleName(m_prompt);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    applyPointingHandCursor(this);
}

// In the dark scheme the resting fill is opaque black while the hovered one is white at 10%
// opacity, so a hovered row lets its background show through.
QColor QuestionSuggestionRow::fillColor(bool hovered) const
{
    if (questionView::schemeOf(this) == ColorScheme::dark)
        return hovered ? QColor::fromRgbF(1, 1, 1, 0.10f) : QColor(Qt::black);
    return hovered ? QColor::fromRgbF(0.92f, 0.92f, 0.92f) : QColor(Qt::white);
}

QColor QuestionSuggestionRow::borderColor(bool hovered) const
{
    if (questionView::schemeOf(this) == ColorScheme::dark)
        return QColor::fromRgbF(1, 1, 1, hovered ? 0.58f : 0.34f);
    return QColor::fromRgbF(0, 0, 0, hovered ? 0.65f : 0.40f);
}

double QuestionSuggestionRow::textWidth(double width) const
{
    using namespace questionSuggestionListDetail;
    const double s = m_list->interfaceScale();
    // Takes off both side paddings, the arrow and the gap: at scale 1 a 320 px row leaves 320 - 28
    // - 12 - 13 = 267 for text. The floor of 1 keeps the width positive in very narrow rows.
    return qMax(1.0, width - 2 * kPaddingX * s - kSymbol * s - kGap * s);
}

QStringList QuestionSuggestionRow::lines(double width) const
{
    return kit::wrappedTextLines(m_prompt, questionSuggestionListDetail::promptFont(m_list->interfaceScale()), width,
                                 questionSuggestionListDetail::kMaxLines);
}

int QuestionSuggestionRow::heightForWidth(int width) const
{
    using namespace questionSuggestionListDetail;
    const double s = m_list->interfaceScale();
    const double lineHeight = QFontMetricsF(promptFont(s)).height();
    // At scale 1 with a 14 px line, one line needs 22 + 14 = 36 and is raised to 48, while two
    // lines need 50 and keep it. Rounding up avoids cutting off a fraction of a pixel.
    const double h = 2 * kPaddingY * s + lines(textWidth(width)).size() * lineHeight;
    return int(std::ceil(std::max(h, kMinHeight * s)));
}

QSize QuestionSuggestionRow::sizeHint() const
{
    const int w = int(320 * m_list->interfaceScale());
    return {w, heightForWidth(w)};
}

QSize QuestionSuggestionRow::minimumSizeHint() const
{
    // Uses the one-row minimum height without wrapping the prompt; the height for a real width
    // comes from heightForWidth.
    const int w = int(120 * m_list->interfaceScale());
    return {w, int(std::ceil(questionSuggestionListDetail::kMinHeight * m_list->interfaceScale()))};
}

void QuestionSuggestionRow::paintEvent(QPaintEvent*)
{
    using namespace questionSuggestionListDetail;
    const double s = m_list->interfaceScale();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double t = m_fade->value();
    // The half-pixel inset keeps the 1 px border, which is centred on its path, inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = kit::continuousRoundedRect(box, kRadius * s);
    painter.fillPath(shape, questionView::blend(fillColor(false), fillColor(true), t));
    painter.strokePath(shape, QPen(questionView::blend(borderColor(false), borderColor(true), t), 1));

    const double left = kPaddingX * s;
    const QFont font = promptFont(s);
    const double lineHeight = QFontMetricsF(font).height();
    const double w = textWidth(width());
    const QStringList shown = lines(w);
    // The padded content sits in the middle of a row that its minimum height makes taller.
    const double content = 2 * kPaddingY * s + shown.size() * lineHeight;
    // Leftover height is split evenly: a 48 px row with 36 px of content starts its text at 11 + 6
    // = 17. If the row is shorter than its content, the text keeps the normal top padding instead
    // of moving above it.
    const double top = kPaddingY * s + std::max(0.0, (height() - content) / 2);
    // Centres the arrow on the first line, not on the whole text block, then lowers it by one
    // scaled pixel.
    const double symbolTop = top + 1 * s + (lineHeight - kSymbol * s) / 2;
    TovanSymbols::paint(&painter, QRectF(left, symbolTop, kSymbol * s, kSymbol * s), QStringLiteral("arrow.turn.down.right"),
                        questionView::role(SemanticColor::secondaryLabel, this));
    const double textLeft = left + kSymbol * s + kGap * s;
    painter.setFont(font);
    painter.setPen(questionView::role(SemanticColor::label, this));
    double y = top;
    for (const QString& line : shown) {
        painter.drawText(QRectF(textLeft, y, w, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

void QuestionSuggestionRow::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_list->rowHoverChanged(m_prompt, true);
}

void QuestionSuggestionRow::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_list->rowHoverChanged(m_prompt, false);
}

QuestionSuggestionList::QuestionSuggestionList(QList<QString> prompts, double interfaceScale, std::optional<int> limit,
                                               std::function<void(const QString&)> use, QWidget* parent)
    : QWidget(parent), m_scale(interfaceScale), m_use(std::move(use))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(std::round(8 * m_scale)));
    // Each click handler copies its prompt, because the loop's reference is gone by the time of a
    // click.
    for (const QString& prompt : visiblePrompts(prompts, limit)) {
        auto* row = new QuestionSuggestionRow(prompt, this);
        connect(row, &QAbstractButton::clicked, this, [this, prompt] {
            if (m_use)
                m_use(prompt);
        });
        column->addWidget(row);
        m_rows.append(row);
    }
    if (m_rows.isEmpty())
        setFixedHeight(0);
}

QList<QString> QuestionSuggestionList::visiblePrompts(const QList<QString>& prompts, std::optional<int> limit)
{
    // No limit means the whole list; a negative limit counts as 0, and one beyond the end gives
    // what there is. With five prompts, a limit of 3 keeps the first three and -1 keeps none.
    if (!limit)
        return prompts;
    return prompts.mid(0, qMax(0, *limit));
}

// A leave clears the hover only if that prompt still holds it, so if the enter for B comes before
// the leave for A, B stays lit. Rows are matched by text, so two rows with equal prompts light up
// together.
void QuestionSuggestionList::rowHoverChanged(const QString& prompt, bool inside)
{
    const std::optional<QString> before = m_hoveredPrompt;
    if (inside)
        m_hoveredPrompt = prompt;
    else if (m_hoveredPrompt == prompt)
        m_hoveredPrompt.reset();
    if (before == m_hoveredPrompt)
        return;
    for (QuestionSuggestionRow* row : std::as_const(m_rows))
        row->m_fade->setOn(m_hoveredPrompt == row->prompt());
}

} // namespace tovan
