/*
 * Lets tests check how script fields are chosen, written, read, remapped and described, using
 * script classes whose layouts are C++ classes. Two registration functions turn those layouts into
 * an engine image and a game image; the game image looks its base classes and attributes up in the
 * engine image. The fixture declares both images, wakes a manager over them and captures the log,
 * and its helpers then create a script object by class name and run one transfer over it. Natives
 * owned by curve and gradient wrappers, the callback log and the call counters are static and
 * shared by the tests of a process. The fixture empties just the curves and gradients.
 */
#pragma once
// Script classes for the script-field serialization tests: an engine image
// ("OrvelEngine.dll") with the engine objects, math value types, attributes
// and the serialization callback interface, and a game image
// ("GameScripts.dll") of script components written in C++. Also helpers
// that run the four transfers over a script object and hand back bytes.
#include <gtest/gtest.h>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptReflection.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldCommandCache.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldTransfer.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TestSupport/OffsettingIdFunctor.h"
#include "Runtime/Serialize/TestSupport/TransferRoundTrip.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

// Natives of the immediate-mode GUI, known here by name only.
struct RectOffset;
// Incomplete types are enough here because the wrappers below just cast an address and return a
// reference. Code that touches a member of the result needs the full definition.
struct GUIStyle;

namespace ScriptFieldTest
{
using Durnex::Ref;
using System::Collections::Generic::List;

// ---- Engine image -------------------------------------------------------------
class EngineObject : public System::Object
{
public:
    // These two members come first in the engine objects and script components below, which
    // inherit them. Registration takes member pointers, so a member added here moves the fields of
    // those classes as well.
    int32_t m_InstanceID;
    void* m_CachedPtr;
};

struct Vector2
{
    float x, y;
};
struct Vector3
{
    float x, y, z;
};
struct Vector4
{
    float x, y, z, w;
};
struct Rect
{
    float x, y, width, height;
};
struct Quaternion
{
    float x, y, z, w;
};
// Held column by column.
struct Matrix4x4
{
    // The digits are row, then column, so m10 follows m00 at byte offset 4 and m01 starts the
    // second column at byte offset 16.
    float m00, m10, m20, m30, m01, m11, m21, m31, m02, m12, m22, m32, m03, m13, m23, m33;
};
struct Bounds
{
    Vector3 center;
    Vector3 extents;
};
struct Color
{
    float r, g, b, a;
};
struct Color32
{
    // One byte per channel: the whole value takes 4 bytes where `Color` takes 16.
    uint8_t r, g, b, a;
};
struct LayerMask
{
    int32_t m_Mask;
};

// Shared by both attribute classes of the engine image. They carry no data, so what tells them
// apart is the script class, not the layout.
class AttributeLayout : public System::Attribute
{
};

// Adds no data to the engine object. A C++ type of its own lets fields be declared as
// `Ref<Texture2D>` and so differ in type from other engine references.
class Texture2D : public EngineObject
{
};

// The engine classes that wrap a native value: the first field after the
// header is the address of the value the object owns.
template<class Native>
class NativeWrapper : public System::Object
{
public:
    // Address of an element in `Values()`. It is set by `ctor`, so an object whose constructor has
    // not run has no value to hand out.
    void* m_Ptr;

    // Appends a default native to the shared deque and keeps its address, which gives each
    // constructed wrapper a value of its own.
    void ctor() { m_Ptr = &Values().emplace_back(); }
    // Needs a constructed wrapper, and the reference ends with the deque's contents: after
    // `Values().clear()` the address in `m_Ptr` dangles.
    Native& Value() { return *static_cast<Native*>(m_Ptr); }
    // Never moved; emptied when the fixture's engine shuts down.
    static std::deque<Native>& Values()
    {
        // There is one deque per `Native`, so curves and gradients are kept apart. A deque leaves
        // existing elements in place when it grows at the end; a vector could relocate them and
        // break the `m_Ptr` of older wrappers.
        static std::deque<Native> s_Values;
        return s_Values;
    }
};
using CurveObject = NativeWrapper<::AnimationCurve>;
using GradientObject = NativeWrapper<::Gradient>;

// The rect offset and the style wrap natives of the immediate-mode GUI, a
// module above the bridge: an object owns what the installed maker gives
// (the GUI's tests install theirs), or nothing.
class RectOffsetObject : public System::Object
{
public:
    // Null when no maker was installed at construction. `Value()` dereferences it unchecked, so a
    // test has to install the maker before it creates objects whose value it reads.
    void* m_Ptr;

    // Process-wide, and the fixture's `TearDown` leaves it alone, so whoever installs a maker also
    // decides how long it stays.
    static inline void* (*s_MakeNative)() = nullptr;
    // Asks the maker at construction time. Installing one later does not give existing objects a
    // native.
    void ctor() { m_Ptr = s_MakeNative != nullptr ? s_MakeNative() : nullptr; }
    ::RectOffset& Value() { return *static_cast<::RectOffset*>(m_Ptr); }
};

class StyleObject : public System::Object
{
public:
    void* m_Ptr;

