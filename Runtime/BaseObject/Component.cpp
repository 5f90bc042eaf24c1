#include "Runtime/BaseObject/Component.h"
#include "Runtime/BaseObject/HierarchyConstants.h"
#include <string>
#include "Runtime/BaseObject/BehaviourManager.h"
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/Transform/Transform.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

Component::Component(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode), m_GameObject(nullptr)
{
}

Component::~Component() = default;

void Component::RegisterClass()
{
    RegisterObjectClass<Component>(&ProduceObject<Component>, false);
}

void Component::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr);
}

void Component::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    m_GameObject.Resolve();
}

void Component::CheckConsistency()
{
    Super::CheckConsistency();
    GameObject* gameObject = m_GameObject.Resolve();
    if (gameObject == nullptr || gameObject->IndexOfComponent(this) != -1)
        return;
    const std::string message = FormatString("CheckConsistency: GameObject does not reference component %s. Fixing.",
                                             ClassIdToName(GetClassID()));
    const InstanceID gameObjectID = gameObject->GetInstanceID();
    // The addition wakes the component, which may walk up from its game
    // object (a canvas looking for its parent canvas, its world matrix)
    // before the transforms of the load have had their own check.
    if (Transform* transform = gameObject->GetTransform())
        transform->OpenFatherLoop();
    gameObject->AddComponentInternal(this);
    // Reported last: a script handler of the message may destroy the
    // component or its game object, and nothing here touches them after it.
    // Overrides check this component's life before they go on.
    ErrorStringObject(message, gameObjectID);
}

const char* Component::GetName() const
{
    if (GameObject* gameObject = m_GameObject.Resolve())
        return gameObject->GetName();
    return ClassIdToName(GetClassID());
}

void Component::SetName(const char* name)
{
    if (GameObject* gameObject = m_GameObject.Resolve())
        gameObject->SetName(name);
}

bool Component::IsActive() const
{
    GameObject* gameObject = m_GameObject.Resolve();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

void Component::SetGameObjectInternal(GameObject* gameObject)
{
    // The update passes copy what a behaviour's game object link gives.
    NoteBehaviourListsChanged();
    m_GameObject = gameObject;
}

template<class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    // The update passes copy what a behaviour's game object link gives.
    // Objects read on the loading thread are in no update list yet.
    if (MainThreadId() == 0 || CurrentThreadIsMainThread())
        NoteBehaviourListsChanged();
    Super::Transfer(transfer);
    if ((transfer.GetOptions() & kSkipHierarchyLinks) == 0)
        transfer.Transfer(m_GameObject, "m_GameObject", kHierarchyLinkFlags);
}
ORVEL_INSTANTIATE_TRANSFER(Component);
