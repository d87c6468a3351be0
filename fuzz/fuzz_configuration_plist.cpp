// The compiled-in configuration's property-list reader.
#include "FuzzSupport.h"

#include "app/AppConfiguration.h"

using namespace tovan;

// Parses the bytes twice and aborts if the results differ, which would expose state kept between
// calls. After a successful parse each value also goes through httpsURL, whose result is dropped:
// only a crash matters there.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = tovan::fuzz::bytesOf(data, size);
    const auto first = AppConfiguration::parseStringDictionaryPropertyList(bytes);
    const auto second = AppConfiguration::parseStringDictionaryPropertyList(bytes);
    tovan::fuzz::check(first == second, "reading the same property list twice differed");
    if (first)
        for (auto it = first->cbegin(); it != first->cend(); ++it)
            AppConfiguration::httpsURL(it.value());
    return 0;
}
