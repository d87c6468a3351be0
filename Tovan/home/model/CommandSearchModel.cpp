/*
 * Runs the command search: local matches from the dashboard appear at once, and remote ones join
 * them in two delayed passes, quick and then semantic. A new query cancels the running search,
 * clears its remote results and starts another, while a filter change only recomputes the list
 * from what is already held. The search is a detached coroutine that may outlive the model, so
 * after each wait it checks that the model exists and still wants that query. Changes to the list
 * reach listeners through recompute, which signals only when the shown results differ.
 */
#include "home/model/CommandSearchModel.h"

#include "foundation/ContinuousClock.h"
#include "foundation/CountedNoun.h"
#include "foundation/TovanError.h"

namespace tovan {

namespace {
// Without a backend search every pass fails, and the dashboard's matches stay listed.
class NoGlobalSearch final : public GlobalSearchService {
public:
    QCoro::Task<GlobalSearchResponse> search(QString, GlobalSearchMode, std::stop_token) const override
    {
        return fail();
    }

private:
    static QCoro::Task<GlobalSearchResponse> fail()
    {
        throw TovanError(QStringLiteral("The search is not available."));
        // Never reached, but it makes this function a coroutine, so the error is stored in the
        // task and thrown where the task is awaited.
        co_return {};
    }
};

QList<HomeSearchResult> mapped(const GlobalSearchResponse& response)
{
    QList<HomeSearchResult> out;
    out.reserve(response.items.size());
    for (const GlobalSearchItem& item : response.items)
        out.push_back(HomeSearchResult::fromItem(item));
    return out;
}
} // namespace

CommandSearchModel::CommandSearchModel(const HomeDashboard& dashboard, std::shared_ptr<const GlobalSearchService> service,
                                       ContinuousClock& clock, Actions actions, QObject* parent)
    : QObject(parent), m_local(commandSearch::localResults(dashboard)), m_service(std::move(service)), m_clock(&clock),
      m_actions(std::move(actions))
{
    // A null service is replaced here, so runSearch can call it without a check.
    if (!m_service)
        m_service = std::make_shared<NoGlobalSearch>();
}

CommandSearchModel::~CommandSearchModel() = default;

// The pointer leads into the displayed list and is valid only until that list changes. Null when
// the index is out of range, which can happen because recompute does not adjust the index when the
// list shrinks.
const HomeSearchResult* CommandSearchModel::activeResult() const
{
    if (m_activeIndex < 0 || m_activeIndex >= m_displayed.size())
        return nullptr;
    return &m_displayed[m_activeIndex];
}

QString CommandSearchModel::countLine() const
{
    const QString trimmed = commandSearch::trimmedQuery(m_query);
    QString line = countedNoun(m_displayed.size(), QStringLiteral("result"), QStringLiteral("results"));
    if (!trimmed.isEmpty())
        line += QStringLiteral(" for \"") + trimmed + QLatin1Char('"');
    return line;
}

// scheduleSearch must come before recompute: it drops the old query's remote results, so the new
// list starts from local matches alone.
void CommandSearchModel::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();
    setActiveIndex(0);
    scheduleSearch();
    recompute();
}

void CommandSearchModel::selectFilter(HomeSearchFilter filter)
{
    if (filter != m_filter) {
        m_filter = filter;
        emit filterChanged();
        recompute();
    }
    // Also done when the filter is unchanged, so choosing it again returns to the first row.
    setActiveIndex(0);
}

void CommandSearchModel::moveSelection(CommandSearchMove move)
{
    setActiveIndex(commandSearch::nextActiveIndex(m_activeIndex, move, int(m_displayed.size())));
}

void CommandSearchModel::hoverRow(int index, bool hovering)
{
    // Leaving a row changes nothing; the last hovered row stays active.
    if (hovering)
        setActiveIndex(index);
}

void CommandSearchModel::submitActiveResult()
{
    // Passes a copy, because the pointer leads into a list that goes away with the model if
    // dismissing deletes it.
    if (const HomeSearchResult* result = activeResult())
        openResult(HomeSearchResult(*result));
}

