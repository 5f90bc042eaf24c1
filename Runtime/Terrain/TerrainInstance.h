#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Math.h"

class Camera;
class DetailRenderer;
class GameObject;
class Material;
class TerrainData;
class TerrainRenderer;
class TreeRenderer;
struct TreeInstance;

// The renderers of one terrain for one camera.
struct TerrainRendererSet
{
    PPtr<Camera> camera;
    std::unique_ptr<TerrainRenderer> terrain;
    std::unique_ptr<TreeRenderer> trees;
    std::unique_ptr<DetailRenderer> details;
    uint32_t lastUsedFrame = 0;

    TerrainRendererSet();
    ~TerrainRendererSet();
    TerrainRendererSet(TerrainRendererSet&&) noexcept;
    TerrainRendererSet& operator=(TerrainRendererSet&&) noexcept;
};

// The native side of a terrain component: its drawing settings, its terrain
// data, its neighbours and one renderer set per camera that sees it. Enabled
// terrains are registered with the terrain manager, which drives them while
// cameras cull.
class TerrainInstance
{
public:
    // Editor render flags.
    enum RenderFlags : int32_t
    {
        kRenderHeightmap = 1,
        kRenderTrees = 2,
        kRenderDetails = 4,
        kRenderAll = 7,
    };
    // Idle sets older than this many frames are dropped.
    static constexpr uint32_t kIdleFrames = 100;

    explicit TerrainInstance(GameObject& gameObject);
    ~TerrainInstance();
    TerrainInstance(const TerrainInstance&) = delete;
    TerrainInstance& operator=(const TerrainInstance&) = delete;

    void OnEnable();
    void OnDisable();
    // Before the script component frees the instance: the renderer sets go.
    void Cleanup();

    GameObject& GetGameObject() const { return m_GameObject; }
    TerrainData* GetTerrainData() const;
    void SetTerrainData(PPtr<TerrainData> data) { m_TerrainData = data; }
    float GetHeightmapPixelError() const { return m_HeightmapPixelError; }
    void SetHeightmapPixelError(float error) { m_HeightmapPixelError = error; }
    int GetHeightmapMaximumLOD() const { return m_HeightmapMaximumLOD; }
    void SetHeightmapMaximumLOD(int lod) { m_HeightmapMaximumLOD = lod; }
    float GetBasemapDistance() const { return m_BasemapDistance; }
    void SetBasemapDistance(float distance) { m_BasemapDistance = distance; }
    int GetLightmapIndex() const { return m_LightmapIndex; }
    void SetLightmapIndex(int index);
    int GetLightmapSize() const { return m_LightmapSize; }
    // The size is fixed: the setter is kept for the script call and changes nothing.
    void SetLightmapSize(int) {}
    float GetTreeDistance() const { return m_TreeDistance; }
    void SetTreeDistance(float distance) { m_TreeDistance = distance; }
    float GetTreeBillboardDistance() const { return m_TreeBillboardDistance; }
    void SetTreeBillboardDistance(float distance) { m_TreeBillboardDistance = distance; }
    float GetTreeCrossFadeLength() const { return m_TreeCrossFadeLength; }
    void SetTreeCrossFadeLength(float length) { m_TreeCrossFadeLength = length; }
    int GetTreeMaximumFullLODCount() const { return m_TreeMaximumFullLODCount; }
    void SetTreeMaximumFullLODCount(int count) { m_TreeMaximumFullLODCount = count; }
    float GetDetailObjectDistance() const { return m_DetailObjectDistance; }
    void SetDetailObjectDistance(float distance) { m_DetailObjectDistance = distance; }
    float GetDetailObjectDensity() const { return m_DetailObjectDensity; }
    // Kept within 0 to 1; a change makes every detail renderer forget its patches.
    void SetDetailObjectDensity(float density);
    bool GetCastShadows() const { return m_CastShadows != 0; }
    void SetCastShadows(bool cast) { m_CastShadows = cast ? 1 : 0; }
    bool GetDrawTreesAndFoliage() const { return m_DrawTreesAndFoliage != 0; }
    void SetDrawTreesAndFoliage(bool draw) { m_DrawTreesAndFoliage = draw ? 1 : 0; }
    bool GetCollectDetailPatches() const { return m_CollectDetailPatches != 0; }
    void SetCollectDetailPatches(bool collect) { m_CollectDetailPatches = collect ? 1 : 0; }
    Material* GetMaterialTemplate() const;
    void SetMaterialTemplate(PPtr<Material> material) { m_MaterialTemplate = material; }
    int GetEditorRenderFlags() const { return m_EditorRenderFlags; }
    void SetEditorRenderFlags(int flags) { m_EditorRenderFlags = flags; }
    int GetPendingChangeFlags() const { return m_PendingChangeFlags; }

