#pragma once
// A texture atlas cut into equal tiles, described by eighteen metric values,
// with the atlas material and texture and a cache of one quad mesh per tile
// number. Tiles are drawn as small mesh objects or inside chunk meshes.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/SceneClasses.h"

namespace OrvelEngine
{
class Material;
class Texture;
} // namespace OrvelEngine

// The eighteen values, in order: six int32 (the fourth: tile columns), UV
// step x and y, two int32 (the first of them must be 0 for Initialize), UV
// size of a tile, one int32, UV offset x and y, one float the runtime does
// not read, UV inset x, UV inset y.
struct TilesetMetricValues
{
    int32_t i0, i1, i2, TileColumns, i4, i5;
    float StepX, StepY;
    int32_t Ninth, i9;
    float SizeX, SizeY;
    int32_t i12;
    float OffsetX, OffsetY, Unused15, InsetX;
    float InsetY;
};

// A plain holder of the eighteen values, handed to SetMetrics and Initialize.
class TilesetMetrics : public System::Object
{
public:
    TilesetMetricValues Values;
};

class Tileset : public OrvelEngine::ScriptableObject
{
public:
    template<class T>
    using Ref = Durnex::Ref<T>;

    TilesetMetricValues Metrics;
    bool ProceduralDefault;
    Ref<OrvelEngine::Material> AtlasMaterial;
    Ref<OrvelEngine::Texture> AtlasTexture;
    Ref<OrvelEngine::Object> Unused;
    Ref<Durnex::Array<Ref<OrvelEngine::Object>>> TileMeshes;

    void ctor();
    virtual Ref<System::String> get_KindText();

    // Copies the values of a TilesetMetrics or of another Tileset; the
    // tileset itself raises the invalid-operation exception.
    void SetMetrics(Ref<System::Object> metrics);
    // Refused (not-supported) when this tileset's ninth value is set, then
    // a null material raises the argument-null exception.
    void Initialize(Ref<OrvelEngine::Material> material, Ref<OrvelEngine::Texture> texture, Ref<System::Object> metrics);

    // A tile-column value of 0 raises the divide-by-zero exception.
    OrvelEngine::Rect GetTileUvRect(int32_t tileNumber) const;
    Ref<OrvelEngine::Object> GetTileMesh(int32_t tileNumber);
    void BuildTileMesh(int32_t tileNumber);
    // The cached mesh without building; null when out of range.
    Ref<OrvelEngine::Object> GetCachedTileMesh(int32_t tileNumber) const;

    int32_t get_TileColumns() const { return Metrics.TileColumns; }
    OrvelEngine::Vector2 get_UvStep() const { return OrvelEngine::Vector2{Metrics.StepX, Metrics.StepY}; }
    OrvelEngine::Vector2 get_UvSize() const { return OrvelEngine::Vector2{Metrics.SizeX, Metrics.SizeY}; }
    OrvelEngine::Vector2 get_UvOffset() const { return OrvelEngine::Vector2{Metrics.OffsetX, Metrics.OffsetY}; }
    OrvelEngine::Vector2 get_UvInset() const { return OrvelEngine::Vector2{Metrics.InsetX, Metrics.InsetY}; }
    Ref<OrvelEngine::Material> get_AtlasMaterial() const { return AtlasMaterial; }
    void set_AtlasMaterial(Ref<OrvelEngine::Material> value) { AtlasMaterial = value; }
    Ref<OrvelEngine::Texture> get_AtlasTexture() const { return AtlasTexture; }
    void set_AtlasTexture(Ref<OrvelEngine::Texture> value) { AtlasTexture = value; }

    // The quad of one tile: corners, two triangles facing the viewer.
    static const OrvelEngine::Vector3 kQuadVertices[4];
    static const int32_t kQuadTriangles[6];
};

// An atlas of the 47 autotile pieces (then the inner tile at 47).
class AutotileTileset : public Tileset
{
public:
    int32_t AutotileLayout;
    bool LayoutFlag;
    bool ExtraFlag;
    Ref<OrvelEngine::Object> Extra;

    static constexpr int32_t kPieceCount = 47;
    static constexpr int32_t kDefaultPieceIndex = 15;
    static constexpr int32_t kInnerTileNumber = 47;

    void ctor();
    Ref<System::String> get_KindText() override;

    // The 47 neighbour masks in our atlas order; a mask's position is the
    // tile number of its piece.
    static const int32_t* MaskTable();
    static int32_t FindBestMaskIndex(int32_t mask);
    static int32_t RepresentativeMask(int32_t mask) { return MaskTable()[FindBestMaskIndex(mask)]; }
    static int32_t IndexOfMask(int32_t mask);
    static int32_t MaskAt(int32_t index);
};
