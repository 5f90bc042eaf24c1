#pragma once
// The playable area of a level: two pairs of corner transforms found under
// the object tagged "LevelBoundsRoot" ("BoundsPair0" and "BoundsPair1", each
// with "Min" and "Max"), one of them active. Every arrival through a
// teleporter switches pairs and raises BoundsChanged.
#include <cstdint>
#include "Game/Core/Singleton.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/SceneClasses.h"

class LevelBounds : public Singleton<LevelBounds>
{
public:
    using TransformRef = Durnex::Ref<OrvelEngine::Transform>;

    // Fields, in the order scenes store them.
    TransformRef minA;
    TransformRef maxA;
    TransformRef minB;
    TransformRef maxB;
    TransformRef activeMin;
    TransformRef activeMax;
    int32_t activeSet = 0;

    static Durnex::Event<void()> BoundsChanged;
    static void add_BoundsChanged(Durnex::Ref<Durnex::Delegate<void()>> handler) { BoundsChanged.Add(handler); }
    static void remove_BoundsChanged(Durnex::Ref<Durnex::Delegate<void()>> handler) { BoundsChanged.Remove(handler); }

    TransformRef get_Min() const { return activeMin; }
    void set_Min(TransformRef value) { activeMin = value; }
    TransformRef get_Max() const { return activeMax; }
    void set_Max(TransformRef value) { activeMax = value; }
    int32_t get_ActiveSet() const { return activeSet; }
    void set_ActiveSet(int32_t value) { activeSet = value; }

    // Engine callbacks.
    void Start();
    void OnEnable();
    void OnDisable();

    // Handler of TapTeleporter::Teleported: only arrivals switch.
    void SwitchBounds(bool arrived);

    static void ResetStatics()
    {
        BoundsChanged.Clear();
        ForgetInstance();
    }

private:
    Durnex::Ref<Durnex::Delegate<void(bool)>> m_TeleportedHandler;
};
