/*
 * Runs tables of cases through the two functions that read a script method filter: one decides
 * whether a method passes, the other whether the flags filter at all.
 */
#include <gtest/gtest.h>
#include "Runtime/Core/Containers/ScriptMethodFilter.h"

// Set flags add up, and a method must meet each of them. Static-only with no-parameters turns down
// a static method that has 2 parameters, and instance-only with static-only matches no method.
TEST(ScriptMethodFilter, EachFlagRulesOutItsKindOfMethod)
{
    const struct
    {
        int flags;
        bool instance;
        int parameters;
        bool matches;
    } cases[] = {
        {0, true, 3, true},
        {0, false, 0, true},
        {kScriptMethodInstanceOnly, true, 2, true},
        {kScriptMethodInstanceOnly, false, 0, false},
        {kScriptMethodStaticOnly, false, 1, true},
        {kScriptMethodStaticOnly, true, 0, false},
        {kScriptMethodNoParameters, true, 0, true},
        {kScriptMethodNoParameters, false, 0, true},
        {kScriptMethodNoParameters, true, 1, false},
        {kScriptMethodInstanceOnly | kScriptMethodNoParameters, true, 0, true},
        {kScriptMethodInstanceOnly | kScriptMethodNoParameters, true, 4, false},
        {kScriptMethodStaticOnly | kScriptMethodNoParameters, false, 2, false},
        {kScriptMethodInstanceOnly | kScriptMethodStaticOnly, true, 0, false},
        {kScriptMethodInstanceOnly | kScriptMethodStaticOnly, false, 0, false},
        {8, true, 5, true}, // other bits are no filter
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << ", instance " << c.instance << ", parameters "
                                        << c.parameters);
        EXPECT_EQ(c.matches, MethodMatchesFilter(c.flags, c.instance, c.parameters));
    }
}

// Plain numbers pin the bits themselves: 1, 2 and 4 count, alone or together as 7. 8 | 4 is a
// filter only because of its 4, while 8 and 0x100 alone are none.
TEST(ScriptMethodFilter, FilterIsSetByAnyOfTheThreeFlags)
{
    const struct
    {
        int flags;
        bool set;
    } cases[] = {{0, false}, {1, true}, {2, true}, {4, true}, {7, true}, {8, false}, {8 | 4, true}, {0x100, false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.set, MethodFilterIsSet(c.flags)) << "flags " << c.flags;
}
