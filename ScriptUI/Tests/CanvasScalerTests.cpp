// The canvas scaler: the factor from the screen against the reference
// resolution (log blend, expand, shrink), from the screen's density in a
// physical unit (the fallback density when it is unknown), the fixed factor,
// and a world canvas's dynamic pixels per unit whatever the mode. The canvas
// hears only of changed values, so a factor of exactly 1 right after
// enabling leaves the canvas's own factor alone.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Runtime/Core/Utilities.h"
#include "Runtime/Misc/ScreenManager.h"
#include "ScriptUI/TestSupport/LayoutTestSupport.h"

namespace CanvasScalerTests
{
using namespace LayoutTestSupport;

namespace
{
// Each test adds a scaler to the fixture's canvas object, changes settings and calls Update
// itself, then reads the result from the canvas. What is checked is therefore what the canvas was
// told, not what the scaler holds.
class CanvasScalerTest : public LayoutFixture
{
protected:
    void SetUp() override
    {
        LayoutFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that call, so it is asked for before
        // the canvas object is used.
        if (HasFatalFailure())
            return;
        // An existing screen manager is used as it is; only one made here is noted, so that
        // TearDown does not destroy somebody else's.
        if (ScreenManager::Get() == nullptr)
        {
            CreateScreenManager();
            m_MadeScreen = true;
        }
        // Twice the default reference width of 800 but just the reference height of 600: the width
        // gives 2 and the height 1, so the match modes can be told apart.
        UseScreen(1600, 600);
        m_Canvas = m_CanvasObject->GetComponent<E::Canvas>();
        NativeCanvas().SetRenderMode(0); // a screen-space overlay
    }
    void TearDown() override
    {
        // The density is set through a free function, not on an object of the test, so it is put
        // back here whether or not the test changed it.
        OrvelSetConfiguredScreenDpi(-1.0F);
        if (m_MadeScreen)
            DestroyScreenManager();
        LayoutFixture::TearDown();
    }
    // Surface and rendering size are set together, so that they agree whichever of them is read.
    static void UseScreen(int width, int height)
    {
        SetIOSSurfaceSizeAndOrientation(width, height, 1);
        SetIOSRenderingSize(width, height);
    }
    ::Canvas& NativeCanvas() { return *static_cast<::Canvas*>(static_cast<::Object*>(GetScriptObjectNativePtr(m_Canvas.Get()))); }
    // Adds the scaler and sets its mode without calling Update. The scaler is enabled with its
    // default settings first, which is what the test of a factor of 1 depends on.
    Ref<ScriptUI::CanvasScaler> AddScaler(ScriptUI::CanvasScaleMode mode)
    {
        Ref<ScriptUI::CanvasScaler> scaler;
        Script([&] {
            scaler = m_CanvasObject->AddComponent<ScriptUI::CanvasScaler>();
            scaler->set_scaleMode(static_cast<int32_t>(mode));
        });
        return scaler;
    }
    // Reads the factor through the script-side canvas, inside Script like the other script calls
    // here.
    float ScaleFactor()
    {
        float factor = 0.0F;
        Script([&] { factor = m_Canvas->get_scaleFactor(); });
        return factor;
    }
    float ReferencePixelsPerUnit()
    {
        float pixels = 0.0F;
        Script([&] { pixels = m_Canvas->get_referencePixelsPerUnit(); });
        return pixels;
    }

