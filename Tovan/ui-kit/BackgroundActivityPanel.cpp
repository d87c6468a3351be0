/*
 * Shows the manager's visible activities as a column of cards at the right edge of the host,
 * stacked up from the bottom. Each changed() signal runs sync(), which matches cards to activities
 * by id, works out target places and starts one shared animation. applyFrame() then blends every
 * slot from its start to its target and masks the panel to the cards. A removed card stays in its
 * slot, marked as leaving, until finishLeaving() deletes it at the end of the animation. The panel
 * also takes keyboard focus to the cards and back to where it was.
 */
#include "ui-kit/BackgroundActivityPanel.h"

#include "ui-kit/BackgroundActivityCard.h"
#include "ui-kit/BackgroundActivityManager.h"
#include "ui-kit/KeyboardFocusRing.h"
#include "ui-kit/TovanMotionPreference.h"
#include "ui-kit/TovanShadow.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QShortcut>
#include <QTimer>

#include <cmath>

namespace tovan {

// Card shadows reach well beyond the cards; they are painted on this layer beneath the panel, which
// takes no clicks, so that the panel itself can be masked to the cards alone.
class BackgroundActivityPanel::ShadowLayer : public QWidget {
public:
    // The layer is a child of the host and so a sibling of the panel; as a child of the panel it
    // would be cut off by the panel's mask.
    explicit ShadowLayer(BackgroundActivityPanel* panel, QWidget* host) : QWidget(host), m_panel(panel)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_panel)
            return;
        QPainter painter(this);
        for (const auto& slot : std::as_const(m_panel->m_slots)) {
            if (!slot.card || slot.now.opacity <= 0)
                continue;
            // Card places are relative to the panel, so they are mapped to the shared host and
            // then into this layer. The card's own opacity is used, so shadow and card fade
            // together.
            const QRect card(m_panel->mapTo(parentWidget(), slot.card->geometry().topLeft()) - pos(), slot.card->size());
            painter.setOpacity(slot.now.opacity);
            TovanShadow::paintRoundedRect(painter, card, BackgroundActivityCard::cornerRadius,
                                          BackgroundActivityCard::shadowColor(), BackgroundActivityCard::shadowBlur,
                                          QPointF(0, BackgroundActivityCard::shadowOffsetY));
        }
    }

private:
    QPointer<BackgroundActivityPanel> m_panel;
};

BackgroundActivityPanel::BackgroundActivityPanel(BackgroundActivityManager* manager, QWidget* host)
    : QWidget(host), m_manager(manager), m_host(host), m_shadows(new ShadowLayer(this, host))
{
    setObjectName(QStringLiteral("BackgroundActivityPanel"));
    setAttribute(Qt::WA_NoSystemBackground);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    m_animation.setEasingCurve(QEasingCurve::OutQuad);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { applyFrame(v.toDouble()); });
    connect(&m_animation, &QVariantAnimation::finished, this, &BackgroundActivityPanel::finishLeaving);
    // The filter lets the panel follow the host's size and notice children added to it.
    if (host)
        host->installEventFilter(this);
    if (m_manager)
        connect(m_manager, &BackgroundActivityManager::changed, this, &BackgroundActivityPanel::sync);
    if (host) {
        m_focusShortcut = new QShortcut(focusKey(), host);
        m_focusShortcut->setContext(Qt::WindowShortcut);
        m_focusShortcut->setEnabled(false);
        connect(m_focusShortcut, &QShortcut::activated, this, &BackgroundActivityPanel::toggleFocus);
    }
    // Focus that comes to the cards, by F6 or by Tab, goes back to where it came from.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Only a move from outside into the panel is remembered. Moving between two cards leaves
        // the remembered widget alone, so focus can still return to the place outside.
        if (now && isAncestorOf(now) && old && old != this && !isAncestorOf(old))
            m_returnFocus = old;
    });
    hide();
    if (m_shadows)
        m_shadows->hide();
    // Picks up activities that were already visible before the panel was connected.
    sync();
}

