// Script fields of the engine classes that wrap a native value (curves,
// gradients, and the classes of higher modules that register theirs): each
// field or array element is copied into a temporary native value, moved with
// the native type's own transfer and, for reads and remaps, copied back into
// the script object.
#include <cstddef>
#include <cstring>
#include <limits>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/ScriptSerialization/EngineValueTypes.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptArrayConversion.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldKinds.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
// ---- The types ----------------------------------------------------------------------------------
constexpr ScriptValueShape kEngineValueShapes[] = {ScriptValueShape::AnimationCurve, ScriptValueShape::Gradient,
                                                   ScriptValueShape::RectOffset, ScriptValueShape::GUIStyle};
// Parallel to kEngineValueShapes: one slot number indexes the shapes, these names and both arrays
// of the table, so the order must match everywhere.
constexpr const char* kEngineValueClassNames[] = {"AnimationCurve", "Gradient", "RectOffset", "GUIStyle"};
// Has to equal the length of both lists above, since SlotOfShape walks the shapes up to this
// count.
constexpr int kEngineValueSlotCount = 4;

int SlotOfShape(ScriptValueShape shape)
{
    for (int i = 0; i < kEngineValueSlotCount; ++i)
    {
        if (kEngineValueShapes[i] == shape)
            return i;
    }
    return -1;
}

// Both copied by assignment, the curve's evaluation caches with its keys.
EngineValueType CurveType()
{
    return MakeEngineValueType<AnimationCurve>();
}

EngineValueType GradientType()
{
    return MakeEngineValueType<Gradient>();
}

// Everything but the remap and the call after a read is needed.
bool IsComplete(const EngineValueType& type)
{
    // A zero size would also break the division in NativeValues::Resize. A type without remap is
    // accepted and simply gets no remap handlers.
    return type.typeName != nullptr && type.size != 0 && type.alignment != 0 && type.construct != nullptr &&
           type.destroy != nullptr && type.copy != nullptr && type.write != nullptr && type.read != nullptr &&
           type.describe != nullptr;
}

// Slots 0 and 1 are filled on construction; slots 2 and 3 stay absent until
// RegisterEngineValueType supplies their types.
struct EngineValueTable
{
    EngineValueType types[kEngineValueSlotCount] = {};
    bool present[kEngineValueSlotCount] = {};

    EngineValueTable()
    {
        types[0] = CurveType();
        types[1] = GradientType();
        present[0] = present[1] = true;
    }
};

// Written at start-up only, before any transfer runs; read by every thread after.
EngineValueTable& Table()
{
    // Built on first use, so a registration made from another file's static initialiser still
    // finds a constructed table.
    static EngineValueTable s_Table;
    return s_Table;
}

// The type a handler of `Shape` runs with. The handlers are chosen only for
// shapes with a type, so a missing one means it was removed after the lists
// were built.
template<ScriptValueShape Shape>
const EngineValueType* TypeForHandler()
{
    const EngineValueType* type = FindEngineValueType(Shape);
    if (type == nullptr)
        ErrorString(FormatString("The native type of the script class %s was removed while its fields were being transferred",
                                 kEngineValueClassNames[SlotOfShape(Shape)])
                        .c_str());
    return type;
}

// ---- Native values -------------------------------------------------------------------------------
// Temporary native values of one type, default-constructed and destroyed
// with the holder. A single value lives inside the holder.
class NativeValues
{
public:
    // Keeps a reference, so the type must outlive the holder; the handlers pass entries of the
    // static table.
    explicit NativeValues(const EngineValueType& type) : m_Type(type) {}
    // A copy would destroy the same values twice, and its data pointer could point into the other
    // holder's inline buffer.
    NativeValues(const NativeValues&) = delete;
    NativeValues& operator=(const NativeValues&) = delete;
    ~NativeValues() { Clear(); }

