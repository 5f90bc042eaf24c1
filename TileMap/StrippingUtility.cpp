/*
 * Turns a tile system's preset or custom choice into a set of option bits and removes the parts
 * those bits name. ApplyStripping runs the steps from the outside in: chunk objects, plop
 * components, empty objects, empty chunks, and then ApplyFinalStripping for the chunk components,
 * chunk map and system component. The steps share the system's Chunks array, and a null array
 * tells the later ones that there is nothing left to walk. ApplyFinalStripping reads the options
 * afresh, so it can also be run by itself.
 */
#include "TileMap/StrippingUtility.h"
#include <vector>
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"
#include "TileMap/Chunk.h"
#include "TileMap/EditorHooks.h"
#include "TileMap/PlopInstance.h"
#include "TileMap/ProceduralMesh.h"
#include "TileMap/TileData.h"
#include "TileMap/TileSystem.h"

using namespace OrvelEngine;
using Durnex::Ref;

const char* const TileSystem::kStrippingPresetText = "Stripping options can only be changed while the custom preset is chosen.";

namespace
{
constexpr int32_t kSystemComponent = 0x1;
constexpr int32_t kChunkMap = 0x2;
constexpr int32_t kTileData = 0x4;
constexpr int32_t kBrushReferences = 0x8;
constexpr int32_t kEmptyObjects = 0x10;
constexpr int32_t kEmptyChunks = 0x20;
constexpr int32_t kChunks = 0x40;
constexpr int32_t kPlopComponents = 0x100;

// Presets are fixed bit sets. For example 2 gives 0xA8, which holds kBrushReferences (0x8) and
// kEmptyChunks (0x20), while 1 is preset 0 without kSystemComponent. An unlisted preset strips
// nothing.
int32_t PresetOptions(int32_t preset)
{
    switch (preset)
    {
        case 0: return 0x1AF;
        case 1: return 0x1AE;
        case 2: return 0xA8;
        case 3: return 0xA0;
        case 4: return 0xFFFF;
        default: return 0;
    }
}

// A snapshot, so callers can destroy or move children while looping without shifting the indices
// they are walking.
std::vector<Ref<Transform>> ChildrenOf(const Ref<Transform>& transform)
{
    std::vector<Ref<Transform>> children;
    const int32_t count = transform->get_childCount();
    for (int32_t i = 0; i < count; ++i)
        children.push_back(transform->GetChild(i));
    return children;
}

// Empty objects below, deepest first; an object goes when nothing is left
// below it and it carries only its transform.
void RemoveEmptyObjects(const Ref<Transform>& transform)
{
    for (const Ref<Transform>& child : ChildrenOf(transform))
        RemoveEmptyObjects(child);
    // Looked at after the recursion, so a parent whose children have all gone can go too. The
    // component count of 1 is the transform itself.
    Ref<GameObject> owner = transform->get_ownerGameObject();
    if (transform->get_childCount() == 0 && transform->GetComponents<Component>()->Length() == 1)
        EditorHooks::DestroyObject(owner);
}

// The chunk's object holds nothing but transforms and the chunk.
bool IsBareChunk(const Ref<Chunk>& chunk)
{
    if (chunk->get_transform()->get_childCount() != 0)
        return false;
    for (const Ref<Component>& component : *chunk->GetComponents<Component>())
    {
        // Compared by identity, so a second Chunk component on the same object would still make it
        // count as occupied.
        if (!Durnex::As<Transform>(component) && component.Get() != static_cast<Component*>(chunk.Get()))
            return false;
    }
    return true;
}

// Searches all loaded instances and filters by Owner, because a plop need not sit below the system
// in the hierarchy.
std::vector<Ref<PlopInstance>> PlopsOwnedBy(const Ref<TileSystem>& system)
{
    std::vector<Ref<PlopInstance>> owned;
    Ref<Durnex::Array<Ref<PlopInstance>>> all = Resources::FindObjectsOfTypeAll<PlopInstance>();
    if (all.Get() == nullptr)
        return owned;
    for (const Ref<PlopInstance>& plop : *all)
    {
        if (plop && plop->Owner == system)
            owned.push_back(plop);
    }
    return owned;
}

void StripChunks(const Ref<TileSystem>& system)
{
    if (system->Chunks.Get() == nullptr)
    {
        system->IsEditable = false;
        return;
    }
    // What hangs below a chunk is moved up to the system first, so it does not go down with the
    // chunk's object.
    Ref<Transform> systemTransform = system->get_Transform();
    for (const Ref<Chunk>& chunk : *system->Chunks)
    {
        if (!chunk)
            continue;
        Ref<Transform> chunkTransform = chunk->get_transform();
        const int32_t children = chunkTransform->get_childCount();
        // Index 0 each time: moving a child out shifts the rest down. With three children, using i
        // would skip the second and then run past the end.
        for (int32_t i = 0; i < children; ++i)
            chunkTransform->GetChild(0)->set_parentTransform(systemTransform);
        chunk->Tiles = nullptr;
        EditorHooks::DestroyObject(chunk->get_ownerGameObject());
    }
    // With the map gone, the empty-chunk step and the chunk walks of the final stripping are
    // skipped.
    system->Chunks = nullptr;
    system->IsEditable = false;
}
} // namespace

// ---- Options ------------------------------------------------------------------------

void TileSystem::set_StrippingPreset(int32_t value)
{
    // Must run before the preset changes, while the old preset still decides the result. Going
    // from preset 2 to custom starts with 0xA8; if custom was already chosen, the options stay as
    // they are.
    if (value == kCustomStrippingPreset)
        StrippingOptions = get_EffectiveStrippingOptions();
    StrippingPreset = value;
}

