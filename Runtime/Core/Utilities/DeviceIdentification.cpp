/*
 * Answers what device the player runs on and wraps small system services for it. The hardware
 * model text is read once and turned into a numeric generation code by an ordered list of tests;
 * that code in turn selects the screen DPI, unless one is already configured. The device texts are
 * each held in a function-local static, the code in an atomic and the DPI behind a mutex. The Get
 * functions for identity forward to their Orvel counterparts and so share those cached values.
 */
#include "Runtime/Core/Utilities/DeviceIdentification.h"
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>
#include "Platform/Foundation/BackupExclusion.h"
#include "Platform/Foundation/BundleInfo.h"
#include "Platform/Foundation/Digest.h"
#include "Platform/System/PlatformSystem.h"
#include "Platform/UIKit/DeviceFacts.h"
#include "Platform/UIKit/IdleTimer.h"
#include "Platform/UIKit/OpenURL.h"
#include "Platform/UIKit/Reachability.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
std::mutex s_CacheLock;
std::atomic<int> s_GenerationCode{0};
float s_ConfiguredDpi = -1.0F;

// Each lambda has a type of its own, so each caller instantiates a separate static here. Two
// callers passing the same callable type, such as plain function pointers of one signature, would
// share the first one's text.
template<class Read>
const std::string& CachedText(Read read)
{
    static const std::string s_Text = read();
    return s_Text;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// The decimal number right after `prefix` (0 when there is none).
int NumberAfter(const std::string& text, size_t prefixLength)
{
    int value = 0;
    // The bound on the value stops the loop after at most six significant digits, which keeps the
    // product within int. For "iPad2,5" and a length of 6 the result is 5.
    for (size_t i = prefixLength; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 100000; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

// Leading decimal value of each dotted part.
int VersionPart(const std::string& text, size_t& position)
{
    int value = 0;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9')
    {
        // Further digits are consumed but not added, so an overlong part stays below 1000000000
        // and the position still reaches the dot.
        if (value < 100000000)
            value = value * 10 + (text[position] - '0');
        ++position;
    }
    // Anything after the digits is ignored up to the dot, so "0f1" counts as 0. Stepping over the
    // dot leaves the position at the next part; at the end of the text it stays put and later
    // calls return 0.
    while (position < text.size() && text[position] != '.')
        ++position;
    if (position < text.size())
        ++position;
    return value;
}

bool IsValidUtf8(const std::string& text)
{
    size_t i = 0;
    while (i < text.size())
    {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        uint32_t code = 0;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII
        // characters.
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            extra = 1;
            code = lead & 0x1F;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            extra = 2;
            code = lead & 0x0F;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            extra = 3;
            code = lead & 0x07;
        }
        else
            return false;
        // i + extra is the index of the last continuation byte, so a sequence cut off by the end
        // of the text is rejected before it is read.
        if (i + extra >= text.size())
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past the last code point.
        if ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}
} // namespace

std::string OrvelVendorId()
{
    return CachedText([] {
        const DeviceFacts& facts = CurrentDeviceFacts();
        return facts.hasVendorIdentifier ? facts.vendorIdentifier : std::string();
    });
}

std::string OrvelOSName()
{
    return CachedText([] { return CurrentDeviceFacts().systemName; });
}

std::string OrvelOSVersion()
{
    return CachedText([] { return CurrentDeviceFacts().systemVersion; });
}

std::string OrvelHardwareModel()
{
    return CachedText([] { return CurrentDeviceFacts().model; });
}

// A model without an entry of its own ends at the catch-all prefixes near the bottom: "iPhone9,1"
// gives 10001 and "iPad5,1" gives 10002. Those tests must stay last, or they would hide the
// specific ones. Text of any other form gives 0.
int DeviceGenerationCodeForModel(const std::string& model)
{
    struct Exact
    {
        const char* text;
        int code;
    };
    // The order matters: the first matching test decides.
    if (model == "iPhone2,1")
        return 3;
    if (StartsWith(model, "iPhone3,"))
        return 8;
    if (StartsWith(model, "iPhone4,"))
        return 11;
    // NumberAfter starts at index 8, just past the comma: "iPhone5,2" gives 13 and "iPhone5,3"
    // gives 17.
    if (StartsWith(model, "iPhone5,"))
        return NumberAfter(model, 8) > 2 ? 17 : 13;
    if (StartsWith(model, "iPhone6,"))
        return 18;
    if (StartsWith(model, "iPhone7,2"))
        return 21;
    if (StartsWith(model, "iPhone7,1"))
        return 22;
    if (StartsWith(model, "iPhone8,1"))
        return 25;
    if (StartsWith(model, "iPhone8,2"))
        return 26;
    static const Exact kPods[] = {{"iPod1,1", 4}, {"iPod2,1", 5}, {"iPod3,1", 6}, {"iPod4,1", 9}};
    for (const Exact& entry : kPods)
    {
        if (model == entry.text)
            return entry.code;
    }
    if (StartsWith(model, "iPod5,"))
        return 14;
    if (model == "iPad1,1")
        return 7;
    if (StartsWith(model, "iPad2,"))
        return NumberAfter(model, 6) > 4 ? 15 : 10;
    if (StartsWith(model, "iPad3,"))
        return NumberAfter(model, 6) > 3 ? 16 : 12;
    if (StartsWith(model, "iPad4,"))
    {
        const int n = NumberAfter(model, 6);
        return n >= 7 ? 23 : (n >= 4 ? 20 : 19);
    }
    if (StartsWith(model, "iPad5,") && NumberAfter(model, 6) >= 3)
        return 24;
    if (StartsWith(model, "iPad6,"))
    {
        const int n = NumberAfter(model, 6);
        if (n == 7 || n == 8)
            return 27;
        if (n == 3 || n == 4)
            return 28;
    }
    if (StartsWith(model, "iPhone"))
        return 10001;
    if (StartsWith(model, "iPad"))
        return 10002;
    if (StartsWith(model, "iPod"))
        return 10003;
    return 0;
}

int OrvelDeviceGenerationCode()
{
    // Two threads may both find 0 here and do the lookup; they store the same code, so no lock is
    // needed.
    const int known = s_GenerationCode.load();
    if (known != 0)
        return known;
    const int code = DeviceGenerationCodeForModel(OrvelHardwareModel());
    s_GenerationCode.store(code);
    return code;
}

float ScreenDpiForGenerationCode(int code)
{
    switch (code)
    {
        case 1: case 2: case 3: case 4: case 5: case 6: case 15:
            return 163.0F;
        case 7: case 10:
            return 132.0F;
        case 12: case 16: case 19: case 24: case 27:
            return 264.0F;
        case 22: case 26:
            return 401.0F;
        case 10001: case 10003:
            return 326.0F;
        case 10002:
            return 264.0F;
        default:
            // The cases above are exceptions; the remaining codes from 1 to 28 share one density.
            // Code 21 gives 326, while 0 and 29 give -1. A new generation code above 28 needs this
            // bound raised or a case of its own.
            return code >= 1 && code <= 28 ? 326.0F : -1.0F;
    }
}

float OrvelScreenDpi()
{
    // The lock is held across the lookup so that a value set meanwhile by the shell can't be
    // overwritten by a derived one. OrvelDeviceGenerationCode must not take this lock itself, as
    // std::mutex isn't recursive.
    std::lock_guard<std::mutex> lock(s_CacheLock);
    if (s_ConfiguredDpi >= 0.0F)
        return s_ConfiguredDpi;
    const float dpi = ScreenDpiForGenerationCode(OrvelDeviceGenerationCode());
    if (dpi >= 0.0F)
        s_ConfiguredDpi = dpi;
    return dpi;
}

void OrvelSetConfiguredScreenDpi(float dpi)
{
    std::lock_guard<std::mutex> lock(s_CacheLock);
    s_ConfiguredDpi = dpi;
}

// Settings 3 and 4 scale the screen size by a factor that depends on the generation, 5 to 7 give
// fixed sizes that ignore the screen, and any other setting keeps the screen size. With setting 3,
// generation 8 and a 640 by 960 screen, the factor 0.6 gives 384 by 576.
void TargetRenderingResolution(int targetResolution, int generationCode, int screenWidth, int screenHeight,
                               int& outWidth, int& outHeight)
{
    float factor = 1.0F;
    switch (targetResolution)
    {
        case 3:
            factor = generationCode == 8 ? 0.6F : (generationCode == 7 ? 0.5F : 0.75F);
            break;
        case 4:
            factor = generationCode == 8 ? 0.8F : (generationCode == 7 ? 0.75F : 1.0F);
            break;
        case 5:
            outWidth = 320;
            outHeight = 480;
            return;
        case 6:
            outWidth = 640;
            outHeight = 960;
            return;
        case 7:
            outWidth = 768;
            outHeight = 1024;
            return;
        default:
            break;
    }
    const double wide = static_cast<double>(factor);
    // The casts drop the fraction: 0.75 of 1023 is 767.25 and becomes 767.
    outWidth = static_cast<int>(screenWidth * wide);
    outHeight = static_cast<int>(screenHeight * wide);
}

std::string GetVendorIdentifier()
{
    return OrvelVendorId();
}

std::string GetSystemName()
{
    return OrvelOSName();
}

std::string GetSystemVersion()
{
    return OrvelOSVersion();
}

std::string GetDeviceModel()
{
    return OrvelHardwareModel();
}

int GetDeviceGenerationCode()
{
    return OrvelDeviceGenerationCode();
}

std::string GetOperatingSystemText()
{
    return GetSystemName() + " " + GetSystemVersion();
}

std::string GetProcessorText()
{
    utsname names{};
    if (uname(&names) != 0 || names.machine[0] == '\0')
        return "UNKNOWN";
    return names.machine;
}

int32_t PhysicalMemoryMegabytes()
{
    static const int32_t s_Megabytes = [] {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGE_SIZE);
        // Both factors are widened to 64 bits before they are multiplied, so the byte count fits
        // where long has 32 bits. The shift by 20 turns bytes into MiB: 262144 pages of 4096 bytes
        // give 1024.
        if (pages > 0 && pageSize > 0)
            return static_cast<int32_t>((static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize)) >> 20);
        struct sysinfo info{};
        if (sysinfo(&info) == 0)
            return static_cast<int32_t>((static_cast<uint64_t>(info.totalram) * info.mem_unit) >> 20);
        return 0;
    }();
    return s_Megabytes;
}

