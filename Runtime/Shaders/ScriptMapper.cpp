/*
 * Looks shaders up by name through two maps: the serialized one from shader to name, and a
 * multimap from name to shader derived from it. AddShader writes both, and reading or remapping
 * the serialized map rebuilds the derived one, so the two stay in step. A lookup tries the name as
 * given, then its replacement from a fixed table of old built-in names. Entries hold references
 * rather than pointers, so a lookup may load shaders and has to allow for some being destroyed
 * meanwhile.
 */
#include "Runtime/Shaders/ScriptMapper.h"
#include <cstring>
#include <type_traits>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/SerializeTraitsStrings.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
struct LegacyName
{
    const char* oldName;
    const char* newName;
};

// Old built-in shader names and what they became; several start with a blank.
const LegacyName kLegacyNames[] = {
    {" VertexLit", "VertexLit"},
    {" Diffuse", "Diffuse"},
    {" Glossy", "Specular"},
    {" Bumped", "Bumped Diffuse"},
    {" BumpedSpecular", "Bumped Specular"},
    {"ParallaxBump/Diffuse", "Parallax Diffuse"},
    {"ParallaxBump/Specular", "Parallax Specular"},
    {"Alpha/VertexLit", "Transparent/VertexLit"},
    {"Alpha/Diffuse", "Transparent/Diffuse"},
    {"Alpha/Glossy", "Transparent/Specular"},
    {"Alpha/Bumped", "Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Reflective/Specular"},
    {"Reflective/Bumped", "Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
};
// Adding or removing a row means changing this count too, or the build stops here.
static_assert(sizeof(kLegacyNames) / sizeof(kLegacyNames[0]) == 37, "legacy shader name table");

// Shaders hidden with all of these are passed over when a later one of the same name exists.
const int kHiddenShaderFlags = 13;
} // namespace

// The cast also gives null when the slot is empty or holds an object of another class, so callers
// have one null check to make.
ScriptMapper* ScriptMapper::Get()
{
    return dynamic_cast<ScriptMapper*>(ManagerSlotAt(kScriptMapperSlot));
}

// Compares case and blanks exactly: " Glossy" with its leading blank gives "Specular", while
// "Glossy" gives null. The result points into the static table, so it needs no freeing and
// outlives the argument.
const char* ScriptMapper::TranslateLegacyName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const LegacyName& entry : kLegacyNames)
        if (std::strcmp(entry.oldName, name) == 0)
            return entry.newName;
    return nullptr;
}

Shader* ScriptMapper::FindShader(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    // A shader really mapped under the old name wins over the translation.
    if (Shader* shader = FindInNameMap(name))
        return shader;
    const char* newName = TranslateLegacyName(name);
    // Searches the name map directly instead of calling FindShader again, so a name is translated
    // at most once. Each row must therefore give the final name, as "Lightmapped/Glossy" does by
    // leading straight to "Legacy Shaders/Lightmapped/Specular".
    return newName != nullptr ? FindInNameMap(newName) : nullptr;
}

Shader* ScriptMapper::FindInNameMap(const char* name) const
{
    const auto range = m_NameToObject.equal_range(name);
    // Resolving an entry may load its shader from file, and a log handler run
    // by that load may destroy a shader resolved before it: every entry is
    // resolved first, then the answer is chosen among the ones still alive.
    for (auto it = range.first; it != range.second; ++it)
        it->second.Get();
    Shader* answer = nullptr;
    for (auto it = range.first; it != range.second; ++it)
    {
        // Looks the object up again by id, because a pointer returned in the first loop may be
        // dangling by now. Entries that failed to load, died or are not shaders are skipped.
        Shader* shader = dynamic_cast<Shader*>(FindLiveObject(it->second.GetInstanceID()));
        if (shader == nullptr)
            continue;
        // The first live shader is taken whatever its flags; a later one replaces it unless it has
        // all the bits of 13. Flags 12 give 12 & 13 = 12, so that shader still replaces the
        // answer; flags 13 or 15 give 13, so it does not.
        if (answer == nullptr || (shader->GetHideFlags() & kHiddenShaderFlags) != kHiddenShaderFlags)
            answer = shader;
    }
    return answer;
}

void ScriptMapper::AddShader(Shader* shader, const std::string& name)
{
    if (shader == nullptr)
        return;
    // Runs only when the first map took the shader. Indexing a second name here would leave an
    // entry that the next rebuild drops.
    if (m_Shaders.m_ObjectToName.emplace(PPtr<Shader>(shader), name).second)
        m_NameToObject.emplace(name, PPtr<Shader>(shader));
}

// Walks the shaders in order of instance id, and a multimap keeps equal keys in insertion order,
// so shaders sharing a name end up by ascending id. FindInNameMap prefers later entries, so its
// answer can differ from the one before the rebuild, when AddShader had appended in call order.
void ScriptMapper::RebuildNameMap()
{
    m_NameToObject.clear();
    for (const auto& entry : m_Shaders.m_ObjectToName)
        m_NameToObject.emplace(entry.second, entry.first);
}

template<class TransferFunction>
void ScriptMapper::NameToObjectMap::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ObjectToName, "m_ObjectToName");
}
ORVEL_INSTANTIATE_TRANSFER(ScriptMapper::NameToObjectMap);

template<class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Shaders, "m_Shaders");
    // The name index is derived: rebuilt whenever the references may have changed.
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer> ||
                  std::is_same_v<TransferFunction, ReferenceRemapTransfer>)
        RebuildNameMap();
}
ORVEL_INSTANTIATE_TRANSFER(ScriptMapper);

ORVEL_IMPLEMENT_CLASS_REGISTRATION(ScriptMapper, &ProduceObject<ScriptMapper>, false)
