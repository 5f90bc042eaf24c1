/*
 * Drives a simulated cloth from its creation out of a mesh to the arrays it is drawn from.
 * SetupMeshData welds the mesh into simulation arrays, and SetupClothDesc cooks those arrays and
 * describes the cloth to the kit, so it has to run second. Setters check and store a value, pass
 * it to a living kit cloth and raise a flag that lets FixedUpdate wake the cloth.
 * ProcessSimulatedMesh compares the counts the kit writes with those last taken in, and carries
 * torn vertices and triangles over to the render side. Sleep depends on the enabled state and a
 * pause count together.
 */
#include "Runtime/Dynamics/Cloth/Cloth.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/MeshCooking.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"

namespace
{
// The four words must not all be zero: xorshift would then draw zero for ever.
constexpr ClothNoise kClothNoiseSeed = {1u, 0x6C078966u, 0x714ACB3Fu, 0xDBFFE6DCu};
// The kit's wake counter for a cloth woken by the engine (bit pattern 0x3ECCCCCC).
constexpr uint32_t kClothWakeCounterBits = 0x3ECCCCCCu;
// The draw's 23 low bits become a fraction in [0, 1) through this factor (bit pattern 0x34000001).
constexpr uint32_t kClothNoiseScaleBits = 0x34000001u;

// The bytes are copied rather than a pointer cast, which would break the aliasing rules. Spelling
// a constant by its bits keeps it exact to the last digit.
float FloatFromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}
// Keeps a changed setting and notes the change for the next step.
template<class T>
void StoreSetting(T& setting, T value, bool& changed)
{
    // An equal value leaves the flag alone, so storing 0.2 over 0.2 gives no reason to wake the
    // cloth. The flag is only ever raised here; FixedUpdate clears it.
    if (value != setting)
    {
        changed = true;
        setting = value;
    }
}
} // namespace

ClothNoise& GetClothNoise()
{
    static ClothNoise s_Noise = kClothNoiseSeed;
    return s_Noise;
}

float ClothWakeCounter() { return FloatFromBits(kClothWakeCounterBits); }

// The kit refuses an infinite setting, and a cloth described with one.
float ClothCheckAbove0(float value)
{
    ORVEL_GUARD(value > 0.0F, "value must be greater than 0", 0.0F);
    ORVEL_GUARD(std::isfinite(value), "value must be a finite number", 0.0F);
    return value;
}

float ClothCheckAtLeast0(float value)
{
    // NaN fails this comparison as well, so -1 and NaN are caught here and infinity by the next
    // check; all three come back as 0.
    ORVEL_GUARD(value >= 0.0F, "value must be greater than or equal to 0", 0.0F);
    ORVEL_GUARD(std::isfinite(value), "value must be a finite number", 0.0F);
    return value;
}

float ClothCheck01(float value)
{
    // Written as a negated test so that NaN passes on to the next check and ends as 0 instead of
    // 1. A value of 1.5 comes back as 1, -0.5 as 0, and 0.3 unchanged.
    ORVEL_GUARD(!(value > 1.0F), "value must be smaller than or equal to 1", 1.0F);
    return ClothCheckAtLeast0(value);
}

float ClothCheckFinite(float value)
{
    ORVEL_GUARD(std::isfinite(value), "value must be a finite number", 0.0F);
    return value;
}

namespace
{
// A non-finite acceleration would be refused by the kit at every step.
Vector3f ClothCheckFinite(const Vector3f& value)
{
    // One bad component drops the whole vector: (1, NaN, 2) becomes (0, 0, 0), not (1, 0, 2).
    ORVEL_GUARD(std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z),
                "acceleration must be finite", Vector3f(0, 0, 0));
    return value;
}
} // namespace

void Cloth::RegisterClass() { RegisterObjectClass<Cloth>(nullptr, true); }

void Cloth::RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, &CleanupClass); }

// CleanupClass has to unregister this same function, or the callback list would keep calling it
// after the class is gone.
void Cloth::InitializeClass() { GetGlobalCallbacks()[kLevelLoadedCallbacks].Register(&Cloth::ResetRandomState); }

void Cloth::CleanupClass() { GetGlobalCallbacks()[kLevelLoadedCallbacks].Unregister(&Cloth::ResetRandomState); }

void Cloth::ResetRandomState() { GetClothNoise() = kClothNoiseSeed; }

