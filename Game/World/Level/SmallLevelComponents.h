#pragma once
// One-job level components: a sprite that shows whether a controller is
// connected, an animation that starts at a random frame, the frame-rate
// setting, a trigger that writes log lines, and the editor markers that
// level objects carry for the level tools (no effect in the game).
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"

class SpriteAnimator;

class ConnectionSprite : public OrvelEngine::DurnexBehaviour
{
public:
    Durnex::Ref<OrvelEngine::Sprite> touchSprite;
    Durnex::Ref<OrvelEngine::Sprite> controllerSprite;
    Durnex::Ref<OrvelEngine::SpriteRenderer> spriteRenderer;

    void Start();
    void OnEnable();
    void OnDisable();
    void OnConnection(bool connected);

private:
    Durnex::Ref<Durnex::Delegate<void(bool)>> m_ConnectionHandler;
};

class RandomAnimationStart : public OrvelEngine::DurnexBehaviour
{
public:
    Durnex::Ref<SpriteAnimator> animator;
    bool playing = false;
    int32_t startFrame = 0;

    void Start();
    void SetActivated(bool on);
};

class FrameRateSetter : public OrvelEngine::DurnexBehaviour
{
public:
    int32_t targetFrameRate = 0;

    static constexpr int32_t kDefaultFrameRate = 60;
    void Start();
};

class DebugTrigger : public OrvelEngine::DurnexBehaviour
{
public:
    bool useFirstText = true;
    Durnex::Ref<OrvelEngine::AudioClip> sound;
    float volume = 1.0F;
    Durnex::Ref<OrvelEngine::BoxCollider2D> trigger;
    bool reached = false;
    Durnex::Ref<System::String> contactText;
    Durnex::Ref<System::String> activationTextA;
    Durnex::Ref<System::String> activationTextB;
    Durnex::Ref<System::String> activationText;

    DebugTrigger();
    void Start();
    void OnTriggerEnter2D(Durnex::Ref<OrvelEngine::Collider2D> other);
    void SetActivated(bool on);
    static void Log(Durnex::Ref<System::Object> message);
};

// Editor markers: data for the level tools only.
class AxisGizmo : public OrvelEngine::DurnexBehaviour
{
public:
    float size = 1.0F;
    OrvelEngine::Vector3 axisX{0.5F, 0.0F, 0.0F};
    OrvelEngine::Vector3 axisY{0.0F, 0.5F, 0.0F};
    OrvelEngine::Vector3 axisZ{0.0F, 0.0F, 0.5F};
};

// The three point markers share one shape: an id and two radii.
class PointMarker : public OrvelEngine::DurnexBehaviour
{
public:
    int32_t id = 0;
    float innerRadius = 0.25F;
    float outerRadius = 0.45F;
};
class SpawnMarker : public PointMarker
{
};
class PathMarker : public PointMarker
{
};
class ZoneMarker : public PointMarker
{
};

class PlaceholderBehaviour : public OrvelEngine::DurnexBehaviour
{
};
