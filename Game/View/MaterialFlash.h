#pragma once
// A display object that tints its own material for a short time: Flash sets
// the flash colour and (re)starts the timed restore of the rest colour.
// OverlayFlash and AreaFlash build that material from the flash shader and
// sit on a target's "Graphics" child; AreaFlash also stretches itself into a
// quad beside the target's box.
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"

class MaterialFlash : public OrvelEngine::DurnexBehaviour
{
public:
    // Fields, in the order scenes store them.
    Durnex::Ref<OrvelEngine::Transform> target;
    OrvelEngine::Color normalColor{0.0F, 0.0F, 1.0F, 0.0F};
    OrvelEngine::Color flashColor{0.0F, 1.0F, 1.0F, 0.1F};
    float flashDuration = 0.1F;
    float length = 0.0F;

    virtual ~MaterialFlash() = default;

    // Engine callback: the variants adjust their settings before Start.
    void Awake() { Prepare(); }

    void Flash();
    Durnex::Enumerator RestoreColor();
    virtual void Trigger() { Flash(); }
    virtual void Prepare() {}

    float get_Length() const { return length; }
    void set_Length(float value) { length = value; }

protected:
    // Steps common to both variants: the collider of `ColliderType` goes,
    // the object is renamed, gets a material of the flash shader in its rest
    // colour and moves under the target's "Graphics" child.
    void AttachToTarget(Durnex::Ref<System::Type> colliderType);
    Durnex::Ref<OrvelEngine::Material> OwnMaterial();
};

class OverlayFlash : public MaterialFlash
{
public:
    // The rest colour's alpha is halved.
    void Prepare() override;
    void Start();
};

class AreaFlash : public MaterialFlash
{
public:
    float colliderWidth = 0.0F;
    float thickness = 0.0F;

    float get_Thickness() const { return thickness; }
    void set_Thickness(float value) { thickness = value; }

    // The target's box width (scaled) is taken before the flash.
    void Trigger() override;
    void Start();
    void SetupQuad(Durnex::Ref<OrvelEngine::GameObject> quad, float quadLength);
};