Cloth::Cloth(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_BendingStiffness(0.0F), m_StretchingStiffness(1.0F), m_Damping(0.0F), m_Thickness(0.2F),
      m_UseGravity(true), m_SelfCollision(false), m_ExternalAcceleration(0, 0, 0), m_RandomAcceleration(0, 0, 0), m_UpdateListNode(this)
{
}

Cloth::~Cloth()
{
    // The list node is a member, so it must leave the manager's list before its memory goes.
    m_UpdateListNode.RemoveFromList();
}

// The order and names of these calls are the stored layout, so changing either affects data
// already saved. The alignment after the two bools brings the vectors back to a four-byte
// boundary. Values arrive unchecked; AwakeAfterLoad puts them through the setters.
template<class TransferFunction>
void Cloth::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_BendingStiffness, "m_BendingStiffness");
    transfer.Transfer(m_StretchingStiffness, "m_StretchingStiffness");
    transfer.Transfer(m_Damping, "m_Damping");
    transfer.Transfer(m_Thickness, "m_Thickness");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Transfer(m_SelfCollision, "m_SelfCollision");
    transfer.AlignTo4();
    transfer.Transfer(m_ExternalAcceleration, "m_ExternalAcceleration");
    transfer.Transfer(m_RandomAcceleration, "m_RandomAcceleration");
}
ORVEL_INSTANTIATE_TRANSFER(Cloth);

// The same values as in the constructor; a changed default has to be changed in both places.
// Fields are written directly, so a living kit cloth learns of them only when the settings are
// applied again.
void Cloth::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_BendingStiffness = 0.0F;
    m_StretchingStiffness = 1.0F;
    m_Damping = 0.0F;
    m_Thickness = 0.2F;
    m_UseGravity = true;
    m_SelfCollision = false;
    m_ExternalAcceleration = Vector3f(0, 0, 0);
    m_RandomAcceleration = Vector3f(0, 0, 0);
}

// A cloth without a GameObject counts as inactive, which makes AwakeAfterLoad release it instead
// of creating it.
bool Cloth::ActiveInHierarchy() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

// Each check logs a value it refuses, and a log handler may destroy the cloth.
void Cloth::SetExternalAcceleration(const Vector3f& value)
{
    const ObjectLifeCheck life(*this);
    const Vector3f checked = ClothCheckFinite(value);
    if (life.IsAlive())
        m_ExternalAcceleration = checked;
}

// Only stores the range. DrawNoise reads it at every fixed step, so nothing is pushed to the kit
// here and the change flag stays as it was.
void Cloth::SetRandomAcceleration(const Vector3f& value)
{
    const ObjectLifeCheck life(*this);
    const Vector3f checked = ClothCheckFinite(value);
    if (life.IsAlive())
        m_RandomAcceleration = checked;
}

// Sends every stored value through its own setter, which both checks it and hands it to the kit
// cloth if there is one. The life check is repeated after each setter that may log; the last two
// log nothing, so none follows them.
void Cloth::ReapplySharedSettings()
{
    const ObjectLifeCheck life(*this);
    SetThickness(m_Thickness);
    if (!life.IsAlive())
        return;
    SetBendingStiffness(m_BendingStiffness);
    if (!life.IsAlive())
        return;
    SetStretchingStiffness(m_StretchingStiffness);
    if (!life.IsAlive())
        return;
    SetDamping(m_Damping);
    if (!life.IsAlive())
        return;
    SetUseGravity(m_UseGravity);
    SetSelfCollision(m_SelfCollision);
}

void Cloth::AwakeAfterLoad(AwakeMode mode)
{
    // Also before the first creation: loaded values go into the description
    // as they are, and the kit refuses a cloth with one out of range.
    // A refused value is logged, and a log handler may destroy the cloth.
    const ObjectLifeCheck life(*this);
    ReapplySharedSettings();
    if (!life.IsAlive())
        return;
    SetExternalAcceleration(m_ExternalAcceleration);
    if (!life.IsAlive())
        return;
    SetRandomAcceleration(m_RandomAcceleration);
    if (!life.IsAlive())
        return;
    Super::AwakeAfterLoad(mode);
    // With a kit cloth in place the setters above have already updated it, and the flag makes the
    // next FixedUpdate wake it. Without one, Create builds it from the values just checked.
    if (ActiveInHierarchy())
    {
        if (m_KitCloth != nullptr)
            m_SettingsChanged = true;
        else
            Create();
        if (!life.IsAlive())
            return;
    }
    else
        Release();
    // Applied last because the kit cloth may have just been made: a component that is disabled, or
    // already holds a pause, must not leave it running.
    if (PauseReasonHolds())
        PauseSimulation();
}

