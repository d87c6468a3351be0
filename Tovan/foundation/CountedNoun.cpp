#include "foundation/CountedNoun.h"

#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <QHash>

#include <algorithm>
#include <climits>
#include <memory>

namespace tovan {

namespace {
namespace countednoun_detail {

// Rules are made once per language and thread: lists ask for hundreds of forms.
const icu::PluralRules* rulesFor(const QLocale& language)
{
    thread_local QHash<QString, std::shared_ptr<icu::PluralRules>> made;
    const QString name = language.language() == QLocale::C ? QStringLiteral("en") : language.name();
    if (const auto found = made.constFind(name); found != made.constEnd())
        return found->get();
    UErrorCode status = U_ZERO_ERROR;
    std::shared_ptr<icu::PluralRules> rules(
        icu::PluralRules::forLocale(icu::Locale(name.toUtf8().constData()), status));
    if (U_FAILURE(status))
        rules.reset();
    made.insert(name, rules);
    return rules.get();
}

} // namespace countednoun_detail
} // namespace

QLocale interfaceLanguage()
{
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

QString pluralNoun(qint64 count, const QString& singular, const QString& plural, const QLocale& language)
{
    // A negative count is a fault shown as it came; it takes the plural (ICU would go by its size).
    if (count < 0)
        return plural;
    const icu::PluralRules* rules = countednoun_detail::rulesFor(language);
    if (!rules)
        return count == 1 ? singular : plural;
    const icu::UnicodeString keyword = rules->select(int32_t(std::min<qint64>(count, INT32_MAX)));
    return keyword == icu::UnicodeString(u"one") ? singular : plural;
}

QString countedNoun(qint64 count, const QString& singular, const QString& plural, const QLocale& language)
{
    return QString::number(count) + u' ' + pluralNoun(count, singular, plural, language);
}

} // namespace tovan
