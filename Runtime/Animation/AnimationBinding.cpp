/*
 * Binds animated properties, named by CRC-32 hashes, to live objects and moves values in and out
 * of them. The two registry bind operations choose a route by custom type and class id; the field
 * routes look the attribute hash up in a table built from the object's type tree and kept in the
 * registry. The outcome is a BoundBinding whose kind tells the read and write functions where the
 * value lives, for plain fields a raw pointer into the object. Binding therefore comes first, and
 * a record is usable no longer than the object it points into.
 */
#include "Runtime/Animation/AnimationBinding.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include <zlib.h>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
constexpr ClassID kGameObjectClassID = 1;
constexpr ClassID kAnimatorClassID = 95;
constexpr ClassID kScriptBehaviourClassID = 114;
constexpr ClassID kScriptClassID = 115;
constexpr uint32_t kBindingNotAnimatable = 0x800000;
constexpr uint32_t kBindingByteIsBoolean = 0x100;
// The running state before any name: the root's own path.
constexpr uint32_t kBindingEmptyHash = 0;

// Set when EnsureAnimationBindingRegistry made the registry itself, so that clean-up deletes that
// one and leaves a registry installed by someone else alone.
AnimationBindingRegistry* s_OwnRegistry = nullptr;

// zlib's crc32 takes the result of an earlier call as its start value, so hashing "ab" and then
// "c" gives the same number as hashing "abc" at once. The incremental hashes below rest on this.
uint32_t ContinueBindingHash(uint32_t hash, const char* text, size_t length)
{
    return static_cast<uint32_t>(crc32(hash, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(length)));
}

// A parent hash of 0 counts as "no name yet" and gets no separator. Appending "Hips" to 0 and then
// "Spine" with '/' gives the CRC of "Hips/Spine", the same number AnimationNameHash returns for
// that whole text.
uint32_t AppendBindingHash(uint32_t parentHash, const char* name, char separator)
{
    uint32_t hash = parentHash;
    if (hash != kBindingEmptyHash)
        hash = ContinueBindingHash(hash, &separator, 1);
    return ContinueBindingHash(hash, name, std::strlen(name));
}

// Turns a curve value into a boolean with a small dead zone around zero: 0.0005 is false, 0.5 and
// -0.5 are true. A NaN fails both compares and so counts as false.
bool BindingValueIsNonZero(float value)
{
    return value > 0.001F || value < -0.001F;
}

// --- Field tables -----------------------------------------------------------------

struct FieldCollector
{
    // Null selects the native mode of CollectFieldBindings, where offsets come from the type tree
    // instead of from addresses inside a script instance.
    void* instance = nullptr;
    // Stays 0 when no script class is given, which makes the range check on instance fields refuse
    // every address.
    uint32_t instanceSize = 0;
    ScriptClass scriptClass = nullptr;
    const TypeTree* root = nullptr;
    std::vector<FieldBindingEntry> entries;
};

// The engine class a script field's declared class stands for; -1 for none.
int32_t ReferencedEngineClass(ScriptClass scriptClass, const char* fieldName)
{
    // The class itself is searched first and then its parents one by one, so a field declared in a
    // base class is found too. The loop ends with the first hit or when the parents run out.
    ScriptField field = FindScriptField(scriptClass, fieldName);
    for (ScriptClass klass = scriptClass; field == nullptr && klass != nullptr;)
    {
        klass = ScriptClassParent(klass);
        if (klass != nullptr)
            field = FindScriptField(klass, fieldName);
    }
    if (field == nullptr)
        return -1;
    ScriptClass declared = ScriptClassOfType(ScriptFieldType(field));
    if (declared == nullptr)
        return -1;
    return GetNativeClassIdForScriptClass(declared);
}

