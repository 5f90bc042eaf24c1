/*
 * Builds byte vectors in memory by chaining StreamBuilder calls, and checks or clamps nothing on
 * the way. Player settings come from one table: PlayerSettingsStream walks it in order, swaps in
 * the caller's replacements by field name and lets the kind letter choose the writer. Quality
 * settings have no table; a header, the levels and one closing number are written straight from
 * QualitySetting objects. No field name or tag goes into the bytes, so a reader finds a value
 * purely by its position, and order and padding have to match what the manager reads.
 */
#pragma once
// The stored forms of PlayerSettings and QualitySettings written field by
// field, so tests can hand either manager any value, out of range included,
// through its read or through a real data file.
#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/Tests/SettingsTestSupport.h"

namespace settings_test
{
// The stored form of PlayerSettings, written out field by field: kind, name, default, whether
// padding to 4 follows. Kinds: b bool, i int, u unsigned int, s string,
// p reference, v two floats, r the five aspect-ratio bools.
struct PlayerSettingsField
{
    // Selects the writer in PlayerSettingsStream and the type name in PlayerSettingsTypeName, so a
    // new letter needs a case in both.
    char kind;
    const char* name;
    // Default for kinds b, i, u and p. Kinds s, v and r have their contents fixed in
    // PlayerSettingsStream and ignore it.
    int32_t value;
    // Set on the last bool of a run, because a bool takes one byte and the next field has to start
    // at a multiple of 4. Strings pad themselves.
    bool align;
};

// Row order is stream order: moving, adding or dropping a row shifts every later field. The seven
// bools from allowedAutorotateToPortrait to use24BitDepthBuffer take 7 bytes and get 1 byte of
// padding, while the four ending in m_Stereoscopic3D already fill 4 and get none.
inline const PlayerSettingsField kPlayerSettingsFields[] = {
    {'b', "AndroidProfiler", 0, true},
    {'i', "defaultScreenOrientation", 4, false},
    {'i', "targetDevice", 2, false},
    {'i', "targetGlesGraphics", 1, false},
    {'i', "targetIOSGraphics", -1, false},
    {'i', "targetResolution", 0, false},
    {'i', "accelerometerFrequency", 60, true},
    {'s', "companyName", 0, false},
    {'s', "productName", 0, false},
    {'p', "defaultCursor", 0, false},
    {'v', "cursorHotspot", 0, false},
    {'i', "defaultScreenWidth", 1024, false},
    {'i', "defaultScreenHeight", 768, false},
    {'i', "defaultScreenWidthWeb", 960, false},
    {'i', "defaultScreenHeightWeb", 600, false},
    {'i', "m_RenderingPath", 1, false},
    {'i', "m_MobileRenderingPath", 1, false},
    {'i', "m_ActiveColorSpace", 0, false},
    {'b', "m_MTRendering", 1, false},
    {'b', "m_MobileMTRendering", 0, false},
    {'b', "m_UseDX11", 1, false},
    {'b', "m_Stereoscopic3D", 0, true},
    {'i', "iosShowActivityIndicatorOnLoading", -1, false},
    {'i', "androidShowActivityIndicatorOnLoading", -1, false},
    {'i', "displayResolutionDialog", 1, false},
    {'b', "allowedAutorotateToPortrait", 1, false},
    {'b', "allowedAutorotateToPortraitUpsideDown", 1, false},
    {'b', "allowedAutorotateToLandscapeRight", 1, false},
    {'b', "allowedAutorotateToLandscapeLeft", 1, false},
    {'b', "useOSAutorotation", 1, false},
    {'b', "use32BitDisplayBuffer", 1, false},
    {'b', "use24BitDepthBuffer", 1, true},
    {'b', "defaultIsFullScreen", 1, false},
    {'b', "defaultIsNativeResolution", 1, false},
    {'b', "runInBackground", 0, false},
    {'b', "captureSingleScreen", 0, false},
    {'b', "Override IPod Music", 0, false},
    {'b', "Prepare IOS For Recording", 0, false},
    {'b', "enableHWStatistics", 1, false},
    {'b', "usePlayerLog", 1, false},
    {'b', "stripPhysics", 0, false},
    {'b', "forceSingleInstance", 0, false},
    {'b', "resizableWindow", 0, false},
    {'b', "useMacAppStoreValidation", 0, false},
    {'b', "gpuSkinning", 0, false},
    {'b', "xboxPIXTextureCapture", 0, false},
    {'b', "xboxEnableAvatar", 0, false},
    {'b', "xboxEnableKinect", 0, false},
    {'b', "xboxEnableKinectAutoTracking", 0, false},
    {'b', "xboxEnableFitness", 0, false},
    {'b', "visibleInBackground", 0, true},
    {'i', "macFullscreenMode", 2, false},
    {'i', "d3d9FullscreenMode", 1, false},
    {'b', "d3d11ForceExclusiveMode", 0, true},
    {'u', "xboxSpeechDB", 0, false},
    {'b', "xboxEnableHeadOrientation", 0, false},
    {'b', "xboxEnableGuest", 0, true},
    {'i', "videoMemoryForVertexBuffers", 0, false},
    {'r', "m_SupportedAspectRatios", 1, false},
    {'s', "iPhoneBundleIdentifier", 0, false},
    {'b', "metroEnableIndependentInputSource", 0, false},
    {'b', "metroEnableLowLatencyPresentationAPI", 0, true},
};

inline const char* PlayerSettingsTypeName(char kind)
{
    switch (kind)
    {
        case 'b':
            return "bool";
        case 'i':
            return "int";
        case 'u':
            return "unsigned int";
        case 's':
            return "string";
        case 'p':
            return "PPtr<Texture2D>";
        case 'v':
            return "Vector2f";
        // Meant for r, but an unknown letter ends here too and gets the same name.
        default:
            return "AspectRatios";
    }
}

// The stream of the defaults with some numbers and texts replaced.
inline std::vector<uint8_t> PlayerSettingsStream(const std::map<std::string, int32_t>& numbers = {},
                            const std::map<std::string, std::string>& texts = {})
{
    StreamBuilder stream;
    for (const PlayerSettingsField& field : kPlayerSettingsFields)
    {
        // The name has to match a row exactly; a replacement whose name is in no row is ignored
        // without an error.
        const auto number = numbers.find(field.name);
        // Presence in the map decides, not the value, so a field can be replaced with 0.
        const int32_t value = number != numbers.end() ? number->second : field.value;
        switch (field.kind)
        {
            case 'b':
                // A replacement of 2 is stored as 1: bools cannot carry other byte values through
                // this function.
                stream.Bool(value != 0);
                break;
            case 'i':
                stream.Int(value);
                break;
            case 'u':
                // The cast keeps the bits, so a replacement of -1 is stored as 4294967295.
                stream.UInt(static_cast<uint32_t>(value));
                break;
            case 's':
            {
                const auto text = texts.find(field.name);
                // A replacement wins even when it is empty. The name is wrapped in std::string
                // because == on two char pointers would compare addresses, not text.
                stream.String(text != texts.end()                                   ? text->second
                              : std::string(field.name) == "iPhoneBundleIdentifier" ? "com.Company.ProductName"
                                                                                     : "");
                break;
            }
            case 'p':
                // A reference takes two ints, and a replacement reaches just the first.
                stream.Int(value).Int(0);
                break;
            case 'v':
                stream.Float(0.0F).Float(0.0F);
                break;
            case 'r':
                // Five one-byte bools and 3 bytes of padding make 8. They are true whatever the
                // numbers map holds for this field.
                for (int i = 0; i < 5; ++i)
                    stream.Bool(true);
                stream.Align();
                break;
        }
        if (field.align)
            stream.Align();
    }
    // Bytes() refers to a member of the local builder; returning by value copies it before the
    // builder is destroyed.
    return stream.Bytes();
}

// Appends one level in its stored order, with out-of-range numbers left as they are. The name is
// padded to 4 by String, and the two bools need their own Align before vSyncCount: 2 bytes plus 2
// of padding.
inline void AppendQualityLevel(StreamBuilder& stream, const QualitySetting& level)
{
    stream.String(level.name.c_str())
        .Int(level.pixelLightCount)
        .Int(level.shadows)
        .Int(level.shadowResolution)
        .Int(level.shadowProjection)
        .Int(level.shadowCascades)
        .Float(level.shadowDistance)
        .Int(level.blendWeights)
        .Int(level.textureQuality)
        .Int(level.anisotropicTextures)
        .Int(level.antiAliasing)
        .Bool(level.softParticles)
        .Bool(level.softVegetation)
        .Align()
        .Int(level.vSyncCount)
        .Float(level.lodBias)
        .Int(level.maximumLODLevel)
        .Int(level.particleRaycastBudget);
}

// The current index is not compared with the number of levels, so a test can store index 7 with
// two levels. The count comes from the vector and cannot disagree with what follows.
inline std::vector<uint8_t> QualitySettingsStream(int32_t current, const std::vector<QualitySetting>& levels, int32_t stripped = 0)
{
    StreamBuilder stream;
    stream.Int(current).Int(static_cast<int32_t>(levels.size()));
    for (const QualitySetting& level : levels)
        AppendQualityLevel(stream, level);
    // Comes after the last level, so its offset depends on the number of levels and the length of
    // their names.
    stream.Int(stripped);
    return stream.Bytes();
}
} // namespace settings_test
