#pragma once

#include "BackendTestSupport.h"
#include "FakeHttpServer.h"
#include "TestJson.h"

#include <QJsonDocument>
#include <QStringList>

namespace tovan::test {

// The top-level keys of a JSON body, sorted.
inline QStringList bodyKeys(const QByteArray& body)
{
    QStringList keys = QJsonDocument::fromJson(body).object().keys();
    keys.sort();
    return keys;
}

// A server and a client on it, with counting token closures.
struct CallRig {
    FakeHttpServer server;
    std::shared_ptr<FakeTokens> tokens = std::make_shared<FakeTokens>();
    std::optional<RailwayAPIClient> clientValue;

    bool start()
    {
        if (!server.listen())
            return false;
        clientValue.emplace(makeTestClient(server.baseUrl(), tokens));
        return true;
    }
    const RailwayAPIClient& client() const { return *clientValue; }
};

} // namespace tovan::test
