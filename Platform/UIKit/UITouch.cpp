/*
 * Looks a touch up by address, never by location or phase.
 */
#include "Platform/UIKit/UITouch.h"
#include <algorithm>

bool TouchSetContains(const UITouchSet& set, const UITouch* touch)
{
    return std::find(set.begin(), set.end(), touch) != set.end();
}
