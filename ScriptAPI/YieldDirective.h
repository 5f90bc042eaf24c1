#pragma once
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptTypes.h"

namespace OrvelEngine
{
// What a coroutine yields to the engine's scheduler; the scheduler tells
// the kinds apart by their script classes and reads their fields by layout.
class YieldDirective : public System::Object
{
public:
    void ctor() {}
};

// Resume once this many seconds of game time have passed. Any value is
// kept as given, zero and negative ones too: the scheduler decides.
class WaitForSeconds : public YieldDirective
{
public:
    float m_Seconds;
    void ctor(float seconds)
    {
        YieldDirective::ctor();
        m_Seconds = seconds;
    }
};

// Resume after the next fixed step.
class WaitForFixedUpdate : public YieldDirective
{
};

// Resume at the end of the frame, after rendering.
class WaitForEndOfFrame : public YieldDirective
{
};

void RegisterYieldDirectiveClasses(Durnex::Image* image);
} // namespace OrvelEngine
