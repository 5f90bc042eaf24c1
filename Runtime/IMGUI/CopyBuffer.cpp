/*
 * Both calls hold one mutex while they copy the text, so a reader gets a whole copy of its own.
 */
#include "Runtime/IMGUI/CopyBuffer.h"
#include <mutex>

namespace
{
std::mutex g_CopyBufferLock;
std::u16string& CopyBufferText()
{
    static std::u16string text;
    return text;
}
} // namespace

std::u16string GetCopyBuffer()
{
    std::lock_guard<std::mutex> lock(g_CopyBufferLock);
    return CopyBufferText();
}

void SetCopyBuffer(const std::u16string& text)
{
    std::lock_guard<std::mutex> lock(g_CopyBufferLock);
    CopyBufferText() = text;
}
