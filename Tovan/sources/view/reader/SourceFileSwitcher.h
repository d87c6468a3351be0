#pragma once

#include "contracts/sources/SourceKind.h"

#include <QAbstractButton>
#include <QUuid>
#include <QWidget>

class QVBoxLayout;

namespace tovan {

class HoverProgress;
class SourceReaderView;

// One row of the notebook files panel: the kind tile, the title over the kind label, and the
// trailing mark (a checkmark on the file being read, an arrow on a workspace file).
class SourceFileRow : public QAbstractButton {
    Q_OBJECT
public:
    enum class Role { linked, workspace };
    SourceFileRow(SourceReaderView& view, Role role, QUuid id, QString title, SourceKind kind, bool current,
                  QWidget* parent = nullptr);
    Role role() const { return m_role; }
    QUuid sourceID() const { return m_id; }
    QString title() const { return m_title; }
    SourceKind kind() const { return m_kind; }
    bool isCurrent() const { return m_current; }
    bool isHovered() const;
    // The hover tint follows the screen's hovered row over an ease-out of 0.12 s (at once under
    // reduce motion); `hoverProgress` is the tint as drawn, 0 … 1.
    void followHover();
    double hoverProgress() const;
    QSize sizeHint() const override { return {288, 40}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    SourceReaderView& m_view;
    Role m_role;
    QUuid m_id;
    QString m_title;
    SourceKind m_kind;
    bool m_current;
    HoverProgress* m_hover;
};

// The notebook's files ("IN THIS NOTEBOOK", the current one ticked) and up to five workspace files
// not linked yet ("ADD FROM WORKSPACE"). A row's click closes the switcher first.
class NotebookFilesPanel : public QWidget {
    Q_OBJECT
public:
    explicit NotebookFilesPanel(SourceReaderView& view, QWidget* parent = nullptr);
    void rebuild();
    QList<SourceFileRow*> rows() const;
    // The texts shown, in order (section titles, the empty note, row titles).
    QStringList shownTexts() const;

private:
    void addSectionHeader(const QString& title);
    SourceReaderView& m_view;
    QVBoxLayout* m_layout = nullptr;
};

// The file switcher: over the whole screen while open, a transparent backdrop that takes every click
// outside the panel (and only closes the switcher), and the panel with its arrow below the switch
// button.
class SourceFileSwitcher : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelTop = 53;
    static constexpr int panelTrailing = 55;
    static constexpr int panelWidth = 300;

    explicit SourceFileSwitcher(SourceReaderView& view, QWidget* parent = nullptr);
    void refresh();
    NotebookFilesPanel* panel() const { return m_panel; }
    QRect panelRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    SourceReaderView& m_view;
    QWidget* m_frame = nullptr;
    NotebookFilesPanel* m_panel = nullptr;
};

} // namespace tovan
