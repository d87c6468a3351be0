/*
 * Turns the kind of a failed file operation into a sentence for the learner, handed to the base
 * error as its message, and into a fixed identifier. The path and the system's detail are kept
 * beside that message, never inside it.
 */
#include "foundation/FileSystemError.h"

namespace tovan {

namespace {
QString describe(FileSystemError::Operation operation)
{
    using O = FileSystemError::Operation;
    switch (operation) {
    case O::createFolder: return QStringLiteral("Tovan couldn’t create a folder.");
    // Shares the sentence of write; only operationName tells the two apart.
    case O::create:
    case O::write: return QStringLiteral("Tovan couldn’t write the file.");
    case O::read: return QStringLiteral("Tovan couldn’t read the file.");
    case O::copy: return QStringLiteral("Tovan couldn’t copy the file.");
    case O::replace: return QStringLiteral("Tovan couldn’t replace the file.");
    case O::move: return QStringLiteral("Tovan couldn’t move the file.");
    case O::remove: return QStringLiteral("Tovan couldn’t remove the file.");
    }
    // Reached only by a value outside the enumerators, which gives an empty message. With no
    // default case, compilers can warn when a new enumerator lacks its sentence.
    return {};
}
} // namespace

FileSystemError::FileSystemError(Operation operation, QString path, QString detail)
    : TovanError(describe(operation)), m_operation(operation), m_path(std::move(path)), m_detail(std::move(detail))
{
}

QString FileSystemError::operationName(Operation operation)
{
    using O = Operation;
    switch (operation) {
    case O::createFolder: return QStringLiteral("createFolder");
    case O::create: return QStringLiteral("create");
    case O::write: return QStringLiteral("write");
    case O::read: return QStringLiteral("read");
    case O::copy: return QStringLiteral("copy");
    case O::replace: return QStringLiteral("replace");
    case O::move: return QStringLiteral("move");
    case O::remove: return QStringLiteral("remove");
    }
    return {};
}

} // namespace tovan
