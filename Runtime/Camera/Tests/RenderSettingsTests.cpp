// Render settings: ambient and fog on the device in both colour spaces, the
// fog factor, the checks on load, the serialized layout and the default
// spot cookie; lightmap settings: appending within the limit.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Camera/Tests/LightingTestSupport.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/TestSupport/SceneFileLoad.h"
#include "Runtime/Serialize/FieldRenameTable.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TestSupport/FakeBuiltinResources.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace
{
// Shared base for the render settings tests. A test changes m_RenderSettings, calls one of its
// Apply methods and then reads what arrived at the fake m_LightDevice.
class RenderSettingsTest : public LightingSceneTest
{
protected:
    // The colour space query is cleared before the base fixture goes down, so a test that switched
    // to colour space 1 does not leave that choice to the next one.
    void TearDown() override
    {
        SetProjectColorSpaceQuery(nullptr);
        LightingSceneTest::TearDown();
    }
    // Reads a shader parameter back from the device by name: the name is first resolved to an
    // index, then the vector at that index is returned. EXPECT_TRUE is used because the ASSERT_
    // macros return void and do not compile in a function that returns a value.
    Vector4f Builtin(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVectorParam(name, &index)) << name;
        return m_LightDevice.GetBuiltinParamValues().GetVector(index);
    }
};

// The default ambient is 0.2 per channel with alpha 1, and the device gets half of it: 0.1 and
// 0.5. In colour space 1 the conversion must come before the halving: 0.2 becomes 0.033105, then
// about 0.01655. Halving first would convert 0.1 instead and give about 0.01.
TEST_F(RenderSettingsTest, AmbientReachesTheDeviceHalvedAndLinearised)
{
    m_RenderSettings->ResetToDefaults();
    m_RenderSettings->ApplyAmbient();
    EXPECT_FLOAT_EQ(m_LightDevice.m_Ambient[0], 0.1F);
    EXPECT_FLOAT_EQ(m_LightDevice.m_Ambient[1], 0.1F);
    EXPECT_FLOAT_EQ(m_LightDevice.m_Ambient[2], 0.1F);
    EXPECT_FLOAT_EQ(m_LightDevice.m_Ambient[3], 0.5F);
    UseColorSpace(1);
    m_RenderSettings->ApplyAmbient();
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(m_LightDevice.m_Ambient[c], 0.033105F * 0.5F, 2e-6F);
    EXPECT_FLOAT_EQ(m_LightDevice.m_Ambient[3], 0.5F) << "alpha is not converted";
}

TEST_F(RenderSettingsTest, FogValuesOnTheDevice)
{
    // One row of inputs (fog, mode) and what the device should then hold. The distances, density
    // and colour set on the settings are the same for every row, so differences in the results
    // come from the switch and the mode alone.
    struct Case
    {
        bool fog;
        int mode;
        int wantMode;
        float start, end, density;
    };
    // With fog off, or with mode 0, the device does not get the configured 5, 50 and 0.25 but a
    // start of 10000, an end of 20000 and zero density. Only the last row passes the configured
    // values through. The global fog mode is 0 in the first two rows and 1 in the last.
    const Case cases[] = {
        {true, 0, 0, 10000.0F, 20000.0F, 0.0F}, // mode 0 behaves as fog off
        {false, 1, 0, 10000.0F, 20000.0F, 0.0F},
        {true, 1, 1, 5.0F, 50.0F, 0.25F},
    };
    for (const Case& c : cases)
    {
        m_RenderSettings->SetFog(c.fog);
        m_RenderSettings->SetFogMode(c.mode);
        m_RenderSettings->SetLinearFogStart(5.0F);
        m_RenderSettings->SetLinearFogEnd(50.0F);
        m_RenderSettings->SetFogDensity(0.25F);
        m_RenderSettings->SetFogColor(ColorRGBA(1.5F, 0.5F, 0.0F, 0.7F));
        m_RenderSettings->ApplyFog();
        EXPECT_EQ(GetGlobalFogMode(), c.wantMode);
        EXPECT_EQ(Builtin("orvel_FogStart"), Vector4f(c.start, c.start, c.start, c.start));
        EXPECT_EQ(Builtin("orvel_FogEnd"), Vector4f(c.end, c.end, c.end, c.end));
        EXPECT_EQ(Builtin("orvel_FogDensity"), Vector4f(c.density, c.density, c.density, c.density));
        // The colour is sent unchanged in every row, even with fog off, and the 1.5 in red is not
        // cut to 1.
        EXPECT_EQ(Builtin("orvel_FogColor"), Vector4f(1.5F, 0.5F, 0.0F, 0.7F));
    }
    // The settings still hold the values of the last row, so only the colour conversion differs
    // from the checks in the loop.
    UseColorSpace(1);
    m_RenderSettings->ApplyFog();
    const Vector4f linear = Builtin("orvel_FogColor");
    // Above 1 the conversion is a plain power: 1.5 to the 2.4 is 2.6462, where the piecewise sRGB
    // formula would give about 2.54. The 0.5 in green lies within 0 to 1 and takes the sRGB
    // formula: ((0.5 + 0.055) / 1.055) to the 2.4 is 0.21404. Alpha stays as it is.
    EXPECT_NEAR(linear.x, 2.6462F, 1e-3F) << "1.5 follows the power curve";
    EXPECT_NEAR(linear.y, 0.21404F, 1e-4F);
    EXPECT_FLOAT_EQ(linear.w, 0.7F);
}

