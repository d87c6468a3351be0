/*
 * Shows a modal question over its parent before a practice test is finished. present() sets the
 * text, places the panel, takes the focus and calls animate(); dismiss() calls animate() the other
 * way. Buttons, keys and presses on the backdrop emit signals without closing anything, so the
 * owner must answer them and call dismiss(). The overlay paints the dimming and the panel's
 * shadow, while the panel paints its own face on top.
 */
#include "assessments/view/PracticeTestFinishConfirmation.h"

#include "assessments/view/QuizColors.h"
#include "assessments/view/QuizLabel.h"
#include "assessments/view/QuizScreenParts.h"
#include "ui-kit/ModalFocusScope.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/PointingHandCursor.h"
#include "ui-kit/ScaleFadeEffect.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanShadow.h"
#include "ui-kit/TovanSymbols.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace tovan {

namespace practicetestfinishconfirmation_detail {

// The panel: the window's background in a rounded rectangle (radius 18) over a soft, deep shadow.
class Panel : public QWidget {
public:
    explicit Panel(QWidget* parent) : QWidget(parent)
    {
        setAccessibleName(QStringLiteral("Finish test confirmation"));
        setFixedWidth(PracticeTestFinishConfirmation::kPanelWidth);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset centres the one-unit outline on whole pixels and keeps it inside
        // the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QPainterPath shape = kit::continuousRoundedRect(box, 18);
        painter.fillPath(shape, quizLook::role(SemanticColor::windowBackground, this));
        painter.strokePath(shape, QPen(quizLook::role(SemanticColor::secondaryLabel, this, 0.16), 1));
    }
    // Accepting the press stops it here instead of passing it up to the overlay.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
};

// The checklist symbol in a 38-point tinted square.
class Badge : public QWidget {
public:
    explicit Badge(QWidget* parent) : QWidget(parent) { setFixedSize(38, 38); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(kit::continuousRoundedRect(QRectF(rect()), 11), quizLook::role(SemanticColor::accent, this, 0.1));
        // The 18-point symbol is centred: 10 + 18 + 10 makes 38.
        TovanSymbols::paint(&painter, QRectF(10, 10, 18, 18), QStringLiteral("checklist"),
                            quizLook::role(SemanticColor::accent, this));
    }
};

} // namespace practicetestfinishconfirmation_detail


FinishConfirmationButton::FinishConfirmationButton(Kind kind, const QString& text, QWidget* parent)
    : QAbstractButton(parent), m_kind(kind)
{
    setText(text);
    // Tab can reach the button but a click doesn't focus it, so a mouse press leaves the keyboard
    // focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(34);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    applyPointingHandCursor(this);
}

QSize FinishConfirmationButton::sizeHint() const
{
    // Must be the font paintEvent() uses, or the label won't fit its box. The 36 leaves 18 on
    // either side: a text 80.2 wide gives 116.2, rounded up to 117.
    const QFontMetricsF m(TovanFonts::font(13, FontWeight::medium));
    return {int(std::ceil(m.horizontalAdvance(text()) + 36)), 34};
}

QColor FinishConfirmationButton::labelColor() const
{
    // The secondary button looks the same enabled or not; the finish button turns from accent to
    // grey when disabled.
    if (m_kind == Kind::secondary)
        return quizLook::role(SemanticColor::label, this);
    return quizLook::role(isEnabled() ? SemanticColor::accent : SemanticColor::secondaryLabel, this);
}

QColor FinishConfirmationButton::fillColor() const
{
    if (m_kind == Kind::secondary)
        return quizLook::role(SemanticColor::secondaryLabel, this, isDown() ? 0.11 : 0.055);
    // Tested before the pressed state, so a disabled finish button keeps its faint fill.
    if (!isEnabled())
        return quizLook::role(SemanticColor::accent, this, 0.06);
    return quizLook::role(SemanticColor::accent, this, isDown() ? 0.18 : 0.12);
}

void FinishConfirmationButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown()) {
        // Moving the origin to the centre makes the button shrink evenly; otherwise it would
        // shrink towards the top-left corner. A height of 34 becomes 33.32, or 0.34 less at top
        // and bottom. Only the painting shrinks, not the clickable area.
        const QPointF centre = QRectF(rect()).center();
        painter.translate(centre);
        painter.scale(0.98, 0.98);
        painter.translate(-centre);
    }
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = kit::continuousRoundedRect(box, 9);
    painter.fillPath(shape, fillColor());
    if (m_kind == Kind::secondary)
        painter.strokePath(shape, QPen(quizLook::role(SemanticColor::secondaryLabel, this, 0.14), 1));
    // Drawn after the border so the focus ring lies over it.
    if (hasFocus())
        painter.strokePath(shape, QPen(quizLook::role(SemanticColor::accent, this, 0.6), 1.5));
    painter.setFont(TovanFonts::font(13, FontWeight::medium));
    painter.setPen(labelColor());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

