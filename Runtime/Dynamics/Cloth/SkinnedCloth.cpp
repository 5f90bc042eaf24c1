/*
 * Simulates cloth on top of a skinned mesh and writes the result back into the renderer's skinned
 * vertices. LateUpdate turns the root's movement into an acceleration and advances the blend
 * between skinning and cloth. TakeSkinnedVertices hands the skinned pose to the kit cloth as
 * constraints and remembers the buffers; WriteBackVertices later fills those same buffers with the
 * simulated vertices. The link to the renderer is made by Create and SetEnabled and undone by
 * Release or by disabling.
 */
#include "Runtime/Dynamics/Cloth/SkinnedCloth.h"
#include <cmath>
#include <cstring>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(SkinnedCloth, &ProduceObject<SkinnedCloth>, false)

namespace
{
float Length(const Vector3f& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Vertices are interleaved, so element i starts at byte i * stride: with a stride of 24, vertex 2
// starts at byte 48. memcpy avoids any demand on the buffer's alignment.
Vector3f ReadSkinned(const uint8_t* buffer, uint32_t stride, size_t i)
{
    Vector3f v;
    std::memcpy(&v, buffer + i * stride, sizeof(v));
    return v;
}

void WriteSkinned(uint8_t* buffer, uint32_t stride, size_t i, const Vector3f& v) { std::memcpy(buffer + i * stride, &v, sizeof(v)); }
} // namespace

SkinnedCloth::SkinnedCloth(MemoryLabel label, ObjectCreationMode mode)
    : Cloth(label, mode), m_PreviousPosition(0, 0, 0), m_PreviousVelocity(0, 0, 0), m_LastAcceleration(0, 0, 0), m_LateListNode(this)
{
}

SkinnedCloth::~SkinnedCloth()
{
    // The node lies inside this object, so it must leave the manager's list before its memory
    // goes.
    m_LateListNode.RemoveFromList();
}

template<class TransferFunction>
void SkinnedCloth::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_WorldVelocityScale, "m_WorldVelocityScale");
    transfer.Transfer(m_WorldAccelerationScale, "m_WorldAccelerationScale");
    transfer.Transfer(m_Coefficients, "m_Coefficients", 1);
}
ORVEL_INSTANTIATE_TRANSFER(SkinnedCloth);

void SkinnedCloth::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_WorldVelocityScale = 0.5F;
    m_WorldAccelerationScale = 1.0F;
}

void SkinnedCloth::JoinUpdateLists() { GetLateBehaviourManager().AddBehaviour(m_LateListNode, -1); }

void SkinnedCloth::LeaveUpdateLists() { GetLateBehaviourManager().RemoveBehaviour(m_LateListNode); }

// Can return null, and callers have to handle that. The message appears once per component,
// although LateUpdate asks every frame.
SkinnedMeshRenderer* SkinnedCloth::FindRenderer()
{
    GameObject* gameObject = GetGameObjectPtr();
    auto* renderer = gameObject != nullptr ? static_cast<SkinnedMeshRenderer*>(gameObject->FindComponent(SkinnedMeshRenderer::kClassID)) : nullptr;
    if (renderer == nullptr && !m_MissingRendererReported)
    {
        // Marked first: a handler of the message may destroy this component.
        m_MissingRendererReported = true;
        ErrorStringObject("SkinnedCloth requires a SkinnedMeshRenderer on its GameObject; it does nothing without one.", GetInstanceID());
    }
    return renderer;
}

// Without a root bone the game object's own transform stands in, as it does for the rotation in
// TakeSkinnedVertices.
Vector3f SkinnedCloth::RootPosition(SkinnedMeshRenderer& renderer) const
{
    Transform* root = renderer.GetRootBoneTransform();
    return root != nullptr ? root->GetPosition() : GetGameObject().GetTransform()->GetPosition();
}

// The check logs a refused scale, and a log handler may destroy the cloth.
void SkinnedCloth::SetWorldVelocityScale(float value)
{
    const ObjectLifeCheck life(*this);
    value = ClothCheckFinite(value);
    if (life.IsAlive())
        m_WorldVelocityScale = value;
}

