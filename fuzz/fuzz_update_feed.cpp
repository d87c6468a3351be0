// The release feed: any bytes give a feed or UpdateFeedError; every item kept is usable.
#include "FuzzSupport.h"

#include "platform/updates/UpdateFeed.h"

#include <set>

using namespace tovan::updates;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Declared before the try so that the checks below can use it. An UpdateFeedError is an
    // accepted answer and ends the input.
    UpdateFeed feed;
    try {
        feed = UpdateFeed::parse(tovan::fuzz::bytesOf(data, size));
    } catch (const UpdateFeedError&) {
        return 0;
    }
    tovan::fuzz::check(feed.items.size() <= UpdateFeed::maximumFeedItems, "more items than the maximum");
    std::set<UpdateVersion> versions;
    for (const UpdateItem& item : feed.items) {
        tovan::fuzz::check(isSecureUpdateURL(item.downloadURL), "an item with an address the policy refuses");
        tovan::fuzz::check(item.length > 0 && item.signature.size() == 64, "an item without length or signature");
        // `insert` reports false in `second` when an equal version is already in the set, so a
        // second item of the same version fails here.
        tovan::fuzz::check(versions.insert(item.version).second, "a version kept twice");
    }
    // With 1.0 as the running version, a newest item of exactly 1.0 must not be offered; a feed
    // with nothing newer passes.
    if (const auto running = UpdateVersion::parse(QStringLiteral("1.0")))
        if (const auto newest = feed.newestAbove(*running))
            tovan::fuzz::check(newest->version > *running, "an update that is not newer");
    return 0;
}
