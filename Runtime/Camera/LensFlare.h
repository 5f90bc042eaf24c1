/*
 * Declares a flare component whose setters store a value and push the whole state to the flare
 * manager at once. The slot number ties the component to its entry there, and the setters work
 * without one, since the push then does nothing.
 */
#pragma once
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Math.h"

// A forward declaration is enough, as the class body only names Flare in pointers and a PPtr.
class Flare;

// A flare source of its own: a point (its game object's position) or a
// direction (its forward axis), kept as a slot of the flare manager while
// it is enabled.
class LensFlare : public Behaviour
{
    ORVEL_OBJECT_CLASS(LensFlare, Behaviour, 123)
    ORVEL_OBJECT_TRANSFERS()
public:
    LensFlare(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    static void RegisterClass();
    static void RegisterClassCallbacks();
    static void InitializeClass();

    void ResetToDefaults() override;
    void AwakeAfterLoad(AwakeMode mode) override;
    void JoinUpdateLists() override;
    void LeaveUpdateLists() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Must run after every change to a field below, or the manager keeps the old value.
    void PushToManager();

    Flare* GetFlare() const;
    void SetFlare(Flare* flare);
    void SetColor(const ColorRGBA& color) { m_Color = color; PushToManager(); }
    void SetBrightness(float brightness) { m_Brightness = brightness; PushToManager(); }
    void SetFadeSpeed(float speed) { m_FadeSpeed = speed; PushToManager(); }
    void SetIgnoreLayers(uint32_t layers) { m_IgnoreLayers = layers; PushToManager(); }
    void SetDirectional(bool directional) { m_Directional = directional; PushToManager(); }
    int GetSlot() const { return m_Slot; }

private:
    static void OnTransformChanged(Object* receiver, int, MessageData&);

    PPtr<Flare> m_Flare;
    // The starting values here repeat those in ResetToDefaults; change both together.
    ColorRGBA m_Color = ColorRGBA(1.0F, 1.0F, 1.0F, 0.0F);
    float m_Brightness = 1.0F;
    float m_FadeSpeed = 3.0F;
    uint32_t m_IgnoreLayers = 6;
    bool m_Directional = false;
    // -1 means no slot is held.
    int m_Slot = -1;
};
