#pragma once
#include <cstddef>
#include <cstdint>

// The seven built-in lists of iOS system font faces, one per range of iOS
// releases, stored once: each row names the lists that hold it.
struct SystemFontRow
{
    const char* stem;
    int32_t faceIndex;
    const char* familyName;
    const char* styleName;
    int32_t styleFlags;
    int32_t faceFlags;
    // Bit n - 1 set: list n holds the row.
    uint8_t lists;
};

constexpr int kSystemFontListCount = 7;
extern const SystemFontRow kSystemFontRows[];
extern const size_t kSystemFontRowCount;
