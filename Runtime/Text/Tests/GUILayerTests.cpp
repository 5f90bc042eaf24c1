// The screen-space GUI elements' registry, drawing order and hit test of a
// camera's GUILayer, over GUITextures placed by their transforms; the
// GUITexture's rectangle and serialized form.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Text/GUILayer.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/GUITexture.h"

namespace
{
// One camera with a GUILayer in a 640 by 480 window, plus the elements a test adds. Elements join
// and leave the registry through a queue. Drawn() applies that queue and Hit() doesn't, so a test
// calls Drawn() before it expects a hit on a new element.
class GUILayerTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        Camera::RegisterClassCallbacks();
        GraphicsSettings::RegisterClassCallbacks();
        RenderTexture::RegisterClassCallbacks();
        GUIElement::RegisterClassCallbacks();
        GUILayer::RegisterClassCallbacks();
        GUITexture::RegisterClassCallbacks();
        GUIText::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        SceneTest::SetUp();
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, 640, 480));
        // The object is made inactive and activated once both components are on it, so they become
        // active together.
        GameObject& gameObject = MakeGameObject("Camera", false);
        m_Made.push_back(&gameObject);
        m_Camera = &AddComponent<Camera>(gameObject);
        m_Layer = &AddComponent<GUILayer>(gameObject);
        gameObject.Activate();
    }
    void TearDown() override
    {
        // As a destroy does: the game objects go inactive first.
        for (GameObject* gameObject : m_Made)
            gameObject->Deactivate(kDeactivateWithGameObject);
        // Deactivating only queues the leaving. Applying the queue here takes the elements out of
        // the registry before their objects are deleted; the registry is static, so leftovers
        // would reach the next test.
        GUILayer::ApplyPendingChanges();
        EXPECT_EQ(GUILayer::GetElementCount(), 0u) << "every element left with its game object";
        for (GameObject* gameObject : m_Made)
            DeleteGameObjectForTest(*gameObject);
        m_Made.clear();
        SceneTest::TearDown();
    }

    // An active texture element over the viewport rectangle (x, y, w, h) at
    // depth z, on the layer.
    GUITexture& MakeTexture(const char* name, const Rectf& viewport, float z, int layer = 0)
    {
        GameObject& gameObject = MakeGameObject(name, false);
        m_Made.push_back(&gameObject);
        gameObject.SetLayer(layer);
        Transform& transform = TransformOf(gameObject);
        // The transform holds the centre, and the scale the size: the rectangle (0.25, 0, 0.75, 1)
        // gives position (0.625, 0.5) and scale (0.75, 1).
        transform.SetLocalPosition(Vector3f(viewport.x + viewport.width / 2, viewport.y + viewport.height / 2, z));
        transform.SetLocalScale(Vector3f(viewport.width, viewport.height, 1));
        GUITexture& texture = AddComponent<GUITexture>(gameObject);
        gameObject.Activate();
        return texture;
    }
    // Names in drawing order, the first at the bottom. Asking for the list has the side effect of
    // applying the queued changes.
    std::vector<std::string> Drawn()
    {
        std::vector<std::string> names;
        for (GUIElement* element : m_Layer->ElementsToDraw())
            names.push_back(element->GetGameObject().GetName());
        return names;
    }
    // Takes window pixels. It uses the registry as it stands, without the changes still queued.
    std::string Hit(float x, float y)
    {
        GUIElement* element = m_Layer->HitTest(Vector2f(x, y));
        return element != nullptr ? element->GetGameObject().GetName() : "none";
    }

    std::vector<GameObject*> m_Made;
    Camera* m_Camera = nullptr;
    GUILayer* m_Layer = nullptr;
};

