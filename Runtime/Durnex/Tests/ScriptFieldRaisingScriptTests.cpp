// Script code that raises while its object is transferred: a serialization
// callback and the constructor of an array element's class. The raise is
// logged and the transfer goes on with everything else.
#include "Runtime/Core/TestSupport/LogLineRecorder.h"
#include "Runtime/Durnex/TestSupport/ScriptFieldTestImage.h"

namespace
{
using namespace ScriptFieldTest;

class RaisingPart : public System::Object
{
public:
    int32_t value;
    void ctor()
    {
        value = 5;
        Durnex::ThrowInvalidOperationException("part constructor refused");
    }
};

class RaisingReceiver : public FieldTestBehaviour
{
public:
    int32_t first;
    Ref<Durnex::Array<Ref<RaisingPart>>> parts;
    int32_t last;
    void OnBeforeSerialize() { Durnex::ThrowInvalidOperationException("before serialize refused"); }
    void OnAfterDeserialize() { Durnex::ThrowInvalidOperationException("after deserialize refused"); }
};

void RegisterRaisingImage(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<RaisingPart>(image, "", "RaisingPart")
        .Serializable()
        .Field("value", &RaisingPart::value)
        .Constructor<&RaisingPart::ctor>()
        .Build();
    ClassBuilder<RaisingReceiver>(image, "", "RaisingReceiver")
        .Parent(EngineClass("DurnexBehaviour"))
        .Implements(EngineClass("ISerializationCallbackReceiver"))
        .Field("first", &RaisingReceiver::first)
        .Field("parts", &RaisingReceiver::parts)
        .Field("last", &RaisingReceiver::last)
        .Method<&RaisingReceiver::OnBeforeSerialize>("OnBeforeSerialize")
        .Method<&RaisingReceiver::OnAfterDeserialize>("OnAfterDeserialize")
        .Build();
}

class ScriptFieldRaisingScriptTest : public ScriptFieldFixture
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        DurnexTest::RegisterFixtureClasses();
        CallAllClassRegistrations();
        ASSERT_TRUE(DurnexTest::StartRuntimeWithImages({{"OrvelEngine.dll", &RegisterEngineImage},
                                                        {"GameScripts.dll", &RegisterGameImage},
                                                        {"RaisingScripts.dll", &RegisterRaisingImage}}));
        m_Manager = DurnexTest::InstallDurnexManager({"OrvelEngine.dll", "GameScripts.dll", "RaisingScripts.dll"});
        m_Log.emplace();
        // Script exceptions go straight to the log handlers.
        ClearLogHandlers();
        AddLogHandler(TestSupport::RecordLogLine);
        TestSupport::LoggedLines().clear();
    }
    void TearDown() override
    {
        ClearLogHandlers();
        TestSupport::LoggedLines().clear();
        ScriptFieldFixture::TearDown();
    }

    static ScriptClass RaisingClass(const char* name)
    {
        return Durnex::FindClass(Durnex::FindOpenImage("RaisingScripts.dll"), "", name);
    }

    // The test image has no stack trace helpers: an exception logs an empty text.
    static int ExceptionsLogged() { return TestSupport::CountLogged(kLogKindException, ""); }
};

TEST_F(ScriptFieldRaisingScriptTest, RaisingCallbacksAndConstructorsAreLoggedAndTheTransferGoesOn)
{
    ScriptClass klass = RaisingClass("RaisingReceiver");
    ASSERT_NE(klass, nullptr);
    auto* receiver = static_cast<RaisingReceiver*>(NewScriptObject(klass));
    receiver->first = 3;
    receiver->last = 4;
    receiver->parts = Durnex::Array<Ref<RaisingPart>>::New(2);
    const std::vector<uint8_t> bytes = WriteScript(receiver, klass);
    // "OnBeforeSerialize", and each null element's new part, whose constructor
    // raised after setting its value: it is used all the same.
    EXPECT_EQ(ExceptionsLogged(), 3);
    std::vector<uint8_t> expected;
    for (int32_t value : {3, 2, 5, 5, 4})
        AppendValue<int32_t>(expected, value);
    EXPECT_EQ(bytes, expected);

    auto* copy = static_cast<RaisingReceiver*>(NewScriptObject(klass));
    std::vector<uint8_t> stored;
    for (int32_t value : {30, 2, 11, 12, 40})
        AppendValue<int32_t>(stored, value);
    const ReadOutcome outcome = ReadScript(stored, copy, klass);
    EXPECT_FALSE(outcome.outOfRange);
    EXPECT_EQ(outcome.end, stored.size());
    // The two new parts of the new array, then "OnAfterDeserialize".
    EXPECT_EQ(ExceptionsLogged(), 6);
    EXPECT_EQ(copy->first, 30);
    EXPECT_EQ(copy->last, 40);
    ASSERT_NE(copy->parts.Get(), nullptr);
    ASSERT_EQ(copy->parts->Length(), 2);
    for (int32_t i = 0; i < 2; ++i)
    {
        ASSERT_NE((*copy->parts)[i].Get(), nullptr);
        EXPECT_EQ((*copy->parts)[i]->value, 11 + i);
    }
}
} // namespace
