// The animations' engine services through the script API's classes.
#include <string>
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "ScriptAPI/AnimationClasses.h"
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/EngineServices.h"
#include "TouchUI/Animation/AnimationScriptCalls.h"
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/Animation/ScreenPlacement.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/Sprites/SpriteRoot.h"
#include "TouchUI/Text/BitmapText.h"

using namespace OrvelEngine;

namespace
{
// Shared by MaterialColor and SetMaterialColor, so reading and writing always address the same
// shader property.
KitScriptApi::CachedPropertyId s_MainColorId;
constexpr const char* kMainColorProperty = "_Color";

// The cast is a plain reinterpretation with no pointer adjustment, so the address given must be
// that of the engine object itself. The const is dropped only because Ref takes a mutable pointer.
Ref<Object> AsEngineObject(const void* object)
{
    return Ref<Object>(reinterpret_cast<Object*>(const_cast<void*>(object)));
}
// An unchecked downcast: the component passed in must be one that ClipAnimationOn returned.
OrvelEngine::Animation* AsAnimation(Component* component)
{
    return static_cast<OrvelEngine::Animation*>(component);
}
// The script strings of the messages the effects send at every step, one
// per message text (the kit sends three), made once per runtime start.
struct StepMessage
{
    // Kept as a bare pointer and compared by address, so the text must outlive the table, as a
    // string literal does. Null marks a slot that is still empty.
    const char* text = nullptr;
    KitScriptApi::CachedScriptString string;
};
StepMessage s_StepMessages[4];

// Slots fill from the front and are never given up, so the first empty slot proves that the
// message is in none of the later ones. Once all four hold other texts, a further message still
// works but gets a new script string at every call.
Ref<System::String> StepMessageString(const char* message)
{
    for (StepMessage& kept : s_StepMessages)
    {
        // Claiming the slot makes the next test match, so a new message is answered in the same
        // pass.
        if (kept.text == nullptr)
            kept.text = message;
        if (kept.text == message)
            return kept.string.Get(message);
    }
    return Durnex::NewString(message);
}

// The script strings of the clip names a playing clip animation asks about
// at every step, kept per runtime start (a new script string per step made
// a script allocation per frame per playing clip). The slots are reused in
// turn when more names are in play than there are slots.
struct ClipName
{
    KitScriptApi::CachedScriptString string;
    // An owned copy compared by content, since callers pass std::string objects whose storage may
    // change or go away between steps.
    std::string text;
};
ClipName s_ClipNames[8];
// The slot the next unknown name will take over; it moves on only when a name is not found.
size_t s_NextClipName = 0;

// A linear search over the kept names, then a takeover of the next slot in turn. With eight names
// held and the index at 7, a ninth name replaces the one in slot 7 and the index wraps to (7 + 1)
// % 8 = 0. The replaced name takes a slot again when it is next asked for.
Ref<System::String> ClipNameString(const std::string& clip)
{
    for (ClipName& kept : s_ClipNames)
        if (kept.text == clip)
            return kept.string.Get(clip.c_str());
    ClipName& slot = s_ClipNames[s_NextClipName];
    s_NextClipName = (s_NextClipName + 1) % (sizeof(s_ClipNames) / sizeof(s_ClipNames[0]));
    slot.text = clip;
    return slot.string.Get(clip.c_str());
}

// Finds a component by the script class registered for T, which lets the kit's own components be
// looked up like the engine's. A null result passes through the cast as null; the game object
// itself must not be null.
template<class T>
T* ScriptComponent(GameObject* gameObject)
{
    Ref<System::Type> type(Durnex::ClassTypeObject(Durnex::ClassOf<T>()));
    Ref<Component> found = gameObject->GetComponent(type);
    return static_cast<T*>(found.Get());
}

// The clock a test or benchmark states; null: the engine's.
float (*s_Clock)() = nullptr;
} // namespace

