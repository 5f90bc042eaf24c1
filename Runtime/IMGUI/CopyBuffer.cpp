#include "Runtime/IMGUI/CopyBuffer.h"
#include <mutex>

namespace
{
std::mutex g_CopyBufferLock;
std::string& CopyBufferText()
{
    static std::string text;
    return text;
}
} // namespace

std::string GetCopyBuffer()
{
    std::lock_guard<std::mutex> lock(g_CopyBufferLock);
    return CopyBufferText();
}

void SetCopyBuffer(const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_CopyBufferLock);
    CopyBufferText() = text;
}
