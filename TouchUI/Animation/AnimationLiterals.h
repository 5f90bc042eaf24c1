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

// The parameter record's editor: labels, tooltips, button captions and the
// two parts of the error for a screen slide without a placement.
namespace EditorText
{
inline constexpr const char kDelay[] = "Delay";
inline constexpr const char kDuration[] = "Duration";
inline constexpr const char kRepeatDelay[] = "Repeat delay";
inline constexpr const char kRepeatDelayTip[] = "Wait the delay again before every repetition";
inline constexpr const char kPingPong[] = "Ping-pong";
inline constexpr const char kPingPongTip[] = "Run back and forth instead of starting over";
inline constexpr const char kRestartOnRepeat[] = "Restart on repeat";
inline constexpr const char kRestartOnRepeatTip[] = "Start every repetition of a By animation from the same value";
inline constexpr const char kEasing[] = "Easing";
inline constexpr const char kMode[] = "Mode";
inline constexpr const char kColorFrom[] = "Start color";
inline constexpr const char kColorTo[] = "End color";
inline constexpr const char kColor[] = "Color";
inline constexpr const char kVectorFrom[] = "Start";
inline constexpr const char kVectorTo[] = "End";
inline constexpr const char kVectorDestination[] = "Destination";
inline constexpr const char kVectorAmount[] = "Amount";
inline constexpr const char kUseCurrent[] = "Use current";
inline constexpr const char kSet[] = "Set";
inline constexpr const char kMagnitude[] = "Magnitude";
inline constexpr const char kOscillations[] = "Oscillations";
inline constexpr const char kVolumeFrom[] = "Start volume";
inline constexpr const char kVolumeTo[] = "End volume";
inline constexpr const char kVolume[] = "Volume";
inline constexpr const char kPitchFrom[] = "Start pitch";
inline constexpr const char kPitchTo[] = "End pitch";
inline constexpr const char kPitch[] = "Pitch";
inline constexpr const char kClip[] = "Clip";
inline constexpr const char kWeight[] = "Blend weight";
inline constexpr const char kNoPlacementBefore[] = "The object \"";
inline constexpr const char kNoPlacementAfter[] = "\" has no ScreenPlacement to move on screen.";
inline constexpr const char kNoGui[] = "The animation record's editor needs the immediate-mode GUI; nothing was drawn.";
} // namespace EditorText
} // namespace AnimationLiterals
