#pragma once
// The base of brush assets: how one grid cell becomes a tile. It holds the
// flags copied into every painted tile (bits 0-15 user flags 1-16, bit 19
// solid), the tag, layer and transform options of tile objects, and the
// virtual paint steps the concrete brushes answer.
//
// A script-defined asset: zero-filled on creation, `ctor` sets the defaults.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/SceneClasses.h"

namespace OrvelEngine
{
class GameObject;
class Material;
class Transform;
}
class BrushContext;
class TileData;
class TileSystem;

using BrushTilePaintedHandler = Durnex::Delegate<void(Durnex::Ref<TileSystem>, Durnex::Ref<TileData>)>;

class Brush : public OrvelEngine::ScriptableObject
{
public:
    template<class T>
    using Ref = Durnex::Ref<T>;

    static constexpr uint32_t kSolidFlag = 0x80000;
    static const char* const kDefaultTag;
    static const char* const kLabelSeparator;

    int32_t Unused1;
    int32_t OptionFlags;
    Ref<OrvelEngine::Object> Unused3;
    Ref<OrvelEngine::Object> Unused4;
    Ref<OrvelEngine::Object> SyncedObject;
    bool SyncedFlag;
    bool Static;
    bool ExtraFlag;
    int32_t CreationKind; // 2 on brushes made by the brush creation operations
    int32_t Group;
    bool OverrideLayer;
    int32_t Layer;
    bool OverrideTag;
    Ref<System::String> Tag;
    int32_t Unused15;
    bool ApplyFacingCorrection;
    bool OverrideTransforms;
    int32_t ScaleMode; // 0 keep, 1 rotation scale, 2 CustomScale
    bool ApplyPrefabTransform;
    OrvelEngine::Vector3 CustomScale;
    int32_t Flags;
    Ref<System::String> UserFlagLabels;

    // Raised after every painted tile, with the tile system and the tile.
    static inline Durnex::Event<void(Ref<TileSystem>, Ref<TileData>)> BrushTilePainted;

    void ctor();

    // User flags 1-16; other numbers raise the argument-out-of-range exception.
    bool HasUserFlag(int32_t flag);
    void SetUserFlag(int32_t flag, bool on);
    bool get_IsSolid();
    void set_IsSolid(bool on);
    Ref<Durnex::Array<Ref<System::String>>> GetUserFlagLabels();
    bool get_OptionBit() const { return (OptionFlags & 1) != 0; }
    void set_OptionBit(bool on) { OptionFlags = on ? (OptionFlags | 1) : (OptionFlags & ~1); }

    // The asset's label: its name, the separator, its kind.
    Ref<System::String> get_DisplayName();
    Ref<System::String> get_Label();

    // Virtual steps.
    virtual void BeforeSerializeHook() {}
    virtual void AfterDeserializeHook() {}
    virtual Ref<System::String> get_KindText() = 0;
    virtual int32_t get_Flags() { return Flags; }
    virtual void set_Flags(int32_t value) { Flags = value; }
    virtual bool CapabilityA() = 0;
    virtual bool CapabilityB() = 0;
    virtual bool CapabilityC() { return true; }
    virtual void PrepareTileData(Ref<BrushContext> context, Ref<TileData> tile, int32_t variation);
    // Makes the tile's object, when the brush makes one.
    virtual void CreateTile(Ref<BrushContext> context, Ref<TileData> tile) = 0;
    // Parents the tile object to its chunk and places it in its cell.
    virtual void ApplyTransforms(Ref<BrushContext> context, Ref<TileData> tile, Ref<Brush> transformBrush);
    // How far the object stands from where the brush would place it.
    virtual bool CalculateManualOffset(Ref<BrushContext> context, Ref<TileData> tile, Ref<OrvelEngine::Transform> transform,
                                       OrvelEngine::Vector3& position, OrvelEngine::Quaternion& rotation,
                                       OrvelEngine::Vector3& scale, Ref<Brush> transformBrush);
    virtual void PostProcessTile(Ref<BrushContext> context, Ref<TileData> tile);
    virtual bool CapabilityD() { return true; }
    virtual int32_t CountVariations(int32_t) { return 1; }
    virtual int32_t PickRandomVariation(int32_t) { return 0; }
    virtual Ref<OrvelEngine::Material> GetPreviewMaterialAt(int32_t) { return nullptr; }
    // Draws what the prepared tile would show, at once, without objects.
    virtual void DrawPreview(Ref<BrushContext>, Ref<TileData>, Ref<OrvelEngine::Material>, Ref<Brush>) {}
    // The brush's material replacements, when it keeps any.
    virtual bool GetMaterialMappings(Ref<Durnex::Array<Ref<OrvelEngine::Material>>>&, Ref<Durnex::Array<Ref<OrvelEngine::Material>>>&)
    {
        return false;
    }
    // The replacement of the material through the two lists (itself when
    // it is not among the replaced ones).
    static Ref<OrvelEngine::Material> RemapMaterial(Ref<OrvelEngine::Material> material,
                                                    const Ref<Durnex::Array<Ref<OrvelEngine::Material>>>& from,
                                                    const Ref<Durnex::Array<Ref<OrvelEngine::Material>>>& to);
    // Every mesh renderer of the object and its active descendants takes
    // the replacements, pair by pair in list order.
    static void ApplyMaterialMappings(Ref<OrvelEngine::GameObject> object, const Ref<Durnex::Array<Ref<OrvelEngine::Material>>>& from,
                                      const Ref<Durnex::Array<Ref<OrvelEngine::Material>>>& to);

