// Lights: defaults, the checks on load, the light texture and keyword of each
// kind, the attenuation curve, the colour in both colour spaces, the
// serialized layout, the device records and the halo and flare entries.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Tests/LightingTestSupport.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Shaders/Lang/ShaderKeywords.h"
#include "Runtime/Shaders/TestSupport/FakeBuiltinResources.h"

namespace
{
// Checks Light from the outside: its defaults, derived values, serialized form and the records it
// hands to other systems. Tests take lights from the base fixture's MakeLight or from Make, change
// them with setters and read the outcome from getters, serialized bytes, captured log entries,
// m_LightDevice or fake halo and flare managers. The load tests write one light to bytes, read
// them into a second and then call CheckConsistency by hand. Some state is global, such as the
// colour space query and the shader keyword mask, so it is put back by TearDown or by the test
// that changed it.
class LightTest : public LightingSceneTest
{
protected:
    // Adds Flare to what the base fixture registers, because the halo and flare test makes one and
    // TearDown searches by its class ID.
    void RegisterExtraClassCallbacks() override
    {
        LightingSceneTest::RegisterExtraClassCallbacks();
        Flare::RegisterClassCallbacks();
    }
    // The base TearDown does not sweep up flares by class, so they go here, while the device and
    // scene of the base fixture are still in place.
    void TearDown() override
    {
        SetProjectColorSpaceQuery(nullptr);
        std::vector<Object*> objects;
        // The flares are gathered into a list first, so that destroying one does not disturb the
        // search that finds the others.
        FindAllObjectsOfClass(Flare::kClassID, &objects, false);
        for (Object* object : objects)
            DestroyObjectImmediate(object);
        LightingSceneTest::TearDown();
    }
    // The pixels are left as InitTexture gives them: the tests depend on the shape and the
    // instance ID.
    Texture2D& MakeTexture(int width, int height)
    {
        Texture2D& texture = Make<Texture2D>();
        EXPECT_TRUE(texture.InitTexture(width, height, RGBA32, 0, 1));
        return texture;
    }
    // Gives the one kind of cookie that a point light keeps and that spot and directional lights
    // refuse.
    Cubemap& MakeCubemap()
    {
        Cubemap& cubemap = Make<Cubemap>();
        EXPECT_TRUE(cubemap.InitTexture(16, 16, RGBA32, 0, 6));
        return cubemap;
    }
};

TEST_F(LightTest, ANewLightIsAWhitePointLightOfRangeTen)
{
    Light& light = MakeLight("Light", kLightPoint);
    // MakeLight has already set a type and activated the light, so the reset comes last and the
    // values below are the ones it leaves.
    light.ResetToDefaults();
    EXPECT_EQ(light.GetType(), kLightPoint);
    EXPECT_EQ(light.GetColor(), ColorRGBA(1, 1, 1, 1));
    EXPECT_EQ(light.GetRange(), 10.0F);
    EXPECT_EQ(light.GetIntensity(), 1.0F);
    // All 32 bits are set, so the light starts out reaching every layer.
    EXPECT_EQ(light.GetCullingMask(), 0xFFFFFFFFU);
    EXPECT_EQ(light.GetShadowType(), 0);
    EXPECT_EQ(light.GetShadows().m_Resolution, -1);
    EXPECT_FLOAT_EQ(light.GetShadows().m_Bias, 0.05F);
    EXPECT_EQ(light.GetLightmapping(), 1);
    EXPECT_EQ(light.GetRenderMode(), kLightRenderAuto);
    EXPECT_FLOAT_EQ(light.GetSpotAngle(), 30.0F);
    // Both terms come from half the spot angle: for 30 degrees, cot 15 is 3.7320508 and 1 / cos 15
    // is 1.0352762.
    EXPECT_NEAR(light.GetSpotCotangent(), 3.7320508F, 1e-5F);
    EXPECT_NEAR(light.GetSpotSecant(), 1.0352762F, 1e-6F);
    // The two values for "not registered" differ: 0 for a halo but -1 for a flare. A flare handle
    // of 0 is therefore a real one, and the fake manager hands it out first.
    EXPECT_EQ(light.GetHaloHandle(), 0);
    EXPECT_EQ(light.GetFlareHandle(), -1);
}

TEST_F(LightTest, LoadedValuesAreClampedByTheConsistencyCheck)
{
    Light& source = MakeLight("Source", kLightSpot);
    // Six inputs are followed by the six values wanted after the check, in the same order.
    struct Case
    {
        float spotAngle, range, cookieSize, bias, softness, fade;
        float wantAngle, wantRange, wantCookieSize, wantBias, wantSoftness, wantFade;
    };
    // The rows lie below, above and within the limits. The angle is held to 1 to 179, the bias to
    // 0 to 10, the softness to 1 to 8 and the fade to 0.1 to 5. Range and cookie size have a floor
    // of 0, and the last row shows that exactly 0 is accepted.
    const Case cases[] = {
        {0.0F, -3.0F, -1.0F, -1.0F, 0.0F, 0.0F, 1.0F, 0.0F, 0.0F, 0.0F, 1.0F, 0.1F},
        {200.0F, 5.0F, 2.0F, 11.0F, 9.0F, 6.0F, 179.0F, 5.0F, 2.0F, 10.0F, 8.0F, 5.0F},
        {45.0F, 0.0F, 0.0F, 0.5F, 4.0F, 1.0F, 45.0F, 0.0F, 0.0F, 0.5F, 4.0F, 1.0F},
    };
    for (const Case& c : cases)
    {
        // The source is shared by all rows, so each pass sets every field that the rows vary, and
        // no value is left over from the row before.
        source.SetSpotAngle(c.spotAngle);
        source.SetRange(c.range);
        source.SetCookieSize(c.cookieSize);
        source.GetShadowsForWrite().m_Bias = c.bias;
        source.GetShadowsForWrite().m_Softness = c.softness;
        source.GetShadowsForWrite().m_SoftnessFade = c.fade;
        source.GetShadowsForWrite().m_Strength = 7.0F;
        Light& loaded = Make<Light>();
        const std::vector<uint8_t> bytes = WriteObjectBytes(source, 0);
        ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& read) { loaded.ReadObjectData(read); }));
        // The check is a separate step after reading; what is expected below holds for a light
        // that has been through both.
        loaded.CheckConsistency();
        EXPECT_EQ(loaded.GetSpotAngle(), c.wantAngle) << c.spotAngle;
        EXPECT_EQ(loaded.GetRange(), c.wantRange);
        EXPECT_EQ(loaded.GetCookieSize(), c.wantCookieSize);
        EXPECT_FLOAT_EQ(loaded.GetShadows().m_Bias, c.wantBias);
        EXPECT_FLOAT_EQ(loaded.GetShadows().m_Softness, c.wantSoftness);
        EXPECT_FLOAT_EQ(loaded.GetShadows().m_SoftnessFade, c.wantFade);
        // A finite strength passes however large it is; the next test shows that an infinite one
        // is replaced.
        EXPECT_EQ(loaded.GetShadows().m_Strength, 7.0F) << "strength is not clamped";
        DestroyObjectImmediate(&loaded);
    }
}

