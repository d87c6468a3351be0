#pragma once

#include "ui-kit/TovanPalette.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QShortcut;

namespace tovan {

class TovanLeafMark;
class TovanTextBlock;

// The first screen a signed-out learner sees: the leaf mark, the wordmark, a two-line serif
// headline, a one-line subtitle and a text-like Continue button (Return activates it). It performs
// nothing itself; Continue calls the action it was given.
class TovanWelcomeScreen : public QWidget {
    Q_OBJECT
public:
    TovanWelcomeScreen(QImage artwork, std::function<void()> continueAction, bool showsArtwork,
                       QWidget* parent = nullptr);
    ~TovanWelcomeScreen() override;

    static QString headlineText() { return QStringLiteral("Grow your understanding\none question at a time."); }
    static QString subtitleText() { return QStringLiteral("Turn your readings into connected ideas."); }

    static QColor wordmarkColor(ColorScheme scheme);
    static QColor continueAccent(ColorScheme scheme);
    // How much the leaf mark is brightened: 0.18 in the dark scheme, none in the light one.
    static double leafBrightness(ColorScheme scheme);

    bool showsArtwork() const { return m_showsArtwork; }
    const QImage& artwork() const { return m_artwork; }
    // Where the artwork is drawn (empty when it is not).
    QRectF artworkRect() const;

    QAbstractButton* continueButton() const;
    TovanLeafMark* leafMark() const { return m_leaf; }
    TovanTextBlock* wordmark() const { return m_wordmark; }
    TovanTextBlock* headline() const { return m_headline; }
    TovanTextBlock* subtitle() const { return m_subtitle; }
    // Why the learner is here again ("You were signed out. Sign in again."), shown above Continue;
    // none hides it.
    void setNotice(const std::optional<QString>& notice);
    TovanTextBlock* notice() const { return m_notice; }
    // The Continue label's colour as drawn now.
    QColor continueForeground() const;

    // Return activates Continue only while this is on (the screen being switched away from gives
    // the key up at once).
    void setReturnKeyEnabled(bool enabled);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void layoutContent();
    void applyScheme();

    QImage m_artwork;
    std::function<void()> m_continueAction;
    bool m_showsArtwork;
    TovanLeafMark* m_leaf;
    TovanTextBlock* m_wordmark;
    TovanTextBlock* m_headline;
    TovanTextBlock* m_subtitle;
    TovanTextBlock* m_notice;
    QAbstractButton* m_continue;
    QList<QShortcut*> m_returnKeys;
};

} // namespace tovan
