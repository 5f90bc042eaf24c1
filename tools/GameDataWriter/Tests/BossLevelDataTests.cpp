// The boss level as the player gets it: the writer writes the whole bundle
// into a folder, and the boss level's scene file is loaded from there by
// the player's replacing level load (the preload manager's thread reading
// it through the PersistentManager). The loaded data must hold to what the
// game's code relies on: the boss's pattern stalks before each hover attack
// and dives after it, every collider that moves carries a kinematic body,
// every mover's track is at least one unit long, and the pieces the boss's
// attacks, the gate and the way to the ending read are there; played
// through the player loop, the boss walks its whole pattern in order.
#include <gtest/gtest.h>
#include <algorithm>
#include <set>
#include <string>
#include <vector>
#include "Game/GameNames.h"
#include "Game/Player.h"
#include "Game/TestSupport/LoggedScriptExceptions.h"
#include "Game/World/Enemies.h"
#include "Game/World/Level.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "tools/GameDataWriter/FourthAreaLayout.h"
#include "tools/GameDataWriter/GameDataNames.h"
#include "tools/GameDataWriter/Tests/WrittenSceneBench.h"

namespace
{
namespace E = OrvelEngine;
namespace N = GameNames;
using Durnex::Ref;

bool IsHover(int32_t state)
{
    return state == static_cast<int32_t>(BossState::Spiral) || state == static_cast<int32_t>(BossState::Diagonal) ||
           state == static_cast<int32_t>(BossState::Summon);
}

// What a pattern must hold to run: the first state follows the wait, so it
// is neither a dive (nothing has aimed it) nor a hover attack (only a stalk
// makes an attack ready); every hover attack comes right after a stalk and
// is followed, cyclically, by a dive. Empty when it holds, else why not.
std::string PatternFault(const std::vector<int32_t>& pattern)
{
    if (pattern.empty())
        return "the pattern is empty";
    if (pattern[0] == static_cast<int32_t>(BossState::Dive) || IsHover(pattern[0]))
        return "the first state cannot start from the wait";
    const size_t n = pattern.size();
    for (size_t i = 0; i < n; ++i)
    {
        if (pattern[i] < static_cast<int32_t>(BossState::Dive) || pattern[i] > static_cast<int32_t>(BossState::Summon))
            return "entry " + std::to_string(i) + " is no state";
        if (!IsHover(pattern[i]))
            continue;
        if (pattern[i - 1] != static_cast<int32_t>(BossState::Stalk))
            return "the hover attack at " + std::to_string(i) + " has no stalk before it";
        if (pattern[(i + 1) % n] != static_cast<int32_t>(BossState::Dive))
            return "the hover attack at " + std::to_string(i) + " is not followed by a dive";
    }
    return {};
}

TEST(BossPatternRuleTest, TheRuleRefusesPatternsThatStallTheBoss)
{
    const struct
    {
        std::vector<int32_t> pattern;
        bool holds;
    } cases[] = {
        {{2, 3, 1, 2, 4, 1, 2, 5, 1}, true},
        {{2, 3, 1}, true},
        {{2, 1}, true},
        {{3, 1, 2}, false},    // a hover attack first waits forever
        {{1, 2, 3}, false},    // a dive first never moves, and the spiral is not followed by a dive
        {{2, 3, 2, 1}, false}, // no dive after the spiral
        {{2, 2, 1, 4, 1}, false},
        {{2, 6, 1}, false},
        {{}, false},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(PatternFault(entry.pattern).empty(), entry.holds) << ::testing::PrintToString(entry.pattern);
}

class BossLevelDataTest : public WrittenSceneBench::WrittenSceneTest
{
protected:
    BossLevelDataTest() : WrittenSceneTest("boss-level-data") {}

    // The boss level: only it carries a pattern boss's script asset.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(
            LoadBundleScene({"PatternBoss"}, GameData::kFourthAreaLevelName, WrittenSceneBench::BenchPlayer::Plain));
    }