namespace AnimationScriptCalls
{
// Null is answered before the engine is asked. The engine's conversion then tells a destroyed
// object from a live one, which a pointer comparison cannot do.
bool IsLive(const void* engineObject)
{
    return engineObject != nullptr && Object::op_Implicit(AsEngineObject(engineObject));
}
void LogError(const std::string& text) { KitScriptApi::LogError(text); }
// The text goes in as an argument of "%s", so a percent sign inside it is printed and not read as
// a format.
[[noreturn]] void RaiseNullReference(const char* what) { Durnex::ThrowNullReferenceException("%s", what); }
[[noreturn]] void RaiseInvalidCast(const char* what)
{
    Durnex::ThrowException(nullptr, "System", "InvalidCastException", "%s", what);
}
float RealtimeSinceStartup() { return s_Clock != nullptr ? s_Clock() : Time::get_realtimeSinceStartup(); }
float RandomRange(float min, float max) { return Random::Range(min, max); }

AnimationRunner* CreateRunnerObject(const char* name)
{
    Ref<GameObject> gameObject = Durnex::New<GameObject>(Durnex::NewString(name));
    Ref<AnimationRunner> runner = gameObject->AddComponent<AnimationRunner>();
    return runner.Get();
}
bool RunnerActive(AnimationRunner& runner) { return runner.get_ownerGameObject()->get_activeInHierarchy(); }
// The coroutine is started by name, so the text must match the name under which the runner's
// method is registered with the script runtime.
void StartRunnerCoroutine(AnimationRunner& runner, const char* method)
{
    runner.StartCoroutine(Durnex::NewString(method));
}

Quaternion EulerRotation(Vector3 degrees) { return Quaternion::FromEulerDegrees(degrees); }
Quaternion Slerp(Quaternion a, Quaternion b, float t) { return Quaternion::SphericalInterpolate(a, b, t); }

// Null in gives null out, so a caller can pass the result straight to Broadcast, which ignores a
// null transform.
Transform* TransformOf(GameObject* gameObject)
{
    return gameObject != nullptr ? gameObject->get_transform().Get() : nullptr;
}
std::string ObjectName(GameObject* gameObject)
{
    return gameObject != nullptr ? Durnex::StringToUtf8(gameObject->get_name().Get()) : std::string();
}
Vector3 LocalPosition(Transform* transform) { return transform->get_localPosition(); }
void SetLocalPosition(Transform* transform, Vector3 value) { transform->set_localPosition(value); }
Quaternion LocalRotation(Transform* transform) { return transform->get_localRotation(); }
void SetLocalRotation(Transform* transform, Quaternion value) { transform->set_localRotation(value); }
Vector3 LocalEulerAngles(Transform* transform) { return transform->get_localEulerAngles(); }
void SetLocalEulerAngles(Transform* transform, Vector3 value) { transform->set_localEulerAngles(value); }
Vector3 LocalScale(Transform* transform) { return transform->get_localScale(); }
void SetLocalScale(Transform* transform, Vector3 value) { transform->set_localScale(value); }
// The message pointer may be kept for good by StepMessageString, so pass a string literal and
// never a temporary buffer.
void Broadcast(Transform* transform, const char* message)
{
    if (transform != nullptr)
        transform->BroadcastMessage(StepMessageString(message), SendMessageOptions::DontRequireReceiver);
}

SpriteRoot* SpriteOn(GameObject* gameObject) { return ScriptComponent<SpriteRoot>(gameObject); }
Color SpriteColor(SpriteRoot* sprite) { return sprite->get_Color(); }
void SetSpriteColor(SpriteRoot* sprite, Color color) { sprite->SetColor(color); }
BitmapText* TextOn(GameObject* gameObject) { return ScriptComponent<BitmapText>(gameObject); }
Color TextColor(BitmapText* text) { return text->get_Color(); }
void SetTextColor(BitmapText* text, Color color) { text->SetColor(color); }

Material* RendererMaterialOn(GameObject* gameObject)
{
    Ref<Renderer> renderer = gameObject->GetComponent<Renderer>();
    // Tests for a live object rather than for null, because a reference to a destroyed renderer
    // can still be non-null.
    if (!IsLive(renderer.Get()))
        return nullptr;
    return renderer->get_material().Get();
}
Color MaterialColor(Material* material)
{
    return material->GetColor(s_MainColorId.Get(kMainColorProperty));
}
void SetMaterialColor(Material* material, Color color)
{
    material->SetColor(s_MainColorId.Get(kMainColorProperty), color);
}

AudioSource* AudioSourceOn(GameObject* gameObject)
{
    return gameObject->GetComponent<AudioSource>().Get();
}
float Volume(AudioSource* source) { return source->get_volume(); }
void SetVolume(AudioSource* source, float value) { source->set_volume(value); }
float Pitch(AudioSource* source) { return source->get_pitch(); }
void SetPitch(AudioSource* source, float value) { source->set_pitch(value); }

Component* ClipAnimationOn(GameObject* gameObject) { return gameObject->GetComponent<OrvelEngine::Animation>().Get(); }
// Goes through the kept names because the question is asked at every step of a playing clip.
bool ClipIsPlaying(Component* animation, const std::string& clip)
{
    return AsAnimation(animation)->IsPlaying(ClipNameString(clip));
}
void PlayClip(Component* animation, const std::string& clip)
{
    // Starting a clip this way stops the other clips on its layer, whereas BlendClip takes a
    // weight and a fade length to mix the clip in.
    AsAnimation(animation)->Play(ClipNameString(clip), PlayMode::StopSameLayer);
}
void BlendClip(Component* animation, const std::string& clip, float weight, float fadeLength)
{
    AsAnimation(animation)->Blend(ClipNameString(clip), weight, fadeLength);
}

ScreenPlacement* PlacementOn(GameObject* gameObject) { return ScriptComponent<ScreenPlacement>(gameObject); }
Vector3 PlacementScreenPosition(ScreenPlacement* placement) { return placement->screenOffset; }
// Only stores the offset: the object does not move until PositionPlacement or ReapplyPlacement
// applies it.
void SetPlacementScreenPosition(ScreenPlacement* placement, Vector3 value) { placement->screenOffset = value; }
void ReapplyPlacement(ScreenPlacement* placement)
{
    // Awake has to come first, so that the positioning works on what it has set up.
    // PositionPlacement leaves this step out.
    placement->Awake();
    placement->ApplyPlacement();
}
void PositionPlacement(ScreenPlacement* placement) { placement->ApplyPlacement(); }
Transform* PlacementTransform(ScreenPlacement* placement) { return placement->get_transform().Get(); }
} // namespace AnimationScriptCalls

// Takes effect at the next time read. The pointer is held until it is replaced, so whoever sets a
// clock puts null back when done.
void SetAnimationClock(float (*clock)())
{
    s_Clock = clock;
}
