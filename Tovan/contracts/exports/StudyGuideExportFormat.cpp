/*
 * Holds the text tables for the study guide formats: wire name, default file-name ending and save
 * extension. Reading a wire name goes through allCases and rawValue, so a format missing from
 * either cannot be read back.
 */
#include "contracts/exports/StudyGuideExportFormat.h"

namespace tovan::studyGuideExportFormat {

const QList<StudyGuideExportFormat>& allCases()
{
    // Built once, on the first call; later calls return a reference to the same list.
    static const QList<StudyGuideExportFormat> cases{StudyGuideExportFormat::pdf, StudyGuideExportFormat::markdown,
                                                     StudyGuideExportFormat::notion, StudyGuideExportFormat::googleDocs};
    return cases;
}

QString rawValue(StudyGuideExportFormat format)
{
    switch (format) {
    case StudyGuideExportFormat::pdf: return QStringLiteral("pdf");
    case StudyGuideExportFormat::markdown: return QStringLiteral("markdown");
    case StudyGuideExportFormat::notion: return QStringLiteral("notion");
    // The one raw value that differs from its enumerator's name.
    case StudyGuideExportFormat::googleDocs: return QStringLiteral("google_docs");
    }
    return {};
}

std::optional<StudyGuideExportFormat> fromRawValue(const QString& text)
{
    for (const StudyGuideExportFormat format : allCases())
        if (rawValue(format) == text)
            return format;
    return std::nullopt;
}

QString defaultFileNameEnding(StudyGuideExportFormat format)
{
    switch (format) {
    case StudyGuideExportFormat::pdf: return QStringLiteral("study-guide.pdf");
    case StudyGuideExportFormat::markdown: return QStringLiteral("study-guide.md");
    // The suffix here has to agree with fileExtension, which keeps its own table:
    // "notion-import.zip" goes with "zip". Change both together.
    case StudyGuideExportFormat::notion: return QStringLiteral("notion-import.zip");
    case StudyGuideExportFormat::googleDocs: return QStringLiteral("google-docs.docx");
    }
    return {};
}

QString fileExtension(StudyGuideExportFormat format)
{
    switch (format) {
    case StudyGuideExportFormat::pdf: return QStringLiteral("pdf");
    case StudyGuideExportFormat::markdown: return QStringLiteral("md");
    case StudyGuideExportFormat::notion: return QStringLiteral("zip");
    case StudyGuideExportFormat::googleDocs: return QStringLiteral("docx");
    }
    return {};
}

} // namespace tovan::studyGuideExportFormat
