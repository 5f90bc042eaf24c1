// The built-in message records, their numbering and the reports of
// disagreeing definitions of one name.
#include <gtest/gtest.h>
#include <cstring>
#include <deque>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Messages/BuiltinMessages.h"
#include "Runtime/BaseObject/Messages/MessageList.h"
#include "Runtime/BaseObject/Messages/MessageRegistry.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
using TestSupport::LogCapture;

namespace
{
struct ExpectedMessage
{
    const MessageIdentifier* record;
    const char* name;
    int id;
    int32_t parameter;
    int32_t options;
    const char* scriptParameterClass;
};

// Every built-in record in declaration order, with the id numbering gives it.
const std::vector<ExpectedMessage>& ExpectedBuiltins()
{
    static const std::vector<ExpectedMessage> expected = {
        {&kOnTriggerEnter, "OnTriggerEnter", 50, 56, 1, nullptr},
        {&kOnTriggerExit, "OnTriggerExit", 52, 56, 1, nullptr},
        {&kOnTriggerStay, "OnTriggerStay", 54, 56, 1, nullptr},
        {&kOnCollisionEnter, "OnCollisionEnter", 12, 100004, 1, nullptr},
        {&kOnCollisionExit, "OnCollisionExit", 14, 100004, 1, nullptr},
        {&kOnCollisionStay, "OnCollisionStay", 16, 100004, 1, nullptr},
        {&kOnCollisionEnter2D, "OnCollisionEnter2D", 13, 100007, 1, nullptr},
        {&kOnCollisionExit2D, "OnCollisionExit2D", 15, 100007, 1, nullptr},
        {&kOnCollisionStay2D, "OnCollisionStay2D", 17, 100007, 1, nullptr},
        {&kOnTriggerEnter2D, "OnTriggerEnter2D", 51, 53, 1, nullptr},
        {&kOnTriggerExit2D, "OnTriggerExit2D", 53, 53, 1, nullptr},
        {&kOnTriggerStay2D, "OnTriggerStay2D", 55, 53, 1, nullptr},
        {&kOnJointBreak, "OnJointBreak", 33, 100002, 1, nullptr},
        {&kOnTransformChanged, "OnTransformChanged", 47, 100000, 0, nullptr},
        {&kOnBeforeTransformParentChanged, "OnBeforeTransformParentChanged", 9, 0, 1, nullptr},
        {&kOnTransformParentChanged, "OnTransformParentChanged", 49, 0, 1, nullptr},
        {&kOnTransformChildrenChanged, "OnTransformChildrenChanged", 48, 0, 1, nullptr},
        {&kOnParticleCollision, "OnParticleCollision", 37, 1, 1, nullptr},
        {&kOnDidModifyMeshValidity, "OnDidModifyMeshValidity", 26, 0, 0, nullptr},
        {&kOnDidModifyMeshDelete, "OnDidModifyMeshDelete", 25, 43, 0, nullptr},
        {&kOnDidModifyMeshBounds, "OnDidModifyMeshBounds", 24, 0, 0, nullptr},
        {&kOnDidModifyMesh, "OnDidModifyMesh", 23, 0, 0, nullptr},
        {&kOnLayersChanged, "OnLayersChanged", 34, 0, 0, nullptr},
        {&kOnDestroyedComponent, "OnDestroyedComponent", -1, 0, 2, nullptr},
        {&kOnDidAddComponent, "OnDidAddComponent", 20, 2, 0, nullptr},
        {&kOnBecameVisible, "OnBecameVisible", 8, 0, 1, nullptr},
        {&kOnBecameInvisible, "OnBecameInvisible", 7, 0, 1, nullptr},
        {&kOnWillRenderObject, "OnWillRenderObject", 56, 0, 5, nullptr},
        {&kOnPreCull, "OnPreCull", 41, 0, 5, nullptr},
        {&kOnPostRender, "OnPostRender", 40, 0, 5, nullptr},
        {&kOnPreRender, "OnPreRender", 42, 0, 5, nullptr},
        {&kOnControllerColliderHit, "OnControllerColliderHit", 19, 100003, 1, nullptr},
        {&kOnAnimatorMove, "OnAnimatorMove", 2, 0, 5, nullptr},
        {&kOnAnimatorMoveBuiltin, "OnAnimatorMoveBuiltin", 3, 100006, 0, nullptr},
        {&kOnAnimatorIK, "OnAnimatorIK", 1, 100000, 5, nullptr},
        {&kForceRecreateCollider, "ForceRecreateCollider", 0, 0, 0, nullptr},
        {&kRecreateRigidBodyDependencies2D, "RecreateRigidBodyDependencies2D", 57, 50, 0, nullptr},
        {&kOnServerInitialized, "OnServerInitialized", 45, 100000, 1, "NetworkPlayer"},
        {&kOnPlayerConnected, "OnPlayerConnected", 38, 100000, 1, "NetworkPlayer"},
        {&kOnConnectedToServer, "OnConnectedToServer", 18, 0, 1, nullptr},
        {&kOnPlayerDisconnected, "OnPlayerDisconnected", 39, 100000, 1, "NetworkPlayer"},
        {&kOnDisconnectedFromServer, "OnDisconnectedFromServer", 30, 100000, 1, "NetworkDisconnection"},
        {&kOnFailedToConnect, "OnFailedToConnect", 31, 100000, 1, "NetworkConnectionError"},
        {&kOnFailedToConnectToMasterServer, "OnFailedToConnectToMasterServer", 32, 100000, 1, "NetworkConnectionError"},
        {&kOnDisconnectedFromMasterServer, "OnDisconnectedFromMasterServer", 29, 100000, 1, "NetworkDisconnection"},
        {&kOnMasterServerEvent, "OnMasterServerEvent", 36, 100000, 1, "MasterServerEvent"},
        {&kOnLevelWasLoaded, "OnLevelWasLoaded", 35, 100000, 1, nullptr},
        {&kOnApplicationPause, "OnApplicationPause", 5, 100001, 1, nullptr},
        {&kOnApplicationFocus, "OnApplicationFocus", 4, 100001, 1, nullptr},
        {&kOnApplicationQuit, "OnApplicationQuit", 6, 0, 1, nullptr},
        {&kOnTerrainChanged, "OnTerrainChanged", 46, 100000, 1, "TerrainChangedFlags"},
        {&kSetLightmapIndex, "SetLightmapIndex", 58, 100000, 1, nullptr},
        {&kShiftLightmapIndex, "ShiftLightmapIndex", 59, 100000, 1, nullptr},
        {&kOnDidModifyAnimatorController, "OnDidModifyAnimatorController", 21, 0, 0, nullptr},
        {&kOnDidModifyMotion, "OnDidModifyMotion", 27, 0, 0, nullptr},
        {&kOnDidVelocityChange, "OnDidVelocityChange", 28, 100005, 4, nullptr},
        {&kOnDidModifyAvatar, "OnDidModifyAvatar", 22, 0, 0, nullptr},
        {&kOnRectTransformRemoved, "OnRectTransformRemoved", 44, 0, 1, nullptr},
        {&kOnRectTransformDimensionsChange, "OnRectTransformDimensionsChange", 43, 0, 1, nullptr},
        {&kOnCanvasGroupChanged, "OnCanvasGroupChanged", 10, 0, 1, nullptr},
        {&kOnCanvasHierarchyChanged, "OnCanvasHierarchyChanged", 11, 0, 1, nullptr},
    };
    return expected;
}

std::string TextOrNull(const char* text)
{
    return text != nullptr ? std::string(text) : std::string("(null)");
}

std::string Definitions(const std::string& name)
{
    return "There are conflicting definitions of the message: " + name +
           ". The parameter of one message has to be the same across all definitions of that message.";
}

std::string ConflictingOptions(const std::string& name)
{
    return "There are conflicting options of the message: " + name;
}

// Records made while a test runs; the fixture takes them out of the global
// list again after the test.
std::deque<MessageIdentifier>& ExtraRecords()
{
    static std::deque<MessageIdentifier> records;
    return records;
}

std::vector<MessageIdentifier*> ListedRecords()
{
    std::vector<MessageIdentifier*> listed;
    ForEachMessageRecord([&](MessageIdentifier& record) { listed.push_back(&record); });
    return listed;
}

class MessageNumberingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_ListedAtStart = ListedRecords();
        RuntimeInitialize();
    }
    void TearDown() override
    {
        for (MessageIdentifier& record : ExtraRecords())
            RemoveMessageRecord(record);
        ExtraRecords().clear();
        DestroyMessageRegistry();
        ShutdownEngine();
        // A test that emptied the list gets the records it found listed again,
        // once the engine is down: their nodes then come from the allocator
        // that lasts the whole process, as at static initialisation.
        if (ListedRecords() != m_ListedAtStart)
        {
            DestroyMessageList();
            for (MessageIdentifier* record : m_ListedAtStart)
                AddMessageRecord(*record);
        }
    }

    std::vector<MessageIdentifier*> m_ListedAtStart;
};
} // namespace

