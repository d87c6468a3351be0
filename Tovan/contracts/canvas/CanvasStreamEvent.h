#pragma once

#include "contracts/canvas/CanvasCitation.h"
#include "contracts/canvas/CanvasQuestion.h"
#include "foundation/Json.h"

#include <QList>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <variant>

namespace tovan {

// One event of a streamed answer, as the backend client hands it on. It has no JSON form of its
// own; `decodePayload` reads the payload keys of the wire event it stands for.
struct CanvasStreamEvent {
    struct Created {
        CanvasQuestion question;
        bool cached = false;
        bool operator==(const Created&) const = default;
    };
    struct Delta {
        QUuid questionID;
        QString text;
        bool operator==(const Delta&) const = default;
    };
    struct Followups {
        QUuid questionID;
        QStringList prompts;
        bool operator==(const Followups&) const = default;
    };
    struct Completed {
        CanvasQuestion question;
        QStringList followups;
        QList<CanvasCitation> citations;
        bool operator==(const Completed&) const = default;
    };
    using Value = std::variant<Created, Delta, Followups, Completed>;

    Value value;

    static CanvasStreamEvent created(CanvasQuestion question, bool cached);
    static CanvasStreamEvent delta(QUuid questionID, QString text);
    static CanvasStreamEvent followups(QUuid questionID, QStringList prompts);
    static CanvasStreamEvent completed(CanvasQuestion question, QStringList followups, QList<CanvasCitation> citations);

    // Wire names, compared exactly.
    static constexpr const char* createdEventName = "canvas.question.created";
    static constexpr const char* deltaEventName = "canvas.answer.delta";
    static constexpr const char* followupsEventName = "canvas.answer.followups";
    static constexpr const char* completedEventName = "canvas.answer.completed";
    static constexpr const char* failedEventName = "canvas.answer.failed";

    // The event for one of the four event names, from its data object (every payload key
    // required); nullopt for any other name, the failed event and the empty name included. The
    // contract fields and the failed event are the stream reader's to check.
    static std::optional<CanvasStreamEvent> decodePayload(const QString& eventName, const JsonValueRef& data);
    // The same with the name as UTF-8 bytes, as a stream carries it.
    static std::optional<CanvasStreamEvent> decodePayloadUtf8(QByteArrayView eventName, const JsonValueRef& data);

    template <typename T> const T* as() const { return std::get_if<T>(&value); }
    bool operator==(const CanvasStreamEvent&) const = default;
};

} // namespace tovan
