/*
 * Fills tile records for the tileset, autotile and alias brushes and keeps the settings that
 * decide which neighbours join. PrepareTileData writes the tileset and tile number into the
 * record, and PostProcessTile later finishes the tile's object if it has one. The autotile brush
 * derives the tile number from the neighbour mask, while the alias brush hands both steps to its
 * target. Coalescing groups live twice, as a stored list and as a working set built from it, and
 * the serialization hooks carry them between the two forms.
 */
#include "TileMap/Brushes/TilesetBrush.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "TileMap/Brushes/BrushContext.h"
#include "TileMap/Brushes/OrientationUtility.h"
#include "TileMap/Brushes/OrientedBrush.h"
#include "TileMap/Brushes/Tileset.h"
#include "TileMap/Chunk.h"
#include "TileMap/EditorHooks.h"
#include "TileMap/TileData.h"
#include "TileMap/TileSystem.h"

using System::Collections::Generic::HashSet;
using Durnex::Ref;

// ---- Tileset brush ------------------------------------------------------------------

void TilesetBrush::ctor()
{
    ColliderKind = 1;
    Brush::ctor();
}

Durnex::Ref<System::String> TilesetBrush::get_KindText()
{
    return Durnex::NewString("Tileset Brush");
}

bool TilesetBrush::get_IsProcedural()
{
    if (ProceduralMode == 1)
        return true;
    if (ProceduralMode == 2)
        return false;
    // Reached for mode 0 and for values other than 1 and 2; the two explicit modes answer without
    // needing a tileset.
    return m_Tileset->ProceduralDefault;
}

void TilesetBrush::PrepareTileData(Ref<BrushContext>, Ref<TileData> tile, int32_t)
{
    tile->flags |= TileFlags::kPrepared;
    tile->set_Procedural(get_IsProcedural());
    tile->tileset = m_Tileset;
    tile->tilesetIndex = TileNumber;
}

void TilesetBrush::PostProcessTile(Ref<BrushContext>, Ref<TileData> tile)
{
    // A procedural tile may have no object, and then there is nothing to tag. The hook is called
    // last so that it receives the object with its tag and layer in place.
    Ref<OrvelEngine::GameObject> object = tile->gameObject;
    if (!object)
        return;
    object->set_tag(Tag);
    object->set_layer(Layer);
    EditorHooks::NotifyObjectCreated(object);
}

// ---- Coalescing groups --------------------------------------------------------------

Durnex::Ref<HashSet<int32_t>> CoalescingGroups::SetFor(Ref<Durnex::Array<int32_t>>& list, Ref<HashSet<int32_t>>& set)
{
    // The list is read just once; from then on the set is the working copy, and callers edit it
    // directly through the returned reference. Duplicates collapse, so a list of 3, 3, 7 gives a
    // set of two groups.
    if (set.Get() == nullptr)
    {
        set = Durnex::New<HashSet<int32_t>>();
        if (list.Get() != nullptr)
        {
            for (int32_t group : *list)
                set->Add(group);
        }
    }
    return set;
}

void CoalescingGroups::BeforeSerialize(CoalesceMode mode, Ref<Durnex::Array<int32_t>>& list, Ref<HashSet<int32_t>>& set)
{
    if (!UsesCoalescingGroups(mode))
    {
        // Modes without groups store no list. A set that was already built stays in memory, so its
        // groups return if the mode is switched back before the brush is reloaded.
        list = nullptr;
        return;
    }
    // The set has to be fetched before the list is replaced, because on first use it is built from
    // the old list. A list of 3, 3, 7 is then swapped for one of length 2.
    Ref<HashSet<int32_t>> groups = SetFor(list, set);
    if (list.Get() == nullptr || list->Length() != groups->get_Count())
        list = Durnex::Array<int32_t>::New(groups->get_Count());
    int32_t i = 0;
    for (int32_t group : *groups)
        (*list)[i++] = group;
}

