/*
 * Keeps the one ScreenManager and the iOS screen state that engine and shell share. Engine
 * requests for a size or orientation are written into that state; they take effect when the shell
 * next reports its surface through SetIOSSurfaceSizeAndOrientation, which works out the screen
 * size that ScreenWidth and ScreenHeight then return. SetIOSRenderingSize later overwrites that
 * size with the one really rendered. The base class holds window size, autorotation mask and
 * queued resolution, and ScreenManagerIPhone overrides what the platform decides.
 */
#include "Runtime/Misc/ScreenManager.h"
#include <memory>
#include <utility>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Misc/LowerResBlitTexture.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ShellOrientation.h"

namespace
{
std::unique_ptr<ScreenManager> s_ScreenManager;
// Lives outside the manager, so the shell can report a surface even while no manager exists.
IOSScreenState s_IOSScreenState;

constexpr int kIdleTimerSleepSeconds = 15;

// value + 0.5 as an unsigned integer; sizes that no integer holds (NaN,
// negative, huge) are pinned instead of overflowing the conversion.
int RoundWindowSize(float value)
{
    const float rounded = value + 0.5F;
    // Written as a negated comparison so that NaN, which fails every comparison, also ends up as
    // 0.
    if (!(rounded >= 0.0F))
        return 0;
    // As a float this limit is 2147483648; the next float below it is 2147483520, which still fits
    // an int. So 2.5 gives 3, and 3e9 gives 2147483647.
    if (rounded >= 2147483647.0F)
        return 2147483647;
    return static_cast<int>(static_cast<unsigned int>(rounded));
}

// Makes a requested size match the orientation's shape.
void SwapRequestedSizeFor(int orientation, IOSScreenState& state)
{
    // A side below 1 means no size is requested, so there is nothing to turn.
    if (state.requestedWidth < 1 || state.requestedHeight < 1)
        return;
    // Square sizes and orientations that are neither portrait nor landscape (0 and 5) leave the
    // request as it is. For portrait, 960 x 640 becomes 640 x 960.
    if ((IsPortraitOrientation(orientation) && state.requestedHeight < state.requestedWidth) ||
        (IsLandscapeOrientation(orientation) && state.requestedWidth < state.requestedHeight))
        std::swap(state.requestedWidth, state.requestedHeight);
}
} // namespace

namespace
{
constexpr int kLowerResBlitTextureHideFlags = 13;
}

// The stored id is looked up and the result compared with the pointer, so a pointer to an already
// destroyed texture is never followed.
ScreenManager::~ScreenManager()
{
    // Shutdown destroys every object before the screen manager goes: the
    // texture is destroyed here only while it is still alive.
    if (m_LowerResBlitTexture != nullptr && FindLiveObject(m_LowerResBlitTextureId) == m_LowerResBlitTexture)
        DestroyObjectImmediate(m_LowerResBlitTexture);
}

