#pragma once

#include <QHash>
#include <QKeySequence>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QShortcut;

namespace tovan {

class BackgroundActivityCard;
class BackgroundActivityManager;

// How far a card is into its entrance: drawn at `opacity`, shifted down by `verticalOffset`.
struct ActivityCardEntranceModifier {
    double opacity = 1;
    double verticalOffset = 0;
    static ActivityCardEntranceModifier resting() { return {1, 0}; }
    static ActivityCardEntranceModifier away(bool reduceMotion) { return {0, reduceMotion ? 0.0 : 8.0}; }
};

// The registry's presented activities as a column of cards in the bottom-trailing corner of `host`.
// Only the cards take clicks; the margins and gaps around them pass clicks to what lies beneath.
// F6 anywhere in the window moves focus to the newest card's button and, pressed again there,
// back to where it was; focus on a card that goes returns there as well.
class BackgroundActivityPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr double columnWidth = 390;
    static constexpr double margin = 24;
    static constexpr double spacing = 12;
    static constexpr int animationMs = 180;

    BackgroundActivityPanel(BackgroundActivityManager* manager, QWidget* host);
    ~BackgroundActivityPanel() override;

    // The cards of presented activities, oldest on top; cards that are leaving are not listed.
    QList<BackgroundActivityCard*> cards() const;
    BackgroundActivityCard* card(const QString& id) const;
    bool isAnimating() const { return m_animation.state() == QAbstractAnimation::Running; }
    // Where a card rests, in host coordinates.
    QRect restingGeometry(const QString& id) const;
    // The key that moves focus between the window and the cards.
    static QKeySequence focusKey() { return QKeySequence(Qt::Key_F6); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Slot {
        QPointer<BackgroundActivityCard> card;
        bool leaving = false;
        double fromY = 0, toY = 0, y = 0;
        ActivityCardEntranceModifier from, to, now;
    };
    class ShadowLayer;

    void sync();
    void computeTargets();
    void applyFrame(double progress);
    void finishLeaving();
    void raiseLayers();
    void toggleFocus();
    void giveFocusBack();
    bool holdsFocus() const;

    QPointer<BackgroundActivityManager> m_manager;
    QPointer<QWidget> m_host;
    QPointer<ShadowLayer> m_shadows;
    QHash<QString, Slot> m_slots;
    QStringList m_order; // ids of cards that stay, top to bottom
    QVariantAnimation m_animation;
    QPointer<QShortcut> m_focusShortcut;
    QPointer<QWidget> m_returnFocus;
};

} // namespace tovan