void SkinnedCloth::SetWorldAccelerationScale(float value)
{
    const ObjectLifeCheck life(*this);
    value = ClothCheckFinite(value);
    if (life.IsAlive())
        m_WorldAccelerationScale = value;
}

void SkinnedCloth::Create()
{
    // Release also unlinks the renderer, so the link has to be made again further down.
    Release();
    // Loaded as they are: a non-finite scale would make every frame's
    // acceleration one the kit refuses.
    const ObjectLifeCheck life(*this);
    SetWorldVelocityScale(m_WorldVelocityScale);
    if (!life.IsAlive())
        return;
    SetWorldAccelerationScale(m_WorldAccelerationScale);
    if (!life.IsAlive())
        return;
    SkinnedMeshRenderer* renderer = FindRenderer();
    PhysicsManager* manager = GetPhysicsManager();
    if (renderer == nullptr || renderer->GetMesh() == nullptr || manager == nullptr)
        return;
    // Starting from the present position keeps the first LateUpdate from reading the distance to
    // an old position as a huge velocity.
    m_PreviousPosition = RootPosition(*renderer);
    m_PreviousVelocity = Vector3f(0, 0, 0);
    // A disabled cloth leaves the renderer to its own skinning, as disabling
    // it does; enabling it links the renderer.
    if (GetEnabled())
        renderer->SetCloth(this);
    // The mesh comes from the renderer. TakeSkinnedVertices compares against this reference to
    // notice that the renderer was given another one.
    m_Mesh = renderer->GetMesh();
    if (!SetupMeshData(false, true, 1))
        return;
    PhysicsKitClothDesc desc;
    if (!SetupClothDesc(desc, false))
        return;
    desc.flags |= kKitClothDisableCollision;
    PhysicsKitScene* scene = manager->PickClothScene();
    if (scene == nullptr)
    {
        DropCookedMesh(desc);
        return;
    }
    m_KitCloth = scene->CreateCloth(desc);
    if (m_KitCloth == nullptr)
    {
        DropCookedMesh(desc);
        return;
    }
    m_KitScene = scene;
    // Has to follow the assignment of m_KitCloth, since it returns at once without a kit cloth.
    ApplyCoefficients();
    // Forgets the buffers of the last skinning pass, so WriteBackVertices does nothing until
    // TakeSkinnedVertices supplies new ones.
    m_SkinnedStride = 0;
    m_SkinnedPositionsOut = m_SkinnedNormalsOut = m_SkinnedTangentsOut = nullptr;
}

void SkinnedCloth::Release()
{
    Cloth::Release();
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    if (auto* renderer = static_cast<SkinnedMeshRenderer*>(gameObject->FindComponent(SkinnedMeshRenderer::kClassID)))
        renderer->SetCloth(nullptr);
    m_SkinnedPositionsOut = m_SkinnedNormalsOut = m_SkinnedTangentsOut = nullptr;
}

void SkinnedCloth::ApplyCoefficients()
{
    // Without a kit cloth the simulated count is 0: fitting the loaded
    // coefficients to it would lose them before the cloth is ever made.
    if (m_KitCloth == nullptr)
        return;
    // The kit reads one entry per simulated vertex, so the list is fitted to that count: extra
    // entries are cut and missing ones get default values.
    m_Coefficients.resize(simVertexCount);
    if (m_BlendWeight == 1.0F)
    {
        m_KitCloth->SetConstrainCoefficients(m_Coefficients.data(), sizeof(ClothConstrainCoefficients));
        return;
    }
    // The scaling is done on a copy, because m_Coefficients must keep its full distances for later
    // blend steps. At weight 0.2 a maxDistance of 0.5 is sent as 0.1, and at 0 the vertices are
    // held to the skinned pose.
    std::vector<ClothConstrainCoefficients> blended = m_Coefficients;
    for (ClothConstrainCoefficients& c : blended)
        c.maxDistance *= m_BlendWeight;
    m_KitCloth->SetConstrainCoefficients(blended.data(), sizeof(ClothConstrainCoefficients));
}

