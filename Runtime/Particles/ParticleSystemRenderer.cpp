/*
 * Draws the particles of a system, together with those of child systems that have no renderer of
 * their own, as quads or as meshes. Render handles one renderer and RenderMultiple packs several
 * into shared vertex chunks through RenderBatch; both end in RenderParticles, which gathers,
 * sorts, builds the per-particle render data and writes or draws the geometry. Both wait for the
 * frame jobs first, because the particle arrays are read, and sometimes reordered, in place. The
 * counting, gathering and bounds passes walk the same hierarchy through ForEachChildSystem, so
 * their results fit together. Mesh references are resolved beforehand into a packed cache, which
 * mesh deletion messages keep free of dead pointers.
 */
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Particles/Modules/UVModule.h"
#include "Runtime/Particles/ParticleGeometry.h"
#include "Runtime/Particles/ParticleRenderData.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/StretchScales.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace
{
// Sort entries this small live on the stack.
constexpr size_t kStackSortBytes = 1999;
// Values closer together than 1/40000 = 0.000025 can get the same key, and values beyond about
// 53687 on either side of zero are clamped by ToSortKey.
constexpr float kSortKeyScale = 40000.0F;

// Used twice by SortParticles: first as a sort record, then as a table of destinations for the
// swaps.
struct ParticleSortEntry
{
    int32_t index;
    int32_t key;
};

int32_t ToSortKey(float value)
{
    // Far-off particles must not overflow the conversion.
    const float scaled = value * kSortKeyScale;
    // Written as a negation so that NaN, for which every comparison is false, also ends here
    // instead of reaching the cast, where it would be undefined behaviour.
    if (!(scaled > static_cast<float>(INT_MIN)))
        return INT_MIN;
    // INT_MAX has no exact float and rounds up to 2147483648, so a value equal to that bound must
    // be clamped too; a test with <= would let it overflow the cast.
    if (!(scaled < static_cast<float>(INT_MAX)))
        return INT_MAX;
    return static_cast<int32_t>(scaled);
}

std::string FormatParticleBlockError(size_t particles)
{
    return FormatString("Could not allocate the temporary memory to draw %zu particles", particles);
}

// Gives null when the renderer has no game object or the object has no particle system; callers
// treat both cases as nothing to draw or notify.
ParticleSystem* SystemOf(const Renderer& renderer)
{
    GameObject* gameObject = renderer.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<ParticleSystem*>(gameObject->FindComponent(ParticleSystem::kClassID)) : nullptr;
}

bool HasOwnRenderer(const ParticleSystem& system)
{
    const GameObject* gameObject = system.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->FindComponent(ParticleSystemRenderer::kClassID) != nullptr;
}

// The systems of the child game objects without a renderer of their own;
// a child without a particle system ends the walk on its branch.
template<class Visit>
void ForEachChildSystem(ParticleSystem& system, Visit&& visit)
{
    GameObject* gameObject = system.GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Transform* child = transform->GetChild(i);
        GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr;
        if (childObject == nullptr)
            continue;
        auto* childSystem = static_cast<ParticleSystem*>(childObject->FindComponent(ParticleSystem::kClassID));
        // A child with its own renderer is left out along with everything below it, because that
        // renderer draws its branch itself. Visiting it here would draw those particles twice.
        if (childSystem == nullptr || HasOwnRenderer(*childSystem))
            continue;
        // Direct children are all this loop reaches. The deeper levels come from the visitors,
        // which call their own hierarchy function again for the child.
        visit(*childSystem);
    }
}

// A mode read from a damaged file may be none of them: such a renderer draws nothing.
bool IsKnownRenderMode(int mode)
{
    // This is a range test, so a new mode has to be numbered between these two to be drawn.
    return mode >= kParticleRenderBillboard && mode <= kParticleRenderMesh;
}

// The system whose particles a renderer of a run puts into the shared
// chunk: none when it draws nothing, so that no part of the chunk stays
// unwritten.
ParticleSystem* SystemDrawnInRun(Renderer& renderer)
{
    ParticleSystem* system = SystemOf(renderer);
    // The cast is unchecked: whoever builds a run must put nothing but particle system renderers
    // into it, which MayJoinRun tests with a dynamic_cast.
    return system != nullptr && IsKnownRenderMode(static_cast<ParticleSystemRenderer&>(renderer).GetRenderMode()) ? system : nullptr;
}

