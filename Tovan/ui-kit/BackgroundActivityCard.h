#pragma once

#include "ui-kit/BackgroundActivity.h"

#include <QAbstractButton>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace tovan {

class BackgroundActivityManager;

// A card's buttons: the action as plain accent text, or the close/cancel "xmark" in a 28 × 28 area.
class BackgroundActivityCardButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { action, close, cancel };
    BackgroundActivityCardButton(Kind kind, QWidget* parent);
    Kind kind() const { return m_kind; }
    QSize sizeHint() const override;
    static QFont actionFont();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Kind m_kind;
};

// One activity of the panel: a state badge, the title, the message, an optional action and a close or
// cancel button. Its buttons call the registry by the activity's id.
class BackgroundActivityCard : public QWidget {
    Q_OBJECT
public:
    static constexpr double width = 390;
    static constexpr double padding = 16;
    static constexpr double cornerRadius = 14;
    static constexpr double shadowBlur = 27;
    static constexpr double shadowOffsetY = 10;

    // The card's fixed colours (the card is white in both appearances).
    static QColor accentColor();
    static QColor titleColor();
    static QColor secondaryColor();
    static QColor borderColor();
    static QColor successColor();
    static QColor failureColor();
    static QColor shadowColor();

    BackgroundActivityCard(const BackgroundActivity& activity, BackgroundActivityManager* manager, QWidget* parent);
    ~BackgroundActivityCard() override;

    const BackgroundActivity& activity() const { return m_activity; }
    // Takes the registry's latest copy; announces when the announcement text changed.
    void setActivity(const BackgroundActivity& activity);
    // Posts the announcement (the panel calls this when the card first shows).
    void postAnnouncement();

    static QString announcementText(const BackgroundActivity& activity);

    // What the card shows, as laid out: at most two lines each, the last one cut short with "…".
    QStringList titleLines() const { return m_titleLines; }
    QStringList messageLines() const { return m_messageLines; }
    BackgroundActivityCardButton* actionButton() const { return m_actionButton; }
    // The close or cancel button, or null when the card has neither.
    BackgroundActivityCardButton* trailingButton() const;
    bool showsSpinner() const { return m_activity.state == BackgroundActivityState::inProgress; }

    // The card's height for its content at the fixed width.
    int heightForActivity() const { return m_height; }
    QSize sizeHint() const override;
    // Whether the learner is on the card (pointer or keyboard focus), which holds its dismissal.
    bool holdsDismissal() const { return m_holding; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    void followLearner();
    void followSpinner();
    QColor tint() const;
    QString badgeSymbol() const;

    BackgroundActivity m_activity;
    QPointer<BackgroundActivityManager> m_manager;
    BackgroundActivityCardButton* m_actionButton;
    BackgroundActivityCardButton* m_closeButton;
    BackgroundActivityCardButton* m_cancelButton;
    QString m_lastAnnouncement;
    bool m_pointerInside = false;
    bool m_holding = false;

    // Layout results.
    QStringList m_titleLines;
    QStringList m_messageLines;
    QRectF m_badge;
    QPointF m_titleOrigin;   // top-left of the first title line
    QPointF m_messageOrigin; // top-left of the first message line
    int m_height = 0;
};

} // namespace tovan
