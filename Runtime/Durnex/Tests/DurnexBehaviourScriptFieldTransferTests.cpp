// A script component's serialized form carries its script's fields after
// its own: written to a file and read back it gives an equal component, and
// remapping reaches the references the fields hold.
#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/CommonClassesTestImage.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"

namespace
{
using CommonClassesTest::EngineObjectLayout;
using Durnex::Ref;

// Sends a script component with an int, a float, a string and an object reference through writing,
// reading and remapping, and checks the script instance's fields afterwards. The tests fill the
// fields through the native Player layout, which RegisterFieldImage describes to the script
// runtime by name and member pointer. Each test makes the script asset first and stores it in
// m_Script, because MakePlayer takes the script from there.
constexpr const char* kFieldImageName = "FieldScripts.dll";

class Player : public EngineObjectLayout
{
public:
    int32_t score;
    float speed;
    Ref<System::String> title;
    // Refers to a script-side engine object; the tests compare it by the instance id of the native
    // object behind it.
    Ref<EngineObjectLayout> target;
};

void RegisterFieldImage(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage("OrvelEngine.dll");
    Class* behaviour = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    ClassBuilder<Player>(image, "", "Player")
        .Parent(behaviour)
        .Field("score", &Player::score)
        .Field("speed", &Player::speed)
        .Field("title", &Player::title)
        .Field("target", &Player::target)
        .Build();
}

class DurnexBehaviourScriptFieldTransferTest : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    void SetUp() override { StartScripts(&CommonClassesTest::RegisterEngineImage, kFieldImageName, &RegisterFieldImage); }
    void TearDown() override
    {
        // The components hold script instances, so they are deleted while the script runtime is
        // still running.
        DeleteSceneObjects();
        StopScripts();
    }

    // m_Script must be set before this is called, as it is dereferenced without a check. The
    // script goes on before the component joins the game object.
    DurnexBehaviour* MakePlayer(GameObject& gameObject)
    {
        DurnexBehaviour* behaviour = Make<DurnexBehaviour>();
        behaviour->SetScript(m_Script->GetInstanceID());
        gameObject.AddComponentInternal(behaviour);
        return behaviour;
    }
    // The cast is unchecked: the component must hold an instance, and its script class must be
    // Player.
    static Player& PlayerOf(DurnexBehaviour& behaviour) { return *static_cast<Player*>(behaviour.GetInstance()); }
    static std::vector<uint8_t> Write(DurnexBehaviour& behaviour)
    {
        return WriteBytes(0, [&](BinaryWriteTransfer& transfer) { behaviour.Transfer(transfer); });
    }

    DurnexScript* m_Script = nullptr;
};

TEST_F(DurnexBehaviourScriptFieldTransferTest, AFileWrittenAndReadBackGivesAnEqualComponent)
{
    ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kFieldImageName), "", "Player");
    ASSERT_NE(klass, nullptr);
    m_Script = CreateDurnexScriptForClass(klass);
    ASSERT_NE(m_Script, nullptr);

    GameObject& gameObject = MakeGameObject("Hero");
    DurnexBehaviour* written = MakePlayer(gameObject);
    Transform* transform = gameObject.GetTransform();
    ASSERT_NE(transform, nullptr);
    Player& source = PlayerOf(*written);
    source.score = 42;
    source.speed = -2.5f;
    source.title = Durnex::NewString("Ada");
    // Script fields hold script objects, not native pointers, so the transform is stored through
    // its script-side object.
    source.target = Ref<EngineObjectLayout>(static_cast<EngineObjectLayout*>(GetOrCreateScriptObject(transform)));
    written->SetBehaviourName(EngineString("saved"));

    TestSupport::TempDirectory folder("ScriptFieldTransfer");
    const std::string path = folder.Write("player.bytes", Write(*written));
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. Binary mode above keeps line-end translation away from the bytes.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());

    GameObject& other = MakeGameObject("Copy");
    DurnexBehaviour* read = Make<DurnexBehaviour>();
    other.AddComponentInternal(read);
    // The component has no script at this point, so the read itself has to set the script and make
    // the instance before there are fields to fill.
    ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { read->Transfer(transfer); }));

    EXPECT_EQ(read->GetScriptId(), m_Script->GetInstanceID());
    ASSERT_NE(read->GetInstance(), nullptr);
    Player& copy = PlayerOf(*read);
    EXPECT_EQ(copy.score, 42);
    // -2.5 has an exact binary form, so comparing without a tolerance is right.
    EXPECT_EQ(copy.speed, -2.5f);
    EXPECT_EQ(ScriptStringToUtf8(copy.title.Get()), EngineString("Ada"));
    EXPECT_EQ(GetScriptObjectInstanceId(copy.target.Get()), transform->GetInstanceID());
    EXPECT_EQ(read->GetBehaviourName(), EngineString("saved"));
    // Equal in every serialized byte.
    EXPECT_EQ(Write(*read), bytes);

    // Without the script's fields the stream would be shorter: they follow
    // the component's own.
    DurnexBehaviour* bare = Make<DurnexBehaviour>();
    // The name has a variable length, so both components get the same one; otherwise the size
    // comparison could reflect the name instead of the script's fields.
    bare->SetBehaviourName(EngineString("saved"));
    bare->SetEnabled(written->GetEnabled());
    EXPECT_GT(bytes.size(), Write(*bare).size());
    // It was never added to a game object, so the test deletes it itself.
    DeleteObject(bare);
}

TEST_F(DurnexBehaviourScriptFieldTransferTest, RemappingReachesTheScriptFieldReferences)
{
    ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kFieldImageName), "", "Player");
    m_Script = CreateDurnexScriptForClass(klass);
    ASSERT_NE(m_Script, nullptr);
    GameObject& gameObject = MakeGameObject("Hero");
    DurnexBehaviour* behaviour = MakePlayer(gameObject);
    GameObject& elsewhere = MakeGameObject("Elsewhere");
    Transform* from = gameObject.GetTransform();
    Transform* to = elsewhere.GetTransform();
    PlayerOf(*behaviour).target = Ref<EngineObjectLayout>(static_cast<EngineObjectLayout*>(GetOrCreateScriptObject(from)));

    // Just the transform's id is mapped. The script's id is not in the table and has to come
    // through unchanged, which the last check covers.
    MappingIdFunctor functor({{from->GetInstanceID(), to->GetInstanceID()}});
    // The second argument turns on write-back; with false the references would be visited but not
    // replaced.
    ReferenceRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&functor);
    behaviour->Transfer(transfer);

    // The functor is asked about other references too, such as the script, so the target's id is
    // searched for instead of expected at a fixed position.
    bool askedForTarget = false;
    for (const auto& asked : functor.m_Asked)
        askedForTarget |= asked.first == from->GetInstanceID();
    EXPECT_TRUE(askedForTarget);
    EXPECT_EQ(GetScriptObjectInstanceId(PlayerOf(*behaviour).target.Get()), to->GetInstanceID());
    // The script reference went through the same mapping and stayed.
    EXPECT_EQ(behaviour->GetScriptId(), m_Script->GetInstanceID());
}
} // namespace
