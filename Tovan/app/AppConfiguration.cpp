/*
 * Builds the application's settings from three sources and refuses to hand out a partly filled
 * result. The property list is read first, compiled-in texts are laid over it, and the process
 * environment outranks both when a key is looked up. Loading collects the unresolved keys into a
 * single error, and checks the two service URLs only when no key is left over. Such failures leave
 * as ConfigurationError, whose message is composed while the error is being constructed.
 */
#include "app/AppConfiguration.h"

#include "foundation/BuildInfo.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QXmlStreamReader>

namespace tovan {

namespace {

const QString kSupabaseURL = QStringLiteral("SUPABASE_URL");
const QString kSupabasePublishableKey = QStringLiteral("SUPABASE_PUBLISHABLE_KEY");
const QString kRailwayBaseURL = QStringLiteral("RAILWAY_BASE_URL");

// The keys are joined in the order given, so two unresolved ones read as "SUPABASE_URL,
// RAILWAY_BASE_URL" inside the sentence.
QString describeMissing(const QStringList& keys)
{
    return QStringLiteral("Tovan needs local development configuration for %1. Set them as environment "
                          "variables or add the public client values to the compiled-in configuration.")
        .arg(keys.join(QStringLiteral(", ")));
}

QString describeInvalidURL(const QString& setting)
{
    return QStringLiteral("Tovan’s %1 setting is not a valid HTTPS URL.").arg(setting);
}

bool isLineBreakOrSpace(QChar c)
{
    return c.isSpace() || c == QChar(0x85) || c == QChar(0x2028) || c == QChar(0x2029);
}

// Narrows a half-open range from both ends and copies it once. For two spaces, "ab" and a newline
// the size is 5, begin stops at 2 and end at 4, so mid(2, 2) gives "ab". In a text of nothing but
// spaces begin meets end and the result is empty, which resolvedValue treats as unset.
QString trimmedValue(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isLineBreakOrSpace(text.at(begin)))
        ++begin;
    while (end > begin && isLineBreakOrSpace(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

AppBundle AppBundle::main()
{
    AppBundle bundle;
    const std::pair<QString, const char*> compiled[] = {
        {kSupabaseURL, build::supabaseURL},
        {kSupabasePublishableKey, build::supabasePublishableKey},
        {kRailwayBaseURL, build::railwayBaseURL},
    };
    for (const auto& [key, value] : compiled) {
        const QString text = QString::fromUtf8(value);
        if (!text.isEmpty())
            bundle.information.insert(key, text);
    }
    return bundle;
}

// The base class is initialised before the members, so the message is composed while keys and
// settingName still hold their contents; the moves come afterwards.
AppConfiguration::ConfigurationError::ConfigurationError(Kind kind, QStringList keys, QString settingName)
    : TovanError(kind == Kind::missing ? describeMissing(keys) : describeInvalidURL(settingName)), m_kind(kind),
      m_keys(std::move(keys)), m_settingName(std::move(settingName))
{
}

AppConfiguration::ConfigurationError AppConfiguration::ConfigurationError::missing(QStringList keys)
{
    return ConfigurationError(Kind::missing, std::move(keys), {});
}

AppConfiguration::ConfigurationError AppConfiguration::ConfigurationError::invalidURL(QString settingName)
{
    return ConfigurationError(Kind::invalidURL, {}, std::move(settingName));
}

QStringList AppConfiguration::keys()
{
    return {kSupabaseURL, kSupabasePublishableKey, kRailwayBaseURL};
}

// Reads the dictionary as a strict alternation of key and string elements, with pendingKey holding
// the key whose text has not come yet. One deviation discards what was read so far, so a caller
// gets the whole dictionary or nullopt. An empty dictionary is accepted and gives an empty hash.
std::optional<StringDictionary> AppConfiguration::parseStringDictionaryPropertyList(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    // Root: <plist><dict>…</dict></plist>, or a bare <dict>.
    if (!xml.readNextStartElement())
        return std::nullopt;
    if (xml.name() == QLatin1String("plist")) {
        if (!xml.readNextStartElement())
            return std::nullopt;
    }
    if (xml.name() != QLatin1String("dict"))
        return std::nullopt;

    StringDictionary values;
    std::optional<QString> pendingKey;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("key")) {
            if (pendingKey)
                return std::nullopt;
            pendingKey = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        } else if (xml.name() == QLatin1String("string")) {
            if (!pendingKey)
                return std::nullopt;
            // A repeated key replaces the earlier text, because QHash::insert overwrites. An
            // element nested inside the string raises a reader error, which the hasError check
            // below turns into nullopt.
            values.insert(*pendingKey, xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement));
            pendingKey.reset();
        } else {
            // A number, date, array, nested dictionary…: not a dictionary of texts.
            return std::nullopt;
        }
        if (xml.hasError())
            return std::nullopt;
    }
    // The loop also ends at the closing tag right after a key, which leaves that key without a
    // text.
    if (pendingKey)
        return std::nullopt;
    // The rest of the document must still be well formed (closing tags, nothing after the root).
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement())
            return std::nullopt;
    }
    // A document cut off in the middle ends the loops too; only the reader's error state tells it
    // from a complete one.
    if (xml.hasError())
        return std::nullopt;
    return values;
}

