/*
 * Checks that an assessment reply carries the supported contract before its content is used. The
 * byte form parses the reply and hands the result to the JsonValueRef form, which reads the four
 * values and compares them. Parse, decode and comparison failures all end in the same contract
 * error, so callers have one case to handle.
 */
#include "backend/client/AssessmentContract.h"

#include "backend/RailwayClientError.h"

namespace tovan {

AssessmentContractHeader AssessmentContractHeader::decode(const JsonValueRef& ref)
{
    AssessmentContractHeader h;
    h.schemaVersion = ref["schemaVersion"].integer();
    h.contractVersion = ref["contractVersion"].string();
    h.generatorVersion = ref["generatorVersion"].string();
    h.graderVersion = ref["graderVersion"].string();
    return h;
}

OrderedJsonObject AssessmentContractRequest::encode() const
{
    // The keys must stay the same as those AssessmentContractHeader::decode reads.
    OrderedJsonObject o;
    o.insert("schemaVersion", schemaVersion);
    o.insert("contractVersion", contractVersion);
    o.insert("generatorVersion", generatorVersion);
    o.insert("graderVersion", graderVersion);
    return o;
}

void validateAssessmentContract(const JsonValueRef& body)
{
    AssessmentContractHeader header;
    try {
        header = AssessmentContractHeader::decode(body);
    } catch (const TovanError&) {
        throw RailwayClientError::unsupportedAssessmentContract();
    }
    // Compares for equality, not for a minimum: a schemaVersion one above the supported value is
    // refused just as one below it is.
    if (header.schemaVersion != assessmentContract::schemaVersion
        || header.contractVersion != assessmentContract::contractVersion()
        || header.generatorVersion != assessmentContract::generatorVersion()
        || header.graderVersion != assessmentContract::graderVersion())
        throw RailwayClientError::unsupportedAssessmentContract();
}

JsonValueRef acceptedAssessmentBody(const QByteArray& data)
{
    JsonValueRef body;
    try {
        body = JsonValueRef::parse(data);
    } catch (const TovanError&) {
        // Not even JSON: no contract can be read from it.
        throw RailwayClientError::unsupportedAssessmentContract();
    }
    validateAssessmentContract(body);
    return body;
}

// Runs the same parse and check, then drops the parsed body.
void validateAssessmentContract(const QByteArray& data) { (void)acceptedAssessmentBody(data); }

} // namespace tovan
