#pragma once
// The engine services of the controls that build parts of their own (the
// slider's knob, the remainder sprite of a bar, a text field's caret) and
// move them: child sprite objects, local poses, the world pose a text field
// watches for its clipping, and the platform the player runs on. The script
// API's implementation (ScriptApiControlPartsEngine) answers with engine
// calls; tests install a stand-in.
#include <cstdint>
#include <string>
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Vector3.h"

namespace OrvelEngine
{
class DurnexBehaviour;
} // namespace OrvelEngine

class SpriteRoot;

// The platform values a text field keeps its caret off unless told.
enum HandheldPlatform : int32_t
{
    kHandheldPlatformPhone = 8,
    kHandheldPlatformTablet = 11,
};

class ControlPartsEngine
{
public:
    virtual ~ControlPartsEngine() = default;

    // A new object of that name, child of `parent` at `localPosition` with
    // identity rotation and unit scale, on the parent's layer, carrying a new
    // component of the kit's sprite class `className`, which has woken when
    // this answers. Null when it could not be made.
    virtual SpriteRoot* CreateChildSprite(OrvelEngine::DurnexBehaviour& parent, const std::string& name,
                                          OrvelEngine::Vector3 localPosition, const char* className) = 0;
    // The component's object is destroyed (at the end of the frame while playing).
    virtual void DestroyObjectOf(OrvelEngine::DurnexBehaviour& component) = 0;
    // The child's object goes under the parent's, keeping its world pose.
    virtual void SetParent(OrvelEngine::DurnexBehaviour& child, OrvelEngine::DurnexBehaviour& parent) = 0;

    virtual OrvelEngine::Vector3 LocalPosition(OrvelEngine::DurnexBehaviour& component) = 0;
    virtual void SetLocalPosition(OrvelEngine::DurnexBehaviour& component, OrvelEngine::Vector3 position) = 0;
    virtual OrvelEngine::Vector3 LocalScale(OrvelEngine::DurnexBehaviour& component) = 0;
    virtual OrvelEngine::Vector3 WorldPosition(OrvelEngine::DurnexBehaviour& component) = 0;
    virtual OrvelEngine::Quaternion WorldRotation(OrvelEngine::DurnexBehaviour& component) = 0;
    virtual OrvelEngine::Vector3 LossyScale(OrvelEngine::DurnexBehaviour& component) = 0;

    // The engine's platform value (Application.platform).
    virtual int32_t Platform() = 0;
};

ControlPartsEngine& GetControlPartsEngine();
// Installs an engine (null puts the script API's back); answers the previous one.
ControlPartsEngine* SetControlPartsEngine(ControlPartsEngine* engine);
