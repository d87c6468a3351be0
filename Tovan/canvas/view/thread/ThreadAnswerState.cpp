/*
 * Draws a small status mark whose state and form are set once, in the constructor. word(),
 * symbol() and colorRole() turn the status into text, icon name and colour, and both sizing and
 * painting draw on them. A spinner child exists for the streaming status alone, and its presence
 * picks the branch in sizeHint() and paintEvent(). Those two must use the same icon size, gap and
 * font, or the word no longer fits the width asked for.
 */
#include "canvas/view/thread/ThreadAnswerState.h"

#include "canvas/view/question/QuestionViewSupport.h"
#include "ui-kit/TovanActivitySpinner.h"
#include "ui-kit/TovanSymbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tovan {

namespace threadAnswerStateDetail {
constexpr double kSpacing = 5;
} // namespace threadAnswerStateDetail

ThreadAnswerState::ThreadAnswerState(CanvasAnswerStatus status, bool compact, QWidget* parent)
    : QWidget(parent), m_status(status), m_compact(compact)
{
    // The word names the widget to assistive tools even in the compact form, where it is never
    // drawn.
    setAccessibleName(word(status));
    // Fixed both ways: a layout gives the widget its sizeHint() and neither stretches nor squeezes
    // it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (status == CanvasAnswerStatus::streaming) {
        m_spinner = new TovanActivitySpinner(TovanActivitySpinner::Size::mini, this);
        m_spinner->setColor(questionView::role(SemanticColor::blue, this));
    }
}

QString ThreadAnswerState::word(CanvasAnswerStatus status)
{
    switch (status) {
    case CanvasAnswerStatus::pending: return QStringLiteral("Pending");
    case CanvasAnswerStatus::streaming: return QStringLiteral("Answering");
    case CanvasAnswerStatus::ready: return QStringLiteral("Answered");
    case CanvasAnswerStatus::stale: return QStringLiteral("Stale");
    case CanvasAnswerStatus::error: return QStringLiteral("Failed");
    }
    // Reached only by a value outside the five cases; there is no default label, so a compiler can
    // warn when a new status is left out.
    return {};
}

QString ThreadAnswerState::symbol(CanvasAnswerStatus status)
{
    switch (status) {
    case CanvasAnswerStatus::pending: return QStringLiteral("ellipsis.circle");
    case CanvasAnswerStatus::streaming: return {};
    case CanvasAnswerStatus::ready: return QStringLiteral("checkmark.circle.fill");
    case CanvasAnswerStatus::stale: return QStringLiteral("clock.arrow.circlepath");
    case CanvasAnswerStatus::error: return QStringLiteral("exclamationmark.triangle.fill");
    }
    return {};
}

SemanticColor ThreadAnswerState::colorRole(CanvasAnswerStatus status)
{
    switch (status) {
    case CanvasAnswerStatus::pending: return SemanticColor::secondaryLabel;
    case CanvasAnswerStatus::streaming: return SemanticColor::blue;
    case CanvasAnswerStatus::ready: return SemanticColor::green;
    case CanvasAnswerStatus::stale: return SemanticColor::orange;
    case CanvasAnswerStatus::error: return SemanticColor::red;
    }
    return SemanticColor::secondaryLabel;
}

QFont ThreadAnswerState::wordFont() const { return questionView::font(9.5, FontWeight::semibold); }

QSize ThreadAnswerState::sizeHint() const
{
    using namespace threadAnswerStateDetail;
    const double icon = m_spinner ? TovanActivitySpinner::diameter(TovanActivitySpinner::Size::mini) : symbolSize();
    double w = icon;
    double h = icon;
    if (!m_compact) {
        const QFontMetricsF metrics(wordFont());
        w += kSpacing + metrics.horizontalAdvance(word(m_status));
        h = std::max(h, metrics.height());
    }
    // Rounded up so that a fraction of a point never cuts the last letter. Compact and without a
    // spinner this is 9 × 9; the full form is 10 + 5 + the word's width.
    return {int(std::ceil(w)), int(std::ceil(h))};
}

void ThreadAnswerState::paintEvent(QPaintEvent*)
{
    using namespace threadAnswerStateDetail;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = questionView::role(colorRole(m_status), this);
    double x = 0;
    if (m_spinner) {
        const double d = TovanActivitySpinner::diameter(TovanActivitySpinner::Size::mini);
        // The spinner is a child that paints itself, so here it is only placed: at the left edge,
        // centred in the current height.
        m_spinner->setGeometry(0, int((height() - d) / 2), int(std::ceil(d)), int(std::ceil(d)));
        x = d;
    } else {
        const double icon = symbolSize();
        // Centred by height: an icon of 10 in a widget 14 high starts at 2.
        TovanSymbols::paint(&painter, QRectF(0, (height() - icon) / 2, icon, icon), symbol(m_status), ink);
        x = icon;
    }
    if (m_compact)
        return;
    painter.setFont(wordFont());
    painter.setPen(ink);
    painter.drawText(QRectF(x + kSpacing, 0, width() - x - kSpacing, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     word(m_status));
}

} // namespace tovan