    // Every game object the load brought, active or not (prefabs included).
    static std::vector<GameObject*> LoadedObjects()
    {
        std::vector<::Object*> found;
        FindAllObjectsOfClass(GameObject::kClassID, &found, true);
        std::vector<GameObject*> objects;
        for (::Object* object : found)
            objects.push_back(static_cast<GameObject*>(object));
        return objects;
    }
    template<class C>
    static C* ComponentOf(const GameObject& object)
    {
        for (int i = 0; i < object.GetComponentCount(); ++i)
            if (Component* component = object.GetComponentAtIndex(i); component != nullptr && component->GetClassID() == C::kClassID)
                return static_cast<C*>(component);
        return nullptr;
    }
    static std::set<std::string> ScriptsOf(const GameObject& object)
    {
        std::set<std::string> names;
        for (int i = 0; i < object.GetComponentCount(); ++i)
        {
            Component* component = object.GetComponentAtIndex(i);
            if (component == nullptr || component->GetClassID() != DurnexBehaviour::kClassID)
                continue;
            auto* behaviour = static_cast<DurnexBehaviour*>(component);
            if (behaviour->GetScriptClass() != nullptr)
                names.insert(Durnex::ClassName(behaviour->GetScriptClass()));
        }
        return names;
    }
    // The script component of that class on the object, null without one.
    template<class T>
    static T* ScriptOn(const GameObject& object, const char* className)
    {
        for (DurnexBehaviour* behaviour : SceneLoadSupport::LoadedBehaviours(className))
            if (behaviour->GetGameObjectPtr() == &object)
                return SceneLoadSupport::InstanceOf<T>(*behaviour);
        return nullptr;
    }
    static GameObject* Named(const char* name)
    {
        for (GameObject* object : LoadedObjects())
            if (std::string(object->GetName()) == name)
                return object;
        return nullptr;
    }
    static std::string NameOf(const Ref<E::GameObject>& object) { return object ? Durnex::StringToUtf8(object->get_name()) : "null"; }
    static std::string NameOf(const Ref<E::Transform>& transform)
    {
        return transform ? NameOf(transform->get_ownerGameObject()) : "null";
    }
};

TEST_F(BossLevelDataTest, TheLoadedBossStalksBeforeEachHoverAttackAndDivesAfterIt)
{
    const std::vector<PatternBoss*> bosses = SceneLoadSupport::AllLoaded<PatternBoss>("PatternBoss");
    ASSERT_EQ(bosses.size(), 1U);
    PatternBoss& boss = *bosses[0];
    ASSERT_TRUE(static_cast<bool>(boss.attackPattern)) << "the pattern was stored with the scene";
    std::vector<int32_t> pattern;
    for (int32_t i = 0; i < boss.attackPattern->Length(); ++i)
        pattern.push_back((*boss.attackPattern)[i]);
    EXPECT_EQ(PatternFault(pattern), "");
    std::set<int32_t> states(pattern.begin(), pattern.end());
    EXPECT_EQ(states.size(), 5U) << "every one of the five states comes up: " << ::testing::PrintToString(pattern);
    EXPECT_EQ(boss.state, BossState::Waiting) << "the boss waits for its fight to begin";
    EXPECT_FLOAT_EQ(boss.floorY, GameData::kFloorY) << "the boss stands on the level's ground";
}

// The loaded level played through the player loop: the boss appears, begins
// its fight from its appearance's last frame and walks its whole pattern,
// every state in the data's order, without a script raising.
TEST_F(BossLevelDataTest, ThePlayedBossWalksItsWholePatternInOrder)
{
    PatternBoss* boss = SceneLoadSupport::Loaded<PatternBoss>("PatternBoss");
    ASSERT_NE(boss, nullptr);
    int count = 0;
    const int32_t* pattern = GameData::BossAttackPattern(count);
    std::vector<BossState> expected{BossState::Waiting};
    for (int i = 0; i < count; ++i)
        expected.push_back(static_cast<BossState>(pattern[i]));
    expected.push_back(static_cast<BossState>(pattern[0]));

    std::vector<BossState> seen;
    // 60 s of game time: the whole pattern takes about 40.
    for (int i = 0; i < 3000 && seen.size() < expected.size(); ++i)
    {
        ASSERT_NO_FATAL_FAILURE(Frame());
        if (seen.empty() || seen.back() != boss->state)
            seen.push_back(boss->state);
    }
    std::vector<int32_t> seenValues, expectedValues;
    for (BossState state : seen)
        seenValues.push_back(static_cast<int32_t>(state));
    for (BossState state : expected)
        expectedValues.push_back(static_cast<int32_t>(state));
    EXPECT_EQ(seenValues, expectedValues);
    for (const std::string& message : GameTest::LoggedScriptExceptionMessages())
        ADD_FAILURE() << "script exception: " << message;
}

