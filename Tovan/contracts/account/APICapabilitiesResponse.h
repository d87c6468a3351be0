/*
 * Holds the capabilities document as nested value types, each with a decode, an encode and a
 * comparison of all its members. The types own their data and keep no link to the JSON they were
 * read from.
 */
#pragma once

#include "foundation/Json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tovan {

// The backend's capabilities document (GET /v1/capabilities). Only a handshake: four version fields
// decide whether it is accepted; nothing else in it is read.
struct APICapabilitiesResponse {
    struct VersionRange {
        QString minimumSupportedVersion;
        QString maximumSupportedVersion;
        QString missingVersionPolicy;
        static VersionRange decode(const JsonValueRef& ref);
        OrderedJsonObject encode() const;
        friend bool operator==(const VersionRange&, const VersionRange&) = default;
    };
    struct ClientCompatibility {
        VersionRange macos;
        static ClientCompatibility decode(const JsonValueRef& ref);
        OrderedJsonObject encode() const;
        friend bool operator==(const ClientCompatibility&, const ClientCompatibility&) = default;
    };
    struct Endpoint {
        QString method;
        QString path;
        QString contractVersion;
        // Unset and empty are different values: they compare unequal, and only the unset one is
        // left out by encode.
        std::optional<QString> requestContractVersion;
        QString authentication;
        QString lifecycle;
        QString responseKind;
        QString idempotency;
        // Given a start value because a plain integer, unlike the strings, would otherwise be
        // indeterminate in a default-made endpoint.
        qint64 timeoutSeconds = 0;
        QString retry;
        QString cache;
        static Endpoint decode(const JsonValueRef& ref);
        OrderedJsonObject encode() const;
        friend bool operator==(const Endpoint&, const Endpoint&) = default;
    };

    // Zero is not an accepted schema, so a default-made object fails isSupportedContract.
    qint64 schemaVersion = 0;
    QString contractVersion;
    QString apiContractVersion;
    QString errorContractVersion;
    ClientCompatibility clientCompatibility;
    QStringList supportedContracts;
    QList<Endpoint> endpoints;

    static APICapabilitiesResponse decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    // Lists compare element by element in order, so the same endpoints in another order make two
    // documents unequal.
    friend bool operator==(const APICapabilitiesResponse&, const APICapabilitiesResponse&) = default;

    // Schema 1, "api-capabilities-v1", "tovan-api-v1" and "api-error-v1", exactly.
    bool isSupportedContract() const;
};

} // namespace tovan
