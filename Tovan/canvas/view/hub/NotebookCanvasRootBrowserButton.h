#pragma once

#include <QAbstractButton>

#include <functional>

namespace tovan {

// The root browser of the canvas toolbar: "Browse roots" or "Root 2 of 5" beside an arrow, in
// green; disabled while the notebook has no root questions. A click browses the next root.
class NotebookCanvasRootBrowserButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit NotebookCanvasRootBrowserButton(QWidget* parent = nullptr);

    // The label and whether any root exists, as the canvas computes them.
    void setState(const QString& title, bool enabled);

    static constexpr double spacing = 7;
    static constexpr double horizontalInset = 8;
    static constexpr double buttonHeight = 36;
    static constexpr double cornerRadius = 9;
    static constexpr double titlePixelSize = 11;
    static constexpr double arrowPixelSize = 14;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

} // namespace tovan
