#pragma once

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace standin {

class StandinServer;

// One block of a notebook's learning record: its organised notes.
struct NoteBlock {
    QUuid id;
    std::optional<QUuid> parentId;
    QString blockKey;
    QString kind; // "overview", "terms", "section" or "question"
    QString title;
    QString bodyMarkdown;
    qint64 position = 0;
    QList<QUuid> evidence; // supporting questions
    int depth = 0;         // 0 for a block without a parent; set by notesOf
};

// The notebook's note blocks in reading order: each block before its children, siblings by
// position; empty when nothing was organised for it.
QList<NoteBlock> notesOf(StandinServer& server, const QUuid& notebookId);

} // namespace standin
