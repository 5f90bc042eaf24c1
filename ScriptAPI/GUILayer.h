#pragma once
#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/Vector3.h"

namespace OrvelEngine
{
// OrvelEngine.GUIElement: a screen-space GUI element (text or texture).
class GUIElement : public Behaviour
{
};

// OrvelEngine.GUIText: the text kind of GUI element.
class GUIText : public GUIElement
{
public:
    void set_text(Ref<System::String> text);
};

// OrvelEngine.GUILayer: the camera component that draws and picks the
// screen-space GUI elements.
class GUILayer : public Behaviour
{
public:
    // The front-most element under the screen position, or null.
    Ref<GUIElement> HitTest(Vector3 screenPosition);
};

// GUIElement, GUIText and GUILayer (after the scene classes).
void RegisterGUILayerClasses(Durnex::Image* image);
} // namespace OrvelEngine
