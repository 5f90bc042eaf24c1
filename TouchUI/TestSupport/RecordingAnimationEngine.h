/*
 * Answers the animation code's engine calls from plain records in memory, so a test can drive
 * animations by hand and read the results from fields. NewObject makes a record, and the addresses
 * of it and its parts pass as engine pointers, which Obj and Of turn back into the record on each
 * access. Starting a coroutine queues a routine and steps it once; Frame moves the clock and steps
 * the queue through AnimationRunner's frame functions. The installed engine and AnimationRunner's
 * state are shared beyond one instance, so engines that overlap must end in the reverse order of
 * their making.
 */
#pragma once
// The animations' engine for tests: objects are plain records with a local
// position, rotation, Euler angles and scale, and optionally a kit sprite,
// a kit text, a renderer material, an audio source, a clip animation and a
// screen placement, each only a colour or a few numbers. Messages sent to an
// object are logged. The real-time clock is a number the test moves; the
// animator's coroutines run one step per Frame(), the first at once.
// Installed for its lifetime; it clears the animator's shared state on both
// ends so every test starts without animations.
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>
#include "TouchUI/Animation/AnimationEngine.h"
#include "TouchUI/Animation/AnimationRunner.h"

namespace kit_test
{
struct FakeAnimatedObject;

// The runtime's caller errors, thrown where the script runtime would raise.
struct FakeScriptError
{
    // The bare exception name, for a test to catch and compare; the detail text goes to the
    // engine's raised list instead.
    std::string kind;
};

// One part of an object; its address is the engine object the kit sees.
struct FakePart
{
    // The way back from a part's address to its record: Of reads it on every part access, so it
    // must be set even for a part that is not present.
    FakeAnimatedObject* owner = nullptr;
    // Decides whether the lookups by game object, such as SpriteOn, give the part or null, and
    // whether IsLive accepts its address.
    bool present = false;
};

struct FakeAnimatedObject
{
    std::string name;
    // A test clears this to play a destroyed object. Only IsLive looks at it; the accessors go on
    // reading and writing the record, whose memory stays until the engine ends.
    bool live = true;
    OrvelEngine::Vector3 position{};
    OrvelEngine::Quaternion rotation{0, 0, 0, 1};
    OrvelEngine::Vector3 euler{};
    OrvelEngine::Vector3 scale{1, 1, 1};
    std::vector<std::string> messages;

    // Each part needs its own address, since that address is its identity. A part added here must
    // also join the lists in NewObject and IsLive, or it has no owner and never counts as live.
    FakePart transform, sprite, text, material, audio, clips, placement;
    OrvelEngine::Color spriteColor{1, 1, 1, 1};
    OrvelEngine::Color textColor{1, 1, 1, 1};
    OrvelEngine::Color materialColor{1, 1, 1, 1};
    float volume = 1.0F, pitch = 1.0F;
    std::string playingClip;
    // Text of each clip call in order. Numbers carry six decimals, so blending "walk" with weight
    // 1 and fade 0.3 logs "blend walk 1.000000 0.300000".
    std::vector<std::string> clipCalls;
    OrvelEngine::Vector3 screenPosition{};
    int placementReapplies = 0, placementPositions = 0;
    // Counts each colour write, even one that leaves the colour as it was, so a test can tell a
    // repeated write from none.
    int spriteWrites = 0;

