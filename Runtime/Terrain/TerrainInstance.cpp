/*
 * Holds one terrain's drawing settings and keeps a set of renderers for each camera that draws it.
 * The culling pass calls DropIdleRenderers, ApplyPendingChanges and GetOrCreateRenderers in that
 * order, so stale sets go and queued changes land before a set is used. Changes to the shared
 * terrain data come in through OnTerrainChanged, which acts at once or adds to
 * m_PendingChangeFlags. Work that may run script code takes a copy of m_Alive first and looks at
 * it before touching a member again. A set points into the data it was made over, so sets whose
 * data has gone are thrown away, not repaired.
 */
#include "Runtime/Terrain/TerrainInstance.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TreeRenderer.h"

// These four are defaulted here because the header only forward-declares the renderer classes, and
// unique_ptr needs the full type to delete one. The set can be moved but not copied, which is what
// the vector needs when it grows.
TerrainRendererSet::TerrainRendererSet() = default;
TerrainRendererSet::~TerrainRendererSet() = default;
TerrainRendererSet::TerrainRendererSet(TerrainRendererSet&&) noexcept = default;
TerrainRendererSet& TerrainRendererSet::operator=(TerrainRendererSet&&) noexcept = default;

namespace
{
// Asks the set's own renderers, not the terrain's m_TerrainData, which may have been swapped since
// the set was made.
bool SetDataAlive(const TerrainRendererSet& set)
{
    return set.terrain->GetTerrainData() != nullptr && set.trees->IsDatabaseAlive();
}
} // namespace

// The game object is kept by reference, so it has to outlive the instance.
TerrainInstance::TerrainInstance(GameObject& gameObject) : m_GameObject(gameObject) {}

// The flag drops first, so a caller further up the stack that holds a copy of m_Alive sees the
// deletion once control returns to it.
TerrainInstance::~TerrainInstance()
{
    *m_Alive = false;
    if (m_Registered)
        OnDisable();
    FlushRenderers();
}

TerrainData* TerrainInstance::GetTerrainData() const
{
    return m_TerrainData.Get();
}

Material* TerrainInstance::GetMaterialTemplate() const
{
    return m_MaterialTemplate.Get();
}

void TerrainInstance::OnEnable()
{
    // Users are a set of ids, so enabling twice over the same data adds one entry.
    if (TerrainData* data = GetTerrainData())
        data->AddUser(&m_GameObject);
    if (ITerrainManager* manager = ITerrainManager::Get())
    {
        manager->RegisterTerrain(*this);
        m_Registered = true;
    }
}

void TerrainInstance::OnDisable()
{
    if (ITerrainManager* manager = ITerrainManager::Get())
        manager->UnregisterTerrain(*this);
    // Cleared so that the destructor does not run the whole of OnDisable a second time.
    m_Registered = false;
    if (TerrainData* data = GetTerrainData())
        data->RemoveUser(&m_GameObject);
    FlushRenderers();
}

void TerrainInstance::Cleanup()
{
    FlushRenderers();
}

// The member serves sets made later; the loop brings those already made into line.
void TerrainInstance::SetLightmapIndex(int index)
{
    m_LightmapIndex = index;
    for (TerrainRendererSet& set : m_RendererSets)
    {
        set.terrain->SetLightmapIndex(index);
        set.trees->SetLightmapIndex(index);
        set.details->SetLightmapIndex(index);
    }
}

void TerrainInstance::SetDetailObjectDensity(float density)
{
    // A clamp keeps NaN, which the detail counts would truncate to garbage.
    if (std::isnan(density))
    {
        ErrorString(
            FormatString("Detail object density must be a number; it stays %g.", double(m_DetailObjectDensity)));
        return;
    }
    density = std::clamp(density, 0.0F, 1.0F);
    // Compared after the clamp: 1.7 over a stored 1.0 becomes 1.0, counts as no change and keeps
    // the patches.
    const bool changed = density != m_DetailObjectDensity;
    m_DetailObjectDensity = density;
    if (!changed)
        return;
    for (TerrainRendererSet& set : m_RendererSets)
        set.details->ForgetAllPatches();
}