BackgroundActivityPanel::~BackgroundActivityPanel()
{
    // The shadow layer and the shortcut are children of the host, so they would not go with the
    // panel by themselves.
    delete m_shadows.data();
    delete m_focusShortcut.data();
}

QList<BackgroundActivityCard*> BackgroundActivityPanel::cards() const
{
    QList<BackgroundActivityCard*> result;
    for (const QString& id : m_order) {
        const auto it = m_slots.constFind(id);
        if (it != m_slots.constEnd() && it->card)
            result.append(it->card);
    }
    return result;
}

// A leaving card counts as absent here, although its widget exists until the animation ends.
BackgroundActivityCard* BackgroundActivityPanel::card(const QString& id) const
{
    const auto it = m_slots.constFind(id);
    return it != m_slots.constEnd() && !it->leaving ? it->card.data() : nullptr;
}

// Gives the place the card is heading for, in host coordinates, and not where it is in the middle
// of an animation.
QRect BackgroundActivityPanel::restingGeometry(const QString& id) const
{
    const auto it = m_slots.constFind(id);
    if (it == m_slots.constEnd() || !it->card)
        return {};
    return QRect(pos() + QPoint(0, int(std::round(it->toY))), it->card->size());
}

bool BackgroundActivityPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host) {
        if (event->type() == QEvent::Resize) {
            // After a resize the cards jump to their new heights in the column, while a running
            // fade continues from its current progress.
            computeTargets();
            for (auto& slot : m_slots)
                slot.fromY = slot.toY;
            applyFrame(isAnimating() ? m_animation.currentValue().toDouble() : 1.0);
        }
        else if (event->type() == QEvent::ChildAdded)
            // Screens added later would otherwise cover the cards.
            QTimer::singleShot(0, this, &BackgroundActivityPanel::raiseLayers);
    }
    return QWidget::eventFilter(watched, event);
}

bool BackgroundActivityPanel::holdsFocus() const
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && isAncestorOf(focus);
}

void BackgroundActivityPanel::toggleFocus()
{
    // The same key works both ways: with focus on a card it goes back, otherwise it enters the
    // cards.
    if (holdsFocus()) {
        giveFocusBack();
        return;
    }
    // The newest card sits next to the window corner: its action first, else its close or cancel.
    for (auto id = m_order.crbegin(); id != m_order.crend(); ++id) {
        const auto it = m_slots.constFind(*id);
        if (it == m_slots.constEnd() || it->leaving || !it->card)
            continue;
        BackgroundActivityCard* card = it->card;
        QWidget* target = card->actionButton() && !card->actionButton()->isHidden() ? card->actionButton()
                                                                                     : card->trailingButton();
        if (target) {
            KeyboardFocusRing::giveKeyboardFocus(target);
            return;
        }
    }
}

void BackgroundActivityPanel::giveFocusBack()
{
    QWidget* target = m_returnFocus;
    // The remembered widget may have been hidden, disabled or moved to another window since, so it
    // is checked again before it gets focus.
    const auto usable = [this](const QWidget* w) {
        return w && w != this && !isAncestorOf(w) && w->isVisible() && w->isEnabled() && w->window() == window();
    };
    if (!usable(target)) {
        // The place it came from went: the window's first stop.
        target = nullptr;
        // The focus chain is a ring, so the walk ends when it comes round to the host. If nothing
        // fits, focus is left as it is.
        for (QWidget* w = m_host ? m_host->nextInFocusChain() : nullptr; w && w != m_host; w = w->nextInFocusChain())
            if (usable(w) && (w->focusPolicy() & Qt::TabFocus) && m_host->isAncestorOf(w)) {
                target = w;
                break;
            }
    }
    if (target)
        KeyboardFocusRing::giveFocusAsLastPressed(target);
}

