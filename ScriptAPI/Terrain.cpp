/*
 * Implements the script side of a terrain, whose working state lives in an engine instance reached
 * through a raw handle. The synchronised settings are held in script fields: a setter writes the
 * field and then the instance, and a getter returns the field after bringing a differing instance
 * back to it. EnsureInstance makes the instance on first need and has all those fields copied into
 * it. OnDestroy cleans the instance up and clears the handle. Static methods create terrain
 * objects and refresh the active terrains.
 */
#include "ScriptAPI/Terrain.h"
#include <algorithm>
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptCollections.h"
#include "Platform/ScriptRuntime/ScriptReflection.h"
#include "ScriptAPI/ColliderKinds.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace TerrainCalls
{
// The text and the C++ signature are written separately and must agree: System.IntPtr is void*,
// System.Single is float, a type with & is a pointer, an enum is int32_t. An instance method such
// as this one takes its object as the first argument, which the text does not list.
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*)> s_MakeSureObjectIsAlive("OrvelEngine.Terrain::MakeSureObjectIsAlive()");
SCRIPT_CALL_SLOT ScriptCall<void*(System::Object*)> s_Construct("OrvelEngine.Terrain::Construct()");
SCRIPT_CALL_SLOT ScriptCall<void(void*)> s_Cleanup("OrvelEngine.Terrain::Cleanup(System.IntPtr)");
SCRIPT_CALL_SLOT ScriptCall<void(void*)> s_OnEnable("OrvelEngine.Terrain::Internal_OnEnable(System.IntPtr)");
SCRIPT_CALL_SLOT ScriptCall<void(void*)> s_OnDisable("OrvelEngine.Terrain::Internal_OnDisable(System.IntPtr)");
SCRIPT_CALL_SLOT ScriptCall<int32_t(void*)> s_GetEditorRenderFlags("OrvelEngine.Terrain::GetEditorRenderFlags(System.IntPtr)");
SCRIPT_CALL_SLOT ScriptCall<void(void*, int32_t)> s_SetEditorRenderFlags("OrvelEngine.Terrain::SetEditorRenderFlags(System.IntPtr,System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(void*)> s_GetTerrainData("OrvelEngine.Terrain::Internal_GetTerrainData(System.IntPtr)");
SCRIPT_CALL_SLOT ScriptCall<void(void*, System::Object*)> s_SetTerrainData(
    "OrvelEngine.Terrain::Internal_SetTerrainData(System.IntPtr,OrvelEngine.TerrainData)");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(void*)> s_GetMaterialTemplate("OrvelEngine.Terrain::Internal_GetMaterialTemplate(System.IntPtr)");
SCRIPT_CALL_SLOT ScriptCall<void(void*, System::Object*)> s_SetMaterialTemplate(
    "OrvelEngine.Terrain::Internal_SetMaterialTemplate(System.IntPtr,OrvelEngine.Material)");

// Makes a getter and a setter slot from one name. TreeDistance with float and System.Single gives
// s_GetTreeDistance for Internal_GetTreeDistance(System.IntPtr) and s_SetTreeDistance for
// Internal_SetTreeDistance(System.IntPtr,System.Single).
#define TERRAIN_SETTING_CALLS(Name, Type, ScriptType)                                                                  \
    SCRIPT_CALL_SLOT ScriptCall<Type(void*)> s_Get##Name("OrvelEngine.Terrain::Internal_Get" #Name "(System.IntPtr)");                  \
    SCRIPT_CALL_SLOT ScriptCall<void(void*, Type)> s_Set##Name("OrvelEngine.Terrain::Internal_Set" #Name "(System.IntPtr," ScriptType ")");
// The names must match those given to TERRAIN_SYNCHRONISED further down, which builds the slot
// names and the field names from them.
TERRAIN_SETTING_CALLS(TreeDistance, float, "System.Single")
TERRAIN_SETTING_CALLS(TreeBillboardDistance, float, "System.Single")
TERRAIN_SETTING_CALLS(TreeCrossFadeLength, float, "System.Single")
TERRAIN_SETTING_CALLS(TreeMaximumFullLODCount, int32_t, "System.Int32")
TERRAIN_SETTING_CALLS(DetailObjectDistance, float, "System.Single")
TERRAIN_SETTING_CALLS(DetailObjectDensity, float, "System.Single")
TERRAIN_SETTING_CALLS(HeightmapPixelError, float, "System.Single")
TERRAIN_SETTING_CALLS(HeightmapMaximumLOD, int32_t, "System.Int32")
TERRAIN_SETTING_CALLS(BasemapDistance, float, "System.Single")
TERRAIN_SETTING_CALLS(LightmapIndex, int32_t, "System.Int32")
TERRAIN_SETTING_CALLS(LightmapSize, int32_t, "System.Int32")
TERRAIN_SETTING_CALLS(CastShadows, bool, "System.Boolean")
TERRAIN_SETTING_CALLS(DrawTreesAndFoliage, bool, "System.Boolean")
TERRAIN_SETTING_CALLS(CollectDetailPatches, bool, "System.Boolean")
#undef TERRAIN_SETTING_CALLS

SCRIPT_CALL_SLOT ScriptCall<float(System::Object*, void*, Vector3*)> s_SampleHeight(
    "OrvelEngine.Terrain::INTERNAL_CALL_Internal_SampleHeight(OrvelEngine.Terrain,System.IntPtr,OrvelEngine.Vector3&)");
SCRIPT_CALL_SLOT ScriptCall<void(void*)> s_ApplyDelayedHeightmapModification(
    "OrvelEngine.Terrain::Internal_ApplyDelayedHeightmapModification(System.IntPtr)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, void*, TreeInstance*)> s_AddTreeInstance(
    "OrvelEngine.Terrain::INTERNAL_CALL_Internal_AddTreeInstance(OrvelEngine.Terrain,System.IntPtr,OrvelEngine.TreeInstance&)");
// The terrain's own handle comes first, then left, top, right and bottom.
SCRIPT_CALL_SLOT ScriptCall<void(void*, void*, void*, void*, void*)> s_SetNeighbors(
    "OrvelEngine.Terrain::Internal_SetNeighbors(System.IntPtr,System.IntPtr,System.IntPtr,System.IntPtr,System.IntPtr)");
SCRIPT_CALL_SLOT ScriptCall<Vector3(void*)> s_GetPosition("OrvelEngine.Terrain::Internal_GetPosition(System.IntPtr)");
SCRIPT_CALL_SLOT ScriptCall<void(void*)> s_Flush("OrvelEngine.Terrain::Internal_Flush(System.IntPtr)");
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*, void*, Vector2*, float, int32_t)> s_RemoveTrees(
    "OrvelEngine.Terrain::INTERNAL_CALL_Internal_RemoveTrees(OrvelEngine.Terrain,System.IntPtr,OrvelEngine.Vector2&,System.Single,"
    "System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<void(void*, int32_t)> s_OnTerrainChanged(
    "OrvelEngine.Terrain::Internal_OnTerrainChanged(System.IntPtr,OrvelEngine.TerrainChangedFlags)");
