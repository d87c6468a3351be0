/*
 * Derives what the learner is called from sign-in data: a name to greet with and a handle. Both
 * functions read the string map that userMetadataStrings makes, trying "full_name" before "name",
 * and fall back to the e-mail's local part through one shared helper. They part at the end: the
 * greeting may come back empty, while the handle always has some text.
 */
#include "home/model/AccountName.h"

#include "foundation/TextFolding.h"

#include <QRegularExpression>
#include <QStringList>

namespace tovan {

namespace {
namespace accountname_detail {

// Empty pieces are skipped, so an address that is empty or only "@" gives none, and first() is
// never called on an empty list.
std::optional<QString> emailLocalPart(const std::optional<QString>& email)
{
    if (!email)
        return std::nullopt;
    const QStringList pieces = email->split(QLatin1Char('@'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    return pieces.first();
}

// Letters as the desktop's letter set counts them: every letter and mark category, any script.
bool containsLetter(const QString& text)
{
    // Read as whole code points, so a letter stored as a surrogate pair is categorised as one
    // character.
    for (const char32_t c : text.toUcs4()) {
        switch (QChar::category(c)) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other:
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing: return true;
        default: break;
        }
    }
    return false;
}

} // namespace accountname_detail
} // namespace

QHash<QString, QString> userMetadataStrings(const QJsonObject& metadata)
{
    QHash<QString, QString> out;
    for (auto it = metadata.constBegin(); it != metadata.constEnd(); ++it)
        if (it.value().isString())
            out.insert(it.key(), it.value().toString());
    return out;
}

QString accountDisplayName(const QHash<QString, QString>& metadata, const std::optional<QString>& email)
{
    for (const char* key : {"full_name", "name"}) {
        const auto found = metadata.constFind(QString::fromLatin1(key));
        if (found == metadata.constEnd())
            continue;
        const QString candidate = text::trimmed(*found);
        if (candidate.isEmpty())
            continue;
        // Only the plain space separates words here; a tab inside a name does not.
        return candidate.split(QLatin1Char(' '), Qt::SkipEmptyParts).first();
    }
    const auto local = accountname_detail::emailLocalPart(email);
    if (!local)
        return {};
    static const QRegularExpression separators(QStringLiteral("[-_.]"));
    const QStringList pieces = local->split(separators, Qt::SkipEmptyParts);
    const QString piece = pieces.isEmpty() ? QString() : pieces.first();
    if (!accountname_detail::containsLetter(piece))
        return {};
    // The first user-perceived character, fully upper-cased ("ß" becomes "SS").
    const QString first = text::graphemePrefix(piece, 1);
    // The cut uses the length before upper-casing, since that may grow: "ßa" becomes "SSa".
    return first.toUpper() + piece.mid(first.size());
}

QString accountSlug(const QHash<QString, QString>& metadata, const std::optional<QString>& email)
{
    std::optional<QString> base;
    for (const char* key : {"full_name", "name"}) {
        const auto found = metadata.constFind(QString::fromLatin1(key));
        if (found != metadata.constEnd() && !text::trimmed(*found).isEmpty()) {
            base = *found;
            break;
        }
    }
    if (!base) {
        const auto local = accountname_detail::emailLocalPart(email);
        if (local && !text::trimmed(*local).isEmpty())
            base = *local;
    }
    static const QRegularExpression outside(QStringLiteral("[^a-z0-9]+"));
    // Lower-casing comes first, since the pattern would turn capitals into dashes. "Ana María!"
    // becomes "ana-mar-a-", then loses its last dash.
    QString slug = base.value_or(QStringLiteral("learner")).toLower();
    slug.replace(outside, QStringLiteral("-"));
    while (slug.startsWith(QLatin1Char('-')))
        slug.remove(0, 1);
    while (slug.endsWith(QLatin1Char('-')))
        slug.chop(1);
    // A name wholly outside a-z and 0-9 shrinks to one dash, then to nothing; the e-mail is not
    // tried again.
    return slug.isEmpty() ? QStringLiteral("learner") : slug;
}

} // namespace tovan
