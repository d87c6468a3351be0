#pragma once

#include "canvas/model/ComposerSlashCommand.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace tovan {

class NotebookCanvasComposerState;

// One command of the slash menu: icon tile, "/name" and description; greyed and unclickable while
// the command is unavailable. Hovering an available row highlights it.
class NotebookCanvasSlashCommandRow : public QAbstractButton {
    Q_OBJECT
public:
    NotebookCanvasSlashCommandRow(NotebookCanvasComposerState& state, ComposerSlashCommand command, int index,
                                  QWidget* parent = nullptr);

    ComposerSlashCommand command() const { return m_command; }
    int index() const { return m_index; }
    bool isHighlighted() const;
    bool isAvailable() const;
    QSize sizeHint() const override { return {300, 46}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    NotebookCanvasComposerState& m_state;
    ComposerSlashCommand m_command;
    int m_index;
};

// The menu above the composer card: the "COMMANDS" header and one row per matching command, on its
// rounded background. It follows the composer's text, relationship and highlight by itself.
class NotebookCanvasSlashCommandMenu : public QWidget {
    Q_OBJECT
public:
    explicit NotebookCanvasSlashCommandMenu(NotebookCanvasComposerState& state, QWidget* parent = nullptr);

    // Room kept around the menu's body for its shadow.
    static constexpr int shadowMargin = 47;
    QRect bodyGeometry() const { return geometry().adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin); }
    QList<NotebookCanvasSlashCommandRow*> rows() const { return m_rows; }
    NotebookCanvasSlashCommandRow* row(ComposerSlashCommand command) const;
    // Whether the menu is wanted; it stays on screen a little longer while it leaves.
    bool isPresented() const { return m_presented; }
    // 0 off … 1 in place: it rises from below and fades in, and leaves the same way.
    double appearance() const { return m_appearance; }
    // How far below its resting place the menu is drawn now.
    int transitionOffset() const;

Q_SIGNALS:
    // The menu's rows or visibility may have changed (the panel re-lays out).
    void contentChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void present(bool presented);
    void setAppearance(double appearance);

    NotebookCanvasComposerState& m_state;
    QList<NotebookCanvasSlashCommandRow*> m_rows;
    QList<ComposerSlashCommand> m_shown;
    bool m_presented = false;
    double m_appearance = 0;
    QVariantAnimation* m_transition = nullptr;
    QGraphicsOpacityEffect* m_fade = nullptr;
};

} // namespace tovan
