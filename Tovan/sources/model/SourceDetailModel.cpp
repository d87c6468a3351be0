/*
 * Fetches one source's detail and runs the actions on it as coroutines, with results published
 * through the model's fields and change signals. Re-parsing, creating a notebook and changing a
 * link each mark themselves busy, await the repository, record the outcome and, on success, go
 * through load again before clearing the mark. The load generation decides which of several
 * overlapping replies is applied. Topic steps come either with the detail or from a request made
 * when a topic is expanded, and both end up in the same map.
 */
#include "sources/model/SourceDetailModel.h"

#include "backend/TovanFailurePresentation.h"
#include "backend/repositories/SourceRepository.h"
#include "foundation/Async.h"
#include "foundation/ErrorDescription.h"
#include "foundation/TovanError.h"
#include "foundation/UuidText.h"
#include "ui-kit/BackgroundActivityManager.h"

namespace tovan {

namespace {
namespace sourcedetailmodel_detail {

const QString subject = QStringLiteral("this source");

QString failureText(const std::exception_ptr& error)
{
    const TovanFailurePresentation presentation(error, subject);
    return presentation.title + QStringLiteral(". ") + presentation.message;
}

} // namespace sourcedetailmodel_detail
} // namespace

std::shared_ptr<SourceDetailModel> SourceDetailModel::create(Services services)
{
    return std::make_shared<SourceDetailModel>(Private{}, std::move(services));
}

// m_backgroundActivities is set from the member, not from the moved-from parameter, which works
// because m_services is declared before it in the class.
SourceDetailModel::SourceDetailModel(Private, Services services)
    : m_services(std::move(services)), m_backgroundActivities(m_services.backgroundActivities)
{
}

SourceDetailModel::~SourceDetailModel() = default;

// Shares its prefix with SourceProcessingCoordinator::activityID, which appends a workspace id
// where this appends the source id.
QString SourceDetailModel::activityID(const QUuid& sourceID)
{
    return QStringLiteral("source-processing.") + uuid::upper(sourceID);
}

// The pointer leads into m_state and dangles once setState replaces the detail, so it must not be
// kept across a co_await.
const SourceDetail* SourceDetailModel::loadedDetail() const
{
    const auto* loaded = std::get_if<Loaded>(&m_state);
    return loaded ? &loaded->detail : nullptr;
}

// Emits changed() only for a real difference. Both arguments must deduce the same T, which is why
// callers wrap values in std::optional explicitly.
template <typename T> void SourceDetailModel::assign(T& field, T value)
{
    if (field == value)
        return;
    field = std::move(value);
    Q_EMIT changed();
}

void SourceDetailModel::setPreviewPresented(bool presented)
{
    assign(m_previewPresented, presented);
}

void SourceDetailModel::setState(State state)
{
    m_state = std::move(state);
    Q_EMIT stateChanged();
    Q_EMIT changed();
}

void SourceDetailModel::failLoad(const QString& text)
{
    // A shown detail stays on screen; the failure takes its place only when there is nothing to show.
    if (std::holds_alternative<Loaded>(m_state))
        assign(m_refreshFailure, std::optional<QString>(text));
    else
        setState(Failed{text});
}

void SourceDetailModel::setPrincipleState(const QUuid& topicID, std::optional<PrincipleState> state)
{
    if (!state) {
        if (m_principleState.remove(topicID) > 0)
            Q_EMIT changed();
        return;
    }
    m_principleState.insert(topicID, *state);
    Q_EMIT changed();
}

QCoro::Task<void> SourceDetailModel::load(std::stop_token stop)
{
    // Keeps the model alive across the suspension below, after which its members are used again.
    auto self = shared_from_this();
    // Each load takes the next number: if loads 1 and 2 overlap, reply 1 finds m_loadGeneration at
    // 2 and is dropped, whether it succeeded or failed.
    const quint64 generation = ++m_loadGeneration;
    std::optional<SourceDetail> detail;
    std::exception_ptr failure;
    try {
        detail = co_await m_services.repository->fetchSourceDetail(m_services.sourceID, stop);
    } catch (...) {
        failure = std::current_exception();
    }
    // A newer load owns the screen; a stopped one (the screen went away) leaves everything as it was.
    if (generation != m_loadGeneration || stop.stop_requested() || (failure && isTaskCancellation(failure)))
        co_return;
    if (failure) {
        failLoad(sourcedetailmodel_detail::failureText(failure));
        co_return;
    }
    // Steps that came with the detail join the map; steps known for topics that now carry none stay.
    if (detail->extraction) {
        for (const auto& chapter : detail->extraction->chapters) {
            for (const auto& topic : chapter.topics) {
                // An empty list would otherwise overwrite steps fetched earlier by loadPrinciples.
                if (!topic.principles.isEmpty())
                    m_principlesByTopic.insert(topic.id, topic.principles);
            }
        }
    }
    // Reset directly rather than through assign, since setState signals right after and listeners
    // then see the new detail and the cleared failure together.
    m_refreshFailure.reset();
    setState(Loaded{std::move(*detail)});
}

QCoro::Task<void> SourceDetailModel::retryParsing()
{
    // The flag stays set until the reload is done as well, so a second call during either await
    // returns at once.
    if (m_retrying)
        co_return;
    auto self = shared_from_this();
    assign(m_retrying, true);
    const SourceDetail* shown = loadedDetail();
    // Copied out now because the detail it comes from may be replaced during the awaits, and the
    // failure message needs it afterwards.
    const QString title = shown ? shown->source.title : QStringLiteral("source");
    std::optional<BackgroundActivityHandle> handle;
    if (m_backgroundActivities)
        handle = m_backgroundActivities->begin(activityID(m_services.sourceID), QStringLiteral("Parsing source\u2026"),
                                               QStringLiteral("0 of 1 complete. You can keep working."),
                                               BackgroundActivityProgress(0, 1));
    std::exception_ptr failure;
    try {
        co_await m_services.repository->processSource(m_services.sourceID, true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_await load();
        // A failed reload shows through the screen; the parse itself went through.
        finishActivity(handle, BackgroundActivityState::success, QStringLiteral("Source ready"),
                       QStringLiteral("Your learning map is ready."));
    } else {
        const TovanFailurePresentation presentation(failure, sourcedetailmodel_detail::subject);
        failLoad(presentation.title + QStringLiteral(". ") + presentation.message);
        finishActivity(handle, BackgroundActivityState::failure, QStringLiteral("Source parsing failed"),
                       title + QStringLiteral(": ") + presentation.message);
    }
    assign(m_retrying, false);
}

void SourceDetailModel::finishActivity(const std::optional<BackgroundActivityHandle>& handle,
                                       BackgroundActivityState state, const QString& title, const QString& message)
{
    // The manager is checked again because the QPointer turns null if it is destroyed while the
    // parse runs.
    if (!handle || !m_backgroundActivities)
        return;
    m_backgroundActivities->finish(*handle, state, title, message, BackgroundActivityProgress(1, 1),
                                   BackgroundActivityAction{QStringLiteral("Take me to sources"),
                                                            QStringLiteral("Open sources for this processing activity"),
                                                            m_services.navigateToSources});
}

// At most one topic is expanded: with A open, toggling B moves the expansion to B, and toggling B
// again closes it. Steps are requested only on expansion, when none are held and no request is
// running, so a topic whose last request failed is asked for again.
void SourceDetailModel::toggleTopic(const SourceTopic& topic)
{
    if (m_expandedTopicID == topic.id) {
        assign(m_expandedTopicID, std::optional<QUuid>());
        return;
    }
    assign(m_expandedTopicID, std::optional<QUuid>(topic.id));
    if (!m_principlesByTopic.value(topic.id).isEmpty())
        return;
    const auto existing = m_principleState.constFind(topic.id);
    if (existing != m_principleState.cend() && existing->kind == PrincipleState::Kind::loading)
        return;
    // Not kept: collapsing the topic does not stop its request.
    async::detach(loadPrinciples(topic.id));
}

// A topic has an entry in m_principleState only while loading or after a failure; success removes
// it and leaves the steps in m_principlesByTopic. An empty reply counts as a failure, so expanding
// the topic again repeats the request.
QCoro::Task<void> SourceDetailModel::loadPrinciples(QUuid topicID)
{
    auto self = shared_from_this();
    setPrincipleState(topicID, PrincipleState::loading());
    try {
        QList<SourcePrinciple> steps = co_await m_services.repository->generateTopicPrinciples(m_services.sourceID, topicID);
        if (steps.isEmpty()) {
            setPrincipleState(topicID, PrincipleState::error(emptyPrinciplesMessage()));
            co_return;
        }
        m_principlesByTopic.insert(topicID, std::move(steps));
        m_principleState.remove(topicID);
        Q_EMIT changed();
    } catch (...) {
        setPrincipleState(topicID, PrincipleState::error(errorDescription(std::current_exception())));
    }
}

QCoro::Task<void> SourceDetailModel::createNotebook(QUuid topicID)
{
    // One creation at a time for the whole model: a call for another topic is also ignored until
    // the refresh after the first has finished.
    if (m_creatingNotebookTopicID)
        co_return;
    auto self = shared_from_this();
    assign(m_creatingNotebookTopicID, std::optional<QUuid>(topicID));
    // The previous outcome is cleared first, so at the end either the notebook or the error is set
    // with its topic, not both.
    assign(m_createdNotebook, std::optional<SourceNotebookSummary>());
    assign(m_createdNotebookTopicID, std::optional<QUuid>());
    assign(m_notebookCreationError, std::optional<QString>());
    assign(m_notebookCreationErrorTopicID, std::optional<QUuid>());
    std::optional<SourceNotebookSummary> notebook;
    try {
        notebook = co_await m_services.repository->createTopicNotebook(m_services.sourceID, topicID);
    } catch (...) {
        assign(m_notebookCreationError, std::optional<QString>(errorDescription(std::current_exception())));
        assign(m_notebookCreationErrorTopicID, std::optional<QUuid>(topicID));
    }
    if (notebook) {
        assign(m_createdNotebook, notebook);
        assign(m_createdNotebookTopicID, std::optional<QUuid>(topicID));
        // The workspace learns of the notebook first, then the detail is fetched again.
        if (m_services.afterMutation) {
            try {
                co_await m_services.afterMutation();
            } catch (...) {
                // The refresh is the caller's; the notebook exists either way.
            }
        }
        co_await load();
    }
    assign(m_creatingNotebookTopicID, std::optional<QUuid>());
}

QCoro::Task<void> SourceDetailModel::setNotebookLink(QUuid notebookID, bool linked)
{
    if (m_changingLinkNotebookID)
        co_return;
    auto self = shared_from_this();
    assign(m_changingLinkNotebookID, std::optional<QUuid>(notebookID));
    assign(m_linkError, std::optional<QString>());
    // Records success so that the refresh runs outside the try block and cannot end up in
    // m_linkError.
    bool changed = false;
    try {
        if (linked)
            co_await m_services.repository->linkSourceToNotebook(m_services.sourceID, notebookID);
        else
            co_await m_services.repository->unlinkSourceFromNotebook(m_services.sourceID, notebookID);
        changed = true;
    } catch (...) {
        assign(m_linkError, std::optional<QString>(errorDescription(std::current_exception())));
    }
    if (changed) {
        // The reverse of a creation: the detail first, then the workspace.
        co_await load();
        if (m_services.afterMutation) {
            try {
                co_await m_services.afterMutation();
            } catch (...) {
            }
        }
    }
    // Cleared only after both refreshes, so a further link change is refused until the reload and
    // the workspace refresh have ended.
    assign(m_changingLinkNotebookID, std::optional<QUuid>());
}

} // namespace tovan
