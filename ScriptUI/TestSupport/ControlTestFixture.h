#pragma once
// A canvas for the selectable controls' tests, run on the real time manager
// over a test clock: frames advance the time manager, run the script
// updates and the coroutines, and can run with the time scale at 0.
#include <optional>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/MadeManager.h"
#include "Runtime/Misc/MonotonicClockSource.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "ScriptUI/Controls/Selectable.h"
#include "ScriptUI/TestSupport/ScriptUITestScene.h"

namespace UITestScene
{
struct TestMonotonicClock final : MonotonicClockSource
{
    double NowSeconds() override { return now; }
    double now = 5.0;
};

class ControlFixture : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        if (HasFatalFailure())
            return;
        MapCanvasShaders();
        m_Clock.reset();
        SetMonotonicClockSource(&m_RealTime);
        m_Time.emplace(kTimeManagerSlot);
        m_Time->Get()->AdvanceFrameTime();
        m_Canvas = MakeCanvas("Canvas");
        RectOf(m_Canvas)->set_sizeDelta(E::Vector2{400.0F, 400.0F});
    }
    void TearDown() override
    {
        m_Canvas = nullptr;
        EngineScriptStartup::DestroyScene();
        m_Time.reset();
        SetMonotonicClockSource(nullptr);
        Fixture::TearDown();
    }

    // One frame of `seconds` real time: the time manager, Update and the
    // coroutines, LateUpdate, and the canvas pre-render pass.
    void Frame(double seconds = 1.0 / 50.0)
    {
        m_RealTime.now += seconds;
        m_Time->Get()->AdvanceFrameTime();
        GetBehaviourManager().Update();
        GetDelayedCallManager()->Update(RunAfterUpdate);
        GetLateBehaviourManager().Update();
        GetDelayedCallManager()->Update(RunAfterUpdate);
        SendWillRender();
        GetDelayedCallManager()->Update(RunEndOfFrame);
    }
    void Frames(int count, double seconds = 1.0 / 50.0)
    {
        for (int i = 0; i < count; ++i)
            Frame(seconds);
    }

    // A rect under the canvas at a position, with a tinted graphic first
    // (so a selectable takes it as its graphic), then the component.
    template<class T>
    Ref<T> MakeControl(const char* name, E::Vector2 position, E::Vector2 size = E::Vector2{20.0F, 20.0F},
                       Ref<E::GameObject> parent = nullptr)
    {
        Ref<E::GameObject> holder = MakeRect(name, parent ? parent : m_Canvas);
        RectOf(holder)->set_sizeDelta(size);
        RectOf(holder)->set_anchoredPosition(position);
        AddGraphic(holder);
        return holder->AddComponent<T>();
    }
    static E::Color Tint(const Ref<ScriptUI::Selectable>& control)
    {
        return control->highlightGraphic->GetCanvasRenderer()->GetColor();
    }
    static Ref<ScriptUI::PointerEventInfo> Pointer(ScriptUI::PointerButton button = ScriptUI::PointerButton::Left)
    {
        Ref<ScriptUI::PointerEventInfo> record = Durnex::New<ScriptUI::PointerEventInfo>(ScriptUI::UIEventRouter::get_activeRouter());
        record->pointerButton = button;
        return record;
    }
    static ::CanvasGroup& AddGroup(Ref<E::GameObject> holder)
    {
        return *static_cast<::CanvasGroup*>(
            static_cast<::Object*>(GetScriptObjectNativePtr(holder->AddComponent(Durnex::TypeOf<E::CanvasGroup>()).Get())));
    }

    TestMonotonicClock m_RealTime;
    std::optional<MadeManager<TimeManager>> m_Time;
    Ref<E::GameObject> m_Canvas;
};

// Colours compare to a byte: what the renderer will draw.
inline ::testing::AssertionResult SameTint(E::Color got, E::Color expected)
{
    const auto byte = [](float channel) { return static_cast<int>(channel * 255.0F + 0.5F); };
    if (byte(got.r) == byte(expected.r) && byte(got.g) == byte(expected.g) && byte(got.b) == byte(expected.b) &&
        byte(got.a) == byte(expected.a))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << got.r << ", " << got.g << ", " << got.b << ", " << got.a << ") is not ("
                                         << expected.r << ", " << expected.g << ", " << expected.b << ", " << expected.a << ")";
}
} // namespace UITestScene
