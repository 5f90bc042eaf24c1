#pragma once
#include <cstdint>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Strings.h"

class Texture2D;

// The screen aspect ratios a desktop build may offer; stored only.
struct AspectRatios
{
    bool others = true;
    bool ratio4x3 = true;
    bool ratio5x4 = true;
    bool ratio16x10 = true;
    bool ratio16x9 = true;

    static const char* TypeName() { return "AspectRatios"; }
    static constexpr bool kMayHoldReferences = false;
    static constexpr size_t kMinStreamedSize = 5;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The project's player configuration (manager slot 0): orientation and
// autorotation, display buffers, rendering API limit, accelerometer rate,
// default cursor, audio session options, the bundle identifier, and many
// settings of other platforms that are carried but not used here. Read from
// the global managers file and never written by the player.
class PlayerSettings : public GlobalGameManager
{
    ORVEL_OBJECT_CLASS(PlayerSettings, GlobalGameManager, 129)
    ORVEL_OBJECT_TRANSFERS()
public:
    // `defaultScreenOrientation` values.
    enum
    {
        kPortrait = 0,
        kPortraitUpsideDown = 1,
        kLandscapeRight = 2,
        kLandscapeLeft = 3,
        kAutoRotation = 4,
    };

    PlayerSettings(MemoryLabel label, ObjectCreationMode mode);
    ~PlayerSettings() override = default;

    static void RegisterClass();
    static void RegisterClassCallbacks();

    // The object in manager slot 0, or null before the global managers are loaded.
    static PlayerSettings* Get();

    // Index 0 portrait, 1 portrait upside down, 2 landscape right, 3
    // landscape left; any other logs "orientation out of range" and is false.
    bool IsAutorotationAllowed(int orientation) const;
    // `m_ActiveColorSpace` on a device with sRGB support, else 0 (gamma).
    int GetActiveColorSpace() const;
    int GetMobileRenderingPath() const { return m_MobileRenderingPath; }
    int GetRenderingPath() const { return m_RenderingPath; }

    int GetDefaultScreenOrientation() const { return m_DefaultScreenOrientation; }
    int GetTargetIOSGraphics() const { return m_TargetIOSGraphics; }
    const EngineString& GetProductName() const { return m_ProductName; }
    void SetProductName(const char* name) { m_ProductName = name; }
    // The build's choices, as the project settings make them (tools and
    // tests; the player only reads them).
    void SetTargetIOSGraphics(int api) { m_TargetIOSGraphics = api; }
    void SetDefaultScreenOrientation(int orientation) { m_DefaultScreenOrientation = orientation; }
    void SetAccelerometerFrequency(int hertz) { m_AccelerometerFrequency = hertz; }
    // The rendering size the player asks for at start (3-7; others: the screen's).
    void SetTargetResolution(int setting) { m_TargetResolution = setting; }
    void SetDisplayBufferFormats(bool use32BitColor, bool use24BitDepth)
    {
        m_Use32BitDisplayBuffer = use32BitColor;
        m_Use24BitDepthBuffer = use24BitDepth;
    }
    int GetTargetResolution() const { return m_TargetResolution; }
    int GetAccelerometerFrequency() const { return m_AccelerometerFrequency; }
    bool GetUseOSAutorotation() const { return m_UseOSAutorotation; }
    bool GetUse32BitDisplayBuffer() const { return m_Use32BitDisplayBuffer; }
    bool GetUse24BitDepthBuffer() const { return m_Use24BitDepthBuffer; }
    bool GetEnableHWStatistics() const { return m_EnableHWStatistics; }
    const EngineString& GetIPhoneBundleIdentifier() const { return m_IPhoneBundleIdentifier; }
    bool GetGPUSkinning() const { return m_GPUSkinning; }
    bool GetOverrideIPodMusic() const { return m_OverrideIPodMusic; }
    bool GetPrepareIOSForRecording() const { return m_PrepareIOSForRecording; }
    const AspectRatios& GetSupportedAspectRatios() const { return m_SupportedAspectRatios; }
    const PPtr<Texture2D>& GetDefaultCursor() const { return m_DefaultCursor; }
    const Vector2f& GetCursorHotspot() const { return m_CursorHotspot; }

