#include "Runtime/Camera/GraphicsSettings.h"
#include <cstring>
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScriptCache.h"
#include "Runtime/Serialize/PersistentReference.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializeTraitsContainers.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
constexpr size_t kStreamedReferenceSize = 8;

// Scripts with "OnRenderObject" listen on the registry; each is called
// while its game object is active.
void JoinRenderObjectList(BehaviourListNode& node)
{
    if (CameraRegistry* registry = GetCameraRegistryPtr())
        registry->AddRenderObjectListener(node);
}

void CallRenderObject(Behaviour& listener)
{
    auto* script = dynamic_cast<DurnexBehaviour*>(&listener);
    const GameObject* gameObject = listener.GetGameObjectPtr();
    if (script != nullptr && gameObject != nullptr && gameObject->IsActiveInHierarchy())
        script->CallMethod(kSlotOnRenderObject);
}

void InitializeGraphicsSettingsClass()
{
    CreateCameraRegistry();
    SetRenderObjectCall(&CallRenderObject);
    DurnexBehaviour::SetRenderObjectListJoin(&JoinRenderObjectList);
}

void CleanupGraphicsSettingsClass()
{
    DurnexBehaviour::SetRenderObjectListJoin(nullptr);
    SetRenderObjectCall(nullptr);
    DestroyCameraRegistry();
}
} // namespace

void GraphicsSettings::RegisterClass()
{
    RegisterObjectClass<GraphicsSettings>(&ProduceObject<GraphicsSettings>, false);
}

void GraphicsSettings::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &InitializeGraphicsSettingsClass, nullptr, &CleanupGraphicsSettingsClass);
}

template<class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    transfer.SetLayoutVersion(2);
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsReading)
        ReadAlwaysIncludedShaders(transfer);
    else
        transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
}
ORVEL_INSTANTIATE_TRANSFER(GraphicsSettings);

void GraphicsSettings::ReadAlwaysIncludedShaders(BinaryReadTransfer& transfer)
{
    // In resource-image mode the references lie in the image; the count and
    // offset are checked against it, and a range outside it reads as empty.
    const uint8_t* image = nullptr;
    const int32_t count = transfer.ReadArrayCount(kStreamedReferenceSize, &image, kStreamedReferenceSize);
    std::vector<PPtr<Shader>> shaders(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        if (image == nullptr)
        {
            transfer.Transfer(shaders[static_cast<size_t>(i)]);
            continue;
        }
        PersistentReference reference;
        std::memcpy(&reference.m_FileID, image + i * kStreamedReferenceSize, 4);
        std::memcpy(&reference.m_PathID, image + i * kStreamedReferenceSize + 4, 4);
        const int32_t id = transfer.IsReadingFile() ? PersistentReferenceToInstanceId(reference) : reference.m_FileID;
        shaders[static_cast<size_t>(i)].SetInstanceID(id);
    }
    // Exactly the loaded count, not a grown buffer.
    m_AlwaysIncludedShaders = std::move(shaders);
}
