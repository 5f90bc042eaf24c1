// GUIText: its fields and serialized form, its font and material with the
// built-in fallback, and its screen rectangle over the test bitmap font
// (every character 10 pixels wide, lines 16 high).
#include <gtest/gtest.h>
#include <algorithm>
#include <limits>
#include <string>
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/GUILayer.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/Tests/TextLayoutTestSupport.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace
{
// The font that the finder installed in SetUp hands out; null stands for having no built-in font.
// It sits at file scope because the finder lambda captures nothing, and both SetUp and TearDown
// clear it so that no test sees a font left by another.
Font* s_GUITextBuiltinFont = nullptr;

// Cleanup here follows two lists. Game objects go into m_Made and are deleted by TearDown together
// with their components, while fonts and materials are held by the base fixture in m_Objects. A
// test that destroys one of those itself must take it off its list first.
class GUITextTest : public texttest::TextLayoutTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        TextLayoutTest::RegisterExtraClassCallbacks();
        Camera::RegisterClassCallbacks();
        GraphicsSettings::RegisterClassCallbacks();
        RenderTexture::RegisterClassCallbacks();
        Shader::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
        GUIElement::RegisterClassCallbacks();
        GUILayer::RegisterClassCallbacks();
        GUIText::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        TextLayoutTest::SetUp();
        // The same 640 by 480 that the tests pass as the camera rectangle, so hits found through a
        // real camera and rectangles computed directly are in the same pixels.
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, 640, 480));
        s_GUITextBuiltinFont = nullptr;
        // The finder ignores the class and name it is asked for and reads the variable at each
        // call, so a test can swap the built-in font halfway through.
        SetBuiltinFontFinder([](ClassID, const char*) -> Object* { return s_GUITextBuiltinFont; });
    }
    void TearDown() override
    {
        // Game objects go before the persistent manager and the base fixture's own cleanup, so
        // their components are taken down while the fonts and materials they refer to are still
        // there.
        for (GameObject* gameObject : m_Made)
        {
            gameObject->Deactivate(kDeactivateWithGameObject);
            DeleteGameObjectForTest(*gameObject);
        }
        m_Made.clear();
        // Only a test that went through WriteAndLoad has a manager and a base directory to undo.
        if (m_Files != nullptr)
        {
            DestroyPersistentManager();
            ClearBaseDirectory();
            m_Files = nullptr;
        }
        s_GUITextBuiltinFont = nullptr;
        TextLayoutTest::TearDown();
    }

    // Builds the object inactive and activates it last, so the element already has its place and
    // its text when it comes alive. The position is a fraction of the camera rectangle, not
    // pixels: (0, 0) is its lower left corner. The returned text belongs to its game object and
    // lives until TearDown.
    GUIText& MakeText(const char* text, const Vector3f& position = Vector3f(0, 0, 0))
    {
        GameObject& gameObject = MakeGameObject("Text", false);
        m_Made.push_back(&gameObject);
        TransformOf(gameObject).SetLocalPosition(position);
        GUIText& element = AddComponent<GUIText>(gameObject);
        element.SetText(text);
        gameObject.Activate();
        return element;
    }
    Material& NewMaterial() { return Keep(Make<Material>()); }
    // With a material on the font itself, a text using it finds both font and material without any
    // built-in font.
    Font& NewFontWithMaterial()
    {
        Font& font = NewBitmapFont();
        font.SetMaterial(PPtr<Material>(&NewMaterial()));
        return font;
    }

    // Writes the scene, loads it through the persistent manager and returns
    // the first text of the game objects it made.
    GUIText* WriteAndLoad(SceneFileBuilder& scene, const char* fileName)
    {
        // Made on the first load and reused by later ones in the same test, so each load needs a
        // file name of its own. The base directory is set because the scene is written under its
        // full path but loaded by its bare name.
        if (m_Files == nullptr)
        {
            SetBaseDirectory(m_Folder.Path());
            m_Files = CreatePathNamePersistentManager();
        }
        // Failures are reported only as a null result, so a caller has to check it before using
        // the text.
        if (m_Files == nullptr || !scene.Write(m_Folder.File(fileName)))
            return nullptr;
        std::vector<int32_t> pathIds;
        std::vector<InstanceID> ids;
        // Any result other than zero counts as a failed load. On success ids lists the instance
        // ids of the objects read, which the loop below turns into pointers.
        if (m_Files->LoadFileOnLoadingThread(fileName, pathIds, ids, -1, true, nullptr))
            return nullptr;
        // The loaded objects are taken into the queue and awakened before any id is looked up, so
        // the caller gets a text that has been through its whole load.
        AwakeAfterLoadQueue queue(kMemTempAlloc);
        m_Files->ExtractIntegrationQueue(queue);
        m_Files->AwakeIntegrationQueue(queue);
        m_Files->UnloadFile(fileName);
        GUIText* loaded = nullptr;
        for (InstanceID id : ids)
        {
            // Each object found is handed to whichever list will clean it up: game objects to
            // m_Made, fonts to the base fixture. Components need no entry, as they go with their
            // game object. An id that names no object gives null, fails both casts and is skipped.
            Object* object = ObjectFromInstanceId(id);
            if (auto* gameObject = dynamic_cast<GameObject*>(object))
            {
                m_Made.push_back(gameObject);
                // A game object without a text leaves this null, so the search goes on to the next
                // one; after the first hit later texts are ignored.
                if (loaded == nullptr)
                    loaded = static_cast<GUIText*>(gameObject->FindComponent(GUIText::kClassID));
            }
            else if (dynamic_cast<Font*>(object) != nullptr)
                Keep(*object);
        }
        return loaded;
    }

    std::vector<GameObject*> m_Made;
    TestSupport::TempDirectory m_Folder{"gui-text"};
    PersistentManager* m_Files = nullptr;
};

