// A level's numbered collectibles and its secret on the player's start-up:
// the display prefabs come from the engine's resource manager by the path
// the placeholder builds from the level's name and its own; the saved
// flags come from the preference store through the level session.
#include <cmath>
#include "Game/Player/SpriteAnimator.h"
#include "Game/TestSupport/FrameSprites.h"
#include "Game/TestSupport/GameSceneFixture.h"
#include "Game/World/Level/CollectibleDisplay.h"
#include "Game/World/Level/NumberedCollectible.h"
#include "Game/World/Level/SecretMarker.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Streaming/ResourceManager.h"
#include "Runtime/Streaming/TestSupport/ResourceManagerStream.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/MathValues.h"

namespace GameTest::CollectibleTests
{
namespace
{
using resource_manager_test::ById;
using resource_manager_test::ResourceManagerStream;

// Adds to the game scene a resource manager in its context slot, so that the placeholders load
// their displays through the engine's own lookup. A test makes its prefabs, stores them under
// paths, starts the level and then places the spots; the spots load in their first frame, so the
// paths have to be stored by then.
class CollectibleTest : public GameSceneFixture
{
protected:
    void SetUp() override
    {
        GameSceneFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The manager starts out without entries; a test that skips StoreResources finds nothing
        // at any path.
        m_Resources = CreateObjectOfClass(ResourceManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(m_Resources, nullptr);
        SetManagerInContext(kResourceManagerSlot, m_Resources);
        m_Sprites = MakeFrameSprites(3);
    }
    void TearDown() override
    {
        // The order matters: scene objects refer to the sprites, so they go first. The slot is
        // cleared before the manager is deleted, so that the context does not hold a pointer to a
        // deleted object.
        DestroyScene();
        DestroyFrameSprites(m_Sprites);
        SetManagerInContext(kResourceManagerSlot, nullptr);
        DeleteObject(m_Resources);
        GameSceneFixture::TearDown();
    }

    // Creates script objects without a Script call of its own, so it must be called from inside
    // one, as MakeDisplayPrefab does through AddAnimator. Three frames at 10 per second make a
    // round of 0.3 s.
    Ref<SpriteFrameAnimation> Animation(const char* name)
    {
        Ref<SpriteFrameAnimation> animation = Durnex::New<SpriteFrameAnimation>();
        animation->name = S(name);
        animation->frameRate = 10;
        animation->frames = Durnex::Array<Ref<E::Sprite>>::New(3);
        for (int32_t i = 0; i < 3; ++i)
            (*animation->frames)[i] = Twin<E::Sprite>(m_Sprites[static_cast<size_t>(i)]);
        animation->events = Durnex::Array<Ref<SpriteFrameEvent>>::New(0);
        return animation;
    }
    // An animator with "Shine" then "Idle" on a renderer of `holder`; one
    // already playing plays "Idle" from the start.
    Ref<SpriteAnimator> AddAnimator(const Ref<E::GameObject>& holder, bool playsAtStart)
    {
        // The renderer goes on ahead of the animator that draws through it.
        holder->AddComponent<E::SpriteRenderer>();
        Ref<SpriteAnimator> animator = holder->AddComponent<SpriteAnimator>();
        animator->animations = Durnex::Array<Ref<SpriteFrameAnimation>>::New(2);
        (*animator->animations)[0] = Animation("Shine");
        (*animator->animations)[1] = Animation("Idle");
        // Without a default name the animator stays still when it wakes. "Idle" is the second
        // entry, so it can be told from "Shine", the first one, which plays when an item is
        // collected.
        if (playsAtStart)
            animator->defaultAnimation = S("Idle");
        return animator;
    }

    // A display prefab: the display with its sprite child "Graphics" and a
    // sparkle child, each animated.
    Ref<E::GameObject> MakeDisplayPrefab(const char* itemName, bool showing)
    {
        Ref<E::GameObject> prefab;
        Script([&] {
            prefab = Durnex::New<E::GameObject>(S(std::string(itemName) + "Prefab"));
            // Inactive until its children and their default animations are in place; otherwise the
            // parts would wake one by one, half set up.
            prefab->SetActive(false);
            // Far away from every spot in these tests, so a display found at its spot's position
            // must have been moved there.
            prefab->get_transform()->set_position(E::Vector3{-50, -50, 0});
            Ref<CollectibleDisplay> display = prefab->AddComponent<CollectibleDisplay>();
            display->itemName = S(itemName);
            // The same flag goes to both animators further down, so a display marked as showing
            // also has its animations running from the start.
            display->showing = showing;
            // Two animated children, so that the tests see whether showing and stopping reach each
            // animator under the display and not just the one on the graphics child.
            for (const char* childName : {GameNames::kGraphicsChild, "Sparkle"})
            {
                Ref<E::GameObject> child = Durnex::New<E::GameObject>(S(childName));
                // The false keeps the child's local position, so it sits on the prefab and not at
                // the world's origin.
                child->get_transform()->SetParent(prefab->get_transform(), false);
                AddAnimator(child, showing);
            }
            // Woken whole, as a loaded prefab is.
            prefab->SetActive(true);
        });
        return prefab;
    }
    // The resource manager as read from its stream: each path to its prefab.
    void StoreResources(const std::vector<std::pair<std::string, Ref<E::GameObject>>>& entries)
    {
        // The entries go through the manager's own reading code instead of being set directly, so
        // the lookup works on data in the form it has in a player.
        ResourceManagerStream stream;
        // The stored paths are in lower case; lookups ignore the case.
        for (const auto& [path, prefab] : entries)
        {
            std::string lowered = path;
            std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
            // The entry holds the prefab's instance id and no copy, so the prefab has to stay
            // alive for as long as it may be loaded.
            stream.container.push_back({lowered, ById(IdOf(prefab))});
        }
        // Sorted after the change to lower case, because that change can alter the order: '_'
        // comes after the capitals but before the small letters.
        std::sort(stream.container.begin(), stream.container.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        ASSERT_TRUE(ReadBytes(stream.Bytes(), 0, [&](BinaryReadTransfer& transfer) {
            static_cast<ResourceManager*>(m_Resources)->ReadObjectData(transfer);
        }));
    }

    // A placeholder of the level under a "Collectibles" parent.
    Ref<NumberedCollectible> PlaceSpot(const char* name, E::Vector3 at)
    {
        Ref<NumberedCollectible> spot;
        Script([&] {
            // The parent is looked up by name first, so several spots of one test end up under the
            // same "Collectibles" object.
            Ref<E::GameObject> parent = E::GameObject::Find(S("Collectibles"));
            if (!parent)
                parent = Durnex::New<E::GameObject>(S("Collectibles"));
            // The name is given at creation, before the component is added, because the component
            // takes its item number from it.
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S(name));
            holder->get_transform()->set_position(at);
            // The position is set before the parent. Without a second argument, SetParent keeps
            // the place in the world, so the spot stays at the given position.
            holder->get_transform()->SetParent(parent->get_transform());
            spot = holder->AddComponent<NumberedCollectible>();
        });
        return spot;
    }

    // The true includes inactive children, so an animator is found whether or not its object is
    // shown. For a display made here, that is one animator for each of the two children.
    static std::vector<Ref<SpriteAnimator>> AnimatorsOf(const Ref<E::GameObject>& display)
    {
        std::vector<Ref<SpriteAnimator>> animators;
        Ref<Durnex::Array<Ref<SpriteAnimator>>> found = display->GetComponentsInSelfAndChildren<SpriteAnimator>(true);
        for (int32_t i = 0; i < found->Length(); ++i)
            animators.push_back((*found)[i]);
        return animators;
    }

    ::Object* m_Resources = nullptr;
    std::vector<::Object*> m_Sprites;
};

TEST_F(CollectibleTest, APlaceholderLoadsItsItemsDisplayRegistersItsNameAndCollectsOnce)
{
    Ref<E::GameObject> bell = MakeDisplayPrefab("Golden Bell", false);
    Ref<E::GameObject> other = MakeDisplayPrefab("Other Level", false);
    // The scene "FirstArea_2" and the spot "Spot_2_Left" lead to "Item_FirstArea_L2_2": the
    // level's number follows an L, and the item's number is the second piece of the spot's name.
    // The second entry differs only in the level, so loading it would show up as the wrong item
    // name.
    StoreResources({{"Collectibles/Item_FirstArea_L2_2", bell}, {"Collectibles/Item_FirstArea_L3_2", other}});
    Ref<LevelSession> session = StartLevel("FirstArea_2");
    EventRecorder events;
    Ref<NumberedCollectible> spot = PlaceSpot("Spot_2_Left", E::Vector3{3, 4, 0});
    // The first frame builds the display, the second applies the saved state. The spot must
    // outlast both, since this item has not been found before.
    Frame();
    Frame();
    ASSERT_TRUE(spot);
    EXPECT_EQ(spot->index, 2);
    Ref<E::GameObject> display = spot->display;
    ASSERT_TRUE(display);
    Script([&] {
        EXPECT_EQ(Durnex::StringToUtf8(display->get_name()), "ItemDisplay_2");
        EXPECT_EQ(Durnex::StringToUtf8(display->GetComponent<CollectibleDisplay>()->itemName), "Golden Bell");
        const E::Vector3 at = display->get_transform()->get_position();
        EXPECT_FLOAT_EQ(at.x, 3.0F);
        EXPECT_FLOAT_EQ(at.y, 4.0F);
        // The spot was placed at z 0; the display takes over x and y but gets a depth of its own.
        EXPECT_FLOAT_EQ(at.z, 0.5F);
        // Placeholder and display share the holder in the placeholder's old place.
        Ref<E::Transform> holder = display->get_transform()->get_parentTransform();
        ASSERT_TRUE(holder);
        EXPECT_EQ(Durnex::StringToUtf8(holder->get_ownerGameObject()->get_name()), "ItemHolder_2");
        // Spot and display are siblings under the holder. That is why the display can stay when
        // the spot is removed after collecting.
        EXPECT_EQ(spot->get_transform()->get_parentTransform().Get(), holder.Get());
        EXPECT_EQ(Durnex::StringToUtf8(holder->get_parentTransform()->get_ownerGameObject()->get_name()), "Collectibles");
        // Mirrored: the sprite child faces the other way.
        const E::Quaternion turned = display->get_transform()->Find(S(GameNames::kGraphicsChild))->get_rotation();
        // A half turn about y is the quaternion (0, 1, 0, 0) or its negative. Both stand for the
        // same rotation, so the sign is dropped.
        EXPECT_NEAR(std::abs(turned.y), 1.0F, 1e-5F);
    });
    // The session's records are indexed by item number, so item 2 fills entry 2, and its neighbour
    // keeps the placeholder name.
    Ref<CollectibleRecord> record = (*session->get_Items())[2];
    EXPECT_EQ(Durnex::StringToUtf8(record->name), "Golden Bell");
    EXPECT_EQ(record->index, 2);
    EXPECT_EQ(Durnex::StringToUtf8((*session->get_Items())[1]->name), GameNames::kUnnamedItem);

    for (const Ref<SpriteAnimator>& animator : AnimatorsOf(display))
        EXPECT_FALSE(animator->get_Playing()) << "nothing shows before the item is collected";
    Script([&] { spot->SendMessage(S("Collect"), E::SendMessageOptions::RequireReceiver); });
    EXPECT_TRUE(record->found);
    EXPECT_EQ(events.Names(), std::vector<std::string>{"ItemFound"});
    // Lets the animations move on before their frames are noted; at frame 0 a restart by the
    // second show would go unnoticed.
    Run(0.25F);
    std::vector<int32_t> frames;
    for (const Ref<SpriteAnimator>& animator : AnimatorsOf(display))
    {
        EXPECT_EQ(ScriptValue([&] { return Durnex::StringToUtf8(animator->CurrentName()); }), "Shine");
        EXPECT_TRUE(animator->get_Loop());
        frames.push_back(animator->frameIndex);
    }
    // A second show changes nothing: the animations go on where they were.
    Script([&] { display->SendMessage(S(GameNames::kShowCollected), Durnex::Box<bool>(true), E::SendMessageOptions::RequireReceiver); });
    // Read without a frame in between, so any difference would come from the second message and
    // not from time passing.
    std::vector<int32_t> after;
    for (const Ref<SpriteAnimator>& animator : AnimatorsOf(display))
        after.push_back(animator->frameIndex);
    EXPECT_EQ(after, frames);
    EXPECT_FALSE(spot) << "the spot is gone";
    EXPECT_TRUE(display) << "the display stays";
}

TEST_F(CollectibleTest, AnItemFoundBeforeKeepsItsDisplayStoppedAndLosesItsSpot)
{
    // Only the piece after the first '_' counts.
    Ref<E::GameObject> drum = MakeDisplayPrefab("Drum", true);
    StoreResources({{"Collectibles/Item_FirstArea_L2_1", drum}});
    // The key is the last part of the display's path. It is stored before the level starts because
    // the session reads the saved flags in its Start.
    PlayerPrefs::SetInt("Item_FirstArea_L2_1", 1);
    Ref<LevelSession> session = StartLevel("FirstArea_2");
    EventRecorder events;
    Ref<NumberedCollectible> spot = PlaceSpot("Spot_1_Upper_Left", E::Vector3{0, 0, 0});
    // Set before the first frame, in which the display is built and would otherwise be turned.
    Script([&] { spot->mirrored = false; });
    Frame();
    ASSERT_TRUE(spot);
    Ref<E::GameObject> display = spot->display;
    ASSERT_TRUE(display);
    // One frame after placing, the display exists but the saved state has not been applied, so the
    // prefab's own "Idle" is still running. This proves that the stop seen later is the work of
    // the saved state.
    for (const Ref<SpriteAnimator>& animator : AnimatorsOf(display))
        EXPECT_TRUE(ScriptValue([&] { return animator->IsPlaying(S("Idle")) && animator->get_Playing(); }))
            << "the display's own animation runs until the saved state is read";
    // One frame to apply the saved state, another for the removal of the spot to take effect.
    Frame();
    Frame();
    EXPECT_FALSE(spot);
    ASSERT_TRUE(display);
    for (const Ref<SpriteAnimator>& animator : AnimatorsOf(display))
    {
        EXPECT_FALSE(animator->HasAnimation()) << "stopped";
        EXPECT_FALSE(animator->get_Playing());
    }
    // The two flags are separate: foundBefore comes from the store, while found marks a find in
    // this run and raises the event. An item from an earlier run sets the first and leaves the
    // second alone.
    EXPECT_TRUE((*session->get_Items())[1]->foundBefore);
    EXPECT_FALSE((*session->get_Items())[1]->found);
    EXPECT_TRUE(events.Names().empty()) << "no new find";
    Script([&] {
        const E::Quaternion turned = display->get_transform()->Find(S(GameNames::kGraphicsChild))->get_rotation();
        // No rotation is the quaternion (0, 0, 0, 1), again up to its sign.
        EXPECT_NEAR(std::abs(turned.w), 1.0F, 1e-5F) << "not mirrored";
    });
}

TEST_F(CollectibleTest, ASpotIsCollectedOnceBeforeItsRemovalTakesEffect)
{
    // The spot is destroyed only at the end of the frame; a found-before spot
    // that was removed cannot be collected either.
    for (bool foundBefore : {false, true})
    {
        SCOPED_TRACE(foundBefore ? "found before" : "new");
        // Each pass needs a fresh scene, fresh statics and an empty store; a find saved in the
        // first pass would otherwise turn the second into a different case.
        DestroyScene(false);
        ResetGameStatics();
        PlayerPrefs::DeleteAll();
        Ref<E::GameObject> bell = MakeDisplayPrefab("Bell", false);
        StoreResources({{"Collectibles/Item_FirstArea_L2_0", bell}});
        if (foundBefore)
            PlayerPrefs::SetInt("Item_FirstArea_L2_0", 1);
        Ref<LevelSession> session = StartLevel("FirstArea_2");
        Ref<NumberedCollectible> spot = PlaceSpot("Spot_0", E::Vector3{0, 0, 0});
        // Just one frame: the spot is set up, but its saved state is still to come. The script
        // call below can therefore apply it and collect in one go, before any removal takes
        // effect.
        Frame();
        ASSERT_TRUE(spot);
        EventRecorder events;
        Script([&] {
            // Applying the saved state asks for the spot's removal, yet the object still answers
            // messages until the end of the frame. Both Collect calls that follow must be ignored
            // in this pass.
            if (foundBefore)
                spot->ApplySavedState();
            spot->SendMessage(S("Collect"), E::SendMessageOptions::RequireReceiver);
            spot->SendMessage(S("Collect"), E::SendMessageOptions::RequireReceiver);
        });
        Frame();
        EXPECT_FALSE(spot);
        // One event for a new item despite two messages, and none for one that was found before.
        EXPECT_EQ(events.Names().size(), foundBefore ? 0U : 1U);
        EXPECT_EQ((*session->get_Items())[0]->found, !foundBefore);
    }
}

TEST_F(CollectibleTest, TheSavedStateWaitsForALevelSessionPlacedAfterTheSpot)
{
    Ref<E::GameObject> drum = MakeDisplayPrefab("Drum", true);
    StoreResources({{"Collectibles/Item_FirstArea_L2_0", drum}});
    PlayerPrefs::SetInt("Item_FirstArea_L2_0", 1);
    // Only the scene is set here, not StartLevel, because the session has to be added after the
    // spot for this order of starts.
    SetScene("FirstArea_2");
    // The spot wakes first: the session's Start, which reads the saved flags, comes after its own.
    Ref<NumberedCollectible> spot = PlaceSpot("Spot_0", E::Vector3{0, 0, 0});
    Ref<LevelSession> session = AddComponentOnNew<LevelSession>("Session");
    Frame();
    ASSERT_TRUE(spot) << "the saved state is applied a frame later";
    // The session has run its Start by now, so its flags are loaded when the spot asks for them.
    // The second frame completes the removal.
    Frame();
    Frame();
    EXPECT_FALSE(spot);
    EXPECT_TRUE((*session->get_Items())[0]->foundBefore);
    EXPECT_EQ(Durnex::StringToUtf8((*session->get_Items())[0]->name), "Drum");
}

TEST_F(CollectibleTest, ANameWithoutANumberFailsTheSetUp)
{
    StartLevel("FirstArea_2");
    struct Case
    {
        const char* name;
        const char* exception;
    };
    // The name is split at '_' and the second piece is read as a number. "Spot" has no second
    // piece, so the index runs out of range; "Spot_two" has one that is no number; in "Spot__2"
    // the piece between the two underscores is empty, and the 2 after it is not looked at.
    for (const Case& c : {Case{"Spot", "IndexOutOfRangeException"}, Case{"Spot_two", "FormatException"}, Case{"Spot__2", "FormatException"}})
    {
        Ref<NumberedCollectible> spot = PlaceSpot(c.name, E::Vector3{0, 0, 0});
        // Called directly, so the exception reaches the test as a value and its class can be
        // compared.
        System::Exception* raised = Raised([&] { spot->ParseIndex(); });
        ASSERT_NE(raised, nullptr) << c.name;
        EXPECT_EQ(Durnex::ClassName(Durnex::ObjectClass(raised)), std::string(c.exception)) << c.name;
    }
    // A missing display stops the set-up at the load: nothing is registered.
    Ref<NumberedCollectible> spot = PlaceSpot("Spot_0", E::Vector3{0, 0, 0});
    // No resources are stored in this test, so the load for a well-formed name finds nothing and
    // the set-up ends in an exception.
    EXPECT_NE(Raised([&] { spot->SetUp(); }), nullptr);
    EXPECT_FALSE(spot->display);
}

TEST_F(CollectibleTest, AnItemNumberOutsideTheLevelsThreeIsRefusedBeforeAnythingMoves)
{
    // Even with a display at the path, nothing is built for a fourth item.
    Ref<E::GameObject> extra = MakeDisplayPrefab("Extra", false);
    // With displays at both paths, a failed load cannot be the reason for the exception; it has to
    // come from the number itself. "-1" reads as a valid number, so the range has to be checked at
    // the lower end too.
    StoreResources({{"Collectibles/Item_FirstArea_L2_3", extra}, {"Collectibles/Item_FirstArea_L2_-1", extra}});
    StartLevel("FirstArea_2");
    for (const char* name : {"Spot_3", "Spot_-1"})
    {
        SCOPED_TRACE(name);
        Ref<NumberedCollectible> spot = PlaceSpot(name, E::Vector3{0, 0, 0});
        System::Exception* raised = Raised([&] { spot->SetUp(); });
        ASSERT_NE(raised, nullptr);
        EXPECT_EQ(Durnex::ClassName(Durnex::ObjectClass(raised)), std::string("IndexOutOfRangeException"));
        // No display, the old parent and no holder together show that the number is refused before
        // the set-up loads or moves anything.
        EXPECT_FALSE(spot->display);
        Script([&] {
            Ref<E::Transform> parent = spot->get_transform()->get_parentTransform();
            EXPECT_EQ(Durnex::StringToUtf8(parent->get_ownerGameObject()->get_name()), "Collectibles")
                << "the spot stays in its place";
            // Adding 5 skips the five characters of "Spot_", which leaves "3" or "-1" for the
            // holder's name.
            EXPECT_FALSE(E::GameObject::Find(S(std::string("ItemHolder_") + (name + 5))));
        });
    }
}

// Builds on the collectible fixture for its sprites and scene; the secret itself needs no display
// prefab.
class SecretTest : public CollectibleTest
{
protected:
    // The renderer sits on a child, so the marker has to look below its own object for it. The
    // object stays inactive until the sound, volume and sprite are set, and the closing frame lets
    // the marker take up the saved state, so callers get it after its start-up.
    Ref<SecretMarker> PlaceSecret(const Ref<E::AudioClip>& sound, const Ref<E::Sprite>& found)
    {
        Ref<SecretMarker> secret;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Secret"));
            holder->SetActive(false);
            Ref<E::BoxCollider2D> box = holder->AddComponent<E::BoxCollider2D>();
            box->set_isTrigger(true);
            Ref<E::GameObject> look = Durnex::New<E::GameObject>(S("Look"));
            look->get_transform()->SetParent(holder->get_transform(), false);
            look->AddComponent<E::SpriteRenderer>();
            secret = holder->AddComponent<SecretMarker>();
            secret->revealSound = sound;
            secret->volume = 0.7F;
            secret->foundSprite = found;
            holder->SetActive(true);
        });
        Frame();
        return secret;
    }
};

TEST_F(SecretTest, RevealingMarksTheSecretAndAFoundOneStartsRevealedSilently)
{
    Ref<E::AudioClip> chime = MakeClip("Chime", 0.5F);
    Ref<E::Sprite> open = Twin<E::Sprite>(m_Sprites[2]);
    // The found-before pass comes first and is silent, so the chime's play count is still 0 when
    // the pass that plays it begins.
    for (bool foundBefore : {true, false})
    {
        SCOPED_TRACE(foundBefore ? "found before" : "new");
        DestroyScene(false);
        ResetGameStatics();
        PlayerPrefs::DeleteAll();
        if (foundBefore)
            PlayerPrefs::SetInt("Secret_FirstArea_2", 1);
        Ref<LevelSession> session = StartLevel("FirstArea_2");
        EventRecorder events;
        Ref<SecretMarker> secret = PlaceSecret(chime, open);
        ASSERT_TRUE(secret->trigger);
        ASSERT_TRUE(secret->spriteRenderer);
        // A secret found earlier begins with its trigger off and the found sprite on, without
        // sound or event; a new one begins the other way round.
        EXPECT_EQ(ScriptValue([&] { return secret->trigger->get_enabled(); }), !foundBefore);
        EXPECT_EQ(ScriptValue([&] { return secret->spriteRenderer->get_displayedSprite().Get() == open.Get(); }), foundBefore);
        EXPECT_EQ(FakeAudioSources::Get().PlaysOf(IdOf(chime)), 0);
        EXPECT_TRUE(events.Names().empty());
        // The rest is about revealing, which the found-before pass has nothing to add to.
        if (foundBefore)
            continue;
        Script([&] { secret->SendMessage(S("Reveal"), E::SendMessageOptions::RequireReceiver); });
        EXPECT_EQ(events.Names(), std::vector<std::string>{"SecretFound"});
        EXPECT_TRUE(session->get_SecretFound());
        // Switching the trigger off keeps the player from setting off the same secret by touching
        // it again.
        EXPECT_FALSE(ScriptValue([&] { return secret->trigger->get_enabled(); }));
        EXPECT_TRUE(ScriptValue([&] { return secret->spriteRenderer->get_displayedSprite().Get() == open.Get(); }));
        EXPECT_EQ(FakeAudioSources::Get().PlaysOf(IdOf(chime)), 1);
        EXPECT_FLOAT_EQ(FakeAudioSources::Get().VolumeOfLatest(IdOf(chime)), 0.7F);
    }
}

TEST_F(SecretTest, TwoRevealsInOneFrameFindTheSecretOnce)
{
    Ref<E::AudioClip> chime = MakeClip("Chime", 0.5F);
    StartLevel("FirstArea_2");
    EventRecorder events;
    Ref<SecretMarker> secret = PlaceSecret(chime, Twin<E::Sprite>(m_Sprites[2]));
    // Both messages arrive before a frame can pass, and a disabled trigger does not hold back a
    // message sent by name. The marker has to turn the second one down itself.
    Script([&] {
        secret->SendMessage(S("Reveal"), E::SendMessageOptions::RequireReceiver);
        secret->SendMessage(S("Reveal"), E::SendMessageOptions::RequireReceiver);
    });
    // The frame gives anything put off by the second message a chance to show before events and
    // plays are counted.
    Frame();
    EXPECT_EQ(events.Names(), std::vector<std::string>{"SecretFound"});
    EXPECT_EQ(FakeAudioSources::Get().PlaysOf(IdOf(chime)), 1);
}
} // namespace
} // namespace GameTest::CollectibleTests
