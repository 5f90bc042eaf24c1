// The managers' find-or-create access, the container helpers and the typed
// preference helpers, on the engine's own objects and preference store.
#include "Game/Core/LevelSession.h"
#include "Game/Core/ParentUtil.h"
#include "Game/Core/PrefsStore.h"
#include "Game/Core/SoundEffects.h"
#include "Game/TestSupport/GameSceneFixture.h"
#include "ScriptAPI/EngineServices.h"
#include "Platform/Foundation/UserDefaults.h"

namespace SpineTests
{
namespace
{
using namespace GameTest;

// Checks the managers' shared lookups and the preference helpers by running script code inside
// Script blocks and then looking at the result from the engine's side. The manager and container
// tests count GameObjects by name, so an access that makes a second one fails even when the
// returned reference looks right. The preference tests share one store, so a test that needs a key
// absent has to clear it first. Where saving matters, they open the store's file through a second
// UserDefaults, which tells a value held in memory from one written out.
class SpineTest : public GameSceneFixture
{
protected:
    // Counts over the full list of GameObjects instead of stopping at the first match, so a
    // duplicate shows up as 2.
    static int CountNamed(const char* name)
    {
        std::vector<::Object*> objects;
        FindAllObjectsOfClass(GameObject::kClassID, &objects, false);
        return static_cast<int>(std::count_if(objects.begin(), objects.end(),
                                              [&](::Object* o) { return std::string(o->GetName()) == name; }));
    }
};

TEST_F(SpineTest, SingletonMakesOneManagerAndFindsAnotherAfterItIsDestroyed)
{
    SetScene("MainMenu");
    Ref<LevelSession> first;
    Ref<LevelSession> again;
    Script([&] {
        first = LevelSession::get_instance();
        again = LevelSession::get_instance();
    });
    ASSERT_TRUE(first);
    EXPECT_EQ(first.Get(), again.Get());
    EXPECT_EQ(CountNamed("LevelSession_Singleton"), 1);

    // Destroyed: the next access finds a live one the scene has.
    Ref<LevelSession> placed = AddComponentOnNew<LevelSession>("PlacedSession");
    // The placed session already exists at this point, and the destruction is immediate, so the
    // next access has one live session to find. The old reference then tests false although nobody
    // reset it.
    Script([&] { E::Object::DestroyImmediate(first->get_ownerGameObject()); });
    EXPECT_FALSE(first);
    Ref<LevelSession> found;
    Script([&] { found = LevelSession::get_instance(); });
    EXPECT_EQ(found.Get(), placed.Get());
    // Zero proves two things: the destroyed singleton's object is gone, and the access took the
    // placed session instead of making its own.
    EXPECT_EQ(CountNamed("LevelSession_Singleton"), 0);

    // None left: a new one is made.
    Script([&] { E::Object::DestroyImmediate(placed->get_ownerGameObject()); });
    Ref<LevelSession> made;
    Script([&] { made = LevelSession::get_instance(); });
    ASSERT_TRUE(made);
    EXPECT_NE(made.Get(), placed.Get());
    EXPECT_EQ(CountNamed("LevelSession_Singleton"), 1);
}

TEST_F(SpineTest, ParentToTaggedMakesOneManagersContainerAndReusesIt)
{
    Ref<E::GameObject> a;
    Ref<E::GameObject> b;
    Script([&] {
        a = Durnex::New<E::GameObject>(S("A"));
        b = Durnex::New<E::GameObject>(S("B"));
        ParentUtil::ParentToTagged(a->get_transform(), ParentUtil::SharedContainerTag);
        // One call passes the shared constant and the other the literal tag. Both must reach the
        // same container, so changing the constant's text breaks this test.
        ParentUtil::ParentToTagged(b->get_transform(), S("Managers"));
    });
    EXPECT_EQ(CountNamed("MANAGERS"), 1);
    Script([&] {
        Ref<E::GameObject> container = E::GameObject::FindGameObjectWithTag(S("Managers"));
        // A failed ASSERT inside a lambda leaves the lambda, not the test, so the checks that use
        // the container stay in the same block.
        ASSERT_TRUE(container);
        EXPECT_EQ(Durnex::StringToUtf8(container->get_name()), "MANAGERS");
        EXPECT_EQ(a->get_transform()->get_parentTransform().Get(), container->get_transform().Get());
        EXPECT_EQ(b->get_transform()->get_parentTransform().Get(), container->get_transform().Get());
    });
}

TEST_F(SpineTest, ParentToNamedFindsOrMakesTheNamedContainer)
{
    Script([&] {
        Ref<E::GameObject> child = Durnex::New<E::GameObject>(S("Child"));
        Ref<E::GameObject> other = Durnex::New<E::GameObject>(S("Other"));
        ParentUtil::ParentToNamed(child->get_transform(), S("Effects"));
        // The second call has to find the container that the first one made. The count of 1 below
        // fails if it makes another.
        ParentUtil::ParentToNamed(other->get_transform(), S("Effects"));
        Ref<E::GameObject> container = E::GameObject::Find(S("Effects"));
        ASSERT_TRUE(container);
        EXPECT_EQ(other->get_transform()->get_parentTransform().Get(), container->get_transform().Get());
    });
    EXPECT_EQ(CountNamed("Effects"), 1);
}

TEST_F(SpineTest, BoolsReadTrueOnlyForExactlyOne)
{
    struct Case
    {
        int32_t stored; // -1: absent
        int32_t defaultValue;
        bool expected;
    };
    // A stored value beats the default: 0 with default 1 reads false. So does 2 with default 1,
    // which rules out both "not zero" and a fall back to the default. The default decides only for
    // the absent key.
    const Case cases[] = {{1, 0, true}, {0, 1, false}, {2, 0, false}, {2, 1, false}, {-1, 1, true}, {-1, 0, false}};
    for (const Case& c : cases)
    {
        // Without this the absent cases would read the 2 left by the case before them.
        PlayerPrefs::DeleteAll();
        Script([&] {
            if (c.stored >= 0)
                PrefsStore::SetInt("flag", c.stored, false);
            EXPECT_EQ(PrefsStore::GetBool("flag", c.defaultValue), c.expected) << c.stored << " default " << c.defaultValue;
        });
    }
    Script([] {
        PrefsStore::SetBool("on", true, false);
        PrefsStore::SetBool("off", false, false);
        // The default 7 is neither 0 nor 1, so a key that was never written cannot pass for a
        // stored bool.
        EXPECT_EQ(PrefsStore::GetInt("on", 7), 1);
        EXPECT_EQ(PrefsStore::GetInt("off", 7), 0);
    });
}

TEST_F(SpineTest, Vector3IsAMarkerAndThreeComponentKeysLeftUnsaved)
{
    const std::string file = UserDefaults::Standard().ApplicationFile();
    // Writes out what is pending first, so the file read next is up to date before the vector is
    // set.
    Script([] { PrefsStore::Save(); });
    const std::optional<PropertyValue> before = UserDefaults(file, "").ValueForKey("Spot");
    Script([] {
        // The marker 1 goes under the plain key and the components under the key with X, Y and Z
        // added. The three numbers are exact in binary, so plain equality works on the floats.
        PrefsStore::SetVector3("Spot", E::Vector3{1.5F, -2.0F, 3.25F}, false);
        EXPECT_EQ(E::PlayerPrefs::GetInt(S("Spot"), 0), 1);
        EXPECT_EQ(E::PlayerPrefs::GetFloat(S("SpotX"), 0.0F), 1.5F);
        EXPECT_EQ(E::PlayerPrefs::GetFloat(S("SpotY"), 0.0F), -2.0F);
        EXPECT_EQ(E::PlayerPrefs::GetFloat(S("SpotZ"), 0.0F), 3.25F);
        EXPECT_TRUE(PrefsStore::HasKey("Spot"));
        const E::Vector3 read = PrefsStore::GetVector3("Spot", E::Vector3{9, 9, 9});
        EXPECT_EQ(read.x, 1.5F);
        EXPECT_EQ(read.y, -2.0F);
        EXPECT_EQ(read.z, 3.25F);
    });
    // Not saved: the file does not have it yet.
    EXPECT_FALSE(before.has_value());
    EXPECT_FALSE(UserDefaults(file, "").ValueForKey("SpotX").has_value());

    // Deleting the key removes the marker only.
    Script([] {
        PrefsStore::DeleteKey("Spot");
        EXPECT_FALSE(PrefsStore::HasKey("Spot"));
        // The components are still read after the marker is gone: y gives the stored -2, not the
        // default 9. HasKey and GetVector3 can therefore disagree about the same key.
        EXPECT_EQ(PrefsStore::GetVector3("Spot", E::Vector3{9, 9, 9}).y, -2.0F);
        EXPECT_EQ(PrefsStore::GetVector3("Nowhere", E::Vector3{9, 8, 7}).z, 7.0F);
    });
}

TEST_F(SpineTest, SettersSaveOnlyWhenAsked)
{
    const std::string file = UserDefaults::Standard().ApplicationFile();
    Script([] {
        PrefsStore::SetInt("Unsaved", 4, false);
        // The order matters: this save writes the whole store, so it takes the earlier unsaved
        // value along with it.
        PrefsStore::SetString("Saved", "yes", true);
    });
    // Opened after the save, so it reads the file as that save left it.
    UserDefaults reopened(file, "");
    EXPECT_TRUE(reopened.ValueForKey("Saved").has_value());
    EXPECT_TRUE(reopened.ValueForKey("Unsaved").has_value()) << "saved together with the later save";
    Script([] {
        EXPECT_EQ(PrefsStore::GetString("Saved", "no"), "yes");
        EXPECT_EQ(PrefsStore::GetString("Missing", "no"), "no");
        PrefsStore::SetFloat("Volume", 0.25F, false);
        EXPECT_EQ(PrefsStore::GetFloat("Volume", 1.0F), 0.25F);
        PrefsStore::DeleteAll();
        EXPECT_FALSE(PrefsStore::HasKey("Saved"));
    });
}
} // namespace
} // namespace SpineTests
