/*
 * Holds the error body as plain values: versions at the top, the error below them, and client
 * version limits below that. Decoding fills the structs from the outside in and encoding walks
 * them the same way, with optionals marking the keys that may be absent.
 */
#pragma once

#include "foundation/Json.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace tovan {

// The backend's error body. Unknown keys are ignored; absent optionals are left out when encoding.
struct APIErrorEnvelope {
    struct CompatibilityDetails {
        std::optional<QString> platform;
        std::optional<QString> currentClientVersion;
        std::optional<QString> minimumSupportedClientVersion;
        std::optional<QString> maximumSupportedClientVersion;
        std::optional<QString> reason;

        static CompatibilityDetails decode(const JsonValueRef& ref);
        OrderedJsonObject encode() const;
        friend bool operator==(const CompatibilityDetails&, const CompatibilityDetails&) = default;
    };

    struct Detail {
        QString code;
        QString message;
        // Passed on to the caller when the code has no error of its own in validateResponse.
        bool retryable = false;
        std::optional<QUuid> requestId;
        std::optional<CompatibilityDetails> details;

        static Detail decode(const JsonValueRef& ref);
        OrderedJsonObject encode() const;
        friend bool operator==(const Detail&, const Detail&) = default;
    };

    // The default serves an envelope built in code; decode overwrites it with the number in the
    // body.
    qint64 schemaVersion = 1;
    std::optional<QString> contractVersion;
    std::optional<QString> operationContractVersion;
    Detail error;

    static APIErrorEnvelope decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    friend bool operator==(const APIErrorEnvelope&, const APIErrorEnvelope&) = default;
};

} // namespace tovan
