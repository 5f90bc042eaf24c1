// Fuzz entry over the package's JSON reader, which reads the payloads the
// script side and the package hand each other: whatever the bytes, a parse
// either fails with a reason or gives a document whose written text parses
// again and is written the same way a second time.
#include <cstdint>
#include <cstdlib>
#include <string>
#include "Platform/GameServicePackage/GameServiceJson.h"

namespace
{
void JsonFuzzCheck(bool holds)
{
    if (!holds)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    JsonValue value;
    std::string error;
    if (!ParseJson(text, &value, &error))
    {
        JsonFuzzCheck(!error.empty());
        return 0;
    }
    const std::string written = WriteJson(value);
    JsonValue reread;
    JsonFuzzCheck(ParseJson(written, &reread, &error));
    JsonFuzzCheck(reread.type == value.type);
    JsonFuzzCheck(WriteJson(reread) == written);
    return 0;
}
