#pragma once
// The damage receiver of enemies, breakable props and the boss: an integer
// count of hit points, the "ApplyDamage" message of the player's strikes,
// and each hit answered with a flash, a sound, a pooled effect, a health-bar
// step and a static event; the killing hit releases the drops, raises Died
// and tells the object's own scripts, usually destroying it.
#include <cstdint>
#include "Game/View/HealthBar.h"
#include "Game/World/Level/DropSpawner.h"
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"

class PlayerController;

class HitPoints : public OrvelEngine::DurnexBehaviour
{
public:
    using Handler = Durnex::Ref<Durnex::Delegate<void()>>;

    static constexpr float kFullFlashSeconds = 0.15F;
    // The bar sits this far above the top of the object's box.
    static constexpr float kHealthBarLift = 0.375F;

    int32_t hitPoints = 0;
    Durnex::Ref<Durnex::Array<int32_t>> dropCodes;
    bool destroyOnDeath = true;
    bool flashOnHit = true;
    bool showHealthBar = true;
    Durnex::Ref<OrvelEngine::AudioClip> hitSound;
    Durnex::Ref<OrvelEngine::AudioClip> deathSound;
    float soundVolume = 1.0F;
    Durnex::Ref<System::String> hitEffect;
    Durnex::Ref<System::String> deathEffect;
    Durnex::Ref<OrvelEngine::Material> flashMaterial;
    Durnex::Ref<PlayerController> playerController; // found by CachePlayer; not stored with scenes
    bool guardDown = false;
    Durnex::Ref<DropSpawner> dropSpawner;
    Durnex::Ref<HealthBar> healthBar;
    Durnex::Ref<OrvelEngine::Renderer> flashRenderer;
    float flashFadeTime = 0.1F;
    Durnex::Ref<OrvelEngine::Material> normalMaterial;

    static Durnex::Event<void()> Damaged;
    static Durnex::Event<void()> Died;
    static void add_Damaged(Handler handler) { Damaged.Add(handler); }
    static void remove_Damaged(Handler handler) { Damaged.Remove(handler); }
    static void add_Died(Handler handler) { Died.Add(handler); }
    static void remove_Died(Handler handler) { Died.Remove(handler); }
    static void ResetStatics()
    {
        Damaged.Clear();
        Died.Clear();
    }

    HitPoints();
    virtual ~HitPoints() = default;

    virtual void Start();
    // The controller of the player the level session holds; empty while no
    // player has registered.
    void CachePlayer();
    virtual void Die();
    virtual void CreateHealthBar();
    virtual void UpdateHealthBar();

    void TakeDamage(int32_t amount);
    void ApplyDamage(int32_t amount) { TakeDamage(amount); }
    void Damage(int32_t amount) { TakeDamage(amount); }
    Durnex::Enumerator FlashRoutine();

private:
    void Play(const Durnex::Ref<OrvelEngine::AudioClip>& clip);
    void SpawnEffect(const Durnex::Ref<System::String>& name);
};
