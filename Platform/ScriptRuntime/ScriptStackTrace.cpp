#include "Platform/ScriptRuntime/ScriptStackTrace.h"
#include <algorithm>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptStackFrames.h"

namespace System::Diagnostics
{
void StackTrace::ctor(int32_t skipFrames, bool needFileInfo)
{
    const int32_t first = std::max(skipFrames, 0);
    const int32_t count = std::max(Durnex::ScriptStackFrameCount() - first, 0);
    _frames = Durnex::Array<Durnex::Ref<StackFrame>>::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        const Durnex::ScriptStackFrame native = Durnex::ScriptStackFrameAt(first + i);
        Durnex::Ref<StackFrame> frame = Durnex::New<StackFrame>();
        if (native.method != nullptr)
            frame->_method = Durnex::Ref<Reflection::MethodInfo>(Durnex::MethodInfoObject(native.method));
        if (needFileInfo && native.file != nullptr)
        {
            frame->_fileName = Durnex::NewString(native.file);
            frame->_lineNumber = native.line;
        }
        _frames->Data()[i] = frame;
    }
}

Durnex::Ref<StackFrame> StackTrace::GetFrame(int32_t index)
{
    if (index < 0 || index >= get_FrameCount())
        return nullptr;
    return _frames->Data()[index];
}
} // namespace System::Diagnostics

namespace Durnex
{
void RegisterCorlibStackTrace(Image* corlib)
{
    using namespace System::Diagnostics;
    ClassBuilder<StackFrame>(corlib, "System.Diagnostics", "StackFrame")
        .Serializable()
        .Field("_method", &StackFrame::_method, {.flags = kFieldPrivate})
        .Field("_fileName", &StackFrame::_fileName, {.flags = kFieldPrivate})
        .Field("_lineNumber", &StackFrame::_lineNumber, {.flags = kFieldPrivate})
        .Method<&StackFrame::GetMethod>("GetMethod")
        .Method<&StackFrame::GetFileName>("GetFileName")
        .Method<&StackFrame::GetFileLineNumber>("GetFileLineNumber")
        .Build();
    ClassBuilder<StackTrace>(corlib, "System.Diagnostics", "StackTrace")
        .Serializable()
        .Field("_frames", &StackTrace::_frames, {.flags = kFieldPrivate})
        .Constructor<&StackTrace::ctor>()
        .Method<&StackTrace::get_FrameCount>("get_FrameCount")
        .Method<&StackTrace::GetFrame>("GetFrame")
        .Build();
}
} // namespace Durnex
