// A camera that is disabled while it renders skips its final image filters,
// on the real OpenGL ES 2.0 device over a headless EGL context: a camera
// clears the whole window red, a second one over its right half draws blue
// into its filters' intermediate and is disabled from its own
// "OnPostRender". Its image never reaches the screen, and the device is not
// left on the intermediate it gave back to the pool, so what draws after the
// cameras (the GUI, a frame capture) lands on the screen.
#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <string>
#include <vector>
#include "Runtime/Camera/Tests/CameraPixelTargetSupport.h"
#include "Runtime/Graphics/TempRenderTexturePool.h"

namespace
{
class SkippedImageFilterPixelTest : public CameraPixelTargetTest
{
protected:
    SkippedImageFilterPixelTest() : CameraPixelTargetTest(2) {}

    // The window red, and a camera over its right half with a final filter
    // that draws blue into its intermediate.
    Camera& MakeFilteredCameraOverRed()
    {
        Camera& below = MakeCamera("Below", -1.0F, Vector3f(0, 0, -10));
        below.SetClearFlags(Camera::kClearSolidColor);
        below.SetBackgroundColor(ColorRGBA(1.0F, 0.0F, 0.0F, 1.0F));
        below.SetCullingMask(0);
        Camera& above = MakeCamera("Above", 0.0F, Vector3f(0, 0, -10));
        above.SetClearFlags(Camera::kClearSolidColor);
        above.SetBackgroundColor(ColorRGBA(0.0F, 0.0F, 1.0F, 1.0F));
        above.SetCullingMask(0);
        above.SetNormalizedViewportRect(Rectf(0.5F, 0.0F, 0.5F, 1.0F));
        above.AddImageFilter(Filter(AddFilterBehaviour(above), &FilterA));
        return above;
    }
};

// How the camera leaves its render before its final filters.
enum class SkippedFilterEnd
{
    kDisabled,
    kCameraDestroyed,
    kGameObjectDestroyed,
};
struct SkippedFilterCase
{
    const char* name;
    SkippedFilterEnd end;
};
const SkippedFilterCase kSkippedFilterCases[] = {
    {"disabled in its own OnPostRender", SkippedFilterEnd::kDisabled},
    {"its camera destroyed in its own OnPostRender", SkippedFilterEnd::kCameraDestroyed},
    {"its game object destroyed in its own OnPostRender", SkippedFilterEnd::kGameObjectDestroyed},
};

TEST_F(SkippedImageFilterPixelTest, ACameraEndingBeforeItsFinalFiltersLeavesTheScreenAsTheTarget)
{
    ASSERT_GT(GetGraphicsCaps().npotRenderTextures, 0);
    for (const SkippedFilterCase& row : kSkippedFilterCases)
    {
        SCOPED_TRACE(row.name);
        Camera& above = MakeFilteredCameraOverRed();
        GameObject* const aboveObject = &above.GetGameObject();
        bool acted = false;
        AddRecorder(above).onMessage = [&above, aboveObject, &acted, &row](const std::string& message) {
            if (message != "OnPostRender" || acted)
                return;
            acted = true;
            if (row.end == SkippedFilterEnd::kDisabled)
                above.SetEnabled(false);
            else if (row.end == SkippedFilterEnd::kCameraDestroyed)
                DestroyObjectImmediate(&above);
            else
                DestroyObjectImmediate(aboveObject);
        };

        const std::vector<uint8_t> pixels = RenderAndRead();
        EXPECT_TRUE(acted);
        EXPECT_TRUE(CalledNames().empty()) << "the filters of a camera that ended before them do not run";
        EXPECT_EQ(GetCurrentRenderTexture(), nullptr);
        const std::array<uint8_t, 4> red = {255, 0, 0, 255};
        for (int x : {2, kSize / 4, kSize / 2 + 2, kSize - 3})
            EXPECT_EQ(RgbaAt(pixels, x, kSize / 2), red) << "x " << x;
        EXPECT_EQ(TempRenderTexturePool::Get()->CountInUse(), 0);

        if (row.end == SkippedFilterEnd::kGameObjectDestroyed)
            m_Made.erase(std::find(m_Made.begin(), m_Made.end(), aboveObject));
        DeleteMadeObjects();
    }
}
} // namespace
