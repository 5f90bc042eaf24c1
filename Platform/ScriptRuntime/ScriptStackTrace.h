#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptReflection.h"
#include "Platform/ScriptRuntime/ScriptString.h"

// System.Diagnostics.StackTrace and StackFrame for script code: a snapshot of
// the script methods the runtime is running on the calling thread
// (ScriptStackFrames.h), innermost first.

namespace System::Diagnostics
{
class StackFrame : public Object
{
public:
    Durnex::Ref<Reflection::MethodInfo> _method;
    Durnex::Ref<String> _fileName; // null without file information
    int32_t _lineNumber;

    Durnex::Ref<Reflection::MethodInfo> GetMethod() { return _method; }
    Durnex::Ref<String> GetFileName() { return _fileName; }
    int32_t GetFileLineNumber() { return _lineNumber; }
};

class StackTrace : public Object
{
public:
    Durnex::Ref<Durnex::Array<Durnex::Ref<StackFrame>>> _frames;

    // The frames from `skipFrames` on; with `needFileInfo` their source places.
    void ctor(int32_t skipFrames, bool needFileInfo);
    int32_t get_FrameCount() { return Durnex::ArrayLength(_frames.Get()); }
    // Null outside 0 to FrameCount - 1.
    Durnex::Ref<StackFrame> GetFrame(int32_t index);
};
} // namespace System::Diagnostics

namespace Durnex
{
void RegisterCorlibStackTrace(Image* corlib);
}
