/*
 * Tests a script method against a bit mask in which each set bit rules methods out, so a mask of 0
 * accepts every method.
 */
#pragma once

// Filters that the scripting layer applies when it looks up script methods.
enum ScriptMethodFilterFlags
{
    kScriptMethodInstanceOnly = 1,
    kScriptMethodStaticOnly = 2,
    kScriptMethodNoParameters = 4,
};

inline bool MethodFilterIsSet(int flags)
{
    return (flags & (kScriptMethodInstanceOnly | kScriptMethodStaticOnly | kScriptMethodNoParameters)) != 0;
}

inline bool MethodMatchesFilter(int flags, bool isInstanceMethod, int parameterCount)
{
    // With both kind bits set (1 | 2 = 3) nothing matches: instance methods fail here, static ones
    // at the next test.
    if ((flags & kScriptMethodStaticOnly) != 0 && isInstanceMethod)
        return false;
    if ((flags & kScriptMethodInstanceOnly) != 0 && !isInstanceMethod)
        return false;
    if ((flags & kScriptMethodNoParameters) != 0 && parameterCount > 0)
        return false;
    return true;
}