TEST_F(MessageNumberingTest, RecordsAreListedInDeclarationOrderWithTheirFields)
{
    std::vector<const MessageIdentifier*> listed;
    ForEachMessageRecord([&](MessageIdentifier& record) { listed.push_back(&record); });

    const std::vector<ExpectedMessage>& expected = ExpectedBuiltins();
    ASSERT_EQ(listed.size(), static_cast<size_t>(kBuiltinMessageCount));
    ASSERT_EQ(expected.size(), listed.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(listed[i], expected[i].record);
        EXPECT_STREQ(listed[i]->name, expected[i].name);
        EXPECT_EQ(listed[i]->parameter, expected[i].parameter);
        EXPECT_EQ(listed[i]->options, expected[i].options);
        EXPECT_EQ(TextOrNull(listed[i]->scriptParameterClassName), TextOrNull(expected[i].scriptParameterClass));
        // Nothing is numbered before the registry is built.
        EXPECT_EQ(listed[i]->messageID, -1);
    }
}

TEST_F(MessageNumberingTest, EveryBuiltinGetsItsIdAndTheRegistryHoldsACopy)
{
    LogCapture log;
    BuildMessageRegistry();
    EXPECT_TRUE(log.Errors().empty());
    const MessageRegistry& registry = GetMessageRegistry();
    ASSERT_EQ(registry.MessageCount(), 60);

    for (const ExpectedMessage& message : ExpectedBuiltins())
    {
        SCOPED_TRACE(message.name);
        EXPECT_EQ(message.record->messageID, message.id);
        EXPECT_EQ(registry.MessageIDFromName(message.name), message.id);
        if (message.id < 0)
            continue;
        EXPECT_STREQ(registry.MessageName(message.id), message.name);
        EXPECT_EQ(registry.MessageParameter(message.id), message.parameter);
        const MessageIdentifier& copy = registry.MessageRecord(message.id);
        EXPECT_NE(&copy, message.record);
        EXPECT_EQ(copy.messageID, message.id);
        EXPECT_EQ(copy.options, message.options);
        EXPECT_EQ(TextOrNull(copy.scriptParameterClassName), TextOrNull(message.scriptParameterClass));
    }
}

