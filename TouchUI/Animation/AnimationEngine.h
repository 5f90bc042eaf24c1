#pragma once
// The engine services the kit's animations call: the animator's object, its
// clock and coroutines, and the values the animation kinds read and write
// on their targets. The script API's implementation (ScriptApiAnimationEngine)
// answers them with engine calls; tests install a recording stand-in, which
// also makes the clock replaceable.
#include <string>
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Vector3.h"

namespace OrvelEngine
{
class AudioSource;
class Component;
class GameObject;
class Material;
class Transform;
} // namespace OrvelEngine

class AnimationRunner;
class BitmapText;
class ScreenPlacement;
class SpriteRoot;

class AnimationEngine
{
public:
    virtual ~AnimationEngine() = default;

    // Engine object equality with null: false for null and destroyed objects.
    virtual bool IsLive(const void* engineObject) = 0;
    virtual void LogError(const std::string& text) = 0;
    // The runtime's caller errors (a null argument, a value of the wrong
    // type): they leave the script call, and the scripting bridge logs them.
    [[noreturn]] virtual void RaiseNullReference(const char* what) = 0;
    [[noreturn]] virtual void RaiseInvalidCast(const char* what) = 0;
    virtual float RealtimeSinceStartup() = 0;
    // A uniform random float in [min, max].
    virtual float RandomRange(float min, float max) = 0;

    // The animator: a new object of that name carrying the component (null
    // on failure), whether that object is active, and its coroutines.
    virtual AnimationRunner* CreateRunnerObject(const char* name) = 0;
    virtual bool RunnerActive(AnimationRunner& runner) = 0;
    virtual void StartRunnerCoroutine(AnimationRunner& runner, const char* method) = 0;

    // Rotation math of the engine: the rotation of Euler angles in degrees,
    // and spherical interpolation (t clamped to 0..1).
    virtual OrvelEngine::Quaternion EulerRotation(OrvelEngine::Vector3 degrees) = 0;
    virtual OrvelEngine::Quaternion Slerp(OrvelEngine::Quaternion a, OrvelEngine::Quaternion b, float t) = 0;

    // Transforms; the message goes to the transform's object and all its
    // children, no receiver required.
    virtual OrvelEngine::Transform* TransformOf(OrvelEngine::GameObject* gameObject) = 0;
    virtual std::string ObjectName(OrvelEngine::GameObject* gameObject) = 0;
    virtual OrvelEngine::Vector3 LocalPosition(OrvelEngine::Transform* transform) = 0;
    virtual void SetLocalPosition(OrvelEngine::Transform* transform, OrvelEngine::Vector3 value) = 0;
    virtual OrvelEngine::Quaternion LocalRotation(OrvelEngine::Transform* transform) = 0;
    virtual void SetLocalRotation(OrvelEngine::Transform* transform, OrvelEngine::Quaternion value) = 0;
    virtual OrvelEngine::Vector3 LocalEulerAngles(OrvelEngine::Transform* transform) = 0;
    virtual void SetLocalEulerAngles(OrvelEngine::Transform* transform, OrvelEngine::Vector3 value) = 0;
    virtual OrvelEngine::Vector3 LocalScale(OrvelEngine::Transform* transform) = 0;
    virtual void SetLocalScale(OrvelEngine::Transform* transform, OrvelEngine::Vector3 value) = 0;
    virtual void Broadcast(OrvelEngine::Transform* transform, const char* message) = 0;

    // Kit sprites and texts on an object (null when it has none).
    virtual SpriteRoot* SpriteOn(OrvelEngine::GameObject* gameObject) = 0;
    virtual OrvelEngine::Color SpriteColor(SpriteRoot* sprite) = 0;
    virtual void SetSpriteColor(SpriteRoot* sprite, OrvelEngine::Color color) = 0;
    virtual BitmapText* TextOn(OrvelEngine::GameObject* gameObject) = 0;
    virtual OrvelEngine::Color TextColor(BitmapText* text) = 0;
    virtual void SetTextColor(BitmapText* text, OrvelEngine::Color color) = 0;

    // The own material of the object's renderer (null without a renderer).
    virtual OrvelEngine::Material* RendererMaterialOn(OrvelEngine::GameObject* gameObject) = 0;
    virtual OrvelEngine::Color MaterialColor(OrvelEngine::Material* material) = 0;
    virtual void SetMaterialColor(OrvelEngine::Material* material, OrvelEngine::Color color) = 0;

    virtual OrvelEngine::AudioSource* AudioSourceOn(OrvelEngine::GameObject* gameObject) = 0;
    virtual float Volume(OrvelEngine::AudioSource* source) = 0;
    virtual void SetVolume(OrvelEngine::AudioSource* source, float value) = 0;
    virtual float Pitch(OrvelEngine::AudioSource* source) = 0;
    virtual void SetPitch(OrvelEngine::AudioSource* source, float value) = 0;

    // The clip animation component of an object and its clips.
    virtual OrvelEngine::Component* ClipAnimationOn(OrvelEngine::GameObject* gameObject) = 0;
    virtual bool ClipIsPlaying(OrvelEngine::Component* animation, const std::string& clip) = 0;
    virtual void PlayClip(OrvelEngine::Component* animation, const std::string& clip) = 0;
    virtual void BlendClip(OrvelEngine::Component* animation, const std::string& clip, float weight, float fadeLength) = 0;

    // Screen placement: its screen position, its re-application (the first
    // virtual operation, then positioning on screen) and the positioning alone.
    virtual ScreenPlacement* PlacementOn(OrvelEngine::GameObject* gameObject) = 0;
    virtual OrvelEngine::Vector3 PlacementScreenPosition(ScreenPlacement* placement) = 0;
    virtual void SetPlacementScreenPosition(ScreenPlacement* placement, OrvelEngine::Vector3 value) = 0;
    virtual void ReapplyPlacement(ScreenPlacement* placement) = 0;
    virtual void PositionPlacement(ScreenPlacement* placement) = 0;
    virtual OrvelEngine::Transform* PlacementTransform(ScreenPlacement* placement) = 0;
};

// The engine the animations use: the script API's unless one was installed.
// Inline: every animation step asks for it.
AnimationEngine& ScriptApiAnimationEngineInstance();
extern AnimationEngine* g_InstalledAnimationEngine;
inline AnimationEngine& GetAnimationEngine()
{
    return g_InstalledAnimationEngine != nullptr ? *g_InstalledAnimationEngine : ScriptApiAnimationEngineInstance();
}
// Installs an engine (null puts the script API's back); answers the previous one.
AnimationEngine* SetAnimationEngine(AnimationEngine* engine);
// Replaces the real-time clock the script API's engine reads (null puts the
// engine's clock back), so that runs over the real engine are repeatable.
void SetAnimationClock(float (*clock)());
