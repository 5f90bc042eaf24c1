#pragma once
// A game script that counts the kit's change messages and the screen
// placement's placed message, registered in a test's image beside the
// kit's classes. Its storage is fixed: the
// collector frees script objects without running their destructors.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/KitLiterals.h"

namespace kit_test
{
class AnimatedMessageCounter : public OrvelEngine::DurnexBehaviour
{
public:
    int32_t positions = 0;
    int32_t rotations = 0;
    int32_t scales = 0;
    int32_t placements = 0;
    void OnAnimatedPosition() { ++positions; }
    void OnAnimatedRotation() { ++rotations; }
    void OnAnimatedScale() { ++scales; }
    void OnScreenPlacementApplied() { ++placements; }
};

inline void RegisterAnimatedMessageCounter(Durnex::Image* image)
{
    using namespace Durnex;
    Class* behaviour = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    ClassBuilder<AnimatedMessageCounter>(image, "", "AnimatedMessageCounter")
        .Parent(behaviour)
        .Method<&AnimatedMessageCounter::OnAnimatedPosition>("OnAnimatedPosition", {.flags = kMethodPrivate})
        .Method<&AnimatedMessageCounter::OnAnimatedRotation>("OnAnimatedRotation", {.flags = kMethodPrivate})
        .Method<&AnimatedMessageCounter::OnAnimatedScale>("OnAnimatedScale", {.flags = kMethodPrivate})
        .Method<&AnimatedMessageCounter::OnScreenPlacementApplied>(KitLiterals::kPlacementAppliedMessage, {.flags = kMethodPrivate})
        .Build();
}
} // namespace kit_test
