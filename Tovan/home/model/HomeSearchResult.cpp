/*
 * Turns dashboard contents and backend hits into the rows of the command search. Both sources are
 * first brought to the same row type, by localResults and fromItem; displayedResults then filters
 * each list, merges them by destination, cuts to the cap and orders the rows by kind. The tables
 * at the top supply the names and order that these steps use, so the enums, the case lists and the
 * switches have to change together. Nothing is kept between calls.
 */
#include "home/model/HomeSearchResult.h"

#include "foundation/CountedNoun.h"
#include "foundation/TextFolding.h"
#include "foundation/UuidText.h"

#include <QHashFunctions>
#include <QSet>

#include <algorithm>

namespace tovan {

using Kind = HomeSearchResult::Kind;

namespace homeSearchKind {

QList<Kind> allCases()
{
    // The order here is the order of the groups on screen, and groupedByKind visits just these
    // kinds: a kind left out would lose its rows there and could not be parsed by fromRawValue.
    return {Kind::workspace, Kind::notebook, Kind::question, Kind::card, Kind::note,
            Kind::principle, Kind::source,   Kind::annotation, Kind::quiz};
}

QString rawValue(Kind kind)
{
    switch (kind) {
    case Kind::workspace: return QStringLiteral("workspace");
    case Kind::notebook: return QStringLiteral("notebook");
    case Kind::question: return QStringLiteral("question");
    case Kind::card: return QStringLiteral("card");
    case Kind::note: return QStringLiteral("note");
    case Kind::principle: return QStringLiteral("principle");
    case Kind::source: return QStringLiteral("source");
    case Kind::annotation: return QStringLiteral("annotation");
    case Kind::quiz: return QStringLiteral("quiz");
    }
    // Reached only by a value outside the enum. With no default branch above, a compiler that
    // checks switches can report a newly added kind.
    return {};
}

std::optional<Kind> fromRawValue(const QString& text)
{
    // Searching through rawValue keeps both directions on one table. The match is exact, so "Card"
    // or an empty text gives nullopt.
    for (Kind kind : allCases())
        if (rawValue(kind) == text)
            return kind;
    return std::nullopt;
}

QString label(Kind kind)
{
    switch (kind) {
    case Kind::workspace: return QStringLiteral("Workspace");
    case Kind::notebook: return QStringLiteral("Notebook");
    case Kind::question: return QStringLiteral("Question");
    case Kind::card: return QStringLiteral("Flashcard");
    case Kind::note: return QStringLiteral("Note");
    case Kind::principle: return QStringLiteral("First principle");
    case Kind::source: return QStringLiteral("Source");
    case Kind::annotation: return QStringLiteral("Highlight");
    case Kind::quiz: return QStringLiteral("Quiz");
    }
    return {};
}

QString groupTitle(Kind kind)
{
    switch (kind) {
    case Kind::workspace: return QStringLiteral("Workspaces");
    case Kind::notebook: return QStringLiteral("Notebooks");
    case Kind::question: return QStringLiteral("Questions you've asked");
    case Kind::card: return QStringLiteral("Flashcards");
    case Kind::note: return QStringLiteral("Notes");
    case Kind::principle: return QStringLiteral("First principles");
    case Kind::source: return QStringLiteral("Sources");
    case Kind::annotation: return QStringLiteral("Highlights");
    case Kind::quiz: return QStringLiteral("Quiz questions");
    }
    return {};
}

QString symbolName(Kind kind)
{
    switch (kind) {
    case Kind::workspace: return QStringLiteral("folder");
    case Kind::notebook: return QStringLiteral("rectangle.stack");
    case Kind::question: return QStringLiteral("message");
    case Kind::card: return QStringLiteral("rectangle.on.rectangle.angled");
    case Kind::note: return QStringLiteral("note.text");
    case Kind::principle: return QStringLiteral("point.3.connected.trianglepath.dotted");
    case Kind::source: return QStringLiteral("doc.text");
    case Kind::annotation: return QStringLiteral("highlighter");
    case Kind::quiz: return QStringLiteral("checkmark.circle");
    }
    return {};
}

} // namespace homeSearchKind

size_t qHash(Kind kind, size_t seed) noexcept
{
    // Hashes the name, not the ordinal, so reordering the enum leaves the hash for a given seed
    // unchanged.
    return ::qHash(homeSearchKind::rawValue(kind), seed);
}

namespace homeSearchFilter {

QList<HomeSearchFilter> allCases()
{
    using F = HomeSearchFilter;
    return {F::all, F::workspace, F::notebook, F::question, F::card, F::note, F::principle, F::source, F::annotation, F::quiz};
}

QString rawValue(HomeSearchFilter filter)
{
    // These labels are also what fromRawValue parses, so rewording a chip changes the text it
    // accepts. They differ in places from the group titles: "Cards" here, "Flashcards" there.
    switch (filter) {
    case HomeSearchFilter::all: return QStringLiteral("All");
    case HomeSearchFilter::workspace: return QStringLiteral("Workspaces");
    case HomeSearchFilter::notebook: return QStringLiteral("Notebooks");
    case HomeSearchFilter::question: return QStringLiteral("Questions");
    case HomeSearchFilter::card: return QStringLiteral("Cards");
    case HomeSearchFilter::note: return QStringLiteral("Notes");
    case HomeSearchFilter::principle: return QStringLiteral("Principles");
    case HomeSearchFilter::source: return QStringLiteral("Sources");
    case HomeSearchFilter::annotation: return QStringLiteral("Highlights");
    case HomeSearchFilter::quiz: return QStringLiteral("Quizzes");
    }
    return {};
}

std::optional<HomeSearchFilter> fromRawValue(const QString& text)
{
    for (HomeSearchFilter filter : allCases())
        if (rawValue(filter) == text)
            return filter;
    return std::nullopt;
}

std::optional<Kind> admittedKind(HomeSearchFilter filter)
{
    // No value means no restriction by kind, which filterResults reads as letting each kind
    // through. Otherwise `all` takes ordinal 0 and shifts the rest by one: note is 5 as a filter
    // and 4 as a kind.
    if (filter == HomeSearchFilter::all)
        return std::nullopt;
    // The filters after `all` follow the kinds one for one.
    return static_cast<Kind>(static_cast<int>(filter) - 1);
}

} // namespace homeSearchFilter

size_t qHash(HomeSearchFilter filter, size_t seed) noexcept
{
    return ::qHash(homeSearchFilter::rawValue(filter), seed);
}

// Picks the kind by name and the destination by type, using the most exact place the hit's
// optional ids allow. A hit that lacks an id it needs still opens its workspace. An item type
// whose name matches no kind becomes a question row.
HomeSearchResult HomeSearchResult::fromItem(const GlobalSearchItem& item)
{
    // The item types and the kinds carry the same nine names.
    const Kind kind = homeSearchKind::fromRawValue(globalSearchItemType::rawValue(item.type)).value_or(Kind::question);
    const HomeDestination fallback = HomeDestination::workspace(item.workspaceId, item.workspaceName);
    auto destination = [&]() -> HomeDestination {
        switch (item.type) {
        case GlobalSearchItemType::workspace: return fallback;
        case GlobalSearchItemType::notebook:
        case GlobalSearchItemType::principle:
            // A principle hit opens the canvas it lies on, not a Principle destination, so two
            // principles on one canvas share a destination and uniqueByDestination keeps just the
            // first.
            if (item.canvasId)
                return HomeDestination::NotebookCanvas{item.workspaceId, *item.canvasId};
            return fallback;
        case GlobalSearchItemType::question:
        case GlobalSearchItemType::card:
            // Both ids are needed, since a Question names its notebook and itself; the canvas id
            // serves as the notebook id.
            if (item.canvasId && item.artifactId)
                return HomeDestination::Question{item.workspaceId, *item.canvasId, *item.artifactId};
            return fallback;
        case GlobalSearchItemType::note:
            // The ids are passed on as optionals, so a note hit without them still opens the notes
            // section.
            return HomeDestination::workspace(item.workspaceId, item.workspaceName, WorkspaceSection::notes,
                                              item.canvasId, item.artifactId);
        case GlobalSearchItemType::source:
        case GlobalSearchItemType::annotation:
            return HomeDestination::workspace(item.workspaceId, item.workspaceName, WorkspaceSection::sources);
        case GlobalSearchItemType::quiz:
            return HomeDestination::workspace(item.workspaceId, item.workspaceName, WorkspaceSection::quizzes);
        }
        return fallback;
    };
    return {item.id, item.title, item.meta, kind, destination()};
}

namespace commandSearch {

QString trimmedQuery(const QString& query)
{
    return text::trimmed(query);
}

bool isShortQuery(const QString& query)
{
    return text::graphemeCount(trimmedQuery(query)) < 2;
}

QList<HomeSearchResult> localResults(const HomeDashboard& dashboard)
{
    QList<HomeSearchResult> out;
    // An upper bound: deduplication below may leave fewer questions.
    out.reserve(dashboard.workspaces.size() + dashboard.searchQuestions.size());
    for (const HomeWorkspace& w : dashboard.workspaces) {
        // The "w-" and "q-" prefixes keep the ids of workspace rows and question rows apart even
        // if the UUIDs were equal.
        out.push_back({QStringLiteral("w-") + uuid::upper(w.id), w.name,
                       countedNoun(w.questionCount, QStringLiteral("question"), QStringLiteral("questions"))
                           + QStringLiteral(" · ")
                           + countedNoun(w.notebookCount, QStringLiteral("notebook"), QStringLiteral("notebooks")),
                       Kind::workspace, HomeDestination::workspace(w.id, w.name)});
    }
    for (const HomeQuestion& q : HomeQuestion::deduplicated(dashboard.searchQuestions)) {
        out.push_back({QStringLiteral("q-") + uuid::upper(q.id), q.text, q.status, Kind::question,
                       HomeDestination::Question{q.workspaceID, q.notebookID, q.id}});
    }
    return out;
}

QList<HomeSearchResult> filterResults(const QList<HomeSearchResult>& results, const QString& query,
                                      HomeSearchFilter filter)
{
    const std::optional<Kind> admitted = homeSearchFilter::admittedKind(filter);
    // Composed and decomposed letters compare alike; "é" and "e" stay apart.
    const QString needle = query.normalized(QString::NormalizationForm_C);
    QList<HomeSearchResult> out;
    for (const HomeSearchResult& r : results) {
        if (admitted && r.kind != *admitted)
            continue;
        // An empty needle skips the text test, so only the kind counts. The test compares
        // characters, not their canonical forms, hence the normalizing of both sides: without it
        // "é" typed as one character would miss a title that stores it as "e" plus an accent. The
        // query is used untrimmed here; displayedResults trims it first.
        if (!needle.isEmpty()
            && !r.title.normalized(QString::NormalizationForm_C).contains(needle, Qt::CaseInsensitive)
            && !r.metadata.normalized(QString::NormalizationForm_C).contains(needle, Qt::CaseInsensitive))
            continue;
        out.push_back(r);
    }
    return out;
}

// Rows are compared by destination alone, not by id or title, so a backend hit and a dashboard row
// for the same question become one. Workspace names are part of a destination: the same workspace
// under an old and a new name gives two rows.
QList<HomeSearchResult> uniqueByDestination(const QList<HomeSearchResult>& local, const QList<HomeSearchResult>& remote)
{
    QSet<HomeDestination> seen;
    QList<HomeSearchResult> out;
    out.reserve(local.size() + remote.size());
    auto take = [&](const QList<HomeSearchResult>& list) {
        for (const HomeSearchResult& r : list) {
            if (seen.contains(r.destination))
                continue;
            seen.insert(r.destination);
            out.push_back(r);
        }
    };
    // Remote goes first although it is the second parameter, so its row wins a tie and its rows
    // come earliest when the cap is applied.
    take(remote);
    take(local);
    return out;
}

// Scans the results once per kind, which keeps the incoming order inside each group. Kinds without
// results get no entry, so no caller meets an empty group.
QList<std::pair<Kind, QList<HomeSearchResult>>> groupedByKind(const QList<HomeSearchResult>& results)
{
    QList<std::pair<Kind, QList<HomeSearchResult>>> groups;
    for (Kind kind : homeSearchKind::allCases()) {
        QList<HomeSearchResult> members;
        for (const HomeSearchResult& r : results)
            if (r.kind == kind)
                members.push_back(r);
        if (!members.isEmpty())
            groups.push_back({kind, std::move(members)});
    }
    return groups;
}

// Filters before merging, so a row the filter rejects cannot hide an accepted one with the same
// destination. For instance, a question hit that fell back to its workspace survives under the
// question filter even when that workspace has a row of its own. Remote rows get an empty query
// and so need not show the typed text. With 15 remote and 10 local rows, all distinct, the cap of
// 18 leaves room for the first 3 local ones.
QList<HomeSearchResult> displayedResults(const QList<HomeSearchResult>& localCandidates,
                                         const QList<HomeSearchResult>& remote, const QString& query,
                                         HomeSearchFilter filter)
{
    if (isShortQuery(query))
        return {};
    QList<HomeSearchResult> merged = uniqueByDestination(filterResults(localCandidates, trimmedQuery(query), filter),
                                                         filterResults(remote, QString(), filter));
    // The cap comes before grouping, so remote results take the places first.
    if (merged.size() > kResultCap)
        merged.resize(kResultCap);
    QList<HomeSearchResult> flat;
    flat.reserve(merged.size());
    // Grouping can move a local row above a remote one, but it neither adds nor drops rows.
    for (auto& [kind, members] : groupedByKind(merged))
        flat.append(members);
    return flat;
}

int nextActiveIndex(int index, CommandSearchMove move, int count)
{
    // Also keeps std::clamp below from getting an upper bound of -1, which is undefined behaviour.
    if (count < 1)
        return 0;
    switch (move) {
    // Stops at the last row without wrapping: with 5 rows, index 4 stays 4. From -1, down gives 0.
    case CommandSearchMove::down: return std::min(count - 1, index + 1);
    case CommandSearchMove::up: return std::max(index - 1, 0);
    case CommandSearchMove::left:
    case CommandSearchMove::right: return std::clamp(index, 0, count - 1);
    }
    return index;
}

QString emptyMessage(const QString& query, CommandSearchPhase phase)
{
    // Tested before the phase, so a search still loading or failed shows this hint once the query
    // is cut to one character.
    if (isShortQuery(query))
        return QStringLiteral("Search every workspace, notebook, question, note, principle, highlight, quiz, and source.");
    switch (phase) {
    case CommandSearchPhase::loading: return QStringLiteral("Searching Tovan…");
    case CommandSearchPhase::error: return QStringLiteral("Search hit a problem. Try again.");
    // A longer query while idle reads as no results, just like a finished search.
    case CommandSearchPhase::idle:
    case CommandSearchPhase::ready: break;
    }
    return QStringLiteral("No results found.");
}

} // namespace commandSearch

} // namespace tovan
