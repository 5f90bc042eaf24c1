#pragma once
// The oriented brush: the tile it paints depends on which of the cell's
// eight neighbours join it. The neighbour mask picks one of the brush's
// orientations (the closest one when no orientation has that exact mask),
// and the orientation picks one of its weighted variations: a prefab, or a
// nested brush that paints in its place. Rotational orientations stand for
// the four quarter turns of one mask and turn the painted object with them.
//
// Script-defined assets: zero-filled on creation, `ctor` sets the defaults.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptHashSet.h"
#include "TileMap/Brushes/Brush.h"
#include "TileMap/Brushes/TilesetBrush.h"

namespace OrvelEngine
{
class Material;
class Object;
} // namespace OrvelEngine

class BrushOrientation : public System::Object
{
public:
    template<class T>
    using Ref = Durnex::Ref<T>;
    using ObjectArray = Durnex::Array<Ref<OrvelEngine::Object>>;

    static constexpr int32_t kDefaultWeight = 50;

    int32_t Mask;
    bool IsRotational;
    int32_t Rotation; // quarter turns from the group's first mask to Mask
    Ref<ObjectArray> Variations;
    Ref<Durnex::Array<int32_t>> VariationWeights;

    void ctor();
    void ctor(int32_t mask);

    int32_t get_VariationCount() const;
    Ref<OrvelEngine::Object> GetVariation(int32_t index);
    // A component is stored as its game object.
    void SetVariation(int32_t index, Ref<OrvelEngine::Object> variation);
    int32_t IndexOfVariation(Ref<OrvelEngine::Object> variation);
    void AddVariation(Ref<OrvelEngine::Object> variation) { InsertVariation(get_VariationCount(), variation, kDefaultWeight); }
    void AddVariation(Ref<OrvelEngine::Object> variation, int32_t weight) { InsertVariation(get_VariationCount(), variation, weight); }
    void AddVariation(int32_t index, Ref<OrvelEngine::Object> variation) { InsertVariation(index, variation, kDefaultWeight); }
    void InsertVariation(int32_t index, Ref<OrvelEngine::Object> variation, int32_t weight);
    void RemoveVariationAt(int32_t index);
    void RemoveAllVariations();
    int32_t GetVariationWeight(int32_t index);
    // Clamped to 0-100.
    void SetVariationWeight(int32_t index, int32_t weight);
    void CopyFrom(Ref<BrushOrientation> other);
    // Every mask this orientation stands for.
    Ref<Durnex::Array<int32_t>> GetMasks();
    // By weight, with the engine's random generator; all weights 0 pick the
    // last positive one, else 0.
    int32_t PickRandomVariationIndex();

    // A component becomes its game object; anything else stays as it is.
    static Ref<OrvelEngine::Object> NormaliseVariation(Ref<OrvelEngine::Object> variation);
};

class OrientedBrush : public Brush
{
public:
    using OrientationArray = Durnex::Array<Ref<BrushOrientation>>;
    using MaterialArray = Durnex::Array<Ref<OrvelEngine::Material>>;

    // How an orientation is chosen when none has the wanted mask.
    enum FallbackModes : int32_t
    {
        kBestMatch = 0,
        kMatchOrthogonal = 1,
        kExactOrDefault = 2,
    };

    int32_t m_DefaultOrientationMask;
    Ref<BrushOrientation> m_DefaultOrientation;
    int32_t FallbackMode;
    bool KeepOwnFlags;
    Ref<OrientationArray> m_Orientations;
    Ref<OrientationArray> OrientationLookup;
    Ref<MaterialArray> MaterialMappingFrom;
    Ref<MaterialArray> MaterialMappingTo;
    CoalesceMode Coalesce;
    bool IgnoreRotation;
    int32_t GroupSeed;
    Ref<Durnex::Array<int32_t>> GroupList;
    Ref<System::Collections::Generic::HashSet<int32_t>> GroupSet;

    static const char* const kKindText;
    static const char* const kMaskTakenText;
    static const char* const kNoSuchOrientationText;
    // Formats of the warnings: brush name, mask text.
    static const char* const kNoOrientationFormat;
    static const char* const kNoVariationsFormat;

    void ctor();

    int32_t get_DefaultOrientationMask() const { return m_DefaultOrientationMask; }
    void set_DefaultOrientationMask(int32_t mask);
    Ref<BrushOrientation> get_DefaultOrientation() const { return m_DefaultOrientation; }
    Ref<OrientationArray> get_Orientations() const { return m_Orientations; }
    Ref<System::Collections::Generic::HashSet<int32_t>> get_CoalesceGroups() { return CoalescingGroups::SetFor(GroupList, GroupSet); }

    // Null for a mask of 256 or more.
    Ref<BrushOrientation> FindOrientation(int32_t mask);
    void RebuildLookup();
    int32_t FindClosestOrientationMask(int32_t mask);
    Ref<BrushOrientation> FindClosestOrientation(int32_t mask) { return FindOrientation(FindClosestOrientationMask(mask)); }
    Ref<BrushOrientation> AddOrientation(int32_t mask) { return AddOrientation(mask, false); }
    // The first new orientation; a mask already taken raises.
    Ref<BrushOrientation> AddOrientation(int32_t mask, bool rotational);
    void AddOrientation(Ref<BrushOrientation> orientation);
    void RemoveOrientation(int32_t mask);
    // The variations of the orientation with this mask go to its rotations.
    void SyncGroupVariations(int32_t mask);

    // Brush steps.
    Ref<System::String> get_KindText() override;
    bool CapabilityA() override { return true; }
    bool CapabilityB() override { return true; }
    bool CapabilityC() override;
    int32_t CountVariations(int32_t mask) override;
    int32_t PickRandomVariation(int32_t mask) override;
    void PrepareTileData(Ref<BrushContext> context, Ref<TileData> tile, int32_t variation) override;
    void CreateTile(Ref<BrushContext> context, Ref<TileData> tile) override;
    void ApplyTransforms(Ref<BrushContext> context, Ref<TileData> tile, Ref<Brush> transformBrush) override;
    bool CalculateManualOffset(Ref<BrushContext> context, Ref<TileData> tile, Ref<OrvelEngine::Transform> transform,
                               OrvelEngine::Vector3& position, OrvelEngine::Quaternion& rotation, OrvelEngine::Vector3& scale,
                               Ref<Brush> transformBrush) override;
    Ref<OrvelEngine::Material> GetPreviewMaterialAt(int32_t index) override;
    void DrawPreview(Ref<BrushContext> context, Ref<TileData> tile, Ref<OrvelEngine::Material> previewMaterial,
                     Ref<Brush> transformBrush) override;
    bool GetMaterialMappings(Ref<MaterialArray>& from, Ref<MaterialArray>& to) override;
    void BeforeSerializeHook() override { CoalescingGroups::BeforeSerialize(Coalesce, GroupList, GroupSet); }
    void AfterDeserializeHook() override;

private:
    void SortOrientations();
    // The variation a tile record names: variationIndex below the count, else 0.
    Ref<OrvelEngine::Object> ChosenVariation(const Ref<BrushOrientation>& orientation, const Ref<TileData>& tile);
    void WarnAboutMask(const char* format, int32_t mask);
};