Vector3f TerrainInstance::GetPosition() const
{
    const Transform* transform = m_GameObject.GetTransform();
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

// Turns the world position into a fraction of the terrain's size: with the terrain at x 100 and
// 200 wide, world x 150 gives 0.25. Nothing here limits the fraction to 0 to 1, and without data
// the result is 0.
float TerrainInstance::SampleHeight(const Vector3f& worldPosition) const
{
    const TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return 0.0F;
    const Vector3f position = GetPosition();
    const Vector3f size = data->GetHeightmap().GetSize();
    return data->GetHeightmap().GetInterpolatedHeight((worldPosition.x - position.x) / size.x,
                                                      (worldPosition.z - position.z) / size.z);
}

void TerrainInstance::ApplyDelayedHeightmapModification()
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return;
    // Just whether the list is empty matters here; the patch numbers in it are not used.
    std::vector<int> recomputed;
    data->GetHeightmap().RecomputeInvalidPatches(recomputed);
    if (recomputed.empty())
        return;
    // The trees stand on the new heights; the patch renderers re-read what changed.
    data->GetTreeDatabase().RecalculateTreePositions();
    for (TerrainRendererSet& set : m_RendererSets)
    {
        set.terrain->ReloadErrors();
        set.terrain->ReloadBounds();
        set.details->ForgetAllPatches();
    }
}

void TerrainInstance::OnTerrainChanged(int flags)
{
    if ((flags & kTerrainDirtyDetailsChanged) != 0)
    {
        for (TerrainRendererSet& set : m_RendererSets)
            set.details->ForgetDirtyPatches();
    }
    // New sets read the data as it is when they are made, so the bits of this call need no
    // queueing.
    if ((flags & kTerrainFlushAll) != 0)
    {
        FlushRenderers();
        return;
    }
    m_PendingChangeFlags |= flags;
}

// Plain pointers that own nothing; null means no neighbour. The manager looks an address up among
// its visible terrains before it follows it.
void TerrainInstance::SetNeighbors(TerrainInstance* left, TerrainInstance* top, TerrainInstance* right,
                                   TerrainInstance* bottom)
{
    m_Left = left;
    m_Top = top;
    m_Right = right;
    m_Bottom = bottom;
}

bool TerrainInstance::AddTreeInstance(const TreeInstance& tree)
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return false;
    TreeDatabase& trees = data->GetTreeDatabase();
    // Has to be read before the tree goes in, since the database is no longer empty after that.
    const bool first = trees.GetInstances().empty();
    // The change message and the logs of the edit run script code, which may
    // delete this terrain or destroy its data.
    const std::shared_ptr<const bool> alive = m_Alive;
    const ObjectLifeCheck dataLife(*data);
    if (!trees.AddTree(tree))
        return false;
    // The tree was added, so the answer is true even though this instance is gone. The local
    // shared pointer keeps the flag readable.
    if (!*alive)
        return true;
    FlushRenderersOfGoneData();
    const Vector3f position = GetPosition();
    // Walks by index and reads the size anew each round, because a log handler run by the
    // constructor below may empty the vector.
    for (size_t i = 0; i < m_RendererSets.size(); ++i)
    {
        if (!first)
        {
            m_RendererSets[i].trees->OnTreeAdded();
            continue;
        }
        // The renderer logs when its shader is missing.
        auto renderer = std::make_unique<TreeRenderer>(trees, position, m_LightmapIndex);
        if (!*alive)
            return true;
        // The new renderer was made over a database that is now destroyed, so it is not stored and
        // the existing sets go too.
        if (!dataLife.IsAlive())
        {
            FlushRenderers();
            return true;
        }
        if (i < m_RendererSets.size())
            m_RendererSets[i].trees = std::move(renderer);
    }
    return true;
}

int32_t TerrainInstance::RemoveTrees(const Vector2f& position, float radius, int32_t prototypeIndex)
{
    TerrainData* data = GetTerrainData();
    if (data == nullptr)
        return 0;
    const std::shared_ptr<const bool> alive = m_Alive;
    const int32_t removed = data->GetTreeDatabase().RemoveTrees(position, radius, prototypeIndex);
    // The count is a local, so it can still be returned when the edit led to this terrain's
    // deletion.
    if (removed > 0 && *alive)
    {
        FlushRenderersOfGoneData();
        for (TerrainRendererSet& set : m_RendererSets)
            set.trees->Rebuild();
    }
    return removed;
}

void TerrainInstance::FlushRenderers()
{
    for (TerrainRendererSet& set : m_RendererSets)
    {
        set.trees.reset();
        set.terrain.reset();
        set.details.reset();
    }
    m_RendererSets.clear();
    m_RendererSets.shrink_to_fit();
}

