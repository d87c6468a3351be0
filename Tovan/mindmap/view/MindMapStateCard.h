#pragma once

#include "mindmap/model/MindMapScreenContent.h"

#include <QWidget>

class QLabel;

namespace tovan {

class BorderBeamButton;
class TovanActivitySpinner;

// The centred card shown while a map has no concepts: it tells whether the map is loading, being
// built, failed (with "Try again") or still empty. It keeps no state of its own.
class MindMapStateCard final : public QWidget {
    Q_OBJECT
public:
    static constexpr int maximumCardWidth = 460;
    static constexpr int padding = 32;
    static constexpr int cornerRadius = 24;
    static constexpr int outsidePadding = 28;

    explicit MindMapStateCard(QWidget* parent = nullptr);

    void setContent(const MindMapStateCardContent& content);
    const MindMapStateCardContent& content() const { return m_content; }

    QLabel* titleLabel() const { return m_title; }
    QLabel* bodyLabel() const { return m_body; }
    BorderBeamButton* tryAgainButton() const { return m_tryAgain; }
    TovanActivitySpinner* spinner() const { return m_spinner; }
    // The card's size when it may be at most `availableWidth` wide (the screen's width less the
    // outside padding); the texts wrap inside it and are never cut.
    QSize sizeFor(int availableWidth) const;

Q_SIGNALS:
    void retryRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();
    void placeChildren();
    int contentHeight(int contentWidth) const;

    MindMapStateCardContent m_content;
    QWidget* m_icon = nullptr;
    QLabel* m_eyebrow = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_body = nullptr;
    BorderBeamButton* m_tryAgain = nullptr;
    TovanActivitySpinner* m_spinner = nullptr;
};

} // namespace tovan
