/*
 * Ties the life of an engine gradient to its script object and registers the gradient classes. The
 * constructor calls Init and the finalizer calls Cleanup, then the base finalizer. Both engine
 * calls receive the script object itself, not the handle, which is why the offset of m_Ptr is
 * checked at compile time.
 */
#include "ScriptAPI/Gradient.h"
#include <cstddef>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"
#include "ScriptAPI/ScriptFieldOffset.h"

namespace OrvelEngine
{
// The engine reads the handle right after the object header.
static_assert(ORVEL_SCRIPT_FIELD_OFFSET(Gradient, m_Ptr) == 16, "the gradient handle follows the object header");

namespace GradientCalls
{
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*)> s_Init("OrvelEngine.Gradient::Init()");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*)> s_Cleanup("OrvelEngine.Gradient::Cleanup()");
} // namespace GradientCalls

void Gradient::ctor()
{
    // No code here assigns m_Ptr; the object is handed to the engine's Init instead.
    Init();
}

void Gradient::Init() { GradientCalls::s_Init(this); }
void Gradient::Cleanup() { GradientCalls::s_Cleanup(this); }

// The base finalizer runs whether or not the clean-up raised; a raised
// exception goes on after it.
void Gradient::Finalize()
{
    try
    {
        Cleanup();
    }
    catch (...)
    {
        // Must come before the rethrow, because nothing after throw would run.
        System::Object::Finalize();
        throw;
    }
    System::Object::Finalize();
}

void RegisterGradientClasses(Durnex::Image* image)
{
    using namespace Durnex;
    // The key structs expose their fields to scripts directly, unlike the gradient's private
    // handle.
    ClassBuilder<GradientColorKey>(image, "OrvelEngine", "GradientColorKey")
        .Field("color", &GradientColorKey::color)
        .Field("time", &GradientColorKey::time)
        .Constructor<&GradientColorKey::ctor>()
        .Build();
    ClassBuilder<GradientAlphaKey>(image, "OrvelEngine", "GradientAlphaKey")
        .Field("alpha", &GradientAlphaKey::alpha)
        .Field("time", &GradientAlphaKey::time)
        .Constructor<&GradientAlphaKey::ctor>()
        .Build();
    // Init and Cleanup are public in C++ but registered as private, which keeps them out of the
    // class's public script interface.
    const MemberOptions internal{.flags = kMethodPrivate};
    ClassBuilder<Gradient>(image, "OrvelEngine", "Gradient")
        .Field("m_Ptr", &Gradient::m_Ptr, {.flags = kFieldPrivate})
        .Constructor<&Gradient::ctor>()
        .Method<&Gradient::Init>("Init", internal)
        .Method<&Gradient::Cleanup>("Cleanup", internal)
        .Build();
}
} // namespace OrvelEngine
