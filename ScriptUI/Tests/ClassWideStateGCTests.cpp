// The UI's class-wide state lives in static fields registered with the class
// builder: the collector sees it, and stopping the runtime clears it, so a
// later start never reaches objects of a heap that is gone.
#include <gtest/gtest.h>
#include "ScriptUI/Controls/Selectable.h"
#include "ScriptUI/Graphics/CanvasGraphicTable.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "ScriptAPI/TestSupport/BitmapTestFont.h"
#include "ScriptUI/Graphics/StencilMaterialCache.h"
#include "ScriptUI/Graphics/Text.h"
#include "ScriptUI/TestSupport/ScriptUITestScene.h"

namespace ClassWideStateGCTests
{
using namespace UITestScene;

namespace
{
// Adds nothing to Fixture but a suite name; deriving from it lets the test body call
// Fixture::SetUp and Fixture::TearDown itself.
class ClassWideStateTest : public Fixture
{
};

TEST_F(ClassWideStateTest, ClassWideStateIsMadeOnUseAndClearedWhenTheRuntimeStops)
{
    MapCanvasShaders();
    Ref<E::GameObject> canvas = MakeCanvas("Canvas");
    Ref<E::GameObject> mask = MakeRect("Mask", canvas);
    AddGraphic(mask);
    mask->AddComponent<ScriptUI::Mask>();
    Ref<QuadGraphic> inside = AddGraphic(MakeRect("Inside", mask));
    ASSERT_TRUE(inside->GetMaterial());
    Ref<E::Font> font = MakeBitmapTestFont();
    Ref<ScriptUI::Text> text = AddGraphic<ScriptUI::Text>(MakeRect("Text", canvas));
    text->set_font(font);
    text->set_text(S("kept"));
    Ref<ScriptUI::Selectable> control = MakeRect("Control", canvas)->AddComponent<ScriptUI::Selectable>();
    // The first of two render passes. The regeneration count of 2 expected further down is this
    // pass plus the one after the colour change.
    SendWillRender();
    EXPECT_NE(ScriptUI::Text::s_DefaultText.Get(), nullptr);
    // This field and the next are asserted because later lines call through them, and a null there
    // would crash the run instead of failing the test.
    ASSERT_NE(ScriptUI::Selectable::s_AllSelectables.Get(), nullptr);
    ASSERT_NE(ScriptUI::FontRebuildTracker::s_Tracked.Get(), nullptr);
    EXPECT_NE(ScriptUI::CanvasRebuildRegistry::s_Instance.Get(), nullptr);
    EXPECT_NE(ScriptUI::CanvasGraphicTable::s_Instance.Get(), nullptr);
    EXPECT_NE(ScriptUI::UIListPool::s_ComponentListPool.Get(), nullptr);
    EXPECT_NE(ScriptUI::UIListPool::s_CanvasListPool.Get(), nullptr);
    EXPECT_NE(ScriptUI::UIGraphic::s_VertexListPool.Get(), nullptr);
    EXPECT_NE(ScriptUI::UIGraphic::s_DefaultUI.Get(), nullptr);
    EXPECT_NE(ScriptUI::StencilMaterialCache::m_List.Get(), nullptr);
    EXPECT_EQ(ScriptUI::StencilMaterialCache::m_List->get_Count(), 1);

    // A full collection keeps what only the static fields hold.
    Durnex::CollectGarbage();
    // Unreferenced objects allocated after the collection can take over freed memory, so an entry
    // that was wrongly collected is likely to show as a wrong value in the checks below.
    for (int i = 0; i < 1000; ++i)
        Durnex::New<ScriptUI::StencilMaterialEntry>();
    // A changed colour makes the graphic regenerate, so the second pass has to work with the
    // class-wide state as the collection left it.
    inside->SetColor(E::Color{0.5F, 0.5F, 0.5F, 1.0F});
    SendWillRender();
    EXPECT_EQ(inside->regenerations, 2);
    EXPECT_EQ(ScriptUI::StencilMaterialCache::m_List->get_Count(), 1);
    Ref<ScriptUI::TrackedTexts> tracked;
    EXPECT_TRUE(ScriptUI::FontRebuildTracker::s_Tracked->TryGetValue(font, tracked));
    ASSERT_NE(tracked.Get(), nullptr);
    EXPECT_EQ(tracked->get_Count(), 1) << "the tracked text survived the collection";
    EXPECT_EQ(tracked->get_Item(0).Get(), text.Get());
    ASSERT_EQ(ScriptUI::Selectable::s_AllSelectables->get_Count(), 1) << "the enabled control's list survived";
    EXPECT_EQ(ScriptUI::Selectable::s_AllSelectables->get_Item(0).Get(), control.Get());
    control = nullptr;
    text = nullptr;
    // The native font is reached through its script object, so it is destroyed before the
    // reference is cleared and while the runtime still runs.
    DestroyObjectImmediate(static_cast<::Object*>(GetScriptObjectNativePtr(font.Get())));
    font = nullptr;

    // Called by hand so that the fields can be read after the runtime has stopped; they are
    // compared as raw pointers and not followed. A failed ASSERT above leaves the body before this
    // line, and the fixture's own tear-down is then the only one.
    Fixture::TearDown();
    EXPECT_EQ(ScriptUI::CanvasRebuildRegistry::s_Instance.Get(), nullptr);
    EXPECT_EQ(ScriptUI::CanvasGraphicTable::s_Instance.Get(), nullptr);
    EXPECT_EQ(ScriptUI::UIListPool::s_ComponentListPool.Get(), nullptr);
    EXPECT_EQ(ScriptUI::UIListPool::s_CanvasListPool.Get(), nullptr);
    EXPECT_EQ(ScriptUI::UIGraphic::s_VertexListPool.Get(), nullptr);
    EXPECT_EQ(ScriptUI::UIGraphic::s_DefaultUI.Get(), nullptr);
    EXPECT_EQ(ScriptUI::StencilMaterialCache::m_List.Get(), nullptr);
    EXPECT_EQ(ScriptUI::Text::s_DefaultText.Get(), nullptr);
    EXPECT_EQ(ScriptUI::FontRebuildTracker::s_Tracked.Get(), nullptr);
    EXPECT_EQ(ScriptUI::Selectable::s_AllSelectables.Get(), nullptr);
    Fixture::SetUp(); // for the fixture's own tear-down
}
} // namespace
} // namespace ClassWideStateGCTests
