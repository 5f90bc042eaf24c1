#pragma once
// Conversions between the game's C++ texts and script strings.
#include <string>
#include "Platform/ScriptRuntime/ScriptString.h"

namespace GameText
{
inline Durnex::Ref<System::String> S(const std::string& text)
{
    return Durnex::NewString(text.c_str());
}
// A null script string reads as empty.
inline std::string Std(const Durnex::Ref<System::String>& text)
{
    return text.Get() != nullptr ? Durnex::StringToUtf8(text) : std::string();
}
} // namespace GameText
