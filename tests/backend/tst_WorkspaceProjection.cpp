/*
 * Tests the decoding of a workspace projection from JSON and its conversion into a
 * WorkspaceProjection. A fixture envelope is parsed and decoded, asked whether its contract is
 * supported, and its payload converted; the failure tests edit values of the fixture by their
 * dotted path and repeat the decoding. The contract check is a separate step after decoding, so an
 * envelope can decode well and still be unsupported. The last tests cover the section names and
 * their fixed order.
 */
#include "ProjectionFixtures.h"
#include "TestJson.h"
#include "TestRegistry.h"

#include "contracts/workspaces/WorkspaceProjection.h"
#include "foundation/Iso8601.h"
#include "foundation/UuidText.h"

#include <QTest>

namespace tovan {
// Failing rows print the section's raw value.
inline char* toString(const std::optional<WorkspaceSection>& section)
{
    // Qt Test frees this string with delete[], so even "none" has to be a heap copy. The temporary
    // behind qPrintable lives until the end of the full expression, long enough for qstrdup to
    // copy it.
    return qstrdup(section ? qPrintable(workspaceSection::rawValue(*section)) : "none");
}
inline char* toString(WorkspaceSection section) { return toString(std::optional(section)); }
} // namespace tovan

using namespace tovan;
using namespace tovan::test;

namespace {
// Parsing and decoding run inside one call, so the failure tests see an exception from either
// step.
WorkspaceProjectionEnvelope workspaceProjectionDecodeEnvelope(const QByteArray& json)
{
    return WorkspaceProjectionEnvelope::decode(JsonValueRef::parse(json));
}
// Only for literals known to parse: the optional is dereferenced directly.
QDateTime at(const char* text) { return *iso8601::parse(QString::fromLatin1(text)); }
} // namespace

class WorkspaceProjectionTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void envelopeConvertsWholeAndInOrder()
    {
        const auto envelope = workspaceProjectionDecodeEnvelope(projectionEnvelopeJson());
        QVERIFY(envelope.isSupportedContract());
        const WorkspaceProjection p = WorkspaceProjection::fromPayload(envelope.projection);
        QCOMPARE(p.workspace.name, QStringLiteral("Biology"));
        QCOMPARE(p.workspace.gradientIndex, qint64(4));
        QCOMPARE(p.workspace.updatedAt, at("2025-01-05T00:00:00Z"));
        QCOMPARE(p.metrics.sourceCount, qint64(2));
        QCOMPARE(p.metrics.lastActivityAt, at("2025-01-06T10:00:00Z"));
        QCOMPARE(p.fetchedAt, at("2025-01-06T11:00:00Z"));
        // Top-level sources keep their order and the deleted one stays.
        QCOMPARE(p.sources.size(), 2);
        QCOMPARE(p.sources.at(0).title, QStringLiteral("Notes"));
        QCOMPARE(p.sources.at(0).deletedAt, std::optional<QDateTime>(at("2025-01-04T00:00:00Z")));
        QVERIFY(!p.sources.at(1).deletedAt);

        QCOMPARE(p.notebooks.size(), 1);
        const WorkspaceNotebook& n = p.notebooks.first();
        QCOMPARE(n.title, QStringLiteral("Cells"));
        QCOMPARE(n.questions.size(), 2);
        QVERIFY(!n.questions.at(0).answerText); // null
        QVERIFY(!n.questions.at(1).answerText); // absent
        QCOMPARE(n.questions.at(1).answerStatus, QStringLiteral("streaming"));
        QCOMPARE(n.sources.size(), 1);
        // A deleted source stays in the notebook's own list as well.
        QVERIFY(n.sources.first().deletedAt);
        QCOMPARE(n.topics.size(), 1);
        QCOMPARE(n.topics.first().reason, QStringLiteral("Asked twice"));
        QCOMPARE(n.noteCount, qint64(1));
        QCOMPARE(n.projectedLastActiveAt, std::optional<QDateTime>(at("2025-01-06T10:00:00Z")));
        // The backend's numbers win over what the questions would give.
        QCOMPARE(n.unresolvedCount(), qint64(0));
        // 5 is more than the notebook's 2 questions, so it can only be the backend's number.
        QCOMPARE(n.dueCount(), qint64(5));
        QCOMPARE(n.latestQuestionText(), std::optional<QString>(QStringLiteral("Why membranes?")));
    }

    void emptyListsGiveEmptyProjection()
    {
        // edited returns a new document, so the second edit has to start from the result of the
        // first.
        QByteArray json = edited(projectionEnvelopeJson(), QStringLiteral("projection.notebooks"), QJsonArray());
        json = edited(json, QStringLiteral("projection.sources"), QJsonArray());
        const auto p = WorkspaceProjection::fromPayload(workspaceProjectionDecodeEnvelope(json).projection);
        QVERIFY(p.notebooks.isEmpty());
        QVERIFY(p.sources.isEmpty());
    }

    void contractAcceptance_data()
    {
        QTest::addColumn<QJsonValue>("schemaVersion");
        QTest::addColumn<QJsonValue>("contractVersion");
        QTest::addColumn<bool>("accepted");
        // Both fields must match exactly; each row below changes one of them and leaves the other
        // supported.
        QTest::newRow("supported") << QJsonValue(1) << QJsonValue("workspace-projection-v1") << true;
        QTest::newRow("schema 2") << QJsonValue(2) << QJsonValue("workspace-projection-v1") << false;
        QTest::newRow("schema 0") << QJsonValue(0) << QJsonValue("workspace-projection-v1") << false;
        QTest::newRow("other case") << QJsonValue(1) << QJsonValue("Workspace-Projection-v1") << false;
        QTest::newRow("other suffix") << QJsonValue(1) << QJsonValue("workspace-projection-v2") << false;
        QTest::newRow("empty") << QJsonValue(1) << QJsonValue("") << false;
    }
    void contractAcceptance()
    {
        QFETCH(QJsonValue, schemaVersion);
        QFETCH(QJsonValue, contractVersion);
        QFETCH(bool, accepted);
        QByteArray json = edited(projectionEnvelopeJson(), QStringLiteral("schemaVersion"), schemaVersion);
        json = edited(json, QStringLiteral("contractVersion"), contractVersion);
        // Decoding succeeds in every row, also for an unknown version; only the check reports
        // false. A caller has to ask before using the payload.
        QCOMPARE(workspaceProjectionDecodeEnvelope(json).isSupportedContract(), accepted);
    }

    void undecodableEnvelopes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("notebook without lastActiveAt") << "projection.notebooks.0.lastActiveAt" << removed();
        QTest::newRow("unresolvedCount null") << "projection.notebooks.0.unresolvedCount" << QJsonValue(QJsonValue::Null);
        // The test adds an id back under "workspace_id", so this row fails because of the key's
        // spelling and not because the id is gone.
        QTest::newRow("snake_case workspace id") << "projection.notebooks.0.workspaceID" << removed();
        // A fraction of a second is refused here, although Workspace::decode accepts one in its
        // rows.
        QTest::newRow("fractional date in a question")
            << "projection.notebooks.0.questions.1.updatedAt" << QJsonValue("2025-01-04T00:00:00.250Z");
        QTest::newRow("question id malformed") << "projection.notebooks.0.questions.0.id" << QJsonValue("not-a-uuid");
        QTest::newRow("topic without reason") << "projection.notebooks.0.topics.0.reason" << removed();
        QTest::newRow("metrics count fraction") << "projection.metrics.cardCount" << QJsonValue(1.5);
        QTest::newRow("metrics without lastActivityAt") << "projection.metrics.lastActivityAt" << removed();
        QTest::newRow("fetchedAt missing") << "projection.fetchedAt" << removed();
        QTest::newRow("source deletedAt a number") << "projection.sources.0.deletedAt" << QJsonValue(5);
        QTest::newRow("contract missing") << "contractVersion" << removed();
        QTest::newRow("workspace name null") << "projection.workspace.name" << QJsonValue(QJsonValue::Null);
    }
    void undecodableEnvelopes()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        QByteArray json = edited(projectionEnvelopeJson(), path, value);
        if (path.endsWith(QStringLiteral("workspaceID")))
            json = edited(json, QStringLiteral("projection.notebooks.0.workspace_id"),
                          QJsonValue("aaaaaaaa-0000-4000-8000-000000000001"));
        // Passes on a DecodingError from any step; neither its kind nor its key path is compared.
        QVERIFY_THROWS_EXCEPTION(DecodingError, workspaceProjectionDecodeEnvelope(json));
    }

    void sections_data()
    {
        using Section = std::optional<WorkspaceSection>;
        QTest::addColumn<QString>("raw");
        QTest::addColumn<Section>("section");
        QTest::newRow("Overview") << "Overview" << Section(WorkspaceSection::overview);
        QTest::newRow("Sources") << "Sources" << Section(WorkspaceSection::sources);
        QTest::newRow("Notes") << "Notes" << Section(WorkspaceSection::notes);
        QTest::newRow("Review") << "Review" << Section(WorkspaceSection::review);
        QTest::newRow("Quizzes") << "Quizzes" << Section(WorkspaceSection::quizzes);
        QTest::newRow("Media") << "Media" << Section(WorkspaceSection::media);
        // An empty optional marks text that is not a section; names are matched with their case.
        QTest::newRow("lower case") << "quizzes" << Section();
        QTest::newRow("empty") << "" << Section();
    }
    void sections()
    {
        QFETCH(QString, raw);
        QFETCH(std::optional<WorkspaceSection>, section);
        const auto s = workspaceSection::fromRawValue(raw);
        QCOMPARE(s, section);
        // The two ways in differ on unknown text: fromRawValue returns an empty optional, decode
        // throws.
        if (!section) {
            QVERIFY_THROWS_EXCEPTION(DecodingError,
                                     workspaceSection::decode(JsonValueRef(QJsonValue(raw), QStringLiteral("section"))));
        } else {
            // QCOMPARE above leaves the test on a mismatch, so s holds a value here.
            QCOMPARE(workspaceSection::rawValue(*s), raw);
            QCOMPARE(workspaceSection::decode(JsonValueRef(QJsonValue(raw), {})), *section);
        }
    }

    void sectionsListInOrder()
    {
        QStringList raws;
        for (WorkspaceSection s : workspaceSection::allCases())
            raws << workspaceSection::rawValue(s);
        // The order counts as well as the names, so whole lists are compared. The extra
        // parentheses keep the macro from splitting the initializer at its commas.
        QCOMPARE(raws, (QStringList{"Overview", "Sources", "Notes", "Review", "Quizzes", "Media"}));
    }
};

TOVAN_TEST(WorkspaceProjectionTest)
#include "tst_WorkspaceProjection.moc"
