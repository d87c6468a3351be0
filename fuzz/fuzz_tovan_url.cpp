// tovan:// links as the desktop delivers them: where each goes, the route it names, and the route's
// stored form, which must read back as the same route.
#include "FuzzSupport.h"

#include "app/TovanApp.h"
#include "app/routing/TovanRouteDescriptor.h"

#include <QUrl>

using namespace tovan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QUrl url = QUrl::fromEncoded(tovan::fuzz::bytesOf(data, size), QUrl::StrictMode);
    const TovanApp::UrlTarget target = TovanApp::targetFor(url);
    const auto route = TovanRouteDescriptor::fromURL(url);
    if (route) {
        tovan::fuzz::check(target == TovanApp::UrlTarget::routeCoordinator, "a route link sent to sign-in");
        try {
            const TovanRouteDescriptor again = TovanRouteDescriptor::decode(JsonValueRef::parse(route->encode().toJson()));
            tovan::fuzz::check(again == *route, "a route's stored form reads back differently");
        } catch (const TovanError&) {
            tovan::fuzz::fail("a route's stored form does not read back");
        }
    }
    return 0;
}
