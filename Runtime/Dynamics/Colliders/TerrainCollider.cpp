#include "Runtime/Dynamics/Colliders/TerrainCollider.h"
#include <algorithm>
#include <cmath>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Dynamics/Colliders/CapsuleCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"

namespace
{
// A sample value of 32766 is the terrain's full height.
constexpr float kTerrainMaxSample = 32766.0F;
constexpr float kTreeMinimumSize = 1e-5F;
constexpr int kTerrainDataDestroyedFlag = 256;

void TerrainChangedHandler(Object* receiver, int, MessageData& data)
{
    static_cast<TerrainCollider*>(receiver)->OnTerrainChanged(data.GetInt());
}

void TerrainColliderInit()
{
    RegisterMessageHandler(TerrainCollider::kClassID, kOnTerrainChanged, &TerrainChangedHandler, MessageIdentifier::kIntParameter);
}

Vector3f WorldPositionOf(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0F, 0.0F, 0.0F);
}

float InverseOf(float value)
{
    return 1.0F / value;
}
} // namespace

void TerrainCollider::RegisterClass()
{
    RegisterObjectClass<TerrainCollider>(&ProduceObject<TerrainCollider>, false);
}

void TerrainCollider::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &TerrainColliderInit, nullptr, nullptr);
}

TerrainCollider::~TerrainCollider()
{
    // The main shape goes with the Collider part. The tree actors go here: a
    // collider deleted without being deactivated (as at shutdown) would leave
    // them in the scene with their user data pointing at freed memory. The
    // physics module cleans every collider up before it releases its scenes,
    // so a live entry here still has its scene.
    ReleaseTreeShapes();
    std::vector<PhysicsKitShape*>().swap(m_TreeShapes);
    LeaveHeightmap();
}

template<class TransferFunction>
void TerrainCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.AlignTo4();
    transfer.Transfer(m_TerrainData, "m_TerrainData");
    transfer.Transfer(m_CreateTreeColliders, "m_CreateTreeColliders");
}
ORVEL_INSTANTIATE_TRANSFER(TerrainCollider);

void TerrainCollider::SetTerrainData(InstanceID terrainData)
{
    if (terrainData == m_TerrainData.id)
        return;
    m_TerrainData.id = terrainData;
    Create(nullptr);
}

void TerrainCollider::OnTerrainChanged(int flags)
{
    if (flags == kTerrainDataDestroyedFlag)
        Cleanup();
}

void TerrainCollider::Create(const Rigidbody* ignored)
{
    Cleanup();
    ITerrainManager* terrain = ITerrainManager::Get();
    if (terrain == nullptr || m_TerrainData.id == 0)
        return;
    Object* data = PPtr<Object>::Dereference(m_TerrainData.id);
    Heightmap* heightmap = data != nullptr ? terrain->QueryHeightmap(data) : nullptr;
    if (heightmap == nullptr)
        return;
    PhysicsKitHeightField* field = terrain->QueryHeightField(*heightmap);
    if (field == nullptr)
        return;
    const Vector3f size = terrain->QueryHeightmapSize(*heightmap);
    m_InverseSize = Vector3f(InverseOf(size.x), InverseOf(size.y), InverseOf(size.z));
    // The heightmap's scale: x and z per cell, y the full height.
    const float cellsX = float(field->GetRows() - 1), cellsZ = float(field->GetColumns() - 1);

    PhysicsKitShapeDesc desc;
    desc.type = kKitShapeHeightField;
    desc.heightField = field;
    desc.heightScale = size.y / kTerrainMaxSample;
    desc.rowScale = cellsX > 0.0F ? size.x / cellsX : 1.0F;
    desc.columnScale = cellsZ > 0.0F ? size.z / cellsZ : 1.0F;
    desc.holeMaterial = 1;
    desc.meshFlags = 1;
    desc.materialIndexHighBits = static_cast<uint16_t>(terrain->QueryMaterialIndex(*heightmap) & ~0x7FU);
    // The kit says why it refuses the place or the shape (a height field is
    // never a body's), and a log handler may destroy the collider there.
    const ObjectLifeCheck life(*this);
    FinalizeCreate(desc, true, ignored);
    if (!life.IsAlive() || m_Shape == nullptr)
        return;
    // A static actor of its own was placed as it was made: once is enough,
    // and a refused place is said once.
    if (m_StaticActor == nullptr)
    {
        FetchPoseFromTransform();
        if (!life.IsAlive() || m_Shape == nullptr)
            return;
    }
    LeaveHeightmap();
    terrain->AddHeightmapCollider(*heightmap, *this);
    m_LinkedHeightmap = heightmap;
    if (m_CreateTreeColliders && IsWorldPlaying())
        CreateTreeColliders();
}