void TerrainInstance::DropIdleRenderers()
{
    const uint32_t frame = uint32_t(GetActiveFrameCount());
    const auto idle = [frame](const TerrainRendererSet& set) {
        // The unsigned subtraction holds across a wrap of the frame counter: last used at
        // 4294967290 and now at 10 gives 16. A set last used at frame 500 stays through frame 600
        // and goes at 601.
        return frame - set.lastUsedFrame > kIdleFrames || set.camera.Get() == nullptr;
    };
    m_RendererSets.erase(std::remove_if(m_RendererSets.begin(), m_RendererSets.end(), idle), m_RendererSets.end());
}

void TerrainInstance::FlushRenderersOfGoneData()
{
    // One set without its data drops them all; with no sets the test passes and nothing happens.
    if (!std::all_of(m_RendererSets.begin(), m_RendererSets.end(), &SetDataAlive))
        FlushRenderers();
}

void TerrainInstance::ApplyPendingChanges()
{
    FlushRenderersOfGoneData();
    const int flags = m_PendingChangeFlags;
    for (TerrainRendererSet& set : m_RendererSets)
    {
        if ((flags & kTerrainPatchErrorsChanged) != 0)
            set.terrain->ReloadErrors();
        // One test for both bits, so flags of 3 rebuild the trees once. The dirty-details bit has
        // no branch, as OnTerrainChanged has already acted on it.
        if ((flags & (kTerrainHeightmapChanged | kTerrainTreeInstancesChanged)) != 0)
            set.trees->Rebuild();
        if ((flags & kTerrainHeightmapChanged) != 0)
        {
            set.details->ForgetAllPatches();
            set.terrain->ReloadAll();
        }
    }
    m_PendingChangeFlags = 0;
}

// Null has several causes: no camera, a layer the camera does not see, no set yet, or a set
// without data. The two out parameters let GetOrCreateRenderers tell them apart.
TerrainRendererSet* TerrainInstance::LookUpRenderers(Camera*& camera, bool& dataGone)
{
    dataGone = false;
    const CameraRegistry* registry = GetCameraRegistryPtr();
    camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    if (camera == nullptr || (camera->GetCullingMask() & m_GameObject.GetLayerMask()) == 0)
        return nullptr;
    for (TerrainRendererSet& set : m_RendererSets)
    {
        if (set.camera.GetInstanceID() != camera->GetInstanceID())
            continue;
        if (SetDataAlive(set))
            return &set;
        dataGone = true;
        return nullptr;
    }
    return nullptr;
}

TerrainRendererSet* TerrainInstance::FindRenderers()
{
    Camera* camera = nullptr;
    bool dataGone = false;
    return LookUpRenderers(camera, dataGone);
}

TerrainRendererSet* TerrainInstance::GetOrCreateRenderers()
{
    Camera* camera = nullptr;
    bool dataGone = false;
    if (TerrainRendererSet* found = LookUpRenderers(camera, dataGone))
    {
        found->lastUsedFrame = uint32_t(GetActiveFrameCount());
        return found;
    }
    if (dataGone)
        FlushRenderers();
    TerrainData* data = GetTerrainData();
    // Repeats the lookup's camera test, because a null result from there does not say whether a
    // set may be made.
    if (camera == nullptr || data == nullptr || (camera->GetCullingMask() & m_GameObject.GetLayerMask()) == 0)
        return nullptr;
    const Vector3f position = GetPosition();
    TerrainRendererSet set;
    set.camera = camera;
    // A renderer logs when a shader is missing: a handler of it may delete
    // this terrain, its data or the camera, and the set is not kept then.
    const std::shared_ptr<const bool> alive = m_Alive;
    const ObjectLifeCheck dataLife(*data);
    const ObjectLifeCheck cameraLife(*camera);
    // The terrain and detail renderers take a PPtr to the data, while the tree renderer takes a
    // reference into it and so depends on the data staying alive.
    set.terrain = std::make_unique<TerrainRenderer>(PPtr<TerrainData>(data), position, m_LightmapIndex);
    set.trees = std::make_unique<TreeRenderer>(data->GetTreeDatabase(), position, m_LightmapIndex);
    if (!*alive || !dataLife.IsAlive())
        return nullptr;
    set.details = std::make_unique<DetailRenderer>(PPtr<TerrainData>(data), m_LightmapIndex, position);
    if (!*alive || !dataLife.IsAlive() || !cameraLife.IsAlive())
        return nullptr;
    set.lastUsedFrame = uint32_t(GetActiveFrameCount());
    // Growing the vector can move the sets, so a pointer returned earlier must be looked up again
    // after a set has been made.
    m_RendererSets.push_back(std::move(set));
    return &m_RendererSets.back();
}
