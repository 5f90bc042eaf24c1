// The core library ("mscorlib.dll"): the classes the runtime itself stands on.
#include "Platform/ScriptRuntime/RuntimeInternals.h"
#include "Platform/ScriptRuntime/RuntimeState.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptGenerics.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/ScriptDateTime.h"
#include "Platform/ScriptRuntime/ScriptStackTrace.h"
#include "Platform/ScriptRuntime/ScriptStopwatch.h"

namespace System
{
// Raised for members a library leaves unimplemented; the runtime itself
// never raises it, so it is found by name.
class NotImplementedException : public SystemException
{
};
} // namespace System

namespace Durnex
{
// These five each register one more group of classes into the same Image. RegisterCorlibClasses
// calls them partway through its own sequence, after Object, the primitives, String, Array and the
// exceptions have been built.
void RegisterCorlibReflection(Image* corlib);
void RegisterCorlibDelegates(Image* corlib);
void RegisterCorlibIterators(Image* corlib);
void RegisterCorlibText(Image* corlib);
void RegisterCorlibAppDomain(Image* corlib);

namespace
{
// Registers a class whose category, kind, parent and flags are given by hand instead of through
// ClassBuilder. They are set between BeginClass and FinishClass, so the class is complete when it
// is finished. A parent has to be registered before its children, since its Class pointer is
// passed in here; Object alone passes null.
Class* SpecialClass(Image* corlib, const char* nameSpace, const char* name, Detail::ClassShape shape, int32_t size,
                    void (*construct)(void*), std::atomic<Class*>* slot, ClassCategory category, TypeKind kind, Class* parent,
                    uint32_t flags)
{
    Class* klass = Detail::BeginClass(corlib, nameSpace, name, shape, size, construct, false, name, slot);
    klass->category = category;
    klass->kind = kind;
    klass->parent = parent;
    // Added with OR, unlike the plain assignments above, so flag bits already set on the class by
    // BeginClass stay set.
    klass->flags |= flags;
    return Detail::FinishClass(klass);
}

// Registers a built-in value type and ties it to the C++ type T through g_ClassSlot<T>. The parent
// is read from Defaults() at the time of the call and is not a parameter, so it has to be in place
// before the first primitive is registered.
template<class T>
Class* Primitive(Image* corlib, const char* name, TypeKind kind, int32_t size)
{
    // The size argument covers the value alone, and 16 is added here. Int32 passes 4 and is
    // registered with 20, Char passes 2 and gets 18, and Void passes 0 and stays at 16, the same
    // size as Object.
    return SpecialClass(corlib, "System", name, Detail::ClassShape::ValueType, 16 + size, nullptr, &Detail::g_ClassSlot<T>,
                        ClassCategory::Primitive, kind, Defaults().valueType, kClassSerializable);
}

// Enough for an exception that differs from its parent only in type: no field, constructor or
// method is registered for it here. An exception with members of its own goes through ClassBuilder
// directly, as Exception and ArgumentException do below.
template<class E>
Class* ExceptionClass(Image* corlib, const char* nameSpace, const char* name, Class* parent)
{
    return ClassBuilder<E>(corlib, nameSpace, name).Parent(parent).Serializable().Build();
}

// Builds the exception tree from the root down, because each call needs the finished Class of its
// parent. Classes stored in c can be reached later through the runtime's class table; those kept
// in locals serve here only as parents.
void RegisterExceptions(Image* corlib, CorlibClasses& c)
{
    using System::Exception;
    using Plain = void (Exception::*)();
    using WithMessage = void (Exception::*)(Ref<System::String>);
    using WithInner = void (Exception::*)(Ref<System::String>, Ref<Exception>);
    // Exception::ctor is overloaded, so its name alone does not select a function. The casts to
    // Plain, WithMessage and WithInner each pick one overload to register as a constructor.
    c.exception = ClassBuilder<Exception>(corlib, "System", "Exception")
                      .Serializable()
                      .Field("_message", &Exception::_message, {.flags = kFieldFamily})
                      .Field("_innerException", &Exception::_innerException, {.flags = kFieldPrivate})
                      .Field("_stackTraceString", &Exception::_stackTraceString, {.flags = kFieldPrivate})
                      .Constructor<static_cast<Plain>(&Exception::ctor)>()
                      .Constructor<static_cast<WithMessage>(&Exception::ctor)>()
                      .Constructor<static_cast<WithInner>(&Exception::ctor)>()
                      .Method<&Exception::get_Message>("get_Message")
                      .Method<&Exception::get_InnerException>("get_InnerException")
                      .Method<&Exception::get_StackTrace>("get_StackTrace")
                      .Method<&Exception::ToString>("ToString", {.flags = kMethodPublic | kMethodVirtual})
                      .Build();
    Class* system = ExceptionClass<System::SystemException>(corlib, "System", "SystemException", c.exception);
    c.nullReference = ExceptionClass<System::NullReferenceException>(corlib, "System", "NullReferenceException", system);
    c.indexOutOfRange = ExceptionClass<System::IndexOutOfRangeException>(corlib, "System", "IndexOutOfRangeException", system);
    c.invalidCast = ExceptionClass<System::InvalidCastException>(corlib, "System", "InvalidCastException", system);
    // Must come before ArgumentNullException and ArgumentOutOfRangeException, which take
    // c.argument as their parent and so sit two levels below Exception's direct child,
    // SystemException.
    c.argument = ClassBuilder<System::ArgumentException>(corlib, "System", "ArgumentException")
                     .Parent(system)
                     .Serializable()
                     .Field("m_paramName", &System::ArgumentException::m_paramName, {.flags = kFieldPrivate})
                     .Method<&System::ArgumentException::get_ParamName>("get_ParamName", {.flags = kMethodPublic | kMethodVirtual})
                     .Build();
    c.argumentNull = ExceptionClass<System::ArgumentNullException>(corlib, "System", "ArgumentNullException", c.argument);
    c.argumentOutOfRange = ExceptionClass<System::ArgumentOutOfRangeException>(corlib, "System", "ArgumentOutOfRangeException", c.argument);
    // Kept in a local because only the overflow and divide-by-zero classes below need it, as their
    // parent.
    Class* arithmetic = ExceptionClass<System::ArithmeticException>(corlib, "System", "ArithmeticException", system);
    c.overflow = ExceptionClass<System::OverflowException>(corlib, "System", "OverflowException", arithmetic);
    c.divideByZero = ExceptionClass<System::DivideByZeroException>(corlib, "System", "DivideByZeroException", arithmetic);
    c.invalidOperation = ExceptionClass<System::InvalidOperationException>(corlib, "System", "InvalidOperationException", system);
    c.notSupported = ExceptionClass<System::NotSupportedException>(corlib, "System", "NotSupportedException", system);
    ExceptionClass<System::NotImplementedException>(corlib, "System", "NotImplementedException", system);
    c.format = ExceptionClass<System::FormatException>(corlib, "System", "FormatException", system);
    c.outOfMemory = ExceptionClass<System::OutOfMemoryException>(corlib, "System", "OutOfMemoryException", system);
    c.executionEngine = ExceptionClass<System::ExecutionEngineException>(corlib, "System", "ExecutionEngineException", system);
    c.typeInitialization = ExceptionClass<System::TypeInitializationException>(corlib, "System", "TypeInitializationException", system);
    c.typeLoad = ExceptionClass<System::TypeLoadException>(corlib, "System", "TypeLoadException", system);
    // Starts the deepest chain here: MissingMethodException derives from MissingMemberException,
    // then MemberAccessException, then SystemException. The three lines cannot be reordered.
    Class* memberAccess = ExceptionClass<System::MemberAccessException>(corlib, "System", "MemberAccessException", system);
    Class* missingMember = ExceptionClass<System::MissingMemberException>(corlib, "System", "MissingMemberException", memberAccess);
    ExceptionClass<System::MissingMethodException>(corlib, "System", "MissingMethodException", missingMember);
    c.targetParameterCount =
        ExceptionClass<System::Reflection::TargetParameterCountException>(corlib, "System.Reflection", "TargetParameterCountException", system);
    c.targetInvocation =
        ExceptionClass<System::Reflection::TargetInvocationException>(corlib, "System.Reflection", "TargetInvocationException", system);
    c.security = ExceptionClass<System::Security::SecurityException>(corlib, "System.Security", "SecurityException", system);
    c.keyNotFound =
        ExceptionClass<System::Collections::Generic::KeyNotFoundException>(corlib, "System.Collections.Generic", "KeyNotFoundException", system);
}
} // namespace

// Fills the runtime's class table in dependency order: Object, then ValueType and Enum, the
// primitives, String and Array, the exceptions, and after them the interfaces, the other groups
// and the generic definitions. When moving a step, check which entries of c it reads, since an
// entry is usable only after its own assignment.
void RegisterCorlibClasses(Image* corlib)
{
    using Detail::ClassShape;
    // A reference into the runtime's state, not a copy, so each assignment below is visible to the
    // registrations that follow it.
    CorlibClasses& c = Runtime().classes;
    // The root of the hierarchy, hence the null parent.
    c.object = SpecialClass(corlib, "System", "Object", ClassShape::Reference, 16, Detail::ConstructPlainObject,
                            &Detail::g_ClassSlot<System::Object>, ClassCategory::Reference, kTypeObject, nullptr, kClassSerializable);
    // Has the Reference shape although the primitives derive from it: only they have the ValueType
    // shape. It is abstract and has neither a construct function nor a class slot.
    c.valueType = SpecialClass(corlib, "System", "ValueType", ClassShape::Reference, 16, nullptr, nullptr, ClassCategory::Reference,
                               kTypeClass, c.object, kClassAbstract | kClassSerializable);
    c.enumClass = SpecialClass(corlib, "System", "Enum", ClassShape::Reference, 16, nullptr, nullptr, ClassCategory::Reference, kTypeClass,
                               c.valueType, kClassAbstract | kClassSerializable);

    c.voidClass = Primitive<void>(corlib, "Void", kTypeVoid, 0);
    c.boolean = Primitive<bool>(corlib, "Boolean", kTypeBoolean, 1);
    c.charClass = Primitive<char16_t>(corlib, "Char", kTypeChar, 2);
    c.sbyte = Primitive<int8_t>(corlib, "SByte", kTypeI1, 1);
    c.byte = Primitive<uint8_t>(corlib, "Byte", kTypeU1, 1);
    c.int16 = Primitive<int16_t>(corlib, "Int16", kTypeI2, 2);
    c.uint16 = Primitive<uint16_t>(corlib, "UInt16", kTypeU2, 2);
    c.int32 = Primitive<int32_t>(corlib, "Int32", kTypeI4, 4);
    c.uint32 = Primitive<uint32_t>(corlib, "UInt32", kTypeU4, 4);
    c.int64 = Primitive<int64_t>(corlib, "Int64", kTypeI8, 8);
    c.uint64 = Primitive<uint64_t>(corlib, "UInt64", kTypeU8, 8);
    c.single = Primitive<float>(corlib, "Single", kTypeR4, 4);
    c.doubleClass = Primitive<double>(corlib, "Double", kTypeR8, 8);
    // The size is written as 8 and not taken from sizeof(void*), so this entry presumes 64-bit
    // pointers.
    c.intPtr = Primitive<void*>(corlib, "IntPtr", kTypeIntPtr, 8);

    // Registered with a null construct function, unlike Object and Array, and with a category of
    // its own.
    c.string = SpecialClass(corlib, "System", "String", ClassShape::Reference, System::String::kCharsOffset + 4, nullptr,
                            &Detail::g_ClassSlot<System::String>, ClassCategory::String, kTypeString, c.object,
                            kClassSealed | kClassSerializable);
    // The size ends at kElementsOffset, so it covers what precedes the elements and none of the
    // elements themselves. The class is abstract, yet it still has a construct function.
    c.array = SpecialClass(corlib, "System", "Array", ClassShape::Reference, System::Array::kElementsOffset, Detail::ConstructRuntimeArray,
                           &Detail::g_ClassSlot<System::Array>, ClassCategory::Reference, kTypeClass, c.object,
                           kClassAbstract | kClassSerializable);

    RegisterExceptions(corlib, c);
    RegisterCorlibReflection(corlib);
    ClassBuilder<SharedReference>(corlib, "Durnex", "SharedReference").Sealed().Build();

    // Interface methods are declared by signature and name alone; there is no C++ member function
    // to bind, as there is with ClassBuilder.
    c.iDisposable = InterfaceBuilder(corlib, "System", "IDisposable").Method<void()>("Dispose").Build();
    c.iEnumerator = InterfaceBuilder(corlib, "System.Collections", "IEnumerator")
                        .Method<bool()>("MoveNext")
                        .Method<Ref<System::Object>()>("get_Current")
                        .Method<void()>("Reset")
                        .Build();
    RegisterCorlibDelegates(corlib);
    RegisterCorlibIterators(corlib);
    RegisterCorlibText(corlib);
    RegisterCorlibAppDomain(corlib);
    // The number after the backtick is the count of type parameters and has to agree with the
    // argument that follows the name: List`1 passes 1, Dictionary`2 passes 2. Only these two
    // definitions are stored in c.
    c.listDefinition = DefineGenericClass(corlib, "System.Collections.Generic", "List`1", 1, kClassSerializable);
    c.dictionaryDefinition = DefineGenericClass(corlib, "System.Collections.Generic", "Dictionary`2", 2, kClassSerializable);
    DefineGenericClass(corlib, "System.Collections.Generic", "HashSet`1", 1, kClassSerializable);
    DefineGenericClass(corlib, "System.Collections.Generic", "Stack`1", 1, kClassSerializable);
    // Flagged abstract and, unlike the four collections above, not serializable.
    DefineGenericClass(corlib, "System.Collections.Generic", "EqualityComparer`1", 1, kClassAbstract);
    RegisterCorlibStopwatch(corlib);
    RegisterCorlibDateTime(corlib);
    RegisterCorlibStackTrace(corlib);
}
} // namespace Durnex
