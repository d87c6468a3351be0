#pragma once

#include "foundation/TovanError.h"

#include <QHash>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <optional>

namespace tovan {

// Where the configuration comes from besides the process environment: the compiled-in values (the
// build's information table) and the compiled-in "Configuration" property list.
struct AppBundle {
    // A resource path; a missing resource simply contributes nothing.
    QString configurationResourcePath = QStringLiteral(":/Configuration.plist");
    // Key → value; only texts count, other entries are skipped.
    QVariantHash information;

    // The application's own: the values compiled in with the build options (empty ones left out, so
    // that an unset option does not hide the property list's value).
    static AppBundle main();
};

using StringDictionary = QHash<QString, QString>;

struct AppConfiguration {
    QUrl supabaseURL;
    QString supabasePublishableKey;
    QUrl railwayBaseURL;
    // Both service URLs may be plain http to 127.0.0.1 (the local stand-in): set only by the
    // loopback switch, and then also allowed for the signed file links the backend hands out.
    bool allowsLoopbackHttp = false;

    bool operator==(const AppConfiguration&) const = default;

    class ConfigurationError : public TovanError {
    public:
        enum class Kind { missing, invalidURL };

        static ConfigurationError missing(QStringList keys);
        // settingName: "Supabase URL" or "Railway URL".
        static ConfigurationError invalidURL(QString settingName);

        Kind kind() const { return m_kind; }
        QStringList keys() const { return m_keys; }
        QString settingName() const { return m_settingName; }
        // The text the window shows.
        QString description() const { return message(); }
        bool operator==(const ConfigurationError& other) const
        {
            return m_kind == other.m_kind && m_keys == other.m_keys && m_settingName == other.m_settingName;
        }

    private:
        ConfigurationError(Kind kind, QStringList keys, QString settingName);
        Kind m_kind;
        QStringList m_keys;
        QString m_settingName;
    };

    // The keys in the order they are resolved and listed.
    static QStringList keys();

    // Throws ConfigurationError.
    static AppConfiguration load(const AppBundle& bundle, const StringDictionary& environment);
    static StringDictionary configurationFileValues(const AppBundle& bundle);
    static std::optional<QString> resolvedValue(const QString& key, const StringDictionary& environment,
                                                const StringDictionary& fileValues);

    // A property list whose root is a dictionary of texts; anything else gives nullopt.
    static std::optional<StringDictionary> parseStringDictionaryPropertyList(const QByteArray& bytes);
    static StringDictionary processEnvironment();
    // An https URL with a host, written with the scheme exactly "https".
    static std::optional<QUrl> httpsURL(const QString& text);
    // "http://127.0.0.1:<port>", optionally with a path: what the local stand-in listens on.
    static std::optional<QUrl> loopbackHttpURL(const QString& text);

    // The environment key of the switch, and whether it is on: "1" in a build that honours it.
    static inline const QString kAllowLoopbackHttpKey = QStringLiteral("TOVAN_ALLOW_LOOPBACK_HTTP");
    static bool loopbackHttpSwitchOn(const StringDictionary& environment);
};

} // namespace tovan
