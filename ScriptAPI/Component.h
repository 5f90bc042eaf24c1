#pragma once
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "ScriptAPI/Object.h"

namespace Durnex
{
template<class T>
class ClassBuilder;
}

namespace OrvelEngine
{
class GameObject;
class Transform;

// Passed with every message; the engine does not read it.
enum class SendMessageOptions : int32_t
{
    RequireReceiver = 0,
    DontRequireReceiver = 1,
};

template<class T>
using List = System::Collections::Generic::List<Ref<T>>;

// OrvelEngine.Component: the base of every component. It reaches its owner
// game object, the owner's transform and the owner's other components.
// Typed accessors take the type of T; on a null receiver they raise the
// null-reference exception before any engine call (the Ref's -> does).
class Component : public Object
{
public:
    Ref<Transform> get_transform();
    Ref<GameObject> get_ownerGameObject();
    Ref<Component> get_camera();

    Ref<Component> GetComponent(Ref<System::Type> type);
    Ref<Component> GetComponent(Ref<System::String> typeName);
    Ref<Component> GetComponentInSelfOrChildren(Ref<System::Type> type);
    Ref<Durnex::Array<Ref<Component>>> GetComponentsInSelfAndChildren(Ref<System::Type> type, bool includeInactive);
    // Fills the list with the owner's components of the type, inactive ones included.
    void GetComponents(Ref<System::Type> type, Ref<List<Component>> results);
    bool CompareTag(Ref<System::String> tag);
    void SendMessage(Ref<System::String> methodName, Ref<System::Object> value, SendMessageOptions options);
    void SendMessage(Ref<System::String> methodName, SendMessageOptions options);
    void BroadcastMessage(Ref<System::String> methodName, Ref<System::Object> value, SendMessageOptions options);
    void BroadcastMessage(Ref<System::String> methodName, SendMessageOptions options);

    // Soft: a result that is not a T gives null.
    template<class T>
    Ref<T> GetComponent()
    {
        Ref<System::Type> type = Durnex::TypeOf<T>();
        return Durnex::As<T>(GetComponent(type));
    }
    // Strict: a result that is not a T raises the invalid-cast exception.
    template<class T>
    Ref<T> GetComponentInSelfOrChildren()
    {
        Ref<System::Type> type = Durnex::TypeOf<T>();
        return Durnex::Cast<T>(GetComponentInSelfOrChildren(type));
    }
    template<class T>
    Ref<Durnex::Array<Ref<T>>> GetComponents()
    {
        Ref<System::Type> type = Durnex::TypeOf<T>();
        PrepareArrayOf<T>();
        return ArrayOf<T>(GetComponentsWithCorrectReturnType(type.Get()));
    }
    template<class T>
    void GetComponents(Ref<List<T>> results)
    {
        Ref<System::Type> type = Durnex::TypeOf<T>();
        GetComponentsForListInternal(type.Get(), type.Get(), false, true, results.Get());
    }
    template<class T>
    Ref<Durnex::Array<Ref<T>>> GetComponentsInSelfAndChildren(bool includeInactive);
    template<class T>
    Ref<Durnex::Array<Ref<T>>> GetComponentsInSelfAndChildren()
    {
        return GetComponentsInSelfAndChildren<T>(false);
    }
    template<class T>
    void GetComponentsInSelfAndChildren(bool includeInactive, Ref<List<T>> results);
    template<class T>
    void GetComponentsInSelfAndChildren(Ref<List<T>> results)
    {
        GetComponentsInSelfAndChildren<T>(false, results);
    }

    // The script calls behind the members above.
    System::Array* GetComponentsWithCorrectReturnType(System::Object* type);
    void GetComponentsForListInternal(System::Object* searchType, System::Object* listElementType, bool recursive,
                                      bool includeInactive, System::Object* results);

protected:
    // The owner; a null owner raises the null-reference exception.
    Ref<GameObject> OwnerOrThrow();
};

void RegisterComponentTypes(Durnex::Image* image);
void DescribeComponentClass(Durnex::ClassBuilder<Component>& builder);
} // namespace OrvelEngine

// The typed members that go through the owner need the whole GameObject.
#include "ScriptAPI/GameObject.h"
