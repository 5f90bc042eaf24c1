// What the player's code does while a subsystem it calls is not built and no
// stand-in is installed in its place: it answers as a player without that
// subsystem, drops requests meant for it, and carries on without logging.
#include <gtest/gtest.h>
#include <optional>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Graphics/Cursor.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GfxDeviceStatus.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/TestSupport/FakeCursor.h"
#include "Runtime/Misc/PrimitiveCreation.h"
#include "Runtime/Misc/ShellOrientation.h"
#include "Runtime/Misc/Tests/FakeShellOrientation.h"
#include "Runtime/Misc/Tests/PlayerManagerTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Streaming/BuiltinResources.h"

namespace
{
class AbsentSubsystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        player_test::StartPlayerClasses();
        // The player's start installs its stand-ins, and tests earlier in the
        // process may have installed theirs: every seam is emptied here.
        SetActiveGfxDevice(nullptr);
        GetGraphicsCaps() = GraphicsCapabilities();
        SetCursorBackend(nullptr);
        SetShellOrientationBackend(nullptr);
        SetCameraRegistryPtr(nullptr);
        // No built-in shaders: nothing a default material could draw with.
        Shader::SetBuiltinResourceFinder(nullptr);
        Shader::ForgetErrorShader();
        IPhysics::Set(nullptr);
        m_Log.emplace();
    }
    void TearDown() override
    {
        m_Log.reset();
        ShutdownEngine();
    }

    std::optional<TestSupport::LogCapture> m_Log;
};

TEST_F(AbsentSubsystemTest, QueriesAnswerThatThereIsNothing)
{
    EXPECT_FALSE(GfxDeviceExists());
    EXPECT_FALSE(GraphicsCapsHasSRGBReadWrite());
    EXPECT_EQ(GetCameraRegistryPtr(), nullptr);
    EXPECT_EQ(Material::GetDefault(), nullptr);
    for (const char* fileName : {"Cube.fbx", "", static_cast<const char*>(nullptr)})
        EXPECT_EQ(FindBuiltinResource(Mesh::kClassID, fileName), nullptr) << (fileName ? fileName : "null");
    EXPECT_TRUE(m_Log->Entries().empty()) << m_Log->Entries().front().message;
}

TEST_F(AbsentSubsystemTest, RequestsAreDroppedUntilABackEndIsInstalledThenReachIt)
{
    SetDefaultCursor(nullptr, Vector2f(1.0F, 2.0F));
    OrvelAttemptRotationToDeviceOrientation();
    EXPECT_TRUE(m_Log->Entries().empty()) << m_Log->Entries().front().message;

    // The test stand-ins install themselves when first read; what was asked
    // before reached none of them, what is asked now reaches each once.
    const int cursorCalls = FakeCursor().calls;
    const int rotations = FakeShellRotationAttempts();
    SetDefaultCursor(nullptr, Vector2f(1.0F, 2.0F));
    OrvelAttemptRotationToDeviceOrientation();
    EXPECT_EQ(FakeCursor().calls, cursorCalls + 1);
    EXPECT_EQ(FakeCursor().hotspot, Vector2f(1.0F, 2.0F));
    EXPECT_EQ(FakeShellRotationAttempts(), rotations + 1);
}

TEST_F(AbsentSubsystemTest, APrimitiveIsStillBuiltWithEmptyReferencesAndDefaultShapes)
{
    GameObject* cube = CreatePrimitive(kPrimitiveCube);
    ASSERT_NE(cube, nullptr);
    auto* filter = static_cast<MeshFilter*>(cube->FindComponent(MeshFilter::kClassID));
    auto* renderer = static_cast<MeshRenderer*>(cube->FindComponent(MeshRenderer::kClassID));
    auto* box = static_cast<BoxCollider*>(cube->FindComponentExactClass(BoxCollider::kClassID));
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(filter->GetSharedMeshInstanceID(), 0);
    EXPECT_EQ(renderer->GetSharedMeshInstanceID(), 0);
    EXPECT_EQ(renderer->GetMaterialCount(), 1);
    EXPECT_EQ(renderer->GetMaterialInstanceID(0), 0);
    // Fitted to what the shown renderer draws: nothing, an empty box at the centre.
    EXPECT_EQ(box->GetSize(), Vector3f(0.0F, 0.0F, 0.0F));
    EXPECT_EQ(box->GetCenter(), Vector3f(0.0F, 0.0F, 0.0F));
    EXPECT_TRUE(m_Log->Entries().empty()) << m_Log->Entries().front().message;
}
} // namespace