// Walks the tree depth first and extends the hash by one name per level, so a float x inside
// m_Offset is stored under the hash of "m_Offset.x". A node that yields no entry still has its
// children visited.
void CollectFieldBindings(const TypeTree& node, uint32_t parentHash, FieldCollector& out)
{
    const uint32_t hash = AppendAttributeHash(parentHash, node.m_Name.c_str());
    const int32_t kind = FieldBindingKindOfNode(node);
    if (out.instance == nullptr)
    {
        // An offset of -1 marks a node that has no fixed place in the object, so there is nothing
        // to point a binding at.
        if (node.m_ByteOffset != -1 && kind != kUnboundBinding)
            out.entries.push_back({hash, node.m_ByteOffset, kind, -1});
    }
    else if (kind != kUnboundBinding)
    {
        // The unsigned subtraction lets one compare check both ends: an address 16 bytes before
        // the instance wraps to 4294967280 and fails the size test just as one past the end does.
        // Data held outside the instance, such as in a separate buffer, is left out this way,
        // because its distance would not hold for another instance.
        const uint32_t offset = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(node.m_DirectPtr) -
                                                      reinterpret_cast<uintptr_t>(out.instance));
        if (node.m_DirectPtr != nullptr && offset < out.instanceSize)
            out.entries.push_back({hash, static_cast<int32_t>(offset), kind, -1});
    }
    else if (node.m_Father == out.root && out.scriptClass != nullptr)
    {
        // References are taken at the top level alone, since the name is looked up in the script
        // class itself and a nested name would belong to another type. Fields that refer to script
        // behaviours, or to no engine class, get no entry.
        ScriptField field = FindScriptField(out.scriptClass, node.m_Name.c_str());
        const int32_t classID = ReferencedEngineClass(out.scriptClass, node.m_Name.c_str());
        if (field != nullptr && classID != -1 && classID != 0 && classID != kScriptBehaviourClassID)
            out.entries.push_back({hash, ScriptFieldOffset(field), kReferenceFieldBinding, classID});
    }
    for (const TypeTree& child : node.m_Children)
        CollectFieldBindings(child, hash, out);
}

// The table gives an offset relative to base, so base has to be the same kind of memory the table
// was built for: the script instance for script tables, the component for class tables. On success
// the return value tells the caller what to feed in: the bool or float value type, or the class id
// the reference field accepts.
int32_t LookupFieldBinding(const FieldBindingTable& table, const GenericBinding& binding, void* base, Object& object,
                           BoundBinding& bound)
{
    const FieldBindingEntry* entry = table.Find(binding.attribute);
    if (entry == nullptr)
    {
        bound.kind = kUnboundBinding;
        return kAnimationBindFailed;
    }
    bound.object = &object;
    bound.target = static_cast<uint8_t*>(base) + entry->offset;
    bound.kind = entry->kind;
    // The curve's sort has to agree with the field's kind. A reference curve on a float field, or
    // a float curve on a reference field, falls through to the reset below and fails.
    if (binding.isPPtrCurve == 0 && entry->kind == kBoolFieldBinding)
        return kAnimationBoolValueType;
    if (binding.isPPtrCurve == 0 && entry->kind == kFloatFieldBinding)
        return kAnimationFloatValueType;
    if (binding.isPPtrCurve != 0 && entry->kind == kReferenceFieldBinding)
        return entry->referencedClassID;
    bound.object = nullptr;
    bound.target = nullptr;
    bound.kind = kUnboundBinding;
    return kAnimationBindFailed;
}

// --- Finding the bound component ----------------------------------------------------

// The script the binding names, when it is one (class 115 or derived).
DurnexScript* BindingScript(const GenericBinding& binding)
{
    Object* object = binding.script.Get();
    if (object == nullptr || !IsClassDerivedFrom(object->GetClassID(), kScriptClassID))
        return nullptr;
    return static_cast<DurnexScript*>(object);
}

// Returns the first match in component order, so of two behaviours running the same script the
// earlier one is animated. A binding without a usable script gives a null wanted, which matches
// just a behaviour that has no script either.
DurnexBehaviour* FindScriptBehaviour(GameObject& gameObject, const GenericBinding& binding)
{
    DurnexScript* wanted = BindingScript(binding);
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!IsClassDerivedFrom(gameObject.GetComponentClassIDAtIndex(i), kScriptBehaviourClassID))
            continue;
        auto* behaviour = static_cast<DurnexBehaviour*>(gameObject.GetComponentAtIndex(i));
        if (behaviour != nullptr && BehaviourRunsScript(*behaviour, wanted))
            return behaviour;
    }
    return nullptr;
}

// Script behaviours share one class id, so the id cannot tell them apart and the script has to
// decide.
Object* FindBoundComponent(GameObject& gameObject, const GenericBinding& binding)
{
    if (binding.classID == kScriptBehaviourClassID)
        return FindScriptBehaviour(gameObject, binding);
    return gameObject.FindComponent(binding.classID);
}

