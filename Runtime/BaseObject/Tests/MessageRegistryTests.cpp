// Handler registration, inherited handlers, the script forwarder, the
// class-by-message bit set and dispatch to one object.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/Messages/BuiltinMessages.h"
#include "Runtime/BaseObject/Messages/MessageRegistry.h"
#include "Runtime/BaseObject/Tests/TestClasses.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace BaseObjectTest::MessageRegistryTests
{
using TestSupport::LogCapture;

namespace
{
struct Call
{
    char handler;
    Object* receiver;
    int messageID;
    int32_t type;
    intptr_t data;
};

std::vector<Call>& Calls()
{
    static std::vector<Call> calls;
    return calls;
}

template<char Tag>
void Handler(Object* receiver, int messageID, MessageData& data)
{
    Calls().push_back({Tag, receiver, messageID, data.type, data.data});
}

// The forwarder answers "can handle" for every message; tag 'F'.
bool CanHandleAll(Object*, int, MessageData&)
{
    return true;
}

constexpr ClassID kScriptClass = test::DurnexBehaviour::kClassID;

class MessageRegistryTest : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        BuildMessageRegistry();
        Calls().clear();
    }
    void TearDown() override { DestroyMessageRegistry(); }

    // Starts again with empty tables, as after a fresh engine start.
    static void RestartRegistry()
    {
        DestroyMessageRegistry();
        BuildMessageRegistry();
        Calls().clear();
    }

    // The handler tags called when `message` is sent to `object`.
    static std::string TagsCalled(Object& object, const MessageIdentifier& message)
    {
        Calls().clear();
        MessageData data;
        SendMessageToObject(object, message, data);
        std::string tags;
        for (const Call& call : Calls())
            tags += call.handler;
        return tags;
    }
};
} // namespace

TEST_F(MessageRegistryTest, AHandlerGetsTheReceiverTheIdAndTheArgument)
{
    RegisterMessageHandler(test::Camera::kClassID, kOnTransformChanged, &Handler<'A'>, MessageIdentifier::kIntParameter);
    BuildMessageHandlerTables();
    test::Camera* camera = test::Create<test::Camera>();
    ASSERT_NE(camera, nullptr);

    MessageData data = MessageData::FromInt(-7);
    SendMessageToObject(*camera, kOnTransformChanged, data);
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].handler, 'A');
    EXPECT_EQ(Calls()[0].receiver, camera);
    EXPECT_EQ(Calls()[0].messageID, kOnTransformChanged.messageID);
    EXPECT_EQ(Calls()[0].type, MessageIdentifier::kIntParameter);
    EXPECT_EQ(static_cast<int32_t>(Calls()[0].data), -7);
    // Another message of the same class has no handler.
    EXPECT_EQ(TagsCalled(*camera, kOnLayersChanged), "");
}

TEST_F(MessageRegistryTest, ClassesInheritTheHandlersOfTheirBasesUnlessTheyHaveTheirOwn)
{
    RegisterMessageHandler(test::Component::kClassID, kOnLayersChanged, &Handler<'C'>, 0);
    RegisterMessageHandler(test::Component::kClassID, kOnTransformChanged, &Handler<'c'>, 0);
    RegisterMessageHandler(test::Behaviour::kClassID, kOnTransformChanged, &Handler<'B'>, 0);
    RegisterMessageHandler(test::Camera::kClassID, kOnLayersChanged, &Handler<'K'>, 0);
    BuildMessageHandlerTables();

    test::Camera* camera = test::Create<test::Camera>();
    test::Transform* transform = test::Create<test::Transform>();
    test::DurnexBehaviour* script = test::Create<test::DurnexBehaviour>();
    test::GameObject* gameObject = test::Create<test::GameObject>();
    struct Case
    {
        Object* receiver;
        const MessageIdentifier* message;
        const char* tags;
    };
    const Case cases[] = {
        {camera, &kOnLayersChanged, "K"},        {camera, &kOnTransformChanged, "B"},
        {script, &kOnLayersChanged, "C"},        {script, &kOnTransformChanged, "B"},
        {transform, &kOnLayersChanged, "C"},     {transform, &kOnTransformChanged, "c"},
        {gameObject, &kOnLayersChanged, ""},     {gameObject, &kOnTransformChanged, ""},
        {camera, &kForceRecreateCollider, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(ClassIdToName(c.receiver->GetClassID())) + " " + c.message->name);
        EXPECT_EQ(TagsCalled(*c.receiver, *c.message), c.tags);
        EXPECT_EQ(GetMessageRegistry().HasOwnHandler(c.receiver->GetClassID(), c.message->messageID), c.tags[0] != 0);
    }
}