// Fills the output only when it returns true; without a registry or a current camera it is left as
// it was.
bool CurrentCameraView(ParticleCameraView& out)
{
    CameraRegistry* registry = GetCameraRegistryPtr();
    Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return false;
    out.orthographic = camera->GetOrthographic();
    out.farClip = camera->GetFar();
    out.farPlaneWidth = camera->GetFarPlaneWorldWidth();
    out.velocity = camera->GetVelocity();
    return true;
}
} // namespace

void ParticleSystemRenderer::RegisterClass()
{
    RegisterObjectClass<ParticleSystemRenderer>(&ProduceObject<ParticleSystemRenderer>, false);
}

void ParticleSystemRenderer::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
}

void ParticleSystemRenderer::InitializeClass()
{
    RegisterMessageHandler(kClassID, kOnDidModifyMeshDelete, [](Object* receiver, int, MessageData& data) {
        static_cast<ParticleSystemRenderer*>(receiver)->OnMeshDeleted(data.GetPointer<Mesh>());
    }, Mesh::kClassID);
}

ParticleSystemRenderer::ParticleSystemRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererParticleSystem, label, mode)
{
    // CacheMeshes hands these links to the meshes, so each needs its owner before the first
    // registration.
    for (ListNode<Object>& link : m_MeshUserLinks)
        link.SetOwner(this);
    // Hidden until its first scene refresh finds a particle system.
    SetVisible(false);
}

ParticleSystemRenderer::~ParticleSystemRenderer()
{
    // A link left behind in a mesh's user list would point into the freed renderer.
    for (ListNode<Object>& link : m_MeshUserLinks)
        link.RemoveFromList();
}

void ParticleSystemRenderer::WillDestroy()
{
    Super::WillDestroy();
    // Jobs begun by StartFrameUpdates can still be running here, so destruction waits for them.
    ParticleSystem::WaitForFrameJobs();
}

template<class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The names and the order of these calls describe the stored data; renaming or moving one
    // affects what has already been saved.
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_SortingFudge, "m_SortingFudge");
    transfer.Transfer(m_NormalDirection, "m_NormalDirection");
    // Stored after the normal bias although it is the second setting.
    transfer.Transfer(m_SortMode, "m_SortMode");
    transfer.Transfer(m_MeshReferences[0], "m_Mesh");
    transfer.Transfer(m_MeshReferences[1], "m_Mesh1");
    transfer.Transfer(m_MeshReferences[2], "m_Mesh2");
    transfer.Transfer(m_MeshReferences[3], "m_Mesh3");
}
ORVEL_INSTANTIATE_TRANSFER(ParticleSystemRenderer);

void ParticleSystemRenderer::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    // The references have been read by now, so the cache can be built from them.
    CacheMeshes();
}

void ParticleSystemRenderer::CheckConsistency()
{
    const ObjectLifeCheck life(*this);
    Super::CheckConsistency();
    // A handler of the base's repair message may have destroyed this renderer.
    if (!life.IsAlive())
        return;
    // The negated comparison turns NaN into 0 as well as negative sizes.
    if (!(m_MaxParticleSize > 0.0F))
        m_MaxParticleSize = 0.0F;
    // Keeps the value within 0 to 1: -0.2 and NaN become 0, 1.7 becomes 1.
    if (!(m_NormalDirection >= 0.0F))
        m_NormalDirection = 0.0F;
    else if (m_NormalDirection > 1.0F)
        m_NormalDirection = 1.0F;
    TakeNonFiniteStretchScalesAsZero("ParticleSystemRenderer", GetInstanceID(), m_CameraVelocityScale, m_VelocityScale,
                                     m_LengthScale);
}

void ParticleSystemRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_RenderMode = kParticleRenderBillboard;
    m_MaxParticleSize = 0.5F;
    m_CameraVelocityScale = 0.0F;
    m_VelocityScale = 0.0F;
    m_LengthScale = 2.0F;
    m_SortingFudge = 0.0F;
    m_NormalDirection = 1.0F;
    m_SortMode = kParticleSortNone;
    for (PPtr<Mesh>& mesh : m_MeshReferences)
        mesh = PPtr<Mesh>();
    m_ParticleBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

// Rebuilds the cache in two passes: the first empties every slot and unlinks it, the second packs
// the usable meshes to the front, since drawing stops at the first empty entry. References {A,
// none, B, A} give the meshes {A, B, A} and the link indices {0, 1, 0}, so A is registered once,
// through link 0.
void ParticleSystemRenderer::CacheMeshes()
{
    int packed = 0;
    for (int slot = 0; slot < kMaxMeshes; ++slot)
    {
        m_CachedMeshes[slot] = nullptr;
        m_CachedLinkIndex[slot] = -1;
        m_MeshUserLinks[slot].RemoveFromList();
    }
    for (int slot = 0; slot < kMaxMeshes; ++slot)
    {
        Mesh* mesh = m_MeshReferences[slot].Get();
        if (mesh == nullptr)
            continue;
        // Meshes with no sub-mesh or several are not used, and they take no packed entry.
        if (mesh->GetSubMeshCount() != 1)
        {
            m_CachedIndices[slot].Clear();
            continue;
        }
        m_CachedMeshes[packed] = mesh;
        DynamicArray<uint16_t>& indices = m_CachedIndices[packed];
        indices.Clear();
        const SubMesh& subMesh = mesh->GetSubMesh(0);
        const uint16_t* source = mesh->GetSubMeshIndexPointer(0);
        // Triangle lists are copied as they are and strips are unrolled into lists. Any other
        // topology, or a mesh without index data, keeps its entry with an empty index list.
        if (source != nullptr && subMesh.topology == kMeshTopologyTriangles)
        {
            indices.Assign(source, source + subMesh.indexCount);
        }
        else if (source != nullptr && subMesh.topology == kMeshTopologyTriangleStrip)
        {
            const uint32_t triangles = CountStripTriangles(source, subMesh.indexCount);
            // Each triangle needs three indices: a strip of 5 indices holds at most 3 triangles,
            // so at most 9 are written. If the reservation fails the list stays empty.
            if (indices.Reserve(triangles * 3))
            {
                indices.ResizeUninitialized(triangles * 3);
                StripToTriangles16(source, subMesh.indexCount, indices.Data());
            }
        }
        // A mesh named in two slots is cached twice but registered once.
        m_CachedLinkIndex[packed] = static_cast<int8_t>(packed);
        for (int earlier = 0; earlier < packed; ++earlier)
        {
            if (m_CachedMeshes[earlier] == mesh)
                m_CachedLinkIndex[packed] = m_CachedLinkIndex[earlier];
        }
        // Holds for the first entry of a mesh alone; a repeated one has taken over the smaller
        // index of the earlier entry.
        if (m_CachedLinkIndex[packed] == packed)
            mesh->AddMessageUser(m_MeshUserLinks[packed]);
        ++packed;
    }
}

void ParticleSystemRenderer::OnMeshDeleted(Mesh* mesh)
{
    // The cache is not repacked: drawing stops at the first empty entry.
    for (int i = 0; i < kMaxMeshes; ++i)
    {
        // The loop goes on after a match, because the same mesh may fill several entries and each
        // of them would dangle.
        if (m_CachedMeshes[i] != mesh)
            continue;
        m_CachedMeshes[i] = nullptr;
        m_CachedLinkIndex[i] = -1;
        m_MeshUserLinks[i].RemoveFromList();
    }
}

void ParticleSystemRenderer::SetLocalAABB(const AABB& box)
{
    m_ParticleBounds = box;
    SetUpdateQueued(true);
}

AABB ParticleSystemRenderer::GetWorldAABB() const
{
    const Transform* transform = GetRenderTransform();
    // Without a transform there is nothing to rotate or move by, so the local box is returned
    // unchanged.
    if (transform == nullptr)
        return m_ParticleBounds;
    return TransformAABBByRotation(m_ParticleBounds, transform->GetPosition(), transform->GetRotation());
}

