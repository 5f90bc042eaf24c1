// "OnParticleCollision" through the script path: game scripts on the
// systems' objects and on what they hit, whose handlers destroy game objects
// at once while the frame's messages go out. Each system still listed sends
// its pair in the same frame, whatever a handler before it destroyed.
#include <string>
#include <vector>
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Particles/Modules/CollisionModule.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "ScriptAPI/ParticleSystem.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace ParticleCollisionScriptTests
{
namespace E = OrvelEngine;
using Durnex::Ref;
using SceneTest::S;

namespace
{
constexpr const char* kImage = "ParticleCollisionScripts.dll";

// Notes "<own object> <- <other object>" for each message, then destroys
// the objects it was given, once.
class Splasher : public E::DurnexBehaviour
{
public:
    Ref<E::GameObject> doomed;
    Ref<E::GameObject> thenDoomed;
    static std::vector<std::string>& Heard()
    {
        static std::vector<std::string> s_Heard;
        return s_Heard;
    }
    void OnParticleCollision(Ref<E::GameObject> other)
    {
        const std::string self = Durnex::StringToUtf8(get_ownerGameObject()->get_name());
        Heard().push_back(self + " <- " + (other ? Durnex::StringToUtf8(other->get_name()) : std::string("null")));
        for (Ref<E::GameObject>* slot : {&doomed, &thenDoomed})
        {
            Ref<E::GameObject> target = *slot;
            *slot = Ref<E::GameObject>();
            if (target)
                E::Object::DestroyImmediate(target);
        }
    }
};

void RegisterCollisionScripts(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage("OrvelEngine.dll");
    ClassBuilder<Splasher>(image, "", "Splasher")
        .Parent<E::DurnexBehaviour>()
        .Field("doomed", &Splasher::doomed)
        .Field("thenDoomed", &Splasher::thenDoomed)
        .Method<&Splasher::OnParticleCollision>("OnParticleCollision")
        .Build();
}

class ParticleCollisionScriptTest : public SceneTest::Fixture
{
protected:
    void SetUp() override
    {
        Splasher::Heard().clear();
        ASSERT_NO_FATAL_FAILURE(StartWithGameImage(kImage, &RegisterCollisionScripts));
        m_SavedEnvironment = GetRenderEnvironment();
        RenderEnvironment environment = m_SavedEnvironment;
        environment.frameDeltaTime = [] { return 0.1F; };
        SetRenderEnvironment(environment);
    }
    void TearDown() override
    {
        DestroyScene();
        SetRenderEnvironment(m_SavedEnvironment);
        std::vector<std::string>().swap(Splasher::Heard());
        SceneTest::Fixture::TearDown();
    }

    // A root object made by script code with a listening script.
    static Ref<Splasher> AddListener(const char* name)
    {
        Ref<Splasher> splasher;
        Script([&] { splasher = Durnex::New<E::GameObject>(S(name))->AddComponent<Splasher>(); });
        return splasher;
    }
    // A playing system on `listener`'s object with one collision event
    // against `hit` waiting for this frame's messages.
    static void AddHittingSystem(const Ref<Splasher>& listener, const Ref<Splasher>& hit)
    {
        Ref<E::ParticleSystem> system;
        Script([&] { system = listener->get_ownerGameObject()->AddComponent<E::ParticleSystem>(); });
        ASSERT_TRUE(static_cast<bool>(system));
        ::ParticleSystem& native = *Native<::ParticleSystem>(system);
        native.GetSettings().playOnAwake = false;
        native.GetEmissionModule().rate.SetScalar(0.0F);
        native.GetCollisionModule().collisionMessages = true;
        native.GetParticles().SetCollectsCollisionEvents(true);
        native.Play(false);
        ParticleCollisionEvent event;
        event.receiverInstanceId = Native<Object>(hit)->GetInstanceID();
        native.GetParticles().AddCollisionEvent(event);
    }

    RenderEnvironment m_SavedEnvironment;
};

// Three systems listed A, B, C, each hitting its own wall; a handler of B's
// pair destroys objects. The list is reordered under the walk by what goes.
TEST_F(ParticleCollisionScriptTest, EverySystemStillListedSendsItsPairWhateverAHandlerBeforeItDestroyed)
{
    enum Doomed
    {
        kFirstSystem,
        kFirstSystemAndItself,
        kLastSystem,
    };
    struct Case
    {
        const char* name;
        bool wallOfB;  // the handler on B's wall (else on B's object)
        Doomed doomed;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"B destroys A", false, kFirstSystem,
         {"A <- WallA", "WallA <- A", "B <- WallB", "WallB <- B", "C <- WallC", "WallC <- C"}},
        {"B's wall destroys A", true, kFirstSystem,
         {"A <- WallA", "WallA <- A", "B <- WallB", "WallB <- B", "C <- WallC", "WallC <- C"}},
        {"B's wall destroys A, then B", true, kFirstSystemAndItself,
         {"A <- WallA", "WallA <- A", "B <- WallB", "WallB <- B", "C <- WallC", "WallC <- C"}},
        {"B destroys C", false, kLastSystem, {"A <- WallA", "WallA <- A", "B <- WallB", "WallB <- B"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<Splasher> a = AddListener("A"), b = AddListener("B"), cc = AddListener("C");
        Ref<Splasher> wallA = AddListener("WallA"), wallB = AddListener("WallB"), wallC = AddListener("WallC");
        ASSERT_NO_FATAL_FAILURE(AddHittingSystem(a, wallA));
        ASSERT_NO_FATAL_FAILURE(AddHittingSystem(b, wallB));
        ASSERT_NO_FATAL_FAILURE(AddHittingSystem(cc, wallC));
        Script([&] {
            Ref<Splasher> handler = c.wallOfB ? wallB : b;
            handler->doomed = (c.doomed == kLastSystem ? cc : a)->get_ownerGameObject();
            if (c.doomed == kFirstSystemAndItself)
                handler->thenDoomed = b->get_ownerGameObject();
        });
        Splasher::Heard().clear();
        ::ParticleSystem::FinishFrameUpdates();
        EXPECT_EQ(Splasher::Heard(), c.heard);
        DestroyScene();
    }
}
} // namespace
} // namespace ParticleCollisionScriptTests