TEST_F(MessageRegistryTest, AHandlerParameterTypeMustBeAnyOrTheMessages)
{
    struct Case
    {
        ClassID classId;
        const MessageIdentifier* message;
        int32_t handlerType;
        bool accepted;
    };
    const Case cases[] = {
        {test::Camera::kClassID, &kOnDidAddComponent, 0, true},
        {test::Camera::kClassID, &kOnDidAddComponent, 2, true},
        {test::Camera::kClassID, &kOnDidAddComponent, 4, false},
        {test::Camera::kClassID, &kOnDidAddComponent, MessageIdentifier::kIntParameter, false},
        {test::Camera::kClassID, &kOnJointBreak, MessageIdentifier::kFloatParameter, true},
        {test::Camera::kClassID, &kOnJointBreak, MessageIdentifier::kIntParameter, false},
        {test::Camera::kClassID, &kOnApplicationQuit, 1, false},
        // A mismatched handler on the script class does not fall back to its forwarder.
        {kScriptClass, &kOnTriggerEnter, 4, false},
        {kScriptClass, &kOnTriggerEnter, 56, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.message->name) + " with type " + std::to_string(c.handlerType));
        RestartRegistry();
        LogCapture log;
        RegisterMessageHandler(c.classId, *c.message, &Handler<'H'>, c.handlerType);
        RegisterScriptMessageForwarder(kScriptClass, &Handler<'F'>, &CanHandleAll);
        BuildMessageHandlerTables();

        const std::string mismatch = "The message: " + std::string(c.message->name) + " in the class with classID: " +
                                     std::to_string(c.classId) +
                                     " uses a parameter type that is different from the message's parameter type: " +
                                     std::to_string(c.handlerType) + " != " + std::to_string(c.message->parameter) + ".";
        EXPECT_EQ(log.HasError(mismatch), !c.accepted);
        EXPECT_EQ(log.Errors().size(), c.accepted ? 0u : 1u);
        EXPECT_EQ(GetMessageRegistry().HasMessageCallback(c.classId, c.message->messageID), c.accepted);

        Object* receiver = CreateObjectOfClass(c.classId, 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(receiver, nullptr);
        EXPECT_EQ(TagsCalled(*receiver, *c.message), c.accepted ? "H" : "");
        DeleteObject(receiver);
    }
}

TEST_F(MessageRegistryTest, TheScriptForwarderGetsExactlyTheMessagesMarkedForScripts)
{
    RegisterScriptMessageForwarder(kScriptClass, &Handler<'F'>, &CanHandleAll);
    RegisterMessageHandler(kScriptClass, kOnTriggerExit, &Handler<'H'>, 0);
    BuildMessageHandlerTables();
    test::DurnexBehaviour* script = test::Create<test::DurnexBehaviour>();
    ASSERT_NE(script, nullptr);

    EXPECT_EQ(TagsCalled(*script, kOnTriggerEnter), "F");
    EXPECT_EQ(Calls()[0].messageID, kOnTriggerEnter.messageID);
    EXPECT_EQ(TagsCalled(*script, kOnLayersChanged), "");
    // Its own handler comes before the forwarder.
    EXPECT_EQ(TagsCalled(*script, kOnTriggerExit), "H");

    const MessageRegistry& registry = GetMessageRegistry();
    EXPECT_EQ(registry.GetForwarder(kScriptClass), &Handler<'F'>);
    EXPECT_EQ(registry.GetCanHandle(kScriptClass), &CanHandleAll);
    for (int id = 0; id < registry.MessageCount(); ++id)
    {
        const MessageIdentifier& message = registry.MessageRecord(id);
        if (id == kOnTriggerExit.messageID)
            continue;
        SCOPED_TRACE(message.name);
        const bool forScripts = (message.options & MessageIdentifier::kSendToScripts) != 0;
        EXPECT_EQ(TagsCalled(*script, message), forScripts ? "F" : "");
    }
    // Classes that registered nothing do not share the forwarder.
    test::Camera* camera = test::Create<test::Camera>();
    EXPECT_EQ(TagsCalled(*camera, kOnTriggerEnter), "");
}

