/*
 * Table-driven tests of how a principle's evidence state is worked out from its events, and of
 * when a stored projection record is used instead. Short text forms such as "quiz_attempted@20#2"
 * go through parseAll() into events dated from one fixed instant, and derive() compares the
 * projection with the row's state, strongest event and active ids. Qt Test calls derive_data()
 * first to fill those rows. Small numbers stand for ids both ways: idN() builds the id, and
 * derive() reads the number back.
 */
#include "CanvasModelFixtures.h"
#include "TestRegistry.h"

#include "canvas/model/PrincipleEvidenceDerivation.h"

#include <QTest>
#include <QTimeZone>

using namespace tovan;

namespace tst_principleevidencederivation {

const QDateTime& now()
{
    static const QDateTime t(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    return t;
}

// Padding to twelve digits makes the text order of ids follow the numbers: 3 sorts before 9, and
// also before 10. The same-instant row relies on this.
QUuid idN(int n) { return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

// "type@secondsAgo#id" or "evidence_invalidated>target#id"
CanvasPrincipleEvent parse(const QString& shorthand)
{
    CanvasPrincipleEvent e;
    e.principleTopicId = idN(600);
    const QStringList idParts = shorthand.split(u'#');
    e.id = idN(idParts.value(1).toInt());
    const QString body = idParts.first();
    if (body.contains(u'>')) {
        e.eventType = QStringLiteral("evidence_invalidated");
        const QString target = body.section(u'>', 1);
        // With nothing after '>', as in ">#2", the target stays unset instead of becoming idN(0).
        if (!target.isEmpty())
            e.invalidatesEventId = idN(target.toInt());
        e.occurredAt = now();
    } else {
        e.eventType = body.section(u'@', 0, 0);
        // The number is an age, so it is negated: "@20" lies 20 seconds before now(), and "@-20"
        // lies 20 seconds after it.
        e.occurredAt = now().addSecs(-body.section(u'@', 1).toLongLong());
    }
    return e;
}

QList<CanvasPrincipleEvent> parseAll(const QStringList& shorthands)
{
    QList<CanvasPrincipleEvent> events;
    for (const QString& s : shorthands)
        events.append(parse(s));
    return events;
}

constexpr qint64 day = 24 * 60 * 60;

} // namespace tst_principleevidencederivation

using namespace tst_principleevidencederivation;

class PrincipleEvidenceDerivationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void derive_data()
    {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<PrincipleEvidenceState>("state");
        QTest::addColumn<int>("strongest"); // id number, 0: none
        QTest::addColumn<QList<int>>("active");
        const QString d = QString::number(day);
        QTest::newRow("nothing") << QStringList{} << PrincipleEvidenceState::notEncountered << 0 << QList<int>{};
        // Event 1 names an id that is not in the list and event 2 names none. Neither counts as
        // evidence itself, so the active list stays empty.
        QTest::newRow("only invalidations") << QStringList{">9#1", ">#2"} << PrincipleEvidenceState::notEncountered << 0
                                            << QList<int>{};
        QTest::newRow("withdrawn demonstration, practice left")
            << QStringList{"open_response_demonstrated@10#1", "quiz_attempted@20#2", ">1#3"}
            << PrincipleEvidenceState::practiced << 2 << QList<int>{2};
        QTest::newRow("unknown target withdraws nothing")
            << QStringList{"question_authored@10#1", ">7#2"} << PrincipleEvidenceState::encountered << 1 << QList<int>{1};
        // An unlisted type still makes the principle encountered and stays active, but it cannot
        // be the strongest event.
        QTest::newRow("only unlisted types") << QStringList{"note_linked@10#1"} << PrincipleEvidenceState::encountered << 0
                                             << QList<int>{1};
        // The demonstration is 40 days old, past the 30-day limit, yet the recall from 2 days ago
        // stops the fading. The strongest event is still the older demonstration.
        QTest::newRow("newer practice keeps an old demonstration")
            << QStringList{"open_response_demonstrated@" + QString::number(40 * day) + "#1",
                           "review_recalled@" + QString::number(2 * day) + "#2"}
            << PrincipleEvidenceState::demonstrated << 1 << QList<int>{1, 2};
        // The question is one day old but does not count as refreshing the evidence, so the state
        // fades while event 1 stays strongest.
        QTest::newRow("both old, recent question: fading on the demonstration")
            << QStringList{"open_response_demonstrated@" + QString::number(31 * day) + "#1",
                           "quiz_answer_correct@" + QString::number(31 * day) + "#2", "question_authored@" + d + "#3"}
            << PrincipleEvidenceState::fading << 1 << QList<int>{1, 2, 3};
        // The limit is inclusive: 2592000 seconds still counts as practiced, and the next row's
        // 2592001 is fading.
        QTest::newRow("exactly 30 days") << QStringList{"review_failed@" + QString::number(30 * day) + "#1"}
                                         << PrincipleEvidenceState::practiced << 1 << QList<int>{1};
        QTest::newRow("30 days and a second") << QStringList{"review_failed@" + QString::number(30 * day + 1) + "#1"}
                                              << PrincipleEvidenceState::fading << 1 << QList<int>{1};
        QTest::newRow("future never fades") << QStringList{"review_failed@-" + QString::number(90 * day) + "#1"}
                                            << PrincipleEvidenceState::practiced << 1 << QList<int>{1};
        // The events are given as 9, 3 and must come back as 3, 9, so the result does not depend
        // on input order.
        QTest::newRow("same instant: id text order, greater id strongest")
            << QStringList{"open_response_demonstrated@5#9", "open_response_demonstrated@5#3"}
            << PrincipleEvidenceState::demonstrated << 9 << QList<int>{3, 9};
    }
    void derive()
    {
        QFETCH(QStringList, events);
        QFETCH(PrincipleEvidenceState, state);
        QFETCH(int, strongest);
        QFETCH(QList<int>, active);
        const PrincipleEvidenceProjection p = principleEvidence::derive(parseAll(events), now());
        QCOMPARE(p.state, state);
        // A null id stands for "no strongest event" on both sides, matching 0 in the row.
        QCOMPARE(p.strongestEvent ? p.strongestEvent->id : QUuid(), strongest ? idN(strongest) : QUuid());
        QList<int> ids;
        for (const CanvasPrincipleEvent& e : p.activeEvents)
            ids << e.id.toString(QUuid::WithoutBraces).section(u'-', 4).toInt();
        QCOMPARE(ids, active);
        QCOMPARE(p.latestEvidenceAt.has_value(), !active.isEmpty());
    }

    void resolvePrefersTheFirstRecord()
    {
        const QList<CanvasPrincipleEvent> events = parseAll({"question_authored@10#1"});
        CanvasPrincipleEvidenceProjectionRecord good;
        good.principleTopicId = idN(600);
        good.state = PrincipleEvidenceState::demonstrated;
        good.activeEventIds = {idN(1)};
        CanvasPrincipleEvidenceProjectionRecord broken = good;
        // Event 99 is not among the events, which is what gets this record refused.
        broken.activeEventIds = {idN(99)};
        // The single question alone would derive to encountered, so demonstrated can only have
        // come from the record.
        QCOMPARE(principleEvidence::resolve(idN(600), {good}, events, now()).state, PrincipleEvidenceState::demonstrated);
        // A refused first record falls back to the derivation; later records are not tried.
        QCOMPARE(principleEvidence::resolve(idN(600), {broken, good}, events, now()).state,
                 PrincipleEvidenceState::encountered);
        // Both the record and the event belong to topic 600, so nothing is left for topic 601.
        QCOMPARE(principleEvidence::resolve(idN(601), {good}, events, now()).state,
                 PrincipleEvidenceState::notEncountered);
    }
};

TOVAN_TEST(PrincipleEvidenceDerivationTest)
#include "tst_PrincipleEvidenceDerivation.moc"
