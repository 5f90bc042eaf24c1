// The arena as the player runs it: the boss's stepped bar comes from the
// resource manager's "BossHealthBarPrefab", stored in a resources file our
// scene writer wrote and loaded through the PersistentManager; the arena
// (the pattern boss with its hit points and all its points and prefabs,
// the bomber flyer with its sweep line, the UI camera and the HUD root) is
// a scene file loaded by the player's replacing level load; then a minute
// of game time runs through the player loop in frames of 0.02 s, and the
// shots, drops and states seen match the enemies' timings.
#include <algorithm>
#include <map>
#include <string>
#include <vector>
#include "Game/Core/LevelSession.h"
#include "Game/Core/ScreenAnchors.h"
#include "Game/Player/SpriteAnimator.h"
#include "Game/Tests/LevelSceneFileBench.h"
#include "Game/World/Enemies/BallisticProjectile.h"
#include "Game/World/Enemies/BomberFlyer.h"
#include "Game/World/Enemies/BossHitPoints.h"
#include "Game/World/Enemies/PatternBoss.h"
#include "Game/World/Enemies/SeekingShot.h"
#include "Game/World/Level/StepHealthBar.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Streaming/ResourceManager.h"
#include "Runtime/Streaming/TestSupport/ResourceManagerStream.h"
#include "ScriptAPI/EngineServices.h"

