// Device generation codes, screen DPI, rendering resolution, reachability,
// system-version ranges and the other small platform services.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include "Platform/Foundation/BundleInfo.h"
#include "Platform/UIKit/DeviceFacts.h"
#include "Platform/UIKit/IdleTimer.h"
#include "Platform/UIKit/OpenURL.h"
#include "Platform/UIKit/TestSupport/ReachabilityTestControls.h"
#include "Runtime/Core/Utilities/DeviceIdentification.h"

TEST(DeviceGeneration, ModelTextsGiveTheirCodes)
{
    const struct
    {
        const char* model;
        int code;
    } cases[] = {
        {"iPhone2,1", 3},   {"iPhone2,2", 10001}, {"iPhone3,1", 8},    {"iPhone4,1", 11},   {"iPhone5,1", 13},
        {"iPhone5,2", 13},  {"iPhone5,3", 17},    {"iPhone5,4", 17},   {"iPhone6,2", 18},   {"iPhone7,2", 21},
        {"iPhone7,1", 22},  {"iPhone8,1", 25},    {"iPhone8,2", 26},   {"iPhone9,1", 10001}, {"iPod1,1", 4},
        {"iPod2,1", 5},     {"iPod3,1", 6},       {"iPod4,1", 9},      {"iPod4,2", 10003},  {"iPod5,1", 14},
        {"iPod7,1", 10003}, {"iPad1,1", 7},       {"iPad1,2", 10002},  {"iPad2,4", 10},     {"iPad2,5", 15},
        {"iPad3,3", 12},    {"iPad3,4", 16},      {"iPad4,1", 19},     {"iPad4,4", 20},     {"iPad4,7", 23},
        {"iPad5,1", 10002}, {"iPad5,3", 24},      {"iPad6,3", 28},     {"iPad6,4", 28},     {"iPad6,7", 27},
        {"iPad6,8", 27},    {"iPad6,11", 10002},  {"x86_64", 0},       {"", 0},             {"iphone5,2", 0},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(DeviceGenerationCodeForModel(entry.model), entry.code) << entry.model;
}

// The device's texts are cached at their first use, for the process: the
// tests that set the device's facts and read them through the engine need a
// process in which nothing has read them yet.
TEST(DeviceGenerationIsolatedTest, TheDevicesCodeComesFromItsModel)
{
    CurrentDeviceFacts().model = "iPhone5,3";
    EXPECT_EQ(OrvelHardwareModel(), "iPhone5,3");
    EXPECT_EQ(OrvelDeviceGenerationCode(), 17);
    EXPECT_EQ(GetDeviceGenerationCode(), 17);
    EXPECT_EQ(GetDeviceModel(), "iPhone5,3");
}

TEST(DeviceGenerationIsolatedTest, UnknownModelIsLookedUpAgainButTheModelTextIsCached)
{
    CurrentDeviceFacts().model = "Toaster1,1";
    EXPECT_EQ(OrvelDeviceGenerationCode(), 0);
    EXPECT_EQ(OrvelDeviceGenerationCode(), 0);
    // The model text was cached at the first call, so a later change is not seen.
    CurrentDeviceFacts().model = "iPad4,7";
    EXPECT_EQ(OrvelHardwareModel(), "Toaster1,1");
}

TEST(ScreenDpi, TableByGenerationCode)
{
    const struct
    {
        int code;
        float dpi;
    } cases[] = {
        {1, 163},   {6, 163},  {15, 163}, {7, 132},  {10, 132},  {12, 264},    {16, 264},    {19, 264},
        {24, 264},  {27, 264}, {22, 401}, {26, 401}, {8, 326},   {28, 326},    {13, 326},    {10001, 326},
        {10003, 326}, {10002, 264}, {0, -1}, {29, -1}, {-5, -1}, {10004, -1},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(ScreenDpiForGenerationCode(entry.code), entry.dpi) << entry.code;
}

TEST(ScreenDpiIsolatedTest, KnownGenerationBecomesTheConfiguredValue)
{
    CurrentDeviceFacts().model = "iPhone7,1";
    EXPECT_EQ(OrvelScreenDpi(), 401.0F);
    // Once stored it no longer depends on the table.
    OrvelSetConfiguredScreenDpi(200.0F);
    EXPECT_EQ(OrvelScreenDpi(), 200.0F);
}

TEST(ScreenDpiIsolatedTest, UnknownGenerationLeavesTheValueUnconfigured)
{
    CurrentDeviceFacts().model = "Toaster1,1";
    EXPECT_EQ(OrvelScreenDpi(), -1.0F);
    EXPECT_EQ(OrvelScreenDpi(), -1.0F);
    OrvelSetConfiguredScreenDpi(0.0F);
    EXPECT_EQ(OrvelScreenDpi(), 0.0F);
}

TEST(TargetResolution, ScalesTheScreenOrFixesTheSize)
{
    const struct
    {
        int setting;
        int generation;
        int screenWidth, screenHeight;
        int width, height;
    } cases[] = {
        {3, 8, 320, 480, 192, 288},    {3, 7, 768, 1024, 384, 512},   {3, 21, 750, 1334, 562, 1000},
        {4, 8, 320, 480, 256, 384},    {4, 7, 768, 1024, 576, 768},   {4, 21, 750, 1334, 750, 1334},
        {5, 21, 750, 1334, 320, 480},  {6, 21, 750, 1334, 640, 960},  {7, 21, 750, 1334, 768, 1024},
        {0, 21, 750, 1334, 750, 1334}, {9, 8, 320, 480, 320, 480},    {-1, 7, 1, 1, 1, 1},
    };
    for (const auto& entry : cases)
    {
        int width = -1;
        int height = -1;
        TargetRenderingResolution(entry.setting, entry.generation, entry.screenWidth, entry.screenHeight, width, height);
        EXPECT_EQ(width, entry.width) << entry.setting << " on " << entry.generation;
        EXPECT_EQ(height, entry.height) << entry.setting << " on " << entry.generation;
    }
}

TEST(Reachability, FlagsMapToTheThreeAnswers)
{
    const struct
    {
        bool readable;
        uint32_t flags;
        int32_t answer;
    } cases[] = {
        {true, kReachabilityReachable | kReachabilityIsWWAN, 1},
        {true, kReachabilityReachable, 2},
        {true, kReachabilityReachable | kReachabilityConnectionRequired, 0},
        {true, kReachabilityReachable | kReachabilityConnectionRequired | kReachabilityIsWWAN, 1},
        {true, kReachabilityIsWWAN, 0},
        {true, 0, 0},
        {false, kReachabilityReachable, 0},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(InternetReachabilityFromFlags(entry.readable, entry.flags), entry.answer) << entry.flags;

    SetReachabilityFlagsForTesting(kReachabilityReachable | kReachabilityIsWWAN);
    EXPECT_EQ(GetInternetReachability(), 1);
    SetReachabilityFlagsForTesting(kReachabilityReachable);
    EXPECT_EQ(GetInternetReachability(), 2);
    SetReachabilityUnavailableForTesting();
    EXPECT_EQ(GetInternetReachability(), 0);
}

TEST(SystemVersion, NumericComparisonAndRanges)
{
    const struct
    {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"8.10", "8.9", 1}, {"8.4", "9.0", -1}, {"9", "9.0", 0}, {"9.0.1", "9.0", 1},
        {"10.0", "9.3", 1}, {"", "0", 0},       {"7.1.2", "7.1.2", 0},
    };
    for (const auto& entry : cases)
    {
        const int result = CompareVersionTexts(entry.a, entry.b);
        EXPECT_EQ((result > 0) - (result < 0), entry.sign) << entry.a << " vs " << entry.b;
    }
}

TEST(SystemVersionIsolatedTest, RangesCompareTheDevicesVersion)
{
    CurrentDeviceFacts().systemVersion = "8.4";
    EXPECT_TRUE(IsSystemVersionInRange("8.0", "9.0"));
    EXPECT_FALSE(IsSystemVersionInRange("8.5", "9.0"));
    EXPECT_TRUE(IsSystemVersionInRange("8.4", "8.4.1"));
}

TEST(SystemVersionIsolatedTest, UpperBoundIsExcluded)
{
    CurrentDeviceFacts().systemName = "iPhone OS";
    CurrentDeviceFacts().systemVersion = "9.0";
    EXPECT_FALSE(IsSystemVersionInRange("8.0", "9.0"));
    EXPECT_TRUE(IsSystemVersionInRange("9.0", "10.0"));
    EXPECT_EQ(GetOperatingSystemText(), "iPhone OS 9.0");
}

TEST(VendorIdentifierIsolatedTest, MissingIdentifierGivesTheEmptyText)
{
    CurrentDeviceFacts().hasVendorIdentifier = false;
    CurrentDeviceFacts().vendorIdentifier = "stale";
    EXPECT_EQ(OrvelVendorId(), "");
    EXPECT_EQ(GetVendorIdentifier(), "");
}

TEST(PlatformServices, MachineFacts)
{
    EXPECT_GT(PhysicalMemoryMegabytes(), 0);
    EXPECT_NE(GetProcessorText(), "");
    EXPECT_EQ(MachTicksToNanoseconds(123456789ULL), 123456789ULL);
    EXPECT_EQ(MachTicksToNanoseconds(~0ULL), ~0ULL);
}

// The application's folders and the launch storyboard's name are taken once
// per process, at their first use.
TEST(PlatformServicesIsolatedTest, FoldersFollowTheHomeOverride)
{
    setenv("ORVEL_HOME", "/var/tmp/orvel-device-home", 1);
    EXPECT_EQ(GetDocumentsFolder(), "/var/tmp/orvel-device-home/Documents");
    EXPECT_EQ(GetLibraryFolder(), "/var/tmp/orvel-device-home/Library");
    EXPECT_EQ(GetCachesFolder(), "/var/tmp/orvel-device-home/Library/Caches");
}

TEST(PlatformServices, IdleTimerEnabledIsTheNegationOfDisabled)
{
    EXPECT_TRUE(GetIdleTimerEnabled());
    SetIdleTimerEnabled(false);
    EXPECT_TRUE(IsIdleTimerDisabled());
    EXPECT_FALSE(GetIdleTimerEnabled());
    SetIdleTimerEnabled(true);
    EXPECT_FALSE(IsIdleTimerDisabled());
}

TEST(PlatformServicesIsolatedTest, LaunchStoryboardNameIsCopiedOnFirstCall)
{
    MainBundleInfo()["UILaunchStoryboardName"] = PropertyValue::String("LaunchScreen");
    EXPECT_EQ(EngineGetLaunchStoryboardName(), std::optional<std::string>("LaunchScreen"));
    MainBundleInfo()["UILaunchStoryboardName"] = PropertyValue::String("Other");
    EXPECT_EQ(EngineGetLaunchStoryboardName(), std::optional<std::string>("LaunchScreen"));
}

TEST(PlatformServicesIsolatedTest, NoLaunchStoryboardGivesNone)
{
    MainBundleInfo().erase("UILaunchStoryboardName");
    EXPECT_FALSE(EngineGetLaunchStoryboardName().has_value());
}

TEST(PlatformServices, DigestAndTextConversions)
{
    uint8_t digest[16] = {};
    EXPECT_TRUE(ComputeMD5("abc", 3, digest));
    EXPECT_EQ(digest[0], 0x90);
    EXPECT_EQ(digest[15], 0x72);

    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"plain", "plain"},      {"caf\xC3\xA9", "caf\xC3\xA9"},      {"\xF0\x9F\x99\x82", "\xF0\x9F\x99\x82"},
        {"bad \xC3", ""},        {"\xC0\xAF", ""},                    {"\xED\xA0\x80", ""},
        {"\xF4\x90\x80\x80", ""}, {"\xFF", ""},                       {"", ""},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(TextToPlatformString(entry.text), entry.expected) << entry.text;
    EXPECT_EQ(TextToPlatformString(nullptr), "");
    const std::string platform = "x";
    EXPECT_EQ(PlatformStringToText(&platform), "x");
    EXPECT_EQ(PlatformStringToText(nullptr), "");
}

TEST(PlatformServices, OpenSystemURLHandsTheURLToThePlatform)
{
    SetURLOpenerProgram("");
    OpenSystemURL("https://example.com/help");
    ASSERT_EQ(GetRequestedURLs().size(), 1u);
    EXPECT_EQ(GetRequestedURLs()[0], "https://example.com/help");
}
