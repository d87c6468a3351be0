/*
 * Builds the labelled rows of overview text and major terms from learning records. rows chooses
 * which records count, majorTerms gathers from their terms blocks, and termItems cuts one Markdown
 * body into single terms. Repeats are dropped by folded text, first within a body and then across
 * blocks, and the spelling met first is the one kept.
 */
#include "notes/model/NotesOrientationRow.h"

#include "foundation/TextFolding.h"

#include <QRegularExpression>
#include <QSet>

namespace tovan {

// The labels also serve as row ids through id(), so changing a text changes the row's identity.
const QString NotesOrientationRow::overviewLabel = QStringLiteral("Bird\u2019s Eye View");
const QString NotesOrientationRow::termsLabel = QStringLiteral("Major Terms");

QList<NotesOrientationRow> NotesOrientationRow::rows(const QList<WorkspaceLearningRecord>& records,
                                                     const std::optional<QUuid>& selectedCanvasID)
{
    QList<NotesOrientationRow> result;
    if (!selectedCanvasID) {
        const QStringList terms = majorTerms(records);
        if (!terms.isEmpty())
            result.append({termsLabel, NotesOrientationValue::terms(terms)});
        return result;
    }
    const auto record = std::find_if(records.cbegin(), records.cend(),
                                     [&](const WorkspaceLearningRecord& r) { return r.canvasID == *selectedCanvasID; });
    // A selected notebook without a record gives no rows; it does not fall back to the terms of
    // all records.
    if (record == records.cend())
        return result;
    // Only the first overview is considered: when its body is empty, a later one is not tried.
    const auto overview = std::find_if(record->blocks.cbegin(), record->blocks.cend(),
                                       [](const NoteBlock& b) { return b.kind == NoteBlockKind::overview; });
    if (overview != record->blocks.cend() && !overview->bodyMarkdown.isEmpty())
        result.append({overviewLabel, NotesOrientationValue::markdown(overview->bodyMarkdown)});
    const QStringList terms = majorTerms({*record});
    if (!terms.isEmpty())
        result.append({termsLabel, NotesOrientationValue::terms(terms)});
    return result;
}

QStringList NotesOrientationRow::majorTerms(const QList<WorkspaceLearningRecord>& records)
{
    QStringList result;
    QSet<QString> seen;
    for (const WorkspaceLearningRecord& record : records)
        for (const NoteBlock& block : record.blocks) {
            if (block.kind != NoteBlockKind::terms)
                continue;
            for (const QString& item : termItems(block.bodyMarkdown)) {
                const QString folded = text::fold(item);
                if (seen.contains(folded))
                    continue;
                seen.insert(folded);
                result.append(item);
            }
        }
    return result;
}

QStringList NotesOrientationRow::termItems(const QString& markdown)
{
    // The multiline option lets ^ match at each line start. White space must follow the marker, so
    // "-5" keeps its minus sign.
    static const QRegularExpression listMarkers(
        QStringLiteral("^\\s*[-*+]\\s+"),
        QRegularExpression::MultilineOption | QRegularExpression::UseUnicodePropertiesOption);
    // Removes these characters anywhere, also inside a word: "max_flow" becomes "maxflow".
    static const QRegularExpression emphasis(QStringLiteral("[*_`#]"), QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression separators(QStringLiteral("[,;\\n]"));
    QString text = markdown;
    text.replace(listMarkers, QString());
    text.replace(emphasis, QString());
    QStringList result;
    QSet<QString> seen;
    // For example, "- **Mitosis**." followed by the line "- Meiosis, Mitosis" splits into
    // "Mitosis.", "Meiosis" and " Mitosis", and yields Mitosis and Meiosis.
    for (const QString& piece : text.split(separators)) {
        QString term = text::trimmed(piece);
        while (term.endsWith(QLatin1Char('.')))
            term.chop(1);
        // Trimmed again because dropping the stop can bare a space, as in "Cell ."; a piece of
        // stops alone ends up empty and is skipped.
        term = text::trimmed(term);
        if (term.isEmpty())
            continue;
        const QString folded = text::fold(term);
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        result.append(term);
    }
    return result;
}

} // namespace tovan
