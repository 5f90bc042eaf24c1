// The writer of the built-in resource file: every row of the table becomes
// an object of its class that the engine's table then finds and reads, and
// the rows it cannot make are logged and left out.
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <string>
#include <vector>
#include <algorithm>
#include <fstream>
#include <iterator>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/ClassObjectsCleanup.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/GfxDevice/TestSupport/ES2DeviceScope.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Core/Math.h"
#include <cmath>
#include "Runtime/Shaders/Lang/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Streaming/BuiltinResourceRows.h"
#include "Runtime/Streaming/TestSupport/BuiltinResourcesFixture.h"
#include "Runtime/Writers/BuiltinResourcesWriter/BuiltinResourcesWriter.h"

namespace builtin_test
{
namespace
{
using BuiltinResourcesWriterTest = BuiltinResourcesFixture;

// The one row whose object cannot be complete here. It is matched by name twice below: in the
// warning given when the file is written, and in the message given when its behaviour is read.
const char kSkin[] = "GameSkin/GameSkin.guiskin";

TEST_F(BuiltinResourcesWriterTest, WritesEveryRowAsAnObjectOfItsClass)
{
    ASSERT_TRUE(WriteBuiltinResourcesFile(BuiltinFilePath()));
    // The skin's script fields cannot be made here; said once, when written.
    EXPECT_EQ(LoggedMessages(), std::vector<std::string>{std::string("The built-in resource ") + kSkin +
                                                         " is written without a script: its script's fields are not known here"});
    // Starts an empty log, so the write's warning is not counted against the first row read in the
    // loop below.
    m_Log.emplace();

    std::vector<PersistentObjectLoader::LoadableObject> stored;
    ASSERT_TRUE(m_Manager->ListLoadableObjects(kBuiltinResourcesPath, stored));
    // Looking up a path id that the file lacks adds a zero class id instead of failing, so a
    // missing object shows up below as a class mismatch.
    std::map<int32_t, ClassID> classOfPathId;
    for (const PersistentObjectLoader::LoadableObject& object : stored)
        classOfPathId[object.localId] = object.classId;
    // Counts the objects in the file, not the rows, so a stray object that no row asks for fails
    // here; the loop below would not notice it. The number is a literal and has to follow the
    // table when rows are added or removed.
    EXPECT_EQ(stored.size(), 70u);

    for (const BuiltinResourceRow& row : GetBuiltinResourceRows())
    {
        SCOPED_TRACE(std::string(row.name) + " " + row.className);
        const ClassID classId = ClassNameToId(row.className);
        EXPECT_EQ(classOfPathId[row.pathId], classId);
        // The class is part of the lookup because names repeat: "Arial.ttf" is at once a font, a
        // material and a texture.
        Object* object = FindBuiltinResource(classId, row.name);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetClassID(), classId);
        EXPECT_EQ(object->GetInstanceID(), RowInstanceId(row.pathId));
        // Guards the static_cast below, which is only valid for classes derived from NamedObject;
        // rows of other classes have no name to compare.
        if (IsClassDerivedFrom(classId, NamedObject::kClassID))
        {
            // The object's own name (a shader answers GetName with the name in
            // its text); the default font is named by its family.
            const char* name = classId == kFont ? "Arial" : row.name;
            // The qualified call goes straight to NamedObject's version, even where the class has
            // its own GetName.
            EXPECT_STREQ(static_cast<NamedObject*>(object)->NamedObject::GetName(), name);
        }
        // Reading the skin's behaviour reports its missing script; nothing
        // else read logs anything.
        const std::vector<std::string> expected =
            std::strcmp(row.name, kSkin) == 0 ? std::vector<std::string>{"The referenced script on this Behaviour is missing!"}
                                              : std::vector<std::string>{};
        EXPECT_EQ(LoggedMessages(), expected);
        // A fresh log for each row ties every message to the row that caused it.
        m_Log.emplace();
    }
}

TEST_F(BuiltinResourcesWriterTest, TheDefaultFontIsADynamicDejaVuSansWithItsMaterialAndTexture)
{
    ASSERT_TRUE(WriteBuiltinResourcesFile(BuiltinFilePath()));
    // Drops the warning about the skin, so that the empty log required at the end covers the
    // loading of the font and the request for its glyphs.
    m_Log.emplace();
    // The cast gives null both for a missing object and for one of another class, so the single
    // assertion after it covers both.
    auto* font = dynamic_cast<Font*>(FindBuiltinResource(kFont, "Arial.ttf"));
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->IsDynamic());
    EXPECT_EQ(font->GetFontSize(), 16);
    std::ifstream file(kDefaultFontDataPath, std::ios::binary);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration. A file that cannot be opened gives an empty vector.
    const std::vector<char> dejaVu((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Without this, a missing font file and a font without data would compare as equal.
    ASSERT_FALSE(dejaVu.empty());
    // The form of std::equal with both ends compares the lengths too, so truncated font data
    // fails.
    EXPECT_TRUE(std::equal(font->GetFontData().begin(), font->GetFontData().end(), dejaVu.begin(), dejaVu.end()));
    // Awakening put the embedded face's family in front of "Arial".
    EXPECT_EQ(std::vector<std::string>(font->GetFontNames().begin(), font->GetFontNames().end()),
              (std::vector<std::string>{"DejaVu Sans", "Arial"}));

    auto* texture = dynamic_cast<Texture2D*>(FindBuiltinResource(kTexture2D, "Arial.ttf"));
    auto* material = dynamic_cast<Material*>(FindBuiltinResource(kMaterial, "Arial.ttf"));
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(material, nullptr);
    // Compares pointers: the references stored in the font must lead to the same objects that the
    // lookup by name serves, not to look-alikes.
    EXPECT_EQ(font->GetTexture2D(), texture);
    EXPECT_EQ(font->GetMaterial().Get(), material);
    EXPECT_EQ(texture->GetTextureFormat(), Alpha8);
    EXPECT_EQ(texture->GetDataWidth(), 256);
    EXPECT_EQ(texture->GetDataHeight(), 256);
    EXPECT_EQ(material->GetTexture(FastPropertyName("_MainTex")), texture);
    EXPECT_EQ(material->GetShader(), FindBuiltinResource(Shader::kClassID, "Font.shader"));

    // The characters go in as UTF-16 units with their count. They are requested before the advance
    // is read, and both calls pass the same two zeros.
    EXPECT_TRUE(font->RequestCharacters(reinterpret_cast<const uint16_t*>(u"Ag"), 2, 0, 0));
    EXPECT_GT(font->GlyphAdvance('A', 0, 0), 5.0F);
    EXPECT_EQ(LoggedMessages(), std::vector<std::string>{});
}

TEST_F(BuiltinResourcesWriterTest, RowsWhoseClassCannotBeMadeAreLoggedAndLeftOut)
{
    // One row for each reason to be left out, then one that can be made. The good row comes last
    // with path id 3, which shows that skipped rows neither stop the loop nor shift the ids of
    // later ones.
    const BuiltinResourceRow rows[] = {
        {1, "Unknown.asset", "NoSuchClass"},
        {2, "Base.png", "Texture"}, // abstract
        {3, "Cube.fbx", "Mesh"},
    };
    SerializedFileWriter writer;
    // Only the added row is counted, so three rows with two left out give 1.
    EXPECT_EQ(AddBuiltinResourceObjects(writer, rows), 1);
    ASSERT_TRUE(writer.WriteFile(BuiltinFilePath()));

    // The messages are compared as a sequence, so they must come in row order.
    std::vector<std::string> expected = {
        "The built-in resource Unknown.asset is left out: no class NoSuchClass is registered",
        "The built-in resource Base.png is left out: the class Texture cannot be made",
    };
    EXPECT_EQ(LoggedMessages(), expected);
    for (const TestSupport::LoggedEntry& entry : m_Log->Entries())
        EXPECT_EQ(entry.mode, kLogModeWarning);

    std::vector<PersistentObjectLoader::LoadableObject> stored;
    ASSERT_TRUE(m_Manager->ListLoadableObjects(kBuiltinResourcesPath, stored));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].localId, 3);
    EXPECT_EQ(stored[0].classId, kMesh);
}

