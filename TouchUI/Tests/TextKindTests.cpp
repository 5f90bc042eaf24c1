// The text fades on real kit texts (over the text bench's recording
// engines): the colour reaches the text and its mesh, and restarting every
// animation leaves text fades running on.
#include <gtest/gtest.h>
#include <set>
#include "TouchUI/Animation/AnimationKinds.h"
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/TestSupport/RecordingAnimationEngine.h"
#include "TouchUI/TestSupport/TextBench.h"
#include "TouchUI/Text/BitmapText.h"

namespace TextKindTests
{
namespace
{
using OrvelEngine::Color;

// The recording engine, with real texts as the text targets.
class RealTextEngine : public kit_test::RecordingAnimationEngine
{
public:
    bool IsLive(const void* o) override { return texts.count(o) != 0 || RecordingAnimationEngine::IsLive(o); }
    Color TextColor(BitmapText* t) override { return t->get_Color(); }
    void SetTextColor(BitmapText* t, Color c) override { t->SetColor(c); }
    std::set<const void*> texts;
};

class TextKindTest : public ::testing::Test
{
protected:
    kit_test::TextBench bench;
    RealTextEngine engine;
    void TearDown() override { AnimationRunner::ClearState(); }
};

TEST_F(TextKindTest, ATextTintColoursTheTextAndItsMesh)
{
    BitmapText* text = bench.NewText();
    text->SetText(u"AB");
    text->SetColor(Color{1, 1, 1, 1});
    engine.texts.insert(text);
    TextTint::Do(text, AnimationMode::To, &KitoAnimation::Linear, {}, {}, Color{0, 0, 1, 1}, 1.0F, 0.0F);
    engine.Frame(0.5F);
    EXPECT_NEAR(text->get_Color().r, 0.5F, 1e-5F);
    kit_test::RecordingMesh* mesh = bench.MeshOf(*text);
    ASSERT_NE(mesh, nullptr);
    ASSERT_FALSE(mesh->colors.empty());
    EXPECT_NEAR(mesh->colors[0].r, 0.5F, 1e-5F);
    AnimationRunner::RestartAll();
    engine.Frame(0.6F);
    EXPECT_EQ(text->get_Color().r, 0.0F);
    EXPECT_EQ(mesh->colors[0].b, 1.0F);
    EXPECT_EQ(AnimationRunner::get_Count(), 0);

    // The alpha fade keeps the text's own colour.
    TextAlpha::Do(text, AnimationMode::FromTo, &KitoAnimation::Linear, {}, {}, Color{1, 1, 1, 0}, Color{1, 1, 1, 1}, 1.0F, 0.0F);
    EXPECT_EQ(text->get_Color().a, 0.0F);
    EXPECT_EQ(text->get_Color().b, 1.0F);
    EXPECT_EQ(text->get_Color().r, 0.0F);
}
} // namespace
} // namespace TextKindTests
