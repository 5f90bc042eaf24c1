// The platform's handling of the window's root view controller: which
// orientation it shows and when it turns to the device.
#include "Classes/UI/ViewControllers.h"
#include "Platform/UIKit/UIScreen.h"
#include <optional>
#include "Classes/Orvel/SystemVersionFlags.h"
#include "Classes/UI/OrientationTransforms.h"
#include "Classes/UI/OrvelViewController.h"
#include "Platform/UIKit/UIView.h"
#include "Runtime/Misc/ShellOrientation.h"

namespace
{
// Only the address is kept, and every rotation call goes through it, so a controller has to be
// taken away here before it is destroyed.
OrvelViewControllerBase* s_WindowRoot = nullptr;
// Stored as reported, with no range check; AttemptRotationToDeviceOrientation filters it when it
// is used.
int32_t s_DeviceOrientation = 1;
int32_t s_StatusBarOrientation = 1;
bool s_ViewAnimations = true;
// Empty until the first SetStatusBarHidden; from then on the stored value wins, even when it is
// false.
std::optional<bool> s_StatusBarHidden;

class EngineRotationRequests : public ShellOrientationBackend
{
public:
    void AttemptRotationToDeviceOrientation() override { ::AttemptRotationToDeviceOrientation(); }
};
EngineRotationRequests s_EngineRotationRequests;

// From 6.0 on both answers must agree: the controller autorotates at all, and its mask holds this
// orientation's bit.
bool MayTurnTo(const OrvelViewControllerBase& controller, int32_t orientation)
{
    // Systems before 6.0 ask the per-orientation question only.
    if (!GetSystemVersionFlags().atLeast60)
        return controller.ShouldAutorotateToInterfaceOrientation(orientation);
    return controller.ShouldAutorotate() &&
           (controller.SupportedInterfaceOrientations() & InterfaceOrientationMask(orientation)) != 0;
}
} // namespace

void SetWindowRootViewController(OrvelViewControllerBase* controller)
{
    s_WindowRoot = controller;
}

OrvelViewControllerBase* WindowRootViewController()
{
    return s_WindowRoot;
}

int32_t AutorotatingControllerOrientation()
{
    return s_WindowRoot != nullptr ? EngineOrientationFromInterface(s_WindowRoot->InterfaceOrientation()) : 1;
}

void AttemptRotationToDeviceOrientation()
{
    if (s_WindowRoot == nullptr)
        return;
    // Copied before the callbacks run, so a callback that reports another device orientation
    // cannot change the turn halfway.
    const int32_t device = s_DeviceOrientation;
    const int32_t previous = s_WindowRoot->InterfaceOrientation();
    // A device can also report unknown, face up or face down, which no interface can show. With 5
    // reported, the interface stays as it is.
    if (device < 1 || device > 4 || device == previous || !MayTurnTo(*s_WindowRoot, device))
        return;
    // The order matters to the callbacks: this one still finds the old orientation on the
    // controller, the last one finds the new orientation, bounds and status bar.
    s_WindowRoot->WillRotateToInterfaceOrientation(device);
    s_WindowRoot->SetInterfaceOrientation(device);
    LayOutRootViewForRotation(s_WindowRoot->View(), previous, device);
    // Already an interface orientation, so it is stored without the conversion
    // SetStatusBarOrientation makes.
    s_StatusBarOrientation = device;
    s_WindowRoot->DidRotateFromInterfaceOrientation(previous);
}

void ConnectEngineRotationRequests(bool connect)
{
    SetShellOrientationBackend(connect ? &s_EngineRotationRequests : nullptr);
}

void SetDeviceOrientation(int32_t orientation)
{
    s_DeviceOrientation = orientation;
}

int32_t DeviceOrientation()
{
    return s_DeviceOrientation;
}

void SetStatusBarOrientation(int32_t orientation)
{
    s_StatusBarOrientation = InterfaceOrientationFromEngine(orientation);
}

int32_t StatusBarOrientation()
{
    return s_StatusBarOrientation;
}

void LayOutRootViewForRotation(UIView* view, int32_t fromOrientation, int32_t toOrientation)
{
    const auto landscape = [](int32_t orientation) { return orientation == 3 || orientation == 4; };
    // A screen of a given shape shows every orientation in that shape.
    if (UIScreen::MainScreenKeepsItsShape())
        return;
    // From 1 to 3, bounds of 320 by 480 become 480 by 320; from 3 to 4, or 1 to 2, they stay. Both
    // sizes are read before the call sets either.
    if (view != nullptr && landscape(fromOrientation) != landscape(toOrientation))
        view->SetBoundsSize(view->BoundsHeight(), view->BoundsWidth());
}

void SetStatusBarHidden(bool hidden)
{
    s_StatusBarHidden = hidden;
}

bool IsStatusBarHidden()
{
    return s_StatusBarHidden.value_or(ProcessStatusBarSettings().hidden);
}

void SetViewAnimationsEnabled(bool enabled)
{
    s_ViewAnimations = enabled;
}

bool AreViewAnimationsEnabled()
{
    return s_ViewAnimations;
}