// Values that no clamp orders (NaN, and an infinite brightness or shadow
// strength) are reported with the field's name and the light's id when a
// light is loaded: a brightness becomes 0 and leaves the light dark, other
// values take their defaults; the clamps then work as ever.
TEST_F(LightTest, LoadedValuesThatAreNotUsableNumbersAreReportedAndReset)
{
    const float inf = std::numeric_limits<float>::infinity();
    // damage puts the bad value into the source and read fetches the number that shows the result.
    // The lambdas capture nothing, which is what lets them convert to plain function pointers.
    struct Case
    {
        const char* field;
        void (*damage)(Light&, float);
        float value;
        float (*read)(const Light&);
        float want;
    };
    // The two colour rows add the intensity to the component they read. A sum of 0 shows that the
    // bad component becomes 0 and the intensity goes to 0 with it; a component put back to its
    // default of 1 would not give that sum.
    const Case cases[] = {
        {"m_Range", [](Light& l, float v) { l.SetRange(v); }, NAN, [](const Light& l) { return l.GetRange(); }, 10.0F},
        {"m_SpotAngle", [](Light& l, float v) { l.SetSpotAngle(v); }, NAN,
         [](const Light& l) { return l.GetSpotAngle(); }, 30.0F},
        {"m_CookieSize", [](Light& l, float v) { l.SetCookieSize(v); }, NAN,
         [](const Light& l) { return l.GetCookieSize(); }, 10.0F},
        {"m_Intensity", [](Light& l, float v) { l.SetIntensity(v); }, NAN,
         [](const Light& l) { return l.GetIntensity(); }, 0.0F},
        {"m_Intensity", [](Light& l, float v) { l.SetIntensity(v); }, inf,
         [](const Light& l) { return l.GetIntensity(); }, 0.0F},
        {"m_Color.g", [](Light& l, float v) { l.SetColor(ColorRGBA(0.5F, v, 0.5F, 1.0F)); }, -inf,
         [](const Light& l) { return l.GetColor().g + l.GetIntensity(); }, 0.0F},
        {"m_Color.a", [](Light& l, float v) { l.SetColor(ColorRGBA(0.5F, 0.5F, 0.5F, v)); }, NAN,
         [](const Light& l) { return l.GetColor().a + l.GetIntensity(); }, 0.0F},
        {"m_Shadows.m_Strength", [](Light& l, float v) { l.GetShadowsForWrite().m_Strength = v; }, inf,
         [](const Light& l) { return l.GetShadows().m_Strength; }, 1.0F},
        {"m_Shadows.m_Bias", [](Light& l, float v) { l.GetShadowsForWrite().m_Bias = v; }, NAN,
         [](const Light& l) { return l.GetShadows().m_Bias; }, 0.05F},
        {"m_Shadows.m_Softness", [](Light& l, float v) { l.GetShadowsForWrite().m_Softness = v; }, NAN,
         [](const Light& l) { return l.GetShadows().m_Softness; }, 4.0F},
        {"m_Shadows.m_SoftnessFade", [](Light& l, float v) { l.GetShadowsForWrite().m_SoftnessFade = v; }, NAN,
         [](const Light& l) { return l.GetShadows().m_SoftnessFade; }, 1.0F},
    };
    for (const Case& c : cases)
    {
        // m_Intensity has two rows, so the trace needs the value as well as the field name to tell
        // them apart.
        SCOPED_TRACE(testing::Message() << c.field << " = " << c.value);
        // Without a game object: the copy's check then speaks only of the light.
        Light& source = Make<Light>();
        source.SetType(kLightSpot);
        c.damage(source, c.value);
        const std::vector<uint8_t> bytes = WriteObjectBytes(source, 0);
        Light& loaded = Make<Light>();
        ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& read) { loaded.ReadObjectData(read); }));
        // The capture starts after writing and reading, so the entry counted below comes from the
        // check alone.
        TestSupport::LogCapture log;
        loaded.CheckConsistency();
        // NaN is unequal to everything, itself included, so a NaN left in place fails here
        // whatever value is wanted.
        EXPECT_EQ(c.read(loaded), c.want);
        // This has to stop the test on failure, because the lines below index the first entry. One
        // entry also means that the clamps that follow the reset add no report of their own.
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_NE(log.Entries()[0].message.find(std::string("Light: ") + c.field + " is "), std::string::npos)
            << log.Entries()[0].message;
        EXPECT_NE(log.Entries()[0].message.find("is used instead"), std::string::npos);
        // Source and copy are both alive here with different IDs, so this shows that the report
        // names the light being checked.
        EXPECT_EQ(log.Entries()[0].instanceId, loaded.GetInstanceID());
        DestroyObjectImmediate(&loaded);
    }

    // Infinite ranges, angles and sizes have their limits: no report.
    Light& source = Make<Light>();
    source.SetType(kLightSpot);
    source.SetRange(inf);
    source.SetSpotAngle(-inf);
    source.SetCookieSize(-inf);
    source.GetShadowsForWrite().m_Bias = inf;
    Light& loaded = Make<Light>();
    const std::vector<uint8_t> bytes = WriteObjectBytes(source, 0);
    ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& read) { loaded.ReadObjectData(read); }));
    TestSupport::LogCapture log;
    loaded.CheckConsistency();
    EXPECT_TRUE(log.Entries().empty());
    // Infinities can be ordered, unlike NaN, so each one lands on the limit on its side: range on
    // the largest float, angle on 1, cookie size on 0 and bias on 10.
    EXPECT_EQ(loaded.GetRange(), std::numeric_limits<float>::max());
    EXPECT_EQ(loaded.GetSpotAngle(), 1.0F);
    EXPECT_EQ(loaded.GetCookieSize(), 0.0F);
    EXPECT_EQ(loaded.GetShadows().m_Bias, 10.0F);
}

