#pragma once
// A dropped item: thrown up at a random speed when released, it turns at
// walls, stops rising under ceilings, bounces a few times lower each time and
// then removes this mover, leaving the item (and its pickup) where it lies.
// Its box, the pickup's trigger, is switched on only once it falls.
#include "Game/World/Enemies/PhysicsBody2D.h"

class DroppedItem : public PhysicsBody2D
{
public:
    static constexpr float kCeilingProbeDistance = 0.6F;

    float launchHeight = 1.0F;
    float launchSpread = 1.0F;
    float bounceHeight = 0.5F;
    float wallBounceSpeed = 1.0F;
    float bounceFactor = 0.5F;
    int32_t bounceCount = 0;
    int32_t maxBounces = 2;
    bool holdTrigger = false;

    void Start() override;
    void Update();
    Vector3 SideProbeOrigin();
};
