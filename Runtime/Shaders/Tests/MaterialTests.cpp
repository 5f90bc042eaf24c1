// Material behaviour against real shaders: colour spaces, setters and the
// saved properties, sheets, queues, copies, keywords and passes.
#include <gtest/gtest.h>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Shaders/TexEnvTextureAccess.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"

using namespace materialtest;

namespace
{
// Reads the value as the sheet stores it, without the conversion back that GetColor applies. In
// linear space a colour of 0.5 reads here as 0.21404114 and through GetColor as about 0.500006.
Vector4f SheetVector(Material& material, FastPropertyName name)
{
    return material.GetPropertySheet()->GetVector(name);
}

// Above the straight part, 0.5 becomes ((0.5 + 0.055) / 1.055) ^ 2.4 = 0.21404114. The way back
// uses an exponent near 0.41666 instead of the full 1 / 2.4, so a round trip drifts by a few
// millionths at 0.5 and by about 0.00002 at 2.
TEST(ColorSpaceConversion, FollowsTheSRGBCurveWithTheShortenedExponent)
{
    const struct
    {
        float gamma, linear, back;
    } cases[] = {
        {0.5F, 0.21404114F, 0.50000566F},
        {2.0F, 5.2780318F, 1.9999778F},   // no 1.055 scaling above 1
        {0.04F, 0.04F / 12.92F, 0.04F},   // the straight part
        {1.0F, 1.0F, 1.0F},
        {0.0F, 0.0F, 0.0F},
    };
    for (const auto& c : cases)
    {
        EXPECT_FLOAT_EQ(GammaToLinearSpace(c.gamma), c.linear) << c.gamma;
        // The tolerance is tighter than the drift: an exact inverse would give 0.5 in the first
        // case, miss 0.50000566 by 5.66e-6 and fail. A change of the exponent therefore shows up
        // here.
        EXPECT_NEAR(LinearToGammaSpace(GammaToLinearSpace(c.gamma)), c.back, 2e-6F) << c.gamma;
    }
    // Negative input is clamped to zero; the straight part alone would give -12.92.
    EXPECT_EQ(LinearToGammaSpace(-1.0F), 0.0F);
    // 0.003 lies below the end of the straight part, near 0.0031, so it is just multiplied, giving
    // about 0.03876.
    EXPECT_FLOAT_EQ(LinearToGammaSpace(0.003F), 0.003F * 12.92F);
}

// The saved properties keep the colour as the caller gave it, and the sheet holds the converted
// one. Saved data therefore does not depend on the colour space in force when it was set.
TEST_F(MaterialTest, LinearSpaceConvertsColoursInTheSheetOnly)
{
    UseColorSpace(1);
    Material& material = MakeMaterial(MakeShader());
    material.SetColor(kColor, ColorRGBA(0.5F, 0.5F, 0.5F, 0.5F));
    // at() needs the entry to exist already. Setters do not add saved entries, so this one comes
    // from building the sheet, which fills in the properties the shader declares.
    const ColorRGBA& saved = material.GetSavedProperties().m_Colors.at(kColor);
    EXPECT_EQ(saved.r, 0.5F);
    EXPECT_EQ(saved.a, 0.5F);
    const Vector4f inSheet = SheetVector(material, kColor);
    EXPECT_FLOAT_EQ(inSheet.x, 0.21404114F);
    EXPECT_FLOAT_EQ(inSheet.z, 0.21404114F);
    EXPECT_EQ(inSheet.w, 0.5F); // SetColor never converts alpha
    // GetColor reads the sheet and converts back, which is why the result carries the round-trip
    // drift although the saved entry is exactly 0.5.
    const ColorRGBA read = material.GetColor(kColor);
    EXPECT_NEAR(read.r, 0.50000566F, 1e-6F);
    EXPECT_EQ(read.a, 0.5F);

    // Values above 1 are not clamped: 2 becomes 2 ^ 2.4 = 5.278 in the sheet.
    material.SetColor(kColor, ColorRGBA(2.0F, 2.0F, 2.0F, 1.0F));
    EXPECT_FLOAT_EQ(SheetVector(material, kColor).y, 5.2780318F);
    EXPECT_NEAR(material.GetColor(kColor).g, 1.9999778F, 2e-6F);

    // One component, alpha included, follows the space.
    material.SetColorComponent(kColor, 3, 0.5F);
    // Component 3 is alpha. SetColorComponent converts it where SetColor leaves it alone, so an
    // alpha of 0.5 ends up in the sheet as 0.214 or as 0.5 depending on the setter, while the
    // saved alpha is 0.5 either way.
    EXPECT_FLOAT_EQ(SheetVector(material, kColor).w, 0.21404114F);
    EXPECT_EQ(material.GetSavedProperties().m_Colors.at(kColor).a, 0.5F);
}

// Conversion needs both linear space (1) and a property the shader declares as a colour. kOffs is
// a plain vector, so even SetColor stores it unchanged in space 1; spaces -1 and 0 convert neither
// property.
TEST_F(MaterialTest, GammaSpaceAndPlainVectorsPassThrough)
{
    for (int space : {-1, 0, 1})
    {
        UseColorSpace(space);
        // A new material for each space, so that no value written under one space is read back
        // under another.
        Material& material = MakeMaterial(MakeShader());
        material.SetColor(kOffs, ColorRGBA(0.5F, 0.5F, 0.5F, 0.5F));
        EXPECT_EQ(SheetVector(material, kOffs).x, 0.5F) << space;
        EXPECT_EQ(material.GetColor(kOffs).r, 0.5F) << space;
        material.SetColorComponent(kOffs, 3, 0.25F);
        EXPECT_EQ(SheetVector(material, kOffs).w, 0.25F) << space;
        // In space 1 kColor would read 0.214 in the sheet, so these exact comparisons hold just
        // for the other two.
        if (space != 1)
        {
            material.SetColor(kColor, ColorRGBA(0.5F, 0.5F, 0.5F, 0.5F));
            EXPECT_EQ(SheetVector(material, kColor).x, 0.5F) << space;
            EXPECT_EQ(material.GetColor(kColor).r, 0.5F) << space;
        }
    }
}

// Writes the saved map directly, past the setters, so the conversion seen here is the one
// BuildPropertySheet does. It has to follow the same rules as SetColor: linear space, declared
// colours, alpha untouched.
TEST_F(MaterialTest, SavedColoursReachTheSheetConvertedOnlyForColourProperties)
{
    UseColorSpace(1);
    Shader& shader = MakeShader();
    Material& material = MakeMaterial(shader);
    material.GetSavedProperties().m_Colors[kColor] = ColorRGBA(0.5F, 0.5F, 0.5F, 0.5F);
    material.GetSavedProperties().m_Colors[kOffs] = ColorRGBA(0.5F, 0.5F, 0.5F, 0.5F);
    // The new map entries reach the sheet with this call; a sheet built before the writes would
    // still hold the earlier values.
    material.BuildPropertySheet();
    EXPECT_FLOAT_EQ(SheetVector(material, kColor).x, 0.21404114F);
    EXPECT_EQ(SheetVector(material, kColor).w, 0.5F);
    EXPECT_EQ(SheetVector(material, kOffs).x, 0.5F);
}

// A setter writes the sheet even for an undeclared name, but touches the saved map just where an
// entry exists. Stray names thus take effect without piling up in the saved properties.
TEST_F(MaterialTest, SettersNeverAddSavedEntries)
{
    Material& material = MakeMaterial(MakeShader());
    const FastPropertyName undeclared("_NotInShader");
    material.SetFloat(undeclared, 3.0F);
    material.SetColor(FastPropertyName("_OtherColor"), ColorRGBA(1, 1, 1, 1));
    material.SetTextureOffset(FastPropertyName("_OtherTex"), 1, 1);
    // Found although the saved map lacks it, because GetFloat reads the sheet.
    EXPECT_EQ(material.GetFloat(undeclared), 3.0F);
    EXPECT_EQ(material.GetSavedProperties().m_Floats.count(undeclared), 0u);
    EXPECT_EQ(material.GetSavedProperties().m_Colors.count(FastPropertyName("_OtherColor")), 0u);
    EXPECT_EQ(material.GetSavedProperties().m_TexEnvs.count(FastPropertyName("_OtherTex")), 0u);

    // A declared one is updated in both places.
    material.SetFloat(kCutoff, 0.25F);
    EXPECT_EQ(material.GetSavedProperties().m_Floats.at(kCutoff), 0.25F);
    EXPECT_EQ(material.GetFloat(kCutoff), 0.25F);
    // Scale and offset are addressed as one vector, scale first: component 3 is m_Offset.y, and
    // component 0 is the x scale, still at its default of 1.
    material.SetTextureScaleOffsetComponent(kMainTex, 3, 0.75F);
    EXPECT_EQ(material.GetSavedProperties().m_TexEnvs.at(kMainTex).m_Offset.y, 0.75F);
    EXPECT_EQ(material.GetTextureScaleOffsetComponent(kMainTex, 3), 0.75F);
    EXPECT_EQ(material.GetTextureScaleOffsetComponent(kMainTex, 0), 1.0F);
}

// SetFloat finds neither a sheet nor a saved entry. It skips the saved map, and the sheet built
// for it brings in the shader's default of 0.5, so the 0.9 lives in the sheet alone. A rebuild
// from the saved map would start from 0.5 again.
TEST_F(MaterialTest, ASetterWithoutSheetKeepsTheDefaultInTheSavedEntryItAdds)
{
    Material& material = MakeMaterial(MakeShader());
    material.GetSavedProperties().Clear();
    // Both steps matter: with the saved entry still there the setter would update it to 0.9, and
    // with the sheet still there no build would add the default.
    material.DropPropertySheet();
    EXPECT_TRUE(material.ArePassCachesStale());
    material.SetFloat(kCutoff, 0.9F);
    // The saved map lacked it when the setter ran; the build added the default.
    EXPECT_EQ(material.GetSavedProperties().m_Floats.at(kCutoff), 0.5F);
    EXPECT_EQ(material.GetFloat(kCutoff), 0.9F);
}

// A texture the sheets know only by its device id 7 and instance id 1234.
const TexEnvTextureAccess& UnparsedShaderTextures()
{
    // Made once, from the access table in force at the first call, with two functions replaced.
    // The static keeps it alive after the call, as SetTexEnvTextureAccess is handed its address.
    static const TexEnvTextureAccess table = [] {
        TexEnvTextureAccess access = GetTexEnvTextureAccess();
        // Neither replacement looks at its argument, so the pointer passed in need not lead to a
        // real Texture.
        access.getTextureID = [](const Texture*) { return TextureID(7); };
        access.getInstanceID = [](const Texture*) { return int32_t(1234); };
        return access;
    }();
    return table;
}

// While the parsed shader is gone, the setter records the texture's instance id in the saved entry
// and leaves the sheet and the pass caches alone. After parsing, the same call also reaches the
// sheet and makes the caches stale.
TEST_F(MaterialTest, ATextureSetWhileTheShaderWaitsToBeParsedReachesTheSavedEntryOnly)
{
    Shader& shader = MakeShader();
    Material& material = MakeMaterial(shader);
    SetTexEnvTextureAccess(&UnparsedShaderTextures());
    // The ASSERT macros return from the test body, so the reset sits in a destructor. Otherwise a
    // failed assertion would leave the replaced table in force for later tests.
    struct AccessReset
    {
        ~AccessReset() { SetTexEnvTextureAccess(nullptr); }
    } resetAccess;
    // Supplies a non-null address and nothing more; it must not be read as a Texture.
    static int s_TextureStandIn = 0;
    Texture* texture = reinterpret_cast<Texture*>(&s_TextureStandIn);
    std::vector<InstanceID> ids;
    Shader::UnloadAllParsed(ids);
    ASSERT_EQ(shader.GetParsedShader(), nullptr);
    // The sheet survives the unload, so the unassigned texture further down is the setter's doing
    // and not the result of a lost sheet.
    ASSERT_NE(material.GetPropertySheetIfBuilt(), nullptr);
    // Clears the stale flag, so that the check after SetTexture tells whether that call raised it.
    material.ClearPassCaches();

    material.SetTexture(kMainTex, texture);
    EXPECT_EQ(material.GetSavedProperties().m_TexEnvs.at(kMainTex).m_Texture, 1234);
    EXPECT_FALSE(material.GetPropertySheetIfBuilt()->FindTexEnv(kMainTex)->GetAssignedTextureID().IsValid());
    EXPECT_FALSE(material.ArePassCachesStale());

    // Parsed again, the same call binds it in the sheet as well.
    Shader::ReparseAll(ids);
    ASSERT_NE(shader.GetParsedShader(), nullptr);
    // Cleared again, so that the flag checked last can come from the second SetTexture alone.
    material.ClearPassCaches();
    material.SetTexture(kMainTex, texture);
    EXPECT_EQ(material.GetPropertySheet()->FindTexEnv(kMainTex)->GetAssignedTextureID().m_ID, 7u);
    EXPECT_TRUE(material.ArePassCachesStale());
}

// Reading a missing name gives zero or null instead of an error. A caller that must tell a missing
// property from one holding 0 has to ask HasProperty.
TEST_F(MaterialTest, AbsentPropertiesReadAsNothing)
{
    Material& material = MakeMaterial(MakeShader());
    const FastPropertyName absent("_Absent");
    EXPECT_EQ(material.GetFloat(absent), 0.0F);
    const ColorRGBA color = material.GetColor(absent);
    EXPECT_EQ(color.r + color.g + color.b + color.a, 0.0F);
    EXPECT_EQ(material.GetTexture(absent), nullptr);
    EXPECT_FALSE(material.HasProperty(absent));
    EXPECT_TRUE(material.HasProperty(kCutoff));
}

TEST_F(MaterialTest, RenderQueueAndPassCountComeFromTheShaderUnlessOverridden)
{
    Material& material = MakeMaterial(MakeShader());
    EXPECT_EQ(material.GetRenderQueue(), 3000);
    EXPECT_EQ(material.GetPassCount(), 2);
    const struct
    {
        // 0 is a real override, while -1 and -7 both mean none. Setting -1 after 2450 brings back
        // the shader's 3000, so an override can be withdrawn.
        int custom, expected;
    } cases[] = {{0, 0}, {2450, 2450}, {-1, 3000}, {-7, 3000}};
    for (const auto& c : cases)
    {
        material.SetCustomRenderQueue(c.custom);
        EXPECT_EQ(material.GetRenderQueue(), c.expected) << c.custom;
    }
    // No shader: the error shader's queue.
    Material* bare = Material::CreateFromCode();
    ASSERT_NE(bare, nullptr);
    // CreateFromCode gives a material without a shader. GetShader then answers the error shader,
    // whose queue of 2000 and single pass show through.
    EXPECT_EQ(bare->GetShader(), m_Error);
    EXPECT_EQ(bare->GetRenderQueue(), 2000);
    EXPECT_EQ(bare->GetPassCount(), 1);
}

TEST_F(MaterialTest, TagsAnswerTheirValueOrTheDefault)
{
    Material& material = MakeMaterial(MakeShader());
    EXPECT_EQ(material.GetTag("RenderType", 0, "none"), "Opaque");
    EXPECT_EQ(material.GetTag("RenderType", 1, "none"), "Opaque");
    EXPECT_EQ(material.GetTag("Missing", 0, "none"), "none");
    Material* bare = Material::CreateFromCode();
    EXPECT_EQ(bare->GetTag("RenderType", 0, "fallback"), "fallback");
}

// GetShaderID tells the stored reference, 0 after SetShader(nullptr), while GetShader still
// answers the error shader. The sheet stays the very same object, so values set earlier remain
// readable.
TEST_F(MaterialTest, SetShaderNullClearsTheReferenceButKeepsTheSheet)
{
    Shader& shader = MakeShader();
    Material& material = MakeMaterial(shader);
    material.SetFloat(kCutoff, 0.3F);
    PropertySheet* sheet = material.GetPropertySheetIfBuilt();
    ASSERT_NE(sheet, nullptr);
    material.SetShader(nullptr);
    EXPECT_EQ(material.GetShaderID(), 0);
    EXPECT_EQ(material.GetPropertySheetIfBuilt(), sheet);
    EXPECT_EQ(material.GetFloat(kCutoff), 0.3F);
    EXPECT_EQ(material.GetShader(), m_Error);

    material.SetShader(&shader);
    EXPECT_NE(material.GetPropertySheetIfBuilt(), nullptr);
    // Assigning a shader does not leave the caches stale; they are brought up to date within the
    // call.
    EXPECT_FALSE(material.ArePassCachesStale());
    EXPECT_EQ(material.GetFloat(kCutoff), 0.3F); // saved value applied again
}

// CreateCopy takes the name, the shader and the property values. Keywords, queue and hide flags
// start afresh as an empty list, -1 and 0. InstantiateForRenderer differs: it carries keywords and
// queue over and adds a suffix to the name.
TEST_F(MaterialTest, CreateCopyTakesShaderAndValuesButNotKeywordsOrQueue)
{
    Material& source = MakeMaterial(MakeShader());
    source.SetName("Source");
    source.SetFloat(kCutoff, 0.125F);
    source.SetShaderKeywords({"FOO_ON"});
    source.SetCustomRenderQueue(2100);
    source.SetHideFlags(2);
    Material* copy = Material::CreateCopy(source, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetName(), "Source");
    EXPECT_EQ(copy->GetShaderID(), source.GetShaderID());
    EXPECT_EQ(copy->GetFloat(kCutoff), 0.125F);
    EXPECT_TRUE(copy->GetShaderKeywords().empty());
    EXPECT_EQ(copy->GetShaderKeywordMask(), 0u);
    EXPECT_EQ(copy->GetCustomRenderQueue(), -1);
    EXPECT_EQ(copy->GetHideFlags(), 0);
}

// The first request copies the shared material and records the renderer's instance id as owner.
// Asking again with that copy returns the copy itself, so repeated access does not pile up
// materials.
TEST_F(MaterialTest, ARendererGetsOneOwnCopy)
{
    Material& shared = MakeMaterial(MakeShader());
    shared.SetName("Shared");
    shared.SetFloat(kCutoff, 0.2F);
    shared.SetShaderKeywords({"FOO_ON"});
    shared.SetCustomRenderQueue(2222);
    // Ownership is kept as an instance id, so an Object of another class can own the copy here.
    Object& renderer = Make<TextAsset>();
    // Has to exist before the call it watches, or a warning logged there would be missed.
    TestSupport::LogCapture log;
    Material* first = Material::InstantiateForRenderer(&shared, &renderer, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, &shared);
    EXPECT_STREQ(first->GetName(), "Shared (Instance)");
    EXPECT_EQ(first->GetOwnerRendererID(), renderer.GetInstanceID());
    EXPECT_EQ(first->GetFloat(kCutoff), 0.2F);
    EXPECT_EQ(first->GetCustomRenderQueue(), 2222);
    EXPECT_EQ(first->GetShaderKeywordMask(), shared.GetShaderKeywordMask());
    EXPECT_EQ(first->GetStateKeyHash(), shared.GetStateKeyHash());
    // The copy's sheet is its own.
    EXPECT_NE(first->GetPropertySheetIfBuilt(), shared.GetPropertySheetIfBuilt());
    EXPECT_EQ(Material::InstantiateForRenderer(first, &renderer, 0), first);
    // The player is always playing: the edit-mode warning never shows.
    EXPECT_TRUE(log.Entries().empty());
    first->SetFloat(kCutoff, 0.9F);
    EXPECT_EQ(shared.GetFloat(kCutoff), 0.2F);
}

TEST_F(MaterialTest, ANullMaterialCopiesTheDefaultMaterial)
{
    Shader& diffuse = MakeShader("Shader \"Diffuse\" { Properties { _Color (\"C\", Color) = (1,1,1,1) } SubShader { Pass { } } }");
    ScriptMapper& mapper = Make<ScriptMapper>();
    mapper.AddShader(&diffuse, "Diffuse");
    // GetDefault finds Diffuse by name through the mapper in this slot, so the shader and the
    // mapper must be in place before the first request.
    SetManagerInContext(kScriptMapperSlot, &mapper);
    Material* defaultMaterial = Material::GetDefault();
    ASSERT_NE(defaultMaterial, nullptr);
    EXPECT_EQ(defaultMaterial->GetShaderID(), diffuse.GetInstanceID());
    EXPECT_EQ(defaultMaterial->GetHideFlags(), 13);
    EXPECT_EQ(Material::GetDefault(), defaultMaterial);

    Object& renderer = Make<TextAsset>();
    // A null material means the default one: the copy gets its shader and its name plus the
    // suffix, yet is a separate object.
    Material* copy = Material::InstantiateForRenderer(nullptr, &renderer, 1);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, defaultMaterial);
    EXPECT_EQ(copy->GetShaderID(), diffuse.GetInstanceID());
    EXPECT_EQ(std::string(copy->GetName()), std::string(defaultMaterial->GetName()) + " (Instance)");

