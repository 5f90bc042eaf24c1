/*
 * Describes the machine once, from uname and then from environment variables that take precedence,
 * and hands out the result as a single changeable object. The order matters, since the idiom is
 * derived from the model after its override. The vendor identifier comes from the environment or
 * from a hash of the machine id and the bundle's vendor part.
 */
#include "Platform/UIKit/DeviceFacts.h"
#include <cstdio>
#include <cstdlib>
#include <sys/utsname.h>
#include "Platform/Foundation/BundleInfo.h"
#include "Platform/Foundation/Digest.h"
#include "Platform/Foundation/PropertyFile.h"

namespace
{
// "6.1.0-13-amd64" -> "6.1.0": the part a numeric version compare can use.
std::string NumericPrefix(const std::string& release)
{
    size_t end = 0;
    while (end < release.size() && ((release[end] >= '0' && release[end] <= '9') || release[end] == '.'))
        ++end;
    // Drops dots left at the end of the scan: "5.15.x" is scanned to "5.15." and returned as
    // "5.15". A release that starts with a letter gives an empty string.
    while (end > 0 && release[end - 1] == '.')
        --end;
    return release.substr(0, end);
}

// An unset or empty variable leaves the field as it was.
void Override(const char* variable, std::string& field)
{
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != '\0')
        field = value;
}

// The vendor is the bundle identifier up to its last dot.
std::string VendorOfBundle()
{
    const std::string identifier = MainBundleIdentifier();
    const size_t dot = identifier.rfind('.');
    // "com.example.game" gives "com.example"; an identifier without a dot is its own vendor.
    return dot == std::string::npos ? identifier : identifier.substr(0, dot);
}

DeviceFacts ReadDeviceFacts()
{
    DeviceFacts facts;
    utsname names{};
    // If uname fails, these three fields stay empty unless a variable fills them.
    if (uname(&names) == 0)
    {
        facts.systemName = names.sysname;
        facts.systemVersion = NumericPrefix(names.release);
        facts.model = names.machine;
    }
    Override("ORVEL_SYSTEM_NAME", facts.systemName);
    Override("ORVEL_SYSTEM_VERSION", facts.systemVersion);
    Override("ORVEL_SYSTEM_VERSION", facts.interfaceVersion);
    Override("ORVEL_DEVICE_MODEL", facts.model);

    const char* vendorId = std::getenv("ORVEL_VENDOR_ID");
    // Override would ignore an empty value, but here it counts: set and empty means no identifier,
    // and the hash is not computed.
    if (vendorId != nullptr)
        facts.vendorIdentifier = vendorId;
    else
        facts.vendorIdentifier = ComputeVendorIdentifier(VendorOfBundle());
    facts.hasVendorIdentifier = !facts.vendorIdentifier.empty();
    // Searching back from position 0 tests the prefix alone: "iPad4,1" is a pad, "x86_64" a phone.
    // Changing the model later does not update the idiom.
    facts.idiom = facts.model.rfind("iPad", 0) == 0 ? kDeviceIdiomPad : kDeviceIdiomPhone;
    return facts;
}
} // namespace

DeviceFacts& CurrentDeviceFacts()
{
    // Read once, on the first call; environment changes after that are not seen.
    static DeviceFacts s_Facts = ReadDeviceFacts();
    return s_Facts;
}

std::string ComputeVendorIdentifier(const std::string& vendor)
{
    std::string machineId;
    bool missing = false;
    std::string error;
    if (!ReadWholeFile("/etc/machine-id", machineId, missing, error))
        return std::string();
    // The file's closing newline must not enter the hash, or the same id with and without it would
    // give two identifiers.
    while (!machineId.empty() && (machineId.back() == '\n' || machineId.back() == ' '))
        machineId.pop_back();
    if (machineId.empty())
        return std::string();
    // The raw machine id is never handed out: each vendor sees its own hash.
    const std::string material = machineId + "\n" + vendor;
    uint8_t digest[16];
    if (!ComputeMD5Digest(material.data(), material.size(), digest))
        return std::string();
    // 32 hex digits, 4 hyphens and the terminator make 37.
    char text[37];
    std::snprintf(text, sizeof(text), "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", digest[0],
                  digest[1], digest[2], digest[3], digest[4], digest[5], digest[6], digest[7], digest[8], digest[9],
                  digest[10], digest[11], digest[12], digest[13], digest[14], digest[15]);
    return text;
}
