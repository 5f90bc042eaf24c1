/*
 * Turns constant lists of class names into tables keyed by class id, and answers from them which
 * classes a component needs, which it excludes and which may repeat. Start-up only allocates empty
 * tables; the first lookup resolves the names through the class registry and fills them, so the
 * classes must be registered before it. Rules spread to subclasses during filling, which leaves a
 * query nothing to do but search. After shutdown the lookups give empty sets or false.
 */
#include "Runtime/BaseObject/ComponentRules.h"
#include <algorithm>
#include <functional>
#include <map>
#include <new>
#include <set>
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Utilities.h"

bool SortedIntSet::Insert(int32_t value)
{
    // The first element not below the value is either its duplicate or the place that keeps the
    // order. With {1, 4, 9}, inserting 4 finds 4 and returns false; inserting 5 finds 9 and gives
    // {1, 4, 5, 9}.
    const Storage::iterator at = std::lower_bound(m_Values.begin(), m_Values.end(), value);
    if (at != m_Values.end() && *at == value)
        return false;
    m_Values.insert(at, value);
    return true;
}

bool SortedIntSet::Contains(int32_t value) const
{
    // Relies on the ascending order that Insert keeps; Insert is the only member that changes the
    // values.
    return std::binary_search(m_Values.begin(), m_Values.end(), value);
}

