/*
 * Builds the class registry and message tables before each test and deletes the listed objects
 * after it. MakeRect puts a listener on a new object unless told not to; a message arriving there
 * makes a static handler append a line to the list behind CanvasHeard. Tests clear that list, act,
 * then compare it, so it shows just the step under test.
 */
#pragma once
// The engine started with the scene classes and the canvas classes, a
// listener component that records the canvas messages, and helpers that make
// game objects with rect transforms.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/RectTransform.h"

namespace canvastest
{
// What the listeners heard, as "<object> <message>" lines.
inline std::vector<std::string>& CanvasHeard()
{
    // One list for the whole program, since a static in an inline function is shared by all source
    // files; it outlives a test, so SetUp empties it.
    static std::vector<std::string> s_Heard;
    return s_Heard;
}

// Records the rect-transform and canvas-group messages it hears.
class CanvasMessageListener : public Component
{
    ORVEL_OBJECT_CLASS(CanvasMessageListener, Component, 201)
public:
    CanvasMessageListener(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass()
    {
        RegisterObjectClass<CanvasMessageListener>(&ProduceObject<CanvasMessageListener>, false);
    }
    static void InitializeClass()
    {
        RegisterMessageHandler(kClassID, kOnRectTransformDimensionsChange, &Heard, MessageIdentifier::kNoParameter);
        RegisterMessageHandler(kClassID, kOnRectTransformRemoved, &HeardRemoved, MessageIdentifier::kNoParameter);
        RegisterMessageHandler(kClassID, kOnCanvasGroupChanged, &HeardGroup, MessageIdentifier::kNoParameter);
    }
    static void RegisterClassCallbacks()
    {
        AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr);
    }

private:
    // For an object named Root this adds "Root dimensions"; lines keep the order of arrival, which
    // tests compare.
    static void Heard(Object* receiver, int, MessageData&)
    {
        CanvasHeard().push_back(std::string(static_cast<Component*>(receiver)->GetGameObject().GetName()) +
                                       " dimensions");
    }
    static void HeardRemoved(Object* receiver, int, MessageData&)
    {
        CanvasHeard().push_back(std::string(static_cast<Component*>(receiver)->GetGameObject().GetName()) +
                                       " removed");
    }
    static void HeardGroup(Object* receiver, int, MessageData&)
    {
        CanvasHeard().push_back(std::string(static_cast<Component*>(receiver)->GetGameObject().GetName()) + " group");
    }
};

// As a base, ShutsEngineDownAtEnd is destroyed only after TearDown has run.
class CanvasSceneTest : public ::testing::Test, private ShutsEngineDownAtEnd
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        CanvasHeard().clear();
        EditorExtension::RegisterClassCallbacks();
        GameObject::RegisterClassCallbacks();
        Component::RegisterClassCallbacks();
        Transform::RegisterClassCallbacks();
        RectTransform::RegisterClassCallbacks();
        CanvasGroup::RegisterClassCallbacks();
        Canvas::RegisterClassCallbacks();
        CanvasMessageListener::RegisterClassCallbacks();
        // Must stay above CallAllClassRegistrations, so that classes a derived fixture adds, such
        // as Camera in CanvasFitTest, go through the same stages.
        RegisterExtraClassCallbacks();
        CallAllClassRegistrations();
        BuildMessageRegistry();
        CallAllClassInits();
        CallAllClassPostInits();
        // Follows the inits because the listener registers its handlers in InitializeClass.
        BuildMessageHandlerTables();
    }
    void TearDown() override
    {
        // Newest first, so a child made under an existing parent goes before that parent.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            DeleteGameObjectWithComponents(**it);
        m_Made.clear();
        CallAllClassCleanups();
    }

    // For fixtures that need more classes: add their callbacks here.
    virtual void RegisterExtraClassCallbacks() {}

    // The result is not put in m_Made: attach it to a listed game object or delete it in the test.
    template<class T>
    T& Make()
    {
        Object* object = CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        object->ResetToDefaults();
        return *static_cast<T*>(object);
    }

    // An active game object with a RectTransform (and a listener), under
    // `parent` when given.
    RectTransform& MakeRect(const char* name, Transform* parent = nullptr, bool listen = true)
    {
        GameObject& gameObject = Make<GameObject>();
        gameObject.SetName(name);
        RectTransform& rect = Make<RectTransform>();
        gameObject.AddComponentInternal(&rect);
        if (listen)
            gameObject.AddComponentInternal(&Make<CanvasMessageListener>());
        gameObject.Activate();
        if (parent != nullptr)
            rect.SetParent(parent, kLocalPositionStays);
        m_Made.push_back(&gameObject);
        return rect;
    }

    // Plain pointers that TearDown deletes; a test may destroy components, but deleting a listed
    // game object itself would leave a dangling entry.
    std::vector<GameObject*> m_Made;
};
} // namespace canvastest
