#pragma once

#include "contracts/canvas/CanvasCitation.h"
#include "contracts/canvas/CanvasQuestion.h"

#include <QGraphicsObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace tovan {

// What the canvas hands a question card: its data as the model holds it now.
struct CanvasCardContent {
    CanvasQuestion question;
    std::optional<QString> sourceTitle;
    bool sourceAvailable = false;
    QList<CanvasCitation> citations;
    QStringList followups;
    int childCount = 0;
    std::optional<QString> streamedAnswer;
    std::optional<QString> error;
    bool selected = false;
    bool expanded = false;
    double displayScale = 1;
};

// What a card asks of the canvas.
struct CanvasCardActions {
    std::function<void()> select;
    std::function<void()> collapse;
};

// The card items of the canvas: laid out at their node's size in canvas units with the local origin
// at the top-left corner; the view's transform scales them with the zoom.
namespace canvasLayerCards {
QGraphicsObject* create(const CanvasCardContent& content, const CanvasCardActions& actions);
void update(QGraphicsObject* card, const CanvasCardContent& content);
} // namespace canvasLayerCards

} // namespace tovan
