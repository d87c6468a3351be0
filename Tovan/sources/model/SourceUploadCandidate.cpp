/*
 * Spells the upload states as text and reads them back, and hashes candidates; rawValue holds the
 * one spelling table, which fromRaw searches and decode turns into an exception when nothing
 * matches.
 */
#include "sources/model/SourceUploadCandidate.h"

#include "foundation/TovanError.h"

namespace tovan {

namespace sourceUploadState {

QString rawValue(SourceUploadState state)
{
    switch (state) {
    case SourceUploadState::uploading:
        return QStringLiteral("uploading");
    case SourceUploadState::uploaded:
        return QStringLiteral("uploaded");
    case SourceUploadState::error:
        return QStringLiteral("error");
    }
    return {};
}

std::optional<SourceUploadState> fromRaw(const QString& raw)
{
    // A state missing from this list would be refused here even though rawValue can spell it.
    for (SourceUploadState state : {SourceUploadState::uploading, SourceUploadState::uploaded, SourceUploadState::error})
        if (raw == rawValue(state))
            return state;
    return std::nullopt;
}

SourceUploadState decode(const QString& raw)
{
    if (const auto state = fromRaw(raw))
        return *state;
    throw DecodingError(DecodingError::Kind::dataCorrupted, {},
                        QStringLiteral("Cannot initialize SourceUploadState from invalid String value ") + raw);
}

} // namespace sourceUploadState

// Feeds in the same eight fields operator== compares. Each optional adds a has_value flag, so an
// absent link and an empty one give different input.
size_t qHash(const SourceUploadCandidate& c, size_t seed)
{
    return qHashMulti(seed, c.id, c.localURL.value_or(QUrl()), c.localURL.has_value(), c.sourceURL.value_or(QString()),
                      c.sourceURL.has_value(), c.title, c.kind, c.state, c.sourceID.value_or(QUuid()),
                      c.sourceID.has_value(), c.error.value_or(QString()), c.error.has_value());
}

} // namespace tovan
