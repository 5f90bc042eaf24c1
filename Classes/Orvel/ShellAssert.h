#pragma once

// The shell's consistency checks: a failed one prints the condition with
// its source file and line and stops the process.
[[noreturn]] void ShellAssertionFailed(const char* message, const char* file, int line);

#define SHELL_ASSERT_MSG(condition, message)                              \
    do                                                                    \
    {                                                                     \
        if (!(condition))                                                 \
            ShellAssertionFailed((message), __FILE__, __LINE__);          \
    } while (false)
#define SHELL_ASSERT(condition) SHELL_ASSERT_MSG(condition, #condition)