TEST_F(LightTest, CookiesOfTheWrongKindOrShapeAreDropped)
{
    Texture2D& wide = MakeTexture(256, 128);
    Texture2D& square = MakeTexture(64, 64);
    Cubemap& cube = MakeCubemap();
    struct Case
    {
        int type;
        Texture* cookie;
        bool kept;
        bool logged;
    };
    // A cookie of the wrong kind is dropped silently, while a spot cookie of the right kind but
    // not square is dropped with a message. The square rule is for spots alone: the 256 x 128
    // texture is refused there but kept by a directional light.
    const Case cases[] = {
        {kLightSpot, &wide, false, true},        {kLightSpot, &square, true, false},
        {kLightSpot, &cube, false, false},       {kLightPoint, &square, false, false},
        {kLightPoint, &cube, true, false},       {kLightDirectional, &cube, false, false},
        {kLightDirectional, &wide, true, false},
    };
    for (const Case& c : cases)
    {
        // A new light for each row means that a cookie found below was accepted in this row and
        // not left from an earlier one.
        Light& light = MakeLight("Light", c.type);
        TestSupport::LogCapture log;
        light.SetCookie(c.cookie);
        EXPECT_EQ(light.GetCookie() != nullptr, c.kept) << c.type << " " << c.cookie->GetDataWidth();
        if (c.logged)
        {
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_EQ(log.Entries()[0].message, "Spotlight cookies must be square (width and height must be equal)");
            EXPECT_EQ(log.Entries()[0].instanceId, light.GetInstanceID());
        }
        else
            EXPECT_TRUE(log.Entries().empty());
    }
}

