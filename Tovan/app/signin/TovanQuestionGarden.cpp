/*
 * Paints the garden card, puts one circle on it for each row of the question table, and opens an
 * answer bubble beside the selected circle. A click becomes a request to the writer; the selection
 * itself changes in setSelectedIndex, which restyles the circles, sends the old bubble away and
 * brings in a new one. The bubbles live in one list, which the shadow layer reads through a
 * pointer, and an entry turns null once its bubble is deleted. Layout stacks the card, then the
 * shadows, then the bubbles, so the shadow layer has to be raised before the bubbles are placed.
 */
#include "app/signin/TovanQuestionGarden.h"

#include "app/signin/SignInLayout.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/TovanTextBlock.h"
#include "ui-kit/WidgetColorScheme.h"
#include "ui-kit/WidgetOrNull.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace tovan {

namespace {
namespace questiongarden_detail {

const QColor& forest()
{
    static const QColor c = QColor::fromRgbF(0.12f, 0.38f, 0.25f);
    return c;
}

bool reduceMotion()
{
    // Asked again at each use and not stored, so a changed preference takes effect at the next
    // transition.
    return TovanMotionPreference::shared().reduceMotion();
}

// This style and the two below serve both heightFor(), which measures the bubble, and its
// paintEvent(), which draws it. Both have to use the same style, or the text would no longer fit
// the measured height.
TextBlockStyle subjectStyle()
{
    TextBlockStyle s;
    s.font = TovanFonts::font(9, FontWeight::medium, FontDesign::monospaced);
    s.font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    s.role = SemanticColor::secondaryLabel;
    return s;
}

TextBlockStyle questionStyle()
{
    TextBlockStyle s;
    s.font = TovanFonts::font(16, FontWeight::medium, FontDesign::serif);
    return s;
}

TextBlockStyle answerStyle()
{
    TextBlockStyle s;
    s.font = TovanFonts::font(12);
    s.role = SemanticColor::secondaryLabel;
    s.lineSpacing = 2;
    return s;
}

// The padding surrounds the three texts and the spacing goes between them. heightFor() and
// paintEvent() both count with these values.
constexpr double bubblePadding = 14;
constexpr double bubbleSpacing = 8;
constexpr double bubbleRadius = 10;

} // namespace questiongarden_detail
} // namespace

// ---- the card: white, the artwork fitted into it, clicks on it clear the selection ----

class GardenCard : public QWidget {
public:
    // Keeps a pointer to the garden's image, not a copy, so the garden has to hold that image for
    // as long as the card paints.
    GardenCard(const QImage* artwork, QWidget* parent) : QWidget(parent), m_artwork(artwork)
    {
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF r = rect();
        // The clip rounds the corners of the white ground and of the artwork alike, so it must be
        // set before either is drawn.
        p.setClipPath(kit::continuousRoundedRect(r, 18));
        p.fillRect(r, Qt::white);
        if (m_artwork && !m_artwork->isNull()) {
            // Fits the whole picture without cropping and centres it; the white ground shows in
            // the rest. A 1200 by 800 picture in a card of 450 becomes 450 by 300, with 75 free
            // above and below.
            QSizeF fitted = QSizeF(m_artwork->size()).scaled(r.size(), Qt::KeepAspectRatio);
            const QRectF target(r.left() + (r.width() - fitted.width()) / 2, r.top() + (r.height() - fitted.height()) / 2,
                                fitted.width(), fitted.height());
            p.drawImage(target, *m_artwork);
        }
    }
    // Clicks on the artwork go on to the garden, which clears the selection.
    void mousePressEvent(QMouseEvent* event) override { event->ignore(); }

private:
    const QImage* m_artwork;
};

