#pragma once

#include "StandinHttp.h"

#include <QDir>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace standin {

class StandinServer;

// What a test asks of the next request to one route; used once.
struct RouteFault {
    int status = 0;          // answer with this status and an error envelope instead
    int cutAfterBytes = -1;  // drop the connection after this many body bytes
    int cutAfterEvents = -1; // for a stream: drop the connection after this many events
    int delayMs = 0;         // answer this much later

    bool isEmpty() const { return status == 0 && cutAfterBytes < 0 && cutAfterEvents < 0 && delayMs <= 0; }
};

// A response body written bit by bit. It holds the exchange weakly, so a timer that outlives the
// connection writes nothing, and it keeps the route's cut fault: bytes and events past the budget
// are never sent, the connection drops instead.
class ResponseStream {
public:
    ResponseStream(HttpExchange* exchange, const RouteFault& fault);
    bool isOpen() const;
    void begin(int status, const QList<QPair<QByteArray, QByteArray>>& headers);
    // One server-sent event, or any other piece of the body.
    void writeEvent(const QByteArray& bytes);
    void finish();
    void cut();
    // The cut fault has dropped the connection.
    bool wasCut() const;

private:
    struct State {
        QPointer<HttpExchange> exchange;
        qint64 bytesLeft = -1;
        int eventsLeft = -1;
        bool cut = false;
    };
    std::shared_ptr<State> m_state;
};

// One request as a route sees it: the {name} segments of its pattern, the signed-in user (null on
// a route without authentication) and the ways to answer.
class RouteContext {
public:
    RouteContext(StandinServer& server, HttpExchange* exchange, QUuid userId, QHash<QString, QString> parameters,
                 RouteFault fault);

    StandinServer& server;
    const HttpRequest& request;
    const QUuid userId;

    QString parameter(const QString& name) const { return m_parameters.value(name); }
    // The {name} segment read as a UUID in either case; null when it is not one.
    QUuid id(const QString& name = QStringLiteral("id")) const;
    // The body as a JSON object; empty when it is none.
    const QJsonObject& body() const { return m_body; }
    // A refusal unless the body states schema 1 and `version`.
    std::optional<HttpResponse> needsContract(const QString& version, const QString& code) const;

    void respond(const HttpResponse& response);
    // For answers written over time; the route's cut fault goes with it.
    ResponseStream stream() const { return ResponseStream(m_exchange, m_fault); }
    HttpExchange* exchange() const { return m_exchange; }

private:
    HttpExchange* m_exchange;
    QHash<QString, QString> m_parameters;
    QJsonObject m_body;
    RouteFault m_fault;
};

struct Route {
    QByteArray method;
    QString pattern;                                 // "/v1/workspaces/{id}/review"
    std::function<void(RouteContext&)> handler;
    QString contract;                                // listed in /v1/capabilities when set
    QString responseKind = QStringLiteral("json");   // "json" or "event-stream"
    bool authenticated = true;

    // "GET /v1/workspaces/{id}/review": how tests name a route for a fault.
    QString key() const { return QString::fromLatin1(method) + QLatin1Char(' ') + pattern; }
};

// Method and path pattern to handler. A literal segment wins over a {name} segment, so
// "/v1/sources/upload" and "/v1/sources/{id}" can both exist; a last segment "{name...}" takes the
// rest of the path.
class RouteTable {
public:
    // The handler answers through the context (streams, late answers).
    void add(const QByteArray& method, const QString& pattern, std::function<void(RouteContext&)> handler,
             const QString& contract = {}, const QString& responseKind = QStringLiteral("json"));
    // The handler returns its one answer.
    void answer(const QByteArray& method, const QString& pattern, std::function<HttpResponse(RouteContext&)> handler,
                const QString& contract = {});
    void addRoute(Route route);

    struct Match {
        const Route* route = nullptr;      // null: no route for this method
        bool pathKnown = false;            // some route has this path under another method
        QHash<QString, QString> parameters;
    };
    Match find(const QByteArray& method, const QString& path) const;
    const QList<Route>& routes() const { return m_routes; }

private:
    QList<Route> m_routes;
};

// One area of the stand-in: its routes, and its seed read from seed/<name>/ when that exists.
// Each area's file registers itself with a StandinArea static, so adding an area edits no list.
struct StandinArea {
    const char* name;
    void (*addRoutes)(RouteTable& table, StandinServer& server);
    void (*loadSeed)(StandinServer& server, const QDir& folder) = nullptr;

    static const QList<StandinArea>& all();
    struct Registration {
        explicit Registration(const StandinArea& area);
    };
};

} // namespace standin
