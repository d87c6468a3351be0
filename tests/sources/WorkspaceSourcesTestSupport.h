/*
 * Builds sources with predictable ids and a rig that runs the real sources model against the
 * scripted repository. A test makes a list with item() or items(), passes it to the rig's load(),
 * which wraps it in a snapshot and waits for the model, and then looks at the model, the
 * navigation count or the deletion card. The model, the snapshots and the repository calls share
 * one workspace id.
 */
#pragma once

#include "FakeSourceRepository.h"
#include "KitPrinting.h"
#include "ManualClock.h"
#include "TestAwait.h"

#include "contracts/sources/SourceDirectory.h"
#include "sources/model/SourceProcessingCoordinator.h"
#include "sources/model/WorkspaceSourcesModel.h"
#include "ui-kit/BackgroundActivityManager.h"

#include <QList>
#include <QTimeZone>
#include <QUuid>

// Stands outside the namespace because the macro specializes a template of Qt's; it lets the type
// be stored in a QVariant, as test data rows need.
Q_DECLARE_METATYPE(tovan::SourcePageSelectionState)

// Sources of one workspace for the sources list's tests: ready PDFs unless a test edits them.
namespace tovan::test::sourcestable {

using tovan::SourceDirectoryItem;
using tovan::SourceDirectorySnapshot;
using tovan::SourceIngestionStatus;
using tovan::SourceProcessingStage;
using tovan::WorkspaceSourcesModel;


inline const QUuid workspace = QUuid::fromString(QStringLiteral("0a0b0c0d-1111-4222-8333-444455556666"));

inline QUuid idOf(int n)
{
    // Pads the number to the 12 digits of the last group, so 7 ends in 000000000007. A negative
    // number would put a minus sign there and give a null id.
    return QUuid::fromString(QStringLiteral("5eed0023-0000-4000-8000-%1").arg(QString::number(n).rightJustified(12, u'0')));
}

// A ready PDF named "Source n" unless told otherwise.
inline SourceDirectoryItem item(int n, QString title = {}, QString mime = QStringLiteral("application/pdf"))
{
    SourceDirectoryItem s;
    s.id = idOf(n);
    s.title = title.isEmpty() ? QStringLiteral("Source %1").arg(QString::number(n)) : title;
    s.mimeType = mime;
    s.storagePath = QStringLiteral("ws/%1/file").arg(QString::number(n));
    // The same moment for every number, so creation time alone does not order these sources.
    s.createdAt = QDateTime(QDate(2025, 3, 5), QTime(12, 0), QTimeZone::utc());
    s.ingestion.status = SourceIngestionStatus::uploaded;
    s.processing.stage = SourceProcessingStage::ready;
    return s;
}

inline QList<SourceDirectoryItem> items(int count)
{
    QList<SourceDirectoryItem> list;
    // Numbers start at 1, so items(3) holds the ids idOf(1) to idOf(3); a count of 0 gives an
    // empty list.
    for (int i = 1; i <= count; ++i)
        list.append(item(i));
    return list;
}

inline SourceDirectorySnapshot snapshot(QList<SourceDirectoryItem> sources)
{
    SourceDirectorySnapshot s;
    s.contractVersion = QStringLiteral("source-ingestion-v1");
    s.workspaceID = workspace;
    s.workspaceName = QStringLiteral("Biology");
    s.sources = std::move(sources);
    return s;
}

inline QList<QUuid> idsOf(const QList<SourceDirectoryItem>& list)
{
    QList<QUuid> ids;
    for (const auto& s : list)
        ids.append(s.id);
    return ids;
}

// The real model on a scripted repository, a manual clock and its own activity registry.
struct SourcesModelRig {
    // Members are built in this order and destroyed in reverse, so the clock and the activities
    // exist before, and outlast, the objects that are given them.
    tovan::test::ManualClock clock;
    tovan::BackgroundActivityManager activities{std::nullopt, std::nullopt, clock};
    std::shared_ptr<FakeSourceRepository> repository = std::make_shared<FakeSourceRepository>();
    std::shared_ptr<tovan::SourceProcessingCoordinator> processing =
        std::make_shared<tovan::SourceProcessingCoordinator>(&activities);
    int navigations = 0;
    std::unique_ptr<WorkspaceSourcesModel> model;

    SourcesModelRig()
    {
        // The callback captures this, so a rig has to stay where it was built.
        model = std::make_unique<WorkspaceSourcesModel>(
            WorkspaceSourcesModel::Services{workspace, repository, processing, &activities, [this] { ++navigations; }});
    }
    void load(QList<SourceDirectoryItem> sources)
    {
        // Set as the standing answer, so later directory fetches get the same list until it is
        // replaced; a reply held on the channel would be served first.
        repository->directories.answer = snapshot(std::move(sources));
        tovan::test::awaitTask(model->load());
    }
    // The one deletion card, presented or not.
    std::optional<tovan::BackgroundActivity> card() const
    {
        // Searches the visible activities, whereas cardStored() searches the ids in the registry's
        // order.
        for (const auto& a : activities.visibleActivities())
            if (a.id.startsWith(WorkspaceSourcesModel::deletionActivityPrefix()))
                return a;
        return std::nullopt;
    }
    bool cardStored() const
    {
        for (const QString& id : activities.order())
            if (id.startsWith(WorkspaceSourcesModel::deletionActivityPrefix()))
                return true;
        return false;
    }
};

} // namespace tovan::test::sourcestable
