#pragma once

#include "canvas/model/CanvasLayoutAlgorithm.h"
#include "canvas/view/hub/NotebookCanvasHubGeometry.h"

#include <QGraphicsObject>
#include <QList>
#include <QPainterPath>
#include <QStaticText>
#include <QString>

#include <optional>

namespace tovan {

// The notebook hub in canvas units: the curves from the hub to every root card behind the hub
// card, which shows the notebook's title. The curves keep one screen point of width at every zoom;
// the card scales with the canvas. Sits behind the question cards.
class NotebookCanvasHubItem : public QGraphicsObject {
    Q_OBJECT
public:
    explicit NotebookCanvasHubItem(QGraphicsItem* parent = nullptr);

    // The arrangement the cards are laid out by; only its roots, anchors and hub size are read.
    void setArrangement(const CanvasLayoutAlgorithm::Arrangement& arrangement);
    // The notebook's title; none shows "Notebook".
    void setNotebookTitle(const std::optional<QString>& title);

    QString title() const { return m_title; }
    const QList<canvashub::RootCurve>& curves() const { return m_curves; }
    QSizeF hubSize() const { return m_hubSize; }
    QRectF hubRect() const;
    // The title as laid out, at most three lines (the last one cut with an ellipsis).
    const QStringList& titleLines() const { return m_lines; }

    static constexpr int maximumTitleLines = 3;
    static constexpr double titlePixelSize = 32;
    static constexpr double titleInset = 12;
    static constexpr double cornerRadius = 18;
    static constexpr double borderWidth = 1.5;
    static constexpr double curveOpacity = 0.35;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void layOutTitle();
    void rebuildCurves();

    CanvasLayoutAlgorithm::Arrangement m_arrangement;
    QList<canvashub::RootCurve> m_curves;
    QPainterPath m_curvePath;
    QSizeF m_hubSize;
    QString m_title;
    QStringList m_lines;
    QList<QStaticText> m_staticLines;
    double m_lineHeight = 0;
    QRectF m_bounds;
};

} // namespace tovan