SCRIPT_CALL_SLOT ScriptCall<System::Object*()> s_GetActiveTerrain("OrvelEngine.Terrain::get_activeTerrain()");
SCRIPT_CALL_SLOT ScriptCall<System::Array*()> s_GetActiveTerrains("OrvelEngine.Terrain::get_activeTerrains()");
SCRIPT_CALL_SLOT ScriptCall<bool(System::Object*, System::Object*)> s_HasUser("OrvelEngine.TerrainData::HasUser(OrvelEngine.GameObject)");
} // namespace TerrainCalls

namespace
{
using Durnex::Ref;

// A synchronised property: the script copy is the value; the instance gets
// it back whenever its own differs (exact comparison).
template<class V>
V ReadSynchronised(Terrain* self, V copy, ScriptCall<V(void*)>& get, ScriptCall<void(void*, V)>& set)
{
    void* instance = self->EnsureInstance();
    // With a copy of 5000 and an instance that says 2000, the instance is set to 5000 and 5000 is
    // returned, so a change made on the engine's side does not reach the caller. A NaN copy equals
    // nothing, itself included, and is therefore set again on each read.
    if (!(get(instance) == copy))
        set(self->m_TerrainInstance, copy);
    return copy;
}

template<class T>
Ref<T> ReadSynchronisedObject(Terrain* self, Ref<T> copy, ScriptCall<System::Object*(void*)>& get,
                              ScriptCall<void(void*, System::Object*)>& set)
{
    void* instance = self->EnsureInstance();
    Ref<Object> native(static_cast<Object*>(get(instance)));
    // Compared through the engine's own equality, not by pointer. The script reference is returned
    // in either case; the engine's object serves only for the comparison.
    if (!Object::op_Equality(native, Ref<Object>(copy.Get())))
        set(self->m_TerrainInstance, copy.Get());
    return copy;
}
} // namespace