void CommandSearchModel::openResult(const HomeSearchResult& result)
{
    // Dismissing may let the presenter delete this model; keep what navigation needs.
    const auto navigate = m_actions.navigate;
    const HomeDestination destination = result.destination;
    // From here on only the local copies may be used, neither members nor `result`.
    close();
    if (navigate)
        navigate(destination);
}

void CommandSearchModel::close()
{
    // Cancelled before dismissing, since the model may be gone afterwards.
    m_slot.cancel();
    if (m_actions.dismiss)
        m_actions.dismiss();
}

// Stops the search but leaves the phase and the results as they stand.
void CommandSearchModel::cancelSearch()
{
    m_slot.cancel();
}

void CommandSearchModel::scheduleSearch()
{
    m_slot.cancel();
    setRemote({});
    if (commandSearch::isShortQuery(m_query)) {
        setPhase(CommandSearchPhase::idle);
        return;
    }
    setPhase(CommandSearchPhase::loading);
    // The coroutine shares ownership of the service and holds the model weakly, but the clock is a
    // plain pointer and must outlive the search.
    async::detach(runSearch(QPointer<CommandSearchModel>(this), m_service, m_clock,
                            commandSearch::trimmedQuery(m_query), m_slot.begin()));
}

// Guards against late answers: the ticket must be neither stopped nor replaced, and the trimmed
// query must still be the one that was sent.
bool CommandSearchModel::stillSearching(const QString& query, const async::TaskSlot::Ticket& ticket) const
{
    return !ticket.stop.stop_requested() && m_slot.isCurrent(ticket.token)
        && commandSearch::trimmedQuery(m_query) == query;
}

QCoro::Task<void> CommandSearchModel::runSearch(QPointer<CommandSearchModel> self,
                                                std::shared_ptr<const GlobalSearchService> service,
                                                ContinuousClock* clock, QString query, async::TaskSlot::Ticket ticket)
{
    // The phase to show when the semantic pass fails: whether the quick pass answered.
    CommandSearchPhase fallback = CommandSearchPhase::ready;
    try {
        co_await async::sleep(*clock, kQuickDelay, ticket.stop);
        const GlobalSearchResponse quick = co_await service->search(query, GlobalSearchMode::quick, ticket.stop);
        if (!self || !self->stillSearching(query, ticket))
            co_return;
        self->setRemote(mapped(quick));
        // An empty quick answer keeps the phase at loading, since the semantic pass may still find
        // something.
        if (!self->m_remote.isEmpty())
            self->setPhase(CommandSearchPhase::ready);
        self->recompute();
    } catch (const TaskCancelledError&) {
        co_return;
    } catch (...) {
        if (!self || ticket.stop.stop_requested())
            co_return;
        // A failed quick pass does not end the search. The error shows only if the semantic pass
        // fails too; if the quick pass answered, a semantic failure ends in ready with the quick
        // results kept.
        fallback = CommandSearchPhase::error;
    }

    try {
        co_await async::sleep(*clock, kSemanticDelay, ticket.stop);
        const GlobalSearchResponse semantic = co_await service->search(query, GlobalSearchMode::semantic, ticket.stop);
        if (!self || !self->stillSearching(query, ticket))
            co_return;
        // Replaces the quick results rather than adding to them.
        self->setRemote(mapped(semantic));
        self->setPhase(CommandSearchPhase::ready);
        self->recompute();
    } catch (const TaskCancelledError&) {
        co_return;
    } catch (...) {
        if (!self || !self->stillSearching(query, ticket))
            co_return;
        self->setPhase(fallback);
    }
    if (self)
        self->m_slot.finish(ticket.token);
}

// Emits nothing; the caller must run recompute for the change to be shown.
void CommandSearchModel::setRemote(QList<HomeSearchResult> remote)
{
    m_remote = std::move(remote);
}

void CommandSearchModel::setPhase(CommandSearchPhase phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    emit phaseChanged();
}

void CommandSearchModel::setActiveIndex(int index)
{
    if (index == m_activeIndex)
        return;
    m_activeIndex = index;
    emit activeIndexChanged();
}

void CommandSearchModel::recompute()
{
    QList<HomeSearchResult> next = commandSearch::displayedResults(m_local, m_remote, m_query, m_filter);
    if (next == m_displayed)
        return;
    m_displayed = std::move(next);
    emit resultsChanged();
}

} // namespace tovan
