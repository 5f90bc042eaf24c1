/*
 * Picks what a tile shows from the way its neighbours join it. PrepareTileData gets the neighbour
 * mask, settles on the closest orientation the brush has, picks a variation and stores mask,
 * variation and rotation in the tile; CreateTile, ApplyTransforms and CalculateManualOffset then
 * find the same variation again from those stored values. A variation is either a prefab or
 * another brush, and work for a nested brush is passed on to it. Orientations live in a sorted
 * array, with a 256-entry table over it for lookup by mask, and code that replaces the array must
 * rebuild the table.
 */
#include "TileMap/Brushes/OrientedBrush.h"
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/MathValues.h"
#include "TileMap/Brushes/BrushContext.h"
#include "TileMap/Brushes/OrientationUtility.h"
#include "TileMap/PreviewUtility.h"
#include "TileMap/TileData.h"
#include "TileMap/TileSystem.h"

using namespace OrvelEngine;
using Durnex::Ref;

const char* const OrientedBrush::kKindText = "Oriented Brush";
const char* const OrientedBrush::kMaskTakenText = "The brush already has an orientation for this mask.";
const char* const OrientedBrush::kNoSuchOrientationText = "The brush has no orientation for this mask.";
const char* const OrientedBrush::kNoOrientationFormat = "Oriented brush '%s' has no orientation for mask %s.";
const char* const OrientedBrush::kNoVariationsFormat = "Oriented brush '%s' has no variations for mask %s.";

// ---- Orientation --------------------------------------------------------------------

void BrushOrientation::ctor()
{
    Variations = ObjectArray::New(0);
    VariationWeights = Durnex::Array<int32_t>::New(0);
}

void BrushOrientation::ctor(int32_t mask)
{
    ctor();
    Mask = mask;
}

int32_t BrushOrientation::get_VariationCount() const
{
    return Variations.Get() != nullptr ? Variations->Length() : 0;
}

Ref<OrvelEngine::Object> BrushOrientation::NormaliseVariation(Ref<OrvelEngine::Object> variation)
{
    // Variations are kept as game objects, so a component passed in stands for its owner. Setting,
    // inserting and searching all go through here, which lets a search by component find the
    // stored object.
    if (Ref<Component> component = Durnex::As<Component>(variation); component.Get() != nullptr)
        return component->get_ownerGameObject();
    return variation;
}

Ref<OrvelEngine::Object> BrushOrientation::GetVariation(int32_t index)
{
    return (*Variations)[index];
}

void BrushOrientation::SetVariation(int32_t index, Ref<OrvelEngine::Object> variation)
{
    (*Variations)[index] = NormaliseVariation(variation);
}

int32_t BrushOrientation::IndexOfVariation(Ref<OrvelEngine::Object> variation)
{
    // Compares identity, not content; with the same object listed twice the first index is
    // returned.
    Ref<OrvelEngine::Object> wanted = NormaliseVariation(variation);
    for (int32_t i = 0; i < get_VariationCount(); ++i)
    {
        if ((*Variations)[i].Get() == wanted.Get())
            return i;
    }
    return -1;
}

void BrushOrientation::InsertVariation(int32_t index, Ref<OrvelEngine::Object> variation, int32_t weight)
{
    const int32_t count = get_VariationCount();
    // An index equal to the count is allowed and appends.
    if (index < 0 || index > count)
        Durnex::ThrowArgumentOutOfRangeException("index");
    Ref<ObjectArray> variations = ObjectArray::New(count + 1);
    Ref<Durnex::Array<int32_t>> weights = Durnex::Array<int32_t>::New(count + 1);
    // j trails i by one once the new entry is placed. Inserting at 1 into A, B copies A from 0,
    // writes the new entry at 1, then copies B from 1 to 2.
    for (int32_t i = 0, j = 0; i <= count; ++i)
    {
        if (i == index)
        {
            (*variations)[i] = NormaliseVariation(variation);
            (*weights)[i] = std::clamp(weight, 0, 100);
            continue;
        }
        (*variations)[i] = (*Variations)[j];
        (*weights)[i] = j < VariationWeights->Length() ? (*VariationWeights)[j] : kDefaultWeight;
        ++j;
    }
    // Both arrays are swapped in only after they are filled, so variations and weights stay
    // matched by index.
    Variations = variations;
    VariationWeights = weights;
}

