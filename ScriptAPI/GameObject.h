/*
 * Declares the script-side game object and turns typed component searches into calls that work on
 * runtime types. The templates look up the runtime type of T, pass it to a member that isn't a
 * template, and give the result back as T. Array searches end in GetComponentsInternal and list
 * searches in GetComponentsForListInternal, where boolean flags choose the reach, the direction
 * and whether inactive objects count. The Component templates at the end are defined here because
 * their bodies need the complete GameObject.
 */
#pragma once
#include "ScriptAPI/Component.h"

namespace OrvelEngine
{
// A declaration is enough here, since get_transform only names Transform inside a Ref return type.
class Transform;

// The shapes CreatePrimitive builds.
enum class PrimitiveType : int32_t
{
    // The values are written out, so moving an entry leaves its number alone: Cube stays 3
    // wherever it stands.
    Sphere = 0,
    Capsule = 1,
    Cylinder = 2,
    Cube = 3,
    Plane = 4,
    Quad = 5,
};

// OrvelEngine.GameObject: makes game objects, finds them by name and tag,
// and reaches their components, layer, tag and activity.
class GameObject : public Object
{
public:
    // "New Game Object" with a Transform.
    void ctor();
    void ctor(Ref<System::String> name);
    // The components are added in order; a null list raises after the
    // game object exists.
    void ctor(Ref<System::String> name, Ref<Durnex::Array<Ref<System::Type>>> components);

    Ref<Component> AddComponent(Ref<System::Type> type);
    static Ref<GameObject> CreatePrimitive(PrimitiveType type);

    Ref<Component> GetComponent(Ref<System::Type> type);
    Ref<Component> GetComponent(Ref<System::String> typeName);
    // Depth first, pre-order; only objects active in the hierarchy match.
    Ref<Component> GetComponentInSelfOrChildren(Ref<System::Type> type);
    Ref<Durnex::Array<Ref<Component>>> GetComponentsInSelfAndChildren(Ref<System::Type> type);
    Ref<Durnex::Array<Ref<Component>>> GetComponentsInSelfAndChildren(Ref<System::Type> type, bool includeInactive);

    Ref<Transform> get_transform();
    Ref<Component> get_camera();
    Ref<Component> get_renderer();
    int32_t get_layer();
    void set_layer(int32_t layer);
    void SetActive(bool active);
    bool get_activeSelf();
    bool get_activeInHierarchy();
    void set_isStatic(bool isStatic);
    Ref<System::String> get_tag();
    void set_tag(Ref<System::String> tag);
    // Wraps this object in a new Ref, with no call into the engine.
    Ref<GameObject> get_selfGameObject() { return Ref<GameObject>(this); }

    static Ref<GameObject> FindGameObjectWithTag(Ref<System::String> tag);
    static Ref<Durnex::Array<Ref<GameObject>>> FindGameObjectsWithTag(Ref<System::String> tag);
    static Ref<GameObject> Find(Ref<System::String> path);

    void SendMessage(Ref<System::String> methodName, Ref<System::Object> value, SendMessageOptions options);
    void SendMessage(Ref<System::String> methodName, SendMessageOptions options);
    void BroadcastMessage(Ref<System::String> methodName, Ref<System::Object> value, SendMessageOptions options);

    template<class T>
    Ref<T> GetComponent()
    {
        // The argument selects the overload that takes a type, so the search itself lives in one
        // place and the template adds only the typed result.
        Ref<System::Type> type = Durnex::TypeOf<T>();
        return Durnex::As<T>(GetComponent(type));
    }
    template<class T>
    Ref<T> GetComponentInSelfOrChildren()
    {
        Ref<System::Type> type = Durnex::TypeOf<T>();
        return Durnex::As<T>(GetComponentInSelfOrChildren(type));
    }
    template<class T>
    Ref<T> AddComponent()
    {
        Ref<System::Type> type = Durnex::TypeOf<T>();
        return Durnex::As<T>(AddComponent(type));
    }
    template<class T>
    Ref<Durnex::Array<Ref<T>>> GetComponentsInSelfAndChildren(bool includeInactive)
    {
        Ref<System::Type> type = Durnex::TypeOf<T>();
        // Keep this ahead of the search: the call below asks for an array whose element type is
        // the searched type, and ArrayOf<T> then hands it out as an array of T.
        PrepareArrayOf<T>();
        // In order, the flags mean: searched type as array type, recursive, the caller's choice on
        // inactive objects, and not upward.
        return ArrayOf<T>(GetComponentsInternal(type.Get(), true, true, includeInactive, false));
    }
    template<class T>
    Ref<Durnex::Array<Ref<T>>> GetComponentsInSelfAndChildren()
    {
        // Passing false leaves components of inactive objects out.
        return GetComponentsInSelfAndChildren<T>(false);
    }
    template<class T>
    void GetComponentsInSelfAndChildren(bool includeInactive, Ref<List<T>> results)
    {
        Ref<System::Type> type = Durnex::TypeOf<T>();
        // The same type is passed twice, first as what to search for and then as the list's
        // element type. Nothing is returned; the matches arrive in the caller's list.
        GetComponentsForListInternal(type.Get(), type.Get(), true, includeInactive, false, results.Get());
    }
    template<class T>
    void GetComponentsInSelfAndParents(bool includeInactive, Ref<List<T>> results)
    {
        Ref<System::Type> type = Durnex::TypeOf<T>();
        // Differs from the children version only in the fifth argument: searchUpward is true, so
        // the recursion climbs to the parents.
        GetComponentsForListInternal(type.Get(), type.Get(), true, includeInactive, true, results.Get());
    }
    // Replaces the list's contents; components of inactive objects count.
    template<class T>
    void GetComponents(Ref<List<T>> results)
    {
        Ref<System::Type> type = Durnex::TypeOf<T>();
        // With recursive false the search stays on this object, so searchUpward has no hierarchy
        // to walk.
        GetComponentsForListInternal(type.Get(), type.Get(), false, true, false, results.Get());
    }

    // The script calls behind the members above.
    static void Internal_CreateGameObject(Ref<GameObject> self, Ref<System::String> name);
    // Takes and returns raw pointers, so callers unwrap the type with Get() and give the array its
    // element type themselves.
    System::Array* GetComponentsInternal(System::Object* type, bool useSearchTypeAsArrayType, bool recursive,
                                         bool includeInactive, bool searchUpward);
    // The two type parameters are separate, though the templates above pass the same type for
    // both.
    void GetComponentsForListInternal(System::Object* searchType, System::Object* listElementType, bool recursive,
                                      bool includeInactive, bool searchUpward, System::Object* results);
};

void RegisterGameObjectTypes(Durnex::Image* image);
void DescribeGameObjectClass(Durnex::ClassBuilder<GameObject>& builder);

// Component's typed members that go through the owner game object.
template<class T>
Ref<Durnex::Array<Ref<T>>> Component::GetComponentsInSelfAndChildren(bool includeInactive)
{
    // OwnerOrThrow is evaluated first, so if it raises, no search starts.
    return OwnerOrThrow()->GetComponentsInSelfAndChildren<T>(includeInactive);
}

template<class T>
void Component::GetComponentsInSelfAndChildren(bool includeInactive, Ref<List<T>> results)
{
    // If OwnerOrThrow raises, the results list has not been touched.
    OwnerOrThrow()->GetComponentsInSelfAndChildren<T>(includeInactive, results);
}
} // namespace OrvelEngine
