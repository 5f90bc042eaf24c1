/*
 * Holds the project's player configuration as a global manager that is filled from serialized
 * data. Transfer moves the fields in stream order and converts older values, CheckConsistency
 * clamps two of them, and AwakeAfterLoad passes the skinning switch and the default cursor on to
 * the graphics code. The class callbacks register the type, the renamed fields and a second chance
 * to set the cursor. ApplyStartupOrientation is separate: it reads finished settings and passes
 * the orientation to the screen manager.
 */
#include "Runtime/Misc/PlayerSettings.h"
#include <type_traits>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Graphics/Cursor.h"
#include "Runtime/Graphics/GfxDeviceStatus.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Serialize/FieldRenameTable.h"
#include "Runtime/Serialize/SerializeTraitsMath.h"
#include "Runtime/Serialize/SerializeTraitsStrings.h"

namespace
{
constexpr int32_t kPlayerSettingsLayoutVersion = 3;
// Values older data files use for the same choices.
constexpr int32_t kLegacyMetalGraphics = 9000;
// An older file's 9000 is turned into this 4 during Transfer, so code after loading needs to test
// for one value only.
constexpr int32_t kMetalGraphics = 4;

void PlayerSettingsInit()
{
    // The old name comes first, then the name Transfer uses, so data stored under the old name
    // still finds its field.
    RegisterRenamedField("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterRenamedField("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
}

void PlayerSettingsPostInit()
{
    // AwakeAfterLoad skips the cursor while no graphics device exists; this call applies it
    // without that condition. The settings may not be loaded yet, hence the null test.
    if (PlayerSettings* settings = PlayerSettings::Get())
        settings->ApplyDefaultCursor();
}
} // namespace

// The stream order differs from the declaration order: `others` is declared first but transferred
// last. Five one-byte flags are followed by three bytes of padding, so from an aligned start the
// struct takes 8 bytes.
template<class TransferFunction>
void AspectRatios::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(ratio4x3, "4:3");
    transfer.Transfer(ratio5x4, "5:4");
    transfer.Transfer(ratio16x10, "16:10");
    transfer.Transfer(ratio16x9, "16:9");
    transfer.Transfer(others, "Others");
    transfer.AlignTo4();
}
// The template body is visible only in this source file, so the versions other files link against
// must be instantiated here.
ORVEL_INSTANTIATE_TRANSFER(AspectRatios);

// The bundle identifier starts as a placeholder and keeps it until a transfer or load replaces it;
// the other fields take their defaults from the class.
PlayerSettings::PlayerSettings(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_IPhoneBundleIdentifier("com.Company.ProductName")
{
}

void PlayerSettings::RegisterClass()
{
    RegisterObjectClass<PlayerSettings>(&ProduceObject<PlayerSettings>, false);
}

void PlayerSettings::RegisterClassCallbacks()
{
    AddClassCallbacks(kClassID, &RegisterClass, &PlayerSettingsInit, &PlayerSettingsPostInit, nullptr);
}

PlayerSettings* PlayerSettings::Get()
{
    // The cast also gives null when the slot holds an object of another type, so callers have a
    // single case to test.
    return dynamic_cast<PlayerSettings*>(ManagerSlotAt(kPlayerSettingsSlot));
}

bool PlayerSettings::IsAutorotationAllowed(int orientation) const
{
    // The guard keeps the index inside the array of four: -1 and 4 both return false before the
    // array is read.
    ORVEL_GUARD(!(orientation < 0 || orientation > 3), "orientation out of range", false);
    return m_AllowedAutorotate[orientation];
}

int PlayerSettings::GetActiveColorSpace() const
{
    return GraphicsCapsHasSRGBReadWrite() ? m_ActiveColorSpace : 0;
}

void PlayerSettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Values outside the range move to the nearest end: -1 becomes 0 and 5 becomes 2.
    m_RenderingPath = m_RenderingPath < 0 ? 0 : (m_RenderingPath > 2 ? 2 : m_RenderingPath);
    m_ActiveColorSpace = m_ActiveColorSpace < 0 ? 0 : (m_ActiveColorSpace > 1 ? 1 : m_ActiveColorSpace);
}

void PlayerSettings::AwakeAfterLoad(AwakeMode mode)
{
    Super::AwakeAfterLoad(mode);
    // The skinning switch is passed on in every awake mode, while the cursor below waits for a
    // load from file and a graphics device.
    SkinnedMeshRenderer::SetGPUSkinningAllowed(m_GPUSkinning);
    if ((mode == kAwakeLoadedFromFile || mode == kAwakeLoadedThreaded) && GfxDeviceExists())
        ApplyDefaultCursor();
}

void PlayerSettings::ApplyDefaultCursor()
{
    Texture2D* texture = m_DefaultCursor.Get();
    if (texture != nullptr)
        SetDefaultCursor(texture, m_CursorHotspot);
}

