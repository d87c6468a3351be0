/*
 * Turns canvas notes, principle states and citations into the labels, colours, indents and block
 * lists that the learning record shows. A principle's state first becomes a label through
 * statusLabel, and that exact text is then the key for both principleStatusLook and
 * principlesSummary, so a wording change in one must be made in all three. Notes are split by
 * overviewBlocks, whose result notesOutsideOverview subtracts from the full list. The functions
 * keep no state between calls.
 */
#include "canvas/model/CanvasInsightsPresentation.h"

#include "foundation/CountedNoun.h"
#include "foundation/LocaleDates.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace tovan::canvasInsights {

QString statusLabel(PrincipleEvidenceState state)
{
    switch (state) {
    case PrincipleEvidenceState::notEncountered: return QStringLiteral("Not encountered");
    case PrincipleEvidenceState::encountered: return QStringLiteral("Encountered");
    case PrincipleEvidenceState::practiced: return QStringLiteral("Practiced");
    case PrincipleEvidenceState::demonstrated: return QStringLiteral("Demonstrated");
    case PrincipleEvidenceState::fading: return QStringLiteral("Practiced earlier");
    }
    // Reached by a value that no case names. With no default label in the switch, compilers can
    // warn when an enumerator is left out.
    return QStringLiteral("Not encountered");
}

PrincipleStatusLook principleStatusLook(const QString& status)
{
    PrincipleStatusLook look;
    look.symbol = status == u"Not encountered" ? QStringLiteral("square") : QStringLiteral("graduationcap.fill");
    if (status == u"Demonstrated") {
        look.fixedColor = QColor::fromRgbF(0.08f, 0.52f, 0.30f);
        look.explanation = QStringLiteral("A supported open-ended learner response demonstrates this principle.");
    } else if (status == u"Practiced") {
        look.fixedColor = QColor::fromRgbF(0.08f, 0.45f, 0.27f);
        look.explanation = QStringLiteral("Practice evidence from your questions, quizzes, or reviews supports this principle.");
    } else if (status == u"Encountered") {
        look.fixedColor = QColor::fromRgbF(0.66f, 0.43f, 0.05f);
        look.explanation =
            QStringLiteral("A learner-authored question encountered this principle, but no practice evidence exists yet.");
    } else if (status == u"Practiced earlier") {
        // fixedColor stays invalid here, which makes color() take the palette's colour for this
        // role and the current scheme.
        look.role = SemanticColor::orange;
        look.explanation = QStringLiteral("This principle has retained practice evidence, but it is old enough to revisit.");
    } else {
        look.role = SemanticColor::secondaryLabel;
        look.explanation =
            QStringLiteral("This principle is mapped in the learning record, but no learner evidence is attached yet.");
    }
    return look;
}

QColor recordGreen() { return QColor::fromRgbF(0.08f, 0.45f, 0.27f); }
QColor evidenceGreen() { return QColor::fromRgbF(0.08f, 0.50f, 0.27f); }

QList<CanvasNoteBlock> overviewBlocks(const QList<CanvasNoteBlock>& notes)
{
    QList<CanvasNoteBlock> kept;
    for (const CanvasNoteBlock& block : notes) {
        // Lower-cased because contains() is case-sensitive by default; the search texts must
        // therefore stay in lower case.
        const QString title = block.title.toLower();
        if (title.contains(u"bird's eye") || title.contains(u"major terms"))
            kept.append(block);
    }
    std::stable_sort(kept.begin(), kept.end(),
                     [](const CanvasNoteBlock& a, const CanvasNoteBlock& b) { return a.position < b.position; });
    // Cutting after the sort keeps the lowest positions: matches at 7, 2 and 5 leave 2 and 5.
    if (kept.size() > 2)
        kept.resize(2);
    return kept;
}

QList<CanvasNoteBlock> notesOutsideOverview(const QList<CanvasNoteBlock>& notes)
{
    // Exclusion goes by id, not by title, so a third matching block that the overview cut off
    // still appears among the rest.
    QSet<QUuid> overview;
    for (const CanvasNoteBlock& block : overviewBlocks(notes))
        overview.insert(block.id);
    QList<CanvasNoteBlock> rest;
    for (const CanvasNoteBlock& block : notes) {
        if (!overview.contains(block.id))
            rest.append(block);
    }
    return rest;
}

QString notesSummary(qsizetype noteCount)
{
    return countedNoun(noteCount, QStringLiteral("note"), QStringLiteral("notes")) + QStringLiteral(" from this canvas");
}

QString principlesSummary(const QStringList& statusLabels)
{
    QHash<QString, int> counts;
    for (const QString& label : statusLabels)
        ++counts[label];
    // value() gives 0 for a label that never occurred. Two "Practiced" and one "Demonstrated" read
    // as 2, 0 and 0, so the numbers can sum to less than the list's length.
    return QString::number(counts.value(QStringLiteral("Practiced"))) + QStringLiteral(" practiced · ")
           + QString::number(counts.value(QStringLiteral("Encountered"))) + QStringLiteral(" encountered · ")
           + QString::number(counts.value(QStringLiteral("Not encountered"))) + QStringLiteral(" not encountered");
}

// A negative depth counts as 0, and depth 7 gives 5 × 17 = 85.
int noteRowIndent(int depth) { return std::clamp(depth, 0, 5) * 17; }
int principleRowIndent(int depth) { return std::clamp(depth, 0, 6) * 27; }
// Follows the row's clamped indent: depth 2 gives 54 + 49 = 103, and from depth 6 on it stays at
// 211.
int principleDetailIndent(int depth) { return principleRowIndent(depth) + 49; }

QString citationLocation(const CanvasCitation& citation)
{
    // Tests whether a page number is present, not its value; a present one wins over the section
    // label.
    if (citation.pageNumber)
        return QStringLiteral("p.") + QString::number(*citation.pageNumber);
    return citation.sectionLabel;
}

QString questionAuthoredLine(const QDateTime& createdAt, const QLocale& locale)
{
    return QStringLiteral("Question authored · ") + formatDateSkeleton(createdAt, QStringLiteral("MMMd"), locale);
}

} // namespace tovan::canvasInsights
