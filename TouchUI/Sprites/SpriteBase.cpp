/*
 * Turns a sprite's state table into playable animations and moves the shown frame along as time
 * passes. A start makes an animation current and sets `timeSinceFrame` to a whole interval, so
 * that a step of zero seconds shows the first frame at once. Later steps turn elapsed time into
 * due frames, and EndOfAnimation takes over when none is left. `currentAnimation` is a plain
 * pointer, usually into `animations`, and has to be cleared before that list is emptied.
 */
#include "TouchUI/Sprites/SpriteBase.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include "TouchUI/Sprites/SpriteScriptCalls.h"
#include "TouchUI/Sprites/SpriteManager.h"
#include "TouchUI/Sprites/SpriteLiterals.h"

using namespace OrvelEngine;

namespace
{
bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}
// An endless or undefined rate would make every step due an endless
// number of frames: such an animation is taken as one of rate 0.
void DropUnusableRate(FrameAnimation& anim)
{
    // Has to run before IntervalOf: an infinite rate would give an interval of 0, and
    // StepAnimation divides by the interval. The 0 is written into the animation itself, so it
    // stays for later starts.
    if (std::isfinite(anim.framesPerSecond))
        return;
    SpriteScriptCalls::LogError(std::string(SpriteLiterals::kUnusableRateBefore) + anim.name +
                                SpriteLiterals::kUnusableRateAfter);
    anim.framesPerSecond = 0.0F;
}
// Far more frames than any step can show, yet few enough to count one by one.
constexpr float kMostFramesPerStep = 65536.0F;
// A rate of 4 gives 0.25 seconds. A rate of 0 has no interval, so 1 is used: the first step then
// divides 1 by 1 and shows one frame.
float IntervalOf(float framesPerSecond)
{
    return framesPerSecond == 0.0F ? 1.0F : 1.0F / framesPerSecond;
}
} // namespace

// --- Building, clearing and copying ---------------------------------------------

void SpriteBase::Awake()
{
    SpriteRoot::Awake();
    BuildAnimations();
}

// Each animation gets its place in the state table as its index. The old animations are destroyed
// while `currentAnimation` is left alone, so a caller that rebuilds must set it to null first.
void SpriteBase::BuildAnimations()
{
    StateAnimationList& states = get_StateTable();
    animations.clear();
    for (size_t i = 0; i < states.size(); ++i)
    {
        animations.push_back(std::make_unique<FrameAnimation>());
        animations.back()->Init(states[i].get(), static_cast<int32_t>(i));
    }
}

void SpriteBase::Finalize()
{
    currentAnimation = nullptr;
    std::vector<std::unique_ptr<FrameAnimation>>().swap(animations);
    std::vector<Texture*>().swap(sourceImages);
    std::vector<SpriteFrameRecord*>().swap(sourceFrames);
    AnimatedSpriteBase::Finalize();
}

void SpriteBase::Clear()
{
    AnimatedSpriteBase::Clear();
    if (currentAnimation != nullptr)
    {
        PauseAnimation();
        currentAnimation = nullptr;
    }
}

// Brings over the animations but does not touch this sprite's own state table; CopyWithStates
// copies the states too. From a source that is no SpriteBase only the base part is copied.
void SpriteBase::Copy(SpriteRoot* source)
{
    AnimatedSpriteBase::Copy(source);
    auto* other = dynamic_cast<SpriteBase*>(source);
    if (other == nullptr)
        return;
    currentAnimation = nullptr;
    if (other->spriteQuad != nullptr)
    {
        if (!other->animations.empty())
        {
            animations.clear();
            for (const auto& anim : other->animations)
                animations.emplace_back(anim->Clone());
        }
        return;
    }
    // A source that has not started has no animations yet: build them from
    // its states.
    if (get_StateTable().empty())
        return;
    StateAnimationList& states = other->get_StateTable();
    animations.clear();
    for (size_t i = 0; i < states.size(); ++i)
    {
        animations.push_back(std::make_unique<FrameAnimation>());
        animations.back()->Init(states[i].get(), static_cast<int32_t>(i));
    }
}