TEST_F(MessageRegistryTest, DispatchIsOneBitOfTheClassByMessageSet)
{
    RegisterMessageHandler(test::Component::kClassID, kOnLayersChanged, &Handler<'C'>, 0);
    RegisterMessageHandler(test::Behaviour::kClassID, kOnTransformChanged, &Handler<'B'>, 0);
    RegisterMessageHandler(test::TextAsset::kClassID, kOnDidModifyMesh, &Handler<'T'>, 0);
    RegisterScriptMessageForwarder(kScriptClass, &Handler<'F'>, &CanHandleAll);
    BuildMessageHandlerTables();

    const MessageRegistry& registry = GetMessageRegistry();
    // One table per class id up to the highest registered one.
    std::vector<ClassID> registered;
    CollectDerivedClassIds(Object::kClassID, registered, false);
    ASSERT_FALSE(registered.empty());
    const int classCount = registered.back() + 1;
    ASSERT_EQ(registry.ClassCount(), classCount);
    ASSERT_EQ(registry.MessageCount(), 60);

    auto expected = [](ClassID classId, int messageID) {
        if (FindClassRecord(classId) == nullptr)
            return false;
        if (messageID == kOnLayersChanged.messageID && IsClassDerivedFrom(classId, test::Component::kClassID))
            return true;
        if (messageID == kOnTransformChanged.messageID && IsClassDerivedFrom(classId, test::Behaviour::kClassID))
            return true;
        if (messageID == kOnDidModifyMesh.messageID && classId == test::TextAsset::kClassID)
            return true;
        return classId == kScriptClass &&
               (GetMessageRegistry().MessageRecord(messageID).options & MessageIdentifier::kSendToScripts) != 0;
    };
    for (int k = 0; k < registry.MessageCount(); ++k)
    {
        for (ClassID j = 0; j < classCount; ++j)
        {
            const bool bit = registry.IsBitSet(static_cast<uint32_t>(j + k * classCount));
            ASSERT_EQ(bit, expected(j, k)) << "class " << j << ", message " << registry.MessageName(k);
            ASSERT_EQ(registry.HasMessageCallback(j, k), bit);
        }
    }
    EXPECT_FALSE(registry.IsBitSet(static_cast<uint32_t>(classCount * registry.MessageCount())));
    EXPECT_FALSE(registry.HasMessageCallback(classCount, kOnLayersChanged.messageID));
    EXPECT_FALSE(registry.HasMessageCallback(-1, kOnLayersChanged.messageID));
    EXPECT_FALSE(registry.HasMessageCallback(test::Camera::kClassID, -1));
    EXPECT_FALSE(registry.HasMessageCallback(test::Camera::kClassID, registry.MessageCount()));

    // Sending calls exactly where the bit is set.
    std::vector<ClassID> creatable;
    CollectDerivedClassIds(Object::kClassID, creatable, true);
    for (ClassID classId : creatable)
    {
        Object* object = CreateObjectOfClass(classId, 0, kMemBaseObject, kCreateObjectDefault);
        if (object == nullptr)
            continue;
        for (int k = 0; k < registry.MessageCount(); ++k)
            EXPECT_EQ(!TagsCalled(*object, registry.MessageRecord(k)).empty(), registry.HasMessageCallback(classId, k))
                << ClassIdToName(classId) << " " << registry.MessageName(k);
        DeleteObject(object);
    }
}

