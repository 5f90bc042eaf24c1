#include "Runtime/Shaders/Lang/ShaderKeywords.h"
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

ShaderKeywordMask GlobalShaderKeywordMask = 0;

namespace
{
// Looked up by the caller's text as it stands: a known keyword costs no
// string of its own. Every program a shader parse makes looks its keywords
// up here, so a hash, not a tree walk of string compares.
struct KeywordHash
{
    typedef void is_transparent;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
};
typedef std::unordered_map<std::string, int32_t, KeywordHash, std::equal_to<>> KeywordTable;
KeywordTable* s_Keywords = nullptr;

const char* const kBuiltinKeywords[kBuiltinShaderKeywordCount] = {
    "SPOT", "DIRECTIONAL", "DIRECTIONAL_COOKIE", "POINT", "POINT_COOKIE", "SHADOWS_OFF", "SHADOWS_DEPTH",
    "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE", "LIGHTMAP_OFF",
    "LIGHTMAP_ON", "DIRLIGHTMAP_OFF", "DIRLIGHTMAP_ON", "VERTEXLIGHT_ON", "SOFTPARTICLES_ON", "HDR_LIGHT_PREPASS_ON",
};
} // namespace

void RegisterBuiltinShaderKeywords()
{
    if (s_Keywords == nullptr)
        s_Keywords = new KeywordTable;
    for (const char* name : kBuiltinKeywords)
        GetShaderKeywordIndex(name);
}

void ReleaseShaderKeywords()
{
    delete s_Keywords;
    s_Keywords = nullptr;
}

int32_t GetShaderKeywordIndex(const char* name)
{
    if (s_Keywords == nullptr)
        RegisterBuiltinShaderKeywords();
    const std::string_view key = name != nullptr ? std::string_view(name) : std::string_view();
    KeywordTable::const_iterator found = s_Keywords->find(key);
    if (found != s_Keywords->end())
        return found->second;
    const int32_t next = static_cast<int32_t>(s_Keywords->size());
    if (next < kMaxShaderKeywords)
        s_Keywords->emplace(std::string(key), next);
    return next;
}