void SpriteBase::CopyWithStates(SpriteRoot* source)
{
    AnimatedSpriteBase::Copy(source);
    auto* other = dynamic_cast<SpriteBase*>(source);
    if (other == nullptr)
        return;
    StateAnimationList copies;
    for (const auto& state : other->get_StateTable())
    {
        copies.push_back(std::make_unique<StateAnimation>());
        copies.back()->CopyFrom(state.get());
    }
    set_StateTable(std::move(copies));
    // Must come before BuildAnimations, which destroys the animation it may point to.
    currentAnimation = nullptr;
    BuildAnimations();
    sharedStateFlag = other->sharedStateFlag;
}

void SpriteBase::ResetUVs()
{
    if (const SpriteFrameRecord* first = FirstFrame())
        frameData = first->ToStruct();
    SpriteRoot::ResetUVs();
}

void SpriteBase::Configure(float w, float h)
{
    Configure(spriteQuad != nullptr ? spriteQuad->get_material() : nullptr, w, h);
}

void SpriteBase::Configure(Material* material, float w, float h)
{
    width = w;
    height = h;
    if (!batched)
        SetMaterial(material);
    Init();
}

// An unbatched sprite answers with its quad's material, or with the renderer's while it has no
// quad; a batched one with its manager's. Test the returned pointer, not `message`: without a live
// renderer the result is null but the first text stays.
Material* SpriteBase::AtlasMaterial(std::string& message)
{
    const std::string name = SpriteScriptCalls::ObjectName(*this);
    message = SpriteLiterals::kAtlasMaterialOf + name + "\".";
    if (!batched && spriteQuad != nullptr)
        return spriteQuad->get_material();
    if (!batched)
        return SpriteScriptCalls::IsLive(meshRenderer) ? SpriteScriptCalls::RendererSharedMaterial(meshRenderer) : nullptr;
    if (SpriteScriptCalls::IsLive(manager))
        return manager->SharedMaterial();
    message = SpriteLiterals::kNoAtlasMaterialBefore + name + SpriteLiterals::kNoAtlasMaterialAfter;
    return nullptr;
}

Vector2 SpriteBase::BasePixelSize(const AssetPathCallback& pathOf, const LoadTextureCallback& load)
{
    StateAnimationList& states = get_StateTable();
    if (defaultAnimation < 0 || defaultAnimation >= static_cast<int32_t>(states.size()) || states[defaultAnimation] == nullptr)
        return Vector2{0.0F, 0.0F};
    const StateAnimation& state = *states[defaultAnimation];
    if (state.sourceIds.empty())
    {
        SpriteScriptCalls::LogWarning(SpriteLiterals::kNoSourceIdsBefore + SpriteScriptCalls::ObjectName(*this) + SpriteLiterals::kNoSourceIdsAfter);
        return Vector2{0.0F, 0.0F};
    }
    if (state.frames.empty() || state.frames[0] == nullptr)
        return Vector2{0.0F, 0.0F};
    const SpriteFrameRecord& frame = *state.frames[0];
    Texture* image = pathOf && load ? load(pathOf(state.sourceIds[0])) : nullptr;
    if (SpriteScriptCalls::IsLive(image))
    {
        // The frame's scale factor is half its share of the atlas.
        const float width = static_cast<float>(SpriteScriptCalls::TextureWidth(image));
        const float height = static_cast<float>(SpriteScriptCalls::TextureHeight(image));
        // An image 64 wide with a scale factor of 0.25 gives 64 / (2 * 0.25) = 128 pixels; with
        // 0.5 it gives 64. A factor of 0 yields 0 on that axis, avoiding a division by zero.
        return Vector2{frame.scaleFactor.x != 0.0F ? width / (2.0F * frame.scaleFactor.x) : 0.0F,
                       frame.scaleFactor.y != 0.0F ? height / (2.0F * frame.scaleFactor.y) : 0.0F};
    }
    Material* material = spriteQuad != nullptr ? spriteQuad->get_material() : nullptr;
    Texture* texture = SpriteScriptCalls::IsLive(material) ? SpriteScriptCalls::MaterialMainTexture(material) : nullptr;
    if (!SpriteScriptCalls::IsLive(texture))
        return Vector2{0.0F, 0.0F};
    return Vector2{frame.uvs.width * static_cast<float>(SpriteScriptCalls::TextureWidth(texture)),
                   frame.uvs.height * static_cast<float>(SpriteScriptCalls::TextureHeight(texture))};
}

