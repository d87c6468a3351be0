/*
 * Draws one saved assessment on a canvas widget it does not own and starts the model's two open
 * calls for it. geometry() divides the row from the right edge inwards, and painting, the
 * clickable rectangles and the wrapping of a failure text read that same layout. Colours and the
 * arrow's place are worked out afresh from the assessment, the deep-link mark and two hover eases.
 * The holder has to call setSize() whenever the width changes, since the rectangles follow from
 * it. Changes of content ask the whole canvas to repaint.
 */
#include "assessments/view/SavedAssessmentRow.h"

#include "assessments/model/WorkspaceQuizzesModel.h"
#include "assessments/view/QuizColors.h"
#include "foundation/Async.h"
#include "foundation/CountedNoun.h"
#include "foundation/LocaleDates.h"
#include "ui-kit/CachedPicture.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/HoverProgress.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"
#include "ui-kit/WrappedTextLines.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace tovan {

namespace {
namespace savedassessmentrow_detail {

QFont titleFont() { return TovanFonts::font(TextStyle::headline); }
QFont badgeFont() { return TovanFonts::font(TextStyle::caption2, FontWeight::bold); }
QFont detailsFont() { return TovanFonts::font(TextStyle::caption); }
// The weight depends on the completed state, so geometry() and paint() must use the same test, at
// least one completed attempt. Otherwise the column would be measured in one weight and drawn in
// another.
QFont statusFont(bool completed)
{
    return TovanFonts::font(TextStyle::subheadline, completed ? FontWeight::bold : FontWeight::regular);
}
QFont resultsFont() { return TovanFonts::font(TextStyle::subheadline, FontWeight::semibold); }
QFont actionFont() { return TovanFonts::font(TextStyle::subheadline, FontWeight::bold); }

constexpr double kArrowSize = 14;
constexpr double kArrowGap = 7;
constexpr double kBadgeHeight = 23;
constexpr double kBadgeInset = 8;
constexpr double kResultsInset = 6;

// Blends each channel, alpha included, in a straight line: t = 0 gives a and t = 1 gives b. Red
// 0.2 and 0.6 at t = 0.25 give 0.3. t is not clamped here.
QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// A small rounded fill from a kept picture: antialiasing the curve is dearer than the blit. The
// shape is snapped to whole points (a kept picture lands only on whole pixels); the shift is under
// half a point.
void fillRounded(QPainter& p, const QRectF& rect, double radius, const QColor& color)
{
    // Each edge is rounded by itself, so the size can change as well as the place: edges at 10.4
    // and 20.6 become 10 and 21, a width of 11 instead of 10.2.
    const QRectF snapped(QPointF(std::round(rect.left()), std::round(rect.top())),
                         QPointF(std::round(rect.right()), std::round(rect.bottom())));
    // The key must name whatever the drawing below depends on besides its rectangle, here the
    // colour and the radius. A new input to the drawing has to join it, or two different looks
    // would share a key.
    const QString key = QStringLiteral("saved-assessment-fill %1 %2").arg(QString::number(color.rgba(), 16), QString::number(radius));
    cachedPicture::paint(p, key, snapped, 0, [&](QPainter& q, const QRectF& r) {
        q.setRenderHint(QPainter::Antialiasing);
        q.fillPath(kit::continuousRoundedRect(r, radius), color);
    });
}

// One line of text placed in `rect` as the rectangle form of drawText would place it, through the
// point form: a row draws seven of these, and the rectangle form lays each out as a paragraph.
void drawLine(QPainter& p, const QRectF& rect, Qt::Alignment align, const QString& text)
{
    // The font is taken from the painter, so the caller sets it before this call. The line is
    // centred vertically whatever the vertical flags say.
    const QFontMetricsF metrics(p.font());
    double x = rect.left();
    // Left-aligned text starts at the rectangle's edge and needs no measuring, so the width is
    // taken for the other two cases only.
    if (align & (Qt::AlignRight | Qt::AlignHCenter)) {
        const double width = metrics.horizontalAdvance(text);
        x = (align & Qt::AlignRight) ? rect.right() - width : rect.left() + (rect.width() - width) / 2;
    }
    // The point form of drawText wants the baseline: the top of the centred line plus the ascent.
    // In a rectangle 23 high starting at 0, a font of height 15 and ascent 12 gives 4 + 12 = 16.
    const double baseline = rect.top() + (rect.height() - metrics.height()) / 2 + metrics.ascent();
    p.drawText(QPointF(x, baseline), text);
}

} // namespace savedassessmentrow_detail
} // namespace


