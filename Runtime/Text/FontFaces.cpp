/*
 * Finds an open FreeType face that has a glyph for a character, by family name and style bits. A
 * search goes through the font's own names and then the fallback names; for each key it asks the
 * font's face cache, the caches of its fallback fonts and last the system font map, which is built
 * on first need by scanning the font folders. The folder lists, catalogue, fallback names and map
 * are shared by all fonts and created lazily. The platform's tables therefore have to be installed
 * with SetSystemFontTables before the first search, since the catalogue and the fallback names are
 * filled once and then kept.
 */
#include "Runtime/Text/FontFaces.h"
#include <new>
#include <sys/stat.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Text/FreeTypeLibrary.h"
#include "Runtime/Text/SystemFontTables.h"

namespace
{
const char* const kUnreadableFontName = "Unreadeable font name.";
// Folder trees deeper than this are not searched (a guard against trees
// that only links could make endless; links are not followed anyway).
constexpr int kMaxFolderDepth = 32;

struct FontSearchLists
{
    std::vector<std::string> folders;
    SystemFontFaceMap catalogue;
    bool catalogueFilled = false;
    std::vector<std::string> fallbackNames;
    bool fallbackNamesBuilt = false;
};

// Main thread only.
FontSearchLists* s_Lists = nullptr;
SystemFontMap* s_SystemFontMap = nullptr;
SystemFontTables s_Tables;

// The memory comes from the font label, so the object has to be freed with DeleteOnFontLabel, not
// with plain delete.
template<class T>
T* NewOnFontLabel()
{
    void* block = LabelledNew(sizeof(T), kMemFont, true, 16, "", __LINE__);
    return new (block) T();
}

// Takes the pointer by reference and nulls it, so a second call does nothing and the lazy getters
// see that they must build the object again.
template<class T>
void DeleteOnFontLabel(T*& object)
{
    if (object == nullptr)
        return;
    object->~T();
    LabelledDelete(object, kMemFont);
    object = nullptr;
}

// The reference holds until FreeFontSearchLists; a later call starts with empty lists and both
// filled flags false.
FontSearchLists& Lists()
{
    if (s_Lists == nullptr)
        AllocateFontSearchLists();
    return *s_Lists;
}

// FreeType keeps italic in bit 0 and bold in bit 1, the reverse of FontRef, so the flags are
// translated one by one. Copying them would swap bold and italic.
int32_t FaceStyleBits(FT_Face face)
{
    int32_t style = 0;
    if ((face->style_flags & FT_STYLE_FLAG_BOLD) != 0)
        style |= 1;
    if ((face->style_flags & FT_STYLE_FLAG_ITALIC) != 0)
        style |= 2;
    return style;
}

// The cache takes ownership of the face. A different face already under the key is closed first,
// as nothing else would close it after the overwrite.
void StoreFace(FontFaceCache& cache, const FontRef& key, FT_Face face)
{
    auto found = cache.find(key);
    if (found != cache.end())
    {
        if (found->second != nullptr && found->second != face)
            FT_Done_Face(found->second);
        found->second = face;
        return;
    }
    cache.emplace(key, face);
}

// Glyph index 0 is FreeType's answer for a character the face's charmap lacks. A null face, such
// as a remembered failed open, counts as lacking every character.
bool HasCharacter(FT_Face face, uint16_t character)
{
    return face != nullptr && FT_Get_Char_Index(face, character) != 0;
}

// lstat describes a link itself, not its target, so a link to a folder gives false here.
bool IsRealDirectory(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Appends each subfolder ahead of its own children. The recursion passes the entry of the local
// set, not an element of the output vector, because push_back may move that vector's strings while
// the reference is still in use.
void CollectSubfoldersToDepth(const std::string& folder, std::vector<std::string>& folders, int depth)
{
    if (depth >= kMaxFolderDepth)
        return;
    std::set<std::string> entries;
    if (!ListDirectory(folder, entries))
        return;
    for (const std::string& entry : entries)
    {
        if (!IsRealDirectory(entry))
            continue;
        folders.push_back(entry);
        CollectSubfoldersToDepth(entry, folders, depth + 1);
    }
}

// The extension is lowercased first, so "TTF" and "ttf" are both accepted.
bool IsFontFileExtension(const std::string& path)
{
    const std::string extension = ToLowerAscii(PathExtension(path));
    return extension == "ttf" || extension == "ttc" || extension == "otf" || extension == "dfont";
}
} // namespace

void ReleaseFontFaceCache(FontFaceCache& cache)
{
    for (auto& entry : cache)
    {
        if (entry.second != nullptr)
            FT_Done_Face(entry.second);
    }
    cache.clear();
}

// Face handles obtained earlier from any of these caches are invalid afterwards and must be looked
// up again.
void ReleaseFacesOfAllFonts()
{
    std::vector<Object*> fonts;
    FindAllObjectsOfClass(Font::kClassID, &fonts, false);
    for (Object* object : fonts)
        ReleaseFontFaceCache(static_cast<Font*>(object)->GetFaceCache());
}

void SetSystemFontTables(const SystemFontTables& tables)
{
    s_Tables = tables;
}

const SystemFontTables& GetSystemFontTables()
{
    return s_Tables;
}

// Style bits 3 give "Bold Italic"; 0 and every value outside 1 to 3 give "Regular".
const char* CanonicalStyleName(int32_t style)
{
    switch (style)
    {
        case 1: return "Bold";
        case 2: return "Italic";
        case 3: return "Bold Italic";
        default: return "Regular";
    }
}

void AllocateFontSearchLists()
{
    if (s_Lists == nullptr)
        s_Lists = NewOnFontLabel<FontSearchLists>();
}

void FreeFontSearchLists()
{
    DeleteOnFontLabel(s_Lists);
}

// FreeType does not copy the bytes it is given, so m_FontData must stay unchanged in memory for as
// long as these faces are open.
void Font::LoadFontDataFaces()
{
    // A font awakened again closes what it opened before: those faces read
    // the font data, which a new read may have replaced.
    ReleaseFontFaceCache(m_FaceCache);
    if (m_FontData.empty())
        return;
    FT_Library library = GetFreeTypeLibrary();
    FT_Face face = nullptr;
    const FT_Byte* bytes = reinterpret_cast<const FT_Byte*>(m_FontData.data());
    const FT_Long size = static_cast<FT_Long>(m_FontData.size());
    ORVEL_GUARD_OBJECT(!(library == nullptr || FT_New_Memory_Face(library, bytes, size, 0, &face) != 0 || face == nullptr),
                       "Failed to load font from memory", GetInstanceID());
    // The embedded family goes to the front of the names because FindFaceForCharacter tries them
    // in order. Only the front name is compared, so a reload does not insert it again.
    const std::string family = face->family_name != nullptr ? face->family_name : kUnreadableFontName;
    if (m_FontNames.empty() || m_FontNames.front() != family)
        m_FontNames.insert(m_FontNames.begin(), family);
    const int32_t style = FaceStyleBits(face);
    StoreFace(m_FaceCache, FontRef{family, style}, face);
    if (style == 0)
        return;
    // Requests for the regular style find the embedded face too.
    FT_Face regular = nullptr;
    // A second face is opened on the same bytes instead of storing the first one twice: the cache
    // closes every entry, and a shared handle would be closed twice. A bold font ends up under
    // styles 1 and 0, both with the bold outlines.
    if (FT_New_Memory_Face(library, bytes, size, 0, &regular) == 0 && regular != nullptr)
        StoreFace(m_FaceCache, FontRef{family, 0}, regular);
}

// The returned face belongs to the cache it was found in: this font's, or a fallback font's, which
// is not copied into this one. The caller must not close it. A null entry counts as found and ends
// the search.
FontFaceHandle GetFaceForFontRef(FontFaceCache& cache, const FontRef& key, const Font::FallbackFonts& fallbacks)
{
    const auto cached = cache.find(key);
    if (cached != cache.end())
        return cached->second;
    for (const PPtr<Font>& reference : fallbacks)
    {
        Font* fallback = reference.Get();
        if (fallback == nullptr)
            continue;
        const auto found = fallback->GetFaceCache().find(key);
        if (found != fallback->GetFaceCache().end())
            return found->second;
    }
    if (s_SystemFontMap == nullptr)
        BuildSystemFontMap();
    const auto system = s_SystemFontMap->find(key);
    // A key missing from the map is not remembered as null, so a fallback font that opens such a
    // face later can still supply it.
    if (system == s_SystemFontMap->end() || system->second.first.empty())
        return nullptr;
    FT_Face face = nullptr;
    FT_Library library = GetFreeTypeLibrary();
    if (library == nullptr || FT_New_Face(library, system->second.first.c_str(), system->second.second, &face) != 0)
        face = nullptr;
    // A failed open is remembered as null and not tried again.
    cache[key] = face;
    return face;
}

// When the styled face is missing or lacks the character, the regular face of the same family gets
// a try; style 0 has no further step.
FontFaceHandle FindFaceWithCharacter(FontFaceCache& cache, const FontRef& key, const Font::FallbackFonts& fallbacks,
                                     uint16_t character)
{
    FT_Face face = GetFaceForFontRef(cache, key, fallbacks);
    if (HasCharacter(face, character))
        return face;
    if (key.style == 0)
        return nullptr;
    face = GetFaceForFontRef(cache, FontRef{key.family, 0}, fallbacks);
    return HasCharacter(face, character) ? face : nullptr;
}

namespace
{
bool RemoveFirst(std::string& text, const char* part)
{
    const size_t at = text.find(part);
    if (at == std::string::npos)
        return false;
    text.erase(at, std::char_traits<char>::length(part));
    return true;
}
} // namespace

// Each name is tried as it stands, then with its style words turned into bits: "Foo Bold Italic"
// with style 0 becomes family "Foo" with style 3. The requested style bits are kept, as the words
// only add to them.
FontFaceHandle FindFaceForCharacter(FontFaceCache& cache, const Font::FontNames& names,
                                    const Font::FallbackFonts& fallbacks, int32_t style, uint16_t character)
{
    for (const std::string& name : names)
    {
        if (FT_Face face = FindFaceWithCharacter(cache, FontRef{name, style}, fallbacks, character))
            return face;
        FontRef derived{name, style};
        if (RemoveFirst(derived.family, " Bold"))
            derived.style |= 1;
        if (RemoveFirst(derived.family, " Italic"))
            derived.style |= 2;
        if (FT_Face face = FindFaceWithCharacter(cache, derived, fallbacks, character))
            return face;
    }
    for (const std::string& name : GetFallbackFontNames())
    {
        if (FT_Face face = FindFaceWithCharacter(cache, FontRef{name, style}, fallbacks, character))
            return face;
    }
    return nullptr;
}

const std::vector<std::string>& GetFallbackFontNames()
{
    FontSearchLists& lists = Lists();
    if (lists.fallbackNamesBuilt)
        return lists.fallbackNames;
    // The list is built once in order of preference: the fixed names, the platform's names, then
    // "LastResort".
    lists.fallbackNamesBuilt = true;
    static const char* const kFixedNames[] = {"Arial", "Arial Unicode MS", "Microsoft Sans Serif", "Microsoft YaHei",
                                              "Gulim", "Malgun Gothic", "MS Gothic"};
    for (const char* name : kFixedNames)
        lists.fallbackNames.push_back(name);
    if (s_Tables.fallbackNames != nullptr)
    {
        const char* const* shellNames = s_Tables.fallbackNames();
        for (; shellNames != nullptr && *shellNames != nullptr; ++shellNames)
            lists.fallbackNames.push_back(*shellNames);
    }
    lists.fallbackNames.push_back("LastResort");
    return lists.fallbackNames;
}

const SystemFontMap* GetSystemFontMap()
{
    return s_SystemFontMap;
}

void DestroySystemFontMap()
{
    DeleteOnFontLabel(s_SystemFontMap);
}

void BuildSystemFontMap()
{
    // The old map is dropped first, so pointers from GetSystemFontMap do not survive a rebuild.
    DestroySystemFontMap();
    s_SystemFontMap = NewOnFontLabel<SystemFontMap>();
    std::vector<std::string> files;
    FindSystemFontFiles(files);
    for (const std::string& path : files)
    {
        // One face is assumed until ReadFontFileInfo reports the real count through this variable.
        // For a collection of three the loop goes on to faces 1 and 2; a file that cannot be read
        // stays at one attempt.
        int32_t faceCount = 1;
        for (int32_t face = 0; face < faceCount; ++face)
        {
            std::string family;
            std::string styleName;
            int32_t styleFlags = 0;
            int32_t faceFlags = 0;
            if (!ReadFontFileInfo(path, family, styleName, styleFlags, faceFlags, face, faceCount))
                continue;
            // Faces without scalable outlines, such as pure bitmap fonts, are left out of the map.
            if ((faceFlags & FT_FACE_FLAG_SCALABLE) == 0)
                continue;
            int32_t style = 0;
            if ((styleFlags & FT_STYLE_FLAG_BOLD) != 0)
                style |= 1;
            if ((styleFlags & FT_STYLE_FLAG_ITALIC) != 0)
                style |= 2;
            const FontRef key{family, style};
            auto found = s_SystemFontMap->find(key);
            if (found == s_SystemFontMap->end())
            {
                s_SystemFontMap->emplace(key, std::make_pair(path, face));
                continue;
            }
            // The first file found for a key keeps it unless a later one has the plain style name.
            // With the bold flag set, a "Semibold" face found first gives way to a later "Bold"
            // one, while a later "Heavy" changes nothing.
            const bool differs = found->second.second != face || found->second.first != path;
            if (differs && styleName == CanonicalStyleName(style))
                found->second = std::make_pair(path, face);
        }
    }
}

// The return value tells whether the catalogue knows the file, `found` whether it has this face. A
// known file with a gap at the index gives true with `found` false, so the caller skips that face
// without opening the file.
bool LookupSystemFontCatalogue(const std::string& stem, std::string& family, std::string& styleName, int32_t& styleFlags,
                               int32_t& faceFlags, int32_t faceIndex, int32_t& faceCount, bool& found)
{
    FontSearchLists& lists = Lists();
    if (!lists.catalogueFilled && s_Tables.fillCatalogue != nullptr)
        s_Tables.fillCatalogue(lists.catalogue);
    lists.catalogueFilled = true;
    found = false;
    const auto file = lists.catalogue.find(stem);
    if (file == lists.catalogue.end() || file->second.empty())
        return false;
    // The count is the highest catalogued index plus one: indices 0 and 2 give 3, and the loop
    // over faces still reaches face 2.
    faceCount = file->second.rbegin()->first + 1;
    const auto record = file->second.find(faceIndex);
    if (record == file->second.end())
        return true;
    family = record->second.family;
    styleName = record->second.styleName;
    styleFlags = record->second.styleFlags;
    faceFlags = record->second.faceFlags;
    found = true;
    return true;
}

// The catalogue answers first by file name without folder or extension, which saves opening the
// file; FreeType opens just the files it does not list.
bool ReadFontFileInfo(const std::string& path, std::string& family, std::string& styleName, int32_t& styleFlags,
                      int32_t& faceFlags, int32_t faceIndex, int32_t& faceCount)
{
    const std::string stem = StripPathExtension(PathLeafName(path));
    bool found = false;
    if (LookupSystemFontCatalogue(stem, family, styleName, styleFlags, faceFlags, faceIndex, faceCount, found))
        return found;
    FT_Library library = GetFreeTypeLibrary();
    FT_Face face = nullptr;
    if (library == nullptr || FT_New_Face(library, path.c_str(), faceIndex, &face) != 0 || face == nullptr)
        return false;
    // Set even for a face without a family name, so that the later faces of a collection are still
    // visited.
    faceCount = static_cast<int32_t>(face->num_faces);
    const bool named = face->family_name != nullptr;
    if (named)
    {
        family = face->family_name;
        styleName = face->style_name != nullptr ? face->style_name : "";
        styleFlags = static_cast<int32_t>(face->style_flags);
        faceFlags = static_cast<int32_t>(face->face_flags);
    }
    FT_Done_Face(face);
    return named;
}

void CollectSubfolders(const std::string& folder, std::vector<std::string>& folders)
{
    CollectSubfoldersToDepth(folder, folders, 0);
}

// Files come out folder by folder, sorted within each by the set. That order matters, since
// BuildSystemFontMap prefers the earlier file when two share a key. The folder list is rebuilt on
// every call.
void FindSystemFontFiles(std::vector<std::string>& paths)
{
    paths.clear();
    FontSearchLists& lists = Lists();
    lists.folders.clear();
    if (s_Tables.directories != nullptr)
    {
        const char* const* folders = s_Tables.directories();
        for (; folders != nullptr && *folders != nullptr; ++folders)
        {
            lists.folders.push_back(*folders);
            CollectSubfolders(*folders, lists.folders);
        }
    }
    for (const std::string& folder : lists.folders)
    {
        std::set<std::string> entries;
        if (!ListDirectory(folder, entries))
            continue;
        for (const std::string& entry : entries)
        {
            if (IsFontFileExtension(entry))
                paths.push_back(entry);
        }
    }
}
