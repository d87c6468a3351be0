/*
 * Converts the records behind a source's reader between JSON and C++ values: its text sections,
 * the questions and citations attached to it, and the link to its file. Decoding reads named
 * members one at a time, and lists and nested records go on to the decoder of their own type.
 * Encoding mirrors this in a fixed member order and leaves out optional members that hold no
 * value. Versions are carried as data here and are not compared with expected ones.
 */
#include "contracts/sources/SourceReaderContent.h"

#include "foundation/WireCoding.h"

namespace tovan {

namespace {
namespace sourcereadercontent_detail {
// Plain functions with the signature that optional() is given below, one for the nested locator
// and one for the answer status.
SourceAnnotationLocator decodeLocator(const JsonValueRef& ref) { return SourceAnnotationLocator::decode(ref); }
CanvasAnswerStatus decodeStatus(const JsonValueRef& ref)
{
    // The conversion from text is canvasAnswerStatus::fromRaw, the counterpart of the rawValue
    // call in SourceQuestionAnchor::encode, so both directions share one set of spellings.
    return wire::rawValue(ref, canvasAnswerStatus::fromRaw, "CanvasAnswerStatus");
}
} // namespace sourcereadercontent_detail
} // namespace

// The fixed seed 0 makes equal texts hash alike during a run. The hash is printed as a signed
// number, so an id can look like "Intro:-42". Sections with the same label and text get the same
// id, while a change to the text normally changes it.
QString SourceReaderSection::id() const
{
    return label + u':' + QString::number(static_cast<qint64>(qHash(text, size_t(0))));
}

SourceReaderSection SourceReaderSection::decode(const JsonValueRef& ref)
{
    SourceReaderSection s;
    s.label = ref["label"].string();
    s.text = ref["text"].string();
    return s;
}

OrderedJsonObject SourceReaderSection::encode() const
{
    OrderedJsonObject o;
    o.insert("label", label);
    o.insert("text", text);
    return o;
}

// Member names in the JSON differ in case from some fields: "sourceId" fills sourceID and
// "originalUrl" fills originalURL. The keys here and in encode must stay paired, or a written
// record no longer reads back.
SourceReaderContent SourceReaderContent::decode(const JsonValueRef& ref)
{
    // The reply's "contractVersion" is not part of this record; the client's validation reads it.
    SourceReaderContent c;
    c.schemaVersion = ref["schemaVersion"].integer();
    c.sourceID = ref["sourceId"].uuid();
    c.title = ref["title"].string();
    c.storagePath = ref["storagePath"].string();
    c.mimeType = ref["mimeType"].string();
    c.sections = ref["sections"].arrayOf<SourceReaderSection>();
    c.notice = ref["notice"].optionalString();
    // url() is a member function of the reference, so a lambda adapts it to the callable that
    // optional() takes.
    c.originalURL = ref["originalUrl"].optional([](const JsonValueRef& r) { return r.url(); });
    return c;
}

OrderedJsonObject SourceReaderContent::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("sourceId", wire::uuidText(sourceID));
    o.insert("title", title);
    o.insert("storagePath", storagePath);
    o.insert("mimeType", mimeType);
    o.insert("sections", wire::encodedArray(sections));
    wire::insertIf(o, "notice", notice);
    // FullyEncoded keeps the address in percent-encoded form, so a space is written as "%20".
    // Without a URL the key is not written.
    if (originalURL)
        o.insert("originalUrl", originalURL->toString(QUrl::FullyEncoded));
    return o;
}

SourceQuestionAnchor SourceQuestionAnchor::decode(const JsonValueRef& ref)
{
    SourceQuestionAnchor q;
    q.questionID = ref["questionId"].uuid();
    q.notebookID = ref["notebookId"].uuid();
    q.sourceID = ref["sourceId"].uuid();
    q.questionText = ref["questionText"].string();
    q.quoteText = ref["quoteText"].string();
    // required() marks the locator as mandatory for a question. A citation reads its locator
    // through optional() instead.
    q.locator = SourceAnnotationLocator::decode(ref["locator"].required());
    q.annotationID = ref["annotationId"].optionalUuid();
    q.answerStatus = ref["answerStatus"].optional(sourcereadercontent_detail::decodeStatus);
    return q;
}

