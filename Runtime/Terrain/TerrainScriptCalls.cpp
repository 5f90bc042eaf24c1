// The native bodies of the terrain script calls.
#include "Runtime/Terrain/TerrainScriptCalls.h"
#include <iterator>
#include "Platform/ScriptRuntime/StaticDataExclusion.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainInstance.h"

namespace
{
// The instance behind a script component's native pointer. Script code
// hands back what Construct returned; a null pointer raises the
// null-reference exception instead of reaching the instance.
TerrainInstance& Instance(void* pointer)
{
    // Every setting read passes here: the raise is out of line, the test is not.
    if (pointer == nullptr) [[unlikely]]
        RequireNonNull(pointer);
    // The cast is unchecked, so the pointer must be one that Terrain_Construct returned and
    // Terrain_Cleanup has not yet deleted. Null is the one bad value caught here.
    return *static_cast<TerrainInstance*>(pointer);
}

// Turns a script reference into the id a PPtr is built from. Null becomes id 0, so the two setters
// that use this accept a null script object instead of raising. No native object is looked up
// here.
InstanceID InstanceIdOf(ScriptingObjectPtr object)
{
    return object != nullptr ? GetScriptObjectInstanceId(object) : 0;
}

// The game object's component of the script class OrvelEngine.Terrain (or
// one derived from it) as a script object; null when it has none.
ScriptingObjectPtr TerrainComponentOf(GameObject& gameObject)
{
    // The class is looked up on each call and not cached, so Terrain_get_activeTerrains repeats
    // the lookup for every terrain in its list.
    ScriptClass terrainClass = FindScriptClassInImage(GetEngineScriptImage(), "OrvelEngine", "Terrain");
    if (terrainClass == nullptr)
        return nullptr;
    // Components are tried in index order and the first match wins, so a second terrain component
    // on the same object is not reported.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentAtIndex(i);
        // This test must stay ahead of the static_cast below: other native components have no
        // script class to ask for, and the cast does not check.
        if (component == nullptr || !IsClassDerivedFrom(component->GetClassID(), DurnexBehaviour::kClassID))
            continue;
        // Climbs from the component's own class through its parents. A class derived from a class
        // derived from Terrain matches on the third pass; a behaviour without a script class makes
        // no pass at all.
        for (ScriptClass klass = static_cast<DurnexBehaviour*>(component)->GetScriptClass(); klass != nullptr;
             klass = ScriptClassParent(klass))
        {
            if (klass == terrainClass)
                return static_cast<DurnexBehaviour*>(component)->GetInstance();
        }
    }
    return nullptr;
}

// A destroyed component raises here, before any member reaches its instance.
void Terrain_MakeSureObjectIsAlive(ScriptingObjectPtr self)
{
    // The resolved pointer is dropped on purpose; the call is made for its throw.
    ScriptObjectToNativeOrThrow<DurnexBehaviour>(self);
}

// Creates the native instance for a script component. Ownership leaves as a raw pointer: the
// script keeps it, passes it to the other calls, and gives it to Terrain_Cleanup, which deletes
// it.
void* Terrain_Construct(ScriptingObjectPtr self)
{
    DurnexBehaviour& behaviour = *ScriptObjectToNativeOrThrow<DurnexBehaviour>(self);
    GameObject* gameObject = behaviour.GetGameObjectPtr();
    // The TerrainInstance constructor is handed a reference, so a behaviour without a game object
    // has to raise before the dereference below.
    if (gameObject == nullptr)
        ThrowNullReferenceForObject(self);
    return new TerrainInstance(*gameObject);
}

// Ends the life of what Terrain_Construct made. Null returns quietly here, unlike the calls that
// go through Instance, so a component that never got its instance can still be cleaned up.
void Terrain_Cleanup(void* pointer)
{
    if (pointer == nullptr)
        return;
    auto* terrain = static_cast<TerrainInstance*>(pointer);
    // Cleanup has to run while the instance is still whole, hence before the delete. The pointer
    // came in by value, so the script's own copy keeps the old address and must not be passed in
    // again.
    terrain->Cleanup();
    delete terrain;
}

