// Native bodies of the application's user-authorization script calls, over
// the one global request record.
#include "Runtime/Misc/UserAuthorizationInternalCalls.h"
#include <cstdint>
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Streaming/UserAuthorization.h"

namespace
{
void Application_ReplyToUserAuthorizationRequest(bool allow, bool secondFlag)
{
    GetUserAuthorizationRecord().Reply(allow, secondFlag);
}

int32_t Application_GetUserAuthorizationRequestMode_Internal()
{
    return GetUserAuthorizationRecord().requestedModes;
}
} // namespace

void RegisterUserAuthorizationInternalCalls()
{
    RegisterInternalCall("OrvelEngine.Application::ReplyToUserAuthorizationRequest",
                         reinterpret_cast<const void*>(&Application_ReplyToUserAuthorizationRequest));
    RegisterInternalCall("OrvelEngine.Application::GetUserAuthorizationRequestMode_Internal",
                         reinterpret_cast<const void*>(&Application_GetUserAuthorizationRequestMode_Internal));
}
