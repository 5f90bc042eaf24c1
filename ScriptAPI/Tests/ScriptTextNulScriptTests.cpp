// Script texts holding a NUL where the engine keeps or logs C strings: a
// class name with one names no script-made asset class, a name with one is
// refused and the object keeps its name, and the message of an exception a
// finalizer raised is logged whole (each NUL as "\0", a lone surrogate half
// as U+FFFD).
#include <functional>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/BaseObject/TestSupport/FrameDriver.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace ScriptTextNulScriptTests
{
namespace
{
using namespace SceneTest;

Ref<System::String> TextNulBytes(const std::string& bytes)
{
    return Durnex::NewStringWithLength(bytes.data(), static_cast<int32_t>(bytes.size()));
}

Ref<System::String> TextNulUnits(const std::u16string& units)
{
    return Durnex::NewStringUtf16(units.data(), static_cast<int32_t>(units.size()));
}

class ScriptTextNulTest : public Fixture
{
};

TEST_F(ScriptTextNulTest, CreateInstanceByANameHoldingANulMakesNothing)
{
    ASSERT_NE(CreateDurnexScriptForClass(Durnex::ClassOf<Notebook>()), nullptr);
    const struct
    {
        std::string name;
        const char* logged;
    } kCases[] = {
        {std::string("Notebook\0junk", 13), "Instance of Notebook\\0junk couldn't be created because there is no "
                                            "script with that name."},
        {std::string("Notebook\0", 9), "Instance of Notebook\\0 couldn't be created because there is no script "
                                       "with that name."},
        {std::string("\0Notebook", 9), "Instance of \\0Notebook couldn't be created because there is no script "
                                       "with that name."},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.logged);
        m_Log->Clear();
        Script([&] {
            EXPECT_EQ(E::ScriptableObject::CreateInstance(TextNulBytes(c.name)).Get(), nullptr);
            EXPECT_EQ(E::Resources::FindObjectsOfTypeAll<Notebook>()->Length(), 0);
        });
        EXPECT_EQ(m_Log->Errors(), std::vector<std::string>{c.logged});
    }
    // The name itself still makes one.
    m_Log->Clear();
    Ref<E::ScriptableObject> made;
    Script([&] { made = E::ScriptableObject::CreateInstance(S("Notebook")); });
    ASSERT_NE(made.Get(), nullptr);
    EXPECT_EQ(Durnex::ObjectClass(made.Get()), Durnex::ClassOf<Notebook>());
    EXPECT_EQ(m_Log->Count(), 0u);
    DestroyObjectImmediate(Native(made));
}

TEST_F(ScriptTextNulTest, ANameHoldingANulIsRefusedAndTheObjectKeepsItsName)
{
    const struct
    {
        std::u16string given;
        const char* shown;
    } kCases[] = {
        {std::u16string(u"Hero\0Villain", 12), "Hero\\0Villain"},
        {std::u16string(u"\0", 1), "\\0"},
        {std::u16string(u"Door\0", 5), "Door\\0"},
        {std::u16string(u"\0\xD800x", 3), "\\0\xEF\xBF\xBDx"},
    };
    Ref<E::GameObject> hero;
    Script([&] { hero = Durnex::New<E::GameObject>(S("Hero")); });
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.shown);
        m_Log->Clear();
        Script([&] {
            hero->set_name(TextNulUnits(c.given));
            EXPECT_EQ(Durnex::StringToUtf8(hero->get_name()), "Hero");
            EXPECT_EQ(Durnex::StringToUtf8(hero->get_transform()->get_name()), "Hero");
        });
        ASSERT_EQ(m_Log->Count(), 1u);
        const TestSupport::LoggedEntry entry = m_Log->Entries()[0];
        EXPECT_EQ(entry.mode, kLogModeError);
        EXPECT_EQ(entry.message, std::string("An object's name cannot hold a NUL character: the name \"") + c.shown +
                                     "\" is refused and the object keeps its name \"Hero\"");
        EXPECT_EQ(entry.instanceId, Native(hero)->GetInstanceID());
    }
    // A component's name is its game object's: refused there the same way.
    m_Log->Clear();
    Script([&] {
        hero->get_transform()->set_name(TextNulBytes(std::string("Side\0kick", 9)));
        EXPECT_EQ(Durnex::StringToUtf8(hero->get_name()), "Hero");
    });
    EXPECT_EQ(m_Log->Errors().size(), 1u);
    // A name without one is still taken as given.
    m_Log->Clear();
    Script([&] {
        hero->set_name(S("Villain"));
        EXPECT_EQ(Durnex::StringToUtf8(hero->get_name()), "Villain");
    });
    EXPECT_EQ(m_Log->Count(), 0u);
    DestroyObjectImmediate(Native(hero));
}