// The thin white line just inside the card's edge in the dark scheme, above the markers.
class GardenCardBorder : public QWidget {
public:
    explicit GardenCardBorder(QWidget* parent) : QWidget(parent)
    {
        // This widget covers the whole card and lies above the circles, so without this attribute
        // it would take their clicks and hovering.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (colorSchemeOf(this) != ColorScheme::dark)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(TovanPalette::withAlpha(Qt::white, 0.08), 1));
        p.setBrush(Qt::NoBrush);
        // A pen of width 1 is centred on its path, so the path goes in by half a pixel to keep the
        // line inside the widget. The radius shrinks by the same half, from the card's 18 to 17.5.
        p.drawPath(kit::continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 17.5));
    }
};

// ---- one circle ----

class GardenQuestionMarker : public QAbstractButton {
public:
    // The numbers a transition blends: halo and dot are opacities, border is the pen's width, and
    // scale enlarges the whole circle.
    struct Look {
        double halo = 0;
        double border = 2;
        double dot = 0;
        double scale = 1;
    };

    // The row must exist in the question table, because at() does not accept an index outside it.
    GardenQuestionMarker(int row, QWidget* parent) : QAbstractButton(parent), m_row(row)
    {
        const auto& q = signin::gardenQuestions().at(row);
        setToolTip(q.question);
        setAccessibleName(q.subject + QStringLiteral(": ") + q.question);
        // A picture to play with, not a stop of the keyboard: the focus of a control that goes away
        // never lands here, and Tab goes from the Google button straight on. A screen reader
        // still presses it.
        setFocusPolicy(Qt::NoFocus);
        // Moves must arrive without a pressed button, because hovering is decided by the round
        // area and the pointer can enter the square frame at a corner, outside the circle.
        setMouseTracking(true);
        setFixedSize(int(signin::gardenMarkerFrame), int(signin::gardenMarkerFrame));
        m_animation.setDuration(150);
        m_animation.setEasingCurve(QEasingCurve::OutCubic);
        // The animation runs a single number from 0 to 1, and every part of the look is blended by
        // it. Halfway from resting to hovered, before easing, the halo is 0.05, the border 2.5 and
        // the scale 1.04.
        QObject::connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            const double t = v.toDouble();
            const auto lerp = [t](double a, double b) { return a + (b - a) * t; };
            m_look = Look{lerp(m_from.halo, m_to.halo), lerp(m_from.border, m_to.border), lerp(m_from.dot, m_to.dot),
                          lerp(m_from.scale, m_to.scale)};
            update();
        });
        // The resting look is set directly, so a new circle does not animate into it.
        m_look = m_to = target();
    }

    int row() const { return m_row; }
    bool isSelected() const { return m_selected; }
    bool isHovered() const { return m_hovered; }
    const Look& look() const { return m_look; }

    // The garden calls this on all circles at each change of selection; the early return leaves
    // the transitions of the unaffected ones alone.
    void setSelected(bool selected)
    {
        if (selected == m_selected)
            return;
        m_selected = selected;
        restyle();
    }

    // Selection wins over hovering for the halo, and the dot belongs to selection alone. Border
    // and scale are the same for both, so hovering over a selected circle changes nothing.
    static Look lookFor(bool selected, bool hovered)
    {
        const bool emphasised = selected || hovered;
        return Look{selected ? 0.16 : hovered ? 0.10 : 0.0, emphasised ? 3.0 : 2.0, selected ? 1.0 : 0.0,
                    emphasised ? 1.08 : 1.0};
    }