LowerResBlitTexture* ScreenManager::GetLowerResBlitTexture()
{
    if (m_LowerResBlitTexture != nullptr)
        return m_LowerResBlitTexture;
    Object* object = ProduceObject<LowerResBlitTexture>(kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    Object::AssignRuntimeInstanceId(object);
    object->ResetToDefaults();
    object->AwakeAfterLoad(kAwakeInstantiated);
    object->SetHideFlags(kLowerResBlitTextureHideFlags);
    // Remembered only once the object is fully set up; if creation fails the pointer stays null
    // and the next call tries again.
    m_LowerResBlitTexture = static_cast<LowerResBlitTexture*>(object);
    m_LowerResBlitTextureId = object->GetInstanceID();
    return m_LowerResBlitTexture;
}

ScreenManager* ScreenManager::Get()
{
    return s_ScreenManager.get();
}

void ScreenManager::QueueResolutionChange(int width, int height, bool fullScreen, int refreshRate)
{
    // One slot, not a list: a second request before the end of the frame replaces the first. A
    // width or height of -1 leaves just the full-screen part pending.
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullScreen = fullScreen ? 1 : 0;
    m_RequestedRefreshRate = refreshRate;
}

bool ScreenManager::ApplyQueuedResolution()
{
    bool found = false;
    if (m_RequestedWidth != -1 && m_RequestedHeight != -1)
    {
        SetResolutionNow(m_RequestedWidth, m_RequestedHeight, m_RequestedFullScreen == 1, m_RequestedRefreshRate);
        // Clearing all four marks the request as consumed and also keeps the full-screen block
        // below from handling it a second time.
        m_RequestedWidth = -1;
        m_RequestedHeight = -1;
        m_RequestedFullScreen = -1;
        m_RequestedRefreshRate = -1;
        found = true;
    }
    // Reached with a value only when no complete size was queued: the mode changes at the current
    // size, and only if it differs from the present one.
    if (m_RequestedFullScreen != -1)
    {
        const bool wanted = m_RequestedFullScreen == 1;
        if (IsFullScreen() != wanted)
            SetResolutionNow(ScreenWidth(), ScreenHeight(), wanted, 0);
        m_RequestedFullScreen = -1;
        found = true;
    }
    return found;
}

ScreenResolution ScreenManager::CurrentResolution() const
{
    ScreenResolution resolution;
    resolution.width = ScreenWidth();
    resolution.height = ScreenHeight();
    return resolution;
}

void ScreenManager::StoreCursorInsideWindow(bool inside)
{
    m_CursorInsideWindow = inside;
    // Sets the visibility to its current value again, so that an override of SetShowCursor can act
    // on the new inside state.
    SetShowCursor(GetShowCursor());
}

void ScreenManager::StoreWindowSize(float width, float height)
{
    m_WindowWidth = RoundWindowSize(width);
    m_WindowHeight = RoundWindowSize(height);
}

void ScreenManager::EnableAutorotation(int bits, bool enable)
{
    if (enable)
        m_AutorotationMask |= bits;
    else
        m_AutorotationMask &= ~bits;
    // Asked on every call, even when the mask did not change.
    OrvelAttemptRotationToDeviceOrientation();
}

void ScreenManager::ApplyAutorotationSettings()
{
    const PlayerSettings* settings = PlayerSettings::Get();
    // PlayerSettings order: portrait, upside down, landscape right, landscape left.
    const int bits[4] = {AutorotationBit(kScreenOrientationPortrait), AutorotationBit(kScreenOrientationPortraitUpsideDown),
                         AutorotationBit(kScreenOrientationLandscapeRight),
                         AutorotationBit(kScreenOrientationLandscapeLeft)};
    // Bits of orientations not allowed are cleared as well, so an earlier mask does not linger.
    // With all four allowed the mask is 1 + 2 + 8 + 4 = 15.
    for (int index = 0; index < 4; ++index)
        EnableAutorotation(bits[index], settings != nullptr && settings->IsAutorotationAllowed(index));
}

void ScreenManager::RequestOrientationFromSetting(int setting)
{
    // Settings count landscape right before landscape left, the reverse of the enum: setting 2
    // requests 4 and setting 3 requests 1 less, 3.
    static const int kOrientations[4] = {kScreenOrientationPortrait, kScreenOrientationPortraitUpsideDown,
                                         kScreenOrientationLandscapeRight, kScreenOrientationLandscapeLeft};
    if (setting >= 0 && setting < 4)
        RequestOrientation(kOrientations[setting]);
}

void ScreenManager::SetCursorFlag(bool flag)
{
    m_CursorFlag = flag;
    if (!flag)
        SetLockCursor(false);
}

IOSScreenState& GetIOSScreenState()
{
    return s_IOSScreenState;
}

void ScreenManagerIPhone::QueueResolutionChange(int width, int height, bool fullScreen, int refreshRate)
{
    // The base keeps the size as given; only the copy in the shared state is turned to fit the
    // orientation.
    ScreenManager::QueueResolutionChange(width, height, fullScreen, refreshRate);
    IOSScreenState& state = GetIOSScreenState();
    state.requestedWidth = width;
    state.requestedHeight = height;
    if (width >= 1 && height >= 1)
    {
        // Autorotation names no shape of its own, so the surface's present orientation decides.
        const int orientation = state.requestedOrientation == kAutoRotationRequest ? state.surfaceOrientation
                                                                                    : state.requestedOrientation;
        SwapRequestedSizeFor(orientation, state);
    }
}

ScreenResolution ScreenManagerIPhone::CurrentResolution() const
{
    ScreenResolution resolution;
    resolution.width = GetIOSScreenState().screenWidth;
    resolution.height = GetIOSScreenState().screenHeight;
    resolution.refreshRate = 60;
    return resolution;
}

int ScreenManagerIPhone::ReadSleepTimeout() const
{
    return GetIdleTimerEnabled() ? kIdleTimerSleepSeconds : -1;
}

void ScreenManagerIPhone::WriteSleepTimeout(int seconds)
{
    // Only -1 is told apart: 30 and 300 both just enable the timer, and ReadSleepTimeout then
    // answers 15.
    SetIdleTimerEnabled(seconds != -1);
}

int ScreenManagerIPhone::ScreenWidth() const
{
    return GetIOSScreenState().screenWidth;
}

int ScreenManagerIPhone::ScreenHeight() const
{
    return GetIOSScreenState().screenHeight;
}

float ScreenManagerIPhone::ScreenDpi() const
{
    return OrvelScreenDpi();
}

void ScreenManagerIPhone::RequestOrientation(int orientation)
{
    ScreenManager::RequestOrientation(orientation);
    IOSScreenState& state = GetIOSScreenState();
    // A size requested earlier is turned at once to suit the new orientation; the surface
    // orientation stays until the shell reports it.
    state.requestedOrientation = orientation;
    SwapRequestedSizeFor(orientation, state);
}

int ScreenManagerIPhone::CurrentOrientation() const
{
    return GetIOSScreenState().surfaceOrientation;
}

void ScreenManagerIPhone::SetScreenOrientation(int orientation)
{
    ConsolePrint("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
}

void CreateScreenManager()
{
    s_ScreenManager = std::make_unique<ScreenManagerIPhone>();
}

void DestroyScreenManager()
{
    // The pointer is already null while the destructor runs, so Get() returns null from within it.
    s_ScreenManager.reset();
    // The screen's state goes with its manager: a new one starts from the
    // platform's next report.
    s_IOSScreenState = IOSScreenState();
}

void SetIOSSurfaceSizeAndOrientation(int width, int height, int orientation)
{
    IOSScreenState& state = GetIOSScreenState();
    state.surfaceWidth = width;
    state.surfaceHeight = height;
    int corrected = orientation;
    // The measured shape wins over the reported orientation. A surface of 1136 x 640 reported as
    // portrait (1) is stored as landscape left (3); 640 x 1136 reported as landscape left becomes
    // upside down (2).
    if (IsPortraitOrientation(orientation) && height < width)
        corrected = orientation == kScreenOrientationPortrait ? kScreenOrientationLandscapeLeft
                                                              : kScreenOrientationLandscapeRight;
    else if (IsLandscapeOrientation(orientation) && width < height)
        corrected = orientation == kScreenOrientationLandscapeLeft ? kScreenOrientationPortraitUpsideDown
                                                                   : kScreenOrientationPortrait;
    state.surfaceOrientation = corrected;
    // Must come before the screen size is taken: with that 1136 x 640 surface, a request of 480 x
    // 800 is first turned, giving a screen of 800 x 480.
    SwapRequestedSizeFor(corrected, state);
    // Each side falls back to the surface on its own when its request is 0 or less.
    state.screenWidth = state.requestedWidth > 0 ? state.requestedWidth : width;
    state.screenHeight = state.requestedHeight > 0 ? state.requestedHeight : height;
}

void SetIOSRenderingSize(int width, int height)
{
    IOSScreenState& state = GetIOSScreenState();
    state.screenWidth = width;
    state.screenHeight = height;
    // The sizes are stored even when there is no camera registry yet; only the window rectangle is
    // skipped.
    if (CameraRegistry* registry = GetCameraRegistryPtr())
        registry->SetWindowRect(0.0F, 0.0F, static_cast<float>(width), static_cast<float>(height));
}