void Cloth::SetEnabled(bool enabled)
{
    if (enabled == GetEnabled())
        return;
    // The base call comes first because PauseReasonHolds reads the new enabled state. Enabling a
    // cloth whose pause count is 1 therefore still leaves it asleep.
    Super::SetEnabled(enabled);
    if (m_KitCloth == nullptr)
        return;
    if (PauseReasonHolds())
        PauseSimulation();
    else
        ResumeSimulation();
}

void Cloth::Deactivate(DeactivateMode mode)
{
    Super::Deactivate(mode);
    Release();
}

void Cloth::JoinUpdateLists() { GetFixedBehaviourManager().AddBehaviour(m_UpdateListNode, -1); }

void Cloth::LeaveUpdateLists() { GetFixedBehaviourManager().RemoveBehaviour(m_UpdateListNode); }

// Reads the whole flag word and writes it back with one bit changed, so the other flags survive.
// Without a kit cloth nothing is lost, as SetupClothDesc derives the flags from the stored fields.
void Cloth::ChangeKitFlag(uint32_t flag, bool on)
{
    if (m_KitCloth == nullptr)
        return;
    const uint32_t flags = m_KitCloth->GetFlags();
    m_KitCloth->SetFlags(on ? (flags | flag) : (flags & ~flag));
}

void Cloth::SetThickness(float value)
{
    const ObjectLifeCheck life(*this);
    value = ClothCheckAbove0(value);
    if (!life.IsAlive())
        return;
    StoreSetting(m_Thickness, value, m_SettingsChanged);
    if (m_KitCloth != nullptr)
    {
        // One setting serves both thicknesses, just as in SetupClothDesc; the two places must
        // agree or a cloth would change when it is made again.
        m_KitCloth->SetThickness(value);
        m_KitCloth->SetSelfCollisionThickness(value);
    }
}

void Cloth::SetBendingStiffness(float value)
{
    const ObjectLifeCheck life(*this);
    value = ClothCheck01(value);
    if (!life.IsAlive())
        return;
    StoreSetting(m_BendingStiffness, value, m_SettingsChanged);
    if (m_KitCloth == nullptr)
        return;
    // Zero is expressed by switching the bending flag off, not by sending a zero stiffness. The
    // kit cloth is left with its last positive value, which does not matter while the flag is off.
    if (value > 0.0F)
        m_KitCloth->SetBendingStiffness(value);
    ChangeKitFlag(kKitClothBending, value > 0.0F);
}

void Cloth::SetStretchingStiffness(float value)
{
    const ObjectLifeCheck life(*this);
    // Too large a value is brought down to 1 before the lower check, so 1.5 is stored as 1. Up to
    // the life check only the local value is touched, since logging may have destroyed the
    // component.
    if (value > 1.0F)
    {
        ErrorString("value must be smaller than or equal to 1");
        value = 1.0F;
    }
    value = ClothCheckAbove0(value);
    if (!life.IsAlive())
        return;
    StoreSetting(m_StretchingStiffness, value, m_SettingsChanged);
    if (m_KitCloth != nullptr)
        m_KitCloth->SetStretchingStiffness(value);
}

void Cloth::SetDamping(float value)
{
    const ObjectLifeCheck life(*this);
    value = ClothCheck01(value);
    if (!life.IsAlive())
        return;
    StoreSetting(m_Damping, value, m_SettingsChanged);
    if (m_KitCloth == nullptr)
        return;
    // Handled like bending: a damping of 0 clears the flag and leaves the coefficient alone, while
    // 0.5 sets both.
    if (value > 0.0F)
        m_KitCloth->SetDampingCoefficient(value);
    ChangeKitFlag(kKitClothDamping, value > 0.0F);
}

// A bool needs no range check and nothing is logged, so unlike the float setters this one has no
// life check.
void Cloth::SetUseGravity(bool value)
{
    StoreSetting(m_UseGravity, value, m_SettingsChanged);
    ChangeKitFlag(kKitClothGravity, value);
}

void Cloth::SetSelfCollision(bool value)
{
    StoreSetting(m_SelfCollision, value, m_SettingsChanged);
    ChangeKitFlag(kKitClothSelfCollision, value);
}

void Cloth::ChangePauseCount(bool add)
{
    // Calls must come in pairs, because any count other than 0 holds the pause. The count changes
    // even without a kit cloth, and AwakeAfterLoad then applies it to the cloth it makes.
    m_PauseCount += add ? 1 : -1;
    if (m_KitCloth == nullptr)
        return;
    if (PauseReasonHolds())
        PauseSimulation();
    else
        ResumeSimulation();
}