void SpriteBase::GatherSourceImages(const AssetPathCallback& pathOf, const LoadTextureCallback& load, const AssetKeyCallback& idOf)
{
    // The lists run in parallel: entry n of one belongs to entry n of the other, so a missing
    // image or frame is kept as null, not left out. The frame pointers are borrowed from the
    // states and go bad when a state's frames are cleared.
    sourceImages.clear();
    sourceFrames.clear();
    auto loadPath = [&](const std::string& path) { return load ? load(path) : nullptr; };
    for (std::unique_ptr<StateAnimation>& state : get_StateTable())
    {
        if (state == nullptr)
            continue;
        state->EnsureFrameArrays();
        // Three ids for three paths, or ids alone, go this way. Two ids for three paths count as
        // old data, and both are discarded below.
        if (state->sourceIds.size() >= state->sourcePaths.size())
        {
            for (size_t i = 0; i < state->sourceIds.size(); ++i)
            {
                sourceImages.push_back(loadPath(pathOf ? pathOf(state->sourceIds[i]) : std::string()));
                sourceFrames.push_back(i < state->frames.size() ? state->frames[i].get() : nullptr);
            }
            continue;
        }
        // Old data names its images by path only: ids are made from the
        // paths and the frames start over.
        state->sourceIds.clear();
        for (const std::string& path : state->sourcePaths)
            state->sourceIds.push_back(idOf ? idOf(path) : std::string());
        state->frames.clear();
        for (const std::string& path : state->sourcePaths)
        {
            state->frames.push_back(std::make_unique<SpriteFrameRecord>());
            sourceImages.push_back(loadPath(path));
            sourceFrames.push_back(state->frames.back().get());
        }
    }
}

// Taken from state 0, whatever `defaultAnimation` says. Null for an empty table, a null state or a
// state without frames.
const SpriteFrameRecord* SpriteBase::FirstFrame()
{
    StateAnimation* state = FirstState();
    if (state == nullptr || state->frames.empty())
        return nullptr;
    return state->frames[0].get();
}

StateAnimation* SpriteBase::FirstState()
{
    StateAnimationList& states = get_StateTable();
    return states.empty() ? nullptr : states[0].get();
}

// --- Stepping ------------------------------------------------------------------------

bool SpriteBase::StepAnimation(float elapsed)
{
    if (currentAnimation == nullptr)
        return false;
    // With an interval of 0.25, 0.125 seconds kept from before and 0.5 elapsed, 0.625 / 0.25 = 2.5
    // frames are due. The loop takes two, leaving 0.5 as the progress of the fade and 0.125
    // seconds for the next step. Negative time counts as none.
    timeSinceFrame += std::max(0.0F, elapsed);
    framesDue = timeSinceFrame / frameInterval;
    // A huge rate or playback speed makes a step due more frames than the
    // count-down below can subtract from (or endless ones): the step shows
    // at most so many and drops the rest of its time.
    if (framesDue > kMostFramesPerStep)
    {
        framesDue = kMostFramesPerStep;
        // Cut to match, so that the loop brings it back to about 0 and leaves no backlog for the
        // next step.
        timeSinceFrame = kMostFramesPerStep * frameInterval;
    }
    if (framesDue < 1.0F)
    {
        if (blendFrames)
            SetColor(Color{1.0F, 1.0F, 1.0F, 1.0F - framesDue});
        return true;
    }
    while (framesDue >= 1.0F)
    {
        if (!currentAnimation->TakeNextFrame(frameData))
        {
            EndOfAnimation();
            return false;
        }
        framesDue -= 1.0F;
        timeSinceFrame -= frameInterval;
    }
    if (blendFrames)
    {
        // A look at the next frame that leaves the animation where it is.
        const int32_t index = currentAnimation->frameIndex;
        const int32_t direction = currentAnimation->step;
        const int32_t cycles = currentAnimation->cyclesDone;
        currentAnimation->TakeNextFrame(nextFrame);
        if (spriteQuad != nullptr)
        {
            const Rect r = nextFrame.uvs;
            Vector2* uv2 = spriteQuad->get_uvs2();
            // By UV the order is upper left, lower left, lower right, upper right. This fills the
            // quad's own array; a shared quad copies it on in PushUVs when `useUV2` is set.
            uv2[0] = Vector2{r.get_minX(), r.get_maxY()};
            uv2[1] = Vector2{r.get_minX(), r.get_minY()};
            uv2[2] = Vector2{r.get_maxX(), r.get_minY()};
            uv2[3] = Vector2{r.get_maxX(), r.get_maxY()};
        }
        // Position, direction and cycle count all have to go back. If one were missed, the next
        // step could skip a frame, run the wrong way or count a cycle twice.
        currentAnimation->frameIndex = index;
        currentAnimation->SetStepDirection(direction);
        currentAnimation->cyclesDone = cycles;
        SetColor(Color{1.0F, 1.0F, 1.0F, 1.0F - framesDue});
    }
    frameUVRect = frameData.uvs;
    ReapplyUVInset();
    if (pixelPerfect || sizeFromFrame)
        FitSizeToFrame();
    else if (anchor == SpriteAnchor::TextureOffset)
        SetSize(width, height);
    return true;
}