    // The world position of the game object's transform.
    Vector3f GetPosition() const;
    const Vector3f& GetLastPosition() const { return m_LastPosition; }
    void SetLastPosition(const Vector3f& position) { m_LastPosition = position; }
    // The height above the terrain's own y at a world position.
    float SampleHeight(const Vector3f& worldPosition) const;
    // Recomputes stale patches; the renderers re-read errors and bounds when any was.
    void ApplyDelayedHeightmapModification();

    // "OnTerrainChanged": FlushAll drops every set at once (other bits of the
    // same call are not kept), DirtyDetailsChanged acts at once and is also
    // queued, the rest are queued for the next terrain pass.
    void OnTerrainChanged(int flags);
    void SetNeighbors(TerrainInstance* left, TerrainInstance* top, TerrainInstance* right, TerrainInstance* bottom);
    TerrainInstance* GetLeftNeighbor() const { return m_Left; }
    TerrainInstance* GetRightNeighbor() const { return m_Right; }
    TerrainInstance* GetTopNeighbor() const { return m_Top; }
    TerrainInstance* GetBottomNeighbor() const { return m_Bottom; }

    // Adds the tree through the tree database. The first tree of an empty
    // database replaces every set's tree renderer; later ones are taken in
    // by each. False (logged) for an unknown prototype.
    bool AddTreeInstance(const TreeInstance& tree);
    // Removes trees through the tree database (normalised x and z, -1 for
    // every prototype); every set's tree renderer is rebuilt when any went.
    int32_t RemoveTrees(const Vector2f& position, float radius, int32_t prototypeIndex);

    void FlushRenderers();
    void DropIdleRenderers();
    void ApplyPendingChanges();
    // The set of the camera being culled or rendered, made on first use; null
    // when the camera does not see the layer or the data is gone.
    TerrainRendererSet* GetOrCreateRenderers();
    // The same without stamping, flushing or making.
    TerrainRendererSet* FindRenderers();
    const std::vector<TerrainRendererSet>& GetRendererSets() const { return m_RendererSets; }

private:
    // Steps 1 and 2 of the set lookup; `dataGone` tells that a set was found without its data.
    TerrainRendererSet* LookUpRenderers(Camera*& camera, bool& dataGone);
    // A set outlives the terrain data it was made over when that data is
    // destroyed (or the data was swapped and then destroyed): its tree
    // renderer still points into it. Such sets all go, as at the lookup.
    void FlushRenderersOfGoneData();

    PPtr<TerrainData> m_TerrainData;
    Vector3f m_LastPosition = Vector3f(0, 0, 0);
    GameObject& m_GameObject;
    float m_HeightmapPixelError = 5.0F;
    int32_t m_HeightmapMaximumLOD = 0;
    float m_BasemapDistance = 1000.0F;
    int32_t m_LightmapIndex = -1;
    int32_t m_LightmapSize = 1024;
    float m_TreeDistance = 5000.0F;
    float m_TreeBillboardDistance = 50.0F;
    float m_TreeCrossFadeLength = 5.0F;
    int32_t m_TreeMaximumFullLODCount = 50;
    float m_DetailObjectDistance = 80.0F;
    float m_DetailObjectDensity = 1.0F;
    uint8_t m_CastShadows = 1;
    uint8_t m_DrawTreesAndFoliage = 1;
    uint8_t m_CollectDetailPatches = 1;
    PPtr<Material> m_MaterialTemplate;
    TerrainInstance* m_Left = nullptr;
    TerrainInstance* m_Right = nullptr;
    TerrainInstance* m_Bottom = nullptr;
    TerrainInstance* m_Top = nullptr;
    int32_t m_EditorRenderFlags = kRenderAll;
    int32_t m_PendingChangeFlags = 0;
    std::vector<TerrainRendererSet> m_RendererSets;
    bool m_Registered = false;
    // False once the instance is deleted: code that runs script code (a log
    // handler, a change message) asks it before it touches the instance again.
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};