    // Clamps the rendering path to 0..2 and the colour space to 0..1.
    void CheckConsistency() override;
    // Modes 1 and 2 apply the default cursor when a graphics device exists.
    void AwakeAfterLoad(AwakeMode mode) override;
    // Makes the `defaultCursor` texture the default cursor; nothing when it
    // resolves to no texture.
    void ApplyDefaultCursor();

    // The fields in stream order, with the corrections of older values that
    // every kind of transfer applies.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    bool m_AndroidProfiler = false;
    int32_t m_DefaultScreenOrientation = kAutoRotation;
    int32_t m_TargetDevice = 2;
    int32_t m_TargetGlesGraphics = 1;
    int32_t m_TargetIOSGraphics = -1;
    int32_t m_TargetResolution = 0;
    int32_t m_AccelerometerFrequency = 60;
    EngineString m_CompanyName;
    EngineString m_ProductName;
    PPtr<Texture2D> m_DefaultCursor;
    Vector2f m_CursorHotspot;
    int32_t m_DefaultScreenWidth = 1024;
    int32_t m_DefaultScreenHeight = 768;
    int32_t m_DefaultScreenWidthWeb = 960;
    int32_t m_DefaultScreenHeightWeb = 600;
    int32_t m_RenderingPath = 1;
    int32_t m_MobileRenderingPath = 1;
    int32_t m_ActiveColorSpace = 0;
    bool m_MTRendering = true;
    bool m_MobileMTRendering = false;
    bool m_UseDX11 = true;
    bool m_Stereoscopic3D = false;
    int32_t m_IOSShowActivityIndicatorOnLoading = -1;
    int32_t m_AndroidShowActivityIndicatorOnLoading = -1;
    int32_t m_DisplayResolutionDialog = 1;
    bool m_AllowedAutorotate[4] = {true, true, true, true};
    bool m_UseOSAutorotation = true;
    bool m_Use32BitDisplayBuffer = true;
    bool m_Use24BitDepthBuffer = true;
    bool m_DefaultIsFullScreen = true;
    bool m_DefaultIsNativeResolution = true;
    bool m_RunInBackground = false;
    bool m_CaptureSingleScreen = false;
    bool m_OverrideIPodMusic = false;
    bool m_PrepareIOSForRecording = false;
    bool m_EnableHWStatistics = true;
    bool m_UsePlayerLog = true;
    bool m_StripPhysics = false;
    bool m_ForceSingleInstance = false;
    bool m_ResizableWindow = false;
    bool m_UseMacAppStoreValidation = false;
    bool m_GPUSkinning = false;
    bool m_XboxPIXTextureCapture = false;
    bool m_XboxEnableAvatar = false;
    bool m_XboxEnableKinect = false;
    bool m_XboxEnableKinectAutoTracking = false;
    bool m_XboxEnableFitness = false;
    bool m_VisibleInBackground = false;
    int32_t m_MacFullscreenMode = 2;
    int32_t m_D3D9FullscreenMode = 1;
    bool m_D3D11ForceExclusiveMode = false;
    uint32_t m_XboxSpeechDB = 0;
    bool m_XboxEnableHeadOrientation = false;
    bool m_XboxEnableGuest = false;
    int32_t m_VideoMemoryForVertexBuffers = 0;
    AspectRatios m_SupportedAspectRatios;
    EngineString m_IPhoneBundleIdentifier;
    bool m_MetroEnableIndependentInputSource = false;
    bool m_MetroEnableLowLatencyPresentationAPI = false;
};

// The start-up orientation: enables autorotation from the four
// "allowedAutorotateTo" settings, then requests the default orientation
// (automatic rotation for 4; nothing for a value outside 0..4). Run by the
// engine start right after it has initialised without graphics.
void ApplyStartupOrientation(const PlayerSettings& settings);
