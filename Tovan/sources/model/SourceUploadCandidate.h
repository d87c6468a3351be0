#pragma once

#include "contracts/sources/SourceKind.h"

#include <QHashFunctions>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace tovan {

// Where one file or link of the add-sources sheet stands.
enum class SourceUploadState { uploading, uploaded, error };

namespace sourceUploadState {
QString rawValue(SourceUploadState state);
// Exact and case-sensitive; any other text is refused.
std::optional<SourceUploadState> fromRaw(const QString& raw);
// The same, throwing DecodingError (data corrupted) for an unknown text.
SourceUploadState decode(const QString& raw);
} // namespace sourceUploadState

inline size_t qHash(SourceUploadState state, size_t seed = 0) { return ::qHash(int(state), seed); }

// One file or link of the sheet. `id` is also the operation id of every request made for it, so
// it is the id the backend gives the new source; after a failure `sourceID` holds it, because the
// failed request may still have made that source.
struct SourceUploadCandidate {
    QUuid id;
    std::optional<QUrl> localURL;     // a file
    std::optional<QString> sourceURL; // a link, trimmed, as typed
    QString title;
    SourceKind kind = SourceKind::text;
    SourceUploadState state = SourceUploadState::uploading;
    std::optional<QUuid> sourceID;
    std::optional<QString> error;

    friend bool operator==(const SourceUploadCandidate&, const SourceUploadCandidate&) = default;
};

size_t qHash(const SourceUploadCandidate& candidate, size_t seed = 0);

} // namespace tovan
