#pragma once

// The notebook canvas layer in a window after a button, so that Tab can come into it as a
// learner's does; for the tests of the cards' keyboard and screen-reader side.

#include "CanvasModelFixtures.h"
#include "FakeCanvasRepository.h"

#include "canvas/view/layer/NotebookCanvasCards.h"
#include "canvas/view/layer/NotebookCanvasLayer.h"
#include "ui-kit/CanvasCardKeyboard.h"
#include "ui-kit/KeyboardFocusRing.h"

#include <QApplication>
#include <QPushButton>

namespace tovan::test {

struct CanvasLayerWindowRig {
    FakeCanvasRepository repo;
    NotebookCanvasModel model{notebookUuid(), std::nullopt, std::nullopt, repo, [] { return fixedNow(); }};
    NotebookCanvasLayerState state;
    QWidget window;
    QPushButton* before = new QPushButton(QStringLiteral("Before"), &window);
    NotebookCanvasLayer* layer = nullptr;

    explicit CanvasLayerWindowRig(const NotebookCanvasSnapshot& snapshot)
    {
        KeyboardFocusRing::install();
        state.setReduceMotion(true);
        model.applySnapshot(snapshot);
        layer = new NotebookCanvasLayer(model, state, &window);
        window.resize(1000, 640);
        before->setGeometry(0, 0, 80, 30);
        layer->setGeometry(0, 40, 1000, 600);
        window.show();
        QApplication::setActiveWindow(&window);
        before->setFocus(Qt::OtherFocusReason);
    }
    CanvasCardKeyboard& keys() const { return layer->cards().keyboard(); }
};

} // namespace tovan::test