void BrushOrientation::RemoveVariationAt(int32_t index)
{
    const int32_t count = get_VariationCount();
    (void)(*Variations)[index]; // the runtime's index error for a bad index
    // The read above has already raised for an empty list, so the new length can't be negative.
    Ref<ObjectArray> variations = ObjectArray::New(count - 1);
    Ref<Durnex::Array<int32_t>> weights = Durnex::Array<int32_t>::New(count - 1);
    for (int32_t i = 0, j = 0; i < count; ++i)
    {
        if (i == index)
            continue;
        (*variations)[j] = (*Variations)[i];
        (*weights)[j] = i < VariationWeights->Length() ? (*VariationWeights)[i] : kDefaultWeight;
        ++j;
    }
    Variations = variations;
    VariationWeights = weights;
}

void BrushOrientation::RemoveAllVariations()
{
    if (get_VariationCount() == 0)
        return;
    Variations = ObjectArray::New(0);
    VariationWeights = Durnex::Array<int32_t>::New(0);
}

int32_t BrushOrientation::GetVariationWeight(int32_t index)
{
    return (*VariationWeights)[index];
}

void BrushOrientation::SetVariationWeight(int32_t index, int32_t weight)
{
    (*VariationWeights)[index] = std::clamp(weight, 0, 100);
}

void BrushOrientation::CopyFrom(Ref<BrushOrientation> other)
{
    // Without this test a copy onto itself would read from the blank arrays allocated just below
    // and lose its variations.
    if (other.Get() == this)
        return;
    const int32_t count = other->get_VariationCount();
    // Only variations and weights are taken over. Mask, Rotation and IsRotational stay, which lets
    // SyncGroupVariations copy between rotations of one mask. The arrays are new but refer to the
    // same variation objects.
    Variations = ObjectArray::New(count);
    VariationWeights = Durnex::Array<int32_t>::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        (*Variations)[i] = (*other->Variations)[i];
        (*VariationWeights)[i] = (*other->VariationWeights)[i];
    }
}

Ref<Durnex::Array<int32_t>> BrushOrientation::GetMasks()
{
    // The list starts with the canonical mask, which need not be Mask itself.
    if (IsRotational)
        return OrientationUtility::GetRotatedMasks(Mask);
    Ref<Durnex::Array<int32_t>> masks = Durnex::Array<int32_t>::New(1);
    (*masks)[0] = Mask;
    return masks;
}

int32_t BrushOrientation::PickRandomVariationIndex()
{
    const int32_t count = get_VariationCount();
    int32_t sum = 0;
    // Negative weights count as 0 here and are skipped in the loop below, so the sum and the
    // running total agree.
    for (int32_t i = 0; i < count; ++i)
        sum += std::max(0, (*VariationWeights)[i]);
    const int32_t r = Random::RangeInt(0, sum);
    int32_t running = 0;
    int32_t lastPositive = -1;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t weight = (*VariationWeights)[i];
        if (weight <= 0)
            continue;
        lastPositive = i;
        running += weight;
        // Each variation owns a stretch of the range as long as its weight. With weights 50, 0, 50
        // a draw of 49 gives index 0 and a draw of 50 gives index 2; index 1 can't be drawn.
        if (running > r)
            return i;
    }
    // Reached when the draw isn't below the total, or when no weight is positive. The first case
    // gives the last variation that can be drawn, the second gives 0, even for an empty list, so
    // callers test the count beforehand.
    return lastPositive >= 0 ? lastPositive : 0;
}

// ---- Orientations of the brush ------------------------------------------------------

void OrientedBrush::ctor()
{
    m_Orientations = OrientationArray::New(0);
    Coalesce = CoalesceMode::Own;
    Brush::ctor();
}

