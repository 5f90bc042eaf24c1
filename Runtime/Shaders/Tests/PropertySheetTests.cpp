/*
 * Checks how property sheets store values and how the device's lookups find them: first in the
 * material's sheet, then in the global sheet, then in a default. The fixtures set up a null
 * device, a table of fake texture functions and the global sheet, and take them down in reverse,
 * since releasing a sheet still calls into the texture table. The texture tests follow the links
 * between a texture, the environments on its user list and the sheet vectors those environments
 * write. Stage tests go one step further and read the binding record the device would receive.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/Shaders/Lang/ShaderErrors.h"
#include "Runtime/Shaders/Lang/ShaderParseEntry.h"
#include "Runtime/Shaders/Lang/ShaderParseTree.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnvTextureAccess.h"

using Teolin::PropertySheet;
using Teolin::TexEnv;

namespace
{
// A texture as the environments see it, with its user list.
struct FakeTexture
{
    TextureID id;
    int dimension = kTexDim2D;
    float texel[2] = {0.25F, 0.5F};
    int width = 4, height = 2;
    float uvScale[2] = {1.0F, 1.0F};
    float mipBias = 0.0F;
    std::vector<TexEnv*> users;

    // The cast only carries the address. Whoever gets this pointer has to go through
    // kFakeTextures, which casts it back, because there is no real Texture behind it.
    Texture* AsTexture() { return reinterpret_cast<Texture*>(this); }
    static FakeTexture* From(const Texture* texture) { return reinterpret_cast<FakeTexture*>(const_cast<Texture*>(texture)); }
};

// The entries are matched to the table's fields by position, so their order matters: id,
// dimension, texel size, width, height, UV scale, mip bias, then adding and removing a user.
const TexEnvTextureAccess kFakeTextures = {
    [](const Texture* t) { return FakeTexture::From(t)->id; },
    [](const Texture* t) { return FakeTexture::From(t)->dimension; },
    [](const Texture* t, float* x, float* y) { *x = FakeTexture::From(t)->texel[0]; *y = FakeTexture::From(t)->texel[1]; },
    [](const Texture* t) { return FakeTexture::From(t)->width; },
    [](const Texture* t) { return FakeTexture::From(t)->height; },
    [](const Texture* t, float* x, float* y) { *x = FakeTexture::From(t)->uvScale[0]; *y = FakeTexture::From(t)->uvScale[1]; },
    [](const Texture* t) { return FakeTexture::From(t)->mipBias; },
    [](Texture* t, TexEnv* env) {
        // The index returned is the environment's place in the list at the time it was added.
        FakeTexture::From(t)->users.push_back(env);
        return static_cast<int>(FakeTexture::From(t)->users.size() - 1);
    },
    [](Texture* t, TexEnv* env, int) {
        // Removes by address and ignores the index, since an earlier removal may have moved the
        // later entries forward.
        auto& users = FakeTexture::From(t)->users;
        users.erase(std::remove(users.begin(), users.end(), env), users.end());
    },
    nullptr,
    nullptr,
};

// Lets a unique_ptr hold a sheet, which is given up through Release instead of delete.
struct SheetDeleter
{
    void operator()(PropertySheet* sheet) const { sheet->Release(); }
};
typedef std::unique_ptr<PropertySheet, SheetDeleter> SheetPtr;

class PropertySheetTest : public ::testing::Test
{
protected:
    // The texture table has to be in place before a test binds a texture, and the globals before a
    // lookup falls through to the global sheet.
    void SetUp() override
    {
        SetActiveGfxDevice(&m_Device);
        SetTexEnvTextureAccess(&kFakeTextures);
        PropertySheet::InitGlobals();
        m_Sheet.reset(new PropertySheet());
    }
    void TearDown() override
    {
        // The sheet goes first: its environments leave the texture's user list through the texture
        // table, which is cleared only further down.
        m_Sheet.reset();
        PropertySheet::ReleaseGlobals();
        SetTexEnvTextureAccess(nullptr);
        SetActiveGfxDevice(nullptr);
    }

    NullGfxDevice m_Device;
    // Outlive the sheets, whose environments are on their user lists.
    FakeTexture m_Texture;
    SheetPtr m_Sheet;
};
} // namespace

// _Own is stored in both sheets with different values, 2 and 9, so the answer tells which sheet
// was read. The material's sheet wins when there is one.
TEST_F(PropertySheetTest, DrawingLookupsReportWhereTheValueCameFrom)
{
    const FastPropertyName own("_Own"), global("_Glob"), missing("_Missing");
    m_Sheet->SetFloat(own, 2.0F);
    m_Sheet->SetVector(own, Vector4f(1, 2, 3, 4));
    PropertySheet::GetGlobal()->SetFloat(global, 3.0F);
    PropertySheet::GetGlobal()->SetFloat(own, 9.0F);
    m_Device.GetBuiltinParamValues().GetVector(5) = Vector4f(7, 8, 9, 10);

    // An index of -1 means no name at all and is reported apart from a name that nobody stored,
    // though both read as 0.
    struct Case
    {
        int32_t id;
        int source;
        float value;
    } cases[] = {
        {own.index, kPropertySourceSheet, 2.0F},
        {global.index, kPropertySourceGlobalSheet, 3.0F},
        {missing.index, kPropertySourceNotFound, 0.0F},
        {-1, kPropertySourceNoName, 0.0F},
        // Any tag reads the built-in vector table by the low bits.
        {static_cast<int32_t>(0x80000000u | 5), kPropertySourceBuiltin, 7.0F},
        {static_cast<int32_t>(0x40000000u | 5), kPropertySourceBuiltin, 7.0F},
        {static_cast<int32_t>(0xC0000000u | 5), kPropertySourceBuiltin, 7.0F},
    };
    for (const Case& c : cases)
    {
        FastPropertyName name;
        name.index = c.id;
        // Starts at a value that matches none of the expected sources, so a lookup that forgets to
        // write it fails.
        int source = -7;
        EXPECT_EQ(*PropertySheet::GetFloatValue(m_Sheet.get(), name, &source), c.value) << std::hex << c.id;
        EXPECT_EQ(source, c.source) << std::hex << c.id;
    }
    int source = -7;
    FastPropertyName tagged;
    tagged.index = static_cast<int32_t>(0x80000000u | 5);
    // The tagged index reads the whole built-in vector in slot 5, here its last component; the
    // float lookup above took the first one, 7, from the same slot.
    EXPECT_EQ(PropertySheet::GetVectorValue(m_Sheet.get(), tagged, &source)[3], 10.0F);
    EXPECT_EQ(source, kPropertySourceBuiltin);
    EXPECT_EQ(PropertySheet::GetVectorValue(m_Sheet.get(), own, &source)[2], 3.0F);
    EXPECT_EQ(source, kPropertySourceSheet);
    // Without a material sheet the global one answers.
    EXPECT_EQ(*PropertySheet::GetFloatValue(nullptr, own, &source), 9.0F);
    EXPECT_EQ(source, kPropertySourceGlobalSheet);
}

// A shorter array overwrites its slot in place, but the slot then counts as only that long. Going
// 16, 8, 16 therefore ends in a second slot, although the first one once held 16 floats.
TEST_F(PropertySheetTest, ArraysReuseTheirSlotOnlyWhenLargeEnough)
{
    const FastPropertyName matrix("_Matrix");
    std::vector<float> sixteen(16, 1.0F), eight(8, 2.0F), again(16, 3.0F);
    m_Sheet->SetArray(matrix, 16, sixteen.data());
    m_Sheet->SetArray(matrix, 8, eight.data());
    int count = 0;
    EXPECT_EQ(m_Sheet->GetArray(matrix, &count)[0], 2.0F);
    EXPECT_EQ(count, 8);
    // The 8 floats went into the existing slot, so the shared buffer has not grown.
    EXPECT_EQ(m_Sheet->GetFloatBufferSize(), 16u);
    m_Sheet->SetArray(matrix, 16, again.data());
    // The last stored length was 8, which is less than 16, so the new values are appended at
    // offset 16 and the first 16 floats are left behind.
    EXPECT_EQ(m_Sheet->GetFloatBufferSize(), 32u);
    EXPECT_EQ(m_Sheet->GetArray(matrix, &count)[15], 3.0F);
    EXPECT_EQ(count, 16);
    EXPECT_EQ(m_Sheet->GetArrays().at(matrix.index).offset, 16u);
}

// A stored array answers only if it has at least as many floats as were asked for. Eight against a
// request of sixteen is skipped and the search goes on as if the sheet did not hold the name.
TEST_F(PropertySheetTest, AShortArrayFallsToTheGlobalSheetThenToIdentity)
{
    const FastPropertyName matrix("_M");
    std::vector<float> eight(8, 2.0F), sixteen(16, 5.0F);
    m_Sheet->SetArray(matrix, 8, eight.data());
    int count = 0, source = -1;
    const float* values = PropertySheet::GetArrayValue(m_Sheet.get(), matrix, 16, &count, &source);
    EXPECT_EQ(source, kPropertySourceNotFound);
    EXPECT_EQ(count, 16);
    // Elements 0 and 5 lie on the diagonal of a 4x4 matrix and element 1 does not, which is enough
    // to tell the identity from the stored 2s.
    EXPECT_EQ(values[0], 1.0F);
    EXPECT_EQ(values[1], 0.0F);
    EXPECT_EQ(values[5], 1.0F);

    PropertySheet::GetGlobal()->SetArray(matrix, 16, sixteen.data());
    values = PropertySheet::GetArrayValue(m_Sheet.get(), matrix, 16, &count, &source);
    EXPECT_EQ(source, kPropertySourceGlobalSheet);
    EXPECT_EQ(values[1], 5.0F);

    // Asking for no more than is stored takes the material's own.
    values = PropertySheet::GetArrayValue(m_Sheet.get(), matrix, 4, &count, &source);
    EXPECT_EQ(source, kPropertySourceSheet);
    // The count is the number asked for, not the eight floats stored.
    EXPECT_EQ(count, 4);
    EXPECT_EQ(values[0], 2.0F);

    FastPropertyName none;
    values = PropertySheet::GetArrayValue(m_Sheet.get(), none, 20, &count, &source);
    EXPECT_EQ(source, kPropertySourceNoName);
    // Without a name the identity answers, and it has 16 floats however many were asked for.
    // Callers must go by the count and not by their request.
    EXPECT_EQ(count, 16);
}

// Buffer id 0 stands for no buffer, so a stored 0 does not hide a value in the global sheet.
TEST_F(PropertySheetTest, AStoredZeroBufferCountsAsMissing)
{
    const FastPropertyName buffer("_Buf");
    m_Sheet->SetBuffer(buffer, 0);
    PropertySheet::GetGlobal()->SetBuffer(buffer, 77);
    int source = -1;
    EXPECT_EQ(*PropertySheet::GetBufferValue(m_Sheet.get(), buffer, &source), 77u);
    EXPECT_EQ(source, kPropertySourceGlobalSheet);
    PropertySheet::GetGlobal()->SetBuffer(buffer, 0);
    // With 0 in both sheets the result can still be read and gives 0; only the source says that
    // nothing was found.
    EXPECT_EQ(*PropertySheet::GetBufferValue(m_Sheet.get(), buffer, &source), 0u);
    EXPECT_EQ(source, kPropertySourceNotFound);
    m_Sheet->SetBuffer(buffer, 5);
    EXPECT_EQ(*PropertySheet::GetBufferValue(m_Sheet.get(), buffer, &source), 5u);
    EXPECT_EQ(source, kPropertySourceSheet);
}

// The identity flag lets an untouched matrix be recognised without comparing it. Values within a
// small tolerance of 1 are snapped so that rounding noise does not clear it.
TEST_F(PropertySheetTest, ScaleNearOneKeepsIdentityAndAnythingElseClearsItForGood)
{
    TexEnv env;
    env.SetScale(1.0000005F, 1.0F);
    EXPECT_TRUE(env.IsIdentity());
    // Snapped to exactly 1, not kept as 1.0000005.
    EXPECT_EQ(env.GetScale()[0], 1.0F);
    env.SetScale(1.1F, 1.0F);
    EXPECT_FALSE(env.IsIdentity());
    EXPECT_FLOAT_EQ(env.GetMatrix()[0], 1.1F);
    // Back at exactly 1 the matrix looks like the identity again, but the flag does not return.
    env.SetScale(1.0F, 1.0F);
    EXPECT_FALSE(env.IsIdentity());
    EXPECT_EQ(env.GetMatrix()[0], 1.0F);

    TexEnv offset;
    // Offsets have the same tolerance around 0, on both sides of it.
    offset.SetOffset(5e-7F, -5e-7F);
    EXPECT_TRUE(offset.IsIdentity());
    EXPECT_EQ(offset.GetOffset()[0], 0.0F);
    offset.SetOffset(0.5F, 0.0F);
    EXPECT_FALSE(offset.IsIdentity());
    // The matrix is stored column by column, so the x offset sits in element 12, the first of the
    // last column.
    EXPECT_EQ(offset.GetMatrix()[12], 0.5F);
}

// Binding a texture also makes the two vectors named after the property, with "_ST" and
// "_TexelSize" added, and links the environment to them so that later changes are written straight
// into the sheet.
TEST_F(PropertySheetTest, ATextureOnAnEmptySheetCreatesItsVectors)
{
    FakeTexture& texture = m_Texture;
    texture.id = TextureID(42);
    texture.uvScale[0] = 0.5F;
    const FastPropertyName mainTex("_MainTex");
    TexEnv* env = m_Sheet->SetTexture(mainTex, texture.AsTexture());
    ASSERT_NE(env, nullptr);
    EXPECT_TRUE(m_Sheet->HasProperty(mainTex));
    EXPECT_TRUE(m_Sheet->HasProperty(FastPropertyName("_MainTex_ST")));
    EXPECT_TRUE(m_Sheet->HasProperty(FastPropertyName("_MainTex_TexelSize")));
    const Vector4f& st = m_Sheet->GetVector(FastPropertyName("_MainTex_ST"));
    // The sheet's own scale is 1 so far, and 1 times the texture's UV scale of 0.5 gives 0.5.
    EXPECT_EQ(st.x, 0.5F);
    EXPECT_EQ(st.y, 1.0F);
    const Vector4f& texel = m_Sheet->GetVector(FastPropertyName("_MainTex_TexelSize"));
    EXPECT_EQ(texel.x, 0.25F);
    // The vector holds the texel size in x and y, then the width in z and the height in w, which
    // is 2 here.
    EXPECT_EQ(texel.w, 2.0F);
    EXPECT_EQ(texture.users.size(), 1u);

    // The texture's own changes reach the linked vector.
    env->SetUVScale(2.0F, 3.0F);
    // Nobody set the vector on the sheet: the environment wrote 1 times 3 through its link.
    EXPECT_EQ(m_Sheet->GetVector(FastPropertyName("_MainTex_ST")).y, 3.0F);

    // A copied sheet joins the texture's users; each leaves on release.
    {
        SheetPtr copy(new PropertySheet(*m_Sheet));
        EXPECT_EQ(texture.users.size(), 2u);
        EXPECT_EQ(copy->GetVector(FastPropertyName("_MainTex_ST")).y, 3.0F);
        // The copy's link must lead to the copy's own vector. Had the address been copied as it
        // was, the copy would write into the original and keep a dangling pointer after the
        // original's release.
        EXPECT_EQ(copy->FindTexEnvRecord(mainTex)->scaleOffset, copy->GetVector(FastPropertyName("_MainTex_ST")).GetPtr());
    }
    EXPECT_EQ(texture.users.size(), 1u);
    m_Sheet.reset();
    // A released sheet has to leave the list, or the texture would later call an environment that
    // no longer exists.
    EXPECT_TRUE(texture.users.empty());
}

// The texture tells every environment of its user list when its UV scale
// changes; a copied sheet's environment writes its own sheet's "_ST".
TEST_F(PropertySheetTest, ACopiedSheetsTextureWritesTheCopysScaleVector)
{
    FakeTexture& texture = m_Texture;
    texture.id = TextureID(42);
    texture.uvScale[0] = 0.5F;
    const FastPropertyName mainTex("_MainTex"), st("_MainTex_ST");
    m_Sheet->SetTexture(mainTex, texture.AsTexture());
    m_Sheet->SetTextureScale(mainTex, 2.0F, 2.0F);
    SheetPtr copy(new PropertySheet(*m_Sheet));
    ASSERT_EQ(texture.users.size(), 2u);
    // Stands in for the texture announcing a new UV scale to its users, the original's environment
    // and the copy's.
    for (TexEnv* env : texture.users)
        env->SetUVScale(0.25F, 4.0F);
    for (const PropertySheet* sheet : {m_Sheet.get(), copy.get()})
    {
        // The property's scale of 2 is multiplied by the new UV scale: 2 times 0.25 is 0.5, and 2
        // times 4 is 8. The earlier UV scale of 0.5 is replaced, not multiplied in.
        EXPECT_EQ(sheet->GetVector(st).x, 0.5F) << (sheet == copy.get() ? "copy" : "original");
        EXPECT_EQ(sheet->GetVector(st).y, 8.0F) << (sheet == copy.get() ? "copy" : "original");
    }
    // An environment that was never bound links nothing to write through.
    const FastPropertyName unbound("_Unbound");
    m_Sheet->DeclareTexture(unbound);
    SheetPtr second(new PropertySheet(*m_Sheet));
    EXPECT_EQ(second->FindTexEnv(unbound)->GetScaleOffsetLink(), nullptr);
    // The bound property, in contrast, is linked to the vector inside the second sheet itself.
    EXPECT_EQ(second->FindTexEnv(mainTex)->GetScaleOffsetLink(), second->GetVector(st).GetPtr());
}

// Removing a vector lets lookups fall through, but a texture's own "_ST" and
// "_TexelSize" are written through their addresses and stay.
TEST_F(PropertySheetTest, ATexturesOwnVectorsOutliveTheirRemoval)
{
    FakeTexture& texture = m_Texture;
    texture.id = TextureID(7);
    const FastPropertyName mainTex("_MainTex"), st("_MainTex_ST"), texel("_MainTex_TexelSize"), plain("_Plain");
    m_Sheet->SetTexture(mainTex, texture.AsTexture());
    m_Sheet->SetVector(plain, Vector4f(1, 2, 3, 4));
    // A true removal would free the memory that the environment's links point to, and the setters
    // below would then write into it.
    m_Sheet->RemoveVector(st);
    m_Sheet->RemoveVector(texel);
    m_Sheet->RemoveVector(plain);
    EXPECT_TRUE(m_Sheet->HasProperty(st));
    EXPECT_TRUE(m_Sheet->HasProperty(texel));
    // A vector that no texture is linked to does go away.
    EXPECT_FALSE(m_Sheet->HasProperty(plain));
    m_Sheet->SetTextureScale(mainTex, 2.0F, 3.0F);
    m_Sheet->SetTextureOffset(mainTex, 0.5F, 0.25F);
    m_Sheet->SetTexture(mainTex, texture.AsTexture());
    // The sheet's environment is the one on the list, so this is the texture changing its UV scale
    // after the removals.
    texture.users.front()->SetUVScale(0.5F, 1.0F);
    const Vector4f& scaleOffset = m_Sheet->GetVector(st);
    // Scale 2 times UV scale 0.5 gives 1, and 3 times 1 gives 3; z and w hold the offset, which
    // the UV scale does not touch.
    EXPECT_EQ(scaleOffset.x, 1.0F);
    EXPECT_EQ(scaleOffset.y, 3.0F);
    EXPECT_EQ(scaleOffset.z, 0.5F);
    EXPECT_EQ(scaleOffset.w, 0.25F);
    EXPECT_EQ(m_Sheet->GetVector(texel).x, 0.25F);
}

// The values may come from the sheet itself, from a buffer that moves as it grows.
TEST_F(PropertySheetTest, AnArrayCopiedFromTheSameSheetKeepsItsValues)
{
    const FastPropertyName first("_First"), second("_Second");
    std::vector<float> values(16);
    for (int i = 0; i < 16; ++i)
        values[static_cast<size_t>(i)] = static_cast<float>(i);
    m_Sheet->SetArray(first, 16, values.data());
    int count = 0;
    // The source points into the buffer that has to grow for the new array. If growing moves the
    // buffer before the values are saved, the pointer reads freed memory.
    m_Sheet->SetArray(second, 16, m_Sheet->GetArray(first, &count));
    const float* copied = m_Sheet->GetArray(second, &count);
    ASSERT_EQ(count, 16);
    EXPECT_EQ(std::vector<float>(copied, copied + 16), values);
    // Its own slot, shorter and shifted.
    m_Sheet->SetArray(second, 8, m_Sheet->GetArray(second, &count) + 8);
    copied = m_Sheet->GetArray(second, &count);
    ASSERT_EQ(count, 8);
    // Eight floats fit into the slot of sixteen, so source and target lie in the same slot.
    // Elements 8 to 15 must end up as 0 to 7.
    EXPECT_EQ(std::vector<float>(copied, copied + 8), std::vector<float>(values.begin() + 8, values.end()));
}

TEST_F(PropertySheetTest, DimensionMismatchLogsBothMessagesInOrderAndStaysBound)
{
    FakeTexture& texture = m_Texture;
    texture.id = TextureID(3);
    const FastPropertyName cube("_Cube");
    // The dimension is declared before the texture arrives, as a shader's property block would do,
    // so that SetTexture has something to compare with.
    m_Sheet->GetOrCreateTexEnv(cube).texEnv->SetDeclaredDimension(kTexDimCube);
    // Capturing starts only now, so the list holds nothing logged by the setup.
    TestSupport::LogCapture capture;
    // The environment logs first, without knowing the property's name; the sheet then logs again
    // with the name. The mismatch is only reported, and the 2D texture is bound all the same.
    TexEnv* env = m_Sheet->SetTexture(cube, texture.AsTexture());
    const std::vector<std::string> errors = capture.Errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "Error assigning 2D texture to cubemap texture property: Dimensions must match");
    EXPECT_EQ(errors[1], "Error assigning 2D texture to cubemap texture property '_Cube': Dimensions must match");
    EXPECT_EQ(env->GetAssignedTextureID(), TextureID(3));
    EXPECT_EQ(env->GetBoundDimension(), kTexDim2D);
}

// A lookup names the dimension it needs. The sheet's environment answers if its texture fits,
// otherwise the shared default environment for the wanted dimension does.
TEST_F(PropertySheetTest, TexEnvLookupFollowsDefaultsAndDimensions)
{
    FakeTexture& texture = m_Texture;
    texture.id = TextureID(11);
    const FastPropertyName prop("_Tex"), unbound("_Unbound");
    m_Sheet->SetTexture(prop, texture.AsTexture());
    int source = -1;
    EXPECT_EQ(PropertySheet::GetTexEnvValue(m_Sheet.get(), prop, kTexDimAny, &source), m_Sheet->FindTexEnv(prop));
    EXPECT_EQ(source, kPropertySourceSheet);
    // A 3D request does not accept the 2D texture: the default environment answers.
    EXPECT_EQ(PropertySheet::GetTexEnvValue(m_Sheet.get(), prop, kTexDim3D, &source), PropertySheet::GetDefaultTexEnv(kTexDim3D));
    EXPECT_EQ(source, kPropertySourceNotFound);

    // An unbound property whose default names a built-in texture reads the device's one.
    m_Device.GetBuiltinParamValues().GetTexEnv(2).texture = TextureID(99);
    // The dimension is set along with the id, since the lookup below asks for a 2D texture.
    m_Device.GetBuiltinParamValues().GetTexEnv(2).dimension = kTexDim2D;
    FastPropertyName builtinDefault;
    // The tag in the upper bits marks a built-in name and the low bits give the slot, 2, the one
    // filled just above.
    builtinDefault.index = static_cast<int32_t>(0xC0000000u | 2);
    m_Sheet->GetOrCreateTexEnv(unbound).texEnv->SetDefaultTexture(builtinDefault);
    const TexEnv* env = PropertySheet::GetTexEnvValue(m_Sheet.get(), unbound, kTexDim2D, &source);
    EXPECT_EQ(source, kPropertySourceBuiltin);
    EXPECT_EQ(env->GetEffectiveTextureID(), TextureID(99));

    int dimension = 0, texgen = 0;
    // A property that no sheet holds reports -1 for both values, which a real dimension or mode
    // cannot be confused with.
    PropertySheet::GetTexEnvInfo(m_Sheet.get(), FastPropertyName("_Nowhere"), &dimension, &texgen);
    EXPECT_EQ(dimension, -1);
    EXPECT_EQ(texgen, -1);
    PropertySheet::GetTexEnvInfo(m_Sheet.get(), prop, &dimension, &texgen);
    EXPECT_EQ(dimension, kTexDim2D);
}

// InitGlobals connects the device's property access to the sheets and ReleaseGlobals disconnects
// it. After that the same request reads zeros, although the sheet itself still holds the color.
TEST_F(PropertySheetTest, TheDeviceReadsTheSheetsOnceGlobalsAreUp)
{
    const FastPropertyName color("_Color");
    m_Sheet->SetVector(color, Vector4f(1, 2, 3, 4));
    int source = -1;
    const float* value = GetShaderPropertyAccess().getVectorValue(m_Sheet.get(), color.index, &source);
    EXPECT_EQ(value[1], 2.0F);
    EXPECT_EQ(source, kPropertySourceSheet);
    PropertySheet::ReleaseGlobals();
    EXPECT_EQ(GetShaderPropertyAccess().getVectorValue(m_Sheet.get(), color.index, &source)[1], 0.0F);
    // Brings the globals back, because TearDown releases them again.
    PropertySheet::InitGlobals();
}

TEST_F(PropertySheetTest, ReleasingTheGlobalsForgetsTheLastShaderName)
{
    const std::string text = "Shader \"Last/Parsed\" { }";
    ShaderErrors errors;
    // The tree itself is of no interest and is deleted at once; parsing is done for the shader
    // name it leaves behind.
    delete ParseShaderSource(text.c_str(), text.size(), 0, errors);
    ASSERT_EQ(CurrentShaderName(), "Last/Parsed");
    PropertySheet::ReleaseGlobals();
    EXPECT_EQ(CurrentShaderName(), "");
    // Restores what TearDown expects to release.
    PropertySheet::InitGlobals();
}

namespace
{
// What the device receives for a stage through the sheets' lookups.
TextureBindingRecord StageBinding(const PropertySheet* sheet, FastPropertyName texture, FastPropertyName matrix)
{
    TextureBindingRecord record;
    // One byte larger than the record, so that the record can be written from the second byte on,
    // where it is not aligned.
    uint8_t bytes[sizeof(TextureBindingRecord) + 1];
    EXPECT_NE(GetShaderPropertyAccess().writeStageBinding, nullptr);
    // The device writes records at any byte address.
    GetShaderPropertyAccess().writeStageBinding(sheet, texture.index, matrix.index, bytes + 1);
    // Copied into a real record, since reading the fields in place would need the alignment that
    // was just avoided.
    std::memcpy(&record, bytes + 1, sizeof(record));
    return record;
}

// Gives each dimension an id of its own, 100 plus the dimension, so that a test can tell which
// default was asked for.
TextureID DefaultTextureOf(int dimension)
{
    return TextureID(static_cast<uint32_t>(100 + dimension));
}

// Adds a lookup for default textures to the sheet fixture. Environments without a texture ask it
// for what to bind.
class TextureStageTest : public PropertySheetTest
{
protected:
    void SetUp() override
    {
        PropertySheetTest::SetUp();
        SetDefaultTextureLookup(&DefaultTextureOf);
    }
    void TearDown() override
    {
        // Cleared before the base fixture goes down, so that the lookup does not stay behind for
        // tests that expect none.
        SetDefaultTextureLookup(nullptr);
        PropertySheetTest::TearDown();
    }
};
} // namespace

TEST_F(TextureStageTest, AStageWithoutTextureBindsTheDefaultOfItsDeclaredDimensionAs2D)
{
    // A material property without texture, and no property at all: the stage
    // reads the shared environment of "any", which takes that dimension's
    // default texture and reports it as 2D.
    const FastPropertyName unbound("_Unbound"), nowhere("_Nowhere");
    // Makes the environment without giving it a texture, so the property exists but is unbound.
    m_Sheet->GetOrCreateTexEnv(unbound);
    for (const FastPropertyName& name : {unbound, nowhere})
    {
        const TextureBindingRecord record = StageBinding(m_Sheet.get(), name, FastPropertyName());
        EXPECT_EQ(record.textureID, DefaultTextureOf(kTexDimAny).m_ID) << name.NameText();
        // The low four bits of the flags hold the dimension and 0x100 marks an identity matrix.
        // The name in the record stays the one asked for, although the shared environment
        // answered.
        EXPECT_EQ(record.flags & 0xF, kTexDim2D) << name.NameText();
        EXPECT_EQ(record.nameID, name.index) << name.NameText();
        EXPECT_NE(record.flags & 0x100, 0) << "an untouched matrix stays identity";
    }
    // The default is kept in the environment itself.
    const TexEnv* shared = PropertySheet::GetDefaultTexEnv(kTexDimAny);
    // Drawing with it has stored the default there, so the environment itself now reports it as
    // its texture.
    EXPECT_EQ(shared->GetEffectiveTextureID(), DefaultTextureOf(kTexDimAny));
    EXPECT_EQ(shared->GetBoundDimension(), kTexDim2D);

    // Each declared dimension has its own default; a bound dimension other
    // than none and "any" is kept.
    struct Case
    {
        int declared, bound, reported;
    } cases[] = {{kTexDimCube, kTexDimNone, kTexDim2D}, {kTexDim2D, kTexDimAny, kTexDim2D}, {kTexDim3D, kTexDim3D, kTexDim3D}};
    // The declared dimension chooses the default texture and the bound one decides what is
    // reported. A cube property with nothing bound gets the cube default, id 100 plus kTexDimCube,
    // yet is reported as 2D.
    for (const Case& c : cases)
    {
        TexEnv env;
        env.SetDeclaredDimension(c.declared);
        env.SetBoundDimension(c.bound);
        TextureBindingRecord record;
        env.FillTextureStage(unbound, FastPropertyName(), m_Sheet.get(), record);
        EXPECT_EQ(record.textureID, DefaultTextureOf(c.declared).m_ID) << c.declared;
        EXPECT_EQ(record.flags & 0xF, c.reported) << c.declared;
    }

    // A bound texture is never replaced.
    m_Texture.id = TextureID(7);
    m_Sheet->SetTexture(unbound, m_Texture.AsTexture());
    EXPECT_EQ(StageBinding(m_Sheet.get(), unbound, FastPropertyName()).textureID, 7u);
}

// The UV scale is applied when the record is filled, on top of the environment's matrix. The
// identity bit may be set only if the matrix is untouched and both scales are 1, because the
// device may then skip the matrix.
TEST_F(TextureStageTest, TheTexturesUVScaleScalesTheMatrixAndClearsIdentity)
{
    const FastPropertyName tex("_Tex");
    float matrix[16];
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(i + 1);
    struct Case
    {
        float u, v;
        bool ownMatrix;
    } cases[] = {{2.0F, 1.0F, true}, {2.0F, 3.0F, true}, {1.0F, 1.0F, true}, {1.0F, 1.0F, false}, {0.5F, 1.0F, false}};
    for (const Case& c : cases)
    {
        SheetPtr sheet(new PropertySheet());
        m_Texture.id = TextureID(9);
        m_Texture.uvScale[0] = c.u;
        m_Texture.uvScale[1] = c.v;
        TexEnv* env = sheet->SetTexture(tex, m_Texture.AsTexture());
        if (c.ownMatrix)
            env->SetMatrix(matrix);
        const TextureBindingRecord record = StageBinding(sheet.get(), tex, FastPropertyName());
        const Matrix4x4f identityMatrix;
        const float* source = c.ownMatrix ? matrix : identityMatrix.m_Data;
        for (int i = 0; i < 16; ++i)
        {
            // The scale of u falls on elements 0, 4, 8 and 12, that of v on 1, 5, 9 and 13. With v
            // at 3, element 5 of the matrix counting from 1 goes from 6 to 18.
            const float scale = i % 4 == 0 ? c.u : i % 4 == 1 ? c.v : 1.0F;
            EXPECT_EQ(record.matrix[i], source[i] * scale) << c.u << "," << c.v << " element " << i;
        }
        // A matrix that was set clears the bit even if both scales are 1.
        const bool identity = !c.ownMatrix && c.u == 1.0F && c.v == 1.0F;
        EXPECT_EQ((record.flags & 0x100) != 0, identity) << c.u << "," << c.v;
        // Takes this sheet's environment off the texture's user list before the next case gives
        // the same texture another scale.
        sheet.reset();
    }
}

// Three matrices compete for the stage. The property named by the stage comes first, then the
// property set on the environment, and the environment's own matrix is used only if neither is
// given.
TEST_F(TextureStageTest, ANamedMatrixPropertyReplacesTheEnvironmentsMatrix)
{
    const FastPropertyName tex("_Tex"), envMatrix("_EnvMatrix"), stageMatrix("_StageMatrix");
    float a[16], b[16];
    for (int i = 0; i < 16; ++i)
    {
        a[i] = static_cast<float>(i);
        b[i] = static_cast<float>(-i);
    }
    m_Sheet->SetArray(envMatrix, 16, a);
    // Stored in the global sheet on purpose: the stage's matrix is looked up like other properties
    // and falls through when the material lacks it.
    PropertySheet::GetGlobal()->SetArray(stageMatrix, 16, b);
    m_Texture.id = TextureID(9);
    TexEnv* env = m_Sheet->SetTexture(tex, m_Texture.AsTexture());
    // The environment's own matrix is the identity here, so a record that used it would carry the
    // identity bit and fail below.
    ASSERT_TRUE(env->IsIdentity());

    // The stage names a property: its value, and never identity.
    TextureBindingRecord record = StageBinding(m_Sheet.get(), tex, stageMatrix);
    EXPECT_EQ(std::vector<float>(record.matrix, record.matrix + 16), std::vector<float>(b, b + 16));
    EXPECT_EQ(record.flags & 0x100, 0);
    // The environment's own matrix property comes next, also never identity.
    env->SetMatrixProperty(envMatrix);
    record = StageBinding(m_Sheet.get(), tex, FastPropertyName());
    EXPECT_EQ(std::vector<float>(record.matrix, record.matrix + 16), std::vector<float>(a, a + 16));
    // The bit stays clear for a named property whatever the values are, since they may change
    // without the environment being told.
    EXPECT_EQ(record.flags & 0x100, 0);
    // The texture-coordinate generation mode rides in bits 4-7.
    env->SetTexGen(Teolin::kTexGenEyeLinear);
    record = StageBinding(m_Sheet.get(), tex, FastPropertyName());
    EXPECT_EQ((record.flags >> 4) & 0xF, Teolin::kTexGenEyeLinear);
    EXPECT_EQ(record.flags & 0xF, kTexDim2D);
}

// For environments that belong to no sheet: the caller passes the address that gets the texel size
// and the index of the built-in vector that gets the same four values.
TEST_F(TextureStageTest, BindingWithTexelSizeWritesTheVectorAndTheBuiltinSlot)
{
    TexEnv env;
    m_Texture.id = TextureID(12);
    m_Texture.dimension = kTexDimCube;
    float texel[4] = {};
    env.BindTextureWithTexelSize(m_Texture.AsTexture(), texel, 6);
    // Texel size in x and y, then width 4 and height 2, as in a sheet's "_TexelSize" vector.
    EXPECT_EQ(std::vector<float>(texel, texel + 4), (std::vector<float>{0.25F, 0.5F, 4.0F, 2.0F}));
    const Vector4f& builtin = m_Device.GetBuiltinParamValues().GetVector(6);
    EXPECT_EQ(std::vector<float>(builtin.GetPtr(), builtin.GetPtr() + 4), (std::vector<float>{0.25F, 0.5F, 4.0F, 2.0F}));
    EXPECT_EQ(env.GetAssignedTextureID(), TextureID(12));
    EXPECT_EQ(env.GetBoundDimension(), kTexDimCube);
    EXPECT_EQ(m_Texture.users.size(), 1u);

    // No index, no built-in write; no texture unbinds.
    m_Device.GetBuiltinParamValues().GetVector(6) = Vector4f(0, 0, 0, 0);
    // A null address is accepted too: the texture is bound and no vector is written.
    env.BindTextureWithTexelSize(m_Texture.AsTexture(), nullptr, -1);
    // The slot was zeroed just before, so a write despite the index of -1 would show up as the
    // height, 2.
    EXPECT_EQ(m_Device.GetBuiltinParamValues().GetVector(6).w, 0.0F);
    env.BindTextureWithTexelSize(nullptr, texel, -1);
    EXPECT_FALSE(env.GetAssignedTextureID().IsValid());
    EXPECT_EQ(env.GetBoundDimension(), kTexDimNone);
}

// Only the 3D dimension depends on the capability; the others, "none" and "any" included, count as
// supported either way.
TEST_F(TextureStageTest, ThreeDimensionalTexturesNeedTheDeviceToSupportThem)
{
    // The capabilities are shared by the whole test program, so the old value is kept and put back
    // at the end.
    const bool saved = GetGraphicsCaps().has3DTextures;
    for (const bool has3D : {false, true})
    {
        GetGraphicsCaps().has3DTextures = has3D;
        // Walks the dimensions as consecutive numbers, so the range from kTexDimNone to kTexDimAny
        // has to stay without gaps.
        for (int dimension = kTexDimNone; dimension <= kTexDimAny; ++dimension)
            EXPECT_EQ(IsTextureDimensionSupported(m_Device, dimension), has3D || dimension != kTexDim3D) << dimension;
    }
    GetGraphicsCaps().has3DTextures = saved;
}

TEST_F(TextureStageTest, ParameterInfoReadsTheMaterialThenTheGlobalSheet)
{
    const FastPropertyName own("_Own"), global("_GlobalGrab"), nowhere("_Nowhere");
    m_Texture.id = TextureID(5);
    m_Sheet->SetTexture(own, m_Texture.AsTexture());
    // An environment with a generation mode but no texture: its dimension is reported as none,
    // which is different from the -1 of an unknown name.
    PropertySheet::GetGlobal()->GetOrCreateTexEnv(global).texEnv->SetTexGen(Teolin::kTexGenEyeLinear);
    struct Case
    {
        FastPropertyName name;
        int dimension, texGen;
    } cases[] = {{own, kTexDim2D, 0}, {global, kTexDimNone, Teolin::kTexGenEyeLinear}, {nowhere, -1, -1}};
    for (const Case& c : cases)
    {
        // Starts at 99 so that an output left unwritten does not pass for a result, in particular
        // not for the -1 of the last case.
        int dimension = 99, texGen = 99;
        Teolin::GetTextureParamInfo(c.name, m_Sheet.get(), &dimension, &texGen);
        EXPECT_EQ(dimension, c.dimension) << c.name.NameText();
        EXPECT_EQ(texGen, c.texGen) << c.name.NameText();
    }
}

namespace
{
// Lets a test change the answer while the same lookup function stays installed. The dimension is
// ignored, so all defaults change together.
TextureID s_RestartedDefault;
TextureID RestartedDefault(int)
{
    return s_RestartedDefault;
}
} // namespace

TEST_F(TextureStageTest, AnEnvironmentWithoutTextureFollowsTheDefaultAfterARestart)
{
    // The graphics device went down and came back with new textures: an
    // environment that only held the default never binds the old one.
    SetDefaultTextureLookup(&RestartedDefault);
    s_RestartedDefault = TextureID(31);
    const FastPropertyName nowhere("_Nowhere");
    EXPECT_EQ(StageBinding(m_Sheet.get(), nowhere, FastPropertyName()).textureID, 31u);
    // The shared environment still holds 31 from the first binding. It must ask the lookup again
    // instead of taking that id for a texture of its own.
    s_RestartedDefault = TextureID(47);
    EXPECT_EQ(StageBinding(m_Sheet.get(), nowhere, FastPropertyName()).textureID, 47u);
}

// The drawing lookup answers from the sheet's own values through growth,
// removal and copying: a copy's lookups read the copy, and a removed float
// falls through to the global sheet.
TEST_F(PropertySheetTest, FloatLookupsFollowAddsRemovalsAndCopies)
{
    std::vector<FastPropertyName> names;
    // A hundred names make the sheet's storage and its lookup index grow several times, so
    // addresses found early have to be brought up to date.
    for (int i = 0; i < 100; ++i)
    {
        names.emplace_back(("_IndexedFloat" + std::to_string(i)).c_str());
        m_Sheet->SetFloat(names.back(), static_cast<float>(i));
    }
    // Hidden for now by the material's own value of 10; it shows only once that value is removed.
    PropertySheet::GetGlobal()->SetFloat(names[10], -10.0F);
    int source = -7;
    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ(*PropertySheet::GetFloatValue(m_Sheet.get(), names[i], &source), static_cast<float>(i)) << i;
        EXPECT_EQ(source, kPropertySourceSheet) << i;
        EXPECT_EQ(m_Sheet->GetFloat(names[i]), static_cast<float>(i)) << i;
    }

    SheetPtr copy(new PropertySheet(*m_Sheet));
    copy->SetFloat(names[3], 33.0F);
    EXPECT_EQ(*PropertySheet::GetFloatValue(copy.get(), names[3], &source), 33.0F);
    EXPECT_EQ(*PropertySheet::GetFloatValue(m_Sheet.get(), names[3], &source), 3.0F);
    // Equal values are not enough. The two lookups must give different addresses, or the copy
    // would still read from the original's storage.
    EXPECT_NE(PropertySheet::GetFloatValue(copy.get(), names[50], &source),
              PropertySheet::GetFloatValue(m_Sheet.get(), names[50], &source));

    m_Sheet->RemoveFloat(names[10]);
    // Removing a name that was never stored is allowed and changes nothing, as the count of 99 at
    // the end confirms.
    m_Sheet->RemoveFloat(FastPropertyName("_NeverStored"));
    EXPECT_EQ(*PropertySheet::GetFloatValue(m_Sheet.get(), names[10], &source), -10.0F);
    EXPECT_EQ(source, kPropertySourceGlobalSheet);
    // The member function looks only into this sheet and gives 0 for a missing name, while the
    // static lookup above went on to the global sheet.
    EXPECT_EQ(m_Sheet->GetFloat(names[10]), 0.0F);
    EXPECT_EQ(*PropertySheet::GetFloatValue(m_Sheet.get(), names[11], &source), 11.0F);
    EXPECT_EQ(source, kPropertySourceSheet);
    // The copy was made before the removal and keeps its 10.
    EXPECT_EQ(*PropertySheet::GetFloatValue(copy.get(), names[10], &source), 10.0F);
    EXPECT_EQ(source, kPropertySourceSheet);
    // The stored order is the id order whatever the lookups do.
    int32_t previous = INT32_MIN;
    // The comparison is strict, so it rules out duplicates as well as a wrong order.
    for (const auto& entry : m_Sheet->GetFloats())
    {
        EXPECT_GT(entry.first, previous);
        previous = entry.first;
    }
    // One hundred added and one removed.
    EXPECT_EQ(m_Sheet->GetFloats().size(), 99u);
}


// Every change of a sheet's values gives it a new version; two sheets
// never share one.
TEST_F(PropertySheetTest, EveryChangeGivesANewVersion)
{
    PropertySheet* sheet = m_Sheet.get();
    const FastPropertyName name("_VersionValue");
    const FastPropertyName texture("_VersionTex");
    const float values[2] = {1, 2};
    // The order of the table matters. The names are stored before they are removed, so the
    // removals have something to take away, and the texture's entry exists before its scale and
    // offset are set.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"SetFloat", [&] { sheet->SetFloat(name, 1); }},
        {"GetOrCreateFloat", [&] { *sheet->GetOrCreateFloat(name) = 2; }},
        {"SetVector", [&] { sheet->SetVector(name, Vector4f(1, 2, 3, 4)); }},
        {"SetVectorComponent", [&] { sheet->SetVectorComponent(name, 1, 5); }},
        {"SetArray", [&] { sheet->SetArray(name, 2, values); }},
        {"SetBuffer", [&] { sheet->SetBuffer(name, 7); }},
        {"MarkColor", [&] { sheet->MarkColor(name); }},
        {"SetTexture", [&] { sheet->SetTexture(texture, nullptr); }},
        {"SetTextureScale", [&] { sheet->SetTextureScale(texture, 2, 2); }},
        {"SetTextureOffset", [&] { sheet->SetTextureOffset(texture, 1, 1); }},
        {"SetTextureScaleOffsetComponent", [&] { sheet->SetTextureScaleOffsetComponent(texture, 0, 3); }},
        {"RemoveFloat", [&] { sheet->RemoveFloat(name); }},
        {"RemoveVector", [&] { sheet->RemoveVector(name); }},
        {"RemoveArray", [&] { sheet->RemoveArray(name); }},
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE(change.first);
        // Read again before each change, so a step is compared with the version just before it and
        // cannot pass on the strength of an earlier one.
        const uint64_t before = sheet->GetVersion();
        change.second();
        EXPECT_NE(sheet->GetVersion(), before);
    }
    SheetPtr copy(new PropertySheet(*sheet));
    // The copy holds the same values, but a version stands for one sheet's state. Something cached
    // for the original must not be taken for the copy's.
    EXPECT_NE(copy->GetVersion(), sheet->GetVersion());
    SheetPtr fresh(new PropertySheet());
    EXPECT_NE(fresh->GetVersion(), sheet->GetVersion());
    EXPECT_NE(fresh->GetVersion(), copy->GetVersion());
}
