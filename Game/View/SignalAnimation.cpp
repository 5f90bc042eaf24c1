/*
 * Turns a bool signal into single plays: only a change of the stored state gets through, and only
 * a change to on reaches PlayFirst.
 */
#include "Game/View/SignalAnimation.h"
#include "ScriptAPI/SceneClasses.h"

void SignalAnimation::Awake()
{
    animator = GetComponent<SpriteAnimator>();
}

void SignalAnimation::Start()
{
    // A ResetPosition before this runs would use whatever the field held earlier.
    startPosition = get_transform()->get_position();
}

void SignalAnimation::SetPlaying(bool on)
{
    if (on == playing)
        return;
    playing = on;
    if (on)
        PlayFirst();
}

void SignalAnimation::ResetPosition()
{
    get_transform()->set_position(startPosition);
}

void SignalAnimation::PlayFirst()
{
    animator->Play((*animator->animations)[0]->name, false, 0);
}
