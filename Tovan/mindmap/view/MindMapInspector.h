#pragma once

#include "contracts/canvas/CanvasLearningGap.h"
#include "contracts/canvas/CanvasPrinciple.h"
#include "contracts/canvas/CanvasPrincipleEvent.h"
#include "contracts/canvas/CanvasQuestion.h"
#include "contracts/canvas/PrincipleEvidenceProjection.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QToolButton;

namespace tovan {

// The concept card beside a hovered concept: its learning state and why, the flagged gap, the newest
// evidence and the suggested step, over a bar of actions that stays in view. Every change of its
// inputs shows them anew and keeps nothing of the concept before; its parts are made once and
// refilled, since the card switches concepts as fast as the pointer moves.
class MindMapInspector final : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        CanvasPrinciple topic;
        std::optional<QString> parentTitle;
        PrincipleEvidenceProjection projection;
        std::optional<CanvasLearningGap> gap;
        QList<CanvasQuestion> questions;
        bool pinned = false;
        bool exploreAsFollowup = false;
        bool askAsFollowup = false;
        std::function<void(const CanvasPrincipleEvent&)> openEvidence;
        std::function<void(const CanvasPrincipleEvent&)> openSource;
        std::function<void(const CanvasLearningGap&)> exploreGap;
        std::function<void()> ask;
        bool canFocusBranch = false;
        std::function<void()> focusBranch;
        std::function<void()> unpin;
    };

    static constexpr double cornerRadius = 16;

    explicit MindMapInspector(QWidget* parent = nullptr);

    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return m_inputs; }

    static constexpr int maximumEvidenceRows = 5;

    // For tests and pictures: the parts shown now (none for a part the inputs leave out).
    QAbstractButton* focusButton() const;
    QAbstractButton* gapButton() const;
    QAbstractButton* askButton() const;
    QList<QAbstractButton*> evidenceRows() const;
    QList<QAbstractButton*> sourceButtons() const;
    QStringList texts() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct EvidenceLine {
        QWidget* line = nullptr;
        QAbstractButton* row = nullptr;
        QToolButton* source = nullptr;
    };
    void build();
    void fill();
    void recolour();

    Inputs m_inputs;
    QList<CanvasPrincipleEvent> m_listed;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_actionBar = nullptr;
    QList<QLabel*> m_captions;
    QLabel* m_headerCaption = nullptr;
    QToolButton* m_focus = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_stateMark = nullptr;
    QLabel* m_stateLabel = nullptr;
    QWidget* m_gapGlyph = nullptr;
    QLabel* m_gapMarker = nullptr;
    QLabel* m_parentLabel = nullptr;
    QLabel* m_description = nullptr;
    QLabel* m_reason = nullptr;
    QWidget* m_gapSection = nullptr;
    QLabel* m_gapReason = nullptr;
    QLabel* m_evidenceCaption = nullptr;
    QLabel* m_noEvidence = nullptr;
    QList<EvidenceLine> m_lines;
    QWidget* m_stepSection = nullptr;
    QLabel* m_step = nullptr;
    QAbstractButton* m_gapButton = nullptr;
    QAbstractButton* m_askButton = nullptr;
};

} // namespace tovan
