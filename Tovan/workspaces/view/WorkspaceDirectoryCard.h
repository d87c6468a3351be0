#pragma once

#include "workspaces/model/WorkspaceDirectoryItem.h"

#include <QAbstractButton>
#include <QColor>
#include <QDateTime>

#include <functional>

namespace tovan {

class HoverProgress;
class WorkspaceOrbitArtwork;

// A small tinted text chip: the text in the colour over a 10 % fill of it.
struct MetricChip {
    QString text;
    QColor color;

    static QFont font();
    QSizeF size() const;
    void paint(QPainter& painter, const QPointF& topLeft) const;
};

// One "Recently used" workspace: artwork, name, focus, counts, age and "Open"; the whole card is one
// button. It lifts by a point while hovered, eased over 0.15 s (at once under reduce motion).
class WorkspaceDirectoryCard : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kMinimumHeight = 158;
    // Room around the visible card for its shadow; the grid's spacing leaves it out.
    static constexpr int kShadowMargin = 6;

    WorkspaceDirectoryCard(WorkspaceDirectoryItem item, const QDateTime& now, std::function<void()> openAction,
                           QWidget* parent = nullptr);

    const WorkspaceDirectoryItem& item() const { return m_item; }
    QString ageText() const { return m_age; }
    QList<MetricChip> chips() const;
    bool isHovered() const;
    // As drawn now: 0 at rest, 1 fully lifted.
    double liftProgress() const;
    QRectF cardRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeArtwork();

    WorkspaceDirectoryItem m_item;
    QString m_age;
    HoverProgress* m_hover;
    WorkspaceOrbitArtwork* m_artwork;
};

} // namespace tovan
