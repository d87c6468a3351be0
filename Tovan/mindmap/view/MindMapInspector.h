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

namespace tovan {

// The concept card beside a hovered concept: its learning state and why, the flagged gap, the newest
// evidence and the suggested step, over a bar of actions that stays in view. It is rebuilt from its
// inputs on every change and keeps nothing of its own.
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

    // For tests and pictures: the parts as they are now.
    QAbstractButton* focusButton() const { return m_focus; }
    QAbstractButton* gapButton() const { return m_gapButton; }
    QAbstractButton* askButton() const { return m_askButton; }
    QList<QAbstractButton*> evidenceRows() const { return m_evidenceRows; }
    QList<QAbstractButton*> sourceButtons() const { return m_sourceButtons; }
    QStringList texts() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    Inputs m_inputs;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_actionBar = nullptr;
    QAbstractButton* m_focus = nullptr;
    QAbstractButton* m_gapButton = nullptr;
    QAbstractButton* m_askButton = nullptr;
    QList<QAbstractButton*> m_evidenceRows;
    QList<QAbstractButton*> m_sourceButtons;
};

} // namespace tovan