void ParticleSystemRenderer::ComputeLocalBounds()
{
    m_TransformInfo.localAABB = m_ParticleBounds;
}

void ParticleSystemRenderer::RefreshTransformAndBounds()
{
    // The base runs first so that the world box set below is the one that remains.
    Super::RefreshTransformAndBounds();
    // Particle bounds ignore the transform's scale.
    m_TransformInfo.worldAABB = GetWorldAABB();
}

void ParticleSystemRenderer::RefreshSceneMembership()
{
    if (SystemOf(*this) != nullptr)
    {
        SetVisible(true);
        MarkBoundsDirty();
    }
    else
    {
        SetUpdateQueued(false);
    }
    // Comes last so that the base works with the visibility and queue state chosen above.
    Super::RefreshSceneMembership();
}

// A script receiver of the base's notices may destroy this renderer.
void ParticleSystemRenderer::BecameVisible()
{
    // Has to be created before the base call; afterwards the renderer may already be gone and no
    // member may be touched until IsAlive has answered.
    const ObjectLifeCheck life(*this);
    Super::BecameVisible();
    if (!life.IsAlive())
        return;
    if (ParticleSystem* system = SystemOf(*this))
        system->Resume();
}

void ParticleSystemRenderer::BecameInvisible()
{
    const ObjectLifeCheck life(*this);
    Super::BecameInvisible();
    if (!life.IsAlive())
        return;
    if (ParticleSystem* system = SystemOf(*this))
        system->TrySuspend();
}

// Mesh renderers stay out of runs because RenderBatch hands out parts of one quad chunk, and in
// mesh mode RenderParticles returns through DrawParticleMeshes without writing its part.
bool ParticleSystemRenderer::MayJoinRun(const BaseRenderer& renderer)
{
    const auto* particles = dynamic_cast<const ParticleSystemRenderer*>(&renderer);
    return particles != nullptr && IsKnownRenderMode(particles->m_RenderMode) && particles->m_RenderMode != kParticleRenderMesh;
}

// Adds to the count it is given, so the caller starts at zero. The sum sizes the block that
// GatherHierarchyParticles fills, so both must visit the same systems, and no job may change a
// count in between. A root with 100 particles and a child with 50 give 150.
void ParticleSystemRenderer::CountHierarchyParticles(ParticleSystem& system, bool, size_t& inOutCount)
{
    inOutCount += system.GetParticleCount();
    ForEachChildSystem(system, [&](ParticleSystem& child) { CountHierarchyParticles(child, false, inOutCount); });
}

void ParticleSystemRenderer::EnsureHierarchyRotationAxis(ParticleSystem& system, bool)
{
    system.EnsureRotationAxis();
    ForEachChildSystem(system, [](ParticleSystem& child) { EnsureHierarchyRotationAxis(child, false); });
}

// Merges the boxes of a whole hierarchy into one minimum and maximum. A root without a valid box
// leaves the caller's starting values untouched and the children are merged into those, so the
// caller must initialise both.
void ParticleSystemRenderer::MergeHierarchyBounds(ParticleSystem& system, Vector3f& inOutMin, Vector3f& inOutMax, bool isRoot,
                                                  const ParticleSystemRenderer* rootRenderer)
{
    const ParticleSystemPlayState& state = system.GetPlayState();
    // A minimum above the maximum marks a box that holds nothing; such a system adds nothing, but
    // its children are still visited.
    if (state.boundsMin.x <= state.boundsMax.x)
    {
        // Turns the corners into centre and half size: from 2 to 6 on one axis gives centre 4 and
        // extent 2.
        AABB box((state.boundsMax + state.boundsMin) * 0.5F, (state.boundsMax - state.boundsMin) * 0.5F);
        if (!system.GetSettings().moveWithTransform)
        {
            // World-space particles go into the space of the renderer the
            // merged box belongs to: the root's, also for renderer-less children.
            const ParticleSystemRenderer* renderer = system.GetRenderer();
            if (renderer == nullptr)
                renderer = rootRenderer;
            const Transform* transform = renderer != nullptr ? renderer->GetRenderTransform() : nullptr;
            if (transform != nullptr)
                box = AABBIntoLocalSpace(box, transform->GetPosition(), transform->GetRotation());
        }
        // The root replaces the incoming values rather than widening them, so it has to be merged
        // before its children.
        if (isRoot)
        {
            inOutMin = box.GetMin();
            inOutMax = box.GetMax();
        }
        else
        {
            inOutMin = Min(inOutMin, box.GetMin());
            inOutMax = Max(inOutMax, box.GetMax());
        }
    }
    ForEachChildSystem(system, [&](ParticleSystem& child) { MergeHierarchyBounds(child, inOutMin, inOutMax, false, rootRenderer); });
}