// Writes plain fields and calls no property setter, so no engine instance is made here;
// MakeInstance later sends whatever the fields hold by then.
void Terrain::ctor()
{
    m_TerrainData = nullptr;
    m_TreeDistance = 5000.0F;
    m_TreeBillboardDistance = 50.0F;
    m_TreeCrossFadeLength = 5.0F;
    m_TreeMaximumFullLODCount = 50;
    m_DetailObjectDistance = 80.0F;
    m_DetailObjectDensity = 1.0F;
    m_HeightmapPixelError = 5.0F;
    m_BasemapDistance = 1000.0F;
    m_HeightmapMaximumLOD = 0;
    m_CastShadows = true;
    m_LightmapIndex = -1;
    m_LightmapSize = 1024;
    m_DrawTreesAndFoliage = true;
    m_CollectDetailPatches = true;
    m_MaterialTemplate = nullptr;
    // Null means that there is no instance yet, which is what EnsureInstance tests.
    m_TerrainInstance = nullptr;
    // An ordinary method call, so the base part is set up only because this line asks for it,
    // after the fields.
    DurnexBehaviour::ctor();
}

namespace
{
// The first need of an instance: made for the game object, then every
// script copy pushed in the engine's order, each push re-reading the handle.
[[gnu::noinline]] void MakeInstance(Terrain& terrain)
{
    using namespace TerrainCalls;
    // Stored before the first push: a property used while the pushes run then finds the handle in
    // EnsureInstance and does not start a second instance.
    terrain.m_TerrainInstance = s_Construct(&terrain);
    // A new setting needs a push here as well as its field, default, slots, property and
    // registration; without the push a fresh instance keeps the engine's own value until that
    // property is first read or written.
    s_SetTerrainData(terrain.m_TerrainInstance, terrain.m_TerrainData.Get());
    s_SetTreeDistance(terrain.m_TerrainInstance, terrain.m_TreeDistance);
    s_SetTreeBillboardDistance(terrain.m_TerrainInstance, terrain.m_TreeBillboardDistance);
    s_SetTreeCrossFadeLength(terrain.m_TerrainInstance, terrain.m_TreeCrossFadeLength);
    s_SetTreeMaximumFullLODCount(terrain.m_TerrainInstance, terrain.m_TreeMaximumFullLODCount);
    s_SetDetailObjectDistance(terrain.m_TerrainInstance, terrain.m_DetailObjectDistance);
    s_SetDetailObjectDensity(terrain.m_TerrainInstance, terrain.m_DetailObjectDensity);
    s_SetHeightmapPixelError(terrain.m_TerrainInstance, terrain.m_HeightmapPixelError);
    s_SetBasemapDistance(terrain.m_TerrainInstance, terrain.m_BasemapDistance);
    s_SetHeightmapMaximumLOD(terrain.m_TerrainInstance, terrain.m_HeightmapMaximumLOD);
    s_SetCastShadows(terrain.m_TerrainInstance, terrain.m_CastShadows);
    s_SetLightmapIndex(terrain.m_TerrainInstance, terrain.m_LightmapIndex);
    s_SetLightmapSize(terrain.m_TerrainInstance, terrain.m_LightmapSize);
    s_SetDrawTreesAndFoliage(terrain.m_TerrainInstance, terrain.m_DrawTreesAndFoliage);
    s_SetCollectDetailPatches(terrain.m_TerrainInstance, terrain.m_CollectDetailPatches);
    s_SetMaterialTemplate(terrain.m_TerrainInstance, terrain.m_MaterialTemplate.Get());
}
} // namespace

