#pragma once
#include "ScriptUI/Events/PointerInputModuleBase.h"

// The two input modules.
// OrvelEngine.UI.StandaloneInputModule ("Event/Standalone Input Module"): a
// mouse with named axes and buttons, sending the
// selected object's tick, navigation at a repeat rate, submit and cancel,
// then the mouse's buttons, hover, drags and wheel.
// OrvelEngine.UI.TouchInputModule ("Event/Touch Input Module"): one record
// per finger from the frame it lands to the frame it lifts; without touch
// input it plays one touch with the left mouse button.
namespace ScriptUI
{
class StandaloneInputModule : public PointerInputModuleBase
{
public:
    float nextNavigationTime;
    E::Vector2 lastMousePosition;
    E::Vector2 mousePosition;
    Ref<System::String> horizontalAxisName;
    Ref<System::String> verticalAxisName;
    Ref<System::String> submitButtonName;
    Ref<System::String> cancelButtonName;
    float actionsPerSecond;
    bool activateOnMobile;

    void ctor();

    void TickModule() override;
    bool IsSupported() override;
    bool ShouldActivate() override;
    void Activate() override;
    void Deactivate() override { ClearPointers(); }
    void Process() override;
    // No longer needed: the module takes mouse and keys at once.
    int32_t get_inputMode() { return 0; }

    bool SendSelectedTick();
    bool SendNavigation();
    bool NavigationAllowed(float time);
    E::Vector2 RawNavigationVector();
    bool SendSubmitCancel();
    void ProcessMouse() { ProcessMouse(0); }
    void ProcessMouse(int32_t id);

    static const char* const kInputModeDeprecation;
};

class TouchInputModule : public PointerInputModuleBase
{
public:
    E::Vector2 lastMousePosition;
    E::Vector2 mousePosition;
    bool activateOnStandalone;

    void ctor() { PointerInputModuleBase::ctor(); }

    void TickModule() override;
    bool IsSupported() override;
    bool SimulatesTouches();
    bool ShouldActivate() override;
    void Deactivate() override { ClearPointers(); }
    void Process() override;
    Ref<System::String> DescribeState() override;

    void ProcessTouches();
    void ProcessSimulatedTouch();
};

void RegisterInputModuleClasses(Durnex::Image* image);
} // namespace ScriptUI
