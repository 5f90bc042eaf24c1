#include "Game/Player/SpriteAnimator.h"
#include <cmath>
#include <limits>
#include "Game/GameNames.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"

using Durnex::Ref;
namespace E = OrvelEngine;

namespace
{
bool SameText(const Ref<System::String>& a, const Ref<System::String>& b)
{
    return System::String::Equals(a.Get(), b.Get());
}

void Warn(const std::string& text)
{
    E::Debug::WriteWarning(Ref<System::Object>(Durnex::NewString(text.c_str())));
}
} // namespace

SpriteFrameAnimation::SpriteFrameAnimation()
{
    name = Durnex::NewString(GameNames::kIdleAnimation);
}

void SpriteAnimator::Awake()
{
    if (!spriteRenderer)
        spriteRenderer = GetComponentInSelfOrChildren<E::SpriteRenderer>();
}

void SpriteAnimator::Start()
{
    if (defaultAnimation.Get() != nullptr && defaultAnimation->get_Length() > 0)
        Play(defaultAnimation, true, 0);
}

SpriteAnimator::AnimationRef SpriteAnimator::FindAnimation(StringRef name)
{
    if (animations.Get() == nullptr)
        return nullptr;
    for (int32_t i = 0; i < animations->Length(); ++i)
    {
        AnimationRef animation = (*animations)[i];
        if (animation.Get() != nullptr && SameText(animation->name, name))
            return animation;
    }
    return nullptr;
}

void SpriteAnimator::Play(StringRef name, bool loopIt, int32_t startFrame)
{
    if (!loopIt)
        current = nullptr;
    AnimationRef found = FindAnimation(name);
    if (found.Get() != nullptr && found.Get() != current.Get())
        PlayFrom(name, loopIt, startFrame);
}

void SpriteAnimator::PlayFrom(StringRef name, bool loopIt, int32_t startFrame)
{
    AnimationRef found = FindAnimation(name);
    if (found.Get() == nullptr)
        return;
    const int32_t count = found->FrameCount();
    if (count == 0)
    {
        Warn("Sprite animation '" + Durnex::StringToUtf8(name) + "' has no frames");
        return;
    }
    // A start outside the frames begins at the nearest frame.
    if (startFrame < 0 || startFrame >= count)
    {
        Warn("Sprite animation '" + Durnex::StringToUtf8(name) + "' has no frame " + std::to_string(startFrame));
        startFrame = startFrame < 0 ? 0 : count - 1;
    }
    // No positive rate means no frame time: the start frame is held rather
    // than stepping by a duration of zero or below, which never ends.
    if (found->frameRate <= 0)
        Warn("Sprite animation '" + Durnex::StringToUtf8(name) + "' has no positive frame rate (" +
             std::to_string(found->frameRate) + "); its start frame is held");
    if (!std::isfinite(found->speed))
        Warn("Sprite animation '" + Durnex::StringToUtf8(name) + "' has no finite speed; its frame is held");
    loop = loopIt;
    current = found;
    playing = true;
    frameIndex = startFrame;
    ShowFrame();
    StopAllCoroutines();
    // The frame loop last started runs again from the start of a run: one
    // that ran to its end waits there, one stopped in the middle of a run
    // leaves its wait for the next frame to begin anew. Only a loop still
    // running (a frame event's receiver playing another animation) is left
    // to the collector and a new one is made.
    if (!RestartFrameLoop())
        m_FrameLoop = FrameLoop().Get();
    StartCoroutine(Ref<System::Object>(m_FrameLoop.Get()));
}

void SpriteAnimator::PlayKeepingFrame(StringRef name, int32_t startFrame, Ref<Durnex::Array<StringRef>> names)
{
    if (current.Get() != nullptr && names.Get() != nullptr)
    {
        for (int32_t i = 0; i < names->Length(); ++i)
        {
            if (SameText(current->name, (*names)[i]))
            {
                Play(name, true, frameIndex);
                return;
            }
        }
    }
    Play(name, true, startFrame);
}

void SpriteAnimator::Stop()
{
    StopAllCoroutines();
    current = nullptr;
    loop = false;
}