TEST_F(BossLevelDataTest, EveryMovingColliderCarriesAKinematicBodyAndEveryTrackIsAUnitLongAtLeast)
{
    // The classes that move their object by its transform, and the gate the boss gate slides.
    const std::set<std::string> movers = {"PatternBoss", "CurveMover", "PatrolWalker", "BallisticProjectile", "SeekingShot",
                                          "RaycastMover2D"};
    std::set<const GameObject*> moving;
    for (BossGate* gate : SceneLoadSupport::AllLoaded<BossGate>("BossGate"))
    {
        ASSERT_TRUE(static_cast<bool>(gate->gate)) << "the boss gate names what it slides";
        const std::string name = NameOf(gate->gate);
        GameObject* object = Named(name.c_str());
        ASSERT_NE(object, nullptr) << name;
        moving.insert(object);
    }
    EXPECT_EQ(moving.size(), 1U) << "the level has one gate";
    int colliders = 0;
    for (GameObject* object : LoadedObjects())
    {
        const std::set<std::string> scripts = ScriptsOf(*object);
        const bool moves = moving.count(object) > 0 ||
                           std::any_of(scripts.begin(), scripts.end(), [&](const std::string& s) { return movers.count(s) > 0; });
        if (!moves || ComponentOf<BoxCollider2D>(*object) == nullptr)
            continue;
        ++colliders;
        SCOPED_TRACE(object->GetName());
        Rigidbody2D* body = ComponentOf<Rigidbody2D>(*object);
        ASSERT_NE(body, nullptr) << "a moving collider without a body";
        EXPECT_TRUE(body->GetIsKinematic());
    }
    // The boss, its two shots, the two summoned walkers, the ledge, the gate and the hero.
    EXPECT_GE(colliders, 8);

    const std::vector<CurveMover*> tracks = SceneLoadSupport::AllLoaded<CurveMover>("CurveMover");
    ASSERT_FALSE(tracks.empty());
    for (CurveMover* track : tracks)
    {
        EXPECT_GE(track->length, 1);
        EXPECT_TRUE(static_cast<bool>(track->forwardCurve) && static_cast<bool>(track->backwardCurve)) << "both legs have a curve";
    }
}

