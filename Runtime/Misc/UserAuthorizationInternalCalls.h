#pragma once

// Binds the script calls that answer and read the user-authorization request
// ("OrvelEngine.Application::ReplyToUserAuthorizationRequest" and
// "OrvelEngine.Application::GetUserAuthorizationRequestMode_Internal").
void RegisterUserAuthorizationInternalCalls();
