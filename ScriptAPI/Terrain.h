#pragma once
#include "ScriptAPI/Color32.h"
#include "ScriptAPI/DurnexBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/PhysicsAssets.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"

namespace OrvelEngine
{
// OrvelEngine.TreeInstance: one tree of a terrain, handed to the terrain
// module as the engine lays it out.
struct TreeInstance
{
    static constexpr char kNativeValueTypeName[] = "TreeInstance";
    Vector3 position;
    float widthScale;
    float heightScale;
    Color32 color;
    Color32 lightmapColor;
    int32_t prototypeIndex;
    float temporaryDistance;
};

// OrvelEngine.TerrainChangedFlags: what changed in a terrain's data.
enum class TerrainChangedFlags : int32_t
{
    Heightmap = 1,
    TreeInstances = 2,
    DelayedHeightmapUpdate = 4,
    FlushEverythingImmediately = 8,
    RemoveDirtyDetailsImmediately = 16,
    WillBeDestroyed = 256,
};

// OrvelEngine.Terrain: the script component of a height-field terrain. It
// keeps its own copy of every drawing setting, owns the terrain module's
// instance for its game object through a handle and pushes its copies into
// that instance. The copy wins: each read puts the copy back into the
// instance when the two differ.
class Terrain : public DurnexBehaviour
{
public:
    Ref<TerrainData> m_TerrainData;
    float m_TreeDistance;
    float m_TreeBillboardDistance;
    float m_TreeCrossFadeLength;
    int32_t m_TreeMaximumFullLODCount;
    float m_DetailObjectDistance;
    float m_DetailObjectDensity;
    float m_HeightmapPixelError;
    float m_BasemapDistance;
    int32_t m_HeightmapMaximumLOD;
    bool m_CastShadows;
    int32_t m_LightmapIndex;
    int32_t m_LightmapSize;
    bool m_DrawTreesAndFoliage;
    bool m_CollectDetailPatches;
    Ref<Material> m_MaterialTemplate;
    void* m_TerrainInstance;

    // The defaults, then the DurnexBehaviour constructor.
    void ctor();

    // The instance handle, made and given every setting on first need; a
    // destroyed component raises the null-reference exception.
    void* EnsureInstance();
    void set_nativeInstance(void* handle);

    Ref<TerrainData> get_terrainData();
    void set_terrainData(Ref<TerrainData> value);
    float get_treeDistance();
    void set_treeDistance(float value);
    float get_treeBillboardDistance();
    void set_treeBillboardDistance(float value);
    float get_treeCrossFadeLength();
    void set_treeCrossFadeLength(float value);
    int32_t get_treeMaximumFullLODCount();
    void set_treeMaximumFullLODCount(int32_t value);
    float get_detailObjectDistance();
    void set_detailObjectDistance(float value);
    float get_detailObjectDensity();
    void set_detailObjectDensity(float value);
    float get_heightmapPixelError();
    void set_heightmapPixelError(float value);
    int32_t get_heightmapMaximumLOD();
    void set_heightmapMaximumLOD(int32_t value);
    float get_basemapDistance();
    void set_basemapDistance(float value);
    float get_basemapDistanceAlias();
    void set_basemapDistanceAlias(float value);
    int32_t get_lightmapIndex();
    void set_lightmapIndex(int32_t value);
    int32_t get_lightmapSize();
    void set_lightmapSize(int32_t value);
    bool get_castShadows();
    void set_castShadows(bool value);
    bool get_drawTreesAndFoliage();
    void set_drawTreesAndFoliage(bool value);
    bool get_collectDetailPatches();
    void set_collectDetailPatches(bool value);
    Ref<Material> get_materialTemplate();
    void set_materialTemplate(Ref<Material> value);
    // The editor's render flags live in the instance only.
    int32_t get_editorRenderFlags();
    void set_editorRenderFlags(int32_t flags);

    void SetLightmapIndex(int32_t index);
    void ShiftLightmapIndex(int32_t offset);

    // The height of the data under a world position, relative to the terrain's own.
    float SampleHeight(Vector3 worldPosition);
    void ApplyDelayedHeightmapModification();
    void AddTreeInstance(TreeInstance instance);
    void SetNeighbors(Ref<Terrain> left, Ref<Terrain> top, Ref<Terrain> right, Ref<Terrain> bottom);
    Vector3 GetPosition();
    void Flush();
    void RemoveTrees(Vector2 position, float radius, int32_t prototypeIndex);
    void OnTerrainChanged(TerrainChangedFlags flags);

    // Messages.
    void OnEnable();
    void OnDisable();
    void OnDestroy();

    // The terrain the module names active, and every registered terrain.
    static Ref<Terrain> get_activeTerrain();
    static Ref<Durnex::Array<Ref<Terrain>>> get_activeTerrains();
    // A static game object with a Terrain and a TerrainCollider over the data, enabled.
    static Ref<GameObject> CreateTerrainObject(Ref<TerrainData> data);
    // Reconnects every active terrain to its data's users.
    static void RefreshTerrainUsers();
};

// After DurnexBehaviour, the physics classes (TerrainData, TerrainCollider)
// and Material are built.
void RegisterTerrainClasses(Durnex::Image* image);
} // namespace OrvelEngine
