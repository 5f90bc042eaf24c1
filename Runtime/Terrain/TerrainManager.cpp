/*
 * Keeps the list of enabled terrains, prepares and draws them for the current camera, and answers
 * height and tree queries on terrain data passed in as a plain Object. CullTerrains readies each
 * terrain's renderers and levels of detail, links and balances neighbours, then draws. Terrains
 * come and go through RegisterTerrain and UnregisterTerrain, possibly in the middle of a pass,
 * because logging can run script code. The passes therefore walk copies of the list and use the
 * m_Unregistrations count to notice that a terrain may have left. The manager does not own the
 * terrains; they must unregister before they are freed.
 */
#include "Runtime/Terrain/TerrainManager.h"
#include <algorithm>
#include <limits>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LightRegistry.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainInstance.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TreeRenderer.h"

namespace
{
// The manager this module made. The engine's shutdown empties the interface
// slot whether or not the class clean-up ran, so the module keeps its own
// reference: a manager left by an engine that stopped without the clean-up
// is deleted when the next start makes a new one, never lost.
TerrainManager* s_TerrainManager = nullptr;
} // namespace

void TerrainManager::Install()
{
    // Deleting null does nothing, so a first start and a restart can share this line.
    delete s_TerrainManager;
    s_TerrainManager = new TerrainManager();
    ITerrainManager::Set(s_TerrainManager);
}

void TerrainManager::Uninstall()
{
    // The slot is emptied just when it still holds this module's manager, so one set by somebody
    // else stays in place. A second call finds null and does no harm.
    if (ITerrainManager::Get() == s_TerrainManager)
        ITerrainManager::Set(nullptr);
    delete s_TerrainManager;
    s_TerrainManager = nullptr;
}

namespace
{
TerrainData* AsTerrainData(Object* object)
{
    // The class is checked before the cast, since callers hand in a plain Object that may be of
    // another class.
    if (object == nullptr || !IsClassDerivedFrom(object->GetClassID(), TerrainData::kClassID))
        return nullptr;
    return static_cast<TerrainData*>(object);
}
} // namespace

Heightmap* TerrainManager::QueryHeightmap(Object* terrainData)
{
    TerrainData* data = AsTerrainData(terrainData);
    // Points into the terrain data itself, so it is good for as long as that data lives.
    return data != nullptr ? &data->GetHeightmap() : nullptr;
}

void TerrainManager::QueryTreeCollisions(Object* terrainData, std::vector<TerrainTreeCollision>& trees)
{
    // Cleared before the data is checked, so a null or foreign object gives an empty list and not
    // the caller's old entries.
    trees.clear();
    TerrainData* data = AsTerrainData(terrainData);
    if (data == nullptr)
        return;
    const TreeDatabase& database = data->GetTreeDatabase();
    const std::vector<TreePrototype>& prototypes = database.GetTreePrototypes();
    trees.reserve(database.GetInstances().size());
    for (const TreeInstance& instance : database.GetInstances())
    {
        TerrainTreeCollision tree;
        // With 3 prototypes, an index of 3 or -1 gets no prefab id here, but the tree still gets
        // an entry. Entry n of the result thus matches instance n of the database.
        if (instance.index >= 0 && size_t(instance.index) < prototypes.size())
            tree.prefab = prototypes[size_t(instance.index)].prefab.GetInstanceID();
        tree.position = instance.position;
        tree.widthScale = instance.widthScale;
        tree.heightScale = instance.heightScale;
        trees.push_back(tree);
    }
}

// This and the calls below take a reference, so a null from QueryHeightmap has to be ruled out
// before they are used.
void TerrainManager::AddHeightmapCollider(Heightmap& heightmap, Collider& collider)
{
    heightmap.AddCollider(collider);
}

void TerrainManager::RemoveHeightmapCollider(Heightmap& heightmap, Collider& collider)
{
    heightmap.RemoveCollider(collider);
}

PhysicsKitHeightField* TerrainManager::QueryHeightField(Heightmap& heightmap)
{
    return heightmap.GetHeightField();
}

uint32_t TerrainManager::QueryMaterialIndex(Heightmap& heightmap)
{
    return heightmap.GetMaterialIndex();
}

Vector3f TerrainManager::QueryHeightmapSize(Heightmap& heightmap)
{
    return heightmap.GetSize();
}