// The expected factor is 1 - e^-(density * distance): 0.01 * 100 is 1, and 1 - e^-1 is 0.6321. The
// three modes must agree on it. With fog off the factor is exactly 0, however large the distance.
TEST_F(RenderSettingsTest, FogFactorDependsOnDensityOnly)
{
    m_RenderSettings->SetFog(true);
    m_RenderSettings->SetFogDensity(0.01F);
    for (int mode : {1, 2, 3})
    {
        m_RenderSettings->SetFogMode(mode);
        EXPECT_NEAR(m_RenderSettings->CalculateFogFactor(100.0F), 0.6321F, 1e-4F);
    }
    m_RenderSettings->SetFog(false);
    EXPECT_EQ(m_RenderSettings->CalculateFogFactor(100.0F), 0.0F);
    EXPECT_EQ(m_RenderSettings->CalculateFogFactor(1e6F), 0.0F);
}

// CheckConsistency brings both values into range: a density of 2 comes down to 1, and a halo
// strength of -1 comes up to 0.
TEST_F(RenderSettingsTest, DensityAndHaloStrengthAreClampedOnLoad)
{
    m_RenderSettings->SetFogDensity(2.0F);
    m_RenderSettings->SetHaloStrength(-1.0F);
    m_RenderSettings->CheckConsistency();
    EXPECT_EQ(m_RenderSettings->GetFogDensity(), 1.0F);
    EXPECT_EQ(m_RenderSettings->GetHaloStrength(), 0.0F);
}

// Adds a temporary folder and a persistent manager, so that settings can travel through a real
// file. The folder is a member, so it exists before SetUp and is removed only after TearDown has
// destroyed the manager.
class RenderSettingsFileTest : public RenderSettingsTest
{
protected:
    void SetUp() override
    {
        RenderSettingsTest::SetUp();
        // The base directory is what lets the tests load by bare file name, so it is set before
        // the manager is created. TearDown undoes the two in the opposite order.
        SetBaseDirectory(m_Folder.Path());
        m_Files = CreatePathNamePersistentManager();
        ASSERT_NE(m_Files, nullptr);
    }
    void TearDown() override
    {
        DestroyPersistentManager();
        ClearBaseDirectory();
        RenderSettingsTest::TearDown();
    }
    // Writes the settings into a scene file and loads them back as a level
    // load does: checked, then woken.
    RenderSettings* WriteAndLoad(RenderSettings& settings, const char* fileName)
    {
        SceneFileBuilder scene;
        scene.Add(scene.Keep(settings));
        // Writing takes the full path inside the temporary folder, while the load below takes the
        // bare name, which resolves against the base directory. Both must lead to the same file.
        EXPECT_TRUE(scene.Write(m_Folder.File(fileName)));
        std::vector<InstanceID> ids;
        EXPECT_TRUE(LoadAndAwakeSceneFile(*m_Files, fileName, &ids));
        // Unloading the file leaves the loaded objects alive, which is why they can still be found
        // by instance id below.
        m_Files->UnloadFile(fileName);
        for (InstanceID id : ids)
        {
            // An id whose object is missing or of another type gives null here and is passed over.
            // If no settings turn up the function returns null, so callers check the result before
            // using it.
            if (auto* loaded = dynamic_cast<RenderSettings*>(ObjectFromInstanceId(id)))
                return loaded;
        }
        return nullptr;
    }