namespace GameTest::ArenaSceneFileTests
{
namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;

// WriteResources writes under this name and then asks the PersistentManager for instance ids under
// it, so both sides must use the same string.
constexpr const char* kResourcesFile = "resources.assets";
constexpr float kFrame = 0.02F;
// Slightly more than one frame, so a time seen one frame late still passes an EXPECT_NEAR, while
// one two frames off (0.04) fails.
constexpr double kOneFrame = 0.021;
// The boss's default box is 1 high over the floor at -20.
constexpr float kBossGroundY = -19.5F;

// Game time for the test: it stands still until Frame() moves `now` and `frame` on, so the run
// does not depend on how fast the machine is.
struct FrameClock final : TimeSource
{
    double GetCurTime() const override { return now; }
    int32_t GetFrameCount() const override { return frame; }
    double now = 0.0;
    int32_t frame = 0;
};
// One static clock, so SetUp and TearDown hand the engine the same address, and it outlives every
// test of the fixture.
FrameClock& Clock()
{
    static FrameClock s_Clock;
    return s_Clock;
}

// What one frame showed: the two enemies' states and the copies made so far.
struct Sample
{
    // Seconds since the message that starts the fight, not since the clock's zero; the first
    // sample is therefore at 0.02.
    double time;
    BossState boss;
    FlyerState bomber;
    // Keyed by the prefab's name without "(Clone)"; a prefab with no live copy has no entry at
    // all, which MadeAt reads as zero.
    std::map<std::string, int> copies;
};

// Puts a settable clock, a fake menu event source and a resource manager of its own around the
// scene file bench. WriteArena and WriteResources make the two files, Frame steps the game, and
// CountCopies, MadeAt, Changes and CountBetween turn the per-frame samples into times that can be
// checked.
class ArenaSceneFileTest : public LevelSceneFileTest
{
protected:
    void SetUp() override
    {
        LevelSceneFileTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so it has to be asked
        // for here before anything is built on it.
        if (HasFatalFailure())
            return;
        // The clock is static and keeps the time of the test before, so it is put back to zero
        // before the engine is given it.
        Clock() = FrameClock{};
        SetTimeSource(&Clock());
        SetMenuEventSource(&FakeMenuEvents::Get());
        FakeMenuEvents::Get().Clear();
        // Made without any entries; WriteResources fills it later by reading a stream into this
        // same object.
        m_Resources = CreateObjectOfClass(ResourceManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(m_Resources, nullptr);
        SetManagerInContext(kResourceManagerSlot, m_Resources);
    }
    void TearDown() override
    {
        // The slot is emptied before the manager is deleted further down, so the context never
        // points at a deleted object. The scene is destroyed in between, while the clock and the
        // menu event source are still in place.
        SetManagerInContext(kResourceManagerSlot, nullptr);
        m_Levels.StopLoading();
        EngineScriptStartup::DestroyScene();
        DeleteObject(m_Resources);
        FakeMenuEvents::Get().Clear();
        SetMenuEventSource(nullptr);
        RemoveTimeSource(&Clock());
        LevelSceneFileTest::TearDown();
    }

    // The bar's prefab alone in the resources file: the bar with its fill
    // child, at path ids 1 (object), 2 (transform), 3 and 4 (the fill),
    // 5 (the script) and 6 (the bar's component).
    void WriteResources()
    {
        // The path ids used below follow from the order of making here: each object takes two ids
        // with its transform, then the script and its component take the last two. Making anything
        // earlier, or in another order, shifts the numbers given to inFile.
        SceneFileBuilder file;
        GameObject& bar = file.MakeGameObject("BossBar", Vector3f(-50, -50, 0));
        GameObject& fill = file.MakeGameObject("Fill");
        fill.GetTransform()->SetParent(bar.GetTransform());
        StepHealthBar& stepBar = AddScript<StepHealthBar>(file, bar, kGameImageName, "StepHealthBar");
        // A link between two objects of the same file; the test later checks that it survives the
        // load and that a copy's link points at the copy's own fill.
        stepBar.bar = ScriptOf<E::Transform>(*fill.GetTransform());
        ASSERT_TRUE(file.Write(m_Folder.File(kResourcesFile)));

        // The resource manager as the player reads it: the path to the
        // file's prefab, which needs the rest of the file.
        PersistentManager* files = PersistentManagerInstance();
        ASSERT_NE(files, nullptr);
        resource_manager_test::ResourceManagerStream stream;
        // Path ids are only valid inside the file; this turns one into the instance id that the
        // PersistentManager gives it in this process.
        const auto inFile = [&](int32_t pathId) {
            return resource_manager_test::ById(files->InstanceIdFromPathAndPathId(std::string(kResourcesFile), pathId));
        };
        // The key is in lower case, although the resource is asked for as "BossHealthBarPrefab".
        stream.container.push_back({"bosshealthbarprefab", inFile(1)});
        // The first id is the asset, the list holds what must come with it: all the other five ids
        // of the file.
        stream.dependentAssets.push_back({inFile(1), {inFile(2), inFile(3), inFile(4), inFile(5), inFile(6)}});
        // Reads the bytes into the manager SetUp already put in the context, so the slot need not
        // be set again.
        ASSERT_TRUE(ReadBytes(stream.Bytes(), 0, [&](BinaryReadTransfer& transfer) {
            static_cast<ResourceManager*>(m_Resources)->ReadObjectData(transfer);
        }));
    }

    GameObject& Point(SceneFileBuilder& scene, const char* name, Vector3f at) { return Make(scene, name, at); }
    static Ref<E::Transform> T(GameObject& object) { return ScriptOf<E::Transform>(*object.GetTransform()); }
    static Ref<E::GameObject> G(GameObject& object) { return ScriptOf<E::GameObject>(object); }
    // Keeps the order given, so an index into the script array is the index in the list.
    static Ref<Durnex::Array<Ref<E::Transform>>> Ts(const std::vector<GameObject*>& objects)
    {
        Ref<Durnex::Array<Ref<E::Transform>>> array = Durnex::Array<Ref<E::Transform>>::New(static_cast<int32_t>(objects.size()));
        for (size_t i = 0; i < objects.size(); ++i)
            (*array)[static_cast<int32_t>(i)] = T(*objects[i]);
        return array;
    }
    // A copy source parked far off.
    GameObject& Prefab(SceneFileBuilder& scene, const char* name) { return Make(scene, name, Vector3f(500, 500, 0)); }
    // A "Graphics" child with a sprite renderer and a frame animator on
    // `holder` with a one-frame animation of each name.
    void AddAnimator(SceneFileBuilder& scene, GameObject& holder, std::initializer_list<const char*> names)
    {
        GameObject& graphics = scene.MakeGameObject(N::kGraphicsChild, Vector3f(0, 0, 0), true);
        graphics.GetTransform()->SetParent(holder.GetTransform());
        scene.AddComponent<SpriteRenderer>(graphics);
        SpriteAnimator& animator = AddScript<SpriteAnimator>(scene, holder, kGameImageName, "SpriteAnimator");
        // One slot per name, filled in the order of the list by the loop below.
        animator.animations = Durnex::Array<Ref<SpriteFrameAnimation>>::New(static_cast<int32_t>(names.size()));
        int32_t i = 0;
        for (const char* name : names)
        {
            Ref<SpriteFrameAnimation> animation = Durnex::New<SpriteFrameAnimation>();
            animation->name = Durnex::NewString(name);
            animation->frameRate = 10;
            // Two slots that are given no sprite: the test looks at states and copies, not at
            // pictures.
            animation->frames = Durnex::Array<Ref<E::Sprite>>::New(2);
            // An empty array rather than no array, so the animation has an events list of length
            // zero.
            animation->events = Durnex::Array<Ref<SpriteFrameEvent>>::New(0);
            (*animator.animations)[i++] = animation;
        }
    }

    // Builds every object in memory, links the scripts' fields to them and writes the file last; a
    // link set after Write would not be in the file. It uses ASSERTs, so the caller must check for
    // fatal failures.
    void WriteArena()
    {
        SceneFileBuilder scene;
        AddUICamera(scene, Make(scene, "UI Camera", Vector3f(0, 0, -10)));
        Make(scene, "UI Root", Vector3f(0, 0, 0));
        Make(scene, "Hero", Vector3f(15.0F, -19.5F, 0));

        // The boss hovers at (15, -12) between the arena points x = 5 and 25.
        GameObject& boss = Make(scene, "Boss", Vector3f(15.0F, -12.0F, 0));
        Component* box = AddComponentByName(boss, "BoxCollider2D", nullptr);
        ASSERT_NE(box, nullptr);
        // AddComponentByName is not told of the scene, so the box is handed to the builder
        // separately.
        scene.Add(*box);
        AddAnimator(scene, boss, {N::kBossWalkAnimation, N::kBossPhaseChangeAnimation, N::kBossHoverAnimation,
                                  N::kBossRecoverAnimation});
        GameObject& muzzle = Point(scene, "Muzzle", Vector3f(16.0F, -12.0F, 0));
        muzzle.GetTransform()->SetParent(boss.GetTransform());
        GameObject& emitter = Point(scene, "Emitter", Vector3f(15.0F, -10.0F, 0));
        std::vector<GameObject*> spiral;
        // Four points on one spot, a unit above the emitter. Their number matters to the test:
        // four volleys from four points give the 16 seekers it expects of a spiral phase.
        for (int i = 0; i < 4; ++i)
        {
            GameObject& point = Point(scene, ("Spiral" + std::to_string(i)).c_str(), Vector3f(15.0F, -9.0F, 0));
            point.GetTransform()->SetParent(emitter.GetTransform());
            spiral.push_back(&point);
        }
        GameObject& lob = Prefab(scene, "Lob");
        Component* lobBox = AddComponentByName(lob, "BoxCollider2D", nullptr);
        ASSERT_NE(lobBox, nullptr);
        scene.Add(*lobBox);
        // Stored switched off: its copies keep still and count as made.
        DurnexBehaviour* lobBody = SceneLoadSupport::AddWrittenScriptComponent(scene, lob, kGameImageName, "BallisticProjectile");
        ASSERT_NE(lobBody, nullptr);
        lobBody->SetEnabled(false);
        GameObject& seeker = Prefab(scene, "Seeker");
        // Far longer than the minute that is played, so no seeker copy runs out of life during it.
        // MadeAt needs this, as it only notices a count that rises above its highest value so far.
        AddScript<SeekingShot>(scene, seeker, kGameImageName, "SeekingShot").lifetime = 1000.0F;

        PatternBoss& pattern = AddScript<PatternBoss>(scene, boss, kGameImageName, "PatternBoss");
        // Lines up with the states the test expects: 2 with Stalk, 3 with Spiral, 1 with Dive, 4
        // with Diagonal and 5 with Summon. Changing an entry means changing the `expected` list
        // too.
        const std::vector<int32_t> order{2, 3, 1, 2, 4, 1, 2, 5, 1};
        pattern.attackPattern = Durnex::Array<int32_t>::New(static_cast<int32_t>(order.size()));
        for (size_t i = 0; i < order.size(); ++i)
            (*pattern.attackPattern)[static_cast<int32_t>(i)] = order[i];
        pattern.arenaPoints = Ts({&Point(scene, "ArenaLeft", Vector3f(5, -19.5F, 0)), &Point(scene, "ArenaRight", Vector3f(25, -19.5F, 0))});
        pattern.spiralEmitter = T(emitter);
        pattern.spiralPoints = Ts(spiral);
        pattern.muzzle = T(muzzle);
        pattern.ballisticPrefab = G(lob);
        pattern.hoverPoint = T(Point(scene, "HoverPoint", Vector3f(15.0F, -12.0F, 0)));
        pattern.seekerPrefab = G(seeker);
        pattern.landingPoint = T(Point(scene, "LandingPoint", Vector3f(15.0F, -20.0F, 0)));
        pattern.landingEffectA = G(Prefab(scene, "DustA"));
        pattern.landingEffectB = G(Prefab(scene, "DustB"));
        pattern.diagonalPoints = Ts({&Point(scene, "Diagonal0", Vector3f(10, -8, 0)), &Point(scene, "Diagonal1", Vector3f(15, -8, 0)),
                                     &Point(scene, "Diagonal2", Vector3f(20, -8, 0))});
        pattern.summonPoints = Ts({&Point(scene, "Summon0", Vector3f(8, -19.5F, 0)), &Point(scene, "Summon1", Vector3f(22, -19.5F, 0))});
        pattern.summonPrefabA = G(Prefab(scene, "MinionA"));
        pattern.summonPrefabB = G(Prefab(scene, "MinionB"));
        pattern.defeatPrefab = G(Prefab(scene, "Defeat"));
        pattern.attachedPrefab = G(Prefab(scene, "Aura"));
        // The bar's maxHitPoints and the sums after the three hits at the end of the test both
        // depend on this 100.
        AddScript<BossHitPoints>(scene, boss, kGameImageName, "BossHitPoints").hitPoints = 100;

        // The bomber starts 3 units below its anchor (15, 4); its sweep line
        // runs at y = 6 from end B at x = -1 to end A at x = 33, with 15
        // waypoints from x = 1 to 29.
        GameObject& bomber = Make(scene, "Bomber", Vector3f(15.0F, 1.0F, 0));
        AddAnimator(scene, bomber, {N::kBomberFlyAnimation, N::kBomberFlyBackAnimation, N::kBomberSweepTurnAnimation});
        GameObject& cargo = Point(scene, "Cargo", Vector3f(15.0F, 0.5F, 0));
        cargo.GetTransform()->SetParent(bomber.GetTransform());
        scene.AddComponent<SpriteRenderer>(cargo);
        SpriteAnimator& cargoAnimator = AddScript<SpriteAnimator>(scene, cargo, kGameImageName, "SpriteAnimator");
        cargoAnimator.animations = Durnex::Array<Ref<SpriteFrameAnimation>>::New(1);
        Ref<SpriteFrameAnimation> idle = Durnex::New<SpriteFrameAnimation>();
        idle->frames = Durnex::Array<Ref<E::Sprite>>::New(2);
        idle->events = Durnex::Array<Ref<SpriteFrameEvent>>::New(0);
        (*cargoAnimator.animations)[0] = idle;
        GameObject& dropPoint = Point(scene, "DropPoint", Vector3f(15.0F, 0.5F, 0));
        dropPoint.GetTransform()->SetParent(bomber.GetTransform());
        std::vector<GameObject*> waypoints;
        for (int i = 0; i < 15; ++i)
            waypoints.push_back(&Point(scene, ("Waypoint" + std::to_string(i)).c_str(), Vector3f(1.0F + 2.0F * i, 6.0F, 0)));
        BomberFlyer& flyer = AddScript<BomberFlyer>(scene, bomber, kGameImageName, "BomberFlyer");
        AddScript<BomberFlyerView>(scene, bomber, kGameImageName, "BomberFlyerView");
        flyer.dropPoint = T(dropPoint);
        flyer.hoverAnchor = T(Point(scene, "Anchor", Vector3f(15.0F, 4.0F, 0)));
        flyer.sweepEndA = T(Point(scene, "EndA", Vector3f(33.0F, 6.0F, 0)));
        flyer.sweepEndB = T(Point(scene, "EndB", Vector3f(-1.0F, 6.0F, 0)));
        flyer.cargoPrefab = G(Prefab(scene, "Bomb"));
        flyer.trailPrefab = G(Prefab(scene, "Flame"));
        flyer.cargoObject = G(cargo);
        flyer.sweepPoints = Ts(waypoints);
        // The test loads the scene by this same name.
        ASSERT_TRUE(Write(scene, "arena.scene"));
    }

    // Hides the base class's Frame. The clock moves first, so everything the base frame runs
    // already sees the new time and frame number.
    void Frame()
    {
        ++Clock().frame;
        // A float added to a double: 3000 steps come to about 59.999999 rather than exactly 60,
        // far inside the tolerances used below.
        Clock().now += kFrame;
        m_Time->Get()->MarkResumed();
        LevelSceneFileTest::Frame();
    }
    template<class Call>
    static void Script(Call&& call)
    {
        // An exception raised by the script code is caught and reported as a failure with its
        // message, and the test carries on.
        System::Exception* raised = DurnexTest::RaisedBy(call);
        EXPECT_EQ(raised, nullptr) << (raised != nullptr ? Durnex::StringToUtf8(raised->get_Message()) : std::string());
    }

    // The copies made of each prefab: live objects named "<name>(Clone)".
    static std::map<std::string, int> CountCopies()
    {
        std::map<std::string, int> copies;
        std::vector<::Object*> objects;
        FindAllObjectsOfClass(GameObject::kClassID, &objects, false);
        for (::Object* object : objects)
        {
            const std::string name = static_cast<GameObject*>(object)->GetName();
            const size_t suffix = name.rfind("(Clone)");
            // The suffix has 7 characters and must end the name: in "Lob(Clone)" it starts at 3,
            // and 3 + 7 is the full length of 10, so "Lob" is counted. A name with anything after
            // the suffix is left out.
            if (suffix != std::string::npos && suffix + 7 == name.size())
                ++copies[name.substr(0, suffix)];
        }
        return copies;
    }
    // The times at which the count of a prefab's copies went up, once per copy.
    static std::vector<double> MadeAt(const std::vector<Sample>& samples, const std::string& name)
    {
        // With counts of 0, 2, 2 and 3 in four samples, the second sample's time is noted twice
        // and the fourth's once. `last` never goes down, so a copy that vanishes and is replaced
        // goes unnoticed; the prefabs checked this way must keep their copies. Copies present
        // before the first sample get the first sample's time.
        std::vector<double> times;
        int last = 0;
        for (const Sample& sample : samples)
        {
            const auto found = sample.copies.find(name);
            const int count = found == sample.copies.end() ? 0 : found->second;
            for (; last < count; ++last)
                times.push_back(sample.time);
        }
        return times;
    }
    template<class State>
    static std::vector<std::pair<double, State>> Changes(const std::vector<Sample>& samples, State Sample::*field)
    {
        // One entry per run of equal values, with the time of the first sample that showed it. The
        // first sample always makes an entry, so the list starts with the state the run began in.
        std::vector<std::pair<double, State>> changes;
        for (const Sample& sample : samples)
            if (changes.empty() || changes.back().second != sample.*field)
                changes.push_back({sample.time, sample.*field});
        return changes;
    }
    static size_t CountBetween(const std::vector<double>& times, double from, double to)
    {
        // Open at `from` and closed at `to`: a copy made in the frame in which a state change is
        // seen belongs to the phase that ends there, so neighbouring phases never count it twice.
        return static_cast<size_t>(std::count_if(times.begin(), times.end(), [&](double t) { return t > from && t <= to; }));
    }

    ::Object* m_Resources = nullptr;
};

TEST_F(ArenaSceneFileTest, TheBossBarComesFromTheResourcesAndBossAndBomberRunAMinuteOnTheirTimings)
{
    // An ASSERT inside a helper only leaves the helper; this wrapper stops the test as well.
    ASSERT_NO_FATAL_FAILURE(WriteArena());
    SceneLoadSupport::LoadScene("arena.scene", "ThirdArea_3");
    ASSERT_NO_FATAL_FAILURE(WriteResources());
    // These are the instances the load made from the file, not the ones WriteArena filled in, so
    // what they hold has been through the file.
    PatternBoss* boss = SceneLoadSupport::Loaded<PatternBoss>("PatternBoss");
    BossHitPoints* points = SceneLoadSupport::Loaded<BossHitPoints>("BossHitPoints");
    BomberFlyer* bomber = SceneLoadSupport::Loaded<BomberFlyer>("BomberFlyer");
    ASSERT_NE(boss, nullptr);
    ASSERT_NE(points, nullptr);
    ASSERT_NE(bomber, nullptr);
    EXPECT_EQ(boss->attackPattern->Length(), 9) << "the stored pattern came back";
    Ref<E::Transform> uiRoot;
    Script([&] {
        uiRoot = E::GameObject::Find(Durnex::NewString("UI Root"))->get_transform();
        LevelSession::get_instance()->RegisterPlayer(E::GameObject::Find(Durnex::NewString("Hero"))->get_transform());
    });
    // Set before the first frame, by the end of which the boss's bar must exist; the bar's parent
    // is then checked against this object.
    FakeMenuEvents::Get().uiRoot = uiRoot;

    Frame();
    ASSERT_TRUE(static_cast<bool>(points->bossBar)) << "made from the resources file's prefab";
    StepHealthBar* bar = points->bossBar.Get();
    EXPECT_EQ(bar->maxHitPoints, 100);
    int32_t fills = 0;
    Script([&] { fills = bar->get_transform()->Find(Durnex::NewString("Fill")) ? 1 : 0; });
    EXPECT_EQ(fills, 1) << "with its fill child from the file";
    E::Vector3 barAt{};
    E::Vector3 topCenter{};
    Script([&] {
        EXPECT_EQ(bar->get_transform()->get_parentTransform().Get(), uiRoot.Get());
        barAt = bar->get_transform()->get_position();
        topCenter = ScreenAnchors::TopCenter();
    });
    EXPECT_FLOAT_EQ(barAt.x, topCenter.x);
    EXPECT_FLOAT_EQ(barAt.y, topCenter.y);
    // Half of 7.68 is 3.84, and the next sixteenth of a unit below that is 61 / 16 = 3.8125.
    EXPECT_FLOAT_EQ(barAt.y, 3.8125F) << "the top of a 7.68-unit screen, snapped down";
    // The bar's link to its fill came back on the prefab read from the
    // resources file, and on the copy it names the copy's own fill.
    Ref<E::Transform> prefabFill;
    Script([&] {
        Ref<E::GameObject> prefab = Durnex::As<E::GameObject>(E::Resources::Load(Durnex::NewString(N::kBossHealthBarPrefab)));
        ASSERT_TRUE(static_cast<bool>(prefab));
        Ref<StepHealthBar> prefabBar = prefab->GetComponent<StepHealthBar>();
        ASSERT_TRUE(static_cast<bool>(prefabBar)) << "the prefab's script component has its instance";
        prefabFill = prefabBar->bar;
        ASSERT_TRUE(static_cast<bool>(prefabFill)) << "the prefab's link to its fill was read";
        EXPECT_EQ(prefabFill->get_parentTransform().Get(), prefab->get_transform().Get());
        ASSERT_TRUE(static_cast<bool>(bar->bar)) << "the copy's link to its fill";
        EXPECT_EQ(bar->bar->get_parentTransform().Get(), bar->get_transform().Get()) << "the copy's own fill";
    });

    // The fight starts by name, as a trigger's message starts it; the intro pan was never seen.
    const double begun = Clock().now;
    Script([&] { boss->get_ownerGameObject()->SendMessage(Durnex::NewString(N::kBossBeginFight), E::SendMessageOptions::RequireReceiver); });
    std::vector<Sample> samples;
    // 3000 frames of 0.02 s make the minute. Each sample is taken after its frame, so a state that
    // came and went within one frame would not show, and every time is that of the frame's end.
    for (int i = 0; i < 3000; ++i)
    {
        Frame();
        samples.push_back({Clock().now - begun, boss->state, bomber->state, CountCopies()});
    }
    for (const std::string& message : ScriptExceptions())
        ADD_FAILURE() << "script exception: " << message;

    // ---- The boss: its state order, each phase's shots and its timings.
    const auto bossStates = Changes(samples, &Sample::boss);
    std::vector<BossState> order;
    for (const auto& change : bossStates)
        order.push_back(change.second);
    // Eleven states from a pattern of nine entries: the last two, Stalk and Spiral, show that the
    // pattern starts over from its beginning.
    const std::vector<BossState> expected{BossState::Stalk, BossState::Spiral, BossState::Dive, BossState::Stalk,
                                          BossState::Diagonal, BossState::Dive, BossState::Stalk, BossState::Summon,
                                          BossState::Dive, BossState::Stalk, BossState::Spiral};
    // One more than the expected list, for the Waiting entry in front; it also guards the reads of
    // order[0] and the comparison below.
    ASSERT_GE(order.size(), expected.size() + 1);
    EXPECT_EQ(order[0], BossState::Waiting);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), order.begin() + 1));
    EXPECT_NEAR(bossStates[1].first, 4.25, kOneFrame) << "the first visit's start delay";

    const std::vector<double> lobs = MadeAt(samples, "Lob");
    const std::vector<double> seekers = MadeAt(samples, "Seeker");
    const std::vector<double> dust = MadeAt(samples, "DustA");
    // Starts at 1 to skip Waiting and leaves out the last entry, because that phase was cut off by
    // the end of the run and has no end time.
    for (size_t i = 1; i + 1 < bossStates.size(); ++i)
    {
        const double from = bossStates[i].first;
        const double to = bossStates[i + 1].first;
        SCOPED_TRACE(i);
        switch (bossStates[i].second)
        {
        case BossState::Stalk:
            EXPECT_EQ(CountBetween(lobs, from, to), 4U) << "a stalk phase ends after its fourth shot";
            // The lower bound is exact, while the upper one allows eight late frames: 6.0 + 8 *
            // 0.021 = 6.168.
            EXPECT_GE(to - from, 6.0);
            EXPECT_LE(to - from, 6.0 + 8 * kOneFrame);
            break;
        case BossState::Spiral:
            EXPECT_EQ(CountBetween(seekers, from, to), 16U);
            // 5.4 s in all, give or take 0.126; the 2.4 is four volleys of 0.6 s.
            EXPECT_NEAR(to - from, 2.0 + 2.4 + 1.0, 6 * kOneFrame) << "ready, four volleys, then a second";
            break;
        case BossState::Diagonal:
            EXPECT_EQ(CountBetween(seekers, from, to), 6U);
            // 2 + 1.65 + 1 = 4.65 s, give or take 0.168.
            EXPECT_NEAR(to - from, 2.0 + 3 * 0.55 + 1.0, 8 * kOneFrame);
            break;
        case BossState::Summon:
            EXPECT_EQ(CountBetween(MadeAt(samples, "MinionA"), from, to), 1U);
            EXPECT_EQ(CountBetween(MadeAt(samples, "MinionB"), from, to), 1U);
            EXPECT_NEAR(to - from, 2.0 + 0.6 + 3.0, 4 * kOneFrame);
            break;
        case BossState::Dive:
        {
            // Has to be an ASSERT: the search on the next line is dereferenced without a check,
            // and the count of one guarantees that it finds something.
            ASSERT_EQ(CountBetween(dust, from, to), 1U) << "one landing a dive";
            const double landed = *std::find_if(dust.begin(), dust.end(), [&](double t) { return t > from; });
            EXPECT_NEAR(to - landed, 2.0, kOneFrame) << "the next state 2 s after the landing";
            break;
        }
        default:
            ADD_FAILURE() << "unexpected state";
        }
    }
    EXPECT_EQ(MadeAt(samples, "DustB").size(), dust.size());
    EXPECT_EQ(MadeAt(samples, "Aura").size(), 1U) << "attached once at start";

    // ---- The bomber: hovering drops, sweeps with their trails, returns.
    const auto bomberStates = Changes(samples, &Sample::bomber);
    const std::vector<double> bombs = MadeAt(samples, "Bomb");
    const std::vector<double> flames = MadeAt(samples, "Flame");
    int sweeps = 0;
    int hovers = 0;
    // Starts at 0, unlike the boss's loop, since the bomber's first state, the approach, is
    // checked too; the unfinished last state is again left out.
    for (size_t i = 0; i + 1 < bomberStates.size(); ++i)
    {
        const double from = bomberStates[i].first;
        const double to = bomberStates[i + 1].first;
        SCOPED_TRACE(i);
        switch (bomberStates[i].second)
        {
        case FlyerState::Approaching:
            // Compares `to` itself, not `to - from`, because `from` is the first sample's time,
            // one frame into the run. One more frame ran before the count began, so two frames are
            // allowed.
            EXPECT_NEAR(to, 3.0 / 1.5, 2 * kOneFrame) << "three units at 1.5 a second";
            break;
        case FlyerState::Hovering:
        {
            ++hovers;
            // Reaches back one frame to take in a drop made in the very frame Hovering was first
            // seen, which the open lower end would miss. That can only matter after the approach:
            // following a return, the Returning case wants no drops up to and including that
            // frame.
            EXPECT_EQ(CountBetween(bombs, from - kFrame, to), 5U) << "five drops a hover phase";
            EXPECT_EQ(bomberStates[i + 1].second, FlyerState::Sweeping);
            break;
        }
        case FlyerState::Sweeping:
            ++sweeps;
            EXPECT_EQ(CountBetween(flames, from, to), 24U) << "twelve waypoints each way";
            EXPECT_EQ(bomberStates[i + 1].second, FlyerState::Returning);
            break;
        case FlyerState::Returning:
            EXPECT_EQ(bomberStates[i + 1].second, FlyerState::Hovering);
            EXPECT_EQ(CountBetween(bombs, from, to), 0U);
            break;
        default:
            ADD_FAILURE() << "unexpected state";
        }
    }
    // Without these two checks a bomber stuck in one state would pass, as the loop above would
    // have nothing to look at.
    EXPECT_GE(hovers, 2);
    EXPECT_GE(sweeps, 2);
    for (size_t i = 1; i < bombs.size(); ++i)
        if (bombs[i] - bombs[i - 1] < 2.0)
        {
            EXPECT_NEAR(bombs[i] - bombs[i - 1], 1.75, kOneFrame) << i;
        }
    EXPECT_GT(bombs.front(), 1.75 - kOneFrame) << "the first drop waits for 1.75 s of level time";
    // `sweeps` holds only finished sweeps, so the flames of a last, unfinished state are added;
    // 100.0 is merely past the end of the run. The sum leaves no room for a flame made while
    // hovering, approaching or returning.
    EXPECT_EQ(flames.size(), static_cast<size_t>(24 * sweeps) + CountBetween(flames, bomberStates.back().first, 100.0));

    // ---- Hits on the boss step its bar down, a tenth of the width each.
    ASSERT_EQ(points->hitPoints, 100) << "nothing hit the boss during the minute";
    // Exceptions from the minute were reported above, so only those added from here on are
    // reported at the end.
    const size_t exceptionsBefore = ScriptExceptions().size();
    for (int hit = 1; hit <= 3; ++hit)
    {
        SCOPED_TRACE(hit);
        // The hits are 5, 10 and 15, boxed for the message. The hit points go to 95, 85 and 70
        // while the bar goes to 0.9, 0.8 and 0.7, so a bar that followed the hit points would fail
        // at the second hit.
        Script([&] {
            boss->get_ownerGameObject()->SendMessage(Durnex::NewString(N::kApplyDamage), Durnex::Box<int32_t>(hit * 5),
                                                     E::SendMessageOptions::RequireReceiver);
        });
        Frame();
        E::Vector3 fillScale{};
        Script([&] { fillScale = bar->bar->get_localScale(); });
        EXPECT_FLOAT_EQ(fillScale.x, 1.0F - 0.1F * static_cast<float>(hit)) << "one step per hit, whatever the amount";
        EXPECT_FLOAT_EQ(fillScale.y, 1.0F);
    }
    EXPECT_EQ(points->hitPoints, 100 - 5 - 10 - 15);
    E::Vector3 prefabScale{};
    // The prefab's fill is a different object from the copy's; a copy still linked to the prefab's
    // fill would have shrunk this one to 0.7.
    Script([&] { prefabScale = prefabFill->get_localScale(); });
    EXPECT_FLOAT_EQ(prefabScale.x, 1.0F) << "the prefab's fill is left as it was";
    const std::vector<std::string> exceptions = ScriptExceptions();
    for (size_t i = exceptionsBefore; i < exceptions.size(); ++i)
        ADD_FAILURE() << "script exception on a hit: " << exceptions[i];
}
} // namespace
} // namespace GameTest::ArenaSceneFileTests