void OrientedBrush::set_DefaultOrientationMask(int32_t mask)
{
    if (mask == m_DefaultOrientationMask)
        return;
    m_DefaultOrientationMask = mask;
    // Null when the brush has no orientation for the mask yet; the AddOrientation methods fill it
    // in when one with this mask arrives.
    m_DefaultOrientation = FindOrientation(mask);
}

Ref<BrushOrientation> OrientedBrush::FindOrientation(int32_t mask)
{
    // The table is built on first use, so code that needs it goes through this method instead of
    // reading OrientationLookup directly.
    if (OrientationLookup.Get() == nullptr)
        RebuildLookup();
    // Catches negative masks as well, which become large when unsigned.
    if (static_cast<uint32_t>(mask) >= 256u)
        return nullptr;
    return (*OrientationLookup)[mask];
}

void OrientedBrush::RebuildLookup()
{
    if (OrientationLookup.Get() == nullptr || OrientationLookup->Length() != 256)
        OrientationLookup = OrientationArray::New(256);
    else
    {
        // A reused table must be emptied first, or orientations no longer in the array would still
        // be found.
        for (int32_t i = 0; i < 256; ++i)
            (*OrientationLookup)[i] = nullptr;
    }
    if (m_Orientations.Get() == nullptr)
        return;
    for (const Ref<BrushOrientation>& orientation : *m_Orientations)
    {
        // Null entries and masks outside the table are passed over; if two orientations share a
        // mask, the later one is found.
        if (orientation.Get() != nullptr && static_cast<uint32_t>(orientation->Mask) < 256u)
            (*OrientationLookup)[orientation->Mask] = orientation;
    }
}

int32_t OrientedBrush::FindClosestOrientationMask(int32_t mask)
{
    if (FindOrientation(mask).Get() != nullptr)
        return mask;
    // The default mask is returned when nothing below qualifies. The brush may have no orientation
    // for it, so the result still has to be looked up and tested for null.
    int32_t best = m_DefaultOrientationMask;
    switch (FallbackMode)
    {
        case kBestMatch:
        {
            // These starting values are the least a candidate must beat: three matching sides, or
            // two sides and at least one corner. Sides outrank corners. For mask 66 (north and
            // south), 2 matches three sides and beats 90, which matches two. On a full tie the
            // earlier orientation stays.
            int32_t bestOrthogonal = 2;
            int32_t bestDiagonal = 0;
            for (const Ref<BrushOrientation>& orientation : *m_Orientations)
            {
                const int32_t orthogonal = OrientationUtility::CountMatchingOrthogonal(orientation->Mask, mask);
                const int32_t diagonal = OrientationUtility::CountMatchingDiagonal(orientation->Mask, mask);
                if (orthogonal > bestOrthogonal || (orthogonal == bestOrthogonal && diagonal > bestDiagonal))
                {
                    best = orientation->Mask;
                    bestOrthogonal = orthogonal;
                    bestDiagonal = diagonal;
                }
            }
            return best;
        }
        case kMatchOrthogonal:
        {
            // Starts below zero so that an orientation matching all four sides but no corner is
            // still accepted: for mask 255, orientation 90 matches 4 sides and 0 corners.
            int32_t bestDiagonal = -1;
            for (const Ref<BrushOrientation>& orientation : *m_Orientations)
            {
                if (OrientationUtility::CountMatchingOrthogonal(orientation->Mask, mask) != 4)
                    continue;
                const int32_t diagonal = OrientationUtility::CountMatchingDiagonal(orientation->Mask, mask);
                if (diagonal > bestDiagonal)
                {
                    best = orientation->Mask;
                    bestDiagonal = diagonal;
                }
            }
            return best;
        }
        default:
            // An exact match was looked up first: the default remains.
            return best;
    }
}