void SpriteAnimator::StopAll()
{
    StopAllCoroutines();
    playing = false;
    current = nullptr;
}

bool SpriteAnimator::IsPlaying(StringRef name)
{
    return current.Get() != nullptr && SameText(current->name, name);
}

SpriteAnimator::StringRef SpriteAnimator::CurrentName()
{
    return current.Get() != nullptr ? current->name : Durnex::NewString("");
}

void SpriteAnimator::SetSpeed(StringRef name, float value)
{
    AnimationRef found = FindAnimation(name);
    if (found.Get() == nullptr)
    {
        Warn("No sprite animation named '" + Durnex::StringToUtf8(name) + "' to set the speed of");
        return;
    }
    found->speed = value;
}

int32_t SpriteAnimator::FacingSign()
{
    return spriteRenderer->get_transform()->get_localScale().x >= 0.0F ? 1 : -1;
}

void SpriteAnimator::Face(float x)
{
    spriteRenderer->get_transform()->set_localScale(E::Vector3{x < 0.0F ? -1.0F : 1.0F, 1.0F, 1.0F});
}

void SpriteAnimator::FaceToward(float x)
{
    const float own = get_transform()->get_position().x;
    spriteRenderer->get_transform()->set_localScale(E::Vector3{x - own < 0.0F ? -1.0F : 1.0F, 1.0F, 1.0F});
}

void SpriteAnimator::ShowFrame()
{
    spriteRenderer->set_displayedSprite((*current->frames)[frameIndex]);
}

void SpriteAnimator::AdvanceFrame()
{
    ++frameIndex;
    AnimationRef animation = current;
    if (animation->events.Get() != nullptr)
    {
        for (int32_t i = 0; i < animation->events->Length(); ++i)
        {
            Ref<SpriteFrameEvent> event = (*animation->events)[i];
            if (event.Get() != nullptr && event->frame == frameIndex)
                get_ownerGameObject()->SendMessage(event->message, E::SendMessageOptions::DontRequireReceiver);
        }
    }
    const int32_t count = animation->FrameCount();
    if (frameIndex >= count)
        frameIndex = loop ? 0 : count - 1;
}

bool SpriteAnimator::RestartFrameLoop()
{
    Durnex::Iterator* frameLoop = m_FrameLoop.Get();
    if (frameLoop == nullptr)
        return false;
    if (frameLoop->Restart() || frameLoop->m_State == Durnex::Iterator::kNotStarted)
        return true;
    if (frameLoop->m_State != Durnex::Iterator::kSuspended || frameLoop->m_Frame == nullptr)
        return false;
    m_NewRun = true;
    return true;
}

Durnex::Enumerator SpriteAnimator::FrameLoop()
{
    // One run per started animation. A run that ends waits at its end for
    // the next start; a run stopped while it waits for a frame ends when it
    // resumes for the next start (see PlayFrom).
    for (;;)
    {
        m_NewRun = false;
        float timer = 0.0F;
        const float frameDuration = current->frameRate > 0 ? 1.0F / static_cast<float>(current->frameRate)
                                                            : std::numeric_limits<float>::infinity();
        bool ended = false;
        while (!ended)
        {
            if (!loop && frameIndex >= current->FrameCount() - 1)
            {
                current = nullptr;
                ended = true;
                break;
            }
            while (timer < frameDuration)
            {
                // A step of no number or an endless one would never be used
                // up (the frame would stall): it holds the frame instead.
                const float step = E::Time::get_deltaTime() * current->speed;
                if (std::isfinite(step))
                    timer += step;
                co_yield nullptr;
                if (m_NewRun)
                    break;
            }
            if (m_NewRun)
                break;
            while (timer >= frameDuration)
            {
                const float left = timer - frameDuration;
                AdvanceFrame();
                // Past the float's precision the subtraction no longer takes
                // anything off: keep only the part of a frame.
                timer = left < timer ? left : std::fmod(timer, frameDuration);
            }
            ShowFrame();
        }
        if (ended)
            co_yield Durnex::EndOfRun{};
    }
}
