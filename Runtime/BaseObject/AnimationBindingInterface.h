#pragma once
// Animation bindings: how the animation system names an animated property,
// binds it to a live object and moves values in and out of it. Classes
// outside the animation system serve properties that are not plain fields
// through an IAnimationBinding they register here from their class
// initialisation; the animation module (above this one) creates the
// registry before that and destroys it at its clean-up. A registration made
// while no registry exists is dropped.
#include <cstdint>
#include <cstring>
#include <string>
#include "Runtime/BaseObject/BaseObjectTypes.h"
#include "Runtime/BaseObject/PPtr.h"
#include "Runtime/Core/Containers.h"

class Object;
class Transform;
class IAnimationBinding;

// One animated property: the path hash of its transform below the animated
// root, the attribute hash (or transform channel, or custom attribute), the
// script whose field it is, the class it lives on, the custom binding kind
// (0 for none) and whether it is an object reference.
struct GenericBinding
{
    static const char* TypeName() { return "GenericBinding"; }
    static constexpr size_t kMinStreamedSize = 20;

    uint32_t path = 0;
    uint32_t attribute = 0;
    PPtr<Object> script;
    uint16_t classID = 0;
    uint8_t customType = 0;
    uint8_t isPPtrCurve = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Kinds of bound property.
enum BoundBindingKind : int32_t
{
    kUnboundBinding = 0,
    kFloatFieldBinding = 5,
    kBoolFieldBinding = 6,
    kGameObjectActiveBinding = 7,
    kReferenceFieldBinding = 9,
};

// A property bound to a live object. The target is the field's address for
// field kinds; for a custom kind (20-24, its custom type) whatever the
// custom binding chose (a channel, a slot, a property id).
struct BoundBinding
{
    void* target = nullptr;
    int32_t kind = kUnboundBinding;
    IAnimationBinding* customBinding = nullptr;
    Object* object = nullptr;

    // The target as the small number a custom binding keeps there.
    int32_t TargetIndex() const { return static_cast<int32_t>(reinterpret_cast<intptr_t>(target)); }
    void SetTargetIndex(int32_t index) { target = reinterpret_cast<void*>(static_cast<intptr_t>(index)); }
};

// One bindable field of a class: its attribute hash, its byte offset in the
// component (or in the script instance), its kind (5, 6 or 9) and, for an
// object reference, the engine class id of the field's declared class (-1
// otherwise).
struct FieldBindingEntry
{
    uint32_t attribute;
    int32_t offset;
    int32_t kind;
    int32_t referencedClassID;
};

// The bindable fields of one engine class (script class null) or one script
// class, sorted by attribute hash as unsigned numbers. Header, entries and
// a copy of the sorted attributes for the search (each with its top bit
// flipped, so that signed comparisons keep their unsigned order; followed by
// kKeyGroup keys above all others, so a group read never leaves the block)
// are one block (AllocateFieldBindingTable); whoever fills the entries calls
// FinishEntries.
struct FieldBindingTable
{
    static constexpr uint32_t kKeyGroup = 16;
    static constexpr uint32_t kEndKeys = kKeyGroup;

    void* scriptClass;
    int32_t classID;
    uint32_t entryCount;
    uint32_t keyCount;

