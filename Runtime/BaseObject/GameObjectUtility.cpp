/*
 * Adds components to game objects in two phases, builds new game objects from component names, and
 * decides whether a component may be removed. Adding first plans: CollectComponentsToAdd and
 * CollectScriptComponent call each other through the requirements and share two lists, one of
 * classes accepted so far and one in creation order. Only when the whole plan passes does
 * AddComponent create the entries one by one. Attaching, binding and awaking can run script code
 * that destroys the new component or its game object, so creation checks the instance id again
 * after such steps.
 */
#include "Runtime/BaseObject/GameObjectUtility.h"
#include "Runtime/BaseObject/HierarchyConstants.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/Component.h"
#include "Runtime/BaseObject/ComponentRules.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/ScriptComponentRules.h"
#include "Runtime/BaseObject/Transform/Transform.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

namespace
{
typedef ScriptComponentRules::ScriptClass ScriptClass;

constexpr ClassID kTransformClassID = 4;
// Hide flag 8 on a persistent game object: made by an import step, locked.
constexpr int kLockedPrefabHideFlag = 8;
// The bare namespace is compared without regard to case when a script names a required type; the
// form with the dot is stripped from component names and must match exactly.
constexpr const char kEngineNamespace[] = "OrvelEngine";
constexpr const char kEnginePrefix[] = "OrvelEngine.";

// The refusals whose texts are too long for one line of code.
// clang-format off
const char kFileNameMismatch[] = "Can't add script behaviour %s. The scripts file name does not match the name of the class defined in the script!";
const char kEditorScript[] = "Can't add script behaviour %s because it is an editor script. To attach a script it needs to be outside the 'Editor' folder.";
const char kNotCompiled[] = "Script %s has not finished compilation yet. Please wait until compilation of the script has finished and try again.";
// Four arguments in this order: the script being added, the game object, the script already there,
// and the base class that allows one component.
const char kOnlyOneThroughBase[] = "Can't add '%s' to %s because a '%s' is already added to the game object!\nA GameObject can only contain one '%s' component";
const char kLockedPrefab[] = "Can't add component '%s' to %s because the game object is a generated prefab and can only be modified through an AssetPostprocessor.";
// Takes the class name twice.
const char kAbstractClass[] = "Cannot add component of type '%s' because it is abstract. Add component of type that is derived from '%s' instead.";
const char kDestroyTransform[] = "Can't destroy Transform component of '%s'. If you want to destroy the game object, please call 'Destroy' on the game object instead. Destroying the transform component is not allowed.";
// clang-format on

struct ComponentEntry
{
    // Decides how the entry is created. The script class matters for script behaviours; a native
    // requirement carries null there.
    ClassID classId;
    ScriptClass scriptClass;
};
// Used for two orders of the same entries: the add list holds requirements before what needs them,
// the in-progress list holds each class as soon as it passes its own checks.
typedef std::vector<ComponentEntry> EntryList;

// Replaces what the string held. Callers may pass null when they want just the yes or no.
void Refuse(std::string* error, std::string text)
{
    if (error != nullptr)
        *error = std::move(text);
}

const char* NameOf(ClassID classId)
{
    return ClassIdToName(classId);
}

bool IsAbstractClass(ClassID classId)
{
    // A class without a record counts as not abstract, so it is left to the other checks and to
    // creation.
    const ClassRecord* record = FindClassRecord(classId);
    return record != nullptr && record->isAbstract;
}

// The script class an entry stands for: its own script, or the one mapped
// to its native class.
ScriptClass ScriptClassOfEntry(const ComponentEntry& entry)
{
    // Null is a normal result for a native class with no script class mapped to it, so callers
    // test for it before asking about derivation.
    if (entry.classId == kDurnexBehaviourClassID)
        return entry.scriptClass;
    return GetScriptComponentRules().scriptClassForClassId(entry.classId);
}

ScriptClass ScriptClassOfComponent(const GameObject& gameObject, int index)
{
    const ScriptComponentRules& rules = GetScriptComponentRules();
    const ClassID classId = gameObject.GetComponentClassIDAtIndex(index);
    // A script component has to be asked itself, since all scripts share native classes and the id
    // doesn't tell them apart. Other components are mapped by id, without touching the component.
    if (IsClassDerivedFrom(classId, kDurnexBehaviourClassID))
    {
        Component* component = gameObject.GetComponentAtIndex(index);
        return component != nullptr ? rules.scriptClassOf(*component) : nullptr;
    }
    return rules.scriptClassForClassId(classId);
}

// A requirement is met by a derived class too, and by a class still in the plan. That is how a
// requirement for an abstract class can be met, by any concrete class below it.
bool HasComponentDerivedFrom(const GameObject& gameObject, const EntryList& inProgress, ClassID classId)
{
    if (gameObject.CountComponentsDerivedFrom(classId) > 0)
        return true;
    for (const ComponentEntry& entry : inProgress)
    {
        if (IsClassDerivedFrom(entry.classId, classId))
            return true;
    }
    return false;
}

// "'A' or 'B'": the classes that could stand in for an abstract requirement.
std::string ConcreteSubclassList(ClassID abstractClass)
{
    std::vector<ClassID> concrete;
    CollectDerivedClassIds(abstractClass, concrete, true);
    std::string list;
    for (ClassID classId : concrete)
    {
        if (!list.empty())
            list += " or ";
        list += "'";
        list += NameOf(classId);
        list += "'";
    }
    return list;
}

// True means refused, the reverse of the collect functions. Callers ask this after finding that
// nothing present or planned meets the requirement: an abstract class can't be created for the
// user, so the text lists the classes to choose from.
bool RefuseAbstractRequirement(GameObject& gameObject, ClassID required, std::string* error)
{
    if (!IsAbstractClass(required))
        return false;
    Refuse(error, FormatString("Adding component failed. Add required component of type %s to the game object '%s' first.",
                             ConcreteSubclassList(required).c_str(), gameObject.GetName()));
    return true;
}

// Declared early because script requirements lead back into the general check.
bool CollectComponentsToAdd(GameObject& gameObject, ClassID classId, ScriptClass scriptClass, EntryList& addList,
                            EntryList& inProgress, std::string* error);

// The script half of the check, entered after the native checks and native requirements have
// passed. The script's own entry is already in progress by then, and it joins the add list at the
// very end.
bool CollectScriptComponent(GameObject& gameObject, ScriptClass scriptClass, EntryList& addList, EntryList& inProgress,
                            std::string* error)
{
    const ScriptComponentRules& rules = GetScriptComponentRules();
    ScriptComponentRules::ScriptAssetCheck asset{ScriptComponentRules::kScriptValid, false, std::string()};
    if (scriptClass == nullptr)
    {
        // A script component needs a script; without one there is nothing to check it against.
        Refuse(error, FormatString("Can't add script behaviour %s. The script needs to derive from DurnexBehaviour!", ""));
        return false;
    }
    // When scriptAsset returns false there is nothing to judge and the class passes.
    if (rules.scriptAsset(scriptClass, asset) && asset.validityCode != ScriptComponentRules::kScriptValid)
    {
        const char* name = asset.name.c_str();
        // The order picks the text when several apply: a file name mismatch wins over the editor
        // flag, and the flag wins over the remaining codes. A code without its own branch gets the
        // last text.
        if (asset.validityCode == ScriptComponentRules::kScriptFileNameMismatch)
            Refuse(error, FormatString(kFileNameMismatch, name));
        else if (asset.isEditorScript)
            Refuse(error, FormatString(kEditorScript, name));
        else if (asset.validityCode == ScriptComponentRules::kScriptInterface)
            Refuse(error, FormatString("Can't add script behaviour %s. The script can't be an interface!", name));
        else if (asset.validityCode == ScriptComponentRules::kScriptAbstract)
            Refuse(error, FormatString("Can't add script behaviour %s. The script class can't be abstract!", name));
        else if (asset.validityCode == ScriptComponentRules::kScriptNotCompiled)
            Refuse(error, FormatString(kNotCompiled, name));
        else if (asset.validityCode == ScriptComponentRules::kScriptGeneric)
            Refuse(error, FormatString("Can't add script behaviour %s. Generic DurnexBehaviours are not supported!", name));
        else
            Refuse(error, FormatString("Can't add script behaviour %s. The script needs to derive from DurnexBehaviour!", name));
        return false;
    }

    const char* scriptName = rules.className(scriptClass);
    // The class returned may be a base of the script being added. If B and C both derive from A,
    // and A allows one, adding B beside a C is refused with B, C and A named; adding B beside an A
    // gets the shorter text.
    if (ScriptClass single = rules.singleComponentClass(scriptClass))
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (!IsClassDerivedFrom(gameObject.GetComponentClassIDAtIndex(i), kDurnexBehaviourClassID))
                continue;
            ScriptClass existing = ScriptClassOfComponent(gameObject, i);
            if (existing == nullptr || !rules.derivesFrom(existing, single))
                continue;
            if (existing == single)
                Refuse(error, FormatString("Can't add '%s' to %s because a '%s' is already added to the game object!",
                                         scriptName, gameObject.GetName(), rules.className(existing)));
            else
                Refuse(error, FormatString(kOnlyOneThroughBase, scriptName, gameObject.GetName(), rules.className(existing),
                                         rules.className(single)));
            return false;
        }
    }

    std::vector<ScriptClass> requiredTypes;
    rules.requiredComponentTypes(scriptClass, requiredTypes);
    for (ScriptClass required : requiredTypes)
    {
        if (required == nullptr)
            continue;
        bool present = false;
        // The script being added is in this list itself, so one that requires its own class or a
        // base of it is already satisfied and doesn't recurse.
        for (const ComponentEntry& entry : inProgress)
        {
            ScriptClass entryClass = ScriptClassOfEntry(entry);
            present = present || (entryClass != nullptr && rules.derivesFrom(entryClass, required));
        }
        for (int i = 0; i < gameObject.GetComponentCount() && !present; ++i)
        {
            ScriptClass componentClass = ScriptClassOfComponent(gameObject, i);
            present = componentClass != nullptr && rules.derivesFrom(componentClass, required);
        }
        if (present)
            continue;

        // Stays -1 unless the required type is in the engine namespace and its name belongs to a
        // native component class. With -1 the requirement is handled as a script.
        ClassID nativeClass = -1;
        const char* nameSpace = rules.classNamespace(required);
        if (nameSpace != nullptr && strcasecmp(nameSpace, kEngineNamespace) == 0)
        {
            nativeClass = ClassNameToId(rules.className(required));
            if (nativeClass >= 0 && !IsClassDerivedFrom(nativeClass, kComponentClassID))
                nativeClass = -1;
        }
        if (nativeClass >= 0)
        {
            // The engine class may be on the game object without a script
            // class mapped to it; it is there all the same.
            if (HasComponentDerivedFrom(gameObject, inProgress, nativeClass))
                continue;
            if (RefuseAbstractRequirement(gameObject, nativeClass, error))
                return false;
            if (!CollectComponentsToAdd(gameObject, nativeClass, nullptr, addList, inProgress, error))
                return false;
            continue;
        }
        ScriptComponentRules::ScriptAssetCheck requiredAsset{ScriptComponentRules::kScriptValid, false, std::string()};
        // A required type that is neither a native component nor backed by a script asset is
        // passed over without refusing the whole add.
        if (!rules.scriptAsset(required, requiredAsset))
            continue;
        if (!CollectComponentsToAdd(gameObject, kDurnexBehaviourClassID, required, addList, inProgress, error))
            return false;
    }
    // Pushed after the loop, so every component this script requires is created before it.
    addList.push_back({kDurnexBehaviourClassID, scriptClass});
    return true;
}

