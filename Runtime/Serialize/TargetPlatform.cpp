/*
 * Tells by target number whether pointers are 64-bit; unlisted numbers answer false.
 */
#include "Runtime/Serialize/TargetPlatform.h"

bool IsTarget64Bit(int32_t targetPlatform)
{
    switch (targetPlatform)
    {
    case kPlayerOwnTarget:
    case 19:
    case 22:
    case 24:
    case 25: return true;
    default: return false;
    }
}
