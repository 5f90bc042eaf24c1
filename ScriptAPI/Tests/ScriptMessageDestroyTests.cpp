// Script code that destroys script components or game objects on the way,
// as game code does with DestroyImmediate: in a message, every receiver still
// listed when its turn comes gets the message once and nothing destroyed is
// called; in the Update pass, a script that destroys itself and then raises
// has its exception logged against it, without the pass touching it again.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/TestSupport/FrameDriver.h"
#include "Runtime/Durnex/ScriptExceptionLogging.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace ScriptMessageDestroyTests
{
namespace E = OrvelEngine;
using Durnex::Ref;
using SceneTest::S;

constexpr const char* kImage = "MessageDestroyScripts.dll";

// Notes its tag for each OnPing and runs the hook given for that tag once.
class Listener : public E::DurnexBehaviour
{
public:
    int32_t tag;

    // Being a function-local static, the list outlives each scene and is shared by all listeners,
    // so the test empties it before each case.
    static std::vector<int32_t>& Heard()
    {
        static std::vector<int32_t> s_Heard;
        return s_Heard;
    }
    // There is at most one pending hook per tag. An entry still here after a message means that
    // listener was never called.
    static std::map<int32_t, std::function<void(Ref<Listener>)>>& Hooks()
    {
        static std::map<int32_t, std::function<void(Ref<Listener>)>> s_Hooks;
        return s_Hooks;
    }

    void OnPing()
    {
        // The tag is noted before the hook runs, so a listener that destroys itself still appears
        // in the list.
        Heard().push_back(tag);
        auto found = Hooks().find(tag);
        if (found == Hooks().end())
            return;
        // The hook may destroy this listener, so it is moved to a local and its entry erased
        // first. After the call nothing reads a member, and a second OnPing for the same tag finds
        // no hook to run.
        std::function<void(Ref<Listener>)> hook = std::move(found->second);
        Hooks().erase(found);
        hook(Ref<Listener>(this));
    }
};

// Counts its Updates; when told to, destroys what it is told to in its
// Update and then raises, as a script does that goes on using what it destroyed.
class Wrecker : public E::DurnexBehaviour
{
public:
    int32_t updates;
    int32_t what;

    enum : int32_t
    {
        kNothing,
        kItsGameObject,
        kItself,
    };

    void Update()
    {
        ++updates;
        // The order is copied to a local and reset before anything is destroyed, so no member is
        // touched after DestroyImmediate. The count is raised first, which makes the Update that
        // raises count too.
        const int32_t destroy = what;
        what = kNothing;
        if (destroy == kNothing)
            return;
        if (destroy == kItsGameObject)
            E::Object::DestroyImmediate(get_ownerGameObject());
        else
            E::Object::DestroyImmediate(Ref<Wrecker>(this));
        // Reached only after a destroy, so the exception leaves Update when the script it is
        // logged against is already gone.
        Durnex::ThrowInvalidOperationException("wrecked");
    }
};

void RegisterListenerScripts(Durnex::Image* image)
{
    Durnex::OpenImage("OrvelEngine.dll");
    Durnex::ClassBuilder<Listener>(image, "", "Listener")
        .Parent<E::DurnexBehaviour>()
        .Field("tag", &Listener::tag)
        .Method<&Listener::OnPing>("OnPing")
        .Build();
    Durnex::ClassBuilder<Wrecker>(image, "", "Wrecker")
        .Parent<E::DurnexBehaviour>()
        .Field("updates", &Wrecker::updates)
        .Field("what", &Wrecker::what)
        .Method<&Wrecker::Update>("Update")
        .Build();
}

// Script exception entries: message and context object.
std::vector<std::pair<std::string, InstanceID>>& ExceptionEntries()
{
    static std::vector<std::pair<std::string, InstanceID>> s_Entries;
    return s_Entries;
}
// Keeps only the message and the instance ID. A null message is stored as an empty string, since
// std::string must not be built from null.
void RecordExceptionEntry(const char* message, const char*, const char*, int, const char*, int, int, int instanceId,
                          int)
{
    ExceptionEntries().emplace_back(message != nullptr ? message : "", instanceId);
}

namespace
{
class ScriptMessageDestroyTest : public SceneTest::Fixture
{
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartWithGameImage(kImage, &RegisterListenerScripts)); }
    void TearDown() override
    {
        // Swapping with an empty vector releases the storage as well, which clear() need not do.
        std::vector<int32_t>().swap(Listener::Heard());
        Listener::Hooks().clear();
        SceneTest::Fixture::TearDown();
    }

    static Ref<Listener> Listen(Ref<E::GameObject> gameObject, int32_t tag)
    {
        Ref<Listener> listener = gameObject->AddComponent<Listener>();
        listener->tag = tag;
        return listener;
    }
};

