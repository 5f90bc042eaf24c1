#pragma once
// Logs the text a scene's input field submits ("SubmitProbe frame=31
// submitted=\"HIT\""), once a submit, so recorded runs can see what the
// field handed its listeners. The scene's data names `OnSubmitted` as a
// stored listener of the field's submit event.
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "ScriptAPI/SceneClasses.h"

namespace System
{
class String;
}

class SubmitProbe : public OrvelEngine::DurnexBehaviour
{
public:
    void OnSubmitted(Durnex::Ref<System::String> text);
};

// Registers the class in the probe image.
void RegisterSubmitProbe(Durnex::Image* image);