// The model is held through a QPointer and tested before use, but the canvas is a plain pointer,
// so the canvas must live for as long as the row uses it.
SavedAssessmentRow::SavedAssessmentRow(WorkspaceQuizzesModel* model, SavedAssessment assessment, QWidget* canvas,
                                       QObject* owner)
    : QObject(owner), m_model(model), m_assessment(std::move(assessment)), m_canvas(canvas)
{
}

// Takes the pointer field by reference, so one body fills either the row's ease or the capsule's
// and later calls find it there.
HoverProgress* SavedAssessmentRow::ease(HoverProgress*& slot)
{
    // Made on the first hover: a long list holds many rows and few are ever pointed at. The ease
    // lives with the row, not with the canvas it repaints.
    if (!slot) {
        // Built on the canvas and then moved under the row, so that deleting the row also ends its
        // eases while the canvas lives on.
        slot = new HoverProgress(m_canvas);
        slot->setParent(this);
    }
    return slot;
}

void SavedAssessmentRow::setAssessment(SavedAssessment assessment)
{
    // An unchanged assessment keeps its cached details line and causes no repaint. The panel
    // passes every row it keeps through here on each refresh, so this is the usual case.
    if (assessment == m_assessment)
        return;
    m_assessment = std::move(assessment);
    // The cached line holds the old question count, difficulty and date. detailsText() builds it
    // again when next asked.
    m_details.reset();
    if (m_canvas)
        m_canvas->update();
}

QString SavedAssessmentRow::accessibleName() const
{
    return QStringLiteral("%1 %2").arg(savedAssessments::actionTitle(m_assessment), m_assessment.title);
}

bool SavedAssessmentRow::isHovered() const { return m_hover && m_hover->isHovered(); }
bool SavedAssessmentRow::isActionHovered() const { return m_actionHover && m_actionHover->isHovered(); }
void SavedAssessmentRow::setHovered(bool hovered)
{
    // Un-hovering a row that was never hovered must not create an ease, so false goes through only
    // when one already exists.
    if (hovered || m_hover)
        ease(m_hover)->setHovered(hovered);
}
void SavedAssessmentRow::setActionHovered(bool hovered)
{
    if (hovered || m_actionHover)
        ease(m_actionHover)->setHovered(hovered);
}

// Without a model there is no deep-link mark to compare with, and the choice rests on the id and
// the hover state alone.
savedAssessments::RowSurface SavedAssessmentRow::surface() const
{
    return savedAssessments::surfaceFor(m_assessment.id, m_model ? m_model->deepLinkedAssessmentID() : std::nullopt,
                                        isHovered());
}

QColor SavedAssessmentRow::accent() const
{
    return quizLook::role(m_assessment.deliveryMode == QuizDeliveryMode::practiceTest ? SemanticColor::red
                                                                                      : SemanticColor::purple,
                          m_canvas);
}

// m_details is mutable so that this const getter can fill it on first use; setAssessment() empties
// it.
QString SavedAssessmentRow::detailsText() const
{
    // Formatting a date through ICU builds its pattern each time: once per row is enough.
    if (!m_details)
        m_details = QStringLiteral("%1  \u00B7  %2  \u00B7  built %3")
                        .arg(countedNoun(m_assessment.questionCount, QStringLiteral("question"),
                                         QStringLiteral("questions")),
                             savedAssessments::difficultyLabel(m_assessment.difficulty),
                             formatDateSkeleton(m_assessment.createdAt, QStringLiteral("yMMMd")));
    return *m_details;
}