    // False, with a logged error, when the memory manager refused the block.
    bool Resize(int32_t count)
    {
        // Earlier values are destroyed before the new count is looked at, so a count of 0 or less
        // leaves an empty holder and still succeeds.
        Clear();
        if (count <= 0)
            return true;
        const size_t bytes = static_cast<size_t>(count) * m_Type.size;
        // Small blocks avoid the allocator: with a 100-byte type, 5 values take 500 bytes and fit
        // the 512-byte buffer, while 6 take 600 and are allocated. Stricter alignment than the
        // buffer's also forces an allocation.
        if (bytes <= sizeof(m_Inline) && m_Type.alignment <= alignof(std::max_align_t))
            m_Data = m_Inline;
        else if (static_cast<size_t>(count) <= std::numeric_limits<size_t>::max() / m_Type.size)
        {
            m_Data = static_cast<uint8_t*>(AllocateWithLabel(bytes, static_cast<int>(m_Type.alignment), kMemTempAlloc,
                                                             kAllocateOptionNone, "", __LINE__));
        }
        ORVEL_GUARD(m_Data != nullptr, "Could not allocate the elements of a serialized script array", false);
        // The member itself is the loop counter, so it equals the number of constructed values at
        // each step and Clear destroys exactly those.
        for (; m_Count < static_cast<size_t>(count); ++m_Count)
            m_Type.construct(At(m_Count));
        return true;
    }

    size_t Count() const { return m_Count; }
    // Does no range check; the index has to be below Count().
    void* At(size_t i) const { return m_Data + i * m_Type.size; }

private:
    void Clear()
    {
        // Values are destroyed before their memory goes back, and the inline buffer is not handed
        // to the allocator. Resetting both members lets the destructor run this again after a
        // Resize.
        for (size_t i = 0; i < m_Count; ++i)
            m_Type.destroy(At(i));
        if (m_Data != nullptr && m_Data != m_Inline)
            FreeWithLabel(m_Data, kMemTempAlloc);
        m_Data = nullptr;
        m_Count = 0;
    }

    const EngineValueType& m_Type;
    uint8_t* m_Data = nullptr;
    size_t m_Count = 0;
    alignas(std::max_align_t) uint8_t m_Inline[512];
};

ScriptingObjectPtr LoadObject(const uint8_t* address)
{
    ScriptingObjectPtr object;
    std::memcpy(&object, address, sizeof(object));
    return object;
}

void StoreObject(uint8_t* address, ScriptingObjectPtr object)
{
    std::memcpy(address, &object, sizeof(object));
}

// The wrapper rule: the first field after the object header is the address
// of the native value the object owns.
void* NativeOf(const EngineValueType& type, ScriptingObjectPtr object)
{
    // A null object gives null silently, whereas an object without a native value is logged first.
    // Callers skip their copy in both cases.
    if (object == nullptr)
        return nullptr;
    void* native;
    std::memcpy(&native, reinterpret_cast<const uint8_t*>(object) + kScriptObjectHeaderSize, sizeof(native));
    if (native == nullptr)
        ErrorString(FormatString("A script %s holds no native value", type.typeName).c_str());
    return native;
}

// A null reference gets a new default-constructed object of the class.
ScriptingObjectPtr ObjectOrNew(ScriptClass klass, ScriptingObjectPtr object)
{
    if (object != nullptr)
        return object;
    object = NewScriptObject(klass);
    RunDefaultConstructorLogged(object);
    return object;
}

// The reference parameter is updated when a new object is made, so the caller decides whether to
// store it. Without a native value in the object, the target keeps its default-constructed state.
void ScriptToNative(const EngineValueType& type, ScriptClass klass, ScriptingObjectPtr& object, void* native)
{
    object = ObjectOrNew(klass, object);
    if (const void* source = NativeOf(type, object))
        type.copy(native, source);
}

// An existing object is kept and its native value assigned in place, so other script references to
// that object see the new value too. A newly made object reaches the field or array only if the
// caller stores it.
void NativeToScript(const EngineValueType& type, ScriptClass klass, ScriptingObjectPtr& object, const void* native)
{
    object = ObjectOrNew(klass, object);
    if (void* destination = NativeOf(type, object))
        type.copy(destination, native);
}

void AfterRead(const EngineValueType& type, ScriptingObjectPtr object)
{
    if (type.afterRead != nullptr)
        type.afterRead(object);
}

