// The application delegate's view handling: the hierarchy around the main
// view at launch, the game shown once the engine is ready, and the root
// controller following the engine's orientation requests.
#include <cstdlib>
#include "Classes/Orvel/ShellAssert.h"
#include "Classes/Orvel/SystemVersionFlags.h"
#include "Classes/OrvelAppController.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OrvelView.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/UI/ViewControllers.h"
#include "Platform/Foundation/BundleInfo.h"
#include "Platform/UIKit/UIScreen.h"
#include "Runtime/Misc/EngineEntryPoints.h"
#include "Runtime/Misc/Screenshot.h"

namespace
{
constexpr int32_t kAutorotationRequest = 5;
constexpr const char* kActivityIndicatorStyleKey = "Orvel_LoadingActivityIndicatorStyle";

// The information dictionary's style, -1 when absent or not a number.
int32_t ActivityIndicatorStyle()
{
    const std::optional<PropertyValue> value = MainBundleInfoValue(kActivityIndicatorStyleKey);
    if (!value)
        return -1;
    switch (value->kind)
    {
    case PropertyValue::kInteger:
    case PropertyValue::kBool: return static_cast<int32_t>(value->integer);
    case PropertyValue::kFloat:
    case PropertyValue::kDouble: return static_cast<int32_t>(value->number);
    case PropertyValue::kString: return static_cast<int32_t>(std::strtol(value->text.c_str(), nullptr, 10));
    default: return -1;
    }
}
} // namespace

void OrvelAppController::CreateViewHierarchy()
{
    SHELL_ASSERT_MSG(m_MainView != nullptr, "_orvelView should be inited at this point");
    m_MainView->SetContentScaleFactor(ScreenScale(UIScreen::MainScreen()));
    CreateRootViewController();
    ShowSplashScreen();
    ShowActivityIndicator(ActivityIndicatorStyle());
}

void OrvelAppController::CreateRootViewController()
{
    const int32_t request = EngineOrientationRequest();
    const bool fixed = GetSystemVersionFlags().atLeast80 && request >= 1 && request <= 4;
    m_Autorotating = !fixed;
    m_RootOrientation = fixed ? request : 0;
    ++m_RootReplacements;
}

void OrvelAppController::ShowGameUI()
{
    HideActivityIndicator();
    HideSplashScreen();
    UpdateOrientationFromController(m_Autorotating ? AutorotatingControllerOrientation() : m_RootOrientation);
    if (m_MainView != nullptr)
        m_MainView->RecreateGLESSurface();
    m_EngineReady = true;
    // The first frame fills the buffers without showing them.
    m_PresentSuppressed = true;
    if (!EngineIsPaused())
        OrvelFrameStep();
    m_PresentSuppressed = false;
    if (!m_ScreenshotPath.empty() && m_FrameLimit == 1)
        RequestScreenshot(m_ScreenshotPath.c_str(), 1);
    Repaint();
}

void OrvelAppController::UpdateOrientationFromController(int32_t orientation)
{
    OrientOrvel(orientation);
}

void OrvelAppController::OrientOrvel(int32_t orientation)
{
    if (m_EngineReady)
        EngineNotifyOrientationChanged();
    KeyboardStartReorientation();
    // The view's rotation (its bounds and the surface size it reports)
    // belongs to the view controllers; here the view records what it shows.
    if (m_MainView != nullptr)
        m_MainView->SetContentOrientation(orientation);
    CreateRootViewController();
    SetStatusBarOrientation(orientation);
    KeyboardFinishReorientation();
}

void OrvelAppController::CheckOrientationRequest()
{
    const int32_t request = EngineOrientationRequest();
    if (request == kAutorotationRequest)
    {
        if (!m_Autorotating)
        {
            CreateRootViewController();
            AttemptRotationToDeviceOrientation();
        }
        m_Autorotating = true;
        return;
    }
    if (m_MainView != nullptr && request >= 1 && request <= 4 && request != m_MainView->ContentOrientation())
        OrientOrvel(request);
    m_Autorotating = false;
}