// Small, so that every property inlines it; the making is out of line.
void* Terrain::EnsureInstance()
{
    // Runs on every use, even when the handle is already there, so the check on the object comes
    // before any use of the handle.
    TerrainCalls::s_MakeSureObjectIsAlive(this);
    if (m_TerrainInstance == nullptr) [[unlikely]]
        MakeInstance(*this);
    return m_TerrainInstance;
}

// Replaces the handle alone: the former instance is not cleaned up and no setting is pushed. A
// setting reaches the new instance when its property is next read or written. After a null, the
// next EnsureInstance makes an instance and pushes all the script copies.
void Terrain::set_nativeInstance(void* handle)
{
    m_TerrainInstance = handle;
}

Ref<TerrainData> Terrain::get_terrainData()
{
    return ReadSynchronisedObject(this, m_TerrainData, TerrainCalls::s_GetTerrainData, TerrainCalls::s_SetTerrainData);
}

void Terrain::set_terrainData(Ref<TerrainData> value)
{
    // The field is written first, so that an instance made by EnsureInstance on the next line
    // already starts with the new data; the call then sends the same value once more.
    m_TerrainData = value;
    TerrainCalls::s_SetTerrainData(EnsureInstance(), value.Get());
}

Ref<Material> Terrain::get_materialTemplate()
{
    return ReadSynchronisedObject(this, m_MaterialTemplate, TerrainCalls::s_GetMaterialTemplate,
                                  TerrainCalls::s_SetMaterialTemplate);
}

void Terrain::set_materialTemplate(Ref<Material> value)
{
    m_MaterialTemplate = value;
    TerrainCalls::s_SetMaterialTemplate(EnsureInstance(), value.Get());
}