    TestSupport::TempDirectory m_Folder{"render-settings"};
    PersistentManager* m_Files = nullptr;
};

TEST_F(RenderSettingsFileTest, NonFiniteValuesInTheFileFallBackToTheDefaultsWithAnError)
{
    const float nan = std::nanf("");
    const float inf = INFINITY;
    // One damaged field per row. The damage function puts the bad value in, read fetches the same
    // field or channel after the load, and want is its default. The lambdas capture nothing, which
    // lets them convert to plain function pointers.
    struct Case
    {
        const char* field;
        void (*damage)(RenderSettings&, float);
        float bad;
        float (*read)(const RenderSettings&);
        float want;
    };
    // The colour rows spoil a single channel and read that channel back. The other colour channels
    // are 0.1, which differs from the defaults of 0.5 and 0.2, so a neighbouring value cannot pass
    // for the default.
    const Case cases[] = {
        {"m_FogDensity", [](RenderSettings& s, float v) { s.SetFogDensity(v); }, nan,
         [](const RenderSettings& s) { return s.GetFogDensity(); }, 0.01F},
        {"m_HaloStrength", [](RenderSettings& s, float v) { s.SetHaloStrength(v); }, nan,
         [](const RenderSettings& s) { return s.GetHaloStrength(); }, 0.5F},
        {"m_LinearFogStart", [](RenderSettings& s, float v) { s.SetLinearFogStart(v); }, -inf,
         [](const RenderSettings& s) { return s.GetLinearFogStart(); }, 0.0F},
        {"m_LinearFogEnd", [](RenderSettings& s, float v) { s.SetLinearFogEnd(v); }, nan,
         [](const RenderSettings& s) { return s.GetLinearFogEnd(); }, 300.0F},
        {"m_FlareStrength", [](RenderSettings& s, float v) { s.SetFlareStrength(v); }, inf,
         [](const RenderSettings& s) { return s.GetFlareStrength(); }, 1.0F},
        {"m_FlareFadeSpeed", [](RenderSettings& s, float v) { s.SetFlareFadeSpeed(v); }, nan,
         [](const RenderSettings& s) { return s.GetFlareFadeSpeed(); }, 3.0F},
        {"m_FogColor", [](RenderSettings& s, float v) { s.SetFogColor(ColorRGBA(0.1F, v, 0.1F, 1.0F)); }, nan,
         [](const RenderSettings& s) { return s.GetFogColor().g; }, 0.5F},
        {"m_AmbientLight", [](RenderSettings& s, float v) { s.SetAmbientLight(ColorRGBA(v, 0.1F, 0.1F, 1.0F)); },
         nan, [](const RenderSettings& s) { return s.GetAmbientLight().r; }, 0.2F},
    };
    int file = 0;
    for (const Case& c : cases)
    {
        RenderSettings& written = *SceneFileBuilder::Make<RenderSettings>();
        // Fog must be on with a mode other than 0. Otherwise the device would get the fixed
        // fog-off values, which are finite whatever the file holds, and the device check below
        // would prove nothing.
        written.SetFog(true);
        written.SetFogMode(1);
        c.damage(written, c.bad);
        // Capture starts after the damage is done, so the single expected error comes from writing
        // and loading.
        TestSupport::LogCapture log;
        // The counter gives each row its own file, damaged-settings-0 to damaged-settings-7, so no
        // load can meet the contents of an earlier row.
        RenderSettings* loaded = WriteAndLoad(written, FormatString("damaged-settings-%d", file++).c_str());
        ASSERT_NE(loaded, nullptr) << c.field;
        // NaN compares unequal to everything, itself included, so a NaN that survived the load
        // fails this check too.
        EXPECT_EQ(c.read(*loaded), c.want) << c.field;
        ASSERT_EQ(log.Errors().size(), 1u) << c.field;
        EXPECT_NE(log.Errors()[0].find(c.field), std::string::npos) << log.Errors()[0];
        // What the load pushed to the device is usable by every shader's fog.
        for (const char* name : {"orvel_FogStart", "orvel_FogEnd", "orvel_FogDensity", "orvel_FogColor"})
        {
            const Vector4f value = Builtin(name);
            EXPECT_TRUE(std::isfinite(value.x) && std::isfinite(value.y) && std::isfinite(value.z) &&
                        std::isfinite(value.w))
                << c.field << " -> " << name;
        }
    }

    // Out-of-range but ordered values are clamped as before, without a message.
    RenderSettings& written = *SceneFileBuilder::Make<RenderSettings>();
    // Infinity still has an order, so it can be clamped: +inf becomes 1 and -inf becomes 0. NaN
    // has none and needs the default. The fields without this clamp, such as the fog start and the
    // flare strength, take their default for an infinity as well, as the table above shows.
    written.SetFogDensity(inf);
    written.SetHaloStrength(-inf);
    TestSupport::LogCapture log;
    RenderSettings* loaded = WriteAndLoad(written, "clamped-settings");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetFogDensity(), 1.0F);
    EXPECT_EQ(loaded->GetHaloStrength(), 0.0F);
    EXPECT_TRUE(log.Errors().empty());
}