std::string GetDocumentsFolder()
{
    return PlatformSearchPathForDirectory(kPlatformDocumentDirectory);
}

std::string GetLibraryFolder()
{
    return PlatformSearchPathForDirectory(kPlatformLibraryDirectory);
}

std::string GetCachesFolder()
{
    return PlatformSearchPathForDirectory(kPlatformCachesDirectory);
}

int ExcludeFromBackup(const std::string& path)
{
    return SetExcludedFromBackup(path);
}

std::optional<std::string> EngineGetLaunchStoryboardName()
{
    static const std::optional<std::string> s_Name = []() -> std::optional<std::string> {
        const std::optional<PropertyValue> value = MainBundleInfoValue("UILaunchStoryboardName");
        if (!value || value->kind != PropertyValue::kString)
            return std::nullopt;
        return value->text;
    }();
    return s_Name;
}

int32_t InternetReachabilityFromFlags(bool readable, uint32_t flags)
{
    if (!readable || (flags & kReachabilityReachable) == 0)
        return 0;
    const bool wwan = (flags & kReachabilityIsWWAN) != 0;
    // A route that still needs a connection counts as unreachable, except over the carrier's
    // network, where it still yields 1.
    if ((flags & kReachabilityConnectionRequired) != 0 && !wwan)
        return 0;
    return wwan ? 1 : 2;
}