TEST_F(LightTest, LightTextureModeAndKeywordOfEachKind)
{
    FakeBuiltinResources builtins;
    Texture2D& soft = MakeTexture(32, 32);
    // A spot light without a cookie falls back to this texture, so the fake resources must hold it
    // before the second row compares IDs.
    builtins.Add("Soft.psd", soft);
    Texture2D& spotCookie = MakeTexture(16, 16);
    Texture2D& sunCookie = MakeTexture(8, 8);
    Cubemap& cube = MakeCubemap();
    Texture2D& attenuation = MakeTexture(4, 1);
    // The attenuation texture is the point light's fallback. When there is none, 0 is expected,
    // the same ID that a directional light without a cookie gives.
    const InstanceID attenuationId = GetBuiltinAttenuationTexture() != nullptr ? GetBuiltinAttenuationTexture()->GetInstanceID() : 0;
    (void)attenuation;
    struct Case
    {
        int type;
        Texture* cookie;
        InstanceID texture;
        int mode;
        int keyword;
        const char* keywordName;
    };
    const Case cases[] = {
        {kLightSpot, &spotCookie, spotCookie.GetInstanceID(), kLightTextureSpot, 0, "SPOT"},
        {kLightSpot, nullptr, soft.GetInstanceID(), kLightTextureSpot, 0, "SPOT"},
        {kLightDirectional, &sunCookie, sunCookie.GetInstanceID(), kLightTextureDirectionalCookie, 2, "DIRECTIONAL_COOKIE"},
        {kLightDirectional, nullptr, 0, kLightTextureNone, 1, "DIRECTIONAL"},
        {kLightPoint, &cube, cube.GetInstanceID(), kLightTexturePoint, 4, "POINT_COOKIE"},
        {kLightPoint, nullptr, attenuationId, kLightTexturePoint, 3, "POINT"},
    };
    for (const Case& c : cases)
    {
        Light& light = MakeLight("Light", c.type);
        light.SetCookie(c.cookie);
        EXPECT_EQ(light.GetLightTextureInstanceID(), c.texture) << c.keywordName;
        EXPECT_EQ(light.GetTextureMode(), c.mode) << c.keywordName;
        EXPECT_EQ(light.GetKeywordIndex(), c.keyword);
        // The light's own number and the shader keyword table must agree, because the number is
        // also the bit position in the mask: POINT is 3 in both and so uses bit 3.
        EXPECT_EQ(GetShaderKeywordIndex(c.keywordName), c.keyword);
        // Starting with all bits on makes clearing visible as well as setting. For a POINT light,
        // bits 0, 1, 2 and 4 must go off while 3 stays; from an empty mask, a missing clear would
        // go unnoticed.
        GlobalShaderKeywordMask = ~ShaderKeywordMask(0);
        light.ApplyLightTypeKeyword();
        for (int k = 0; k < kLightKeywordCount; ++k)
            EXPECT_EQ((GlobalShaderKeywordMask & ShaderKeywordBit(k)) != 0, k == c.keyword) << c.keywordName << " " << k;
        EXPECT_NE(GlobalShaderKeywordMask & ShaderKeywordBit(5), 0u) << "other keywords stay";
        // The mask is global and outlives the light, so it is emptied before other code can see
        // these bits.
        GlobalShaderKeywordMask = 0;
    }
    // The seventh row: an area light keeps what it had.
    Light& area = MakeLight("Area", kLightSpot);
    // As a spot without a cookie, the light holds the soft texture, the spot mode and keyword 0;
    // the change to an area light must leave all three alone.
    const InstanceID before = area.GetLightTextureInstanceID();
    area.SetType(kLightArea);
    EXPECT_EQ(area.GetLightTextureInstanceID(), before);
    EXPECT_EQ(area.GetTextureMode(), kLightTextureSpot);
    EXPECT_EQ(area.GetKeywordIndex(), 0);
    // A directional light without cookie writes no texture matrix.
    Light& sun = MakeLight("Sun", kLightDirectional);
    Matrix4x4f matrix;
    EXPECT_FALSE(sun.ComputeTextureMatrix(sun.GetWorldToLightMatrix(), matrix));
}

