/*
 * Runs the loading of the three client settings against a table of sources and expected results.
 * Each row gives an environment, an information table and the text of a property-list resource;
 * the loader test builds these in a temporary folder, loads the configuration and compares either
 * its values or the description of the error thrown. The helpers at the top build the rows from
 * one good set of settings, changed one entry at a time. Smaller tests cover the error type, the
 * lookup of a single value, the default bundle and equality.
 */
#include "TestRegistry.h"

#include "app/AppConfiguration.h"
#include "foundation/BuildInfo.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tovan;

namespace {

// The good URLs are already trimmed and have a lower-case https scheme and a host, so a row built
// from them fails only through what it changes.
const QString kGoodSupabase = QStringLiteral("https://project.supabase.co");
const QString kGoodKey = QStringLiteral("sb_publishable_abc");
const QString kGoodRailway = QStringLiteral("https://api.tovan.example");

// The description is compared as a whole, so the order of the keys counts. It is not the
// alphabetical order in which a QVariantMap would list them, which would put RAILWAY_BASE_URL
// first.
const QString kAllMissing = QStringLiteral(
    "Tovan needs local development configuration for SUPABASE_URL, SUPABASE_PUBLISHABLE_KEY, RAILWAY_BASE_URL. "
    "Set them as environment variables or add the public client values to the compiled-in configuration.");

// One map serves as environment, information table or resource, since all three use the same key
// names.
QVariantMap good()
{
    return {{QStringLiteral("SUPABASE_URL"), kGoodSupabase},
            {QStringLiteral("SUPABASE_PUBLISHABLE_KEY"), kGoodKey},
            {QStringLiteral("RAILWAY_BASE_URL"), kGoodRailway}};
}

// The map is taken by value, so the caller's map stays as it was, and `insert` replaces an entry
// that is already there. Calls can be nested to change several entries.
QVariantMap with(QVariantMap map, const QString& key, const QVariant& value)
{
    map.insert(key, value);
    return map;
}

// Writes the map as an XML property list. Keys and texts are escaped, so an ampersand or angle
// bracket in a value cannot break the XML.
QString plist(const QVariantMap& map)
{
    QString body = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n");
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        body += QStringLiteral("  <key>%1</key>\n").arg(it.key().toHtmlEscaped());
        // Only an int becomes an integer element: EXTRA with 7 is written as a number, which the
        // row about a resource with one number relies on. Everything else is written as text.
        if (it.value().typeId() == QMetaType::Int)
            body += QStringLiteral("  <integer>%1</integer>\n").arg(it.value().toInt());
        else
            body += QStringLiteral("  <string>%1</string>\n").arg(it.value().toString().toHtmlEscaped());
    }
    return body + QStringLiteral("</dict>\n</plist>\n");
}

// An entry with an empty value is kept as an entry, not dropped. The row about an empty
// environment value needs this, because a key that is present but empty acts differently from one
// that is absent.
StringDictionary strings(const QVariantMap& map)
{
    StringDictionary d;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        d.insert(it.key(), it.value().toString());
    return d;
}

} // namespace

class AppConfigurationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs this with `load` by name and runs `load` once for each row. The values of a
    // row are streamed in the order of the columns, so a new column needs a value at the same
    // place in every row.
    void load_data()
    {
        QTest::addColumn<QVariantMap>("environment");
        QTest::addColumn<QVariantMap>("information");
        QTest::addColumn<QString>("resource"); // property-list text; empty: no resource
        QTest::addColumn<QString>("error");    // expected description; empty: success
        QTest::addColumn<QString>("supabase");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("railway");

        // Stands for no resource, for no error, and for the three expected values of a row that
        // ends in an error, which are never read.
        const QString none;
        QTest::newRow("all from the environment") << good() << QVariantMap() << none << none << kGoodSupabase
                                                  << kGoodKey << kGoodRailway;
        QTest::newRow("all from the information table") << QVariantMap() << good() << none << none << kGoodSupabase
                                                        << kGoodKey << kGoodRailway;
        QTest::newRow("all from the resource") << QVariantMap() << QVariantMap() << plist(good()) << none
                                               << kGoodSupabase << kGoodKey << kGoodRailway;
        QTest::newRow("nothing anywhere lists all three keys in order")
            << QVariantMap() << QVariantMap() << none << kAllMissing << none << none << none;
        // The lookup stops at the environment as soon as the key is there, even with an empty
        // value. The other two keys are absent from it and come from the resource, so only
        // SUPABASE_URL is reported.
        QTest::newRow("empty environment value hides a good resource value")
            << QVariantMap{{QStringLiteral("SUPABASE_URL"), QString()}} << QVariantMap() << plist(good())
            << QStringLiteral("Tovan needs local development configuration for SUPABASE_URL. Set them as environment "
                              "variables or add the public client values to the compiled-in configuration.")
            << none << none << none;
        // The value is trimmed to nothing and then counts as missing, although the information
        // table has a good one.
        QTest::newRow("white-space environment value is missing")
            << QVariantMap{{QStringLiteral("SUPABASE_URL"), QStringLiteral(" \t\n ")}} << good() << none
            << QStringLiteral("Tovan needs local development configuration for SUPABASE_URL. Set them as environment "
                              "variables or add the public client values to the compiled-in configuration.")
            << none << none << none;
        QTest::newRow("environment wins over the information table")
            << QVariantMap{{QStringLiteral("RAILWAY_BASE_URL"), QStringLiteral("https://env.example")}} << good()
            << none << none << kGoodSupabase << kGoodKey << QStringLiteral("https://env.example");
        QTest::newRow("placeholder prefix is missing")
            << with(good(), QStringLiteral("SUPABASE_PUBLISHABLE_KEY"), QStringLiteral("replace_me_with_the_key"))
            << QVariantMap() << none
            << QStringLiteral("Tovan needs local development configuration for SUPABASE_PUBLISHABLE_KEY. Set them as "
                              "environment variables or add the public client values to the compiled-in configuration.")
            << none << none << none;
        // With the row above this shows that the placeholder is looked for anywhere in the value,
        // not just at its start.
        QTest::newRow("placeholder anywhere is missing")
            << with(good(), QStringLiteral("SUPABASE_PUBLISHABLE_KEY"), QStringLiteral("key-replace_me"))
            << QVariantMap() << none
            << QStringLiteral("Tovan needs local development configuration for SUPABASE_PUBLISHABLE_KEY. Set them as "
                              "environment variables or add the public client values to the compiled-in configuration.")
            << none << none << none;
        // The setting's own name in $(...) is what remains when a build does not fill the value
        // in; it must be reported as missing, not as a bad URL.
        QTest::newRow("unexpanded build setting is missing")
            << QVariantMap() << with(good(), QStringLiteral("RAILWAY_BASE_URL"), QStringLiteral("$(RAILWAY_BASE_URL)"))
            << none
            << QStringLiteral("Tovan needs local development configuration for RAILWAY_BASE_URL. Set them as "
                              "environment variables or add the public client values to the compiled-in configuration.")
            << none << none << none;
        // Spaces, tabs and line ends are taken off both ends, so the expected values are exactly
        // the good ones.
        QTest::newRow("values are used trimmed")
            << QVariantMap{{QStringLiteral("SUPABASE_URL"), QStringLiteral("  https://project.supabase.co\n")},
                           {QStringLiteral("SUPABASE_PUBLISHABLE_KEY"), QStringLiteral("\t sb_publishable_abc \r\n")},
                           {QStringLiteral("RAILWAY_BASE_URL"), QStringLiteral(" https://api.tovan.example ")}}
            << QVariantMap() << none << none << kGoodSupabase << kGoodKey << kGoodRailway;
        // The two tables are merged key by key: the key comes from the information table while
        // both URLs still come from the resource.
        QTest::newRow("information table replaces the resource's value")
            << QVariantMap() << QVariantMap{{QStringLiteral("SUPABASE_PUBLISHABLE_KEY"), QStringLiteral("from-info")}}
            << plist(good()) << none << kGoodSupabase << QStringLiteral("from-info") << kGoodRailway;
        // The number 42 is passed over and does not hide the resource's text for the same key.
        QTest::newRow("non-text information entry is skipped")
            << QVariantMap() << QVariantMap{{QStringLiteral("SUPABASE_PUBLISHABLE_KEY"), 42}} << plist(good()) << none
            << kGoodSupabase << kGoodKey << kGoodRailway;
        // Unlike the information table, the resource is taken whole or not at all. All three
        // settings are there as text, yet the extra number makes the loader drop them, and all
        // three are reported.
        QTest::newRow("resource with one number is ignored whole")
            << QVariantMap() << QVariantMap() << plist(with(good(), QStringLiteral("EXTRA"), 7)) << kAllMissing << none
            << none << none;
        QTest::newRow("resource that does not parse is ignored")
            << QVariantMap() << QVariantMap() << QStringLiteral("<plist><dict><key>SUPABASE_URL</key>") << kAllMissing
            << none << none << none;
        // This property list is well formed; it is refused because its root is not a dictionary.
        QTest::newRow("resource whose root is an array is ignored")
            << QVariantMap() << QVariantMap()
            << QStringLiteral("<plist version=\"1.0\"><array><string>https://x.example</string></array></plist>")
            << kAllMissing << none << none << none;
        // The search for missing keys comes before the URL checks. SUPABASE_URL is present, though
        // plain http, so the message names the other two keys and says nothing of the URL.
        QTest::newRow("missing keys win over a bad URL")
            << QVariantMap{{QStringLiteral("SUPABASE_URL"), QStringLiteral("http://project.supabase.co")}}
            << QVariantMap() << none
            << QStringLiteral("Tovan needs local development configuration for SUPABASE_PUBLISHABLE_KEY, "
                              "RAILWAY_BASE_URL. Set them as environment variables or add the public client values "
                              "to the compiled-in configuration.")
            << none << none << none;
        // Both URLs are wrong here, and the Supabase one is reported because it is checked first.
        QTest::newRow("plain http Supabase URL wins over a bad backend URL")
            << with(with(good(), QStringLiteral("SUPABASE_URL"), QStringLiteral("http://project.supabase.co")),
                    QStringLiteral("RAILWAY_BASE_URL"), QStringLiteral("ftp://api.example"))
            << QVariantMap() << none << QStringLiteral("Tovan’s Supabase URL setting is not a valid HTTPS URL.") << none
            << none << none;
        QTest::newRow("plain http backend URL")
            << with(good(), QStringLiteral("RAILWAY_BASE_URL"), QStringLiteral("http://api.tovan.example"))
            << QVariantMap() << none << QStringLiteral("Tovan’s Railway URL setting is not a valid HTTPS URL.") << none
            << none << none;
        // QUrl turns the scheme to lower case as it parses, so this row is refused only if the
        // scheme is compared in the text as written.
        QTest::newRow("scheme compared case-sensitively")
            << with(good(), QStringLiteral("SUPABASE_URL"), QStringLiteral("HTTPS://project.supabase.co"))
            << QVariantMap() << none << QStringLiteral("Tovan’s Supabase URL setting is not a valid HTTPS URL.") << none
            << none << none;
        QTest::newRow("text that is no URL")
            << with(good(), QStringLiteral("RAILWAY_BASE_URL"), QStringLiteral("https://api tovan example"))
            << QVariantMap() << none << QStringLiteral("Tovan’s Railway URL setting is not a valid HTTPS URL.") << none
            << none << none;
        // A URL without a host cannot be reached: refused like one that is not https.
        QTest::newRow("https with a path and no host is refused")
            << with(good(), QStringLiteral("SUPABASE_URL"), QStringLiteral("https:/v1/path")) << QVariantMap() << none
            << QStringLiteral("Tovan’s Supabase URL setting is not a valid HTTPS URL.") << none << none << none;
        QTest::newRow("https with an empty host is refused")
            << with(good(), QStringLiteral("RAILWAY_BASE_URL"), QStringLiteral("https://")) << QVariantMap() << none
            << QStringLiteral("Tovan’s Railway URL setting is not a valid HTTPS URL.") << none << none << none;
        // The path and its closing slash must both survive loading.
        QTest::newRow("backend URL with a path is kept as written")
            << with(good(), QStringLiteral("RAILWAY_BASE_URL"), QStringLiteral("https://api.tovan.example/base/"))
            << QVariantMap() << none << none << kGoodSupabase << kGoodKey
            << QStringLiteral("https://api.tovan.example/base/");

        // The loopback switch: the local stand-in's address, and nothing more.
        const QString standin = QStringLiteral("http://127.0.0.1:54321");
        // Puts the same URL in both settings. A null `switchValue` leaves the switch out of the
        // environment altogether, so the rows with QString() test an absent switch, not an empty
        // one.
        const auto loopback = [&](const QString& url, const QString& switchValue) {
            QVariantMap env = with(with(good(), QStringLiteral("SUPABASE_URL"), url), QStringLiteral("RAILWAY_BASE_URL"), url);
            if (!switchValue.isNull())
                env.insert(QStringLiteral("TOVAN_ALLOW_LOOPBACK_HTTP"), switchValue);
            return env;
        };
        // Both URLs are the same in these rows, so the backend's would be refused too; the
        // Supabase message is expected because that setting is checked first.
        const QString supabaseRefused = QStringLiteral("Tovan’s Supabase URL setting is not a valid HTTPS URL.");
        QTest::newRow("switch on: the stand-in's address") << loopback(standin, QStringLiteral("1")) << QVariantMap() << none
                                                           << none << standin << kGoodKey << standin;
        QTest::newRow("switch on: https still accepted") << loopback(kGoodSupabase, QStringLiteral("1")) << QVariantMap() << none
                                                         << none << kGoodSupabase << kGoodKey << kGoodSupabase;
        QTest::newRow("switch on: localhost refused") << loopback(QStringLiteral("http://localhost:54321"), QStringLiteral("1"))
                                                      << QVariantMap() << none << supabaseRefused << none << none << none;
        QTest::newRow("switch on: another address refused") << loopback(QStringLiteral("http://10.0.0.2:54321"), QStringLiteral("1"))
                                                            << QVariantMap() << none << supabaseRefused << none << none << none;
        // The address is the right one, but without an explicit port it is refused.
        QTest::newRow("switch on: no port refused") << loopback(QStringLiteral("http://127.0.0.1/"), QStringLiteral("1"))
                                                    << QVariantMap() << none << supabaseRefused << none << none << none;
        QTest::newRow("switch on: credentials refused") << loopback(QStringLiteral("http://me@127.0.0.1:54321"), QStringLiteral("1"))
                                                        << QVariantMap() << none << supabaseRefused << none << none << none;
        QTest::newRow("switch off: the stand-in's address refused") << loopback(standin, QString()) << QVariantMap() << none
                                                                    << supabaseRefused << none << none << none;
        // Only the exact text "1" turns the switch on; "true" leaves it off.
        QTest::newRow("switch with another value is off") << loopback(standin, QStringLiteral("true")) << QVariantMap() << none
                                                          << supabaseRefused << none << none << none;
        // The switch counts only in the environment. The same entry with the value "1" in the
        // information table changes nothing, so a bundle cannot turn it on.
        QTest::newRow("switch in the information table is not honoured")
            << loopback(standin, QString()) << QVariantMap{{QStringLiteral("TOVAN_ALLOW_LOOPBACK_HTTP"), QStringLiteral("1")}}
            << none << supabaseRefused << none << none << none;
    }

    void load()
    {
        QFETCH(QVariantMap, environment);
        QFETCH(QVariantMap, information);
        QFETCH(QString, resource);
        QFETCH(QString, error);

        QTemporaryDir dir;
        AppBundle bundle;
        bundle.configurationResourcePath = dir.filePath(QStringLiteral("Configuration.plist"));
        // Without text no file is written, and the path names a file that does not exist in the
        // new folder. That is how a row has no resource.
        if (!resource.isEmpty()) {
            QFile file(bundle.configurationResourcePath);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(resource.toUtf8());
        }
        // The values go in as QVariants, not turned to text, so that the row with 42 really hands
        // over a number.
        for (auto it = information.constBegin(); it != information.constEnd(); ++it)
            bundle.information.insert(it.key(), it.value());

        // Mirrors the loader's rule, environment only and exactly "1", and is what
        // `allowsLoopbackHttp` is compared with below.
        const bool switchOn = environment.value(QStringLiteral("TOVAN_ALLOW_LOOPBACK_HTTP")) == QStringLiteral("1");
        // A build without the switch skips only the rows that expect success with it on. The https
        // row is among them, because it too expects `allowsLoopbackHttp` to be true. Rows that
        // expect a refusal still run, since their URLs are refused with or without the switch.
        if (switchOn && !build::loopbackHttpSwitch && error.isEmpty())
            QSKIP("This build does not honour the loopback switch");
        try {
            const AppConfiguration configuration = AppConfiguration::load(bundle, strings(environment));
            // Reached only when loading succeeded, so a row that expects an error fails here and
            // does not go on to its empty expected values.
            QVERIFY2(error.isEmpty(), "expected an error");
            QCOMPARE(configuration.allowsLoopbackHttp, switchOn);
            QFETCH(QString, supabase);
            QFETCH(QString, key);
            QFETCH(QString, railway);
            QCOMPARE(configuration.supabaseURL, QUrl(supabase));
            QCOMPARE(configuration.supabasePublishableKey, key);
            QCOMPARE(configuration.railwayBaseURL, QUrl(railway));
        } catch (const AppConfiguration::ConfigurationError& e) {
            // If a row expects success, `error` is empty, so an unexpected refusal fails here and
            // the output shows its description.
            QCOMPARE(e.description(), error);
        }
    }

    // Callers can tell the errors apart without reading the description: by kind, by the missing
    // keys, or by the name of the setting.
    void errorsCarryTheirCases()
    {
        const auto missing = AppConfiguration::ConfigurationError::missing({QStringLiteral("RAILWAY_BASE_URL")});
        QCOMPARE(missing.kind(), AppConfiguration::ConfigurationError::Kind::missing);
        QCOMPARE(missing.keys(), QStringList{QStringLiteral("RAILWAY_BASE_URL")});
        const auto invalid = AppConfiguration::ConfigurationError::invalidURL(QStringLiteral("Railway URL"));
        QCOMPARE(invalid.settingName(), QStringLiteral("Railway URL"));
        QVERIFY(!(missing == invalid));
        // Two errors made separately from the same setting name are equal, so equality goes by
        // content.
        QVERIFY(invalid == AppConfiguration::ConfigurationError::invalidURL(QStringLiteral("Railway URL")));
    }

    // The environment decides alone only when it holds the key. The three calls cover a key it
    // holds, a key only the file holds, and a key neither holds.
    void resolvedValueUsesTheEnvironmentAlone()
    {
        const StringDictionary env{{QStringLiteral("SUPABASE_URL"), QStringLiteral("replace_me")}};
        const StringDictionary file{{QStringLiteral("SUPABASE_URL"), kGoodSupabase}};
        // The placeholder in the environment gives no value, and the good value in the file is not
        // used in its place.
        QCOMPARE(AppConfiguration::resolvedValue(QStringLiteral("SUPABASE_URL"), env, file), std::nullopt);
        QCOMPARE(AppConfiguration::resolvedValue(QStringLiteral("SUPABASE_URL"), {}, file), kGoodSupabase);
        QCOMPARE(AppConfiguration::resolvedValue(QStringLiteral("RAILWAY_BASE_URL"), env, file), std::nullopt);
    }

    // A default bundle points into the Qt resources, and reading its values must give an empty
    // table, not an error.
    void noConfigurationResourceIsShipped()
    {
        QVERIFY(AppConfiguration::configurationFileValues(AppBundle()).isEmpty());
        QCOMPARE(AppBundle().configurationResourcePath, QStringLiteral(":/Configuration.plist"));
    }

    void equalityCoversAllFields()
    {
        // The loopback field is left at its default here; the last check holds only while that
        // default is false.
        const AppConfiguration a{QUrl(kGoodSupabase), kGoodKey, QUrl(kGoodRailway)};
        AppConfiguration b = a;
        QVERIFY(a == b);
        b.supabasePublishableKey = QStringLiteral("other");
        QVERIFY(!(a == b));
        // Starts again from `a`, so that the flag is the only difference. Without this the changed
        // key alone would make the last check pass.
        b = a;
        b.allowsLoopbackHttp = true;
        QVERIFY(!(a == b));
    }
};

TOVAN_TEST(AppConfigurationTest)
#include "tst_AppConfiguration.moc"