namespace
{
// Holds names because class ids are looked up only when the tables are filled. The rule is
// declared for `name`; `other` is the class it needs or excludes.
struct NamedRule
{
    const char* name;
    const char* other;
};

// A requires B; declared once for A and reaching every subclass of A.
const NamedRule kRequirements[] = {
    {"Renderer", "Transform"},
    {"MeshFilter", "Transform"},
    {"ParticleAnimator", "Transform"},
    {"EllipsoidParticleEmitter", "Transform"},
    {"WorldParticleCollider", "Transform"},
    {"ParticleSystem", "Transform"},
    {"ParticleSystemRenderer", "Transform"},
    {"Camera", "Transform"},
    {"Light", "Transform"},
    {"SpriteRenderer", "Transform"},
    {"Rigidbody", "Transform"},
    {"Rigidbody2D", "Transform"},
    {"Collider2D", "Transform"},
    {"Joint2D", "Transform"},
    {"Joint2D", "Rigidbody2D"},
    {"GUIElement", "Transform"},
    {"AudioSource", "Transform"},
    {"AudioListener", "Transform"},
    {"AudioReverbZone", "Transform"},
    {"AudioLowPassFilter", "AudioBehaviour"},
    {"AudioEchoFilter", "AudioBehaviour"},
    {"AudioDistortionFilter", "AudioBehaviour"},
    {"AudioReverbFilter", "AudioBehaviour"},
    {"AudioHighPassFilter", "AudioBehaviour"},
    {"AudioChorusFilter", "AudioBehaviour"},
    {"TextMesh", "Transform"},
    {"TextMesh", "MeshRenderer"},
    {"Collider", "Transform"},
    {"Joint", "Rigidbody"},
    {"ConstantForce", "Rigidbody"},
    {"FlareLayer", "Camera"},
    {"GUILayer", "Camera"},
    {"Halo", "Transform"},
    {"Canvas", "RectTransform"},
    {"Cloth", "Transform"},
    {"ClothRenderer", "InteractiveCloth"},
    {"SkinnedCloth", "SkinnedMeshRenderer"},
};

// A conflicts with B. Directional: each side declares its own.
const NamedRule kConflicts[] = {
    {"MeshFilter", "SpriteRenderer"},
    {"MeshRenderer", "SpriteRenderer"},
    {"SpriteRenderer", "MeshFilter"},
    {"SpriteRenderer", "MeshRenderer"},
    {"Rigidbody", "Rigidbody2D"},
    {"Rigidbody", "Collider2D"},
    {"Rigidbody", "Joint2D"},
    {"Collider", "Rigidbody2D"},
    {"Collider", "Collider2D"},
    {"Collider", "Joint2D"},
    {"Joint", "Rigidbody2D"},
    {"Joint", "Collider2D"},
    {"Joint", "Joint2D"},
    {"ConstantForce", "Rigidbody2D"},
    {"ConstantForce", "Collider2D"},
    {"ConstantForce", "Joint2D"},
    {"Rigidbody2D", "Rigidbody"},
    {"Rigidbody2D", "Collider"},
    {"Rigidbody2D", "Joint"},
    {"Rigidbody2D", "ConstantForce"},
    {"Collider2D", "Rigidbody"},
    {"Collider2D", "Collider"},
    {"Collider2D", "Joint"},
    {"Collider2D", "ConstantForce"},
    {"Joint2D", "Rigidbody"},
    {"Joint2D", "Collider"},
    {"Joint2D", "Joint"},
    {"Joint2D", "ConstantForce"},
};

// Exact classes only.
const char* const kMultipleAllowed[] = {
    "SpringJoint2D", "DistanceJoint2D", "HingeJoint2D", "SliderJoint2D", "WheelJoint2D", "HingeJoint",
    "FixedJoint", "CharacterJoint", "ConfigurableJoint", "SpringJoint", "AudioSource", "OffMeshLink",
    "Skybox", "DurnexBehaviour", "NetworkView", "BoxCollider", "SphereCollider", "CapsuleCollider",
    "MeshCollider", "CircleCollider2D", "BoxCollider2D", "EdgeCollider2D", "PolygonCollider2D",
};

// Map nodes do not move when others are inserted, so a set reference handed out by RulesOf
// survives later lookups.
typedef std::map<ClassID, SortedIntSet, std::less<ClassID>,
                 LabelledAllocator<std::pair<const ClassID, SortedIntSet>, kMemResource>>
    RuleMap;
typedef std::set<ClassID, std::less<ClassID>, LabelledAllocator<ClassID, kMemResource>> ClassIdSet;

RuleMap* s_Requirements = nullptr;
RuleMap* s_Conflicts = nullptr;
ClassIdSet* s_MultipleAllowed = nullptr;
bool s_Built = false;

template<class T>
T* NewTable()
{
    // Storage comes from the labelled allocator and the object is constructed in place, so
    // DeleteTable has to run the destructor itself and free with the same label. A null result is
    // passed on, and lookups then answer as if there were no rules.
    void* block = LabelledNew(sizeof(T), kMemResource, true, alignof(T), "", __LINE__);
    return block != nullptr ? new (block) T() : nullptr;
}

template<class T>
void DeleteTable(T* table)
{
    if (table == nullptr)
        return;
    table->~T();
    LabelledDelete(table, kMemResource);
}

void CreateRuleTables()
{
    s_Requirements = NewTable<RuleMap>();
    s_Conflicts = NewTable<RuleMap>();
    s_MultipleAllowed = NewTable<ClassIdSet>();
    s_Built = false;
}

void DestroyRuleTables()
{
    DeleteTable(s_Requirements);
    DeleteTable(s_Conflicts);
    DeleteTable(s_MultipleAllowed);
    // DeleteTable gets only a copy of each pointer. Clearing the originals lets later lookups see
    // that the tables are gone, and references obtained earlier are dead from here on.
    s_Requirements = nullptr;
    s_Conflicts = nullptr;
    s_MultipleAllowed = nullptr;
    s_Built = false;
}

RegisterStartupShutdown s_RegisterRuleTables(&CreateRuleTables, &DestroyRuleTables, 0);

// B goes into the set of A and of every registered class derived from A.
// Rules naming a class this build does not register are left out.
void EnterRule(RuleMap& map, const NamedRule& rule)
{
    const ClassID owner = ClassNameToId(rule.name);
    const ClassID other = ClassNameToId(rule.other);
    if (owner < 0 || other < 0)
        return;
    // Only the left side spreads to subclasses, and rules do not chain: {"FlareLayer", "Camera"}
    // enters Camera for FlareLayer, not the Transform that Camera itself requires.
    for (ClassID classId = 0; classId < kClassIdCount; ++classId)
    {
        if (IsClassDerivedFrom(classId, owner))
            map[classId].Insert(other);
    }
    // Enters the owner whether or not the derivation test counts a class as derived from itself; a
    // second insert changes nothing.
    map[owner].Insert(other);
}

bool BuildRuleTablesIfNeeded()
{
    if (s_Requirements == nullptr || s_Conflicts == nullptr || s_MultipleAllowed == nullptr)
        return false;
    if (s_Built)
        return true;
    // Filling happens once per creation of the tables, so a class registered after the first
    // lookup inherits no rules from its bases.
    s_Built = true;
    s_Requirements->clear();
    s_Conflicts->clear();
    s_MultipleAllowed->clear();
    for (const NamedRule& rule : kRequirements)
        EnterRule(*s_Requirements, rule);
    for (const NamedRule& rule : kConflicts)
        EnterRule(*s_Conflicts, rule);
    for (const char* name : kMultipleAllowed)
    {
        const ClassID classId = ClassNameToId(name);
        if (classId >= 0)
            s_MultipleAllowed->insert(classId);
    }
    return true;
}

const SortedIntSet& RulesOf(RuleMap* map, ClassID classId)
{
    // Static, so the returned reference stays valid even when no table exists.
    static const SortedIntSet s_NoRules;
    // Before start-up or after shutdown there are no tables to answer from;
    // ids no class can have (damaged data) are not entered.
    if (!BuildRuleTablesIfNeeded() || classId < 0 || classId >= kClassIdCount)
        return s_NoRules;
    // Adds an empty set for a class without rules, so a lookup can modify the table; the range
    // check above limits how many entries this can create.
    return (*map)[classId];
}
} // namespace

const SortedIntSet& GetRequiredClasses(ClassID classId)
{
    // The pointer is read before RulesOf triggers the filling. That works because filling clears
    // and reuses the allocated table and never replaces it.
    return RulesOf(s_Requirements, classId);
}

const SortedIntSet& GetConflictingClasses(ClassID classId)
{
    return RulesOf(s_Conflicts, classId);
}

void GetConflictingClasses(ClassID classId, DynamicArray<ClassID>& out)
{
    // Ids arrive in ascending order, without a check for ones the array already holds.
    for (ClassID conflict : GetConflictingClasses(classId))
        out.PushBack(conflict);
}

bool IsMultipleAllowed(ClassID classId)
{
    if (!BuildRuleTablesIfNeeded())
        return false;
    // Counting adds no entry, so an out-of-range id needs no check and simply gives false.
    return s_MultipleAllowed->count(classId) != 0;
}

bool IsClassRequired(const SortedIntSet& requirements, ClassID classId)
{
    // The sets hold the classes as the rules name them. AudioLowPassFilter requires
    // AudioBehaviour, so asking its set for AudioSource gives false; a caller that accepts
    // subclasses must test the derivation itself.
    return requirements.Contains(classId);
}