// Records a pause only if the cloth was awake. One that had already come to rest by itself is not
// marked, so ResumeSimulation will not wake it without need.
void Cloth::PauseSimulation()
{
    if (m_KitCloth != nullptr && !m_KitCloth->IsSleeping())
    {
        m_PausedBySelf = true;
        m_KitCloth->PutToSleep();
    }
}

// Does not look at the pause reasons itself; callers check PauseReasonHolds first. Only a sleep
// caused by PauseSimulation is undone.
void Cloth::ResumeSimulation()
{
    if (!m_PausedBySelf)
        return;
    m_PausedBySelf = false;
    if (m_KitCloth != nullptr)
        m_KitCloth->WakeUp(ClothWakeCounter());
}

void Cloth::Release()
{
    if (m_KitCloth != nullptr)
    {
        // The mesh has to be fetched while the cloth still exists. It is released after the cloth
        // that uses it.
        PhysicsKitClothMesh* mesh = m_KitCloth->GetClothMesh();
        if (m_KitScene != nullptr)
            m_KitScene->ReleaseCloth(*m_KitCloth);
        if (PhysicsKitSDK* sdk = GetPhysicsSDK(); sdk != nullptr && mesh != nullptr)
            sdk->ReleaseClothMesh(*mesh);
        m_KitCloth = nullptr;
    }
    m_KitScene = nullptr;
    m_PausedBySelf = false;
    // Zero counts tell the renderer that there is nothing to draw. The arrays keep their memory,
    // which is harmless once no kit cloth writes into them.
    simVertexCount = currentVertexCount = renderVertexCount = 0;
    simIndexCount = currentIndexCount = renderIndexCount = 0;
}

// Gives each axis a value between minus and plus its random acceleration. Although const, it
// advances the noise shared by all cloths, always by three draws. A cloth with no random
// acceleration thus uses up as many numbers as any other, and setting one to zero does not shift
// what the rest receive.
Vector3f Cloth::DrawNoise() const
{
    const float scale = FloatFromBits(kClothNoiseScaleBits);
    float component[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        const float u = static_cast<float>(GetClothNoise().Draw() & 0x7FFFFFu) * scale;
        const float r = (&m_RandomAcceleration.x)[axis];
        // This equals r * (1 - 2u): with r = 2, a u of 0 gives 2, 0.25 gives 1, 0.5 gives 0 and
        // 0.75 gives -1.
        component[axis] = r * (1.0F - u) - r * u;
    }
    return Vector3f(component[0], component[1], component[2]);
}

void Cloth::FixedUpdate()
{
    if (m_KitCloth != nullptr)
    {
        const Vector3f noise = DrawNoise();
        m_KitCloth->SetExternalAcceleration(m_ExternalAcceleration + noise);
        // A cloth put to sleep by PauseSimulation stays asleep despite changed settings.
        if (m_SettingsChanged && !m_PausedBySelf)
            m_KitCloth->WakeUp(ClothWakeCounter());
    }
    // Cleared for a paused cloth too: ResumeSimulation wakes it in any case, and the setters have
    // already given the kit the new values.
    m_SettingsChanged = false;
}

