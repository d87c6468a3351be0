#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace tovan::files {

inline constexpr QFileDevice::Permissions privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Where the application-support folder is (not created here).
QString applicationSupportLocation();
// A folder private to this user for temporary files of one purpose ("previews", "exports"):
// under the user's cache folder, created 0700, never a fixed shared path in /tmp.
QString temporaryFolder(const QString& purpose);
// Creates `path` and its missing parents, and sets `path` itself to 0700. False when it cannot.
bool ensurePrivateFolder(const QString& path);
// Writes `bytes` to `path` atomically (files::writeDurably: temporary file, checked writes, sync,
// size and content checked, rename) with `permissions` set before the rename; makes the folder when
// missing. Throws FileSystemError (a TovanError) on failure; the old file is untouched then.
void writeAtomically(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions = privateFile);
// Removes a folder and everything in it; true when it is gone afterwards.
bool removeFolder(const QString& path);

// Test hook: relocates applicationSupportLocation() and temporaryFolder() under `root`.
void setRootOverride(const QString& root);

} // namespace tovan::files
