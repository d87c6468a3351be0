#pragma once

#include <QList>
#include <QString>
#include <QUrl>

namespace tovan {

// One stretch of inline text with one look.
struct NotesInlineRun {
    QString text;
    bool emphasis = false;
    bool strong = false;
    bool code = false;
    bool strikethrough = false;
    QString link; // the link's destination as written; empty for plain text

    bool operator==(const NotesInlineRun&) const = default;
};

namespace notesMarkdown {

// Inline Markdown (emphasis, strong, inline code, links, strikethrough) of one block's text as runs.
// Block syntax stays literal text; spaces and line breaks are kept. Text the parser rejects comes
// back as one plain run.
QList<NotesInlineRun> inlineRuns(const QString& text);

// The runs' texts joined.
QString plainText(const QList<NotesInlineRun>& runs);

// Only web links open from rendered notes; every other scheme stays inert.
bool isOpenableLink(const QUrl& url);

} // namespace notesMarkdown

} // namespace tovan