Ref<BrushOrientation> OrientedBrush::AddOrientation(int32_t mask, bool rotational)
{
    Ref<Durnex::Array<int32_t>> masks;
    if (rotational)
        masks = OrientationUtility::GetRotatedMasks(mask);
    else
    {
        masks = Durnex::Array<int32_t>::New(1);
        (*masks)[0] = mask;
    }
    // All masks are tested before anything changes, so when this raises the brush is as it was.
    for (int32_t m : *masks)
    {
        if (FindOrientation(m).Get() != nullptr)
            Durnex::ThrowInvalidOperationException("%s", kMaskTakenText);
    }
    const int32_t added = masks->Length();
    const int32_t before = m_Orientations->Length();
    Ref<OrientationArray> all = OrientationArray::New(before + added);
    for (int32_t i = 0; i < before; ++i)
        (*all)[i] = (*m_Orientations)[i];
    Ref<BrushOrientation> first;
    for (int32_t i = 0; i < added; ++i)
    {
        Ref<BrushOrientation> orientation = Durnex::New<BrushOrientation>((*masks)[i]);
        // A mask that looks the same after every turn, such as 0 or 255, yields a single entry and
        // is stored as a plain orientation.
        orientation->IsRotational = rotational && added > 1;
        // The number of clockwise turns from the canonical mask, which PrepareTileData adds to the
        // tile's rotation. Adding mask 2 stores 64, 8, 2 and 16 with rotations 0, 1, 2 and 3.
        orientation->Rotation = i;
        if (orientation->Mask == m_DefaultOrientationMask)
            m_DefaultOrientation = orientation;
        // The caller gets the orientation of the canonical mask, not necessarily of the mask
        // passed in: adding 2 as rotational returns the one for 64.
        if (i == 0)
            first = orientation;
        (*all)[before + i] = orientation;
    }
    m_Orientations = all;
    // Sorting replaces the array, and the table is refilled from the result; later lookups depend
    // on that second step.
    SortOrientations();
    RebuildLookup();
    return first;
}

void OrientedBrush::AddOrientation(Ref<BrushOrientation> orientation)
{
    // Only this orientation's own mask is tested and added. The object is stored as it is, so its
    // Rotation and IsRotational must already be set, and its other rotations need calls of their
    // own.
    if (FindOrientation(orientation->Mask).Get() != nullptr)
        Durnex::ThrowInvalidOperationException("%s", kMaskTakenText);
    if (orientation->Mask == m_DefaultOrientationMask)
        m_DefaultOrientation = orientation;
    const int32_t before = m_Orientations->Length();
    Ref<OrientationArray> all = OrientationArray::New(before + 1);
    for (int32_t i = 0; i < before; ++i)
        (*all)[i] = (*m_Orientations)[i];
    (*all)[before] = orientation;
    m_Orientations = all;
    SortOrientations();
    RebuildLookup();
}

void OrientedBrush::SortOrientations()
{
    // Groups of rotations of one mask, each sorted by mask descending, the
    // groups by their first mask ascending.
    std::vector<std::vector<BrushOrientation*>> groups;
    for (const Ref<BrushOrientation>& orientation : *m_Orientations)
    {
        bool placed = false;
        for (std::vector<BrushOrientation*>& group : groups)
        {
            // Comparing with the first member is enough, since rotations of one mask are rotations
            // of each other.
            if (OrientationUtility::IsRotationOf(orientation->Mask, group.front()->Mask))
            {
                group.push_back(orientation.Get());
                placed = true;
                break;
            }
        }
        if (!placed)
            groups.push_back({orientation.Get()});
    }
    // This must come before the groups are ordered, because it brings the largest mask to the
    // front and the next sort compares the fronts. Masks 2, 16, 0, 64, 8 end up as 0, 64, 16, 8,
    // 2.
    for (std::vector<BrushOrientation*>& group : groups)
        std::stable_sort(group.begin(), group.end(), [](BrushOrientation* a, BrushOrientation* b) { return a->Mask > b->Mask; });
    std::stable_sort(groups.begin(), groups.end(),
                     [](const std::vector<BrushOrientation*>& a, const std::vector<BrushOrientation*>& b) {
                         return a.front()->Mask < b.front()->Mask;
                     });
    // The objects stay reachable through the old array until the copy is done.
    Ref<OrientationArray> sorted = OrientationArray::New(m_Orientations->Length());
    int32_t i = 0;
    for (const std::vector<BrushOrientation*>& group : groups)
    {
        for (BrushOrientation* orientation : group)
            (*sorted)[i++] = Ref<BrushOrientation>(orientation);
    }
    m_Orientations = sorted;
}

