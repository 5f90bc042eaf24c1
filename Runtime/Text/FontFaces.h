#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaceCache.h"

// Finding the FreeType face that has a character: the font's own names, its
// fallback fonts, a fixed list of fallback families and the device's fonts.

FontFaceHandle FindFaceForCharacter(FontFaceCache& cache, const Font::FontNames& names,
                                    const Font::FallbackFonts& fallbacks, int32_t style, uint16_t character);
FontFaceHandle FindFaceWithCharacter(FontFaceCache& cache, const FontRef& key, const Font::FallbackFonts& fallbacks,
                                     uint16_t character);
FontFaceHandle GetFaceForFontRef(FontFaceCache& cache, const FontRef& key, const Font::FallbackFonts& fallbacks);

// "Arial", six more fixed names, the shell's fallback families, "LastResort".
const std::vector<std::string>& GetFallbackFontNames();

// Every scalable face of the device's font files, by (family, style).
typedef std::map<FontRef, std::pair<std::string, int32_t>> SystemFontMap;
void BuildSystemFontMap();
void DestroySystemFontMap();
// Null until built.
const SystemFontMap* GetSystemFontMap();

// The font files of the shell's folders and their subfolders (directory
// links are not followed).
void FindSystemFontFiles(std::vector<std::string>& paths);
void CollectSubfolders(const std::string& folder, std::vector<std::string>& folders);

bool ReadFontFileInfo(const std::string& path, std::string& family, std::string& styleName, int32_t& styleFlags,
                      int32_t& faceFlags, int32_t faceIndex, int32_t& faceCount);
bool LookupSystemFontCatalogue(const std::string& stem, std::string& family, std::string& styleName, int32_t& styleFlags,
                               int32_t& faceFlags, int32_t faceIndex, int32_t& faceCount, bool& found);

// Closes the faces of every live font (they go with the library).
void ReleaseFacesOfAllFonts();

void AllocateFontSearchLists();
void FreeFontSearchLists();

// The canonical name of a style: "Regular", "Bold", "Italic", "Bold Italic".
const char* CanonicalStyleName(int32_t style);
