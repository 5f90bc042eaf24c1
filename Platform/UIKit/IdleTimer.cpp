/*
 * Holds one process-wide atomic flag, readable and settable without a lock.
 */
#include "Platform/UIKit/IdleTimer.h"
#include <atomic>

namespace
{
std::atomic<bool> s_IdleTimerDisabled{false};
}

bool IsIdleTimerDisabled()
{
    return s_IdleTimerDisabled.load();
}

void SetIdleTimerDisabled(bool disabled)
{
    s_IdleTimerDisabled.store(disabled);
}
