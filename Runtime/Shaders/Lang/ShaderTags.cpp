/*
 * Maps tag names and values to small ids in one table for the whole process, and finds a name
 * again from its id. A lookup tries the exact bytes in a hash map first and then a tree ordered
 * without regard to letter case; asking for an id also records the spelling used. Ids count up
 * from 0 and hold until the table is cleared.
 */
#include "Runtime/Shaders/Lang/ShaderTags.h"
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <strings.h>
#include "Runtime/Core/Shaders.h"
#include "Runtime/Shaders/Lang/ShaderKeywords.h"

namespace
{
// Takes the caller's text as it stands, so that a known tag costs no string.
struct LessIgnoringCase
{
    typedef void is_transparent;
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
    bool operator()(const char* a, const std::string& b) const { return strcasecmp(a, b.c_str()) < 0; }
    bool operator()(const std::string& a, const char* b) const { return strcasecmp(a.c_str(), b) < 0; }
};

struct ExactHash
{
    // Hash and equality must both be transparent for find to accept a string_view.
    typedef void is_transparent;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

struct ShaderTagRegistry
{
    std::map<std::string, int32_t, LessIgnoringCase> ids;
    // Each spelling met so far, to its id: the same bytes always name the
    // same tag, so a hit skips the case-blind walk of the map.
    std::unordered_map<std::string, int32_t, ExactHash, std::equal_to<>> spellings;
    int32_t nextId = 0;
};

ShaderTagRegistry& Registry()
{
    static ShaderTagRegistry s_Registry;
    return s_Registry;
}
} // namespace

int32_t GetShaderTagID(const char* name)
{
    ShaderTagRegistry& registry = Registry();
    const char* key = name != nullptr ? name : "";
    const std::string_view spelling(key);
    auto known = registry.spellings.find(spelling);
    if (known != registry.spellings.end())
        return known->second;
    // With "Opaque" stored as id 0, "OPAQUE" misses the spellings, finds 0 in ids and is then kept
    // as a second spelling of 0.
    int32_t id;
    auto found = registry.ids.find(key);
    if (found != registry.ids.end())
    {
        id = found->second;
    }
    else
    {
        id = registry.nextId++;
        registry.ids.emplace(std::string(key), id);
    }
    registry.spellings.emplace(std::string(spelling), id);
    return id;
}

int32_t FindShaderTagID(const char* name)
{
    const ShaderTagRegistry& registry = Registry();
    const char* key = name != nullptr ? name : "";
    auto known = registry.spellings.find(std::string_view(key));
    if (known != registry.spellings.end())
        return known->second;
    auto found = registry.ids.find(key);
    return found != registry.ids.end() ? found->second : -1;
}

const char* GetShaderTagName(int32_t id)
{
    // A walk over all entries, since the map is ordered by name. The pointer returned belongs to
    // the map's key and dies in ClearShaderTags.
    for (const auto& entry : Registry().ids)
    {
        if (entry.second == id)
            return entry.first.c_str();
    }
    return "<unknown tag>";
}

void ClearShaderTags()
{
    FastPropertyName::ReleaseNameTable();
    ShaderTagRegistry& registry = Registry();
    registry.ids.clear();
    registry.spellings.clear();
    // An id kept from before the clear may name another tag afterwards.
    registry.nextId = 0;
    ReleaseShaderKeywords();
}
