// The manifest of registered script-call names against its per-class counts.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <string_view>
#include "Runtime/Durnex/InternalCallManifest.h"

namespace
{
const std::string_view kPrefix = "OrvelEngine.";

// "OrvelEngine.Class::Member" split into class and member; false when malformed.
bool SplitRegisteredName(std::string_view name, std::string_view& className, std::string_view& member)
{
    // Taking the substring clamps to the name's length, so a name shorter than the prefix compares
    // unequal here and remove_prefix never cuts more than there is.
    if (name.substr(0, kPrefix.size()) != kPrefix)
        return false;
    name.remove_prefix(kPrefix.size());
    const size_t colons = name.find("::");
    // The class part may not be empty and a second separator is refused: "A::B::C" has colons at 1
    // and the search from 3 finds another. For "Transform::INTERNAL_get_position" colons is 9, so
    // the member starts at 11.
    if (colons == std::string_view::npos || colons == 0 || name.find("::", colons + 2) != std::string_view::npos)
        return false;
    className = name.substr(0, colons);
    member = name.substr(colons + 2);
    // Both outputs are already set when an empty member makes this false, so callers must go by
    // the result. The views point into the caller's text and live no longer than it does.
    return !member.empty();
}
} // namespace

TEST(InternalCallManifestTest, ClassTableCountsAddUpToTheWholeManifest)
{
    const auto classes = InternalCallManifestClasses();
    ASSERT_EQ(classes.size(), size_t(kInternalCallManifestClassCount));
    int total = 0;
    std::set<std::string> seen;
    for (const InternalCallClassCount& entry : classes)
    {
        EXPECT_GT(entry.callCount, 0) << entry.className;
        // The second part of the insert result is false for a name already in the set, which is
        // how a repeated class shows.
        EXPECT_TRUE(seen.insert(entry.className).second) << "class listed twice: " << entry.className;
        total += entry.callCount;
    }
    EXPECT_EQ(total, kInternalCallManifestSize);
    EXPECT_EQ(InternalCallManifestNames().size(), size_t(kInternalCallManifestSize));
}

TEST(InternalCallManifestTest, NamesComeInClassBlocksOfTheTablesOrderAndCounts)
{
    const auto names = InternalCallManifestNames();
    size_t next = 0;
    for (const InternalCallClassCount& entry : InternalCallManifestClasses())
    {
        for (int i = 0; i < entry.callCount; ++i, ++next)
        {
            // This has to stop the test, not just record a failure, because the next lines index
            // names with next.
            ASSERT_LT(next, names.size()) << "names run out inside the block of " << entry.className;
            std::string_view className, member;
            ASSERT_TRUE(SplitRegisteredName(names[next], className, member)) << names[next];
            // The class is compared with the prefix already cut off, so the table's entries carry
            // no "OrvelEngine." of their own.
            EXPECT_EQ(className, entry.className) << "call " << i << " of the block: " << names[next];
        }
    }
    // Counts that are too small pass the loops above unnoticed; only this comparison catches the
    // names they leave over.
    EXPECT_EQ(next, names.size()) << "names left over after the last class block";
}

TEST(InternalCallManifestTest, NamesAreUniqueRegisteredNamesWithoutParameterLists)
{
    std::set<std::string_view> seen;
    for (const char* name : InternalCallManifestNames())
    {
        ASSERT_NE(name, nullptr);
        const std::string_view text(name);
        std::string_view className, member;
        EXPECT_TRUE(SplitRegisteredName(text, className, member)) << text;
        // The argument is a set of characters, not a substring: a single space, bracket, ampersand
        // or comma fails the name.
        EXPECT_EQ(text.find_first_of("( )&,"), std::string_view::npos) << text;
        EXPECT_TRUE(seen.insert(text).second) << "registered twice: " << text;
    }
}

TEST(InternalCallManifestTest, FindsRegisteredNamesOnlyInTheirExactForm)
{
    const auto names = InternalCallManifestNames();
    const struct
    {
        std::string_view name;
        bool found;
    } cases[] = {
        {names.front(), true},
        {names.back(), true},
        {"OrvelEngine.Transform::INTERNAL_get_position", true},
        {"OrvelEngine.Object::Destroy", true},
        {"OrvelEngine.DurnexBehaviour::.ctor", true},
        {"OrvelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_Authenticate", true},
        {"OrvelEngine.Sprites.DataUtility::GetOuterUV", true},
        // Lookup names carry a parameter list; the manifest holds the cut form.
        {"OrvelEngine.Transform::INTERNAL_get_position(OrvelEngine.Vector3&)", false},
        {"Transform::INTERNAL_get_position", false},
        {"orvelengine.transform::internal_get_position", false},
        {"OrvelEngine.Transform::", false},
        // Managed members are not script calls.
        {"OrvelEngine.Transform::get_position", false},
        {"", false},
    };
    for (const auto& c : cases)
    {
        const int32_t index = FindInternalCallManifestIndex(c.name);
        EXPECT_EQ(index >= 0, c.found) << c.name;
        if (index >= 0)
        {
            ASSERT_LT(index, kInternalCallManifestSize);
            EXPECT_EQ(std::string_view(names[index]), c.name);
        }
    }
    // The index must be the name's own position, since other tests use it as a subscript into
    // arrays laid out like the manifest.
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(FindInternalCallManifestIndex(names[i]), int32_t(i)) << names[i];
}
