/*
 * Turns the kinds of decoding and transport errors into the sentences that message() and what()
 * return. The constructors choose the sentence while the TovanError base is being built, before
 * the derived members exist, so the helpers here work from their arguments alone. A transport
 * error also has a plain name for its kind, separate from that sentence.
 */
#include "foundation/TovanError.h"

namespace tovan {

// Runs in the constructor's base initializer, so it reads the path and description before they are
// moved into the members.
QString DecodingError::describe(Kind kind, const QString& path, const QString& description)
{
    // An empty path means the root value itself: keyNotFound with the description "id" gives "A
    // required value is missing at the top level: id".
    QString where = path.isEmpty() ? QStringLiteral("the top level") : path;
    switch (kind) {
    case Kind::dataCorrupted:
        // Both values go into one arg() call, so a "%2" inside the path is not taken for a
        // placeholder.
        return QStringLiteral("The data couldn’t be read at %1: %2").arg(where, description);
    case Kind::keyNotFound:
        return QStringLiteral("A required value is missing at %1: %2").arg(where, description);
    case Kind::valueNotFound:
        return QStringLiteral("A value is null at %1: %2").arg(where, description);
    case Kind::typeMismatch:
        return QStringLiteral("A value has the wrong type at %1: %2").arg(where, description);
    }
    // Reached only by a value outside the enumerators; without a default label, compilers can warn
    // when a new kind is not handled.
    return description;
}

QString TransportError::kindName(Kind kind)
{
    switch (kind) {
    case Kind::unknown: return QStringLiteral("unknown");
    case Kind::cancelled: return QStringLiteral("cancelled");
    case Kind::timedOut: return QStringLiteral("timedOut");
    case Kind::notConnectedToInternet: return QStringLiteral("notConnectedToInternet");
    case Kind::networkConnectionLost: return QStringLiteral("networkConnectionLost");
    case Kind::dataNotAllowed: return QStringLiteral("dataNotAllowed");
    case Kind::internationalRoamingOff: return QStringLiteral("internationalRoamingOff");
    case Kind::cannotFindHost: return QStringLiteral("cannotFindHost");
    case Kind::cannotConnectToHost: return QStringLiteral("cannotConnectToHost");
    case Kind::secureConnectionFailed: return QStringLiteral("secureConnectionFailed");
    case Kind::badServerResponse: return QStringLiteral("badServerResponse");
    case Kind::badURL: return QStringLiteral("badURL");
    case Kind::dataLengthExceedsMaximum: return QStringLiteral("dataLengthExceedsMaximum");
    }
    return QStringLiteral("unknown");
}

static QString transportText(TransportError::Kind kind)
{
    using K = TransportError::Kind;
    switch (kind) {
    case K::cancelled: return QStringLiteral("The request was cancelled.");
    case K::timedOut: return QStringLiteral("The request timed out.");
    case K::notConnectedToInternet: return QStringLiteral("The Internet connection appears to be offline.");
    case K::networkConnectionLost: return QStringLiteral("The network connection was lost.");
    case K::dataNotAllowed: return QStringLiteral("The network does not allow data for Tovan.");
    case K::internationalRoamingOff: return QStringLiteral("International roaming is off.");
    case K::cannotFindHost: return QStringLiteral("A server with the specified hostname could not be found.");
    case K::cannotConnectToHost: return QStringLiteral("Could not connect to the server.");
    case K::secureConnectionFailed: return QStringLiteral("A secure connection to the server could not be made.");
    case K::badServerResponse: return QStringLiteral("The server returned a bad response.");
    case K::badURL: return QStringLiteral("The address is not valid.");
    case K::dataLengthExceedsMaximum: return QStringLiteral("The server’s answer was larger than Tovan accepts.");
    // Shares the general sentence below with values outside the enumerators.
    case K::unknown: break;
    }
    return QStringLiteral("The request failed.");
}

// The detail is not part of message(); code that wants it must call detail().
TransportError::TransportError(Kind kind, QString detail)
    : TovanError(transportText(kind)), m_kind(kind), m_detail(std::move(detail))
{
}

} // namespace tovan