void OrientedBrush::RemoveOrientation(int32_t mask)
{
    Ref<BrushOrientation> found = FindOrientation(mask);
    if (found.Get() == nullptr)
        return;
    // A rotational orientation goes together with its whole set, whichever of its masks was given.
    Ref<Durnex::Array<int32_t>> masks = found->GetMasks();
    std::vector<BrushOrientation*> removed;
    for (int32_t m : *masks)
    {
        // The objects are collected while the table still finds them, and are then matched by
        // identity, not by mask.
        if (Ref<BrushOrientation> orientation = FindOrientation(m); orientation.Get() != nullptr)
            removed.push_back(orientation.Get());
    }
    // Counted first because the new array gets its length when it is made; the second loop uses
    // the same test, so it fills the array exactly.
    int32_t kept = 0;
    for (const Ref<BrushOrientation>& orientation : *m_Orientations)
        kept += std::find(removed.begin(), removed.end(), orientation.Get()) == removed.end() ? 1 : 0;
    Ref<OrientationArray> remaining = OrientationArray::New(kept);
    int32_t i = 0;
    for (const Ref<BrushOrientation>& orientation : *m_Orientations)
    {
        if (std::find(removed.begin(), removed.end(), orientation.Get()) == removed.end())
            (*remaining)[i++] = orientation;
    }
    m_Orientations = remaining;
    RebuildLookup();
}

void OrientedBrush::SyncGroupVariations(int32_t mask)
{
    Ref<BrushOrientation> source = FindOrientation(mask);
    if (source.Get() == nullptr)
        Durnex::ThrowInvalidOperationException("%s", kNoSuchOrientationText);
    // For an orientation that isn't rotational the list holds just its own mask, so nothing is
    // copied.
    for (int32_t m : *source->GetMasks())
    {
        if (m == mask)
            continue;
        if (Ref<BrushOrientation> other = FindOrientation(m); other.Get() != nullptr)
            other->CopyFrom(source);
    }
}

void OrientedBrush::AfterDeserializeHook()
{
    // An existing table may refer to orientations from before loading. Without a table there is
    // nothing to refresh, as FindOrientation builds it when needed.
    if (OrientationLookup.Get() != nullptr)
        RebuildLookup();
    CoalescingGroups::AfterDeserialize(Coalesce, GroupSeed, GroupList);
}

// ---- Brush steps --------------------------------------------------------------------

Ref<System::String> OrientedBrush::get_KindText()
{
    return Durnex::NewString(kKindText);
}

bool OrientedBrush::CapabilityC()
{
    // Only a nested brush in the default orientation's first variation can make the answer false;
    // no orientation, no variation or a prefab there gives true.
    if (m_DefaultOrientation.Get() == nullptr || m_DefaultOrientation->get_VariationCount() == 0)
        return true;
    Ref<Brush> nested = Durnex::As<Brush>(m_DefaultOrientation->GetVariation(0));
    return nested ? nested->CapabilityC() : true;
}

int32_t OrientedBrush::CountVariations(int32_t mask)
{
    Ref<BrushOrientation> orientation = FindClosestOrientation(mask);
    // 1 stands for no orientation at all; an orientation that exists but is empty gives 0.
    return orientation.Get() != nullptr ? orientation->get_VariationCount() : 1;
}

int32_t OrientedBrush::PickRandomVariation(int32_t mask)
{
    Ref<BrushOrientation> orientation = FindClosestOrientation(mask);
    // -1 tells the caller there is nothing to pick, which PickRandomVariationIndex can't express,
    // as it returns 0 for an empty list.
    if (orientation.Get() == nullptr || orientation->get_VariationCount() == 0)
        return -1;
    return orientation->PickRandomVariationIndex();
}

