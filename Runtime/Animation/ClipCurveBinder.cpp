/*
 * Turns curve keys, each made of a path, a class, an attribute and possibly a script, into records
 * that say where and how an animated value is written. BindCurves walks the key table, finds the
 * transform and the object on it, and asks ResolveTarget for a target pointer and a packed kind
 * word. Attributes without a dedicated case are looked up in a type tree, which is cached per
 * class except for script behaviours. WriteFloat later unpacks the same kind word, so the packing
 * in the resolvers and the unpacking there have to change together. Binding also marks animated
 * transforms in order to report the topmost ones.
 */
#include "Runtime/Animation/ClipCurveBinder.h"
#include "Runtime/Animation/AnimationBinding.h"
#include <cstdlib>
#include <cstring>
#include <new>
#include "Runtime/Animation/CurveKeyTable.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/Renderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// These IDs are compared with the class stored in each curve key. kScriptBehaviourClass is also
// the base class against which components are tested.
constexpr ClassID kGameObjectClass = 1;
constexpr ClassID kTransformClass = 4;
constexpr ClassID kMaterialClass = 21;
constexpr ClassID kRendererClass = 25;
constexpr ClassID kScriptBehaviourClass = 114;
constexpr ClassID kSkinnedMeshRendererClass = 137;
// A UInt8 field with this meta flag holds a boolean.
constexpr uint32_t kByteIsBooleanFlag = 0x100;
constexpr uint32_t kAnimatedTransformMark = Object::kReservedModuleBit;

// Exists only between the startup and shutdown callbacks registered below, and is null outside
// that span.
TypeTreeCache* s_TypeTreeCache = nullptr;

void CreateTypeTreeCache()
{
    s_TypeTreeCache = new TypeTreeCache();
}

void DestroyTypeTreeCache()
{
    delete s_TypeTreeCache;
    s_TypeTreeCache = nullptr;
}

RegisterStartupShutdown s_RegisterTypeTreeCache(&CreateTypeTreeCache, &DestroyTypeTreeCache);

// A text shorter than the prefix is a plain mismatch, because strncmp stops at its terminator.
bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Clears the whole subtree, including transforms below unmarked ones, so that marks from an
// earlier bind cannot leak into the next result.
void ClearMarks(Transform& transform)
{
    transform.SetModuleMark(false);
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            ClearMarks(*child);
}

// Gathers the topmost marked transforms. If A and its child B are both marked and C is marked in
// another branch, the output is A and C: the walk stops at A because its subtree is already
// covered.
void CollectAffectedRoots(Transform& transform, DynamicArray<Transform*>& out)
{
    if (transform.HasModuleMark())
    {
        out.PushBack(&transform);
        return;
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            CollectAffectedRoots(*child, out);
}

// Maps a key to the object that holds the animated value, or null if the game object has none. For
// a material key this is the renderer, which is why WriteFloat casts the bound object to Renderer.
Object* FindTargetObject(GameObject& gameObject, const CurveKey& key)
{
    if (key.classID == kGameObjectClass)
        return &gameObject;
    // Material curves animate the materials of the renderer.
    if (key.classID == kMaterialClass)
        return gameObject.FindComponent(kRendererClass);
    if (key.classID == kScriptBehaviourClass)
    {
        // Several behaviours can sit on one game object, so the first one in component order that
        // runs the key's script is taken. The class test comes first because it is what makes the
        // downcast valid.
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (!IsClassDerivedFrom(gameObject.GetComponentClassIDAtIndex(i), kScriptBehaviourClass))
                continue;
            auto* behaviour = static_cast<DurnexBehaviour*>(gameObject.GetComponentAtIndex(i));
            if (behaviour != nullptr && BehaviourRunsScript(*behaviour, key.script))
                return behaviour;
        }
        return nullptr;
    }
    return gameObject.FindComponent(key.classID);
}

// Byte offsets in the tree are relative to the object passed in, which lets ResolveField apply a
// cached tree to another object of the same class.
void BuildTree(TypeTree& tree, Object& object)
{
    const ClassRecord* record = FindClassRecord(object.GetClassID());
    const int32_t size = record != nullptr ? record->instanceSize : 0;
    BuildTypeTreeForData(tree, kNoTransferOptions, &object, size,
                         [&](TypeTreeBuilder& builder) { object.BuildObjectTypeTree(builder); });
}

