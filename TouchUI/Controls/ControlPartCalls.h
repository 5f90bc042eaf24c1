#pragma once
// The script-call steps of the controls that build parts of their own (the
// slider's knob, the remainder sprite of a bar, a text field's caret) and
// take more than one call: making a child sprite object and destroying a
// part's object. Poses are read and set on the parts' transforms directly.
#include <cstdint>
#include <string>
#include "ScriptAPI/MathValues.h"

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

namespace ControlPartCalls
{
// A new object of that name, child of `parent` at `localPosition` with
// identity rotation and unit scale, on the parent's layer, carrying a new
// component of the kit's sprite class `className`, which has woken when
// this answers. Null when it could not be made.
SpriteRoot* CreateChildSprite(OrvelEngine::DurnexBehaviour& parent, const std::string& name, OrvelEngine::Vector3 localPosition,
                              const char* className);
// The component's object is destroyed (at the end of the frame while playing).
void DestroyObjectOf(OrvelEngine::DurnexBehaviour& component);
} // namespace ControlPartCalls
