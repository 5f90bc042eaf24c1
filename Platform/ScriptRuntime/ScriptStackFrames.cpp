#include "Platform/ScriptRuntime/ScriptStackFrames.h"
#include "Platform/ScriptRuntime/GcHeap.h"

namespace Durnex
{
thread_local Detail::ScriptFrameStack Detail::t_ScriptFrames{};

namespace
{
// The collector scans the main thread's thread-locals; its 6 KB of frames
// hold method pointers and source places, no script object. Static
// initialisation runs on the main thread, so this names that thread's copy.
[[maybe_unused]] const bool s_MainThreadFramesUnscanned =
    Gc::ExcludeStaticRange(&Detail::t_ScriptFrames, &Detail::t_ScriptFrames + 1);
} // namespace

int32_t ScriptStackFrameCount()
{
    return Detail::t_ScriptFrames.depth;
}

ScriptStackFrame ScriptStackFrameAt(int32_t index)
{
    const Detail::ScriptFrameStack& stack = Detail::t_ScriptFrames;
    if (index < 0 || index >= stack.depth)
        return {nullptr, nullptr, 0};
    const int32_t position = stack.depth - 1 - index;
    if (position >= kMaxRecordedFrames)
        return {nullptr, nullptr, 0};
    return stack.frames[position];
}

void SetScriptFrameSourcePlace(const char* file, int32_t line)
{
    Detail::ScriptFrameStack& stack = Detail::t_ScriptFrames;
    const int32_t position = stack.depth - 1;
    if (position < 0 || position >= kMaxRecordedFrames)
        return;
    stack.frames[position].file = file;
    stack.frames[position].line = line;
}
} // namespace Durnex
