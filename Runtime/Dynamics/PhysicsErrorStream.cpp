#include "Runtime/Dynamics/PhysicsErrorStream.h"
#include "Runtime/Core/Logging/LogAssert.h"

void PhysicsErrorStream::ReportError(int code, const char* message, const char* file, int line)
{
    if (code == kKitErrorDebugWarning)
        return;
    LogMessage(message != nullptr ? message : "", 0, file != nullptr ? file : "", line, kLogModeError, 0, 0);
}

int PhysicsErrorStream::ReportAssertionViolation(const char* message, const char* file, int line)
{
    LogMessage(message != nullptr ? message : "", 0, file != nullptr ? file : "", line, kLogModeAssert, 0, 0);
    return 0;
}

void PhysicsErrorStream::Print(const char* message)
{
    LogMessage(message != nullptr ? message : "", 0, "", 0, kLogModeLog, 0, 0);
}
