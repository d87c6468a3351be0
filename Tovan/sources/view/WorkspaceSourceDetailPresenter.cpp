/*
 * Swaps a list and one source's detail screen within a stacked layout. setPresentedSourceID()
 * drives every change: it drops the old detail, builds a new view and model or returns to the
 * list, then emits the signal. The detail's back action calls the same method with no id. Keyboard
 * focus is read before the swap and restored after it, because hiding a page loses it.
 */
#include "sources/view/WorkspaceSourceDetailPresenter.h"

#include "sources/model/SourceDetailModel.h"
#include "sources/view/SourceDetailView.h"

#include "ui-kit/KeyboardFocusRing.h"

#include <QStackedLayout>

namespace tovan {

WorkspaceSourceDetailPresenter::WorkspaceSourceDetailPresenter(Services services, std::function<QWidget*()> makeHeader,
                                                               QWidget* list, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_makeHeader(std::move(makeHeader)),
      m_list(list ? list : new QWidget), m_stack(new QStackedLayout(this))
{
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_list);
}

WorkspaceSourceDetailPresenter::~WorkspaceSourceDetailPresenter() = default;

void WorkspaceSourceDetailPresenter::setPresentedSourceID(std::optional<QUuid> sourceID)
{
    if (sourceID == m_presented)
        return;
    m_presented = sourceID;
    // Focus that was on the page going away goes to the page coming, not nowhere.
    QWidget* focus = window()->focusWidget();
    const bool focusHere = focus && isAncestorOf(focus);
    const bool byKeyboard = focusHere && KeyboardFocusRing::install().hasKeyboardFocus(focus);
    // Going from one source straight to another leaves this unchanged, so a later return still
    // finds the list's control.
    if (focusHere && m_list->isAncestorOf(focus))
        m_listFocus = focus;
    if (m_detail) {
        m_stack->removeWidget(m_detail);
        m_detail->hide(); // stops its appearance load; operations already started run on
        // The back action runs this method from within the detail itself, so deletion waits for
        // the event loop.
        m_detail->deleteLater();
        // Cleared now, since the pointer would stay set until the deferred deletion and
        // detailView() would return a dying page.
        m_detail.clear();
    }
    if (sourceID) {
        auto model = SourceDetailModel::create({*sourceID, m_services.refreshWorkspaceProjection,
                                                m_services.backgroundActivities, m_services.navigateToSources,
                                                m_services.repository});
        m_detail = new SourceDetailView(m_makeHeader ? m_makeHeader() : nullptr, std::move(model),
                                        [this] { setPresentedSourceID(std::nullopt); }, this);
        m_stack->addWidget(m_detail);
        m_stack->setCurrentWidget(m_detail);
        if (byKeyboard)
            m_detail->takeKeyboardFocusWhenLoaded();
    } else {
        m_stack->setCurrentWidget(m_list);
        // Back on the list: the control that opened the source, as it was reached.
        if (focusHere && m_listFocus && m_listFocus->isVisible()) {
            if (byKeyboard)
                KeyboardFocusRing::giveKeyboardFocus(m_listFocus);
            else
                m_listFocus->setFocus(Qt::OtherFocusReason);
        }
    }
    Q_EMIT presentedSourceIDChanged();
}

} // namespace tovan
