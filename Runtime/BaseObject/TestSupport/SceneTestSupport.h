#pragma once
// The engine started with the scene classes (GameObject, Component,
// Transform) and test classes (one stands in for a class not built yet),
// plus helpers to make small scenes and a shared log of what components
// were told.
//
// Test classes:
//   RecordingScriptForwarder (209)  a component with a script message
//                              forwarder that records every message it is
//                              given and answers "can handle" from a list
//                              of methods.
//   FakeRectTransform (224)    stand-in for the canvas module's transform.
//   RecordingComponent (200)   records AwakeAfterLoad, Deactivate,
//                              OnMessageInterestChanged, WillDestroy and the
//                              messages "OnDidAddComponent" and
//                              "OnLayersChanged", with hooks to act on them.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/AwakeAfterLoadQueue.h"
#include "Runtime/BaseObject/ClassCallbacks.h"
#include "Runtime/BaseObject/Component.h"
#include "Runtime/BaseObject/EditorExtension.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/GameObjectUtility.h"
#include "Runtime/BaseObject/Messages/BuiltinMessages.h"
#include "Runtime/BaseObject/Messages/MessageRegistry.h"
#include "Runtime/BaseObject/ObjectDefines.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/BaseObject/Transform/Transform.h"

// What the test classes were told, in order, as short lines such as
// "Awake A 8", "Deactivate B 0", "Interest A 3", "WillDestroy A",
// "OnDidAddComponent A B", "OnLayersChanged A", "Script S OnTriggerEnter".
inline std::vector<std::string>& SceneLog()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}

inline void RecordScene(const std::string& line)
{
    SceneLog().push_back(line);
}

// The lines of the log that start with `prefix` (e.g. "Awake ").
inline std::vector<std::string> SceneLogStartingWith(const std::string& prefix)
{
    std::vector<std::string> lines;
    for (const std::string& line : SceneLog())
    {
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line);
    }
    return lines;
}

// Position of the first line equal to `line`, or -1.
inline int SceneLogIndexOf(const std::string& line)
{
    const std::vector<std::string>& log = SceneLog();
    const auto found = std::find(log.begin(), log.end(), line);
    return found == log.end() ? -1 : static_cast<int>(found - log.begin());
}

// A component that records what it is told. `label` names it in the log
// (the game object's name when empty).
class RecordingComponent : public Component
{
    ORVEL_OBJECT_CLASS(RecordingComponent, Component, 200)
public:
    RecordingComponent(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass() { RegisterObjectClass<RecordingComponent>(&ProduceObject<RecordingComponent>, false); }
    static void InitializeClass()
    {
        RegisterMessageHandler(kClassID, kOnDidAddComponent, &OnDidAddComponentHandler, Component::kClassID);
        RegisterMessageHandler(kClassID, kOnLayersChanged, &OnLayersChangedHandler, 0);
    }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr); }

    std::string Label() const { return label.empty() ? std::string(GetName()) : label; }

    void AwakeAfterLoad(AwakeMode mode) override
    {
        Super::AwakeAfterLoad(mode);
        RecordScene("Awake " + Label() + " " + std::to_string(mode));
        if (onAwake)
            onAwake(*this, mode);
    }
    void Deactivate(DeactivateMode mode) override
    {
        RecordScene("Deactivate " + Label() + " " + std::to_string(mode));
        if (onDeactivate)
            onDeactivate(*this, mode);
    }
    uint32_t GetMessageInterestMask() override { return interestMask; }
    void OnMessageInterestChanged(uint32_t newMask) override
    {
        RecordScene("Interest " + Label() + " " + std::to_string(newMask));
    }
    void WillDestroy() override
    {
        RecordScene("WillDestroy " + Label());
        if (onWillDestroy)
            onWillDestroy(*this);
    }

    std::string label;
    uint32_t interestMask = 0;
    std::function<void(RecordingComponent&, int)> onAwake;
    std::function<void(RecordingComponent&, int)> onDeactivate;
    std::function<void(RecordingComponent&)> onWillDestroy;
    std::function<void(RecordingComponent&, Component*)> onDidAddComponent;

private:
    static std::string LabelOf(const Component* component)
    {
        if (component == nullptr)
            return "null";
        if (component->GetClassID() == kClassID)
            return static_cast<const RecordingComponent*>(component)->Label();
        return ClassIdToName(component->GetClassID());
    }
    static void OnDidAddComponentHandler(Object* receiver, int, MessageData& data)
    {
        RecordingComponent& self = *static_cast<RecordingComponent*>(receiver);
        Component* added = data.GetPointer<Component>();
        RecordScene("OnDidAddComponent " + self.Label() + " " + LabelOf(added));
        if (self.onDidAddComponent)
            self.onDidAddComponent(self, added);
    }
    static void OnLayersChangedHandler(Object* receiver, int, MessageData&)
    {
        RecordScene("OnLayersChanged " + static_cast<RecordingComponent*>(receiver)->Label());
    }
};

// A component with a script message forwarder, as the script component
// has, under a test class id: the forwarder records every message it is
// given ("Script <label> <message>") and keeps them; "can handle" answers
// whether the message is one of `scriptMethods`.
class RecordingScriptForwarder : public Component
{
    ORVEL_OBJECT_CLASS(RecordingScriptForwarder, Component, 209)
public:
    RecordingScriptForwarder(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

    static void RegisterClass()
    {
        RegisterObjectClass<RecordingScriptForwarder>(&ProduceObject<RecordingScriptForwarder>, false);
    }
    static void InitializeClass() { RegisterScriptMessageForwarder(kClassID, &Forward, &CanHandle); }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr); }

    std::string Label() const { return label.empty() ? std::string(GetName()) : label; }

    struct Received
    {
        int messageID;
        int32_t type;
        intptr_t data;
    };

    std::string label;
    std::vector<std::string> scriptMethods;
    std::vector<Received> received;