    // Gone: the next request makes a new one.
    DestroyObjectImmediate(defaultMaterial);
    // GetDefault has to notice that the material it kept was destroyed. A new object may land at
    // the old address, so the check goes by shader and not by pointer.
    Material* again = Material::GetDefault();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetShaderID(), diffuse.GetInstanceID());
    // The slot is shared between tests and must not keep pointing at this test's mapper.
    SetManagerInContext(kScriptMapperSlot, nullptr);
}

// The two fallbacks differ. Without Diffuse the default material refers to the error shader by id,
// whereas the empty-slot material refers to no shader (id 0) and gets the error shader from
// GetShader.
TEST_F(MaterialTest, WithoutDiffuseTheDefaultDrawsWithTheErrorShader)
{
    Material* material = Material::GetDefault();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetShaderID(), m_Error->GetInstanceID());
    Material* empty = Material::GetEmptySlotMaterial();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetShaderID(), 0);
    EXPECT_EQ(empty->GetShader(), m_Error);
    EXPECT_EQ(empty->GetHideFlags(), 13);
    EXPECT_EQ(Material::GetEmptySlotMaterial(), empty);
}

// ResetToDefaults empties the saved properties, so _Extra disappears, and the rebuild brings back
// just the declared entries. The queue returns to -1, which means no override.
TEST_F(MaterialTest, ResetKeepsShaderAndKeywordsAndEmptiesTheRest)
{
    Shader& shader = MakeShader();
    Material& material = MakeMaterial(shader);
    material.SetShaderKeywords({"FOO_ON"});
    material.SetCustomRenderQueue(10);
    material.GetSavedProperties().m_Floats[FastPropertyName("_Extra")] = 1.0F;
    material.ResetToDefaults();
    EXPECT_EQ(material.GetShaderID(), shader.GetInstanceID());
    EXPECT_EQ(material.GetShaderKeywords(), std::vector<std::string>{"FOO_ON"});
    EXPECT_EQ(material.GetCustomRenderQueue(), -1);
    EXPECT_EQ(material.GetSavedProperties().m_Floats.count(FastPropertyName("_Extra")), 0u);
    // The rebuilt sheet put the shader's defaults back.
    EXPECT_EQ(material.GetSavedProperties().m_Floats.at(kCutoff), 0.5F);
}