void SkinnedCloth::SetEnabled(bool enabled)
{
    // A repeated call must not restart the blend or mark another teleport.
    if (enabled == GetEnabled())
        return;
    Cloth::SetEnabled(enabled);
    SkinnedMeshRenderer* renderer = FindRenderer();
    if (renderer == nullptr)
        return;
    if (enabled)
    {
        // The cloth fades in from the pure skinned pose over 0.1 seconds. The pending teleport
        // first moves the particles to the current pose, since the character may have moved far
        // while the cloth was off.
        m_BlendWeight = 0.0F;
        m_TargetBlendWeight = 1.0F;
        m_BlendTime = 0.1F;
        m_TeleportPending = true;
        renderer->SetCloth(this);
        m_PreviousPosition = RootPosition(*renderer);
        m_PreviousVelocity = Vector3f(0, 0, 0);
    }
    else
        renderer->SetCloth(nullptr);
}

// Runs once a frame from the late behaviour list. The blend goes on without a kit cloth, but the
// acceleration needs one.
void SkinnedCloth::LateUpdate()
{
    SkinnedMeshRenderer* renderer = FindRenderer();
    if (renderer == nullptr)
        return;
    const TimeSource* clock = GetTimeSource();
    const float inverseStep = clock != nullptr ? clock->GetActiveInverseDeltaTime() : 0.0F;
    // A frame without time (a step of 0) has no velocity to follow.
    const bool timed = std::isfinite(inverseStep) && inverseStep > 0.0F;
    const float step = timed ? 1.0F / inverseStep : 0.0F;
    if (m_KitCloth != nullptr)
    {
        const Vector3f noise = DrawNoise();
        Vector3f acceleration = m_ExternalAcceleration + noise;
        const Vector3f position = RootPosition(*renderer);
        if (timed)
        {
            // Previous minus current, so this points against the movement and the cloth trails
            // behind. Moving from x = 0 to 1 in 0.5 s from rest gives -2; with scales 0.5 and 1
            // the drag adds -2 * 2 * 0.5 = -2 and the change of velocity adds -(0 + 2) * 2 = -4,
            // together -6.
            const Vector3f velocity = (m_PreviousPosition - position) * inverseStep;
            acceleration = acceleration + velocity * Length(velocity) * m_WorldVelocityScale -
                           (m_PreviousVelocity - velocity) * inverseStep * m_WorldAccelerationScale;
            m_PreviousVelocity = velocity;
        }
        // Also updated in a frame without time, so that movement is dropped and does not show up
        // as a jump in the next timed frame.
        m_PreviousPosition = position;
        m_LastAcceleration = acceleration;
        m_KitCloth->SetExternalAcceleration(acceleration);
    }
    if (m_BlendWeight != m_TargetBlendWeight)
    {
        // A blend time of 0 jumps straight to the target and avoids the division. Otherwise the
        // weight moves by step / m_BlendTime: 0.02 s of a 0.1 s blend is 0.2, so five frames
        // complete it.
        if (m_BlendTime == 0.0F)
            m_BlendWeight = m_TargetBlendWeight;
        else if (m_BlendWeight < m_TargetBlendWeight)
            m_BlendWeight = std::min(m_TargetBlendWeight, m_BlendWeight + step / m_BlendTime);
        else
            m_BlendWeight = std::max(m_TargetBlendWeight, m_BlendWeight - step / m_BlendTime);
        // Steps that sum to the blend time in float arithmetic land on the target.
        if (std::fabs(m_TargetBlendWeight - m_BlendWeight) < 1e-5F)
            m_BlendWeight = m_TargetBlendWeight;
        ApplyCoefficients();
        // A finished fade-out disables the component, which also returns the renderer to its own
        // skinning.
        if (m_BlendWeight == 0.0F && m_TargetBlendWeight == 0.0F)
            SetEnabled(false);
    }
}