void Terrain_Internal_OnEnable(void* pointer)
{
    Instance(pointer).OnEnable();
}

void Terrain_Internal_OnDisable(void* pointer)
{
    Instance(pointer).OnDisable();
}

ScriptingObjectPtr Terrain_Internal_GetTerrainData(void* pointer)
{
    return GetOrCreateScriptObject(Instance(pointer).GetTerrainData());
}

void Terrain_Internal_SetTerrainData(void* pointer, ScriptingObjectPtr data)
{
    // The data is handed over as a reference by instance id, not as a native pointer; a null
    // script object gives id 0.
    Instance(pointer).SetTerrainData(PPtr<TerrainData>(InstanceIdOf(data)));
}

int32_t Terrain_GetEditorRenderFlags(void* pointer)
{
    return Instance(pointer).GetEditorRenderFlags();
}

void Terrain_SetEditorRenderFlags(void* pointer, int32_t flags)
{
    Instance(pointer).SetEditorRenderFlags(flags);
}

// Takes the script object first, unused, and the position by pointer. The tree calls below that
// take a struct have the same shape, and all three are bound under INTERNAL_CALL_ names.
float Terrain_Internal_SampleHeight(ScriptingObjectPtr, void* pointer, Vector3f* position)
{
    return Instance(pointer).SampleHeight(*RequireNonNull(position));
}

void Terrain_Internal_ApplyDelayedHeightmapModification(void* pointer)
{
    Instance(pointer).ApplyDelayedHeightmapModification();
}

void Terrain_Internal_AddTreeInstance(ScriptingObjectPtr, void* pointer, TreeInstance* tree)
{
    // The instance is checked before the tree, so a null instance raises first when both are null.
    TerrainInstance& terrain = Instance(pointer);
    terrain.AddTreeInstance(*RequireNonNull(tree));
}

void Terrain_Internal_RemoveTrees(ScriptingObjectPtr, void* pointer, Vector2f* position, float radius, int32_t prototypeIndex)
{
    TerrainInstance& terrain = Instance(pointer);
    terrain.RemoveTrees(*RequireNonNull(position), radius, prototypeIndex);
}

// The neighbours skip the check in Instance: a null one is passed on as null, meaning no terrain
// on that side, while a null first pointer still raises. The order is left, top, right, bottom.
void Terrain_Internal_SetNeighbors(void* pointer, void* left, void* top, void* right, void* bottom)
{
    Instance(pointer).SetNeighbors(static_cast<TerrainInstance*>(left), static_cast<TerrainInstance*>(top),
                                   static_cast<TerrainInstance*>(right), static_cast<TerrainInstance*>(bottom));
}

Vector3f Terrain_Internal_GetPosition(void* pointer)
{
    return Instance(pointer).GetPosition();
}

void Terrain_Internal_Flush(void* pointer)
{
    Instance(pointer).FlushRenderers();
}

void Terrain_Internal_OnTerrainChanged(void* pointer, int32_t flags)
{
    Instance(pointer).OnTerrainChanged(flags);
}

// Null has three sources: no terrain manager, no active terrain, or an active terrain whose game
// object carries no Terrain script component.
ScriptingObjectPtr Terrain_get_activeTerrain()
{
    ITerrainManager* manager = ITerrainManager::Get();
    TerrainInstance* active = manager != nullptr ? manager->QueryActiveTerrain() : nullptr;
    return active != nullptr ? TerrainComponentOf(active->GetGameObject()) : nullptr;
}