PracticeTestFinishConfirmation::PracticeTestFinishConfirmation(QWidget* parent) : QWidget(parent)
{
    new ModalFocusScope(this); // Tab stays inside while it shows
    setFocusPolicy(Qt::StrongFocus);
    m_panel = new practicetestfinishconfirmation_detail::Panel(this);
    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setSpacing(14);
    top->addWidget(new practicetestfinishconfirmation_detail::Badge(m_panel), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(7);
    texts->addWidget(new QuizLabel(QStringLiteral("Finish test?"), TovanFonts::font(19, FontWeight::semibold, FontDesign::rounded),
                                   SemanticColor::label, m_panel));
    m_message = new QuizLabel(QString(), TovanFonts::font(TextStyle::subheadline), SemanticColor::secondaryLabel, m_panel);
    // Wrapping makes the panel's height depend on its width, which is why placePanel() asks the
    // layout for a height.
    m_message->setWordWrap(true);
    texts->addWidget(m_message);
    top->addLayout(texts, 1);
    column->addLayout(top);
    column->addSpacing(22);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // The stretch takes the spare width and pushes both buttons to the trailing edge.
    buttons->addStretch(1);
    m_keepWorking = new FinishConfirmationButton(FinishConfirmationButton::Kind::secondary, QStringLiteral("Keep working"), m_panel);
    m_finish = new FinishConfirmationButton(FinishConfirmationButton::Kind::finishAndGrade, QStringLiteral("Finish and grade"), m_panel);
    buttons->addWidget(m_keepWorking);
    buttons->addWidget(m_finish);
    column->addLayout(buttons);
    connect(m_keepWorking, &QAbstractButton::clicked, this, &PracticeTestFinishConfirmation::keepWorkingRequested);
    connect(m_finish, &QAbstractButton::clicked, this, &PracticeTestFinishConfirmation::finishRequested);
    hide();
}

QString PracticeTestFinishConfirmation::message() const { return m_message->text(); }

bool PracticeTestFinishConfirmation::isAnimating() const
{
    // Animations here delete themselves when stopped, so this relies on m_animation reading null
    // once its object is gone.
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

// While already presented, a further call replaces the text but neither restarts the animation nor
// takes the focus again.
void PracticeTestFinishConfirmation::present(const QString& message)
{
    m_message->setText(message);
    if (m_presented)
        return;
    m_presented = true;
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    // A new message can change the panel's height while the overlay keeps its size, and then no
    // resize event would place it.
    placePanel();
    show();
    // Puts the overlay above siblings, including those created after it.
    raise();
    setFocus(Qt::OtherFocusReason);
    animate(true);
}

void PracticeTestFinishConfirmation::dismiss()
{
    if (!m_presented)
        return;
    // Cleared at once, though the widget may stay visible until the animation ends, so present()
    // can take over in between.
    m_presented = false;
    animate(false);
}

void PracticeTestFinishConfirmation::animate(bool in)
{
    if (m_animation)
        m_animation->stop();
    if (TovanMotionPreference::shared().reduceMotion()) {
        // An interrupted animation may have left its effect in place, so it is removed before the
        // widget is shown or hidden directly.
        setGraphicsEffect(nullptr);
        setVisible(in);
        return;
    }
    auto* effect = qobject_cast<ScaleFadeEffect*>(graphicsEffect());
    if (!effect) {
        effect = new ScaleFadeEffect(this);
        effect->set(kStartScale, 0);
        setGraphicsEffect(effect);
    }
    const double start = effect->opacity();
    auto* animation = new QVariantAnimation(this);
    m_animation = animation;
    animation->setDuration(kFadeMilliseconds);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(start);
    animation->setEndValue(in ? 1.0 : 0.0);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // Looked up on each step rather than captured, because setGraphicsEffect() deletes the
        // effect it replaces.
        if (auto* e = qobject_cast<ScaleFadeEffect*>(graphicsEffect())) {
            const double t = value.toDouble();
            // One value drives both: t is the opacity, and the scale runs from kStartScale at 0 to
            // full size at 1.
            e->set(kStartScale + (1 - kStartScale) * t, t);
        }
    });
    connect(animation, &QVariantAnimation::finished, this, [this, in] {
        // At rest the layer paints directly.
        setGraphicsEffect(nullptr);
        if (!in)
            hide();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void PracticeTestFinishConfirmation::placePanel()
{
    const int h = m_panel->layout()->heightForWidth(kPanelWidth);
    // A layout without height-for-width answers -1, and then the size hint is used. In an overlay
    // 700 high, a panel of 180 starts at y 260.
    const int panelHeight = h > 0 ? h : m_panel->sizeHint().height();
    m_panel->setGeometry((width() - kPanelWidth) / 2, (height() - panelHeight) / 2, kPanelWidth, panelHeight);
}

void PracticeTestFinishConfirmation::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placePanel();
}

void PracticeTestFinishConfirmation::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.22));
    // Painted by the overlay because the panel can't draw outside its own rectangle. The radius of
    // 18 must match the panel's shape.
    TovanShadow::paintRoundedRect(painter, QRectF(m_panel->geometry()), 18, QColor::fromRgbF(0, 0, 0, 0.16), 28, QPointF(0, 12));
}

void PracticeTestFinishConfirmation::mousePressEvent(QMouseEvent* event)
{
    // Accepted wherever it lands, so a press doesn't pass on to the parent behind the overlay.
    event->accept();
    // The panel is a direct child, so its geometry and the event position share the overlay's
    // coordinates.
    if (!m_panel->geometry().contains(event->position().toPoint()))
        Q_EMIT backdropClicked();
}

void PracticeTestFinishConfirmation::keyPressEvent(QKeyEvent* event)
{
    // Escape sends the same signal as the keep-working button, and both Enter keys the same as the
    // finish button. Other keys go to the base class, which leaves them for the parent.
    switch (event->key()) {
    case Qt::Key_Escape:
        Q_EMIT keepWorkingRequested();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Q_EMIT finishRequested();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace tovan
