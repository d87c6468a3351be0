#include "sources/model/ValidatedSourceFile.h"

#include "foundation/FileSystemError.h"

namespace tovan {

QString SourceFileValidationError::description(Kind kind)
{
    switch (kind) {
    case Kind::unsupported:
        return QStringLiteral("Accepted files: PDF, PowerPoint, TXT, and Markdown.");
    case Kind::empty:
        return QStringLiteral("That file is empty.");
    case Kind::tooLarge:
        return QStringLiteral("Sources must be 32 MB or smaller. Compress the file or split it into smaller files.");
    }
    return {};
}

namespace validatedSourceFileDetail {

// The name as the file system has it: a name whose bytes are not UTF-8 is still this file's name.
QString fileNameOf(const QUrl& url)
{
    const QByteArray path = localFile::nativePath(url);
    return localFile::nameText(path.mid(path.lastIndexOf('/') + 1));
}

QString missingFileText(const QString& name)
{
    return QStringLiteral("The file “") + name + QStringLiteral("” couldn’t be opened because there is no such file.");
}

QString changedWhileReadText(const QString& name)
{
    return QStringLiteral("The file “") + name
           + QStringLiteral("” changed while it was read. Upload it again once it has been saved.");
}

} // namespace validatedSourceFileDetail

SourceFileResourceValues SourceFileResourceValues::read(const QUrl& url)
{
    if (!url.isLocalFile())
        throw TovanError(QStringLiteral("The file “") + url.fileName()
                         + QStringLiteral("” couldn’t be opened because it isn’t on this computer."));
    const std::optional<localFile::Status> status = localFile::status(localFile::nativePath(url));
    if (!status)
        throw TovanError(validatedSourceFileDetail::missingFileText(validatedSourceFileDetail::fileNameOf(url)));
    SourceFileResourceValues values;
    values.isRegularFile = status->isRegular;
    if (status->isRegular) {
        values.fileSize = status->size;
        values.contentType = ContentType{true, std::nullopt};
    }
    return values;
}

const QHash<QString, ValidatedSourceFile::AcceptedType>& ValidatedSourceFile::acceptedTypes()
{
    static const QHash<QString, AcceptedType> table{
        {QStringLiteral("pdf"), {QStringLiteral("application/pdf"), SourceKind::pdf}},
        {QStringLiteral("ppt"), {QStringLiteral("application/vnd.ms-powerpoint"), SourceKind::powerpoint}},
        {QStringLiteral("pptx"),
         {QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation"),
          SourceKind::powerpoint}},
        {QStringLiteral("txt"), {QStringLiteral("text/plain"), SourceKind::text}},
        {QStringLiteral("md"), {QStringLiteral("text/markdown"), SourceKind::markdown}},
    };
    return table;
}

ValidatedSourceFile ValidatedSourceFile::validate(const QUrl& url, std::optional<SourceFileResourceValues> resourceValues)
{
    using Kind = SourceFileValidationError::Kind;
    const SourceFileResourceValues values = resourceValues ? *resourceValues : SourceFileResourceValues::read(url);
    const qint64 size = values.fileSize.value_or(0);
    const QString name = validatedSourceFileDetail::fileNameOf(url);
    // The extension is what follows the last dot of a name that has something before it.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 ? name.mid(dot + 1).toLower() : QString();
    const auto type = acceptedTypes().constFind(extension);
    if (extension.isEmpty() || type == acceptedTypes().cend())
        throw SourceFileValidationError(Kind::unsupported);
    if (values.isRegularFile && !*values.isRegularFile)
        throw SourceFileValidationError(Kind::unsupported);
    if (size < 1)
        throw SourceFileValidationError(Kind::empty);
    if (size > maximumSize)
        throw SourceFileValidationError(Kind::tooLarge);
    if (values.contentType && !values.contentType->conformsToData
        && values.contentType->preferredMIMEType != std::optional<QString>(type->mimeType))
        throw SourceFileValidationError(Kind::unsupported);
    return ValidatedSourceFile{url, name, type->mimeType, type->kind, size};
}

localFile::Contents ValidatedSourceFile::readContents() const
{
    using Kind = SourceFileValidationError::Kind;
    // What is opened is what is checked: the name may point at something else by now.
    localFile::Contents contents;
    try {
        contents = localFile::readRegular(localFile::nativePath(url), maximumSize + 1);
    } catch (const FileSystemError& error) {
        throw TovanError(QStringLiteral("The file “") + name + QStringLiteral("” couldn’t be read: ") + error.detail());
    }
    switch (contents.outcome) {
    case localFile::Contents::Outcome::missing: throw TovanError(validatedSourceFileDetail::missingFileText(name));
    case localFile::Contents::Outcome::notRegular: throw SourceFileValidationError(Kind::unsupported);
    case localFile::Contents::Outcome::changing:
        throw TovanError(validatedSourceFileDetail::changedWhileReadText(name));
    case localFile::Contents::Outcome::read: break;
    }
    // One byte past the limit is enough to know the file grew too large since it was checked.
    if (contents.bytes.size() > maximumSize)
        throw SourceFileValidationError(Kind::tooLarge);
    if (contents.bytes.isEmpty())
        throw SourceFileValidationError(Kind::empty);
    return contents;
}

void ValidatedSourceFile::checkUnchanged(const localFile::Contents& read) const
{
    if (!localFile::stillHolds(read))
        throw TovanError(validatedSourceFileDetail::changedWhileReadText(name));
}

} // namespace tovan
