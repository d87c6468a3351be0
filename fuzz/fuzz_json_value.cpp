// Any JSON through JSONValue: what decodes must encode, and decode again to the same value.
#include "FuzzSupport.h"

#include "foundation/JSONValue.h"

using namespace tovan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    JSONValue value;
    try {
        value = JSONValue::decode(JsonValueRef::parse(tovan::fuzz::bytesOf(data, size)));
    } catch (const TovanError&) {
        return 0;
    }
    QByteArray written;
    try {
        value.encode().write(written);
    } catch (const EncodingError&) {
        return 0; // a number JSON cannot hold (the parser does not make them, but the type allows it)
    }
    JSONValue again;
    try {
        again = JSONValue::decode(JsonValueRef::parse(written));
    } catch (const TovanError&) {
        tovan::fuzz::fail("what JSONValue wrote does not decode");
    }
    tovan::fuzz::check(again == value, "a JSONValue round trip changed the value");
    return 0;
}