protected:
    // QAbstractButton asks this before it takes a press. A press in a corner of the square frame
    // is therefore ignored, passes through the card to the garden and clears the selection.
    bool hitButton(const QPoint& pos) const override { return inCircle(pos); }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        setHovered(inCircle(event->position().toPoint()));
        QAbstractButton::mouseMoveEvent(event);
    }
    void enterEvent(QEnterEvent* event) override
    {
        setHovered(inCircle(event->position().toPoint()));
        QAbstractButton::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        setHovered(false);
        QAbstractButton::leaveEvent(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        using namespace questiongarden_detail;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c(width() / 2.0, height() / 2.0);
        // With the origin in the middle, the shapes are drawn around (0, 0) and the scale grows
        // them evenly. The halo's radius of 15 becomes 16.2 at scale 1.08, still inside the
        // frame's half width of 18.
        p.translate(c);
        p.scale(m_look.scale, m_look.scale);
        p.setPen(Qt::NoPen);
        if (m_look.halo > 0) {
            p.setBrush(TovanPalette::withAlpha(forest(), m_look.halo));
            p.drawEllipse(QPointF(), 15, 15);
        }
        // The border lies inside the disc's 15-point edge.
        const double b = m_look.border;
        // The radius is that of the pen's centre line. A border of 2 gives 6.5 and a border of 3
        // gives 6, and both end at 7.5, so a thicker border grows inwards.
        p.setBrush(Qt::white);
        p.setPen(QPen(forest(), b));
        p.drawEllipse(QPointF(), (15 - b) / 2, (15 - b) / 2);
        if (m_look.dot > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(TovanPalette::withAlpha(forest(), m_look.dot));
            p.drawEllipse(QPointF(), 2.5, 2.5);
        }
    }

private:
    bool inCircle(const QPoint& pos) const
    {
        // Half a pixel is added to measure from the pixel's centre. In a frame of 36, pixel (0,
        // 17) is about 17.5 from the middle and counts as inside, while pixel (0, 0) is about 24.7
        // away and does not.
        const QPointF d = QPointF(pos) + QPointF(0.5, 0.5) - QPointF(width() / 2.0, height() / 2.0);
        return std::hypot(d.x(), d.y()) <= width() / 2.0;
    }

    Look target() const { return lookFor(m_selected, m_hovered); }

    void setHovered(bool hovered)
    {
        if (hovered == m_hovered)
            return;
        m_hovered = hovered;
        restyle();
    }

    // Starts from the look drawn at this moment, so a change in the middle of a transition goes on
    // from there without a jump. With reduced motion the new look is taken at once.
    void restyle()
    {
        m_animation.stop();
        m_from = m_look;
        m_to = target();
        if (questiongarden_detail::reduceMotion()) {
            m_look = m_to;
            update();
            return;
        }
        m_animation.setStartValue(0.0);
        m_animation.setEndValue(1.0);
        m_animation.start();
    }

    int m_row;
    bool m_selected = false;
    bool m_hovered = false;
    Look m_look, m_from, m_to;
    QVariantAnimation m_animation;
};

// The circles are buttons named "SUBJECT: question" whose value says "Selected" for the chosen one.
class GardenMarkerAccessible : public QAccessibleWidget {
public:
    explicit GardenMarkerAccessible(GardenQuestionMarker* marker) : QAccessibleWidget(marker, QAccessible::Button) {}
    QString text(QAccessible::Text t) const override
    {
        // Assistive tools read the selection from this value; it is empty for a circle that is not
        // selected.
        if (t == QAccessible::Value)
            return static_cast<GardenQuestionMarker*>(widget())->isSelected() ? QStringLiteral("Selected") : QString();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        // click() emits the same signal as a mouse click, so a press from a screen reader takes
        // the same path through the garden's request().
        if (action == pressAction())
            static_cast<GardenQuestionMarker*>(widget())->click();
    }
};

namespace {
QAccessibleInterface* questionGardenAccessibleFactory(const QString&, QObject* object)
{
    // Asked about every object, the web engine's too: only widgets can be markers.
    QWidget* widget = widgetOrNull(object);
    if (!widget)
        return nullptr;
    // The marker class has no Q_OBJECT macro, so qobject_cast cannot pick it out. Returning null
    // leaves the object to the other accessibility factories.
    if (auto* marker = dynamic_cast<GardenQuestionMarker*>(widget))
        return new GardenMarkerAccessible(marker);
    return nullptr;
}
} // namespace

// ---- the answer bubble ----