void SavedAssessmentRow::setFailure(std::optional<QString> text)
{
    if (text == m_failure)
        return;
    m_failure = std::move(text);
    if (m_canvas)
        m_canvas->update();
}

// Wrapped anew on each call to the present width of the text column, so the same message may take
// one line in a wide row and two in a narrow one. Without a failure the list is empty, which
// paint() takes as the sign to draw the details.
QStringList SavedAssessmentRow::failureLines() const
{
    if (!m_failure)
        return {};
    return kit::wrappedTextLines(*m_failure, savedassessmentrow_detail::detailsFont(), geometry().text.width(), 2);
}

// The surface fill may be translucent (a deep-linked row's has an alpha of 0.10), so it is first
// laid over the window's colour. The contrast is then measured against the colour that is really
// seen.
QColor SavedAssessmentRow::failureColor() const
{
    // The system red is too light on the row's surface for small text: darkened (lightened in
    // dark mode) until it reads.
    const QColor surface = TovanPalette::composited(surfaceFill(), quizWindowBackground(colorSchemeOf(m_canvas)));
    return TovanPalette::liftedForContrast(quizLook::role(SemanticColor::red, m_canvas), surface, 4.5);
}

// The capsule grows with its label but has a floor. A label 60 wide gives 60 + 7 + 14 + 2 × 15 =
// 111; one 40 wide would give 91 and gets the minimum of 102.
double SavedAssessmentRow::actionWidth() const
{
    const double label = QFontMetricsF(savedassessmentrow_detail::actionFont()).horizontalAdvance(savedAssessments::actionTitle(m_assessment));
    return std::max<double>(kActionMinimumWidth, label + savedassessmentrow_detail::kArrowGap + savedassessmentrow_detail::kArrowSize + 2 * kActionInset);
}

// The inset on both sides makes the clickable area wider than the word: a word 45 wide gives 45 +
// 2 × 6 = 57.
double SavedAssessmentRow::resultsWidth() const
{
    return QFontMetricsF(savedassessmentrow_detail::resultsFont()).horizontalAdvance(QStringLiteral("Results")) + 2 * savedassessmentrow_detail::kResultsInset;
}

// Places the columns from the right edge inwards, and the text takes what is left. At width 600
// with a capsule of 102, no Results and a status of 88, the capsule starts at 600 - 18 - 102 = 480
// and the status at 480 - 14 - 88 = 378. The icon spans 18 to 60, the text starts at 74 and is 378
// - 12 - 74 = 292 wide.
SavedAssessmentRow::Geometry SavedAssessmentRow::geometry() const
{
    Geometry g;
    const double h = height();
    const double midY = h / 2;
    double right = width() - kPadding;
    const double action = actionWidth();
    g.action = QRectF(right - action, midY - kActionHeight / 2.0, action, kActionHeight);
    right = g.action.left() - kSpacing;
    // When offered, Results pushes the status and the end of the text left by its own width plus
    // one spacing. Otherwise the optional stays empty, and callers read that as no Results on this
    // row.
    if (savedAssessments::offersResults(m_assessment)) {
        const double results = resultsWidth();
        g.results = QRectF(right - results, midY - kActionHeight / 2.0, results, kActionHeight);
        right = g.results->left() - kSpacing;
    }
    const QString status = savedAssessments::statusText(m_assessment);
    const double statusWidth = std::max<double>(
        kStatusMinimumWidth, QFontMetricsF(savedassessmentrow_detail::statusFont(m_assessment.completedAttemptCount >= 1)).horizontalAdvance(status));
    // Status and text span the full height of the row; paint() centres their lines inside.
    g.status = QRectF(right - statusWidth, 0, statusWidth, h);
    g.icon = QRectF(kPadding, midY - kIconBox / 2.0, kIconBox, kIconBox);
    // In a very narrow row the text's width stops at zero instead of turning negative, while the
    // fixed columns keep their size.
    const double textLeft = g.icon.right() + kSpacing;
    // The flexible space between the text and the status keeps at least 12.
    g.text = QRectF(textLeft, 0, std::max(0.0, g.status.left() - 12 - textLeft), h);
    return g;
}