// The order of these lines is the layout of the binary data. Moving, adding or dropping one shifts
// everything read after it, so even settings this player never uses must stay. The names are keys
// too and must keep their spelling.
template<class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetLayoutVersion(kPlayerSettingsLayoutVersion);
    transfer.Transfer(m_AndroidProfiler, "AndroidProfiler");
    // One flag byte plus three bytes of padding puts the following integer on a multiple of four.
    transfer.AlignTo4();
    transfer.Transfer(m_DefaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(m_TargetDevice, "targetDevice");
    transfer.Transfer(m_TargetGlesGraphics, "targetGlesGraphics");
    transfer.Transfer(m_TargetIOSGraphics, "targetIOSGraphics");
    if (m_TargetIOSGraphics == kLegacyMetalGraphics)
        m_TargetIOSGraphics = kMetalGraphics;
    transfer.Transfer(m_TargetResolution, "targetResolution");
    // Older codes are converted: 2 becomes 0 and 1 becomes 6. Neither result is matched again, so
    // running the transfer twice changes nothing more.
    if (m_TargetResolution == 2)
        m_TargetResolution = 0;
    else if (m_TargetResolution == 1)
        m_TargetResolution = 6;
    transfer.Transfer(m_AccelerometerFrequency, "accelerometerFrequency");
    transfer.AlignTo4();

    transfer.Transfer(m_CompanyName, "companyName");
    transfer.Transfer(m_ProductName, "productName");
    transfer.Transfer(m_DefaultCursor, "defaultCursor");
    transfer.Transfer(m_CursorHotspot, "cursorHotspot");
    transfer.Transfer(m_DefaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(m_DefaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(m_DefaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(m_DefaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_MobileRenderingPath, "m_MobileRenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    transfer.Transfer(m_MobileMTRendering, "m_MobileMTRendering");
    transfer.Transfer(m_UseDX11, "m_UseDX11");
    transfer.Transfer(m_Stereoscopic3D, "m_Stereoscopic3D");
    transfer.AlignTo4();
    transfer.Transfer(m_IOSShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(m_AndroidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(m_DisplayResolutionDialog, "displayResolutionDialog");
    // The array index is the orientation number of the enum, with landscape right at 2 and left at
    // 3. Pairing a name with another index would change what IsAutorotationAllowed answers.
    transfer.Transfer(m_AllowedAutorotate[0], "allowedAutorotateToPortrait");
    transfer.Transfer(m_AllowedAutorotate[1], "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(m_AllowedAutorotate[2], "allowedAutorotateToLandscapeRight");
    transfer.Transfer(m_AllowedAutorotate[3], "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(m_UseOSAutorotation, "useOSAutorotation");
    transfer.Transfer(m_Use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(m_Use24BitDepthBuffer, "use24BitDepthBuffer");
    // Seven flags since the last integer take 7 bytes, so one byte of padding follows.
    transfer.AlignTo4();
    transfer.Transfer(m_DefaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(m_DefaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(m_RunInBackground, "runInBackground");
    transfer.Transfer(m_CaptureSingleScreen, "captureSingleScreen");
    // The spaces and capitals in this name and the next belong to the stored keys.
    transfer.Transfer(m_OverrideIPodMusic, "Override IPod Music");
    transfer.Transfer(m_PrepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Transfer(m_EnableHWStatistics, "enableHWStatistics");
    transfer.Transfer(m_UsePlayerLog, "usePlayerLog");
    transfer.Transfer(m_StripPhysics, "stripPhysics");
    transfer.Transfer(m_ForceSingleInstance, "forceSingleInstance");
    transfer.Transfer(m_ResizableWindow, "resizableWindow");
    transfer.Transfer(m_UseMacAppStoreValidation, "useMacAppStoreValidation");
    transfer.Transfer(m_GPUSkinning, "gpuSkinning");
    transfer.Transfer(m_XboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(m_XboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(m_XboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(m_XboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(m_XboxEnableFitness, "xboxEnableFitness");
    transfer.Transfer(m_VisibleInBackground, "visibleInBackground");
    // Nineteen flags are padded to 20 bytes. A flag added to this run would use up the padding
    // byte, and a second one would move all later fields.
    transfer.AlignTo4();
    transfer.Transfer(m_MacFullscreenMode, "macFullscreenMode");
    transfer.Transfer(m_D3D9FullscreenMode, "d3d9FullscreenMode");
    transfer.Transfer(m_D3D11ForceExclusiveMode, "d3d11ForceExclusiveMode");
    transfer.AlignTo4();
    transfer.Transfer(m_XboxSpeechDB, "xboxSpeechDB");
    transfer.Transfer(m_XboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    transfer.Transfer(m_XboxEnableGuest, "xboxEnableGuest");
    // Two flags, then two bytes of padding before the next integer.
    transfer.AlignTo4();
    transfer.Transfer(m_VideoMemoryForVertexBuffers, "videoMemoryForVertexBuffers");
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Transfer(m_IPhoneBundleIdentifier, "iPhoneBundleIdentifier");
    transfer.Transfer(m_MetroEnableIndependentInputSource, "metroEnableIndependentInputSource");
    transfer.Transfer(m_MetroEnableLowLatencyPresentationAPI, "metroEnableLowLatencyPresentationAPI");
    transfer.AlignTo4();
}
ORVEL_INSTANTIATE_TRANSFER(PlayerSettings);

void ApplyStartupOrientation(const PlayerSettings& settings)
{
    ScreenManager* screen = ScreenManager::Get();
    if (screen == nullptr)
        return;
    // This comes before the request, so that the set of allowed orientations is in place when
    // automatic rotation is asked for.
    screen->ApplyAutorotationSettings();
    const int orientation = settings.GetDefaultScreenOrientation();
    // The stored setting 4 and the screen manager's request constant are separate values, so
    // automatic rotation is translated here and not passed on as a number.
    if (orientation == PlayerSettings::kAutoRotation)
        screen->RequestOrientation(kAutoRotationRequest);
    else
        screen->RequestOrientationFromSetting(orientation);
}
