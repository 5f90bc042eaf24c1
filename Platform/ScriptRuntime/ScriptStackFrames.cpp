#include "Platform/ScriptRuntime/ScriptStackFrames.h"

namespace Durnex
{
thread_local Detail::ScriptFrameStack Detail::t_ScriptFrames{};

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