TEST_F(MaterialTest, KeywordsBecomeMaskBits)
{
    Material& material = MakeMaterial(MakeShader());
    material.SetShaderKeywords({"SPOT", "MY_KEYWORD"});
    // The mask is the OR of one bit per keyword, each at the index registered for its name, so a
    // name of one's own counts like SPOT.
    const int32_t mine = GetShaderKeywordIndex("MY_KEYWORD");
    EXPECT_EQ(material.GetShaderKeywordMask(), ShaderKeywordBit(GetShaderKeywordIndex("SPOT")) | ShaderKeywordBit(mine));
}

// Each call may change the global mask while it applies a pass, and must hand it back whether the
// pass comes from the material's shader, from another shader, from the error shader or does not
// exist.
TEST_F(MaterialTest, SetPassPutsTheGlobalKeywordMaskBackOnEveryPath)
{
    Shader& shader = MakeShader();
    Material& material = MakeMaterial(shader);
    material.SetShaderKeywords({"KW_A", "KW_B"});
    Material* bare = Material::CreateFromCode();
    bare->SetShaderKeywords({"KW_A"});
    // SPOT is not among the materials' keywords, so a mask left over from KW_A or KW_B would
    // differ from this one.
    const ShaderKeywordMask before = ShaderKeywordBit(GetShaderKeywordIndex("SPOT"));
    GlobalShaderKeywordMask = before;

    EXPECT_NE(material.SetPass(0, 0), nullptr);
    EXPECT_EQ(GlobalShaderKeywordMask, before);
    material.SetPassWithShader(0, m_Error, 0);
    EXPECT_EQ(GlobalShaderKeywordMask, before);
    material.SetShadowCasterPass(0);
    EXPECT_EQ(GlobalShaderKeywordMask, before);
    material.SetShadowCollectorPass(0); // the shader has none
    EXPECT_EQ(GlobalShaderKeywordMask, before);
    bare->SetPass(0, 0); // error shader
    EXPECT_EQ(GlobalShaderKeywordMask, before);
    // The pass ran with the material's cleared caches.
    EXPECT_FALSE(material.ArePassCachesStale());
}