TEST_F(MessageNumberingTest, IdsFollowTheByteOrderOfTheNames)
{
    BuildMessageRegistry();
    const MessageRegistry& registry = GetMessageRegistry();
    ASSERT_GT(registry.MessageCount(), 1);
    for (int id = 1; id < registry.MessageCount(); ++id)
        EXPECT_LT(std::strcmp(registry.MessageName(id - 1), registry.MessageName(id)), 0)
            << registry.MessageName(id - 1) << " / " << registry.MessageName(id);
}

TEST_F(MessageNumberingTest, UnknownNamesAndIdsOutOfRangeAnswerNothing)
{
    BuildMessageRegistry();
    const MessageRegistry& registry = GetMessageRegistry();
    EXPECT_EQ(registry.MessageIDFromName("OnDestroyedComponent"), -1);
    EXPECT_EQ(registry.MessageIDFromName("ontriggerenter"), -1);
    EXPECT_EQ(registry.MessageIDFromName(""), -1);
    EXPECT_EQ(registry.MessageIDFromName(nullptr), -1);
    for (int id : {-1, 60, 1000})
    {
        EXPECT_EQ(registry.MessageName(id), nullptr);
        EXPECT_EQ(registry.MessageParameter(id), 0);
        EXPECT_EQ(registry.MessageRecord(id).messageID, -1);
    }
}