// Copies one system's particles to the given offset and then does the same for its children,
// leaving the offset behind the last particle written. With 100 in the root and 50 in a child, the
// root fills places 0 to 99, the child 100 to 149, and the offset ends at 150. The target must
// have room for the full hierarchy count.
void ParticleSystemRenderer::GatherHierarchyParticles(size_t& inOutOffset, ParticleArrays& target, ParticleRenderData& renderData,
                                                      ParticleSystem& system, bool, bool withAxis)
{
    const ParticleArrays& source = system.GetParticles();
    const size_t offset = inOutOffset;
    const size_t count = source.GetCount();
    // The axis can be copied only if both sides store one; otherwise the places in the target are
    // filled with the up axis below, as they would hold no value at all.
    const bool axis = withAxis && source.UsesRotationAxis() && target.UsesRotationAxis();
    target.CopyFrom(source, offset, axis, false);
    if (withAxis && !axis && target.UsesRotationAxis())
        std::fill(target.rotationAxis.begin() + offset, target.rotationAxis.begin() + offset + count, Vector3f(0, 1, 0));
    if (system.GetSettings().moveWithTransform)
    {
        // Local-space particles join the others in world space.
        const Matrix4x4f& toWorld = system.GetPlayState().localToWorld;
        for (size_t i = offset; i < offset + count; ++i)
        {
            // Positions take the full transform including translation, while velocities and axes
            // are directions and must not be shifted by it.
            target.position[i] = toWorld.MultiplyPoint3(target.position[i]);
            target.velocity[i] = toWorld.MultiplyVector3(target.velocity[i]);
            target.animatedVelocity[i] = toWorld.MultiplyVector3(target.animatedVelocity[i]);
            if (target.UsesRotationAxis())
                target.rotationAxis[i] = toWorld.MultiplyVector3(target.rotationAxis[i]);
        }
    }
    // Runs on the system the particles came from and on its own range alone, so children keep
    // their own settings. It follows the conversion above because it reads the target arrays.
    system.ComputeRenderData(target, renderData, offset, offset + count);
    // Advanced before the children are visited; otherwise they would overwrite this system's
    // particles.
    inOutOffset += count;
    ForEachChildSystem(system, [&](ParticleSystem& child) { GatherHierarchyParticles(inOutOffset, target, renderData, child, false, withAxis); });
}

