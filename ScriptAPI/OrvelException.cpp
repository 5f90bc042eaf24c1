/*
 * Defines the default message and registers the exception class with its private result code and
 * three constructors. Each constructor runs the base constructor first and then stores the same
 * result code.
 */
#include "ScriptAPI/OrvelException.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"

namespace OrvelEngine
{
const char* const OrvelException::kDefaultMessage = "An engine operation failed.";

void RegisterOrvelExceptionClass(Durnex::Image* image)
{
    using namespace Durnex;
    using Plain = void (OrvelException::*)();
    using WithMessage = void (OrvelException::*)(Ref<System::String>);
    using WithInner = void (OrvelException::*)(Ref<System::String>, Ref<System::Exception>);
    // The constructors share one name, so each cast to a member pointer type selects the overload
    // to bind.
    ClassBuilder<OrvelException>(image, "OrvelEngine", "OrvelException")
        .Parent(ClassOf<System::Exception>())
        .Serializable()
        .Field("m_ResultCode", &OrvelException::m_ResultCode, {.flags = kFieldPrivate})
        .Constructor<static_cast<Plain>(&OrvelException::ctor)>()
        .Constructor<static_cast<WithMessage>(&OrvelException::ctor)>()
        .Constructor<static_cast<WithInner>(&OrvelException::ctor)>()
        .Build();
}
} // namespace OrvelEngine