// Gives a world height, with the terrain's y added, unlike TerrainInstance::SampleHeight. When it
// returns false, `height` is left as it was.
bool TerrainManager::SampleAt(Object* object, const Vector3f& terrainPosition, const Vector3f& worldPosition,
                              float& height)
{
    if (object == nullptr || !IsClassDerivedFrom(object->GetClassID(), TerrainData::kClassID))
        return false;
    const Heightmap& heightmap = static_cast<TerrainData*>(object)->GetHeightmap();
    const Vector3f size = heightmap.GetSize();
    // For a terrain at x 100 that is 200 wide, world x 150 gives about 0.25, while 350 gives 1.25
    // and is turned down. Both edges count as inside, so two terrains that share a border can both
    // answer there.
    const float u = (worldPosition.x - terrainPosition.x) * (1.0F / size.x);
    if (u > 1.0F)
        return false;
    const float v = (worldPosition.z - terrainPosition.z) * (1.0F / size.z);
    if (u < 0.0F || v > 1.0F || v < 0.0F)
        return false;
    height = terrainPosition.y + heightmap.GetInterpolatedHeight(u, v);
    return true;
}

// Compares addresses without following the pointer, so it may be asked about a neighbour that has
// been deleted.
bool TerrainManager::IsVisible(const TerrainInstance* terrain) const
{
    return terrain != nullptr && std::find(m_VisibleTerrains.begin(), m_VisibleTerrains.end(), terrain) != m_VisibleTerrains.end();
}

bool TerrainManager::StillRegistered(const TerrainInstance* terrain, uint64_t passStart) const
{
    // An unchanged count means that nothing has left since the pass began, so the search is
    // skipped. If the count was 7 at the start and a handler disables one terrain, it is 8 and
    // each later question searches the list. The pointer is compared, not followed.
    return passStart == m_Unregistrations ||
           std::find(m_Terrains.begin(), m_Terrains.end(), terrain) != m_Terrains.end();
}