void SpriteBase::EndOfAnimation()
{
    // The fade may have left the sprite partly transparent. Blending writes white with a changing
    // alpha, so a tint set before is not kept.
    if (blendFrames)
        SetColor(Color::get_white());
    switch (static_cast<FrameAnimationEnd>(currentAnimation->endAction))
    {
    case FrameAnimationEnd::Hold:
        PauseAnimation();
        // StepAnimation returns before its own UV update when the animation ends. With three
        // frames due and two left, both are taken and the third try ends here, so the second still
        // has to be shown.
        frameUVRect = frameData.uvs;
        ReapplyUVInset();
        if (pixelPerfect || sizeFromFrame)
            FitSizeToFrame();
        break;
    case FrameAnimationEnd::BackToStatic:
        ShowStaticFrame();
        break;
    case FrameAnimationEnd::PlayDefault:
        // A default without frames ends as soon as it starts: playing it
        // again would start it over without end.
        if (currentAnimation->get_FrameCount() == 0 && currentAnimation->index == defaultAnimation)
        {
            SpriteScriptCalls::LogError(std::string(SpriteLiterals::kEmptyDefaultBefore) + currentAnimation->name +
                                        SpriteLiterals::kEmptyDefaultAfter);
            PauseAnimation();
            break;
        }
        // Listeners are told while `currentAnimation` is still the finished one. The return skips
        // the shared ending below, which would notify again and could clear the animation just
        // started.
        animationDone.Invoke(this);
        StartAnimation(defaultAnimation);
        return;
    case FrameAnimationEnd::HideSprite:
        Hide(true);
        break;
    case FrameAnimationEnd::DeactivateObject:
        SpriteScriptCalls::SetObjectActive(*this, false);
        break;
    case FrameAnimationEnd::DestroyObject:
        animationDone.Invoke(this);
        Delete();
        SpriteScriptCalls::DestroyObjectOf(*this);
        if (!playingFrames)
            currentAnimation = nullptr;
        return;
    default:
        break;
    }
    animationDone.Invoke(this);
    // Checked after the callback: a listener may have started another animation that is now in the
    // pump, and that one must stay current.
    if (!playingFrames)
        currentAnimation = nullptr;
}

// --- Starting ------------------------------------------------------------------------

// The checks every start makes: false for a deleted or inactive sprite.
void SpriteBase::BeginStep()
{
    if (!started)
        Start();
}

void SpriteBase::StartSingleFrameOrPump(FrameAnimation* anim, bool callbackAtOnce)
{
    if ((anim->get_FrameCount() <= 1 && anim->endAction == static_cast<int32_t>(FrameAnimationEnd::Hold)) ||
        anim->framesPerSecond == 0.0F)
    {
        PauseAnimation();
        if (!animationDone.IsEmpty())
        {
            if (callbackAtOnce || anim->framesPerSecond == 0.0F)
                animationDone.Invoke(this);
            else
                SpriteScriptCalls::Invoke(*this, SpriteLiterals::kNotifyAnimationDone, 1.0F / anim->framesPerSecond);
        }
        StepAnimation(0.0F);
        return;
    }
    StepAnimation(0.0F);
    if (!playingFrames)
        JoinFramePump();
}