OrderedJsonObject SourceQuestionAnchor::encode() const
{
    OrderedJsonObject o;
    o.insert("questionId", wire::uuidText(questionID));
    o.insert("notebookId", wire::uuidText(notebookID));
    o.insert("sourceId", wire::uuidText(sourceID));
    o.insert("questionText", questionText);
    o.insert("quoteText", quoteText);
    o.insert("locator", locator.encode());
    wire::insertIf(o, "annotationId", annotationID);
    // The status is an enumeration and must become its raw text first, so it has its own test
    // instead of going through insertIf.
    if (answerStatus)
        o.insert("answerStatus", canvasAnswerStatus::rawValue(*answerStatus));
    return o;
}

// Page number, section label and locator are optional independently of each other. A citation may
// come with none of them, and then quoteText is what remains to find the passage by, so callers
// must test each one before use.
SourceAnswerCitation SourceAnswerCitation::decode(const JsonValueRef& ref)
{
    SourceAnswerCitation c;
    c.id = ref["id"].uuid();
    c.questionID = ref["questionId"].uuid();
    c.notebookID = ref["notebookId"].uuid();
    c.questionText = ref["questionText"].string();
    c.claimMarkdown = ref["claimMarkdown"].string();
    c.chunkID = ref["chunkId"].uuid();
    c.sourceID = ref["sourceId"].uuid();
    c.sourceTitle = ref["sourceTitle"].string();
    c.pageNumber = ref["pageNumber"].optionalInteger();
    c.sectionLabel = ref["sectionLabel"].optionalString();
    c.quoteText = ref["quoteText"].string();
    c.locator = ref["locator"].optional(sourcereadercontent_detail::decodeLocator);
    return c;
}

OrderedJsonObject SourceAnswerCitation::encode() const
{
    OrderedJsonObject o;
    o.insert("id", wire::uuidText(id));
    o.insert("questionId", wire::uuidText(questionID));
    o.insert("notebookId", wire::uuidText(notebookID));
    o.insert("questionText", questionText);
    o.insert("claimMarkdown", claimMarkdown);
    o.insert("chunkId", wire::uuidText(chunkID));
    o.insert("sourceId", wire::uuidText(sourceID));
    o.insert("sourceTitle", sourceTitle);
    wire::insertIf(o, "pageNumber", pageNumber);
    wire::insertIf(o, "sectionLabel", sectionLabel);
    o.insert("quoteText", quoteText);
    // The locator is a nested record that has to be encoded before insertion. It is dereferenced
    // only after the test.
    if (locator)
        o.insert("locator", locator->encode());
    return o;
}

// The contract version is optional in this reply, so code that compares it must also decide what a
// missing one means. The same holds for the citations and signed link replies below.
SourceQuestionsResponse SourceQuestionsResponse::decode(const JsonValueRef& ref)
{
    SourceQuestionsResponse r;
    r.schemaVersion = ref["schemaVersion"].integer();
    r.contractVersion = ref["contractVersion"].optionalString();
    r.questions = ref["questions"].arrayOf<SourceQuestionAnchor>();
    return r;
}

OrderedJsonObject SourceQuestionsResponse::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    wire::insertIf(o, "contractVersion", contractVersion);
    // The "questions" key is written even when the list is empty, because decode reads it as a
    // plain array and not as an optional one.
    o.insert("questions", wire::encodedArray(questions));
    return o;
}

SourceCitationsResponse SourceCitationsResponse::decode(const JsonValueRef& ref)
{
    SourceCitationsResponse r;
    r.schemaVersion = ref["schemaVersion"].integer();
    r.contractVersion = ref["contractVersion"].optionalString();
    r.citations = ref["citations"].arrayOf<SourceAnswerCitation>();
    return r;
}

OrderedJsonObject SourceCitationsResponse::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    wire::insertIf(o, "contractVersion", contractVersion);
    o.insert("citations", wire::encodedArray(citations));
    return o;
}

// The link itself is read as mandatory but its expiry is not. A missing "expiresAt" means that the
// end of validity is unknown, not that the link lasts forever.
SignedSourceURLResponse SignedSourceURLResponse::decode(const JsonValueRef& ref)
{
    SignedSourceURLResponse r;
    r.schemaVersion = ref["schemaVersion"].integer();
    r.contractVersion = ref["contractVersion"].optionalString();
    r.signedUrl = ref["signedUrl"].url();
    r.expiresAt = ref["expiresAt"].optionalDate();
    return r;
}

OrderedJsonObject SignedSourceURLResponse::encode() const
{
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    wire::insertIf(o, "contractVersion", contractVersion);
    // The encoded form matters for a link with query parameters: an escaped character such as
    // "%26" must not turn into a separator.
    o.insert("signedUrl", signedUrl.toString(QUrl::FullyEncoded));
    wire::insertIf(o, "expiresAt", expiresAt);
    return o;
}

} // namespace tovan