int32_t TileSystem::get_EffectiveStrippingOptions() const
{
    return StrippingPreset == kCustomStrippingPreset ? StrippingOptions : PresetOptions(StrippingPreset);
}

void TileSystem::SetStrippingOptions(int32_t value)
{
    if (StrippingPreset != kCustomStrippingPreset)
    {
        Debug::WriteErrorWithContext(Ref<System::Object>(Durnex::NewString(kStrippingPresetText).Get()), Ref<TileSystem>(this));
        return;
    }
    StrippingOptions = NormaliseStrippingOptions(value);
}

void TileSystem::SetStrippingOption(int32_t bit, bool on)
{
    if (StrippingPreset != kCustomStrippingPreset)
    {
        Debug::WriteErrorWithContext(Ref<System::Object>(Durnex::NewString(kStrippingPresetText).Get()), Ref<TileSystem>(this));
        return;
    }
    // bit is a position, not a mask: 6 means 0x40. Turning that on adds 0x6E with its implied
    // options, whereas turning an option off clears its own bit alone.
    const int32_t option = 1 << bit;
    StrippingOptions = on ? (StrippingOptions | NormaliseStrippingOptions(option)) : (StrippingOptions & ~option);
}

// Adds the options that a choice implies, in a chain: system component or chunks bring the chunk
// map, the map brings tile data, and tile data brings brush references. So 0x1 becomes 0xF, and
// 0x40 becomes 0x6E because chunks also bring empty chunks.
int32_t TileSystem::NormaliseStrippingOptions(int32_t value)
{
    const int32_t b = (value & (kSystemComponent | kChunks)) != 0 ? (value | kChunkMap) : value;
    const int32_t c = (b & kChunkMap) != 0 ? (b | kTileData) : b;
    int32_t result = c;
    if ((c & kTileData) != 0)
        result |= kBrushReferences;
    if ((b & kChunks) != 0)
        result |= kEmptyChunks;
    if ((value & kEmptyObjects) != 0)
        result |= 0x80;
    return result;
}

// ---- Stripping ----------------------------------------------------------------------

void StrippingUtility::ApplyStripping(Ref<TileSystem> system)
{
    const int32_t options = system->get_EffectiveStrippingOptions();
    // Chunks stay when the tools combine meshes by keeping them.
    if ((options & kChunks) != 0 && system->CombineMethod != 1)
        StripChunks(system);
    // Destroying the plop instances makes clearing their brushes pointless, hence the else branch
    // for brush references.
    if ((options & kPlopComponents) != 0)
    {
        Ref<Durnex::Array<Ref<PlopMarker>>> markers = system->get_ownerGameObject()->GetComponentsInSelfAndChildren<PlopMarker>();
        for (const Ref<PlopMarker>& marker : *markers)
            EditorHooks::DestroyObject(marker);
        for (const Ref<PlopInstance>& plop : PlopsOwnedBy(system))
            EditorHooks::DestroyObject(plop);
    }
    else if ((options & kBrushReferences) != 0)
    {
        for (const Ref<PlopInstance>& plop : PlopsOwnedBy(system))
            plop->m_Brush = nullptr;
    }
    // Follows the plop step because an object counts as empty only once its other components are
    // gone. Starting from the children keeps the system's own object out of it.
    if ((options & kEmptyObjects) != 0)
    {
        for (const Ref<Transform>& child : ChildrenOf(system->get_Transform()))
            RemoveEmptyObjects(child);
    }
    // A chunk's object carries a Chunk beside its transform, so the step above never takes it as
    // empty. This must precede the final stripping, which removes the Chunk components that
    // IsBareChunk relies on.
    if ((options & kEmptyChunks) != 0 && system->Chunks.Get() != nullptr)
    {
        for (const Ref<Chunk>& chunk : *system->Chunks)
        {
            if (chunk && IsBareChunk(chunk))
                EditorHooks::DestroyObject(chunk->get_ownerGameObject());
        }
    }
    ApplyFinalStripping(system);
}

void StrippingUtility::ApplyFinalStripping(Ref<TileSystem> system)
{
    const int32_t options = system->get_EffectiveStrippingOptions();
    if (system->Chunks.Get() != nullptr)
    {
        // Tile data lives in the chunk components, so each of these three options removes the
        // components; their game objects and children stay.
        if ((options & (kSystemComponent | kChunkMap | kTileData)) != 0)
        {
            for (const Ref<Chunk>& chunk : *system->Chunks)
            {
                if (!chunk)
                    continue;
                chunk->Tiles = nullptr;
                EditorHooks::DestroyObject(chunk);
            }
            system->IsEditable = false;
        }
        else if ((options & kBrushReferences) != 0)
        {
            for (const Ref<Chunk>& chunk : *system->Chunks)
            {
                if (!chunk || chunk->Tiles.Get() == nullptr)
                    continue;
                for (const Ref<TileData>& tile : *chunk->Tiles)
                    if (tile.Get() != nullptr)
                        tile->brush = nullptr;
            }
        }
    }
    // With tile data alone chosen, the array itself stays and only the chunks in it are stripped.
    if (system->Chunks.Get() != nullptr && (options & kChunkMap) != 0)
    {
        system->Chunks = nullptr;
        system->IsEditable = false;
    }
    if ((options & kSystemComponent) != 0)
        EditorHooks::DestroyObject(system);
    system->ApplyRuntimeStripping = false;
}
