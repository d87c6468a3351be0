/*
 * Decides whether a local file may be uploaded and later reads its bytes. validate takes what the
 * file system says of a URL, from the caller or from SourceFileResourceValues::read, and turns it
 * into a ValidatedSourceFile or throws. That value records one moment and holds no open file, so
 * readContents opens the path again and repeats the regular-file and size checks on what it
 * opened. The contents it returns can be handed to checkUnchanged, which throws once the file no
 * longer matches them.
 */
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
    // Reached only by a value outside the enum, since the switch handles all its kinds. There is
    // no default, so a compiler can warn about a kind added later.
    return {};
}

namespace validatedSourceFileDetail {

// Without a slash lastIndexOf gives -1 and mid(0) keeps the whole path; "/a/b.pdf" gives "b.pdf".
QString nameOf(const QByteArray& path) { return localFile::nameText(path.mid(path.lastIndexOf('/') + 1)); }

// The name as the file system has it: a name whose bytes are not UTF-8 is still this file's name.
QString fileNameOf(const QUrl& url)
{
    // Unlike pathOf, this does not throw when no path was found: it falls back to the URL's own
    // path, so a message still has a name to show.
    return nameOf(localFile::foundPath(url).value_or(localFile::nativePath(url)));
}

QString sharedReadingText(const QString& name)
{
    return QStringLiteral("The file “") + name
           + QStringLiteral("” couldn’t be opened: its name isn’t UTF-8, and another file in its folder reads the same. "
                            "Rename it and add it again.");
}

// The path of the file `url` names; throws when the name cannot tell one file from another.
QByteArray pathOf(const QUrl& url)
{
    const std::optional<QByteArray> found = localFile::foundPath(url);
    if (!found)
        throw TovanError(sharedReadingText(nameOf(localFile::nativePath(url))));
    return *found;
}

std::optional<SourceFileResourceValues::SpecialFile> specialFileOf(localFile::Kind kind)
{
    using S = SourceFileResourceValues::SpecialFile;
    // Only kinds with a wording of their own give a value. A folder gives nullopt, and the callers
    // then refuse it as not regular, with the "unsupported" text.
    switch (kind) {
    case localFile::Kind::namedPipe: return S::namedPipe;
    case localFile::Kind::socket: return S::socket;
    case localFile::Kind::device: return S::device;
    case localFile::Kind::regular:
    case localFile::Kind::directory:
    case localFile::Kind::link: // links are followed here
    case localFile::Kind::other: break;
    }
    return std::nullopt;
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
    const QByteArray path = validatedSourceFileDetail::pathOf(url);
    const std::optional<localFile::Status> status = localFile::status(path);
    if (!status)
        throw TovanError(validatedSourceFileDetail::missingFileText(validatedSourceFileDetail::nameOf(path)));
    SourceFileResourceValues values;
    values.isRegularFile = status->isRegular;
    values.specialFile = validatedSourceFileDetail::specialFileOf(status->kind);
    // Size and type stay absent for anything but a regular file. validate takes an absent size as
    // 0, so it has to check for a regular file before it looks at the size.
    if (status->isRegular) {
        values.fileSize = status->size;
        // conformsToData is true here, so validate skips its MIME comparison for values read from
        // disk; that comparison matters only for values a caller supplies.
        values.contentType = ContentType{true, std::nullopt};
    }
    return values;
}

QString SourceFileResourceValues::specialFileText(const QString& name, SpecialFile kind)
{
    const QString what = kind == SpecialFile::namedPipe ? QStringLiteral("a named pipe")
                         : kind == SpecialFile::socket  ? QStringLiteral("a socket")
                                                        : QStringLiteral("a device");
    return QStringLiteral("“") + name + QStringLiteral("” is ") + what + QStringLiteral(", not a file, so it can’t be uploaded.");
}

const QHash<QString, ValidatedSourceFile::AcceptedType>& ValidatedSourceFile::acceptedTypes()
{
    // Built on the first call and shared from then on. validate relies on that: the iterator from
    // constFind and the cend it is compared with must belong to the same hash. Keys must be
    // lower-case, as validate lowers the extension before the lookup.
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
    // Values given by the caller are taken as they are, without asking the file system for size or
    // kind; the name below is still looked up.
    const SourceFileResourceValues values = resourceValues ? *resourceValues : SourceFileResourceValues::read(url);
    const qint64 size = values.fileSize.value_or(0);
    const QString name = validatedSourceFileDetail::fileNameOf(url);
    // A pipe, a socket or a device is no file whatever it is called: its name is not the cause.
    if (values.specialFile)
        throw TovanError(SourceFileResourceValues::specialFileText(name, *values.specialFile));
    // The extension is what follows the last dot of a name that has something before it.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "Report.PDF" has its dot at 6 and gives "pdf". ".pdf" (dot at 0), "notes" (-1) and "notes."
    // all give an empty extension and are refused as unsupported.
    const QString extension = dot > 0 ? name.mid(dot + 1).toLower() : QString();
    const auto type = acceptedTypes().constFind(extension);
    if (extension.isEmpty() || type == acceptedTypes().cend())
        throw SourceFileValidationError(Kind::unsupported);
    // An absent value passes; only a file reported as not regular is refused. This has to stay
    // before the size check: a folder called "a.pdf" has no size and would be reported as an empty
    // file.
    if (values.isRegularFile && !*values.isRegularFile)
        throw SourceFileValidationError(Kind::unsupported);
    if (size < 1)
        throw SourceFileValidationError(Kind::empty);
    // The limit itself is allowed: 33554432 bytes pass, 33554433 do not.
    if (size > maximumSize)
        throw SourceFileValidationError(Kind::tooLarge);
    // A type that is not generic data must have exactly the MIME type the extension gives. One
    // without a preferred MIME type never equals it and is refused.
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
        contents = localFile::readRegular(validatedSourceFileDetail::pathOf(url), maximumSize + 1);
    } catch (const FileSystemError& error) {
        throw TovanError(QStringLiteral("The file “") + name + QStringLiteral("” couldn’t be read: ") + error.detail());
    }
    // Each outcome but `read` throws here, so the size checks below never judge the bytes of a
    // failed read.
    switch (contents.outcome) {
    case localFile::Contents::Outcome::missing: throw TovanError(validatedSourceFileDetail::missingFileText(name));
    case localFile::Contents::Outcome::notRegular:
        if (const auto special = validatedSourceFileDetail::specialFileOf(contents.found))
            throw TovanError(SourceFileResourceValues::specialFileText(name, *special));
        throw SourceFileValidationError(Kind::unsupported);
    case localFile::Contents::Outcome::changing:
        throw TovanError(validatedSourceFileDetail::changedWhileReadText(name));
    case localFile::Contents::Outcome::read: break;
    }
    // One byte past the limit is enough to know the file grew too large since it was checked.
    if (contents.bytes.size() > maximumSize)
        throw SourceFileValidationError(Kind::tooLarge);
    // validate refused an empty file, but it may have been cut to nothing since.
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