TEST_F(GUILayerTest, RegistryChangesTakeEffectAtTheNextRender)
{
    GUITexture& shown = MakeTexture("Shown", Rectf(0, 0, 1, 1), 0);
    // Activating the element queued one change; the registry itself is still empty.
    EXPECT_EQ(GUILayer::GetPendingChangeCount(), 1u);
    EXPECT_EQ(GUILayer::GetElementCount(), 0u) << "joining waits for the render";
    // Enabled and disabled again before a render: never drawn.
    GUITexture& blink = MakeTexture("Blink", Rectf(0, 0, 1, 1), 1);
    blink.SetEnabled(false);
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"Shown"}));
    EXPECT_EQ(GUILayer::GetPendingChangeCount(), 0u);
    EXPECT_EQ(GUILayer::GetElementCount(), 1u);
    // Leaving waits for the render too; the hit test does not apply it.
    shown.SetEnabled(false);
    EXPECT_EQ(Hit(320, 240), "Shown");
    // This call applies the leaving, which is why the same point hits nothing afterwards.
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(Hit(320, 240), "none");
}

TEST_F(GUILayerTest, OnlyACameraWithAnEnabledGUILayerRendersIt)
{
    MakeTexture("Shown", Rectf(0, 0, 1, 1), 0);
    // Rendering applies the queued changes: a render that does not happen
    // leaves them queued.
    GameObject& bare = MakeGameObject("Bare", false);
    m_Made.push_back(&bare);
    Camera& withoutLayer = AddComponent<Camera>(bare);
    bare.Activate();
    GUILayer::RenderForCamera(withoutLayer);
    // The camera has no GUILayer, so the call ends before it touches the queue.
    EXPECT_EQ(GUILayer::GetPendingChangeCount(), 1u);
    m_Layer->SetEnabled(false);
    GUILayer::RenderForCamera(*m_Camera);
    // A disabled layer counts as none: Shown is still waiting.
    EXPECT_EQ(GUILayer::GetPendingChangeCount(), 1u);
    m_Layer->SetEnabled(true);
    GUILayer::RenderForCamera(*m_Camera);
    EXPECT_EQ(GUILayer::GetPendingChangeCount(), 0u);
    EXPECT_EQ(GUILayer::GetElementCount(), 1u);
}

TEST_F(GUILayerTest, ChangesNeverPileUpWithoutARender)
{
    GUITexture& blink = MakeTexture("Blink", Rectf(0, 0, 1, 1), 0);
    // Even steps disable and odd ones enable, so the last, 4999, leaves the element enabled. The
    // 5000 steps exceed the 4096 allowed below, so a queue that kept each change would fail.
    for (int i = 0; i < 5000; ++i)
        blink.SetEnabled(i % 2 == 1);
    EXPECT_LE(GUILayer::GetPendingChangeCount(), 4096u);
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"Blink"})) << "the last change counts";
}

TEST_F(GUILayerTest, ElementsAreDrawnByLocalZAndOnlyOnTheCamerasLayers)
{
    // Made out of z order, so the expected list can't come from the order of creation.
    MakeTexture("Far", Rectf(0, 0, 1, 1), 3);
    MakeTexture("Near", Rectf(0, 0, 1, 1), 1);
    MakeTexture("Middle", Rectf(0, 0, 1, 1), 2, 2);
    MakeTexture("Hidden", Rectf(0, 0, 1, 1), 5, 4);
    // Clears bit 4 alone. Hidden, on layer 4, drops out despite its largest z, while Middle on
    // layer 2 stays.
    m_Camera->SetCullingMask(~(1u << 4));
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"Near", "Middle", "Far"})) << "larger z later, on top";
}

