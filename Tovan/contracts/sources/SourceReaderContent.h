#pragma once

#include "contracts/canvas/CanvasQuestion.h"
#include "contracts/sources/SourceAnnotationLocator.h"
#include "foundation/Json.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace tovan {

// One labelled piece of a source's extracted text.
struct SourceReaderSection {
    QString label;
    QString text;

    // label + ":" + a 64-bit hash of the text; stable within one run only, never stored or sent.
    QString id() const;

    static SourceReaderSection decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const SourceReaderSection&) const = default;
};

inline size_t qHash(const SourceReaderSection& s, size_t seed = 0) { return qHashMulti(seed, s.label, s.text); }

// The readable content of one source. `contractVersion` is never read or written.
struct SourceReaderContent {
    qint64 schemaVersion = 1;
    std::optional<QString> contractVersion;
    QUuid sourceID;
    QString title;
    QString storagePath;
    QString mimeType;
    QList<SourceReaderSection> sections;
    std::optional<QString> notice;
    std::optional<QUrl> originalURL; // as sent; readers open it only for http and https

    static SourceReaderContent decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const SourceReaderContent&) const = default;
};

// A question asked about a passage of the source. Unlike highlights it must carry a locator.
struct SourceQuestionAnchor {
    QUuid questionID;
    QUuid notebookID;
    QUuid sourceID;
    QString questionText;
    QString quoteText;
    SourceAnnotationLocator locator;
    std::optional<QUuid> annotationID;
    std::optional<CanvasAnswerStatus> answerStatus;

    static SourceQuestionAnchor decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const SourceQuestionAnchor&) const = default;
};

// One claim of an answer and the passage of the source it cites.
struct SourceAnswerCitation {
    QUuid id;
    QUuid questionID;
    QUuid notebookID;
    QString questionText;
    QString claimMarkdown;
    QUuid chunkID;
    QUuid sourceID;
    QString sourceTitle;
    std::optional<qint64> pageNumber;
    std::optional<QString> sectionLabel;
    QString quoteText;
    std::optional<SourceAnnotationLocator> locator;

    static SourceAnswerCitation decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
    bool operator==(const SourceAnswerCitation&) const = default;
};

struct SourceQuestionsResponse {
    qint64 schemaVersion = 1;
    std::optional<QString> contractVersion;
    QList<SourceQuestionAnchor> questions;

    static SourceQuestionsResponse decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
};

struct SourceCitationsResponse {
    qint64 schemaVersion = 1;
    std::optional<QString> contractVersion;
    QList<SourceAnswerCitation> citations;

    static SourceCitationsResponse decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
};

// A time-limited link to the source's stored file.
struct SignedSourceURLResponse {
    qint64 schemaVersion = 1;
    std::optional<QString> contractVersion;
    QUrl signedUrl;
    std::optional<QDateTime> expiresAt;

    static SignedSourceURLResponse decode(const JsonValueRef& ref);
    OrderedJsonObject encode() const;
};

} // namespace tovan
