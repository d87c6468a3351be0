#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace tovan {

// Asks the learner where an export goes. Main thread.
class ExportDestinationChoosing {
public:
    virtual ~ExportDestinationChoosing() = default;
    // Given a suggested file name and an extension without the dot: the path of the file to write,
    // or nothing when the learner declines.
    virtual QCoro::Task<std::optional<QString>> destination(QString suggestedName, QString extension) = 0;
};

// `name` without as many trailing "." + `extension` as it ends with (compared without regard to
// case); a name that is only that suffix stays whole ("guide.pdf.PDF" → "guide", ".pdf" → ".pdf").
QString strippingFileExtension(const QString& name, const QString& extension);
// The chosen path in the form an export is written to: in the chosen folder, the chosen name
// without the extension, then exactly one "." and the extension as the caller gave it
// ("Final.PDF" → "Final.pdf", "guide.pdf.pdf" → "guide.pdf").
QString normalizedExportDestination(const QString& chosenPath, const QString& extension);

} // namespace tovan
