#pragma once

#include "contracts/exports/StudyGuideExportFormat.h"

#include <QString>

#include <optional>

// File names of exports: the names proposed in the save dialog and the name a downloaded export is
// parked under. Pure functions; the client and the media model share them.
namespace tovan::exportFileNames {

// The longest file name the file systems here take, in UTF-8 bytes (NAME_MAX).
inline constexpr int maximumFileNameBytes = 255;
// Names are cut to this many user-perceived characters.
inline constexpr int maximumFileNameCharacters = 180;

// Diacritics and width differences folded away, lower-cased, split at every character that is not
// a letter, mark or number of any script, joined with "-"; "tovan" when nothing is left. Only
// those two foldings: "ß" stays "ß" (the search folding would make it "ss").
QString exportSlug(const QString& name);
// exportSlug(name) + "-" + the format's ending ("biology-study-guide.pdf").
QString defaultStudyGuideFileName(const QString& name, StudyGuideExportFormat format);
// The workspace name and, when given, the notebook title joined by "-", slugged, + ".apkg".
QString ankiDeckFileName(const QString& workspaceName, const std::optional<QString>& notebookTitle);

// Trimmed, reduced to its last path component, control and format characters and "/", "\", ":"
// replaced by "-", trimmed again, cut at a character boundary to 180 characters and 255 UTF-8
// bytes; `fallback` when nothing usable is left ("", "." or "..").
QString sanitizedExportFileName(const QString& name, const QString& fallback);
// The extension after the last "." of the last path component, as written; empty when there is
// none or the only "." starts the name.
QString pathExtension(const QString& name);
// The sanitized candidate when it keeps the fallback's extension (without regard to case), else the
// fallback.
QString acceptedExportFileName(const QString& candidate, const QString& fallback);
// The name of a downloaded export from its "Content-Disposition" value: the extended UTF-8 name,
// else the quoted name, else the bare one, accepted only with the suggested name's extension.
QString contentDispositionFileName(const std::optional<QString>& header, const QString& suggested);

// `name` cut at a character boundary to at most `maximumBytes` UTF-8 bytes.
QString prefixFittingBytes(const QString& name, int maximumBytes);

} // namespace tovan::exportFileNames