// Returns one slot per listed terrain, in list order. A terrain whose game object has no Terrain
// component leaves a null in its slot, so the length still equals the list's. A missing script
// class raises here, because the array needs it as its element type.
ScriptingArrayPtr Terrain_get_activeTerrains()
{
    ScriptClass terrainClass = FindScriptClassInImage(GetEngineScriptImage(), "OrvelEngine", "Terrain");
    if (terrainClass == nullptr)
        ThrowNullReferenceException("The script class OrvelEngine.Terrain is missing");
    ITerrainManager* manager = ITerrainManager::Get();
    // The empty list is static so that the reference below has something lasting to bind to;
    // without a manager the script gets an empty array, not null.
    static const std::vector<TerrainInstance*> s_None;
    const std::vector<TerrainInstance*>& terrains = manager != nullptr ? manager->QueryTerrainList() : s_None;
    ScriptingArrayPtr array = NewScriptArray(terrainClass, int32_t(terrains.size()));
    for (size_t i = 0; i < terrains.size(); ++i)
        SetScriptArrayRef(array, int32_t(i), TerrainComponentOf(terrains[i]->GetGameObject()));
    return array;
}

// The data object must resolve or the call raises, whereas the user goes through the conversion
// that does not throw and its result is passed on unchecked.
bool TerrainData_HasUser(ScriptingObjectPtr self, ScriptingObjectPtr user)
{
    TerrainData& data = *ScriptObjectToNativeOrThrow<TerrainData>(self);
    return data.HasUser(ScriptObjectToNative<GameObject>(user));
}

// The getter is a template argument, so each setting becomes its own plain function taking a
// void*, the shape the table needs. V must be exactly the getter's return type, and the getter
// must be const.
template<class V, V (TerrainInstance::*Get)() const>
V GetSetting(void* pointer)
{
    return (Instance(pointer).*Get)();
}

// The counterpart for setters. The value goes through unchanged, so any limit on it is up to the
// member called.
template<class V, void (TerrainInstance::*Set)(V)>
void SetSetting(void* pointer, V value)
{
    (Instance(pointer).*Set)(value);
}

ScriptingObjectPtr Terrain_Internal_GetMaterialTemplate(void* pointer)
{
    return GetOrCreateScriptObject(Instance(pointer).GetMaterialTemplate());
}

// A null material is accepted and stored as a reference with id 0, as for the terrain data.
void Terrain_Internal_SetMaterialTemplate(void* pointer, ScriptingObjectPtr material)
{
    Instance(pointer).SetMaterialTemplate(PPtr<Material>(InstanceIdOf(material)));
}