void OrientedBrush::WarnAboutMask(const char* format, int32_t mask)
{
    const std::string name = Durnex::StringToUtf8(get_name());
    const std::string maskText = Durnex::StringToUtf8(OrientationUtility::MaskToText(mask));
    char text[256];
    // The format must take two strings, the brush name and then the mask text. A long name is cut
    // to fit the buffer, and the text still ends properly.
    std::snprintf(text, sizeof text, format, name.c_str(), maskText.c_str());
    Debug::WriteWarningWithContext(Ref<System::Object>(Durnex::NewString(text).Get()), Ref<OrvelEngine::Object>(this));
}

Ref<OrvelEngine::Object> OrientedBrush::ChosenVariation(const Ref<BrushOrientation>& orientation, const Ref<TileData>& tile)
{
    const int32_t count = orientation->get_VariationCount();
    // The stored index can be past the end, for instance after variations were removed; the first
    // variation is used then. Callers make sure there is at least one.
    const int32_t chosen = tile->variationIndex < count ? tile->variationIndex : 0;
    return orientation->GetVariation(chosen);
}

void OrientedBrush::PrepareTileData(Ref<BrushContext> context, Ref<TileData> tile, int32_t variation)
{
    Ref<TileSystem> system = context->TileSystem;
    // The neighbours are judged for context->Brush, not for this brush. A nested brush gets the
    // same context, so it sees the joins of the brush named there.
    const int32_t neighbours =
        OrientationUtility::GetNeighbourMask(system, context->Row, context->Column, context->Brush, tile->get_PaintedRotation());
    const int32_t mask = FindClosestOrientationMask(neighbours);
    Ref<BrushOrientation> orientation = FindOrientation(mask);
    if (orientation.Get() == nullptr)
    {
        WarnAboutMask(kNoOrientationFormat, mask);
        return;
    }
    const int32_t count = orientation->get_VariationCount();
    // Leaves the tile's mask, variation and rotation untouched and doesn't mark it prepared; no
    // warning is given at this step.
    if (count == 0)
        return;
    if (variation == kRandomVariation)
    {
        // Inside a bulk edit the pick waits for its end.
        if (!system->get_IsBulkEditing() || system->IsEndingBulkEdit)
            variation = orientation->PickRandomVariationIndex();
    }
    else if (variation < 0)
        variation = std::max(0, variation + count);
    // Too large a number selects the first variation, while the tile keeps the number asked for;
    // ChosenVariation applies the same fallback when the tile is read later.
    const int32_t chosen = variation < count ? variation : 0;
    Ref<Brush> nested = Durnex::As<Brush>(orientation->GetVariation(chosen));
    if (nested)
        nested->PrepareTileData(context, tile, chosen);
    else
        tile->flags |= TileFlags::kPrepared;
    // Written after the nested call, so these values replace whatever a nested brush stored in the
    // same fields. CreateTile looks the orientation up by this mask.
    tile->orientationMask = static_cast<uint8_t>(mask);
    tile->variationIndex = static_cast<uint8_t>(variation);
    // Painted turns and the orientation's turns add up and wrap at a full circle: 3 and 2 give 1.
    tile->set_Rotation((tile->get_PaintedRotation() + orientation->Rotation) % 4);
}

void OrientedBrush::CreateTile(Ref<BrushContext> context, Ref<TileData> tile)
{
    // The mask stored in the tile is used as it stands; neighbours aren't examined again, so
    // PrepareTileData has to have run for the current surroundings.
    Ref<BrushOrientation> orientation = FindOrientation(tile->orientationMask);
    if (orientation.Get() == nullptr)
    {
        WarnAboutMask(kNoOrientationFormat, tile->orientationMask);
        return;
    }
    if (orientation->get_VariationCount() == 0)
    {
        WarnAboutMask(kNoVariationsFormat, tile->orientationMask);
        return;
    }
    Ref<OrvelEngine::Object> variation = ChosenVariation(orientation, tile);
    if (Ref<Brush> nested = Durnex::As<Brush>(variation); nested)
    {
        if (!KeepOwnFlags)
        {
            constexpr uint32_t kBrushBits = TileFlags::kUserFlagsMask | TileFlags::kSolid;
            // The user flags and the solid flag come from the nested brush, and the tile's other
            // bits are kept. This is done before the nested brush creates the tile, so it already
            // sees the merged flags.
            tile->flags = (static_cast<uint32_t>(nested->get_Flags()) & kBrushBits) | (tile->flags & ~kBrushBits);
        }
        nested->CreateTile(context, tile);
        nested->PostProcessTile(context, tile);
        return;
    }
    // A variation that is neither a brush nor a game object, such as an empty slot, creates
    // nothing.
    if (Ref<GameObject> prefab = Durnex::As<GameObject>(variation); prefab)
        tile->gameObject = InstantiateTileObject(prefab, tile, context->TileSystem);
}