TEST_F(MessageNumberingTest, DisagreeingDefinitionsAreReportedAndTheFirstStays)
{
    struct Case
    {
        const char* what;
        int32_t secondParameter;
        const char* secondScriptClass;
        int32_t secondOptions;
        size_t definitionReports;
        size_t optionReports;
    };
    // The first definition of each name: parameter 100000, options 1, script class "First".
    const Case cases[] = {
        {"identical", 100000, "First", 1, 0, 0},
        {"parameter", 100002, "First", 1, 1, 0},
        {"script class", 100000, "Second", 1, 1, 0},
        {"script class missing", 100000, nullptr, 1, 1, 0},
        {"parameter and script class", 0, "Second", 1, 2, 0},
        {"options", 100000, "First", 5, 0, 1},
        {"everything", 56, nullptr, 0, 2, 1},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case's name sorts after every built-in and earlier case's name.
        const std::string name = std::string("ZTestMessage") + static_cast<char>('A' + index++);
        static std::deque<std::string> names;
        names.push_back(name);
        MessageIdentifier& first = ExtraRecords().emplace_back(names.back().c_str(), 1, 100000, "First");
        MessageIdentifier& second = ExtraRecords().emplace_back(names.back().c_str(), c.secondOptions, c.secondParameter, c.secondScriptClass);

        LogCapture log;
        BuildMessageRegistry();
        EXPECT_EQ(log.CountMessage(Definitions(name)), c.definitionReports);
        EXPECT_EQ(log.CountMessage(ConflictingOptions(name)), c.optionReports);

        const MessageRegistry& registry = GetMessageRegistry();
        const int id = registry.MessageIDFromName(name.c_str());
        ASSERT_GE(id, 60);
        EXPECT_EQ(first.messageID, id);
        EXPECT_EQ(second.messageID, id);
        EXPECT_EQ(registry.MessageParameter(id), 100000);
        EXPECT_EQ(registry.MessageRecord(id).options, 1);
        EXPECT_STREQ(registry.MessageRecord(id).scriptParameterClassName, "First");
        // The built-ins keep their places below the new names.
        EXPECT_EQ(kShiftLightmapIndex.messageID, 59);
        DestroyMessageRegistry();
    }
}

TEST_F(MessageNumberingTest, AnUnnumberedRecordNeitherConflictsNorTakesAnId)
{
    MessageIdentifier& unnumbered = ExtraRecords().emplace_back("OnTriggerEnter", 2, 7, "Other");
    MessageIdentifier& numberedLater = ExtraRecords().emplace_back("OnDestroyedComponent", 0, 0);
    LogCapture log;
    BuildMessageRegistry();
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ(unnumbered.messageID, -1);
    EXPECT_EQ(kOnTriggerEnter.messageID, GetMessageRegistry().MessageIDFromName("OnTriggerEnter"));
    EXPECT_EQ(GetMessageRegistry().MessageParameter(kOnTriggerEnter.messageID), 56);
    // A numbered definition of a name whose first record is unnumbered is numbered.
    const int id = GetMessageRegistry().MessageIDFromName("OnDestroyedComponent");
    EXPECT_GE(id, 0);
    EXPECT_EQ(numberedLater.messageID, id);
    EXPECT_EQ(kOnDestroyedComponent.messageID, -1);
    EXPECT_EQ(GetMessageRegistry().MessageCount(), 61);
}

TEST_F(MessageNumberingTest, TheRegistryCanBeDestroyedAndBuiltAgain)
{
    EXPECT_FALSE(HasMessageRegistry());
    EXPECT_EQ(GetMessageRegistry().MessageCount(), 0);
    BuildMessageRegistry();
    EXPECT_TRUE(HasMessageRegistry());
    {
        LogCapture log;
        BuildMessageRegistry();
        EXPECT_EQ(log.CountErrorsStartingWith("The message registry is already built."), 1u);
    }
    DestroyMessageRegistry();
    EXPECT_FALSE(HasMessageRegistry());
    EXPECT_EQ(GetMessageRegistry().MessageCount(), 0);
    EXPECT_EQ(GetMessageRegistry().MessageName(0), nullptr);
    BuildMessageRegistry();
    EXPECT_EQ(GetMessageRegistry().MessageCount(), 60);
    EXPECT_STREQ(GetMessageRegistry().MessageName(kOnCollisionEnter2D.messageID), "OnCollisionEnter2D");
}

TEST_F(MessageNumberingTest, DestroyingTheListForgetsEveryRecord)
{
    DestroyMessageList();
    size_t count = 0;
    ForEachMessageRecord([&](MessageIdentifier&) { ++count; });
    EXPECT_EQ(count, 0u);
    DestroyMessageList();
    MessageIdentifier& late = ExtraRecords().emplace_back("OnLateMessage", 0, 0);
    BuildMessageRegistry();
    EXPECT_EQ(GetMessageRegistry().MessageCount(), 1);
    EXPECT_EQ(late.messageID, 0);
}
