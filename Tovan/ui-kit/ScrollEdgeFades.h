#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace tovan::kit {

// A sideways strip without a scroll bar (a row of chips) says that more lies past an edge: the
// content fades into `background` over the last points at each end that has more beyond it. The
// mouse wheel scrolls the strip sideways too. It never takes a click; it lives as long as the area.
class ScrollEdgeFades : public QWidget {
    Q_OBJECT
public:
    static constexpr int fadeWidth = 36;

    ScrollEdgeFades(QScrollArea* area, std::function<QColor()> background);

    // Whether an edge shows its fade: content lies past it.
    bool fadesLeadingEdge() const;
    bool fadesTrailingEdge() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QPointer<QScrollArea> m_area;
    std::function<QColor()> m_background;
};

} // namespace tovan::kit
