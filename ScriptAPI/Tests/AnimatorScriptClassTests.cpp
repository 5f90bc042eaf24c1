// The animation script classes on the player's start-up, called from C++
// script code: the engine image has every one the common-class table asks
// for, the Animator's name hash and trigger calls reach a real Animator,
// the clip and controller come back as script objects of their classes,
// the animation states enumerate, and an AnimationEvent owns its record
// only when the script made it.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/TestSupport/TriggerControllerRig.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/InternalCallManifest.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "ScriptAPI/Animation.h"
#include "ScriptAPI/AnimationEvent.h"
#include "ScriptAPI/Animator.h"
#include "ScriptAPI/TestSupport/SwitchedInternalCall.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace AnimatorScriptClassTests
{
using namespace SceneTest;

namespace
{
constexpr const char* kAnimatorImage = "AnimatorScripts.dll";

// What the event handler saw of the event the engine lent it.
struct KeeperNotes
{
    // The defaults show whether the handler ran. A source of -1 is neither the 0 of an event lent
    // by the engine nor the 1 of an event made by a script.
    int32_t calls = 0;
    int32_t source = -1;
    float floatParameter = 0.0F;
    std::string functionName;
    bool hadState = false;
    // Keeps the script object reachable after the handler returned. SetUp and TearDown replace the
    // whole record, which lets go of it.
    Ref<E::AnimationEvent> kept;
};
// A function-local static is constructed on first use, and both the handler and the tests reach
// the same record through it.
KeeperNotes& Notes()
{
    static KeeperNotes s_Notes;
    return s_Notes;
}

// Keeps the event a clip hands it, past the call.
class EventKeeper : public E::DurnexBehaviour
{
public:
    // Reads what it needs during the call, because the event can no longer be read once the
    // handler has returned. The reference is kept on purpose, to show exactly that.
    void Keep(Ref<E::AnimationEvent> event)
    {
        KeeperNotes& notes = Notes();
        ++notes.calls;
        notes.source = event->m_Source;
        notes.floatParameter = event->get_floatParameter();
        notes.functionName = Durnex::StringToUtf8(event->get_functionName());
        notes.hadState = event->get_animationState().Get() != nullptr;
        notes.kept = event;
    }
};

// Counts how often it joined and left its lists.
class Lamp : public E::DurnexBehaviour
{
public:
    int32_t enables;
    int32_t disables;
    void OnEnable() { ++enables; }
    void OnDisable() { ++disables; }
};

void RegisterAnimatorScripts(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage("OrvelEngine.dll");
    // The name "Keep" is what the clip event's functionName asks for.
    ClassBuilder<EventKeeper>(image, "", "EventKeeper").Parent<E::DurnexBehaviour>().Method<&EventKeeper::Keep>("Keep").Build();
    ClassBuilder<Lamp>(image, "", "Lamp")
        .Parent<E::DurnexBehaviour>()
        .Field("enables", &Lamp::enables, {.flags = kFieldPrivate | kFieldNotSerialized})
        .Field("disables", &Lamp::disables, {.flags = kFieldPrivate | kFieldNotSerialized})
        .Method<&Lamp::OnEnable>("OnEnable")
        .Method<&Lamp::OnDisable>("OnDisable")
        .Build();
}

// --- Doubles of three engine bodies, each passing on to the engine's own.

int32_t s_ClipLookups = 0;
// Passed to Install along with the call's name. It answers true throughout, so the counting
// applies to all tests here; the counters are reset in SetUp instead.
bool CountingClipLookups() { return true; }
// Declared ahead because the two need each other: the switch type takes this function's address as
// its template argument, and the function's body calls through the switch type. The other two
// doubles follow the same pattern.
ScriptingObjectPtr CountClipLookup(int32_t instanceId);
using ClipLookupSwitch = SwitchedInternalCall<&CountClipLookup>;
ScriptingObjectPtr CountClipLookup(int32_t instanceId)
{
    ++s_ClipLookups;
    // Passes on to the engine's own body, so the test sees real results along with the count.
    return ClipLookupSwitch::CallReplaced(instanceId);
}

// Starts at -1, which differs from the modes 0 and 4 that the enumeration test expects.
int32_t s_LastPlayMode = -1;
bool RecordingPlayModes() { return true; }
bool RecordPlayMode(ScriptingObjectPtr self, ScriptingStringPtr name, int32_t mode);
using PlaySwitch = SwitchedInternalCall<&RecordPlayMode>;
bool RecordPlayMode(ScriptingObjectPtr self, ScriptingStringPtr name, int32_t mode)
{
    s_LastPlayMode = mode;
    return PlaySwitch::CallReplaced(self, name, mode);
}

int32_t s_EventDestroys = 0;
// While set, the double raises after the record has been freed, standing in for a clean-up that
// fails.
bool s_DestroyRaises = false;
bool CountingEventDestroys() { return true; }
void CountEventDestroy(ScriptingObjectPtr self);
using DestroySwitch = SwitchedInternalCall<&CountEventDestroy>;
void CountEventDestroy(ScriptingObjectPtr self)
{
    ++s_EventDestroys;
    // The engine's body runs before the raise. The other way round the record would leak, and the
    // check that the pointer is null after a failed clean-up could not hold.
    DestroySwitch::CallReplaced(self);
    if (s_DestroyRaises)
        ThrowOrvelException("the record could not be freed");
}

void InstallAnimatorDoubles()
{
    ClipLookupSwitch::Install("OrvelEngine.AnimationInfo::ClipInstanceToScriptingObject", &CountingClipLookups);
    PlaySwitch::Install("OrvelEngine.Animation::Play", &RecordingPlayModes);
    DestroySwitch::Install("OrvelEngine.AnimationEvent::Destroy", &CountingEventDestroys);
}
// The initialiser of this constant registers the installer during static initialisation, before a
// fixture starts the player. The value itself is not read.
const bool s_AnimatorDoublesAdded = InternalCallSwitches::Add(&InstallAnimatorDoubles);

// Computes the expected hashes with zlib, independently of the engine code under test. With a
// start value of 0, an empty string hashes to 0.
uint32_t Crc32Of(const std::string& bytes)
{
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// T needs a kClassID and a SetName. The result is not owned by anything yet; the fixture's Asset()
// adds that.
template<class T>
T* MakeAsset(const char* name)
{
    auto* object = static_cast<T*>(CreateObjectOfClass(T::kClassID, 0, kMemAnimation, kCreateObjectDefault));
    object->SetName(name);
    return object;
}

class AnimatorScriptClass : public Fixture
{
protected:
    void SetUp() override
    {
        Notes() = KeeperNotes();
        // The counters are globals shared by the tests, so they return to their start values
        // before the player comes up.
        s_ClipLookups = 0;
        s_LastPlayMode = -1;
        s_EventDestroys = 0;
        s_DestroyRaises = false;
        ASSERT_NO_FATAL_FAILURE(StartWithGameImage(kAnimatorImage, &RegisterAnimatorScripts));
    }
    void TearDown() override
    {
        Notes() = KeeperNotes();
        // Initialises the state again without a clip, so that it no longer refers to one of the
        // assets destroyed below.
        m_EventState.Init("", nullptr, 0, false, 0);
        // The scene goes before the assets, because its components still hold the clips and the
        // controller.
        DestroyScene();
        for (::Object* asset : m_Assets)
            DestroyObjectImmediate(asset);
        Fixture::TearDown();
    }

    // Makes an asset and enters it for destruction in TearDown. Callers get a borrowed pointer and
    // must not destroy it themselves.
    template<class T>
    T* Asset(const char* name)
    {
        T* asset = MakeAsset<T>(name);
        m_Assets.push_back(asset);
        return asset;
    }

    // A game object with an Animator playing the trigger controller (none for null).
    Ref<E::GameObject> MakeAnimated(bool withController, ::Animator*& animator)
    {
        Ref<E::GameObject> button;
        Script([&] { button = Durnex::New<E::GameObject>(S("Button")); });
        std::string error;
        animator = static_cast<::Animator*>(AddComponentByName(*Native<::GameObject>(button), "Animator", &error));
        EXPECT_NE(animator, nullptr) << error;
        // Two ways to leave early: adding the component failed, which the caller sees as a null
        // animator, or a bare Animator was asked for.
        if (animator == nullptr || !withController)
            return button;
        // Built at the first request and shared by later Animators of the same test. The clips and
        // the controller are entered in m_Assets, so they are destroyed with the rest.
        if (m_Controller == nullptr)
        {
            m_Controller = Asset<AnimatorController>("Button");
            triggerrig::BuildTriggerController(*m_Controller, *Asset<::AnimationClip>("Idle"), *Asset<::AnimationClip>("Pressed"),
                                               triggerrig::EnabledBinding(0, nullptr));
            // The controller is awakened before the Animator receives it, and the Animator after
            // that; the trigger test expects it to be ready as soon as this function returns.
            m_Controller->AwakeAfterLoad(kAwakeLoadedFromFile);
        }
        animator->SetRuntimeAnimatorController(m_Controller);
        animator->AwakeAfterLoad(kAwakeLoadedFromFile);
        return button;
    }

    // A game object with the clip animation holding clips of these names.
    Ref<E::GameObject> MakeClipAnimated(std::initializer_list<const char*> names, ::Animation*& animation)
    {
        Ref<E::GameObject> flag;
        Script([&] { flag = Durnex::New<E::GameObject>(S("Flag")); });
        std::string error;
        animation = static_cast<::Animation*>(AddComponentByName(*Native<::GameObject>(flag), "Animation", &error));
        EXPECT_NE(animation, nullptr) << error;
        DynamicArray<::AnimationClip*> clips;
        // The order of the names becomes the order of the states: the first name ends up at state
        // index 0.
        for (const char* name : names)
        {
            auto* clip = Asset<::AnimationClip>(name);
            // These clips have no curves, so their range of 0 to 1 is set by hand.
            clip->m_CachedRangeStart = 0.0F;
            clip->m_CachedRangeStop = 1.0F;
            clips.PushBack(clip);
        }
        if (animation != nullptr)
            animation->SetClips(clips);
        return flag;
    }

    // Null until the first Animator with a controller is made; m_Assets owns it.
    AnimatorController* m_Controller = nullptr;
    std::vector<::Object*> m_Assets;
    ::AnimationState m_EventState;
};

TEST_F(AnimatorScriptClass, TheEngineImageHasEveryAnimationClassAndTheCommonTableFindsEach)
{
    const CommonScriptClasses& common = m_Manager->GetCommonClasses();
    const struct
    {
        const char* name;
        ScriptClass found;
        // Size of the fields alone. AnimationInfo holds an id and a float, 4 + 4 = 8;
        // AnimatorStateInfo holds six four-byte values, 24.
        int32_t valueSize; // the value bytes after the header; 0 for a reference class
    } classes[] = {
        {"AnimationEvent", common.animationEvent, 0},
        {"AnimationState", common.animationState, 0},
        {"AnimationInfo", common.animationInfo, 8},
        {"AnimatorStateInfo", common.animatorStateInfo, 24},
        {"AnimatorTransitionInfo", common.animatorTransitionInfo, 12},
        {"SkeletonBone", common.skeletonBone, 52},
        {"HumanBone", common.humanBone, 60},
    };
    for (const auto& entry : classes)
    {
        // Stops at the first missing class, since the name lookups below need a class to ask.
        ASSERT_NE(entry.found, nullptr) << entry.name;
        EXPECT_EQ(std::string(Durnex::ClassName(entry.found)), entry.name);
        EXPECT_EQ(std::string(Durnex::ClassNamespace(entry.found)), "OrvelEngine");
        if (entry.valueSize != 0)
        {
            // The instance size counts a 16-byte object header in front of the fields, so
            // AnimationInfo comes to 24 bytes and HumanBone to 76. A field added or left out on
            // the script side shows up here.
            EXPECT_EQ(Durnex::ClassInstanceSize(entry.found), 16 + entry.valueSize) << entry.name;
        }
    }
    // These have no entry in the list above, so they are looked up by name in the opened engine
    // image.
    for (const char* name : {"Animation", "AnimationStateEnumerator", "Animator", "AnimationClip", "RuntimeAnimatorController"})
        EXPECT_NE(Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", name), nullptr) << name;
    for (const std::string& message : m_StartupMessages)
    {
        for (const auto& entry : classes)
        {
            const std::string missing = std::string("Unable to find type [OrvelEngine.dll]OrvelEngine.") + entry.name;
            // The message must begin with the class name, and the name must end there. A message
            // about AnimationStateEnumerator also begins with the text for AnimationState, but the
            // next character is the letter E, so it does not count against AnimationState. The
            // cast to unsigned char is needed because isalnum is undefined for negative values.
            EXPECT_FALSE(message.compare(0, missing.size(), missing) == 0 &&
                         (message.size() == missing.size() || !std::isalnum(static_cast<unsigned char>(message[missing.size()]))))
                << message;
        }
    }
    for (const char* name : {"OrvelEngine.AnimationInfo::ClipInstanceToScriptingObject", "OrvelEngine.Animator::get_runtimeAnimatorController",
                             "OrvelEngine.Animator::StringToHash", "OrvelEngine.Animator::SetTriggerString",
                             "OrvelEngine.Animator::ResetTriggerString"})
    {
        // The manifest must list the call and an entry must be bound to it; either can fail
        // without the other.
        EXPECT_GE(FindInternalCallManifestIndex(name), 0) << name;
        EXPECT_NE(ResolveInternalCallEntry(name), nullptr) << name;
    }
}

TEST_F(AnimatorScriptClass, TheNameHashIsTheCrc32OfTheUtf8BytesBeforeTheFirstZero)
{
    const std::string longName(300, 'q');
    const struct
    {
        const char* label;
        // Texts with a zero inside are built with an explicit length, because a constructor that
        // takes only the literal would stop at the zero. "ab", a zero and "cd" are 5 units, of
        // which only "ab" is hashed.
        std::u16string text;
        // A std::u16string cannot be null, so a null script string needs its own flag.
        bool null;
        // Expected values are taken over the UTF-8 bytes: a surrogate pair is two units but one
        // sequence of four bytes. Literals such as "\x9f" "e" are split because a hex escape would
        // otherwise swallow the following letter e as another digit.
        uint32_t hash;
    } cases[] = {
        {"null", u"", true, 0},
        {"empty", u"", false, 0},
        {"abc", u"abc", false, 0x352441C2u},
        {"embedded zero", std::u16string(u"ab\0cd", 5), false, Crc32Of("ab")},
        {"zero first", std::u16string(u"\0abc", 4), false, 0},
        {"zero before a wide character", std::u16string(u"Idle\0\u00e9", 6), false, Crc32Of("Idle")},
        {"two-byte characters", u"Gr\u00f6\u00dfe", false, Crc32Of("Gr\xc3\xb6\xc3\x9f" "e")},
        {"a surrogate pair", u"Jump\U0001F600", false, Crc32Of("Jump\xf0\x9f\x98\x80")},
        {"longer than one step", std::u16string(longName.begin(), longName.end()), false, Crc32Of(longName)},
        {"Pressed", u"Pressed", false, triggerrig::Crc("Pressed")},
        {"three units", u"Run", false, Crc32Of("Run")},
        {"a zero after the first four", std::u16string(u"Speed\0x", 7), false, Crc32Of("Speed")},
        {"a wide character after the first four", u"Speed\u00e9", false, Crc32Of("Speed\xc3\xa9")},
        {"DEL, the last ASCII character", u"a\u007fb", false, Crc32Of("a\x7f" "b")},
    };
    for (const auto& c : cases)
    {
        // Starts at a value that is not expected in any row, so a call that did not run cannot
        // pass for the hash 0 of a null or empty name.
        int32_t hash = -1;
        Script([&] {
            Ref<System::String> name = c.null ? Ref<System::String>() : Durnex::NewStringUtf16(c.text.data(), int32_t(c.text.size()));
            hash = E::Animator::StringToHash(name);
        });
        EXPECT_EQ(hash, static_cast<int32_t>(c.hash)) << c.label;
    }
    int32_t abc = 0;
    Script([&] { abc = E::Animator::StringToHash(S("abc")); });
    // The value lies below 0x80000000, so it keeps its sign as an int32 and can be compared
    // directly.
    EXPECT_EQ(abc, 0x352441C2) << "a positive int32";
    int32_t negative = 0;
    Script([&] { negative = E::Animator::StringToHash(S("Grounded")); });
    // Compared as unsigned, so the top bit counts as part of the hash and not as a sign.
    EXPECT_EQ(static_cast<uint32_t>(negative), triggerrig::Crc("Grounded")) << "all 32 bits, as a signed int";
}

TEST_F(AnimatorScriptClass, TriggersAreWrittenByNameAndAFailedWriteRaisesNothingAndLogsOnlyWhatPartsMiss)
{
    ::Animator* animator = nullptr;
    Ref<E::GameObject> button = MakeAnimated(true, animator);
    ASSERT_NE(animator, nullptr);
    // The log cases depend on this: an Animator that is not ready stays silent even for a missing
    // name, as the second half shows.
    ASSERT_TRUE(animator->IsReady());
    const struct
    {
        const char* name;
        // Null means that the call must log nothing. Otherwise the log must hold exactly this one
        // message.
        const char* logged;
    } cases[] = {
        {"Pressed", nullptr},
        {"Grounded", nullptr},
        {"Missing", "Parameter 'Missing' does not exist."},
        {"Other", "Parameter type 'Other' does not match."},
        {"Speed", "Parameter 'Speed' is controlled by a curve."},
    };
    for (const auto& c : cases)
    {
        // A new capture for each row, so a message from one call cannot be counted for the next.
        const TestSupport::LogCapture log;
        Script([&] { button->GetComponent<E::Animator>()->SetTrigger(S(c.name)); });
        if (c.logged == nullptr)
            EXPECT_EQ(log.Count(), 0u) << c.name;
        else
            EXPECT_EQ(log.Messages(), std::vector<std::string>{c.logged}) << c.name;
    }
    // Read after all five calls, so the three refused names have not disturbed the two that were
    // set.
    EXPECT_TRUE(triggerrig::BoolParameter(*animator, "Pressed"));
    EXPECT_TRUE(triggerrig::BoolParameter(*animator, "Grounded"));
    Script([&] { button->GetComponent<E::Animator>()->ResetTrigger(S("Pressed")); });
    EXPECT_FALSE(triggerrig::BoolParameter(*animator, "Pressed"));
    EXPECT_TRUE(triggerrig::BoolParameter(*animator, "Grounded")) << "only the named one";
    {
        // The block ends this capture before the next one starts.
        const TestSupport::LogCapture log;
        Script([&] { button->GetComponent<E::Animator>()->ResetTrigger(S("Missing")); });
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Parameter 'Missing' does not exist."}) << "reset reports alike";
    }

    // Without a controller: nothing changes, nothing raises, nothing is logged.
    ::Animator* idle = nullptr;
    // A second game object whose Animator has no controller; the first one keeps its state.
    Ref<E::GameObject> bare = MakeAnimated(false, idle);
    ASSERT_NE(idle, nullptr);
    const TestSupport::LogCapture log;
    Script([&] {
        Ref<E::Animator> script = bare->GetComponent<E::Animator>();
        script->SetTrigger(S("Pressed"));
        script->ResetTrigger(S("Pressed"));
        // Even a null name goes through quietly here, because the Animator is not ready.
        script->SetTrigger(Ref<System::String>());
    });
    EXPECT_EQ(log.Count(), 0u) << "not ready is reported nowhere";
    EXPECT_FALSE(idle->IsReady());

    // A destroyed Animator is a null reference.
    Ref<E::Animator> gone;
    // The reference has to be fetched while the component exists; afterwards it is a script object
    // without an engine object.
    Script([&] { gone = bare->GetComponent<E::Animator>(); });
    DestroyObjectImmediate(idle);
    // The unary plus turns each lambda into a plain function pointer. Without it the lambdas would
    // have different types and could not stand in one initialiser list.
    for (auto call : {+[](Ref<E::Animator> a) { a->SetTrigger(S("Pressed")); }, +[](Ref<E::Animator> a) { a->ResetTrigger(S("Pressed")); },
                      +[](Ref<E::Animator> a) { a->get_runtimeAnimatorController(); }})
    {
        System::Exception* raised = RaisedBy([&] { call(gone); });
        EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException");
        // A bare exception without text, unlike the one for an event that is out of scope, which
        // carries a message.
        EXPECT_EQ(MessageOf(raised), "");
    }
}

TEST_F(AnimatorScriptClass, TheControllerAndTheClipComeBackAsScriptObjectsOfTheirClasses)
{
    ::Animator* animator = nullptr;
    Ref<E::GameObject> button = MakeAnimated(true, animator);
    ASSERT_NE(animator, nullptr);
    Ref<E::RuntimeAnimatorController> controller;
    Script([&] { controller = button->GetComponent<E::Animator>()->get_runtimeAnimatorController(); });
    ASSERT_NE(controller.Get(), nullptr);
    // The engine object is an AnimatorController, but the script object's class is exactly
    // RuntimeAnimatorController, the type that the getter returns.
    EXPECT_EQ(Durnex::ObjectClass(controller.Get()), Durnex::ClassOf<E::RuntimeAnimatorController>());
    EXPECT_EQ(Native(controller), m_Controller);
    Ref<E::RuntimeAnimatorController> again;
    Script([&] { again = button->GetComponent<E::Animator>()->get_runtimeAnimatorController(); });
    // Compares the script objects themselves and not only what they refer to, so a second wrapper
    // for the same controller would fail.
    EXPECT_EQ(again.Get(), controller.Get()) << "one script object per engine object";

    ::Animator* idle = nullptr;
    Ref<E::GameObject> bare = MakeAnimated(false, idle);
    Ref<E::RuntimeAnimatorController> none;
    Script([&] { none = bare->GetComponent<E::Animator>()->get_runtimeAnimatorController(); });
    EXPECT_EQ(none.Get(), nullptr);

    ::AnimationClip* clip = Asset<::AnimationClip>("Wave");
    Ref<E::AnimationClip> found;
    Ref<E::AnimationClip> zero;
    Ref<E::AnimationClip> missing;
    float weight = 0.0F;
    Script([&] {
        // The value holds only an instance id and a float. The clip is looked up when get_clip is
        // called.
        E::AnimationInfo info{clip->GetInstanceID(), 0.75F};
        found = info.get_clip();
        weight = info.get_firstFloat();
        E::AnimationInfo empty{0, 0.0F};
        zero = empty.get_clip();
        // An id far from the clip's own, chosen so that no object answers to it.
        E::AnimationInfo stale{clip->GetInstanceID() + 100000, 0.0F};
        missing = stale.get_clip();
    });
    ASSERT_NE(found.Get(), nullptr);
    EXPECT_EQ(Durnex::ObjectClass(found.Get()), Durnex::ClassOf<E::AnimationClip>());
    EXPECT_EQ(Native(found), clip);
    EXPECT_EQ(weight, 0.75F);
    EXPECT_EQ(zero.Get(), nullptr);
    EXPECT_EQ(missing.Get(), nullptr) << "an id without an object";
    // Three get_clip calls but two lookups: the real id and the stale one are passed on, while id
    // 0 is answered with null on the script side.
    EXPECT_EQ(s_ClipLookups, 2) << "clip id 0 never reaches the engine";
}

TEST_F(AnimatorScriptClass, StateInfoNamesMatchEitherHashAndTransitionInfoNamesOnlyTheFirst)
{
    // Three different hashes, so a method that compared the wrong field would be noticed.
    const int32_t idle = static_cast<int32_t>(triggerrig::Crc("Idle"));
    const int32_t path = static_cast<int32_t>(triggerrig::Crc("Base.Idle"));
    const int32_t tag = static_cast<int32_t>(triggerrig::Crc("Calm"));
    Script([&] {
        // In order: first name hash, second name hash, first float, second float, label hash,
        // flag. Each getter below must return the value from its own place.
        E::AnimatorStateInfo state{idle, path, 0.25F, 2.0F, tag, 1};
        EXPECT_TRUE(state.MatchesName(S("Idle")));
        EXPECT_TRUE(state.MatchesName(S("Base.Idle")));
        // Names and labels are separate: "Calm" is only the label, so MatchesName refuses it, just
        // as MatchesLabel refuses "Idle".
        EXPECT_FALSE(state.MatchesName(S("Calm")));
        EXPECT_TRUE(state.MatchesLabel(S("Calm")));
        EXPECT_FALSE(state.MatchesLabel(S("Idle")));
        EXPECT_EQ(state.get_nameHashB(), path);
        EXPECT_EQ(state.get_firstFloat(), 0.25F);
        EXPECT_EQ(state.get_secondFloat(), 2.0F);
        EXPECT_EQ(state.get_labelHash(), tag);
        EXPECT_TRUE(state.get_flag());
        // The flag is stored as a number and read as a bool, so both 1 and 0 are tried.
        state.flagValue = 0;
        EXPECT_FALSE(state.get_flag());

        // The same two hashes as in the state, but here MatchesName looks at the first only.
        // "Base.Idle" therefore matches a state and not a transition.
        E::AnimatorTransitionInfo transition{idle, path, 0.5F};
        EXPECT_TRUE(transition.MatchesName(S("Idle")));
        EXPECT_FALSE(transition.MatchesName(S("Base.Idle"))) << "the second hash has its own test";
        EXPECT_TRUE(transition.MatchesNameB(S("Base.Idle")));
        EXPECT_EQ(transition.get_nameHashA(), idle);
        EXPECT_EQ(transition.get_nameHashB(), path);
        EXPECT_EQ(transition.get_firstFloat(), 0.5F);

        E::HumanBone bone{};
        bone.set_nameA(S("mixamo:Hips"));
        bone.set_nameB(S("Hips"));
        EXPECT_EQ(Durnex::StringToUtf8(bone.get_nameA()), "mixamo:Hips");
        EXPECT_EQ(Durnex::StringToUtf8(bone.get_nameB()), "Hips");
    });
    // The methods are the classes' own script methods: reflection reaches them on a value.
    Durnex::Class* stateClass = Durnex::ClassOf<E::AnimatorStateInfo>();
    Durnex::Method* matches = Durnex::FindMethod(stateClass, "MatchesName", 1, 0);
    ASSERT_NE(matches, nullptr);
    // Only the second hash is filled in, so a true result can come only from the comparison with
    // it.
    E::AnimatorStateInfo value{0, path, 0, 0, 0, 0};
    Ref<System::String> name = S("Base.Idle");
    void* arguments[] = {name.Get()};
    System::Object* exception = nullptr;
    // For a value class the address of the value itself is passed as the instance. The bool comes
    // back boxed, hence the Unbox below.
    System::Object* result = Durnex::Invoke(matches, &value, arguments, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_TRUE(Durnex::Unbox<bool>(result));
}

TEST_F(AnimatorScriptClass, ThreeStatesEnumerateAtZeroOneTwoAndResetStartsAgain)
{
    ::Animation* native = nullptr;
    Ref<E::GameObject> flag = MakeClipAnimated({"Wave", "Bow", "Spin"}, native);
    ASSERT_NE(native, nullptr);
    // Collects the engine pointers, which are compared with the component's own states after the
    // script code has ended.
    std::vector<::AnimationState*> seen;
    // Starts as true, so the check below fails if the assignment is not reached.
    bool movedPastEnd = true;
    Script([&] {
        Ref<E::Animation> animation = flag->GetComponent<E::Animation>();
        Ref<E::AnimationStateEnumerator> states = animation->GetEnumerator();
        // The enumerator starts in front of the first state. MoveNext takes it from -1 to 0, 1 and
        // 2 and then answers false.
        EXPECT_EQ(states->m_CurrentIndex, -1);
        while (states->MoveNext())
        {
            Ref<E::AnimationState> state = states->get_Current();
            EXPECT_EQ(Durnex::ObjectClass(state.Get()), Durnex::ClassOf<E::AnimationState>());
            // m_Ptr is the engine state behind the script object.
            seen.push_back(static_cast<::AnimationState*>(state->m_Ptr));
        }
        // A further call after the end must answer false again and not start over.
        movedPastEnd = states->MoveNext();
        states->Reset();
        EXPECT_TRUE(states->MoveNext());
        EXPECT_EQ(states->get_Current()->m_Ptr, native->GetStateAt(0)) << "Reset starts at index 0";
        EXPECT_EQ(states->get_Current().Get(), animation->GetStateAtIndex(0).Get()) << "one script object per state";
    });
    ASSERT_EQ(seen.size(), 3u);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(seen[static_cast<size_t>(i)], native->GetStateAt(i)) << i;
    EXPECT_FALSE(movedPastEnd);

    // The nearest indices outside the valid range 0 to 2.
    for (int32_t index : {-1, 3})
    {
        System::Exception* raised = RaisedBy([&] { flag->GetComponent<E::Animation>()->GetStateAtIndex(index); });
        EXPECT_EQ(ClassNameOf(raised), "OrvelEngine.OrvelException") << index;
        EXPECT_EQ(MessageOf(raised), "Animation State out of bounds!") << index;
    }
    for (auto step : {+[](Ref<E::AnimationStateEnumerator> e) { e->MoveNext(); },
                      +[](Ref<E::AnimationStateEnumerator> e) { e->get_Current(); }})
    {
        // The enumerator is made over a null Animation inside the same call, so making it and
        // stepping it both run as script code.
        System::Exception* raised = RaisedBy([&] { step(Durnex::New<E::AnimationStateEnumerator>(Ref<E::Animation>())); });
        EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException");
    }

    // Play with a name alone plays with mode 0.
    Script([&] {
        Ref<E::Animation> animation = flag->GetComponent<E::Animation>();
        EXPECT_TRUE(animation->Play(S("Bow")));
        // The double has noted the mode that reached the engine: 0 when the argument is left out,
        // and 4 for StopAll below.
        EXPECT_EQ(s_LastPlayMode, 0);
        EXPECT_TRUE(animation->Play(S("Spin"), E::PlayMode::StopAll));
        EXPECT_EQ(s_LastPlayMode, 4);
    });
    EXPECT_TRUE(native->IsPlaying("Spin"));
}

TEST_F(AnimatorScriptClass, AScriptMadeEventOwnsItsRecordAndFreesItOnceInItsFinalizer)
{
    ::Animation* native = nullptr;
    // The game object serves as the object reference that is stored in the event further down.
    Ref<E::GameObject> flag = MakeClipAnimated({"Wave"}, native);
    ASSERT_NE(native, nullptr);
    Ref<E::AnimationEvent> event;
    Script([&] {
        event = Durnex::New<E::AnimationEvent>();
        // A source of 1 marks an event made by its script constructor. The finalizer frees the
        // record of such an event, while an event lent by the engine has 0 here.
        EXPECT_EQ(event->m_Source, 1);
        EXPECT_NE(event->m_Ptr, nullptr);
        EXPECT_EQ(event->get_time(), 0.0F) << "a new record is empty";
        EXPECT_EQ(Durnex::StringToUtf8(event->get_functionName()), "");
        EXPECT_EQ(event->get_objectReferenceParameter().Get(), nullptr);
        EXPECT_EQ(event->get_animationState().Get(), nullptr);
        event->set_time(0.5F);
        event->set_functionName(S("OnStep"));
        event->set_stringParameter(S("left"));
        event->set_floatParameter(2.5F);
        event->set_intParameter(-7);
        event->set_messageOptions(E::SendMessageOptions::DontRequireReceiver);
        // Set to an object here and to null at the end of the block, so both directions of the
        // reference are covered.
        event->set_objectReferenceParameter(flag);
        EXPECT_EQ(event->get_time(), 0.5F);
        EXPECT_EQ(Durnex::StringToUtf8(event->get_functionName()), "OnStep");
        EXPECT_EQ(event->get_floatParameter(), 2.5F);
        EXPECT_EQ(event->get_intParameter(), -7);
        EXPECT_EQ(event->get_messageOptions(), E::SendMessageOptions::DontRequireReceiver);
        // Both sides are brought to the same base pointer type, so the script objects are compared
        // by identity.
        EXPECT_EQ(event->get_objectReferenceParameter().Get(), static_cast<System::Object*>(flag.Get()));
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        // get_data and set_data are marked deprecated, which is why the warning is switched off
        // around them. They share storage with the string parameter: "left" was written through
        // set_stringParameter, and "right" is read back through its getter.
        EXPECT_EQ(Durnex::StringToUtf8(event->get_data()), "left") << "data is the string parameter";
        event->set_data(S("right"));
#pragma GCC diagnostic pop
        EXPECT_EQ(Durnex::StringToUtf8(event->get_stringParameter()), "right");
        event->set_objectReferenceParameter(Ref<E::Object>());
        EXPECT_EQ(event->get_objectReferenceParameter().Get(), nullptr);
    });
    // Looks straight at the engine record behind the script object. This has to happen before the
    // finalizer runs, which frees the record and clears m_Ptr.
    const ::AnimationEvent* record = static_cast<const ::AnimationEvent*>(event->m_Ptr);
    EXPECT_EQ(record->functionName, "OnStep") << "the script's record is the engine's event";
    EXPECT_EQ(record->data, "right");

    Script([&] { event->Finalize(); });
    EXPECT_EQ(s_EventDestroys, 1);
    EXPECT_EQ(event->m_Ptr, nullptr) << "freed";
    Script([&] { event->Finalize(); });
    // The destroy call is made again even though the pointer is null, so the count rises to 2, but
    // the engine's body has nothing left to free.
    EXPECT_EQ(s_EventDestroys, 2) << "a second finalizer call finds no record to free";
    System::Exception* raised = RaisedBy([&] { event->get_time(); });
    EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException");
    EXPECT_EQ(MessageOf(raised), "Animation Event is out of scope");

    // A clean-up that raises: the record is gone and the exception comes out
    // of the finalizer after the base finalizer.
    Ref<E::AnimationEvent> failing;
    Script([&] { failing = Durnex::New<E::AnimationEvent>(); });
    // Set only around this one finalizer, so that events finalized later do not raise as well.
    s_DestroyRaises = true;
    raised = RaisedBy([&] { failing->Finalize(); });
    s_DestroyRaises = false;
    EXPECT_EQ(ClassNameOf(raised), "OrvelEngine.OrvelException");
    // The double frees the record before it raises, so the pointer is null even though the
    // clean-up failed.
    EXPECT_EQ(failing->m_Ptr, nullptr);
}

TEST_F(AnimatorScriptClass, AnEventTheEngineLentAHandlerIsOutOfScopeOnceTheCallEnded)
{
    Ref<E::GameObject> holder;
    Ref<EventKeeper> keeper;
    Script([&] {
        holder = Durnex::New<E::GameObject>(S("Keeper"));
        keeper = holder->AddComponent<EventKeeper>();
    });
    ASSERT_NE(keeper.Get(), nullptr);
    ::AnimationClip* clip = Asset<::AnimationClip>("Step");
    clip->m_CachedRangeStart = 0;
    clip->m_CachedRangeStop = 1;
    ::AnimationEvent fired;
    // Lies between the two update times below, 0 and 0.5, so the event fires once.
    fired.time = 0.25F;
    fired.functionName = "Keep";
    fired.floatParameter = 3.5F;
    clip->m_Events.PushBack(fired);
    // The state is driven by hand, without an Animation component. It has to be enabled and given
    // a weight before the updates.
    m_EventState.Init("Step", clip, 0, false, 0.0);
    m_EventState.SetEnabled(true);
    m_EventState.SetWeight(1, false);
    auto* transform = Native<::GameObject>(holder)->GetTransform();
    // The first update sets the starting time and the second passes 0.25 s. The transform belongs
    // to the game object that carries the keeper, which is where the handler named "Keep" is
    // found.
    m_EventState.Update(0.0, transform);
    m_EventState.Update(0.5, transform);

    const KeeperNotes& notes = Notes();
    ASSERT_EQ(notes.calls, 1);
    // The script constructor would have set the source to 1.
    EXPECT_EQ(notes.source, 0) << "made without its constructor";
    EXPECT_EQ(notes.floatParameter, 3.5F);
    EXPECT_EQ(notes.functionName, "Keep");
    EXPECT_TRUE(notes.hadState) << "the firing state, during the call";
    ASSERT_NE(notes.kept.Get(), nullptr);
    // The script object lives on because the notes hold it, but its pointer to the engine's record
    // was cleared when the call ended.
    EXPECT_EQ(notes.kept->m_Ptr, nullptr);
    // Getters and a setter alike, so a late write cannot reach the clip's record either.
    for (auto read : {+[](Ref<E::AnimationEvent> e) { e->get_time(); }, +[](Ref<E::AnimationEvent> e) { e->get_functionName(); },
                      +[](Ref<E::AnimationEvent> e) { e->set_floatParameter(1.0F); },
                      +[](Ref<E::AnimationEvent> e) { e->get_animationState(); }})
    {
        System::Exception* raised = RaisedBy([&] { read(notes.kept); });
        EXPECT_EQ(ClassNameOf(raised), "System.NullReferenceException");
        EXPECT_EQ(MessageOf(raised), "Animation Event is out of scope");
    }
    Script([&] { notes.kept->Finalize(); });
    // With source 0 the finalizer does not call Destroy at all, in contrast to a script-made
    // event, where even a second finalizer call does.
    EXPECT_EQ(s_EventDestroys, 0) << "the clip's own record is never freed by a lent event";
    EXPECT_EQ(clip->m_Events[0].functionName, "Keep");
}
TEST_F(AnimatorScriptClass, AFloatCurveOnAScriptsEnabledFlagSwitchesTheComponentThroughSetEnabled)
{
    AnimationBindingRegistry* registry = GetAnimationBindingRegistry();
    ASSERT_NE(registry, nullptr);
    // 24 is the custom type under which the binding for a script component's enabled flag is
    // registered; the bound record below carries the same number as its kind.
    IAnimationBinding* enabled = registry->GetCustomBinding(24);
    ASSERT_NE(enabled, nullptr) << "the script component's class initialisation registered it";

    GenericBinding named;
    EXPECT_TRUE(enabled->GenerateBinding("m_Enabled", false, named));
    // The attribute is stored as the CRC of its name and not as text.
    EXPECT_EQ(named.attribute, triggerrig::Crc("m_Enabled"));
    GenericBinding refused;
    EXPECT_FALSE(enabled->GenerateBinding("m_Enabled", true, refused)) << "not for object-reference curves";
    // Only "m_Enabled" is accepted. "m_IsActive" belongs to the game object, and "enables" is
    // refused although the lamp script has a field of that name.
    EXPECT_FALSE(enabled->GenerateBinding("m_IsActive", false, refused));
    EXPECT_FALSE(enabled->GenerateBinding("enables", false, refused));

    Ref<E::GameObject> holder;
    Ref<Lamp> lamp;
    Ref<EventKeeper> other;
    Script([&] {
        holder = Durnex::New<E::GameObject>(S("Lamp"));
        lamp = holder->AddComponent<Lamp>();
        Ref<E::GameObject> elsewhere = Durnex::New<E::GameObject>(S("Elsewhere"));
        // A component of another script class, needed below for a binding that names the wrong
        // script.
        other = elsewhere->AddComponent<EventKeeper>();
    });
    auto* behaviour = Native<DurnexBehaviour>(lamp);
    ASSERT_NE(behaviour, nullptr);
    ::Transform& transform = *Native<::GameObject>(holder)->GetTransform();
    // With path hash 0 the binding is resolved on the transform that is handed in, where the
    // lamp's component sits.
    const GenericBinding binding = triggerrig::EnabledBinding(0, behaviour->GetScript());

    BoundBinding bound;
    // The return value is the type tag of the bound value. The flag is of type bool, although it
    // is written and read as a float.
    EXPECT_EQ(registry->BindFloatBinding(binding, transform, bound), kAnimationBoolValueType);
    EXPECT_EQ(bound.kind, 24);
    EXPECT_EQ(bound.customBinding, enabled);
    EXPECT_EQ(bound.object, behaviour);

    // Curves this binding does not serve bind nothing.
    GenericBinding reference = binding;
    reference.isPPtrCurve = 1;
    GenericBinding otherAttribute = binding;
    otherAttribute.attribute = triggerrig::Crc("enables");
    GenericBinding otherScript = binding;
    otherScript.script = PPtr<::Object>(Native<DurnexBehaviour>(other)->GetScript());
    for (const GenericBinding* unbound : {&reference, &otherAttribute, &otherScript})
    {
        BoundBinding none;
        // Reference curves go through their own bind function; the other two go through the one
        // for floats.
        const int32_t tag = unbound->isPPtrCurve != 0 ? registry->BindReferenceBinding(*unbound, transform, none)
                                                       : registry->BindFloatBinding(*unbound, transform, none);
        EXPECT_EQ(tag, kAnimationBindFailed);
        EXPECT_EQ(none.object, nullptr);
    }

    EXPECT_EQ(enabled->GetFloatValue(bound), 1.0F);
    // The lamp was already enabled once when it was added, so the enables are counted from here.
    const int32_t enablesBefore = lamp->enables;
    // Values from -0.001 to 0.001 count as off, and anything beyond on either side as on: 0.001
    // switches off, 0.0011 and -0.0011 switch on. The rows alternate, so that each write changes
    // the flag.
    const struct
    {
        float value;
        bool enabledAfter;
    } writes[] = {{0.0005F, false}, {-0.5F, true}, {0.001F, false}, {0.0011F, true}, {-0.001F, false},
                  {-0.0011F, true}, {0.0F, false}, {1.0F, true}};
    int32_t switches = 0;
    bool was = true;
    for (const auto& write : writes)
    {
        enabled->SetFloatValue(bound, write.value);
        EXPECT_EQ(behaviour->GetEnabled(), write.enabledAfter) << write.value;
        EXPECT_EQ(enabled->GetFloatValue(bound), write.enabledAfter ? 1.0F : 0.0F) << write.value;
        // Counts the changes from the starting state "on". Eight alternating rows make 8 switches,
        // which is 4 times off and 4 times on.
        switches += was != write.enabledAfter ? 1 : 0;
        was = write.enabledAfter;
    }
    // Compared without a starting count, so it also shows that the lamp had not been disabled
    // before the writes.
    EXPECT_EQ(lamp->disables, switches / 2) << "each switch off left the lists, as SetEnabled does";
    EXPECT_EQ(lamp->enables - enablesBefore, switches / 2);
    // A reference write has no effect on this binding; the value read back is 0 and not 42.
    enabled->SetPPtrValue(bound, 42);
    EXPECT_EQ(enabled->GetPPtrValue(bound), 0);
}
} // namespace
} // namespace AnimatorScriptClassTests
