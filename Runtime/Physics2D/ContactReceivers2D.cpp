/*
 * Packs the contact messages a game object handles into one byte and counts the refreshes that
 * changed it, so that callers can compare counts instead of asking again.
 */
#include "Runtime/Physics2D/ContactReceivers2D.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"

namespace contact_receivers_2d
{
namespace
{
// Main thread only, as the reports are.
uint32_t s_GainedCount = 0;
uint32_t s_ChangeCount = 0;
} // namespace

uint8_t Refresh(uint8_t previous, const GameObject* gameObject)
{
    uint8_t bits = 0;
    if (gameObject != nullptr)
    {
        // The order is that of `Bits`: entry i becomes bit 1 << i, so kOnTriggerEnter2D at 3 gives
        // 8.
        const MessageIdentifier* const messages[6] = {&kOnCollisionEnter2D, &kOnCollisionStay2D, &kOnCollisionExit2D,
                                                      &kOnTriggerEnter2D,   &kOnTriggerStay2D,   &kOnTriggerExit2D};
        for (int i = 0; i < 6; ++i)
        {
            if (gameObject->WillHandleMessage(*messages[i]))
                bits |= static_cast<uint8_t>(1u << i);
        }
    }
    // Counted per refresh, not per bit: from 1 to 6 two bits are gained and one is lost, yet each
    // counter rises by one.
    if ((bits & ~previous) != 0)
        ++s_GainedCount;
    if (bits != previous)
        ++s_ChangeCount;
    return bits;
}

uint32_t GainedCount()
{
    return s_GainedCount;
}

uint32_t ChangeCount()
{
    return s_ChangeCount;
}
} // namespace contact_receivers_2d
