/*
 * Checks the text, symbols and colours that the mind map's inspector shows for a principle, its
 * evidence events and its learning gaps. The helpers build events with predictable ids and dates,
 * and the slots pass them to the mindMapInspector functions and compare the results with fixed
 * wording. For an evidence row the order matters: the event's question is looked up first, and
 * that result then decides the title and whether the row opens. Most slots run once per row of the
 * table filled by their _data partner.
 */
#include "MindMapFixtures.h"
#include "TestRegistry.h"

#include "mindmap/model/MindMapInspectorContent.h"

#include <QTest>

using namespace tovan;

namespace tst_mindmapinspectorcontent {

// The number is written in decimal and padded to the 12 digits of the last UUID group, so
// eventID(12) ends in 000000000012. listedEvents reads it back from there, which a hexadecimal
// form would break.
QUuid eventID(int n) { return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

// A higher n means a later event: n = 3 falls on 4 January 2026. The fixed UTC start keeps the
// dates independent of the clock and time zone of the machine.
CanvasPrincipleEvent makeEvent(int n, const QString& type = QStringLiteral("question_authored"))
{
    CanvasPrincipleEvent e;
    e.id = eventID(n);
    e.eventType = type;
    e.occurredAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addDays(n);
    return e;
}

} // namespace tst_mindmapinspectorcontent

using namespace tst_mindmapinspectorcontent;


class tst_MindMapInspectorContent : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void evidenceLabels_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("label");
        // Qt Test stores a plain string literal as a QString, so these values match the QString
        // columns without a conversion.
        QTest::newRow("authored") << "question_authored" << "Question authored";
        QTest::newRow("review attempted") << "review_attempted" << "Review attempted";
        QTest::newRow("review recalled") << "review_recalled" << "Review recalled";
        QTest::newRow("a failed review reads as missed") << "review_failed" << "Review missed";
        QTest::newRow("quiz attempted") << "quiz_attempted" << "Quiz attempted";
        QTest::newRow("quiz correct") << "quiz_answer_correct" << "Quiz answer correct";
        QTest::newRow("quiz incomplete") << "quiz_answer_incomplete" << "Quiz answer incomplete";
        QTest::newRow("quiz incorrect") << "quiz_answer_incorrect" << "Quiz answer incorrect";
        QTest::newRow("demonstrated") << "open_response_demonstrated" << "Open response demonstrated";
        // A type outside the table gets a general label instead of an empty one, so an event of an
        // unfamiliar type still has a readable title.
        QTest::newRow("another type") << "note_linked" << "Learning evidence";
        QTest::newRow("types compare exactly") << "Question_Authored" << "Learning evidence";
    }
    void evidenceLabels()
    {
        QFETCH(QString, type);
        QFETCH(QString, label);
        QCOMPARE(mindMapInspector::evidenceLabel(type), label);
    }

    void evidenceSymbols_data()
    {
        QTest::addColumn<bool>("hasQuestion");
        QTest::addColumn<int>("artifact"); // -1: none, else the kind
        QTest::addColumn<QString>("symbol");
        using Kind = CanvasPrincipleEvidenceArtifact::Kind;
        // A question outranks the artifact: the review kind alone would give "rectangle.stack", as
        // the next row shows.
        QTest::newRow("a question") << true << int(Kind::review) << "message";
        QTest::newRow("a review artifact") << false << int(Kind::review) << "rectangle.stack";
        QTest::newRow("a quiz artifact") << false << int(Kind::quiz) << "checklist";
        QTest::newRow("a source artifact") << false << int(Kind::source) << "checklist";
        // The event still has the type question_authored here, yet gets no "message" symbol. The
        // symbol follows questionId, not the event type.
        QTest::newRow("nothing") << false << -1 << "checklist";
    }
    void evidenceSymbols()
    {
        QFETCH(bool, hasQuestion);
        QFETCH(int, artifact);
        QFETCH(QString, symbol);
        CanvasPrincipleEvent e = makeEvent(1);
        if (hasQuestion)
            e.questionId = eventID(50);
        // The column holds the kind as an int so that -1 can stand for no artifact; other values
        // are cast back to the enum below.
        if (artifact >= 0) {
            CanvasPrincipleEvidenceArtifact a;
            a.kind = CanvasPrincipleEvidenceArtifact::Kind(artifact);
            a.label = QStringLiteral("Artifact");
            e.artifact = a;
        }
        QCOMPARE(mindMapInspector::evidenceSymbol(e), symbol);
    }

    void suggestedNextStep_data()
    {
        QTest::addColumn<std::optional<QString>>("draft");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the draft, trimmed") << std::optional<QString>("\n  What limits diffusion?\n\n")
                                            << "What limits diffusion?";
        // A draft of nothing but white space counts as no draft. The reason then comes back with
        // its outer spaces intact, since only the draft is trimmed.
        QTest::newRow("a blank draft gives the reason") << std::optional<QString>(" \n\t ") << "  Reason as sent ";
        QTest::newRow("no draft gives the reason") << std::optional<QString>() << "  Reason as sent ";
    }
    void suggestedNextStep()
    {
        QFETCH(std::optional<QString>, draft);
        QFETCH(QString, expected);
        CanvasLearningGap gap;
        gap.reason = QStringLiteral("  Reason as sent ");
        gap.draft = draft;
        QCOMPARE(mindMapInspector::suggestedNextStep(gap), expected);
    }

    void listedEvents_data()
    {
        QTest::addColumn<int>("active");
        QTest::addColumn<QList<int>>("listed");
        QTest::newRow("none") << 0 << QList<int>{};
        QTest::newRow("fewer than five, newest first") << 3 << QList<int>{3, 2, 1};
        // Of events 1 to 12 the last five are 8 to 12, and turning them round gives 12, 11, 10, 9,
        // 8.
        QTest::newRow("twelve: the last five, newest first") << 12 << QList<int>{12, 11, 10, 9, 8};
    }
    void listedEvents()
    {
        QFETCH(int, active);
        QFETCH(QList<int>, listed);
        PrincipleEvidenceProjection projection;
        // Events go in oldest first, by position and by date alike; the expected lists run the
        // other way.
        for (int i = 1; i <= active; ++i)
            projection.activeEvents.append(makeEvent(i));
        QList<int> shown;
        // The fifth dash-separated part of the id is the padded number, and toInt drops its
        // leading zeros: 000000000012 becomes 12.
        for (const CanvasPrincipleEvent& e : mindMapInspector::listedEvents(projection))
            shown.append(e.id.toString(QUuid::WithoutBraces).section(u'-', 4).toInt());
        QCOMPARE(shown, listed);
    }

    void stateTable_data()
    {
        QTest::addColumn<PrincipleEvidenceState>("state");
        QTest::addColumn<int>("mark");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("reasonStart");
        using K = MindMapNodeMark::Kind;
        QTest::newRow("not encountered") << PrincipleEvidenceState::notEncountered << int(K::notEncountered)
                                         << "Not encountered" << "No learner evidence";
        QTest::newRow("encountered") << PrincipleEvidenceState::encountered << int(K::encountered) << "Encountered"
                                     << "A learner-authored question";
        QTest::newRow("practiced") << PrincipleEvidenceState::practiced << int(K::practiced) << "Practiced"
                                   << "The learner attempted";
        QTest::newRow("demonstrated") << PrincipleEvidenceState::demonstrated << int(K::demonstrated)
                                      << "Demonstrated" << "The learner supplied";
        // Fading has no glyph of its own in this table: it borrows the encountered one, so the
        // label, reason and colour have to tell the two states apart.
        QTest::newRow("fading shows the encountered glyph") << PrincipleEvidenceState::fading << int(K::encountered)
                                                            << "Practiced earlier"
                                                            << "The most recent retained practice evidence is more than 30 days old.";
    }
    void stateTable()
    {
        QFETCH(PrincipleEvidenceState, state);
        QFETCH(int, mark);
        QFETCH(QString, label);
        QFETCH(QString, reasonStart);
        const mindMapInspector::StatePresentation p = mindMapInspector::statePresentation(state);
        QCOMPARE(int(p.markKind), mark);
        QCOMPARE(p.label, label);
        // Only the start of the reason is compared, so the rest of the wording may change without
        // touching the table. On failure the whole reason is printed.
        QVERIFY2(p.reason.startsWith(reasonStart), qPrintable(p.reason));
        // This ties the inspector to the shared palette without fixing a value; the colours slot
        // below pins the actual numbers for fading.
        QCOMPARE(p.color, mindMapColours::state(state));
    }

    void evidenceRows_data()
    {
        QTest::addColumn<bool>("questionKnown");  // the event names a question the notebook has
        QTest::addColumn<bool>("questionMissing"); // the event names a question the notebook lost
        QTest::addColumn<bool>("artifact");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("symbol");
        // The title is taken from the first of these that exists: the question's text, the
        // artifact's label, the label of the event type. This row has both a question and an
        // artifact, so it proves the question comes first.
        QTest::newRow("its question") << true << false << true << "Why is ATP unstable?" << true << "message";
        QTest::newRow("a lost question, an artifact") << false << true << true << "Quiz: energy" << true << "message";
        // The symbol stays "message" because the event still names a question, although that
        // question can't be found. With no artifact either, there is nothing to open and the title
        // falls back to the event type.
        QTest::newRow("a lost question, nothing else")
            << false << true << false << "Question authored" << false << "message";
        QTest::newRow("an artifact only") << false << false << true << "Quiz: energy" << true << "checklist";
        QTest::newRow("nothing") << false << false << false << "Question authored" << false << "checklist";
    }
    void evidenceRows()
    {
        QFETCH(bool, questionKnown);
        QFETCH(bool, questionMissing);
        QFETCH(bool, artifact);
        QFETCH(QString, title);
        QFETCH(bool, opens);
        QFETCH(QString, symbol);
        CanvasQuestion known;
        known.id = eventID(60);
        known.questionText = QStringLiteral("Why is ATP unstable?");
        // Only id 60 is in the table, so an event that names id 61 stands for one whose question
        // is gone.
        const QHash<QUuid, CanvasQuestion> questions = mindMapInspector::questionsByID({known});
        CanvasPrincipleEvent e = makeEvent(1);
        if (questionKnown)
            e.questionId = known.id;
        // No row sets both question flags; if one did, this assignment would replace the known id
        // and the lookup would find nothing.
        if (questionMissing)
            e.questionId = eventID(61);
        if (artifact) {
            CanvasPrincipleEvidenceArtifact a;
            a.kind = CanvasPrincipleEvidenceArtifact::Kind::quiz;
            a.label = QStringLiteral("Quiz: energy");
            e.artifact = a;
        }
        // The title and the opening check take this lookup result, whereas evidenceSymbol gets the
        // event alone. That is why a lost question changes the first two but not the symbol.
        const std::optional<CanvasQuestion> question = mindMapInspector::evidenceQuestion(e, questions);
        QCOMPARE(question.has_value(), questionKnown);
        QCOMPARE(mindMapInspector::evidenceTitle(e, question), title);
        QCOMPARE(mindMapInspector::canOpenEvidence(e, question), opens);
        QCOMPARE(mindMapInspector::evidenceSymbol(e), symbol);
    }

    void headerAndDescription()
    {
        // With neither a parent nor a reason set, the principle is captioned as the target and
        // gets the stock description.
        CanvasPrinciple target;
        target.title = QStringLiteral("Cells run on energy");
        QCOMPARE(mindMapInspector::headerCaption(target), QStringLiteral("TARGET CONCEPT"));
        QCOMPARE(mindMapInspector::description(target),
                 QStringLiteral("This concept is part of the prerequisite foundation for the target."));
        // The copy keeps the title and gains a parent and a reason, so the changed caption and
        // description can't come from the title.
        CanvasPrinciple below = target;
        below.parentId = eventID(9);
        below.reason = QStringLiteral("Because.");
        QCOMPARE(mindMapInspector::headerCaption(below), QStringLiteral("PRINCIPLE"));
        QCOMPARE(mindMapInspector::description(below), QStringLiteral("Because."));
    }

    void colours()
    {
        // Both sides pass through QColor's own rounding of the components, so an exact comparison
        // works despite the decimal fractions.
        QCOMPARE(mindMapColours::state(PrincipleEvidenceState::fading), QColor::fromRgbF(0.45f, 0.55f, 0.7f));
        QCOMPARE(mindMapColours::learningGap(), QColor::fromRgbF(0.83f, 0.48f, 0.21f));
        // The f suffix matters: QCOMPARE wants the same type on both sides, and alphaF gives a
        // float here.
        QCOMPARE(mindMapColours::state(PrincipleEvidenceState::fading).alphaF(), 1.0f);
    }
};

TOVAN_TEST(tst_MindMapInspectorContent)
#include "tst_MindMapInspectorContent.moc"