TEST_F(MaterialTest, PropertyChangesRecomputeOnlyTheHashesTheyFeed)
{
    Material& material = MakeMaterial(MakeShader());
    Shader* shader = material.GetShader();
    Teolin::ShaderPass& blendPass = *shader->GetParsedShader()->subShaders[0]->GetPasses()[0];
    const uint32_t stateKey = material.GetStateKeyHash();
    const uint32_t caster = material.GetShadowCasterHash();
    EXPECT_NE(stateKey, 0u);
    // A new state key adds an entry to this cache, so its size tells whether a property change
    // made new state objects.
    const size_t cached = blendPass.state.GetCache().size();

    // Nothing reads _Cutoff: no hash moves, no state objects are made.
    material.SetFloat(kCutoff, 0.9F);
    EXPECT_EQ(material.GetStateKeyHash(), stateKey);
    EXPECT_EQ(material.GetShadowCasterHash(), caster);
    EXPECT_EQ(blendPass.state.GetCache().size(), cached);

    // _Src is a render-state property: a new key and its state objects.
    material.SetFloat(kSrc, 5.0F);
    EXPECT_NE(material.GetStateKeyHash(), stateKey);
    EXPECT_EQ(blendPass.state.GetCache().size(), cached + 1);
    // The stored hash must equal one computed afresh from the sheet and the shader's state
    // properties; otherwise state objects would be looked up under the wrong key.
    EXPECT_EQ(material.GetStateKeyHash(), Teolin::ComputeStateKeyHash(shader->GetParsedShader()->stateProperties,
                                                                       material.GetPropertySheetIfBuilt()));
}