int32_t BindCustom(AnimationBindingRegistry& registry, const GenericBinding& binding, Transform& target,
                   BoundBinding& bound)
{
    GameObject* gameObject = target.GetGameObjectPtr();
    Object* component = gameObject != nullptr ? FindBoundComponent(*gameObject, binding) : nullptr;
    IAnimationBinding* custom = registry.GetCustomBinding(binding.customType);
    if (custom == nullptr || component == nullptr)
        return kAnimationBindFailed;
    // The binding is prepared in a local record and copied out after success, so a refused custom
    // bind leaves the caller's record as it was.
    BoundBinding record;
    // The custom type becomes the kind, and the value functions reach customBinding through their
    // fallback branch. A custom type number must therefore differ from the built-in kinds they
    // test for, or the custom binding would be bypassed.
    record.kind = binding.customType;
    record.customBinding = custom;
    record.object = component;
    const int32_t result = custom->BindValue(*component, binding, record);
    if (result == kAnimationBindFailed)
        return kAnimationBindFailed;
    bound = record;
    return result;
}

// Tables are kept per script class and hold offsets instead of addresses, so the table built from
// the first instance serves later instances of the same class.
int32_t BindScriptField(AnimationBindingRegistry& registry, const GenericBinding& binding, Transform& target,
                        BoundBinding& bound)
{
    GameObject* gameObject = target.GetGameObjectPtr();
    DurnexBehaviour* behaviour = gameObject != nullptr ? FindScriptBehaviour(*gameObject, binding) : nullptr;
    ScriptingObjectPtr instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    // A non-null instance also proves that behaviour is non-null, which the lines below rely on.
    if (instance == nullptr)
    {
        bound.kind = kUnboundBinding;
        return kAnimationBindFailed;
    }
    ScriptClass scriptClass = behaviour->GetScriptClass();
    FieldBindingTable* table = registry.FindScriptTable(scriptClass);
    if (table == nullptr)
    {
        table = BuildFieldBindingTable(kScriptBehaviourClassID, instance, scriptClass, *behaviour);
        if (table == nullptr)
        {
            bound.kind = kUnboundBinding;
            return kAnimationBindFailed;
        }
        registry.AddScriptTable(table);
    }
    // The pointer goes into the script instance, but the recorded object is the behaviour, since
    // that is the engine object NotifyAnimatedObject can be called on.
    return LookupFieldBinding(*table, binding, instance, *behaviour, bound);
}

int32_t BindComponentField(AnimationBindingRegistry& registry, const GenericBinding& binding, Transform& target,
                           BoundBinding& bound)
{
    GameObject* gameObject = target.GetGameObjectPtr();
    Component* component = gameObject != nullptr ? gameObject->FindComponent(binding.classID) : nullptr;
    if (component == nullptr)
        return kAnimationBindFailed;
    // Kept by the component's own class: the binding may name a base class,
    // and a table made from one derived component would place fields that
    // another component of that base class does not have.
    const ClassID tableClass = component->GetClassID();
    FieldBindingTable* table = registry.GetClassTable(tableClass);
    if (table == nullptr)
    {
        table = BuildFieldBindingTable(tableClass, nullptr, nullptr, *component);
        if (table == nullptr)
            return kAnimationBindFailed;
        registry.SetClassTable(tableClass, table);
        // A class id beyond the table slots is not cached: the table went with it.
        if (registry.GetClassTable(tableClass) != table)
        {
            table = BuildFieldBindingTable(tableClass, nullptr, nullptr, *component);
            if (table == nullptr)
                return kAnimationBindFailed;
            const int32_t result = LookupFieldBinding(*table, binding, component, *component, bound);
            // The bound record keeps an address inside the component and copies of the entry's
            // values, nothing that points into the table, so the temporary table can go at once.
            FreeFieldBindingTable(table);
            return result;
        }
    }
    return LookupFieldBinding(*table, binding, component, *component, bound);
}

// Script tables are keyed by script class and hold its field offsets, so they are dropped through
// the animation callbacks and built again on the next bind.
void ReleaseRegistryScriptTables()
{
    if (AnimationBindingRegistry* registry = GetAnimationBindingRegistry())
        registry->ReleaseScriptFieldTables();
}

void CreateOwnRegistry()
{
    EnsureAnimationBindingRegistry();
}

RegisterStartupShutdown s_RegisterBindingRegistry(&CreateOwnRegistry, &DestroyAnimationBindingRegistry);
} // namespace

// Identity is tested first and also covers the case of two nulls. Otherwise the classes decide, so
// two different script objects with the same class match, as does a script derived from the wanted
// one.
bool BehaviourRunsScript(DurnexBehaviour& behaviour, DurnexScript* wanted)
{
    DurnexScript* script = behaviour.GetScript();
    if (script == wanted)
        return true;
    if (script == nullptr || wanted == nullptr)
        return false;
    ScriptClass klass = script->GetScriptClass();
    ScriptClass base = wanted->GetScriptClass();
    return klass != nullptr && base != nullptr && (klass == base || ScriptClassDerivesFrom(klass, base));
}