// A game object made with a name that holds a NUL is still made (the
// constructor does not refuse), with the error of a refused name, under the
// name it has when none is given; a lone surrogate half is U+FFFD as when
// the name is set.
TEST_F(ScriptTextNulTest, AGameObjectMadeWithANameHoldingANulHasTheDefaultName)
{
    const struct
    {
        std::u16string given;
        const char* name;
        const char* error;
    } kCases[] = {
        {std::u16string(u"Crate\0Lid", 9), "New Game Object",
         "An object's name cannot hold a NUL character: the name \"Crate\\0Lid\" is refused and the object keeps "
         "its name \"New Game Object\""},
        {std::u16string(u"Crate\xD800"), "Crate\xEF\xBF\xBD", nullptr},
        {std::u16string(u"Crate"), "Crate", nullptr},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        m_Log->Clear();
        Ref<E::GameObject> made;
        Script([&] {
            made = Durnex::New<E::GameObject>(TextNulUnits(c.given));
            EXPECT_EQ(Durnex::StringToUtf8(made->get_name()), c.name);
        });
        ASSERT_NE(Native(made), nullptr);
        EXPECT_STREQ(Native(made)->GetName(), c.name);
        if (c.error != nullptr)
        {
            EXPECT_EQ(m_Log->Errors(), std::vector<std::string>{c.error});
        }
        else
        {
            EXPECT_EQ(m_Log->Count(), 0u);
        }
        DestroyObjectImmediate(Native(made));
    }
}

// No tag name holds a NUL: a tag given with one is no defined tag (not the
// tag its text before the NUL names), raised as any undefined tag is.
TEST_F(ScriptTextNulTest, ATagHoldingANulIsNotDefined)
{
    Ref<E::GameObject> hero;
    Script([&] {
        hero = Durnex::New<E::GameObject>(S("Hero"));
        hero->set_tag(S("Player"));
    });
    const Ref<System::String> tag = TextNulBytes(std::string("Player\0x", 8));
    const std::vector<std::function<void()>> calls = {
        [&] { hero->set_tag(tag); },
        [&] { hero->get_transform()->CompareTag(tag); },
        [&] { E::GameObject::FindGameObjectWithTag(tag); },
        [&] { E::GameObject::FindGameObjectsWithTag(tag); },
    };
    for (size_t i = 0; i < calls.size(); ++i)
    {
        System::Exception* raised = RaisedBy(calls[i]);
        EXPECT_EQ(ClassNameOf(raised), "OrvelEngine.OrvelException") << i;
        EXPECT_EQ(MessageOf(raised), "Tag: Player\\0x is not defined!") << i;
    }
    Script([&] { EXPECT_EQ(Durnex::StringToUtf8(hero->get_tag()), "Player"); });
    DestroyObjectImmediate(Native(hero));
}

