// A GUIText's built-in default font across two engine runs of one process:
// a later run hands instance ids out from the top again, so a font kept by
// id from the earlier run would name whatever object has that id now.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/Tests/TextLayoutTestSupport.h"

namespace
{
Font* s_GUITextRunBuiltinFont = nullptr;

class GUITextRunFixture : public texttest::TextLayoutTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        TextLayoutTest::RegisterExtraClassCallbacks();
        Shader::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
        GUIElement::RegisterClassCallbacks();
        GUIText::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        TextLayoutTest::SetUp();
        s_GUITextRunBuiltinFont = nullptr;
        SetBuiltinFontFinder([](ClassID, const char*) -> Object* { return s_GUITextRunBuiltinFont; });
    }
    void TearDown() override
    {
        s_GUITextRunBuiltinFont = nullptr;
        TextLayoutTest::TearDown();
    }

public:
    // A bitmap font with a material of its own, kept for the run.
    Font& FontWithMaterial()
    {
        Font& font = NewBitmapFont();
        font.SetMaterial(PPtr<Material>(&Keep(Make<Material>())));
        return font;
    }
    Font& BareFont() { return NewBitmapFont(); }
    GUIText& Text() { return Keep(Make<GUIText>()); }
};

using GUITextRun = FixtureEngineRun<GUITextRunFixture>;

TEST(GUITextDefaultFontTest, ALaterEngineRunLooksTheBuiltInFontUpAgainThoughItsOldIdNamesAnotherFont)
{
    InstanceID firstRunId = 0;
    {
        GUITextRun run;
        Font& builtin = run.FontWithMaterial();
        s_GUITextRunBuiltinFont = &builtin;
        Font* font = nullptr;
        Material* material = nullptr;
        run.Text().GetFontAndMaterial(font, material);
        ASSERT_EQ(font, &builtin);
        firstRunId = builtin.GetInstanceID();
    }
    GUITextRun run;
    // A font of the new run, with no material, takes the old id.
    InstanceID taken = 0;
    for (int i = 0; i < 1000 && taken != firstRunId; ++i)
        taken = run.BareFont().GetInstanceID();
    ASSERT_EQ(taken, firstRunId) << "a font of the new run carries the old built-in font's id";
    Font& builtin = run.FontWithMaterial();
    s_GUITextRunBuiltinFont = &builtin;
    TestSupport::LogCapture log;
    Font* font = nullptr;
    Material* material = nullptr;
    run.Text().GetFontAndMaterial(font, material);
    EXPECT_EQ(font, &builtin) << "this run's built-in font, not the object under the old id";
    EXPECT_EQ(material, builtin.GetMaterial().Get());
    EXPECT_EQ(log.Errors(), std::vector<std::string>{});
}
} // namespace
