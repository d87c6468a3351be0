#pragma once

#include "canvas/model/NotebookCanvasComposerState.h"
#include "ui-kit/TovanDropdownMenuOption.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QWidget>

class QHBoxLayout;

namespace tovan {

class ComposerAttachmentCard;
class TovanDropdownMenuButton;

// The highlighted passage the next question carries: source title (and page), the quote, and a
// remove button.
class ComposerPassageChip : public QWidget {
    Q_OBJECT
public:
    ComposerPassageChip(QString title, QString quote, std::function<void()> remove, QWidget* parent = nullptr);
    QString title() const { return m_title; }
    QString quote() const { return m_quote; }
    QAbstractButton* removeButton() const { return m_remove; }
    QSize sizeHint() const override { return {400, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QString m_quote;
    QAbstractButton* m_remove;
};

// The learning gap or first principle being explored.
class ComposerExplorationChip : public QWidget {
    Q_OBJECT
public:
    enum class Kind { gap, principle };
    ComposerExplorationChip(Kind kind, QString text, std::function<void()> remove, QWidget* parent = nullptr);
    Kind kind() const { return m_kind; }
    QString text() const { return m_text; }
    QAbstractButton* removeButton() const { return m_remove; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double naturalWidth() const;
    Kind m_kind;
    QString m_text;
    QAbstractButton* m_remove;
};

// The context rows between the composer's text field and its controls: passage chip, exploration
// chip and the attachment strip, in that order; absent items take no room. Rebuilt from the model
// whenever a field it reads changes.
class NotebookCanvasComposerContextRow : public QWidget {
    Q_OBJECT
public:
    explicit NotebookCanvasComposerContextRow(NotebookCanvasComposerState& state, QWidget* parent = nullptr);

    ComposerPassageChip* passageChip() const { return m_passage; }
    ComposerExplorationChip* explorationChip() const { return m_exploration; }
    QScrollArea* attachmentStrip() const { return m_strip; }
    QList<ComposerAttachmentCard*> attachmentCards() const;
    bool isEmpty() const { return !m_passage && !m_exploration && !m_strip; }

Q_SIGNALS:
    void contentChanged();

private:
    void rebuild();

    NotebookCanvasComposerState& m_state;
    ComposerPassageChip* m_passage = nullptr;
    ComposerExplorationChip* m_exploration = nullptr;
    QScrollArea* m_strip = nullptr;
    bool m_rebuildQueued = false;
};

// The relationship dropdown of the control row: New Root, Follow-up or Tangent, opening above.
class NotebookCanvasRelationshipMenu : public QWidget {
    Q_OBJECT
public:
    explicit NotebookCanvasRelationshipMenu(NotebookCanvasComposerState& state, QWidget* parent = nullptr);

    static TovanDropdownMenuConfiguration configuration(NotebookCanvasComposerState& state);
    // The title's width in the 11.5 semibold system font, rounded up, plus 40.
    static double width(const QString& title);
    TovanDropdownMenuButton* dropdown() const { return m_dropdown; }

private:
    void refresh();

    NotebookCanvasComposerState& m_state;
    TovanDropdownMenuButton* m_dropdown;
};

} // namespace tovan
