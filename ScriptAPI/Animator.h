#pragma once
#include <cstdint>
#include "ScriptAPI/Animation.h"
#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "ScriptAPI/Vector4.h"

namespace OrvelEngine
{
// OrvelEngine.RuntimeAnimatorController: the compiled state machines and
// clips an Animator plays.
class RuntimeAnimatorController : public Object
{
};

// OrvelEngine.Animator: plays a state-machine controller on its game
// object. Scripts set and reset its trigger parameters by name; a trigger
// the controller does not have, or an Animator without a controller,
// changes nothing and raises nothing (the engine reports it to its log).
// A null or destroyed receiver raises the null-reference exception.
class Animator : public Behaviour
{
public:
    void SetTrigger(Ref<System::String> name) { SetTriggerString(name); }
    void ResetTrigger(Ref<System::String> name) { ResetTriggerString(name); }
    Ref<RuntimeAnimatorController> get_runtimeAnimatorController();
    // The parameter id of a name: the CRC-32 of its UTF-8 bytes up to the
    // first zero byte; 0 for null and "".
    static int32_t StringToHash(Ref<System::String> name);

    void SetTriggerString(Ref<System::String> name);
    void ResetTriggerString(Ref<System::String> name);
};

// OrvelEngine.AnimationInfo: a clip an Animator layer plays and its weight.
struct AnimationInfo
{
    int32_t clipInstanceId;
    float firstFloat;

    // Null for clip id 0, without asking the engine.
    Ref<AnimationClip> get_clip();
    float get_firstFloat() { return firstFloat; }
    static Ref<AnimationClip> ClipInstanceToScriptingObject(int32_t instanceId);
};

// OrvelEngine.AnimatorStateInfo: a state of an Animator layer. The state is
// known by two name hashes (its own name and its name within its machine)
// and by its label's hash; the two floats are its time and length.
struct AnimatorStateInfo
{
    int32_t nameHashA;
    int32_t nameHashB;
    float firstFloat;
    float secondFloat;
    int32_t labelHash;
    int32_t flagValue;

    // True when the name's hash is either name hash.
    bool MatchesName(Ref<System::String> name);
    bool MatchesLabel(Ref<System::String> name);
    int32_t get_nameHashB() { return nameHashB; }
    float get_firstFloat() { return firstFloat; }
    float get_secondFloat() { return secondFloat; }
    int32_t get_labelHash() { return labelHash; }
    bool get_flag() { return flagValue != 0; }
};

// OrvelEngine.AnimatorTransitionInfo: a transition of an Animator layer,
// known by its name hash and its user name hash; the float is its progress.
struct AnimatorTransitionInfo
{
    int32_t nameHashA;
    int32_t nameHashB;
    float firstFloat;

    // Against the first name hash only.
    bool MatchesName(Ref<System::String> name);
    bool MatchesNameB(Ref<System::String> name);
    int32_t get_nameHashA() { return nameHashA; }
    int32_t get_nameHashB() { return nameHashB; }
    float get_firstFloat() { return firstFloat; }
};

// The two bone records pack their fields at 4-byte steps, as the engine
// lays them out.
#pragma pack(push, 4)
// OrvelEngine.SkeletonBone: a bone of an avatar's skeleton by name, with
// its pose.
struct SkeletonBone
{
    Ref<System::String> name;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
    int32_t transformModified;
};

// OrvelEngine.HumanBone: which skeleton bone plays which human bone, with
// the muscle limits of the pair.
struct HumanBone
{
    Ref<System::String> m_BoneName;
    Ref<System::String> m_HumanName;
    Vector4 limitMin;
    Vector4 limitMax;
    Vector2 limitCenter;
    int32_t useDefaultValues;

    Ref<System::String> get_nameA() { return m_BoneName; }
    void set_nameA(Ref<System::String> value) { m_BoneName = value; }
    Ref<System::String> get_nameB() { return m_HumanName; }
    void set_nameB(Ref<System::String> value) { m_HumanName = value; }
};
#pragma pack(pop)

// After Behaviour, Object and the animation classes are built.
void RegisterAnimatorClasses(Durnex::Image* image);
} // namespace OrvelEngine
