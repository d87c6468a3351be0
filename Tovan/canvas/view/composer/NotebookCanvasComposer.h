#pragma once

#include "canvas/model/CanvasFocusLayout.h"
#include "canvas/model/NotebookCanvasComposerState.h"
#include "ui-kit/LongTextNotice.h"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QPointer>
#include <QWidget>

#include <optional>

class QAction;
class QFileDialog;
class QVariantAnimation;

namespace tovan {

class CanvasComposerModeControl;
class ComposerIconButton;
class ComposerSubmitBorderBeam;
class ContinuousClock;
class NotebookCanvasComposerContextRow;
class NotebookCanvasRelationshipMenu;
class NotebookCanvasScreenshotCapture;
class NotebookCanvasSlashCommandMenu;

// The composer's text field: plain text bound to the draft, 1 to 5 lines high, with the slash
// menu's keys (Return, arrows, Escape) while the menu is shown. A draft too long to lay out at once
// (one given back at start, or made so by a paste or a drop) shows its beginning, read-only, with
// the notice beneath saying that all of it is kept; Return still sends all of it.
class ComposerTextField : public LongTextEdit {
    Q_OBJECT
public:
    explicit ComposerTextField(NotebookCanvasComposerState& state, QWidget* parent = nullptr);

    // The notice that tells of a draft held back, made beside the field; the card places it.
    LongTextNotice* longTextNotice() const { return m_notice; }
    // True while the draft is too long to be shown whole.
    bool holdsBackDraft() const;

    int visibleLines() const;
    int firstVisibleBlockNumber() const { return firstVisibleBlock().blockNumber(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void followModel();
    NotebookCanvasComposerState& m_state;
    LongTextNotice* m_notice;
};

// The round send button with its beam while enabled (laid over it by the same parent, so that the
// glow may reach past the button).
class ComposerSendButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ComposerSendButton(QWidget* parent = nullptr);
    ComposerSubmitBorderBeam* beam() const { return m_beam; }
    // 0 … 1, the enabled look as drawn.
    double enabledProgress() const { return m_progress; }
    void setSendEnabled(bool enabled, bool submitting);
    QSize sizeHint() const override { return {38, 38}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeBeam();
    ComposerSubmitBorderBeam* m_beam;
    double m_progress = 0;
    QVariantAnimation* m_animation = nullptr;
};

// The composer card: text field, context rows and control row on a rounded card that accepts
// dropped files.
class NotebookCanvasComposerCard : public QWidget {
    Q_OBJECT
public:
    NotebookCanvasComposerCard(NotebookCanvasComposerState& state, QWidget* parent = nullptr);

    ComposerTextField* textField() const { return m_textField; }
    NotebookCanvasComposerContextRow* contextRow() const { return m_contextRow; }
    LongTextNotice* longTextNotice() const { return m_textField->longTextNotice(); }
    ComposerIconButton* attachButton() const { return m_attach; }
    ComposerIconButton* screenshotButton() const { return m_screenshot; }
    NotebookCanvasRelationshipMenu* relationshipMenu() const { return m_relationship; }
    ComposerSendButton* sendButton() const { return m_send; }
    // 0 … 1, the drop highlight as drawn.
    double dropHighlight() const { return m_dropProgress; }
    // The local files of a drag; empty for anything else.
    static QList<QUrl> droppedFiles(const QMimeData* data);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void followDropTarget();
    void refreshSend();

    NotebookCanvasComposerState& m_state;
    ComposerTextField* m_textField;
    NotebookCanvasComposerContextRow* m_contextRow;
    ComposerIconButton* m_attach;
    ComposerIconButton* m_screenshot;
    NotebookCanvasRelationshipMenu* m_relationship;
    ComposerSendButton* m_send;
    double m_dropProgress = 0;
    QVariantAnimation* m_dropAnimation = nullptr;
};

// The whole composer bar of a notebook canvas: the slash-command menu above the card, the card at
// the bottom of whatever height it is given, the hidden "Cancel composer" action (Escape), the
// attachment file picker and the screenshot capture. It reads and writes the model's draft and the
// canvas view's composer state, and keeps nothing of its own.
class NotebookCanvasComposer : public QWidget {
    Q_OBJECT
public:
    NotebookCanvasComposer(NotebookCanvasComposerState& state, ContinuousClock& clock, QWidget* parent = nullptr);
    ~NotebookCanvasComposer() override;

    // The canvas passes its focus layout while a question is expanded; the thread pane fills its width.
    void setPlacement(std::optional<CanvasFocusLayout> layout, bool fillsWidth);
    void setWindowIsFullScreen(bool fullScreen);
    ComposerPanelMetrics metrics() const;

    NotebookCanvasComposerCard* card() const { return m_card; }
    NotebookCanvasSlashCommandMenu* slashMenu() const { return m_slashMenu; }
    QAction* cancelAction() const { return m_cancel; }
    QFileDialog* attachmentImporter() const;
    NotebookCanvasScreenshotCapture* screenshotCapture() const { return m_capture; }
    // The canvas's notebook-mode control, laid over the card's top-leading corner above everything
    // else, while the notebook is loaded and the mind map is not shown. The composer takes it over.
    void setModeControl(CanvasComposerModeControl* control);
    CanvasComposerModeControl* modeControl() const;
    // The widget that holds the mode control, an ancestor that spans the window's content (the
    // composer itself when none): its fan may open past the composer's own edges, over a split's
    // left pane, and is kept inside the holder.
    void setModeControlHost(QWidget* host);

    static QString placeholderText() { return QStringLiteral("Type / for commands or ask anything"); }
    static QStringList importerNameFilters();

Q_SIGNALS:
    // The card moved or took another size (its top is where the room above the composer ends).
    void cardGeometryChanged();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout();
    void placeModeControl();
    void watchAncestors();
    QWidget* modeControlHolder() const;
    void followImporter();
    void refreshPointerMask();

    NotebookCanvasComposerState& m_state;
    std::optional<CanvasFocusLayout> m_layout;
    bool m_fillsWidth = false;
    bool m_fullScreen = false;
    NotebookCanvasSlashCommandMenu* m_slashMenu;
    NotebookCanvasComposerCard* m_card;
    QAction* m_cancel;
    QPointer<QFileDialog> m_importer;
    NotebookCanvasScreenshotCapture* m_capture;
    QPointer<CanvasComposerModeControl> m_modeControl;
    QPointer<QWidget> m_modeControlHost;
    QList<QPointer<QWidget>> m_watchedAncestors;
    QRect m_placedCard;
};

} // namespace tovan