// Reorders the store in place by ascending key and returns the number of swaps. Zero can also mean
// fewer than two particles or no memory for the entries, in which case the order stays as it was.
// Render data that already exists must be passed in so that it moves along with the particles.
size_t ParticleSystemRenderer::SortParticles(const Matrix4x4f& toCamera, ParticleArrays& store, int mode, ParticleRenderData* renderData)
{
    const size_t count = store.GetCount();
    if (count < 2)
        return 0;
    // An entry takes 8 bytes, so this holds 1999 / 8 - 2 = 247 entries; from 248 particles on, the
    // temporary heap array is used.
    ParticleSortEntry stackEntries[kStackSortBytes / sizeof(ParticleSortEntry) - 2];
    DynamicArray<ParticleSortEntry> heapEntries(kMemTempAlloc);
    ParticleSortEntry* entries = stackEntries;
    if (count > sizeof(stackEntries) / sizeof(stackEntries[0]))
    {
        if (!heapEntries.Reserve(count))
            return 0;
        heapEntries.ResizeUninitialized(count);
        entries = heapEntries.Data();
    }
    // The translation of the depth row is left out: it would add the same amount to every particle
    // and so change no order.
    const Vector3f depthRow(toCamera.Get(2, 0), toCamera.Get(2, 1), toCamera.Get(2, 2));
    for (size_t i = 0; i < count; ++i)
    {
        float value = 0.0F;
        if (mode == kParticleSortByDistance)
            value = Dot(depthRow, store.position[i]);
        else if (mode == kParticleSortYoungestFirst)
            value = store.startLifetime[i] - store.lifetime[i];
        else if (mode == kParticleSortOldestFirst)
            value = -(store.startLifetime[i] - store.lifetime[i]);
        // For the age modes, a start lifetime of 5 with 4 remaining gives 1, and with 1 remaining
        // gives 4. Ascending order puts the first particle in front, and the negated mode reverses
        // that.
        entries[i] = ParticleSortEntry{static_cast<int32_t>(i), ToSortKey(value)};
    }
    // Comparing integers keeps the ordering valid even where a value was NaN. The sort is not
    // stable, so particles with equal keys may come out in any order.
    std::sort(entries, entries + count, [](const ParticleSortEntry& a, const ParticleSortEntry& b) { return a.key < b.key; });
    // The key field of the entry at position p becomes the final place of the particle now at p.
    for (size_t i = 0; i < count; ++i)
        entries[entries[i].index].key = static_cast<int32_t>(i);
    // Following the cycles puts one particle into its place per swap.
    size_t swaps = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // With keys 30, 10, 20 the destinations are 2, 0, 1. Place 0 swaps with 2, giving 1, 0, 2,
        // and then with 1, giving 0, 1, 2: two swaps for three particles. The entries must be
        // swapped together with the particles, or the table would no longer describe the store.
        while (static_cast<size_t>(entries[i].key) != i)
        {
            const size_t target = static_cast<size_t>(entries[i].key);
            std::swap(entries[i], entries[target]);
            store.SwapParticles(i, target);
            if (renderData != nullptr)
                renderData->Swap(i, target);
            ++swaps;
        }
    }
    return swaps;
}

void ParticleSystemRenderer::Render(int, const ChannelAssigns& channels)
{
    // Must precede the counting: a running job could still add or remove particles.
    ParticleSystem::WaitForFrameJobs();
    ParticleSystem* system = SystemOf(*this);
    ParticleCameraView camera;
    if (system == nullptr || !IsKnownRenderMode(m_RenderMode) || !CurrentCameraView(camera))
        return;
    size_t n = 0;
    CountHierarchyParticles(*system, true, n);
    if (n == 0)
        return;
    RenderParticles(*system, *this, channels, nullptr, n);
}