// A game object "Root" with listeners 1, 2, 3, and two children "A" and "B"
// with listeners 10 and 20.
struct Scene
{
    Ref<E::GameObject> root;
    Ref<E::GameObject> a;
    Ref<E::GameObject> b;
    std::vector<Ref<Listener>> onRoot;
};

struct DestroyCase
{
    const char* name;
    bool broadcast;
    // The listener whose OnPing destroys, and what it destroys.
    int32_t actingTag;
    // Receives the scene and the listener being called, so a case can destroy the caller or any
    // other object in the scene.
    std::function<void(Scene&, Ref<Listener>)> destroy;
    // The expected tags in calling order. The whole list is compared, so a missing, repeated or
    // reordered call fails the case.
    std::vector<int32_t> heard;
};

// Destroying an earlier receiver changes nothing, as it has already been called: tag 2 destroying
// tag 1 still gives 1, 2, 3. Destroying a later one drops just that tag: tag 1 destroying tag 2
// gives 1, 3. In a broadcast, destroying A from tag 10 leaves B to hear 20, while destroying the
// root takes B with it, so the list ends at 10.
const DestroyCase kCases[] = {
    {"a receiver destroying itself", false, 1,
     [](Scene&, Ref<Listener> self) { E::Object::DestroyImmediate(self); }, {1, 2, 3}},
    {"a receiver destroying an earlier one", false, 2,
     [](Scene& scene, Ref<Listener>) { E::Object::DestroyImmediate(scene.onRoot[0]); }, {1, 2, 3}},
    {"a receiver destroying a later one", false, 1,
     [](Scene& scene, Ref<Listener>) { E::Object::DestroyImmediate(scene.onRoot[1]); }, {1, 3}},
    {"a receiver destroying itself and a later one", false, 2,
     [](Scene& scene, Ref<Listener> self) {
         // The lambda goes on after its own listener is destroyed, and from there uses only the
         // scene.
         E::Object::DestroyImmediate(self);
         E::Object::DestroyImmediate(scene.onRoot[2]);
     },
     {1, 2}},
    {"a receiver destroying its game object", false, 1,
     [](Scene& scene, Ref<Listener>) { E::Object::DestroyImmediate(scene.root); }, {1}},
    {"a broadcast receiver destroying itself", true, 3,
     [](Scene&, Ref<Listener> self) { E::Object::DestroyImmediate(self); }, {1, 2, 3, 10, 20}},
    {"a broadcast receiver destroying its own game object", true, 10,
     [](Scene& scene, Ref<Listener>) { E::Object::DestroyImmediate(scene.a); }, {1, 2, 3, 10, 20}},
    {"a broadcast receiver destroying a later child", true, 10,
     [](Scene& scene, Ref<Listener>) { E::Object::DestroyImmediate(scene.b); }, {1, 2, 3, 10}},
    {"a broadcast receiver destroying the parent", true, 10,
     [](Scene& scene, Ref<Listener>) { E::Object::DestroyImmediate(scene.root); }, {1, 2, 3, 10}},
};