// Fills the simulation and render arrays from the mesh. The capacity factor reserves room for
// tearing: 1 leaves none, 2 doubles the welded vertices and indices. As an example, a cube may
// have 24 mesh vertices, 8 welded ones and 36 indices; the notes below use it with factor 2.
// Returns false if there is no usable mesh.
bool Cloth::SetupMeshData(bool toWorld, bool skinned, int capacityFactor)
{
    Mesh* mesh = m_Mesh;
    if (mesh == nullptr)
        return false;
    std::vector<Vector3f> welded;
    std::vector<uint32_t> triangles;
    if (!ExtractCollisionMeshData(*mesh, welded, triangles))
        return false;
    const VertexData& data = mesh->GetVertexData();
    const uint32_t meshVertices = mesh->GetVertexCount();
    const uint32_t W = static_cast<uint32_t>(welded.size());
    const uint32_t I = static_cast<uint32_t>(triangles.size());
    const uint32_t factor = static_cast<uint32_t>(std::max(1, capacityFactor));
    // Indices are 16 bits wide, so the fullest state after tearing has to fit, not just the mesh
    // as it is. The cube needs max(24 + 8, 16) = 32. The limit also keeps 0xFFFF free as the "not
    // found" mark used below.
    ORVEL_GUARD_OBJECT(std::max(meshVertices + (factor - 1) * W, factor * W) <= 0xFFFFu,
                       "Cloth meshes are limited to 65535 vertices", GetInstanceID(), false);

    // Each mesh vertex's welded vertex, and each welded vertex's first mesh vertex.
    const StridedPointer<Vector3f> meshPositions = data.ChannelPointer<Vector3f>(kShaderChannelVertex);
    // Vertices are numbered by first appearance and matched bit for bit, so 0.0 and -0.0 are
    // different positions. This numbering has to agree with the order of the welded array, because
    // normals and texture coordinates are later assigned through it.
    std::unordered_map<uint64_t, uint16_t> byBits;
    std::vector<uint16_t> remap(meshVertices);
    std::vector<uint32_t> firstOf;
    for (uint32_t i = 0; i < meshVertices; ++i)
    {
        const Vector3f p = meshPositions[i];
        uint32_t bits[3];
        std::memcpy(bits, &p, sizeof(bits));
        const uint64_t key = (uint64_t)bits[0] * 0x9E3779B97F4A7C15ull ^ (uint64_t)bits[1] * 0xC2B2AE3D27D4EB4Full ^ bits[2];
        auto [it, added] = byBits.try_emplace(key, static_cast<uint16_t>(firstOf.size()));
        // A hash shared by different positions is told apart by comparing them.
        if (!added && std::memcmp(&meshPositions[firstOf[it->second]], &p, sizeof(p)) != 0)
        {
            // The map holds one vertex per hash, so a second position with the same hash is
            // searched for in the full list.
            uint16_t found = 0xFFFF;
            for (uint32_t k = 0; k < firstOf.size(); ++k)
                if (std::memcmp(&meshPositions[firstOf[k]], &p, sizeof(p)) == 0)
                    found = static_cast<uint16_t>(k);
            // The new vertex goes into the list but not into the map. Later copies of it take this
            // same path and are found by the search.
            if (found == 0xFFFF)
            {
                found = static_cast<uint16_t>(firstOf.size());
                firstOf.push_back(i);
            }
            remap[i] = found;
            continue;
        }
        if (added)
            firstOf.push_back(i);
        remap[i] = it->second;
    }
    // A different count means the two weldings disagree and the remap cannot be used. No field has
    // been changed up to here, so returning needs no clean-up.
    if (firstOf.size() != W)
        return false;

    simVertexCount = W;
    simIndexCount = I;

    // Seams: a mesh vertex that differs from its welded vertex's first mesh
    // vertex in texture coordinates or colour needs render copies.
    bool seams = skinned;
    const StridedPointer<Vector2f> meshUv0 = data.ChannelPointer<Vector2f>(kShaderChannelTexCoord0);
    const StridedPointer<Vector2f> meshUv1 = data.ChannelPointer<Vector2f>(kShaderChannelTexCoord1);
    const StridedPointer<uint32_t> meshColors = data.ChannelPointer<uint32_t>(kShaderChannelColor);
    // Normals and tangents are not compared: vertices that differ only in those share one render
    // vertex. A skinned cloth starts with seams set and skips the search.
    for (uint32_t i = 0; !seams && i < meshVertices; ++i)
    {
        const uint32_t j = firstOf[remap[i]];
        if (j == i)
            continue;
        seams = (meshUv0 && (meshUv0[i].x != meshUv0[j].x || meshUv0[i].y != meshUv0[j].y)) ||
                (meshUv1 && (meshUv1[i].x != meshUv1[j].x || meshUv1[i].y != meshUv1[j].y)) || (meshColors && meshColors[i] != meshColors[j]);
    }
    // An empty remap means that render and simulated vertices have the same numbers;
    // ProcessSimulatedMesh chooses its path by this.
    if (seams)
        vertexRemap = remap;
    else
        vertexRemap.clear();
    // Sized for torn vertices as well. Entries past W stay 0 until ProcessSimulatedMesh fills them
    // in.
    m_SimToRender.assign(std::max(W, factor * W), 0);
    for (uint32_t k = 0; k < W; ++k)
        m_SimToRender[k] = static_cast<uint16_t>(seams ? firstOf[k] : k);

    const uint32_t V = std::max({W, currentVertexCount, factor * W});
    positions.assign(V, Vector3f(0, 0, 0));
    normals.assign(V, Vector3f(0, 0, 0));
    indices.assign(std::max(I, factor * I), 0);
    for (uint32_t i = 0; i < I; ++i)
        indices[i] = static_cast<uint16_t>(triangles[i]);
    for (uint32_t k = 0; k < W; ++k)
        positions[k] = welded[k];
    // Parents matter only if vertices can be added. The empty array keeps FillMeshDataBuffers from
    // offering the kit a parent buffer.
    if (factor >= 2)
        parentIndices.assign(V, 0);
    else
        parentIndices.clear();

    // A skinned cloth keeps its remap but gets no render copies here, so the render accessors
    // return the simulation arrays.
    m_RenderFromCopies = seams && !skinned;
    if (!m_RenderFromCopies)
    {
        renderPositions.clear();
        renderNormals.clear();
        renderIndices.clear();
        renderVertexCount = W;
        renderIndexCount = I;
    }
    else
    {
        std::vector<uint32_t> meshTriangles;
        mesh->GetTriangles(meshTriangles);
        // The mesh's own indices come first, with spare room for those that tearing adds: 36 + 36
        // for the cube. The render vertices below get 24 + 8 places in the same way, of which 24
        // are in use at first.
        renderIndices.assign(meshTriangles.size() + I * (factor - 1), 0);
        for (size_t i = 0; i < meshTriangles.size(); ++i)
            renderIndices[i] = static_cast<uint16_t>(meshTriangles[i]);
        renderIndexCount = static_cast<uint32_t>(meshTriangles.size());
        renderPositions.assign(meshVertices + (factor - 1) * W, Vector3f(0, 0, 0));
        renderNormals.assign(renderPositions.size(), Vector3f(0, 0, 0));
        renderVertexCount = meshVertices;
    }

    const StridedPointer<Vector3f> meshNormals = data.ChannelPointer<Vector3f>(kShaderChannelNormal);
    if (meshNormals)
    {
        if (seams)
        {
            // Several mesh vertices can write to one welded vertex, and the last one's normal
            // remains. Without seams the first mesh vertex supplies it instead.
            for (uint32_t i = 0; i < meshVertices; ++i)
                normals[remap[i]] = meshNormals[i];
        }
        else
        {
            for (uint32_t k = 0; k < W; ++k)
                normals[k] = meshNormals[firstOf[k]];
        }
    }
    else
    {
        const ObjectLifeCheck meshLife(*mesh);
        WarningString("Cloth simulation requires normals!");
        // A log handler may have destroyed the mesh these arrays are read from.
        if (!meshLife.IsAlive())
        {
            // The counts were already set above, so they have to be cleared again or the renderer
            // would take the half-filled arrays for a cloth.
            Release();
            return false;
        }
        std::fill(normals.begin(), normals.end(), Vector3f(0, 0, 0));
    }

    const StridedPointer<Vector4f> meshTangents = data.ChannelPointer<Vector4f>(kShaderChannelTangent);
    if (!skinned)
    {
        // Each channel is made as long as the position array, spare places included, because the
        // renderer accepts a channel only if the two lengths match. A channel the mesh lacks is
        // left empty and so counts as missing.
        const size_t n = RenderPositionSource().size();
        // Without copies the render vertex k is the welded vertex k, shown as its first mesh vertex.
        auto meshVertexOf = [&](uint32_t k) { return m_RenderFromCopies ? k : firstOf[k]; };
        auto fill = [&](auto& out, const auto& source) {
            if (!source)
            {
                out.clear();
                return;
            }
            out.assign(n, {});
            for (uint32_t k = 0; k < renderVertexCount; ++k)
                out[k] = source[meshVertexOf(k)];
        };
        fill(uv0, meshUv0);
        fill(uv1, meshUv1);
        fill(colors, meshColors);
        fill(tangents, meshTangents);
    }

    if (toWorld)
    {
        // The kit cloth is made with an identity pose, so its vertices have to carry the whole
        // transform themselves. Points take the full matrix with its scale, while normals are only
        // rotated and keep their length.
        Transform* transform = GetGameObject().GetTransform();
        const Matrix4x4f& toWorldMatrix = transform->GetLocalToWorldMatrix();
        const Quaternionf rotation = transform->GetRotation();
        for (uint32_t k = 0; k < W; ++k)
            positions[k] = toWorldMatrix.MultiplyPoint3(positions[k]);
        if (meshNormals)
        {
            for (uint32_t k = 0; k < W; ++k)
                normals[k] = RotateVectorByQuat(rotation, normals[k]);
        }
        if (meshTangents)
        {
            for (uint32_t k = 0; k < W && k < tangents.size(); ++k)
            {
                Vector3f t = RotateVectorByQuat(rotation, Vector3f(tangents[k].x, tangents[k].y, tangents[k].z));
                const float length = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
                // A tangent of almost no length becomes zero, which avoids dividing by a number
                // near 0. The w component is passed on unchanged.
                t = length < 1e-5F ? Vector3f(0, 0, 0) : t * (1.0F / length);
                tangents[k] = Vector4f(t.x, t.y, t.z, tangents[k].w);
            }
        }
    }
    // A count other than 0 also tells the renderer that there are results to take in, so the first
    // draw uploads the cloth before the kit has written anything.
    currentVertexCount = W;
    // The starting point for finding rewritten triangles; the spare indices are left out.
    m_TakenIndices.assign(indices.begin(), indices.begin() + I);
    return true;
}