TEST_F(MaterialTest, CopyPropertiesFromTakesTheSourceValues)
{
    Shader& shader = MakeShader();
    Material& source = MakeMaterial(shader);
    source.SetFloat(kSrc, 4.0F);
    Material& target = MakeMaterial(shader);
    // Clears the stale flag first, so that the check below shows the copy raising it.
    target.ClearPassCaches();
    target.CopyPropertiesFrom(source);
    EXPECT_EQ(target.GetFloat(kSrc), 4.0F);
    EXPECT_EQ(target.GetStateKeyHash(), source.GetStateKeyHash());
    EXPECT_TRUE(target.ArePassCachesStale());
    // The target gets a sheet of its own that names it as owner. Sharing the source's sheet would
    // let a later change to one material alter the other.
    EXPECT_NE(target.GetPropertySheetIfBuilt(), source.GetPropertySheetIfBuilt());
    EXPECT_EQ(target.GetPropertySheetIfBuilt()->GetOwnerMaterial(), &target);
}

// Source and target are one object, so a copy that emptied the target first would lose the values
// it is about to read. The checks cover a set value, an untouched default, a colour, a texture
// offset and the saved map.
TEST_F(MaterialTest, CopyingPropertiesFromItselfKeepsEveryValue)
{
    Material& material = MakeMaterial(MakeShader());
    material.SetFloat(kSrc, 4.0F);
    material.SetColor(kColor, ColorRGBA(0.1F, 0.2F, 0.3F, 0.4F));
    material.SetTextureOffset(kMainTex, 0.5F, 0.25F);
    const uint32_t stateKey = material.GetStateKeyHash();
    material.CopyPropertiesFrom(material);
    Teolin::PropertySheet* sheet = material.GetPropertySheetIfBuilt();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->GetOwnerMaterial(), &material);
    EXPECT_EQ(material.GetFloat(kSrc), 4.0F);
    EXPECT_EQ(material.GetFloat(kCutoff), 0.5F);
    EXPECT_EQ(material.GetColor(kColor).g, 0.2F);
    ASSERT_NE(sheet->FindTexEnv(kMainTex), nullptr);
    EXPECT_EQ(sheet->FindTexEnv(kMainTex)->GetOffset()[1], 0.25F);
    EXPECT_EQ(material.GetStateKeyHash(), stateKey);
    EXPECT_EQ(material.GetSavedProperties().m_Floats.at(kCutoff), 0.5F);
}

