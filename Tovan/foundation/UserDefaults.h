#pragma once

#include <QLoggingCategory>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace tovan {

Q_DECLARE_LOGGING_CATEGORY(lcDefaults)

// The application's key-value store for small preferences and per-account caches. Keys are used
// verbatim. The file is private to the user (0600), and a folder created for it is too (0700).
// Writes go to disk at once; each returns false (and logs) when the file could not be written, and
// then the old file stays whole while the change is kept in memory and goes with the next write.
// The file is an ini file as QSettings writes it; another copy's changes to other keys are kept.
class UserDefaults {
public:
    // A store backed by `filePath` (tests pass a temporary file).
    explicit UserDefaults(const QString& filePath);
    ~UserDefaults();

    // The application's store under the user's config folder; what the disk refused gets a last
    // try as the application ends. Tests can point it elsewhere before first use with
    // `setStandardPath`.
    static UserDefaults& standard();
    static void setStandardPath(const QString& filePath);

    QVariant value(const QString& key) const;
    QString string(const QString& key) const; // empty when absent
    std::optional<QString> optionalString(const QString& key) const;
    QByteArray data(const QString& key) const;
    bool contains(const QString& key) const;
    bool setValue(const QString& key, const QVariant& value);
    bool remove(const QString& key);
    QStringList keys() const;
    bool sync();
    QString filePath() const { return m_path; }
    // Called when a write fails after one that landed (or as the first): once for each run of
    // failed writes, so whoever tells the learner tells once.
    void setWriteFailureHandler(std::function<void()> handler) { m_onWriteFailure = std::move(handler); }

private:
    void enforcePermissions() const;
    bool write();
    QString m_path;
    // Stored (encoded) key to value, with the changes not yet on disk laid over what the file held.
    QMap<QString, QVariant> m_values;
    // Changes since the last write that landed: a value, or none for a removed key.
    QMap<QString, std::optional<QVariant>> m_unwritten;
    std::function<void()> m_onWriteFailure;
    bool m_lastWriteFailed = false;
};

} // namespace tovan