void BackgroundActivityPanel::raiseLayers()
{
    // The order matters: the shadows go up first and the panel after them, so that shadows never
    // cover a card.
    if (m_shadows)
        m_shadows->raise();
    raise();
}

// Brings the slots in line with the manager. New ids get a card, known ones take the latest copy,
// and ids no longer visible start to leave. The animation restarts only when the list or its order
// changed.
void BackgroundActivityPanel::sync()
{
    if (!m_manager)
        return;
    const bool reduce = TovanMotionPreference::shared().reduceMotion();
    const auto visible = m_manager->visibleActivities();
    QStringList order;
    QList<BackgroundActivityCard*> entering;
    for (const auto& activity : visible) {
        order << activity.id;
        auto it = m_slots.find(activity.id);
        if (it == m_slots.end()) {
            Slot slot;
            slot.card = new BackgroundActivityCard(activity, m_manager, this);
            // A new card starts in its "away" look and blends to rest; reduced motion selects a
            // different "away" look.
            slot.from = ActivityCardEntranceModifier::away(reduce);
            slot.to = ActivityCardEntranceModifier::resting();
            slot.now = slot.from;
            it = m_slots.insert(activity.id, slot);
            entering << slot.card;
        } else {
            if (it->leaving) {
                // Back before it finished leaving: it returns from where it is.
                it->leaving = false;
                it->card->setAttribute(Qt::WA_TransparentForMouseEvents, false);
                it->from = it->now;
                it->to = ActivityCardEntranceModifier::resting();
            }
            it->card->setActivity(activity);
        }
    }
    bool focusLeaves = false;
    for (auto it = m_slots.begin(); it != m_slots.end(); ++it) {
        if (order.contains(it.key()) || it->leaving)
            continue;
        if (it->card && it->card->isAncestorOf(QApplication::focusWidget()))
            focusLeaves = true;
        // The slot is kept so that the card can fade out from its present look. Until then it
        // takes no clicks, so its buttons cannot be pressed with the pointer on the way out.
        it->leaving = true;
        if (it->card)
            it->card->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        it->from = it->now;
        it->to = ActivityCardEntranceModifier::away(reduce);
    }
    const bool listChanged = order != m_order || !entering.isEmpty();
    m_order = order;

    if (!m_slots.isEmpty()) {
        show();
        if (m_shadows)
            m_shadows->show();
        raiseLayers();
    }
    // A child widget created while its parent is already visible stays hidden until it is shown
    // explicitly.
    for (auto* card : entering)
        card->show();
    computeTargets();
    if (listChanged) {
        for (auto& slot : m_slots) {
            // A new card has no earlier place, so it starts at its target height and only its
            // entrance offset moves it. Cards that stay slide from where they are now, even in the
            // middle of a previous move.
            const bool isNew = std::find(entering.begin(), entering.end(), slot.card.data()) != entering.end();
            if (!slot.leaving && !isNew) {
                slot.from = slot.now;
                slot.to = ActivityCardEntranceModifier::resting();
            }
            // Cards move to their new places in the same stroke (at once under reduced motion).
            slot.fromY = (reduce || isNew) ? slot.toY : slot.y;
        }
        // Stopping midway does not emit finished, so cards that are leaving stay until a run
        // reaches its end.
        m_animation.stop();
        m_animation.setDuration(animationMs);
        m_animation.start();
        applyFrame(0);
    } else {
        // Texts changed in place: heights may differ, places follow at once.
        for (auto& slot : m_slots)
            slot.fromY = slot.toY;
        applyFrame(isAnimating() ? m_animation.currentValue().toDouble() : 1.0);
    }
    // Announced only after the cards are shown and placed.
    for (auto* card : entering)
        card->postAnnouncement();
    // Focus on a card that goes (its action pressed, closed, dismissed) is not left on nothing.
    if (focusLeaves)
        giveFocusBack();
    // With no cards listed the shortcut is off and does not take the key from the rest of the
    // window.
    if (m_focusShortcut)
        m_focusShortcut->setEnabled(!m_order.isEmpty());
    // Cards still fading out keep the panel visible; finishLeaving() hides it once they are gone.
    if (m_slots.isEmpty()) {
        hide();
        if (m_shadows)
            m_shadows->hide();
    }
}

