#pragma once

#include <QAbstractButton>
#include <QRectF>
#include <QWidget>

#include <optional>

class QLabel;
class QVariantAnimation;

namespace tovan {

// The learning record's tab bar: the Notes and First principles tabs, whose dark highlight slides to
// the tab under the pointer and back to the selected one (at once under reduce motion), and from
// 610 pt of width the summary line at the trailing end.
class CanvasInsightsTabBar : public QWidget {
    Q_OBJECT
public:
    enum class Tab { notes, principles };

    explicit CanvasInsightsTabBar(QWidget* parent = nullptr);

    void setSelectedTab(Tab tab);
    Tab selectedTab() const { return m_selected; }
    void setCounts(qsizetype notes, qsizetype principles);
    void setSummary(const QString& summary);
    QString summary() const;
    bool showsSummary() const;

    std::optional<Tab> hoveredTab() const { return m_hovered; }
    Tab highlightedTab() const { return m_hovered.value_or(m_selected); }
    // Where the highlight is drawn now (it may be on its way).
    QRectF highlightRect() const { return m_highlight; }
    QAbstractButton* button(Tab tab) const;
    // The keyboard focus ring: only for focus moved there with Tab, and gone once a tab is pressed
    // with the pointer.
    bool showsFocusRing(Tab tab) const;

Q_SIGNALS:
    void tabClicked(tovan::CanvasInsightsTabBar::Tab tab);
    // The bar crossed the width from which the summary shows.
    void summaryShownChanged(bool shown);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setHovered(std::optional<Tab> tab);
    void moveHighlight(int durationMs);
    void refreshLook();
    QRectF targetRect() const;

    QAbstractButton* m_notes;
    QAbstractButton* m_principles;
    QLabel* m_summary;
    Tab m_selected = Tab::notes;
    std::optional<Tab> m_hovered;
    QRectF m_highlight;
    QVariantAnimation* m_slide;
};

} // namespace tovan