TEST_F(GUILayerTest, TheHitTestTakesTheLargestZThenTheLowestId)
{
    // Left half: two at z 1; from x 0.25 on, one at z 2.
    GUITexture& one = MakeTexture("One", Rectf(0, 0, 0.5F, 1), 1);
    GUITexture& other = MakeTexture("Other", Rectf(0, 0, 0.5F, 1), 1);
    MakeTexture("AtTwo", Rectf(0.25F, 0, 0.75F, 1), 2);
    MakeTexture("NeverHit", Rectf(0, 0, 1, 1), 9, 2);
    // Applies the four joins; without it the hit tests would find an empty registry.
    Drawn();
    // Pixel 100 is at x 0.156, left of AtTwo, so the two elements at z 1 tie. Which id is lower
    // isn't assumed, so the expected name is worked out from the ids.
    EXPECT_EQ(Hit(100, 240), one.GetInstanceID() < other.GetInstanceID() ? "One" : "Other") << "the lower id";
    EXPECT_EQ(Hit(200, 240), "AtTwo") << "x 0.3125 is in all three";
    // Pixel 600 is at x 0.9375, past the right edge of One and Other at 0.5.
    EXPECT_EQ(Hit(600, 240), "AtTwo");
    // NeverHit has the largest z, 9, and covers the whole viewport, yet it won none of the hits
    // above. Finding it in the draw list shows that it was registered all the same.
    const std::vector<std::string> drawn = Drawn();
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), std::string("NeverHit")), drawn.end()) << "layer 2 is drawn but never hit";
    // The right edge is outside.
    EXPECT_EQ(Hit(640, 240), "none");
}

TEST_F(GUILayerTest, AnElementWhoseZIsNotANumberSitsBelowTheOthers)
{
    // A comparison with NaN is false both ways, so a plain "less than" on z would give the sort no
    // consistent order. Such elements need a place of their own.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Lost ones at both ends: one is met first whichever way the ids run.
    MakeTexture("Lost", Rectf(0, 0, 1, 1), nan);
    MakeTexture("Far", Rectf(0, 0, 1, 1), 2);
    MakeTexture("Near", Rectf(0, 0, 1, 1), 1);
    MakeTexture("Lost", Rectf(0, 0, 1, 1), nan);
    EXPECT_EQ(Drawn(), (std::vector<std::string>{"Lost", "Lost", "Near", "Far"})) << "the others keep their z order";
    EXPECT_EQ(Hit(320, 240), "Far") << "met first, a lost one must not cover the ones after it";

    // Enough elements for the sort's partitioning, every third one lost.
    for (int i = 0; i < 60; ++i)
        MakeTexture("Many", Rectf(0, 0, 1, 1), i % 3 == 0 ? nan : static_cast<float>(60 - i));
    const std::vector<GUIElement*> drawn = m_Layer->ElementsToDraw();
    // The four elements above and the 60 from the loop.
    ASSERT_EQ(drawn.size(), 64u);
    std::vector<float> depths;
    for (GUIElement* element : drawn)
        depths.push_back(TransformOf(element->GetGameObject()).GetLocalPosition().z);
    const auto firstNumber = std::find_if(depths.begin(), depths.end(), [](float z) { return !std::isnan(z); });
    // Of the 60, those with i = 0, 3, up to 57 are lost, which makes 20; the two named Lost make
    // 22.
    EXPECT_EQ(firstNumber - depths.begin(), 22) << "the lost ones first";
    // With the 22 lost ones in front, no NaN is left in this range, where is_sorted could miss it
    // because its comparisons are false.
    EXPECT_TRUE(std::is_sorted(firstNumber, depths.end()));
    // The element with i = 0 would have had z 60 but is lost, so i = 1 gives the largest, 59.
    EXPECT_EQ(Hit(320, 240), "Many") << "z 59 is the largest";
}

TEST_F(GUILayerTest, APointOutsideTheViewportHitsNothing)
{
    // Far beyond the camera's half of the window on both sides.
    MakeTexture("Wide", Rectf(-1, 0, 5, 1), 0);
    Drawn();
    // The camera now covers window x from 0 to 320, so 100 is inside while 400 and -1 are not. The
    // viewport changes after Drawn(), so the hit test must read it afresh.
    m_Camera->SetNormalizedViewportRect(Rectf(0, 0, 0.5F, 1));
    EXPECT_EQ(Hit(100, 100), "Wide");
    EXPECT_EQ(Hit(400, 100), "none") << "the element reaches there, the camera does not";
    EXPECT_EQ(Hit(-1, 100), "none");
}