void TerrainCollider::CreateTreeColliders()
{
    ITerrainManager* terrain = ITerrainManager::Get();
    PhysicsKitScene* scene = GetMainPhysicsScene();
    GameObject* gameObject = GetGameObjectPtr();
    if (terrain == nullptr || scene == nullptr || gameObject == nullptr || m_LinkedHeightmap == nullptr)
        return;
    std::vector<TerrainTreeCollision> trees;
    terrain->QueryTreeCollisions(PPtr<Object>::Dereference(m_TerrainData.id), trees);
    const Vector3f origin = WorldPositionOf(*this);
    const Vector3f size = terrain->QueryHeightmapSize(*m_LinkedHeightmap);

    PhysicsKitActorDesc actor;
    actor.group = ActorGroupFromInterestMask(gameObject->GetMessageInterestMask());
    PhysicsKitShapeDesc capsuleDesc;
    capsuleDesc.type = kKitShapeCapsule;
    capsuleDesc.materialIndex = static_cast<uint16_t>(GetMaterialIndex());
    capsuleDesc.userData = this;
    for (const TerrainTreeCollision& tree : trees)
    {
        GameObject* prefab = PPtr<GameObject>::Dereference(tree.prefab);
        if (prefab == nullptr)
            continue;
        auto* capsule = static_cast<CapsuleCollider*>(prefab->FindComponent(CapsuleCollider::kClassID));
        if (capsule == nullptr)
            continue;
        const float r = std::fabs(tree.widthScale) * capsule->GetRadius();
        const float h = std::max(std::fabs(capsule->GetHeight() * tree.heightScale), kTreeMinimumSize) - 2.0F * r;
        capsuleDesc.radius = std::max(r, kTreeMinimumSize);
        capsuleDesc.height = std::max(h, kTreeMinimumSize);
        capsuleDesc.group = static_cast<uint16_t>(prefab->GetLayer());
        const Vector3f& centre = capsule->GetCenter();
        actor.globalPose.position = Vector3f(origin.x + tree.position.x * size.x + centre.x * tree.widthScale,
                                             origin.y + tree.position.y * size.y + centre.y * tree.heightScale,
                                             origin.z + tree.position.z * size.z + centre.z * tree.widthScale);
        actor.shapes.assign(1, capsuleDesc);
        // The kit's refusal and ours are logged, and a log handler may
        // destroy this collider (its trees go with it).
        const ObjectLifeCheck life(*this);
        PhysicsKitActor* created = scene->CreateActor(actor);
        if (created == nullptr || created->GetShapeCount() == 0)
        {
            if (created != nullptr)
                scene->ReleaseActor(*created);
            if (!life.IsAlive())
                return;
            ErrorStringObject("Could not create tree colliders. Maybe there are more Trees then PhysX can handle?", GetInstanceID());
            if (!life.IsAlive())
                return;
            ReleaseTreeShapes();
            return;
        }
        if (!life.IsAlive())
        {
            scene->ReleaseActor(*created);
            return;
        }
        m_TreeShapes.push_back(created->GetShape(0));
    }
}

void TerrainCollider::ReleaseTreeShapes()
{
    for (PhysicsKitShape* shape : m_TreeShapes)
    {
        PhysicsKitActor& actor = shape->GetActor();
        actor.GetScene().ReleaseActor(actor);
    }
    m_TreeShapes.clear();
}

void TerrainCollider::LeaveHeightmap()
{
    if (m_LinkedHeightmap == nullptr)
        return;
    if (ITerrainManager* terrain = ITerrainManager::Get())
        terrain->RemoveHeightmapCollider(*m_LinkedHeightmap, *this);
    m_LinkedHeightmap = nullptr;
}

void TerrainCollider::Cleanup()
{
    Collider::Cleanup();
    ReleaseTreeShapes();
    LeaveHeightmap();
}

void TerrainCollider::TransformChanged(int mask)
{
    // A new parent may make the shape again, which may log, and a log
    // handler may destroy the collider there.
    const ObjectLifeCheck life(*this);
    Collider::TransformChanged(mask);
    if (life.IsAlive() && m_Shape != nullptr)
        FetchPoseFromTransform();
}

void TerrainCollider::FetchPoseFromTransform()
{
    if (m_Shape == nullptr)
        return;
    PhysicsKitPose pose;
    pose.position = WorldPositionOf(*this);
    if (m_StaticActor != nullptr)
        m_StaticActor->SetGlobalPose(pose);
    else
        m_Shape->SetGlobalPose(pose);
}
