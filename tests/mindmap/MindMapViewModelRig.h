/*
 * Builds canned replies and dated records, and holds what a mind-map model is constructed with, so
 * a test can drive the model without real waiting. A test scripts the repository, calls make(),
 * runs tasks through start() and moves time with advance(); the last two drain the event loop
 * before they return. Responses the model passes on collect in `forwarded`, and its saved
 * presentation is read back through the same defaults and ids. `model` is null until make() has
 * run.
 */
#pragma once

// A mind-map view model over tests/canvas' scripted repository, a manual clock and a private
// defaults file, with helpers for replies, gaps and events.

#include "../canvas/FakeCanvasRepository.h"
#include "ManualClock.h"
#include "MindMapFixtures.h"

#include "foundation/UserDefaults.h"
#include "mindmap/model/FirstPrinciplesMindMapViewModel.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

namespace tovan::test::mindmap {

inline CanvasPrinciplesResponse reply(const QStringList& texts, std::optional<QString> status = std::nullopt)
{
    CanvasPrinciplesResponse r;
    r.contractVersion = QStringLiteral("learning-records-v1");
    r.principles = principles(texts);
    r.evidenceProjections = QList<CanvasPrincipleEvidenceProjectionRecord>{};
    r.generationStatus = std::move(status);
    return r;
}

inline const QDateTime& fixedNow()
{
    static const QDateTime t(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    return t;
}

// Ids count from 900 here and from 700 in eventOf, so event 200 and gap 0 would share pid(900).
// gapOf(3, 1, 60) gives pid(901) on principle 3, detected at 11:59:00 UTC; a negative age lies
// after fixedNow().
inline CanvasLearningGap gapOf(int principle, int id, qint64 secondsAgo, const QString& status = QStringLiteral("open"))
{
    CanvasLearningGap g;
    g.id = pid(900 + id);
    g.principleTopicId = pid(principle);
    g.principleTopicIdSnapshot = pid(principle);
    g.status = status;
    g.reason = QStringLiteral("Gap %1").arg(id);
    g.detectedAt = fixedNow().addSecs(-secondsAgo);
    return g;
}

inline CanvasPrincipleEvent eventOf(int principle, int id, const QString& type, qint64 secondsAgo)
{
    CanvasPrincipleEvent e;
    e.id = pid(700 + id);
    e.principleTopicId = pid(principle);
    e.eventType = type;
    e.occurredAt = fixedNow().addSecs(-secondsAgo);
    return e;
}

// Members are destroyed in reverse order: the model goes first, while what it was given still
// exists, and the defaults go before the directory that holds their file.
struct MindMapRig {
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("d.ini")));
    ManualClock clock;
    FakeCanvasRepository repository;
    QList<CanvasPrinciplesResponse> forwarded;
    const QUuid account = QUuid(QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001"));
    const QUuid notebook = QUuid(QStringLiteral("bbbbbbbb-0000-4000-8000-000000000002"));
    QObject owner; // outlives the model, so a task's end is seen after the model went
    std::unique_ptr<FirstPrinciplesMindMapViewModel> model;

    struct Data {
        QList<CanvasPrinciple> topics;
        QList<CanvasPrincipleEvent> events;
        QList<CanvasPrincipleEvidenceProjectionRecord> records;
        QList<CanvasLearningGap> gaps;
        std::optional<QUuid> initialPrincipleID;
    };

    FirstPrinciplesMindMapViewModel& make(Data data = {})
    {
        // On a second call the new model is built before the old one is destroyed, and references
        // from earlier calls then dangle. The callback keeps the rig's address.
        model = std::make_unique<FirstPrinciplesMindMapViewModel>(
            account, notebook, QStringLiteral("Biology"), data.topics, QList<CanvasPrincipleEvidence>{}, data.events,
            data.records, data.gaps, QList<CanvasQuestion>{}, data.initialPrincipleID, repository,
            [this](const CanvasPrinciplesResponse& r) { forwarded.append(r); }, *defaults, clock);
        return *model;
    }
    FirstPrinciplesMindMapViewModel& make(const QStringList& topics)
    {
        Data d;
        d.topics = principles(topics);
        return make(std::move(d));
    }

    MindMapPresentationStore store() const { return MindMapPresentationStore::mindMap(*defaults); }
    MindMapPresentationState stored() const { return store().load(account, notebook); }
    bool hasStored() const { return defaults->contains(store().key(account, notebook)); }
    void storePresentation(const MindMapPresentationState& state) const { store().save(state, account, notebook); }

    // Ready replies and clock wake-ups resume their callers from the event loop.
    static void settle()
    {
        // A resumed caller may queue more work, hence several passes; the count is a limit, so a
        // longer chain can still be pending afterwards.
        for (int i = 0; i < 12; ++i)
            QCoreApplication::processEvents();
    }
    void advance(std::chrono::milliseconds by)
    {
        clock.advance(by);
        settle();
    }
    // Starts a task and lets it run as far as it can; `finished` turns true at its end.
    std::shared_ptr<bool> start(QCoro::Task<void> task)
    {
        // Both callbacks share ownership of the flag, so it stays valid if the test drops its
        // copy. A task that throws sets it too: true means ended, not succeeded.
        auto finished = std::make_shared<bool>(false);
        async::start(&owner, std::move(task), [finished] { *finished = true; },
                     [finished](std::exception_ptr) { *finished = true; });
        settle();
        return finished;
    }
    // Counts since the rig was made, across every model made on it.
    int principleCalls() const { return int(repository.calls.filter(QStringLiteral("principles:")).size()); }
};

} // namespace tovan::test::mindmap