void TerrainManager::CullTerrains(uint32_t cullingMask)
{
    m_VisibleTerrains.clear();
    // Making renderers, the base map and drawing log what is missing, and a
    // log handler may delete or disable any terrain: the pass walks copies
    // and asks again after each step that may log.
    // The copies live in kept buffers, so steady frames allocate nothing; a
    // pass run from inside another (a handler that renders) takes its own.
    const bool nested = m_InPass;
    // An inner pass finds the flag already set and uses the local vectors, leaving the outer
    // pass's buffers as they are while it walks them.
    m_InPass = true;
    std::vector<TerrainInstance*> nestedTerrains, nestedVisible;
    std::vector<TerrainInstance*>& terrains = nested ? nestedTerrains : m_PassTerrains;
    std::vector<TerrainInstance*>& visible = nested ? nestedVisible : m_PassVisible;
    terrains.assign(m_Terrains.begin(), m_Terrains.end());
    // Read together with the copy above: later checks measure against the moment the copy was
    // taken.
    const uint64_t seen = m_Unregistrations;
    for (TerrainInstance* terrain : terrains)
    {
        // The registration test comes first because the layer test follows the pointer.
        if (!StillRegistered(terrain, seen) || (terrain->GetGameObject().GetLayerMask() & cullingMask) == 0)
            continue;
        // Being on a layer in the mask is enough to be listed, even if no renderer set can be made
        // below. The later loops therefore test for a null set again.
        m_VisibleTerrains.push_back(terrain);
        const Vector3f position = terrain->GetPosition();
        // Renderers are given the terrain's position when they are made, so a moved terrain has to
        // start with new ones.
        if (position != terrain->GetLastPosition())
        {
            terrain->SetLastPosition(position);
            terrain->FlushRenderers();
        }
        terrain->DropIdleRenderers();
        // Runs before the set is fetched, so a set kept from an earlier frame is brought up to
        // date before it is used.
        terrain->ApplyPendingChanges();
        TerrainRendererSet* set = terrain->GetOrCreateRenderers();
        if (set == nullptr || !StillRegistered(terrain, seen))
            continue;
        // A script may have cleared the data since the set was made: the set
        // still draws the data it was made over, only this refresh is skipped.
        if (TerrainData* data = terrain->GetTerrainData())
        {
            const ObjectLifeCheck dataLife(*data);
            data->GetSplatDatabase().RecalculateBasemapIfDirty();
            // Work on the base map may have run a handler that flushed or moved the sets, so the
            // pointer is compared with a new lookup before it is used again.
            if (!StillRegistered(terrain, seen) || !dataLife.IsAlive() || terrain->FindRenderers() != set)
                continue;
        }
        const int flags = terrain->GetEditorRenderFlags();
        if ((flags & TerrainInstance::kRenderHeightmap) != 0)
        {
            Camera* camera = set->camera.Get();
            // With only the heightmap drawn, every patch takes the splat materials.
            const float basemapDistance =
                flags == TerrainInstance::kRenderHeightmap ? std::numeric_limits<float>::max() : terrain->GetBasemapDistance();
            set->terrain->SelectLOD(*camera, terrain->GetHeightmapMaximumLOD(), terrain->GetHeightmapPixelError(),
                                    basemapDistance);
        }
    }
    // Neighbours are linked only among the terrains this camera sees.
    auto neighbourRenderer = [this](TerrainInstance* neighbour) -> TerrainRenderer* {
        // Has to come first: the neighbour pointer may be out of date, and it is followed only
        // once it is found in the visible list.
        if (!IsVisible(neighbour))
            return nullptr;
        TerrainRendererSet* set = neighbour->FindRenderers();
        return set != nullptr ? set->terrain.get() : nullptr;
    };
    // Comes after the loop above, since a neighbour later in the list has its set made there.
    // FindRenderers makes none, so a neighbour without a set is linked as null.
    for (TerrainInstance* terrain : m_VisibleTerrains)
    {
        TerrainRendererSet* set = terrain->FindRenderers();
        if (set == nullptr || (terrain->GetEditorRenderFlags() & TerrainInstance::kRenderHeightmap) == 0)
            continue;
        set->terrain->SetNeighbors(neighbourRenderer(terrain->GetLeftNeighbor()), neighbourRenderer(terrain->GetTopNeighbor()),
                                   neighbourRenderer(terrain->GetRightNeighbor()),
                                   neighbourRenderer(terrain->GetBottomNeighbor()));
    }
    // A loop of its own, so that the links of all visible terrains are in place before the first
    // one is balanced.
    for (TerrainInstance* terrain : m_VisibleTerrains)
    {
        TerrainRendererSet* set = terrain->FindRenderers();
        if (set != nullptr && (terrain->GetEditorRenderFlags() & TerrainInstance::kRenderHeightmap) != 0)
            set->terrain->EnforceNeighbourBalance();
    }
    // Drawing may unregister a terrain, which erases it from m_VisibleTerrains, and a nested pass
    // refills that list; either would upset a loop over the list itself.
    visible.assign(m_VisibleTerrains.begin(), m_VisibleTerrains.end());
    for (TerrainInstance* terrain : visible)
    {
        if (!StillRegistered(terrain, seen))
            continue;
        // Usually finds the set from the first loop, but makes a new one if a handler has flushed
        // it since.
        TerrainRendererSet* set = terrain->GetOrCreateRenderers();
        if (set == nullptr || !StillRegistered(terrain, seen))
            continue;
        Camera* camera = set->camera.Get();
        const int layer = int(terrain->GetGameObject().GetLayer());
        const int flags = terrain->GetEditorRenderFlags();
        const bool foliage = terrain->GetDrawTreesAndFoliage();
        // Each draw may log; the set goes with its terrain or camera.
        const auto setStands = [&] { return StillRegistered(terrain, seen) && terrain->FindRenderers() == set; };
        if ((flags & TerrainInstance::kRenderHeightmap) != 0)
            set->terrain->Render(*camera, layer, terrain->GetCastShadows(), terrain->GetMaterialTemplate());
        // StillRegistered is evaluated first inside setStands, so a terrain that has been deleted
        // is not asked for its renderers.
        if (!setStands())
            continue;
        // A distance of 0.001 or less turns the details off, as it does for the trees below.
        if ((flags & TerrainInstance::kRenderDetails) != 0 && foliage && double(terrain->GetDetailObjectDistance()) > 0.001)
            set->details->Render(*camera, layer, terrain->GetCollectDetailPatches(), terrain->GetDetailObjectDistance(),
                                 terrain->GetDetailObjectDensity());
        if (!setStands())
            continue;
        if ((flags & TerrainInstance::kRenderTrees) != 0 && foliage && double(terrain->GetTreeDistance()) > 0.001)
        {
            // Only the tree pass reads the directional lights.
            const LightRegistry* lights = GetLightRegistryPtr();
            // Without a light registry the trees are drawn with an empty light list, not skipped.
            const std::vector<Light*> directional =
                lights != nullptr ? lights->GetLightsOfTypeForLayer(1, layer) : std::vector<Light*>();
            set->trees->Render(*camera, directional, terrain->GetTreeMaximumFullLODCount(), layer,
                               terrain->GetTreeBillboardDistance(), terrain->GetTreeDistance(),
                               terrain->GetTreeCrossFadeLength());
        }
    }
    // Puts back what was found on entry: an inner pass leaves the flag set and the outermost one
    // clears it.
    m_InPass = nested;
}

