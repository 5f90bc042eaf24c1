#pragma once
// The script-call steps the kit's animations take through the engine's
// script API: the animator's object, its clock and coroutines, and the
// values the animation kinds read and write on their targets.
#include <string>
#include "ScriptAPI/MathValues.h"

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

namespace AnimationScriptCalls
{

// Engine object equality with null: false for null and destroyed objects.
bool IsLive(const void* engineObject);
void LogError(const std::string& text);
// The runtime's caller errors (a null argument, a value of the wrong
// type): they leave the script call, and the scripting bridge logs them.
[[noreturn]] void RaiseNullReference(const char* what);
[[noreturn]] void RaiseInvalidCast(const char* what);
float RealtimeSinceStartup();
// A uniform random float in [min, max].
float RandomRange(float min, float max);

// The animator: a new object of that name carrying the component (null
// on failure), whether that object is active, and its coroutines.
AnimationRunner* CreateRunnerObject(const char* name);
bool RunnerActive(AnimationRunner& runner);
void StartRunnerCoroutine(AnimationRunner& runner, const char* method);

// Rotation math of the engine: the rotation of Euler angles in degrees,
// and spherical interpolation (t clamped to 0..1).
OrvelEngine::Quaternion EulerRotation(OrvelEngine::Vector3 degrees);
OrvelEngine::Quaternion Slerp(OrvelEngine::Quaternion a, OrvelEngine::Quaternion b, float t);

// Transforms; the message goes to the transform's object and all its
// children, no receiver required.
OrvelEngine::Transform* TransformOf(OrvelEngine::GameObject* gameObject);
std::string ObjectName(OrvelEngine::GameObject* gameObject);
OrvelEngine::Vector3 LocalPosition(OrvelEngine::Transform* transform);
void SetLocalPosition(OrvelEngine::Transform* transform, OrvelEngine::Vector3 value);
OrvelEngine::Quaternion LocalRotation(OrvelEngine::Transform* transform);
void SetLocalRotation(OrvelEngine::Transform* transform, OrvelEngine::Quaternion value);
OrvelEngine::Vector3 LocalEulerAngles(OrvelEngine::Transform* transform);
void SetLocalEulerAngles(OrvelEngine::Transform* transform, OrvelEngine::Vector3 value);
OrvelEngine::Vector3 LocalScale(OrvelEngine::Transform* transform);
void SetLocalScale(OrvelEngine::Transform* transform, OrvelEngine::Vector3 value);
void Broadcast(OrvelEngine::Transform* transform, const char* message);

// Kit sprites and texts on an object (null when it has none).
SpriteRoot* SpriteOn(OrvelEngine::GameObject* gameObject);
OrvelEngine::Color SpriteColor(SpriteRoot* sprite);
void SetSpriteColor(SpriteRoot* sprite, OrvelEngine::Color color);
BitmapText* TextOn(OrvelEngine::GameObject* gameObject);
OrvelEngine::Color TextColor(BitmapText* text);
void SetTextColor(BitmapText* text, OrvelEngine::Color color);

// The own material of the object's renderer (null without a renderer).
OrvelEngine::Material* RendererMaterialOn(OrvelEngine::GameObject* gameObject);
OrvelEngine::Color MaterialColor(OrvelEngine::Material* material);
void SetMaterialColor(OrvelEngine::Material* material, OrvelEngine::Color color);

OrvelEngine::AudioSource* AudioSourceOn(OrvelEngine::GameObject* gameObject);
float Volume(OrvelEngine::AudioSource* source);
void SetVolume(OrvelEngine::AudioSource* source, float value);
float Pitch(OrvelEngine::AudioSource* source);
void SetPitch(OrvelEngine::AudioSource* source, float value);

// The clip animation component of an object and its clips.
OrvelEngine::Component* ClipAnimationOn(OrvelEngine::GameObject* gameObject);
bool ClipIsPlaying(OrvelEngine::Component* animation, const std::string& clip);
void PlayClip(OrvelEngine::Component* animation, const std::string& clip);
void BlendClip(OrvelEngine::Component* animation, const std::string& clip, float weight, float fadeLength);

// Screen placement: its screen position, its re-application (the first
// operation, then positioning on screen) and the positioning alone.
ScreenPlacement* PlacementOn(OrvelEngine::GameObject* gameObject);
OrvelEngine::Vector3 PlacementScreenPosition(ScreenPlacement* placement);
void SetPlacementScreenPosition(ScreenPlacement* placement, OrvelEngine::Vector3 value);
void ReapplyPlacement(ScreenPlacement* placement);
void PositionPlacement(ScreenPlacement* placement);
OrvelEngine::Transform* PlacementTransform(ScreenPlacement* placement);
} // namespace AnimationScriptCalls

// Replaces the real-time clock the animations read (null puts the engine's
// clock back), so that runs over the real engine are repeatable.
void SetAnimationClock(float (*clock)());
