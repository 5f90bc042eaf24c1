#pragma once
// The sprite whose looks come from named states: one FrameAnimation per
// StateAnimation, built when it wakes, played through the frame pump. A
// step advances frames on real time, optionally cross-fades to the next
// frame through the second UV set and the vertex alpha, and carries out the
// animation's end action. The sprite-based kit controls derive from it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "TouchUI/Sprites/AnimatedSpriteBase.h"
#include "TouchUI/Sprites/AssetHooks.h"
#include "TouchUI/Sprites/FrameAnimation.h"
#include "TouchUI/Sprites/StateAnimation.h"
#include "TouchUI/Sprites/StateAnimationRecord.h"

using StateAnimationList = std::vector<std::unique_ptr<StateAnimation>>;

class SpriteBase : public AnimatedSpriteBase
{
public:
    // Fields, in declaration order. The source images and frames live only
    // at edit time, between a gather and the atlas built from them.
    std::vector<OrvelEngine::Texture*> sourceImages;
    std::vector<SpriteFrameRecord*> sourceFrames;
    bool sharedStateFlag;
    std::vector<std::unique_ptr<FrameAnimation>> animations;
    FrameAnimation* currentAnimation;

    // The states, kept by each concrete sprite class.
    virtual StateAnimationList& get_StateTable() = 0;
    virtual void set_StateTable(StateAnimationList states) = 0;

    void Awake() override;
    void BuildAnimations();
    void Finalize() override;
    void Clear() override;
    void Copy(SpriteRoot* source) override;
    void CopyWithStates(SpriteRoot* source);
    // The look without animation: the first frame of the first state.
    void ResetUVs() override;
    void Configure(float w, float h);
    void Configure(OrvelEngine::Material* material, float w, float h);
    const SpriteFrameRecord* FirstFrame();
    StateAnimation* FirstState();
    // Edit time: the material an atlas for this sprite goes into, and in
    // `message` what was looked at; null when the sprite has none.
    OrvelEngine::Material* AtlasMaterial(std::string& message);
    // Edit time: the pixel size of the default state's first frame, from
    // its first source image (or, when that cannot be loaded, the frame's
    // share of the material's texture); (0, 0) without a default state.
    OrvelEngine::Vector2 BasePixelSize(const AssetPathCallback& pathOf, const LoadTextureCallback& load);
    // Edit time: every state's source images with their frame records, in
    // `sourceImages` and `sourceFrames`; old data with paths only gets ids
    // from `idOf` and default frames.
    void GatherSourceImages(const AssetPathCallback& pathOf, const LoadTextureCallback& load, const AssetKeyCallback& idOf);
    const std::vector<OrvelEngine::Texture*>& get_sourceImages() const { return sourceImages; }
    const std::vector<SpriteFrameRecord*>& get_sourceFrames() const { return sourceFrames; }
    bool get_sharedStateFlag() const { return sharedStateFlag; }
    void set_sharedStateFlag(bool value) { sharedStateFlag = value; }

    // Stepping, called by the pump with the real time elapsed.
    bool StepAnimation(float elapsed) override;

    void StartAnimation(FrameAnimation* anim, int32_t startFrame);
    void StartAnimation(FrameAnimation* anim) { StartAnimation(anim, 0); }
    void StartAnimation(int32_t index) override { StartAnimation(index, 0); }
    void StartAnimation(int32_t index, int32_t startFrame);
    void StartAnimation(const std::string& name) override { StartAnimation(name, 0); }
    void StartAnimation(const std::string& name, int32_t startFrame);
    void StartAnimationReversed(FrameAnimation* anim, int32_t startFrame);
    void StartAnimationReversed(FrameAnimation* anim);
    void StartAnimationReversed(int32_t index);
    void StartAnimationReversed(int32_t index, int32_t startFrame);
    void StartAnimationReversed(const std::string& name);
    void StartAnimationReversed(const std::string& name, int32_t startFrame);
    void EnsureAnimation(FrameAnimation* anim);
    void EnsureAnimation(int32_t index);
    void EnsureAnimation(const std::string& name);
    void JumpToFrame(int32_t i);
    void ShowAnimationFrame(FrameAnimation* anim, int32_t frame);
    void ShowAnimationFrame(int32_t index, int32_t frame);
    void ShowAnimationFrame(const std::string& name, int32_t frame);
    void HaltAnimation() override;
    void ResumeAnimation() override;
    void JoinFramePump() override;
    void NotifyAnimationDone() { animationDone.Invoke(this); }
    FrameAnimation* get_CurrentAnimation() const { return currentAnimation; }
    FrameAnimation* FindAnimation(const std::string& name) const;
    int32_t IndexOfAnimation(const std::string& name) const;
    void SetAnimationByIndex(int32_t i) { StartAnimation(i); }
    // The state list's names for the same operations: show state `index`
    // from its first frame, find a state by name (-1 when there is none),
    // play an animation of the list.
    void SetState(int32_t index) { StartAnimation(index); }
    int32_t FindStateIndex(const std::string& name) const { return IndexOfAnimation(name); }
    void PlayFrameClip(int32_t index) { StartAnimation(index); }
    void PlayFrameClip(FrameAnimation* anim, int32_t frame) { StartAnimation(anim, frame); }

private:
    FrameAnimation* AnimationAt(int32_t index);
    FrameAnimation* AnimationNamed(const std::string& name);
    void BeginStep();
    void StartSingleFrameOrPump(FrameAnimation* anim, bool callbackAtOnce);
    void EndOfAnimation();
};

// The state sprite that holds its own states. Scenes carry them as an
// array of state records, filled just before the sprite is written and
// read back into the working states just after it is read.
class StateSprite : public SpriteBase
{
public:
    StateAnimationList states;
    // Saved as "states"; null outside serialization.
    Durnex::Ref<StateAnimationRecord::Table> savedStates;

    void OnBeforeSerialize();
    void OnAfterDeserialize();

    StateAnimationList& get_StateTable() override { return states; }
    void set_StateTable(StateAnimationList value) override { states = std::move(value); }
    void Awake() override;
    void Finalize() override;
};
