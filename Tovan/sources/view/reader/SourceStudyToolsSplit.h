#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

namespace tovan {

class EasedValue;
class SourceReaderContentArea;
class SourceReaderView;
class TovanPaneDividerControl;

// The drag handle on the split's divider: the pane divider grip, the left-right resize cursor, a
// drag from 1 point that sets the sidebar's share of the width, and the adjustable accessibility
// actions in steps of 0.04.
class StudySplitHandle : public QWidget {
    Q_OBJECT
public:
    StudySplitHandle(SourceReaderView& view, QWidget* parent = nullptr);
    void refresh(double paneWidth, double totalWidth);
    QString accessibleValue() const { return m_value; }
    TovanPaneDividerControl* grip() const { return m_grip; }
    void increment();
    void decrement();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void dragTo(const QPointF& positionInHandle);
    void endDrag();

    SourceReaderView& m_view;
    TovanPaneDividerControl* m_grip = nullptr;
    QString m_value;
    std::optional<QPointF> m_pressAt;
    bool m_dragging = false;
};

// The reader body: while a sidebar mode is open, the sidebar slot on the leading side at the width
// the split's rules give, a 1-point divider and its handle; the reading area takes the rest (the
// whole width when no mode is open). The slot's widget belongs to whoever set it (`setSidebar`).
// Opening and collapsing the sidebar slide it in and out over an ease-out of 0.16 s (at once under
// reduce motion); the reading area gives way as it comes.
class SourceStudyToolsSplit : public QWidget {
    Q_OBJECT
public:
    explicit SourceStudyToolsSplit(SourceReaderView& view, QWidget* parent = nullptr);
    void refresh();
    // The panes' sizes again, the reading area's content left as it is.
    void relayout();
    void setSidebar(QWidget* sidebar);
    QWidget* sidebar() const { return m_sidebar; }
    SourceReaderContentArea* contentArea() const { return m_content; }
    StudySplitHandle* handle() const { return m_handle; }
    QWidget* divider() const { return m_divider; }
    // The pane's width as laid out now: part of its full width while it slides.
    double paneWidth() const { return m_paneWidth; }
    static constexpr int slideMilliseconds = 160;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    SourceReaderView& m_view;
    QWidget* m_placeholder = nullptr;
    QPointer<QWidget> m_sidebar;
    QWidget* m_divider = nullptr;
    SourceReaderContentArea* m_content = nullptr;
    StudySplitHandle* m_handle = nullptr;
    double m_paneWidth = 0;
    double m_fullPaneWidth = 0;
    std::optional<bool> m_open;
    // How much of the pane shows: 0 … 1, eased while it slides.
    EasedValue* m_slide = nullptr;
};

} // namespace tovan