private:
    static void Forward(Object* receiver, int messageID, MessageData& data)
    {
        RecordingScriptForwarder& self = *static_cast<RecordingScriptForwarder*>(receiver);
        self.received.push_back({messageID, data.type, data.data});
        RecordScene("Script " + self.Label() + " " + GetMessageRegistry().MessageName(messageID));
    }
    static bool CanHandle(Object* receiver, int messageID, MessageData&)
    {
        const RecordingScriptForwarder& self = *static_cast<RecordingScriptForwarder*>(receiver);
        const std::string name = GetMessageRegistry().MessageName(messageID);
        return std::find(self.scriptMethods.begin(), self.scriptMethods.end(), name) != self.scriptMethods.end();
    }
};

// Stand-in for the canvas module's transform.
class FakeRectTransform : public Transform
{
    ORVEL_OBJECT_CLASS(FakeRectTransform, Transform, 224)
public:
    FakeRectTransform(MemoryLabel label, ObjectCreationMode mode) : Transform(label, mode) {}

    static void RegisterClass() { RegisterObjectClass<FakeRectTransform>(&ProduceObject<FakeRectTransform>, false); }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); }
};

// Starts the engine as the player does, with the scene classes and the
// test classes above; shuts the classes down again after the test.
class SceneTest : public ::testing::Test, private ShutsEngineDownAtEnd
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        SceneLog().clear();
        EditorExtension::RegisterClassCallbacks();
        GameObject::RegisterClassCallbacks();
        Component::RegisterClassCallbacks();
        Transform::RegisterClassCallbacks();
        RecordingComponent::RegisterClassCallbacks();
        RecordingScriptForwarder::RegisterClassCallbacks();
        FakeRectTransform::RegisterClassCallbacks();
        RegisterExtraClassCallbacks();
        CallAllClassRegistrations();
        BuildMessageRegistry();
        CallAllClassInits();
        CallAllClassPostInits();
        BuildMessageHandlerTables();
    }

    void TearDown() override { CallAllClassCleanups(); }

    // For fixtures that need more classes: add their callbacks here.
    virtual void RegisterExtraClassCallbacks() {}

    template<class T>
    static T& Make(MemoryLabel label = kMemBaseObject)
    {
        Object* object = CreateObjectOfClass(T::kClassID, 0, label, kCreateObjectDefault);
        EXPECT_NE(object, nullptr) << "class " << T::kClassID << " could not be created";
        object->ResetToDefaults();
        return *static_cast<T*>(object);
    }

    // A game object named `name` with a Transform (or, with the class id
    // 224, a FakeRectTransform), activated when `active`.
    static GameObject& MakeGameObject(const char* name, bool active = true, ClassID transformClass = Transform::kClassID)
    {
        GameObject& gameObject = Make<GameObject>();
        gameObject.SetName(name);
        if (transformClass == FakeRectTransform::kClassID)
            gameObject.AddComponentInternal(&Make<FakeRectTransform>());
        else
            gameObject.AddComponentInternal(&Make<Transform>());
        if (active)
            gameObject.Activate();
        return gameObject;
    }

    // A game object as reading leaves it: m_IsActive set, a Transform in
    // its list, nothing woken, linked or computed yet.
    static GameObject& MakeLoadedGameObject(const char* name)
    {
        GameObject& gameObject = Make<GameObject>();
        gameObject.SetName(name);
        gameObject.SetActiveFlagInternal(true);
        gameObject.AppendComponentEntry(&Make<Transform>());
        return gameObject;
    }

    // A new component of class T added with AddComponentInternal.
    template<class T>
    static T& AddComponent(GameObject& gameObject)
    {
        T& component = Make<T>();
        gameObject.AddComponentInternal(&component);
        return component;
    }

    static RecordingComponent& AddRecorder(GameObject& gameObject, const std::string& label = std::string())
    {
        RecordingComponent& recorder = Make<RecordingComponent>();
        recorder.label = label;
        gameObject.AddComponentInternal(&recorder);
        return recorder;
    }

    static Transform& TransformOf(GameObject& gameObject)
    {
        Transform* transform = gameObject.GetTransform();
        EXPECT_NE(transform, nullptr) << gameObject.GetName() << " has no transform";
        return *transform;
    }

    // Links `child` under `parent` (appended to its children) without any
    // notification, as loaded data would, then, when `refresh`, refreshes
    // the child's active state as a father change does. Also builds the
    // broken shapes (cycles) that only damaged data holds.
    static void LinkChildRaw(GameObject& parent, GameObject& child, bool refresh = true)
    {
        Transform& parentTransform = TransformOf(parent);
        Transform& childTransform = TransformOf(child);
        childTransform.GetParentLinkInternal() = &parentTransform;
        parentTransform.GetChildrenInternal().PushBack(LazyRef<Transform>(&childTransform));
        if (refresh)
            child.RefreshActiveState();
    }

    // Detaches and deletes every component, then the game object.
    static void DeleteGameObjectForTest(GameObject& gameObject) { DeleteGameObjectWithComponents(gameObject); }
};