// Fills the add list with every missing requirement before the component
// that needs it and the requested component last; the first refusal writes
// its text and stops the check.
bool CollectComponentsToAdd(GameObject& gameObject, ClassID classId, ScriptClass scriptClass, EntryList& addList,
                            EntryList& inProgress, std::string* error)
{
    const char* className = NameOf(classId);
    // Comes first, so the rules below are applied to component classes alone.
    if (!IsClassDerivedFrom(classId, kComponentClassID))
    {
        Refuse(error, FormatString("Can't add component because '%s' is not derived from Component.", className));
        return false;
    }
    if (Component* conflicting = gameObject.FindConflictingComponent(classId))
    {
        Refuse(error, FormatString("Can't add component '%s' to %s because it conflicts with the existing '%s' derived component!",
                                 className, gameObject.GetName(), NameOf(conflicting->GetClassID())));
        return false;
    }
    // The same question for components not yet created, which the game object can't know about. It
    // must run before this class enters the list, or the class would be compared with itself.
    const SortedIntSet& conflicts = GetConflictingClasses(classId);
    for (const ComponentEntry& entry : inProgress)
    {
        for (ClassID conflict : conflicts)
        {
            if (IsClassDerivedFrom(entry.classId, conflict))
            {
                Refuse(error, FormatString("Can't add component '%s' to %s because it conflicts with the '%s' derived component!",
                                         className, gameObject.GetName(), NameOf(conflict)));
                return false;
            }
        }
    }
    // Derived components count: a class that allows one is refused even when the component present
    // is of a class derived from it.
    if (gameObject.CountComponentsDerivedFrom(classId) > 0 && !IsMultipleAllowed(classId))
    {
        Refuse(error, FormatString("Can't add component '%s' to %s because such a component is already added to the game object!",
                                 className, gameObject.GetName()));
        return false;
    }
    // Both conditions are needed, and the flag is tested as a bit: hide flags 9 give 9 & 8 = 8 and
    // refuse, 7 gives 0 and passes.
    if (gameObject.IsPersistent() && (gameObject.GetHideFlags() & kLockedPrefabHideFlag) != 0)
    {
        Refuse(error, FormatString(kLockedPrefab, className, gameObject.GetName()));
        return false;
    }
    if (IsAbstractClass(classId))
    {
        Refuse(error, FormatString(kAbstractClass, className, className));
        return false;
    }

    // Entered before the requirements are followed, so a circle ends: if A requires B and B
    // requires A, the check of B finds A here and goes on. Entries stay for the whole plan, so a
    // shared requirement is planned once. If A requires B then C, and both require D, the add list
    // becomes D, B, C, A.
    inProgress.push_back({classId, scriptClass});
    // A copy: collecting a requirement may enter new classes into the tables.
    const std::vector<ClassID> required(GetRequiredClasses(classId).begin(), GetRequiredClasses(classId).end());
    for (ClassID requiredClass : required)
    {
        // Asked again for each requirement, because the one before may have brought this class
        // into the plan.
        if (HasComponentDerivedFrom(gameObject, inProgress, requiredClass))
            continue;
        if (RefuseAbstractRequirement(gameObject, requiredClass, error))
            return false;
        if (!CollectComponentsToAdd(gameObject, requiredClass, nullptr, addList, inProgress, error))
            return false;
    }
    // Native components are finished here. A script behaviour still has its declared rules to pass
    // and is put on the add list by CollectScriptComponent.
    if (classId != kDurnexBehaviourClassID)
    {
        addList.push_back({classId, scriptClass});
        return true;
    }
    return CollectScriptComponent(gameObject, scriptClass, addList, inProgress, error);
}

