#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace tovan {

// The study guide's file formats; its identity is its raw value.
enum class StudyGuideExportFormat { pdf, markdown, notion, googleDocs };

namespace studyGuideExportFormat {
// pdf, markdown, notion, googleDocs.
const QList<StudyGuideExportFormat>& allCases();
QString rawValue(StudyGuideExportFormat format); // "pdf", "markdown", "notion", "google_docs"
std::optional<StudyGuideExportFormat> fromRawValue(const QString& text); // exact, case-sensitive
// The default file-name ending: "study-guide.pdf", "study-guide.md", "notion-import.zip",
// "google-docs.docx".
QString defaultFileNameEnding(StudyGuideExportFormat format);
// The extension the save dialog asks for: "pdf", "md", "zip", "docx".
QString fileExtension(StudyGuideExportFormat format);
} // namespace studyGuideExportFormat

inline size_t qHash(StudyGuideExportFormat format, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(format), seed);
}

} // namespace tovan