// Cooks only the vertices and indices in use, not the spare room behind them. The strides are
// three floats and three 16-bit indices. Returns null without an SDK or if cooking fails;
// otherwise the caller owns the mesh.
void* Cloth::CookClothMesh(bool tearable)
{
    PhysicsKitSDK* sdk = GetPhysicsSDK();
    if (sdk == nullptr)
        return nullptr;
    PhysicsKitClothMeshDesc desc;
    desc.numVertices = simVertexCount;
    desc.numTriangles = simIndexCount / 3;
    desc.pointStrideBytes = 12;
    desc.triangleStrideBytes = 6;
    desc.points = positions.data();
    desc.triangles = indices.data();
    desc.flags = kKitClothMesh16BitIndices | (tearable ? kKitClothMeshTearable : 0u);
    MemoryStream stream(0u);
    ORVEL_GUARD(CookPhysicsKitClothMesh(desc, stream), "Failed cooking cloth", nullptr);
    return sdk->CreateClothMesh(stream);
}

// Hands the kit raw pointers to the arrays and to the count fields of this component. The maximums
// are the full array sizes, which is how the spare room for tearing reaches the kit.
void Cloth::FillMeshDataBuffers(PhysicsKitClothDesc& desc)
{
    PhysicsKitMeshData& m = desc.meshData;
    m.verticesPosBegin = positions.data();
    m.verticesPosByteStride = 12;
    m.maxVertices = static_cast<uint32_t>(positions.size());
    if (!normals.empty())
    {
        m.verticesNormalBegin = normals.data();
        m.verticesNormalByteStride = 12;
    }
    m.numVerticesPtr = &currentVertexCount;
    m.indicesBegin = indices.data();
    m.indicesByteStride = 2;
    m.maxIndices = static_cast<uint32_t>(indices.size());
    m.numIndicesPtr = &currentIndexCount;
    if (!parentIndices.empty())
    {
        m.parentIndicesBegin = parentIndices.data();
        m.parentIndicesByteStride = 2;
        m.maxParentIndices = static_cast<uint32_t>(parentIndices.size());
        m.numParentIndicesPtr = &parentIndexCount;
    }
    m.flags = kKitMeshData16BitIndices;
}