    // These casts only disguise an address as the type the kit expects. No real engine object lies
    // behind it, so the pointer may be compared and handed back to this engine but not used as
    // that type.
    OrvelEngine::GameObject* AsGameObject() { return reinterpret_cast<OrvelEngine::GameObject*>(this); }
    SpriteRoot* AsSprite() { return reinterpret_cast<SpriteRoot*>(&sprite); }
    BitmapText* AsText() { return reinterpret_cast<BitmapText*>(&text); }
    OrvelEngine::Material* AsMaterial() { return reinterpret_cast<OrvelEngine::Material*>(&material); }
    OrvelEngine::AudioSource* AsAudio() { return reinterpret_cast<OrvelEngine::AudioSource*>(&audio); }
    int Count(const std::string& message) const
    {
        int n = 0;
        for (const std::string& m : messages)
            n += m == message ? 1 : 0;
        return n;
    }
};

class RecordingAnimationEngine : public AnimationEngine
{
public:
    RecordingAnimationEngine()
    {
        // The state is cleared before the switch, while the engine found in place is still the
        // installed one.
        AnimationRunner::ClearState();
        AnimationRunner::set_TimeScale(1.0F);
        m_Previous = SetAnimationEngine(this);
    }
    ~RecordingAnimationEngine() override
    {
        // Cleared while this engine is still installed and its runners are still allocated; only
        // then is the earlier engine put back and the runners' memory freed.
        AnimationRunner::ClearState();
        SetAnimationEngine(m_Previous);
        for (AnimationRunner* runner : m_Runners)
        {
            // The counterpart of CreateRunnerObject, which places the runner in raw memory: the
            // destructor is called by hand and the memory returned to the same global allocator.
            runner->~AnimationRunner();
            ::operator delete(runner);
        }
    }
    // A copy would free the same runners a second time and put the earlier engine back twice.
    RecordingAnimationEngine(const RecordingAnimationEngine&) = delete;
    RecordingAnimationEngine& operator=(const RecordingAnimationEngine&) = delete;

    // An object with a transform; the parts named are added.
    FakeAnimatedObject& NewObject(const std::string& name, bool withSprite = false, bool withText = false)
    {
        // Records are allocated one by one, so the returned reference and the part addresses stay
        // valid when the list grows.
        m_Objects.push_back(std::make_unique<FakeAnimatedObject>());
        FakeAnimatedObject& o = *m_Objects.back();
        o.name = name;
        // Absent parts get their owner too, so a test can add a material, audio source, clip
        // animation or placement later just by setting its present flag.
        for (FakePart* part : {&o.transform, &o.sprite, &o.text, &o.material, &o.audio, &o.clips, &o.placement})
            part->owner = &o;
        o.transform.present = true;
        o.sprite.present = withSprite;
        o.text.present = withText;
        return o;
    }

    // One frame later: the clock moves on by dt and every coroutine resumes.
    void Frame(float dt)
    {
        realtime += dt;
        // The count is taken before stepping. A coroutine started during this loop already took
        // its first step when it started, so it waits for the next Frame rather than moving twice
        // in this one.
        const size_t count = m_Routines.size();
        for (size_t i = 0; i < count && i < m_Routines.size(); ++i)
            if (!m_Routines[i].ended)
                Resume(i);
        // Ended routines are removed only after the loop, since Resume addresses them by index.
        std::erase_if(m_Routines, [](const Routine& r) { return r.ended; });
    }
    // Counts queue entries: a coroutine that ended on its first step is still included until the
    // next Frame removes it.
    size_t RunningCoroutines() const { return m_Routines.size(); }
    void DestroyRunner()
    {
        AnimationRunner* runner = AnimationRunner::Exists() ? AnimationRunner::Instance() : nullptr;
        if (runner == nullptr)
            return;
        // The runner stops being live before OnDestroy runs, so IsLive already denies it there.
        // Its memory is kept until the engine ends, and its queued coroutines end when they are
        // next resumed.
        m_LiveRunners.erase(runner);
        runner->OnDestroy();
    }