TEST_F(BuiltinResourcesWriterTest, TheClearShaderHasOnePassPerCombinationOfClearFlags)
{
    ASSERT_TRUE(WriteBuiltinResourcesFile(BuiltinFilePath()));
    auto* shader = dynamic_cast<Shader*>(FindBuiltinResource(Shader::kClassID, "Internal-Clear.shader"));
    ASSERT_NE(shader, nullptr);
    const Teolin::ParsedShader* parsed = shader->GetParsedShader();
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(shader->GetParsedName(), "Hidden/Internal-Clear");
    ASSERT_FALSE(parsed->subShaders.empty());
    // A negative activeSubShader means none has been chosen, and the first one is inspected then.
    const auto& passes = parsed->subShaders[parsed->activeSubShader >= 0 ? parsed->activeSubShader : 0]->GetPasses();
    // Three independent flags make 2 x 2 x 2 passes. The assertion also keeps the index in the
    // loop below within range.
    ASSERT_EQ(passes.size(), 8u);
    const float kAlways = 8.0F, kKeep = 0.0F, kReplace = 2.0F;
    // The pass index is itself the set of flags: bit 0 colour, bit 1 depth, bit 2 stencil. Pass 5
    // (binary 101) must therefore have colour mask 15, depth write 0 and stencil operation
    // Replace, while pass 0 writes nothing. Reordering the passes in the shader would clear the
    // wrong buffers.
    for (int flags = 0; flags < 8; ++flags)
    {
        SCOPED_TRACE(flags);
        const Teolin::ShaderPassState& state = passes[flags]->state;
        // Blend block slot 6 is the colour write mask, depth slot 0 the depth write.
        EXPECT_EQ(state.blend[6].val, (flags & 1) != 0 ? 15.0F : 0.0F);
        EXPECT_EQ(state.depth[0].val, (flags & 2) != 0 ? 1.0F : 0.0F);
        // The depth test has to pass everywhere; with a nearer-only test, pixels already holding a
        // nearer depth would survive the clear.
        EXPECT_EQ(state.depth[1].val, kAlways);
        EXPECT_EQ(state.raster[0].val, 0.0F) << "no culling";
        EXPECT_EQ(state.fogMode, 0) << "the scene's fog never tints a clear";
        // Both-faces stencil group: comparison, pass, fail, depth-fail.
        EXPECT_EQ(state.stencil[2].val, kAlways);
        EXPECT_EQ(state.stencil[3].val, (flags & 4) != 0 ? kReplace : kKeep);
        EXPECT_EQ(state.stencilRef.val, 0.0F);
        // The quad's colour is its vertex colour.
        EXPECT_EQ(passes[flags]->channels.GetSourceForTarget(kVertexCompColor), kShaderChannelColor);
    }
}