// Guards the file format: the values survive a round trip, the fields keep their names and order,
// and the former ambient name stays registered. Moving or renaming a field in the class has to
// show up here.
TEST_F(RenderSettingsTest, SerializedLayoutAndFormerAmbientName)
{
    RenderSettings& source = *m_RenderSettings;
    source.SetFog(true);
    source.SetAmbientLight(ColorRGBA(0.1F, 0.2F, 0.3F, 0.4F));
    source.SetFogColor(ColorRGBA(0.9F, 0.8F, 0.7F, 0.6F));
    // The default is 0.5, so finding 0.25 in the copy proves the value was carried over.
    source.SetHaloStrength(0.25F);
    RenderSettings& copy = Make<RenderSettings>();
    ExpectObjectRoundTrip(source, copy);
    EXPECT_EQ(copy.GetAmbientLight(), source.GetAmbientLight());
    EXPECT_EQ(copy.GetFogColor(), source.GetFogColor());
    EXPECT_TRUE(copy.GetFog());
    EXPECT_EQ(copy.GetHaloStrength(), 0.25F);

    const TypeTree tree = BuildObjectTree(source, 0);
    const char* const order[] = {"m_Fog",          "m_FogColor",      "m_FogMode",        "m_FogDensity",
                                 "m_LinearFogStart", "m_LinearFogEnd", "m_AmbientLight",   "m_SkyboxMaterial",
                                 "m_HaloStrength", "m_FlareStrength", "m_FlareFadeSpeed", "m_HaloTexture",
                                 "m_SpotCookie"};
    // Stops the test on a wrong count, since the loop indexes the children by the length of the
    // expected list.
    ASSERT_EQ(tree.m_Children.size(), std::size(order));
    for (size_t i = 0; i < std::size(order); ++i)
    {
        EXPECT_EQ(std::string(ChildAt(tree, i).m_Name.c_str()), order[i]);
        // The 0x800 bit is set on the first eight fields, m_Fog to m_SkyboxMaterial, and clear
        // from m_HaloStrength on. A field inserted among the first eight moves this boundary, so
        // the 8 has to change with it.
        EXPECT_EQ(ChildAt(tree, i).m_MetaFlag & 0x800, i < 8 ? 0x800u : 0u) << order[i];
    }
    const FieldRenameTable::OldNameSet* oldNames = FindRenamedFieldOldNames("RenderSettings", "m_AmbientLight");
    ASSERT_NE(oldNames, nullptr);
    EXPECT_EQ(oldNames->size(), 1u);
    // The set holds C strings, so the text is compared and not the pointer.
    EXPECT_STREQ(*oldNames->begin(), "m_Ambient");
}

// The order of choice is the cookie set on the settings, then the built-in Soft.psd. A spot light
// that was given no cookie of its own reports the texture chosen by the settings.
TEST_F(RenderSettingsTest, DefaultSpotCookieFallsBackToTheBuiltInSoftTexture)
{
    FakeBuiltinResources builtins;
    Texture2D& soft = Make<Texture2D>();
    builtins.Add("Soft.psd", soft);
    EXPECT_EQ(m_RenderSettings->GetDefaultSpotCookie(), &soft);
    Texture2D& own = Make<Texture2D>();
    m_RenderSettings->SetSpotCookie(&own);
    EXPECT_EQ(m_RenderSettings->GetDefaultSpotCookie(), &own);
    Light& spot = MakeLight("Spot", kLightSpot);
    EXPECT_EQ(spot.GetLightTextureInstanceID(), own.GetInstanceID());
}

