// The script component's part in rendering: "OnRenderObject" after each
// camera render and "OnRenderImage" as an image filter of its camera.
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScriptCache.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptingInvocation.h"
#include "Runtime/Durnex/ScriptingManager.h"

namespace
{
DurnexBehaviour::ImageFilterHooks s_ImageFilterHooks;

bool MethodCarries(ScriptMethodRef method, ScriptClass attribute)
{
    return attribute != nullptr && ScriptMethodHasAttribute(method, attribute);
}
} // namespace

void DurnexBehaviour::SetImageFilterHooks(const ImageFilterHooks& hooks)
{
    s_ImageFilterHooks = hooks;
}

void DurnexBehaviour::CallOnRenderObject()
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return;
    if (!m_Started)
    {
        CallStartOnce();
        // Start may have destroyed the behaviour.
        if (GetScriptObjectNativePtr(instance) == nullptr)
            return;
    }
    const GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
        CallMethod(kSlotOnRenderObject);
}

void DurnexBehaviour::RenderImageFilter(Object* source, Object* destination)
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return;
    if (!m_Started)
    {
        CallStartOnce();
        if (GetScriptObjectNativePtr(instance) == nullptr)
            return;
    }
    if (!HasCachedMethod(kSlotOnRenderImage))
        return;
    ScriptingInvocation invocation(m_Methods[kSlotOnRenderImage]);
    invocation.target = instance;
    invocation.contextInstanceId = GetInstanceID();
    invocation.logException = true;
    invocation.arguments.PushObject(GetOrCreateScriptObject(source));
    invocation.arguments.PushObject(GetOrCreateScriptObject(destination));
    invocation.Call();
}

void DurnexBehaviour::AttachFilters()
{
    if (HasCachedMethod(kSlotOnRenderImage) && s_ImageFilterHooks.attach != nullptr && m_ImageFilterCamera == 0)
    {
        const ScriptMethodRef method = m_Methods[kSlotOnRenderImage];
        const ScriptingManager* manager = ScriptingManagerInstance();
        bool transformsToLDR = false;
        bool afterOpaque = false;
        if (manager != nullptr)
        {
            const CommonScriptClasses& common = manager->GetCommonClasses();
            transformsToLDR = MethodCarries(method, common.imageEffectTransformsToLDR);
            afterOpaque = MethodCarries(method, common.imageEffectOpaque);
        }
        m_ImageFilterCamera = s_ImageFilterHooks.attach(*this, transformsToLDR, afterOpaque);
    }
    SetAudioFilterBypass(false);
}

void DurnexBehaviour::DetachImageFilter()
{
    const InstanceID camera = m_ImageFilterCamera;
    if (camera == 0)
        return;
    m_ImageFilterCamera = 0;
    if (s_ImageFilterHooks.detach != nullptr)
        s_ImageFilterHooks.detach(*this, camera);
}