    bool IsLive(const void* engineObject) override
    {
        // Null and any address this engine did not hand out count as not live.
        if (engineObject == nullptr)
            return false;
        if (m_LiveRunners.count(engineObject) != 0)
            return true;
        for (const auto& o : m_Objects)
        {
            if (engineObject == o.get())
                return o->live;
            for (const FakePart* part : {&o->transform, &o->sprite, &o->text, &o->material, &o->audio, &o->clips, &o->placement})
                if (engineObject == part)
                    return o->live && part->present;
        }
        return false;
    }
    void LogError(const std::string& text) override { errors.push_back(text); }
    [[noreturn]] void RaiseNullReference(const char* what) override
    {
        // Noted before the throw, so the record remains even if the calling code catches the
        // error.
        raised.push_back(std::string("NullReferenceException: ") + what);
        throw FakeScriptError{"NullReferenceException"};
    }
    [[noreturn]] void RaiseInvalidCast(const char* what) override
    {
        raised.push_back(std::string("InvalidCastException: ") + what);
        throw FakeScriptError{"InvalidCastException"};
    }
    float RealtimeSinceStartup() override { return realtime; }
    float RandomRange(float min, float max) override
    {
        randomCalls.push_back({min, max});
        // Repeatable in place of random: with the fraction at 0.5, a range of 2 to 6 gives 4.
        // Fractions 0 and 1 give the two ends.
        return min + (max - min) * randomFraction;
    }