QRectF SavedAssessmentRow::actionRect() const { return geometry().action; }
std::optional<QRectF> SavedAssessmentRow::resultsRect() const { return geometry().results; }

// Without an ease the capsule was never hovered and the arrow is at rest. At half progress it
// stands 1 point to the right.
double SavedAssessmentRow::arrowOffset() const { return kArrowShift * (m_actionHover ? m_actionHover->progress() : 0.0); }

// The alpha falls in a straight line from full to 0.86 as the hover eases in: at half progress the
// factor is 1 - 0.14 × 0.5 = 0.93.
QColor SavedAssessmentRow::actionFill() const
{
    const QColor base = savedAssessments::isRetake(m_assessment) ? quizAccentRed() : quizLook::role(SemanticColor::label, m_canvas);
    return TovanPalette::withAlphaScaled(base, 1.0 - (1.0 - kHoveredActionFill) * (m_actionHover ? m_actionHover->progress() : 0.0));
}

// Goes with actionFill() and must make the same choice. A retake's red carries white, while the
// other fill is the text colour itself, so its label takes the window's background to stand out.
QColor SavedAssessmentRow::actionLabelColor() const
{
    return savedAssessments::isRetake(m_assessment) ? QColor(Qt::white) : quizWindowBackground(colorSchemeOf(m_canvas));
}

QColor SavedAssessmentRow::surfaceFill() const
{
    // The deep-linked look returns here and takes no part in the hover blend below.
    if (surface() == savedAssessments::RowSurface::deepLinked)
        return TovanPalette::withAlpha(accent(), 0.10);
    const QColor plain = quizLook::role(SemanticColor::windowBackground, m_canvas);
    // The hovered tint lies over the window's colour, so the two savedassessmentrow_detail::mix as the hover eases in.
    const QColor window = plain;
    const QColor tint = quizLook::role(SemanticColor::secondaryLabel, m_canvas, 0.075);
    // Lays the tint over the window by hand, channel by channel. With a = 0.075 the result is 92.5
    // % window and 7.5 % tint, and it is opaque, so both ends of the blend are solid colours.
    const double a = tint.alphaF();
    const QColor hovered = QColor::fromRgbF(float(window.redF() * (1 - a) + tint.redF() * a),
                                            float(window.greenF() * (1 - a) + tint.greenF() * a),
                                            float(window.blueF() * (1 - a) + tint.blueF() * a), 1.0f);
    // Led by the ease's progress and not by isHovered(), so the tint can also fade out after the
    // pointer has left.
    return savedassessmentrow_detail::mix(plain, hovered, m_hover ? m_hover->progress() : 0.0);
}

QColor SavedAssessmentRow::surfaceBorder() const
{
    if (surface() == savedAssessments::RowSurface::deepLinked)
        return TovanPalette::withAlpha(accent(), 0.72);
    return quizLook::role(SemanticColor::secondaryLabel, m_canvas, 0.14);
}

double SavedAssessmentRow::surfaceBorderWidth() const
{
    return surface() == savedAssessments::RowSurface::deepLinked ? 2 : 1;
}