namespace
{
// The transform brush a nested brush is handed: the outer brush when it
// overrides transforms, else the nested brush itself.
Ref<Brush> NestedTransformBrush(OrientedBrush& outer, const Ref<Brush>& nested, const Ref<Brush>& transformBrush)
{
    // A transform brush other than the outer one was chosen further up and is passed on unchanged.
    if (transformBrush.Get() == static_cast<Brush*>(&outer) && !outer.OverrideTransforms)
        return nested;
    return transformBrush;
}
} // namespace

void OrientedBrush::ApplyTransforms(Ref<BrushContext> context, Ref<TileData> tile, Ref<Brush> transformBrush)
{
    // Only when this brush is itself the transform brush is the choice still open, and a nested
    // brush may then take over. Otherwise the base class applies the transforms of the brush
    // given.
    if (transformBrush.Get() == static_cast<Brush*>(this))
    {
        Ref<BrushOrientation> orientation = FindOrientation(tile->orientationMask);
        if (orientation.Get() != nullptr && orientation->get_VariationCount() > 0)
        {
            if (Ref<Brush> nested = Durnex::As<Brush>(ChosenVariation(orientation, tile)); nested)
            {
                // Handed the outer brush, a nested oriented brush fails the test above and goes
                // straight to the base class, so the outer transforms win. Handed itself, it may
                // pass the work further down.
                nested->ApplyTransforms(context, tile, OverrideTransforms ? Ref<Brush>(this) : nested);
                return;
            }
        }
    }
    Brush::ApplyTransforms(context, tile, transformBrush);
}

bool OrientedBrush::CalculateManualOffset(Ref<BrushContext> context, Ref<TileData> tile, Ref<Transform> transform, Vector3& position,
                                          Quaternion& rotation, Vector3& scale, Ref<Brush> transformBrush)
{
    Ref<BrushOrientation> orientation = FindOrientation(tile->orientationMask);
    if (orientation.Get() == nullptr || orientation->get_VariationCount() == 0)
    {
        // The outputs are filled on the false paths too, so a caller can use them without looking
        // at the result.
        DefaultOffset(position, rotation, scale);
        return false;
    }
    Ref<OrvelEngine::Object> variation = ChosenVariation(orientation, tile);
    if (Ref<Brush> nested = Durnex::As<Brush>(variation); nested)
        return nested->CalculateManualOffset(context, tile, transform, position, rotation, scale,
                                             NestedTransformBrush(*this, nested, transformBrush));
    Ref<GameObject> prefab = Durnex::As<GameObject>(variation);
    if (!prefab)
    {
        DefaultOffset(position, rotation, scale);
        return false;
    }
    // Works out where the brush would put the prefab, using the tile's stored rotation; the offset
    // is what separates the actual transform from that.
    const Matrix4x4 m = GetTileMatrix(transformBrush, context->TileSystem, context->Row, context->Column, tile->get_Rotation(),
                                      prefab->get_transform());
    Vector3 placedPosition;
    Quaternion placedRotation;
    Vector3 placedScale;
    DecomposeMatrix(m, placedPosition, placedRotation, placedScale);
    const Vector3 local = transform->get_localPosition();
    const Vector3 localScale = transform->get_localScale();
    // Position is a difference, rotation a turn applied after the placed one, and scale a ratio.
    // An object at x 3.5 that would be placed at 3 has offset 0.5; scale 3 against a placed 2
    // gives 1.5.
    position = Vector3::op_Subtraction(local, placedPosition);
    rotation = Quaternion::op_Multiply(Quaternion::InverseOf(placedRotation), transform->get_localRotation());
    scale = Vector3{localScale.x / placedScale.x, localScale.y / placedScale.y, localScale.z / placedScale.z};
    return true;
}

