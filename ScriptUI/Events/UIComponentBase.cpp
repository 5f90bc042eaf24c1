/*
 * Supplies the two state tests that UI components share, and registers their common base class
 * with the script runtime. IsLive asks whether a component takes part in the UI at present, while
 * IsGone asks whether its engine object still exists.
 */
#include "ScriptUI/Events/UIComponentBase.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/LivenessCalls.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptUI/ScriptUIScriptImage.h"

namespace ScriptUI
{
// Asked of every element on each mark: the same script calls as get_enabled()
// and the others, made in place.
bool UIComponentBase::IsLive()
{
    using namespace OrvelEngine::LivenessCalls;
    // The owner is fetched and dereferenced last, only when both tests on the component itself
    // have passed.
    return GetEnabled(this) && GetIsActiveAndEnabled(this) && GetActiveInHierarchy(&*GetOwnerGameObject(this));
}

bool UIComponentBase::IsGone()
{
    // Goes through the engine's equality operator because the this pointer is not null even when
    // the engine object is destroyed, so a plain pointer test would tell nothing.
    return OrvelEngine::Object::op_Equality(Durnex::Ref<OrvelEngine::Object>(this), nullptr);
}

Durnex::Class* RegisterUIComponentBaseClass(Durnex::Image* image)
{
    using namespace Durnex;
    // The message hooks dispatch virtually: a derived class's override runs
    // for the base's method.
    const MemberOptions hook{.flags = kMethodFamily | kMethodVirtual};
    // The class is abstract and its constructor is open to derived classes only, so scripts use it
    // by deriving. The built class is returned to the caller.
    return ClassBuilder<UIComponentBase>(image, kScriptUINamespace, "UIComponentBase")
        .Parent<OrvelEngine::DurnexBehaviour>()
        .Abstract()
        .Constructor<&UIComponentBase::ctor>({.flags = kMethodFamily})
        .Method<&UIComponentBase::Awake>("Awake", hook)
        .Method<&UIComponentBase::OnEnable>("OnEnable", hook)
        .Method<&UIComponentBase::Start>("Start", hook)
        .Method<&UIComponentBase::OnDisable>("OnDisable", hook)
        .Method<&UIComponentBase::OnDestroy>("OnDestroy", hook)
        .Method<&UIComponentBase::IsLive>("IsLive", {.flags = kMethodPublic | kMethodVirtual})
        .Method<&UIComponentBase::OnRectTransformDimensionsChange>("OnRectTransformDimensionsChange", hook)
        .Method<&UIComponentBase::OnBeforeTransformParentChanged>("OnBeforeTransformParentChanged", hook)
        .Method<&UIComponentBase::OnTransformParentChanged>("OnTransformParentChanged", hook)
        .Method<&UIComponentBase::OnDidApplyAnimationProperties>("OnDidApplyAnimationProperties", hook)
        .Method<&UIComponentBase::OnCanvasGroupChanged>("OnCanvasGroupChanged", hook)
        .Method<&UIComponentBase::OnCanvasHierarchyChanged>("OnCanvasHierarchyChanged", hook)
        .Method<&UIComponentBase::IsGone>("IsGone")
        .Build();
}
} // namespace ScriptUI
