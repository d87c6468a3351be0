#pragma once

#include "contracts/canvas/CanvasQuestion.h"

#include <QWidget>

#include <optional>

namespace tovan {

// The relationship badge as a widget, for the opened card's header and the thread panel.
class QuestionRelationshipBadgeView : public QWidget {
    Q_OBJECT
public:
    QuestionRelationshipBadgeView(std::optional<CanvasEdgeType> edgeType, double interfaceScale, QWidget* parent = nullptr);

    QString text() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<CanvasEdgeType> m_edgeType;
    double m_scale;
};

} // namespace tovan