// The buffers must stay valid and writable until WriteBackVertices, which writes through these
// same pointers. Normals and tangents may be null.
void SkinnedCloth::TakeSkinnedVertices(const void* skinnedPositions, const void* skinnedNormals, const void* skinnedTangents, int32_t stride)
{
    SkinnedMeshRenderer* renderer = FindRenderer();
    // 12 bytes is one position of three floats; a smaller stride would make neighbouring vertices
    // overlap.
    if (renderer == nullptr || skinnedPositions == nullptr || stride < 12)
        return;
    Mesh* mesh = renderer->GetMesh();
    if (mesh == nullptr)
        return;
    // vertexRemap has one entry per mesh vertex, so a changed mesh or vertex count would make the
    // loops below use wrong indices.
    if (mesh != static_cast<Mesh*>(m_Mesh) || mesh->GetVertexCount() != vertexRemap.size())
        Create();
    if (m_KitCloth == nullptr)
        return;
    Transform* root = renderer->GetRootBoneTransform();
    // The conjugate of a unit quaternion is its inverse. WriteBackVertices uses it to take the
    // root's rotation out of the results.
    m_RootRotationInverse = Conjugate(root != nullptr ? root->GetRotation() : GetGameObject().GetTransform()->GetRotation());
    const auto* p = static_cast<const uint8_t*>(skinnedPositions);
    const auto* n = static_cast<const uint8_t*>(skinnedNormals);
    for (size_t i = 0; i < vertexRemap.size(); ++i)
    {
        // Several mesh vertices can share one simulated vertex; the last one in mesh order sets
        // its position and normal.
        positions[vertexRemap[i]] = ReadSkinned(p, static_cast<uint32_t>(stride), i);
        if (n != nullptr)
            normals[vertexRemap[i]] = ReadSkinned(n, static_cast<uint32_t>(stride), i);
    }
    // Moves the particles themselves onto the skinned pose. The constraints below only limit them,
    // so without this step they would be pulled over from where they were left.
    if (m_TeleportPending)
    {
        m_TeleportPending = false;
        m_KitCloth->SetPositions(positions.data(), 12);
    }
    m_KitCloth->SetConstrainPositions(positions.data(), 12);
    if (n != nullptr)
        m_KitCloth->SetConstrainNormals(normals.data(), 12);
    m_SkinnedPositionsOut = const_cast<uint8_t*>(p);
    m_SkinnedNormalsOut = const_cast<uint8_t*>(n);
    m_SkinnedTangentsOut = const_cast<uint8_t*>(static_cast<const uint8_t*>(skinnedTangents));
    m_SkinnedStride = static_cast<uint32_t>(stride);
}

// Rotates positions, normals and tangents in place, so a second call without fresh data would
// rotate them twice.
void SkinnedCloth::WriteBackVertices()
{
    if (m_SkinnedPositionsOut == nullptr)
        return;
    const Quaternionf& r = m_RootRotationInverse;
    // Rotated per simulated vertex before the copy: inside the loop over mesh vertices, a vertex
    // shared by three of them would be rotated three times.
    for (uint32_t k = 0; k < simVertexCount && k < positions.size(); ++k)
    {
        positions[k] = RotateVectorByQuat(r, positions[k]);
        normals[k] = RotateVectorByQuat(r, normals[k]);
    }
    for (size_t i = 0; i < vertexRemap.size(); ++i)
    {
        WriteSkinned(m_SkinnedPositionsOut, m_SkinnedStride, i, positions[vertexRemap[i]]);
        if (m_SkinnedNormalsOut != nullptr)
            WriteSkinned(m_SkinnedNormalsOut, m_SkinnedStride, i, normals[vertexRemap[i]]);
    }
    // Tangents are not simulated. The skinned ones are read from the output buffer, rotated into
    // the same space as the positions and stored back.
    if (m_SkinnedTangentsOut != nullptr)
    {
        for (size_t i = 0; i < vertexRemap.size(); ++i)
            WriteSkinned(m_SkinnedTangentsOut, m_SkinnedStride, i, RotateVectorByQuat(r, ReadSkinned(m_SkinnedTangentsOut, m_SkinnedStride, i)));
    }
}
