// Fuzz entry over the preference file's text: whatever the bytes, the entries
// that can be read are written back to a text that reads again whole, with no
// bad line, to the same entries bit for bit.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include "Platform/Foundation/PropertyFile.h"

namespace
{
void PropertyFuzzCheck(bool holds)
{
    if (!holds)
        std::abort();
}

// As operator== but with numbers compared bit for bit, so a NaN read from
// the file must come back as the same NaN.
bool SameBits(const PropertyValue& a, const PropertyValue& b)
{
    if (a.kind != b.kind)
        return false;
    if (a.kind == PropertyValue::kFloat || a.kind == PropertyValue::kDouble)
        return std::memcmp(&a.number, &b.number, sizeof(a.number)) == 0;
    return a == b;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    PropertyDictionary read;
    size_t badLines = 0;
    DecodePropertyDictionary(text, read, badLines);

    const std::string written = EncodePropertyDictionary(read);
    PropertyDictionary reread;
    size_t badLinesAgain = 0;
    PropertyFuzzCheck(DecodePropertyDictionary(written, reread, badLinesAgain));
    PropertyFuzzCheck(badLinesAgain == 0);
    PropertyFuzzCheck(reread.size() == read.size());
    for (const auto& entry : read)
    {
        const auto found = reread.find(entry.first);
        PropertyFuzzCheck(found != reread.end() && SameBits(found->second, entry.second));
    }
    PropertyFuzzCheck(EncodePropertyDictionary(reread) == written);
    return 0;
}
