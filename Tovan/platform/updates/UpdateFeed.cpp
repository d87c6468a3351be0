/*
 * Turns the bytes of an RSS feed into a list of usable releases and picks the newest one above a
 * given version. An item is first collected as raw text, then checked field by field, so a bad
 * item is logged and dropped while the rest survive. Malformed XML or a missing channel instead
 * rejects the whole feed with an exception. Duplicate versions are looked for only after the whole
 * document is read.
 */
#include "platform/updates/UpdateFeed.h"

#include "platform/updates/UpdateLog.h"
#include "platform/updates/UpdateSignature.h"

#include <algorithm>
#include <map>
#include <variant>
#include <QXmlStreamReader>

namespace tovan::updates {

namespace {
const QString& ns()
{
    static const QString value = QString::fromLatin1(feedNamespace);
    return value;
}

// Accepts plain ASCII digits only, so a sign, a space or "1e3" is refused, and so is zero.
std::optional<qint64> parseLength(QStringView text)
{
    // Eighteen digits reach at most 999999999999999999, which fits a qint64, so the conversion
    // below can't overflow.
    if (text.isEmpty() || text.size() > 18)
        return std::nullopt;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value <= 0)
        return std::nullopt;
    return value;
}

// Unchecked text from one item. The has flags tell a missing attribute from an empty one, so an
// empty length is reported as malformed, not as missing.
struct RawItem {
    QString title;
    bool hasEnclosure = false;
    QString url, length, version, signature;
    bool hasURL = false, hasLength = false, hasVersion = false, hasSignature = false;
};

RawItem readItem(QXmlStreamReader& xml)
{
    RawItem raw;
    // Each branch must consume its element up to the end tag, or the loop would step into the
    // children as if they belonged to the item.
    while (xml.readNextStartElement()) {
        if (xml.namespaceUri().isEmpty() && xml.name() == QLatin1String("title")) {
            raw.title = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        } else if (xml.namespaceUri().isEmpty() && xml.name() == QLatin1String("enclosure") && !raw.hasEnclosure) {
            // The first enclosure counts; later ones fall to the last branch and are skipped.
            raw.hasEnclosure = true;
            const QXmlStreamAttributes a = xml.attributes();
            raw.hasURL = a.hasAttribute(QStringLiteral("url"));
            raw.url = a.value(QStringLiteral("url")).toString();
            raw.hasLength = a.hasAttribute(QStringLiteral("length"));
            raw.length = a.value(QStringLiteral("length")).toString();
            // Version and signature are looked up in the feed namespace, so an unprefixed version
            // attribute doesn't count.
            raw.hasVersion = a.hasAttribute(ns(), QStringLiteral("version"));
            raw.version = a.value(ns(), QStringLiteral("version")).toString();
            raw.hasSignature = a.hasAttribute(ns(), QStringLiteral("edSignature"));
            raw.signature = a.value(ns(), QStringLiteral("edSignature")).toString();
            xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement();
        }
    }
    return raw;
}

// The usable release, or the reason the item is left out.
std::variant<UpdateItem, QString> checkItem(const RawItem& raw, const UpdateURLPolicy& allowed)
{
    if (!raw.hasEnclosure)
        return QStringLiteral("no enclosure");
    if (!raw.hasVersion)
        return QStringLiteral("no version");
    if (!raw.hasURL)
        return QStringLiteral("no download address");
    if (!raw.hasLength)
        return QStringLiteral("no length");
    if (!raw.hasSignature)
        return QStringLiteral("no signature");
    UpdateItem item;
    item.title = raw.title;
    item.versionText = raw.version;
    const auto version = UpdateVersion::parse(raw.version);
    if (!version)
        return QStringLiteral("malformed version");
    item.version = *version;
    const QUrl url(raw.url, QUrl::StrictMode);
    if (!allowed(url))
        return QStringLiteral("download address not allowed");
    item.downloadURL = url;
    const auto length = parseLength(raw.length);
    if (!length)
        return QStringLiteral("malformed length");
    item.length = *length;
    const auto sig = signature::signatureFromBase64(raw.signature);
    if (!sig)
        return QStringLiteral("malformed signature");
    item.signature = *sig;
    return item;
}
} // namespace

UpdateFeed UpdateFeed::parse(const QByteArray& bytes, const UpdateURLPolicy& allowed)
{
    const UpdateFeedError unreadable(QStringLiteral("The update feed couldn’t be read."));
    if (bytes.size() > maximumFeedBytes)
        throw UpdateFeedError(QStringLiteral("The update feed is larger than Tovan accepts."));
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("rss") || !xml.namespaceUri().isEmpty())
        throw unreadable;

    QList<UpdateItem> found;
    int itemsRead = 0;
    bool sawChannel = false;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("channel") || sawChannel) {
            xml.skipCurrentElement();
            continue;
        }
        sawChannel = true;
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("item") || !xml.namespaceUri().isEmpty() || itemsRead >= maximumFeedItems) {
                // Item 50001 logs the warning and raises the count to 50001, so the equality fails
                // for later items and the warning comes once.
                if (itemsRead == maximumFeedItems && xml.name() == QLatin1String("item")) {
                    qCWarning(lcUpdates) << "The feed has more than" << maximumFeedItems << "items; reading no more";
                    ++itemsRead;
                }
                xml.skipCurrentElement();
                continue;
            }
            ++itemsRead;
            const RawItem raw = readItem(xml);
            auto checked = checkItem(raw, allowed);
            if (auto* item = std::get_if<UpdateItem>(&checked))
                found.append(std::move(*item));
            else
                qCWarning(lcUpdates) << "Skipping a feed item:" << std::get<QString>(checked);
        }
    }
    // Reading to the end also catches malformed XML after the channel.
    while (!xml.atEnd())
        xml.readNext();
    // An XML error at any point, a cut-off document included, discards the items already
    // collected.
    if (xml.hasError() || !sawChannel)
        throw unreadable;

    // Equal versions ("1.2" and "1.2.0" included) leave it open which file is meant. Counted once,
    // in order of the versions' own comparison, which treats such spellings as equal.
    std::map<UpdateVersion, int> copies;
    // Counting needs its own pass, because an item's twin may come later in the feed. Items
    // refused by checkItem aren't in the list and so don't count as copies.
    for (const UpdateItem& item : found)
        ++copies[item.version];
    UpdateFeed feed;
    for (const UpdateItem& item : found) {
        if (copies[item.version] > 1) {
            qCWarning(lcUpdates) << "Skipping a feed item: version" << item.versionText << "appears more than once";
            continue;
        }
        feed.items.append(item);
    }
    return feed;
}

std::optional<UpdateItem> UpdateFeed::newestAbove(const UpdateVersion& running) const
{
    // Feed order doesn't matter: with 1.0 running, the items 1.1, 1.3 and 1.2 leave best at 1.3.
    std::optional<UpdateItem> best;
    for (const UpdateItem& item : items) {
        if (item.version <= running)
            continue;
        if (!best || item.version > best->version)
            best = item;
    }
    return best;
}

} // namespace tovan::updates
