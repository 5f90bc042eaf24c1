#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptTypes.h"

// The script methods the runtime is running on the calling thread: every call
// through Invoke enters a frame and leaves it on return (or unwinding). Code
// compiled from a script source tells its frame the source place. Frames
// beyond kMaxRecordedFrames deep are counted but not kept.

namespace Durnex
{
struct ScriptStackFrame
{
    const Method* method; // null for a frame deeper than the kept ones
    const char* file;     // null when not told
    int32_t line;         // 0 when not told
};

constexpr int32_t kMaxRecordedFrames = 256;

// Frames on this thread, innermost first.
int32_t ScriptStackFrameCount();
ScriptStackFrame ScriptStackFrameAt(int32_t index);
// The innermost frame's source place; the text must outlive the frame.
void SetScriptFrameSourcePlace(const char* file, int32_t line);

namespace Detail
{
struct ScriptFrameStack
{
    ScriptStackFrame frames[kMaxRecordedFrames];
    int32_t depth;
};
extern thread_local ScriptFrameStack t_ScriptFrames;

// Enters a frame for the length of a call.
class ScriptFrameScope
{
public:
    explicit ScriptFrameScope(const Method* method)
    {
        ScriptFrameStack& stack = t_ScriptFrames;
        if (stack.depth < kMaxRecordedFrames)
            stack.frames[stack.depth] = {method, nullptr, 0};
        ++stack.depth;
    }
    ~ScriptFrameScope() { --t_ScriptFrames.depth; }
    ScriptFrameScope(const ScriptFrameScope&) = delete;
    ScriptFrameScope& operator=(const ScriptFrameScope&) = delete;
};
} // namespace Detail
} // namespace Durnex
