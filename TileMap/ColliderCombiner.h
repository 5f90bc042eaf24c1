#pragma once
// Merges the box colliders of neighbouring tiles into a few large boxes. A
// combiner scans one tile system's grid, grows axis-aligned rectangles of
// cells whose boxes share whole faces and agree in kind, trigger flag,
// material (and, as the settings say, tag and layer), makes one combined
// collider object per rectangle of two or more cells under the tile
// system, and destroys the tile colliders it replaced. Nothing in the
// runtime calls it: editing tools and scripts run `Combine`.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptStack.h"
#include "ScriptAPI/MathValues.h"

namespace OrvelEngine
{
class Component;
class Object;
} // namespace OrvelEngine
class TileData;
class TileSystem;

// An axis-aligned box in tile-system space.
struct ColliderBox
{
    using Vector3 = OrvelEngine::Vector3;

    Vector3 Min;
    Vector3 Max;

    // Corner matching tolerance; a run replaces it while it lasts.
    static inline float Tolerance = 0.01F;
    static constexpr float kDefaultTolerance = 0.01F;

    static ColliderBox FromBounds(OrvelEngine::Bounds bounds);
    // Component-wise minimum and maximum of the two points.
    static ColliderBox FromPoints(Vector3 a, Vector3 b);
    static ColliderBox FromCenterAndSize(Vector3 center, Vector3 size);
    void Set(Vector3 a, Vector3 b) { *this = FromPoints(a, b); }

    // 0 (min, min, min), 1 (min, min, max), 2 (min, max, min), 3 (max, min,
    // min), 4 (min, max, max), 5 (max, max, min), 6 (max, min, max), 7 (max,
    // max, max); other indices raise the index error.
    Vector3 Corner(int32_t index) const;
    // Strictly closer than the tolerance on every axis.
    static bool ApproximatelyEqual(Vector3 a, Vector3 b, float tolerance);
    // Exactly four corners in common (a whole face): this box becomes the
    // union and the result is true; otherwise nothing changes.
    bool TryMerge(const ColliderBox& other);
    Vector3 Center() const;
    Vector3 Size() const;
    OrvelEngine::Bounds ToBounds() const;
    // Min and Max through the matrix, sorted again.
    ColliderBox Transformed(const OrvelEngine::Matrix4x4& matrix) const;
};

enum class ColliderType : int32_t
{
    Box2D = 0,
    Box3D = 1,
};

// What the combiner knows of one cell's box; pooled.
class TileColliderInfo : public System::Object
{
public:
    Durnex::Ref<TileData> Tile;
    int32_t Row;
    int32_t Column;
    int32_t Type;
    ColliderBox Box;
    bool IsTrigger;
    Durnex::Ref<OrvelEngine::Object> Material;
    Durnex::Ref<OrvelEngine::Component> Source;

    // A null tile raises the argument-null exception.
    static Durnex::Ref<TileColliderInfo> Obtain(Durnex::Ref<TileData> tile, int32_t row, int32_t column, int32_t type);
    static void Release(Durnex::Ref<TileColliderInfo> record);
    static int32_t get_PooledCount();
    static void ResetStatics();
};

class ColliderCombiner : public System::Object
{
public:
    template<class T>
    using Ref = Durnex::Ref<T>;
    using ComponentList = System::Collections::Generic::List<Ref<OrvelEngine::Component>>;

    Ref<::TileSystem> TileSystem;
    OrvelEngine::Matrix4x4 WorldToLocal;
    OrvelEngine::Matrix4x4 LocalToWorld;
    bool SeparateByTag;
    bool SeparateByLayer;
    Ref<Durnex::Array<bool>> Visited; // row-major, RowCount x ColumnCount
    Ref<ComponentList> RowSources;
    Ref<ComponentList> GroupSources;
    int32_t GroupCount;

    static const char* const kCombinedObjectName;
    static const char* const kRowMergeFailedText;
    // Format of the warning: the type's value.
    static const char* const kUnsupportedTypeFormat;

    void ctor(Ref<::TileSystem> system);

    static void Combine(Ref<::TileSystem> system);
    void Run();
    // The engine's deferred destroy while playing, the immediate one otherwise.
    static void DestroyObject(Ref<OrvelEngine::Object> object);

private:
    // The record of a cell in the slot (released first); null when the cell has no box.
    Ref<TileColliderInfo> ReadCell(Ref<TileColliderInfo>& slot, int32_t row, int32_t column);
    bool IsCompatible(const Ref<TileColliderInfo>& a, const Ref<TileColliderInfo>& b);
    bool IsVisited(int32_t row, int32_t column) const;
    void BeginGroup();
    void AddToGroup(int32_t row, int32_t column, const Ref<OrvelEngine::Component>& source);
    int32_t MergeRun(int32_t row, int32_t startColumn);
    bool RowOverhangsBothEnds(const Ref<TileColliderInfo>& first, const Ref<TileColliderInfo>& last);
    void CreateCombinedCollider(const Ref<TileColliderInfo>& first, const ColliderBox& box);
    void DestroySources();
};