// Looks the attribute up as a path in the object's type tree and succeeds only for field types
// that can be bound. On failure the outputs are a null target and kBoundUnbound.
bool ResolveField(TypeTreeCache& cache, int32_t classID, Object& object, const char* attribute, void*& target,
                  int32_t& kindWord)
{
    // Kept by the object's own class: a curve may name a base class, and a
    // tree made from one derived object would place fields that another
    // object of that base class does not have.
    const int32_t treeClass = object.GetClassID();
    TypeTree* tree = cache.Find(treeClass);
    TypeTree* fresh = nullptr;
    if (tree == nullptr)
    {
        fresh = new TypeTree();
        BuildTree(*fresh, object);
        tree = fresh;
        // A behaviour's tree depends on its script, so it is never shared.
        if (classID != kScriptBehaviourClass && treeClass != kScriptBehaviourClass)
        {
            cache.Store(treeClass, fresh);
            fresh = nullptr;
        }
    }
    // Frees an unshared tree on every return path. Once a tree has been stored in the cache, fresh
    // is null and the delete does nothing. The target points into the object, not the tree, so it
    // outlives this cleanup.
    struct FreeAfterCall
    {
        TypeTree* tree;
        ~FreeAfterCall() { delete tree; }
    } freeAfterCall{fresh};

    target = nullptr;
    kindWord = kBoundUnbound;
    const TypeTree* node = FindTypeTreeNodeByPath(*tree, attribute);
    if (node == nullptr)
        return false;

    // Script fields may be located by a direct pointer, provided it lies inside the script
    // instance. Other classes need a byte offset, since a pointer in a shared tree would belong to
    // whichever object the tree was built from.
    if (classID == kScriptBehaviourClass)
    {
        ScriptingObjectPtr instance = static_cast<DurnexBehaviour&>(object).GetInstance();
        if (instance == nullptr)
            return false;
        // Unsigned subtraction checks both bounds at once. With the instance at 0x1000 and a size
        // of 0x40, a field at 0x1010 gives 0x10 and passes, while 0xFF0 wraps to 0xFFFFFFF0 and
        // fails.
        const uint32_t distance = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(node->m_DirectPtr) -
                                                        reinterpret_cast<uintptr_t>(instance));
        const uint32_t instanceSize = static_cast<uint32_t>(ScriptClassInstanceSize(GetScriptObjectClass(instance)));
        if (!(node->m_DirectPtr != nullptr && distance < instanceSize) && node->m_ByteOffset == -1)
            return false;
    }
    else if (node->m_ByteOffset == -1)
        return false;

    const char* type = node->m_Type.c_str();
    int32_t kind = kBoundUnbound;
    if (std::strcmp(type, "float") == 0)
        kind = kBoundFloat;
    else if (std::strcmp(type, "bool") == 0 ||
             (std::strcmp(type, "UInt8") == 0 && (node->m_MetaFlag & kByteIsBooleanFlag) != 0))
        kind = kBoundBool;
    else if (std::strcmp(type, "PPtr<Material>") == 0)
        kind = kBoundMaterialReference;
    else if (std::strcmp(type, "PPtr<Sprite>") == 0)
        kind = kBoundSpriteReference;
    // Other types, such as integers or a UInt8 without the boolean flag, are refused even though
    // the field was found.
    if (kind == kBoundUnbound)
        return false;

    kindWord = kind;
    // A byte offset takes precedence; the direct pointer is used only when there is no offset.
    if (node->m_ByteOffset != -1)
        target = reinterpret_cast<uint8_t*>(&object) + node->m_ByteOffset;
    else
        target = const_cast<void*>(node->m_DirectPtr);
    return true;
}

// Parses an optional slot, a property name and an optional component. "[2]._Color.g" gives slot 2,
// property "_Color" and component 1 of a color; "_Shininess" gives slot 0 and a plain float.
bool ResolveMaterial(const char* attribute, void*& target, int32_t& kindWord)
{
    int32_t slot = 0;
    const char* name = attribute;
    if (attribute[0] == '[')
    {
        const char* dot = std::strchr(attribute, '.');
        if (dot == nullptr)
            return false;
        slot = static_cast<int32_t>(std::strtol(attribute + 1, nullptr, 10));
        name = dot + 1;
    }

    const char* dot = std::strchr(name, '.');
    int32_t kind = kBoundMaterialFloat;
    int32_t component = 0;
    std::string propertyName;
    if (dot == nullptr)
        propertyName = name;
    else
    {
        propertyName.assign(name, static_cast<size_t>(dot - name));
        const char c = dot[1];
        const size_t length = std::strlen(attribute);
        const char last = length > 0 ? attribute[length - 1] : '\0';
        // Only 'r' has to stand alone after the dot; a longer word starting with 'r' ends in the
        // unbound case below.
        const bool cIsLast = c != '\0' && dot[2] == '\0';
        kind = kBoundMaterialColor;
        if ((c == 'r' && cIsLast) || c == 'x')
            component = 0;
        else if (c == 'g' || c == 'y')
            component = 1;
        else if (c == 'b' || c == 'z')
            component = 2;
        else if (c == 'a' || c == 'w')
            component = 3;
        else if (c == 's')
        {
            // Scale takes components 0 and 1, offset 2 and 3, chosen by the attribute's last
            // character. "_MainTex.offset.y" therefore gives 3.
            kind = kBoundMaterialScaleOffset;
            component = last == 'x' ? 0 : 1;
        }
        else if (c == 'o')
        {
            kind = kBoundMaterialScaleOffset;
            component = last == 'x' ? 2 : 3;
        }
        else
        {
            target = nullptr;
            kindWord = kBoundUnbound;
            return false;
        }
    }

    const FastPropertyName id(propertyName.c_str());
    // The kind sits in the low four bits, the property index in the next 24 and the component in
    // the top four. Component 2 of property 5 gives 0x20000050 plus the kind.
    kindWord = static_cast<int32_t>(static_cast<uint32_t>(component) << 28 | static_cast<uint32_t>(kind) |
                                    (static_cast<uint32_t>(id.index) & 0xFFFFFFu) << 4);
    // The slot number itself is carried in the pointer and must never be dereferenced. Slot 0
    // makes a null target, so a null target alone does not mean that the key is unbound.
    target = reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(slot)));
    return true;
}

