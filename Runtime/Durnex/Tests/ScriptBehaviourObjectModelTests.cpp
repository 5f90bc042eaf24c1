// The paths the object model keeps for the script behaviour's class itself,
// with the real class and no script runtime: a clone binds its script shells
// before their fields are copied, and a script data object with no game
// object gets its disable step before the unused-asset collection destroys it.
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/CloneTestClasses.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/DurnexBehaviour.h"

namespace
{
std::vector<std::string>& ObjectModelHookLog()
{
    // The hook lambdas capture nothing, so what they see is recorded through statics. This log
    // outlives a test, and a test that reads it clears it first.
    static std::vector<std::string> s_Log;
    return s_Log;
}

class ScriptBehaviourInObjectModelTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        RegisterCloneTestClassCallbacks();
        Behaviour::RegisterClassCallbacks();
        DurnexBehaviour::RegisterClassCallbacks();
    }

    void TearDown() override
    {
        // The binder and the hooks are set through free functions, not kept in the fixture. Left
        // in place, they could still be called for objects of a later test.
        SetCloneScriptBinder(nullptr);
        SetUnusedAssetScriptHooks(nullptr);
        SceneTest::TearDown();
    }

    static std::vector<ClassID> ComponentClasses(GameObject& gameObject)
    {
        // Classes are listed in component index order, so comparing the result checks number,
        // kinds and order at once.
        std::vector<ClassID> classes;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
            classes.push_back(gameObject.GetComponentAtIndex(i)->GetClassID());
        return classes;
    }

    // Looking up by ID works after the object is destroyed, when a reference to it may no longer
    // be used.
    static bool Alive(InstanceID id) { return FindLiveObject(id) != nullptr; }

    static void Unload(bool includeScriptReferences = true)
    {
        TestSupport::LogCapture capture;
        UnloadUnusedAssets(includeScriptReferences);
    }
};

TEST_F(ScriptBehaviourInObjectModelTest, ScriptShellsAreBoundToTheSourceBeforeTheirFieldsAreCopied)
{
    GameObject& a = MakeGameObject("A");
    DurnexBehaviour& script = AddComponent<DurnexBehaviour>(a);
    ReferenceHolder& holder = AddComponent<ReferenceHolder>(a);

    // Static because the binder lambda has no captures; cleared because its contents would survive
    // a repeated run of the test.
    static std::vector<std::pair<Object*, Object*>> s_Bound;
    s_Bound.clear();
    SetCloneScriptBinder([](Object& shell, Object& source) {
        // Nothing is linked yet when the shell is bound.
        EXPECT_EQ(static_cast<Component&>(shell).GetGameObjectPtr(), nullptr);
        s_Bound.push_back({&shell, &source});
    });

    // Only the holder is passed in, yet its whole game object is cloned, which is how the script
    // beside it comes to need a shell.
    ReferenceHolder* clone = static_cast<ReferenceHolder*>(CloneObject(&holder));
    ASSERT_NE(clone, nullptr);
    ASSERT_EQ(s_Bound.size(), 1u) << "only the script behaviour is bound";
    EXPECT_EQ(s_Bound[0].second, &script);
    // The component that ends up in the clone must be the very shell the binder was given, not a
    // replacement made later.
    EXPECT_EQ(clone->GetGameObject().FindComponent(DurnexBehaviour::kClassID), s_Bound[0].first);
}

TEST_F(ScriptBehaviourInObjectModelTest, AShellDestroyedWhileBindingIsLeftOutOfTheClone)
{
    GameObject& a = MakeGameObject("A");
    AddComponent<DurnexBehaviour>(a);
    ReferenceHolder& holder = AddComponent<ReferenceHolder>(a);
    SetCloneScriptBinder([](Object& shell, Object&) { DeleteObject(&shell); });
    // Taken after the originals exist, so the later difference counts just what cloning leaves
    // behind.
    const size_t objectsBefore = InstanceIdTable::Size();

    ReferenceHolder* clone = static_cast<ReferenceHolder*>(CloneObject(&holder));
    ASSERT_NE(clone, nullptr);
    GameObject& aClone = clone->GetGameObject();
    EXPECT_EQ(ComponentClasses(aClone), (std::vector<ClassID>{Transform::kClassID, ReferenceHolder::kClassID}));
    // The three new objects are the game object, its Transform and the ReferenceHolder. A shell
    // that was still alive would make it four.
    EXPECT_EQ(InstanceIdTable::Size(), objectsBefore + 3);
}

TEST_F(ScriptBehaviourInObjectModelTest, ScriptDataObjectsWithoutAGameObjectAreUnloadedAfterTheirDisableStep)
{
    GameObject& scene = MakeGameObject("Scene");
    DurnexBehaviour& attached = AddComponent<DurnexBehaviour>(scene);
    DurnexBehaviour& dropped = Make<DurnexBehaviour>();
    DurnexBehaviour& held = Make<DurnexBehaviour>();
    FakeMaterial& droppedAsset = Make<FakeMaterial>();
    // This reference is the one thing that sets held apart from dropped: neither has a game
    // object, but held can be reached from the scene.
    AddComponent<ReferenceHolder>(scene).AddReference(&held);
    // The IDs are read now because dropped and droppedAsset are dangling references once the
    // unload has run.
    const InstanceID droppedId = dropped.GetInstanceID();
    const InstanceID droppedAssetId = droppedAsset.GetInstanceID();

    static InstanceID s_DroppedAsset;
    s_DroppedAsset = droppedAssetId;
    ObjectModelHookLog().clear();
    // Empty braces zero the remaining members, so prepareUnload is the one hook set.
    UnusedAssetScriptHooks hooks = {};
    hooks.prepareUnload = [](Object& behaviour) {
        // Nothing is destroyed before every disable step ran.
        ObjectModelHookLog().push_back("prepare " + std::to_string(behaviour.GetInstanceID()) + " asset alive " +
                            std::to_string(FindLiveObject(s_DroppedAsset) != nullptr));
    };
    SetUnusedAssetScriptHooks(&hooks);

    Unload(false);
    // One entry means the step ran once, for dropped alone, and not for attached or held. The
    // trailing 1 is the bool turned into a number: the asset, which is itself about to go, still
    // existed at that moment.
    EXPECT_EQ(ObjectModelHookLog(), std::vector<std::string>{"prepare " + std::to_string(droppedId) + " asset alive 1"});
    EXPECT_FALSE(Alive(droppedId));
    EXPECT_FALSE(Alive(droppedAssetId));
    EXPECT_TRUE(Alive(attached.GetInstanceID()));
    EXPECT_TRUE(Alive(held.GetInstanceID()));
}
} // namespace
