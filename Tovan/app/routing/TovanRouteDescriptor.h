#pragma once

#include "contracts/workspaces/Workspace.h"
#include "contracts/workspaces/WorkspaceProjection.h"
#include "foundation/Json.h"
#include "home/model/HomeDestination.h"
#include "home/model/TovanNavigationHistory.h"

#include <QList>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace tovan {

// One navigation target in a form that outlives a window: parsed from a tovan:// route link, written
// per account by the restoration store, and turned into a destination once the workspaces are known.
// The application reads route links; it never writes one.
struct TovanRouteDescriptor {
    // `export_` stands for the route word "export", a keyword here.
    enum class Kind { home, workspaces, workspace, notebook, question, source, note, principle, review, quizzes,
                      assessment, export_ };

    qint64 schemaVersion = 1;
    Kind kind = Kind::home;
    std::optional<QUuid> workspaceID;
    std::optional<QUuid> notebookID;
    std::optional<QUuid> artifactID; // question, source, note block, principle or assessment, by kind
    std::optional<QUuid> attemptID;
    std::optional<WorkspaceSection> section;
    std::optional<TovanExportDestination> exportDestination;

    // None when the URL is not a route link this version understands (the sign-in return included).
    static std::optional<TovanRouteDescriptor> fromURL(const QUrl& url);
    // The place a location shows, always of schema version 1.
    static TovanRouteDescriptor fromLocation(const TovanNavigationLocation& location);
    // The destination in the account's loaded workspaces (first match; its name fills the names), or
    // none when the workspace is gone or a field the kind needs is absent. Home gives none: callers
    // handle it first.
    std::optional<HomeDestination> destination(const QList<Workspace>& workspaces) const;

    // Stored form: absent optionals are left out; on reading, null counts as absent and an unknown
    // kind, section or export destination fails. The schema version is not checked here.
    static TovanRouteDescriptor decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;

    friend bool operator==(const TovanRouteDescriptor&, const TovanRouteDescriptor&) = default;
};

namespace routeKind {
QString rawValue(TovanRouteDescriptor::Kind kind);
std::optional<TovanRouteDescriptor::Kind> fromRawValue(const QString& text); // exact, case-sensitive
} // namespace routeKind

size_t qHash(TovanRouteDescriptor::Kind kind, size_t seed = 0) noexcept;

} // namespace tovan
