#pragma once
// The circle constant of the kit's easing curves and effects, as the float
// their formulas use.
namespace AnimationMath
{
inline constexpr float kTwoPi = 6.2831855F;
} // namespace AnimationMath