void CoalescingGroups::AfterDeserialize(CoalesceMode mode, int32_t seed, Ref<Durnex::Array<int32_t>>& list)
{
    // Only a missing list is seeded: with a seed of 5 it becomes a list holding just 5. An
    // existing but empty list stays empty.
    if (list.Get() == nullptr && UsesCoalescingGroups(mode))
    {
        list = Durnex::Array<int32_t>::New(1);
        (*list)[0] = seed;
    }
}

// ---- Autotile brush -----------------------------------------------------------------

void AutotileBrush::ctor()
{
    Coalesce = CoalesceMode::Own;
    TilesetBrush::ctor();
}

Durnex::Ref<System::String> AutotileBrush::get_KindText()
{
    return Durnex::NewString("Autotile Brush");
}

void AutotileBrush::set_Tileset(Ref<::Tileset> tileset)
{
    m_Tileset = tileset;
    // The class has to match exactly, so a plain tileset, or a class derived from AutotileTileset,
    // leaves the autotile field null and PrepareTileData raises. Both fields change together here;
    // assigning m_Tileset directly would leave them out of step.
    m_AutotileTileset = Durnex::ObjectClass(tileset.Get()) == Durnex::ClassOf<AutotileTileset>()
                            ? Ref<AutotileTileset>(static_cast<AutotileTileset*>(tileset.Get()))
                            : nullptr;
}

int32_t AutotileBrush::NeighbourMask(Ref<TileSystem> system, int32_t row, int32_t column, int32_t rotation)
{
    return OrientationUtility::GetNeighbourMask(system, row, column, Ref<Brush>(this), rotation);
}

void AutotileBrush::PrepareTileData(Ref<BrushContext> context, Ref<TileData> tile, int32_t)
{
    tile->flags |= TileFlags::kPrepared;
    const int32_t mask = NeighbourMask(context->TileSystem, context->Row, context->Column, tile->get_PaintedRotation());
    // The mask table is static, so nothing below would fail by itself without an autotile tileset;
    // this check is what stops the brush.
    if (m_AutotileTileset.Get() == nullptr)
        Durnex::ThrowNullReferenceException();
    // The index is both the position in the mask table and the tile number in the atlas. The
    // record keeps the chosen piece's mask, which can differ from the neighbour mask just
    // computed.
    const int32_t index = AutotileTileset::FindBestMaskIndex(mask);
    tile->orientationMask = static_cast<uint8_t>(AutotileTileset::MaskTable()[index]);
    tile->set_Procedural(true);
    tile->tileset = m_Tileset;
    tile->tilesetIndex = index;
    // Bits 1, 3, 4 and 6 must all be set in the piece's mask: 0xFF and 0x5A pass, 0x58 lacks bit 1
    // and does not. Other pieces leave the solid state untouched.
    if ((tile->orientationMask & 0x5A) == 0x5A)
        tile->set_Solid(InnerSolid);
}

// ---- Alias brush --------------------------------------------------------------------

void AliasBrush::ctor()
{
    Coalesce = CoalesceMode::Own;
    Brush::ctor();
}

Durnex::Ref<System::String> AliasBrush::get_KindText()
{
    return Durnex::NewString("Alias Brush");
}

int32_t AliasBrush::get_Flags()
{
    if (OverrideFlags)
        return Flags;
    return Target.Get() != nullptr ? Target->get_Flags() : 0;
}

void AliasBrush::set_Flags(int32_t value)
{
    // Without the override the value is dropped, since get_Flags would read the target's flags
    // anyway. OverrideFlags therefore has to be set before the flags.
    if (OverrideFlags)
        Flags = value;
}

void AliasBrush::PrepareTileData(Ref<BrushContext> context, Ref<TileData> tile, int32_t variation)
{
    // A target is required here. An autotile target computes the mask with itself, not the alias,
    // as the brush passed to the neighbour lookup.
    Target->PrepareTileData(context, tile, variation);
}

void AliasBrush::PostProcessTile(Ref<BrushContext> context, Ref<TileData> tile)
{
    // The target goes first, so that whatever the base step then sets for the alias wins over what
    // the target gave the object.
    Target->PostProcessTile(context, tile);
    Brush::PostProcessTile(context, tile);
}

