#pragma once

#include "mindmap/model/MindMapScreenContent.h"

#include <QWidget>

namespace tovan {

// The title block in the map's top-left corner: where the map comes from, its title and its
// counts. It only shows information: clicks and scrolls pass through it to the canvas.
class MindMapArtifactHeader final : public QWidget {
    Q_OBJECT
public:
    static constexpr double leadingInset = 16;
    static constexpr double topInset = 17;
    // The source row is drawn this far above the stack's top, so the widget starts that much higher.
    static constexpr double sourceLift = 8;

    explicit MindMapArtifactHeader(QWidget* parent = nullptr);

    void setValues(const MindMapHeaderValues& values, bool compact);
    const MindMapHeaderValues& values() const { return m_values; }
    bool isCompact() const { return m_compact; }

    static double maximumWidth(bool compact) { return compact ? 390 : 470; }
    // The width that shows every row whole, the title at its full size.
    double naturalWidth() const;
    static double titlePixelSize(bool compact) { return compact ? 19 : 24; }
    // The title on one line: shrunk down to 0.82 of its size, then elided.
    struct TitleFit {
        double pixelSize = 0;
        QString text;
    };
    static TitleFit fitTitle(const QString& title, bool compact, double availableWidth);

    // The ink of the counts line, under the scheme applied now.
    static QColor countsColor();

    // Concepts pass under the header when the map moves: its text stands on a patch of the map's
    // background, solid over the text and fading out this far past it to the right and below.
    static constexpr double backdropFade = 12;
    // The solid part of that patch, in the header's coordinates.
    QRectF backdropRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double inkRight() const;
    void paintBackdrop(QPainter& painter) const;

    MindMapHeaderValues m_values;
    bool m_compact = false;
};

} // namespace tovan