    // Separate from the maker of `RectOffsetObject`; a test that needs both kinds of native
    // installs both.
    static inline void* (*s_MakeNative)() = nullptr;
    void ctor() { m_Ptr = s_MakeNative != nullptr ? s_MakeNative() : nullptr; }
    ::GUIStyle& Value() { return *static_cast<::GUIStyle*>(m_Ptr); }
    // How often the after-read call ran, over all styles.
    static inline int s_AfterDeserializeCalls = 0;
    // The counter is static and is not reset by the fixture, so a test compares it with the value
    // it had before the read, or sets it to zero first.
    void InternalOnAfterDeserialize() { ++s_AfterDeserializeCalls; }
};

inline Durnex::Image* EngineImage()
{
    // Looked up on each call instead of being kept in a static: the runtime is stopped after each
    // test, and a stored pointer would belong to the previous run.
    return Durnex::FindOpenImage("OrvelEngine.dll");
}

// Finds classes in the "OrvelEngine" namespace of the engine image. That image must be open
// already, which is why `RegisterGameImage` opens it before its first lookup.
inline Durnex::Class* EngineClass(const char* name)
{
    return Durnex::FindClass(EngineImage(), "OrvelEngine", name);
}

// The engine objects, the wrappers of native values, LayerMask, the
// attributes and the serialization callback interface: everything of the
// engine image but the math value types.
inline void RegisterEngineObjectClasses(Durnex::Image* image)
{
    using namespace Durnex;
    // `Parent` takes a class that is already built, so the bases are registered from the root
    // down: Object, Component, Behaviour, DurnexBehaviour.
    Class* object = ClassBuilder<EngineObject>(image, "OrvelEngine", "Object")
                        .Field("m_InstanceID", &EngineObject::m_InstanceID, {.flags = kFieldPrivate})
                        .Field("m_CachedPtr", &EngineObject::m_CachedPtr, {.flags = kFieldPrivate})
                        .Build();
    // The classes below `Object` add no fields, so they can share the layout of `EngineObject`.
    Class* component = ClassBuilder<EngineObject>(image, "OrvelEngine", "Component").Parent(object).Build();
    Class* behaviour = ClassBuilder<EngineObject>(image, "OrvelEngine", "Behaviour").Parent(component).Build();
    ClassBuilder<EngineObject>(image, "OrvelEngine", "DurnexBehaviour").Parent(behaviour).Build();
    ClassBuilder<EngineObject>(image, "OrvelEngine", "ScriptableObject").Parent(object).Build();
    ClassBuilder<Texture2D>(image, "OrvelEngine", "Texture2D").Parent(object).Build();
    ClassBuilder<CurveObject>(image, "OrvelEngine", "AnimationCurve")
        .Field("m_Ptr", &CurveObject::m_Ptr, {.flags = kFieldPrivate})
        .Constructor<&CurveObject::ctor>()
        .Build();
    ClassBuilder<GradientObject>(image, "OrvelEngine", "Gradient")
        .Field("m_Ptr", &GradientObject::m_Ptr, {.flags = kFieldPrivate})
        .Constructor<&GradientObject::ctor>()
        .Build();
    ClassBuilder<RectOffsetObject>(image, "OrvelEngine", "RectOffset")
        .Field("m_Ptr", &RectOffsetObject::m_Ptr, {.flags = kFieldPrivate})
        .Constructor<&RectOffsetObject::ctor>()
        .Build();
    // The after-read method is registered as private, so a lookup that considers public methods
    // alone would miss it.
    ClassBuilder<StyleObject>(image, "OrvelEngine", "GUIStyle")
        .Field("m_Ptr", &StyleObject::m_Ptr, {.flags = kFieldPrivate})
        .Constructor<&StyleObject::ctor>()
        .Method<&StyleObject::InternalOnAfterDeserialize>("InternalOnAfterDeserialize", {.flags = kMethodPrivate})
        .Build();

    ClassBuilder<LayerMask>(image, "OrvelEngine", "LayerMask").Field("m_Mask", &LayerMask::m_Mask).Build();

    // Built in a loop because the two differ in name alone. Fields and classes refer to them later
    // through `EngineClass`, so these strings must match the ones used there.
    for (const char* name : {"SerializeField", "SerializePrivateVariables"})
        ClassBuilder<AttributeLayout>(image, "OrvelEngine", name).Parent(ClassOf<System::Attribute>()).Build();
    // `CallbackScript` implements this interface with methods of the same names and the same empty
    // signature. A renamed method here has to be renamed there too.
    InterfaceBuilder(image, "OrvelEngine", "ISerializationCallbackReceiver")
        .Method<void()>("OnBeforeSerialize")
        .Method<void()>("OnAfterDeserialize")
        .Build();
}

// Copies of the math value types with the engine's layouts (the script API's
// own classes sit above this module).
inline void RegisterMathValueCopies(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<Vector2>(image, "OrvelEngine", "Vector2").Field("x", &Vector2::x).Field("y", &Vector2::y).Build();
    ClassBuilder<Vector3>(image, "OrvelEngine", "Vector3")
        .Field("x", &Vector3::x)
        .Field("y", &Vector3::y)
        .Field("z", &Vector3::z)
        .Build();
    ClassBuilder<Vector4>(image, "OrvelEngine", "Vector4")
        .Field("x", &Vector4::x)
        .Field("y", &Vector4::y)
        .Field("z", &Vector4::z)
        .Field("w", &Vector4::w)
        .Build();
    // The script names differ from the C++ members: `x` and `y` are registered as "m_XMin" and
    // "m_YMin", and the sizes get the "m_" prefix. Code that finds fields by name must use the
    // script names.
    ClassBuilder<Rect>(image, "OrvelEngine", "Rect")
        .Field("m_XMin", &Rect::x)
        .Field("m_YMin", &Rect::y)
        .Field("m_Width", &Rect::width)
        .Field("m_Height", &Rect::height)
        .Build();
    ClassBuilder<Quaternion>(image, "OrvelEngine", "Quaternion")
        .Field("x", &Quaternion::x)
        .Field("y", &Quaternion::y)
        .Field("z", &Quaternion::z)
        .Field("w", &Quaternion::w)
        .Build();
    // Listed in memory order, one column per line, so the order of registration agrees with the
    // order of the floats in `Matrix4x4`.
    ClassBuilder<Matrix4x4>(image, "OrvelEngine", "Matrix4x4")
        .Field("m00", &Matrix4x4::m00).Field("m10", &Matrix4x4::m10).Field("m20", &Matrix4x4::m20).Field("m30", &Matrix4x4::m30)
        .Field("m01", &Matrix4x4::m01).Field("m11", &Matrix4x4::m11).Field("m21", &Matrix4x4::m21).Field("m31", &Matrix4x4::m31)
        .Field("m02", &Matrix4x4::m02).Field("m12", &Matrix4x4::m12).Field("m22", &Matrix4x4::m22).Field("m32", &Matrix4x4::m32)
        .Field("m03", &Matrix4x4::m03).Field("m13", &Matrix4x4::m13).Field("m23", &Matrix4x4::m23).Field("m33", &Matrix4x4::m33)
        .Build();
    // Registered as "m_Center" and "m_Extents", two nested `Vector3` values of 12 bytes each,
    // which makes 24 bytes in all.
    ClassBuilder<Bounds>(image, "OrvelEngine", "Bounds").Field("m_Center", &Bounds::center).Field("m_Extents", &Bounds::extents).Build();
    ClassBuilder<Color>(image, "OrvelEngine", "Color")
        .Field("r", &Color::r)
        .Field("g", &Color::g)
        .Field("b", &Color::b)
        .Field("a", &Color::a)
        .Build();
    ClassBuilder<Color32>(image, "OrvelEngine", "Color32")
        .Field("r", &Color32::r)
        .Field("g", &Color32::g)
        .Field("b", &Color32::b)
        .Field("a", &Color32::a)
        .Build();
}

inline void RegisterEngineImage(Durnex::Image* image)
{
    // The two halves are independent, as neither looks up a class of the other. An image that
    // brings its own math classes can therefore call this half alone.
    RegisterEngineObjectClasses(image);
    RegisterMathValueCopies(image);
}

// ---- Game image -------------------------------------------------------------------
// Script components derive from the engine's DurnexBehaviour; their C++
// layout starts with the engine object's two words.
class FieldTestBehaviour : public EngineObject
{
};

// The example of the documentation: a public number, a private string kept
// with "SerializeField", and a list of positions.
class Enemy : public FieldTestBehaviour
{
public:
    // Public, since no flags are given at registration. `m_Name` is private there and carries the
    // attribute, so this class covers both ways of marking a field.
    int32_t health;
    Ref<System::String> m_Name;
    Ref<List<Vector3>> waypoints;
};

// Every row of the field filter, by field name.
class FilterProbe : public FieldTestBehaviour
{
public:
    // The baseline row: public, a plain number, no attribute. The next rows each change something
    // about it, and the flags and attributes are in `RegisterGameImage`, not here.
    int32_t publicNumber;
    // Private and without an attribute, to be compared with `privateKept`, which differs by the
    // attribute alone.
    int32_t privateNumber;
    int32_t privateKept;
    // Public but init-only, and marked with "SerializeField". It shows which of the two decides;
    // `notSerializedKept` asks the same about the not-serialized flag.
    int32_t readOnlyKept;
    int32_t notSerializedKept;
    // From here to `unsignedBig` the rows vary the number type: a character, 16-bit, unsigned and
    // 64-bit, all public and without an attribute.
    char16_t letter;
    int16_t shortNumber;
    uint16_t unsignedShort;
    uint32_t unsignedNumber;
    int64_t bigNumber;
    uint64_t unsignedBig;
    // Array and list of the same 16-bit element, with an `int32_t` array between them, to tell
    // apart a decision about the container from one about its element.
    Ref<Durnex::Array<int16_t>> shortArray;
    Ref<Durnex::Array<int32_t>> intArray;
    Ref<List<int16_t>> shortList;
    // A delegate is an object reference too, but neither a string, a collection nor an engine
    // object.
    Ref<Durnex::Delegate<void()>> onChanged;
    // Refers to a script component, hence to an engine object. `Node::next` is the counterpart
    // whose class is a plain serializable one.
    Ref<FilterProbe> selfReference;
    // Registered as "dotted.Name", a name no C++ member can have. The row is about the dot in the
    // name, so the two spellings differ on purpose.
    int32_t dottedName;
    Ref<System::String> text;