class GardenAnswerBubble : public QWidget {
public:
    GardenAnswerBubble(int row, QWidget* parent) : QWidget(parent), m_row(row)
    {
        using namespace questiongarden_detail;
        setAttribute(Qt::WA_TranslucentBackground);
        const auto& q = signin::gardenQuestions().at(row);
        setAccessibleName(q.subject + QStringLiteral(": ") + q.question);
        setAccessibleDescription(q.answer);
        m_animation.setDuration(160);
        m_animation.setEasingCurve(QEasingCurve::OutCubic);
        // Progress drives the bubble's opacity and scale. Its shadow is painted by a sibling
        // widget, so the garden has to be updated too, or the shadow would lag behind the fade.
        QObject::connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_progress = v.toDouble();
            update();
            if (parentWidget())
                parentWidget()->update();
        });
        // The end of the entrance also arrives here, so deletion depends on the leaving flag. The
        // garden's QPointer turns null when the deletion happens.
        QObject::connect(&m_animation, &QVariantAnimation::finished, this, [this] {
            if (m_leaving)
                deleteLater();
        });
    }

    int row() const { return m_row; }
    bool isLeaving() const { return m_leaving; }
    double progress() const { return m_progress; }
    // Grows from 0.97 to full size as progress goes from 0 to 1; halfway it is 0.985.
    double currentScale() const { return questiongarden_detail::reduceMotion() ? 1.0 : 0.97 + 0.03 * m_progress; }

    // Adds up the same stack that paintEvent() draws: padding, three texts with two gaps, padding.
    // At a width of 252 the texts wrap at 224. The sum is rounded up so that a fraction of a pixel
    // is not cut off the last text.
    static double heightFor(int row, double width)
    {
        using namespace questiongarden_detail;
        const auto& q = signin::gardenQuestions().at(row);
        const double inner = std::max(width - 2 * bubblePadding, 1.0);
        return std::ceil(2 * bubblePadding + TovanTextBlock::heightAt(q.subject, subjectStyle(), inner) + bubbleSpacing
                         + TovanTextBlock::heightAt(q.question, questionStyle(), inner) + bubbleSpacing
                         + TovanTextBlock::heightAt(q.answer, answerStyle(), inner));
    }

    void appear()
    {
        m_leaving = false;
        if (questiongarden_detail::reduceMotion()) {
            m_progress = 1;
            return;
        }
        // The caller shows the bubble just before this; painting waits for the event loop, so the
        // first frame already starts at zero progress.
        m_progress = 0;
        m_animation.setStartValue(0.0);
        m_animation.setEndValue(1.0);
        m_animation.start();
    }

    // Takes the bubble away for good: it fades from its present progress and is then deleted. With
    // reduced motion it is hidden at once, and the deletion waits for the event loop, so the
    // hidden bubble can stay in the garden's list for a moment.
    void leave()
    {
        m_leaving = true;
        // A fading bubble must not catch clicks meant for the circles or the card beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        if (questiongarden_detail::reduceMotion()) {
            deleteLater();
            hide();
            return;
        }
        m_animation.stop();
        m_animation.setStartValue(m_progress);
        m_animation.setEndValue(0.0);
        m_animation.start();
    }

    // The shadow lies under the card's neighbours, so the garden's shadow layer draws it.
    void paintShadow(QPainter& p) const
    {
        const ColorScheme scheme = colorSchemeOf(this);
        p.save();
        p.setOpacity(m_progress);
        // geometry() is in the garden's coordinates, and the shadow layer covers the whole garden,
        // so the two match. Opacity and scale are the bubble's own, which keeps the shadow
        // attached during a transition.
        transform(p, geometry());
        TovanShadow::paintRoundedRect(p, geometry(), questiongarden_detail::bubbleRadius,
                                      QColor::fromRgbF(0, 0, 0, scheme == ColorScheme::dark ? 0.24f : 0.10f), 14,
                                      QPointF(0, 5));
        p.restore();
    }

