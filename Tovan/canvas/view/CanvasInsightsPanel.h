#pragma once

#include "canvas/model/NotebookCanvasModel.h"
#include "canvas/view/CanvasInsightsPanelState.h"
#include "canvas/view/CanvasInsightsTabBar.h"
#include "canvas/view/CanvasNoteDisclosureRow.h"
#include "foundation/ContinuousClock.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tovan {

class TovanWindowChromeMetrics;

class CanvasPlainButton;

// The learning record beside the notebook canvas: a header with the close button and the mode's
// title, the Notes / First principles tab bar, and the organized notes or the first principles of
// the open notebook. The mode is the model's; everything shown is derived again from the model
// whenever it announces a change.
class CanvasInsightsPanel : public QWidget {
    Q_OBJECT
public:
    CanvasInsightsPanel(NotebookCanvasModel& model, std::function<void()> close, CanvasMarkdownViewFactory markdown,
                        ContinuousClock& clock = ContinuousClock::system(), QWidget* parent = nullptr);

    // The window chrome's facts (full screen, where the window buttons end); the title row's leading
    // inset follows them.
    void setWindowChrome(bool isFullScreen, double trafficLightLeadingEdge, double trafficLightTrailingEdge);
    int titleRowLeadingInset() const;

    // Focuses the question on the canvas, then closes the panel.
    void openQuestion(const QUuid& questionID);
    // The tab bar's click: writes the mode only when it differs.
    void selectTab(NotebookCanvasModel::InsightMode mode);

    static QString statusLabel(const NotebookCanvasModel& model, const QUuid& principleID);
    bool showsPrinciples() const;
    QString modeTitle() const;
    QString tabSummary() const;

    CanvasInsightsPanelState& state() { return m_state; }
    CanvasInsightsTabBar* tabBar() const { return m_tabBar; }
    QWidget* content() const { return m_content; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void scheduleRebuild();
    void rebuild();
    void rebuildHeader();
    QWidget* buildNotesContent();
    QWidget* buildPrinciplesContent();
    QWidget* buildOverviewCard(const QList<CanvasNoteBlock>& blocks);
    QWidget* column(QWidget* inner, int topInset);

    NotebookCanvasModel& m_model;
    std::function<void()> m_close;
    CanvasMarkdownViewFactory m_markdown;
    ContinuousClock& m_clock;
    CanvasInsightsPanelState m_state;

    void followWindowChrome();
    QPointer<TovanWindowChromeMetrics> m_chrome;
    bool m_isFullScreen = false;
    double m_leadingEdge = 9;
    double m_trailingEdge = 72;

    QVBoxLayout* m_layout;
    QWidget* m_titleRow = nullptr;
    QLabel* m_recordTitle = nullptr;
    CanvasPlainButton* m_closeButton = nullptr;
    QLabel* m_modeTitle = nullptr;
    QWidget* m_modeBadge = nullptr;
    CanvasInsightsTabBar* m_tabBar;
    QList<QWidget*> m_dividers;
    QWidget* m_content = nullptr;
    QScrollArea* m_scroll = nullptr;
    bool m_rebuildPending = false;
};

} // namespace tovan