void RemapNative(const EngineValueType& type, void* native, ReferenceRemapTransfer& transfer, uint32_t metaFlags)
{
    // Push and pop are paired on the same test. RemapElements passes 0 because it has already
    // pushed the flags around its whole loop.
    if (metaFlags != 0)
        transfer.PushFieldFlags(metaFlags);
    type.remap(native, transfer);
    if (metaFlags != 0)
        transfer.PopFieldFlags();
}

// ---- Single fields -----------------------------------------------------------------------------
template<ScriptValueShape Shape>
void ReadField(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    const EngineValueType* type = TypeForHandler<Shape>();
    if (type == nullptr)
        return;
    NativeValues value(*type);
    value.Resize(1);
    // The stream is consumed into the temporary before the script object is loaded or created.
    type->read(value.At(0), *static_cast<BinaryReadTransfer*>(target.transfer));
    uint8_t* address = target.FieldAddress(command.offset);
    ScriptingObjectPtr object = LoadObject(address);
    NativeToScript(*type, command.valueClass, object, value.At(0));
    // Matters when the field was null and a new object was made; otherwise the same reference is
    // written back.
    StoreObject(address, object);
    // Comes last so that the callback gets an object that already holds the new value.
    AfterRead(*type, object);
}

template<ScriptValueShape Shape>
void WriteField(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    const EngineValueType* type = TypeForHandler<Shape>();
    if (type == nullptr)
        return;
    // A null field is written as a fresh object's value and stays null.
    ScriptingObjectPtr object = LoadObject(target.FieldAddress(command.offset));
    NativeValues value(*type);
    value.Resize(1);
    // Changes just the local reference if it has to make an object, which is how the field stays
    // null.
    ScriptToNative(*type, command.valueClass, object, value.At(0));
    type->write(value.At(0), *static_cast<BinaryWriteTransfer*>(target.transfer));
}

// Described through a default value that does not outlive the call: the
// nodes keep no address of it.
template<ScriptValueShape Shape>
void DescribeField(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    const EngineValueType* type = TypeForHandler<Shape>();
    if (type == nullptr)
        return;
    TypeTreeBuilder& builder = *static_cast<TypeTreeBuilder*>(target.transfer);
    NativeValues value(*type);
    value.Resize(1);
    builder.BeginNode(command.name, type->typeName, nullptr, command.metaFlags);
    type->describe(value.At(0), builder);
    builder.EndNode();
    // Done while the value still exists, because the holder destroys it when this function
    // returns.
    builder.ForgetDataOfLastChild();
}

template<ScriptValueShape Shape>
void RemapField(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    const EngineValueType* type = TypeForHandler<Shape>();
    // The lists hold no remap handler for a type without remap, but the type can be registered
    // anew after they are built, so it is tested again here.
    if (type == nullptr || type->remap == nullptr || target.data == nullptr)
        return;
    uint8_t* address = target.FieldAddress(command.offset);
    ScriptingObjectPtr object = LoadObject(address);
    NativeValues value(*type);
    value.Resize(1);
    // A null field lends the values of a new object that is not kept.
    ScriptingObjectPtr source = object;
    ScriptToNative(*type, command.valueClass, source, value.At(0));
    RemapNative(*type, value.At(0), *static_cast<ReferenceRemapTransfer*>(target.transfer), command.metaFlags);
    // For a null field this makes a second object, separate from the one that lent its values, and
    // the store below puts it in the field. A remapped null field therefore ends up non-null.
    NativeToScript(*type, command.valueClass, object, value.At(0));
    StoreObject(address, object);
    AfterRead(*type, object);
}

// ---- Arrays ------------------------------------------------------------------------------------------
// Null elements keep the default value and stay null in the array.
bool ScriptArrayToNatives(const EngineValueType& type, const ScriptArraySlot& slot, ScriptClass elementClass, NativeValues& natives)
{
    // Each element keeps its index: an array of a, null, b gives three natives with the default
    // value in the middle.
    const int32_t count = ScriptArraySlotCount(slot);
    if (!natives.Resize(count))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptingObjectPtr element = GetScriptArrayRef(slot.array, i);
        if (element != nullptr)
            ScriptToNative(type, elementClass, element, natives.At(static_cast<size_t>(i)));
    }
    return true;
}