// Compares the address alone and doesn't read the object, which may be gone. The id must have been
// taken while the object was known to live; id 0 never counts as alive.
bool StillAlive(const Object& object, InstanceID id)
{
    return id != 0 && FindLiveObject(id) == &object;
}

// One creation; its refusal goes to `error`.
Component* CreateAndAttachComponent(GameObject& gameObject, ClassID classId, ScriptClass scriptClass, std::string& error)
{
    // The plan was checked before anything was created, and code run by an earlier entry may have
    // changed the game object since. The exact class is asked for here.
    if (classId == kTransformClassID && gameObject.FindComponentExactClass(kTransformClassID) != nullptr)
    {
        error = FormatString("Can't add a %s component because one is already added.", "Transform");
        return nullptr;
    }
    Object* object = CreateObjectOfClass(classId, 0, kMemBaseObject, kCreateObjectDefault);
    // The class is checked before the cast; an object that isn't a component is deleted below and
    // reported like a failed creation.
    Component* component = object != nullptr && IsClassDerivedFrom(classId, kComponentClassID)
                               ? static_cast<Component*>(object)
                               : nullptr;
    if (component == nullptr)
    {
        DeleteObject(object);
        error = FormatString("Can't add component because the component '%s' can't be produced.", NameOf(classId));
        return nullptr;
    }
    // Read before attaching, because afterwards the component may no longer exist to be asked.
    // When a later check fails, null is returned without a text: the component was made and then
    // destroyed, which isn't a refusal.
    const InstanceID id = component->GetInstanceID();
    component->ResetToDefaults();
    gameObject.AddComponentInternal(component);
    if (!StillAlive(*component, id))
        return nullptr;
    if (classId == kDurnexBehaviourClassID || IsClassDerivedFrom(classId, kDurnexBehaviourClassID))
    {
        GetScriptComponentRules().bindScript(*component, scriptClass);
        // The script's own code may have destroyed it.
        if (!StillAlive(*component, id))
            return nullptr;
    }
    // Unlike the first reset, this one runs with the component attached and, for a script, with
    // its class bound.
    component->ResetToDefaults();
    // Reading the context may log (a sprite outline it cannot take), and a
    // script log handler may destroy the component or its game object there.
    component->ResetFromContext();
    if (!StillAlive(*component, id))
        return nullptr;
    // Transforms are put in place before the awake. The first argument is true for class 4 and
    // false for a RectTransform.
    if (classId == kTransformClassID || classId == kRectTransformClassID)
    {
        gameObject.EnsureTransformFirst(classId == kTransformClassID, true);
        if (!StillAlive(*component, id))
            return nullptr;
    }
    component->AwakeAfterLoad(kAwakeInstantiated);
    // The awake can destroy the component as well, so the caller gets null rather than a dead
    // pointer.
    return StillAlive(*component, id) ? component : nullptr;
}