protected:
    // Clicks inside the bubble neither clear nor change the selection.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

    void paintEvent(QPaintEvent*) override
    {
        using namespace questiongarden_detail;
        const ColorScheme scheme = colorSchemeOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setOpacity(m_progress);
        const QRectF r = rect();
        transform(p, r);
        const QPainterPath shape = kit::continuousRoundedRect(r, bubbleRadius);
        p.fillPath(shape, TovanPalette::color(SemanticColor::textBackground, scheme));
        p.setPen(QPen(TovanPalette::withAlpha(TovanPalette::color(SemanticColor::label, scheme), 0.09), 1));
        p.drawPath(kit::continuousRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), bubbleRadius - 0.5));

        const auto& q = signin::gardenQuestions().at(m_row);
        const double inner = r.width() - 2 * bubblePadding;
        double y = bubblePadding;
        // Subject, question and answer, in the order heightFor() measures them; a changed order,
        // style or gap must be changed there too.
        for (const auto& [text, style] : {std::pair{q.subject, subjectStyle()}, std::pair{q.question, questionStyle()},
                                          std::pair{q.answer, answerStyle()}}) {
            const double h = TovanTextBlock::heightAt(text, style, inner);
            TovanTextBlock::paint(p, text, style, QRectF(bubblePadding, y, inner, h), style.colorIn(scheme));
            y += h + bubbleSpacing;
        }
    }

private:
    // Scales about the rectangle's centre: the centre is moved to the origin, scaled there and
    // moved back. The rectangle has to be in the painter's own coordinates.
    void transform(QPainter& p, const QRectF& r) const
    {
        const double s = currentScale();
        if (s == 1)
            return;
        p.translate(r.center());
        p.scale(s, s);
        p.translate(-r.center());
    }

    int m_row;
    bool m_leaving = false;
    // Starts at 1, so a bubble made without appear() is fully drawn from the beginning.
    double m_progress = 1;
    QVariantAnimation m_animation;
};

// Draws the bubbles' shadows over the card and under the bubbles; never takes a click.
class GardenShadowLayer : public QWidget {
public:
    GardenShadowLayer(const QList<QPointer<QWidget>>* bubbles, QWidget* parent) : QWidget(parent), m_bubbles(bubbles)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        for (const QPointer<QWidget>& bubble : *m_bubbles) {
            if (bubble && bubble->isVisible())
                static_cast<GardenAnswerBubble*>(bubble.data())->paintShadow(p);
        }
    }

private:
    // Points at the garden's own list, so each paint sees the present bubbles. The casts rely on
    // the garden putting nothing but GardenAnswerBubble objects into it.
    const QList<QPointer<QWidget>>* m_bubbles;
};

// ---- the garden ----

TovanQuestionGarden::TovanQuestionGarden(QImage artwork, std::optional<int> selectedIndex, SelectionWriter write,
                                         QWidget* parent)
    : QWidget(parent), m_artwork(std::move(artwork)), m_selectedIndex(selectedIndex), m_write(std::move(write))
{
    // The static initialiser runs once in the process, so further gardens do not install the
    // factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(questionGardenAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);

    m_card = new GardenCard(&m_artwork, this);
    m_card->setAccessibleName(QString());
    const auto& rows = signin::gardenQuestions();
    for (int i = 0; i < rows.size(); ++i) {
        // The circles are children of the card: their positions are in its coordinates, and they
        // move and hide with it.
        auto* marker = new GardenQuestionMarker(i, m_card);
        connect(marker, &QAbstractButton::clicked, this, [this, i] {
            // Clicking the selected circle clears the selection. With 2 selected, a click on 2
            // asks for nullopt and a click on 3 asks for 3.
            request(m_selectedIndex == i ? std::nullopt : std::optional<int>(i));
        });
        m_markers.append(marker);
    }
    m_border = new GardenCardBorder(m_card);
    m_shadows = new GardenShadowLayer(&m_bubbles, this);

    TextBlockStyle caption;
    caption.font = TovanFonts::font(11);
    caption.role = SemanticColor::secondaryLabel;
    caption.alignment = Qt::AlignHCenter;
    m_caption = new TovanTextBlock(captionText(), caption, this);

    for (int i = 0; i < m_markers.size(); ++i)
        static_cast<GardenQuestionMarker*>(m_markers[i])->setSelected(m_selectedIndex == i);
    if (isValidRow(m_selectedIndex)) {
        // The first selection is there from the first frame, without a transition.
        auto* bubble = new GardenAnswerBubble(*m_selectedIndex, this);
        // No placing is needed here: the first resize event lays out the garden and gives this
        // bubble its position.
        m_bubbles.append(bubble);
    }
}