TEST_F(LightTest, AttenuationCurveAndSpotAngleTerms)
{
    EXPECT_FLOAT_EQ(LightAttenuationCurve(0.0F), 1.0F);
    // Up to 0.64 the curve is 1 / (1 + 25x), where x is the squared distance over the squared
    // range: 1 + 25 * 0.5 is 13.5.
    EXPECT_NEAR(LightAttenuationCurve(0.5F), 1.0F / 13.5F, 1e-7F);
    EXPECT_FLOAT_EQ(LightAttenuationCurve(1.0F), 0.0F);
    // Carried on past 1, the linear fade would turn negative, so the result has to stop at 0.
    EXPECT_EQ(LightAttenuationCurve(1.5F), 0.0F);
    // Past 0.64 the curve fades linearly towards 0 at 1.
    EXPECT_NEAR(LightAttenuationCurve(0.82F), 1.0F / (1.0F + 25.0F * 0.82F) * 0.5F, 1e-6F);
    Light& spot = MakeLight("Spot", kLightSpot);
    spot.SetSpotAngle(60.0F);
    EXPECT_NEAR(spot.GetSpotCotangent(), 1.7320508F, 1e-5F);
    EXPECT_NEAR(spot.GetSpotSecant(), 1.1547005F, 1e-6F);
    // Going back from 60 to 30 shows that the terms are worked out again on a change and not kept
    // from the first angle.
    spot.SetSpotAngle(30.0F);
    EXPECT_NEAR(spot.GetSpotCotangent(), 3.7320508F, 1e-5F);
    EXPECT_NEAR(spot.GetSpotSecant(), 1.0352762F, 1e-6F);
    // The factor is 25 over the squared range, 25 / 100 for the default range of 10. A squared
    // distance of 4 then gives 1 / (1 + 0.25 * 4), which is 0.5.
    EXPECT_FLOAT_EQ(spot.GetAttenuationFactor(), 0.25F);
    EXPECT_FLOAT_EQ(spot.AttenuateSquaredDistance(4.0F), 0.5F);
}

TEST_F(LightTest, FinalColourInGammaAndLinearSpace)
{
    Light& light = MakeLight("Light", kLightPoint);
    light.SetIntensity(2.0F);
    light.SetColor(ColorRGBA(0.5F, 2.0F, 0.02F, 0.5F));
    // In gamma space the intensity multiplies all four components, alpha included: 0.5 * 2 gives
    // 1.
    EXPECT_EQ(light.GetFinalColor(), ColorRGBA(1.0F, 4.0F, 0.04F, 1.0F));
    UseColorSpace(1);
    // Makes the light work out its final colour again in the new space before it is read.
    light.RefreshDerivedState();
    const ColorRGBA linear = light.GetFinalColor();
    // The components take the three pieces of the conversion: the sRGB curve for 0.5, a plain
    // power of 2.4 above 1, and division by 12.92 near 0. The intensity is applied afterwards;
    // doubling 0.5 first would give 1 instead of about 0.428.
    EXPECT_NEAR(linear.r, 0.21404F * 2.0F, 1e-4F);
    EXPECT_NEAR(linear.g, std::pow(2.0F, 2.4F) * 2.0F, 1e-4F);
    EXPECT_NEAR(linear.b, 0.02F / 12.92F * 2.0F, 1e-6F);
    EXPECT_FLOAT_EQ(linear.a, 1.0F) << "alpha is not converted";
}

