#pragma once

#include "workspaces/model/WorkspaceDirectoryItem.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QWidget>

#include <array>
#include <functional>

namespace tovan {

class DestructiveActionMenuButton;
class WorkspaceOrbitArtwork;

// The table's six columns, laid out the same way for the header and every row: 16 px at both ends,
// 12 between columns, Questions 78, Sources 66, Last active 92 and the actions 30 wide; Name and
// Focus share what is left equally.
struct WorkspaceTableColumns {
    enum Column { name, focus, questions, sources, lastActive, actions };
    std::array<QRectF, 6> rects;

    static WorkspaceTableColumns layout(double width, double height);
    static QStringList titles(); // the five titles as written; shown upper-cased
};

// The column titles above the rows: 10 px bold, secondary, upper case, 35 high, no background.
class WorkspaceTableHeader : public QWidget {
public:
    static constexpr int kHeight = 35;
    explicit WorkspaceTableHeader(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {600, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One workspace of the table, 58 high: the main area opens it (any point of it, gaps included), and
// the actions button offers "Delete workspace". A 4.5 % fill while the pointer is over the row.
class WorkspaceDirectoryRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 58;

    WorkspaceDirectoryRow(WorkspaceDirectoryItem item, const QDateTime& now, std::function<void()> openAction,
                          std::function<void()> deleteAction, QWidget* parent = nullptr);

    const WorkspaceDirectoryItem& item() const { return m_item; }
    bool isHovered() const { return m_hovered; }
    QAbstractButton* mainArea() const { return m_main; }
    DestructiveActionMenuButton* actionsButton() const { return m_actions; }
    // The texts of the five columns as shown (before eliding).
    QStringList cellTexts() const;
    QColor hoverFill() const;
    QSize sizeHint() const override { return {600, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    WorkspaceDirectoryItem m_item;
    QString m_age;
    bool m_hovered = false;
    QAbstractButton* m_main;
    WorkspaceOrbitArtwork* m_artwork;
    DestructiveActionMenuButton* m_actions;
};

} // namespace tovan
