#pragma once

#include "backend/repositories/WorkspaceLearningRecord.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <variant>

namespace tovan {

// What an orientation row shows: a Markdown body or a list of single terms.
struct NotesOrientationValue {
    struct Markdown {
        QString text;
        friend bool operator==(const Markdown&, const Markdown&) = default;
    };
    struct Terms {
        QStringList terms;
        friend bool operator==(const Terms&, const Terms&) = default;
    };
    std::variant<Markdown, Terms> value;

    static NotesOrientationValue markdown(QString text) { return {Markdown{std::move(text)}}; }
    static NotesOrientationValue terms(QStringList terms) { return {Terms{std::move(terms)}}; }
    const QString* markdownText() const { return std::get_if<Markdown>(&value) ? &std::get<Markdown>(value).text : nullptr; }
    const QStringList* termList() const { return std::get_if<Terms>(&value) ? &std::get<Terms>(value).terms : nullptr; }

    friend bool operator==(const NotesOrientationValue&, const NotesOrientationValue&) = default;
};

// One row of the table above the notes; identified by its label.
struct NotesOrientationRow {
    QString label;
    NotesOrientationValue value;

    QString id() const { return label; }

    static const QString overviewLabel; // "Bird’s Eye View"
    static const QString termsLabel;    // "Major Terms"

    // With a notebook selected: its first overview (when not empty) and its terms; with none, the
    // terms of every record. Zero to two rows.
    static QList<NotesOrientationRow> rows(const QList<WorkspaceLearningRecord>& records,
                                           const std::optional<QUuid>& selectedCanvasID);
    // The terms of every terms block, in order, each folded form once.
    static QStringList majorTerms(const QList<WorkspaceLearningRecord>& records);
    // One terms body split into single terms: list markers and emphasis removed, split at commas,
    // semicolons and line feeds, trailing full stops dropped, each folded form once.
    static QStringList termItems(const QString& markdown);

    friend bool operator==(const NotesOrientationRow&, const NotesOrientationRow&) = default;
};

} // namespace tovan
