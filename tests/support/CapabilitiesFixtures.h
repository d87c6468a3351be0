/*
 * Supplies one capabilities document, written with single quotes for readability and passed
 * through jq.
 */
#pragma once

#include "TestJson.h"

namespace tovan::test {

inline QByteArray capabilitiesJson()
{
    // The macOS range, 99.0.0 to 99.9.9, leaves out a version such as 2.3.4. The windows entry
    // shares no key with the macos one, `extra` stands outside the other top-level keys, and only
    // the POST endpoint has a requestContractVersion.
    return jq("{'schemaVersion':1,'contractVersion':'api-capabilities-v1','apiContractVersion':'tovan-api-v1',"
              "'errorContractVersion':'api-error-v1',"
              "'clientCompatibility':{'macos':{'minimumSupportedVersion':'99.0.0','maximumSupportedVersion':'99.9.9',"
              "'missingVersionPolicy':'reject'},'windows':{'anything':1}},"
              "'supportedContracts':['claim-citations-v1','home-projection-v1'],"
              "'endpoints':[{'method':'GET','path':'/v1/projections/home','contractVersion':'home-projection-v1',"
              "'authentication':'bearer','lifecycle':'stable','responseKind':'json','idempotency':'safe',"
              "'timeoutSeconds':70,'retry':'none','cache':'none'},"
              "{'method':'POST','path':'/v1/questions','contractVersion':'claim-citations-v1',"
              "'requestContractVersion':'claim-citations-v1','authentication':'bearer','lifecycle':'stable',"
              "'responseKind':'event-stream','idempotency':'key','timeoutSeconds':180,'retry':'none','cache':'none'}],"
              "'extra':true}");
}

} // namespace tovan::test
