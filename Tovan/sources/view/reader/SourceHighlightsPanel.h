#pragma once

#include "contracts/sources/SourceAnnotation.h"
#include "sources/view/reader/SourceSidebarParts.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace tovan {

class ContentUnavailableView;
class SourceReaderView;

// The button in a highlight card's corner that opens its menu.
class HighlightMenuButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit HighlightMenuButton(QWidget* parent = nullptr);
    void setOpen(bool open);
    bool isOpen() const { return m_open; }
    QSize sizeHint() const override { return {32, 22}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_open = false;
};

// One highlight: colour bar, location label, quoted text and comment, the menu button while hovered
// or while its menu is open, the highlight's colour as the outline while focused.
class HighlightCard : public SidebarCard {
    Q_OBJECT
public:
    HighlightCard(const SourceAnnotation& annotation, QWidget* parent = nullptr);
    void setAnnotation(const SourceAnnotation& annotation);
    const SourceAnnotation& annotation() const { return m_annotation; }
    QString locationLabel() const { return m_location.text(); }
    QString quotedText() const { return m_text.text(); }
    // Empty while the card shows no comment line.
    QString commentText() const { return m_comment.text(); }
    HighlightMenuButton* menuButton() const { return m_menu; }
    // Shows the menu button (hovered or its menu open) and the focus outline.
    void setState(bool hovered, bool menuOpen, bool focused);

protected:
    double contentHeight(double width) const override;
    void paintContent(QPainter& painter) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    SourceAnnotation m_annotation;
    SidebarParagraph m_location;
    SidebarParagraph m_text;
    SidebarParagraph m_comment;
    HighlightMenuButton* m_menu = nullptr;
};

// The comment editor under a card: a field that grows with its text, "Cancel" and "Save".
class HighlightCommentEditor : public QWidget {
    Q_OBJECT
public:
    explicit HighlightCommentEditor(QWidget* parent = nullptr);
    QPlainTextEdit* field() const { return m_field; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* saveButton() const { return m_save; }
    void setText(const QString& text);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitField();

    QPlainTextEdit* m_field = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
};

// A card and, while its comment is edited, the editor below it.
class HighlightRow : public QWidget {
    Q_OBJECT
public:
    HighlightRow(const SourceAnnotation& annotation, QWidget* parent = nullptr);
    HighlightCard* card() const { return m_card; }
    HighlightCommentEditor* editor() const { return m_editor; }
    // Opens (with `text` when newly opened) or closes the editor.
    HighlightCommentEditor* showEditor(bool shown, const QString& text);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    static constexpr int inset = 12;

    HighlightCard* m_card = nullptr;
    HighlightCommentEditor* m_editor = nullptr;
};

// The highlight menu: five colour swatches (never green), "Edit comment" and "Delete highlight".
class HighlightMenuPanel : public QWidget {
    Q_OBJECT
public:
    HighlightMenuPanel(SourceReaderView& view, const SourceAnnotation& annotation, QWidget* parent, Qt::WindowFlags flags);
    QUuid annotationID() const { return m_annotation.id; }
    QList<QAbstractButton*> swatches() const { return m_swatches; }
    QAbstractButton* editButton() const { return m_edit; }
    QAbstractButton* deleteButton() const { return m_delete; }
    void syncHover();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SourceReaderView& m_view;
    SourceAnnotation m_annotation;
    QList<QAbstractButton*> m_swatches;
    QAbstractButton* m_edit = nullptr;
    QAbstractButton* m_delete = nullptr;
};

// The annotations mode: the hint while the file has no highlights of the learner's, else the header,
// the cards (built near the viewport only) and the footer hint, the focused card kept centred.
class SourceHighlightsPanel : public QWidget {
    Q_OBJECT
public:
    explicit SourceHighlightsPanel(SourceReaderView& view, QWidget* parent = nullptr);
    ~SourceHighlightsPanel() override;
    void refresh();
    void syncPresentation();
    // The focused card to the middle of the list, next turn (eased unless motion is reduced).
    void scheduleScrollToFocus();

    ContentUnavailableView* emptyHint() const { return m_empty; }
    SidebarScrollArea* list() const { return m_list; }
    QWidget* currentFace() const;
    QString headerText() const;
    QString footerText() const;
    HighlightRow* row(const QUuid& id) const;
    QList<HighlightRow*> builtRows() const;
    HighlightMenuPanel* menu() const { return m_menu; }
    QMenu* contextMenu() const;

    // The card's operations, as its controls run them.
    void deleteHighlight(const SourceAnnotation& annotation);
    void changeColor(const SourceAnnotation& annotation, SourceAnnotationColor color);
    void editComment(const SourceAnnotation& annotation);
    void saveComment(const SourceAnnotation& annotation);
    void showContextMenu(const SourceAnnotation& annotation, QPoint globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildRow(qsizetype index, QWidget* parent);
    void syncMenu();
    void closeMenuPanel();
    void dismissMenu();

    SourceReaderView& m_view;
    QStackedWidget* m_faces = nullptr;
    ContentUnavailableView* m_empty = nullptr;
    SidebarScrollArea* m_list = nullptr;
    QList<SourceAnnotation> m_shown;
    QPointer<HighlightMenuPanel> m_menu;
    QPointer<QMenu> m_contextMenu;
    std::optional<QUuid> m_scrolledFocus;
    bool m_filtering = false;
};

} // namespace tovan
