#pragma once
#include "ScriptAPI/InputClasses.h"
#include "ScriptUI/Events/UIEventRouter.h"

// OrvelEngine.UI.PointerInputModuleBase: the input module base with one
// record per pointer (mouse buttons -1, -2, -3; touches by their own ids),
// the frame state of the three mouse buttons, and the hover, press, release,
// click and drag processing the standalone and touch modules share.
namespace ScriptUI
{
enum class ButtonFrameState : int32_t
{
    DownThisFrame = 0,
    UpThisFrame = 1,
    DownAndUpThisFrame = 2,
    NoChange = 3,
};

class MouseButtonFrameData : public System::Object
{
public:
    ButtonFrameState state;
    Ref<PointerEventInfo> record;
    bool PressThisFrame() const { return state == ButtonFrameState::DownThisFrame || state == ButtonFrameState::DownAndUpThisFrame; }
    bool ReleaseThisFrame() const { return state == ButtonFrameState::UpThisFrame || state == ButtonFrameState::DownAndUpThisFrame; }
};

class MouseButtonEntry : public System::Object
{
public:
    PointerButton button;
    Ref<MouseButtonFrameData> frame;
};

class MouseButtonStates : public System::Object
{
public:
    using Entries = System::Collections::Generic::List<Ref<MouseButtonEntry>>;
    Ref<Entries> entries;
    void ctor() { entries = Durnex::New<Entries>(); }
    Ref<MouseButtonEntry> GetEntry(PointerButton button);
    void SetEntry(PointerButton button, ButtonFrameState state, Ref<PointerEventInfo> record);
    bool AnyPressThisFrame();
    bool AnyReleaseThisFrame();
};

using PointerRecordMap = System::Collections::Generic::Dictionary<int32_t, Ref<PointerEventInfo>>;

class PointerInputModuleBase : public UIInputModuleBase
{
public:
    static constexpr int32_t kLeftMouseId = -1;
    static constexpr int32_t kRightMouseId = -2;
    static constexpr int32_t kMiddleMouseId = -3;

    Ref<PointerRecordMap> pointerRecords;
    Ref<MouseButtonStates> mouseButtons;

    void ctor();

    Ref<MouseButtonStates> GetMouseState() { return GetMouseState(0); }
    virtual Ref<MouseButtonStates> GetMouseState(int32_t id);
    virtual void ProcessHover(Ref<PointerEventInfo> record);
    virtual void ProcessDragging(Ref<PointerEventInfo> record);
    bool IsPointerOverUI(int32_t pointerNumber) override;
    Ref<System::String> DescribeState() override;

    // The record of a pointer id, made when asked to; created says so.
    Ref<PointerEventInfo> GetPointerRecord(int32_t id, bool create, bool& created);
    Ref<PointerEventInfo> LastPointerRecord(int32_t id);
    void RemovePointerRecord(Ref<PointerEventInfo> record);
    Ref<PointerEventInfo> GetTouchRecord(const E::TouchInfo& touch, bool& pressed, bool& released);
    static void CopyPointerState(Ref<PointerEventInfo> from, Ref<PointerEventInfo> to);
    static ButtonFrameState MouseButtonFrameStateOf(int32_t button);
    static bool DragShouldBegin(E::Vector2 pressPoint, E::Vector2 currentPoint, float threshold, bool apply);
    // The press and release of one pointer; touches move the hover to a
    // press and leave it on release, the mouse keeps hovering.
    void ProcessPointerPress(Ref<PointerEventInfo> record, bool pressed, bool released, bool touchVariant);
    void DeselectIfPressElsewhere(Ref<E::GameObject> underPointer, Ref<UIEventData> record);
    void ClearPointers();

private:
    void CastInto(Ref<PointerEventInfo> record);
};

// The button state types and the class (after the module base).
void RegisterPointerInputModuleBaseClasses(Durnex::Image* image);
} // namespace ScriptUI