uint32_t AnimationNameHash(const char* text)
{
    return ContinueBindingHash(kBindingEmptyHash, text, std::strlen(text));
}

uint32_t AppendPathHash(uint32_t parentHash, const char* name)
{
    return AppendBindingHash(parentHash, name, '/');
}

uint32_t AppendAttributeHash(uint32_t parentHash, const char* name)
{
    return AppendBindingHash(parentHash, name, '.');
}

int32_t FieldBindingKindOfNode(const TypeTree& node)
{
    // Tested before the type, so the flag wins: a bool with flags 0x800100 stays unbound.
    if ((node.m_MetaFlag & kBindingNotAnimatable) != 0)
        return kUnboundBinding;
    if (node.m_Type == "float")
        return kFloatFieldBinding;
    if (node.m_Type == "bool" || (node.m_Type == "UInt8" && (node.m_MetaFlag & kBindingByteIsBoolean) != 0))
        return kBoolFieldBinding;
    return kUnboundBinding;
}

// Builds the object's type tree, flattens it into entries, sorts them by hash and copies them into
// one allocation, which the caller either hands to the registry or frees with
// FreeFieldBindingTable.
FieldBindingTable* BuildFieldBindingTable(int32_t classID, void* instance, void* scriptClass, Object& object)
{
    TypeTree tree;
    const ClassRecord* record = FindClassRecord(object.GetClassID());
    const int32_t size = record != nullptr ? record->instanceSize : 0;
    BuildTypeTreeForData(tree, kNoTransferOptions, &object, size,
                         [&](TypeTreeBuilder& builder) { object.BuildObjectTypeTree(builder); });
    FieldCollector collector;
    collector.instance = instance;
    collector.scriptClass = static_cast<ScriptClass>(scriptClass);
    // Nodes whose father is this root count as top-level fields, so tree has to stay in place
    // while the entries are collected.
    collector.root = &tree;
    if (instance != nullptr && scriptClass != nullptr)
        collector.instanceSize = static_cast<uint32_t>(ScriptClassInstanceSize(static_cast<ScriptClass>(scriptClass)));
    // Starts at the root's children, which keeps the root's own name out of the attribute hashes.
    for (const TypeTree& child : tree.m_Children)
        CollectFieldBindings(child, kBindingEmptyHash, collector);
    // Orders the entries by hash for the lookup. The stable sort keeps fields with equal hashes in
    // tree order, so the result does not vary between runs.
    std::stable_sort(collector.entries.begin(), collector.entries.end(),
                     [](const FieldBindingEntry& a, const FieldBindingEntry& b) { return a.attribute < b.attribute; });
    FieldBindingTable* table =
        AllocateFieldBindingTable(classID, scriptClass, static_cast<uint32_t>(collector.entries.size()));
    // Entries are copied as raw bytes, so FieldBindingEntry has to stay trivially copyable.
    if (table != nullptr && !collector.entries.empty())
        std::memcpy(table->Entries(), collector.entries.data(), sizeof(FieldBindingEntry) * collector.entries.size());
    // Called once the sorted entries are in place, and for an empty table as well.
    if (table != nullptr)
        table->FinishEntries();
    return table;
}

// --- The registry's bind operations -------------------------------------------------

int32_t AnimationBindingRegistry::BindFloatBinding(const GenericBinding& binding, Transform& target, BoundBinding& bound)
{
    if (binding.customType != 0)
        return BindCustom(*this, binding, target, bound);
    if (binding.classID == kScriptBehaviourClassID)
        return BindScriptField(*this, binding, target, bound);
    // Succeeds without writing to bound, so the caller has to deal with animator values itself and
    // cannot use the record for them.
    if (binding.classID == kAnimatorClassID)
        return kAnimationFloatValueType;
    if (binding.classID == kGameObjectClassID)
    {
        GameObject* gameObject = target.GetGameObjectPtr();
        // The active state is the one property of a game object that can be bound, and a path hash
        // of 0, the animated root itself, is refused.
        if (binding.attribute != m_IsActiveHash || binding.path == 0 || gameObject == nullptr)
            return kAnimationBindFailed;
        bound.target = nullptr;
        bound.kind = kGameObjectActiveBinding;
        bound.object = gameObject;
        return kAnimationBoolValueType;
    }
    return BindComponentField(*this, binding, target, bound);
}