TEST_F(MaterialTest, WithoutAnyShaderSettersStillHold)
{
    // Both the built-in shaders and the remembered error shader have to go, or GetShader would
    // still find a fallback.
    m_Builtins.reset();
    Shader::ForgetErrorShader();
    Material* material = Material::CreateFromCode();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetPropertySheetIfBuilt(), nullptr);
    // With no sheet and no shader to build one from, the setter must still provide a place for the
    // value, since the getter reads it back.
    material->SetColorComponent(kColor, 1, 0.25F);
    EXPECT_EQ(material->GetColorComponent(kColor, 1), 0.25F);
    EXPECT_EQ(material->SetPass(0, 0), nullptr);
}
} // namespace

namespace
{
TEST_F(MaterialTest, ReparsedShadersMakeStateObjectsForEveryMaterial)
{
    Material& material = MakeMaterial(MakeShader());
    material.SetFloat(kSrc, 6.0F);
    // Taken before the reload and cast to signed, to match the type in which the cache entries are
    // compared.
    const int32_t key = static_cast<int32_t>(material.GetStateKeyHash());
    Shader::ReloadAll();
    // Fetched after ReloadAll, because parsing again makes new passes with new caches; pointers
    // into the earlier parsed shader must not be used.
    Shader* shader = material.GetShader();
    ASSERT_NE(shader->GetParsedShader(), nullptr);
    const auto& cache = shader->GetParsedShader()->subShaders[0]->GetPasses()[0]->state.GetCache();
    bool found = false;
    for (const auto& entry : cache)
        found |= entry.key == key;
    // Nothing touches the material between the reload and the search, so the reload itself must
    // have made the state objects for its key.
    EXPECT_TRUE(found);
    EXPECT_EQ(static_cast<int32_t>(material.GetStateKeyHash()), key);
}
} // namespace

