/*
 * Loads and saves the portal and passes its open state on to the culling scene, on waking and on
 * deactivation, once it has a gate index.
 */
#include "Runtime/Camera/OcclusionPortal.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/LightingSerialize.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Camera/CullingScene.h"

ORVEL_IMPLEMENT_CLASS_REGISTRATION(OcclusionPortal, &ProduceObject<OcclusionPortal>, false)

template<class TransferFunction>
void OcclusionPortal::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Open, "m_Open");
    // The padding after the bool keeps the vectors that follow on a four-byte boundary.
    transfer.AlignTo4();
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Size, "m_Size");
}
ORVEL_INSTANTIATE_TRANSFER(OcclusionPortal);

bool OcclusionPortal::IsOpen() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject == nullptr || !gameObject->IsActiveInHierarchy() || m_Open;
}

void OcclusionPortal::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    if (m_PortalIndex == -1)
        return;
    if (CullingScene* scene = GetCullingScenePtr())
        scene->SetPortalOpen(m_PortalIndex, IsOpen());
}

void OcclusionPortal::Deactivate(DeactivateMode mode)
{
    if (m_PortalIndex == -1)
        return;
    // Forced open rather than taken from IsOpen, because a portal with m_Open false must not go on
    // hiding things once it is inactive.
    if (CullingScene* scene = GetCullingScenePtr())
        scene->SetPortalOpen(m_PortalIndex, true);
}