TovanQuestionGarden::~TovanQuestionGarden() = default;

// Counts the circles, so it can be used only after the constructor has made them.
bool TovanQuestionGarden::isValidRow(std::optional<int> index) const
{
    return index && *index >= 0 && *index < m_markers.size();
}

// With a writer the garden leaves its own value alone and waits for the owner to call
// setSelectedIndex(). Without one it keeps the selection itself.
void TovanQuestionGarden::request(std::optional<int> index)
{
    if (m_write)
        m_write(index);
    else
        setSelectedIndex(index);
}

// An index outside the table is stored as given, but matches no circle and opens no bubble. The
// early return also ends the round trip when an owner writes back the value already shown.
void TovanQuestionGarden::setSelectedIndex(std::optional<int> index)
{
    if (index == m_selectedIndex)
        return;
    m_selectedIndex = index;
    for (int i = 0; i < m_markers.size(); ++i)
        static_cast<GardenQuestionMarker*>(m_markers[i])->setSelected(m_selectedIndex == i);
    showBubbleFor(isValidRow(index) ? index : std::nullopt);
}

void TovanQuestionGarden::showBubbleFor(std::optional<int> row)
{
    // A bubble belongs to its row: a new selection takes the old bubble away and brings a new one.
    for (const QPointer<QWidget>& bubble : m_bubbles) {
        // A bubble already leaving is skipped, or its fade would start again. leave() only
        // schedules the deletion, so the list does not change during this loop.
        if (bubble && !static_cast<GardenAnswerBubble*>(bubble.data())->isLeaving())
            static_cast<GardenAnswerBubble*>(bubble.data())->leave();
    }
    if (row) {
        auto* bubble = new GardenAnswerBubble(*row, this);
        m_bubbles.append(bubble);
        // Placed before it is shown, so it does not appear first at the garden's corner. A child
        // added to a visible parent stays hidden until show().
        placeBubbles();
        bubble->show();
        bubble->appear();
    }
    // Drops the entries of bubbles deleted since the last change; those still fading stay in the
    // list.
    m_bubbles.removeAll(QPointer<QWidget>());
    m_shadows->update();
}

QRectF TovanQuestionGarden::cardRect() const
{
    return QRectF(m_card->geometry());
}

QAbstractButton* TovanQuestionGarden::marker(int index) const
{
    return index >= 0 && index < m_markers.size() ? m_markers[index] : nullptr;
}

double TovanQuestionGarden::markerScale(int index) const
{
    // marker() gives null for an index outside the range, and the cast keeps it null, so such an
    // index reports 0.
    auto* m = static_cast<GardenQuestionMarker*>(marker(index));
    return m ? m->look().scale : 0;
}

bool TovanQuestionGarden::isMarkerHovered(int index) const
{
    auto* m = static_cast<GardenQuestionMarker*>(marker(index));
    return m && m->isHovered();
}

QWidget* TovanQuestionGarden::bubble() const
{
    // Searched from the end, because new bubbles are appended and the current one comes last. Null
    // while the bubbles that remain are all leaving.
    for (auto it = m_bubbles.crbegin(); it != m_bubbles.crend(); ++it) {
        if (*it && !static_cast<GardenAnswerBubble*>(it->data())->isLeaving())
            return it->data();
    }
    return nullptr;
}

