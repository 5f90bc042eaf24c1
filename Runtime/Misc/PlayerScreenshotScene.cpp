// The player's side of supersized screenshots: the camera registry's window
// and on-screen cameras, then the canvas overlays and the GUI, as a frame
// renders them.
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/SupersampledCameras.h"
#include "Runtime/Misc/PlayerLoopSteps.h"
#include "Runtime/Misc/Screenshot.h"

namespace
{
// One supersized shot runs as BeginSupersampling, RenderTile for the tiles, then EndSupersampling,
// with the registry kept in m_Registry in between.
class PlayerScreenshotScene : public ScreenshotScene
{
public:
    void WindowRect(float rect[4]) override
    {
        // The zeros are the answer when there is no camera registry.
        rect[0] = rect[1] = rect[2] = rect[3] = 0.0f;
        if (const CameraRegistry* registry = GetCameraRegistryPtr())
            registry->GetWindowRect(rect[0], rect[1], rect[2], rect[3]);
    }
    void BeginSupersampling(int32_t superSize) override
    {
        // Looked up once, so the tiles and the final restore work on the same registry.
        m_Registry = GetCameraRegistryPtr();
        if (m_Registry != nullptr)
            m_Saved.Begin(*m_Registry, superSize);
    }
    void RenderTile(int32_t column, int32_t row, int32_t superSize) override
    {
        if (m_Registry == nullptr)
            return;
        // The shift must come before the cameras draw, or the tile would show another tile's part
        // of the picture.
        m_Saved.ShiftProjections(column, row, superSize);
        m_Registry->RenderScreenCameras();
        CallModuleLoopHook(GetModuleLoopHooks().canvasDrawOverlays);
        if (GetPlayerLoopSteps().repaintGUI != nullptr)
            GetPlayerLoopSteps().repaintGUI();
    }
    void EndSupersampling() override
    {
        if (m_Registry != nullptr)
            m_Saved.End();
        // Clearing the pointer makes a stray RenderTile do nothing until the next begin.
        m_Registry = nullptr;
    }

private:
    CameraRegistry* m_Registry = nullptr;
    SupersampledCameras m_Saved;
};

// Static, because its address is handed out below.
PlayerScreenshotScene s_PlayerScreenshotScene;
} // namespace

void InstallPlayerScreenshotScene()
{
    SetScreenshotScene(&s_PlayerScreenshotScene);
}