// Expands to two table entries, getter then setter. TERRAIN_SETTING(TreeDistance, float) gives
// Internal_GetTreeDistance and Internal_SetTreeDistance, bound to GetTreeDistance and
// SetTreeDistance. The second entry has no trailing comma, so each use supplies it.
#define TERRAIN_SETTING(Name, Type)                                                                                    \
    {"OrvelEngine.Terrain::Internal_Get" #Name, &GetSetting<Type, &TerrainInstance::Get##Name>},                       \
    {                                                                                                                  \
        "OrvelEngine.Terrain::Internal_Set" #Name, &SetSetting<Type, &TerrainInstance::Set##Name>                      \
    }

// The one list behind both functions at the end, so a call added here is both reported and
// registered. A body's parameters must match the script side's declaration of that name.
const InternalCallBinding kTerrainCalls[] = {
    {"OrvelEngine.Terrain::MakeSureObjectIsAlive", &Terrain_MakeSureObjectIsAlive},
    {"OrvelEngine.Terrain::Construct", &Terrain_Construct},
    {"OrvelEngine.Terrain::Cleanup", &Terrain_Cleanup},
    {"OrvelEngine.Terrain::Internal_OnEnable", &Terrain_Internal_OnEnable},
    {"OrvelEngine.Terrain::Internal_OnDisable", &Terrain_Internal_OnDisable},
    {"OrvelEngine.Terrain::GetEditorRenderFlags", &Terrain_GetEditorRenderFlags},
    {"OrvelEngine.Terrain::SetEditorRenderFlags", &Terrain_SetEditorRenderFlags},
    {"OrvelEngine.Terrain::Internal_GetTerrainData", &Terrain_Internal_GetTerrainData},
    {"OrvelEngine.Terrain::Internal_SetTerrainData", &Terrain_Internal_SetTerrainData},
    TERRAIN_SETTING(TreeDistance, float),
    TERRAIN_SETTING(TreeBillboardDistance, float),
    TERRAIN_SETTING(TreeCrossFadeLength, float),
    TERRAIN_SETTING(TreeMaximumFullLODCount, int),
    TERRAIN_SETTING(DetailObjectDistance, float),
    TERRAIN_SETTING(DetailObjectDensity, float),
    TERRAIN_SETTING(HeightmapPixelError, float),
    TERRAIN_SETTING(HeightmapMaximumLOD, int),
    TERRAIN_SETTING(BasemapDistance, float),
    TERRAIN_SETTING(LightmapIndex, int),
    TERRAIN_SETTING(LightmapSize, int),
    TERRAIN_SETTING(CastShadows, bool),
    TERRAIN_SETTING(DrawTreesAndFoliage, bool),
    TERRAIN_SETTING(CollectDetailPatches, bool),
    {"OrvelEngine.Terrain::Internal_GetMaterialTemplate", &Terrain_Internal_GetMaterialTemplate},
    {"OrvelEngine.Terrain::Internal_SetMaterialTemplate", &Terrain_Internal_SetMaterialTemplate},
    {"OrvelEngine.Terrain::INTERNAL_CALL_Internal_SampleHeight", &Terrain_Internal_SampleHeight},
    {"OrvelEngine.Terrain::Internal_ApplyDelayedHeightmapModification", &Terrain_Internal_ApplyDelayedHeightmapModification},
    {"OrvelEngine.Terrain::INTERNAL_CALL_Internal_AddTreeInstance", &Terrain_Internal_AddTreeInstance},
    {"OrvelEngine.Terrain::Internal_SetNeighbors", &Terrain_Internal_SetNeighbors},
    {"OrvelEngine.Terrain::Internal_GetPosition", &Terrain_Internal_GetPosition},
    {"OrvelEngine.Terrain::Internal_Flush", &Terrain_Internal_Flush},
    {"OrvelEngine.Terrain::INTERNAL_CALL_Internal_RemoveTrees", &Terrain_Internal_RemoveTrees},
    {"OrvelEngine.Terrain::Internal_OnTerrainChanged", &Terrain_Internal_OnTerrainChanged},
    {"OrvelEngine.Terrain::get_activeTerrain", &Terrain_get_activeTerrain},
    {"OrvelEngine.Terrain::get_activeTerrains", &Terrain_get_activeTerrains},
    {"OrvelEngine.TerrainData::HasUser", &TerrainData_HasUser},
};
// Names and native bodies only: addresses in the program, never a script object.
[[maybe_unused]] const bool s_TerrainCallsUnscanned = Durnex::ExcludeStaticDataFromCollection(std::begin(kTerrainCalls), std::end(kTerrainCalls));
#undef TERRAIN_SETTING
// 14 settings give 28 entries and 22 are written out, which makes 50. A new setting raises the
// number by two, a single call by one.
static_assert(std::size(kTerrainCalls) == 50, "the terrain binds 50 script calls");
} // namespace

// The span views the static table itself, so it stays valid while the program runs and the caller
// frees nothing.
std::span<const InternalCallBinding> TerrainInternalCallBindings()
{
    return kTerrainCalls;
}

// Registers the entries in table order, from the same table the span above exposes.
void RegisterTerrainInternalCalls()
{
    for (const InternalCallBinding& call : kTerrainCalls)
        RegisterInternalCall(call.name, call.function);
}
