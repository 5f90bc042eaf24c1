/*
 * Starts and stops the animator's first animation from on and off signals, with Switch acting only
 * when the playing flag would change. Stuns bypass that flag and save and replay the current
 * animation by name.
 */
#include "Game/World/Enemies/AnimationSwitch.h"

using Durnex::Ref;

void AnimationSwitch::Awake()
{
    animator = GetComponent<SpriteAnimator>();
}

void AnimationSwitch::SetActivated(bool on)
{
    Switch(on, stopWhenOff);
}

void AnimationSwitch::SetPlaying(bool on)
{
    Switch(on, true);
}

void AnimationSwitch::Switch(bool on, bool mayStop)
{
    if (on)
    {
        if (playing)
            return;
        playing = true;
        // The level data gives every switched animator at least one animation.
        Ref<SpriteFrameAnimation> first = (*animator->animations)[0];
        animator->Play(first->name, true, 0);
    }
    else if (mayStop && playing)
    {
        playing = false;
        animator->Stop();
    }
}

void AnimationSwitch::OnStunned(bool stunned)
{
    if (stunned)
    {
        savedAnimation = animator->CurrentName();
        animator->Stop();
    }
    else
    {
        animator->Play(savedAnimation, true, 0);
    }
}
