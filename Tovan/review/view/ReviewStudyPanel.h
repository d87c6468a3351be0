#pragma once

#include "contracts/workspaces/WorkspaceNotebook.h"
#include "review/view/ReviewPanelSurface.h"
#include "ui-kit/TovanTableRowButton.h"

#include <QPainterPath>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace tovan {

class TovanTextBlock;
class WorkspaceReviewModel;

// One row of the study scope list: the emblem, the title over "n due · m cards", the due badge;
// the review green wash behind the selected row.
class ReviewScopeRow : public TovanTableRowButton {
    Q_OBJECT
public:
    // `notebookID` none: the all-notebooks row.
    ReviewScopeRow(std::optional<QUuid> notebookID, QWidget* parent = nullptr);

    const std::optional<QUuid>& notebookID() const { return m_notebookID; }
    void setContent(const QString& title, qint64 due, qint64 total, bool selected);
    bool isSelected() const { return isChecked(); }
    QString title() const;
    QString subtitle() const;
    QString badgeText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override { } // the model decides the selection

private:
    std::optional<QUuid> m_notebookID;
    TovanTextBlock* m_title;
    TovanTextBlock* m_subtitle;
    class Badge;
    Badge* m_badge;
    QPainterPath m_wash;
    QRect m_washPlacement;
    QSize m_washSize;
};

// The green capsule that starts a session on the scope's due cards; dimmed and disabled at 0.
class ReviewStartButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ReviewStartButton(QWidget* parent = nullptr);
    QRectF capsuleRect() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
};

// The study panel: the scope's header, the study scope list, the start button with its estimate,
// the next-card line once nothing is due, and how scheduling works.
class ReviewStudyPanel : public ReviewPanel {
    Q_OBJECT
public:
    ReviewStudyPanel(WorkspaceReviewModel* model, QList<WorkspaceNotebook> notebooks, QWidget* parent = nullptr);

    void setNotebooks(QList<WorkspaceNotebook> notebooks);
    // none: the model's current time.
    void setNowForTesting(std::function<QDateTime()> now) { m_now = std::move(now); }
    void refresh();

    QList<ReviewScopeRow*> scopeRows() const { return m_rows; }
    ReviewStartButton* startButton() const { return m_start; }
    TovanTextBlock* titleLine() const { return m_title; }
    TovanTextBlock* estimateLine() const { return m_estimate; }
    // Hidden when there is no next-card line.
    TovanTextBlock* nextCardLine() const { return m_nextCard; }

private:
    void rebuildRows(const QList<WorkspaceNotebook>& scopeNotebooks);
    QDateTime now() const;

    QPointer<WorkspaceReviewModel> m_model;
    QList<WorkspaceNotebook> m_notebooks;
    std::function<QDateTime()> m_now;
    TovanTextBlock* m_title;
    QWidget* m_list;
    QVBoxLayout* m_listLayout;
    QList<ReviewScopeRow*> m_rows;
    QList<std::optional<QUuid>> m_rowIDs;
    ReviewStartButton* m_start;
    TovanTextBlock* m_estimate;
    TovanTextBlock* m_nextCard;
};

} // namespace tovan
