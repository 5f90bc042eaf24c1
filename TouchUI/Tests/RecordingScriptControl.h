#pragma once
// A game's button as script code writes one: a script component of the
// kit's image implementing the control interface, noting the events it
// receives. Its storage is fixed: the collector frees script objects without
// running their destructors.
#include <cstdint>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/TestSupport/InertControl.h"
#include "TouchUI/Input/IUIObject.h"
#include "TouchUI/KitLiterals.h"

class RecordingScriptControl : public OrvelEngine::DurnexBehaviour, public InertControl
{
public:
    static constexpr int kMaxEvents = 16;
    int32_t eventCount = 0;
    InputEvent events[kMaxEvents] = {};

    std::vector<InputEvent> Events() const { return std::vector<InputEvent>(events, events + eventCount); }

    bool get_releasePointerOnDisable() override { return true; }
    std::string get_name() override { return "Button"; }
    void OnInput(POINTER_INFO ptr) override
    {
        if (eventCount < kMaxEvents)
            events[eventCount++] = ptr.eventKind;
    }
};

// Declares the class in the kit's image (after the kit's own classes), as
// implementing the control interface so that the manager finds it by name.
inline void RegisterRecordingScriptControl(Durnex::Image* image, const char* className)
{
    using namespace Durnex;
    Class* behaviour = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    ClassBuilder<RecordingScriptControl>(image, "", className)
        .Parent(behaviour)
        .Implements(FindClass(image, "", KitLiterals::kControlInterfaceName))
        .Build();
}
