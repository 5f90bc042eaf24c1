#pragma once
// Level props that break on request: each announces its end through a
// static event (the camera shakes and the level timer listen) and removes
// its object. A shattering prop also plays its two sounds.
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/SceneClasses.h"

class BreakableObject : public OrvelEngine::DurnexBehaviour
{
public:
    using Handler = Durnex::Ref<Durnex::Delegate<void()>>;

    static Durnex::Event<void()> Broken;
    static void add_Broken(Handler handler) { Broken.Add(handler); }
    static void remove_Broken(Handler handler) { Broken.Remove(handler); }
    static void ResetStatics() { Broken.Clear(); }

    void Break();

private:
    // The removal waits for the frame's end; a second request before it is not a second break.
    bool m_Gone = false;
};

class ShatterObject : public OrvelEngine::DurnexBehaviour
{
public:
    using Handler = Durnex::Ref<Durnex::Delegate<void()>>;

    // Fields, in the order scenes store them.
    Durnex::Ref<OrvelEngine::AudioClip> sound;
    Durnex::Ref<OrvelEngine::AudioClip> secondSound;
    float volume = 1.0F;

    static Durnex::Event<void()> Shattered;
    static void add_Shattered(Handler handler) { Shattered.Add(handler); }
    static void remove_Shattered(Handler handler) { Shattered.Remove(handler); }
    static void ResetStatics() { Shattered.Clear(); }

    void Shatter();

private:
    // As for BreakableObject: the level counts each shattered target once.
    bool m_Gone = false;
};