Durnex::Ref<OrvelEngine::Material> AliasBrush::GetPreviewMaterialAt(int32_t index)
{
    return Target.Get() != nullptr ? Target->GetPreviewMaterialAt(index) : nullptr;
}

// Copies the target's settings once; later changes to the target do not arrive until this runs
// again. Flags are the exception, because clearing OverrideFlags makes get_Flags read them from
// the target. Without a target nothing changes, not even the overrides.
void AliasBrush::SyncFromTarget()
{
    if (Target.Get() == nullptr)
        return;
    OverrideLayer = false;
    OverrideTag = false;
    OverrideTransforms = false;
    OverrideFlags = false;
    Static = Target->Static;
    ExtraFlag = Target->ExtraFlag;
    ScaleMode = Target->ScaleMode;
    CustomScale = Target->CustomScale;
    ApplyPrefabTransform = Target->ApplyPrefabTransform;
    Group = Target->Group;
    // This is the alias's own working set, so the edits below take effect at once, and the stored
    // list follows at the next BeforeSerializeHook. Clearing it up front leaves no old groups
    // behind when the target has none.
    Ref<HashSet<int32_t>> groups = get_CoalesceGroups();
    groups->Clear();
    // The three coalescing brushes declare these fields separately, so each needs its own branch.
    // A new coalescing brush type without one would fall through to the defaults at the end.
    if (Ref<AutotileBrush> autotile = Durnex::As<AutotileBrush>(Target); autotile.Get() != nullptr)
    {
        Coalesce = autotile->Coalesce;
        IgnoreRotation = autotile->IgnoreRotation;
        for (int32_t group : *autotile->get_CoalesceGroups())
            groups->Add(group);
    }
    else if (Ref<AliasBrush> alias = Durnex::As<AliasBrush>(Target); alias.Get() != nullptr)
    {
        Coalesce = alias->Coalesce;
        IgnoreRotation = alias->IgnoreRotation;
        for (int32_t group : *alias->get_CoalesceGroups())
            groups->Add(group);
    }
    else if (Ref<OrientedBrush> oriented = Durnex::As<OrientedBrush>(Target); oriented.Get() != nullptr)
    {
        Coalesce = oriented->Coalesce;
        IgnoreRotation = oriented->IgnoreRotation;
        for (int32_t group : *oriented->get_CoalesceGroups())
            groups->Add(group);
    }
    else
    {
        Coalesce = CoalesceMode::Own;
        IgnoreRotation = false;
    }
    SyncedObject = Target->SyncedObject;
    SyncedFlag = Target->SyncedFlag;
}

// ---- Empty brush --------------------------------------------------------------------

void EmptyBrush::ctor()
{
    ColliderKind = 1;
    Brush::ctor();
}

Durnex::Ref<System::String> EmptyBrush::get_KindText()
{
    return Durnex::NewString("Empty Brush");
}

// ---- Brush creation -----------------------------------------------------------------

namespace BrushFactory
{
Durnex::Ref<AutotileBrush> CreateAutotileBrush(Durnex::Ref<AutotileTileset> tileset, Durnex::Ref<System::String> name)
{
    Durnex::Ref<AutotileBrush> brush = OrvelEngine::ScriptableObject::CreateInstance<AutotileBrush>();
    brush->set_name(name);
    // The setter fills the autotile field as well, which PrepareTileData needs.
    brush->set_Tileset(tileset);
    brush->CreationKind = 2;
    return brush;
}

Durnex::Ref<TilesetBrush> CreateInnerTileBrush(Durnex::Ref<AutotileTileset> tileset, Durnex::Ref<System::String> name)
{
    Durnex::Ref<TilesetBrush> brush = OrvelEngine::ScriptableObject::CreateInstance<TilesetBrush>();
    brush->set_name(name);
    brush->set_Tileset(tileset);
    // The 47 pieces take numbers 0 to 46, so the inner tile is the one right after them.
    brush->TileNumber = AutotileTileset::kInnerTileNumber;
    brush->CreationKind = 2;
    return brush;
}
} // namespace BrushFactory