// Shared by both public creators. Refused components are logged and the game object is returned
// without them.
GameObject& CreateGameObject(const char* name, bool activate, int hideFlags, bool setHideFlags,
                             std::initializer_list<const char*> componentNames)
{
    Object* object = CreateObjectOfClass(GameObject::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    // The class is registered before anything runs, so only an exhausted
    // allocator (already reported) gets here; callers hold a reference and
    // the engine cannot carry on without the object.
    if (object == nullptr)
    {
        ErrorString(std::string("Could not create the game object '") + (name != nullptr ? name : "") + "'");
        std::abort();
    }
    GameObject& gameObject = *static_cast<GameObject*>(object);
    // A separate switch, because 0 is also a value a caller may want to set; without it the flags
    // are left alone.
    if (setHideFlags)
        gameObject.SetHideFlags(hideFlags);
    gameObject.ResetToDefaults();
    gameObject.SetName(name != nullptr ? name : "");
    gameObject.AwakeAfterLoad(kAwakeInstantiated);
    // Components join after this, so with `activate` set they are added to a game object that has
    // already been awakened and activated.
    if (activate)
        gameObject.Activate();
    AddComponentsByName(gameObject, componentNames);
    return gameObject;
}
} // namespace

// Returns the requested component, or null when the plan is refused, a creation fails or script
// code destroys something on the way. Null can therefore come with no text. On success the error
// string is left as it was, not cleared.
Component* AddComponent(GameObject& gameObject, ClassID classId, Durnex::Class* scriptClass, std::string* error)
{
    EntryList addList;
    EntryList inProgress;
    // Nothing has been created yet at this point, so a refused plan leaves no partial set of
    // components behind.
    if (!CollectComponentsToAdd(gameObject, classId, scriptClass, addList, inProgress, error) || addList.empty())
        return nullptr;
    // Taken before the loop, since a component's script may destroy the game object and the
    // reference can't be asked then.
    const InstanceID gameObjectId = gameObject.GetInstanceID();
    // The requested component is the last entry, so after the loop this holds it and not one of
    // its requirements.
    Component* last = nullptr;
    for (const ComponentEntry& entry : addList)
    {
        std::string creationError;
        last = CreateAndAttachComponent(gameObject, entry.classId, entry.scriptClass, creationError);
        if (!creationError.empty() && error != nullptr)
            *error += creationError;
        // Going on would leave a component without what it requires; the
        // ones made so far stay.
        if (last == nullptr || !StillAlive(gameObject, gameObjectId))
            return nullptr;
    }
    return last;
}