// Null elements are replaced by new objects.
void NativesToScriptArray(const EngineValueType& type, ScriptArraySlot& slot, ScriptClass elementClass, const NativeValues& natives)
{
    const int32_t count = static_cast<int32_t>(natives.Count());
    // Resizing can replace the slot's array, so elements are fetched from the slot afterwards.
    if (!ResizeScriptArraySlot(slot, elementClass, count))
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptingObjectPtr element = GetScriptArrayRef(slot.array, i);
        // Existing elements are updated in place through their reference; a newly created object
        // has to be put into the array explicitly.
        const bool wasNull = element == nullptr;
        NativeToScript(type, elementClass, element, natives.At(static_cast<size_t>(i)));
        if (wasNull)
            SetScriptArrayRef(slot.array, i, element);
    }
}

void AfterReadElements(const EngineValueType& type, const ScriptArraySlot& slot)
{
    if (type.afterRead == nullptr)
        return;
    // Runs after the whole array has been filled, so a callback sees its neighbours' new values as
    // well.
    for (int32_t i = 0; i < ScriptArraySlotCount(slot); ++i)
        type.afterRead(GetScriptArrayRef(slot.array, i));
}

template<ScriptValueShape Shape>
void ReadElements(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    const EngineValueType* type = TypeForHandler<Shape>();
    if (type == nullptr)
        return;
    BinaryReadTransfer& transfer = *static_cast<BinaryReadTransfer*>(target.transfer);
    // Passing the fewest bytes one element can take lets the data bound the count before memory is
    // requested for it.
    const int32_t count = transfer.ReadArrayCount(type->minStreamedSize);
    NativeValues natives(*type);
    if (!natives.Resize(count))
        return;
    for (size_t i = 0; i < natives.Count(); ++i)
        type->read(natives.At(i), transfer);
    // All elements have been read by now, so a failed resize of the managed array does not leave
    // the stream in the middle of them. The slot belongs to the array command, which stores it
    // into the field after this handler returns.
    NativesToScriptArray(*type, *target.arraySlot, command.valueClass, natives);
    AfterReadElements(*type, *target.arraySlot);
}

template<ScriptValueShape Shape>
void WriteElements(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    const EngineValueType* type = TypeForHandler<Shape>();
    if (type == nullptr)
        return;
    BinaryWriteTransfer& transfer = *static_cast<BinaryWriteTransfer*>(target.transfer);
    NativeValues natives(*type);
    ScriptArrayToNatives(*type, *target.arraySlot, command.valueClass, natives);
    // The count comes from the same holder as the elements, so the two agree. A null element is
    // written as the native default, without running a script constructor, unlike a null single
    // field.
    transfer.WriteValue(static_cast<int32_t>(natives.Count()));
    for (size_t i = 0; i < natives.Count(); ++i)
        type->write(natives.At(i), transfer);
}

template<ScriptValueShape Shape>
void RemapElements(const ScriptFieldCommand& command, ScriptTransferTarget& target)
{
    const EngineValueType* type = TypeForHandler<Shape>();
    if (type == nullptr || type->remap == nullptr)
        return;
    ScriptArraySlot& slot = *target.arraySlot;
    NativeValues natives(*type);
    if (!ScriptArrayToNatives(*type, slot, command.valueClass, natives))
        return;
    ReferenceRemapTransfer& transfer = *static_cast<ReferenceRemapTransfer*>(target.transfer);
    // The flags are pushed once for the whole array rather than per element.
    if (command.metaFlags != 0)
        transfer.PushFieldFlags(command.metaFlags);
    for (size_t i = 0; i < natives.Count(); ++i)
        RemapNative(*type, natives.At(i), transfer, 0);
    if (command.metaFlags != 0)
        transfer.PopFieldFlags();
    // As after a read, null elements come out as new objects holding the remapped default value.
    NativesToScriptArray(*type, slot, command.valueClass, natives);
    AfterReadElements(*type, slot);
}

