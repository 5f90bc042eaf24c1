#pragma once
#include <string>

enum DeviceIdiom
{
    kDeviceIdiomPhone = 0,
    kDeviceIdiomPad = 1,
};

// The platform layers provide the interfaces of this system version: OpenGL ES
// 3.0 contexts, launch storyboards, the later font catalogue.
inline constexpr const char* kPlatformInterfaceVersion = "9.3";

// What the device says about itself. Filled on first use from the real
// machine, with these variables overriding: ORVEL_SYSTEM_NAME,
// ORVEL_SYSTEM_VERSION, ORVEL_DEVICE_MODEL (the hardware model text, such as
// "iPhone7,2"), ORVEL_VENDOR_ID (an empty value: the device gives none).
// Start-up code and tests may change the fields afterwards.
struct DeviceFacts
{
    std::string systemName;    // the kernel's name by default
    std::string systemVersion; // the kernel's release, up to its first non-numeric part
    // The system version whose interfaces the platform layers provide: what the
    // shell's version checks compare against (the kernel's release says nothing
    // about them). ORVEL_SYSTEM_VERSION sets it as it sets systemVersion.
    std::string interfaceVersion = kPlatformInterfaceVersion;
    std::string model;         // the machine's hardware name by default
    bool hasVendorIdentifier = false;
    std::string vendorIdentifier; // upper-case UUID text
    int idiom = kDeviceIdiomPhone; // pad for "iPad" models
};

DeviceFacts& CurrentDeviceFacts();

// The identifier the vendor's applications share on this machine: an MD5 of
// the machine id and `vendor`, as a UUID text; empty when the machine has no id.
std::string ComputeVendorIdentifier(const std::string& vendor);
