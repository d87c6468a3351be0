#pragma once

#include "contracts/sources/SourceDirectory.h"
#include "ui-kit/TovanFonts.h"
#include "ui-kit/TovanPalette.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tovan {

class ContentUnavailableView;
class SourceKindBadge;
class SourceStatusBadge;
class DestructiveActionMenuButton;
class TriStateCheckbox;
class WorkspaceSourcesModel;

// The rounded panel around the sources table, its empty state and the no-match state: the
// background colour in a 15-point rounded rectangle outlined by the secondary colour at 14 %.
class SourcesPanelSurface : public QWidget {
    Q_OBJECT
public:
    explicit SourcesPanelSurface(QWidget* content, QWidget* parent = nullptr);
    QWidget* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_content;
};

// One line of text cut with an ellipsis when it does not fit; always plain text.
class ElidedTextLabel : public QWidget {
    Q_OBJECT
public:
    ElidedTextLabel(const QString& text, const QFont& font, SemanticColor color, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    void setText(const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Whether the text is cut at the width it has now.
    bool isElided() const { return width() < sizeHint().width(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    SemanticColor m_color;
};

// What a row's menu offers beside "Delete source", decided by the source's upload and processing.
struct SourceRowSecondaryAction {
    enum class Kind { open, retry, start };
    Kind kind = Kind::open;
    QString title;
    QString symbol;
    bool force = false;
    bool operator==(const SourceRowSecondaryAction&) const = default;
};

// One source of the page: its check box, the open button over its cells, and its actions menu.
class WorkspaceSourceRow : public QWidget {
    Q_OBJECT
public:
    WorkspaceSourceRow(const SourceDirectoryItem& item, bool selected, WorkspaceSourcesModel* model,
                       QWidget* parent = nullptr);

    // Shows another source (rows are kept from one refresh to the next).
    void bind(const SourceDirectoryItem& item, bool selected);
    QUuid sourceID() const { return m_id; }
    bool isHovered() const { return m_hovered; }
    void setHovered(bool hovered);
    TriStateCheckbox* checkbox() const { return m_checkbox; }
    QAbstractButton* openButton() const { return m_open; }
    DestructiveActionMenuButton* menuButton() const { return m_menu; }
    QWidget* titleCell() const { return m_title; }
    QWidget* notebookCell() const { return m_notebooks; }
    // What the name column and the notebooks cell need to show their texts whole.
    int nameWidthNeeded() const;
    int notebooksWidthNeeded() const;
    void setNotebooksWidth(int width);
    QWidget* questionCell() const { return m_questions; }
    QWidget* addedCell() const { return m_added; }
    QString titleText() const;
    QString mimeText() const;
    QString notebookText() const;
    QString questionText() const;
    QString addedText() const;

Q_SIGNALS:
    void hoverChanged(bool hovered);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QUuid m_id;
    QPointer<WorkspaceSourcesModel> m_model;
    bool m_hovered = false;
    SourceKindBadge* m_kind = nullptr;
    SourceStatusBadge* m_badge = nullptr;
    TriStateCheckbox* m_checkbox;
    QAbstractButton* m_open;
    DestructiveActionMenuButton* m_menu;
    ElidedTextLabel* m_title = nullptr;
    ElidedTextLabel* m_mime = nullptr;
    ElidedTextLabel* m_notebooks = nullptr;
    ElidedTextLabel* m_questions = nullptr;
    ElidedTextLabel* m_added = nullptr;
};

// The list half of the Sources screen: header row with the page check box, the page's rows with a
// divider after all but the last, and the footer with the summary and the page buttons. It reads
// the model on every refresh and keeps only which row the pointer is over.
class WorkspaceSourcesTable : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceSourcesTable(WorkspaceSourcesModel* model, QWidget* parent = nullptr);

    // Shows the model's page; `filtered` is the model's filtered list as positions in `snapshot`,
    // read once by the caller.
    void refresh(const SourceDirectorySnapshot& snapshot, const QList<qsizetype>& filtered);

    std::optional<QUuid> hoveredSourceID() const { return m_hovered; }
    TriStateCheckbox* pageCheckbox() const { return m_pageCheckbox; }
    QList<WorkspaceSourceRow*> rows() const { return m_rows; }
    // The dividers between rows, in order.
    QList<QWidget*> dividers() const { return m_dividers; }
    QLabel* summaryLabel() const { return m_summary; }
    QLabel* pageLabel() const { return m_pageText; }
    QPushButton* previousButton() const { return m_previous; }
    QPushButton* nextButton() const { return m_next; }
    int notebooksColumnWidth() const { return m_notebooksWidth; }

    static constexpr int columnGap = 12;
    static constexpr int horizontalPadding = 16;
    static constexpr int selectionWidth = 24;
    static constexpr int notebooksWidth = 170;
    static constexpr int questionsWidth = 80;
    static constexpr int addedWidth = 115;
    static constexpr int actionsWidth = 28;
    static constexpr int headerHeight = 46;
    static constexpr int rowMinimumHeight = 62;
    static constexpr int dividerInset = 48;
    // The width of the notebooks column: 170, or more when its texts need it and the names keep
    // what they need (`flexible` is what the name and notebooks columns share).
    static int notebooksColumnWidth(int flexible, int nameNeeded, int notebooksNeeded);

    // ---- The table's texts and choices, without a window --------------------------------------
    static std::optional<SourceRowSecondaryAction> secondaryAction(const SourceDirectoryItem& item);
    static bool badgeFailed(const SourceDirectoryItem& item);
    static bool badgeReady(const SourceDirectoryItem& item);
    static QString notebookTooltip(const SourceDirectoryItem& item);
    static QString addedDate(const QDateTime& createdAt);
    static QString summaryText(std::optional<std::pair<int, int>> range, int filteredCount, qint64 linkedQuestions,
                               int selectedCount);
    static QString pageText(int currentPage, int pageCount);
    static QString emptyStateTitle() { return QStringLiteral("No sources yet"); }
    static QString emptyStateDescription()
    {
        return QStringLiteral(
            "Sources make your questions, citations, notes, review cards, and quizzes grounded in material you choose.");
    }
    // The empty state, on the panel surface; "Add sources" runs `addSources`.
    static SourcesPanelSurface* makeEmptyState(std::function<void()> addSources, QWidget* parent);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setHovered(const QUuid& id, bool hovered);
    void fitNotebooksColumn();

    WorkspaceSourcesModel* m_model;
    int m_notebooksWidth = notebooksWidth;
    QLabel* m_notebooksHeader = nullptr;
    std::optional<QUuid> m_hovered;
    TriStateCheckbox* m_pageCheckbox = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QWidget* m_rowsHost = nullptr;
    QList<WorkspaceSourceRow*> m_rows;
    QList<QWidget*> m_dividers;
    QList<WorkspaceSourceRow*> m_allRows;
    QList<QWidget*> m_allDividers;
    QLabel* m_summary = nullptr;
    QLabel* m_pageText = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
};

} // namespace tovan
