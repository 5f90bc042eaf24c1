#pragma once
#include <cstdint>
#include <vector>

// Orientation numbers shared with the shell.
enum ScreenOrientation
{
    kScreenOrientationUnknown = 0,
    kScreenOrientationPortrait = 1,
    kScreenOrientationPortraitUpsideDown = 2,
    kScreenOrientationLandscapeLeft = 3,
    kScreenOrientationLandscapeRight = 4,
    // Only in a request: rotate with the device.
    kAutoRotationRequest = 5,
};

inline bool IsPortraitOrientation(int orientation)
{
    return orientation == kScreenOrientationPortrait || orientation == kScreenOrientationPortraitUpsideDown;
}
inline bool IsLandscapeOrientation(int orientation)
{
    return orientation == kScreenOrientationLandscapeLeft || orientation == kScreenOrientationLandscapeRight;
}

// The autorotation mask bit of an orientation 1-4.
inline int AutorotationBit(int orientation)
{
    return 1 << (orientation - 1);
}

class LowerResBlitTexture;

struct ScreenResolution
{
    int width = 0;
    int height = 0;
    int refreshRate = 0;
};

// The engine's single object that knows the screen: size, DPI, current and
// requested orientation, the orientations automatic rotation may use,
// pending resolution requests and the system sleep timeout.
class ScreenManager
{
public:
    ScreenManager() = default;
    virtual ~ScreenManager();
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // The single screen manager; null before CreateScreenManager and after DestroyScreenManager.
    static ScreenManager* Get();

    virtual void QueueResolutionChange(int width, int height, bool fullScreen, int refreshRate);
    // Called at the end of every frame: consumes the pending request.
    // Whether there was one.
    virtual bool ApplyQueuedResolution();
    virtual bool SetResolutionNow(int width, int height, bool fullScreen, int refreshRate) { return false; }
    virtual std::vector<ScreenResolution> ListResolutions() const { return {}; }
    virtual ScreenResolution CurrentResolution() const;

    virtual bool GetShowCursor() const { return true; }
    virtual void SetShowCursor(bool show) {}
    virtual bool GetLockCursor() const { return false; }
    virtual void SetLockCursor(bool lock) {}
    virtual bool GetAllowCursorHide() const { return true; }
    virtual void SetAllowCursorHide(bool allow) {}
    // Seconds of inactivity before the system sleeps; -1 never.
    virtual int ReadSleepTimeout() const { return -1; }
    virtual void WriteSleepTimeout(int seconds) {}
    virtual bool GetAllowCursorLock() const { return true; }
    virtual void SetAllowCursorLock(bool allow) {}
    virtual bool CursorInsideWindow() const { return m_CursorInsideWindow; }
    virtual void StoreCursorInsideWindow(bool inside);

    virtual int ScreenWidth() const { return m_WindowWidth; }
    virtual int ScreenHeight() const { return m_WindowHeight; }
    virtual float ScreenDpi() const { return 0.0F; }
    virtual bool IsFullScreen() const { return m_FullScreen; }
    virtual bool IsStereoscopic() const { return false; }
    // Whether the mouse is hidden from the immediate-mode GUI; never on
    // this platform.
    virtual bool IsMouseHiddenFromGUI() const { return false; }

    virtual void RequestOrientation(int orientation) { m_RequestedOrientation = orientation; }
    virtual int CurrentOrientation() const { return m_CurrentOrientation; }
    virtual void SetScreenOrientation(int orientation) { m_CurrentOrientation = orientation; }
    // Each value + 0.5, converted to an unsigned integer.
    virtual void StoreWindowSize(float width, float height);
    // Sets or clears `bits` in the autorotation mask, then asks the shell to
    // re-evaluate the interface orientation.
    virtual void EnableAutorotation(int bits, bool enable);

    // The autorotation mask from PlayerSettings' four "allowedAutorotateTo"
    // settings (all off without PlayerSettings).
    void ApplyAutorotationSettings();
    // Requests 1, 2, 4 or 3 for the PlayerSettings orientation 0..3; any
    // other value does nothing.
    void RequestOrientationFromSetting(int setting);
    // Stores the flag; false also unlocks the cursor.
    void SetCursorFlag(bool flag);

    // The texture a lower-resolution frame is scaled through; made on the
    // first call and kept as long as the screen manager.
    LowerResBlitTexture* GetLowerResBlitTexture();

    int GetAutorotationMask() const { return m_AutorotationMask; }
    int GetRequestedOrientation() const { return m_RequestedOrientation; }
    bool GetCursorFlag() const { return m_CursorFlag; }

protected:
    int m_RequestedWidth = -1;
    int m_RequestedHeight = -1;
    int m_RequestedFullScreen = -1;
    int m_RequestedRefreshRate = -1;
    bool m_CursorFlag = true;
    bool m_CursorInsideWindow = false;
    bool m_FullScreen = false;
    int m_WindowWidth = 0;
    int m_WindowHeight = 0;
    int m_AutorotationMask = 0;
    int m_CurrentOrientation = kScreenOrientationPortrait;
    int m_RequestedOrientation = kScreenOrientationUnknown;
    LowerResBlitTexture* m_LowerResBlitTexture = nullptr;
    int32_t m_LowerResBlitTextureId = 0;
};

// The screen as the shell's drawing surface has it, shared between the
// engine and the shell.
struct IOSScreenState
{
    int32_t surfaceWidth = 0;
    int32_t surfaceHeight = 0;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    // Rendering size asked for by the engine; 0 or less = none.
    int32_t requestedWidth = 0;
    int32_t requestedHeight = 0;
    // Orientation of the surface, corrected to its shape.
    int32_t surfaceOrientation = kScreenOrientationUnknown;
    // Orientation asked for by the engine (1-5).
    int32_t requestedOrientation = kScreenOrientationUnknown;
};

IOSScreenState& GetIOSScreenState();

// The screen manager of this platform: size and orientation live in the
// iOS screen state, the sleep timeout is the system idle timer.
class ScreenManagerIPhone : public ScreenManager
{
public:
    void QueueResolutionChange(int width, int height, bool fullScreen, int refreshRate) override;
    bool SetResolutionNow(int width, int height, bool fullScreen, int refreshRate) override { return true; }
    ScreenResolution CurrentResolution() const override;
    // 15 while the system idle timer is enabled, else -1.
    int ReadSleepTimeout() const override;
    // -1 disables the idle timer; any other value enables it.
    void WriteSleepTimeout(int seconds) override;
    int ScreenWidth() const override;
    int ScreenHeight() const override;
    float ScreenDpi() const override;
    void RequestOrientation(int orientation) override;
    int CurrentOrientation() const override;
    // Refused: orientation changes go through RequestOrientation.
    void SetScreenOrientation(int orientation) override;
};

void CreateScreenManager();
// Also empties the iOS screen state (sizes, orientations, requests).
void DestroyScreenManager();

// Called by the shell when its drawing surface is created or changes.
void SetIOSSurfaceSizeAndOrientation(int width, int height, int orientation);
// Called by the shell with the size it renders at.
void SetIOSRenderingSize(int width, int height);
