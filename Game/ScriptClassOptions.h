#pragma once
// Member options the descriptions of the game's script classes share;
// internal to the module.
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"

namespace GameScriptClasses
{
// The methods the engine or the kit calls back (messages, handlers,
// coroutines): private to script code.
inline constexpr Durnex::MemberOptions kCallback{.flags = Durnex::kMethodPrivate};
} // namespace GameScriptClasses
