#pragma once
// The level camera's follow rig: it moves towards the player outside a dead
// zone per axis with per-axis smoothing, keeps the view inside the active
// level bounds, snaps its position to the pixel grid and publishes the
// velocity it moved with. The player's death stops the following (the
// clamp and the snap go on); a teleport arrival re-centres on the player.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/SceneClasses.h"

class CameraFollow : public OrvelEngine::DurnexBehaviour
{
public:
    // Fields, in the order scenes store them.
    float deadZoneX = 0.0F;
    float deadZoneY = 0.0F;
    float smoothingX = 0.0F;
    float smoothingY = 0.0F;
    Durnex::Ref<OrvelEngine::Transform> target;
    Durnex::Ref<OrvelEngine::Transform> cachedTransform;
    Durnex::Ref<OrvelEngine::Camera> viewCamera;
    OrvelEngine::Vector3 lastPosition{0.0F, 0.0F, 0.0F};
    int32_t pixelsPerUnit = 1000;
    bool following = false;
    OrvelEngine::Vector3 velocity{0.0F, 0.0F, 0.0F};

    bool get_Following() const { return following; }
    void set_Following(bool value) { following = value; }
    OrvelEngine::Vector3 get_Velocity() const { return velocity; }
    void set_Velocity(OrvelEngine::Vector3 value) { velocity = value; }

    // Engine callbacks; the follow step runs late, after the player moved.
    void Start();
    void OnEnable();
    void OnDisable();
    void LateUpdate() { UpdateFollow(); }

    void UpdateFollow();
    void StopFollowing() { following = false; }
    void OnTeleport(bool arrived);

    // Round to nearest, exact halves to the even neighbour.
    static float RoundHalfEven(float value);

private:
    void Recentre();

    Durnex::Ref<Durnex::Delegate<void()>> m_DiedHandler;
    Durnex::Ref<Durnex::Delegate<void(bool)>> m_TeleportHandler;
};