TEST_F(LightTest, SerializedLayoutVersionThreeAndMetaFlags)
{
    Light& source = MakeLight("Source", kLightSpot);
    source.SetColor(ColorRGBA(0.25F, 0.5F, 0.75F, 1.0F));
    source.SetRange(7.0F);
    source.SetDrawHalo(true);
    source.SetActuallyLightmapped(true);
    source.SetRenderMode(kLightRenderImportant);
    source.SetCullingMask(0x0F);
    source.SetLightmapping(2);
    source.GetShadowsForWrite().m_Type = 2;
    Light& copy = Make<Light>();
    ExpectObjectRoundTrip(source, copy);
    EXPECT_EQ(copy.GetColor(), source.GetColor());
    EXPECT_EQ(copy.GetCullingMask(), 0x0Fu);
    EXPECT_EQ(copy.GetShadowType(), 2);
    EXPECT_TRUE(copy.GetDrawHalo());
    EXPECT_TRUE(copy.GetActuallyLightmapped());

    const TypeTree tree = BuildObjectTree(source, 0);
    EXPECT_EQ(tree.m_Version, 3);
    // The fields must come in exactly this order. A null type means that just the name is
    // compared.
    const std::vector<std::pair<const char*, const char*>> order = {
        {"m_GameObject", nullptr},         {"m_Enabled", "UInt8"},         {"m_Type", "int"},
        {"m_Color", "ColorRGBA"},          {"m_Intensity", "float"},       {"m_Range", "float"},
        {"m_SpotAngle", "float"},          {"m_CookieSize", "float"},      {"m_Shadows", "ShadowSettings"},
        {"m_Cookie", "PPtr<Texture>"},     {"m_DrawHalo", "bool"},         {"m_ActuallyLightmapped", "bool"},
        {"m_Flare", "PPtr<Flare>"},        {"m_RenderMode", "int"},        {"m_CullingMask", "BitField"},
        {"m_Lightmapping", "int"}};
    // The loop indexes both lists by the same position, and ChildAt would step past the end of a
    // shorter tree, so a mismatch has to stop the test here.
    ASSERT_EQ(tree.m_Children.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i)
    {
        const TypeTree& child = ChildAt(tree, i);
        EXPECT_EQ(std::string(child.m_Name.c_str()), order[i].first);
        if (order[i].second != nullptr)
        {
            EXPECT_EQ(std::string(child.m_Type.c_str()), order[i].second) << order[i].first;
        }
    }
    const std::map<std::string, FieldMetaFlags> hidden = {{"m_Type", 0x800},     {"m_Color", 0x800},
                                                          {"m_Range", 0x800},    {"m_SpotAngle", 0x800},
                                                          {"m_DrawHalo", 0x800}, {"m_Intensity", 0},
                                                          {"m_CookieSize", 0},   {"m_RenderMode", 0}};
    // Comparing the masked bit with the table tests both directions: fields listed with 0 must not
    // carry the flag. Other flags on a field do not matter.
    for (const auto& [name, flag] : hidden)
        EXPECT_EQ(tree.FindChild(name.c_str())->m_MetaFlag & 0x800, flag) << name;
    EXPECT_NE(tree.FindChild("m_ActuallyLightmapped")->m_MetaFlag & 0x800000, 0u);
    const TypeTree* shadows = tree.FindChild("m_Shadows");
    ASSERT_EQ(shadows->m_Children.size(), 6u);
    // The search starts at the shadows node, so this is the shadow type and not the light's own
    // m_Type.
    EXPECT_NE(shadows->FindChild("m_Type")->m_MetaFlag & 0x800, 0u);
    EXPECT_EQ(shadows->FindChild("m_Strength")->m_MetaFlag & 0x800, 0u);
}