TEST_F(MessageRegistryTest, MisuseIsReportedAndChangesNothing)
{
    test::Camera* camera = test::Create<test::Camera>();
    ASSERT_NE(camera, nullptr);
    LogCapture log;
    // Not numbered: neither registered nor sent.
    RegisterMessageHandler(test::Camera::kClassID, kOnDestroyedComponent, &Handler<'D'>, 0);
    EXPECT_EQ(log.CountErrorsStartingWith("The message OnDestroyedComponent has no id and cannot be registered."), 1u);
    RegisterMessageHandler(-1, kOnLayersChanged, &Handler<'X'>, 0);
    RegisterMessageHandler(kClassIdCount, kOnLayersChanged, &Handler<'X'>, 0);
    RegisterScriptMessageForwarder(500, &Handler<'X'>, &CanHandleAll);
    EXPECT_EQ(log.CountErrorsStartingWith("A message handler is registered for the class with classID: -1, which is not a valid class id."), 1u);
    EXPECT_EQ(log.CountErrorsStartingWith("A message handler is registered for the class with classID: 236, which is not a valid class id."), 1u);
    EXPECT_EQ(log.CountErrorsStartingWith("A message forwarder is registered for the class with classID: 500"), 1u);
    RegisterMessageHandler(test::Camera::kClassID, kOnLayersChanged, nullptr, 0);
    EXPECT_EQ(log.CountErrorsStartingWith("A null handler for the message OnLayersChanged cannot be registered."), 1u);

    BuildMessageHandlerTables();
    RegisterMessageHandler(test::Camera::kClassID, kOnLayersChanged, &Handler<'L'>, 0);
    EXPECT_EQ(log.CountErrorsStartingWith("A message handler is registered for the class with classID: 20 after the message handler tables were built."), 1u);
    BuildMessageHandlerTables();
    EXPECT_EQ(log.CountErrorsStartingWith("The message handler tables are already built."), 1u);
    EXPECT_EQ(log.Errors().size(), 7u);

    EXPECT_EQ(TagsCalled(*camera, kOnLayersChanged), "");
    EXPECT_EQ(TagsCalled(*camera, kOnDestroyedComponent), "");
    EXPECT_EQ(log.CountErrorsStartingWith("The message OnDestroyedComponent has no id and cannot be sent."), 1u);
    for (ClassID classId = 0; classId < GetMessageRegistry().ClassCount(); ++classId)
        for (int k = 0; k < GetMessageRegistry().MessageCount(); ++k)
            ASSERT_FALSE(GetMessageRegistry().HasMessageCallback(classId, k));
}

TEST_F(MessageRegistryTest, WithoutARegistryNothingIsRegisteredOrCalled)
{
    DestroyMessageRegistry();
    test::Camera* camera = test::Create<test::Camera>();
    ASSERT_NE(camera, nullptr);
    LogCapture log;
    RegisterScriptMessageForwarder(test::Camera::kClassID, &Handler<'F'>, &CanHandleAll);
    EXPECT_EQ(log.CountErrorsStartingWith("A message forwarder is registered for the class with classID: 20 before the message registry was built."), 1u);
    BuildMessageHandlerTables();
    EXPECT_EQ(log.CountErrorsStartingWith("The message handler tables cannot be built before the message registry."), 1u);
    // Senders before start-up or after shutdown do nothing, quietly.
    log.Clear();
    EXPECT_FALSE(HasMessageRegistry());
    EXPECT_EQ(TagsCalled(*camera, kOnTriggerEnter), "");
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ(GetMessageRegistry().GetMessageCallback(test::Camera::kClassID, 0), nullptr);
    EXPECT_EQ(GetMessageRegistry().GetForwarder(test::Camera::kClassID), nullptr);
    EXPECT_EQ(GetMessageRegistry().MessageIDFromName("OnTriggerEnter"), -1);
}

TEST(MessageDataTest, ValuesAreKeptInTheDataWord)
{
    for (int32_t value : {0, 1, -1, 123456, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()})
    {
        const MessageData data = MessageData::FromInt(value);
        EXPECT_EQ(data.type, MessageIdentifier::kIntParameter);
        EXPECT_EQ(data.GetInt(), value);
        EXPECT_EQ(data.scriptObject, nullptr);
    }
    for (bool value : {false, true})
    {
        const MessageData data = MessageData::FromBool(value);
        EXPECT_EQ(data.type, MessageIdentifier::kBoolParameter);
        EXPECT_EQ(data.GetBool(), value);
        EXPECT_EQ(data.GetInt(), value ? 1 : 0);
    }
    for (float value : {0.0f, -0.0f, 1.5f, -3.25e-20f, std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity()})
    {
        const MessageData data = MessageData::FromFloat(value);
        EXPECT_EQ(data.type, MessageIdentifier::kFloatParameter);
        EXPECT_EQ(data.GetFloat(), value);
        EXPECT_EQ(std::signbit(data.GetFloat()), std::signbit(value));
    }
    EXPECT_TRUE(std::isnan(MessageData::FromFloat(std::numeric_limits<float>::quiet_NaN()).GetFloat()));

    int object = 0;
    const MessageData data = MessageData::FromObject(reinterpret_cast<Object*>(&object), 56);
    EXPECT_EQ(data.type, 56);
    EXPECT_EQ(data.GetPointer<int>(), &object);
    const MessageData empty;
    EXPECT_EQ(empty.type, 0);
    EXPECT_EQ(empty.data, 0);
}