// Writes one property's getter and setter. For (float, treeDistance, TreeDistance) they are
// get_treeDistance and set_treeDistance over m_TreeDistance and the two TreeDistance slots. The
// setter stores before it pushes, for the reason given in set_terrainData. Type must equal the
// slots' type, or the references ReadSynchronised takes do not bind and the code does not compile.
#define TERRAIN_SYNCHRONISED(Type, property, Name)                                                                     \
    Type Terrain::get_##property()                                                                                     \
    {                                                                                                                  \
        return ReadSynchronised<Type>(this, m_##Name, TerrainCalls::s_Get##Name, TerrainCalls::s_Set##Name);           \
    }                                                                                                                  \
    void Terrain::set_##property(Type value)                                                                           \
    {                                                                                                                  \
        m_##Name = value;                                                                                              \
        TerrainCalls::s_Set##Name(EnsureInstance(), value);                                                            \
    }
TERRAIN_SYNCHRONISED(float, treeDistance, TreeDistance)
TERRAIN_SYNCHRONISED(float, treeBillboardDistance, TreeBillboardDistance)
TERRAIN_SYNCHRONISED(float, treeCrossFadeLength, TreeCrossFadeLength)
TERRAIN_SYNCHRONISED(int32_t, treeMaximumFullLODCount, TreeMaximumFullLODCount)
TERRAIN_SYNCHRONISED(float, detailObjectDistance, DetailObjectDistance)
TERRAIN_SYNCHRONISED(float, detailObjectDensity, DetailObjectDensity)
TERRAIN_SYNCHRONISED(float, heightmapPixelError, HeightmapPixelError)
TERRAIN_SYNCHRONISED(int32_t, heightmapMaximumLOD, HeightmapMaximumLOD)
TERRAIN_SYNCHRONISED(float, basemapDistance, BasemapDistance)
TERRAIN_SYNCHRONISED(int32_t, lightmapIndex, LightmapIndex)
TERRAIN_SYNCHRONISED(int32_t, lightmapSize, LightmapSize)
TERRAIN_SYNCHRONISED(bool, castShadows, CastShadows)
TERRAIN_SYNCHRONISED(bool, drawTreesAndFoliage, DrawTreesAndFoliage)
TERRAIN_SYNCHRONISED(bool, collectDetailPatches, CollectDetailPatches)
#undef TERRAIN_SYNCHRONISED

float Terrain::get_basemapDistanceAlias()
{
    // Goes through the other property, so both names share one field and cannot drift apart.
    return get_basemapDistance();
}

void Terrain::set_basemapDistanceAlias(float value)
{
    set_basemapDistance(value);
}

// The flags have no script field: they are kept by the instance alone, and MakeInstance does not
// restore them. Asking for them makes the instance if there is none.
int32_t Terrain::get_editorRenderFlags()
{
    return TerrainCalls::s_GetEditorRenderFlags(EnsureInstance());
}

void Terrain::set_editorRenderFlags(int32_t flags)
{
    TerrainCalls::s_SetEditorRenderFlags(EnsureInstance(), flags);
}

void Terrain::SetLightmapIndex(int32_t index)
{
    set_lightmapIndex(index);
}

void Terrain::ShiftLightmapIndex(int32_t offset)
{
    // Counted wide: a shift past either end of the range stops there.
    const int64_t shifted = int64_t(get_lightmapIndex()) + offset;
    // Starting at the constructor's -1, an offset of 3 gives 2. From 2147483640 an offset of 10
    // would be 2147483650 and is held at 2147483647. The setter updates both field and instance.
    set_lightmapIndex(static_cast<int32_t>(std::clamp<int64_t>(shifted, INT32_MIN, INT32_MAX)));
}

float Terrain::SampleHeight(Vector3 worldPosition)
{
    void* instance = EnsureInstance();
    // The engine takes the position by address; this is the method's own copy, so the caller's
    // vector cannot change.
    return TerrainCalls::s_SampleHeight(this, instance, &worldPosition);
}

void Terrain::ApplyDelayedHeightmapModification()
{
    TerrainCalls::s_ApplyDelayedHeightmapModification(EnsureInstance());
}

void Terrain::AddTreeInstance(TreeInstance instance)
{
    void* handle = EnsureInstance();
    // The address passed on belongs to this call alone; whatever the engine might write into the
    // tree is gone on return.
    TreeInstance local = instance;
    TerrainCalls::s_AddTreeInstance(this, handle, &local);
}

// Sends this terrain's neighbours in one call; no call is made on the neighbours' side here. With
// just a right neighbour the engine gets this terrain's handle, null, null, the right handle and
// null.
void Terrain::SetNeighbors(Ref<Terrain> left, Ref<Terrain> top, Ref<Terrain> right, Ref<Terrain> bottom)
{
    void* instance = EnsureInstance();
    auto handleOf = [](const Ref<Terrain>& terrain) -> void* {
        // The test comes before the dereference: a reference that op_Implicit turns down becomes a
        // null handle. A neighbour that passes gets its instance made if it has none.
        return Object::op_Implicit(Ref<Object>(terrain.Get())) ? terrain->EnsureInstance() : nullptr;
    };
    // Kept in separate variables because C++ leaves the order of argument evaluation open; this
    // way missing instances are made in the order left, top, right, bottom.
    void* leftHandle = handleOf(left);
    void* topHandle = handleOf(top);
    void* rightHandle = handleOf(right);
    void* bottomHandle = handleOf(bottom);
    TerrainCalls::s_SetNeighbors(instance, leftHandle, topHandle, rightHandle, bottomHandle);
}

Vector3 Terrain::GetPosition()
{
    return TerrainCalls::s_GetPosition(EnsureInstance());
}

void Terrain::Flush()
{
    TerrainCalls::s_Flush(EnsureInstance());
}

void Terrain::RemoveTrees(Vector2 position, float radius, int32_t prototypeIndex)
{
    void* instance = EnsureInstance();
    TerrainCalls::s_RemoveTrees(this, instance, &position, radius, prototypeIndex);
}

void Terrain::OnTerrainChanged(TerrainChangedFlags flags)
{
    TerrainCalls::s_OnTerrainChanged(EnsureInstance(), static_cast<int32_t>(flags));
}

void Terrain::OnEnable()
{
    // On the first enabling this makes the instance, so the engine is told only after all script
    // copies have been pushed.
    TerrainCalls::s_OnEnable(EnsureInstance());
}

void Terrain::OnDisable()
{
    // Also goes through EnsureInstance, so a terrain without an instance gets one made before it
    // is disabled.
    TerrainCalls::s_OnDisable(EnsureInstance());
}

// The order matters. OnDisable comes first because it needs an instance and fills the handle if it
// is null, so that Cleanup is handed the instance just disabled. The handle is cleared last; if it
// were kept, EnsureInstance would go on handing out an instance that has been cleaned up.
void Terrain::OnDestroy()
{
    OnDisable();
    TerrainCalls::s_Cleanup(m_TerrainInstance);
    m_TerrainInstance = nullptr;
}

Ref<Terrain> Terrain::get_activeTerrain()
{
    return Durnex::Cast<Terrain>(TerrainCalls::s_GetActiveTerrain());
}

Ref<Durnex::Array<Ref<Terrain>>> Terrain::get_activeTerrains()
{
    return Durnex::Cast<Durnex::Array<Ref<Terrain>>>(static_cast<System::Object*>(TerrainCalls::s_GetActiveTerrains()));
}

Ref<GameObject> Terrain::CreateTerrainObject(Ref<TerrainData> data)
{
    // Both component types go into the constructor call, so the object is asked to have them
    // before anything is fetched from it.
    auto components = Durnex::Array<Ref<System::Type>>::New(2);
    components->Data()[0] = Durnex::TypeOf<Terrain>();
    components->Data()[1] = Durnex::TypeOf<TerrainCollider>();
    Ref<GameObject> gameObject = Durnex::New<GameObject>(Durnex::NewString("Terrain"), components);
    gameObject->set_isStatic(true);
    // Each component is taken only when it is of exactly that class.
    auto exactly = [](Ref<Component> component, Durnex::Class* klass) -> Ref<Component> {
        return component.Get() != nullptr && Durnex::ObjectClass(component.Get()) == klass ? component : Ref<Component>();
    };
    Ref<Component> terrain = exactly(gameObject->GetComponent(Durnex::TypeOf<Terrain>()), Durnex::ClassOf<Terrain>());
    Ref<Component> collider =
        exactly(gameObject->GetComponent(Durnex::TypeOf<TerrainCollider>()), Durnex::ClassOf<TerrainCollider>());
    // Checked before any data is handed out: if either component is missing or of a derived class,
    // the exception comes before either has been given the data.
    if (terrain.Get() == nullptr || collider.Get() == nullptr)
        Durnex::ThrowNullReferenceException();
    static_cast<TerrainCollider*>(collider.Get())->set_terrainData(data);
    static_cast<Terrain*>(terrain.Get())->set_terrainData(data);
    // Comes after the data, so that the instance, made by the setter above if not before, has its
    // data when the engine is told.
    static_cast<Terrain*>(terrain.Get())->OnEnable();
    return gameObject;
}

// Acts on two kinds of active terrain. One without data is switched off and stays off. One whose
// data does not report its game object as a user is switched off and on again. A terrain whose
// data already reports it is left alone.
void Terrain::RefreshTerrainUsers()
{
    Ref<Durnex::Array<Ref<Terrain>>> active = get_activeTerrains();
    auto terrains = Durnex::New<System::Collections::Generic::List<Ref<Terrain>>>();
    // A list without items has no item array to copy into.
    if (active.Get() != nullptr && Durnex::ArrayLength(active.Get()) > 0)
        terrains->AddRange(active->Data(), Durnex::ArrayLength(active.Get()));
    // Walks its own list, so terrains switched off and on in the loop do not alter what is being
    // walked.
    for (int32_t i = 0; i < terrains->get_Count(); ++i)
    {
        Ref<Terrain> terrain = terrains->get_Item(i);
        // Reading the property also brings the instance's data back to the script copy if they
        // differ.
        Ref<TerrainData> data = terrain->get_terrainData();
        if (Object::op_Equality(Ref<Object>(data.Get()), Ref<Object>()))
            terrain->OnDisable();
        else if (!data->HasUser(terrain->get_ownerGameObject()))
        {
            terrain->OnDisable();
            terrain->OnEnable();
        }
    }
}

void RegisterTerrainClasses(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<TreeInstance>(image, "OrvelEngine", "TreeInstance")
        .Field("position", &TreeInstance::position)
        .Field("widthScale", &TreeInstance::widthScale)
        .Field("heightScale", &TreeInstance::heightScale)
        .Field("color", &TreeInstance::color)
        .Field("lightmapColor", &TreeInstance::lightmapColor)
        .Field("prototypeIndex", &TreeInstance::prototypeIndex)
        .Field("temporaryDistance", &TreeInstance::temporaryDistance)
        .Build();
    ClassBuilder<TerrainChangedFlags>(image, "OrvelEngine", "TerrainChangedFlags")
        .Value("Heightmap", TerrainChangedFlags::Heightmap)
        .Value("TreeInstances", TerrainChangedFlags::TreeInstances)
        .Value("DelayedHeightmapUpdate", TerrainChangedFlags::DelayedHeightmapUpdate)
        .Value("FlushEverythingImmediately", TerrainChangedFlags::FlushEverythingImmediately)
        .Value("RemoveDirtyDetailsImmediately", TerrainChangedFlags::RemoveDirtyDetailsImmediately)
        .Value("WillBeDestroyed", TerrainChangedFlags::WillBeDestroyed)
        .Build();

    // Looked up in the image, so SerializeField has to be registered before this function runs.
    Class* serializeField = FindClass(image, "OrvelEngine", "SerializeField");
    // Shared by the fields that hold settings. m_TerrainInstance gets only the private flag, since
    // a raw handle has no meaning outside the running process.
    const MemberOptions serialized{.flags = kFieldPrivate, .attributes = {Attr(serializeField)}};
    using Neighbours = void (Terrain::*)(Ref<Terrain>, Ref<Terrain>, Ref<Terrain>, Ref<Terrain>);
    // EnsureInstance is known to scripts as get_InstanceObject. The Neighbours cast picks the
    // SetNeighbors that takes four terrains by its exact signature.
    ClassBuilder<Terrain>(image, "OrvelEngine", "Terrain")
        .Parent<DurnexBehaviour>()
        .Field("m_TerrainData", &Terrain::m_TerrainData, serialized)
        .Field("m_TreeDistance", &Terrain::m_TreeDistance, serialized)
        .Field("m_TreeBillboardDistance", &Terrain::m_TreeBillboardDistance, serialized)
        .Field("m_TreeCrossFadeLength", &Terrain::m_TreeCrossFadeLength, serialized)
        .Field("m_TreeMaximumFullLODCount", &Terrain::m_TreeMaximumFullLODCount, serialized)
        .Field("m_DetailObjectDistance", &Terrain::m_DetailObjectDistance, serialized)
        .Field("m_DetailObjectDensity", &Terrain::m_DetailObjectDensity, serialized)
        .Field("m_HeightmapPixelError", &Terrain::m_HeightmapPixelError, serialized)
        .Field("m_BasemapDistance", &Terrain::m_BasemapDistance, serialized)
        .Field("m_HeightmapMaximumLOD", &Terrain::m_HeightmapMaximumLOD, serialized)
        .Field("m_CastShadows", &Terrain::m_CastShadows, serialized)
        .Field("m_LightmapIndex", &Terrain::m_LightmapIndex, serialized)
        .Field("m_LightmapSize", &Terrain::m_LightmapSize, serialized)
        .Field("m_DrawTreesAndFoliage", &Terrain::m_DrawTreesAndFoliage, serialized)
        .Field("m_CollectDetailPatches", &Terrain::m_CollectDetailPatches, serialized)
        .Field("m_MaterialTemplate", &Terrain::m_MaterialTemplate, serialized)
        .Field("m_TerrainInstance", &Terrain::m_TerrainInstance, {.flags = kFieldPrivate})
        .Constructor<&Terrain::ctor>()
        .Method<&Terrain::EnsureInstance>("get_InstanceObject", {.flags = kMethodPrivate})
        .Method<&Terrain::set_nativeInstance>("set_nativeInstance")
        .Method<&Terrain::get_terrainData>("get_terrainData")
        .Method<&Terrain::set_terrainData>("set_terrainData")
        .Method<&Terrain::get_treeDistance>("get_treeDistance")
        .Method<&Terrain::set_treeDistance>("set_treeDistance")
        .Method<&Terrain::get_treeBillboardDistance>("get_treeBillboardDistance")
        .Method<&Terrain::set_treeBillboardDistance>("set_treeBillboardDistance")
        .Method<&Terrain::get_treeCrossFadeLength>("get_treeCrossFadeLength")
        .Method<&Terrain::set_treeCrossFadeLength>("set_treeCrossFadeLength")
        .Method<&Terrain::get_treeMaximumFullLODCount>("get_treeMaximumFullLODCount")
        .Method<&Terrain::set_treeMaximumFullLODCount>("set_treeMaximumFullLODCount")
        .Method<&Terrain::get_detailObjectDistance>("get_detailObjectDistance")
        .Method<&Terrain::set_detailObjectDistance>("set_detailObjectDistance")
        .Method<&Terrain::get_detailObjectDensity>("get_detailObjectDensity")
        .Method<&Terrain::set_detailObjectDensity>("set_detailObjectDensity")
        .Method<&Terrain::get_heightmapPixelError>("get_heightmapPixelError")
        .Method<&Terrain::set_heightmapPixelError>("set_heightmapPixelError")
        .Method<&Terrain::get_heightmapMaximumLOD>("get_heightmapMaximumLOD")
        .Method<&Terrain::set_heightmapMaximumLOD>("set_heightmapMaximumLOD")
        .Method<&Terrain::get_basemapDistance>("get_basemapDistance")
        .Method<&Terrain::set_basemapDistance>("set_basemapDistance")
        .Method<&Terrain::get_basemapDistanceAlias>("get_basemapDistanceAlias")
        .Method<&Terrain::set_basemapDistanceAlias>("set_basemapDistanceAlias")
        .Method<&Terrain::get_lightmapIndex>("get_lightmapIndex")
        .Method<&Terrain::set_lightmapIndex>("set_lightmapIndex")
        .Method<&Terrain::get_lightmapSize>("get_lightmapSize")
        .Method<&Terrain::set_lightmapSize>("set_lightmapSize")
        .Method<&Terrain::get_castShadows>("get_castShadows")
        .Method<&Terrain::set_castShadows>("set_castShadows")
        .Method<&Terrain::get_drawTreesAndFoliage>("get_drawTreesAndFoliage")
        .Method<&Terrain::set_drawTreesAndFoliage>("set_drawTreesAndFoliage")
        .Method<&Terrain::get_collectDetailPatches>("get_collectDetailPatches")
        .Method<&Terrain::set_collectDetailPatches>("set_collectDetailPatches")
        .Method<&Terrain::get_materialTemplate>("get_materialTemplate")
        .Method<&Terrain::set_materialTemplate>("set_materialTemplate")
        .Method<&Terrain::get_editorRenderFlags>("get_editorRenderFlags")
        .Method<&Terrain::set_editorRenderFlags>("set_editorRenderFlags")
        .Method<&Terrain::SetLightmapIndex>("SetLightmapIndex")
        .Method<&Terrain::ShiftLightmapIndex>("ShiftLightmapIndex")
        .Method<&Terrain::SampleHeight>("SampleHeight")
        .Method<&Terrain::ApplyDelayedHeightmapModification>("ApplyDelayedHeightmapModification")
        .Method<&Terrain::AddTreeInstance>("AddTreeInstance")
        .Method<static_cast<Neighbours>(&Terrain::SetNeighbors)>("SetNeighbors")
        .Method<&Terrain::GetPosition>("GetPosition")
        .Method<&Terrain::Flush>("Flush")
        .Method<&Terrain::RemoveTrees>("RemoveTrees")
        .Method<&Terrain::OnTerrainChanged>("OnTerrainChanged")
        .Method<&Terrain::OnEnable>("OnEnable")
        .Method<&Terrain::OnDisable>("OnDisable")
        .Method<&Terrain::OnDestroy>("OnDestroy")
        .Method<&Terrain::get_activeTerrain>("get_activeTerrain")
        .Method<&Terrain::get_activeTerrains>("get_activeTerrains")
        .Method<&Terrain::CreateTerrainObject>("CreateTerrainObject")
        .Method<&Terrain::RefreshTerrainUsers>("RefreshTerrainUsers")
        .Build();
}
} // namespace OrvelEngine

// Defined next to the TerrainCalls slot it uses. The qualified name lets the parameter and the
// body find GameObject and TerrainCalls without a prefix. A null user is passed on as null.
bool OrvelEngine::TerrainData::HasUser(Durnex::Ref<GameObject> user)
{
    return TerrainCalls::s_HasUser(this, user.Get());
}