void BackgroundActivityPanel::computeTargets()
{
    if (!m_host)
        return;
    const int panelHeight = std::max(0, m_host->height() - int(margin));
    setGeometry(m_host->width() - int(margin) - int(columnWidth), 0, int(columnWidth), panelHeight);
    if (m_shadows)
        m_shadows->setGeometry(m_host->rect());

    // Stack the staying cards from the bottom up: the newest sits next to the window corner.
    double total = 0;
    for (const QString& id : m_order) {
        if (auto it = m_slots.constFind(id); it != m_slots.constEnd() && it->card)
            total += it->card->heightForActivity();
    }
    total += spacing * std::max<qsizetype>(0, m_order.size() - 1);
    // Starting at the panel height less the total puts the last card's bottom on the panel's
    // bottom edge. For example, with height 600, spacing 10 and cards of 80 and 100, the total is
    // 190, so the cards start at 410 and 500 and the last ends at 600.
    double y = panelHeight - total;
    for (const QString& id : m_order) {
        auto it = m_slots.find(id);
        if (it == m_slots.end() || !it->card)
            continue;
        it->toY = y;
        y += it->card->heightForActivity() + spacing;
    }
    // Leaving cards are no longer in m_order and take no room in the stack; they fade where they
    // stand while the others close up.
    for (auto& slot : m_slots) {
        if (slot.leaving)
            slot.toY = slot.y;
    }
}

// Places every card for a progress from 0 to 1, which the animation has already eased. A card
// going from 500 to 410 is at 455 when progress is 0.5, before its entrance offset is added.
void BackgroundActivityPanel::applyFrame(double progress)
{
    QRegion visibleCards;
    for (auto& slot : m_slots) {
        if (!slot.card)
            continue;
        slot.y = slot.fromY + (slot.toY - slot.fromY) * progress;
        slot.now.opacity = slot.from.opacity + (slot.to.opacity - slot.from.opacity) * progress;
        slot.now.verticalOffset = slot.from.verticalOffset + (slot.to.verticalOffset - slot.from.verticalOffset) * progress;
        slot.card->move(0, int(std::round(slot.y + slot.now.verticalOffset)));
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(slot.card->graphicsEffect());
        // The effect exists only while a card is translucent. Passing null to setGraphicsEffect()
        // deletes it, so resting cards paint directly.
        if (slot.now.opacity < 0.999) {
            if (!effect) {
                effect = new QGraphicsOpacityEffect(slot.card);
                slot.card->setGraphicsEffect(effect);
            }
            effect->setOpacity(slot.now.opacity);
        } else if (effect) {
            slot.card->setGraphicsEffect(nullptr);
        }
        if (slot.now.opacity > 0)
            visibleCards += slot.card->geometry();
    }
    // An empty mask would mean "no mask" and swallow every click in the column.
    if (visibleCards.isEmpty())
        visibleCards = QRegion(0, 0, 1, 1);
    // The mask follows the cards on each frame, so clicks between and above them reach the widgets
    // below.
    setMask(visibleCards);
    if (m_shadows)
        m_shadows->update();
}

void BackgroundActivityPanel::finishLeaving()
{
    for (auto it = m_slots.begin(); it != m_slots.end();) {
        if (it->leaving) {
            delete it->card.data();
            it = m_slots.erase(it);
        } else {
            ++it;
        }
    }
    // Run again after the removal, so that the mask and the shadows no longer include the deleted
    // cards.
    applyFrame(1.0);
    if (m_slots.isEmpty()) {
        hide();
        if (m_shadows)
            m_shadows->hide();
    }
}

} // namespace tovan
