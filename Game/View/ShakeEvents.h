#pragma once
// The combat and pickup events both camera shakes answer: hits and breaks
// with a small shake; guarded kills, found items and shattered targets
// with a big one.
#include "Platform/ScriptRuntime/ScriptDelegate.h"

namespace ShakeEvents
{
using Handler = Durnex::Ref<Durnex::Delegate<void()>>;

void Add(const Handler& small, const Handler& big);
void Remove(const Handler& small, const Handler& big);
} // namespace ShakeEvents
