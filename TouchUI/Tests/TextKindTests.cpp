// The text fades on the kit's player bench: real texts whose meshes are read
// back from the engine's, the kit's animator pumped by player frames on the
// kit's animation clock; the colour reaches the text and its mesh, and
// restarting every animation leaves text fades running on.
#include <gtest/gtest.h>
#include "TouchUI/Animation/AnimationKinds.h"
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/Tests/TextPlayerBench.h"
#include "TouchUI/Text/BitmapText.h"

namespace TextKindTests
{
namespace
{
using namespace kit_test;
using OrvelEngine::Color;

float& KitClock()
{
    static float s_Now = 0.0F;
    return s_Now;
}

class TextKindTest : public kit_player::TextPlayerBench
{
protected:
    TextKindTest() : TextPlayerBench("text-kinds") {}
    void SetUp() override
    {
        KitClock() = 0.0F;
        kit_player::BenchParts parts;
        parts.animationClock = [] { return KitClock(); };
        ASSERT_NO_FATAL_FAILURE(StartTextBench(parts));
    }
    void TearDown() override { StopTextBench(); }

    // The kit's clock moved on, then one player frame.
    void FrameAfter(float seconds)
    {
        KitClock() += seconds;
        ASSERT_NO_FATAL_FAILURE(Frame());
    }
};

TEST_F(TextKindTest, ATextTintColoursTheTextAndItsMesh)
{
    BitmapText* text = NewText();
    text->SetText(u"AB");
    text->SetColor(Color{1, 1, 1, 1});
    TextTint::Do(text, AnimationMode::To, &KitoAnimation::Linear, {}, {}, Color{0, 0, 1, 1}, 1.0F, 0.0F);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    EXPECT_NEAR(text->get_Color().r, 0.5F, 1e-5F);
    EngineMeshContents mesh = MeshContentsOf(*text);
    ASSERT_FALSE(mesh.colors.empty());
    EXPECT_NEAR(mesh.colors[0].r, 0.5F, kEngineColorTolerance);
    AnimationRunner::RestartAll();
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.6F));
    EXPECT_EQ(text->get_Color().r, 0.0F);
    mesh = MeshContentsOf(*text);
    ASSERT_FALSE(mesh.colors.empty());
    EXPECT_EQ(mesh.colors[0].b, 1.0F);
    EXPECT_EQ(AnimationRunner::get_Count(), 0);

    // The alpha fade keeps the text's own colour.
    TextAlpha::Do(text, AnimationMode::FromTo, &KitoAnimation::Linear, {}, {}, Color{1, 1, 1, 0}, Color{1, 1, 1, 1}, 1.0F, 0.0F);
    EXPECT_EQ(text->get_Color().a, 0.0F);
    EXPECT_EQ(text->get_Color().b, 1.0F);
    EXPECT_EQ(text->get_Color().r, 0.0F);
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}
} // namespace
} // namespace TextKindTests
