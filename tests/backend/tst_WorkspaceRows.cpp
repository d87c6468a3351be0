/*
 * Tests the workspace row types: Workspace, WorkspaceNotebook and the question, source and topic
 * items a notebook holds. Rows are written as JSON with single quotes, made into real JSON by jq,
 * decoded, encoded again and compared, which fixes key names, key order and dates in both
 * directions. Later tests build notebooks in memory to check counts, the latest question, equality
 * and hashing. The last ones check the rank of a topic status and the last-studied label, whose
 * current time, zone and locale are passed in, so the result does not depend on the machine.
 */
#include "ErrorPrinting.h"
#include "TestJson.h"
#include "TestRegistry.h"

#include "contracts/workspaces/Workspace.h"
#include "contracts/workspaces/WorkspaceNotebook.h"
#include "foundation/Iso8601.h"
#include "foundation/UuidText.h"

#include <QSet>
#include <QTest>

using namespace tovan;
using namespace tovan::test;

namespace {
// One date is in whole seconds with Z, the other has microseconds and a numeric offset, so one
// decode covers both forms. "owner" is a column the type does not know.
const char* kWorkspaceRow = "{'id':'6f1c2c1e-93a4-4b1e-8d2a-0c6b3f1d9e01','name':'Biology','gradient_index':3,"
                            "'created_at':'2025-01-02T03:04:05Z','updated_at':'2025-02-03T04:05:06.123456+00:00',"
                            "'owner':'someone'}";

// Reads dates with or without a fraction; both forms are passed in this file. The text must parse,
// since the result is dereferenced directly.
QDateTime workspaceRowsAt(const char* text) { return *iso8601::parseFractional(QString::fromLatin1(text)); }

// Builds a question with just the fields the count, ordering and equality tests depend on. Each
// call makes new ids, so two questions built alike still have different ones. The creation date is
// fixed, which leaves "updated" as the date that decides in the ordering test.
WorkspaceQuestion question(const char* status, std::optional<QString> answer, bool flashcard = false,
                           const char* updated = "2025-01-01T00:00:00Z", const char* text = "q")
{
    WorkspaceQuestion q;
    q.id = uuid::make();
    q.canvasID = uuid::make();
    q.text = QString::fromLatin1(text);
    q.answerText = std::move(answer);
    q.answerStatus = QString::fromLatin1(status);
    q.savedAsFlashcard = flashcard;
    q.createdAt = workspaceRowsAt("2025-01-01T00:00:00Z");
    q.updatedAt = workspaceRowsAt(updated);
    return q;
}

// Keeps the order of the entries, so comparing with a QStringList checks the order of the encoded
// keys as well as their names.
QStringList keysOf(const OrderedJsonObject& o)
{
    QStringList keys;
    for (const auto& entry : o.entries())
        keys << entry.first;
    return keys;
}
} // namespace

class WorkspaceRowsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void workspaceRowDecodesAndIgnoresExtraColumns()
    {
        const Workspace w = Workspace::decode(JsonValueRef::parse(jq(kWorkspaceRow)));
        QCOMPARE(w.id, *uuid::parse(QStringLiteral("6f1c2c1e-93a4-4b1e-8d2a-0c6b3f1d9e01")));
        QCOMPARE(w.name, QStringLiteral("Biology"));
        QCOMPARE(w.gradientIndex, qint64(3));
        QCOMPARE(w.createdAt, workspaceRowsAt("2025-01-02T03:04:05Z"));
        // QDateTime holds milliseconds, so .123456 is read as .123, and +00:00 means the same
        // instant as Z.
        QCOMPARE(w.updatedAt, workspaceRowsAt("2025-02-03T04:05:06.123Z"));
    }

    void workspaceRowFailures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<DecodingError::Kind>("kind");
        using K = DecodingError::Kind;
        // Four kinds of failure are told apart: an absent key is keyNotFound, a null is
        // valueNotFound, a value of the wrong JSON type is typeMismatch, and text that does not
        // parse as the wanted value is dataCorrupted.
        QTest::newRow("id missing") << "id" << removed() << K::keyNotFound;
        QTest::newRow("id not a uuid") << "id" << QJsonValue("6f1c2c1e") << K::dataCorrupted;
        QTest::newRow("name null") << "name" << QJsonValue(QJsonValue::Null) << K::valueNotFound;
        QTest::newRow("index as text") << "gradient_index" << QJsonValue("3") << K::typeMismatch;
        // 1.5 is a JSON number but not an integer, and counts as a wrong type instead of being
        // rounded.
        QTest::newRow("index fraction") << "gradient_index" << QJsonValue(1.5) << K::typeMismatch;
        QTest::newRow("created_at missing") << "created_at" << removed() << K::keyNotFound;
        QTest::newRow("updated_at a number") << "updated_at" << QJsonValue(1700000000) << K::typeMismatch;
        // A time without a zone names no single instant, so it is refused rather than read as
        // local time.
        QTest::newRow("updated_at without zone") << "updated_at" << QJsonValue("2025-01-01T00:00:00") << K::dataCorrupted;
    }
    void workspaceRowFailures()
    {
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        QFETCH(DecodingError::Kind, kind);
        const QByteArray json = edited(jq(kWorkspaceRow), path, value);
        try {
            Workspace::decode(JsonValueRef::parse(json));
            // Reached only when decode returned; without it a row that decodes by mistake would
            // pass.
            QFAIL("decoded");
        } catch (const DecodingError& e) {
            QCOMPARE(e.kind(), kind);
            QCOMPARE(e.keyPath(), path);
        }
    }

    void camelCaseIndexIsNoKeyOfTheRow()
    {
        QByteArray json = edited(jq(kWorkspaceRow), QStringLiteral("gradient_index"), removed());
        // The index is given back in camel case, so the decoding fails on the spelling of the key
        // alone.
        json = edited(json, QStringLiteral("gradientIndex"), 3);
        QVERIFY_THROWS_EXCEPTION(DecodingError, Workspace::decode(JsonValueRef::parse(json)));
    }

    void extremeIndexesDecodeUnchanged_data()
    {
        QTest::addColumn<qint64>("index");
        QTest::newRow("negative") << qint64(-42);
        // Stays below 2^53 = 9007199254740992, up to which a double holds each integer exactly;
        // the test passes the index through a double when it edits the row.
        QTest::newRow("large") << qint64(9007199254740000LL);
    }
    void extremeIndexesDecodeUnchanged()
    {
        QFETCH(qint64, index);
        const QByteArray json = edited(jq(kWorkspaceRow), QStringLiteral("gradient_index"), double(index));
        QCOMPARE(Workspace::decode(JsonValueRef::parse(json)).gradientIndex, index);
    }

    void workspaceEncodesFiveKeysAndRoundTrips()
    {
        const Workspace w = Workspace::decode(JsonValueRef::parse(jq(kWorkspaceRow)));
        const OrderedJsonObject o = w.encode();
        QCOMPARE(keysOf(o), (QStringList{"id", "name", "gradient_index", "created_at", "updated_at"}));
        const Workspace back = Workspace::decode(JsonValueRef::parse(o.toJson()));
        // Holds only if encoding keeps the milliseconds of updated_at; cutting .123 to whole
        // seconds would make the two differ.
        QCOMPARE(back, w);
        QCOMPARE(qHash(back), qHash(w));
        QCOMPARE(object(o.toJson()).value("created_at").toString(), QStringLiteral("2025-01-02T03:04:05Z"));
    }

    void sameIdDifferentUpdateIsNotEqual()
    {
        Workspace a = Workspace::decode(JsonValueRef::parse(jq(kWorkspaceRow)));
        Workspace b = a;
        // Equality compares contents and not just identity, so a newer state of the same workspace
        // is seen as a change.
        b.updatedAt = b.updatedAt.addSecs(1);
        QVERIFY(!(a == b));
        QCOMPARE(a.id, b.id);
    }

    void notebookRowStartsEmpty()
    {
        const QByteArray json = jq("{'id':'11111111-1111-1111-1111-111111111111','title':'Cells',"
                                   "'workspace_id':'22222222-2222-2222-2222-222222222222',"
                                   "'created_at':'2025-01-01T00:00:00Z','updated_at':'2025-01-02T00:00:00.5+00:00'}");
        const WorkspaceNotebook n = WorkspaceNotebook::decode(JsonValueRef::parse(json));
        QCOMPARE(n.title, QStringLiteral("Cells"));
        QVERIFY(n.questions.isEmpty() && n.sources.isEmpty() && n.topics.isEmpty());
        QCOMPARE(n.noteCount, qint64(0));
        QCOMPARE(n.cardCount, qint64(0));
        // Absent and not zero: an empty projected count lets unresolvedCount and dueCount work
        // from the questions, while a stored zero would override them.
        QVERIFY(!n.projectedLastActiveAt && !n.projectedUnresolvedCount && !n.projectedDueCount);
        QCOMPARE(n.unresolvedCount(), qint64(0));
        QCOMPARE(n.dueCount(), qint64(0));
        QVERIFY(!n.latestQuestionText());
        // Encoding writes the row's own five columns and leaves out the lists and projected
        // counts, so a round trip returns an equal notebook only when those are empty, as here.
        QCOMPARE(keysOf(n.encode()), (QStringList{"id", "title", "workspace_id", "created_at", "updated_at"}));
        QCOMPARE(WorkspaceNotebook::decode(JsonValueRef::parse(n.encode().toJson())), n);
    }

    void itemRowForms_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("encodedKeys");
        QTest::newRow("question without answer")
            << jq("{'id':'11111111-1111-1111-1111-111111111111','canvas_id':'22222222-2222-2222-2222-222222222222',"
                  "'question_text':'Why?','answer_status':'pending','saved_as_flashcard':false,'saved_as_note':true,"
                  "'created_at':'2025-01-01T00:00:00Z','updated_at':'2025-01-01T00:00:00Z'}")
            << QStringList{"id", "canvas_id", "question_text", "answer_status", "saved_as_flashcard", "saved_as_note",
                           "created_at", "updated_at"};
        // A null answer and a missing one decode alike, and encoding leaves the key out for both,
        // so this row expects the same keys as the one before.
        QTest::newRow("question with null answer")
            << jq("{'id':'11111111-1111-1111-1111-111111111111','canvas_id':'22222222-2222-2222-2222-222222222222',"
                  "'question_text':'Why?','answer_text':null,'answer_status':'pending','saved_as_flashcard':false,"
                  "'saved_as_note':true,'created_at':'2025-01-01T00:00:00Z','updated_at':'2025-01-01T00:00:00Z'}")
            << QStringList{"id", "canvas_id", "question_text", "answer_status", "saved_as_flashcard", "saved_as_note",
                           "created_at", "updated_at"};
        QTest::newRow("question with answer")
            << jq("{'id':'11111111-1111-1111-1111-111111111111','canvas_id':'22222222-2222-2222-2222-222222222222',"
                  "'question_text':'Why?','answer_text':'Because','answer_status':'ready','saved_as_flashcard':true,"
                  "'saved_as_note':false,'created_at':'2025-01-01T00:00:00Z','updated_at':'2025-01-01T00:00:00Z'}")
            << QStringList{"id", "canvas_id", "question_text", "answer_text", "answer_status", "saved_as_flashcard",
                           "saved_as_note", "created_at", "updated_at"};
        QTest::newRow("live source")
            << jq("{'id':'11111111-1111-1111-1111-111111111111','title':'Paper','workspace_id':'22222222-2222-2222-2222-222222222222',"
                  "'mime_type':'application/pdf','chunk_status':'ready','embedding_status':'pending','created_at':'2025-01-01T00:00:00Z'}")
            << QStringList{"id", "title", "workspace_id", "mime_type", "chunk_status", "embedding_status", "created_at"};
        // deleted_at is written last, and only when it is set.
        QTest::newRow("deleted source")
            << jq("{'id':'11111111-1111-1111-1111-111111111111','title':'Paper','workspace_id':'22222222-2222-2222-2222-222222222222',"
                  "'mime_type':'application/pdf','chunk_status':'ready','embedding_status':'pending','created_at':'2025-01-01T00:00:00Z',"
                  "'deleted_at':'2025-01-03T00:00:00Z'}")
            << QStringList{"id", "title", "workspace_id", "mime_type", "chunk_status", "embedding_status", "created_at", "deleted_at"};
        QTest::newRow("topic")
            << jq("{'id':'11111111-1111-1111-1111-111111111111','title':'Osmosis','status':'uncertain','reason':'',"
                  "'canvas_id':'22222222-2222-2222-2222-222222222222'}")
            << QStringList{"id", "title", "status", "reason", "canvas_id"};
    }
    void itemRowForms()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, encodedKeys);
        const auto ref = JsonValueRef::parse(json);
        OrderedJsonObject encoded;
        QByteArray again;
        // The type is picked by a key that just one of the forms has. "title" would not do, since
        // sources and topics share it.
        if (ref.contains(QStringLiteral("question_text"))) {
            const auto v = WorkspaceQuestion::decode(ref);
            encoded = v.encode();
            QCOMPARE(WorkspaceQuestion::decode(JsonValueRef::parse(encoded.toJson())), v);
        } else if (ref.contains(QStringLiteral("mime_type"))) {
            const auto v = WorkspaceSource::decode(ref);
            encoded = v.encode();
            QCOMPARE(WorkspaceSource::decode(JsonValueRef::parse(encoded.toJson())), v);
        } else {
            const auto v = WorkspaceTopic::decode(ref);
            encoded = v.encode();
            QCOMPARE(WorkspaceTopic::decode(JsonValueRef::parse(encoded.toJson())), v);
        }
        QCOMPARE(keysOf(encoded), encodedKeys);
    }

    void itemRowFailures_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("question without status")
            << jq("{'id':'11111111-1111-1111-1111-111111111111','canvas_id':'22222222-2222-2222-2222-222222222222',"
                  "'question_text':'Why?','saved_as_flashcard':false,'saved_as_note':true,"
                  "'created_at':'2025-01-01T00:00:00Z','updated_at':'2025-01-01T00:00:00Z'}");
        QTest::newRow("question flag as text")
            << jq("{'id':'11111111-1111-1111-1111-111111111111','canvas_id':'22222222-2222-2222-2222-222222222222',"
                  "'question_text':'Why?','answer_status':'ready','saved_as_flashcard':'true','saved_as_note':true,"
                  "'created_at':'2025-01-01T00:00:00Z','updated_at':'2025-01-01T00:00:00Z'}");
        QTest::newRow("topic without canvas")
            << jq("{'id':'11111111-1111-1111-1111-111111111111','title':'Osmosis','status':'uncertain','reason':''}");
        QTest::newRow("topic camel-case canvas")
            << jq("{'id':'11111111-1111-1111-1111-111111111111','title':'Osmosis','status':'uncertain','reason':'',"
                  "'canvasID':'22222222-2222-2222-2222-222222222222'}");
    }
    void itemRowFailures()
    {
        QFETCH(QByteArray, json);
        const auto ref = JsonValueRef::parse(json);
        // There are only question and topic rows here, so whatever lacks question_text is decoded
        // as a topic. A source row would need its own branch, as in itemRowForms.
        if (ref.contains(QStringLiteral("question_text")))
            QVERIFY_THROWS_EXCEPTION(DecodingError, WorkspaceQuestion::decode(ref));
        else
            QVERIFY_THROWS_EXCEPTION(DecodingError, WorkspaceTopic::decode(ref));
    }

    void unresolvedAndDueCounts_data()
    {
        QTest::addColumn<QList<WorkspaceQuestion>>("questions");
        QTest::addColumn<std::optional<qint64>>("projectedUnresolved");
        QTest::addColumn<std::optional<qint64>>("projectedDue");
        QTest::addColumn<qint64>("unresolved");
        QTest::addColumn<qint64>("due");
        // Worked through: the first question is resolved, having status "ready" and an answer with
        // text. The others are not, because of a blank answer, a status spelled "Ready", a status
        // "streaming" and a missing answer, which makes 4 unresolved. Due counts the flashcards
        // whatever their status, here the first and the third, which makes 2.
        const QList<WorkspaceQuestion> mixed{question("ready", QStringLiteral("An answer"), true),
                                             question("ready", QStringLiteral("  \n"), false),
                                             question("Ready", QStringLiteral("Real answer"), true),
                                             question("streaming", std::nullopt, false),
                                             question("ready", std::nullopt, false)};
        QTest::newRow("derived") << mixed << std::optional<qint64>() << std::optional<qint64>() << qint64(4) << qint64(2);
        // A projected zero is a real value and not a missing one; it overrides the 4 and 2 the
        // questions would give.
        QTest::newRow("projected zero wins") << mixed << std::optional<qint64>(0) << std::optional<qint64>(0) << qint64(0)
                                             << qint64(0);
        QTest::newRow("projected numbers") << QList<WorkspaceQuestion>{} << std::optional<qint64>(7)
                                           << std::optional<qint64>(3) << qint64(7) << qint64(3);
    }
    void unresolvedAndDueCounts()
    {
        QFETCH(QList<WorkspaceQuestion>, questions);
        QFETCH(std::optional<qint64>, projectedUnresolved);
        QFETCH(std::optional<qint64>, projectedDue);
        QFETCH(qint64, unresolved);
        QFETCH(qint64, due);
        WorkspaceNotebook n;
        n.questions = questions;
        n.projectedUnresolvedCount = projectedUnresolved;
        n.projectedDueCount = projectedDue;
        QCOMPARE(n.unresolvedCount(), unresolved);
        QCOMPARE(n.dueCount(), due);
    }

    void latestQuestionTextPrefersEarliestOnTies()
    {
        WorkspaceNotebook n;
        // Two questions share the latest date, 2025-03-01. The earlier one in the list must win,
        // so a scan may replace its current pick only with a strictly newer question.
        n.questions = {question("ready", std::nullopt, false, "2025-01-01T00:00:00Z", "old"),
                       question("ready", std::nullopt, false, "2025-03-01T00:00:00Z", "first latest"),
                       question("ready", std::nullopt, false, "2025-03-01T00:00:00Z", "second latest"),
                       question("ready", std::nullopt, false, "2025-02-01T00:00:00Z", "middle")};
        QCOMPARE(n.latestQuestionText(), std::optional<QString>(QStringLiteral("first latest")));
    }

    void equalityAndHashCoverEveryField()
    {
        WorkspaceNotebook a;
        a.id = uuid::make();
        a.questions = {question("ready", QStringLiteral("x"))};
        WorkspaceNotebook b = a;
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        // Both notebooks now report a dueCount of 0, a by counting and b from the stored value,
        // yet they must differ: an absent projection is not the same as a zero.
        b.projectedDueCount = 0;
        QVERIFY(!(a == b));
        // Unequal values may share a hash in general; this checks that the projected count takes
        // part in the hash.
        QVERIFY(qHash(a) != qHash(b));
        QSet<WorkspaceNotebook> set{a, a};
        QCOMPARE(set.size(), 1);
    }

    void topicStatusRank_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("rank");
        QTest::newRow("uncertain") << "uncertain" << 0;
        QTest::newRow("ready-to-revisit") << "ready-to-revisit" << 1;
        QTest::newRow("not-explored") << "not-explored" << 2;
        QTest::newRow("encountered") << "encountered" << 3;
        QTest::newRow("practiced") << "practiced" << 4;
        QTest::newRow("demonstrated") << "demonstrated" << 5;
        // Matching is exact. A status that differs in case, is empty or is unknown gets 6, one
        // past the last known rank.
        QTest::newRow("capital U") << "Uncertain" << 6;
        QTest::newRow("empty") << "" << 6;
        QTest::newRow("other") << "mastered" << 6;
    }
    void topicStatusRank()
    {
        QFETCH(QString, status);
        QFETCH(int, rank);
        QCOMPARE(workspaceTopicStatusRank(status), rank);
    }

    void activityLabel_data()
    {
        QTest::addColumn<QString>("lastActive");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("label");
        const QString now = QStringLiteral("2025-06-15T12:00:00Z");
        // Under an hour the label counts whole minutes but shows at least 1, so 30 s gives 1m.
        QTest::newRow("30 s") << "2025-06-15T11:59:30Z" << now << "Last studied 1m ago";
        QTest::newRow("119 s") << "2025-06-15T11:58:01Z" << now << "Last studied 1m ago";
        // A last activity after "now", as clocks that disagree can produce, also gives the minimum
        // instead of a negative number.
        QTest::newRow("future") << "2025-06-15T13:00:00Z" << now << "Last studied 1m ago";
        QTest::newRow("3599 s") << "2025-06-15T11:00:01Z" << now << "Last studied 59m ago";
        QTest::newRow("3600 s") << "2025-06-15T11:00:00Z" << now << "Last studied 1h ago";
        // 86399 / 3600 is 23 whole hours. The activity fell on the previous calendar day, but less
        // than 24 hours have passed, so hours win over "yesterday".
        QTest::newRow("86399 s") << "2025-06-14T12:00:01Z" << now << "Last studied 23h ago";
        QTest::newRow("20 h on yesterday") << "2025-06-14T16:00:00Z" << now << "Last studied 20h ago";
        // 30 hours is 1 whole day, but the 13th is two calendar days before the 15th, so
        // "yesterday" does not apply and the count is shown.
        QTest::newRow("30 h two days back") << "2025-06-13T23:00:00Z" << "2025-06-15T05:00:00Z" << "Last studied 1d ago";
        QTest::newRow("13 d") << "2025-06-02T12:00:00Z" << now << "Last studied 13d ago";
        // Weeks start at 14 days: 13 still shows days, 14 / 7 gives 2w, and 20 / 7 rounds down to
        // 2w.
        QTest::newRow("14 d") << "2025-06-01T12:00:00Z" << now << "Last studied 2w ago";
        QTest::newRow("20 d") << "2025-05-26T12:00:00Z" << now << "Last studied 2w ago";
    }
    void activityLabel()
    {
        QFETCH(QString, lastActive);
        QFETCH(QString, now);
        QFETCH(QString, label);
        QCOMPARE(notebookActivityLabel(*iso8601::parse(lastActive), *iso8601::parse(now), QTimeZone::utc(), QLocale::c()),
                 label);
    }

    void activityLabelYesterdayNamesTheTime_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QTimeZone>("zone");
        QTest::addColumn<QString>("lastActive");
        QTest::addColumn<QString>("label");
        const QLocale us(QLocale::English, QLocale::UnitedStates);
        // In UTC, from 09:41:22 on the 14th to 23:00 on the 15th is a little over 37 hours and
        // crosses one midnight, so the label names yesterday and the clock time.
        QTest::newRow("US English") << us << QTimeZone::utc() << "2025-06-14T09:41:22Z" << "Last studied yesterday, 9:41 AM";
        // Under LANG=C the short time once carried seconds ("09:41:22"); the C locale reads as US
        // English, as every other date Tovan writes there.
        QTest::newRow("C locale") << QLocale::c() << QTimeZone::utc() << "2025-06-14T09:41:22Z"
                                  << "Last studied yesterday, 9:41 AM";
        QTest::newRow("24-hour clock") << QLocale(QLocale::English, QLocale::UnitedKingdom) << QTimeZone::utc()
                                       << "2025-06-14T09:41:22Z" << "Last studied yesterday, 09:41";
        // The time is the learner's wall clock, not UTC's.
        QTest::newRow("learner's zone") << us << QTimeZone(QByteArrayLiteral("America/Los_Angeles"))
                                        << "2025-06-14T19:41:00Z" << "Last studied yesterday, 12:41 PM";
        // The zone decides the day: in UTC+10 the same instants are two calendar days apart.
        QTest::newRow("two days apart in UTC+10") << us << QTimeZone(10 * 3600) << "2025-06-14T09:41:00Z"
                                                  << "Last studied 1d ago";
    }
    void activityLabelYesterdayNamesTheTime()
    {
        QFETCH(QLocale, locale);
        QFETCH(QTimeZone, zone);
        QFETCH(QString, lastActive);
        QFETCH(QString, label);
        // This instant is still 16:00 on the 15th in Los Angeles, but already 09:00 on the 16th in
        // UTC+10. There 09:41 UTC on the 14th is 19:41 on the 14th, two calendar days earlier.
        const QDateTime now = *iso8601::parse(QStringLiteral("2025-06-15T23:00:00Z"));
        const QString shown = notebookActivityLabel(*iso8601::parse(lastActive), now, zone, locale);
        // Locales write the time with a narrow or plain space before the day period.
        QCOMPARE(QString(shown).replace(QChar(0x202F), QLatin1Char(' ')), label);
    }
};

TOVAN_TEST(WorkspaceRowsTest)
#include "tst_WorkspaceRows.moc"
