// The shell hands the font code its font folders, its fallback families and
// its catalogue of the system's faces, as the process entry installs them.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Classes/Orvel/ShellFontTables.h"
#include "Classes/Orvel/SystemFontCatalogue.h"
#include "Classes/OrvelProcessEntry.h"
#include "Runtime/Text/SystemFontTables.h"

namespace
{
// Installs the shell's tables into the font code's process-wide slot, checks each of the three
// functions through the getter, and puts the earlier tables back at the end so that later tests in
// the process see what they had.
TEST(ShellFontTables, TheFontCodeGetsTheShellsFoldersFallbacksAndEveryCataloguedFace)
{
    // Held by value: the install below replaces the tables, so a reference would leave nothing to
    // restore from.
    const SystemFontTables before = GetSystemFontTables();
    InstallShellFontTables();
    const SystemFontTables& tables = GetSystemFontTables();
    ASSERT_NE(tables.directories, nullptr);
    ASSERT_NE(tables.fillCatalogue, nullptr);
    EXPECT_STREQ(tables.directories()[0], OrvelSystemFontDirectories()[0]);
    ASSERT_NE(tables.fallbackNames, nullptr);
    std::vector<std::string> fallbacks;
    // The list carries no count; a null pointer ends it.
    for (const char* const* name = tables.fallbackNames(); *name != nullptr; ++name)
        fallbacks.push_back(*name);
    EXPECT_EQ(fallbacks, (std::vector<std::string>{"Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC", "PingFang TC",
                                                   "PingFang SC", "AppleSDGothic Neo", ".Sukhumvit Set UI",
                                                   "AppleGothic", "Noto Sans Yi", "Helvetica", ".LastResort"}));

    SystemFontFaceMap faces;
    tables.fillCatalogue(faces);
    SystemFontCatalogue expected;
    BuildSystemFontCatalogue(expected);
    ASSERT_FALSE(expected.files.empty());
    // Equal sizes, with every expected stem found below, also rule out extra entries.
    ASSERT_EQ(faces.size(), expected.files.size()) << "one entry per catalogued file";
    for (const auto& [stem, table] : expected.files)
    {
        const auto found = faces.find(stem);
        ASSERT_NE(found, faces.end()) << stem;
        ASSERT_EQ(found->second.size(), table.size()) << stem;
        for (const auto& [index, face] : table)
        {
            const SystemFontFaceRecord& record = found->second.at(index);
            EXPECT_EQ(record.family, face.familyName) << stem << " " << index;
            EXPECT_EQ(record.styleName, face.styleName) << stem << " " << index;
            EXPECT_EQ(record.styleFlags, face.styleFlags) << stem << " " << index;
            EXPECT_EQ(record.faceFlags, face.faceFlags) << stem << " " << index;
        }
    }
    // A filled map is left as it is.
    faces.begin()->second.clear();
    // One face table was emptied but the map still has its stems, so this second call must return
    // without refilling that table.
    tables.fillCatalogue(faces);
    EXPECT_TRUE(faces.begin()->second.empty());
    // Reached after the last use of `tables`, whose contents this call replaces.
    SetSystemFontTables(before);
}
} // namespace
