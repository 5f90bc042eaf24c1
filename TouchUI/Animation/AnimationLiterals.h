#pragma once
// Fixed texts of the kit's animations: the messages an animated object and
// its children receive after each change, the animator's object name and the
// texts it logs.
namespace AnimationLiterals
{
inline constexpr const char kAnimatedPosition[] = "OnAnimatedPosition";
inline constexpr const char kAnimatedRotation[] = "OnAnimatedRotation";
inline constexpr const char kAnimatedScale[] = "OnAnimatedScale";
// Object that carries the animator component.
inline constexpr const char kAnimatorObject[] = "KitAnimator";
// Separator between an element's index and its kind's name.
inline constexpr const char kElementNameSeparator[] = " - ";
inline constexpr const char kNoScreenPlacement[] = "A screen slide found no ScreenPlacement on the object ";
} // namespace AnimationLiterals
