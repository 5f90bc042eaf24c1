#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptReflection.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Vector3.h"

namespace Durnex
{
template<class T>
class ClassBuilder;
}

namespace OrvelEngine
{
using Durnex::Ref;

// Arrays the engine makes for script code are typed by their element
// class. Binding the array class to its C++ view before the engine makes
// one gives the array that view's type, so C++ script code may then read
// it as an array of T.
template<class T>
void PrepareArrayOf()
{
    Durnex::ClassOf<Durnex::Array<Ref<T>>>();
}
template<class T>
Ref<Durnex::Array<Ref<T>>> ArrayOf(System::Array* array)
{
    return Durnex::Cast<Durnex::Array<Ref<T>>>(static_cast<System::Object*>(array));
}

// The four hide-flag bits of an engine object's flags word.
enum class HideFlags : int32_t
{
    None = 0,
    HideInHierarchy = 1,
    HideInInspector = 2,
    DontSave = 4,
    NotEditable = 8,
    HideAndDontSave = 13,
};

// OrvelEngine.Object: the script twin of one engine object. It holds the
// object's instance id and the native pointer the binding caches; neither
// is set by the constructor, and the script object never owns the engine
// object. A destroyed engine object leaves its twin in place, which then
// compares equal to null (and a C++ Ref to it tests as null too).
class Object : public System::Object
{
public:
    int32_t m_InstanceID;
    void* m_CachedPtr;

    void ctor() {}

    // Equality: null and destroyed objects are equal to each other; live
    // objects are equal when they stand for the same engine object.
    static bool op_Equality(Ref<Object> x, Ref<Object> y);
    static bool op_Inequality(Ref<Object> x, Ref<Object> y);
    // The truth test: true exactly for a live engine object.
    static bool op_Implicit(Ref<Object> x);
    bool Equals(System::Object* other) override;
    int32_t GetHashCode() override { return m_InstanceID; }
    Ref<System::String> ToString() override;
    int32_t get_instanceIdValue() const { return m_InstanceID; }

    // A plain reference test: a destroyed object passes it.
    static void RequireNotNull(Ref<Object> object, Ref<System::String> message);

    // Copies: the engine's clone of the source, named with "(Clone)".
    static Ref<Object> InstantiateCopy(Ref<Object> source);
    static Ref<Object> InstantiateAt(Ref<Object> source, Vector3 position, Quaternion rotation);
    static Ref<Object> Internal_InstantiateSingle(Ref<Object> source, Vector3 position, Quaternion rotation);

    static void Destroy(Ref<Object> object, float delay);
    static void Destroy(Ref<Object> object) { Destroy(object, 0.0F); }
    static void DestroyImmediate(Ref<Object> object, bool allowDestroyingAssets);
    static void DestroyImmediate(Ref<Object> object) { DestroyImmediate(object, false); }

    // Null when the engine rejected the type (and logged why). The array's
    // class is the type's array class, so C++ script code reads it untyped
    // or through the typed form below.
    static Ref<System::Array> FindObjectsOfType(Ref<System::Type> type);
    template<class T>
    static Ref<Durnex::Array<Ref<T>>> FindObjectsOfType()
    {
        Ref<System::Type> type = Durnex::TypeOf<T>();
        PrepareArrayOf<T>();
        return ArrayOf<T>(FindObjectsOfType(type).Get());
    }
    static Ref<Object> FindFirstObjectOfType(Ref<System::Type> type);
    template<class T>
    static Ref<T> FindFirstObjectOfType()
    {
        return Durnex::Cast<T>(FindFirstObjectOfType(Durnex::TypeOf<T>()).Get());
    }

    Ref<System::String> get_name();
    void set_name(Ref<System::String> name);
    static void DontDestroyOnLoad(Ref<Object> target);
    HideFlags get_hideFlags();
    void set_hideFlags(HideFlags flags);

    // The one script call behind every comparison.
    static bool CompareBaseObjectsInternal(Ref<Object> lhs, Ref<Object> rhs);

private:
    static bool CompareBaseObjectsPrivate(Ref<Object> lhs, Ref<Object> rhs);
};

// The class's types, then its members on a builder that the engine image
// began together with the classes it refers to.
void RegisterObjectTypes(Durnex::Image* image);
void DescribeObjectClass(Durnex::ClassBuilder<Object>& builder);
// Engine objects whose twin is not live count as null for C++ script code.
void InstallEngineObjectDestroyedTest();
} // namespace OrvelEngine
