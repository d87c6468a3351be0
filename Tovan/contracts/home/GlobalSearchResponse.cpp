/*
 * Reads and writes the search reply and its hits. The response decodes its items in turn, and each
 * hit maps its type text through the name table in globalSearchItemType. Decoding stores the
 * versions without judging them; isSupportedContract does that as a separate step the caller has
 * to take.
 */
#include "contracts/home/GlobalSearchResponse.h"

#include "foundation/WireCoding.h"

#include <QHashFunctions>

namespace tovan {

namespace globalSearchItemType {

QList<GlobalSearchItemType> allCases()
{
    using T = GlobalSearchItemType;
    // fromRawValue searches only this list, so a new type must be added here as well as to the
    // switch in rawValue, or its text will not be recognised.
    return {T::workspace, T::notebook, T::question, T::card, T::note, T::principle, T::source, T::annotation, T::quiz};
}

QString rawValue(GlobalSearchItemType type)
{
    switch (type) {
    case GlobalSearchItemType::workspace: return QStringLiteral("workspace");
    case GlobalSearchItemType::notebook: return QStringLiteral("notebook");
    case GlobalSearchItemType::question: return QStringLiteral("question");
    case GlobalSearchItemType::card: return QStringLiteral("card");
    case GlobalSearchItemType::note: return QStringLiteral("note");
    case GlobalSearchItemType::principle: return QStringLiteral("principle");
    case GlobalSearchItemType::source: return QStringLiteral("source");
    case GlobalSearchItemType::annotation: return QStringLiteral("annotation");
    case GlobalSearchItemType::quiz: return QStringLiteral("quiz");
    }
    // Reached only by a value outside the named cases.
    return {};
}

std::optional<GlobalSearchItemType> fromRawValue(const QString& text)
{
    for (GlobalSearchItemType type : allCases())
        if (rawValue(type) == text)
            return type;
    return std::nullopt;
}

} // namespace globalSearchItemType

size_t qHash(GlobalSearchItemType type, size_t seed) noexcept
{
    // Equal types give equal names, so the hash agrees with equality. The leading :: selects Qt's
    // overload for QString from the global scope instead of the one being defined.
    return ::qHash(globalSearchItemType::rawValue(type), seed);
}

GlobalSearchItem GlobalSearchItem::decode(const JsonValueRef& ref)
{
    GlobalSearchItem item;
    item.id = ref["id"].string();
    // The finder is passed as a function, and the last argument names the type for the helper.
    item.type = wire::rawValue(ref["type"], &globalSearchItemType::fromRawValue, "GlobalSearchItemType");
    item.title = ref["title"].string();
    item.meta = ref["meta"].string();
    item.badge = ref["badge"].string();
    item.workspaceId = ref["workspaceId"].uuid();
    item.workspaceName = ref["workspaceName"].string();
    // The workspace above is required, while these five references may be unset, so code that
    // opens a hit must test the ones it uses.
    item.canvasId = ref["canvasId"].optionalUuid();
    item.artifactId = ref["artifactId"].optionalUuid();
    item.sourceId = ref["sourceId"].optionalUuid();
    item.pageNumber = ref["pageNumber"].optionalInteger();
    item.quizSetId = ref["quizSetId"].optionalUuid();
    return item;
}

OrderedJsonObject GlobalSearchItem::encode() const
{
    OrderedJsonObject o;
    o.insert("id", id);
    o.insert("type", globalSearchItemType::rawValue(type));
    o.insert("title", title);
    o.insert("meta", meta);
    o.insert("badge", badge);
    o.insert("workspaceId", wire::uuidText(workspaceId));
    o.insert("workspaceName", workspaceName);
    // Unset references are left out, so a hit without a page has no "pageNumber" key.
    wire::insertIf(o, "canvasId", canvasId);
    wire::insertIf(o, "artifactId", artifactId);
    wire::insertIf(o, "sourceId", sourceId);
    wire::insertIf(o, "pageNumber", pageNumber);
    wire::insertIf(o, "quizSetId", quizSetId);
    return o;
}

GlobalSearchResponse GlobalSearchResponse::decode(const JsonValueRef& ref)
{
    GlobalSearchResponse r;
    r.schemaVersion = ref["schemaVersion"].integer();
    r.contractVersion = ref["contractVersion"].optionalString();
    r.items = ref["items"].arrayOf<GlobalSearchItem>();
    r.reusedQueryEmbedding = ref["reusedQueryEmbedding"].boolean();
    return r;
}

OrderedJsonObject GlobalSearchResponse::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    wire::insertIf(o, "contractVersion", contractVersion);
    o.insert("items", wire::encodedArray(items));
    o.insert("reusedQueryEmbedding", reusedQueryEmbedding);
    return o;
}

bool GlobalSearchResponse::isSupportedContract() const
{
    // Schema 1 passes with no contract or with the exact text; schema 1 with "global-search-v2"
    // fails, and schema 2 fails whatever the contract says. The contract is dereferenced only
    // after the test that it is set.
    return schemaVersion == 1 && (!contractVersion || *contractVersion == QLatin1String("global-search-v1"));
}

} // namespace tovan