TEST_F(LightTest, FixedFunctionRecordOfEachTypeAndUnsupportedTypes)
{
    Light& spot = MakeLight("Spot", kLightSpot, Vector3f(1, 2, 3));
    spot.SetRange(5.0F);
    // The second argument scales red, green and blue but not alpha, so white at 0.5 is recorded as
    // 0.5, 0.5, 0.5, 1.
    spot.ApplyFixedFunctionLight(0, 0.5F);
    // The reference stays valid while later calls add records for other indices, since inserting
    // into a std::map does not move its entries.
    const GfxVertexLight& s = m_LightDevice.m_Lights.at(0);
    EXPECT_EQ(s.type, 0);
    EXPECT_EQ(s.position, Vector4f(1, 2, 3, 1));
    EXPECT_EQ(s.spotDirection, Vector4f(0, 0, 1, 0));
    // 25 over the squared range again: 25 / 25 is 1 for a range of 5.
    EXPECT_FLOAT_EQ(s.quadAtten, 1.0F);
    EXPECT_FLOAT_EQ(s.spotAngle, 30.0F);
    EXPECT_EQ(s.color, ColorRGBA(0.5F, 0.5F, 0.5F, 1.0F)) << "alpha keeps the final colour's";

    Light& sun = MakeLight("Sun", kLightDirectional, Vector3f(0, 0, 0), QuaternionFromEuler(Vector3f(0, 3.1415927F / 2.0F, 0)));
    sun.ApplyFixedFunctionLight(1, 1.0F);
    const GfxVertexLight& d = m_LightDevice.m_Lights.at(1);
    EXPECT_EQ(d.type, 1);
    // A directional light puts its facing direction in position, with w at 0 where a placed light
    // has 1. The angles are in radians, so the quarter turn about y takes forward from +z to +x.
    EXPECT_NEAR(d.position.x, 1.0F, 1e-5F);
    EXPECT_NEAR(d.position.z, 0.0F, 1e-5F);
    EXPECT_EQ(d.position.w, 0.0F);
    // With no distance falloff and no cone, the attenuation is 0 and the spot angle is -1.
    EXPECT_EQ(d.quadAtten, 0.0F);
    EXPECT_EQ(d.spotAngle, -1.0F);

    Light& odd = MakeLight("Odd", kLightPoint, Vector3f(4, 5, 6));
    // The first call, made while the type is still valid, fills in the position that the second
    // call must keep.
    odd.ApplyFixedFunctionLight(2, 1.0F);
    odd.SetType(7);
    TestSupport::LogCapture log;
    odd.ApplyFixedFunctionLight(2, 1.0F);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Unsupported light type");
    EXPECT_EQ(log.Entries()[0].instanceId, odd.GetInstanceID());
    const GfxVertexLight& o = m_LightDevice.m_Lights.at(2);
    // An unsupported type is reported, yet a record still goes to the device with the raw type
    // number in it.
    EXPECT_EQ(o.type, 7);
    EXPECT_EQ(o.position, Vector4f(4, 5, 6, 1)) << "the previous position stays";
}

TEST_F(LightTest, RenderableRangesAndAngles)
{
    Light& spot = MakeLight("Spot", kLightSpot);
    spot.SetSpotAngle(0.0005F);
    EXPECT_FALSE(spot.IsRenderable());
    // The angle is made valid again first, so that the range alone decides the next result.
    spot.SetSpotAngle(30.0F);
    EXPECT_TRUE(spot.IsRenderable());
    spot.SetRange(0.0005F);
    EXPECT_FALSE(spot.IsRenderable());
    Light& sun = MakeLight("Sun", kLightDirectional);
    // A directional light does not depend on its range, so even 0 leaves it renderable.
    sun.SetRange(0.0F);
    EXPECT_TRUE(sun.IsRenderable());
    Light& point = MakeLight("Point", kLightPoint);
    point.SetRange(1e-9F);
    EXPECT_FALSE(point.IsRenderable());
    // Values that are not numbers do not make a renderable light.
    point.SetRange(NAN);
    // Any ordered comparison with NaN is false, so a test of the form "too small, so reject" would
    // let it through; the check has to demand that the value is large enough.
    EXPECT_FALSE(point.IsRenderable());
    // One bad value at a time: the range is valid while the angle is NaN, and then the other way
    // round.
    spot.SetRange(10.0F);
    spot.SetSpotAngle(NAN);
    EXPECT_FALSE(spot.IsRenderable());
    spot.SetSpotAngle(30.0F);
    spot.SetRange(NAN);
    EXPECT_FALSE(spot.IsRenderable());
}