    // Static and marked with "SerializeField". It has no place in an instance, so a field walk
    // that computed an offset for it would touch foreign memory.
    static inline int32_t s_StaticKept;
};

// A serializable plain class with a field of its own type.
class Node : public System::Object
{
public:
    int32_t value;
    // The class contains itself by type, so a walk that follows field types instead of values
    // finds no end here, even when `next` is null. Something other than the data has to stop it.
    Ref<Node> next;
};

class NodeHolder : public FieldTestBehaviour
{
public:
    Ref<Node> root;
};

// Private fields of a class marked "SerializePrivateVariables".
class AllPrivate : public FieldTestBehaviour
{
public:
    // Private and without "SerializeField"; the one mark that could include it sits on the class.
    int32_t hidden;
};

// Base-class fields come first; the engine bases are never listed.
class BaseScript : public FieldTestBehaviour
{
public:
    int32_t baseValue;
};

class DerivedScript : public BaseScript
{
public:
    int32_t derivedValue;
};

// The callback order: what each callback saw, in call order.
inline std::vector<std::string>& CallbackLog()
{
    // Kept for the whole process and not emptied by the fixture, so a test that compares the
    // complete log clears it first.
    static std::vector<std::string> s_Log;
    return s_Log;
}

class CallbackScript : public BaseScript
{
public:
    int32_t value;

