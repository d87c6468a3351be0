#pragma once

// The widget yardstick: as many bare widgets as a screen has, relaid out and painted the same way,
// each frame of the screen followed by one of the yardstick so both meet the same load.

#include "BenchTiming.h"

#include <QBoxLayout>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <vector>

namespace tovan::benchtiming {

// `count` bare widgets in one column of a scroll area, nothing of their own to draw, so a frame is
// what Qt's layout and widget painting cost for that many widgets.
inline std::unique_ptr<QWidget> bareWidgets(qsizetype count)
{
    auto window = std::make_unique<QWidget>();
    auto* outer = new QVBoxLayout(window.get());
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(window.get());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    // The window, its scroll area (with its viewport and two bars) and the content are counted too.
    for (qsizetype i = 6; i < count; ++i) {
        auto* bare = new QWidget(content);
        bare->setMinimumHeight(4);
        column->addWidget(bare);
    }
    scroll->setWidget(content);
    return window;
}

struct PairedFrames {
    Figure screen;
    Figure yardstick;
    double ratio = 0; // median of the pairwise ratios of wall times
};

// `runs` frames of the screen, each followed by one of the yardstick; medians of each and of the
// pairwise ratios.
template <typename Screen, typename Yardstick> PairedFrames pairedFrames(int runs, Screen&& screen, Yardstick&& yardstick)
{
    std::vector<double> walls, cpus, bareWalls, bareCpus, ratios;
    for (int i = 0; i < runs; ++i) {
        const Figure one = median(1, screen);
        const Figure other = median(1, yardstick);
        walls.push_back(one.wall);
        cpus.push_back(one.cpu);
        bareWalls.push_back(other.wall);
        bareCpus.push_back(other.cpu);
        ratios.push_back(one.wall / std::max(other.wall, 1e-6));
    }
    const auto middle = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    return {{middle(walls), middle(cpus)}, {middle(bareWalls), middle(bareCpus)}, middle(ratios)};
}

} // namespace tovan::benchtiming
