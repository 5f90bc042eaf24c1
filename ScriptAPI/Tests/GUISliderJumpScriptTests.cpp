// A slider press in the track beside the thumb jumps the thumb's centre
// under the pointer. A track exactly as long as its thumb has no pixel per
// value, so the value under the pointer divides by nothing: the press and
// the drag after it must still hand back a number.
#include <gtest/gtest.h>
#include <cmath>
#include <optional>
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/ObjectGUIState.h"
#include "ScriptAPI/GUI.h"
#include "ScriptAPI/TestSupport/GUIPassSupport.h"
#include "ScriptAPI/Tests/EngineImageFixture.h"

namespace GUISliderJumpScriptTests
{
namespace E = OrvelEngine;
using Durnex::Ref;

constexpr const char* kSliderJumpImage = "GUISliderJumpScripts.dll";

void RegisterSliderJumpScripts(Durnex::Image*)
{
    Durnex::OpenImage("OrvelEngine.dll");
}

namespace
{
class GUISliderJumpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Log.emplace();
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kSliderJumpImage, &RegisterSliderJumpScripts));
        m_Manager = EngineScriptStartup::InstallScriptManager(kSliderJumpImage);
        ASSERT_NE(GetGUIStatePtr(), nullptr);
    }
    void TearDown() override
    {
        GetGUIState().SetCurrentEventRecord(nullptr);
        GetGUIIDState().hotControl = 0;
        m_Log.reset();
        EngineScriptStartup::StopEngine(m_Manager);
    }

    // The slider's call in one pass of the event alone.
    float SliderPass(int64_t type, Vector2f mouse, float value)
    {
        float result = 0.0F;
        System::Exception* raised = GUIPassSupport::RunPass(m_Ids, type, mouse, [&] {
            if (m_Track.Get() == nullptr)
            {
                // The track keeps 6 pixels above and below the thumb, which
                // fills the track's whole length.
                m_Track = GUIPassSupport::FixedSizeStyle(0.0F, 0.0F);
                static_cast<::GUIStyle*>(m_Track->m_Ptr)->m_Padding = RectOffset{0, 0, 6, 6};
                m_Thumb = GUIPassSupport::FixedSizeStyle(kTrack.width, 0.0F);
            }
            m_Id = E::GUIUtility::GetControlIDForRect(E::GUI::sliderHint, 0, kTrack);
            result = E::GUI::SliderCore(kTrack, value, 0.0F, 0.0F, 100.0F, m_Track, m_Thumb, true, m_Id);
        });
        EXPECT_EQ(raised, nullptr);
        return result;
    }

    static constexpr E::Rect kTrack{0.0F, 0.0F, 20.0F, 40.0F};
    ObjectGUIState m_Ids;
    DurnexManager* m_Manager = nullptr;
    std::optional<TestSupport::LogCapture> m_Log;
    Ref<E::GUIStyle> m_Track;
    Ref<E::GUIStyle> m_Thumb;
    int32_t m_Id = 0;
};

TEST_F(GUISliderJumpTest, AJumpOnATrackWithoutTravelKeepsANumber)
{
    // The thumb covers y 6..34 of the track: presses above or below it
    // jump. Off the thumb's centre line every value lies one way of the
    // pointer; on it, the value the slider has is the one under it.
    struct Case
    {
        const char* name;
        float pressX;
        float expected;
    };
    const Case cases[] = {{"on the thumb's centre line", 10.0F, 40.0F},
                          {"left of it", 4.0F, 0.0F},
                          {"right of it", 16.0F, 100.0F}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const float pressed = SliderPass(kEventMouseDown, Vector2f(c.pressX, 2), 40.0F);
        EXPECT_FALSE(std::isnan(pressed));
        EXPECT_EQ(pressed, c.expected);
        EXPECT_EQ(GetGUIIDState().hotControl, m_Id) << "the jump takes the slider";
        EXPECT_EQ(GetGUIState().changed, 1);
        const float dragged = SliderPass(kEventMouseDrag, Vector2f(c.pressX, 2), pressed);
        EXPECT_FALSE(std::isnan(dragged)) << "the drag goes on from a number";
        EXPECT_EQ(dragged, c.expected);
        SliderPass(kEventMouseUp, Vector2f(c.pressX, 2), dragged);
        EXPECT_EQ(GetGUIIDState().hotControl, 0);
        GetGUIState().changed = 0;
    }
}
} // namespace
} // namespace GUISliderJumpScriptTests
