#pragma once
#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include "Platform/ScriptRuntime/ScriptTypes.h"

// Script objects as C++ sees them. Script classes are C++ classes derived
// from System::Object and allocated on the collected heap. Rules for them:
// single inheritance only; no user-provided default constructor and no
// default member initializers (a new object is zero-filled, the script
// constructor is a separate member function named `ctor`); references to
// script objects are held in `Durnex::Ref<T>` fields.

namespace Durnex
{
namespace Detail
{
struct ObjectAccess;
bool IsDestroyed(const System::Object* object);
}

[[noreturn]] void ThrowNullReferenceException();
[[noreturn]] void ThrowIndexOutOfRangeException();

// A reference to a script object. Member access through null raises the
// script null-reference exception; comparing with null also holds for an
// object whose class reports it destroyed (see SetDestroyedObjectTest).
template<class T>
class Ref
{
public:
    Ref() noexcept : m_Ptr(nullptr) {}
    Ref(std::nullptr_t) noexcept : m_Ptr(nullptr) {}
    Ref(T* pointer) noexcept : m_Ptr(pointer) {}
    template<class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) noexcept : m_Ptr(other.Get()) {}

    T* Get() const noexcept { return m_Ptr; }
    T* operator->() const
    {
        if (m_Ptr == nullptr)
            ThrowNullReferenceException();
        return m_Ptr;
    }
    T& operator*() const { return *operator->(); }

    // False for null and for destroyed objects.
    explicit operator bool() const { return !IsNullOrDestroyed(); }
    bool IsNullOrDestroyed() const { return m_Ptr == nullptr || Detail::IsDestroyed(reinterpret_cast<const System::Object*>(m_Ptr)); }

    friend bool operator==(const Ref& a, std::nullptr_t) { return a.IsNullOrDestroyed(); }
    template<class U>
    friend bool operator==(const Ref& a, const Ref<U>& b)
    {
        const void* pa = a.Get();
        const void* pb = b.Get();
        if (pa == pb)
            return true;
        return a.IsNullOrDestroyed() && b.IsNullOrDestroyed();
    }

private:
    T* m_Ptr;
};

// Plain identity, ignoring the destroyed rule.
template<class A, class B>
inline bool ReferenceEquals(const Ref<A>& a, const Ref<B>& b)
{
    return static_cast<const void*>(a.Get()) == static_cast<const void*>(b.Get());
}
} // namespace Durnex

namespace System
{
// Root of every script object. C++ virtual dispatch puts the vtable pointer at
// byte 0, so the class pointer takes the header's second word. Subclass fields
// start at byte 16. Engine code reaches the class only through the runtime.
class Object
{
public:
    virtual Durnex::Ref<String> ToString();
    virtual bool Equals(Object* other);
    virtual int32_t GetHashCode();
    // Runs on the main thread when the runtime drains pending finalizers.
    virtual void Finalize() {}

    Durnex::Ref<Type> GetType();

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

protected:
    Object() = default;

private:
    friend struct Durnex::Detail::ObjectAccess;
    Durnex::Class* m_Class;
};
} // namespace System

static_assert(sizeof(System::Object) == Durnex::kObjectHeaderSize, "script object header is two words");
static_assert(Durnex::kObjectClassOffset == sizeof(void*), "the class pointer follows the vtable pointer");
static_assert(alignof(System::Object) == 8, "script object header is word aligned");

