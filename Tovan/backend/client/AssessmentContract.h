#pragma once

#include "contracts/assessments/AssessmentContractVersions.h"
#include "foundation/Json.h"

#include <QByteArray>
#include <QString>

namespace tovan {

// The four contract values as every assessment reply repeats them at its top level; read only.
struct AssessmentContractHeader {
    qint64 schemaVersion = 0;
    QString contractVersion;
    QString generatorVersion;
    QString graderVersion;

    static AssessmentContractHeader decode(const JsonValueRef& ref);
    friend bool operator==(const AssessmentContractHeader&, const AssessmentContractHeader&) = default;
};

// The four values as a request body: the whole body of a finish.
struct AssessmentContractRequest {
    qint64 schemaVersion = assessmentContract::schemaVersion;
    QString contractVersion = assessmentContract::contractVersion();
    QString generatorVersion = assessmentContract::generatorVersion();
    QString graderVersion = assessmentContract::graderVersion();

    OrderedJsonObject encode() const;
    friend bool operator==(const AssessmentContractRequest&, const AssessmentContractRequest&) = default;
};

// Passes only a body whose top level holds exactly the four supported values. Anything else, a
// body that is not a JSON object or lacks a key included, is unsupportedAssessmentContract: the
// reply is never decoded further.
void validateAssessmentContract(const QByteArray& data);
void validateAssessmentContract(const JsonValueRef& body);
// The reply body parsed once and checked, for the reply's own decoding to read.
JsonValueRef acceptedAssessmentBody(const QByteArray& data);

} // namespace tovan
