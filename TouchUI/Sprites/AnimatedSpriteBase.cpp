/*
 * Adds frame playback to the sprite root and keeps the sprite's place in the frame pump in line
 * with its life cycle. Two flags carry this: playingFrames says an animation is under way, inPump
 * says the pump's list holds the sprite. OnDisable clears only inPump, which is how OnEnable
 * recognises an interrupted animation, while LeaveFramePump clears both and so ends playback.
 */
#include "TouchUI/Sprites/AnimatedSpriteBase.h"
#include "TouchUI/Sprites/SpriteScriptCalls.h"

using namespace OrvelEngine;

void AnimatedSpriteBase::SetDefaults()
{
    SpriteRoot::SetDefaults();
    nextFrame = SpriteFrame::Default();
}

void AnimatedSpriteBase::ctor()
{
    SpriteRoot::ctor();
    nextFrame = SpriteFrame::Default();
}

void AnimatedSpriteBase::Start()
{
    SpriteRoot::Start();
    if (spriteQuad != nullptr)
        spriteQuad->set_useUV2(blendFrames);
}

void AnimatedSpriteBase::OnEnable()
{
    SpriteRoot::OnEnable();
    // Re-activation resumes what deactivation interrupted.
    if (playingFrames && !inPump)
    {
        // Cleared first, so playback counts as running again only if the JoinFramePump override
        // sets it; the version in this class is empty.
        playingFrames = false;
        JoinFramePump();
    }
}

void AnimatedSpriteBase::OnDisable()
{
    SpriteRoot::OnDisable();
    if (inPump)
    {
        FrameAnimationPump::Remove(this);
        inPump = false;
    }
}

void AnimatedSpriteBase::OnDestroy()
{
    // Comes before the base teardown because the pump links plain pointers and would go on
    // stepping a sprite that is being destroyed.
    if (inPump)
        LeaveFramePump();
    SpriteRoot::OnDestroy();
}

void AnimatedSpriteBase::Delete()
{
    if (inPump)
        LeaveFramePump();
    SpriteRoot::Delete();
}

void AnimatedSpriteBase::Finalize()
{
    animationDone = AnimationDoneDelegate();
    frameShown = FrameShownDelegate();
    SpriteRoot::Finalize();
}

void AnimatedSpriteBase::Clear()
{
    SpriteRoot::Clear();
    animationDone = AnimationDoneDelegate();
}

void AnimatedSpriteBase::Copy(SpriteRoot* source)
{
    SpriteRoot::Copy(source);
    if (auto* animated = dynamic_cast<AnimatedSpriteBase*>(source))
    {
        defaultAnimation = animated->defaultAnimation;
        spareFlag = animated->spareFlag;
    }
}

void AnimatedSpriteBase::Hide(bool h)
{
    SpriteRoot::Hide(h);
    // Showing the sprite again does not restart playback: the pause cleared playingFrames, so
    // OnEnable finds nothing to resume either.
    if (h)
        PauseAnimation();
}

void AnimatedSpriteBase::PauseAnimation()
{
    if (playingFrames)
        LeaveFramePump();
}

void AnimatedSpriteBase::LeaveFramePump()
{
    FrameAnimationPump::Remove(this);
    playingFrames = false;
    inPump = false;
}

void AnimatedSpriteBase::ShowStaticFrame()
{
    if (playingFrames)
        PauseAnimation();
    ResetUVs();
    ReapplyUVInset();
    if (pixelPerfect || sizeFromFrame)
        FitSizeToFrame();
}