TEST_F(GUITextTest, FieldsAndTheirSerializedForm)
{
    GUIText& text = MakeText("Hello");
    // The reset covers the settings but not the text: "Hello", set before it, is still there for
    // the round trip at the end.
    text.ResetToDefaults();
    EXPECT_TRUE(text.GetPixelCorrect());
    EXPECT_TRUE(text.GetRichText());
    EXPECT_EQ(text.GetLineSpacing(), 1.0F);
    EXPECT_EQ(text.GetTabSize(), 4.0F);
    EXPECT_EQ(text.GetColor(), PackedColorRGBA(255, 255, 255, 255));
    const TypeTree tree = BuildObjectTree(text, 0);
    EXPECT_EQ(tree.m_Type, "GUIText");
    // Name and type of each field in the order they are serialized. The loop compares them
    // position by position, so moving a field fails the test just as renaming one does.
    const char* const expected[][2] = {
        {"m_Text", "string"},         {"m_Anchor", "SInt16"},        {"m_Alignment", "SInt16"},
        {"m_PixelOffset", "Vector2f"}, {"m_LineSpacing", "float"},    {"m_TabSize", "float"},
        {"m_Font", "PPtr<Font>"},     {"m_Material", "PPtr<Material>"}, {"m_FontSize", "int"},
        {"m_FontStyle", "int"},       {"m_Color", "ColorRGBA"},      {"m_PixelCorrect", "bool"},
        {"m_RichText", "bool"},
    };
    // After the behaviour's own two.
    ASSERT_EQ(tree.m_Children.size(), std::size(expected) + 2);
    // The number of children is asserted first because advancing an iterator past the end of the
    // list is undefined.
    auto child = std::next(tree.m_Children.begin(), 2);
    for (const auto& field : expected)
    {
        EXPECT_EQ(child->m_Name, field[0]);
        EXPECT_EQ(child->m_Type, field[1]) << field[0];
        ++child;
    }
    // The packed colour: one "rgba" word.
    const TypeTree* color = tree.FindChild("m_Color");
    ASSERT_EQ(color->m_Children.size(), 1u);
    EXPECT_EQ(color->m_Children.front().m_Name, "rgba");
    EXPECT_EQ(color->m_Children.front().m_Type, "unsigned int");
    EXPECT_EQ(tree.FindChild("m_Anchor")->m_MetaFlag & 0x800, 0x800);

    // Values away from the defaults, such as white becoming (1, 2, 3, 4) and pixel correct
    // becoming false, so a field that the transfer drops shows up in the copy.
    text.SetAnchor(4);
    text.SetAlignment(1);
    text.SetPixelOffset(Vector2f(1.5F, -2));
    text.SetFontSize(20);
    text.SetColor(PackedColorRGBA(1, 2, 3, 4));
    text.SetPixelCorrect(false);
    text.SetFont(PPtr<Font>(&NewBitmapFont()));
    GUIText& copy = Make<GUIText>();
    ExpectObjectRoundTrip(text, copy);
    EXPECT_EQ(copy.GetText(), "Hello");
    EXPECT_EQ(copy.GetAnchor(), 4);
    EXPECT_EQ(copy.GetPixelOffset(), Vector2f(1.5F, -2));
    EXPECT_EQ(copy.GetColor(), PackedColorRGBA(1, 2, 3, 4));
    EXPECT_FALSE(copy.GetPixelCorrect());
    EXPECT_EQ(copy.GetFont(), text.GetFont());
    // The copy sits on no game object and was not passed to Keep, so nothing else would destroy
    // it.
    DestroyObjectImmediate(&copy);
}

