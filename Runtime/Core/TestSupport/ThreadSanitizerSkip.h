#pragma once
#include <gtest/gtest.h>

// ThreadSanitizer replaces parts of the process that some tests assert on:
// the C library's heap, the stacks of new threads, its own thread bookkeeping.
// Such a case skips itself in the ThreadSanitizer build (tools/run-tsan.sh)
// and says why; everywhere else it runs as usual.
#if defined(ORVEL_SANITIZE_THREAD) && ORVEL_SANITIZE_THREAD
#define SKIP_UNDER_THREAD_SANITIZER(reason) GTEST_SKIP() << "Not under ThreadSanitizer: " << (reason)
#else
#define SKIP_UNDER_THREAD_SANITIZER(reason) static_cast<void>(reason)
#endif
