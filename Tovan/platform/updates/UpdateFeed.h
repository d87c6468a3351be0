#pragma once

#include "foundation/TovanError.h"
#include "platform/updates/UpdateConfiguration.h"
#include "platform/updates/UpdateVersion.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace tovan::updates {

// The XML namespace of the release attributes on an item's <enclosure>:
//   <rss version="2.0" xmlns:tovan="urn:tovan:updates"><channel>
//     <item><title>Tovan 0.2.0</title>
//       <enclosure url="https://…/Tovan-0.2.0.tar.gz" length="1234" type="application/octet-stream"
//                  tovan:version="0.2.0" tovan:edSignature="Base64 of the 64-byte Ed25519 signature"/>
//     </item>
//   </channel></rss>
inline constexpr const char* feedNamespace = "urn:tovan:updates";

// One release the feed offers.
struct UpdateItem {
    QString title;
    QString versionText; // as the feed writes it
    UpdateVersion version;
    QUrl downloadURL;
    qint64 length = 0;    // bytes of the file
    QByteArray signature; // 64 bytes, Ed25519 over the whole file
};

// The feed is not an RSS document we can read.
class UpdateFeedError : public TovanError {
public:
    using TovanError::TovanError;
};

struct UpdateFeed {
    // Far beyond any real feed: a larger one is refused, and items past the count are not read.
    static constexpr qint64 maximumFeedBytes = 16 * 1024 * 1024;
    static constexpr int maximumFeedItems = 50000;

    // Usable releases in feed order. Items that lack a field, have a malformed version, length or
    // signature, or a download address `allowed` refuses are left out; so are all items of a
    // version that appears more than once (the feed does not say which file is meant).
    QList<UpdateItem> items;

    // Throws UpdateFeedError when the bytes are not well-formed RSS with a channel, or are more than
    // the maximum. Safe to call off the interface thread when `allowed` is.
    static UpdateFeed parse(const QByteArray& xml, const UpdateURLPolicy& allowed = isSecureUpdateURL);

    // The newest release strictly above `running`; never an older or equal one.
    std::optional<UpdateItem> newestAbove(const UpdateVersion& running) const;
};

} // namespace tovan::updates