TEST_F(BuiltinResourcesWriterTest, TheCameraShadersAreServedUnderTheirNames)
{
    // Their programs are built for a device when they are read.
    ScopedRecordingGfxDevice device;
    ASSERT_TRUE(WriteBuiltinResourcesFile(BuiltinFilePath()));
    // A null renderType marks a shader that must not carry the tag at all.
    struct Case
    {
        const char* file;
        const char* name;
        const char* renderType;
    } cases[] = {{"Internal-BlitCopy.shader", "Hidden/BlitCopy", nullptr},
                 {"Camera-DepthTexture.shader", "Hidden/Camera-DepthTexture", "Opaque"},
                 {"Camera-DepthNormalTexture.shader", "Hidden/Camera-DepthNormalTexture", "Opaque"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        auto* shader = dynamic_cast<Shader*>(FindBuiltinResource(Shader::kClassID, c.file));
        ASSERT_NE(shader, nullptr);
        const Teolin::ParsedShader* parsed = shader->GetParsedShader();
        ASSERT_NE(parsed, nullptr);
        EXPECT_EQ(shader->GetParsedName(), c.name);
        ASSERT_EQ(parsed->subShaders.size(), 1u);
        EXPECT_EQ(parsed->subShaders[0]->GetPasses().size(), 1u);
        const int32_t tag = parsed->GetTag(GetShaderTagID("RenderType"), false);
        // Tags are compared as ids, and GetTag is expected to answer -1 for a tag the shader does
        // not have.
        const int32_t expected = c.renderType != nullptr ? GetShaderTagID(c.renderType) : -1;
        EXPECT_EQ(tag, expected);
    }
}

TEST_F(BuiltinResourcesWriterTest, TheLightVolumesEncloseTheirUnitShapesAndTheEffectShadersHaveTheirNames)
{
    ScopedRecordingGfxDevice device;
    // The loaded meshes keep their buffers on this device, so they go before it does.
    struct MeshesGoFirst
    {
        // Runs on every way out of the test, including a failed assertion. Locals are destroyed in
        // reverse order, so this object must stay declared after the device.
        ~MeshesGoFirst()
        {
            std::vector<Object*> meshes;
            FindAllObjectsOfClass(kMesh, &meshes, false);
            for (Object* mesh : meshes)
                DestroyObjectImmediate(mesh);
        }
    } meshesGoFirst;
    ASSERT_TRUE(WriteBuiltinResourcesFile(BuiltinFilePath()));
    // An icosahedron has 12 corners and 20 faces, hence 60 indices. Splitting each face in four
    // adds a vertex on each of its 30 edges: 42 vertices and 80 faces, or 240 indices. The pyramid
    // has 5 corners and 6 triangles, four sides and two for the base. These counts hold only while
    // faces share their vertices.
    struct Case
    {
        const char* file;
        size_t vertices;
        size_t indices;
    } cases[] = {{"icosahedron.fbx", 12, 60}, {"icosphere.fbx", 42, 240}, {"pyramid.fbx", 5, 18}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        auto* mesh = dynamic_cast<Mesh*>(FindBuiltinResource(kMesh, c.file));
        ASSERT_NE(mesh, nullptr);
        // Must stop the test on a mismatch: GetVertices fills a plain pointer whose buffer is
        // sized from the expected count.
        ASSERT_EQ(mesh->GetVertexCount(), c.vertices);
        std::vector<Vector3f> vertices(c.vertices);
        mesh->GetVertices(vertices.data());
        std::vector<uint32_t> triangles;
        mesh->GetTriangles(triangles);
        ASSERT_EQ(triangles.size(), c.indices);
        // Every face turns the same way round the inside point, and for the
        // spheres lies at least one unit from the centre.
        const Vector3f inside = std::strcmp(c.file, "pyramid.fbx") == 0 ? Vector3f(0, 0, 0.5F) : Vector3f(0, 0, 0);
        // Each face adds 1 or takes 1 away, so the total reaches the face count only when all
        // agree: one flipped face among 20 gives 19 - 1 = 18. The sign is ignored at the end, so
        // either winding is accepted as long as it is consistent.
        int outward = 0;
        for (size_t i = 0; i < triangles.size(); i += 3)
        {
            const Vector3f& a = vertices[triangles[i]];
            // The cross product of two edges is the face's normal. Its dot product with the way
            // from the inside point to a corner is the signed distance to the face's plane,
            // positive when the normal points away from that point.
            const Vector3f n = Normalize(Cross(vertices[triangles[i + 1]] - a, vertices[triangles[i + 2]] - a));
            const float distance = Dot(n, a - inside);
            outward += distance > 0.0F ? 1 : -1;
            // Picks out the two spheres, since only the pyramid's inside point has a z other than
            // zero. A sphere volume must contain the whole unit sphere, so its flat faces count,
            // not its corners: an icosahedron with corners at distance 1 has faces at about 0.79
            // and would cut into the light.
            if (inside.z == 0.0F)
            {
                EXPECT_GE(std::fabs(distance), 0.9999F) << "face " << i / 3;
            }
        }
        EXPECT_EQ(std::abs(outward), static_cast<int>(triangles.size() / 3)) << "one winding for every face";
    }
    struct EffectShader
    {
        const char* file;
        const char* name;
        size_t passes;
    };
    // The deferred lighting shader has a low dynamic range pass and an HDR one.
    const EffectShader effects[] = {
        {"Internal-Halo.shader", "Hidden/Internal-Halo", 1},
        {"Internal-Flare.shader", "Hidden/Internal-Flare", 1},
        {"Internal-PrePassLighting.shader", "Hidden/Internal-PrePassLighting", 2},
        {"Internal-PrePassCollectShadows.shader", "Hidden/Internal-PrePassCollectShadows", 1},
        {"Internal-CombineDepthNormals.shader", "Hidden/Internal-CombineDepthNormals", 1},
    };
    for (const EffectShader& effect : effects)
    {
        auto* shader = dynamic_cast<Shader*>(FindBuiltinResource(Shader::kClassID, effect.file));
        ASSERT_NE(shader, nullptr) << effect.file;
        EXPECT_EQ(shader->GetParsedName(), effect.name);
        ASSERT_NE(shader->GetParsedShader(), nullptr);
        EXPECT_EQ(shader->GetParsedShader()->subShaders[0]->GetPasses().size(), effect.passes) << effect.file;
    }
}

// How often a text holds a piece: a program prefix counted with its line end,
// so "!!GLES\n" does not count the "!!GLES3\n" programs.
size_t Occurrences(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    // The search goes on behind each match, so overlapping matches are not counted. The piece must
    // not be empty, or the position would never advance.
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}

TEST_F(BuiltinResourcesWriterTest, EveryShaderCarriesItsProgramsForBothOpenGlEsDevices)
{
    // The ES 3.0 device takes only "!!GLES3" programs: a built-in shader
    // without them would draw as the error shader on the player's default device.
    ASSERT_TRUE(WriteBuiltinResourcesFile(BuiltinFilePath()));
    // Guards against an empty success: a shader without programs passes the comparison below as 0
    // == 0.
    int shadersWithPrograms = 0;
    for (const BuiltinResourceRow& row : GetBuiltinResourceRows())
    {
        if (ClassNameToId(row.className) != Shader::kClassID)
            continue;
        SCOPED_TRACE(row.name);
        auto* shader = dynamic_cast<Shader*>(FindBuiltinResource(Shader::kClassID, row.name));
        ASSERT_NE(shader, nullptr);
        const std::string text(shader->GetScriptText().c_str());
        // The leading quote ties the match to the start of a program string in the shader's text.
        const size_t es2 = Occurrences(text, "\"!!GLES\n");
        EXPECT_EQ(Occurrences(text, "\"!!GLES3\n"), es2);
        if (es2 > 0)
            ++shadersWithPrograms;
    }
    EXPECT_GE(shadersWithPrograms, 3) << "the clear and camera shaders have programs";
}

// The built-in file read on the real ES 2.0 device: shaders build their
// programs for it, and go before it does.
class BuiltinResourcesOnES2Test : public BuiltinResourcesFixture
{
protected:
    static constexpr int kSize = 32;
    void SetUp() override
    {
        BuiltinResourcesFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before a device is started.
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(m_ES2.Start(kSize));
        // Reached only when the device has started. TearDown also runs after a failed SetUp and
        // must not stop a device that never started.
        m_Started = true;
        Teolin::PropertySheet::InitGlobals();
    }
    void TearDown() override
    {
        // Materials and shaders go first, while the property sheet globals, the shader tags and
        // the device they were built with still exist. The rest is then undone, with the base
        // fixture last.
        TestSupport::DestroyAllObjectsOfClasses({kMaterial, Shader::kClassID});
        Teolin::PropertySheet::ReleaseGlobals();
        ClearShaderTags();
        if (m_Started)
            m_ES2.Stop(nullptr);
        BuiltinResourcesFixture::TearDown();
    }
    ES2DeviceScope m_ES2;
    bool m_Started = false;
};

// The default sprite material, which new sprite renderers get: its shader
// draws in the transparent queue the texture times the vertex colour,
// blended over what is there, whichever way the sprite faces.
TEST_F(BuiltinResourcesOnES2Test, TheDefaultSpriteMaterialDrawsTextureTimesVertexColourBlendedOnBothFaces)
{
    ASSERT_TRUE(WriteBuiltinResourcesFile(BuiltinFilePath()));
    auto* material = dynamic_cast<Material*>(FindBuiltinResource(kMaterial, "Sprites-Default.mat"));
    ASSERT_NE(material, nullptr);
    Shader* shader = material->GetShader();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader, FindBuiltinResource(Shader::kClassID, "Sprites-Default.shader"));
    EXPECT_EQ(shader->GetParsedName(), "Sprites/Default");
    Teolin::ParsedShader* parsed = shader->GetParsedShader();
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(parsed->renderQueue, 3000) << "the transparent queue";
    ASSERT_EQ(parsed->subShaders.size(), 1u);
    ASSERT_EQ(parsed->subShaders[0]->GetPasses().size(), 1u);
    Teolin::ShaderPass& pass = *parsed->subShaders[0]->GetPasses()[0];

    // A 2 x 1 texture: grey on the left, green on the right.
    GfxDeviceGLES20& device = *m_ES2.Device();
    const uint8_t texels[8] = {128, 128, 128, 255, 0, 255, 0, 255};
    const TextureID texture = device.CreateTextureID();
    device.UploadTexture2D(texture, kTexDim2D, texels, sizeof(texels), 2, 1, RGBA32, 1, 1, 0, 0, 0);
    device.SetTextureParams(texture, kTexDim2D, 0, 1, 1, false, false);
    // Released with Release below instead of delete, once the drawing that reads it is done.
    Teolin::PropertySheet* sheet = new Teolin::PropertySheet();
    // The sheet stands in for a material's texture property: 2 and 1 are the texture's size, 0.5
    // and 1.0 the size of one texel (1/2 and 1/1).
    sheet->SetRawTexture2D(FastPropertyName("_MainTex"), texture, 2, 1, 0.5F, 1.0F, 1.0F, 1.0F);

    device.SetViewport(GfxIntRect{0, 0, kSize, kSize});
    device.BeginFrame();
    // Opaque blue is the background, a colour neither texel has alone, so the blending shows up in
    // the blue channel.
    device.Clear(1, ColorRGBA(0, 0, 1, 1), 1.0F, 0);
    // Has to come before the vertices, as it sets the program, blending and texture they are drawn
    // with.
    pass.ApplyPass(0, sheet);
    // The lower half wound one way, the upper half the other; tinted white
    // at half alpha.
    device.ImmediateBegin(0);
    device.ImmediateColor(1, 1, 1, 0.5F);
    const float lower[6][2] = {{-1, -1}, {1, -1}, {1, 0}, {-1, -1}, {1, 0}, {-1, 0}};
    for (const auto& corner : lower)
    {
        // Maps x from -1..1 to 0..1 across the texture, so the left half of the target shows the
        // grey texel and the right half the green one.
        device.ImmediateTexCoordAll((corner[0] + 1) / 2, 0.5F, 0);
        device.ImmediateVertex(corner[0], corner[1], 0);
    }
    // These triangles run clockwise where the lower ones run counter-clockwise. If the pass culled
    // either side, that half would stay plain blue.
    const float upper[6][2] = {{-1, 0}, {1, 1}, {1, 0}, {-1, 0}, {-1, 1}, {1, 1}};
    for (const auto& corner : upper)
    {
        device.ImmediateTexCoordAll((corner[0] + 1) / 2, 0.5F, 0);
        device.ImmediateVertex(corner[0], corner[1], 0);
    }
    device.ImmediateEnd();
    std::vector<uint8_t> pixels(kSize * kSize * 4);
    ASSERT_TRUE(device.CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
    device.EndFrame();
    sheet->Release();
    device.DeleteTexture(texture);

    auto rgb = [&](int x, int y) {
        // Four bytes per pixel, row after row: pixel (8, 24) starts at (24 * 32 + 8) * 4 = 3104.
        const size_t at = (static_cast<size_t>(y) * kSize + x) * 4;
        return std::vector<int>{pixels[at], pixels[at + 1], pixels[at + 2]};
    };
    // Half of the texel over half of the blue.
    const std::vector<std::vector<int>> greyOverBlue = {{64, 64, 191}}, greenOverBlue = {{0, 128, 127}};
    // The samples are the middles of the four quarters, clear of the edges between texels and
    // between faces. At half alpha the grey gives 128 / 2 = 64 in red and green and 128 / 2 + 255
    // / 2 = 191 in blue; the green gives 0, 128 and 127. The tolerance of 2 absorbs rounding.
    for (int y : {kSize / 4, kSize * 3 / 4})
    {
        SCOPED_TRACE(y < kSize / 2 ? "the lower face" : "the upper face");
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(rgb(kSize / 4, y)[c], greyOverBlue[0][c], 2) << "channel " << c;
            EXPECT_NEAR(rgb(kSize * 3 / 4, y)[c], greenOverBlue[0][c], 2) << "channel " << c;
        }
    }
}

TEST_F(BuiltinResourcesWriterTest, AFileThatCannotBeWrittenIsReported)
{
    // A folder that does not exist makes the write fail without depending on file permissions.
    EXPECT_FALSE(WriteBuiltinResourcesFile(m_Bundle.File("no such folder/orvel default resources")));
    bool errorLogged = false;
    // Accepts an error anywhere in the log and leaves its wording open; a warning alone is not
    // enough.
    for (const TestSupport::LoggedEntry& entry : m_Log->Entries())
        errorLogged = errorLogged || entry.mode == kLogModeError;
    EXPECT_TRUE(errorLogged);
}
} // namespace
} // namespace builtin_test
