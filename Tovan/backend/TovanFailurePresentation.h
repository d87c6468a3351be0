#pragma once

#include <QHashFunctions>
#include <QString>

#include <exception>

namespace tovan {

// The class of a failure, as screens tell them apart.
enum class TovanFailureKind { offline, timeout, provider, permission, deleted, unsupported, service, cancelled, unknown };

namespace failureKind {
QString rawValue(TovanFailureKind kind);
// The symbol a failed screen shows for the kind: a lock for refused access, a crossed-out bin for
// what no longer exists, the network sign for everything else.
QString symbolName(TovanFailureKind kind);
}
inline size_t qHash(TovanFailureKind kind, size_t seed = 0) { return qHash(failureKind::rawValue(kind), seed); }

// The one translation of any error into words for a screen: given what the screen tried to load or
// change ("this notebook", "your saved notes"), a title, a message and whether a retry may help.
// Pure; never fails. The backend's own error message is never shown here.
struct TovanFailurePresentation {
    TovanFailureKind kind = TovanFailureKind::unknown;
    QString title;
    QString message;
    bool retryable = false;

    TovanFailurePresentation(const std::exception& error, const QString& subject);
    TovanFailurePresentation(const std::exception_ptr& error, const QString& subject);
    TovanFailurePresentation(TovanFailureKind kind, QString title, QString message, bool retryable);

    // Every word with an upper-case first letter and the rest lower-case ("your saved notes" →
    // "Your Saved Notes").
    static QString capitalized(const QString& subject);

    friend bool operator==(const TovanFailurePresentation&, const TovanFailurePresentation&) = default;
};

} // namespace tovan
