/*
 * Checks how flags and option values are found in the process arguments, and which flags make a
 * session non-interactive. A test hands an argument list to the fixture's Store and then queries
 * the global command line, so the answers depend on the latest Store. TearDown empties that shared
 * state again, which keeps one test's arguments out of the next.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Core/Utilities/CommandLine.h"

namespace
{
// Keeps the argument texts alive: the command line does not copy them. The
// arguments are taken back before the texts go.
class CommandLine : public ::testing::Test
{
protected:
    void TearDown() override { StoreProcessArguments(0, nullptr); }
    void Store(std::vector<const char*> arguments)
    {
        // The member must own the pointer array before its address is passed on, because the
        // parameter is gone when Store returns. No query may run between these two statements, as
        // the array stored earlier may already be released.
        m_Arguments = std::move(arguments);
        StoreProcessArguments(static_cast<int>(m_Arguments.size()), m_Arguments.data());
    }
    std::vector<const char*> m_Arguments;
};

TEST_F(CommandLine, FlagsIgnoreAsciiCaseAndMakeTheSessionNonInteractive)
{
    Store({"app", "-BatchMode"});
    EXPECT_TRUE(HasCommandLineFlag("batchmode"));
    EXPECT_TRUE(HasCommandLineFlag("BATCHMODE"));
    EXPECT_FALSE(HasCommandLineFlag("automated"));
    EXPECT_FALSE(IsInteractiveSession());

    Store({"app", "-AUTOMATED"});
    EXPECT_FALSE(IsInteractiveSession());

    Store({"app", "-fmodprofiler"});
    EXPECT_TRUE(HasCommandLineFlag("fmodprofiler"));
    EXPECT_TRUE(IsInteractiveSession());
}

TEST_F(CommandLine, FlagsNeedExactlyOneDash)
{
    // The name has to match as a whole after the dash: neither a longer word nor a shorter prefix
    // counts.
    const std::vector<const char*> spellings[] = {
        {"app", "batchmode"},
        {"app", "--batchmode"},
        {"app", "-batchmodes"},
        {"app", "-batch"},
    };
    for (const std::vector<const char*>& arguments : spellings)
    {
        Store(arguments);
        EXPECT_FALSE(HasCommandLineFlag("batchmode")) << arguments[1];
        EXPECT_TRUE(IsInteractiveSession()) << arguments[1];
    }
}

TEST_F(CommandLine, TheProgramPathIsExaminedToo)
{
    Store({"-automated"});
    EXPECT_TRUE(HasCommandLineFlag("automated"));
    EXPECT_FALSE(IsInteractiveSession());
}

TEST_F(CommandLine, NoArgumentsMeansNoFlags)
{
    EXPECT_FALSE(HasCommandLineFlag("batchmode"));
    EXPECT_TRUE(IsInteractiveSession());
    EXPECT_TRUE(CommandLineValuesOf("fmoddebuglevel").empty());

    Store({});
    EXPECT_FALSE(HasCommandLineFlag("batchmode"));
    EXPECT_TRUE(IsInteractiveSession());
    EXPECT_EQ(CommandLineValueOf("fmoddebuglevel"), "");
}

TEST_F(CommandLine, ValuesRunUpToTheNextOption)
{
    struct Case
    {
        std::vector<const char*> arguments;
        std::vector<std::string> values;
    };
    // In the first row 3 and 4 follow the option, -x ends the list, and 5 is no longer part of it.
    const Case cases[] = {
        {{"app", "-fmoddebuglevel", "3", "4", "-x", "5"}, {"3", "4"}},
        {{"app", "-FmodDebugLevel", "7"}, {"7"}},
        {{"app", "-fmoddebuglevel"}, {}},
        {{"app", "-fmoddebuglevel", "-x", "5"}, {}},
        {{"app", "5", "-x"}, {}},
        // The option again ends the list, like any other option.
        {{"app", "-fmoddebuglevel", "1", "-fmoddebuglevel", "2"}, {"1"}},
    };
    for (const Case& c : cases)
    {
        Store(c.arguments);
        EXPECT_EQ(CommandLineValuesOf("fmoddebuglevel"), c.values) << c.arguments[1];
        // The single-value query gives the first value of the list, or an empty string when there
        // is none.
        EXPECT_EQ(CommandLineValueOf("fmoddebuglevel"), c.values.empty() ? std::string() : c.values[0]);
    }
}
} // namespace
