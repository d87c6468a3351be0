#pragma once

// Failing comparisons print error kinds by name. QtTest finds these through the enum's namespace;
// a table column of one of these types prints its names too.

#include "backend/RailwayClientError.h"
#include "backend/TovanFailurePresentation.h"
#include "foundation/TovanError.h"

#include <QByteArray>

#include <optional>

namespace tovan {

inline char* toString(DecodingError::Kind kind)
{
    switch (kind) {
    case DecodingError::Kind::dataCorrupted: return qstrdup("dataCorrupted");
    case DecodingError::Kind::keyNotFound: return qstrdup("keyNotFound");
    case DecodingError::Kind::valueNotFound: return qstrdup("valueNotFound");
    case DecodingError::Kind::typeMismatch: return qstrdup("typeMismatch");
    }
    return qstrdup(QByteArray::number(int(kind)).constData());
}

// No kind: the decode succeeded.
inline char* toString(const std::optional<DecodingError::Kind>& kind)
{
    return kind ? toString(*kind) : qstrdup("decoded");
}

inline char* toString(TransportError::Kind kind)
{
    return qstrdup(TransportError::kindName(kind).toUtf8().constData());
}

inline char* toString(RailwayClientError::Case errorCase)
{
    return qstrdup(RailwayClientError::caseName(errorCase).toUtf8().constData());
}

// No case: the reply was accepted.
inline char* toString(const std::optional<RailwayClientError::Case>& errorCase)
{
    return errorCase ? toString(*errorCase) : qstrdup("accepted");
}

inline char* toString(TovanFailureKind kind)
{
    return qstrdup(failureKind::rawValue(kind).toUtf8().constData());
}

} // namespace tovan
