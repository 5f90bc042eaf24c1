#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Device identity and small platform services asked by the engine and the
// shell. Values marked cached are taken on first use and kept.

// ---- Shell side ----
std::string OrvelVendorId();   // cached; empty when the device gives none
std::string OrvelOSName();     // cached
std::string OrvelOSVersion();  // cached
std::string OrvelHardwareModel(); // cached; the "hw.machine" system value, e.g. "iPhone7,2"
// The generation code of the hardware model; cached once known (a model
// without an entry, code 0, is looked up again on every call).
int OrvelDeviceGenerationCode();
// The configured screen DPI when it is 0 or more, else the DPI of the
// device generation, which then becomes the configured value. -1.0 when
// neither is known.
float OrvelScreenDpi();
// The configured DPI (-1.0 = not configured); set by the shell.
void OrvelSetConfiguredScreenDpi(float dpi);

// The generation code of a hardware model text (0 for an unknown one).
int DeviceGenerationCodeForModel(const std::string& model);
// The DPI of a generation code; -1.0 when the code has no entry.
float ScreenDpiForGenerationCode(int code);
// The rendering size for a "targetResolution" setting on a screen of the
// given size and a device of the given generation.
void TargetRenderingResolution(int targetResolution, int generationCode, int screenWidth, int screenHeight,
                               int& outWidth, int& outHeight);

// ---- Engine side ----
std::string GetVendorIdentifier();
std::string GetSystemName();
std::string GetSystemVersion();
std::string GetDeviceModel();
int GetDeviceGenerationCode();
// "<system name> <system version>".
std::string GetOperatingSystemText();
// The machine's architecture name; "UNKNOWN" when none.
std::string GetProcessorText();
// Cached; the machine's physical memory in MiB.
int32_t PhysicalMemoryMegabytes();

std::string GetDocumentsFolder();
std::string GetLibraryFolder();
std::string GetCachesFolder();
// Keeps the file or folder out of device backups; 0 or -1 as the system call answers.
int ExcludeFromBackup(const std::string& path);
// The bundle information key "UILaunchStoryboardName", copied on the first
// call; none when absent.
std::optional<std::string> EngineGetLaunchStoryboardName();

// 0 not reachable, 1 through the carrier's data network, 2 through a local network.
int32_t GetInternetReachability();
// The same mapping from the reachability flags (`readable` false: no flags).
int32_t InternetReachabilityFromFlags(bool readable, uint32_t flags);

bool GetIdleTimerEnabled();
void SetIdleTimerEnabled(bool enabled);

// Numeric comparison of dotted version texts ("8.10" > "8.9"; a missing
// part counts as 0): negative, 0 or positive.
int CompareVersionTexts(const std::string& a, const std::string& b);
// Whether the system version is at least `lower` and below `upper`.
bool IsSystemVersionInRange(const std::string& lower, const std::string& upper);

// Host ticks to nanoseconds with the host timebase (read once).
uint64_t MachTicksToNanoseconds(uint64_t ticks);

// Asks the system to open the URL (web URLs only reach a browser); any
// other, or one holding a control character, is refused with an error.
void OpenSystemURL(const std::string& url);
// The MD5 digest of the bytes; true.
bool ComputeMD5(const void* bytes, size_t length, uint8_t (&digest)[16]);

// Texts crossing to and from platform strings: an invalid UTF-8 text gives
// the empty string.
std::string PlatformStringToText(const std::string* platformString);
std::string TextToPlatformString(const char* text);
