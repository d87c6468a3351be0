/*
 * Turns a navigation target into a descriptor and back, for links, windows and storage. fromURL
 * and fromLocation each start from make() and fill just the fields their kind uses, while decode
 * takes whatever fields the stored object holds. destination() is the way back: it looks the
 * workspace up in the loaded list and checks the fields again, since a decoded descriptor may lack
 * them. The words in kRouteKindNames tie the forms together, serving as link host, stored kind and
 * hash input.
 */
#include "app/routing/TovanRouteDescriptor.h"

#include "foundation/UuidText.h"
#include "foundation/WireCoding.h"

#include <QStringList>

namespace tovan {

using RouteDescriptorKind = TovanRouteDescriptor::Kind;

namespace routeKind {
namespace {
// Renaming a word here breaks both existing links and stored descriptors. Words must be
// lower-case, because fromURL lower-cases the host before looking it up. A kind without a row
// would encode as an empty string, which decode then refuses.
constexpr std::pair<RouteDescriptorKind, const char*> kRouteKindNames[] = {
    {RouteDescriptorKind::home, "home"},         {RouteDescriptorKind::workspaces, "workspaces"}, {RouteDescriptorKind::workspace, "workspace"},
    {RouteDescriptorKind::notebook, "notebook"}, {RouteDescriptorKind::question, "question"},     {RouteDescriptorKind::source, "source"},
    {RouteDescriptorKind::note, "note"},         {RouteDescriptorKind::principle, "principle"},   {RouteDescriptorKind::review, "review"},
    {RouteDescriptorKind::quizzes, "quizzes"},   {RouteDescriptorKind::assessment, "assessment"}, {RouteDescriptorKind::export_, "export"},
};
} // namespace

QString rawValue(RouteDescriptorKind kind)
{
    for (const auto& [k, name] : kRouteKindNames)
        if (k == kind)
            return QString::fromLatin1(name);
    return {};
}

// The stored form gets no case folding: "Review" fails here, whereas a link with that host works
// because fromURL lowers it first.
std::optional<RouteDescriptorKind> fromRawValue(const QString& text)
{
    for (const auto& [k, name] : kRouteKindNames)
        if (text == QLatin1String(name))
            return k;
    return std::nullopt;
}
} // namespace routeKind

// Hashes the word rather than the enum's number, so the result does not depend on the order of the
// enumerators.
size_t qHash(RouteDescriptorKind kind, size_t seed) noexcept
{
    return qHash(routeKind::rawValue(kind), seed);
}

namespace {
namespace routedescriptor_detail {

// The link's query items in order, names and values percent-decoded; an item without "=" has no value.
struct QueryItem {
    QString name;
    std::optional<QString> value;
};

QList<QueryItem> queryItems(const QUrl& url)
{
    QList<QueryItem> items;
    // Splitting an empty query would still give one part, an item with an empty name, so a link
    // without a query leaves here.
    if (!url.isValid() || !url.hasQuery())
        return items;
    // Split while still encoded, decode afterwards: in "kind=a%26b" the escaped ampersand belongs
    // to the value, which comes out as "a&b". Decoding first would cut it into two items.
    const QString query = url.query(QUrl::FullyEncoded);
    for (const QString& part : query.split(QLatin1Char('&'))) {
        // Only the first "=" separates, so "a=b=c" has the name "a" and the value "b=c".
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        QueryItem item;
        item.name = QUrl::fromPercentEncoding(part.left(equals < 0 ? part.size() : equals).toUtf8());
        if (equals >= 0)
            item.value = QUrl::fromPercentEncoding(part.mid(equals + 1).toUtf8());
        items.append(item);
    }
    return items;
}

// The last item of that exact name counts; a valueless item counts as missing.
std::optional<QString> queryValue(const QList<QueryItem>& items, const QString& name)
{
    // The search stops at the last match even when it has no value: "workspace=X&workspace" gives
    // none and does not fall back to X.
    for (auto it = items.crbegin(); it != items.crend(); ++it)
        if (it->name == name)
            return it->value;
    return std::nullopt;
}

std::optional<QUuid> queryID(const QList<QueryItem>& items, const QString& name)
{
    const auto value = queryValue(items, name);
    // A missing item and a text that is not a UUID both come back as none; callers cannot tell
    // them apart.
    return value ? uuid::parse(*value) : std::nullopt;
}

// The path segment after the root, as a strict 36-character UUID.
std::optional<QUuid> pathID(const QUrl& url)
{
    const QString path = url.path(QUrl::FullyDecoded);
    QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The root counts as a component of its own, which puts the ID at index 1. "/ID/extra" becomes
    // "/", "ID", "extra", and what follows the ID is ignored.
    if (path.startsWith(QLatin1Char('/')))
        components.prepend(QStringLiteral("/"));
    // An empty path gives no components and "/" alone gives one, so neither holds an ID.
    if (components.size() < 2)
        return std::nullopt;
    return uuid::parse(components.at(1));
}

TovanRouteDescriptor make(RouteDescriptorKind kind)
{
    TovanRouteDescriptor d;
    d.schemaVersion = 1;
    d.kind = kind;
    return d;
}

} // namespace routedescriptor_detail
} // namespace

std::optional<TovanRouteDescriptor> TovanRouteDescriptor::fromURL(const QUrl& url)
{
    using namespace routedescriptor_detail;
    if (url.scheme().isEmpty() || url.scheme().toLower() != QLatin1String("tovan"))
        return std::nullopt;
    const QString host = url.host().toLower();
    // The sign-in return shares the scheme but is no place to open. The name lookup below would
    // refuse it too; this check keeps it out even if the table gains such a word.
    if (host == QLatin1String("auth-callback"))
        return std::nullopt;
    const auto word = routeKind::fromRawValue(host);
    if (!word)
        return std::nullopt;
    // These two need no ID, so a path or query on such a link is ignored.
    if (*word == RouteDescriptorKind::home || *word == RouteDescriptorKind::workspaces)
        return make(*word);

    // From here on the path must carry an ID. Which field it fills depends on the kind: the
    // workspace, the notebook or the artifact.
    const auto id = pathID(url);
    if (!id)
        return std::nullopt;
    const QList<QueryItem> items = queryItems(url);
    TovanRouteDescriptor d = make(*word);
    switch (*word) {
    case RouteDescriptorKind::workspace:
        d.workspaceID = id;
        if (const auto section = queryValue(items, QStringLiteral("section")))
            d.section = workspaceSection::fromRawValue(*section); // any other value opens the workspace
        return d;
    case RouteDescriptorKind::review:
    // The kind itself names the section, so d.section stays empty and a "section" item in the
    // query has no effect.
    case RouteDescriptorKind::quizzes: d.workspaceID = id; return d;
    case RouteDescriptorKind::notebook:
        d.notebookID = id;
        // The path holds the notebook, so the workspace has to come from the query. Without it the
        // link is refused, as destination() could not find the workspace to open.
        d.workspaceID = queryID(items, QStringLiteral("workspace"));
        return d.workspaceID ? std::optional(d) : std::nullopt;
    case RouteDescriptorKind::source:
        d.artifactID = id;
        d.workspaceID = queryID(items, QStringLiteral("workspace"));
        return d.workspaceID ? std::optional(d) : std::nullopt;
    case RouteDescriptorKind::question:
    case RouteDescriptorKind::note:
    case RouteDescriptorKind::principle:
        // These three sit inside a notebook, so the link needs three IDs: the artifact in the
        // path, the workspace and the notebook in the query.
        d.artifactID = id;
        d.workspaceID = queryID(items, QStringLiteral("workspace"));
        d.notebookID = queryID(items, QStringLiteral("notebook"));
        return d.workspaceID && d.notebookID ? std::optional(d) : std::nullopt;
    case RouteDescriptorKind::assessment:
        d.artifactID = id;
        d.workspaceID = queryID(items, QStringLiteral("workspace"));
        d.attemptID = queryID(items, QStringLiteral("attempt")); // a bad attempt still opens the assessment
        return d.workspaceID ? std::optional(d) : std::nullopt;
    case RouteDescriptorKind::export_: {
        d.workspaceID = id;
        const auto kind = queryValue(items, QStringLiteral("kind"));
        // Unlike a section, an export destination has no default: a missing or unknown "kind"
        // refuses the whole link.
        d.exportDestination = kind ? exportDestination::fromRawValue(*kind) : std::nullopt;
        return d.exportDestination ? std::optional(d) : std::nullopt;
    }
    // Both returned before the switch. Listing them instead of a default lets the compiler warn
    // when a new kind is not handled.
    case RouteDescriptorKind::home:
    case RouteDescriptorKind::workspaces: break;
    }
    return std::nullopt;
}

// Keeps IDs and choices but no workspace name; destination() takes the name from the loaded list,
// so a workspace renamed in between shows its current one.
TovanRouteDescriptor TovanRouteDescriptor::fromLocation(const TovanNavigationLocation& location)
{
    using namespace routedescriptor_detail;
    using D = HomeDestination;
    // Must come first: the line below dereferences the location's destination, which home need not
    // have.
    if (location.isHome())
        return make(RouteDescriptorKind::home);
    const D& destination = *location.destination;
    TovanRouteDescriptor d;
    if (const auto* w = destination.as<D::Workspace>()) {
        // Tested before the section, because an open note is a workspace destination too and would
        // otherwise be kept as its section alone. With just one of the two IDs set, the section
        // decides and that ID is dropped.
        if (w->canvasID && w->noteBlockID) {
            d = make(RouteDescriptorKind::note);
            d.workspaceID = w->id;
            d.notebookID = w->canvasID;
            d.artifactID = w->noteBlockID;
        } else if (w->section == WorkspaceSection::review) {
            d = make(RouteDescriptorKind::review);
            d.workspaceID = w->id;
        } else if (w->section == WorkspaceSection::quizzes) {
            d = make(RouteDescriptorKind::quizzes);
            d.workspaceID = w->id;
        } else {
            d = make(RouteDescriptorKind::workspace);
            d.workspaceID = w->id;
            // Review and quizzes were taken above, so this kind never gets them from a location. A
            // link may still combine kind workspace with such a section; it opens the same place,
            // though the two descriptors compare unequal.
            d.section = w->section;
        }
    } else if (const auto* n = destination.as<D::NotebookCanvas>()) {
        d = make(RouteDescriptorKind::notebook);
        d.workspaceID = n->workspaceID;
        d.notebookID = n->notebookID;
    } else if (const auto* q = destination.as<D::Question>()) {
        d = make(RouteDescriptorKind::question);
        d.workspaceID = q->workspaceID;
        d.notebookID = q->notebookID;
        d.artifactID = q->questionID;
    } else if (const auto* s = destination.as<D::Source>()) {
        d = make(RouteDescriptorKind::source);
        d.workspaceID = s->workspaceID;
        d.artifactID = s->sourceID;
    } else if (const auto* p = destination.as<D::Principle>()) {
        d = make(RouteDescriptorKind::principle);
        d.workspaceID = p->workspaceID;
        d.notebookID = p->notebookID;
        d.artifactID = p->principleID;
    } else if (const auto* a = destination.as<D::Assessment>()) {
        d = make(RouteDescriptorKind::assessment);
        d.workspaceID = a->workspaceID;
        d.artifactID = a->assessmentID;
        d.attemptID = a->attemptID;
    } else if (const auto* e = destination.as<D::WorkspaceExport>()) {
        d = make(RouteDescriptorKind::export_);
        d.workspaceID = e->workspaceID;
        d.exportDestination = e->destination;
    } else if (const auto* g = destination.as<D::QuizGap>()) {
        // The gap, its principle and its prepared text are not kept.
        d = make(RouteDescriptorKind::quizzes);
        d.workspaceID = g->workspaceID;
    } else {
        d = make(RouteDescriptorKind::workspaces); // the directory and the creation request
    }
    return d;
}

// Checks run from general to specific: kinds without a workspace, then the workspace itself, then
// the fields of the kind. A failed check gives none rather than a partly filled destination.
std::optional<HomeDestination> TovanRouteDescriptor::destination(const QList<Workspace>& workspaces) const
{
    using D = HomeDestination;
    if (kind == RouteDescriptorKind::home)
        return std::nullopt;
    if (kind == RouteDescriptorKind::workspaces)
        return D::workspaces();
    // fromURL and fromLocation set the ID for these kinds, but a stored object can be read without
    // one.
    if (!workspaceID)
        return std::nullopt;
    const auto found = std::find_if(workspaces.cbegin(), workspaces.cend(),
                                    [this](const Workspace& w) { return w.id == *workspaceID; });
    if (found == workspaces.cend())
        return std::nullopt;
    const QUuid ws = found->id;
    const QString name = found->name;
    switch (kind) {
    // The section is empty when a link named none or one that is not known; both open the
    // overview.
    case RouteDescriptorKind::workspace: return D::workspace(ws, name, section.value_or(WorkspaceSection::overview));
    case RouteDescriptorKind::review: return D::workspace(ws, name, WorkspaceSection::review);
    case RouteDescriptorKind::quizzes: return D::workspace(ws, name, WorkspaceSection::quizzes);
    case RouteDescriptorKind::note:
        if (!notebookID || !artifactID)
            return std::nullopt;
        // Mirrors the first branch of fromLocation: the notebook goes in as the canvas and the
        // artifact as the note block, so an open note survives the round trip.
        return D::workspace(ws, name, WorkspaceSection::notes, notebookID, artifactID);
    case RouteDescriptorKind::notebook:
        if (!notebookID)
            return std::nullopt;
        return D(D::NotebookCanvas{ws, *notebookID});
    case RouteDescriptorKind::question:
        if (!notebookID || !artifactID)
            return std::nullopt;
        return D(D::Question{ws, *notebookID, *artifactID});
    case RouteDescriptorKind::principle:
        if (!notebookID || !artifactID)
            return std::nullopt;
        return D(D::Principle{ws, *notebookID, *artifactID});
    case RouteDescriptorKind::source:
        if (!artifactID)
            return std::nullopt;
        return D(D::Source{ws, name, *artifactID});
    case RouteDescriptorKind::assessment:
        if (!artifactID)
            return std::nullopt;
        // The attempt is handed on even when empty; unlike the artifact, it is not needed to open
        // an assessment.
        return D(D::Assessment{ws, name, *artifactID, attemptID});
    case RouteDescriptorKind::export_:
        if (!exportDestination)
            return std::nullopt;
        return D(D::WorkspaceExport{ws, name, *exportDestination});
    case RouteDescriptorKind::home:
    case RouteDescriptorKind::workspaces: break;
    }
    return std::nullopt;
}

// Checks each field by itself, not whether the kind has the fields it needs. A stored note without
// a notebook is read without complaint and gives none in destination().
TovanRouteDescriptor TovanRouteDescriptor::decode(const JsonValueRef& ref)
{
    TovanRouteDescriptor d;
    d.schemaVersion = ref["schemaVersion"].required().integer();
    d.kind = wire::rawValue(ref["kind"].required(), &routeKind::fromRawValue, "TovanRouteDescriptor.Kind");
    d.workspaceID = ref["workspaceID"].optionalUuid();
    d.notebookID = ref["notebookID"].optionalUuid();
    d.artifactID = ref["artifactID"].optionalUuid();
    d.attemptID = ref["attemptID"].optionalUuid();
    d.section = ref["section"].optional([](const JsonValueRef& r) { return workspaceSection::decode(r); });
    d.exportDestination = ref["exportDestination"].optional([](const JsonValueRef& r) {
        return wire::rawValue(r, &exportDestination::fromRawValue, "TovanExportDestination");
    });
    return d;
}

// The keys must stay the same as those decode reads.
OrderedJsonObject TovanRouteDescriptor::encode() const
{
    OrderedJsonObject o;
    // Writes the version the descriptor holds, so one decoded with another number keeps it when
    // written again.
    o.insert("schemaVersion", schemaVersion);
    o.insert("kind", routeKind::rawValue(kind));
    wire::insertIf(o, "workspaceID", workspaceID);
    wire::insertIf(o, "notebookID", notebookID);
    wire::insertIf(o, "artifactID", artifactID);
    wire::insertIf(o, "attemptID", attemptID);
    if (section)
        o.insert("section", workspaceSection::rawValue(*section));
    if (exportDestination)
        o.insert("exportDestination", exportDestination::rawValue(*exportDestination));
    return o;
}

} // namespace tovan
