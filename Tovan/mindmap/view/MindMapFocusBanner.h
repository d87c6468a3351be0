#pragma once

#include "mindmap/view/MindMapFloatingSurface.h"

class QLabel;
class QPushButton;

namespace tovan {

// "Focused on …" with "Show full map", in the map's top-left corner while a branch is focused.
class MindMapFocusBanner final : public MindMapFloatingSurface {
    Q_OBJECT
public:
    static constexpr int bannerHeight = 40;
    static constexpr int topInset = 104;
    static constexpr int leadingInset = 22;

    explicit MindMapFocusBanner(QWidget* parent = nullptr);
    void setConceptTitle(const QString& title);
    QString text() const;
    QPushButton* showFullMapButton() const { return m_button; }
    // As wide as its content, at most `maximumWidth`.
    QSize sizeFor(int maximumWidth) const;

Q_SIGNALS:
    void showFullMapRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void place();
    void restyle();

    QWidget* m_symbol = nullptr;
    QLabel* m_label = nullptr;
    QString m_title;
    QPushButton* m_button = nullptr;
};

} // namespace tovan
