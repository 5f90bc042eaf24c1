// The main bundle's information dictionary.
#include <gtest/gtest.h>
#include <cstdlib>
#include "Platform/Foundation/BundleInfo.h"
#include "Platform/Foundation/Tests/ScratchFolder.h"

using foundation_test::ScratchFolder;

// The bundle's folder and dictionary are read once per process, at their first
// use: this needs a process in which nothing has asked yet.
TEST(BundleInfoIsolatedTest, ReadsInfoFileOfTheConfiguredBundle)
{
    ScratchFolder folder("bundle");
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(folder.File("Info.prefs"),
                                    EncodePropertyDictionary({
                                        {"UILaunchStoryboardName", PropertyValue::String("Launch Screen")},
                                        {"UISupportedInterfaceOrientations",
                                         PropertyValue::StringList({"Portrait", "LandscapeLeft"})},
                                        {"BundleIdentifier", PropertyValue::String("com.example.game")},
                                    }),
                                    error));
    ASSERT_EQ(setenv("ORVEL_BUNDLE", folder.Path().c_str(), 1), 0);

    EXPECT_EQ(MainBundleFolder(), folder.Path());
    EXPECT_EQ(MainBundleInfoValue("UILaunchStoryboardName"), PropertyValue::String("Launch Screen"));
    EXPECT_EQ(MainBundleInfoValue("UISupportedInterfaceOrientations")->list.size(), 2u);
    EXPECT_FALSE(MainBundleInfoValue("Missing").has_value());
    EXPECT_EQ(MainBundleIdentifier(), "com.example.game");
}

TEST(BundleInfo, IdentifierThatCouldLeaveTheFolderIsNotUsed)
{
    const PropertyDictionary original = MainBundleInfo();
    const char* unusable[] = {"", "../../etc/passwd", "a/b", ".."};
    for (const char* identifier : unusable)
    {
        MainBundleInfo()["BundleIdentifier"] = PropertyValue::String(identifier);
        EXPECT_EQ(MainBundleIdentifier(), program_invocation_short_name) << identifier;
    }
    MainBundleInfo()["BundleIdentifier"] = PropertyValue::Integer(3);
    EXPECT_EQ(MainBundleIdentifier(), program_invocation_short_name);
    MainBundleInfo() = original;
}