Ref<Material> OrientedBrush::GetPreviewMaterialAt(int32_t index)
{
    if (m_DefaultOrientation.Get() == nullptr)
        return nullptr;
    // The renderers hold the materials while they are compared.
    std::vector<Material*> seen;
    for (int32_t i = 0; i < m_DefaultOrientation->get_VariationCount(); ++i)
    {
        // Variations that are nested brushes aren't game objects, so their materials don't count
        // towards the index.
        Ref<GameObject> prefab = Durnex::As<GameObject>(m_DefaultOrientation->GetVariation(i));
        if (!prefab)
            continue;
        for (const Ref<Renderer>& renderer : *prefab->GetComponentsInSelfAndChildren<Renderer>(true))
        {
            for (const Ref<Material>& material : *renderer->get_sharedMaterials())
            {
                if (material.Get() != nullptr && std::find(seen.begin(), seen.end(), material.Get()) == seen.end())
                {
                    // The number of different materials seen so far is the index of this new one,
                    // so repeats don't use up a number. For materials A, A, B index 1 gives B.
                    if (static_cast<int32_t>(seen.size()) == index)
                        return material;
                    seen.push_back(material.Get());
                }
            }
        }
    }
    // An index past the last different material, or a negative one, ends here after the whole
    // search.
    return nullptr;
}

bool OrientedBrush::GetMaterialMappings(Ref<MaterialArray>& from, Ref<MaterialArray>& to)
{
    // Hands out the brush's own references, which may be null if no mapping was assigned.
    from = MaterialMappingFrom;
    to = MaterialMappingTo;
    return true;
}

void OrientedBrush::DrawPreview(Ref<BrushContext> context, Ref<TileData> tile, Ref<Material> previewMaterial, Ref<Brush> transformBrush)
{
    // Takes the closest orientation, where CreateTile needs an exact one, so a tile whose mask has
    // no orientation can still be previewed.
    Ref<BrushOrientation> orientation = FindClosestOrientation(tile->orientationMask);
    if (orientation.Get() == nullptr || orientation->get_VariationCount() == 0)
        return;
    Ref<OrvelEngine::Object> variation = ChosenVariation(orientation, tile);
    if (Ref<Brush> nested = Durnex::As<Brush>(variation); nested)
    {
        nested->DrawPreview(context, tile, previewMaterial, NestedTransformBrush(*this, nested, transformBrush));
        return;
    }
    Ref<GameObject> prefab = Durnex::As<GameObject>(variation);
    if (!prefab)
        return;
    // The tile's placement applies first and the preview matrix moves the result as a whole;
    // swapping the factors would change where the preview appears.
    const Matrix4x4 matrix =
        Matrix4x4::op_Multiply(PreviewUtility::get_PreviewMatrix(),
                               GetTileMatrix(transformBrush, context->TileSystem, context->Row, context->Column, tile->get_Rotation(),
                                             prefab->get_transform()));
    if (Ref<TilePreviewHandler> handler = prefab->GetComponent<TilePreviewHandler>(); handler)
    {
        // A handler on the prefab may draw the preview itself; when it returns false, the ordinary
        // drawing below still runs.
        if (handler->DrawTilePreview(context, tile, previewMaterial, matrix))
            return;
    }
    Ref<MaterialArray> from;
    Ref<MaterialArray> to;
    // The mappings come from the context's brush, so a prefab reached through a nested brush is
    // drawn with the mappings of the brush named there. Without a brush both arrays stay null.
    if (context->Brush.Get() != nullptr)
        context->Brush->GetMaterialMappings(from, to);
    PreviewUtility::DrawPrefab(previewMaterial, prefab->get_transform(), matrix, from, to);
}