TEST_F(GUILayerTest, ATexturesRectangleIsItsTransformsPlusItsPixelInset)
{
    // A size of zero leaves a point at the window's centre, (320, 240), so the rectangle's size
    // comes from the inset alone.
    GUITexture& texture = MakeTexture("Centred", Rectf(0.5F, 0.5F, 0, 0), 0);
    texture.SetPixelInset(Rectf(-32, -32, 64, 64));
    const Rectf camera(0, 0, 640, 480);
    // The inset's corner is added to the centre: 320 - 32 = 288 and 240 - 32 = 208.
    EXPECT_EQ(texture.ComputeScreenRect(camera), Rectf(288, 208, 64, 64));
    Drawn();
    // The lower edges belong to the rectangle and the upper ones don't: 288 hits, while 288 + 64 =
    // 352 misses.
    EXPECT_EQ(Hit(288, 208), "Centred");
    EXPECT_EQ(Hit(352, 240), "none");
    // Scaled over the right half, inset shrinking it by 10 pixels a side.
    GUITexture& half = MakeTexture("Half", Rectf(0.5F, 0, 0.5F, 1), 0);
    half.SetPixelInset(Rectf(10, 10, -20, -20));
    // The right half starts at 320 and is 320 by 480. The inset moves the corner to (330, 10) and
    // takes 20 off each side, leaving 300 by 460.
    EXPECT_EQ(half.ComputeScreenRect(camera), Rectf(330, 10, 300, 460));
}

TEST_F(GUILayerTest, ATexturesFieldsAndTheirSerializedForm)
{
    GUITexture& texture = MakeTexture("Saved", Rectf(0, 0, 1, 1), 0);
    texture.ResetToDefaults();
    EXPECT_EQ(texture.GetColor(), ColorRGBA(0.5F, 0.5F, 0.5F, 0.5F));
    EXPECT_EQ(texture.GetPixelInset(), Rectf(0, 0, 0, 0));
    const TypeTree tree = BuildObjectTree(texture, 0);
    EXPECT_EQ(tree.m_Type, "GUITexture");
    struct Expected
    {
        const char* name;
        const char* type;
        FieldMetaFlags flags;
    };
    // Listed in serialized order. The fields are compared one after another, so a reordered,
    // renamed or retyped field fails, as does a change of its flags.
    const Expected expected[] = {
        {"m_Texture", "PPtr<Texture>", 0x800}, {"m_Color", "ColorRGBA", 0x800 | 0x200000}, {"m_PixelInset", "Rectf", 0},
        {"m_LeftBorder", "int", 0},            {"m_RightBorder", "int", 0},                {"m_TopBorder", "int", 0},
        {"m_BottomBorder", "int", 0},
    };
    // After the behaviour's own two.
    ASSERT_EQ(tree.m_Children.size(), std::size(expected) + 2);
    // The size check above stops the test on a mismatch, so neither this step nor the loop can run
    // past the last child.
    auto child = std::next(tree.m_Children.begin(), 2);
    for (const Expected& field : expected)
    {
        EXPECT_EQ(child->m_Name, field.name);
        EXPECT_EQ(child->m_Type, field.type) << field.name;
        EXPECT_EQ(child->m_MetaFlag, field.flags) << field.name;
        ++child;
    }
    texture.SetColor(ColorRGBA(0.1F, 0.2F, 0.3F, 0.4F));
    texture.SetPixelInset(Rectf(1, 2, 3, 4));
    // Four different values, in the order left, right, top, bottom, so that swapped borders would
    // show. The top one is 7.
    texture.SetBorders(5, 6, 7, 8);
    GUITexture& copy = Make<GUITexture>();
    ExpectObjectRoundTrip(texture, copy);
    EXPECT_EQ(copy.GetColor(), texture.GetColor());
    EXPECT_EQ(copy.GetPixelInset(), Rectf(1, 2, 3, 4));
    EXPECT_EQ(copy.GetTopBorder(), 7);
    // The copy has no game object in m_Made, so this fixture's TearDown wouldn't reach it.
    DestroyObjectImmediate(&copy);
}
} // namespace
