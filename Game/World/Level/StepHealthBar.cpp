#include "Game/World/Level/StepHealthBar.h"
#include <algorithm>

void StepHealthBar::TakeStep()
{
    damageTaken += 10;
    remaining = static_cast<float>(maxHitPoints - damageTaken);
    // Below ten hit points the whole-ten count is 0; one step then takes
    // the bar's full unit width instead of dividing by zero.
    const int32_t tens = std::max(maxHitPoints / 10, 1);
    scale.x = (remaining / 10.0F) * (1.0F / static_cast<float>(tens));
    bar->set_localScale(scale);
}
