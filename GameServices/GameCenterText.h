#pragma once
#include <cstdint>
#include <string>
#include "Platform/ScriptRuntime/ScriptString.h"

// Script strings of the Game Center code's texts; internal to the module.
namespace GameCenter
{
// Every byte of the text, zero bytes included.
inline Durnex::Ref<System::String> TextOfBytes(const std::string& text)
{
    return Durnex::NewStringWithLength(text.data(), static_cast<int32_t>(text.size()));
}
} // namespace GameCenter
