#include "Runtime/Text/UTF16String.h"
#include <cstring>
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Strings.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

namespace
{
uint16_t* AllocateUnits(size_t bytes)
{
    return static_cast<uint16_t*>(AllocateWithLabel(bytes, 16, kMemUTF16String, kAllocateOptionNone, "", __LINE__));
}
} // namespace

void UTF16String::FromUtf8(UTF16String& out, const char* utf8)
{
    out.Release();
    const size_t bytes = utf8 != nullptr ? std::strlen(utf8) : 0;
    if (bytes == 0)
        return;
    // A UTF-8 byte never becomes more than one UTF-16 unit.
    uint16_t* units = AllocateUnits(bytes * 2);
    if (units == nullptr)
        return;
    size_t count = 0;
    Utf8ToUtf16(utf8, bytes, units, count);
    out.m_Characters = units;
    out.m_Length = static_cast<int32_t>(count);
    out.m_Owns = true;
}

void UTF16String::Release()
{
    if (m_Owns && m_Characters != nullptr)
        FreeWithLabel(m_Characters, kMemUTF16String);
    m_Characters = nullptr;
    m_Length = 0;
    m_Owns = false;
}

void UTF16String::Copy(const UTF16String& other)
{
    if (&other == this)
        return;
    // Copied before this record lets its own characters go: the other may be
    // a view of them, and what this record owned is freed, not dropped.
    uint16_t* units = nullptr;
    int32_t length = 0;
    if (other.m_Length > 0 && other.m_Characters != nullptr)
    {
        const size_t bytes = static_cast<size_t>(other.m_Length) * 2;
        units = AllocateUnits(bytes);
        if (units != nullptr)
        {
            std::memcpy(units, other.m_Characters, bytes);
            length = other.m_Length;
        }
    }
    Release();
    m_Characters = units;
    m_Length = length;
    m_Owns = units != nullptr;
}

void UTF16String::Assign(const UTF16String& other)
{
    Copy(other);
}

void UTF16String::BorrowScriptString(const void* scriptString)
{
    Release();
    if (scriptString == nullptr)
        return;
    const auto* bytes = static_cast<const uint8_t*>(scriptString);
    int32_t length = 0;
    std::memcpy(&length, bytes + kScriptStringLengthOffset, sizeof(length));
    if (length <= 0)
        return;
    m_Characters = reinterpret_cast<uint16_t*>(const_cast<uint8_t*>(bytes + kScriptStringCharsOffset));
    m_Length = length;
}

void UTF16String::Borrow(const uint16_t* units, int32_t length)
{
    Release();
    if (units == nullptr || length <= 0)
        return;
    m_Characters = const_cast<uint16_t*>(units);
    m_Length = length;
}

bool UTF16String::SameText(const UTF16String& other) const
{
    return m_Length == other.m_Length &&
           (m_Length == 0 || std::memcmp(m_Characters, other.m_Characters, static_cast<size_t>(m_Length) * 2) == 0);
}
