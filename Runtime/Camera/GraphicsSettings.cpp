#include "Runtime/Camera/GraphicsSettings.h"
#include <cstring>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScriptCache.h"
#include "Runtime/Graphics/RenderTexture.h"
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
    if (auto* script = dynamic_cast<DurnexBehaviour*>(&listener))
        script->CallOnRenderObject();
}

// The camera's side of a script image filter: its callback hands the two
// textures to the script's "OnRenderImage". Scripts have no call that picks
// a render target, so what the script draws goes to the destination.
void RunScriptImageFilter(Behaviour* behaviour, RenderTexture* source, RenderTexture* destination)
{
    auto* script = dynamic_cast<DurnexBehaviour*>(behaviour);
    if (script == nullptr)
        return;
    RenderTexture::MakeCurrentTarget(destination);
    script->RenderImageFilter(source, destination);
}

ImageFilter ScriptImageFilter(DurnexBehaviour& behaviour)
{
    ImageFilter filter;
    filter.behaviour = &behaviour;
    filter.renderFunction = &RunScriptImageFilter;
    return filter;
}

// Only a camera on the script's own game object, as it is when the script
// joins its lists, takes the filter.
InstanceID AttachScriptImageFilter(DurnexBehaviour& behaviour, bool transformsToLDR, bool afterOpaque)
{
    GameObject* gameObject = behaviour.GetGameObjectPtr();
    Component* found = gameObject != nullptr ? gameObject->FindComponentExactClass(Camera::kClassID) : nullptr;
    if (found == nullptr)
        return 0;
    auto& camera = static_cast<Camera&>(*found);
    ImageFilter filter = ScriptImageFilter(behaviour);
    filter.transformsToLDR = transformsToLDR;
    filter.afterOpaque = afterOpaque;
    camera.AddImageFilter(filter);
    return camera.GetInstanceID();
}

void DetachScriptImageFilter(DurnexBehaviour& behaviour, InstanceID cameraId)
{
    if (auto* camera = dynamic_cast<Camera*>(ObjectFromInstanceId(cameraId)))
        camera->RemoveImageFilter(ScriptImageFilter(behaviour));
}

void InitializeGraphicsSettingsClass()
{
    CreateCameraRegistry();
    SetRenderObjectCall(&CallRenderObject);
    DurnexBehaviour::SetRenderObjectListJoin(&JoinRenderObjectList);
    DurnexBehaviour::ImageFilterHooks hooks;
    hooks.attach = &AttachScriptImageFilter;
    hooks.detach = &DetachScriptImageFilter;
    DurnexBehaviour::SetImageFilterHooks(hooks);
}

void CleanupGraphicsSettingsClass()
{
    DurnexBehaviour::SetImageFilterHooks({});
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
