#pragma once
// Fixed texts of the kit: names it looks things up by and the texts it logs.

namespace KitLiterals
{
// Engine input button that presses the ray pointer by default.
inline constexpr const char kDefaultRayButtonName[] = "Fire1";
// Engine input axis of the scroll wheel.
inline constexpr const char kScrollWheelAxis[] = "Mouse ScrollWheel";
// Device model whose screen takes eleven fingers instead of five.
inline constexpr const char kElevenTouchDeviceModel[] = "iPad1,1";
// Interface name the UI manager finds controls by on a hit collider.
inline constexpr const char kControlInterfaceName[] = "IUIObject";

inline constexpr const char kSecondUIManager[] =
    "A UI manager is already registered for this scene: this one takes no part as the instance.";
inline constexpr const char kNoUIManagerInScene[] = "No UI manager found in the scene.";
inline constexpr const char kNoMainCameraForRay[] = "The UI manager found no camera for its ray pointer.";
inline constexpr const char kPointerModeOutOfRange[] = "The UI manager's pointer mode is out of range: no pointer is polled.";
inline constexpr const char kNonUIHitBefore[] = "The pointer hit \"";
inline constexpr const char kNonUIHitAfter[] = "\", which carries no UI control.";
} // namespace KitLiterals