TEST_F(GUITextTest, AnEmptyTextHasNoRectangle)
{
    GUIText& text = MakeText("");
    // The font matters here: a text with no font at all also measures as an empty rectangle, and
    // the test would then pass for the wrong reason.
    text.SetFont(PPtr<Font>(&NewFontWithMaterial()));
    EXPECT_EQ(text.ComputeScreenRect(Rectf(0, 0, 640, 480)), Rectf(0, 0, 0, 0));
}

TEST_F(GUITextTest, APixelCorrectTextIsAnchoredAtWholePixels)
{
    GUIText& text = MakeText("AB");
    text.SetFont(PPtr<Font>(&NewFontWithMaterial()));
    // The two fractions round in different directions, 10.4 to 10 and 20.6 to 21, which tells
    // rounding to the nearest pixel from cutting off. "AB" is 2 * 10 = 20 wide and one line of 16
    // high, so its lower edge is at 21 - 16 = 5.
    text.SetPixelOffset(Vector2f(10.4F, 20.6F));
    // Upper left: the text hangs below its anchor (y grows upwards).
    EXPECT_EQ(text.ComputeScreenRect(Rectf(0, 0, 640, 480)), Rectf(10, 21 - 16, 20, 16));
    // Lower right, at the window's centre.
    text.SetAnchor(8);
    text.SetPixelOffset(Vector2f(0, 0));
    // Half of 640 by 480 puts the anchor at (320, 240). With the lower right corner there, the
    // text reaches left to 300 and up to 256.
    TransformOf(text.GetGameObject()).SetLocalPosition(Vector3f(0.5F, 0.5F, 0));
    EXPECT_EQ(text.ComputeScreenRect(Rectf(0, 0, 640, 480)), Rectf(320 - 20, 240, 20, 16));
}

// Climbs the fallback order from the bottom: no font, a built-in font without a material, one with
// a material, the text's own font, its own material. Each step starts from what the one before
// left behind, so the steps cannot be reordered.
TEST_F(GUITextTest, WithoutAFontTheBuiltInFontAndItsMaterialAreUsed)
{
    GUIText& text = MakeText("AB");
    Font* font = nullptr;
    Material* material = nullptr;
    // No built-in font: a plain entry, nothing to use, and asked again next time.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        text.GetFontAndMaterial(font, material);
        EXPECT_EQ(font, nullptr);
        EXPECT_EQ(material, nullptr);
    }
    EXPECT_EQ(m_Log.CountMessage("Couldn't load default font!"), 2u);
    // Measured only after the messages are counted, because measuring needs a font too and could
    // log the failure once more.
    EXPECT_EQ(text.ComputeScreenRect(Rectf(0, 0, 640, 480)), Rectf(0, 0, 0, 0));

    // A built-in font without a material: logged right after the lookup;
    // later asks keep that font, with no material.
    Font& bare = NewBitmapFont();
    s_GUITextBuiltinFont = &bare;
    text.GetFontAndMaterial(font, material);
    EXPECT_EQ(font, nullptr);
    text.GetFontAndMaterial(font, material);
    EXPECT_EQ(font, &bare);
    EXPECT_EQ(material, nullptr);
    // Two asks but one message: it comes from the lookup, and the second ask uses the font already
    // kept.
    EXPECT_EQ(m_Log.CountMessage("Couldn't load default font material!"), 1u);

    // Once that font is gone the next lookup finds the new one.
    Font& builtin = NewFontWithMaterial();
    s_GUITextBuiltinFont = &builtin;
    // The base fixture still lists this font; leaving it there would keep a pointer to a destroyed
    // object for the cleanup to trip over.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), static_cast<Object*>(&bare)));
    DestroyObjectImmediate(&bare);
    GUIText& other = MakeText("AB");
    other.GetFontAndMaterial(font, material);
    EXPECT_EQ(font, &builtin);
    EXPECT_EQ(material, builtin.GetMaterial().Get());
    // Its own font with the font's material; its own material over that.
    Font& own = NewFontWithMaterial();
    other.SetFont(PPtr<Font>(&own));
    other.GetFontAndMaterial(font, material);
    EXPECT_EQ(font, &own);
    EXPECT_EQ(material, own.GetMaterial().Get());
    Material& mine = NewMaterial();
    other.SetMaterial(PPtr<Material>(&mine));
    other.GetFontAndMaterial(font, material);
    EXPECT_EQ(material, &mine);
}

