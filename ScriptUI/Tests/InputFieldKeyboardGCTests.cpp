// The on-screen keyboard the input fields share is class-wide state: only
// the class's static field holds it while it is open, the collector must see
// it there, and stopping the runtime clears it.
#include <gtest/gtest.h>
#include <optional>
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Misc/TestSupport/FakeKeyboardShell.h"
#include "ScriptUI/Controls/InputField.h"
#include "ScriptUI/TestSupport/ScriptUITestScene.h"

namespace InputFieldKeyboardGCTests
{
using namespace UITestScene;
namespace
{
// The test stops the runtime itself, once.
class InputFieldKeyboardGCTest : public Fixture
{
protected:
    void TearDown() override
    {
        if (!m_Stopped)
            Fixture::TearDown();
    }
    void StopRuntime()
    {
        m_Stopped = true;
        Fixture::TearDown();
    }
    bool m_Stopped = false;
};
} // namespace

TEST_F(InputFieldKeyboardGCTest, TheSharedKeyboardLivesThroughACollectionAndIsClearedWhenTheRuntimeStops)
{
    std::optional<FakeKeyboardShell> shell(std::in_place);
    MapCanvasShaders();
    Ref<E::GameObject> canvas = MakeCanvas("Canvas");
    Ref<ScriptUI::InputField> field = MakeRect("Field", canvas)->AddComponent<ScriptUI::InputField>();
    field->SetText(S("kept"));
    field->BeginEditing();
    ASSERT_EQ(shell->opens.size(), 1u);
    ASSERT_NE(ScriptUI::InputField::sharedKeyboard.Get(), nullptr);

    Durnex::CollectGarbage();
    for (int i = 0; i < 1000; ++i)
        Durnex::New<ScriptUI::InputSubmitEvent>();
    Durnex::CollectGarbage();
    Durnex::RunPendingFinalizers();
    EXPECT_EQ(shell->closes, 0) << "the open keyboard was not finalized";
    ASSERT_NE(ScriptUI::InputField::sharedKeyboard.Get(), nullptr);
    EXPECT_TRUE(ScriptUI::InputField::sharedKeyboard->get_active());
    shell->text = "typed";
    EXPECT_EQ(Durnex::StringToUtf8(ScriptUI::InputField::sharedKeyboard->get_text()), "typed");
    field = nullptr;
    canvas = nullptr;

    StopRuntime();
    EXPECT_EQ(ScriptUI::InputField::sharedKeyboard.Get(), nullptr);
    shell.reset();
}
} // namespace InputFieldKeyboardGCTests