    // Runs before anything is written: the written value is the one set here.
    void OnBeforeSerialize()
    {
        // Logs the values before changing them. With value 7 and baseValue 3 the entry is "before
        // value=7 base=3", and the bytes written afterwards must hold 42, not 7.
        CallbackLog().push_back("before value=" + std::to_string(value) + " base=" + std::to_string(baseValue));
        value = 42;
    }
    // Runs after everything is read: it sees the read values.
    void OnAfterDeserialize()
    {
        // Logs the base field too, which shows whether the callback waited for the whole object.
        // Reading back base 3 and value 42 gives "after value=42 base=3".
        CallbackLog().push_back("after value=" + std::to_string(value) + " base=" + std::to_string(baseValue));
    }
};

// Inherits the receiver: its callbacks still surround the whole list once.
class DerivedCallbackScript : public CallbackScript
{
public:
    int32_t extra;
};

// int32 5, bool true, string "hi": the documented 16 bytes.
class Packet : public FieldTestBehaviour
{
public:
    // Traced: the number takes 4 bytes and the flag 4 with its padding, which leaves 8 of the 16
    // for the text with its length and padding.
    int32_t count;
    bool flag;
    Ref<System::String> label;
};

// Small numbers are padded to 4 bytes; the next field starts after.
class Padded : public FieldTestBehaviour
{
public:
    // By that rule `tiny` and `small` fill 4 bytes each, so the object takes 4 + 4 + 4 + 8 + 4 =
    // 24 bytes. The offsets in C++ memory differ from these, which catches code that mixes up the
    // two.
    int8_t tiny;
    int32_t number;
    uint8_t small;
    double precise;
    float ratio;
};

// The values 0 and 7 leave a gap, so storing an enumerator's position (1 for `Angry`) instead of
// its value would show.
enum class Mood : int32_t
{
    Calm = 0,
    Angry = 7,
};

// Stored in one byte. 200 does not fit a signed byte, where it would read as -56, so a wrong sign
// extension shows.
enum class Tier : uint8_t
{
    Low = 1,
    High = 200,
};

// An enum with a 64-bit base, for which `WideHolder` is the one user in the game image.
enum class Wide : int64_t
{
    Far = 1,
};

class EnumHolder : public FieldTestBehaviour
{
public:
    Mood mood;
    Tier tier;
    // Follows the one-byte enum, so a missing or doubled padding shows up as a wrong value here.
    int32_t after;
};

class WideHolder : public FieldTestBehaviour
{
public:
    // The numbers on both sides of the 64-bit enum show whether that field was handled or left out
    // without disturbing its neighbours.
    int32_t before;
    Wide range;
    int32_t after;
};

class MathHolder : public FieldTestBehaviour
{
public:
    // One field per math value type plus the colours and the layer mask, so one object covers the
    // value types of the engine image.
    Vector3 position;
    Vector2 offset;
    Vector4 tint;
    Rect area;
    Quaternion rotation;
    Matrix4x4 transform;
    Bounds box;
    Color color;
    Color32 packed;
    LayerMask mask;
};

// A nested serializable structure and class.
struct Stats
{
    // `Stats` is a value held inside `Soldier` and cannot be null, while `Loadout` below is
    // reached through a reference that can be.
    int32_t strength;
    float speed;
};

class Loadout : public System::Object
{
public:
    int32_t ammo;
    Ref<System::String> weapon;
};

class Soldier : public FieldTestBehaviour
{
public:
    Stats stats;
    Ref<Loadout> loadout;
    // Comes after both nested values, so it is read wrongly if either of them takes the wrong
    // number of bytes.
    int32_t rank;
};

// A class of the game image that derives from the engine's `Object`, not from DurnexBehaviour: an
// engine object, but not a script component.
class Target : public EngineObject
{
};

class Shooter : public FieldTestBehaviour
{
public:
    Ref<Target> target;
    int32_t shots;
};

// A chain of nested serializable classes, one per depth.
template<int N>
class Level : public System::Object
{
public:
    // The chain ends in the `Level<10>` specialisation below, which has neither `next` nor
    // `numbers`. `RegisterLevels` stops at the same 10, so a deeper chain needs both changed
    // together.
    int32_t value;
    Ref<Level<N + 1>> next;
    Ref<List<int32_t>> numbers;
};

template<>
class Level<10> : public System::Object
{
public:
    int32_t value;
};

class DeepRoot : public FieldTestBehaviour
{
public:
    // Points to depth 1, so following `next` from here passes ten classes, `Level<1>` to
    // `Level<10>`.
    Ref<Level<1>> next;
};

// Twenty numbers and strings: the benchmark's object.
class Wide20 : public FieldTestBehaviour
{
public:
    // Eight integers, six floats, two flags and four strings make the twenty.
    int32_t i0, i1, i2, i3, i4, i5, i6, i7;
    float f0, f1, f2, f3, f4, f5;
    bool b0, b1;
    Ref<System::String> s0, s1, s2, s3;
};

// Arrays and lists of every sort.
class ArrayHolder : public FieldTestBehaviour
{
public:
    // One-byte elements, as in `tiny`, where padding after the last element matters: three flags
    // leave one byte to fill up to a multiple of 4.
    Ref<Durnex::Array<bool>> flags;
    Ref<Durnex::Array<Ref<System::String>>> names;
    Ref<Durnex::Array<int32_t>> numbers;
    Ref<List<uint16_t>> shorts;
    Ref<Durnex::Array<int8_t>> tiny;
    Ref<Durnex::Array<Vector3>> points;
    Ref<Durnex::Array<Matrix4x4>> matrices;
    // A collection whose elements are collections, here with arrays and in `listOfLists` with
    // lists, in contrast to the flat ones around them.
    Ref<Durnex::Array<Ref<Durnex::Array<int32_t>>>> jagged;
    Ref<List<Ref<List<int32_t>>>> listOfLists;
    // The elements are references to engine objects, unlike the numbers and structures stored in
    // place in the arrays above.
    Ref<Durnex::Array<Ref<Texture2D>>> textures;
};

// A serializable class that shares its name with a script component.
namespace Spawning
{
// Registered in the "Spawning" namespace. Code that identified classes by bare name would mix its
// fields with those of the script component.
class Enemy : public System::Object
{
public:
    int32_t health;
    Ref<Target> target;
};
} // namespace Spawning

struct Cell
{
    // A structure, so the elements of `cells` lie in the array itself, 8 bytes each, whereas
    // `waves` holds references to separate objects.
    int32_t x;
    float weight;
};

class WaveSpawner : public FieldTestBehaviour
{
public:
    Ref<List<Ref<Spawning::Enemy>>> waves;
    Ref<Durnex::Array<Cell>> cells;
};

// A serializable class without serialized fields: its elements take no bytes.
class Marker : public System::Object
{
};

class MarkerHolder : public FieldTestBehaviour
{
public:
    // The array's length is the one thing that can tell three markers from none, as the elements
    // add nothing to the bytes.
    Ref<Durnex::Array<Ref<Marker>>> markers;
};

class Painter : public FieldTestBehaviour
{
public:
    // One engine reference followed by the wrappers of native values, first alone and then as
    // array elements. The rect offsets and styles have natives just when a maker was installed.
    Ref<Texture2D> texture;
    Ref<CurveObject> curve;
    Ref<GradientObject> gradient;
    Ref<RectOffsetObject> offset;
    Ref<StyleObject> style;
    Ref<Durnex::Array<Ref<StyleObject>>> styles;
    Ref<Durnex::Array<Ref<RectOffsetObject>>> offsets;
};

inline Durnex::AttributeSpec SerializeFieldAttr()
{
    // Looks the attribute class up at registration time, so it can be called once the engine image
    // is open and not from a static initialiser.
    return Durnex::Attr(EngineClass("SerializeField"));
}

// Registers `Level<N>` and the deeper ones. The recursion runs before the build, so
// `RegisterLevels<1>` builds Level10 first and Level1 last, and the class of `next` exists before
// the class that declares it.
template<int N>
void RegisterLevels(Durnex::Image* image)
{
    using namespace Durnex;
    const std::string name = "Level" + std::to_string(N);
    if constexpr (N == 10)
        ClassBuilder<Level<10>>(image, "Deep", name.c_str()).Serializable().Field("value", &Level<10>::value).Build();
    else
    {
        RegisterLevels<N + 1>(image);
        ClassBuilder<Level<N>>(image, "Deep", name.c_str())
            .Serializable()
            .Field("value", &Level<N>::value)
            .Field("next", &Level<N>::next)
            .Field("numbers", &Level<N>::numbers)
            .Build();
    }
}

// Class names must outlive the registration.
inline const std::string& LongClassName()
{
    // 9 + 300 = 309 characters, more than a 256-byte buffer holds. The string is static, so the
    // pointer given to the builder stays valid.
    static const std::string s_Name = "Reference" + std::string(300, 'X');
    return s_Name;
}

class LongNamed : public EngineObject
{
};

class LongReferenceHolder : public FieldTestBehaviour
{
public:
    // Its declared type carries the long name, so code that builds a type text from the class name
    // has to cope with the full length.
    Ref<LongNamed> target;
};

inline void RegisterGameImage(Durnex::Image* image)
{
    using namespace Durnex;
    // Must come before the lookups: `EngineClass` searches open images, and the base class, the
    // attributes and the callback interface all come from the engine image.
    Durnex::OpenImage("OrvelEngine.dll");
    Class* durnexBehaviour = EngineClass("DurnexBehaviour");
    const uint16_t kPrivate = kFieldPrivate;
    const uint16_t kPublic = kFieldPublic;

    // Script components derive straight from the engine's DurnexBehaviour.
    auto script = [&](auto builder) {
        // A generic lambda, since `ClassBuilder` is a different type for each layout. It sets the
        // parent on its own copy and returns that copy for further chaining.
        builder.Parent(durnexBehaviour);
        return builder;
    };

    script(ClassBuilder<Enemy>(image, "", "Enemy"))
        .Field("health", &Enemy::health)
        .Field("m_Name", &Enemy::m_Name, {.flags = kPrivate, .attributes = {SerializeFieldAttr()}})
        .Field("waypoints", &Enemy::waypoints)
        .Build();

    // The flags and attributes here make up the rows described at `FilterProbe`. The order of the
    // calls follows the order of the members, with the static field last.
    script(ClassBuilder<FilterProbe>(image, "", "FilterProbe"))
        .Field("publicNumber", &FilterProbe::publicNumber)
        .Field("privateNumber", &FilterProbe::privateNumber, {.flags = kPrivate})
        .Field("privateKept", &FilterProbe::privateKept, {.flags = kPrivate, .attributes = {SerializeFieldAttr()}})
        .Field("readOnlyKept", &FilterProbe::readOnlyKept,
               {.flags = static_cast<uint16_t>(kPublic | kFieldInitOnly), .attributes = {SerializeFieldAttr()}})
        .Field("notSerializedKept", &FilterProbe::notSerializedKept,
               {.flags = static_cast<uint16_t>(kPublic | kFieldNotSerialized), .attributes = {SerializeFieldAttr()}})
        .Field("letter", &FilterProbe::letter)
        .Field("shortNumber", &FilterProbe::shortNumber)
        .Field("unsignedShort", &FilterProbe::unsignedShort)
        .Field("unsignedNumber", &FilterProbe::unsignedNumber)
        .Field("bigNumber", &FilterProbe::bigNumber)
        .Field("unsignedBig", &FilterProbe::unsignedBig)
        .Field("shortArray", &FilterProbe::shortArray)
        .Field("intArray", &FilterProbe::intArray)
        .Field("shortList", &FilterProbe::shortList)
        .Field("onChanged", &FilterProbe::onChanged)
        .Field("selfReference", &FilterProbe::selfReference)
        .Field("dotted.Name", &FilterProbe::dottedName)
        .Field("text", &FilterProbe::text)
        .StaticField("s_StaticKept", &FilterProbe::s_StaticKept, {.attributes = {SerializeFieldAttr()}})
        .Build();

    ClassBuilder<Node>(image, "", "Node").Serializable().Field("value", &Node::value).Field("next", &Node::next).Build();
    script(ClassBuilder<NodeHolder>(image, "", "NodeHolder")).Field("root", &NodeHolder::root).Build();
    script(ClassBuilder<AllPrivate>(image, "", "AllPrivate"))
        .Attribute(Attr(EngineClass("SerializePrivateVariables")))
        .Field("hidden", &AllPrivate::hidden, {.flags = kPrivate})
        .Build();

    // Built before the classes that name it as `Parent<BaseScript>()`. Those do not go through
    // `script`, which would make DurnexBehaviour their direct parent.
    script(ClassBuilder<BaseScript>(image, "", "BaseScript")).Field("baseValue", &BaseScript::baseValue).Build();
    ClassBuilder<DerivedScript>(image, "", "DerivedScript")
        .Parent<BaseScript>()
        .Field("derivedValue", &DerivedScript::derivedValue)
        .Build();
    // Both interface methods are registered on this class, and the interface itself is found in
    // the engine image.
    ClassBuilder<CallbackScript>(image, "", "CallbackScript")
        .Parent<BaseScript>()
        .Implements(EngineClass("ISerializationCallbackReceiver"))
        .Field("value", &CallbackScript::value)
        .Method<&CallbackScript::OnBeforeSerialize>("OnBeforeSerialize")
        .Method<&CallbackScript::OnAfterDeserialize>("OnAfterDeserialize")
        .Build();

    // Names neither the interface nor the callbacks, so they can be found through the parent class
    // alone.
    ClassBuilder<DerivedCallbackScript>(image, "", "DerivedCallbackScript")
        .Parent<CallbackScript>()
        .Field("extra", &DerivedCallbackScript::extra)
        .Build();

    script(ClassBuilder<Packet>(image, "", "Packet"))
        .Field("count", &Packet::count)
        .Field("flag", &Packet::flag)
        .Field("label", &Packet::label)
        .Build();
    script(ClassBuilder<Padded>(image, "", "Padded"))
        .Field("tiny", &Padded::tiny)
        .Field("number", &Padded::number)
        .Field("small", &Padded::small)
        .Field("precise", &Padded::precise)
        .Field("ratio", &Padded::ratio)
        .Build();

    // The enums get script classes of their own, registered ahead of the components whose fields
    // use them.
    ClassBuilder<Mood>(image, "", "Mood").Value("Calm", Mood::Calm).Value("Angry", Mood::Angry).Build();
    ClassBuilder<Tier>(image, "", "Tier").Value("Low", Tier::Low).Value("High", Tier::High).Build();
    ClassBuilder<Wide>(image, "", "Wide").Value("Far", Wide::Far).Build();
    script(ClassBuilder<EnumHolder>(image, "", "EnumHolder"))
        .Field("mood", &EnumHolder::mood)
        .Field("tier", &EnumHolder::tier)
        .Field("after", &EnumHolder::after)
        .Build();
    script(ClassBuilder<WideHolder>(image, "", "WideHolder"))
        .Field("before", &WideHolder::before)
        .Field("range", &WideHolder::range)
        .Field("after", &WideHolder::after)
        .Build();

    script(ClassBuilder<MathHolder>(image, "", "MathHolder"))
        .Field("position", &MathHolder::position)
        .Field("offset", &MathHolder::offset)
        .Field("tint", &MathHolder::tint)
        .Field("area", &MathHolder::area)
        .Field("rotation", &MathHolder::rotation)
        .Field("transform", &MathHolder::transform)
        .Field("box", &MathHolder::box)
        .Field("color", &MathHolder::color)
        .Field("packed", &MathHolder::packed)
        .Field("mask", &MathHolder::mask)
        .Build();

    ClassBuilder<Stats>(image, "", "Stats").Serializable().Field("strength", &Stats::strength).Field("speed", &Stats::speed).Build();
    ClassBuilder<Loadout>(image, "", "Loadout").Serializable().Field("ammo", &Loadout::ammo).Field("weapon", &Loadout::weapon).Build();
    script(ClassBuilder<Soldier>(image, "", "Soldier"))
        .Field("stats", &Soldier::stats)
        .Field("loadout", &Soldier::loadout)
        .Field("rank", &Soldier::rank)
        .Build();

    // The parent is the engine's `Object` itself, so `script` is not used here, nor for
    // `LongNamed` below.
    ClassBuilder<Target>(image, "", "Target").Parent(EngineClass("Object")).Build();
    script(ClassBuilder<Shooter>(image, "", "Shooter")).Field("target", &Shooter::target).Field("shots", &Shooter::shots).Build();

    RegisterLevels<1>(image);
    script(ClassBuilder<DeepRoot>(image, "", "DeepRoot")).Field("next", &DeepRoot::next).Build();

    ClassBuilder<LongNamed>(image, "", LongClassName().c_str()).Parent(EngineClass("Object")).Build();
    script(ClassBuilder<LongReferenceHolder>(image, "", "LongReferenceHolder")).Field("target", &LongReferenceHolder::target).Build();

    script(ClassBuilder<ArrayHolder>(image, "", "ArrayHolder"))
        .Field("flags", &ArrayHolder::flags)
        .Field("names", &ArrayHolder::names)
        .Field("numbers", &ArrayHolder::numbers)
        .Field("shorts", &ArrayHolder::shorts)
        .Field("tiny", &ArrayHolder::tiny)
        .Field("points", &ArrayHolder::points)
        .Field("matrices", &ArrayHolder::matrices)
        .Field("jagged", &ArrayHolder::jagged)
        .Field("listOfLists", &ArrayHolder::listOfLists)
        .Field("textures", &ArrayHolder::textures)
        .Build();
    ClassBuilder<Spawning::Enemy>(image, "Spawning", "Enemy")
        .Serializable()
        .Field("health", &Spawning::Enemy::health)
        .Field("target", &Spawning::Enemy::target)
        .Build();
    ClassBuilder<Cell>(image, "", "Cell").Serializable().Field("x", &Cell::x).Field("weight", &Cell::weight).Build();
    script(ClassBuilder<WaveSpawner>(image, "", "WaveSpawner"))
        .Field("waves", &WaveSpawner::waves)
        .Field("cells", &WaveSpawner::cells)
        .Build();
    // Marked serializable but given no fields, so the empty field list is a property of the class
    // and not the result of the filter rejecting it.
    ClassBuilder<Marker>(image, "", "Marker").Serializable().Build();
    script(ClassBuilder<MarkerHolder>(image, "", "MarkerHolder")).Field("markers", &MarkerHolder::markers).Build();
    script(ClassBuilder<Painter>(image, "", "Painter"))
        .Field("texture", &Painter::texture)
        .Field("curve", &Painter::curve)
        .Field("gradient", &Painter::gradient)
        .Field("offset", &Painter::offset)
        .Field("style", &Painter::style)
        .Field("styles", &Painter::styles)
        .Field("offsets", &Painter::offsets)
        .Build();

    // Kept in a variable so that the twenty fields can be added in several statements. The results
    // of the `Field` calls are dropped, which works because they change the builder in place.
    auto wide = script(ClassBuilder<Wide20>(image, "", "Wide20"));
    wide.Field("i0", &Wide20::i0).Field("i1", &Wide20::i1).Field("i2", &Wide20::i2).Field("i3", &Wide20::i3);
    wide.Field("i4", &Wide20::i4).Field("i5", &Wide20::i5).Field("i6", &Wide20::i6).Field("i7", &Wide20::i7);
    wide.Field("f0", &Wide20::f0).Field("f1", &Wide20::f1).Field("f2", &Wide20::f2).Field("f3", &Wide20::f3);
    wide.Field("f4", &Wide20::f4).Field("f5", &Wide20::f5).Field("b0", &Wide20::b0).Field("b1", &Wide20::b1);
    wide.Field("s0", &Wide20::s0).Field("s1", &Wide20::s1).Field("s2", &Wide20::s2).Field("s3", &Wide20::s3);
    wide.Build();
}

// ---- Fixture -------------------------------------------------------------------------
class ScriptFieldFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Runs before the class registrations, which come ahead of the start of the script
        // runtime; `StartRuntimeWithImages` calls it again.
        RuntimeInitialize();
        DurnexTest::RegisterFixtureClasses();
        CallAllClassRegistrations();
        // Declares the images without opening them; the manager opens them when it wakes. If this
        // fails, the test body is skipped but `TearDown` still runs, with `m_Manager` null and
        // `m_Log` empty.
        ASSERT_TRUE(DurnexTest::StartRuntimeWithImages(
            {{"OrvelEngine.dll", &RegisterEngineImage}, {"GameScripts.dll", &RegisterGameImage}}));
        m_Manager = DurnexTest::InstallDurnexManager({"OrvelEngine.dll", "GameScripts.dll"});
        // Waking installs the manager's log hook; listen from here on.
        m_Log.emplace();
    }
    void TearDown() override
    {
        // Undoes `SetUp` in reverse: the capture was placed after the manager had installed its
        // log hook, so it goes before the manager does.
        m_Log.reset();
        DurnexTest::RemoveDurnexManager(m_Manager);
        // The values the test's wrapper objects owned go with this run.
        CurveObject::Values().clear();
        // Both deques outlive the engine unless they are emptied here. From this point the `m_Ptr`
        // of every curve and gradient wrapper dangles, so no script object may be used any more.
        GradientObject::Values().clear();
        // Last, because the manager and the natives have to be released while the engine still
        // runs.
        ShutdownEngine();
    }

    // Two classes are called `Enemy`; passing "Spawning" as the namespace selects the serializable
    // one instead of the script component.
    static ScriptClass GameClass(const char* name, const char* nameSpace = "")
    {
        return Durnex::FindClass(Durnex::FindOpenImage("GameScripts.dll"), nameSpace, name);
    }

    template<class T>
    static T* NewScript(const char* name)
    {
        // The cast is unchecked: `T` must be the layout registered under `name`, or fields are
        // read at wrong offsets. For a class in a namespace, use `GameClass` with that namespace
        // instead.
        return static_cast<T*>(NewScriptObject(GameClass(name)));
    }

    // The bytes the write list gives for the object.
    static std::vector<uint8_t> WriteScript(ScriptingObjectPtr object, ScriptClass klass, DurnexScriptCache* cache = nullptr)
    {
        // Declared before the transfer that writes into it, so it is destroyed after it.
        BlockMemoryCacheWriter sink;
        BinaryWriteTransfer transfer(0, sink);
        transfer.GetWriter().Begin(sink);
        ScriptFieldTransfer::Write(transfer, object, klass, cache);
        // Ends the writing before the length is taken; the byte vector is sized from that length.
        transfer.GetWriter().Finish();
        std::vector<uint8_t> bytes(sink.GetFileLength());
        // The sink holds its data in blocks. The reader must be told the block size the sink used,
        // or it would look for bytes in the wrong block.
        MemoryCacherReadBlocks source(sink.GetCacheBlocks(), static_cast<int32_t>(bytes.size()), BlockMemoryCacheWriter::kBlockSize);
        source.ReadRange(bytes.data(), 0, bytes.size());
        return bytes;
    }

    // Reads the object back from `bytes` (followed by foreign data outside
    // the object's range); answers whether the reader ran out of range.
    static ReadOutcome ReadScript(const std::vector<uint8_t>& bytes, ScriptingObjectPtr object, ScriptClass klass,
                                  size_t blockSize = 256, TransferOptions options = kNoTransferOptions)
    {
        std::vector<uint8_t> file = bytes;
        // A 16-byte object becomes a 32-byte file of which the reader is given the first 16.
        // Reading too far then shows as leaving the range, not as hitting the end of the file, and
        // the non-zero filler stands out if it lands in a field.
        file.resize(bytes.size() + 16, 0x5A);
        ByteBlocks blocks(file, blockSize);
        // A small `blockSize` puts block borders inside the object: at 8, a 16-byte object is
        // split at offset 8, while at the default 256 it lies in one block.
        MemoryCacherReadBlocks source(blocks.Blocks(), static_cast<int32_t>(file.size()), blockSize);
        BinaryReadTransfer transfer(options);
        transfer.GetReader().Begin(source, 0, bytes.size());
        ScriptFieldTransfer::Read(transfer, object, klass, nullptr);
        // Taken before `End()`, which finishes the read. Inside the braces below, `End()` would be
        // evaluated first.
        const bool outOfRange = transfer.GetReader().IsOutOfRange();
        return ReadOutcome{transfer.GetReader().End(), outOfRange};
    }

    // A temporary list of one key for a class.
    static ScriptFieldCommandList BuildList(ScriptClass klass, ScriptFieldCommandKey key)
    {
        ScriptFieldCommandList list;
        // Works from the class alone, without an object. The common classes come from the woken
        // manager, so this needs a completed `SetUp`.
        ScriptFieldTransfer::BuildCommands(
            ScriptFieldBuildContext{klass, &ScriptFieldTransfer::CurrentCommonScriptClasses(), 0, key}, list, false);
        return list;
    }

    // The field names of a list's commands, callbacks as "<before>"/"<after>".
    static std::vector<std::string> CommandNames(const ScriptFieldCommandList& list)
    {
        std::vector<std::string> names;
        for (const ScriptFieldCommand& command : list.commands)
        {
            // Callbacks are tested before the name, so they show as markers whatever name they
            // have. A nameless field command becomes "?", since building a string from null is
            // undefined, and its place in the list stays visible.
            if (command.isBeforeSerialize)
                names.push_back("<before>");
            else if (command.isAfterDeserialize)
                names.push_back("<after>");
            else
                names.push_back(command.name != nullptr ? command.name : "?");
        }
        return names;
    }

    static std::string Utf8(const Ref<System::String>& string)
    {
        // The converted text is a temporary that lives until the end of the statement, long enough
        // to be copied into the result. The copy ends at the first zero byte.
        return ScriptStringToUtf8(reinterpret_cast<ScriptingStringPtr>(string.Get())).c_str();
    }

    int ErrorsContaining(const std::string& piece) const
    {
        // Counts log entries, not occurrences: an error that contains `piece` twice counts once.
        // Errors logged while the manager woke are not included, as the capture starts later.
        int count = 0;
        for (const std::string& error : m_Log->Errors())
            count += error.find(piece) != std::string::npos ? 1 : 0;
        return count;
    }

    // Runs the remap list of the game class's fields over `object`.
    static void RemapScriptFields(ScriptingObjectPtr object, const char* className, OffsettingIdFunctor& functor, bool writeBack)
    {
        ReferenceRemapTransfer transfer(0, writeBack);
        // Hands over the address, so the caller's own functor is used and not a copy. The transfer
        // ends with this call and the functor has to live no longer than that.
        transfer.SetGenerateIDFunctor(&functor);
        ScriptFieldTransfer::RemapReferences(transfer, object, GameClass(className), nullptr);
    }

    // The nodes of the script fields under a "Base" root.
    static TypeTree DescribeScriptFields(ScriptingObjectPtr object, ScriptClass klass)
    {
        TypeTree tree;
        // `object` may be null: the size is then given as 0 and the description comes from the
        // class alone.
        BuildTypeTreeForData(tree, 0, object, object != nullptr ? ScriptClassInstanceSize(klass) : 0, [&](TypeTreeBuilder& builder) {
            // Opened by hand because the script fields are added as children of the current node.
            // It has to be closed again by the matching `EndNode`.
            builder.BeginNode("Base", "DurnexBehaviour", nullptr, 0);
            ScriptFieldTransfer::BuildTypeTree(builder, object, klass, nullptr);
            builder.EndNode();
        });
        return tree;
    }

    // "name:type" of each child node.
    static std::vector<std::string> ChildNamesAndTypes(const TypeTree& node)
    {
        // Lists direct children in tree order and does not descend, so the fields of a nested
        // class need a second call on that child.
        std::vector<std::string> names;
        for (const TypeTree& child : node.m_Children)
            names.push_back(std::string(child.m_Name.c_str()) + ":" + child.m_Type.c_str());
        return names;
    }

    // Owned by the fixture: created in `SetUp`, then taken out of its slot and deleted in
    // `TearDown`.
    DurnexManager* m_Manager = nullptr;
    // Empty until the manager is awake and again once `TearDown` begins, so `ErrorsContaining` may
    // be used in the test body alone.
    std::optional<TestSupport::LogCapture> m_Log;
};

// Adds the bytes as given, without padding. An expected flag that is padded to 4 bytes has to be
// spelled out as 1, 0, 0, 0.
inline void AppendBytes(std::vector<uint8_t>& bytes, std::initializer_list<uint8_t> values)
{
    bytes.insert(bytes.end(), values.begin(), values.end());
}

template<class T>
void AppendValue(std::vector<uint8_t>& bytes, T value)
{
    // Copies the value in the machine's byte order, and `T` decides the width: a plain 5 adds four
    // bytes, 5, 0, 0, 0 on a little-endian machine, while `uint8_t{5}` adds one. `T` must be
    // trivially copyable.
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

} // namespace ScriptFieldTest