Component* AddComponentByName(GameObject& gameObject, const char* name, std::string* error)
{
    // Null becomes an empty name, because a std::string can't be built from null.
    std::string className = name != nullptr ? name : "";
    // The size less its final zero is 12, so "OrvelEngine.Camera" becomes "Camera". A shorter name
    // compares unequal and is left whole.
    if (className.compare(0, sizeof(kEnginePrefix) - 1, kEnginePrefix) == 0)
        className.erase(0, sizeof(kEnginePrefix) - 1);
    const ClassID classId = ClassNameToId(className);
    // A native component wins over a script of the same name. A native class that isn't a
    // component doesn't end the search: a script may still carry that name.
    if (classId >= 0 && IsClassDerivedFrom(classId, kComponentClassID))
        return AddComponent(gameObject, classId, nullptr, error);
    if (ScriptClass scriptClass = GetScriptComponentRules().findScriptClassByName(className.c_str()))
        return AddComponent(gameObject, kDurnexBehaviourClassID, scriptClass, error);
    if (classId < 0)
        Refuse(error, FormatString("Can't add component because class '%s' doesn't exist!", className.c_str()));
    else
        Refuse(error, FormatString("Can't add component because '%s' is not derived from Component.", className.c_str()));
    return nullptr;
}

void AddComponentsByName(GameObject& gameObject, std::initializer_list<const char*> names)
{
    for (const char* name : names)
    {
        // A fresh string for each name keeps one refusal out of the next one's log line. A failure
        // without a text isn't logged, and the remaining names are still tried.
        std::string error;
        if (AddComponentByName(gameObject, name, &error) == nullptr && !error.empty())
            ErrorString(error);
    }
}