TEST_F(MessageRegistryTest, AHandlerSwitchedOffIsNotCalledUntilItIsSwitchedOnAgain)
{
    RegisterMessageHandler(test::Camera::kClassID, kOnTransformChanged, &Handler<'A'>, MessageIdentifier::kIntParameter);
    RegisterMessageHandler(test::Component::kClassID, kOnLayersChanged, &Handler<'C'>, 0);
    RegisterScriptMessageForwarder(kScriptClass, &Handler<'F'>, &CanHandleAll);
    BuildMessageHandlerTables();
    test::Camera* camera = test::Create<test::Camera>();
    test::Transform* transform = test::Create<test::Transform>();
    test::DurnexBehaviour* script = test::Create<test::DurnexBehaviour>();
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(transform, nullptr);
    ASSERT_NE(script, nullptr);
    MessageRegistry& registry = GetMessageRegistry();

    registry.SetHandlerEnabled(test::Camera::kClassID, kOnTransformChanged.messageID, false);
    EXPECT_EQ(TagsCalled(*camera, kOnTransformChanged), "");
    EXPECT_FALSE(registry.HasMessageCallback(test::Camera::kClassID, kOnTransformChanged.messageID));
    // Only that class's bit: the camera's inherited handler of another message stays.
    EXPECT_EQ(TagsCalled(*camera, kOnLayersChanged), "C");
    EXPECT_EQ(TagsCalled(*transform, kOnLayersChanged), "C");
    EXPECT_EQ(registry.GetEnabledHandler(test::Camera::kClassID, kOnTransformChanged.messageID), nullptr);
    registry.SetHandlerEnabled(test::Camera::kClassID, kOnTransformChanged.messageID, true);
    EXPECT_EQ(TagsCalled(*camera, kOnTransformChanged), "A");
    EXPECT_EQ(registry.GetEnabledHandler(test::Camera::kClassID, kOnTransformChanged.messageID), &Handler<'A'>);

    // A class without a handler (or a forwarder for a script message) is never
    // switched on: sending would find nothing to call.
    registry.SetHandlerEnabled(test::Transform::kClassID, kOnTransformChanged.messageID, true);
    EXPECT_FALSE(registry.HasMessageCallback(test::Transform::kClassID, kOnTransformChanged.messageID));
    EXPECT_EQ(TagsCalled(*transform, kOnTransformChanged), "");
    ASSERT_FALSE(registry.HasMessageCallback(kScriptClass, kForceRecreateCollider.messageID));
    registry.SetHandlerEnabled(kScriptClass, kForceRecreateCollider.messageID, true);
    EXPECT_EQ(TagsCalled(*script, kForceRecreateCollider), "") << "the forwarder takes script messages only";
    registry.SetHandlerEnabled(kScriptClass, kOnTriggerEnter.messageID, false);
    EXPECT_EQ(TagsCalled(*script, kOnTriggerEnter), "");
    EXPECT_EQ(registry.GetEnabledHandler(kScriptClass, kOnTriggerEnter.messageID), nullptr);
    registry.SetHandlerEnabled(kScriptClass, kOnTriggerEnter.messageID, true);
    EXPECT_EQ(TagsCalled(*script, kOnTriggerEnter), "F");
    EXPECT_EQ(registry.GetEnabledHandler(kScriptClass, kOnTriggerEnter.messageID), &Handler<'F'>);
    EXPECT_EQ(registry.GetEnabledHandler(test::Transform::kClassID, kOnTransformChanged.messageID), nullptr);

    // Ids out of range change nothing.
    for (ClassID classId : {-1, registry.ClassCount(), 100000})
        registry.SetHandlerEnabled(classId, kOnTransformChanged.messageID, true);
    for (int messageID : {-1, registry.MessageCount()})
        registry.SetHandlerEnabled(test::Camera::kClassID, messageID, false);
    EXPECT_EQ(TagsCalled(*camera, kOnTransformChanged), "A");
    for (ClassID classId : {-1, registry.ClassCount(), 100000})
        EXPECT_EQ(registry.GetEnabledHandler(classId, kOnTransformChanged.messageID), nullptr);
    for (int messageID : {-1, registry.MessageCount()})
        EXPECT_EQ(registry.GetEnabledHandler(test::Camera::kClassID, messageID), nullptr);
}
} // namespace BaseObjectTest::MessageRegistryTests