TEST_F(BossLevelDataTest, TheAttacksTheGateAndTheWayToTheEndingFindWhatTheyRead)
{
    PatternBoss* boss = SceneLoadSupport::Loaded<PatternBoss>("PatternBoss");
    ASSERT_NE(boss, nullptr);
    GameObject& holder = *SceneLoadSupport::LoadedBehaviour("PatternBoss")->GetGameObjectPtr();
    EXPECT_NE(ScriptOn<BossHitPoints>(holder, "BossHitPoints"), nullptr) << "the boss's hit points sit beside its pattern";
    EXPECT_NE(ScriptOn<SpriteAnimator>(holder, "SpriteAnimator"), nullptr);
    EXPECT_NE(ComponentOf<BoxCollider2D>(holder), nullptr);
    EXPECT_EQ(holder.GetLayer(), GameData::kHitTargetLayer) << "the hero's strikes reach the boss";

    System::Exception* raised = DurnexTest::RaisedBy([&] {
        ASSERT_TRUE(boss->arenaPoints && boss->arenaPoints->Length() == 2);
        EXPECT_LT((*boss->arenaPoints)[0]->get_position().x, (*boss->arenaPoints)[1]->get_position().x) << "left limit first";
        for (const auto& points : {boss->spiralPoints, boss->diagonalPoints, boss->summonPoints})
        {
            ASSERT_TRUE(static_cast<bool>(points));
            EXPECT_GE(points->Length(), 2);
            for (int32_t i = 0; i < points->Length(); ++i)
                EXPECT_TRUE(static_cast<bool>((*points)[i]));
        }
        for (const auto& point : {boss->spiralEmitter, boss->muzzle, boss->hoverPoint, boss->landingPoint})
            EXPECT_TRUE(static_cast<bool>(point));
        // The shots carry the components the attacks set on their copies.
        ASSERT_TRUE(static_cast<bool>(boss->ballisticPrefab));
        EXPECT_TRUE(static_cast<bool>(boss->ballisticPrefab->GetComponent<BallisticProjectile>()));
        ASSERT_TRUE(static_cast<bool>(boss->seekerPrefab));
        EXPECT_TRUE(static_cast<bool>(boss->seekerPrefab->GetComponent<SeekingShot>()));
        for (const auto& prefab : {boss->landingEffectA, boss->landingEffectB, boss->summonPrefabA, boss->summonPrefabB,
                                   boss->defeatPrefab, boss->attachedPrefab})
            EXPECT_TRUE(static_cast<bool>(prefab));
        // The boss's flip-book holds every animation it plays, and its
        // appearance sends the fight's entry point.
        Ref<SpriteAnimator> animator = Durnex::Ref<SpriteAnimator>(ScriptOn<SpriteAnimator>(holder, "SpriteAnimator"));
        for (const char* name : {N::kBossWalkAnimation, N::kBossPhaseChangeAnimation, N::kBossHoverAnimation,
                                 N::kBossRecoverAnimation, GameData::kBossAppearAnimation})
            EXPECT_TRUE(static_cast<bool>(animator->FindAnimation(Durnex::NewString(name)))) << name;
        Ref<SpriteFrameAnimation> appear = animator->FindAnimation(Durnex::NewString(GameData::kBossAppearAnimation));
        ASSERT_TRUE(appear && appear->events && appear->events->Length() == 1);
        EXPECT_EQ(Durnex::StringToUtf8((*appear->events)[0]->message), N::kBossBeginFight);
        EXPECT_EQ(Durnex::StringToUtf8(animator->defaultAnimation), GameData::kBossAppearAnimation);
    });
    EXPECT_EQ(raised, nullptr);

    // The way to the ending: the relay's target opens with its first
    // animation, whose last frame calls the ending trigger beside it.
    const std::vector<AreaRelay*> relays = SceneLoadSupport::AllLoaded<AreaRelay>("AreaRelay");
    ASSERT_EQ(relays.size(), 1U);
    raised = DurnexTest::RaisedBy([&] {
        ASSERT_TRUE(static_cast<bool>(relays[0]->target));
        const std::string portalName = NameOf(relays[0]->target);
        GameObject* portal = Named(portalName.c_str());
        ASSERT_NE(portal, nullptr);
        EXPECT_NE(ScriptOn<EndingTrigger>(*portal, "EndingTrigger"), nullptr);
        AnimationSwitch* opener = ScriptOn<AnimationSwitch>(*portal, "AnimationSwitch");
        ASSERT_NE(opener, nullptr);
        EXPECT_FALSE(opener->stopWhenOff) << "a hero who walks on does not close the portal";
        SpriteAnimator* animator = ScriptOn<SpriteAnimator>(*portal, "SpriteAnimator");
        ASSERT_TRUE(animator != nullptr && animator->animations && animator->animations->Length() >= 1);
        Ref<SpriteFrameAnimation> open = (*animator->animations)[0];
        ASSERT_TRUE(open->events && open->events->Length() == 1);
        EXPECT_EQ(Durnex::StringToUtf8((*open->events)[0]->message), GameData::kEndingTriggerMessage);
        EXPECT_LT((*open->events)[0]->frame, open->FrameCount()) << "the event's frame is reached";
    });
    EXPECT_EQ(raised, nullptr);
}
} // namespace
