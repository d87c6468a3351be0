#pragma once

#include "foundation/Async.h"
#include "home/model/GlobalSearchService.h"
#include "home/model/HomeSearchResult.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace tovan {

class ContinuousClock;

// The state of one open command search: the query, the filter chip, the remote hits of the current
// query with the search's phase, and the highlighted row. Every query change cancels the running
// search and starts the next: 0.06 s of quiet, the quick pass, 0.12 s, then the semantic pass that
// replaces it. An answer is kept only while its query is still the one typed.
class CommandSearchModel : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> dismiss;                          // the presenter hides the search
        std::function<void(const HomeDestination&)> navigate;   // called after dismiss
    };

    static constexpr std::chrono::milliseconds kQuickDelay{60};
    static constexpr std::chrono::milliseconds kSemanticDelay{120};

    CommandSearchModel(const HomeDashboard& dashboard, std::shared_ptr<const GlobalSearchService> service,
                       ContinuousClock& clock, Actions actions, QObject* parent = nullptr);
    ~CommandSearchModel() override;

    const QString& query() const { return m_query; }
    HomeSearchFilter filter() const { return m_filter; }
    const QList<HomeSearchResult>& remoteResults() const { return m_remote; }
    CommandSearchPhase phase() const { return m_phase; }
    int activeIndex() const { return m_activeIndex; }
    const QList<HomeSearchResult>& localCandidates() const { return m_local; }
    // The rows in row order; `activeIndex` indexes them.
    const QList<HomeSearchResult>& displayedResults() const { return m_displayed; }
    // The highlighted row, when the index lies inside the list.
    const HomeSearchResult* activeResult() const;
    QString emptyMessage() const { return commandSearch::emptyMessage(m_query, m_phase); }
    // "3 results for “ab”", with straight quotes; the count alone for an empty trimmed query.
    QString countLine() const;
    bool isSearching() const { return m_slot.isRunning(); }

    // Every change of the field's text.
    void setQuery(const QString& query);
    // A chip: the filter, and the highlight back on the first row. Sends nothing.
    void selectFilter(HomeSearchFilter filter);
    void moveSelection(CommandSearchMove move);
    // The pointer entered the row at `index`; leaving changes nothing.
    void hoverRow(int index, bool hovering);
    // Return: opens the highlighted row when the index lies inside the list.
    void submitActiveResult();
    void openResult(const HomeSearchResult& result);
    // Escape, the backdrop: cancels the search and asks the presenter to hide it.
    void close();
    // The search leaves the screen.
    void cancelSearch();

Q_SIGNALS:
    void queryChanged();
    void filterChanged();
    void phaseChanged();
    void activeIndexChanged();
    // The rows changed (query, filter or remote hits).
    void resultsChanged();

private:
    void scheduleSearch();
    static QCoro::Task<void> runSearch(QPointer<CommandSearchModel> self, std::shared_ptr<const GlobalSearchService> service,
                                       ContinuousClock* clock, QString query, async::TaskSlot::Ticket ticket);
    bool stillSearching(const QString& query, const async::TaskSlot::Ticket& ticket) const;
    void setRemote(QList<HomeSearchResult> remote);
    void setPhase(CommandSearchPhase phase);
    void setActiveIndex(int index);
    void recompute();

    QList<HomeSearchResult> m_local;
    std::shared_ptr<const GlobalSearchService> m_service;
    ContinuousClock* m_clock;
    Actions m_actions;

    QString m_query;
    HomeSearchFilter m_filter = HomeSearchFilter::all;
    QList<HomeSearchResult> m_remote;
    CommandSearchPhase m_phase = CommandSearchPhase::idle;
    int m_activeIndex = 0;
    QList<HomeSearchResult> m_displayed;
    async::TaskSlot m_slot;
};

} // namespace tovan