void SavedAssessmentRow::paint(QPainter& p) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const Geometry g = geometry();
    const double borderWidth = surfaceBorderWidth();
    // The surface is one picture per size and look: a wide antialiased rounded fill and border are
    // most of a row's drawing, and a list repaints many rows that look alike.
    const QColor fill = surfaceFill();
    // Fill, border and width are what the lambda draws with, so all three are in the key. Each
    // different tint during a hover ease makes a key of its own.
    const QColor border = surfaceBorder();
    const QString key = QStringLiteral("saved-assessment-row %1 %2 %3")
                            .arg(QString::number(fill.rgba(), 16), QString::number(border.rgba(), 16),
                                 QString::number(borderWidth));
    cachedPicture::paint(p, key, QRectF(rect()), 0, [&](QPainter& q, const QRectF& r) {
        // A pen is centred on its path, so the path is drawn in by half the border. At a width of
        // 2 it moves in by 1 and the outer edge of the border meets the edge of the row.
        const QRectF surfaceRect = r.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
        const QPainterPath shape = kit::continuousRoundedRect(surfaceRect, kRadius);
        q.setRenderHint(QPainter::Antialiasing);
        q.fillPath(shape, fill);
        q.setPen(QPen(border, borderWidth));
        q.drawPath(shape);
    });

    const QColor secondary = quizLook::role(SemanticColor::secondaryLabel, m_canvas);
    const QColor label = quizLook::role(SemanticColor::label, m_canvas);
    const bool practice = m_assessment.deliveryMode == QuizDeliveryMode::practiceTest;

    // Icon.
    savedassessmentrow_detail::fillRounded(p, g.icon, 11, TovanPalette::withAlpha(secondary, 0.07));
    // The 16-point symbol is centred in the 42-point box, which leaves 13 on each side.
    TovanSymbols::paint(&p, QRectF(g.icon.center() - QPointF(8, 8), QSizeF(16, 16)),
                        practice ? QStringLiteral("timer") : QStringLiteral("checklist"), secondary);

    // Title line and details line, centred together.
    const QFontMetricsF titleMetrics(savedassessmentrow_detail::titleFont());
    const QFontMetricsF detailsMetrics(savedassessmentrow_detail::detailsFont());
    // The badge sits on the title's line, so that line is at least as high as the badge.
    const double titleLine = std::max(titleMetrics.height(), savedassessmentrow_detail::kBadgeHeight);
    const QStringList failure = failureLines();
    // The height of title and text as one block, 5 apart, which is then centred. With a title line
    // of 23 and details 15 high the block is 43, and in a row of 78 it starts at 17.5.
    const double block = titleLine + 5
                       + (failure.isEmpty() ? detailsMetrics.height() : failure.size() * detailsMetrics.lineSpacing());
    const double top = (height() - block) / 2;
    const QString badge = savedAssessments::kindBadge(m_assessment.deliveryMode);
    const double badgeWidth = QFontMetricsF(savedassessmentrow_detail::badgeFont()).horizontalAdvance(badge) + 2 * savedassessmentrow_detail::kBadgeInset;
    // The badge keeps its full width and the title gives way. In a column of 292 with a badge of
    // 60 and the gap of 9, the title is elided to 223. The room never drops below zero.
    const double titleRoom = std::max(0.0, g.text.width() - 9 - badgeWidth);
    const QString title = titleMetrics.elidedText(m_assessment.title, Qt::ElideRight, titleRoom);
    // The badge follows the title as drawn, not the end of the column. The minimum keeps it in
    // place should the elided text still measure wider than its room.
    const double titleWidth = std::min(titleMetrics.horizontalAdvance(title), titleRoom);
    p.setFont(savedassessmentrow_detail::titleFont());
    p.setPen(label);
    savedassessmentrow_detail::drawLine(p, QRectF(g.text.left(), top, titleWidth + 1, titleLine), Qt::AlignLeft | Qt::AlignVCenter, title);
    const QRectF badgeRect(g.text.left() + titleWidth + 9, top + (titleLine - savedassessmentrow_detail::kBadgeHeight) / 2, badgeWidth, savedassessmentrow_detail::kBadgeHeight);
    savedassessmentrow_detail::fillRounded(p, badgeRect, badgeRect.height() / 2, TovanPalette::withAlpha(accent(), 0.09));
    p.setFont(savedassessmentrow_detail::badgeFont());
    p.setPen(accent());
    savedassessmentrow_detail::drawLine(p, badgeRect, Qt::AlignCenter, badge);
    p.setFont(savedassessmentrow_detail::detailsFont());
    if (failure.isEmpty()) {
        p.setPen(secondary);
        savedassessmentrow_detail::drawLine(p, QRectF(g.text.left(), top + titleLine + 5, g.text.width(), detailsMetrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   detailsMetrics.elidedText(detailsText(), Qt::ElideRight, g.text.width()));
    } else {
        p.setPen(failureColor());
        // The step of lineSpacing() matches the block height worked out above; another step would
        // put the lines off centre.
        double y = top + titleLine + 5;
        for (const QString& line : failure) {
            savedassessmentrow_detail::drawLine(p, QRectF(g.text.left(), y, g.text.width(), detailsMetrics.height()),
                                                Qt::AlignLeft | Qt::AlignVCenter, line);
            y += detailsMetrics.lineSpacing();
        }
    }

    // Status column, trailing-aligned.
    const bool completed = m_assessment.completedAttemptCount >= 1;
    const std::optional<QString> completions = savedAssessments::completionsLine(m_assessment);
    const QFontMetricsF statusMetrics(savedassessmentrow_detail::statusFont(completed));
    // Status and completions line are centred as one block, 3 apart. Without a completions line
    // the status is centred alone.
    const double statusBlock = statusMetrics.height() + (completions ? 3 + detailsMetrics.height() : 0);
    const double statusTop = (height() - statusBlock) / 2;
    p.setFont(savedassessmentrow_detail::statusFont(completed));
    p.setPen(completed ? label : TovanPalette::withAlpha(secondary, 0.65));
    savedassessmentrow_detail::drawLine(p, QRectF(g.status.left(), statusTop, g.status.width(), statusMetrics.height()),
               Qt::AlignRight | Qt::AlignVCenter, savedAssessments::statusText(m_assessment));
    if (completions) {
        p.setFont(savedassessmentrow_detail::detailsFont());
        p.setPen(secondary);
        savedassessmentrow_detail::drawLine(p, QRectF(g.status.left(), statusTop + statusMetrics.height() + 3, g.status.width(), detailsMetrics.height()),
                   Qt::AlignRight | Qt::AlignVCenter, *completions);
    }

    if (g.results) {
        p.setFont(savedassessmentrow_detail::resultsFont());
        p.setPen(label);
        savedassessmentrow_detail::drawLine(p, *g.results, Qt::AlignCenter, QStringLiteral("Results"));
    }

    // Primary capsule: the label and the arrow, which moves on while the capsule is hovered.
    savedassessmentrow_detail::fillRounded(p, g.action, g.action.height() / 2, actionFill());
    const QString action = savedAssessments::actionTitle(m_assessment);
    const QFontMetricsF actionMetrics(savedassessmentrow_detail::actionFont());
    // The label, gap and arrow are centred together. A label 60 wide makes the content 81, which
    // starts 15 inside a capsule of 111. The arrow's hover shift is left out of this sum, so the
    // label stays still while the arrow moves.
    const double labelWidth = actionMetrics.horizontalAdvance(action);
    const double content = labelWidth + savedassessmentrow_detail::kArrowGap + savedassessmentrow_detail::kArrowSize;
    const double left = g.action.center().x() - content / 2;
    p.setFont(savedassessmentrow_detail::actionFont());
    p.setPen(actionLabelColor());
    savedassessmentrow_detail::drawLine(p, QRectF(left, g.action.top(), labelWidth + 1, g.action.height()), Qt::AlignLeft | Qt::AlignVCenter, action);
    TovanSymbols::paint(&p,
                        QRectF(left + labelWidth + savedassessmentrow_detail::kArrowGap + arrowOffset(),
                               g.action.center().y() - savedassessmentrow_detail::kArrowSize / 2,
                               savedassessmentrow_detail::kArrowSize, savedassessmentrow_detail::kArrowSize),
                        QStringLiteral("arrow.right"), actionLabelColor());
    p.restore();
}

// Returns without waiting for the attempt. If opening fails, the panel hears it from the model and
// puts the text on the row through setFailure().
void SavedAssessmentRow::openAssessment()
{
    if (!m_model)
        return;
    // The mark ends at once, before the attempt is asked for.
    m_model->setDeepLinkedAssessmentID(std::nullopt);
    async::detach(m_model->open(m_assessment));
}

// Also returns without waiting for its result, and does nothing once the model is gone.
void SavedAssessmentRow::openLatestResult()
{
    if (m_model)
        async::detach(m_model->openLatestResult(m_assessment));
}

} // namespace tovan
