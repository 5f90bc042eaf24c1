/*
 * Exercises TextMesh from two directions: settings made in code and laid out by ApplyToMesh, and
 * settings written to a scene file, loaded and awakened. Code tests start from MakeTextMesh; file
 * tests build a scene, pass it to WriteAndLoad and pick the result up with LoadedTextMesh. Both
 * routes record game objects in m_Made, which TearDown deletes before it drops the persistent
 * manager. Loops over cases note the size of m_Made or m_Objects before a load to tell new objects
 * from earlier ones, and clear the log so that error counts belong to one case. Expected positions
 * rest on the bitmap font: 10 pixels of advance and 16 of line height.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Text/Tests/TextLayoutTestSupport.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

using texttest::TextLayoutTest;

namespace
{
class TextMeshTest : public TextLayoutTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        TextLayoutTest::RegisterExtraClassCallbacks();
        MeshRenderer::RegisterClassCallbacks();
        TextMesh::RegisterClassCallbacks();
    }
    void TearDown() override
    {
        // Loaded objects go before the manager that loaded them. Tests that loaded nothing have no
        // manager or base directory to undo.
        for (GameObject* gameObject : m_Made)
            DeleteGameObjectForTest(*gameObject);
        m_Made.clear();
        if (m_Files != nullptr)
        {
            DestroyPersistentManager();
            ClearBaseDirectory();
            m_Files = nullptr;
        }
        TextLayoutTest::TearDown();
    }

    // An active game object holding a text mesh over the bitmap font at one
    // world unit per font pixel.
    TextMesh& MakeTextMesh(Font& font, const char* text, bool withRenderer = true)
    {
        // This changes the caller's font. A test that wants another pixel scale has to set it
        // after this call, or it is overwritten with 1.
        font.SetPixelScale(1.0F);
        // Created inactive and activated last, so the text mesh wakes with its renderer, font and
        // text in place.
        GameObject& gameObject = MakeGameObject("Text", false);
        m_Made.push_back(&gameObject);
        if (withRenderer)
            AddComponent<MeshRenderer>(gameObject);
        TextMesh& textMesh = AddComponent<TextMesh>(gameObject);
        textMesh.SetFont(PPtr<Font>(&font));
        textMesh.SetText(text);
        gameObject.Activate();
        return textMesh;
    }

    static std::vector<Vector3f> Positions(Mesh& mesh)
    {
        // GetVertices fills a buffer of the caller's, so the vector is sized first. An emptied
        // mesh gives an empty vector, and loops over it then check nothing.
        std::vector<Vector3f> positions(mesh.GetVertexCount());
        mesh.GetVertices(positions.data());
        return positions;
    }

    // Writes the scene into the temporary folder and takes it through the load stages: read,
    // extract the queue, awake, unload. A failed assertion leaves only this helper, so callers
    // notice a failed load by the objects they then fail to find.
    void WriteAndLoad(SceneFileBuilder& scene, const char* fileName)
    {
        // The first load of a test creates the manager with the temporary folder as base
        // directory, which is why the load below can use the bare file name. Later loads share it,
        // so the looping tests give each file its own name.
        if (m_Files == nullptr)
        {
            SetBaseDirectory(m_Folder.Path());
            m_Files = CreatePathNamePersistentManager();
        }
        ASSERT_NE(m_Files, nullptr);
        ASSERT_TRUE(scene.Write(m_Folder.File(fileName)));
        std::vector<int32_t> pathIds;
        std::vector<InstanceID> ids;
        // The load reports success with a false result.
        ASSERT_FALSE(m_Files->LoadFileOnLoadingThread(fileName, pathIds, ids, -1, true, nullptr));
        // Reading alone does not finish the objects. They are drawn out of the manager into this
        // queue and awakened from it, and the awake is where range errors and the first mesh can
        // appear.
        AwakeAfterLoadQueue queue(kMemTempAlloc);
        m_Files->ExtractIntegrationQueue(queue);
        m_Files->AwakeIntegrationQueue(queue);
        // Unloading closes the file's part; the loaded objects stay alive and now need an owner,
        // found below.
        m_Files->UnloadFile(fileName);
        for (InstanceID id : ids)
        {
            // An object that a log handler destroyed during the load comes back as null; both
            // casts then yield null and the id is skipped. Components match neither branch, since
            // they go with their game object.
            Object* object = ObjectFromInstanceId(id);
            if (auto* gameObject = dynamic_cast<GameObject*>(object))
                m_Made.push_back(gameObject);
            else if (dynamic_cast<Font*>(object) != nullptr || dynamic_cast<Texture2D*>(object) != nullptr)
                Keep(*object);
        }
    }
    // References to objects of the scene being built, so they are to be used only while that scene
    // is alive.
    struct BitmapFontSign
    {
        Font& font;
        TextMesh& textMesh;
    };
    // A "Sign" game object of `scene` drawing `text` through a mesh renderer
    // in a bitmap font of the given pixel scale. The font is kept by the scene
    // and added to it ahead of the sign, unless the caller adds it later.
    static BitmapFontSign AddBitmapFontSign(SceneFileBuilder& scene, const char* text, float pixelScale = 1.0F,
                                            bool addFontFirst = true)
    {
        Font& font = FillBitmapFont(*SceneFileBuilder::Make<Font>());
        font.SetPixelScale(pixelScale);
        scene.Keep(font);
        // With false the caller has to add the font itself. Values set after Add still reach the
        // file, because the objects are written out by Write; the non-finite test relies on this.
        if (addFontFirst)
            scene.Add(font);
        GameObject& gameObject = scene.MakeGameObject("Sign");
        scene.AddComponent<MeshRenderer>(gameObject);
        TextMesh& textMesh = scene.AddComponent<TextMesh>(gameObject);
        textMesh.SetText(text);
        textMesh.SetFont(PPtr<Font>(&font));
        return {font, textMesh};
    }

    // Writes and loads (with the log cleared first) a scene file of one dynamic
    // font over `fontData` at 16 pixels, drawing into a 4x4 Alpha8 texture, with
    // the given glyph spacing and padding (and name, when one is given).
    // `loaded` is the font the load made, null when none was.
    void LoadDynamicFontScene(const std::string& fileName, const std::vector<char>& fontData, const char* name,
                              int32_t spacing, int32_t padding, Font*& loaded)
    {
        // Cleared first, so that a failed assertion further down leaves null and not the font of
        // an earlier case.
        loaded = nullptr;
        // WriteAndLoad appends loaded fonts and textures to this list through Keep, so whatever
        // stands from this index on came from the load below.
        const size_t firstKept = m_Objects.size();
        {
            SceneFileBuilder scene;
            auto* texture = SceneFileBuilder::Make<Texture2D>();
            scene.Keep(*texture);
            // Deliberately tiny: a 16-pixel glyph does not fit into 4 x 4, so laying text out
            // forces the font to enlarge its texture.
            ASSERT_TRUE(texture->InitTexture(4, 4, Alpha8, 0, 1));
            scene.Add(*texture);
            auto* font = SceneFileBuilder::Make<Font>();
            scene.Keep(*font);
            if (name != nullptr)
                font->SetName(name);
            font->SetConvertCase(Font::kDynamicFont);
            font->SetFontSize(16);
            font->GetFontNames().push_back("DejaVu Sans");
            font->GetFontData().assign(fontData.begin(), fontData.end());
            font->SetTexture(PPtr<Texture>(texture));
            font->SetCharacterSpacing(spacing);
            font->SetCharacterPadding(padding);
            scene.Add(*font);
            // Cleared after the bad values are set and just before the load, so the errors a
            // caller reads come from the file.
            m_Log.Clear();
            WriteAndLoad(scene, fileName.c_str());
        }
        // The scene has ended by now, together with the objects it kept; the list holds the loaded
        // copies. The file has a single font, so the last match is that font.
        for (size_t i = firstKept; i < m_Objects.size(); ++i)
            if (auto* font = dynamic_cast<Font*>(m_Objects[i]))
                loaded = font;
    }

    // The first text mesh among the game objects made from index `from` on.
    TextMesh* LoadedTextMesh(size_t from = 0)
    {
        // A game object without a text mesh yields null and the search goes on. Null is returned
        // when the load made no text mesh, so callers assert on the result.
        for (size_t i = from; i < m_Made.size(); ++i)
            if (auto* textMesh = static_cast<TextMesh*>(m_Made[i]->FindComponent(TextMesh::kClassID)))
                return textMesh;
        return nullptr;
    }

    // The layout's messages are warnings, the load's errors.
    static LogKind LogKindOf(const char* message)
    {
        // Compares the 19 characters of the prefix, so the rest of the message does not matter.
        // Any other message counts as an error.
        return std::strncmp(message, "The width of a quad", 19) == 0 ? kLogKindWarning : kLogKindError;
    }

    // TearDown deletes what is listed here. A test that destroys one of these objects itself must
    // take it out first, or it would be deleted twice.
    std::vector<GameObject*> m_Made;
    TestSupport::TempDirectory m_Folder{"text-mesh"};
    // Null until the first WriteAndLoad; TearDown uses that to tell whether there is anything to
    // undo.
    PersistentManager* m_Files = nullptr;
};

TEST_F(TextMeshTest, TheSerializedLayoutIsVersion3WithTwelveRows)
{
    TextMesh& textMesh = Make<TextMesh>();
    TypeTree root;
    // The tree is built from a live object through its own transfer code, so it describes what is
    // really written and not a separate table.
    TypeTreeBuilder builder(root, kNoTransferOptions, &textMesh, static_cast<int32_t>(sizeof(TextMesh)));
    textMesh.BuildObjectTypeTree(builder);
    EXPECT_EQ(std::string(root.m_Type.c_str()), "TextMesh");
    EXPECT_EQ(root.m_Version, 3);
    struct Row
    {
        const char* name;
        const char* type;
        int32_t size;
    };
    // The order of the rows is the order of the data in the file, so a moved, resized or renamed
    // row would change how data files are read. Twelve rows follow the link to the game object. A
    // size of -1 marks the string, whose length varies.
    const std::vector<Row> expected = {{"m_GameObject", "PPtr<GameObject>", 8}, {"m_Text", "string", -1},
                                       {"m_OffsetZ", "float", 4},           {"m_CharacterSize", "float", 4},
                                       {"m_LineSpacing", "float", 4},       {"m_Anchor", "SInt16", 2},
                                       {"m_Alignment", "SInt16", 2},        {"m_TabSize", "float", 4},
                                       {"m_FontSize", "int", 4},            {"m_FontStyle", "int", 4},
                                       {"m_RichText", "bool", 1},           {"m_Font", "PPtr<Font>", 8},
                                       {"m_Color", "ColorRGBA", 4}};
    // Checked with ASSERT because the loop advances through the children by the number of expected
    // rows; fewer children would carry the iterator past the end.
    ASSERT_EQ(root.m_Children.size(), expected.size());
    auto child = root.m_Children.begin();
    for (const Row& row : expected)
    {
        EXPECT_EQ(std::string(child->m_Name.c_str()), row.name);
        EXPECT_EQ(std::string(child->m_Type.c_str()), row.type) << row.name;
        EXPECT_EQ(child->m_ByteSize, row.size) << row.name;
        ++child;
    }
    const TypeTree* color = root.FindChild("m_Color");
    ASSERT_NE(color, nullptr);
    // The colour has a version of its own, apart from the text mesh's 3, and stores its four
    // channels as one 32-bit number.
    EXPECT_EQ(color->m_Version, 2);
    ASSERT_EQ(color->m_Children.size(), 1u);
    EXPECT_EQ(std::string(color->m_Children.front().m_Name.c_str()), "rgba");
    EXPECT_EQ(std::string(color->m_Children.front().m_Type.c_str()), "unsigned int");
    EXPECT_EQ(color->m_Children.front().m_MetaFlag & 1, 1);
    DestroyObjectImmediate(&textMesh);
}

TEST_F(TextMeshTest, ATextMeshRoundTripsThroughADataFileAndBuildsItsMeshWhenLoaded)
{
    {
        // The scope ends the scene before the checks, so what is examined below is the loaded copy
        // and not the original.
        SceneFileBuilder scene;
        // The values differ from one another where they can, so two fields swapped on the way
        // through the file would show.
        TextMesh& textMesh = AddBitmapFontSign(scene, "Hello, world", 0.5F).textMesh;
        textMesh.SetOffsetZ(1.5F);
        textMesh.SetCharacterSize(2.0F);
        textMesh.SetLineSpacing(1.25F);
        textMesh.SetAnchor(4);
        textMesh.SetAlignment(1);
        textMesh.SetTabSize(8.0F);
        textMesh.SetFontSize(0);
        textMesh.SetFontStyle(0);
        textMesh.SetColor(PackedColorRGBA(1, 2, 3, 4));
        textMesh.SetRichText(false);
        WriteAndLoad(scene, "level0");
    }
    TextMesh* textMesh = LoadedTextMesh();
    ASSERT_NE(textMesh, nullptr);
    EXPECT_STREQ(textMesh->GetText().c_str(), "Hello, world");
    EXPECT_EQ(textMesh->GetOffsetZ(), 1.5F);
    EXPECT_EQ(textMesh->GetCharacterSize(), 2.0F);
    EXPECT_EQ(textMesh->GetLineSpacing(), 1.25F);
    EXPECT_EQ(textMesh->GetAnchor(), 4);
    EXPECT_EQ(textMesh->GetAlignment(), 1);
    EXPECT_EQ(textMesh->GetTabSize(), 8.0F);
    EXPECT_EQ(textMesh->GetColor(), PackedColorRGBA(1, 2, 3, 4));
    EXPECT_FALSE(textMesh->GetRichText());
    // The reference is resolved through the loaded text mesh, which shows that the link between
    // two objects of the file survived as well.
    Font* font = textMesh->GetFontPPtr().Get();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetPixelScale(), 0.5F);

    // Awake while active: the mesh is built and handed to the renderer.
    Mesh* mesh = textMesh->GetExistingMesh();
    ASSERT_NE(mesh, nullptr);
    // "Hello, world" has 12 characters; one more quad stands for the end of the text, giving 13
    // quads of four vertices.
    EXPECT_EQ(mesh->GetVertexCount(), 13u * 4u);
    auto* renderer = static_cast<MeshRenderer*>(textMesh->GetGameObject().FindComponent(MeshRenderer::kClassID));
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->GetSharedMeshInstanceID(), mesh->GetInstanceID());
    // Centred on the origin: one world unit per font pixel (0.5 x 2), 20 pixels high.
    const AABB& bounds = mesh->GetBounds();
    EXPECT_NEAR(bounds.GetCenter().x, 0.0F, 1e-4F);
    EXPECT_NEAR(bounds.GetCenter().y, 0.0F, 1e-4F);
    EXPECT_FLOAT_EQ(bounds.GetCenter().z, 1.5F);
    // The extent is half the size: a 16-pixel line times the line spacing 1.25 is 20 pixels, hence
    // 10.
    EXPECT_FLOAT_EQ(bounds.GetExtent().y, 10.0F);
}

TEST_F(TextMeshTest, NonFiniteSettingsReadFromAFileBecomeTheDefaultsWithAnErrorAndEveryLineIsLaidOut)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    enum Field
    {
        kFontLineSpacing,
        kFontKerning,
        kFontPixelScale,
        kFontAscent,
        kMeshLineSpacing,
        kMeshCharacterSize,
        kMeshTabSize,
        kMeshOffsetZ
    };
    // One bad value per row, with the value that must take its place and the start of the message
    // logged for it.
    struct Case
    {
        Field field;
        float bad;
        float replacement;
        const char* error;
    };
    // The same setting can have different defaults in the two classes: a bad line spacing becomes
    // 0.1 in the font but 1 in the text mesh.
    const Case cases[] = {
        {kFontLineSpacing, nan, 0.1F, "Font m_LineSpacing is not a finite number"},
        {kFontLineSpacing, inf, 0.1F, "Font m_LineSpacing is not a finite number"},
        {kFontKerning, nan, 1.0F, "Font m_Kerning is not a finite number"},
        {kFontPixelScale, -inf, 0.1F, "Font m_PixelScale is not a finite number"},
        {kFontAscent, nan, 0.0F, "Font m_Ascent is not a finite number"},
        {kMeshLineSpacing, nan, 1.0F, "TextMesh m_LineSpacing is not a finite number"},
        {kMeshLineSpacing, -inf, 1.0F, "TextMesh m_LineSpacing is not a finite number"},
        {kMeshCharacterSize, nan, 1.0F, "TextMesh m_CharacterSize is not a finite number"},
        {kMeshTabSize, inf, 4.0F, "TextMesh m_TabSize is not a finite number"},
        {kMeshOffsetZ, nan, 0.0F, "TextMesh m_OffsetZ is not a finite number"},
    };
    // The tab makes the tab size matter, and the two line breaks make the line spacing matter, so
    // a wrong replacement would move vertices.
    const char* const text = "ab\tc\nde\nfg";
    // Used twice per case: with the bad value on the objects that go into the file, and with the
    // replacement on the objects built for comparison.
    auto apply = [](Font& font, TextMesh& textMesh, Field field, float value) {
        switch (field)
        {
            case kFontLineSpacing: font.SetLineSpacing(value); break;
            case kFontKerning: font.SetKerning(value); break;
            case kFontPixelScale: font.SetPixelScale(value); break;
            case kFontAscent: font.SetAscent(value); break;
            case kMeshLineSpacing: textMesh.SetLineSpacing(value); break;
            case kMeshCharacterSize: textMesh.SetCharacterSize(value); break;
            case kMeshTabSize: textMesh.SetTabSize(value); break;
            case kMeshOffsetZ: textMesh.SetOffsetZ(value); break;
        }
    };
    int fileNumber = 0;
    for (const Case& c : cases)
    {
        const std::string fileName = "level" + std::to_string(fileNumber++);
        const size_t firstLoaded = m_Made.size();
        {
            SceneFileBuilder scene;
            const BitmapFontSign sign = AddBitmapFontSign(scene, text);
            apply(sign.font, sign.textMesh, c.field, c.bad);
            m_Log.Clear();
            WriteAndLoad(scene, fileName.c_str());
        }
        // One error from reading and none from placing the text: the value was replaced before the
        // layout could see it.
        EXPECT_EQ(m_Log.CountErrorsStartingWith(c.error), 1u) << c.error << " " << c.bad;
        EXPECT_EQ(m_Log.CountErrorsStartingWith("TextMesh character size"), 0u) << c.error;
        TextMesh* loaded = LoadedTextMesh(firstLoaded);
        ASSERT_NE(loaded, nullptr);
        ASSERT_NE(loaded->GetExistingMesh(), nullptr);
        const std::vector<Vector3f> loadedPositions = Positions(*loaded->GetExistingMesh());

        // The same text built from the replacement value (the font's before
        // its first layout, which the layout cache keeps).
        Font& font = NewBitmapFont();
        // The comparison font needs the scale that the loaded font ended with: 0.1 in the pixel
        // scale case, otherwise the 1 that AddBitmapFontSign gave it.
        const float pixelScale = c.field == kFontPixelScale ? c.replacement : 1.0F;
        // Starts with empty text so that the real text is not laid out before the font has its
        // final values; a layout cached earlier would keep the old ones.
        TextMesh& expected = MakeTextMesh(font, "");
        apply(font, expected, c.field, c.replacement);
        font.SetPixelScale(pixelScale);
        expected.SetText(text);
        expected.ApplyToMesh();
        const std::vector<Vector3f> expectedPositions = Positions(*expected.GetExistingMesh());
        // Sizes first, since the loop indexes both vectors by the expected count.
        ASSERT_EQ(loadedPositions.size(), expectedPositions.size()) << c.error;
        for (size_t i = 0; i < expectedPositions.size(); ++i)
        {
            // Exact comparison is meant: the same inputs through the same arithmetic give the same
            // floats. A NaN on either side would fail too, as it equals nothing.
            EXPECT_EQ(loadedPositions[i].x, expectedPositions[i].x) << c.error << " vertex " << i;
            EXPECT_EQ(loadedPositions[i].y, expectedPositions[i].y) << c.error << " vertex " << i;
            EXPECT_EQ(loadedPositions[i].z, expectedPositions[i].z) << c.error << " vertex " << i;
        }
    }
}

TEST_F(TextMeshTest, NegativeGlyphSpacingOrPaddingOfADynamicFontReadFromAFileBecomeTheDefaultsWithAnError)
{
    struct Case
    {
        int32_t spacing;
        int32_t padding;
        std::vector<std::string> errors;
    };
    // Spacing falls back to 1 and padding to 0. When both are bad, the spacing is reported first.
    // The last row shows that zero spacing is accepted as it stands, without an error.
    const Case cases[] = {
        {1, -3, {"Font m_CharacterPadding is negative (-3); 0 is used instead."}},
        {-4, 0, {"Font m_CharacterSpacing is negative (-4); 1 is used instead."}},
        {-1, -2,
         {"Font m_CharacterSpacing is negative (-1); 1 is used instead.",
          "Font m_CharacterPadding is negative (-2); 0 is used instead."}},
        {0, 2, {}},
    };
    const std::vector<char> bytes = fonttest::ReadFile(fonttest::kDejaVuSans);
    ASSERT_FALSE(bytes.empty());
    int fileNumber = 0;
    for (const Case& c : cases)
    {
        const std::string fileName = "font" + std::to_string(fileNumber++);
        Font* loaded = nullptr;
        // An assertion that fails inside the helper leaves only the helper; this wrapper makes the
        // test stop as well.
        ASSERT_NO_FATAL_FAILURE(LoadDynamicFontScene(fileName, bytes, nullptr, c.spacing, c.padding, loaded));
        std::vector<std::string> errors = Errors();
        EXPECT_EQ(errors, c.errors) << c.spacing << " " << c.padding;
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetCharacterSpacing(), c.spacing < 0 ? 1 : c.spacing);
        EXPECT_EQ(loaded->GetCharacterPadding(), c.padding < 0 ? 0 : c.padding);

        // Each glyph's pixels land inside the texture, apart from every other glyph's.
        m_Device.uploads.clear();
        ASSERT_NE(TextLayoutCache::Get(Text("AVAW iii WWW"), loaded, 0, 0, false, false, PackedColorRGBA(255, 255, 255, 255),
                                       0, 0.0F, 4.0F, 1.0F, 0),
                  nullptr);
        // Read after the layout, because placing the glyphs may have enlarged the texture.
        const int width = static_cast<int>(loaded->GetTextureWidth());
        const int height = static_cast<int>(loaded->GetTextureHeight());
        std::vector<FakeFontTextureDevice::Upload> glyphs;
        for (const FakeFontTextureDevice::Upload& upload : m_Device.uploads)
        {
            EXPECT_TRUE(upload.x >= 0 && upload.y >= 0 && upload.x + upload.width <= width &&
                        upload.y + upload.height <= height)
                << c.spacing << " " << c.padding << ": " << upload.x << ", " << upload.y;
            // An upload as large as the texture covers all of it and is no single glyph, so it is
            // left out of the overlap check.
            if (upload.width < width || upload.height < height)
                glyphs.push_back(upload);
        }
        // Repeated letters are drawn once and the space has no pixels to upload, so 12 characters
        // come down to four uploads.
        EXPECT_EQ(glyphs.size(), 4u) << "A, V, W and i";
        for (size_t a = 0; a < glyphs.size(); ++a)
            for (size_t b = a + 1; b < glyphs.size(); ++b)
            {
                const FakeFontTextureDevice::Upload& p = glyphs[a];
                const FakeFontTextureDevice::Upload& q = glyphs[b];
                // Strict comparisons, so glyphs that merely touch do not overlap: with p from 0 to
                // 5 and q starting at 5, "q.x < p.x + p.width" is 5 < 5, which is false.
                const bool overlap =
                    p.x < q.x + q.width && q.x < p.x + p.width && p.y < q.y + q.height && q.y < p.y + p.height;
                EXPECT_FALSE(overlap) << c.spacing << " " << c.padding << ": glyphs " << a << " and " << b;
            }
        // Drops this case's layouts, so the next case starts with an empty cache.
        TextLayoutCache::Clear();
    }
}

// Spacing or padding wider than the largest font texture leaves no glyph
// room: every request would grow the texture to its limit and lose every
// glyph. Such a file value is refused when read (one error naming the font and
// the field), the default is used and the text is laid out.
TEST_F(TextMeshTest, GlyphSpacingOrPaddingPastTheLargestFontTextureReadFromAFileBecomeTheDefaultsWithAnError)
{
    struct Case
    {
        int32_t spacing;
        int32_t padding;
        std::vector<std::string> errors;
    };
    // 4097 is the smallest value past the limit of 4096; the others are 2^30 and the largest
    // 32-bit integer, where sums with a glyph size could overflow. The last row has both fields
    // bad and expects both errors, spacing first.
    const Case cases[] = {
        {1, 1 << 30,
         {"Font 'Wide' m_CharacterPadding is 1073741824, more than the largest font texture (4096 texels); 0 is used "
          "instead."}},
        {1, std::numeric_limits<int32_t>::max(),
         {"Font 'Wide' m_CharacterPadding is 2147483647, more than the largest font texture (4096 texels); 0 is used "
          "instead."}},
        {1 << 30, 0,
         {"Font 'Wide' m_CharacterSpacing is 1073741824, more than the largest font texture (4096 texels); 1 is used "
          "instead."}},
        {1, 4097,
         {"Font 'Wide' m_CharacterPadding is 4097, more than the largest font texture (4096 texels); 0 is used "
          "instead."}},
        {std::numeric_limits<int32_t>::max(), 1 << 30,
         {"Font 'Wide' m_CharacterSpacing is 2147483647, more than the largest font texture (4096 texels); 1 is used "
          "instead.",
          "Font 'Wide' m_CharacterPadding is 1073741824, more than the largest font texture (4096 texels); 0 is used "
          "instead."}},
    };
    const std::vector<char> bytes = fonttest::ReadFile(fonttest::kDejaVuSans);
    ASSERT_FALSE(bytes.empty());
    int fileNumber = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.spacing << " " << c.padding);
        const std::string fileName = "wide" + std::to_string(fileNumber++);
        Font* loaded = nullptr;
        // The name is given because these messages quote it.
        ASSERT_NO_FATAL_FAILURE(LoadDynamicFontScene(fileName, bytes, "Wide", c.spacing, c.padding, loaded));
        EXPECT_EQ(Errors(), c.errors);
        ASSERT_NE(loaded, nullptr);
        // The limit itself is still allowed, so the comparison is strict: 4097 is replaced while
        // 4096 would be kept.
        const int32_t spacing = c.spacing > Font::kMaxDynamicTextureSize ? 1 : c.spacing;
        const int32_t padding = c.padding > Font::kMaxDynamicTextureSize ? 0 : c.padding;
        EXPECT_EQ(loaded->GetCharacterSpacing(), spacing);
        EXPECT_EQ(loaded->GetCharacterPadding(), padding);

        // The text is laid out with every glyph, nothing more logged.
        m_Log.Clear();
        m_Device.uploads.clear();
        const TextLayout* layout = TextLayoutCache::Get(Text("AVAW iii"), loaded, 0, 0, false, false,
                                                        PackedColorRGBA(255, 255, 255, 255), 0, 0.0F, 4.0F, 1.0F, 0);
        ASSERT_NE(layout, nullptr);
        EXPECT_EQ(Errors(), std::vector<std::string>());
        // The file's texture is 4 pixels wide, so 256 shows that the font enlarged it for the
        // glyphs and stopped far short of its limit.
        EXPECT_EQ(loaded->GetTextureWidth(), 256u);
        for (const uint16_t character : {u'A', u'V', u'W', u'i'})
        {
            // LookupGlyphQuad fills these in. A glyph that had been lost would show here as a quad
            // without width.
            Rectf vert, uv;
            bool flipped = false;
            loaded->LookupGlyphQuad(character, 0, 0, vert, uv, flipped);
            // The quad includes the padding on both sides, so it must be wider than twice the
            // padding for the glyph to have pixels of its own.
            EXPECT_GT(vert.width, 2.0F * static_cast<float>(padding)) << static_cast<char>(character);
            EXPECT_GT(uv.width, 0.0F) << static_cast<char>(character);
            // Texture coordinates end at 1; the small tolerance allows for rounding in the
            // division by the texture size.
            EXPECT_LT(uv.x + uv.width, 1.0F + 1e-6F) << static_cast<char>(character);
        }
        TextLayoutCache::Clear();
    }
}

// A bitmap font's metrics come from its file. Finite ones far past any glyph
// (or glyph records that are not numbers) would carry the layout past the
// float range: they are clamped to a million pixels with one error per kind.
TEST_F(TextMeshTest, FontMetricsPastAMillionPixelsReadFromAFileAreClampedWithAnErrorAndTheMeshStaysFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    enum Field
    {
        kAdvances,
        kQuadWidths,
        kKerningFactor,
        kKerningPair,
        kAscent,
        kNoChange
    };
    struct Case
    {
        Field field;
        float bad;
        const char* error;
        float kept;
    };
    // Holds the start of the message only, as the number of glyph records that follows depends on
    // the font. The other two include their count of one.
    const char* const glyphError = "Font m_CharacterRects: values that are not finite or lie beyond 1e+06 pixels";
    const char* const scalarError =
        "Font m_Kerning, m_LineSpacing or m_Ascent: values that are not finite or lie beyond 1e+06 pixels (1 of them)";
    const char* const pairError =
        "Font m_KerningValues: values that are not finite or lie beyond 1e+06 pixels (1 of them) are clamped.";
    // Clamping keeps the sign: -3e38 becomes -1e6 and 2e6 becomes 1e6. A value that is not a
    // number has no nearest limit and becomes 0. The last row changes nothing and shows that a
    // good font loads without an error.
    const Case cases[] = {
        {kAdvances, 3.0e38F, glyphError, 1.0e6F},
        {kAdvances, -3.0e38F, glyphError, -1.0e6F},
        {kQuadWidths, nan, glyphError, 0.0F},
        {kKerningFactor, 3.0e38F, scalarError, 1.0e6F},
        {kKerningPair, -3.0e38F, pairError, -1.0e6F},
        {kAscent, 2.0e6F, scalarError, 1.0e6F},
        {kNoChange, 0.0F, nullptr, 0.0F},
    };
    auto apply = [](Font& font, Field field, float value) {
        switch (field)
        {
            // Every glyph record gets the bad value, yet one error is expected for them together.
            case kAdvances:
                for (CharacterInfo& record : font.GetCharacterRects())
                    record.width = value;
                break;
            case kQuadWidths:
                for (CharacterInfo& record : font.GetCharacterRects())
                    record.vert.width = value;
                break;
            case kKerningFactor: font.SetKerning(value); break;
            // The pair has to occur in the text for its offset to matter; "ab cd\nab" contains it
            // twice.
            case kKerningPair: font.GetKerningValues().push_back(KerningEntry{'a', 'b', value}); break;
            case kAscent: font.SetAscent(value); break;
            case kNoChange: break;
        }
    };
    // Reads back the field that apply changed. For glyph records the first one stands for the
    // rest, since they were given the same value.
    auto kept = [](Font& font, Field field) {
        switch (field)
        {
            case kAdvances: return font.GetCharacterRects().front().width;
            case kQuadWidths: return font.GetCharacterRects().front().vert.width;
            case kKerningFactor: return font.GetKerning();
            case kKerningPair: return font.GetKerningValues().front().offset;
            case kAscent: return font.GetAscent();
            case kNoChange: break;
        }
        // Reached for the unchanged case only, whose result is not compared.
        return 0.0F;
    };
    int fileNumber = 0;
    for (const Case& c : cases)
    {
        const std::string fileName = "metrics" + std::to_string(fileNumber++);
        const size_t firstLoaded = m_Made.size();
        {
            SceneFileBuilder scene;
            apply(AddBitmapFontSign(scene, "ab cd\nab").font, c.field, c.bad);
            m_Log.Clear();
            WriteAndLoad(scene, fileName.c_str());
        }
        if (c.error != nullptr)
        {
            // The total is checked next to the count for this message, so an extra error of
            // another kind fails the test too.
            EXPECT_EQ(m_Log.Errors().size(), 1u) << c.field << " " << c.bad;
            EXPECT_EQ(m_Log.CountErrorsStartingWith(c.error), 1u) << c.field << " " << c.bad;
        }
        else
        {
            EXPECT_TRUE(m_Log.Errors().empty());
        }
        TextMesh* loaded = LoadedTextMesh(firstLoaded);
        ASSERT_NE(loaded, nullptr);
        Font* font = loaded->GetFont();
        ASSERT_NE(font, nullptr);
        if (c.error != nullptr)
        {
            // Looks at the loaded font itself: the clamped value replaces the stored one and is
            // not just applied during layout.
            EXPECT_EQ(kept(*font, c.field), c.kept) << c.field << " " << c.bad;
        }
        ASSERT_NE(loaded->GetExistingMesh(), nullptr);
        const std::vector<Vector3f> positions = Positions(*loaded->GetExistingMesh());
        EXPECT_FALSE(positions.empty()) << c.field;
        for (const Vector3f& position : positions)
        {
            // A million pixels for a few glyphs stays far below the float limit of about 3.4e38,
            // so sums and products in the layout remain finite.
            EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z))
                << c.field << " " << c.bad;
        }
    }
}

TEST_F(TextMeshTest, AnInactiveTextMeshBuildsNoMeshUntilTheTextMeshesAreRefreshed)
{
    {
        SceneFileBuilder scene;
        // The last argument makes the object inactive, so loading it does not wake the text mesh.
        // No font is set either, which brings in the built-in one below.
        GameObject& gameObject = scene.MakeGameObject("Hidden", Vector3f(0, 0, 0), false);
        TextMesh& textMesh = scene.AddComponent<TextMesh>(gameObject);
        textMesh.SetText("abc");
        WriteAndLoad(scene, "level1");
    }
    // Static because the finder is a lambda without captures: it can read a static variable but
    // not an ordinary local one.
    static Font* s_Builtin = nullptr;
    s_Builtin = &NewBitmapFont();
    SetBuiltinFontFinder([](ClassID, const char*) -> Object* { return s_Builtin; });
    TextMesh* textMesh = LoadedTextMesh();
    ASSERT_NE(textMesh, nullptr);
    EXPECT_EQ(textMesh->GetExistingMesh(), nullptr);
    // An empty cache shows that the text was not even laid out, beyond there being no mesh.
    EXPECT_EQ(TextLayoutCache::GetEntryCount(), 0u);

    // The refresh reaches inactive text meshes too. With no font of its own, this one takes the
    // font the finder returns.
    RefreshAllTextMeshes();
    ASSERT_NE(textMesh->GetExistingMesh(), nullptr);
    // Three letters and the end of the text make four quads.
    EXPECT_EQ(textMesh->GetExistingMesh()->GetVertexCount(), 16u);
    EXPECT_EQ(textMesh->GetFont(), s_Builtin);
}

TEST_F(TextMeshTest, AnchorEightWithLeftAlignmentPutsTheBottomRightCornerAtTheOrigin)
{
    Font& font = NewBitmapFont();
    TextMesh& textMesh = MakeTextMesh(font, "ab");
    // Anchor 8 is column 8 % 3 = 2, the right edge, and row 8 / 3 = 2, the bottom edge.
    textMesh.SetAnchor(8);
    textMesh.ApplyToMesh();
    Mesh& mesh = *textMesh.GetExistingMesh();
    const AABB& bounds = mesh.GetBounds();
    EXPECT_EQ(bounds.GetMax().x, 0.0F);
    EXPECT_EQ(bounds.GetMin().y, 0.0F);
    // The bounds are those of the text block, two advances of 10 by one line of 16, and reach past
    // the glyphs: the quad of 'a' ends at y 6 while the bounds go down to 0.
    EXPECT_EQ(bounds.GetMin().x, -20.0F);
    EXPECT_EQ(bounds.GetMax().y, 16.0F);
    const std::vector<Vector3f> positions = Positions(mesh);
    // 'a' spans 8 x 10 pixels from the top of the text; y grows upward.
    EXPECT_EQ(positions[0], Vector3f(-20, 16, 0));
    // A quad's vertices run top left, top right, bottom right, so index 2 is the bottom right
    // corner of 'a'. Index 5 is the top right of 'b', which starts at -10 and is 8 wide.
    EXPECT_EQ(positions[2], Vector3f(-12, 6, 0));
    EXPECT_EQ(positions[5], Vector3f(-2, 16, 0));
}

TEST_F(TextMeshTest, EveryAnchorAndAlignmentPlacesTheTextBlockAroundTheOrigin)
{
    Font& font = NewBitmapFont();
    TextMesh& textMesh = MakeTextMesh(font, "abcd\nab");
    // The block is 40 x 32; its left edge lands where the anchor says,
    // whatever the alignment of its lines.
    for (int16_t anchor = 0; anchor < 9; ++anchor)
        for (int16_t alignment = 0; alignment < 3; ++alignment)
        {
            // One text mesh goes through all 27 combinations, so each ApplyToMesh also has to
            // replace the geometry of the one before.
            textMesh.SetAnchor(anchor);
            textMesh.SetAlignment(alignment);
            textMesh.ApplyToMesh();
            const AABB& bounds = textMesh.GetExistingMesh()->GetBounds();
            // Anchors count along rows of three: anchor 5 has column 5 % 3 = 2 and row 5 / 3 = 1,
            // so the left edge is at -40 and the top at 16.
            const float left = anchor % 3 == 0 ? 0.0F : anchor % 3 == 1 ? -20.0F : -40.0F;
            const float top = anchor / 3 == 0 ? 0.0F : anchor / 3 == 1 ? 16.0F : 32.0F;
            EXPECT_FLOAT_EQ(bounds.GetMin().x, left) << anchor << " " << alignment;
            EXPECT_FLOAT_EQ(bounds.GetMax().y, top) << anchor << " " << alignment;
            const std::vector<Vector3f> positions = Positions(*textMesh.GetExistingMesh());
            // The second line's 'a': left, centred or right in the 40-pixel block.
            const float lineLeft = left + (alignment == 0 ? 0.0F : alignment == 1 ? 10.0F : 20.0F);
            // The line break takes a quad of its own, so the second 'a' is text index 5. With
            // anchor 5 and centred lines, its 20-pixel line starts at -40 + 10 = -30, one line
            // height below the top.
            EXPECT_FLOAT_EQ(positions[5 * 4].x, lineLeft) << anchor << " " << alignment;
            EXPECT_FLOAT_EQ(positions[5 * 4].y, top - 16.0F) << anchor << " " << alignment;
        }
}

TEST_F(TextMeshTest, CharacterSizeZeroCollapsesEveryVertexOntoTheOffset)
{
    Font& font = NewBitmapFont();
    TextMesh& textMesh = MakeTextMesh(font, "collapse me");
    // Size 0 is a valid setting and not an error: x and y shrink to zero, so the anchor has no
    // effect, while the depth offset is added unscaled.
    textMesh.SetCharacterSize(0.0F);
    textMesh.SetOffsetZ(2.5F);
    textMesh.SetAnchor(4);
    textMesh.ApplyToMesh();
    const std::vector<Vector3f> positions = Positions(*textMesh.GetExistingMesh());
    ASSERT_FALSE(positions.empty());
    for (const Vector3f& position : positions)
        EXPECT_EQ(position, Vector3f(0.0F, 0.0F, 2.5F));
}

// A finite character size (or pixel scale) is no bound on the placed
// vertices: 3e38 times a glyph ten pixels away passes the float range. Such a
// text is not drawn either, with its own error.
TEST_F(TextMeshTest, FiniteSizesThatCarryTheVerticesPastTheFloatRangeLogAnErrorAndDrawNothing)
{
    struct Case
    {
        float characterSize;
        float pixelScale;
    };
    // The last two overflow the scale itself (size times pixel scale).
    const Case cases[] = {{3.0e38F, 1.0F}, {-3.0e38F, 1.0F}, {1.0e19F, 1.0e19F}, {1.0F, 1.0e38F}, {1.0e20F, 1.0e20F},
                          {-3.0e38F, 3.0e38F}};
    // For 1e19 with 1e19 the scale is 1e38 and still finite; a glyph ten pixels away then lands at
    // 1e39, past the limit. For 1e20 with 1e20 the scale itself would be 1e40. A check of the two
    // settings alone would let both through.
    for (const Case& c : cases)
    {
        Font& font = NewBitmapFont();
        TextMesh& textMesh = MakeTextMesh(font, "far\nout");
        textMesh.SetCharacterSize(c.characterSize);
        // Set after MakeTextMesh, which puts the scale at 1.
        font.SetPixelScale(c.pixelScale);
        m_Log.Clear();
        textMesh.ApplyToMesh();
        EXPECT_EQ(m_Log.CountErrorsStartingWith("TextMesh character size or font pixel scale carries the text past "
                                                "the float range; the text is not drawn."),
                  1u)
            << c.characterSize << " " << c.pixelScale;
        // The mesh object remains although its geometry is dropped, and the same object is filled
        // again at the end of the case.
        Mesh& mesh = *textMesh.GetExistingMesh();
        EXPECT_EQ(mesh.GetVertexCount(), 0u) << c.characterSize << " " << c.pixelScale;
        const AABB& bounds = mesh.GetBounds();
        // Bounds left over from overflowed vertices would be infinite or NaN, and a mesh without
        // vertices must not keep such values.
        EXPECT_TRUE(std::isfinite(bounds.GetCenter().x) && std::isfinite(bounds.GetExtent().x) &&
                    std::isfinite(bounds.GetCenter().y) && std::isfinite(bounds.GetExtent().y))
            << c.characterSize << " " << c.pixelScale;
        // Good values bring the text back, so the failure leaves no lasting state behind.
        textMesh.SetCharacterSize(1.0F);
        font.SetPixelScale(1.0F);
        textMesh.ApplyToMesh();
        EXPECT_GT(mesh.GetVertexCount(), 0u) << c.characterSize << " " << c.pixelScale;
    }
}

TEST_F(TextMeshTest, NonFiniteSizesOrOffsetsLogAnErrorAndLeaveNoNaNGeometry)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float characterSize;
        float pixelScale;
        float offsetZ;
    };
    const Case cases[] = {
        {nan, 1.0F, 0.0F}, {inf, 1.0F, 0.0F}, {1.0F, nan, 0.0F}, {1.0F, 1.0F, nan}, {1.0F, 1.0F, -inf}};
    for (const Case& c : cases)
    {
        Font& font = NewBitmapFont();
        TextMesh& textMesh = MakeTextMesh(font, "bad size");
        // Draws good text first, so the failing call has old geometry to deal with and not just a
        // mesh that was never filled.
        textMesh.ApplyToMesh();
        ASSERT_GT(textMesh.GetExistingMesh()->GetVertexCount(), 0u);
        textMesh.SetCharacterSize(c.characterSize);
        font.SetPixelScale(c.pixelScale);
        textMesh.SetOffsetZ(c.offsetZ);
        m_Log.Clear();
        textMesh.ApplyToMesh();
        // Counted by the start of the message, which is the same whichever of the three values is
        // bad.
        EXPECT_EQ(m_Log.CountErrorsStartingWith("TextMesh character size"), 1u) << c.characterSize << " " << c.offsetZ;
        Mesh& mesh = *textMesh.GetExistingMesh();
        // An emptied mesh passes this loop without a check; what matters is that no bad vertex is
        // left.
        for (const Vector3f& position : Positions(mesh))
            EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z));
        const AABB& bounds = mesh.GetBounds();
        EXPECT_TRUE(std::isfinite(bounds.GetCenter().x) && std::isfinite(bounds.GetExtent().x) &&
                    std::isfinite(bounds.GetCenter().y) && std::isfinite(bounds.GetExtent().y) &&
                    std::isfinite(bounds.GetCenter().z) && std::isfinite(bounds.GetExtent().z));
        // The settings stay as given: a later good value draws the text again.
        EXPECT_TRUE(std::isnan(c.characterSize) ? std::isnan(textMesh.GetCharacterSize())
                                                : textMesh.GetCharacterSize() == c.characterSize);
        // Setters keep a bad value, unlike the load, which replaces it. Recovery therefore needs
        // all three settings to be good again before the next ApplyToMesh.
        textMesh.SetCharacterSize(1.0F);
        font.SetPixelScale(1.0F);
        textMesh.SetOffsetZ(0.0F);
        textMesh.ApplyToMesh();
        EXPECT_GT(mesh.GetVertexCount(), 0u);
    }
}

TEST_F(TextMeshTest, EmptyTextGivesFourVerticesAndNoTriangles)
{
    Font& font = NewBitmapFont();
    TextMesh& textMesh = MakeTextMesh(font, "");
    textMesh.ApplyToMesh();
    Mesh& mesh = *textMesh.GetExistingMesh();
    // The end of the text has a quad even when there are no characters, but that quad is not drawn
    // and so adds no indices.
    EXPECT_EQ(mesh.GetVertexCount(), 4u);
    EXPECT_EQ(mesh.GetTotalIndexCount(), 0u);
}

TEST_F(TextMeshTest, AMeshRendererAddedLaterGetsTheExistingMeshWithoutARebuild)
{
    Font& font = NewBitmapFont();
    TextMesh& textMesh = MakeTextMesh(font, "late", false);
    textMesh.ApplyToMesh();
    Mesh* mesh = textMesh.GetExistingMesh();
    ASSERT_NE(mesh, nullptr);
    // Emptied on purpose: a rebuild would have to lay the text out again and leave an entry, which
    // the count at the end would show.
    TextLayoutCache::Clear();
    std::string error;
    // Goes through the engine's own function and not the fixture's helper, which also reports a
    // reason on failure.
    auto* renderer = static_cast<MeshRenderer*>(::AddComponent(textMesh.GetGameObject(), MeshRenderer::kClassID, nullptr, &error));
    ASSERT_NE(renderer, nullptr) << error;
    EXPECT_EQ(renderer->GetSharedMeshInstanceID(), mesh->GetInstanceID());
    EXPECT_EQ(textMesh.GetExistingMesh(), mesh);
    EXPECT_EQ(TextLayoutCache::GetEntryCount(), 0u);
}

TEST_F(TextMeshTest, RichTextMaterialsBecomeSubMeshesOfTheTextMesh)
{
    Font& font = NewBitmapFont();
    TextMesh& textMesh = MakeTextMesh(font, "a<material=1>b</material><material=9>c</material>");
    textMesh.ApplyToMesh();
    Mesh& mesh = *textMesh.GetExistingMesh();
    // Material 9 is past the allowed eight, so 'c' falls back to the first submesh and no third
    // one appears.
    ASSERT_EQ(mesh.GetSubMeshCount(), 2u);
    // Two quads, 'a' and 'c', with six indices each; 'b' alone makes the six of the second
    // submesh. The tags' characters add no triangles.
    EXPECT_EQ(mesh.GetSubMesh(0).indexCount, 12u);
    EXPECT_EQ(mesh.GetSubMesh(1).indexCount, 6u);
    EXPECT_EQ(m_Log.CountMessage("Only 8 materials are allowed per TextMesh."), 1u);
}

TEST_F(TextMeshTest, DestroyingTheTextMeshDestroysItsMesh)
{
    Font& font = NewBitmapFont();
    TextMesh& textMesh = MakeTextMesh(font, "bye");
    textMesh.ApplyToMesh();
    // The id is kept, not the pointer, because the mesh is about to be destroyed and the pointer
    // could not be used afterwards.
    const InstanceID mesh = textMesh.GetExistingMesh()->GetInstanceID();
    GameObject* gameObject = &textMesh.GetGameObject();
    // Taken off the list first, or TearDown would delete the object again.
    m_Made.erase(std::find(m_Made.begin(), m_Made.end(), gameObject));
    DeleteGameObjectForTest(*gameObject);
    EXPECT_EQ(ObjectFromInstanceId(mesh), nullptr);
}
// A script log handler runs inside the engine's logging and may destroy the
// object a loading font or text mesh tells about (or its game object): the
// load, the awake and the layout touch it no more.
TEST_F(TextMeshTest, AnObjectALogHandlerDestroysAtAnErrorOfItsLoadIsNotTouchedAgain)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Used as an index into the class list below, so the two must stay in the same order.
    enum Target
    {
        kTheFont,
        kTheTextMesh,
        kItsGameObject
    };
    // destroyOn is part of the message that triggers the handler and also names the case in
    // failures; damage spoils the scene's objects so that loading them logs this message.
    struct Case
    {
        const char* destroyOn;
        Target target;
        std::function<void(Font&, TextMesh&, Texture2D&)> damage;
    };
    const Case cases[] = {
        {"Font m_Kerning is not a finite number", kTheFont, [&](Font& f, TextMesh&, Texture2D&) { f.SetKerning(nan); }},
        // The first of two: the second is not looked at.
        {"Font m_LineSpacing is not a finite number", kTheFont,
         [&](Font& f, TextMesh&, Texture2D&) {
             f.SetLineSpacing(inf);
             f.SetAscent(nan);
         }},
        {"Font m_CharacterSpacing is negative", kTheFont,
         [](Font& f, TextMesh&, Texture2D&) {
             f.SetConvertCase(Font::kDynamicFont);
             f.GetFontNames().push_back("Arial");
             f.SetCharacterSpacing(-2);
             f.SetCharacterPadding(-1);
         }},
        // The first of two: the padding is not looked at.
        {"m_CharacterSpacing is 1073741824, more than the largest font texture", kTheFont,
         [](Font& f, TextMesh&, Texture2D&) {
             f.SetConvertCase(Font::kDynamicFont);
             f.GetFontNames().push_back("Arial");
             f.SetCharacterSpacing(1 << 30);
             f.SetCharacterPadding(1 << 30);
         }},
        {"Font does not contain font names!", kTheFont,
         [](Font& f, TextMesh&, Texture2D&) { f.SetConvertCase(Font::kDynamicFont); }},
        {"Font m_PixelScale of the older layout", kTheFont,
         [](Font& f, TextMesh&, Texture2D& texture) {
             // The only case that uses the texture: the font is pointed at it before its scale is
             // spoiled. The literal is stored as the negative float nearest to zero.
             f.SetTexture(PPtr<Texture>(&texture));
             f.SetPixelScale(-1.0e-45F);
         }},
        {"TextMesh m_LineSpacing is not a finite number", kTheTextMesh,
         [&](Font&, TextMesh& t, Texture2D&) {
             t.SetLineSpacing(nan);
             t.SetTabSize(inf);
         }},
        {"TextMesh m_CharacterSize is not a finite number", kItsGameObject,
         [&](Font&, TextMesh& t, Texture2D&) { t.SetCharacterSize(nan); }},
        // Told by the layout of the awakened text mesh, which reads the font to the end.
        {"The width of a quad tag's image is not a finite number", kTheFont,
         [](Font&, TextMesh& t, Texture2D&) {
             t.SetRichText(true);
             t.SetText("a<quad width=nan height=1>bcd");
         }},
    };
    const ClassID classes[] = {Font::kClassID, TextMesh::kClassID, GameObject::kClassID};
    int fileNumber = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.destroyOn);
        const ClassID targetClass = classes[c.target];
        // Taken once the scene is built: the loaded objects are the new ones.
        std::vector<Object*> before;
        // The first object of the class that the load made.
        const auto destroyLoaded = [&] {
            std::vector<Object*> now;
            FindAllObjectsOfClass(targetClass, &now, false);
            for (Object* object : now)
            {
                if (std::find(before.begin(), before.end(), object) == before.end())
                {
                    DestroyObjectImmediate(object);
                    return;
                }
            }
        };
        const std::string fileName = "destroyed" + std::to_string(fileNumber++);
        bool ran = false;
        {
            SceneFileBuilder scene;
            auto* texture = SceneFileBuilder::Make<Texture2D>();
            scene.Keep(*texture);
            ASSERT_TRUE(texture->InitTexture(128, 64, Alpha8, 0, 1));
            scene.Add(*texture);
            // The font is left out here and added after the sign, so in this scene the text mesh
            // and its game object come ahead of the font they refer to.
            const BitmapFontSign sign = AddBitmapFontSign(scene, "abc", 1.0F, false);
            c.damage(sign.font, sign.textMesh, *texture);
            scene.Add(sign.font);
            // Taken after the scene is complete and before it is loaded, so the difference to a
            // later list is exactly what the load made.
            FindAllObjectsOfClass(targetClass, &before, false);
            m_Log.Clear();
            // The handler is in force while this object lives, so it must exist before the load
            // and end before the next case.
            TestSupport::LogReaction reaction(LogKindOf(c.destroyOn), c.destroyOn, destroyLoaded);
            WriteAndLoad(scene, fileName.c_str());
            // Copied out because the reaction ends with this scope; without it, a message that
            // never came would look like a passed case.
            ran = reaction.Ran();
        }
        EXPECT_TRUE(ran);
        // Exactly once: the object is not examined again after the handler destroyed it, which
        // could have repeated the message.
        EXPECT_EQ(m_Log.CountContaining(c.destroyOn), 1u);
        std::vector<Object*> after;
        FindAllObjectsOfClass(targetClass, &after, false);
        for (Object* object : after)
        {
            // Some noted objects ended with the scene, so the old pointers are compared and not
            // followed. An object missing from the list would be a loaded one that survived.
            EXPECT_TRUE(std::find(before.begin(), before.end(), object) != before.end())
                << "the loaded one is gone: " << object->GetInstanceID();
        }
        TextLayoutCache::Clear();
    }
}

// A script log handler of the placement error may destroy the text mesh (and
// with it its mesh) or its game object: the mesh is emptied before the error.
TEST_F(TextMeshTest, ATextMeshALogHandlerDestroysAtItsPlacementErrorIsNotTouchedAgain)
{
    // In the first round the game object outlives its text mesh and stays in m_Made for TearDown;
    // in the second the handler removes it from the list itself.
    for (const bool wholeGameObject : {false, true})
    {
        SCOPED_TRACE(wholeGameObject ? "the game object" : "the text mesh");
        Font& font = NewBitmapFont();
        TextMesh& textMesh = MakeTextMesh(font, "bad size");
        textMesh.ApplyToMesh();
        // Both are fetched while the text mesh still exists; after the failing call neither could
        // be asked of it.
        GameObject* gameObject = &textMesh.GetGameObject();
        const InstanceID meshId = textMesh.GetExistingMesh()->GetInstanceID();
        textMesh.SetCharacterSize(std::numeric_limits<float>::infinity());
        m_Log.Clear();
        {
            TestSupport::LogReaction reaction(kLogKindError, "TextMesh character size", [&] {
                if (wholeGameObject)
                {
                    // Erased before the destruction, so that the list does not hold a dead pointer
                    // when TearDown runs.
                    m_Made.erase(std::find(m_Made.begin(), m_Made.end(), gameObject));
                    DestroyObjectImmediate(gameObject);
                }
                else
                {
                    DestroyObjectImmediate(&textMesh);
                }
            });
            // The text mesh is destroyed in the middle of this call, so the reference must not be
            // used from here on; the checks below work with the id and the log.
            textMesh.ApplyToMesh();
            EXPECT_TRUE(reaction.Ran());
        }
        // The id finds nothing: the mesh belongs to the text mesh and is destroyed with it,
        // whichever of the two objects the handler chose.
        EXPECT_EQ(FindLiveObject(meshId), nullptr) << "its mesh went with it";
        EXPECT_EQ(m_Log.CountErrorsStartingWith("TextMesh character size"), 1u);
    }
}

} // namespace