// Takes n from CountHierarchyParticles. With a block, which needs room for 4 * n vertices, quads
// are written there and the caller draws them; without one they are drawn here in chunks. A
// missing device or camera and failed allocations return true, whereas a refused vertex chunk
// returns false.
bool ParticleSystemRenderer::RenderParticles(ParticleSystem& system, ParticleSystemRenderer& renderer, const ChannelAssigns& channels,
                                             void* block, size_t n)
{
    GfxDevice* device = GetActiveGfxDevice();
    ParticleCameraView camera;
    if (device == nullptr || !CurrentCameraView(camera))
        return true;
    const Matrix4x4f view = device->GetViewMatrix();
    const bool meshMode = renderer.m_RenderMode == kParticleRenderMesh;

    ParticleArrays* store = &system.GetParticles();
    size_t count = store->GetCount();
    ParticleArrays gatheredStore(kMemTempAlloc);
    void* gatheredBlock = nullptr;
    // The system holds fewer particles than the hierarchy, so children contribute. If all children
    // are empty the counts match and the system's own arrays are used without a copy.
    const bool gathered = count < n;
    if (gathered)
    {
        // The hierarchy's particles are copied into one temporary block.
        const size_t perParticle = ParticleArrays::MaxBytesPerParticle();
        // Dividing first keeps n * perParticle from wrapping around to a block that is too small.
        if (n > std::numeric_limits<size_t>::max() / perParticle ||
            (gatheredBlock = AllocateWithLabel(n * perParticle, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__)) ==
                nullptr)
        {
            ErrorString(FormatParticleBlockError(n));
            return true;
        }
        if (meshMode)
            gatheredStore.EnsureRotationAxis();
        gatheredStore.BorrowBlock(gatheredBlock, n);
        store = &gatheredStore;
        count = n;
    }
    // Frees the block on every return below. It is declared after gatheredStore and therefore
    // destroyed first, so that store's destructor must not touch the borrowed memory.
    struct BlockRelease
    {
        void* block;
        ~BlockRelease() { FreeWithLabel(block, kMemTempAlloc); }
    } release{gatheredBlock};
    if (count == 0)
        return true;
    if (meshMode)
        EnsureHierarchyRotationAxis(system, true);

    // Stays the identity for gathered particles, which are already in world space; a model matrix
    // would move them a second time.
    Matrix4x4f model = Matrix4x4f::Identity();
    if (!gathered && system.GetSettings().moveWithTransform)
    {
        if (Transform* transform = system.GetGameObject().GetTransform())
            model = transform->GetLocalToWorldMatrixNoScale();
    }
    ParticleRenderData renderData(count);
    ORVEL_GUARD(renderData.Allocate(), FormatParticleBlockError(count), true);
    if (gathered)
    {
        size_t offset = 0;
        GatherHierarchyParticles(offset, *store, renderData, system, true, meshMode);
        // The positions are in world space here, so the view matrix alone gives the depth. The
        // render data has already been computed and has to follow each swap.
        if (renderer.m_SortMode != kParticleSortNone)
            SortParticles(view, *store, renderer.m_SortMode, &renderData);
    }
    else
    {
        if (system.GetUVModule().GetEnabled())
            renderData.AllocateSheetValues();
        if (renderer.m_SortMode != kParticleSortNone)
        {
            Matrix4x4f toCamera;
            MultiplyAffineMatrices(view, model, toCamera);
            // Sorts the system's own arrays, which are still in its local space if it moves with
            // the transform. No render data is passed because it is computed afterwards, in the
            // sorted order.
            SortParticles(toCamera, *store, renderer.m_SortMode, nullptr);
        }
        system.ComputeRenderData(*store, renderData, 0, count);
    }

    int tilesX = 1, tilesY = 1;
    // One set of constants serves the whole hierarchy, so gathered children are drawn with the
    // root's tiles and this renderer's settings.
    system.GetUVTiles(tilesX, tilesY);
    ParticleGeometryConstants constants;
    BuildParticleGeometryConstants(constants, view, model, renderer, camera, tilesX, tilesY, renderData.HasSheetValues());

    if (meshMode)
        return DrawParticleMeshes(constants, renderer, *store, renderData, model, channels);
    if (block != nullptr)
    {
        WriteParticleQuadVertices(constants, *store, renderData, 0, count, static_cast<ParticleQuadVertex*>(block));
        return true;
    }
    DynamicVBO& vbo = device->GetDynamicVBO();
    for (size_t done = 0; done < count;)
    {
        // The last chunk takes what is left; each particle needs four vertices.
        const size_t k = std::min(count - done, kMaxQuadsPerChunk);
        void* vertices = nullptr;
        void* indices = nullptr;
        // A refused chunk ends this renderer's drawing for the frame.
        if (!vbo.GetChunk(kQuadChannelMask, static_cast<uint32_t>(4 * k), 0, kDynamicVBOQuadsNoIndices, &vertices, &indices) ||
            vertices == nullptr)
            return false;
        WriteParticleQuadVertices(constants, *store, renderData, done, done + k, static_cast<ParticleQuadVertex*>(vertices));
        vbo.ReleaseChunk(static_cast<uint32_t>(4 * k), 0);
        // The vertices are in camera space.
        device->SetViewMatrix(Matrix4x4f::Identity());
        vbo.DrawChunk(channels);
        device->SetViewMatrix(view);
        done += k;
    }
    return true;
}

