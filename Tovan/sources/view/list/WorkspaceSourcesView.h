#pragma once

#include "contracts/sources/SourceKind.h"
#include "sources/view/list/SourceDeleteConfirmationView.h"

#include <QAbstractButton>
#include <QList>
#include <QStringList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tovan::kit {
class ScrollEdgeFades;
}

namespace tovan {

class ContentUnavailableView;
class SourcesPanelSurface;
class TonalDestructiveButton;
class WorkspaceSourceDetailPresenter;
class WorkspaceSourcesModel;
class WorkspaceSourcesTable;

// A kind chip of the filter bar: the title and its count in a capsule, drawn inverted when selected.
class SourceFilterChip : public QAbstractButton {
    Q_OBJECT
public:
    SourceFilterChip(const QString& title, int count, bool selected, QWidget* parent = nullptr);
    QString title() const { return m_title; }
    int count() const { return m_count; }
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;
    QString m_title;
    int m_count;
    bool m_selected;
};

// The Sources section of one workspace. Five faces, in this order: a presented source's detail, the
// loading face, the failure face, the loaded face without sources (the empty state) and with them
// (filter bar, then the table or the no-match panel). The delete confirmation is open exactly while
// the model has ids waiting for it. Coming on screen loads the model unless it is loaded already.
class WorkspaceSourcesView : public QWidget {
    Q_OBJECT
public:
    enum class Face { detail, loading, failure, loadedEmpty, loadedList };

    // `makeHeader` builds the header of each face (each takes its own); `presentUpload` opens the
    // add-sources sheet.
    WorkspaceSourcesView(std::function<QWidget*()> makeHeader, WorkspaceSourcesModel* model,
                         std::function<void()> presentUpload, QWidget* parent = nullptr);
    ~WorkspaceSourcesView() override;

    WorkspaceSourcesModel* model() const { return m_model; }
    Face face() const;

    // What the faces show, for tests and pictures; null while not shown.
    WorkspaceSourceDetailPresenter* presenter() const { return m_presenter; }
    ContentUnavailableView* failureView() const { return m_failure; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QLabel* countLabel() const { return m_count; }
    QLineEdit* searchField() const { return m_search; }
    QList<SourceFilterChip*> chips() const { return m_chips; }
    QScrollArea* chipsArea() const { return m_chipsScroll; }
    // The fades at the ends of the chip row, where chips lie past an edge.
    kit::ScrollEdgeFades* chipFades() const { return m_chipFades; }
    QPushButton* retryButton() const { return m_retry; }
    TonalDestructiveButton* deleteButton() const { return m_delete; }
    WorkspaceSourcesTable* table() const { return m_table; }
    SourcesPanelSurface* tablePanel() const { return m_tablePanel; }
    ContentUnavailableView* noMatchView() const { return m_noMatch; }
    SourcesPanelSurface* emptyState() const { return m_empty; }
    SourceDeleteConfirmationView* confirmation() const { return m_confirmation; }

    static QString countLine(int count, const QString& workspaceName);
    static QString deleteButtonTitle(int selected);
    static QString retryButtonTitle(int failed);
    static constexpr int searchFieldWidth = 245;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void showFace(Face face);
    QWidget* buildLoadingFace();
    QWidget* buildFailureFace();
    QWidget* buildLoadedFace();
    void refreshLoaded();
    void rebuildFilterBar();
    void refreshConfirmation();

    WorkspaceSourcesModel* m_model;
    std::function<QWidget*()> m_makeHeader;
    std::function<void()> m_presentUpload;
    Face m_face = Face::loading;
    bool m_faceBuilt = false;

    WorkspaceSourceDetailPresenter* m_presenter = nullptr;
    QWidget* m_faces = nullptr;
    QVBoxLayout* m_facesLayout = nullptr;
    QWidget* m_current = nullptr;

    ContentUnavailableView* m_failure = nullptr;
    QScrollArea* m_scroll = nullptr;
    QLabel* m_count = nullptr;
    QLineEdit* m_search = nullptr;
    QWidget* m_listBlock = nullptr;
    QWidget* m_filterBar = nullptr;
    QScrollArea* m_chipsScroll = nullptr;
    kit::ScrollEdgeFades* m_chipFades = nullptr;
    QWidget* m_chipsHost = nullptr;
    QList<SourceFilterChip*> m_chips;
    QStringList m_chipSignature;
    QPushButton* m_retry = nullptr;
    TonalDestructiveButton* m_delete = nullptr;
    WorkspaceSourcesTable* m_table = nullptr;
    SourcesPanelSurface* m_tablePanel = nullptr;
    ContentUnavailableView* m_noMatch = nullptr;
    SourcesPanelSurface* m_noMatchPanel = nullptr;
    SourcesPanelSurface* m_empty = nullptr;
    QPointer<SourceDeleteConfirmationView> m_confirmation;
};

} // namespace tovan
