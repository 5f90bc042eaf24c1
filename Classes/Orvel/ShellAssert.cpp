/*
 * Prints a failed check to standard error, flushes it and aborts the process.
 */
#include "Classes/Orvel/ShellAssert.h"
#include <cstdio>
#include <cstdlib>

void ShellAssertionFailed(const char* message, const char* file, int line)
{
    std::fprintf(stderr, "*** Assertion failure: %s (%s:%d)\n", message, file, line);
    std::fflush(stderr);
    std::abort();
}
