#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedLayout;

namespace tovan {

class BackgroundActivityManager;
class SourceDetailView;
class SourceRepository;

// The workspace sources screen's first face: while a source is presented its detail screen takes
// the place of the list (in place, not as a sheet), with a detail model of its own made from the
// sources screen's services. The list widget stays as it was behind it (search, filter, page and
// selection are the list's), and the detail's back action brings it back.
class WorkspaceSourceDetailPresenter : public QWidget {
    Q_OBJECT
public:
    struct Services {
        const SourceRepository* repository = nullptr; // must outlive the detail's operations
        std::function<QCoro::Task<void>()> refreshWorkspaceProjection;
        BackgroundActivityManager* backgroundActivities = nullptr;
        std::function<void()> navigateToSources;
    };

    // `makeHeader` builds the screen's header for each detail shown (the list keeps its own).
    WorkspaceSourceDetailPresenter(Services services, std::function<QWidget*()> makeHeader, QWidget* list,
                                   QWidget* parent = nullptr);
    ~WorkspaceSourceDetailPresenter() override;

    std::optional<QUuid> presentedSourceID() const { return m_presented; }
    // Another id gets a new detail screen and model; the same id keeps the one shown.
    void setPresentedSourceID(std::optional<QUuid> sourceID);

    QWidget* list() const { return m_list; }
    SourceDetailView* detailView() const { return m_detail; }

Q_SIGNALS:
    void presentedSourceIDChanged();

private:
    Services m_services;
    std::function<QWidget*()> m_makeHeader;
    QWidget* m_list;
    QPointer<SourceDetailView> m_detail;
    QPointer<QWidget> m_listFocus; // the list's control that had focus when a source was opened
    QStackedLayout* m_stack;
    std::optional<QUuid> m_presented;
};

} // namespace tovan