// Native component fields are not offered here: class tables are built without an instance and so
// hold no reference entries.
int32_t AnimationBindingRegistry::BindReferenceBinding(const GenericBinding& binding, Transform& target,
                                                       BoundBinding& bound)
{
    if (binding.customType != 0)
        return BindCustom(*this, binding, target, bound);
    if (binding.classID == kScriptBehaviourClassID)
        return BindScriptField(*this, binding, target, bound);
    return kAnimationBindFailed;
}

// --- Values -------------------------------------------------------------------------

float ReadFloatValue(const BoundBinding& bound)
{
    switch (bound.kind)
    {
    case kGameObjectActiveBinding:
        return static_cast<GameObject*>(bound.object)->IsActive() ? 1.0F : 0.0F;
    case kBoolFieldBinding:
        return *static_cast<const uint8_t*>(bound.target) != 0 ? 1.0F : 0.0F;
    case kFloatFieldBinding:
        return *static_cast<const float*>(bound.target);
    default:
        return bound.customBinding != nullptr ? bound.customBinding->GetFloatValue(bound) : 0.0F;
    }
}

// The result speaks for fields written straight to memory. Activity and custom bindings go through
// a setter and report false whether or not anything changed.
bool WriteFloatValue(const BoundBinding& bound, float value)
{
    switch (bound.kind)
    {
    case kGameObjectActiveBinding:
        static_cast<GameObject*>(bound.object)->SetActive(BindingValueIsNonZero(value));
        return false;
    case kBoolFieldBinding:
    {
        uint8_t& stored = *static_cast<uint8_t*>(bound.target);
        const uint8_t fresh = BindingValueIsNonZero(value) ? 1 : 0;
        // Compares the stored byte itself, so a byte of 2 overwritten by 1 counts as a change
        // although both mean true.
        const bool changed = stored != fresh;
        stored = fresh;
        return changed;
    }
    case kFloatFieldBinding:
    {
        float& stored = *static_cast<float*>(bound.target);
        // Unequal compares hold for a NaN on either side.
        const bool changed = !(stored == value);
        stored = value;
        return changed;
    }
    default:
        if (bound.customBinding != nullptr)
            bound.customBinding->SetFloatValue(bound, value);
        return false;
    }
}

InstanceID ReadReferenceValue(const BoundBinding& bound)
{
    if (bound.kind == kReferenceFieldBinding)
    {
        return GetScriptObjectInstanceId(*static_cast<ScriptingObjectPtr*>(bound.target));
    }
    return bound.customBinding != nullptr ? bound.customBinding->GetPPtrValue(bound) : 0;
}

// The id is resolved to an engine object and then to its script object. An id that resolves to
// nothing stores null, which clears the field.
bool WriteReferenceValue(const BoundBinding& bound, InstanceID value)
{
    if (bound.kind == kReferenceFieldBinding)
    {
        ScriptingObjectPtr& stored = *static_cast<ScriptingObjectPtr*>(bound.target);
        Object* object = ObjectFromInstanceId(value);
        ScriptingObjectPtr fresh = object != nullptr ? GetOrCreateScriptObject(object) : nullptr;
        const bool changed = stored != fresh;
        stored = fresh;
        return changed;
    }
    if (bound.customBinding != nullptr)
        bound.customBinding->SetPPtrValue(bound, value);
    return false;
}

// Field writes go to raw memory behind the object's back, so this is how it learns that its data
// moved.
void NotifyAnimatedObject(Object& object)
{
    object.AwakeAfterLoad(kAwakeAfterAnimation);
}

AnimationBindingRegistry& EnsureAnimationBindingRegistry()
{
    if (AnimationBindingRegistry* existing = GetAnimationBindingRegistry())
        return *existing;
    // The own pointer, the installed registry and the callback are set together, and
    // DestroyAnimationBindingRegistry undoes the three.
    s_OwnRegistry = new AnimationBindingRegistry();
    SetAnimationBindingRegistry(s_OwnRegistry);
    GetGlobalCallbacks()[kAnimationCallbacks].Register(&ReleaseRegistryScriptTables);
    return *s_OwnRegistry;
}

void DestroyAnimationBindingRegistry()
{
    if (s_OwnRegistry == nullptr)
        return;
    GetGlobalCallbacks()[kAnimationCallbacks].Unregister(&ReleaseRegistryScriptTables);
    // Uninstalled before the delete so that the global pointer does not dangle, and left in place
    // if another registry has taken over since.
    if (GetAnimationBindingRegistry() == s_OwnRegistry)
        SetAnimationBindingRegistry(nullptr);
    delete s_OwnRegistry;
    s_OwnRegistry = nullptr;
}
