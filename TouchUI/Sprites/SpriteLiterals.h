#pragma once
// Fixed texts of the sprite layer's batch manager and frame animations.

namespace SpriteLiterals
{
inline constexpr const char kNoSkinnedRenderer[] =
    "The sprite batch manager's object has no skinned mesh renderer: it is not set up and its sprites wait.";
inline constexpr const char kNullSpriteToAttach[] = "The sprite batch manager was given no sprite to attach.";
inline constexpr const char kNullPrefabToSpawn[] = "The sprite batch manager was given no prefab to spawn.";
inline constexpr const char kSlotLimitReached[] =
    "The sprite batch manager's mesh holds at most 16383 sprites (65532 vertices): it adds no more slots.";
inline constexpr const char kNoFreeSlot[] =
    "The sprite batch manager has no free slot left: the sprite is not drawn.";
inline constexpr const char kNullSpriteToDetach[] = "The sprite batch manager was given no sprite to detach.";
inline constexpr const char kAnimationIndexBefore[] = "The sprite has no animation at index ";
inline constexpr const char kAnimationIndexAfter[] = ": nothing is played.";
inline constexpr const char kAnimationNameBefore[] = "The sprite has no animation named \"";
inline constexpr const char kAnimationNameAfter[] = "\": nothing is played.";
inline constexpr const char kFrameCopyFailed[] = "A frame of the animation could not be copied: ";
inline constexpr const char kAtlasMaterialOf[] = "The atlas material of \"";
inline constexpr const char kNoAtlasMaterialBefore[] = "The sprite \"";
inline constexpr const char kNoAtlasMaterialAfter[] = "\" has no material to build an atlas into: give it a material or a sprite manager.";
inline constexpr const char kNoSourceIdsBefore[] = "The default state of the sprite \"";
inline constexpr const char kNoSourceIdsAfter[] = "\" names no source images: its base pixel size is unknown.";
inline constexpr const char kUnusableRateBefore[] = "The sprite animation \"";
inline constexpr const char kUnusableRateAfter[] = "\" has no usable frame rate: it is played as a still frame.";
inline constexpr const char kEmptyDefaultBefore[] = "The default sprite animation \"";
inline constexpr const char kEmptyDefaultAfter[] = "\" has no frames: it is held instead of being played again.";
inline constexpr const char kUnusableSizeBefore[] = "The sprite \"";
inline constexpr const char kUnusableSizeAfter[] = "\" was given a width or height that is not a finite number: that side is 0.";
inline constexpr const char kNotifyAnimationDone[] = "NotifyAnimationDone";
} // namespace SpriteLiterals
