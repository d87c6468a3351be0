#pragma once

#include "contracts/home/GlobalSearchResponse.h"
#include "contracts/home/HomeDashboard.h"
#include "home/model/HomeDestination.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>
#include <utility>

namespace tovan {

// One row of the command search.
struct HomeSearchResult {
    // The kinds in group order.
    enum class Kind { workspace, notebook, question, card, note, principle, source, annotation, quiz };

    QString id;
    QString title;
    QString metadata;
    Kind kind = Kind::workspace;
    HomeDestination destination = HomeDestination::workspaces();

    // A backend hit as a row: its kind by type name, and where it leads by type and the ids it has.
    static HomeSearchResult fromItem(const GlobalSearchItem& item);

    friend bool operator==(const HomeSearchResult&, const HomeSearchResult&) = default;
};

size_t qHash(HomeSearchResult::Kind kind, size_t seed = 0) noexcept;

namespace homeSearchKind {
QList<HomeSearchResult::Kind> allCases();
QString rawValue(HomeSearchResult::Kind kind); // the case name
std::optional<HomeSearchResult::Kind> fromRawValue(const QString& text);
QString label(HomeSearchResult::Kind kind);      // the row's badge: "Flashcard"
QString groupTitle(HomeSearchResult::Kind kind); // the group header, before upper-casing
QString symbolName(HomeSearchResult::Kind kind);
} // namespace homeSearchKind

// The filter chips, in chip order.
enum class HomeSearchFilter { all, workspace, notebook, question, card, note, principle, source, annotation, quiz };

size_t qHash(HomeSearchFilter filter, size_t seed = 0) noexcept;

namespace homeSearchFilter {
QList<HomeSearchFilter> allCases();
QString rawValue(HomeSearchFilter filter); // the chip label: "Highlights"
std::optional<HomeSearchFilter> fromRawValue(const QString& text);
// The one kind a filter admits; none for `all`.
std::optional<HomeSearchResult::Kind> admittedKind(HomeSearchFilter filter);
} // namespace homeSearchFilter

// Where the remote search stands; it only picks the text of an empty list.
enum class CommandSearchPhase { idle, loading, ready, error };

enum class CommandSearchMove { up, down, left, right };

// The pure steps from a dashboard and remote hits to the rows on screen.
namespace commandSearch {

constexpr int kResultCap = 18;

// White space and line breaks off both ends.
QString trimmedQuery(const QString& query);
// Fewer than two user-perceived characters once trimmed.
bool isShortQuery(const QString& query);

// The dashboard's workspaces, then its search questions (first of each id).
QList<HomeSearchResult> localResults(const HomeDashboard& dashboard);
// Kind by filter, then the query in the title or else the metadata; case ignored, accents not.
QList<HomeSearchResult> filterResults(const QList<HomeSearchResult>& results, const QString& query,
                                      HomeSearchFilter filter);
// Remote then local, keeping the first result of each destination.
QList<HomeSearchResult> uniqueByDestination(const QList<HomeSearchResult>& local,
                                            const QList<HomeSearchResult>& remote);
// One group per kind that has results, in kind order; merge order kept inside a group.
QList<std::pair<HomeSearchResult::Kind, QList<HomeSearchResult>>> groupedByKind(const QList<HomeSearchResult>& results);
// The rows: nothing for a short query; else local by query and filter, remote by filter alone,
// merged, cut to the cap, grouped and flattened.
QList<HomeSearchResult> displayedResults(const QList<HomeSearchResult>& localCandidates,
                                         const QList<HomeSearchResult>& remote, const QString& query,
                                         HomeSearchFilter filter);
int nextActiveIndex(int index, CommandSearchMove move, int count);
QString emptyMessage(const QString& query, CommandSearchPhase phase);

} // namespace commandSearch

} // namespace tovan

Q_DECLARE_METATYPE(tovan::HomeSearchResult)
Q_DECLARE_METATYPE(tovan::HomeSearchFilter)
Q_DECLARE_METATYPE(tovan::CommandSearchPhase)
Q_DECLARE_METATYPE(tovan::CommandSearchMove)
