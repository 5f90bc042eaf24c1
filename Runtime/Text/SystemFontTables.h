#pragma once
#include <cstdint>
#include <map>
#include <string>

// One face of a device font file as the shell's catalogue describes it.
struct SystemFontFaceRecord
{
    std::string family;
    std::string styleName;
    // FreeType style bits: 1 italic, 2 bold.
    int32_t styleFlags = 0;
    // FreeType face bits (bit 0 scalable).
    int32_t faceFlags = 0;
};

// File stem (name without folder and extension) -> face index -> record.
typedef std::map<std::string, std::map<int32_t, SystemFontFaceRecord>> SystemFontFaceMap;

// What the platform shell tells the font code about the device's fonts. Any
// member may be null: the lists are then empty and nothing is catalogued.
struct SystemFontTables
{
    // Null-terminated list of font folders.
    const char* const* (*directories)() = nullptr;
    // Null-terminated list of fallback family names, in search order.
    const char* const* (*fallbackNames)() = nullptr;
    // Fills the catalogue once; does nothing when it is filled already.
    void (*fillCatalogue)(SystemFontFaceMap& catalogue) = nullptr;
};

// The shell registers its tables at start-up; empty tables remove them. The
// font search lists are built from them at the next InitializeFreeType.
void SetSystemFontTables(const SystemFontTables& tables);
const SystemFontTables& GetSystemFontTables();
