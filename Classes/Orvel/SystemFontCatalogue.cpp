/*
 * Picks the built-in font list that fits the system version and answers queries about single faces
 * from it. A version becomes a list number, the number a bit, and rows carrying that bit enter the
 * catalogue. The process-wide catalogue starts empty and LookupSystemFontFace fills it on the
 * first query, so it must be created before a lookup can succeed.
 */
#include "Classes/Orvel/SystemFontCatalogue.h"
#include <new>
#include "Classes/Orvel/SystemFontLists.h"
#include "Classes/Orvel/SystemVersionFlags.h"
#include "Runtime/Core/Memory.h"

namespace
{
SystemFontCatalogue* s_Catalogue = nullptr;
} // namespace

void AddSystemFontFace(SystemFontCatalogue& catalogue, const char* stem, int32_t faceIndex, const char* familyName,
                       const char* styleName, int32_t styleFlags, int32_t faceFlags)
{
    catalogue.files[stem][faceIndex] = SystemFontFace{familyName, styleName, styleFlags, faceFlags};
}

// Tests run from oldest to newest, so the first missing version decides: 8.1.3 has atLeast81 but
// not atLeast82 and gets list 5.
int SelectSystemFontList(const SystemVersionFlags& flags)
{
    if (!flags.atLeast60)
        return 1;
    if (!flags.atLeast70)
        return 2;
    if (!flags.atLeast80)
        return 3;
    if (!flags.atLeast81)
        return 4;
    if (!flags.atLeast82)
        return 5;
    return flags.atLeast90 ? 7 : 6;
}

void BuildSystemFontCatalogue(SystemFontCatalogue& catalogue, const SystemVersionFlags& flags)
{
    if (!catalogue.files.empty())
        return;
    // List 5 gives 1 << 4 = 16, the bit a row must have in its lists field.
    const uint8_t listBit = static_cast<uint8_t>(1u << (SelectSystemFontList(flags) - 1));
    for (size_t i = 0; i < kSystemFontRowCount; ++i)
    {
        const SystemFontRow& row = kSystemFontRows[i];
        if ((row.lists & listBit) != 0)
            AddSystemFontFace(catalogue, row.stem, row.faceIndex, row.familyName, row.styleName, row.styleFlags,
                              row.faceFlags);
    }
}

void BuildSystemFontCatalogue(SystemFontCatalogue& catalogue)
{
    BuildSystemFontCatalogue(catalogue, GetSystemVersionFlags());
}

SystemFontCatalogue* CreateSystemFontCatalogue()
{
    if (s_Catalogue == nullptr)
    {
        // The object is built in place in labelled memory, so DestroySystemFontCatalogue must run
        // the destructor itself and free with the same label.
        void* memory = LabelledNew(sizeof(SystemFontCatalogue), kMemFont, false, alignof(SystemFontCatalogue), "", __LINE__);
        if (memory != nullptr)
            s_Catalogue = new (memory) SystemFontCatalogue();
    }
    return s_Catalogue;
}

void DestroySystemFontCatalogue()
{
    if (s_Catalogue == nullptr)
        return;
    s_Catalogue->~SystemFontCatalogue();
    LabelledDelete(s_Catalogue, kMemFont);
    s_Catalogue = nullptr;
}

SystemFontCatalogue* GetSystemFontCatalogue()
{
    return s_Catalogue;
}

bool LookupSystemFontFace(const char* stem, std::string& familyName, std::string& styleName, int32_t& styleFlags,
                          int32_t& faceFlags, int32_t faceIndex, int32_t& faceCount, bool& faceFound)
{
    if (s_Catalogue == nullptr || stem == nullptr)
        return false;
    BuildSystemFontCatalogue(*s_Catalogue);
    const auto file = s_Catalogue->files.find(stem);
    if (file == s_Catalogue->files.end() || file->second.empty())
        return false;
    // The map is ordered by index, so the last key is the highest; a highest index of 2 gives 3.
    faceCount = file->second.rbegin()->first + 1;
    const auto face = file->second.find(faceIndex);
    faceFound = face != file->second.end();
    if (faceFound)
    {
        familyName = face->second.familyName;
        styleName = face->second.styleName;
        styleFlags = face->second.styleFlags;
        faceFlags = face->second.faceFlags;
    }
    return true;
}
