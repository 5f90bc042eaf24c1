/*
 * Passes the kit's messages to the engine log, or queues them between Hold and Release. The flag
 * and the queue share one mutex, as messages may come from several threads.
 */
#include "Runtime/Dynamics/PhysicsErrorStream.h"
#include <utility>
#include "Runtime/Core/Logging/LogAssert.h"

bool PhysicsErrorStream::KeepWhileHeld(const char* message, const char* file, int line, int mode)
{
    const std::lock_guard<std::mutex> lock(m_HeldLock);
    if (!m_Held)
        return false;
    // Copies the text, so nothing depends on the kit's pointers later; null becomes an empty
    // string.
    m_HeldMessages.push_back(HeldMessage{message != nullptr ? message : "", file != nullptr ? file : "", line, mode});
    return true;
}

void PhysicsErrorStream::ReportError(int code, const char* message, const char* file, int line)
{
    // Debug warnings are dropped before the queue is tried, so none turn up at the release.
    if (code == kKitErrorDebugWarning || KeepWhileHeld(message, file, line, kLogModeError))
        return;
    LogMessage(message != nullptr ? message : "", 0, file != nullptr ? file : "", line, kLogModeError, 0, 0);
}

int PhysicsErrorStream::ReportAssertionViolation(const char* message, const char* file, int line)
{
    if (!KeepWhileHeld(message, file, line, kLogModeAssert))
        LogMessage(message != nullptr ? message : "", 0, file != nullptr ? file : "", line, kLogModeAssert, 0, 0);
    return 0;
}

void PhysicsErrorStream::Print(const char* message)
{
    if (!KeepWhileHeld(message, "", 0, kLogModeLog))
        LogMessage(message != nullptr ? message : "", 0, "", 0, kLogModeLog, 0, 0);
}

void PhysicsErrorStream::Hold()
{
    const std::lock_guard<std::mutex> lock(m_HeldLock);
    m_Held = true;
}

void PhysicsErrorStream::Release()
{
    std::vector<HeldMessage> held;
    {
        // The lock covers only the swap: a handler that reports or holds again while the messages
        // are logged would otherwise block on this mutex.
        const std::lock_guard<std::mutex> lock(m_HeldLock);
        m_Held = false;
        held.swap(m_HeldMessages);
    }
    // A handler that runs at one of them may step the kit again, which holds
    // and releases its own messages meanwhile.
    for (const HeldMessage& m : held)
        LogMessage(m.message.c_str(), 0, m.file.c_str(), m.line, m.mode, 0, 0);
}
