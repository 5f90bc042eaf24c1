#include "Runtime/Misc/HardwareReport.h"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <utility>
#include <vector>
#include "Platform/Foundation/BundleInfo.h"
#include "Platform/Foundation/Digest.h"
#include "Platform/Foundation/URL.h"
#include "Platform/System/PlatformSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Streaming/BuildSettings.h"

const char kHardwareReportEndpointKey[] = "OrvelHardwareStatsURL";
const char kHardwareReportSaltKey[] = "OrvelHardwareStatsSalt";

namespace
{
const char kStatsDoneKey[] = "StatsDone";

std::optional<std::string> BundleString(const char* key)
{
    const std::optional<PropertyValue> value = MainBundleInfoValue(key);
    if (!value || value->kind != PropertyValue::kString || value->text.empty())
        return std::nullopt;
    return value->text;
}

// Only an address literal of the loopback network counts: a name such as
// "127.example.com" resolves wherever its owner wants.
bool IsLoopbackHost(const std::string& host)
{
    if (host == "localhost")
        return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// The report's address, or none when it is not configured or not safe.
std::optional<std::string> ReportURL()
{
    const std::optional<std::string> endpoint = BundleString(kHardwareReportEndpointKey);
    if (!endpoint)
        return std::nullopt;
    const std::optional<URL> url = URL::Parse(*endpoint);
    const bool secure = url && url->hasAuthority && !url->hasUserInfo &&
                        (url->scheme == "https" || (url->scheme == "http" && IsLoopbackHost(url->Host())));
    ORVEL_GUARD(secure, "The hardware report endpoint must be an https URL without credentials; no report is sent.",
                std::nullopt);
    std::string text = *endpoint;
    if (text.back() != '/')
        text += '/';
    return text + "HWStats.cgi";
}

std::string Decimal(int64_t value)
{
    return std::to_string(value);
}

// The video memory in whole MB, truncated toward zero. The device's figure is
// not checked: NaN reports 0, and a figure beyond the integer range its limit.
int64_t WholeMegabytes(float megabytes)
{
    if (std::isnan(megabytes))
        return 0;
    if (megabytes >= 9223372036854775808.0F)
        return std::numeric_limits<int64_t>::max();
    if (megabytes <= -9223372036854775808.0F)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(megabytes);
}

} // namespace

std::string FormEscape(const std::string& text)
{
    static const char kDigits[] = "0123456789abcdef";
    static const std::string kReserved = "@&;:<>=?\"'/\\!#%+";
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte == ' ')
            escaped += '+';
        else if (byte < 0x20 || byte > 0x7E || kReserved.find(c) != std::string::npos)
        {
            escaped += '%';
            escaped += kDigits[byte >> 4];
            escaped += kDigits[byte & 15];
        }
        else
            escaped += c;
    }
    return escaped;
}

std::string ShortenedGraphicsVersion(const std::string& version, const std::string& driver)
{
    const size_t position = driver.empty() ? std::string::npos : version.find(driver);
    if (position == std::string::npos || position < 2)
        return version;
    std::string shortened = version;
    shortened.erase(position - 1, driver.size() + 1);
    return shortened;
}

int32_t HardwareReportFlags(bool format1NoColor, bool format3NoColor)
{
    uint32_t flags = (1u << 6) | (1u << 7) | (1u << 11) | (1u << 30) | (1u << 31);
    if (format1NoColor)
        flags |= 1u << 24;
    if (format3NoColor)
        flags |= 1u << 25;
    return static_cast<int32_t>(flags);
}

void SendHardwareReport(WWW*& handle)
{
    PlayerSettings* settings = PlayerSettings::Get();
    if (!IsInteractiveSession() || settings == nullptr || !settings->GetEnableHWStatistics() ||
        ReadPreferenceFlag(kStatsDoneKey, false))
        return;
    const std::optional<std::string> salt = BundleString(kHardwareReportSaltKey);
    const std::optional<std::string> url = ReportURL();
    if (!salt || !url)
        return;
    WritePreferenceFlag(kStatsDoneKey, true);

    const GraphicsCapabilities& caps = GetGraphicsCaps();
    const std::string os = GetOperatingSystemText();
    const std::string cpu = GetProcessorText();
    const std::string gfxVersion = ShortenedGraphicsVersion(caps.fullVersionString, caps.driverVersionString);
    const std::string uuid = GetVendorIdentifier();
    const ScreenManager* screen = ScreenManager::Get();
    char screenText[32];
    std::snprintf(screenText, sizeof(screenText), "%u x %u", screen != nullptr ? unsigned(screen->ScreenWidth()) : 0u,
                  screen != nullptr ? unsigned(screen->ScreenHeight()) : 0u);
    const BuildSettings* build = BuildSettingsIfPresent();
    const std::string hashInput = *salt + uuid + os + cpu + caps.rendererString + caps.vendorString + gfxVersion;
    const std::string hash = MD5HexDigest(hashInput.data(), hashInput.size());

    // Every value is escaped, also those that are plain by nature: the game's
    // version comes from its data.
    const std::vector<std::pair<const char*, std::string>> fields = {
        {"os", os},
        {"cpu", cpu},
        {"gfxname", caps.rendererString},
        {"gfxvendor", caps.vendorString},
        {"gfxversion", gfxVersion},
        {"gfxdriver", caps.driverVersionString},
        {"cpucount", Decimal(GetCpuCount())},
        {"ram", Decimal(PhysicalMemoryMegabytes())},
        {"vram", Decimal(WholeMegabytes(caps.videoMemoryMB))},
        {"screen", screenText},
        {"platform", Decimal(PlayerPlatformCode())},
        {"flags", Decimal(HardwareReportFlags(caps.renderTextureFormat1NoColor, caps.renderTextureFormat3NoColor))},
        {"hash", hash},
        {"appId", std::string(settings->GetIPhoneBundleIdentifier().c_str())},
        {"uuid", uuid},
        {"model", GetDeviceModel()},
        {"orvel", kEngineVersionString},
        {"build", build != nullptr ? std::string(build->GetVersion().c_str()) : std::string("0.0.0")},
    };
    std::string body;
    for (const auto& field : fields)
    {
        if (!body.empty())
            body += '&';
        body += field.first;
        body += '=';
        body += FormEscape(field.second);
    }
    WWWHeaders headers;
    headers["Content-Type"] = "application/x-www-form-urlencoded";
    handle = WWW::Create(url->c_str(), reinterpret_cast<const uint8_t*>(body.data()), static_cast<int32_t>(body.size()),
                         headers);
}

void ReleaseHardwareReport(WWW*& handle)
{
    // Nothing else reads the answer: a report that did not arrive is told
    // here, by the request's own error (the endpoint and the failure, never
    // the salt, which is not part of the request).
    if (handle != nullptr && WWW::IsDone(handle) && handle->ErrorText() != nullptr)
        ErrorString(std::string("The hardware report was not delivered: ") + handle->ErrorText());
    WWW::DropReference(handle);
    handle = nullptr;
}
