/*
 * Builds the client identity from the compiled-in version and build number, with the struct's own
 * defaults filling any gap.
 */
#include "backend/RailwayClientIdentity.h"

#include "foundation/BuildInfo.h"

namespace tovan {

RailwayClientIdentity RailwayClientIdentity::make(const std::optional<QString>& version,
                                                  const std::optional<QString>& build)
{
    // Starts from the defaults, so make("0.2.0", nullopt) gives version "0.2.0" and build "1". A
    // present but empty string would overwrite its default, which is why current() filters those
    // out.
    RailwayClientIdentity identity;
    if (version)
        identity.version = *version;
    if (build)
        identity.build = *build;
    return identity;
}

RailwayClientIdentity RailwayClientIdentity::current()
{
    // An unset build option is configured as an empty string: treat it as absent.
    auto value = [](const char* text) -> std::optional<QString> {
        const QString s = QString::fromUtf8(text);
        if (s.isEmpty())
            return std::nullopt;
        return s;
    };
    // Built once, on the first call; later calls return copies of it.
    static const RailwayClientIdentity identity = make(value(build::version), value(build::buildNumber));
    return identity;
}

} // namespace tovan