int32_t GetInternetReachability()
{
    uint32_t flags = 0;
    const bool readable = GetDefaultRouteReachabilityFlags(flags);
    return InternetReachabilityFromFlags(readable, flags);
}

bool GetIdleTimerEnabled()
{
    return !IsIdleTimerDisabled();
}

void SetIdleTimerEnabled(bool enabled)
{
    SetIdleTimerDisabled(!enabled);
}

int CompareVersionTexts(const std::string& a, const std::string& b)
{
    size_t positionA = 0;
    size_t positionB = 0;
    // Looping until both texts are used up lets the shorter one supply zeros: "9" against "9.0.1"
    // compares 9 with 9, 0 with 0, then 0 with 1, and gives -1.
    while (positionA < a.size() || positionB < b.size())
    {
        const int partA = VersionPart(a, positionA);
        const int partB = VersionPart(b, positionB);
        if (partA != partB)
            return partA < partB ? -1 : 1;
    }
    return 0;
}

bool IsSystemVersionInRange(const std::string& lower, const std::string& upper)
{
    const std::string version = GetSystemVersion();
    // An empty upper bound reads as version 0, and since parts are never negative, no system
    // version is then in range.
    return CompareVersionTexts(version, lower) >= 0 && CompareVersionTexts(version, upper) < 0;
}

uint64_t MachTicksToNanoseconds(uint64_t ticks)
{
    // Host ticks are nanoseconds of the monotonic clock here: timebase 1/1.
    static const uint32_t s_Numerator = 1;
    static const uint32_t s_Denominator = 1;
    if (s_Denominator == 0)
        return 0;
    return static_cast<uint64_t>(static_cast<unsigned __int128>(ticks) * s_Numerator / s_Denominator);
}

void OpenSystemURL(const std::string& url)
{
    // The URL itself is not repeated: it may carry a token or credentials.
    if (const char* refusal = URLOpenRefusal(url))
        ErrorString(std::string("OpenURL: the URL was not opened: ") + refusal);
    OpenURLWithSystem(url);
}

bool ComputeMD5(const void* bytes, size_t length, uint8_t (&digest)[16])
{
    ComputeMD5Digest(bytes, length, digest);
    return true;
}

std::string PlatformStringToText(const std::string* platformString)
{
    return platformString != nullptr ? *platformString : std::string();
}

std::string TextToPlatformString(const char* text)
{
    if (text == nullptr)
        return std::string();
    // Null and invalid UTF-8 both come back as the empty string, so a caller can't tell them from
    // an empty text.
    std::string value(text);
    return IsValidUtf8(value) ? value : std::string();
}
