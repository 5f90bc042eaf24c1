// Lens flares drawn for a camera while a slot's flare reference names an
// object of another class: the error is logged as the reference resolves,
// and a script log handler may destroy the camera right there.
#include <gtest/gtest.h>
#include <algorithm>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/ClassObjectsCleanup.h"
#include "Runtime/Camera/EffectShaders.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareLayer.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/Tests/CameraTargetTestSupport.h"
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
// A frame is rendered for a camera with a flare layer while slot 0 of the flare manager holds a
// texture's instance id. The error this logs triggers a reaction that destroys the camera's object
// in the middle of the frame, and the test then checks what the manager and the dynamic vertex
// buffer still hold. The flare manager is shared between tests, so it is reset before and after
// each one, which also lets slot numbers start at 0.
class FlareLogHandlerTest : public CameraTargetTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        CameraTargetTest::RegisterExtraClassCallbacks();
        Flare::RegisterClassCallbacks();
        LensFlare::RegisterClassCallbacks();
        FlareLayer::RegisterClassCallbacks();
        Texture2D::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        CameraTargetTest::SetUp();
        InitManagerSlots();
        FlareManager::Get().Reset();
        RenderEnvironment environment;
        // A fixed step of 1/30 second keeps anything that depends on time the same from run to
        // run.
        environment.frameDeltaTime = [] { return 1.0F / 30.0F; };
        SetRenderEnvironment(environment);
    }
    void TearDown() override
    {
        FlareManager::Get().Reset();
        DeleteMadeObjects();
        TestSupport::DestroyAllObjectsOfClasses({Flare::kClassID, Texture2D::kClassID});
        CameraTargetTest::TearDown();
    }
    // An active white lens flare over an 8 x 8 texture at `position`.
    LensFlare& MakeLensFlareAt(const Vector3f& position)
    {
        AddBuiltinShader("Internal-Flare.shader", kInternalFlareShaderText);
        Texture2D& texture = Make<Texture2D>();
        EXPECT_TRUE(texture.InitTexture(8, 8, RGBA32, 0, 1));
        Flare& flare = Make<Flare>();
        flare.ResetToDefaults();
        flare.SetTexture(&texture);
        flare.SetUseFog(false);
        // The object starts inactive and is activated last, so the lens flare already has its
        // flare and colour when it becomes active.
        GameObject& source = MakeGameObject("Source", false);
        TransformOf(source).SetLocalPosition(position);
        m_Made.push_back(&source);
        LensFlare& lensFlare = AddComponent<LensFlare>(source);
        lensFlare.SetFlare(&flare);
        lensFlare.SetColor(ColorRGBA(1, 1, 1, 1));
        source.Activate();
        return lensFlare;
    }
};

TEST_F(FlareLogHandlerTest, ACameraDestroyedByTheHandlerOfABadFlareReferenceDrawsNoFurtherSlot)
{
    // Slot 0 names a texture where a flare belongs; slot 1 is a sound flare.
    LensFlare& bad = MakeLensFlareAt(Vector3f(0, 0, 10));
    LensFlare& good = MakeLensFlareAt(Vector3f(0, 1, 10));
    // The slot numbers are asserted because the update below addresses slot 0 by number.
    ASSERT_EQ(bad.GetSlot(), 0);
    ASSERT_EQ(good.GetSlot(), 1);
    // The other values of the slot are passed back as they were, so only the flare id changes.
    const FlareEntry entry = FlareManager::Get().GetSlots()[0];
    Texture2D& notAFlare = Make<Texture2D>();
    FlareManager::Get().UpdateFlare(0, notAFlare.GetInstanceID(), entry.position, entry.directional, entry.color,
                                    entry.layerBit, entry.ignoreLayers, entry.brightness, entry.fadeSpeed);

    Camera& camera = MakeCamera("Main");
    camera.SetClearFlags(Camera::kClearSolidColor);
    AddComponent<FlareLayer>(camera.GetGameObject());
    GameObject& cameraObject = camera.GetGameObject();
    {
        TestSupport::LogReaction handler(kLogKindError, "A reference to a Flare", [&] {
            // The entry leaves m_Made before the object dies, or DeleteMadeObjects would meet a
            // dead pointer in TearDown. The object must be in the list, since erasing the end
            // iterator is undefined.
            m_Made.erase(std::find(m_Made.begin(), m_Made.end(), &cameraObject));
            DestroyObjectImmediate(&cameraObject);
        });
        RenderFrame();
        EXPECT_TRUE(handler.Ran());
    }
    EXPECT_EQ(FlareManager::Get().GetBrightness(camera), nullptr) << "the destroyed camera left the flare manager";
    // Zero vertices means that the good flare in slot 1 was not drawn either.
    EXPECT_EQ(m_Device->GetNullDynamicVBO().GetChunkVertexCount(), 0u) << "no flare quads after the camera went";
}
} // namespace
