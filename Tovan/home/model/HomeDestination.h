#pragma once

#include "contracts/workspaces/WorkspaceProjection.h"

#include <QHashFunctions>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

namespace tovan {

// Which export a route or destination opens; coded and hashed by its raw value.
enum class TovanExportDestination { studyGuide, anki };

namespace exportDestination {
QString rawValue(TovanExportDestination destination); // "study-guide", "anki"
std::optional<TovanExportDestination> fromRawValue(const QString& text); // exact, case-sensitive
} // namespace exportDestination

size_t qHash(TovanExportDestination destination, size_t seed = 0) noexcept;

// Where a screen asks the signed-in root to go. A plain value: copied, compared and hashed, never
// encoded (its stored and linked form is the route descriptor). Names and the gap's draft take part
// in equality by canonical equivalence, so a composed and a decomposed "é" are one destination and
// hash alike.
struct HomeDestination {
    // The cases in their declared order; the ordinal feeds the hash.
    enum class Case { workspace, workspaces, notebookCanvas, question, source, principle, assessment, workspaceExport,
                      quizGap, newWorkspace };

    struct Workspace {
        QUuid id;
        QString name;
        std::optional<WorkspaceSection> section; // absent is not Overview
        std::optional<QUuid> canvasID;
        std::optional<QUuid> noteBlockID;
    };
    struct Workspaces {};
    struct NotebookCanvas {
        QUuid workspaceID;
        QUuid notebookID;
    };
    struct Question {
        QUuid workspaceID;
        QUuid notebookID;
        QUuid questionID;
    };
    struct Source {
        QUuid workspaceID;
        QString workspaceName;
        QUuid sourceID;
    };
    struct Principle {
        QUuid workspaceID;
        QUuid notebookID;
        QUuid principleID;
    };
    struct Assessment {
        QUuid workspaceID;
        QString workspaceName;
        QUuid assessmentID;
        std::optional<QUuid> attemptID;
    };
    struct WorkspaceExport {
        QUuid workspaceID;
        QString workspaceName;
        TovanExportDestination destination = TovanExportDestination::studyGuide;
    };
    struct QuizGap {
        QUuid workspaceID;
        QString workspaceName;
        QUuid canvasID;
        std::optional<QUuid> parentQuestionID;
        QUuid principleID;
        std::optional<QUuid> gapID;
        QString draft;
    };
    struct NewWorkspace {};

    // Alternatives in the order of `Case`.
    using Value = std::variant<Workspace, Workspaces, NotebookCanvas, Question, Source, Principle, Assessment,
                               WorkspaceExport, QuizGap, NewWorkspace>;
    Value value;

    HomeDestination(Value v) : value(std::move(v)) {}
    HomeDestination(Workspace v) : value(std::move(v)) {}
    HomeDestination(Workspaces v) : value(v) {}
    HomeDestination(NotebookCanvas v) : value(v) {}
    HomeDestination(Question v) : value(v) {}
    HomeDestination(Source v) : value(std::move(v)) {}
    HomeDestination(Principle v) : value(v) {}
    HomeDestination(Assessment v) : value(std::move(v)) {}
    HomeDestination(WorkspaceExport v) : value(std::move(v)) {}
    HomeDestination(QuizGap v) : value(std::move(v)) {}
    HomeDestination(NewWorkspace v) : value(v) {}

    static HomeDestination workspace(QUuid id, QString name, std::optional<WorkspaceSection> section = std::nullopt,
                                     std::optional<QUuid> canvasID = std::nullopt,
                                     std::optional<QUuid> noteBlockID = std::nullopt)
    {
        return Workspace{id, std::move(name), section, canvasID, noteBlockID};
    }
    static HomeDestination workspaces() { return Workspaces{}; }
    static HomeDestination newWorkspace() { return NewWorkspace{}; }

    Case kind() const { return static_cast<Case>(value.index()); }
    template <typename T> const T* as() const { return std::get_if<T>(&value); }
    template <typename T> bool is() const { return std::holds_alternative<T>(value); }
    // The workspace a destination lies in (none for the directory and the creation request).
    std::optional<QUuid> workspaceID() const;
    // The workspace name a destination carries, when it carries one.
    std::optional<QString> workspaceName() const;

    friend bool operator==(const HomeDestination& a, const HomeDestination& b);
};

size_t qHash(const HomeDestination& destination, size_t seed = 0) noexcept;

namespace homeDestination {
QString caseName(HomeDestination::Case kind);
}

} // namespace tovan