void SpriteBase::StartAnimation(FrameAnimation* anim, int32_t startFrame)
{
    if (deleted || !SpriteScriptCalls::ActiveInHierarchy(*this))
        return;
    BeginStep();
    currentAnimation = anim;
    if (anim == nullptr)
        return;
    currentAnimationIndex = anim->index;
    anim->Reset();
    // One before the wanted frame, because the first step takes the next one: for start frame 3
    // this places 2, and the step shows 3.
    anim->PlaceAtFrame(startFrame - 1);
    DropUnusableRate(*anim);
    frameInterval = IntervalOf(anim->framesPerSecond);
    timeSinceFrame = frameInterval;
    StartSingleFrameOrPump(anim, false);
}

FrameAnimation* SpriteBase::AnimationAt(int32_t index)
{
    // The sign is tested before the cast, which would turn -1 into a huge number.
    if (index < 0 || static_cast<size_t>(index) >= animations.size())
    {
        SpriteScriptCalls::LogError(std::string(SpriteLiterals::kAnimationIndexBefore) + std::to_string(index) +
                                   SpriteLiterals::kAnimationIndexAfter);
        return nullptr;
    }
    return animations[static_cast<size_t>(index)].get();
}

FrameAnimation* SpriteBase::AnimationNamed(const std::string& name)
{
    FrameAnimation* found = FindAnimation(name);
    if (found == nullptr)
        SpriteScriptCalls::LogError(std::string(SpriteLiterals::kAnimationNameBefore) + name + SpriteLiterals::kAnimationNameAfter);
    return found;
}

void SpriteBase::StartAnimation(int32_t index, int32_t startFrame)
{
    if (FrameAnimation* anim = AnimationAt(index))
        StartAnimation(anim, startFrame);
}

void SpriteBase::StartAnimation(const std::string& name, int32_t startFrame)
{
    if (FrameAnimation* anim = AnimationNamed(name))
        StartAnimation(anim, startFrame);
}

void SpriteBase::StartAnimationReversed(FrameAnimation* anim, int32_t startFrame)
{
    if (deleted || !SpriteScriptCalls::ActiveInHierarchy(*this))
        return;
    BeginStep();
    currentAnimation = anim;
    if (anim == nullptr)
        return;
    currentAnimationIndex = anim->index;
    anim->PrepareReverse();
    // The mirror of the forward start: going backwards, 4 comes before 3, so start frame 3 is
    // placed at 4.
    anim->PlaceAtFrame(startFrame + 1);
    DropUnusableRate(*anim);
    // Keeps the division finite: a rate of 0 becomes 0.0001, an interval of 10000 seconds, and the
    // animation can still join the pump. The overload without a start frame treats 0 as a still
    // picture instead.
    anim->framesPerSecond = std::max(anim->framesPerSecond, 0.0001F);
    frameInterval = timeSinceFrame = 1.0F / anim->framesPerSecond;
    if (anim->get_FrameCount() < 2)
    {
        animationDone.Invoke(this);
        StepAnimation(0.0F);
        return;
    }
    StepAnimation(0.0F);
    if (!playingFrames)
        JoinFramePump();
}

void SpriteBase::StartAnimationReversed(FrameAnimation* anim)
{
    if (deleted || !SpriteScriptCalls::ActiveInHierarchy(*this))
        return;
    currentAnimation = anim;
    if (anim == nullptr)
        return;
    currentAnimationIndex = anim->index;
    anim->PrepareReverse();
    DropUnusableRate(*anim);
    frameInterval = IntervalOf(anim->framesPerSecond);
    timeSinceFrame = frameInterval;
    StartSingleFrameOrPump(anim, true);
}

void SpriteBase::StartAnimationReversed(int32_t index)
{
    if (FrameAnimation* anim = AnimationAt(index))
        StartAnimationReversed(anim);
}

void SpriteBase::StartAnimationReversed(int32_t index, int32_t startFrame)
{
    if (FrameAnimation* anim = AnimationAt(index))
        StartAnimationReversed(anim, startFrame);
}

void SpriteBase::StartAnimationReversed(const std::string& name)
{
    if (FrameAnimation* anim = AnimationNamed(name))
        StartAnimationReversed(anim);
}

