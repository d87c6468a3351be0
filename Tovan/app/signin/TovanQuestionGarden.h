#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;

namespace tovan {

class TovanTextBlock;

// The sign-in screen's illustration: a square card with the garden artwork and five circles, each a
// question from a school subject; choosing one opens its answer beside it. The selection belongs to
// the screen: the garden shows the value it is given and writes the learner's choices back through
// `write` (a row index, or nullopt when a click clears it).
class TovanQuestionGarden : public QWidget {
    Q_OBJECT
public:
    using SelectionWriter = std::function<void(std::optional<int>)>;

    TovanQuestionGarden(QImage artwork, std::optional<int> selectedIndex, SelectionWriter write,
                        QWidget* parent = nullptr);
    ~TovanQuestionGarden() override;

    static QString captionText() { return QStringLiteral("Choose a circle. Follow your curiosity."); }

    std::optional<int> selectedIndex() const { return m_selectedIndex; }
    // The owner's value changed (any value outside the table selects nothing).
    void setSelectedIndex(std::optional<int> index);

    // What is on screen, in the garden's coordinates.
    QRectF cardRect() const;
    QAbstractButton* marker(int index) const;
    int markerCount() const { return int(m_markers.size()); }
    // The marker's look as drawn now: 1.08 while hovered or selected.
    double markerScale(int index) const;
    bool isMarkerHovered(int index) const;
    // The answer bubble being shown (not one that is leaving), and the row it belongs to.
    QWidget* bubble() const;
    std::optional<int> bubbleRow() const;
    // Bubbles on screen, leaving ones included.
    int bubbleCount() const;
    TovanTextBlock* caption() const { return m_caption; }
    const QImage& artwork() const { return m_artwork; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class GardenCard;
    void layoutGarden();
    void placeBubbles();
    void showBubbleFor(std::optional<int> row);
    void request(std::optional<int> index);
    bool isValidRow(std::optional<int> index) const;

    QImage m_artwork;
    std::optional<int> m_selectedIndex;
    SelectionWriter m_write;
    QWidget* m_card;
    QWidget* m_border;
    QWidget* m_shadows;
    QList<QAbstractButton*> m_markers;
    TovanTextBlock* m_caption;
    QList<QPointer<QWidget>> m_bubbles; // the last one is the current bubble unless it is leaving
};

} // namespace tovan