// No built-in textures are registered here and no cookie is set, so the lookup ends with nothing
// and the light reports instance id 0.
TEST_F(RenderSettingsTest, WithoutAnyCookieASpotLightHasNoTexture)
{
    Light& spot = MakeLight("Spot", kLightSpot);
    EXPECT_EQ(spot.GetLightTextureInstanceID(), 0);
}

// The halo falloff goes into the global sheet as every global texture does:
// unit scale, zero offset, identity matrix, whatever the entry held before.
TEST_F(RenderSettingsTest, TheHaloTextureGoesGlobalWithUnitScaleAndZeroOffset)
{
    // The global sheet is shared by the whole process. The test creates it only if there is none,
    // and releases it at the end only in that case, so a sheet set up by someone else stays in
    // place.
    const bool ownGlobals = Teolin::PropertySheet::GetGlobal() == nullptr;
    if (ownGlobals)
        Teolin::PropertySheet::InitGlobals();
    Teolin::PropertySheet* global = Teolin::PropertySheet::GetGlobal();
    ASSERT_NE(global, nullptr);
    const FastPropertyName falloff("_HaloFalloff");
    Texture2D& before = Make<Texture2D>();
    // Fills the entry with another texture, scale 2 and 3, and offset 0.5 and 0.25. Anything
    // ApplyHaloTexture failed to overwrite would then show up in the checks.
    global->SetTextureWithScaleOffset(falloff, &before, 2.0F, 3.0F, 0.5F, 0.25F);
    Texture2D& halo = Make<Texture2D>();
    m_RenderSettings->SetHaloTexture(&halo);
    m_RenderSettings->ApplyHaloTexture();
    const Teolin::TexEnv* env = global->FindTexEnv(falloff);
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->GetTexture(), &halo);
    EXPECT_EQ(env->GetScale()[0], 1.0F);
    EXPECT_EQ(env->GetScale()[1], 1.0F);
    EXPECT_EQ(env->GetOffset()[0], 0.0F);
    EXPECT_EQ(env->GetOffset()[1], 0.0F);
    // In a 4x4 matrix stored as 16 floats the diagonal is at 0, 5, 10 and 15, the multiples of 5.
    // Those must be 1 and the rest 0.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(env->GetMatrix()[i], i % 5 == 0 ? 1.0F : 0.0F) << "matrix element " << i;
    if (ownGlobals)
        Teolin::PropertySheet::ReleaseGlobals();
}

class LightmapSettingsTest : public LightingSceneTest
{
};

TEST_F(LightmapSettingsTest, AppendingStopsAtTheLimitWithAnError)
{
    struct Case
    {
        int current, appended, want;
        const char* message;
    };
    // The limit is 254 in total. From 250 there is room for 4, so 10 are cut to 4 with an error,
    // while exactly 4 fit without a message. From 254 there is no room, and the error is logged
    // with 0 appended.
    const Case cases[] = {
        {250, 10, 254,
         "Can't append 10 lightmaps, since that would exceed the 254 lightmaps limit. Appending only 4 lightmaps. "
         "Objects that use lightmaps past that limit won't get proper lightmaps."},
        {254, 5, 254,
         "Can't append 5 lightmaps, since that would exceed the 254 lightmaps limit. Appending only 0 lightmaps. "
         "Objects that use lightmaps past that limit won't get proper lightmaps."},
        {250, 4, 254, nullptr},
        {0, 3, 3, nullptr},
    };
    for (const Case& c : cases)
    {
        LightmapSettings& settings = Make<LightmapSettings>();
        settings.SetLightmaps(std::vector<LightmapData>(static_cast<size_t>(c.current)));
        // Capture starts after the initial list is set, so only messages from AppendLightmaps are
        // counted.
        TestSupport::LogCapture log;
        settings.AppendLightmaps(std::vector<LightmapData>(static_cast<size_t>(c.appended)));
        EXPECT_EQ(settings.GetLightmaps().size(), static_cast<size_t>(c.want)) << c.current << " + " << c.appended;
        // This count is in lightmaps, not in table entries: the texture table itself holds three
        // entries for each lightmap.
        EXPECT_EQ(settings.GetTextureTableCount(), c.want);
        if (c.message != nullptr)
        {
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_EQ(log.Entries()[0].message, c.message);
            EXPECT_EQ(log.Entries()[0].mode, kLogModeError);
            // Instance id 0 means the message is not tied to any object, not even to the settings
            // that logged it.
            EXPECT_EQ(log.Entries()[0].instanceId, 0);
        }
        else
            EXPECT_TRUE(log.Entries().empty());
        DestroyObjectImmediate(&settings);
    }
}

