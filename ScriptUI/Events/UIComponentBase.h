#pragma once
#include "ScriptAPI/SceneClasses.h"

// OrvelEngine.UI.UIComponentBase: the base of every script component of the
// canvas UI. It adds overridable hooks for the engine messages the UI reacts
// to (each does nothing here), the liveness test and the destroyed test, and
// no fields.
namespace ScriptUI
{
class UIComponentBase : public OrvelEngine::DurnexBehaviour
{
public:
    void ctor() { DurnexBehaviour::ctor(); }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Enabled, active-and-enabled by the engine, and its object active in
    // the hierarchy; the first failing test ends the evaluation.
    virtual bool IsLive();
    virtual void OnRectTransformDimensionsChange() {}
    virtual void OnBeforeTransformParentChanged() {}
    virtual void OnTransformParentChanged() {}
    virtual void OnDidApplyAnimationProperties() {}
    virtual void OnCanvasGroupChanged() {}
    virtual void OnCanvasHierarchyChanged() {}

    // Its engine object is destroyed (the script object may live on).
    bool IsGone();
};

// Registers the class (the engine's DurnexBehaviour is its parent).
Durnex::Class* RegisterUIComponentBaseClass(Durnex::Image* image);
} // namespace ScriptUI
