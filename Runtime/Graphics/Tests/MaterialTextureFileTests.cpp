// A material, its shader and its texture written into one data file and
// loaded through the PersistentManager: the saved texture reaches the
// material's sheet, and the material writes back the bytes it was read from.
#include <gtest/gtest.h>
#include <map>
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/Graphics/Tests/TextureFileTestSupport.h"
#include "Runtime/Serialize/PersistentReference.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
using namespace texturetest;

// The defaults differ from what MaterialBody saves (_Gloss 0.5 against 0.75, _Color 1 against
// 0.5), so a value that was not loaded shows up as a wrong one.
const char kShaderText[] = "Shader \"Textured\" { Properties { _MainTex (\"Tex\", 2D) = \"white\" {}\n"
                           " _Color (\"Color\", Color) = (1, 1, 1, 1) _Gloss (\"Gloss\", Float) = 0.5 }\n"
                           " SubShader { Pass { Color [_Color] SetTexture [_MainTex] { combine texture } } } }";

// The body has no field names, so the order and width of each Put are the format. Each string is
// its int32 length, its characters and then alignment; the empty third string still writes its
// zero length.
std::vector<uint8_t> ShaderBody()
{
    ByteWriter w;
    for (const std::string& s : {std::string("asset"), std::string(kShaderText), std::string()})
    {
        w.Put(static_cast<int32_t>(s.size()));
        w.Raw(std::vector<uint8_t>(s.begin(), s.end())).Align();
    }
    w.Put<int32_t>(0).Put<uint8_t>(1).Align();
    return w.bytes;
}

// Returns the writer so that an entry's values can be chained straight after its name.
ByteWriter& Text(ByteWriter& w, const std::string& s)
{
    w.Put(static_cast<int32_t>(s.size()));
    return w.Raw(std::vector<uint8_t>(s.begin(), s.end())).Align();
}

// Shader object 1, texture object 2 of the same file.
std::vector<uint8_t> MaterialBody()
{
    ByteWriter w;
    Text(w, "Brick");
    // A reference is two int32 values, a 0 and then the object's number in the file.
    w.Put<int32_t>(0).Put<int32_t>(1);       // m_Shader
    w.Put<int32_t>(0);                         // keywords
    w.Put<int32_t>(-1);                        // custom queue
    w.Put<int32_t>(1);                         // m_TexEnvs
    // After the name come the texture reference (0, 2), the scale (2, 3) and the offset (0.25,
    // 0.5). The four numbers all differ, so a swapped pair cannot pass the checks.
    Text(w, "_MainTex").Put<int32_t>(0).Put<int32_t>(2).Put(2.0F).Put(3.0F).Put(0.25F).Put(0.5F);
    w.Put<int32_t>(1);                         // m_Floats
    Text(w, "_Gloss").Put(0.75F);
    w.Put<int32_t>(1);                         // m_Colors
    Text(w, "_Color").Put(0.5F).Put(0.5F).Put(0.5F).Put(1.0F);
    return w.bytes;
}

// Turns instance ids back into object numbers of the file while the material is written. An id
// that is not in pathIds becomes a default reference. The opposite direction gives 0 for
// everything, as only a write runs under this mapper.
class LoadedFileMapper : public PersistentReferenceMapper
{
public:
    std::map<int32_t, int32_t> pathIds;
    PersistentReference InstanceIdToReference(int32_t instanceId) override
    {
        const auto found = pathIds.find(instanceId);
        return found == pathIds.end() ? PersistentReference() : PersistentReference{0, found->second};
    }
    int32_t ReferenceToInstanceId(const PersistentReference&) override { return 0; }
};

class MaterialTextureFileTest : public TextureFileTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        TextureFileTest::RegisterExtraClassCallbacks();
        TextAsset::RegisterClassCallbacks();
        Shader::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        TextureFileTest::SetUp();
        // Initialized after the base fixture's setup and released after its teardown, so the sheet
        // globals are still there while the base fixture tears down.
        Teolin::PropertySheet::InitGlobals();
    }
    void TearDown() override
    {
        TextureFileTest::TearDown();
        Teolin::PropertySheet::ReleaseGlobals();
    }
};

TEST_F(MaterialTextureFileTest, TheSavedTextureReachesTheSheetAndTheMaterialWritesTheSameBytes)
{
    ColorSpaceAnswer() = 1;
    const std::vector<uint8_t> materialBody = MaterialBody();
    TextureFields fields;
    // The order of this list must agree with the references in MaterialBody: shader first as
    // object 1, texture second as object 2.
    const std::vector<Object*> loaded =
        Load({{Shader::kClassID, ShaderBody()}, {Texture2D::kClassID, TextureBody(fields)}, {Material::kClassID, materialBody}});
    ASSERT_EQ(loaded.size(), 3u);
    auto* shader = dynamic_cast<Shader*>(loaded[0]);
    auto* texture = dynamic_cast<Texture2D*>(loaded[1]);
    auto* material = dynamic_cast<Material*>(loaded[2]);
    ASSERT_NE(shader, nullptr);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(material, nullptr);

    const FastPropertyName mainTex("_MainTex");
    EXPECT_EQ(material->GetTexture(mainTex), texture);
    Teolin::PropertySheet* sheet = material->GetPropertySheetIfBuilt();
    ASSERT_NE(sheet, nullptr);
    const Teolin::TexEnv* env = sheet->FindTexEnv(mainTex);
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->GetTexture(), texture);
    EXPECT_EQ(env->GetAssignedTextureID(), texture->GetTextureID());
    EXPECT_EQ(env->GetScale()[1], 3.0F);
    EXPECT_EQ(env->GetOffset()[0], 0.25F);
    EXPECT_EQ(sheet->GetFloat(FastPropertyName("_Gloss")), 0.75F);
    // The sheet holds the colour in linear space: ((0.5 + 0.055) / 1.055) ^ 2.4 is about 0.21404.
    // The material's saved value must stay 0.5, or the byte comparison below fails.
    EXPECT_FLOAT_EQ(sheet->GetVector(FastPropertyName("_Color")).x, 0.21404114F);

    LoadedFileMapper mapper;
    mapper.pathIds[shader->GetInstanceID()] = 1;
    mapper.pathIds[texture->GetInstanceID()] = 2;
    // The mapper is global state and points at a local here, so the previous one must go back
    // before the test returns. The comparison in between is an EXPECT, not an ASSERT, so a
    // mismatch does not skip that step.
    PersistentReferenceMapper* previous = GetPersistentReferenceMapper();
    SetPersistentReferenceMapper(&mapper);
    EXPECT_EQ(WriteObjectBody(*material), materialBody);
    SetPersistentReferenceMapper(previous);

    // Setting a texture from code: the saved slot takes its id.
    material->SetTexture(mainTex, nullptr);
    EXPECT_EQ(material->GetSavedProperties().m_TexEnvs.at(mainTex).m_Texture, 0);
    EXPECT_EQ(material->GetTexture(mainTex), nullptr);
    material->SetTexture(mainTex, texture);
    EXPECT_EQ(material->GetSavedProperties().m_TexEnvs.at(mainTex).m_Texture, texture->GetInstanceID());
    // The sheet pointer was fetched before both SetTexture calls, so this also requires the
    // existing sheet to be updated in place.
    EXPECT_EQ(sheet->FindTexEnv(mainTex)->GetTexture(), texture);
}
} // namespace
