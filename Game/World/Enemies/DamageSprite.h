#pragma once
// Shows one sprite per damage step of the object's hit points: the hit
// points at start are split into (sprites + 1) steps, and after each damage
// message the sprite of the steps taken so far shows, once the damage of
// the frame has been applied. A step past the last sprite shows nothing new.
#include "Game/World/Enemies/HitPoints.h"
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"

class DamageSprite : public OrvelEngine::DurnexBehaviour
{
public:
    Durnex::Ref<Durnex::Array<Durnex::Ref<OrvelEngine::Sprite>>> sprites;
    Durnex::Ref<OrvelEngine::SpriteRenderer> spriteRenderer;
    Durnex::Ref<HitPoints> hitPoints;
    float stepSize = 0.0F;
    float startHitPoints = 0.0F;

    void Start() { SetUp(); }
    void SetUp();
    void Refresh();
    // The damage messages HitPoints receives, so one message reaches both.
    void ApplyDamage(int32_t amount);
    void Damage(int32_t amount) { ApplyDamage(amount); }
    Durnex::Enumerator RefreshRoutine();

private:
    bool HasSprites() const { return sprites.Get() != nullptr && sprites->Length() > 0; }
};