TEST_F(MaterialTest, APassTheNamedSubshaderLacksDrawsNothing)
{
    // The script call counts the passes of the active subshader (the second
    // here, under the LOD limit) but applies them in the first.
    Teolin::PropertySheet::SetGlobalMaximumLOD(200);
    Shader& shader = MakeShader("Shader \"Two\" { SubShader { LOD 600 Pass { } }"
                                " SubShader { LOD 100 Pass { } Pass { } } }");
    Material& material = MakeMaterial(shader);
    // LOD 600 exceeds the limit of 200, which leaves the second subshader active with its two
    // passes.
    ASSERT_EQ(material.GetPassCount(), 2);
    const struct
    {
        // {1, 0} is the telling case: pass 1 is within the count of 2, yet subshader 0 has a
        // single pass. The rest go below zero, past the last pass or subshader, or use 1 << 24 =
        // 16777216, far beyond both.
        int pass, subShader;
    } outside[] = {{1, 0}, {-1, 0}, {0, 2}, {0, -1}, {2, 1}, {1 << 24, 0}, {0, 1 << 24}};
    for (const auto& c : outside)
    {
        EXPECT_EQ(material.SetPass(c.pass, c.subShader), nullptr) << c.pass << " in " << c.subShader;
        EXPECT_EQ(material.SetPassWithShader(c.pass, m_Error, c.subShader), nullptr) << c.pass << " in " << c.subShader;
    }
    EXPECT_NE(material.SetPass(1, 1), nullptr);
    EXPECT_NE(material.SetPass(0, 0), nullptr);
    // The limit is global, so it goes back to the largest int, which no LOD can exceed.
    Teolin::PropertySheet::SetGlobalMaximumLOD(2147483647);
}
