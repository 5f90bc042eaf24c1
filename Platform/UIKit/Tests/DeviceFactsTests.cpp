// Device facts: the machine's answers, their overrides and the vendor id.
#include <gtest/gtest.h>
#include <cstdlib>
#include <regex>
#include <sys/utsname.h>
#include "Platform/UIKit/DeviceFacts.h"

// The device's facts are read once per process, at their first use, from the
// machine and the variables set then: each of these needs a process of its own.
TEST(DeviceFactsIsolatedTest, DefaultsComeFromTheMachine)
{
    unsetenv("ORVEL_SYSTEM_NAME");
    unsetenv("ORVEL_SYSTEM_VERSION");
    unsetenv("ORVEL_DEVICE_MODEL");
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    const DeviceFacts& facts = CurrentDeviceFacts();
    EXPECT_EQ(facts.systemName, names.sysname);
    EXPECT_EQ(facts.model, names.machine);
    EXPECT_TRUE(std::regex_match(facts.systemVersion, std::regex("[0-9]+(\\.[0-9]+)*"))) << facts.systemVersion;
    EXPECT_EQ(std::string(names.release).rfind(facts.systemVersion, 0), 0u);
    // The shell's version checks follow the platform layers, not the kernel.
    EXPECT_EQ(facts.interfaceVersion, kPlatformInterfaceVersion);
    EXPECT_EQ(facts.idiom, kDeviceIdiomPhone);
}

TEST(DeviceFactsIsolatedTest, VariablesOverrideTheMachine)
{
    setenv("ORVEL_SYSTEM_NAME", "iPhone OS", 1);
    setenv("ORVEL_SYSTEM_VERSION", "8.4", 1);
    setenv("ORVEL_DEVICE_MODEL", "iPad4,7", 1);
    setenv("ORVEL_VENDOR_ID", "01234567-89AB-CDEF-0123-456789ABCDEF", 1);
    const DeviceFacts& facts = CurrentDeviceFacts();
    EXPECT_EQ(facts.systemName, "iPhone OS");
    EXPECT_EQ(facts.systemVersion, "8.4");
    EXPECT_EQ(facts.interfaceVersion, "8.4");
    EXPECT_EQ(facts.model, "iPad4,7");
    EXPECT_EQ(facts.idiom, kDeviceIdiomPad);
    EXPECT_TRUE(facts.hasVendorIdentifier);
    EXPECT_EQ(facts.vendorIdentifier, "01234567-89AB-CDEF-0123-456789ABCDEF");
}

TEST(DeviceFactsIsolatedTest, EmptyVendorVariableMeansTheDeviceGivesNone)
{
    setenv("ORVEL_VENDOR_ID", "", 1);
    EXPECT_FALSE(CurrentDeviceFacts().hasVendorIdentifier);
    EXPECT_EQ(CurrentDeviceFacts().vendorIdentifier, "");
}

TEST(DeviceFacts, VendorIdentifierIsAStableUuidPerVendor)
{
    const std::string first = ComputeVendorIdentifier("com.example");
    if (first.empty())
        GTEST_SKIP() << "this machine has no machine id";
    EXPECT_TRUE(std::regex_match(first, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")))
        << first;
    EXPECT_EQ(ComputeVendorIdentifier("com.example"), first);
    EXPECT_NE(ComputeVendorIdentifier("org.other"), first);
}