TEST_F(ScriptMessageDestroyTest, ReceiversStillListedGetTheMessageOnceAndDestroyedOnesNever)
{
    for (const DestroyCase& which : kCases)
    {
        SCOPED_TRACE(which.name);
        Listener::Heard().clear();
        Script([&] {
            Scene scene;
            scene.root = Durnex::New<E::GameObject>(S("Root"));
            scene.a = Durnex::New<E::GameObject>(S("A"));
            scene.b = Durnex::New<E::GameObject>(S("B"));
            scene.a->get_transform()->SetParent(scene.root->get_transform());
            scene.b->get_transform()->SetParent(scene.root->get_transform());
            // Filled in tag order, so onRoot[0] is tag 1 and onRoot[2] is tag 3; the cases index
            // it on that basis.
            for (int32_t tag : {1, 2, 3})
                scene.onRoot.push_back(Listen(scene.root, tag));
            Listen(scene.a, 10);
            Listen(scene.b, 20);
            // The hook refers to the local scene, so it must not outlive this block; the clear at
            // the end drops it if it never ran.
            Listener::Hooks()[which.actingTag] = [&scene, &which](Ref<Listener> self) { which.destroy(scene, self); };

            const E::SendMessageOptions options = E::SendMessageOptions::DontRequireReceiver;
            if (which.broadcast)
                scene.root->BroadcastMessage(S("OnPing"), Ref<System::Object>(), options);
            else
                scene.root->SendMessage(S("OnPing"), options);
            EXPECT_EQ(Listener::Heard(), which.heard);
            // Needed because several cases expect the same tags as a message in which nothing is
            // destroyed, such as 1, 2, 3. This shows that the destroying hook was really taken.
            EXPECT_TRUE(Listener::Hooks().empty()) << "the acting receiver was reached";
            Listener::Hooks().clear();
        });
        DestroyScene();
    }
}

class UpdateDestroyTest : public ScriptMessageDestroyTest
{
protected:
    void SetUp() override
    {
        ScriptMessageDestroyTest::SetUp();
        m_Frames.emplace(*m_Clock);
        ExceptionEntries().clear();
        SetScriptExceptionEntryWriter(&RecordExceptionEntry);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the writer is removed before the list it fills, and the frame
        // driver goes before the fixture whose clock it was given.
        SetScriptExceptionEntryWriter(nullptr);
        std::vector<std::pair<std::string, InstanceID>>().swap(ExceptionEntries());
        m_Frames.reset();
        ScriptMessageDestroyTest::TearDown();
    }

    // Optional because the driver needs the fixture's clock, so it is built in SetUp and not with
    // the test object.
    std::optional<FrameDriver> m_Frames;
};

// In its first Update the pass makes the ordinary call (the first start
// comes with it); from the frame after, it calls the script directly.
TEST_F(UpdateDestroyTest, AnUpdateThatDestroysItselfAndRaisesIsLoggedAgainstItAndThePassGoesOn)
{
    struct Case
    {
        const char* name;
        // Ordinary Updates each script gets before the one that destroys; 0 makes that one its
        // first.
        int framesBefore;
        int32_t what;
    };
    const Case kCases[] = {
        {"its game object, in its first Update", 0, Wrecker::kItsGameObject},
        {"itself, in its first Update", 0, Wrecker::kItself},
        {"its game object, called directly", 2, Wrecker::kItsGameObject},
        {"itself, called directly", 2, Wrecker::kItself},
    };
    for (const Case& which : kCases)
    {
        SCOPED_TRACE(which.name);
        std::vector<Ref<Wrecker>> wreckers;
        Script([&] {
            // The middle one of three is doomed, so there is a survivor on each side to show that
            // the pass carries on.
            for (int i = 0; i < 3; ++i)
                wreckers.push_back(Durnex::New<E::GameObject>(S("Wrecker"))->AddComponent<Wrecker>());
        });
        m_Frames->RunFrames(which.framesBefore);
        // Taken while the object is alive, since the log entry and the lookup are checked after it
        // is destroyed.
        const InstanceID doomed = Native(wreckers[1])->GetInstanceID();
        wreckers[1]->what = which.what;
        ExceptionEntries().clear();

        m_Frames->RunFrame();
        // An assertion that stops the test, because the next lines read entry 0.
        ASSERT_EQ(ExceptionEntries().size(), 1u);
        EXPECT_NE(ExceptionEntries()[0].first.find("wrecked"), std::string::npos) << ExceptionEntries()[0].first;
        EXPECT_EQ(ExceptionEntries()[0].second, doomed);
        EXPECT_EQ(FindLiveObject(doomed), nullptr);
        // A further frame shows whether the pass calls the destroyed script again.
        m_Frames->RunFrame();
        // With framesBefore 2, the survivors count 2 + 1 + 1 = 4 Updates, and the doomed script
        // stops at 3, the last being the one that raised.
        EXPECT_EQ(wreckers[0]->updates, which.framesBefore + 2);
        EXPECT_EQ(wreckers[1]->updates, which.framesBefore + 1);
        EXPECT_EQ(wreckers[2]->updates, which.framesBefore + 2);
        wreckers.clear();
        DestroyScene();
    }
}
} // namespace
} // namespace ScriptMessageDestroyTests
