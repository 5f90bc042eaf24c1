#pragma once
// The stored description of one named frame animation of a state sprite:
// its frames as atlas rectangles, its speed, looping and end behaviour, and
// the source images an atlas was built from.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "TouchUI/Sprites/SpriteGeometry.h"

// What a sprite does when its animation ends.
enum class FrameAnimationEnd : int32_t
{
    Hold = 0,
    BackToStatic = 1,
    PlayDefault = 2,
    HideSprite = 3,
    DeactivateObject = 4,
    DestroyObject = 5,
};

class StateAnimation
{
public:
    StateAnimation() { EnsureFrameArrays(); }
    explicit StateAnimation(std::string animationName) : name(std::move(animationName)) { EnsureFrameArrays(); }

    // Missing arrays become empty; a frame array whose length differs from
    // the ids' is rebuilt with default frames, one per id or path.
    void EnsureFrameArrays();
    void CopyFrom(const StateAnimation* other);

    std::string name;
    int32_t extraCycles = 0;
    bool backAndForth = false;
    float framesPerSecond = 15.0F;
    int32_t endAction = 0;
    std::vector<std::string> sourcePaths;
    std::vector<std::string> sourceIds;
    // A null entry is a record that is missing from the stored data.
    std::vector<std::unique_ptr<SpriteFrameRecord>> frames;
};
