/*
 * Compares, hashes and names the places that the home screen can open, each held as one
 * alternative of a variant. operator== compares the alternatives' indices and then calls the
 * matching `equal`; qHash mixes in the index and then the fields that feedPayload hands to a
 * Hasher. Both must cover the same fields and treat text alike, because hash containers need equal
 * keys to have equal hashes. A new alternative therefore needs an overload of `equal` and one of
 * feedPayload.
 */
#include "home/model/HomeDestination.h"

namespace tovan {

namespace exportDestination {
// These texts serve for reading back and for hashing as well, so they must differ from one
// another.
QString rawValue(TovanExportDestination destination)
{
    switch (destination) {
    case TovanExportDestination::studyGuide: return QStringLiteral("study-guide");
    case TovanExportDestination::anki: return QStringLiteral("anki");
    }
    return {};
}

std::optional<TovanExportDestination> fromRawValue(const QString& text)
{
    // Tries each destination's own text, so the spelling stays in rawValue alone. The match is
    // exact: "Anki" finds nothing. A new destination has to be added to this list by hand.
    for (TovanExportDestination d : {TovanExportDestination::studyGuide, TovanExportDestination::anki})
        if (rawValue(d) == text)
            return d;
    return std::nullopt;
}
} // namespace exportDestination

size_t qHash(TovanExportDestination destination, size_t seed) noexcept
{
    return qHash(exportDestination::rawValue(destination), seed);
}

namespace {
namespace homedestination_detail {

// Names typed on one system and read back from another may differ only in how accents are composed.
QString canonical(const QString& text)
{
    // An é stored as one character and an e followed by a combining accent both come out as the
    // single character.
    return text.normalized(QString::NormalizationForm_C);
}

bool sameText(const QString& a, const QString& b)
{
    // Identical texts skip the normalization. The hash has no such shortcut and always uses the
    // canonical form, which keeps it in step with this test.
    return a == b || canonical(a) == canonical(b);
}

// Folds each value into the running seed, so the order of the calls affects the result.
// Enumerations are fed as their raw text.
struct Hasher {
    size_t seed;
    void feed(const QUuid& id) { seed = QtPrivate::QHashCombine()(seed, qHash(id)); }
    void feed(const QString& text) { seed = QtPrivate::QHashCombine()(seed, qHash(canonical(text))); }
    void feed(WorkspaceSection section) { feed(workspaceSection::rawValue(section)); }
    void feed(TovanExportDestination destination) { feed(exportDestination::rawValue(destination)); }
    // The :: is needed: tovan's own qHash overloads hide the global ones, and a plain unsigned has
    // no namespace through which they could be found. QUuid and QString find theirs through the
    // argument.
    void feed(unsigned marker) { seed = QtPrivate::QHashCombine()(seed, ::qHash(marker)); }
    template <typename T> void feed(const std::optional<T>& value)
    {
        // The marker records where a value is absent. For two optional ids, "none, X" feeds 0, 1,
        // X and "X, none" feeds 1, X, 0, so the two sequences differ.
        feed(value ? 1u : 0u);
        if (value)
            feed(*value);
    }
};

using D = HomeDestination;

bool equal(const D::Workspace& a, const D::Workspace& b)
{
    return a.id == b.id && sameText(a.name, b.name) && a.section == b.section && a.canvasID == b.canvasID
        && a.noteBlockID == b.noteBlockID;
}
// Without a payload, two values of the same alternative are equal; operator== has already told the
// alternatives apart.
bool equal(const D::Workspaces&, const D::Workspaces&) { return true; }
bool equal(const D::NewWorkspace&, const D::NewWorkspace&) { return true; }
bool equal(const D::NotebookCanvas& a, const D::NotebookCanvas& b)
{
    return a.workspaceID == b.workspaceID && a.notebookID == b.notebookID;
}
bool equal(const D::Question& a, const D::Question& b)
{
    return a.workspaceID == b.workspaceID && a.notebookID == b.notebookID && a.questionID == b.questionID;
}
bool equal(const D::Source& a, const D::Source& b)
{
    return a.workspaceID == b.workspaceID && sameText(a.workspaceName, b.workspaceName) && a.sourceID == b.sourceID;
}
bool equal(const D::Principle& a, const D::Principle& b)
{
    return a.workspaceID == b.workspaceID && a.notebookID == b.notebookID && a.principleID == b.principleID;
}
bool equal(const D::Assessment& a, const D::Assessment& b)
{
    return a.workspaceID == b.workspaceID && sameText(a.workspaceName, b.workspaceName)
        && a.assessmentID == b.assessmentID && a.attemptID == b.attemptID;
}
bool equal(const D::WorkspaceExport& a, const D::WorkspaceExport& b)
{
    return a.workspaceID == b.workspaceID && sameText(a.workspaceName, b.workspaceName)
        && a.destination == b.destination;
}
// The draft counts as well, so the same gap with another draft is a different destination.
bool equal(const D::QuizGap& a, const D::QuizGap& b)
{
    return a.workspaceID == b.workspaceID && sameText(a.workspaceName, b.workspaceName) && a.canvasID == b.canvasID
        && a.parentQuestionID == b.parentQuestionID && a.principleID == b.principleID && a.gapID == b.gapID
        && sameText(a.draft, b.draft);
}

// Nothing to add here: the index that qHash feeds first distinguishes the alternatives without a
// payload.
void feedPayload(Hasher&, const D::Workspaces&) {}
void feedPayload(Hasher&, const D::NewWorkspace&) {}
void feedPayload(Hasher& h, const D::Workspace& v)
{
    h.feed(v.id), h.feed(v.name), h.feed(v.section), h.feed(v.canvasID), h.feed(v.noteBlockID);
}
void feedPayload(Hasher& h, const D::NotebookCanvas& v) { h.feed(v.workspaceID), h.feed(v.notebookID); }
void feedPayload(Hasher& h, const D::Question& v) { h.feed(v.workspaceID), h.feed(v.notebookID), h.feed(v.questionID); }
void feedPayload(Hasher& h, const D::Source& v) { h.feed(v.workspaceID), h.feed(v.workspaceName), h.feed(v.sourceID); }
void feedPayload(Hasher& h, const D::Principle& v)
{
    h.feed(v.workspaceID), h.feed(v.notebookID), h.feed(v.principleID);
}
void feedPayload(Hasher& h, const D::Assessment& v)
{
    h.feed(v.workspaceID), h.feed(v.workspaceName), h.feed(v.assessmentID), h.feed(v.attemptID);
}
void feedPayload(Hasher& h, const D::WorkspaceExport& v)
{
    h.feed(v.workspaceID), h.feed(v.workspaceName), h.feed(v.destination);
}
// Feeds the fields that `equal` compares for this alternative; a field fed here but not compared
// there could give equal destinations different hashes.
void feedPayload(Hasher& h, const D::QuizGap& v)
{
    h.feed(v.workspaceID), h.feed(v.workspaceName), h.feed(v.canvasID), h.feed(v.parentQuestionID),
        h.feed(v.principleID), h.feed(v.gapID), h.feed(v.draft);
}

} // namespace homedestination_detail
} // namespace

bool operator==(const HomeDestination& a, const HomeDestination& b)
{
    // Also guarantees that std::get below finds the alternative it asks for instead of throwing.
    if (a.value.index() != b.value.index())
        return false;
    return std::visit(
        [&b](const auto& left) {
            using T = std::decay_t<decltype(left)>;
            return homedestination_detail::equal(left, std::get<T>(b.value));
        },
        a.value);
}

size_t qHash(const HomeDestination& destination, size_t seed) noexcept
{
    homedestination_detail::Hasher hasher{seed};
    // Without the index, a Question and a Principle that carry the same three ids would feed
    // identical values.
    hasher.feed(unsigned(destination.value.index()));
    std::visit([&hasher](const auto& payload) { homedestination_detail::feedPayload(hasher, payload); },
               destination.value);
    return hasher.seed;
}

std::optional<QUuid> HomeDestination::workspaceID() const
{
    return std::visit(
        [](const auto& v) -> std::optional<QUuid> {
            using T = std::decay_t<decltype(v)>;
            // A Workspace keeps the id under another member name. The last branch takes in the
            // remaining alternatives, so a new one without a workspaceID member fails to compile
            // here.
            if constexpr (std::is_same_v<T, Workspace>)
                return v.id;
            else if constexpr (std::is_same_v<T, Workspaces> || std::is_same_v<T, NewWorkspace>)
                return std::nullopt;
            else
                return v.workspaceID;
        },
        value);
}

std::optional<QString> HomeDestination::workspaceName() const
{
    // NotebookCanvas, Question and Principle end in nullopt although they have a workspace id.
    // Unlike in workspaceID, the compiler does not notice a new alternative that carries a name;
    // it needs its own test here.
    if (const auto* w = as<Workspace>())
        return w->name;
    if (const auto* s = as<Source>())
        return s->workspaceName;
    if (const auto* a = as<Assessment>())
        return a->workspaceName;
    if (const auto* e = as<WorkspaceExport>())
        return e->workspaceName;
    if (const auto* g = as<QuizGap>())
        return g->workspaceName;
    return std::nullopt;
}

namespace homeDestination {
QString caseName(HomeDestination::Case kind)
{
    switch (kind) {
    case HomeDestination::Case::workspace: return QStringLiteral("workspace");
    case HomeDestination::Case::workspaces: return QStringLiteral("workspaces");
    case HomeDestination::Case::notebookCanvas: return QStringLiteral("notebookCanvas");
    case HomeDestination::Case::question: return QStringLiteral("question");
    case HomeDestination::Case::source: return QStringLiteral("source");
    case HomeDestination::Case::principle: return QStringLiteral("principle");
    case HomeDestination::Case::assessment: return QStringLiteral("assessment");
    case HomeDestination::Case::workspaceExport: return QStringLiteral("workspaceExport");
    case HomeDestination::Case::quizGap: return QStringLiteral("quizGap");
    case HomeDestination::Case::newWorkspace: return QStringLiteral("newWorkspace");
    }
    // A value outside the enumerators gives a null string.
    return {};
}
} // namespace homeDestination

} // namespace tovan