// No method name holds a NUL: invoking, starting, cancelling or stopping by
// such a name reaches no method, not the one its text before the NUL names.
TEST_F(ScriptTextNulTest, AMethodNameHoldingANulReachesNoMethod)
{
    Ref<Invoker> invoker;
    Script([&] { invoker = Durnex::New<E::GameObject>(S("Caller"))->AddComponent<Invoker>(); });
    const Ref<System::String> tick = TextNulBytes(std::string("Tick\0x", 6));
    const Ref<System::String> counting = TextNulBytes(std::string("Counting\0x", 10));
    m_Log->Clear();
    Script([&] {
        invoker->Invoke(tick, 0.0F);
        invoker->InvokeRepeating(tick, 0.0F, 1.0F);
        EXPECT_EQ(invoker->StartCoroutine(counting).Get(), nullptr);
    });
    EXPECT_EQ(invoker->steps, 0);
    EXPECT_EQ(m_Log->Errors(), std::vector<std::string>{"Coroutine 'Counting\\0x' couldn't be started!"});
    FrameDriver frames(*m_Clock);
    frames.RunFrames(3);
    EXPECT_EQ(invoker->ticks, 0);

    // Cancelling and stopping by such a name leave the real ones running.
    Script([&] {
        invoker->Invoke(S("Tick"), 0.0F);
        invoker->StartCoroutine(S("Counting"));
        invoker->CancelInvoke(tick);
        invoker->StopCoroutine(counting);
    });
    EXPECT_EQ(invoker->steps, 1);
    frames.RunFrames(3);
    EXPECT_EQ(invoker->ticks, 1);
    EXPECT_EQ(invoker->steps, 3);
}

// Objects whose finalizer raises an exception with the given message.
class NulRaisingFinalizer : public System::Object
{
public:
    static std::u16string& Message()
    {
        static std::u16string s_Message;
        return s_Message;
    }
    void Finalize() override { Durnex::RaiseRef(Durnex::New<System::Exception>(TextNulUnits(Message()))); }
};

constexpr const char* kNulFinalizerImage = "NulFinalizerScripts.dll";
constexpr int kNulFinalizerObjects = 16;

void RegisterNulFinalizerScripts(Durnex::Image* image)
{
    Durnex::OpenImage("OrvelEngine.dll");
    Durnex::ClassBuilder<NulRaisingFinalizer>(image, "", "NulRaisingFinalizer").Build();
}

__attribute__((noinline)) void MakeNulRaisingFinalizers()
{
    for (int i = 0; i < kNulFinalizerObjects; ++i)
        [[maybe_unused]] Ref<NulRaisingFinalizer> dropped = Durnex::New<NulRaisingFinalizer>();
}

__attribute__((noinline)) void ScrubNulFinalizerStack()
{
    volatile char area[64 * 1024];
    for (size_t i = 0; i < sizeof(area); i += 64)
        area[i] = 0;
}

class NulFinalizerTest : public Fixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartWithGameImage(kNulFinalizerImage, &RegisterNulFinalizerScripts));
    }
    void TearDown() override
    {
        std::u16string().swap(NulRaisingFinalizer::Message());
        Fixture::TearDown();
    }
};

TEST_F(NulFinalizerTest, TheMessageAFinalizerRaisedIsLoggedWhole)
{
    const struct
    {
        std::u16string message;
        const char* logged;
    } kCases[] = {
        {std::u16string(u"closed\0twice", 12), "closed\\0twice"},
        {std::u16string(u"half \xD800 and \xDC00"), "half \xEF\xBF\xBD and \xEF\xBF\xBD"},
        {std::u16string(u"\0\xDBFF\0", 3), "\\0\xEF\xBF\xBD\\0"},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.logged);
        NulRaisingFinalizer::Message() = c.message;
        m_Log->Clear();
        ASSERT_EQ(DurnexTest::RaisedBy([] { MakeNulRaisingFinalizers(); }), nullptr);
        ScrubNulFinalizerStack();
        Durnex::CollectGarbage();
        Durnex::CollectGarbage();
        Durnex::RunPendingFinalizers();
        const std::string expected =
            std::string("The finalizer of NulRaisingFinalizer raised System.Exception: ") + c.logged;
        const std::vector<std::string> errors = m_Log->Errors();
        // The collector scans conservatively: nearly all of them go.
        EXPECT_GE(errors.size(), static_cast<size_t>(kNulFinalizerObjects / 2));
        for (const std::string& error : errors)
        {
            EXPECT_EQ(error, expected);
        }
    }
}
} // namespace
} // namespace ScriptTextNulScriptTests
