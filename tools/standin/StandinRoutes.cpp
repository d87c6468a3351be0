/*
 * Matches a request's method and path to a handler and gives that handler the means to answer, at
 * once or piece by piece. RouteTable::find compares path segments with each pattern and returns
 * the most literal fit with its parameters. A RouteContext then parses the body, and its respond
 * and stream methods carry the cut part of the RouteFault into the answer. Copies of a
 * ResponseStream share one State, so a cut made through one closes them all. Areas register during
 * static initialisation and are sorted on the first call to StandinArea::all, so registration must
 * be finished by then.
 */
#include "StandinRoutes.h"

#include "StandinServer.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

namespace standin {

// ---- ResponseStream -------------------------------------------------------------------------------

ResponseStream::ResponseStream(HttpExchange* exchange, const RouteFault& fault) : m_state(std::make_shared<State>())
{
    m_state->exchange = exchange;
    m_state->bytesLeft = fault.cutAfterBytes;
    m_state->eventsLeft = fault.cutAfterEvents;
}

bool ResponseStream::isOpen() const
{
    return !m_state->cut && m_state->exchange && m_state->exchange->isOpen();
}

bool ResponseStream::wasCut() const
{
    return m_state->cut;
}

void ResponseStream::begin(int status, const QList<QPair<QByteArray, QByteArray>>& headers)
{
    if (!isOpen())
        return;
    m_state->exchange->beginStream(status, headers);
    // A budget of nothing cuts right after the headers.
    if (m_state->bytesLeft == 0 || m_state->eventsLeft == 0)
        cut();
}

void ResponseStream::writeEvent(const QByteArray& bytes)
{
    if (!isOpen())
        return;
    State& s = *m_state;
    // A negative budget means no limit. A piece that exactly uses up the budget is sent whole and
    // then cut: with 10 bytes left, a 10-byte piece goes out complete, while a 12-byte piece loses
    // its last 2 bytes.
    if (s.bytesLeft >= 0 && bytes.size() >= s.bytesLeft) {
        s.exchange->write(bytes.left(s.bytesLeft));
        return cut();
    }
    s.exchange->write(bytes);
    // The piece was shorter than the budget here, so at least 1 byte remains and the count cannot
    // slip into the negative range that means no limit.
    if (s.bytesLeft > 0)
        s.bytesLeft -= bytes.size();
    if (s.eventsLeft > 0 && --s.eventsLeft == 0)
        cut();
}

void ResponseStream::finish()
{
    if (isOpen())
        m_state->exchange->finish();
}

void ResponseStream::cut()
{
    // The flag is set even when the exchange is already gone, so wasCut is true and isOpen false
    // for every copy of the stream.
    m_state->cut = true;
    if (m_state->exchange)
        m_state->exchange->cut();
}

// ---- RouteContext ---------------------------------------------------------------------------------

RouteContext::RouteContext(StandinServer& server, HttpExchange* exchange, QUuid userId,
                           QHash<QString, QString> parameters, RouteFault fault)
    : server(server), request(exchange->request()), userId(userId), m_exchange(exchange),
      m_parameters(std::move(parameters)), m_fault(fault)
{
    // A body that is not JSON, or whose top level is an array, gives an empty object, so a handler
    // sees missing fields and no parse error.
    if (!request.body.isEmpty())
        m_body = QJsonDocument::fromJson(request.body).object();
}

QUuid RouteContext::id(const QString& name) const
{
    // QUuid::fromString also takes braced text, so the pattern narrows the input to the plain
    // hyphenated form first.
    static const QRegularExpression form(
        QStringLiteral("^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    const QString text = m_parameters.value(name);
    return form.match(text).hasMatch() ? QUuid::fromString(text) : QUuid();
}

std::optional<HttpResponse> RouteContext::needsContract(const QString& version, const QString& code) const
{
    if (m_body.value(QStringLiteral("schemaVersion")).toInt(-1) != 1
        || m_body.value(QStringLiteral("contractVersion")).toString() != version)
        return backend::error(400, code, QStringLiteral("This request needs schema 1 and contract %1.").arg(version));
    return std::nullopt;
}

void RouteContext::respond(const HttpResponse& response)
{
    // Only the byte budget counts for a one-piece answer; the event budget takes effect through
    // stream().
    if (m_fault.cutAfterBytes >= 0)
        return m_exchange->respondCut(response, m_fault.cutAfterBytes);
    m_exchange->respond(response);
}

// ---- RouteTable -----------------------------------------------------------------------------------

namespace {
QStringList segmentsOf(const QString& path)
{
    // Drops the leading slash, so "/v1/search" gives two segments. A trailing slash adds an empty
    // third one, and the path then no longer fits that pattern.
    return path.mid(1).split(QLatin1Char('/'));
}

bool isParameter(const QString& segment)
{
    return segment.size() > 2 && segment.startsWith(QLatin1Char('{')) && segment.endsWith(QLatin1Char('}'));
}

bool isRest(const QString& segment)
{
    return segment.size() > 5 && segment.startsWith(QLatin1Char('{')) && segment.endsWith(QLatin1String("...}"));
}

// The segments' parameters when `path` fits `pattern`, with how many segments matched literally. A
// last segment "{name...}" takes the rest of the path, slashes and all.
std::optional<std::pair<int, QHash<QString, QString>>> fit(const QStringList& pattern, const QStringList& path)
{
    const bool rest = !pattern.isEmpty() && isRest(pattern.last());
    if (rest ? path.size() < pattern.size() : pattern.size() != path.size())
        return std::nullopt;
    QHash<QString, QString> parameters;
    int literals = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // The rest form has to be tested first, because "{name...}" also passes isParameter.
        if (rest && i == pattern.size() - 1) {
            const QString value = path.mid(i).join(QLatin1Char('/'));
            if (value.isEmpty())
                return std::nullopt;
            // The five characters dropped are the opening brace and "...}": "{name...}" has 9,
            // which leaves the 4 of "name".
            parameters.insert(pattern[i].mid(1, pattern[i].size() - 5), value);
        } else if (isParameter(pattern[i])) {
            if (path[i].isEmpty())
                return std::nullopt;
            parameters.insert(pattern[i].mid(1, pattern[i].size() - 2), path[i]);
        } else if (pattern[i] == path[i]) {
            ++literals;
        } else {
            return std::nullopt;
        }
    }
    return std::pair{literals, parameters};
}
} // namespace

void RouteTable::add(const QByteArray& method, const QString& pattern, std::function<void(RouteContext&)> handler,
                     const QString& contract, const QString& responseKind)
{
    addRoute(Route{method, pattern, std::move(handler), contract, responseKind, true});
}

void RouteTable::answer(const QByteArray& method, const QString& pattern,
                        std::function<HttpResponse(RouteContext&)> handler, const QString& contract)
{
    add(method, pattern, [handler = std::move(handler)](RouteContext& context) { context.respond(handler(context)); },
        contract);
}

void RouteTable::addRoute(Route route)
{
    Q_ASSERT_X(std::none_of(m_routes.cbegin(), m_routes.cend(), [&](const Route& r) { return r.key() == route.key(); }),
               "RouteTable::addRoute", "a route is added twice");
    // Appending may move the stored routes, so a Route pointer from an earlier find must not be
    // kept across it.
    m_routes.append(std::move(route));
}

RouteTable::Match RouteTable::find(const QByteArray& method, const QString& path) const
{
    const QStringList segments = segmentsOf(path);
    Match match;
    int best = -1;
    int bestOfPath = -1;
    for (const Route& route : m_routes) {
        const auto fitted = fit(segmentsOf(route.pattern), segments);
        if (!fitted)
            continue;
        bestOfPath = std::max(bestOfPath, fitted->first);
        // The comparison is strict, so on a tie the route added first stays.
        if (route.method == method && fitted->first > best) {
            best = fitted->first;
            match.route = &route;
            match.parameters = fitted->second;
        }
    }
    // The path is known when some pattern fits it at least as literally as the one chosen: a
    // literal path under another method is not hidden by a {name} route of this one.
    match.pathKnown = bestOfPath >= 0;
    // With only POST "/v1/sources/upload" and GET "/v1/sources/{id}", a GET of the upload path has
    // best 2 but bestOfPath 3. The route is dropped while pathKnown stays true, which the backend
    // answers with 405.
    if (match.route && bestOfPath > best) {
        match.route = nullptr;
        match.parameters.clear();
    }
    return match;
}

// ---- Areas ----------------------------------------------------------------------------------------

namespace {
QList<StandinArea>& registry()
{
    // Built on first use, so a registration from another source file finds the list ready
    // whichever static runs first.
    static QList<StandinArea> areas;
    return areas;
}
} // namespace

const QList<StandinArea>& StandinArea::all()
{
    // Static registration runs in no set order; areas are taken by name.
    static const bool sorted = [] {
        std::sort(registry().begin(), registry().end(),
                  [](const StandinArea& a, const StandinArea& b) { return qstrcmp(a.name, b.name) < 0; });
        return true;
    }();
    Q_UNUSED(sorted);
    return registry();
}

StandinArea::Registration::Registration(const StandinArea& area)
{
    registry().append(area);
}

} // namespace standin
