/*
 * Registers the shell's folder, fallback-name and catalogue callbacks with the font code; the
 * catalogue callback builds a temporary SystemFontCatalogue on the stack and converts its faces
 * into the font code's own records.
 */
#include "Classes/Orvel/ShellFontTables.h"
#include "Classes/Orvel/SystemFontCatalogue.h"
#include "Classes/OrvelProcessEntry.h"
#include "Runtime/Text/SystemFontTables.h"

namespace
{
// The built-in list of the running system, copied into the font code's map.
void FillFromShellCatalogue(SystemFontFaceMap& faces)
{
    // A map that already has entries is left alone, so repeated calls add nothing.
    if (!faces.empty())
        return;
    SystemFontCatalogue catalogue;
    BuildSystemFontCatalogue(catalogue);
    for (const auto& [stem, table] : catalogue.files)
    {
        std::map<int32_t, SystemFontFaceRecord>& out = faces[stem];
        for (const auto& [index, face] : table)
        {
            SystemFontFaceRecord& record = out[index];
            // A std::string cannot be assigned a null pointer, so a missing name becomes empty
            // text.
            record.family = face.familyName != nullptr ? face.familyName : "";
            record.styleName = face.styleName != nullptr ? face.styleName : "";
            record.styleFlags = face.styleFlags;
            record.faceFlags = face.faceFlags;
        }
    }
}
} // namespace

void InstallShellFontTables()
{
    SystemFontTables tables;
    tables.directories = &OrvelSystemFontDirectories;
    tables.fallbackNames = &OrvelSystemFallbackFonts;
    tables.fillCatalogue = &FillFromShellCatalogue;
    SetSystemFontTables(tables);
}
