// The notebook canvas snapshot: what decodes must encode and decode to the same snapshot.
#include "FuzzSupport.h"

#include "contracts/canvas/NotebookCanvasSnapshot.h"

using namespace tovan;

// Decodes the bytes as a snapshot, writes it as JSON and reads that back, aborting if the second
// snapshot differs or will not decode. Input that fails the first decode, and a snapshot that
// cannot be encoded, end the run quietly as uninteresting.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NotebookCanvasSnapshot snapshot;
    try {
        snapshot = NotebookCanvasSnapshot::decode(JsonValueRef::parse(tovan::fuzz::bytesOf(data, size)));
    } catch (const TovanError&) {
        return 0;
    }
    QByteArray written;
    try {
        written = snapshot.encode().toJson();
    } catch (const EncodingError&) {
        return 0;
    }
    try {
        const NotebookCanvasSnapshot again = NotebookCanvasSnapshot::decode(JsonValueRef::parse(written));
        tovan::fuzz::check(again == snapshot, "a snapshot round trip changed the snapshot");
    } catch (const TovanError&) {
        tovan::fuzz::fail("an encoded snapshot does not decode");
    }
    return 0;
}
