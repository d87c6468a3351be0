#pragma once

#include "contracts/canvas/CanvasCitation.h"
#include "contracts/canvas/CanvasLearningGap.h"
#include "contracts/canvas/CanvasPrinciple.h"
#include "contracts/canvas/CanvasQuestion.h"
#include "foundation/ContinuousClock.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace tovan {

class CanvasInsightsPanelState;
class CanvasLineLimitedText;
class CanvasPlainButton;
class CanvasSymbolView;
class NotebookCanvasModel;

// One first principle of the learning record: its state, and a detail card (why the state, the
// question and source passage behind it, the suggested next step) shown while the row is pinned by a
// click or previewed under the pointer. The preview is shared by all rows and ends 0.18 s after the
// pointer leaves, unless it came back or another row took it.
class CanvasPrincipleRecordRow : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kHoverDismissDelay{180};

    CanvasPrincipleRecordRow(const CanvasPrinciple& principle, int depth, const QString& status,
                             NotebookCanvasModel& model, CanvasInsightsPanelState& state, ContinuousClock& clock,
                             QWidget* parent = nullptr);

    const CanvasPrinciple& principle() const { return m_principle; }
    int depth() const { return m_depth; }
    QString status() const { return m_status; }
    bool isPinned() const;
    bool isPreviewed() const;
    bool showsDetail() const { return isPinned() || isPreviewed(); }
    bool hasPendingHoverDismissal() const { return m_hoverDismiss.isPending(); }

    CanvasPlainButton* rowButton() const { return m_button; }
    QWidget* detailCard() const { return m_detail; }

    // Derived from the model on every call, in the model's order.
    static QList<CanvasPrincipleEvidence> linkedEvidence(const NotebookCanvasModel& model, const QUuid& principleID);
    static QList<CanvasQuestion> linkedQuestions(const NotebookCanvasModel& model, const QUuid& principleID);
    static std::optional<CanvasQuestion> sourceQuestion(const NotebookCanvasModel& model, const CanvasPrinciple& principle);
    static std::optional<CanvasCitation> sourceCitation(const NotebookCanvasModel& model, const QUuid& principleID);
    static QList<CanvasLearningGap> principleGaps(const NotebookCanvasModel& model, const QUuid& principleID);

    // The hover region is the whole row, detail card included.
    void pointerEntered();
    void pointerLeft();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void refresh();
    QWidget* buildDetailCard();
    void pointComposerAt(const QUuid& questionID);

    CanvasPrinciple m_principle;
    int m_depth;
    QString m_status;
    NotebookCanvasModel& m_model;
    CanvasInsightsPanelState& m_state;
    ContinuousClock& m_clock;
    ClockTimer m_hoverDismiss;

    QVBoxLayout* m_layout;
    CanvasPlainButton* m_button;
    CanvasSymbolView* m_chevron;
    CanvasLineLimitedText* m_reason = nullptr;
    QWidget* m_detail = nullptr;
};

} // namespace tovan