// Needs the arrays from SetupMeshData and returns false if no mesh could be cooked. On success the
// description holds the cooked mesh, which has to go either to a kit cloth or to DropCookedMesh.
bool Cloth::SetupClothDesc(PhysicsKitClothDesc& desc, bool tearable)
{
    desc.globalPose.position = Vector3f(0, 0, 0);
    desc.globalPose.rotation = Quaternionf::Identity();
    FillMeshDataBuffers(desc);
    desc.collisionGroup = static_cast<uint16_t>(GetGameObject().GetLayer());
    desc.clothMesh = static_cast<PhysicsKitClothMesh*>(CookClothMesh(tearable));
    desc.bendingStiffness = m_BendingStiffness;
    desc.stretchingStiffness = m_StretchingStiffness;
    desc.dampingCoefficient = m_Damping;
    desc.thickness = m_Thickness;
    desc.selfCollisionThickness = m_Thickness;
    desc.userData = this;
    if (m_BendingStiffness > 0.0F)
        desc.flags |= kKitClothBending;
    if (m_Damping > 0.0F)
        desc.flags |= kKitClothDamping;
    // Gravity is the one flag that is also cleared, so the result does not depend on how the
    // description started. The others are only added.
    if (m_UseGravity)
        desc.flags |= kKitClothGravity;
    else
        desc.flags &= ~static_cast<uint32_t>(kKitClothGravity);
    if (m_SelfCollision)
        desc.flags |= kKitClothSelfCollision;
    return desc.clothMesh != nullptr;
}