// Dual lightmaps in forward need both the flag and the dual mode. The mode is dual by default but
// the flag is off, so the answer starts as false. Setting the flag makes it true, and switching to
// directional mode makes it false again with the flag still set.
TEST_F(LightmapSettingsTest, DefaultsAndDualLightmapsInForward)
{
    LightmapSettings& settings = *m_LightmapSettings;
    EXPECT_EQ(settings.GetLightmapsMode(), kDualLightmapsMode);
    EXPECT_EQ(settings.GetBakedColorSpace(), 0);
    EXPECT_TRUE(settings.GetLightmaps().empty());
    EXPECT_EQ(settings.GetLightProbes(), nullptr);
    EXPECT_FALSE(settings.DualLightmapsInForward());
    settings.SetUseDualLightmapsInForward(true);
    EXPECT_TRUE(settings.DualLightmapsInForward());
    settings.SetLightmapsMode(kDirectionalLightmapsMode);
    EXPECT_FALSE(settings.DualLightmapsInForward());
}

TEST_F(LightmapSettingsTest, TextureTableAndSerializedForm)
{
    Texture2D& first = Make<Texture2D>();
    ASSERT_TRUE(first.InitTexture(4, 4, RGBA32, 0, 1));
    Texture2D& second = Make<Texture2D>();
    ASSERT_TRUE(second.InitTexture(4, 4, RGBA32, 0, 1));
    LightmapSettings& source = *m_LightmapSettings;
    LightmapData a;
    a.lightmap = PPtr<Texture2D>(&first);
    LightmapData b;
    b.lightmap = PPtr<Texture2D>(&second);
    b.indirectLightmap = PPtr<Texture2D>(&first);
    source.SetLightmaps({a, b});
    // Single mode and a set flag both differ from the defaults, so the round trip below cannot
    // pass on a copy that merely kept its own initial values.
    source.SetLightmapsMode(kSingleLightmapsMode);
    source.SetUseDualLightmapsInForward(true);
    const std::vector<TextureID>& table = source.GetTextureTable();
    // Each lightmap takes three entries in a row: lightmap i has its main texture at 3 * i and the
    // indirect one at 3 * i + 1. Two lightmaps therefore give 6 entries, with the second starting
    // at index 3.
    ASSERT_EQ(table.size(), 6u);
    EXPECT_EQ(table[0], first.GetTextureID());
    // The first lightmap has no indirect texture. Its place is kept with an empty id, so the
    // entries after it do not shift.
    EXPECT_EQ(table[1], TextureID());
    EXPECT_EQ(table[3], second.GetTextureID());
    // The same texture may appear more than once: it is the main texture of the first lightmap and
    // the indirect one of the second.
    EXPECT_EQ(table[4], first.GetTextureID());

    LightmapSettings& copy = Make<LightmapSettings>();
    ExpectObjectRoundTrip(source, copy);
    EXPECT_EQ(copy.GetLightmaps().size(), 2u);
    EXPECT_EQ(copy.GetLightmapsMode(), kSingleLightmapsMode);
    EXPECT_TRUE(copy.GetUseDualLightmapsInForward());
    const TypeTree tree = BuildObjectTree(source, 0);
    // Names and order of the serialized fields, which here do not depend on the values set above.
    // A change to the list changes the file format.
    const char* const order[] = {"m_LightProbes", "m_Lightmaps", "m_LightmapsMode", "m_BakedColorSpace",
                                 "m_UseDualLightmapsInForward"};
    ASSERT_EQ(tree.m_Children.size(), std::size(order));
    for (size_t i = 0; i < std::size(order); ++i)
        EXPECT_EQ(std::string(ChildAt(tree, i).m_Name.c_str()), order[i]);
}
} // namespace