TEST_F(LightTest, RegistryFollowsEnabledAndActiveInJoinOrder)
{
    Light& a = MakeLight("A", kLightPoint);
    Light& b = MakeLight("B", kLightSpot);
    LightRegistry& registry = GetLightRegistry();
    ASSERT_EQ(registry.Count(), 2u);
    EXPECT_EQ(registry.GetList().First()->GetOwner(), &a);
    a.SetEnabled(false);
    EXPECT_EQ(registry.Count(), 1u);
    a.SetEnabled(true);
    EXPECT_EQ(registry.GetList().First()->GetOwner(), &b) << "a light that joins again goes last";
    // The light component itself stays enabled; its game object going inactive is enough to take
    // it out of the registry.
    b.GetGameObject().Deactivate(kDeactivateWithGameObject);
    EXPECT_EQ(registry.Count(), 1u);
    EXPECT_EQ(registry.GetLightsOfTypeForLayer(kLightPoint, 0), std::vector<Light*>{&a});
    // ~1U clears bit 0 alone, so the light drops out for layer 0 but is still found for layer 3.
    a.SetCullingMask(~1U);
    EXPECT_TRUE(registry.GetLightsOfTypeForLayer(kLightPoint, 0).empty());
    EXPECT_EQ(registry.GetLightsOfTypeForLayer(kLightPoint, 3), std::vector<Light*>{&a});
}

TEST_F(LightTest, HaloAndFlareEntriesFollowTheLight)
{
    // The fake must be in place before a light asks for a halo. As a local it goes at the end of
    // the test, taking its hooks out before TearDown destroys the light.
    FakeLightEffectManagers managers;
    m_RenderSettings->SetHaloStrength(0.5F);
    Light& light = MakeLight("Light", kLightPoint, Vector3f(1, 2, 3), Quaternionf::Identity(), 4);
    light.SetColor(ColorRGBA(1.0F, 0.5F, 0.0F, 1.0F));
    light.SetDrawHalo(true);
    ASSERT_EQ(managers.m_Halos.size(), 1u);
    const int handle = light.GetHaloHandle();
    EXPECT_GE(handle, 1);
    const LightHaloEntry& halo = managers.m_Halos.at(handle);
    // Colour times halo strength, scaled to bytes and rounded: 1 * 0.5 * 255 is 127.5 and gives
    // 128, 0.5 * 0.5 * 255 is 63.75 and gives 64. The size below agrees with the range of 10 times
    // the same strength.
    EXPECT_EQ(halo.color[0], 128);
    EXPECT_EQ(halo.color[1], 64);
    EXPECT_EQ(halo.color[2], 0);
    EXPECT_EQ(halo.layerMask, 1U << 4);
    EXPECT_EQ(halo.position, Vector3f(1, 2, 3));
    EXPECT_FLOAT_EQ(halo.size, 5.0F);

    Flare& flare = Make<Flare>();
    light.SetFlare(&flare);
    ASSERT_EQ(managers.m_Flares.size(), 1u);
    EXPECT_EQ(managers.m_Flares.begin()->second.flare, flare.GetInstanceID());
    EXPECT_EQ(managers.m_Flares.begin()->second.ignoreLayers, 6u);

    // Disabling erases the entry that halo refers to, so that reference must not be read from here
    // on.
    light.SetEnabled(false);
    EXPECT_TRUE(managers.m_Halos.empty());
    EXPECT_TRUE(managers.m_Flares.empty());
    EXPECT_EQ(light.GetHaloHandle(), 0);
    EXPECT_EQ(light.GetFlareHandle(), -1);
    light.SetEnabled(true);
    EXPECT_EQ(managers.m_Halos.size(), 1u);
    // The fake counts its halo handles upwards and does not reuse them, so a different number
    // proves a second registration.
    EXPECT_NE(light.GetHaloHandle(), handle) << "re-enabling registers a new halo";
}

TEST_F(LightTest, TransformChangesReachTheCachedPosition)
{
    Light& light = MakeLight("Light", kLightPoint, Vector3f(1, 0, 0));
    EXPECT_EQ(light.GetWorldPosition(), Vector3f(1, 0, 0));
    // This builds a record from the old position first, so that a stale one would show up in the
    // last check.
    light.ApplyFixedFunctionLight(0, 1.0F);
    // The move goes through the transform and nothing is called on the light, so the light has to
    // learn of it by itself.
    TransformOf(light.GetGameObject()).SetLocalPosition(Vector3f(0, 5, 0));
    EXPECT_EQ(light.GetWorldPosition(), Vector3f(0, 5, 0));
    light.ApplyFixedFunctionLight(0, 1.0F);
    EXPECT_EQ(m_LightDevice.m_Lights.at(0).position, Vector4f(0, 5, 0, 1)) << "the record is rebuilt";
}
} // namespace