// HandlersOf fills this by position, so the member order must follow its initialiser. A null
// member means the type does not support that operation.
struct EngineValueHandlers
{
    ScriptFieldHandler read, write, typeTree, remap, arrayRead, arrayWrite, arrayRemap;
};

template<ScriptValueShape Shape>
EngineValueHandlers HandlersOf(const EngineValueType& type)
{
    const bool remaps = type.remap != nullptr;
    return {&ReadField<Shape>,    &WriteField<Shape>,    &DescribeField<Shape>, remaps ? &RemapField<Shape> : nullptr,
            &ReadElements<Shape>, &WriteElements<Shape>, remaps ? &RemapElements<Shape> : nullptr};
}

EngineValueHandlers HandlersOfShape(ScriptValueShape shape)
{
    const EngineValueType* type = FindEngineValueType(shape);
    if (type == nullptr)
        return {};
    // Turns the runtime shape into a template argument. A further engine value class needs a case
    // here as well as entries in the two lists and a larger slot count.
    switch (shape)
    {
        case ScriptValueShape::AnimationCurve: return HandlersOf<ScriptValueShape::AnimationCurve>(*type);
        case ScriptValueShape::Gradient: return HandlersOf<ScriptValueShape::Gradient>(*type);
        case ScriptValueShape::RectOffset: return HandlersOf<ScriptValueShape::RectOffset>(*type);
        case ScriptValueShape::GUIStyle: return HandlersOf<ScriptValueShape::GUIStyle>(*type);
        default: return {};
    }
}
} // namespace

// A null type removes the slot's entry. Handlers fetched earlier look the type up again on each
// run, so they log an error and return once it is gone.
void RegisterEngineValueType(ScriptValueShape shape, const EngineValueType* type)
{
    const int slot = SlotOfShape(shape);
    ORVEL_GUARD(
        slot >= 0,
        FormatString("Script value shape %d is not an engine value class: no native type can be registered for it",
                     static_cast<int>(shape))
            .c_str());
    // Null passes this check because it asks for removal; a type that is given must be complete.
    ORVEL_GUARD(
        !(type != nullptr && !IsComplete(*type)),
        FormatString("The native type registered for the script class %s lacks its size or one of its functions",
                     kEngineValueClassNames[slot])
            .c_str());
    EngineValueTable& table = Table();
    table.present[slot] = type != nullptr;
    // The description is copied, so the caller's need not outlive the call. A pointer obtained
    // earlier from FindEngineValueType refers to this same slot and sees the new contents.
    table.types[slot] = type != nullptr ? *type : EngineValueType{};
}

// The result points into the static table and is not owned by the caller. The negative slot is
// tested first because it would index outside the table.
const EngineValueType* FindEngineValueType(ScriptValueShape shape)
{
    const int slot = SlotOfShape(shape);
    if (slot < 0 || !Table().present[slot])
        return nullptr;
    return &Table().types[slot];
}

ScriptFieldHandler EngineValueReadHandler(ScriptValueShape shape)
{
    // Null when the shape has no registered type at the time of the call, so types must be
    // registered before command lists are built.
    return HandlersOfShape(shape).read;
}

ScriptFieldHandler EngineValueWriteHandler(ScriptValueShape shape)
{
    return HandlersOfShape(shape).write;
}

ScriptFieldHandler EngineValueTypeTreeHandler(ScriptValueShape shape)
{
    return HandlersOfShape(shape).typeTree;
}

ScriptFieldHandler EngineValueRemapHandler(ScriptValueShape shape)
{
    // Also null for a registered type that has no remap function.
    return HandlersOfShape(shape).remap;
}

ScriptFieldHandler EngineValueArrayReadHandler(ScriptValueShape shape)
{
    // The array selection asks for this after finding no built-in element handler for the shape.
    return HandlersOfShape(shape).arrayRead;
}

ScriptFieldHandler EngineValueArrayWriteHandler(ScriptValueShape shape)
{
    return HandlersOfShape(shape).arrayWrite;
}

ScriptFieldHandler EngineValueArrayRemapHandler(ScriptValueShape shape)
{
    // Null under the same conditions as the single-field remap handler, since both are chosen by
    // one test in HandlersOf.
    return HandlersOfShape(shape).arrayRemap;
}