std::optional<int> TovanQuestionGarden::bubbleRow() const
{
    if (QWidget* b = bubble())
        return static_cast<GardenAnswerBubble*>(b)->row();
    return std::nullopt;
}

int TovanQuestionGarden::bubbleCount() const
{
    int n = 0;
    for (const QPointer<QWidget>& bubble : m_bubbles)
        n += bubble && bubble->isVisible() ? 1 : 0;
    return n;
}

// Centres the card and the caption as one block with 10 between them. For a garden of 480 by 560
// the header's formula gives a side of 396; with a caption 14 high the block is 420, so the card
// starts at 70 from the top and 42 from the left.
void TovanQuestionGarden::layoutGarden()
{
    const QSizeF offered = size();
    const double s = signin::gardenCardSize(offered);
    const int side = int(std::round(s));
    const int captionWidth = std::min(m_caption->sizeHint().width() + 1, width());
    const int captionHeight = m_caption->heightForWidth(captionWidth);
    const double total = side + 10 + captionHeight;
    const double top = std::round((height() - total) / 2);
    m_card->setGeometry(int(std::round((width() - side) / 2.0)), int(top), side, side);
    m_card->setVisible(side > 0);
    m_border->setGeometry(m_card->rect());
    for (int i = 0; i < m_markers.size(); ++i) {
        // The optional can be read without a test because there is exactly one circle for each
        // table row.
        const QPointF c = *signin::gardenMarkerCentre(i, side);
        const double half = signin::gardenMarkerFrame / 2;
        m_markers[i]->move(int(std::round(c.x() - half)), int(std::round(c.y() - half)));
    }
    m_border->raise();
    m_caption->setGeometry((width() - captionWidth) / 2, int(top + side + 10), captionWidth, captionHeight);
    m_shadows->setGeometry(rect());
    // Raised above the card and the caption; placeBubbles() then raises the bubbles above it, so
    // this order must stay.
    m_shadows->raise();
    placeBubbles();
}

void TovanQuestionGarden::placeBubbles()
{
    const double width = signin::gardenBubbleWidth(this->width());
    for (const QPointer<QWidget>& bubble : m_bubbles) {
        if (!bubble)
            continue;
        auto* b = static_cast<GardenAnswerBubble*>(bubble.data());
        // Without this test the show() below would bring back a bubble that leave() has just
        // hidden.
        if (b->isLeaving() && b->isHidden())
            continue; // gone at once, waiting to be deleted
        if (width <= 0 || m_card->width() <= 0) {
            b->hide();
            continue;
        }
        const QPointF centre = m_card->geometry().topLeft() + *signin::gardenMarkerCentre(b->row(), m_card->width());
        const double half = signin::gardenMarkerFrame / 2;
        // The circle's square frame in the garden's coordinates: the card's corner plus the
        // circle's centre within the card, less half the frame.
        const QRectF anchor(centre.x() - half, centre.y() - half, signin::gardenMarkerFrame, signin::gardenMarkerFrame);
        const QSizeF size(width, GardenAnswerBubble::heightFor(b->row(), width));
        const QPointF at = signin::gardenAnswerPlacement(anchor, size, this->size());
        b->setGeometry(QRectF(at, size).toRect());
        // Undoes the hide() above once the garden has room again.
        b->show();
        b->raise();
    }
    m_shadows->update();
}

void TovanQuestionGarden::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutGarden();
}

void TovanQuestionGarden::mousePressEvent(QMouseEvent* event)
{
    // The artwork, the caption and the empty area around them all clear the selection.
    request(std::nullopt);
    event->accept();
}

void TovanQuestionGarden::changeEvent(QEvent* event)
{
    // The border and the shadows read the colour scheme while painting, so they need a repaint
    // when the palette changes.
    if (event->type() == QEvent::PaletteChange) {
        m_border->update();
        m_shadows->update();
    }
    QWidget::changeEvent(event);
}

} // namespace tovan