    // The engine's serialization callbacks run the two hooks.
    void OnBeforeSerialize() { BeforeSerializeHook(); }
    void OnAfterDeserialize() { AfterDeserializeHook(); }

    // ---- Painting cells ----------------------------------------------------------------
    // Variation 255 picks at random; the result is the stored record, or
    // null when nothing changed. Painting reuses static scratch objects: it
    // is not re-entrant.
    Ref<TileData> Paint(Ref<TileSystem> system, int32_t row, int32_t column, int32_t variation = kRandomVariation);
    Ref<TileData> Paint(Ref<TileSystem> system, int32_t row, int32_t column, int32_t rotation, int32_t variation);
    // Repaints an existing tile (RefreshOptions); null for an empty cell or no change.
    Ref<TileData> Refresh(Ref<TileSystem> system, int32_t row, int32_t column, int32_t options);
    Ref<TileData> CycleTile(Ref<TileSystem> system, int32_t row, int32_t column, int32_t rotation, int32_t variation);
    // Keeps the tile's painted rotation.
    Ref<TileData> CycleTile(Ref<TileSystem> system, int32_t row, int32_t column, int32_t variation);
    int32_t WrapVariation(Ref<BrushContext> context, Ref<TileData> tile, int32_t variation);
    // Variation v among `count`: v below count; v - count when that is below
    // count; else 0; a negative v counts back from the end (never below 0).
    static int32_t WrapVariationIndex(int32_t variation, int32_t count);

    // ---- Tile objects -------------------------------------------------------------------
    // Through the object factory: the current one while playing, the
    // editor's otherwise.
    static Ref<OrvelEngine::GameObject> InstantiateTileObject(Ref<OrvelEngine::GameObject> prefab, Ref<TileData> tile,
                                                              Ref<TileSystem> system);
    static void DestroyTileObject(Ref<TileData> tile, Ref<TileSystem> system);
    // The placement of a tile object of the cell as the transform brush sets it.
    static OrvelEngine::Matrix4x4 GetTileMatrix(Ref<Brush> transformBrush, Ref<TileSystem> system, int32_t row, int32_t column,
                                                int32_t rotation, Ref<OrvelEngine::Transform> prefabTransform);
    static void DefaultOffset(OrvelEngine::Vector3& position, OrvelEngine::Quaternion& rotation, OrvelEngine::Vector3& scale);
    static void CalculateOffsetFromMatrix(Ref<Brush> brush, Ref<TileSystem> system, int32_t row, int32_t column, int32_t rotation,
                                          OrvelEngine::Matrix4x4 matrix, OrvelEngine::Vector3& position,
                                          OrvelEngine::Quaternion& rotationOut, OrvelEngine::Vector3& scale);
    // Position, look rotation (third column forward, second up) and column lengths.
    static void DecomposeMatrix(const OrvelEngine::Matrix4x4& matrix, OrvelEngine::Vector3& position,
                                OrvelEngine::Quaternion& rotation, OrvelEngine::Vector3& scale);

    static constexpr int32_t kRandomVariation = 255;
    // The name of the objects the brushes make for tiles.
    static const char* const kTileObjectName;

    static Ref<BrushContext> get_SharedContext();
    static Ref<TileData> get_ScratchTile();
    static void ResetStatics();

protected:
    // The flag word through the virtual accessors (an alias reads its target's).
    void SetFlagBit(int32_t bit, bool on);
    Ref<BrushContext> FillContext(Ref<TileSystem> system, int32_t row, int32_t column);
    Ref<TileData> PaintTile(Ref<TileSystem> system, int32_t row, int32_t column, Ref<TileData> record, int32_t variation);
    void FinishPaintedTile(Ref<BrushContext> context, Ref<TileData> tile);
    void ApplyRefresh(Ref<BrushContext> context, Ref<TileData> existing, Ref<TileData> fresh, int32_t options);
};