void Cloth::DropCookedMesh(PhysicsKitClothDesc& desc)
{
    if (desc.clothMesh == nullptr)
        return;
    if (PhysicsKitSDK* sdk = GetPhysicsSDK())
        sdk->ReleaseClothMesh(*desc.clothMesh);
    // Makes a second call harmless. Once a kit cloth uses the mesh, Release frees it instead.
    desc.clothMesh = nullptr;
}

void Cloth::ProcessSimulatedMesh()
{
    if (currentVertexCount > simVertexCount)
    {
        const uint32_t k = currentVertexCount - simVertexCount;
        // New render vertices go behind the existing ones. If the cube grows from 8 to 9 simulated
        // vertices, the base is 24: simulated vertex 8 gets render vertex 24, and remap entry 24
        // holds 8. Without a remap both numbers are 8.
        const size_t base = vertexRemap.empty() ? simVertexCount : vertexRemap.size();
        for (uint32_t j = 0; j < k; ++j)
        {
            const uint32_t sim = simVertexCount + j;
            // The remap can grow freely because the kit holds no pointer to it, unlike the arrays
            // in the description.
            if (!vertexRemap.empty())
                vertexRemap.push_back(static_cast<uint16_t>(sim));
            if (sim < m_SimToRender.size())
                m_SimToRender[sim] = static_cast<uint16_t>(base + j);
        }
        // A torn vertex shows what the vertex it came from showed.
        auto inherit = [&](auto& channel) {
            for (uint32_t j = 0; j < k && base + j < channel.size(); ++j)
            {
                // If vertex 8 was torn from 3, render vertex 24 copies the one that shows 3. The
                // loop above has to finish first, since a parent may itself be a vertex added in
                // this round.
                const uint32_t sim = simVertexCount + j;
                const uint16_t parent = sim < parentIndices.size() ? parentIndices[sim] : 0;
                const size_t from = parent < m_SimToRender.size() ? m_SimToRender[parent] : parent;
                if (from < channel.size())
                    channel[base + j] = channel[from];
            }
        };
        inherit(uv0);
        inherit(uv1);
        inherit(colors);
        inherit(tangents);
        // Only now can the count move on: the loops above number the new vertices from its old
        // value.
        simVertexCount = currentVertexCount;
        renderVertexCount += k;
    }
    // With shared numbering the renderer reads the simulation arrays directly, so only the counts
    // need to follow.
    if (vertexRemap.empty())
    {
        if (currentIndexCount > simIndexCount)
            simIndexCount = renderIndexCount = currentIndexCount;
        return;
    }
    // Every render copy takes the position and normal of its simulated vertex, so copies along a
    // seam stay together.
    for (size_t i = 0; i < vertexRemap.size() && i < renderPositions.size(); ++i)
    {
        renderPositions[i] = positions[vertexRemap[i]];
        renderNormals[i] = normals[vertexRemap[i]];
    }
    if (!m_RenderFromCopies)
        return;
    // Triangles tearing rewrote in place, then those it added, in render vertex numbers.
    auto toRender = [&](uint16_t sim) { return sim < m_SimToRender.size() ? m_SimToRender[sim] : sim; };
    const size_t sameLength = std::min<size_t>(m_TakenIndices.size(), std::min<size_t>(simIndexCount, renderIndices.size()));
    if (m_TakenIndices.size() == renderIndexCount || renderIndexCount >= simIndexCount)
    {
        for (size_t i = 0; i < sameLength; ++i)
        {
            // Unchanged corners keep their render vertex and with it their side of a seam. If
            // index 5 went from 3 to 8 in the cube, render index 5 becomes 24.
            if (indices[i] != m_TakenIndices[i])
                renderIndices[i] = toRender(indices[i]);
        }
    }
    if (currentIndexCount > simIndexCount)
    {
        const uint32_t added = currentIndexCount - simIndexCount;
        for (uint32_t j = 0; j < added && renderIndexCount + j < renderIndices.size(); ++j)
            renderIndices[renderIndexCount + j] = toRender(indices[simIndexCount + j]);
        // Kept apart from the simulated count, as the mesh may have a different number of indices
        // than the welded triangles.
        renderIndexCount += added;
        simIndexCount = currentIndexCount;
    }
    // Renews the starting point, so the next call sees only what tearing changes from now on.
    m_TakenIndices.assign(indices.begin(), indices.begin() + std::min<size_t>(simIndexCount, indices.size()));
}