    FieldBindingEntry* Entries() { return reinterpret_cast<FieldBindingEntry*>(this + 1); }
    const FieldBindingEntry* Entries() const { return reinterpret_cast<const FieldBindingEntry*>(this + 1); }
    // The search keys: attribute ^ 0x80000000 as signed numbers.
    const int32_t* Keys() const { return reinterpret_cast<const int32_t*>(Entries() + entryCount); }
    // Copies the (sorted) attributes into the key array.
    void FinishEntries();
    // The entry of this attribute, or null. Its place is the number of keys
    // below it, one of base .. base + count - 1: a binary search without
    // branches narrows that down (each step keeps the upper part when the
    // key below it is smaller) until one group of keys decides it, whose
    // keys below the attribute are counted four at a time.
    const FieldBindingEntry* Find(uint32_t attribute) const
    {
        typedef int32_t KeyLanes __attribute__((vector_size(16)));
        const int32_t* keys = Keys();
        const int32_t key = static_cast<int32_t>(attribute ^ 0x80000000u);
        uint32_t base = 0;
        uint32_t count = entryCount + 1;
        while (count > kKeyGroup + 1)
        {
            const uint32_t half = count / 2;
            base = keys[base + half - 1] < key ? base + half : base;
            count -= half;
        }
        const KeyLanes wanted = {key, key, key, key};
        KeyLanes lanes[4];
        for (int i = 0; i < 4; ++i)
            std::memcpy(&lanes[i], keys + base + 4 * i, sizeof(KeyLanes));
        // Each lane is -1 where its key is below: the sum of all sixteen, negated, is the count.
        KeyLanes below = (lanes[0] < wanted) + (lanes[1] < wanted) + (lanes[2] < wanted) + (lanes[3] < wanted);
        below += __builtin_shufflevector(below, below, 2, 3, 0, 1);
        below += __builtin_shufflevector(below, below, 1, 0, 3, 2);
        const uint32_t at = base - static_cast<uint32_t>(below[0]);
        return at < entryCount && Entries()[at].attribute == attribute ? Entries() + at : nullptr;
    }
};
FieldBindingTable* AllocateFieldBindingTable(int32_t classID, void* scriptClass, uint32_t entryCount);
void FreeFieldBindingTable(FieldBindingTable* table);

// Value tags of the bind operations.
const int32_t kAnimationBoolValueType = 100001;
const int32_t kAnimationFloatValueType = 100002;
const int32_t kAnimationBindFailed = -1;

// A property kind that is not a plain field. Read and write run on the main
// thread after the animation jobs.
class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() = default;
    virtual float GetFloatValue(const BoundBinding& bound) const = 0;
    virtual void SetFloatValue(const BoundBinding& bound, float value) const = 0;
    virtual void SetPPtrValue(const BoundBinding& bound, InstanceID value) const = 0;
    virtual InstanceID GetPPtrValue(const BoundBinding& bound) const = 0;
    // False when the attribute name is not one of this binding's; true after
    // filling the binding's attribute.
    virtual bool GenerateBinding(const std::string& attributeName, bool isObjectReference,
                                 GenericBinding& out) const = 0;
    // Completes `bound` (kind, custom binding and object are set by the
    // caller); the result is a value tag, -1 when the target lacks the property.
    virtual int32_t BindValue(Object& target, const GenericBinding& binding, BoundBinding& bound) const = 0;
    // The attribute name a serialized property path of the target stands
    // for; "" when the path is not one of this binding's.
    virtual std::string SerializedPathToAttributeName(Object& target, const std::string& path) const;
    virtual std::string BoundIndexToSerializedPath(const BoundBinding& bound) const;
};

// The registry of animated properties: the custom bindings by custom type,
// one cached field table per engine class and one per script class, and the
// hash of "m_IsActive". One global object, main thread only, no lock. The
// bind operations are the animation module's (AnimationBinding.cpp): they
// need the script runtime and the type trees, which live above this module.
class AnimationBindingRegistry
{
public:
    static constexpr int kCustomBindingSlots = 25;
    static constexpr int kClassTableSlots = 236;

    AnimationBindingRegistry();
    ~AnimationBindingRegistry();
    AnimationBindingRegistry(const AnimationBindingRegistry&) = delete;
    AnimationBindingRegistry& operator=(const AnimationBindingRegistry&) = delete;

    // Stores the binding in the slot of its custom type (a later one
    // replaces); `classID` names the class it serves. Types outside the
    // slots are ignored.
    void RegisterBinding(ClassID classID, int customType, IAnimationBinding* binding);
    // Empties the slot that holds this binding, if any.
    void UnregisterBinding(IAnimationBinding* binding);
    IAnimationBinding* GetCustomBinding(int customType) const;

    // The caller clears the out record's kind and object first. `target` is
    // the transform at the binding's path. Both give a value tag.
    int32_t BindFloatBinding(const GenericBinding& binding, Transform& target, BoundBinding& bound);
    int32_t BindReferenceBinding(const GenericBinding& binding, Transform& target, BoundBinding& bound);

    // Frees every script table and empties the list.
    void ReleaseScriptFieldTables();
    // The cached table of an engine class (null when not built yet or out of range).
    FieldBindingTable* GetClassTable(ClassID classID) const;
    void SetClassTable(ClassID classID, FieldBindingTable* table);
    // The table of a script class, searched linearly; null when none.
    FieldBindingTable* FindScriptTable(const void* scriptClass) const;
    void AddScriptTable(FieldBindingTable* table) { m_ScriptTables.PushBack(table); }
    size_t GetScriptTableCount() const { return m_ScriptTables.Size(); }
    uint32_t GetIsActiveHash() const { return m_IsActiveHash; }

private:

    DynamicArray<IAnimationBinding*> m_CustomBindings;
    DynamicArray<FieldBindingTable*> m_ClassTables;
    DynamicArray<FieldBindingTable*> m_ScriptTables;
    uint32_t m_IsActiveHash = 0;
};

// Null before the animation module's start-up and after its clean-up.
void SetAnimationBindingRegistry(AnimationBindingRegistry* registry);
AnimationBindingRegistry* GetAnimationBindingRegistry();