    Ref<E::Canvas> m_Canvas;
    bool m_MadeScreen = false;
};

TEST_F(CanvasScalerTest, TheScreenAgainstTheReferenceResolutionGivesTheFactor)
{
    Ref<ScriptUI::CanvasScaler> scaler = AddScaler(ScriptUI::CanvasScaleMode::ScreenRelative);
    // The defaults: 100 pixels per unit, factor 1, 800 x 600 by width, points at 96 dpi, 1 dynamic pixel per unit.
    EXPECT_EQ(scaler->get_referencePixelsPerUnit(), 100.0F);
    EXPECT_EQ(scaler->get_scaleFactor(), 1.0F);
    EXPECT_EQ(scaler->get_referenceResolution().x, 800.0F);
    EXPECT_EQ(scaler->get_referenceResolution().y, 600.0F);
    EXPECT_EQ(scaler->get_screenMatchMode(), 0);
    EXPECT_EQ(scaler->get_widthHeightBlend(), 0.0F);
    EXPECT_EQ(scaler->get_physicalUnit(), static_cast<int32_t>(ScriptUI::PhysicalUnit::Points));
    EXPECT_EQ(scaler->get_fallbackScreenDpi(), 96.0F);
    EXPECT_EQ(scaler->get_defaultSpriteDpi(), 96.0F);
    EXPECT_EQ(scaler->get_dynamicPixelsPerUnit(), 1.0F);
    // The screen gives 1600 / 800 = 2 by width and 600 / 600 = 1 by height. The log blend mixes
    // the exponents 1 and 0, so a blend of 0.5 gives 2 to the power 0.5, about 1.4142, not the
    // plain mean 1.5. Expanding takes the smaller ratio, 1, and shrinking the larger, 2.
    const struct
    {
        ScriptUI::ScreenMatchMode match;
        float blend;
        float factor;
    } cases[] = {
        {ScriptUI::ScreenMatchMode::BlendLog, 0.0F, 2.0F},
        {ScriptUI::ScreenMatchMode::BlendLog, 1.0F, 1.0F},
        {ScriptUI::ScreenMatchMode::BlendLog, 0.5F, 1.4142135F},
        {ScriptUI::ScreenMatchMode::BlendLog, 7.0F, 1.0F}, // the blend clamped to 1
        {ScriptUI::ScreenMatchMode::ExpandCanvas, 0.0F, 1.0F},
        {ScriptUI::ScreenMatchMode::ShrinkCanvas, 0.0F, 2.0F},
    };
    // One scaler goes through all the cases, so each sets both the match mode and the blend rather
    // than inheriting them.
    for (const auto& c : cases)
    {
        Script([&] {
            scaler->set_screenMatchMode(static_cast<int32_t>(c.match));
            scaler->set_widthHeightBlend(c.blend);
            scaler->Update();
        });
        EXPECT_NEAR(ScaleFactor(), c.factor, 1e-5F) << static_cast<int>(c.match) << " blend " << c.blend;
        EXPECT_EQ(ReferencePixelsPerUnit(), 100.0F);
    }
    // A new screen size: the next update gives its factor.
    UseScreen(400, 300);
    // 400 / 800 and 300 / 600 are both 0.5, so the match mode and blend left over from the last
    // case do not affect the result.
    Script([&] { scaler->Update(); });
    EXPECT_NEAR(ScaleFactor(), 0.5F, 1e-6F);
}

TEST_F(CanvasScalerTest, TheScreenDensityInAPhysicalUnitGivesTheFactor)
{
    Ref<ScriptUI::CanvasScaler> scaler = AddScaler(ScriptUI::CanvasScaleMode::PhysicalSize);
    // The factor is the density over the number of units in an inch, and the reference pixels per
    // unit are 100 times that number over the sprite density of 96. For points: 326 / 72 is about
    // 4.528, and 100 * 72 / 96 = 75. A density of 0 counts as unknown, so the centimetre case uses
    // the fallback: 96 / 2.54 is about 37.795.
    const struct
    {
        float dpi;
        ScriptUI::PhysicalUnit unit;
        float factor;
        float pixelsPerUnit;
    } cases[] = {
        {326.0F, ScriptUI::PhysicalUnit::Points, 326.0F / 72.0F, 75.0F},
        {0.0F, ScriptUI::PhysicalUnit::Centimeters, 37.795277F, 100.0F * 2.54F / 96.0F},
        {326.0F, ScriptUI::PhysicalUnit::Inches, 326.0F, 100.0F / 96.0F},
        {326.0F, ScriptUI::PhysicalUnit::Millimeters, 326.0F / 25.4F, 100.0F * 25.4F / 96.0F},
        {326.0F, ScriptUI::PhysicalUnit::Picas, 326.0F / 6.0F, 100.0F * 6.0F / 96.0F},
    };
    for (const auto& c : cases)
    {
        // The density has to be in place before Update, which works out both values from it.
        OrvelSetConfiguredScreenDpi(c.dpi);
        Script([&] {
            scaler->set_physicalUnit(static_cast<int32_t>(c.unit));
            scaler->Update();
        });
        EXPECT_NEAR(ScaleFactor(), c.factor, 1e-3F) << c.dpi << " " << static_cast<int>(c.unit);
        EXPECT_NEAR(ReferencePixelsPerUnit(), c.pixelsPerUnit, 1e-4F) << static_cast<int>(c.unit);
    }
    EXPECT_NEAR(326.0F / 72.0F, 4.5278F, 1e-4F);
}

TEST_F(CanvasScalerTest, AFactorOfOneRightAfterEnablingLeavesTheCanvasFactorAlone)
{
    // Set on the native canvas before the scaler exists, so the 3 survives only if the scaler
    // tells the canvas nothing.
    NativeCanvas().SetScaleFactor(3.0F);
    Ref<ScriptUI::CanvasScaler> scaler = AddScaler(ScriptUI::CanvasScaleMode::FixedPixels);
    EXPECT_EQ(ScaleFactor(), 3.0F) << "1 is what the scaler last told";
    Script([&] {
        scaler->set_scaleFactor(2.0F);
        scaler->Update();
    });
    EXPECT_EQ(ScaleFactor(), 2.0F);
    Script([&] {
        // The same 1 that went untold above is passed on now, because the scaler last told 2.
        scaler->set_scaleFactor(1.0F);
        scaler->Update();
    });
    EXPECT_EQ(ScaleFactor(), 1.0F) << "a change to 1 is told";
    // Disabled: the canvas goes back to 1 and 100.
    Script([&] {
        // Both values are moved away from 1 and 100 first, so that the reset on disabling shows.
        scaler->set_scaleFactor(4.0F);
        scaler->set_referencePixelsPerUnit(50.0F);
        scaler->Update();
        EXPECT_EQ(m_Canvas->get_referencePixelsPerUnit(), 50.0F);
        scaler->set_enabled(false);
    });
    EXPECT_EQ(ScaleFactor(), 1.0F);
    EXPECT_EQ(ReferencePixelsPerUnit(), 100.0F);
}

TEST_F(CanvasScalerTest, AnInfiniteFactorOrDensityFromZeroSettingsLeavesTheCanvasAsItWas)
{
    Ref<ScriptUI::CanvasScaler> scaler = AddScaler(ScriptUI::CanvasScaleMode::FixedPixels);
    OrvelSetConfiguredScreenDpi(0.0F); // unknown: the fallback of 96
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        ScriptUI::CanvasScaleMode mode;
        ScriptUI::ScreenMatchMode match;
        E::Vector2 reference;
        float fixedFactor;
        float spriteDpi;
        float factor; // what the canvas keeps or takes
    };
    // In the first two rows 1600 / 0 is infinite, so the canvas keeps its 2. The last row shows
    // that the two values are judged apart: the factor 96 / 72 is finite and taken, while 100 * 72
    // / 0 is infinite and leaves the pixels per unit at 100.
    const Case cases[] = {
        {"shrink to a zero reference width", ScriptUI::CanvasScaleMode::ScreenRelative,
         ScriptUI::ScreenMatchMode::ShrinkCanvas, E::Vector2{0.0F, 600.0F}, 2.0F, 96.0F, 2.0F},
        {"width matched to a zero reference width", ScriptUI::CanvasScaleMode::ScreenRelative,
         ScriptUI::ScreenMatchMode::BlendLog, E::Vector2{0.0F, 600.0F}, 2.0F, 96.0F, 2.0F},
        {"an infinite fixed factor", ScriptUI::CanvasScaleMode::FixedPixels, ScriptUI::ScreenMatchMode::BlendLog,
         E::Vector2{800.0F, 600.0F}, infinity, 96.0F, 2.0F},
        {"a zero sprite density", ScriptUI::CanvasScaleMode::PhysicalSize, ScriptUI::ScreenMatchMode::BlendLog,
         E::Vector2{800.0F, 600.0F}, 2.0F, 0.0F, 96.0F / 72.0F},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case starts again from a factor of 2 and 100 pixels per unit, so a value kept from
        // the case before cannot pass for the expected one.
        Script([&] {
            scaler->set_scaleMode(static_cast<int32_t>(ScriptUI::CanvasScaleMode::FixedPixels));
            scaler->set_scaleFactor(2.0F);
            scaler->set_referenceResolution(E::Vector2{800.0F, 600.0F});
            scaler->set_defaultSpriteDpi(96.0F);
            scaler->Update();
        });
        // Asserted, since the expectation that the canvas keeps its 2 says nothing unless it had
        // it.
        ASSERT_EQ(ScaleFactor(), 2.0F);
        ASSERT_EQ(ReferencePixelsPerUnit(), 100.0F);
        // All settings change in one go before the single Update, so no half-changed mixture of
        // old and new ones is applied by it.
        Script([&] {
            scaler->set_scaleMode(static_cast<int32_t>(c.mode));
            scaler->set_screenMatchMode(static_cast<int32_t>(c.match));
            scaler->set_widthHeightBlend(0.0F);
            scaler->set_referenceResolution(c.reference);
            scaler->set_scaleFactor(c.fixedFactor);
            scaler->set_defaultSpriteDpi(c.spriteDpi);
            scaler->Update();
        });
        EXPECT_NEAR(ScaleFactor(), c.factor, 1e-5F);
        EXPECT_EQ(ReferencePixelsPerUnit(), 100.0F);
        // The canvas's factor also shows in its transform's scale, where an infinite one would
        // spread to everything below, so the scale is checked too.
        const Vector3f scale = NativeCanvas().GetGameObject().GetTransform()->GetLocalScale();
        EXPECT_TRUE(std::isfinite(scale.x) && std::isfinite(scale.y) && std::isfinite(scale.z));
    }
}

TEST_F(CanvasScalerTest, AWorldCanvasUsesItsDynamicPixelsPerUnitAndANestedCanvasIsLeftAlone)
{
    NativeCanvas().SetRenderMode(2);
    Ref<ScriptUI::CanvasScaler> scaler = AddScaler(ScriptUI::CanvasScaleMode::ScreenRelative);
    Script([&] {
        // The screen mode would give 1600 / 800 = 2 here; 5 shows that a world canvas takes this
        // setting instead.
        scaler->set_dynamicPixelsPerUnit(5.0F);
        scaler->Update();
    });
    EXPECT_EQ(ScaleFactor(), 5.0F);

    // A canvas below the fixture's own: its scaler's 9 must reach neither it nor the root, and it
    // reports the root's 5.
    Ref<E::GameObject> nested = MakeCanvas("Nested", m_CanvasObject);
    Script([&] {
        Ref<ScriptUI::CanvasScaler> inner = nested->AddComponent<ScriptUI::CanvasScaler>();
        inner->set_scaleFactor(9.0F);
        inner->Update();
        EXPECT_EQ(nested->GetComponent<E::Canvas>()->get_scaleFactor(), 5.0F) << "its root's factor";
    });
    // No canvas at all: nothing happens.
    Script([&] {
        // The object has no canvas, so both Update and the reset on disabling have to cope without
        // one.
        Ref<ScriptUI::CanvasScaler> lone = MakeRect("Lone")->AddComponent<ScriptUI::CanvasScaler>();
        lone->set_scaleFactor(9.0F);
        lone->Update();
        lone->set_enabled(false);
    });
    // Read after both scalers above have run, to show that neither touched the root canvas.
    EXPECT_EQ(ScaleFactor(), 5.0F);
}

TEST_F(CanvasScalerTest, EverySettingCarriesTheTextThatExplainsIt)
{
    // The settings are looked up by name through the script runtime's reflection, so renaming a
    // field means changing its row below.
    Durnex::Class* klass =
        Durnex::FindClass(Durnex::FindOpenImage(kScriptUIImageName), kScriptUINamespace, "CanvasScaler");
    Durnex::Class* serializeField =
        Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "SerializeField");
    ASSERT_NE(klass, nullptr);
    // One row for each setting, with the text compared in full; a new setting is covered only once
    // it has a row here.
    const struct
    {
        const char* field;
        const char* tooltip;
    } tips[] = {
        {"scaleMode", "Determines how UI elements in the Canvas are scaled."},
        {"referencePixelsPerUnit",
         "If a sprite has this 'Pixels Per Unit' setting, then one pixel in the sprite will cover one unit in the UI."},
        {"scaleFactor", "Scales all UI elements in the Canvas by this factor."},
        {"referenceResolution",
         "The resolution the UI layout is designed for. If the screen resolution is larger, the UI will be scaled up, "
         "and if it's smaller, the UI will be scaled down. This is done in accordance with the Screen Match Mode."},
        {"screenMatchMode",
         "A mode used to scale the canvas area if the aspect ratio of the current resolution doesn't fit the reference "
         "resolution."},
        {"widthHeightBlend",
         "Determines if the scaling is using the width or height as reference, or a mix in between."},
        {"physicalUnit", "The physical unit to specify positions and sizes in."},
        {"fallbackScreenDpi", "The DPI to assume if the screen DPI is not known."},
        {"defaultSpriteDpi",
         "The pixels per inch to use for sprites that have a 'Pixels Per Unit' setting that matches the 'Reference "
         "Pixels Per Unit' setting."},
        {"dynamicPixelsPerUnit",
         "The amount of pixels per unit to use for dynamically created bitmaps in the UI, such as Text."},
    };
    for (const auto& tip : tips)
    {
        const Durnex::Field* field = Durnex::FindField(klass, tip.field);
        // Asserted before the attribute lookup, which needs a field; the name tells which row
        // failed.
        ASSERT_NE(field, nullptr) << tip.field;
        auto* attribute =
            static_cast<E::TooltipAttribute*>(Durnex::FieldAttribute(field, Durnex::ClassOf<E::TooltipAttribute>()));
        ASSERT_NE(attribute, nullptr) << tip.field;
        EXPECT_EQ(Durnex::StringToUtf8(attribute->tooltip), tip.tooltip) << tip.field;
        // The tooltip stands beside the attribute that marks the field as stored and must not take
        // its place.
        EXPECT_NE(Durnex::FieldAttribute(field, serializeField), nullptr) << tip.field << " is still stored";
    }
}
} // namespace
} // namespace CanvasScalerTests
