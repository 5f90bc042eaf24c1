#pragma once
// A barrier that opens once any key of the level was collected and the
// player then touches the lock: a sound, a short wait, the Opened event, a
// second sound, the barrier's collider off and its open sprite shown.
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"

class KeyLock : public OrvelEngine::DurnexBehaviour
{
public:
    // Fields, in the order scenes store them.
    Durnex::Ref<OrvelEngine::Sprite> openSprite;
    Durnex::Ref<OrvelEngine::AudioClip> unlockSound;
    Durnex::Ref<OrvelEngine::AudioClip> openSound;
    float volume = 1.0F;
    bool opened = false;
    bool unlocked = false;
    float openDelay = 0.25F;
    Durnex::Ref<OrvelEngine::SpriteRenderer> barrierRenderer;
    Durnex::Ref<OrvelEngine::BoxCollider2D> barrierCollider;

    static Durnex::Event<void()> Opened;
    static void add_Opened(Durnex::Ref<Durnex::Delegate<void()>> handler) { Opened.Add(handler); }
    static void remove_Opened(Durnex::Ref<Durnex::Delegate<void()>> handler) { Opened.Remove(handler); }

    // Engine callbacks: the set-up runs at Start, the key subscription
    // while enabled.
    void Start() { SetUp(); }
    void OnEnable();
    void OnDisable();
    void OnTriggerEnter2D(Durnex::Ref<OrvelEngine::Collider2D> other);

    void SetUp();
    void OnKeyCollected() { unlocked = true; }
    Durnex::Enumerator OpenRoutine();

    static void ResetStatics() { Opened.Clear(); }

private:
    Durnex::Ref<Durnex::Delegate<void()>> m_KeyHandler;
};
