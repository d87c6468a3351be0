#pragma once

#include "contracts/sources/SourceKind.h"
#include "foundation/TovanError.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>

#include <optional>

namespace tovan {

// Why a file may not be uploaded; the message is the text the sheet shows.
class SourceFileValidationError : public TovanError {
public:
    enum class Kind { unsupported, empty, tooLarge };
    explicit SourceFileValidationError(Kind kind) : TovanError(description(kind)), m_kind(kind) {}
    Kind kind() const { return m_kind; }
    static QString description(Kind kind);

private:
    Kind m_kind;
};

// What the file system says of one file. Absent values were not reported.
struct SourceFileResourceValues {
    struct ContentType {
        bool conformsToData = true;           // a kind of generic data
        std::optional<QString> preferredMIMEType;
    };
    // A path that names no file at all, whatever its name says.
    enum class SpecialFile { namedPipe, socket, device };
    std::optional<qint64> fileSize;
    std::optional<bool> isRegularFile;
    std::optional<ContentType> contentType;
    std::optional<SpecialFile> specialFile;

    // Reads size and kind of `url`; throws TovanError when the file cannot be looked at (gone,
    // not local, a name that is not UTF-8 and that several files of its folder share in its
    // reading). Every regular file counts as data here, so the extension alone decides its type.
    static SourceFileResourceValues read(const QUrl& url);

    // "“pipe.pdf” is a named pipe, not a file, so it can’t be uploaded." and so on.
    static QString specialFileText(const QString& name, SpecialFile kind);
};

// A local file that may be uploaded, with the MIME type and kind its extension gives.
struct ValidatedSourceFile {
    static constexpr qint64 maximumSize = 33554432; // 32 MiB, inclusive

    struct AcceptedType {
        QString mimeType;
        SourceKind kind;
    };
    // Lower-case extension → type; fixed.
    static const QHash<QString, AcceptedType>& acceptedTypes();

    QUrl url;
    QString name; // the file system's name, also when its bytes are not UTF-8
    QString mimeType;
    SourceKind kind = SourceKind::pdf;
    qint64 size = 0;

    // Checks, in order: a pipe, socket or device (TovanError: the name does not matter, it is no
    // file), extension, regular file, not empty, not too large, content type. Throws
    // SourceFileValidationError, or the file system's error when the values must be read and can't.
    static ValidatedSourceFile validate(const QUrl& url,
                                        std::optional<SourceFileResourceValues> resourceValues = std::nullopt);

    // The file's bytes for its upload, read again now: the file may have changed since it was
    // checked. Opens without blocking and checks what was opened, never the name: a FIFO or device
    // put in its place is refused as what it is, never waited on; a folder as unsupported. Reads at most one byte past the
    // limit, and one version of the file: one written while it is read is read again, and one that
    // goes on changing fails (TovanError, "… changed while it was read …"), never sent half old,
    // half new. Throws SourceFileValidationError when the file is empty now or has grown past the
    // limit, and TovanError when it cannot be opened or read. Safe on any thread; may wait up to
    // two seconds for a file that is being written.
    QByteArray readContents() const;

    friend bool operator==(const ValidatedSourceFile&, const ValidatedSourceFile&) = default;
};

} // namespace tovan