GameObject& CreateGameObjectWithComponents(const char* name, std::initializer_list<const char*> componentNames)
{
    return CreateGameObject(name, true, 0, false, componentNames);
}

GameObject& CreateGameObjectWithHideFlags(const char* name, bool activate, int hideFlags,
                                          std::initializer_list<const char*> componentNames)
{
    return CreateGameObject(name, activate, hideFlags, true, componentNames);
}

// Only answers; the caller does the removing. A component without a game object, or not in its
// list, gives false without a text.
bool CanRemoveComponent(Component& component, std::string* error)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr || gameObject->IndexOfComponent(&component) < 0)
        return false;
    const ClassID classId = component.GetClassID();
    if (classId == kTransformClassID)
    {
        Refuse(error, FormatString(kDestroyTransform, gameObject->GetName()));
        return false;
    }
    const bool isScript = IsClassDerivedFrom(classId, kDurnexBehaviourClassID);
    const ScriptComponentRules& rules = GetScriptComponentRules();
    ScriptClass scriptClass = isScript ? rules.scriptClassOf(component) : nullptr;
    std::string dependents;
    // Counts the component itself too, so 1 means it is the only one and 2 or more means another
    // stays behind to meet the requirement.
    int sameKind = 0;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        const ClassID otherClass = gameObject->GetComponentClassIDAtIndex(i);
        // One name for each dependent component, so two components of class B are listed as "B,
        // B".
        if (IsClassRequired(GetRequiredClasses(otherClass), classId))
        {
            if (!dependents.empty())
                dependents += ", ";
            dependents += NameOf(otherClass);
        }
        if (isScript)
        {
            // Scripts are the same kind when their script class matches, not their native class.
            // Other components aren't asked for a script class.
            Component* other = IsClassDerivedFrom(otherClass, kDurnexBehaviourClassID) ? gameObject->GetComponentAtIndex(i)
                                                                                       : nullptr;
            sameKind += other != nullptr && rules.scriptClassOf(*other) == scriptClass ? 1 : 0;
        }
        else
        {
            sameKind += otherClass == classId ? 1 : 0;
        }
    }
    // With two components of class A and a B that requires A, either A may go. With one A the
    // count is 1, the list is "B", and removal is refused.
    if (sameKind < 2 && !dependents.empty())
    {
        Refuse(error, FormatString("Can't remove %s because %s depends on it", GetComponentDisplayName(component).c_str(),
                                 dependents.c_str()));
        return false;
    }
    // Success empties the string, so a text from an earlier call isn't taken for a refusal of this
    // one.
    if (error != nullptr)
        error->clear();
    return true;
}

// The closing steps of a component's creation for an object that already exists, with
// kAwakeFromCode in place of kAwakeInstantiated.
void ResetAndAwakeObject(Object& object)
{
    object.ResetToDefaults();
    object.ResetFromContext();
    object.AwakeAfterLoad(kAwakeFromCode);
}

std::string GetComponentDisplayName(const Component& component)
{
    // Covers classes derived from the script behaviour too, whose native name would not say which
    // script it is.
    if (IsClassDerivedFrom(component.GetClassID(), kDurnexBehaviourClassID))
        return GetScriptComponentRules().scriptClassNameOf(component) + " (Script)";
    return NameOf(component.GetClassID());
}

// Doesn't ask CanRemoveComponent, so neither requirements nor the Transform rule stop it. The
// reference is dead once this returns.
void DeleteGameObjectWithComponents(GameObject& gameObject)
{
    gameObject.PrepareForDestroy();
    while (gameObject.GetComponentCount() > 0)
    {
        const int last = gameObject.GetComponentCount() - 1;
        Component* component = gameObject.GetComponentAtIndex(last);
        // Taken out of the list before it is deleted, so the game object doesn't hold a pointer to
        // a deleted component. The count is read again on each round.
        gameObject.RemoveComponentAtIndex(last);
        DeleteObject(component);
    }
    DeleteObject(&gameObject);
}
