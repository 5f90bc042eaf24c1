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

// Material property holding a sprite's texture.
inline constexpr const char kSpriteTextureProperty[] = "_MainTex";
// Ending of a cloned object's name: its mesh filter's mesh is the original's
// and is left alone when the clone builds its own.
inline constexpr const char kClonedObjectSuffix[] = "(Clone)";
inline constexpr const char kManagedSpriteWithoutManagerBefore[] = "The sprite \"";
inline constexpr const char kManagedSpriteWithoutManagerAfter[] = "\" is set to be batched but has no sprite manager: it has no quad.";
// Object that carries the frame animation pump.
inline constexpr const char kFrameAnimationPumpObject[] = "FrameAnimationPump";
} // namespace KitLiterals