void SpriteBase::StartAnimationReversed(const std::string& name, int32_t startFrame)
{
    if (FrameAnimation* anim = AnimationNamed(name))
        StartAnimationReversed(anim, startFrame);
}

// Can be called repeatedly: an animation that is already playing goes on undisturbed, while one
// that is current but paused starts over from frame 0.
void SpriteBase::EnsureAnimation(FrameAnimation* anim)
{
    if (anim == currentAnimation && playingFrames)
        return;
    StartAnimation(anim, 0);
}

void SpriteBase::EnsureAnimation(int32_t index)
{
    if (currentAnimation != nullptr && currentAnimation->index == index && playingFrames)
        return;
    StartAnimation(index, 0);
}

void SpriteBase::EnsureAnimation(const std::string& name)
{
    if (currentAnimation != nullptr && currentAnimation->name == name && playingFrames)
        return;
    StartAnimation(name, 0);
}

void SpriteBase::JumpToFrame(int32_t i)
{
    if (currentAnimation == nullptr)
        return;
    BeginStep();
    // Placed one step back so that the step below lands on `i`: for frame 5 that is 4 when `step`
    // is 1 and 6 when it is -1. The full interval stored next makes just one frame due.
    currentAnimation->PlaceAtFrame(i - currentAnimation->step);
    timeSinceFrame = frameInterval;
    StepAnimation(0.0F);
}

// Starting first makes the animation current and sets its interval; pausing before the jump keeps
// the pump from moving on from the chosen frame.
void SpriteBase::ShowAnimationFrame(FrameAnimation* anim, int32_t frame)
{
    StartAnimation(anim, 0);
    if (playingFrames)
        PauseAnimation();
    JumpToFrame(frame);
}

void SpriteBase::ShowAnimationFrame(int32_t index, int32_t frame)
{
    StartAnimation(index, 0);
    if (playingFrames)
        PauseAnimation();
    JumpToFrame(frame);
}

void SpriteBase::ShowAnimationFrame(const std::string& name, int32_t frame)
{
    StartAnimation(name, 0);
    if (playingFrames)
        PauseAnimation();
    JumpToFrame(frame);
}

void SpriteBase::HaltAnimation()
{
    // The animation is rewound but not cleared here, so that ResumeAnimation still has one to
    // play.
    LeaveFramePump();
    if (currentAnimation != nullptr)
        currentAnimation->Reset();
    ShowStaticFrame();
}

void SpriteBase::ResumeAnimation()
{
    if (currentAnimation != nullptr)
        JoinFramePump();
}

void SpriteBase::JoinFramePump()
{
    // `playingFrames` guards against being added twice. Outside play mode or on an inactive object
    // nothing joins, so no further frames follow by themselves.
    if (playingFrames || !SpriteScriptCalls::IsPlaying() || !SpriteScriptCalls::ActiveInHierarchy(*this))
        return;
    playingFrames = inPump = true;
    FrameAnimationPump::Add(this);
}

// Case matters here, while IndexOfAnimation ignores it: "Over" and "over" are two names to this
// search and one to the other. The first match wins in both.
FrameAnimation* SpriteBase::FindAnimation(const std::string& name) const
{
    for (const auto& anim : animations)
        if (anim->name == name)
            return anim.get();
    return nullptr;
}

int32_t SpriteBase::IndexOfAnimation(const std::string& name) const
{
    for (size_t i = 0; i < animations.size(); ++i)
        if (EqualIgnoringCase(animations[i]->name, name))
            return static_cast<int32_t>(i);
    return -1;
}

// --- The plain state sprite ------------------------------------------------------------

void StateSprite::Awake()
{
    SpriteBase::Awake();
    Init();
}

void StateSprite::OnBeforeSerialize()
{
    savedStates = StateAnimationRecord::SaveTable(states);
}

// Replaces `states` only; animations built earlier are not renewed until BuildAnimations runs.
void StateSprite::OnAfterDeserialize()
{
    // Data without the field keeps the states the sprite has.
    if (const StateAnimationRecord::Table* saved = savedStates.Get())
        states = StateAnimationRecord::LoadTable(*saved);
    savedStates = nullptr;
}

void StateSprite::Finalize()
{
    StateAnimationList().swap(states);
    SpriteBase::Finalize();
}