TEST_F(GUITextTest, TheGUILayerHitsATextInsideItsRectangle)
{
    GameObject& cameraObject = MakeGameObject("Camera", false);
    m_Made.push_back(&cameraObject);
    AddComponent<Camera>(cameraObject);
    GUILayer& layer = AddComponent<GUILayer>(cameraObject);
    cameraObject.Activate();
    GUIText& text = MakeText("AB");
    text.SetFont(PPtr<Font>(&NewFontWithMaterial()));
    // The upper left corner lands on (100, 100), so the text covers x 100 to 120 and y 84 to 100.
    // Both points tested are at y 90; x 105 is inside and x 125 is 5 pixels too far right, so the
    // width alone decides.
    text.SetPixelOffset(Vector2f(100, 100));
    layer.ElementsToDraw();
    EXPECT_EQ(layer.HitTest(Vector2f(105, 90)), &text);
    EXPECT_EQ(layer.HitTest(Vector2f(125, 90)), nullptr);
}
} // namespace

// Every case measures two texts: one written with the bad value and loaded, one made in memory
// with the value that should replace it. Equal rectangles show that the replacement really reached
// the layout and was not merely reported.
TEST_F(GUITextTest, NonFiniteSettingsReadFromAFileBecomeTheDefaultsWithAnErrorAndTheTextIsMeasured)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    enum Field
    {
        kPixelOffsetX,
        kPixelOffsetY,
        kLineSpacing,
        kTabSize
    };
    struct Case
    {
        Field field;
        float bad;
        float replacement;
        const char* error;
    };
    const Case cases[] = {
        {kPixelOffsetX, nan, 0.0F, "GUIText m_PixelOffset.x is not a finite number"},
        {kPixelOffsetY, -inf, 0.0F, "GUIText m_PixelOffset.y is not a finite number"},
        {kLineSpacing, nan, 1.0F, "GUIText m_LineSpacing is not a finite number"},
        {kLineSpacing, inf, 1.0F, "GUIText m_LineSpacing is not a finite number"},
        {kTabSize, inf, 4.0F, "GUIText m_TabSize is not a finite number"},
        {kTabSize, nan, 4.0F, "GUIText m_TabSize is not a finite number"},
    };
    // The tab makes the width depend on the tab size and the three lines make the height depend on
    // the line spacing, so a wrong replacement for either changes the rectangle.
    const char* const text = "ab\tc\nde\nfg";
    // Neither part is zero, so resetting the whole offset would be noticed: a bad x must give (0,
    // 9) and a bad y (7, 0).
    const Vector2f offset(7, 9);
    // Both texts of a case go through this, which leaves the one chosen value as their only
    // intended difference.
    auto apply = [&offset](GUIText& element, Field field, float value) {
        element.SetPixelOffset(offset);
        switch (field)
        {
            case kPixelOffsetX: element.SetPixelOffset(Vector2f(value, offset.y)); break;
            case kPixelOffsetY: element.SetPixelOffset(Vector2f(offset.x, value)); break;
            case kLineSpacing: element.SetLineSpacing(value); break;
            case kTabSize: element.SetTabSize(value); break;
        }
    };
    // The loaded font has no material of its own; the built-in one lends its.
    s_GUITextBuiltinFont = &NewFontWithMaterial();
    const Rectf camera(0, 0, 640, 480);
    int fileNumber = 0;
    for (const Case& c : cases)
    {
        const std::string fileName = "level" + std::to_string(fileNumber++);
        GUIText* loaded = nullptr;
        {
            SceneFileBuilder scene;
            Font& font = FillBitmapFont(*SceneFileBuilder::Make<Font>());
            scene.Keep(font);
            // The font is written into the same file, so the text's font reference has an object
            // to resolve to after loading.
            scene.Add(font);
            GameObject& gameObject = scene.MakeGameObject("Label");
            GUIText& element = scene.AddComponent<GUIText>(gameObject);
            element.SetText(text);
            element.SetFont(PPtr<Font>(&font));
            apply(element, c.field, c.bad);
            // Two cases share the line spacing message and two the tab size one, so without
            // clearing the log the second of each pair would count 2.
            m_Log.Clear();
            loaded = WriteAndLoad(scene, fileName.c_str());
        }
        ASSERT_NE(loaded, nullptr) << c.error;
        EXPECT_EQ(m_Log.CountErrorsStartingWith(c.error), 1u) << c.error << " " << c.bad;
        const Rectf loadedRect = loaded->ComputeScreenRect(camera);

        GUIText& expected = MakeText(text);
        expected.SetFont(PPtr<Font>(&NewBitmapFont()));
        apply(expected, c.field, c.replacement);
        const Rectf expectedRect = expected.ComputeScreenRect(camera);
        // Two empty rectangles would also be equal, so the comparison means something only if the
        // text has been measured at all.
        EXPECT_GT(expectedRect.width, 0.0F);
        EXPECT_EQ(loadedRect.x, expectedRect.x) << c.error;
        EXPECT_EQ(loadedRect.y, expectedRect.y) << c.error;
        EXPECT_EQ(loadedRect.width, expectedRect.width) << c.error;
        EXPECT_EQ(loadedRect.height, expectedRect.height) << c.error;
    }
}