    // Rotations about z, then x, then y.
    OrvelEngine::Quaternion EulerRotation(OrvelEngine::Vector3 d) override { return EulerQuaternion(d); }
    static OrvelEngine::Quaternion EulerQuaternion(OrvelEngine::Vector3 d)
    {
        // Turns degrees into half angles in radians, as quaternions need. A z of 90 becomes about
        // 0.785, giving a z and w of about 0.707 each.
        const float k = 3.14159265F / 360.0F;
        const OrvelEngine::Quaternion qx{std::sin(d.x * k), 0, 0, std::cos(d.x * k)};
        const OrvelEngine::Quaternion qy{0, std::sin(d.y * k), 0, std::cos(d.y * k)};
        const OrvelEngine::Quaternion qz{0, 0, std::sin(d.z * k), std::cos(d.z * k)};
        return OrvelEngine::Quaternion::op_Multiply(OrvelEngine::Quaternion::op_Multiply(qy, qx), qz);
    }
    OrvelEngine::Quaternion Slerp(OrvelEngine::Quaternion a, OrvelEngine::Quaternion b, float t) override
    {
        t = t < 0.0F ? 0.0F : (t > 1.0F ? 1.0F : t);
        float dot = OrvelEngine::Quaternion::DotProduct(a, b);
        // A quaternion and its negation are the same rotation, so flipping b when the dot product
        // is negative makes the turn take the shorter way round.
        if (dot < 0.0F)
        {
            b = OrvelEngine::Quaternion{-b.x, -b.y, -b.z, -b.w};
            dot = -dot;
        }
        float wa = 1.0F - t, wb = t;
        // Close to a dot product of 1 the sine of the angle nears zero and the division would
        // break down, so the plain linear weights stay. Otherwise, a dot of 0.5 is an angle of 60
        // degrees, and t of 0.5 gives both weights 0.5 / 0.866, about 0.577.
        if (dot < 0.9995F)
        {
            const float angle = std::acos(dot);
            wa = std::sin((1.0F - t) * angle) / std::sin(angle);
            wb = std::sin(t * angle) / std::sin(angle);
        }
        return OrvelEngine::Quaternion{wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
    }

    AnimationRunner* CreateRunnerObject(const char* name) override
    {
        runnerObjectName = name;
        // The component is made without the script runtime: its memory
        // starts zeroed as the runtime's would.
        void* memory = ::operator new(sizeof(AnimationRunner));
        std::memset(memory, 0, sizeof(AnimationRunner));
        auto* runner = ::new (memory) AnimationRunner();
        m_Runners.push_back(runner);
        // Registered as live before Awake, so a liveness question asked from there is answered
        // with yes.
        m_LiveRunners.insert(runner);
        ++runnersCreated;
        runner->Awake();
        return runner;
    }
    bool RunnerActive(AnimationRunner&) override { return runnerActive; }
    void StartRunnerCoroutine(AnimationRunner& runner, const char* method) override
    {
        // Queued before its first step, because Resume works on an index into the queue.
        m_Routines.push_back(Routine{&runner, method, true, false});
        Resume(m_Routines.size() - 1);
    }

    OrvelEngine::Transform* TransformOf(OrvelEngine::GameObject* gameObject) override
    {
        // Given without a look at the present flag, unlike the optional parts.
        return reinterpret_cast<OrvelEngine::Transform*>(&Obj(gameObject)->transform);
    }
    std::string ObjectName(OrvelEngine::GameObject* gameObject) override { return Obj(gameObject)->name; }
    OrvelEngine::Vector3 LocalPosition(OrvelEngine::Transform* t) override { return Of(t)->position; }
    void SetLocalPosition(OrvelEngine::Transform* t, OrvelEngine::Vector3 v) override { Of(t)->position = v; }
    OrvelEngine::Quaternion LocalRotation(OrvelEngine::Transform* t) override { return Of(t)->rotation; }
    void SetLocalRotation(OrvelEngine::Transform* t, OrvelEngine::Quaternion v) override { Of(t)->rotation = v; }
    OrvelEngine::Vector3 LocalEulerAngles(OrvelEngine::Transform* t) override { return Of(t)->euler; }
    void SetLocalEulerAngles(OrvelEngine::Transform* t, OrvelEngine::Vector3 v) override
    {
        // Writes both forms of the rotation. SetLocalRotation writes only the quaternion, so
        // LocalEulerAngles afterwards still gives the angles last set here.
        Of(t)->euler = v;
        Of(t)->rotation = EulerQuaternion(v);
    }
    OrvelEngine::Vector3 LocalScale(OrvelEngine::Transform* t) override { return Of(t)->scale; }
    void SetLocalScale(OrvelEngine::Transform* t, OrvelEngine::Vector3 v) override { Of(t)->scale = v; }
    // Logged on this one record; records have no children to pass a message on to.
    void Broadcast(OrvelEngine::Transform* t, const char* message) override { Of(t)->messages.push_back(message); }

    SpriteRoot* SpriteOn(OrvelEngine::GameObject* g) override { return Obj(g)->sprite.present ? Obj(g)->AsSprite() : nullptr; }
    OrvelEngine::Color SpriteColor(SpriteRoot* s) override { return Of(s)->spriteColor; }
    void SetSpriteColor(SpriteRoot* s, OrvelEngine::Color c) override
    {
        Of(s)->spriteColor = c;
        ++Of(s)->spriteWrites;
    }
    BitmapText* TextOn(OrvelEngine::GameObject* g) override { return Obj(g)->text.present ? Obj(g)->AsText() : nullptr; }
    OrvelEngine::Color TextColor(BitmapText* t) override { return Of(t)->textColor; }
    void SetTextColor(BitmapText* t, OrvelEngine::Color c) override { Of(t)->textColor = c; }

    OrvelEngine::Material* RendererMaterialOn(OrvelEngine::GameObject* g) override
    {
        return Obj(g)->material.present ? Obj(g)->AsMaterial() : nullptr;
    }
    OrvelEngine::Color MaterialColor(OrvelEngine::Material* m) override { return Of(m)->materialColor; }
    void SetMaterialColor(OrvelEngine::Material* m, OrvelEngine::Color c) override { Of(m)->materialColor = c; }

    OrvelEngine::AudioSource* AudioSourceOn(OrvelEngine::GameObject* g) override
    {
        return Obj(g)->audio.present ? Obj(g)->AsAudio() : nullptr;
    }
    float Volume(OrvelEngine::AudioSource* s) override { return Of(s)->volume; }
    void SetVolume(OrvelEngine::AudioSource* s, float v) override { Of(s)->volume = v; }
    float Pitch(OrvelEngine::AudioSource* s) override { return Of(s)->pitch; }
    void SetPitch(OrvelEngine::AudioSource* s, float v) override { Of(s)->pitch = v; }

    OrvelEngine::Component* ClipAnimationOn(OrvelEngine::GameObject* g) override
    {
        return Obj(g)->clips.present ? reinterpret_cast<OrvelEngine::Component*>(&Obj(g)->clips) : nullptr;
    }
    bool ClipIsPlaying(OrvelEngine::Component* a, const std::string& clip) override { return Of(a)->playingClip == clip; }
    void PlayClip(OrvelEngine::Component* a, const std::string& clip) override
    {
        Of(a)->playingClip = clip;
        Of(a)->clipCalls.push_back("play " + clip);
    }
    void BlendClip(OrvelEngine::Component* a, const std::string& clip, float weight, float fade) override
    {
        // A blend replaces the playing clip at once: the record holds a single clip name, and
        // weight and fade reach only the log.
        Of(a)->playingClip = clip;
        Of(a)->clipCalls.push_back("blend " + clip + " " + std::to_string(weight) + " " + std::to_string(fade));
    }

    ScreenPlacement* PlacementOn(OrvelEngine::GameObject* g) override
    {
        return Obj(g)->placement.present ? reinterpret_cast<ScreenPlacement*>(&Obj(g)->placement) : nullptr;
    }
    OrvelEngine::Vector3 PlacementScreenPosition(ScreenPlacement* p) override { return Of(p)->screenPosition; }
    void SetPlacementScreenPosition(ScreenPlacement* p, OrvelEngine::Vector3 v) override { Of(p)->screenPosition = v; }
    // Only counted: no position is worked out, so a test checks that the call was made, not where
    // the object ended up.
    void ReapplyPlacement(ScreenPlacement* p) override { ++Of(p)->placementReapplies; }
    void PositionPlacement(ScreenPlacement* p) override { ++Of(p)->placementPositions; }
    OrvelEngine::Transform* PlacementTransform(ScreenPlacement* p) override
    {
        return reinterpret_cast<OrvelEngine::Transform*>(&Of(p)->transform);
    }

    float realtime = 50.0F;
    // The answer RunnerActive gives for every runner; a test clears it to play an inactive
    // animator.
    bool runnerActive = true;
    int runnersCreated = 0;
    std::string runnerObjectName;
    float randomFraction = 0.5F;
    std::vector<std::pair<float, float>> randomCalls;
    std::vector<std::string> errors;
    std::vector<std::string> raised;

private:
    struct Routine
    {
        AnimationRunner* runner;
        std::string method;
        bool first;
        bool ended;
    };
    // For game object pointers only, which are the record's own address. Part pointers must go
    // through Of, because they point inside the record.
    static FakeAnimatedObject* Obj(OrvelEngine::GameObject* g) { return reinterpret_cast<FakeAnimatedObject*>(g); }
    template<class T>
    static FakeAnimatedObject* Of(T* part)
    {
        // The pointer must be a part address from this engine and not null; it is followed without
        // a check.
        return reinterpret_cast<FakePart*>(part)->owner;
    }
    void Resume(size_t index)
    {
        // Worked on as a copy, since the step may start another coroutine and so grow the queue,
        // which can move its entries. The results are written back by index for the same reason.
        Routine r = m_Routines[index];
        bool goesOn = false;
        // A destroyed animator's coroutines end with it.
        if (m_LiveRunners.count(r.runner) != 0)
            goesOn = r.method == "PumpStarter" ? AnimationRunner::StarterFrame(*r.runner) : AnimationRunner::PumpFrame(r.first);
        m_Routines[index].first = false;
        m_Routines[index].ended = !goesOn;
    }

    AnimationEngine* m_Previous = nullptr;
    std::vector<std::unique_ptr<FakeAnimatedObject>> m_Objects;
    // Owns the memory of every runner made, including destroyed ones; m_LiveRunners holds just
    // those not yet destroyed.
    std::vector<AnimationRunner*> m_Runners;
    std::set<const void*> m_LiveRunners;
    std::vector<Routine> m_Routines;
};
} // namespace kit_test