namespace Durnex
{
template<class T>
Class* ClassOf();

namespace Detail
{
struct ObjectAccess
{
    static Class* GetClass(const System::Object* object) { return object->m_Class; }
    static void SetClass(System::Object* object, Class* klass) { object->m_Class = klass; }
};

// The class registered for a C++ type; set by the class builder.
template<class T>
inline std::atomic<Class*> g_ClassSlot{nullptr};

// Whether the class is complete (see ClassOf).
bool ClassIsBuilt(const Class* klass);

// Types whose class is made on first use (arrays, generic instances, delegates).
template<class T>
struct LazyClass
{
    static constexpr bool kLazy = false;
    static Class* Create() { return nullptr; }
};

// How a C++ type maps to a script class. Values (primitives, enumerations,
// registered structures, void* as IntPtr) map to their own class; Ref<U> is
// a reference to U's class.
template<class T>
struct CppType
{
    static constexpr bool kReference = false;
    static Class* GetClass() { return Durnex::ClassOf<T>(); }
};
template<class U>
struct CppType<Ref<U>>
{
    static constexpr bool kReference = true;
    static Class* GetClass() { return Durnex::ClassOf<U>(); }
    static System::Object* ToObject(const Ref<U>& value) { return value.Get(); }
    static Ref<U> FromObject(System::Object* object) { return Ref<U>(static_cast<U*>(object)); }
};
// A plain pointer to a script object is a reference to its class, as Ref<U>
// is: the overrides of System::Object's virtuals (Equals(Object*)) take one.
// Other pointers keep the value mapping (void* is IntPtr).
template<class U>
    requires std::is_base_of_v<System::Object, std::remove_cv_t<U>>
struct CppType<U*>
{
    static constexpr bool kReference = true;
    static Class* GetClass() { return Durnex::ClassOf<std::remove_cv_t<U>>(); }
    static System::Object* ToObject(U* value) { return const_cast<std::remove_cv_t<U>*>(value); }
    static U* FromObject(System::Object* object) { return static_cast<U*>(object); }
};

System::Object* NewObjectForScript(Class* klass, const std::type_info& cppType);
System::Object* BoxForScript(Class* valueClass, const void* value);
const void* UnboxChecked(System::Object* box, Class* valueClass);
} // namespace Detail

// The class of an object; null for null.
inline Class* ObjectClass(const System::Object* object)
{
    return object != nullptr ? Detail::ObjectAccess::GetClass(object) : nullptr;
}

// The class registered for a C++ type, null when there is none.
template<class T>
Class* ClassOf()
{
    Class* klass = Detail::g_ClassSlot<T>.load(std::memory_order_acquire);
    if constexpr (Detail::LazyClass<T>::kLazy)
    {
        // A class another thread is making is in its slot before it is
        // finished: Create() waits for that thread (and gives the class as
        // it is to the thread making it). Array classes are bound finished.
        if constexpr (requires { Detail::LazyClass<T>::kBoundFinished; })
        {
            if (klass == nullptr)
                klass = Detail::LazyClass<T>::Create();
        }
        else if (klass == nullptr || !Detail::ClassIsBuilt(klass)) [[unlikely]]
            klass = Detail::LazyClass<T>::Create();
    }
    return klass;
}

// True when the object is not null and its class is, derives from or
// implements `klass`.
bool IsInstance(const System::Object* object, const Class* klass);

namespace Detail
{
// IsInstance with the exact class answered in place: a checked conversion
// nearly always meets an object of exactly the class it asks for.
inline bool IsInstanceOrExactClass(const System::Object* object, const Class* klass)
{
    if (object != nullptr && klass != nullptr && ObjectAccess::GetClass(object) == klass) [[likely]]
        return true;
    return IsInstance(object, klass);
}
} // namespace Detail

// Object equality with the destroyed rule: equal when identical or when
// both are null or destroyed.
bool ObjectsEqual(const System::Object* a, const System::Object* b);

// Classes whose objects can stand for something destroyed install a test;
// subclasses registered later inherit it.
void SetDestroyedObjectTest(Class* klass, DestroyedObjectTest test);

// A new object of T from script code: the static constructor runs first,
// then the script constructor `ctor` with the given arguments when T has
// one. Failures raise script exceptions.
template<class T, class... Args>
Ref<T> New(Args&&... args)
{
    T* object = static_cast<T*>(Detail::NewObjectForScript(ClassOf<T>(), typeid(T)));
    if constexpr (requires(T* t) { t->ctor(std::forward<Args>(args)...); })
        object->ctor(std::forward<Args>(args)...);
    else
        static_assert(sizeof...(Args) == 0, "no script constructor takes these arguments");
    return Ref<T>(object);
}

// Checked conversions: As gives null when the object is not a T; Cast
// raises the invalid-cast exception instead (null stays null).
template<class T>
Ref<T> As(System::Object* object)
{
    return Detail::IsInstanceOrExactClass(object, ClassOf<T>()) ? Ref<T>(static_cast<T*>(object)) : Ref<T>();
}
template<class T, class U>
Ref<T> As(const Ref<U>& object)
{
    return As<T>(static_cast<System::Object*>(object.Get()));
}

[[noreturn]] void ThrowInvalidCastException();

template<class T>
Ref<T> Cast(System::Object* object)
{
    if (object != nullptr && !Detail::IsInstanceOrExactClass(object, ClassOf<T>()))
        ThrowInvalidCastException();
    return Ref<T>(static_cast<T*>(object));
}
template<class T, class U>
Ref<T> Cast(const Ref<U>& object)
{
    return Cast<T>(static_cast<System::Object*>(object.Get()));
}

// Boxing of values (primitives, enumerations, structures).
template<class V>
Ref<System::Object> Box(const V& value)
{
    return Ref<System::Object>(Detail::BoxForScript(ClassOf<V>(), &value));
}

// The boxed value; null raises the null-reference exception, another class
// the invalid-cast exception.
template<class V>
V Unbox(System::Object* box)
{
    static_assert(std::is_trivially_copyable_v<V>, "boxed values are plain data");
    V value;
    const void* data = Detail::UnboxChecked(box, ClassOf<V>());
    std::memcpy(static_cast<void*>(&value), data, sizeof(V));
    return value;
}
template<class V, class U>
V Unbox(const Ref<U>& box)
{
    return Unbox<V>(static_cast<System::Object*>(box.Get()));
}
} // namespace Durnex
