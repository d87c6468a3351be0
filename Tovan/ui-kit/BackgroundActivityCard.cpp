/*
 * Shows one background activity as a card with a badge, a wrapped title and message, and buttons
 * whose clicks go to the manager by activity id. setActivity() replaces the copy held here and
 * calls relayout(), which chooses the visible buttons, wraps the text and stores the geometry that
 * paintEvent() later draws from. Pointer and focus changes meet in followLearner(), which holds or
 * releases automatic dismissal. The shared animation clock is subscribed while showsSpinner() is
 * true.
 */
#include "ui-kit/BackgroundActivityCard.h"

#include "ui-kit/BackgroundActivityManager.h"
#include "ui-kit/ContinuousRoundedRect.h"
#include "ui-kit/TovanAnimationClock.h"
#include "ui-kit/TovanAnnouncer.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"
#include "ui-kit/TovanSymbols.h"
#include "ui-kit/WidgetColorScheme.h"
#include "ui-kit/WrappedTextLines.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace tovan {

namespace {

constexpr double kBadge = 40;
constexpr double kBadgeRadius = 12;
constexpr double kGap = 14;
constexpr double kTextSpacing = 4;
constexpr double kActionSpacing = 6;
constexpr double kMessageExtraLineSpacing = 1.5;
constexpr double kTrailing = 28;
constexpr int kMaxLines = 2;
constexpr double kSpinnerDiameter = 16;
constexpr int kSpinnerSpokes = 12;
// Symbols are drawn a little larger than the point size so their strokes match the text weight.
constexpr double kSymbolScale = 1.15;

QFont titleFont()
{
    return TovanFonts::font(15, FontWeight::semibold);
}

QFont messageFont()
{
    return TovanFonts::font(12, FontWeight::regular);
}

double linesHeight(int count, const QFontMetricsF& metrics, double extra)
{
    // The extra goes between lines, not after the last one: with a line spacing of 15 and an extra
    // of 1.5, two lines take 31.5, one takes 15 and none takes 0.
    return count * metrics.lineSpacing() + std::max(0, count - 1) * extra;
}

// The card and its close button are named from the activity as it is now, so a new title reaches a
// screen reader once, in the card's announcement, not also as renames of the card and its button.
class CardAccessible : public QAccessibleWidget {
public:
    explicit CardAccessible(BackgroundActivityCard* card) : QAccessibleWidget(card, QAccessible::Client) {}
    QString text(QAccessible::Text t) const override
    {
        const BackgroundActivity& activity = static_cast<BackgroundActivityCard*>(widget())->activity();
        if (t == QAccessible::Name)
            return activity.title;
        if (t == QAccessible::Description)
            return activity.message;
        return QAccessibleWidget::text(t);
    }
};

class CloseButtonAccessible : public QAccessibleWidget {
public:
    explicit CloseButtonAccessible(BackgroundActivityCardButton* button) : QAccessibleWidget(button, QAccessible::Button) {}
    QString text(QAccessible::Text t) const override
    {
        // A button whose parent is not a card falls through to its ordinary name.
        if (t == QAccessible::Name)
            if (auto* card = qobject_cast<BackgroundActivityCard*>(widget()->parentWidget()))
                return QStringLiteral("Dismiss ") + card->activity().title;
        return QAccessibleWidget::text(t);
    }
    // Press is put ahead of the inherited actions, and doAction() turns it into click(), so it
    // emits the same clicked signal as the mouse.
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& name) override
    {
        if (name == pressAction())
            static_cast<QAbstractButton*>(widget())->click();
        else
            QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface* cardFactory(const QString&, QObject* object)
{
    // Asked about every object: only the card and its close button answer.
    if (!object || !object->isWidgetType())
        return nullptr;
    if (auto* card = qobject_cast<BackgroundActivityCard*>(object))
        return new CardAccessible(card);
    // The action and cancel buttons get null here and keep Qt's standard interface, with the names
    // relayout() sets on them.
    if (auto* button = qobject_cast<BackgroundActivityCardButton*>(object))
        if (button->kind() == BackgroundActivityCardButton::Kind::close)
            return new CloseButtonAccessible(button);
    return nullptr;
}

} // namespace

QColor BackgroundActivityCard::accentColor() { return QColor::fromRgbF(0.86, 0.30, 0.20); }
QColor BackgroundActivityCard::titleColor() { return QColor::fromRgbF(0.15, 0.14, 0.13); }
QColor BackgroundActivityCard::secondaryColor() { return QColor::fromRgbF(0.47, 0.45, 0.42); }
QColor BackgroundActivityCard::borderColor() { return QColor::fromRgbF(0.88, 0.86, 0.83); }
QColor BackgroundActivityCard::successColor() { return QColor::fromRgbF(0.14, 0.55, 0.32); }
QColor BackgroundActivityCard::failureColor() { return QColor::fromRgbF(0.72, 0.22, 0.17); }
QColor BackgroundActivityCard::shadowColor() { return QColor::fromRgbF(0, 0, 0, 0.16f); }

// ---- buttons ----

BackgroundActivityCardButton::BackgroundActivityCardButton(Kind kind, QWidget* parent)
    : QAbstractButton(parent), m_kind(kind)
{
    // Tab reaches the button but a mouse click does not focus it, so clicking alone does not start
    // a hold by way of focus.
    setFocusPolicy(Qt::TabFocus);
    setToolTip(kind == Kind::close ? QStringLiteral("Dismiss") : kind == Kind::cancel ? QStringLiteral("Cancel") : QString());
}

QFont BackgroundActivityCardButton::actionFont()
{
    return TovanFonts::font(12, FontWeight::semibold);
}

QSize BackgroundActivityCardButton::sizeHint() const
{
    if (m_kind != Kind::action)
        return {int(kTrailing), int(kTrailing)};
    // Measured with the font paintEvent() uses and rounded up to whole pixels, so the label is not
    // cut off at the right or bottom.
    const QFontMetricsF metrics(actionFont());
    return {int(std::ceil(metrics.horizontalAdvance(text()))), int(std::ceil(metrics.lineSpacing()))};
}

void BackgroundActivityCardButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.setOpacity(0.6);
    if (m_kind == Kind::action) {
        const QFont font = actionFont();
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(BackgroundActivityCard::accentColor());
        // drawText() takes the baseline, so moving down by the ascent puts the top of the line at
        // y = 0.
        painter.drawText(QPointF(0, metrics.ascent()), text());
    } else {
        // 11 × 1.15 gives a 12.65 square, centred in the 28 × 28 button; the rest is room for the
        // pointer.
        const double side = 11 * kSymbolScale;
        const QRectF box(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        TovanSymbols::paint(&painter, box, QStringLiteral("xmark"), BackgroundActivityCard::secondaryColor());
    }
    if (hasFocus()) {
        QPen pen(BackgroundActivityCard::accentColor(), 1.5);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // Replaces the 0.6 of a pressed button instead of multiplying with it, so the focus ring
        // looks the same up or down.
        painter.setOpacity(0.5);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
}

void BackgroundActivityCardButton::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter press the button as Space does, also where no focus ring is installed.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        // A held key clicks once: its repeats fail the test above and go to the base class.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// ---- card ----

BackgroundActivityCard::BackgroundActivityCard(const BackgroundActivity& activity, BackgroundActivityManager* manager,
                                               QWidget* parent)
    : QWidget(parent),
      m_activity(activity),
      m_manager(manager),
      m_actionButton(new BackgroundActivityCardButton(BackgroundActivityCardButton::Kind::action, this)),
      m_closeButton(new BackgroundActivityCardButton(BackgroundActivityCardButton::Kind::close, this)),
      m_cancelButton(new BackgroundActivityCardButton(BackgroundActivityCardButton::Kind::cancel, this))
{
    // Factories are global to the application, so the first card installs this one for all later
    // cards.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(cardFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // The rounded surface leaves the widget's corners unpainted, and they have to show what lies
    // behind.
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("BackgroundActivityCard"));
    // The buttons look the card up by id when clicked: the card may show a newer copy by then.
    connect(m_actionButton, &QAbstractButton::clicked, this, [this] {
        if (m_manager)
            m_manager->performAction(m_activity.id);
    });
    connect(m_closeButton, &QAbstractButton::clicked, this, [this] {
        if (m_manager)
            m_manager->dismissIfFinished(m_activity.id);
    });
    connect(m_cancelButton, &QAbstractButton::clicked, this, [this] {
        if (m_manager)
            m_manager->cancel(m_activity.id);
    });
    // Focus events go to the buttons and not to the card, so the card watches them to know when
    // focus enters or leaves it.
    for (QWidget* button : {static_cast<QWidget*>(m_actionButton), static_cast<QWidget*>(m_closeButton),
                            static_cast<QWidget*>(m_cancelButton)})
        button->installEventFilter(this);
    // Gives m_height, the wrapped lines and the button visibility their first values, before
    // sizeHint() or a paint needs them.
    relayout();
}

BackgroundActivityCard::~BackgroundActivityCard()
{
    // The clock is shared between widgets and must not keep a subscriber that is being destroyed.
    TovanAnimationClock::shared().unsubscribe(this);
    // A destroyed card gets no later Leave or focus event, so a hold still open has to be given
    // back here.
    if (m_holding && m_manager)
        m_manager->releaseAutoDismissal(m_activity.id);
}

bool BackgroundActivityCard::event(QEvent* event)
{
    switch (event->type()) {
    // Moving onto one of the card's own buttons sends the card no Leave, so the pointer still
    // counts as inside there.
    case QEvent::Enter: m_pointerInside = true; followLearner(); break;
    case QEvent::Leave: m_pointerInside = false; followLearner(); break;
    default: break;
    }
    return QWidget::event(event);
}

bool BackgroundActivityCard::eventFilter(QObject* watched, QEvent* event)
{
    // A queued call is dropped by Qt if the card is destroyed before it runs.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        // Read after the event: focus moving between two buttons of the card keeps the hold.
        QMetaObject::invokeMethod(this, &BackgroundActivityCard::followLearner, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void BackgroundActivityCard::followLearner()
{
    // A card with an action waits while the learner is on it, so the action can be reached and read.
    const QWidget* focus = QApplication::focusWidget();
    const bool focusInside = focus && isAncestorOf(focus);
    // Without an action there is no hold. A card made transparent for mouse events does not hold
    // either, even with focus inside, and one that was holding lets go the next time this runs.
    const bool hold = m_activity.action.has_value() && (m_pointerInside || focusInside) &&
                      !testAttribute(Qt::WA_TransparentForMouseEvents);
    // Pointer, focus and activity updates all end up here, often without changing the answer.
    // Passing on changes alone makes holds and releases alternate instead of piling up.
    if (hold == m_holding)
        return;
    m_holding = hold;
    if (!m_manager)
        return;
    if (hold)
        m_manager->holdAutoDismissal(m_activity.id);
    else
        m_manager->releaseAutoDismissal(m_activity.id);
}

QString BackgroundActivityCard::announcementText(const BackgroundActivity& activity)
{
    // Title "Upload", message "Sending files." and progress 3 of 10 give "Upload. Sending files. 3
    // of 10 complete." The counts are left out once the activity has finished, even if it still
    // carries progress.
    QString text = activity.title + QStringLiteral(". ") + activity.message;
    if (activity.state == BackgroundActivityState::inProgress && activity.progress)
        text += QStringLiteral(" %1 of %2 complete.").arg(activity.progress->completed()).arg(activity.progress->total());
    return text;
}

void BackgroundActivityCard::postAnnouncement()
{
    // The text contains at least the ". " after the title, so it is not null from here on;
    // setActivity() takes a null string to mean that nothing has been announced yet.
    m_lastAnnouncement = announcementText(m_activity);
    TovanAnnouncer::shared().announce(this, m_lastAnnouncement);
}

void BackgroundActivityCard::setActivity(const BackgroundActivity& activity)
{
    // Replaced first, because the calls below read the new copy. followLearner() is among them
    // since the update may bring an action or take it away, which can start or end a hold under a
    // resting pointer.
    m_activity = activity;
    relayout();
    update();
    followLearner();
    // An update speaks only after a first postAnnouncement(), and only if the spoken text differs,
    // so changing just a button's label or handler stays silent.
    if (!m_lastAnnouncement.isNull() && announcementText(m_activity) != m_lastAnnouncement)
        postAnnouncement();
}

BackgroundActivityCardButton* BackgroundActivityCard::trailingButton() const
{
    // isHidden() reports the button's own setting, so the answer is right even while the card
    // itself is not on screen; isVisible() would be false then.
    if (!m_closeButton->isHidden())
        return m_closeButton;
    if (!m_cancelButton->isHidden())
        return m_cancelButton;
    return nullptr;
}

QSize BackgroundActivityCard::sizeHint() const
{
    return {int(width), m_height};
}

void BackgroundActivityCard::relayout()
{
    // In progress, only cancel can show, and only if the activity can be cancelled. Once it has
    // finished, close shows in every case and the action button if there is an action.
    const bool inProgress = m_activity.state == BackgroundActivityState::inProgress;
    const bool showsAction = !inProgress && m_activity.action.has_value();
    const bool showsClose = !inProgress;
    const bool showsCancel = inProgress && m_activity.cancellationAction.has_value();


    m_actionButton->setVisible(showsAction);
    if (showsAction) {
        m_actionButton->setText(m_activity.action->label);
        m_actionButton->setAccessibleName(m_activity.action->accessibilityLabel);
    }
    m_closeButton->setVisible(showsClose);
    m_cancelButton->setVisible(showsCancel);
    if (showsCancel)
        m_cancelButton->setAccessibleName(m_activity.cancellationAction->accessibilityLabel);

    const bool trailing = showsClose || showsCancel;
    // The text starts 40 + 14 = 54 past the left padding. A close or cancel button takes another
    // 28 + 14 = 42 off its right side; without one the text runs up to the padding.
    const double textLeft = padding + kBadge + kGap;
    const double trailingLeft = width - padding - kTrailing;
    const double textRight = trailing ? trailingLeft - kGap : width - padding;
    // Keeps the wrapping width positive whatever the margins add up to.
    const double textWidth = std::max(1.0, textRight - textLeft);

    const QFontMetricsF titleMetrics(titleFont());
    const QFontMetricsF messageMetrics(messageFont());
    // Asked after setText() above, because sizeHint() measures the button's current text.
    const QSize actionSize = showsAction ? m_actionButton->sizeHint() : QSize();

    // Wrapped here and stored, so that paintEvent() draws exactly the lines this height was
    // computed from.
    m_titleLines = kit::wrappedTextLines(m_activity.title, titleFont(), textWidth, kMaxLines);
    m_messageLines = kit::wrappedTextLines(m_activity.message, messageFont(), textWidth, kMaxLines);

    const double titleHeight = linesHeight(int(m_titleLines.size()), titleMetrics, 0);
    const double messageHeight = linesHeight(int(m_messageLines.size()), messageMetrics, kMessageExtraLineSpacing);
    // The action is a line of its own under the message: beside a wrapped message it would read as
    // a word inside the sentence.
    const double actionHeight = showsAction ? kActionSpacing + actionSize.height() : 0.0;
    const double columnHeight = titleHeight + kTextSpacing + messageHeight + actionHeight;
    // The tallest of badge, text column and trailing button sets the height, and the others are
    // centred against it. A column of 58 puts the badge (58 - 40) / 2 = 9 below the padding; a
    // column of 36 leaves the height at 40 and starts 2 below the padding itself.
    const double contentHeight = std::max({kBadge, columnHeight, trailing ? kTrailing : 0.0});
    // Rounded up, so a fractional text height does not lose its last pixel row.
    m_height = int(std::ceil(contentHeight + 2 * padding));

    m_badge = QRectF(padding, padding + (contentHeight - kBadge) / 2, kBadge, kBadge);
    const double columnTop = padding + (contentHeight - columnHeight) / 2;
    m_titleOrigin = QPointF(textLeft, columnTop);
    m_messageOrigin = QPointF(textLeft, columnTop + titleHeight + kTextSpacing);

    if (showsAction) {
        // Adds up the same parts as columnHeight, so before rounding the button ends exactly at
        // the bottom of the column.
        const double y = m_messageOrigin.y() + messageHeight + kActionSpacing;
        m_actionButton->setGeometry(QRect(int(std::round(textLeft)), int(std::round(y)), actionSize.width(), actionSize.height()));
    }
    const QRect trailingRect(int(trailingLeft), int(std::round(padding + (contentHeight - kTrailing) / 2)), int(kTrailing),
                             int(kTrailing));
    // Both get the same place since they are not shown together, and the hidden one is ready for
    // the next state.
    m_closeButton->setGeometry(trailingRect);
    m_cancelButton->setGeometry(trailingRect);

    // Fixed again at every relayout, so the card can grow when a new title or message wraps to a
    // second line, and shrink back afterwards.
    setFixedSize(int(width), m_height);
    // The activity may just have started or finished, so the clock subscription is brought into
    // line as well.
    followSpinner();
}

void BackgroundActivityCard::followSpinner()
{
    // 1/12 is the time of one spoke step in paintEvent(), so a new step is drawn about as often as
    // there is one to show.
    if (showsSpinner())
        TovanAnimationClock::shared().subscribe(this, 1.0 / kSpinnerSpokes);
    else
        TovanAnimationClock::shared().unsubscribe(this);
}

void BackgroundActivityCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // relayout() may have last run while the card was hidden, so the subscription is checked again
    // on showing.
    followSpinner();
}

void BackgroundActivityCard::changeEvent(QEvent* event)
{
    // Colours are looked up while painting, so a repaint is enough and the layout can stay.
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

QColor BackgroundActivityCard::tint() const
{
    switch (m_activity.state) {
    case BackgroundActivityState::inProgress: return accentColor();
    case BackgroundActivityState::success: return successColor();
    // The one tint that depends on the card's colour scheme; the other three are fixed colours.
    case BackgroundActivityState::partialSuccess: return TovanPalette::color(SemanticColor::orange, colorSchemeOf(this));
    case BackgroundActivityState::failure: return failureColor();
    }
    // Reached only for a value outside the four enumerators.
    return accentColor();
}

QString BackgroundActivityCard::badgeSymbol() const
{
    switch (m_activity.state) {
    case BackgroundActivityState::inProgress: return {};
    case BackgroundActivityState::success: return QStringLiteral("checkmark");
    case BackgroundActivityState::partialSuccess: return QStringLiteral("exclamationmark.triangle.fill");
    case BackgroundActivityState::failure: return QStringLiteral("xmark");
    }
    return {};
}

void BackgroundActivityCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // Surface: white, with the border stroked along the same shape.
    const QRectF surface = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The rectangle lies half a pixel inside the widget because the 1-wide border straddles the
    // path: its outer half then ends at the widget's edge instead of being clipped.
    const QPainterPath shape = kit::continuousRoundedRect(surface, cornerRadius);
    painter.fillPath(shape, Qt::white);
    painter.strokePath(shape, QPen(borderColor(), 1));

    // Badge.
    const QColor stateTint = tint();
    QColor wash = stateTint;
    wash.setAlphaF(0.13f);
    const QPainterPath badge = kit::continuousRoundedRect(m_badge, kBadgeRadius);
    painter.fillPath(badge, wash);
    if (showsSpinner()) {
        // An indeterminate spinner: twelve spokes, the brightest one stepping round once a second.
        const double step = std::floor(TovanAnimationClock::shared().now() * kSpinnerSpokes);
        const QPointF c = m_badge.center();
        // The spokes run from 3.6 to 8 from the centre, leaving the middle open.
        const double outer = kSpinnerDiameter / 2, inner = outer * 0.45;
        for (int i = 0; i < kSpinnerSpokes; ++i) {
            const double angle = 2 * std::numbers::pi * i / kSpinnerSpokes;
            // How many steps ago spoke i was the brightest. At step 14, spoke 2 has age 0 (12012
            // mod 12), spoke 1 has age 1 and spoke 3 has age 11. The added 12000 keeps the
            // dividend positive while step is still smaller than i.
            const int age = int(std::fmod(step - i + 1000 * kSpinnerSpokes, kSpinnerSpokes));
            QColor spoke = accentColor();
            // Each step of age takes 1/12 off the opacity: 1.0 at age 0, 0.5 at age 6. The floor
            // of 0.18 takes over from age 10, where the formula would give 0.17, so the oldest
            // spokes stay faintly visible.
            spoke.setAlphaF(float(std::max(0.18, 1.0 - age / double(kSpinnerSpokes))));
            painter.setPen(QPen(spoke, 1.7, Qt::SolidLine, Qt::RoundCap));
            // Angle 0 points straight up and angles grow clockwise, as y runs downward: spoke 3
            // has angle π/2 and direction (1, 0), to the right.
            const QPointF dir(std::sin(angle), -std::cos(angle));
            painter.drawLine(c + dir * inner, c + dir * outer);
        }
    } else {
        const double points = m_activity.state == BackgroundActivityState::partialSuccess ? 17 : 16;
        // The triangle gets 17 × 1.15 = 19.55, the check mark and the cross 16 × 1.15 = 18.4, each
        // centred in the 40 × 40 badge.
        const double side = points * kSymbolScale;
        const QRectF box(m_badge.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        TovanSymbols::paint(&painter, box, badgeSymbol(), stateTint);
    }

    // Title and message.
    const QFont tFont = titleFont();
    const QFontMetricsF tMetrics(tFont);
    painter.setFont(tFont);
    painter.setPen(titleColor());
    double y = m_titleOrigin.y();
    for (const QString& line : m_titleLines) {
        // m_titleOrigin is the top of the first line while drawText() wants a baseline, hence the
        // ascent; the message below is drawn the same way.
        painter.drawText(QPointF(m_titleOrigin.x(), y + tMetrics.ascent()), line);
        y += tMetrics.lineSpacing();
    }
    const QFont mFont = messageFont();
    const QFontMetricsF mMetrics(mFont);
    painter.setFont(mFont);
    painter.setPen(secondaryColor());
    y = m_messageOrigin.y();
    for (const QString& line : m_messageLines) {
        painter.drawText(QPointF(m_messageOrigin.x(), y + mMetrics.ascent()), line);
        // Has to advance just as linesHeight() counts in relayout(): with a different extra here,
        // a second line would drift from the space reserved for it and towards the action button.
        y += mMetrics.lineSpacing() + kMessageExtraLineSpacing;
    }
}

} // namespace tovan