// Turns an animated float into an on/off value with a small dead zone: 0.0005 counts as off and
// -0.5 as on. NaN fails both comparisons and is off.
bool IsNonZero(float value)
{
    return value > 0.001f || value < -0.001f;
}
} // namespace

// The cache owns its trees, so pointers returned by Find die with it.
TypeTreeCache::~TypeTreeCache()
{
    for (auto& entry : m_Trees)
        delete entry.second;
}

TypeTree* TypeTreeCache::Find(int32_t classID) const
{
    auto found = m_Trees.find(classID);
    return found == m_Trees.end() ? nullptr : found->second;
}

// Takes ownership of the tree and frees any earlier one for that class, which invalidates pointers
// obtained from Find before the call.
void TypeTreeCache::Store(int32_t classID, TypeTree* tree)
{
    TypeTree*& slot = m_Trees[classID];
    delete slot;
    slot = tree;
}

TypeTreeCache* GetTypeTreeCache()
{
    return s_TypeTreeCache;
}

namespace ClipCurveBinder
{
// Tries the dedicated cases of each class first. Unmatched attributes, including a blend shape
// whose mesh or channel is missing, go on to the type tree; material attributes never do. The
// object must really be of the kind the class ID implies, because it is downcast unchecked.
bool ResolveTarget(TypeTreeCache& cache, int32_t classID, Object& object, const char* attribute, void*& target,
                   int32_t& kindWord)
{
    if (classID == kSkinnedMeshRendererClass && StartsWith(attribute, "blendShape."))
    {
        auto& renderer = static_cast<SkinnedMeshRenderer&>(object);
        if (Mesh* mesh = renderer.GetMesh())
        {
            const int channel = mesh->FindBlendShapeChannel(attribute + std::strlen("blendShape."));
            if (channel >= 0)
            {
                // Multiplying by 16 leaves the low four bits for the kind. Channel 3 is stored as
                // 48 plus the kind, and WriteFloat gets 3 back by shifting right by four.
                kindWord = channel * 16 + kBoundBlendShape;
                target = &renderer;
                return true;
            }
        }
    }
    else if (classID == kGameObjectClass && std::strcmp(attribute, "m_IsActive") == 0)
    {
        kindWord = kBoundGameObjectActive;
        target = &object;
        return true;
    }
    else if (classID == kTransformClass)
    {
        auto& transform = static_cast<Transform&>(object);
        if (std::strcmp(attribute, "m_LocalPosition") == 0)
        {
            kindWord = kBoundLocalPosition;
            // The target points straight at the transform's own storage, so writes through it do
            // not pass through any Transform method.
            target = const_cast<Vector3f*>(&transform.GetLocalPosition());
            return true;
        }
        if (std::strcmp(attribute, "m_LocalScale") == 0)
        {
            kindWord = kBoundLocalScale;
            target = const_cast<Vector3f*>(&transform.GetLocalScale());
            return true;
        }
        if (std::strcmp(attribute, "m_LocalRotation") == 0)
        {
            kindWord = kBoundLocalRotation;
            target = const_cast<Quaternionf*>(&transform.GetLocalRotation());
            return true;
        }
    }
    else if (classID == kMaterialClass)
        return ResolveMaterial(attribute, target, kindWord);

    return ResolveField(cache, classID, object, attribute, target, kindWord);
}

// Fills one record per key, at the index the table gives that key, and leaves keys that cannot be
// resolved as unbound records so that the indices still line up. Earlier contents of all three
// outputs are discarded.
void BindCurves(TypeTreeCache& cache, const CurveKeyTable& table, Transform& root, DynamicArray<BoundCurve>& bound,
                DynamicArray<Transform*>& affectedRoots, int32_t& channelMask)
{
    bound.ResizeInitialized(static_cast<size_t>(table.Size()));
    channelMask = 0;
    affectedRoots.Clear();
    // Has to run before the loop sets new marks, or transforms from a previous bind would be
    // reported as affected.
    ClearMarks(root);

    for (const auto& entry : table)
    {
        const CurveKey& key = entry.first;
        BoundCurve& record = bound[static_cast<size_t>(entry.second)];
        record.instanceID = 0;
        record.target = nullptr;
        record.kindWord = kBoundUnbound;
        record.object = nullptr;

        // An empty path means the root itself.
        Transform* transform = key.path[0] == '\0' ? &root : root.FindByPath(key.path);
        if (transform == nullptr)
            continue;
        GameObject* gameObject = transform->GetGameObjectPtr();
        if (gameObject == nullptr)
            continue;
        Object* object = FindTargetObject(*gameObject, key);
        if (object == nullptr)
            continue;
        void* target = nullptr;
        int32_t kindWord = kBoundUnbound;
        if (!ResolveTarget(cache, key.classID, *object, key.attribute, target, kindWord))
            continue;

        // Reached only after the key has resolved, so a failed transform key adds neither a mark
        // nor a channel bit. Prefix tests are used so that single-component attributes count too.
        // Position and scale together give a mask of 9.
        if (key.classID == kTransformClass)
        {
            static_cast<Transform*>(object)->SetModuleMark(true);
            if (StartsWith(key.attribute, "m_LocalRotation"))
                channelMask |= 2;
            if (StartsWith(key.attribute, "m_LocalPosition"))
                channelMask |= 1;
            if (StartsWith(key.attribute, "m_LocalScale"))
                channelMask |= 8;
        }
        record.instanceID = object->GetInstanceID();
        record.target = target;
        record.kindWord = kindWord;
        record.object = object;
    }

    // Runs after the loop because a parent may be marked later than its child, and only the
    // complete set of marks shows which one is topmost.
    CollectAffectedRoots(root, affectedRoots);
}

// Writes one scalar through a bound record and returns false when nothing was written. The object
// behind the record must still be alive, since its pointers are used without a lookup by instance
// ID.
bool WriteFloat(const BoundCurve& bound, float value)
{
    switch (bound.Kind())
    {
        case kBoundFloat:
            *static_cast<float*>(bound.target) = value;
            return true;
        case kBoundBool:
            *static_cast<uint8_t*>(bound.target) = IsNonZero(value) ? 1 : 0;
            return true;
        case kBoundBlendShape:
            static_cast<SkinnedMeshRenderer*>(bound.object)->SetBlendShapeWeight(bound.kindWord >> 4, value);
            return true;
        case kBoundGameObjectActive:
            static_cast<GameObject*>(bound.object)->SetActive(IsNonZero(value));
            return true;
        case kBoundMaterialFloat:
        case kBoundMaterialColor:
        case kBoundMaterialScaleOffset:
        {
            auto* renderer = static_cast<Renderer*>(bound.object);
            // Recovers the slot that ResolveMaterial put in the pointer. As an unsigned number, a
            // slot parsed as -1 becomes 0xFFFFFFFF and fails the range check below. That check
            // also catches a renderer with fewer materials than the curve expects.
            const uint32_t slot = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bound.target));
            if (slot >= static_cast<uint32_t>(renderer->GetMaterialCount()))
                return false;
            Material* material = renderer->GetOrCloneMaterial(static_cast<int>(slot));
            if (material == nullptr)
                return false;
            FastPropertyName id;
            // Reverses the packing of ResolveMaterial. The casts to unsigned keep the sign bit
            // from being smeared into the component by the right shift.
            id.index = static_cast<int32_t>((static_cast<uint32_t>(bound.kindWord) >> 4) & 0xFFFFFFu);
            const int component = static_cast<int>(static_cast<uint32_t>(bound.kindWord) >> 28);
            if (bound.Kind() == kBoundMaterialScaleOffset)
                material->SetTextureScaleOffsetComponent(id, component, value);
            else if (bound.Kind() == kBoundMaterialColor)
                material->SetColorComponent(id, component, value);
            else
                material->SetFloat(id, value);
            return true;
        }
        // Unbound records end here, as do kinds that a single float cannot fill, such as whole
        // vectors, rotations and object references.
        default:
            return false;
    }
}
} // namespace ClipCurveBinder