// Reaches registered terrains only; a disabled one keeps its index.
void TerrainManager::ApplyLightmapIndex(int index)
{
    for (TerrainInstance* terrain : m_Terrains)
        terrain->SetLightmapIndex(index);
}

void TerrainManager::RegisterTerrain(TerrainInstance& terrain)
{
    // Registering twice adds no second entry, but it does make the terrain the active one again.
    if (std::find(m_Terrains.begin(), m_Terrains.end(), &terrain) == m_Terrains.end())
        m_Terrains.push_back(&terrain);
    m_ActiveTerrain = &terrain;
}

void TerrainManager::UnregisterTerrain(TerrainInstance& terrain)
{
    // Raised even when the terrain was not in the list; all that costs a running pass is a search.
    // The copies held by running passes are not edited, which is why they ask StillRegistered.
    ++m_Unregistrations;
    m_Terrains.erase(std::remove(m_Terrains.begin(), m_Terrains.end(), &terrain), m_Terrains.end());
    m_VisibleTerrains.erase(std::remove(m_VisibleTerrains.begin(), m_VisibleTerrains.end(), &terrain), m_VisibleTerrains.end());
    // No other terrain takes over: the active one stays null until the next RegisterTerrain.
    if (m_ActiveTerrain == &terrain)
        m_ActiveTerrain = nullptr;
}

void TerrainManager::UnloadPatchBuffers()
{
    for (TerrainInstance* terrain : m_Terrains)
    {
        // The sets themselves stay; their terrain renderers just give up their buffers.
        for (const TerrainRendererSet& set : terrain->GetRendererSets())
            set.terrain->ReleaseAllBuffers();
    }
}

void TerrainManager::ReloadPatchBuffers()
{
    // Buffers come back when their patches are drawn again.
}

void TerrainManager::CollectTreeRenderers(std::vector<SceneNode>& renderers, std::vector<AABB>& bounds)
{
    // Making a missing set may log, and a log handler may delete or disable
    // any terrain: walk a copy, kept between frames as in the culling pass.
    const bool nested = m_InCollect;
    // A separate flag and buffer from those of CullTerrains, so collecting from inside a culling
    // pass does not overwrite the list that pass is walking.
    m_InCollect = true;
    std::vector<TerrainInstance*> nestedTerrains;
    std::vector<TerrainInstance*>& terrains = nested ? nestedTerrains : m_CollectTerrains;
    terrains.assign(m_Terrains.begin(), m_Terrains.end());
    const uint64_t seen = m_Unregistrations;
    for (TerrainInstance* terrain : terrains)
    {
        if (!StillRegistered(terrain, seen))
            continue;
        // The same three conditions as for the tree draw in CullTerrains; change them together, or
        // the collected trees will differ from the drawn ones.
        if ((terrain->GetEditorRenderFlags() & TerrainInstance::kRenderTrees) == 0 || !terrain->GetDrawTreesAndFoliage() ||
            double(terrain->GetTreeDistance()) <= 0.001)
            continue;
        // Works for the current camera and stamps the set as used, so collecting also keeps it
        // from being dropped as idle.
        TerrainRendererSet* set = terrain->GetOrCreateRenderers();
        if (set != nullptr && set->trees != nullptr && StillRegistered(terrain, seen))
            set->trees->CollectRenderers(renderers, bounds);
    }
    m_InCollect = nested;
}