// An empty path, a file that cannot be opened and a list that does not parse give the same empty
// dictionary, so load sees a malformed list just as it sees an absent one.
StringDictionary AppConfiguration::configurationFileValues(const AppBundle& bundle)
{
    QFile file(bundle.configurationResourcePath);
    if (bundle.configurationResourcePath.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return parseStringDictionaryPropertyList(file.readAll()).value_or(StringDictionary{});
}

// The environment decides as soon as it holds the key: a blank entry there gives nullopt and the
// file value is not consulted. A value still containing "$(" or "replace_me" counts as unset, so
// it is reported as missing instead of being parsed as a URL.
std::optional<QString> AppConfiguration::resolvedValue(const QString& key, const StringDictionary& environment,
                                                       const StringDictionary& fileValues)
{
    std::optional<QString> candidate;
    if (auto it = environment.constFind(key); it != environment.constEnd())
        candidate = it.value();
    else if (auto merged = fileValues.constFind(key); merged != fileValues.constEnd())
        candidate = merged.value();
    if (!candidate)
        return std::nullopt;
    const QString value = trimmedValue(*candidate);
    if (value.isEmpty() || value.contains(QLatin1String("$(")) || value.contains(QLatin1String("replace_me")))
        return std::nullopt;
    return value;
}

std::optional<QUrl> AppConfiguration::httpsURL(const QString& text)
{
    // QUrl lower-cases the scheme, so the exact spelling is checked on the text itself.
    if (!text.startsWith(QLatin1String("https:")))
        return std::nullopt;
    // StrictMode makes a malformed text invalid instead of letting QUrl repair it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https"))
        return std::nullopt;
    // A URL without a host cannot be reached; it is refused like any other bad URL.
    if (url.host().isEmpty())
        return std::nullopt;
    return url;
}

// The prefix alone does not settle the host: with an "@" further on, the part that looked like the
// host becomes user info, so the parsed pieces are compared again. The port test refuses both an
// absent number, which QUrl reports as -1, and 0.
std::optional<QUrl> AppConfiguration::loopbackHttpURL(const QString& text)
{
    if (!text.startsWith(QLatin1String("http://127.0.0.1:")))
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host() != QLatin1String("127.0.0.1")
        || url.port() <= 0 || !url.userInfo().isEmpty())
        return std::nullopt;
    return url;
}

bool AppConfiguration::loopbackHttpSwitchOn(const StringDictionary& environment)
{
    return build::loopbackHttpSwitch && environment.value(kAllowLoopbackHttpKey) == QLatin1String("1");
}

AppConfiguration AppConfiguration::load(const AppBundle& bundle, const StringDictionary& environment)
{
    StringDictionary merged = configurationFileValues(bundle);
    // insert replaces what the property list supplied, so a compiled-in text wins over it.
    for (auto it = bundle.information.constBegin(); it != bundle.information.constEnd(); ++it) {
        if (it.value().typeId() == QMetaType::QString)
            merged.insert(it.key(), it.value().toString());
    }

    QStringList missingKeys;
    for (const QString& key : keys()) {
        if (!resolvedValue(key, environment, merged))
            missingKeys.append(key);
    }
    if (!missingKeys.isEmpty())
        throw ConfigurationError::missing(missingKeys);

    // With the loopback switch on, the local stand-in's address is accepted as well as https.
    const bool loopback = loopbackHttpSwitchOn(environment);
    // The loopback form is tried only after the https check has refused the text.
    const auto serviceURL = [loopback](const QString& text) {
        auto url = httpsURL(text);
        if (!url && loopback)
            url = loopbackHttpURL(text);
        return url;
    };
    // The dereference relies on the loop above, which resolved the same key from the same inputs
    // and would have thrown otherwise.
    const auto supabase = serviceURL(*resolvedValue(kSupabaseURL, environment, merged));
    if (!supabase)
        throw ConfigurationError::invalidURL(QStringLiteral("Supabase URL"));
    const auto railway = serviceURL(*resolvedValue(kRailwayBaseURL, environment, merged));
    if (!railway)
        throw ConfigurationError::invalidURL(QStringLiteral("Railway URL"));
    const QString key = *resolvedValue(kSupabasePublishableKey, environment, merged);
    return AppConfiguration{*supabase, key, *railway, loopback};
}

StringDictionary AppConfiguration::processEnvironment()
{
    StringDictionary values;
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& key : env.keys())
        values.insert(key, env.value(key));
    return values;
}

} // namespace tovan
