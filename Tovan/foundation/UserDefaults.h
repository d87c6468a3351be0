#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace tovan {

// The application's key-value store for small preferences and per-account caches. Keys are used
// verbatim. The file is private to the user (0600).
class UserDefaults {
public:
    // A store backed by `filePath` (tests pass a temporary file).
    explicit UserDefaults(const QString& filePath);
    ~UserDefaults();

    // The application's store under the user's config folder. Tests can point it elsewhere
    // before first use with `setStandardPath`.
    static UserDefaults& standard();
    static void setStandardPath(const QString& filePath);

    QVariant value(const QString& key) const;
    QString string(const QString& key) const; // empty when absent
    std::optional<QString> optionalString(const QString& key) const;
    QByteArray data(const QString& key) const;
    bool contains(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    // Removes every key that begins with `prefix`; returns how many went.
    int removeWithPrefix(const QString& prefix);
    QStringList keys() const;
    void sync();
    QString filePath() const { return m_path; }

private:
    void enforcePermissions() const;
    QString m_path;
    std::unique_ptr<QSettings> m_settings;
};

} // namespace tovan