// Draws a run of renderers. The total must equal the sum of their hierarchy counts, because a
// shared chunk is requested, released and drawn with exactly that size.
void ParticleSystemRenderer::RenderBatch(Renderer* const* renderers, size_t count, size_t total, const ChannelAssigns& channels)
{
    GfxDevice* device = GetActiveGfxDevice();
    if (device == nullptr || count == 0)
        return;
    // Just the first renderer's property block is applied, so a run must consist of renderers for
    // which it is valid.
    renderers[0]->ApplyPropertyBlock(*device);
    const Matrix4x4f view = device->GetViewMatrix();
    DynamicVBO& vbo = device->GetDynamicVBO();
    uint8_t* chunk = nullptr;
    // Above the limit no chunk is shared: chunk stays null and RenderParticles draws in chunks of
    // its own.
    if (total <= kMaxQuadsPerChunk)
    {
        void* vertices = nullptr;
        void* indices = nullptr;
        if (!vbo.GetChunk(kQuadChannelMask, static_cast<uint32_t>(4 * total), 0, kDynamicVBOQuadsNoIndices, &vertices, &indices) ||
            vertices == nullptr)
            return;
        chunk = static_cast<uint8_t*>(vertices);
    }
    size_t written = 0;
    for (size_t e = 0; e < count; ++e)
    {
        ParticleSystem* system = SystemDrawnInRun(*renderers[e]);
        auto* renderer = static_cast<ParticleSystemRenderer*>(renderers[e]);
        if (system == nullptr)
            continue;
        size_t c = 0;
        CountHierarchyParticles(*system, true, c);
        if (c == 0)
            continue;
        // Parts follow each other without gaps: after a renderer with 10 particles, the next one
        // starts at vertex 40.
        void* block = chunk != nullptr ? chunk + written * 4 * sizeof(ParticleQuadVertex) : nullptr;
        RenderParticles(*system, *renderer, channels, block, c);
        written += c;
    }
    if (chunk == nullptr)
        return;
    vbo.ReleaseChunk(static_cast<uint32_t>(4 * total), 0);
    device->SetViewMatrix(Matrix4x4f::Identity());
    vbo.DrawChunk(channels);
    // A quad counts as two triangles and four vertices, so 15 particles report 30 and 60. A single
    // renderer saves no draw call and is not counted as a batch.
    if (count >= 2)
        device->AddBatchingStats(static_cast<int>(2 * total), static_cast<int>(4 * total), static_cast<int>(count));
    device->SetViewMatrix(view);
}

// Collects neighbouring renderers greedily until the next would exceed a chunk. If the limit were
// 100, counts of 60, 30 and 20 would draw the first two together as 90 and start a new group with
// the third.
void ParticleSystemRenderer::RenderMultiple(Renderer* const* renderers, size_t count, const ChannelAssigns& channels)
{
    ParticleSystem::WaitForFrameJobs();
    ParticleCameraView camera;
    if (renderers == nullptr || count == 0 || !CurrentCameraView(camera))
        return;
    size_t groupStart = 0, groupEnd = 0, total = 0;
    for (size_t e = 0; e < count;)
    {
        ParticleSystem* system = SystemDrawnInRun(*renderers[e]);
        if (system == nullptr)
        {
            // A renderer that draws nothing stays inside the group's range without adding to the
            // total; RenderBatch skips it by the same test.
            groupEnd = ++e;
            continue;
        }
        size_t c = 0;
        CountHierarchyParticles(*system, true, c);
        if (total + c <= kMaxQuadsPerChunk)
        {
            total += c;
            groupEnd = ++e;
        }
        else if (total > 0)
        {
            RenderBatch(renderers + groupStart, groupEnd - groupStart, total, channels);
            // The index is not advanced: the renderer that did not fit is examined again, now
            // against an empty total.
            groupStart = groupEnd = e;
            total = 0;
        }
        else
        {
            // One renderer alone holds more than a chunk: it draws in chunks of its own.
            RenderBatch(renderers + e, 1, c, channels);
            groupStart = groupEnd = ++e;
        }
    }
    // The last group is still waiting when the loop ends. A total of zero means that its renderers
    // have no particles.
    if (groupEnd > groupStart && total > 0)
        RenderBatch(renderers + groupStart, groupEnd - groupStart, total, channels);
}
