// The terrain script calls through their registered native bodies, with a
// test script class OrvelEngine.Terrain on game objects, terrain data loaded
// through the PersistentManager, and the terrain module's manager.
#include <cstring>
#include <limits>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Camera/RenderEnvironment.h"
#include "Runtime/Durnex/InternalCallManifest.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/TerrainInstance.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainScriptCalls.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "Runtime/Terrain/TestSupport/TerrainBodyBuilder.h"

namespace
{
using DurnexTest::RaisedBy;
using DurnexTest::RaisedClassName;
using DurnexTest::ScriptCallEntry;

// The manifest's terrain names.
const char* const kTerrainCallNames[] = {
    "OrvelEngine.Terrain::MakeSureObjectIsAlive",
    "OrvelEngine.Terrain::Construct",
    "OrvelEngine.Terrain::Cleanup",
    "OrvelEngine.Terrain::Internal_OnEnable",
    "OrvelEngine.Terrain::Internal_OnDisable",
    "OrvelEngine.Terrain::GetEditorRenderFlags",
    "OrvelEngine.Terrain::SetEditorRenderFlags",
    "OrvelEngine.Terrain::Internal_GetTerrainData",
    "OrvelEngine.Terrain::Internal_SetTerrainData",
    "OrvelEngine.Terrain::Internal_GetTreeDistance",
    "OrvelEngine.Terrain::Internal_SetTreeDistance",
    "OrvelEngine.Terrain::Internal_GetTreeBillboardDistance",
    "OrvelEngine.Terrain::Internal_SetTreeBillboardDistance",
    "OrvelEngine.Terrain::Internal_GetTreeCrossFadeLength",
    "OrvelEngine.Terrain::Internal_SetTreeCrossFadeLength",
    "OrvelEngine.Terrain::Internal_GetTreeMaximumFullLODCount",
    "OrvelEngine.Terrain::Internal_SetTreeMaximumFullLODCount",
    "OrvelEngine.Terrain::Internal_GetDetailObjectDistance",
    "OrvelEngine.Terrain::Internal_SetDetailObjectDistance",
    "OrvelEngine.Terrain::Internal_GetDetailObjectDensity",
    "OrvelEngine.Terrain::Internal_SetDetailObjectDensity",
    "OrvelEngine.Terrain::Internal_GetHeightmapPixelError",
    "OrvelEngine.Terrain::Internal_SetHeightmapPixelError",
    "OrvelEngine.Terrain::Internal_GetHeightmapMaximumLOD",
    "OrvelEngine.Terrain::Internal_SetHeightmapMaximumLOD",
    "OrvelEngine.Terrain::Internal_GetBasemapDistance",
    "OrvelEngine.Terrain::Internal_SetBasemapDistance",
    "OrvelEngine.Terrain::Internal_GetLightmapIndex",
    "OrvelEngine.Terrain::Internal_SetLightmapIndex",
    "OrvelEngine.Terrain::Internal_GetLightmapSize",
    "OrvelEngine.Terrain::Internal_SetLightmapSize",
    "OrvelEngine.Terrain::Internal_GetCastShadows",
    "OrvelEngine.Terrain::Internal_SetCastShadows",
    "OrvelEngine.Terrain::Internal_GetDrawTreesAndFoliage",
    "OrvelEngine.Terrain::Internal_SetDrawTreesAndFoliage",
    "OrvelEngine.Terrain::Internal_GetCollectDetailPatches",
    "OrvelEngine.Terrain::Internal_SetCollectDetailPatches",
    "OrvelEngine.Terrain::Internal_GetMaterialTemplate",
    "OrvelEngine.Terrain::Internal_SetMaterialTemplate",
    "OrvelEngine.Terrain::INTERNAL_CALL_Internal_SampleHeight",
    "OrvelEngine.Terrain::Internal_ApplyDelayedHeightmapModification",
    "OrvelEngine.Terrain::INTERNAL_CALL_Internal_AddTreeInstance",
    "OrvelEngine.Terrain::Internal_SetNeighbors",
    "OrvelEngine.Terrain::Internal_GetPosition",
    "OrvelEngine.Terrain::Internal_Flush",
    "OrvelEngine.Terrain::INTERNAL_CALL_Internal_RemoveTrees",
    "OrvelEngine.Terrain::Internal_OnTerrainChanged",
    "OrvelEngine.Terrain::get_activeTerrain",
    "OrvelEngine.Terrain::get_activeTerrains",
    "OrvelEngine.TerrainData::HasUser",
};

// The signature is picked by hand at each lookup while the call is named by a string, so the
// compiler cannot compare the two. When a native body's parameters or result change, its typedef
// here has to change with it.
typedef void* ConstructCall(ScriptingObjectPtr);
typedef void BehaviourCall(ScriptingObjectPtr);
typedef void PointerCall(void*);
typedef float GetFloatCall(void*);
typedef void SetFloatCall(void*, float);
typedef int32_t GetIntCall(void*);
typedef void SetIntCall(void*, int32_t);
typedef bool GetBoolCall(void*);
typedef void SetBoolCall(void*, bool);
typedef ScriptingObjectPtr GetObjectCall(void*);
typedef void SetObjectCall(void*, ScriptingObjectPtr);
// The script component comes first and the native instance second. The vector goes in by pointer,
// unlike PositionCall, which gives its vector back by value.
typedef float SampleHeightCall(ScriptingObjectPtr, void*, Vector3f*);
typedef void AddTreeCall(ScriptingObjectPtr, void*, TreeInstance*);
typedef void RemoveTreesCall(ScriptingObjectPtr, void*, Vector2f*, float, int32_t);
// The first pointer is the terrain being changed, the second its left neighbour and the last its
// bottom one. Null stands for no neighbour on that side.
typedef void NeighborsCall(void*, void*, void*, void*, void*);
typedef Vector3f PositionCall(void*);
typedef ScriptingObjectPtr ActiveTerrainCall();
typedef ScriptingArrayPtr ActiveTerrainsCall();
typedef bool HasUserCall(ScriptingObjectPtr, ScriptingObjectPtr);

// Fills the test's script image. The shared engine classes go in first because Object and
// DurnexBehaviour are then looked up there as parents for the classes added below.
void TerrainScriptCallsEngineImage(Durnex::Image* image)
{
    using namespace Durnex;
    CommonClassesTest::RegisterEngineImage(image);
    Class* object = FindClass(image, "OrvelEngine", "Object");
    Class* behaviour = FindClass(image, "OrvelEngine", "DurnexBehaviour");
    // Terrain derives from the behaviour class, since MakeTerrainComponent attaches it to a game
    // object as a script component. The other classes derive straight from Object.
    CommonClassesTest::EngineClass(image, "OrvelEngine", "Terrain", behaviour);
    CommonClassesTest::EngineClass(image, "OrvelEngine", "TerrainData", object);
    CommonClassesTest::EngineClass(image, "OrvelEngine", "Material", object);
    CommonClassesTest::EngineClass(image, "OrvelEngine", "Shader", object);
    CommonClassesTest::EngineClass(image, "OrvelEngine", "Texture", object);
    CommonClassesTest::EngineClass(image, "OrvelEngine", "Texture2D", object);
    CommonClassesTest::EngineClass(image, "OrvelEngine", "Mesh", object);
}

// Brings up a script runtime, the native classes, a shader and a file manager over a temporary
// folder for each test. A test usually loads data, makes a component, constructs the native
// instance from it, and then drives that instance through the calls looked up by name.
class TerrainScriptCallsTest : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    // The order matters: the runtime starts before classes are registered, the registrations are
    // run before the manager slots and class inits, and the script manager comes after all of
    // them. Objects such as the mapper and the shader are made only once their classes exist.
    void SetUp() override
    {
        RuntimeInitialize();
        CommonClassesTest::ResetRecords();
        // A failed ASSERT leaves SetUp at once; googletest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(DurnexTest::StartRuntimeWithImages({{"OrvelEngine.dll", &TerrainScriptCallsEngineImage}}));
        DurnexTest::RegisterFixtureClasses();
        NamedObject::RegisterClassCallbacks();
        Texture::RegisterClassCallbacks();
        Texture2D::RegisterClassCallbacks();
        RenderTexture::RegisterClassCallbacks();
        TerrainData::RegisterClassCallbacks();
        TextAsset::RegisterClassCallbacks();
        Shader::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
        ScriptMapper::RegisterClassCallbacks();
        Mesh::RegisterClassCallbacks();
        MeshFilter::RegisterClassCallbacks();
        MeshRenderer::RegisterClassCallbacks();
        RegisterCameraClasses();
        CallAllClassRegistrations();
        BuildMessageRegistry();
        InitManagerSlots();
        CallAllClassInits();
        BuildMessageHandlerTables();
        // The image name has to be the one given to StartRuntimeWithImages above, as the manager
        // is installed over that image.
        m_Manager = DurnexTest::InstallDurnexManager({"OrvelEngine.dll"});
        ASSERT_NE(m_Manager, nullptr);
        // Script exceptions go to a recorder in the test support. Its list is emptied below, so a
        // test does not see entries left by an earlier one.
        SetScriptExceptionEntryWriter(&ScriptComponentTest::RecordException);
        m_Log.emplace();
        ScriptComponentTest::LoggedExceptions().clear();
        // The tests look the bodies up by name, so this has to come before the first
        // ScriptCallEntry.
        RegisterTerrainInternalCalls();
        SetRenderEnvironment(RenderEnvironment());
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, 640, 480));

        m_Mapper = Make<ScriptMapper>();
        SetManagerInContext(kScriptMapperSlot, m_Mapper);
        m_Diffuse = Make<Shader>();
        // A small shader with one texture property and one empty pass, enough for a material to be
        // made from it.
        ASSERT_TRUE(m_Diffuse->SetScriptText("Shader \"Diffuse\" { Properties { _MainTex (\"M\", 2D) = \"white\" {} } SubShader { Pass { } } }"));
        m_Mapper->AddShader(m_Diffuse, "Diffuse");

        // LoadData writes to a full path inside the folder but asks the file manager for the bare
        // file name. The base directory is what makes the two meet.
        SetBaseDirectory(m_Folder.Path());
        m_Files = CreatePathNamePersistentManager();
        ASSERT_NE(m_Files, nullptr);
    }
    void TearDown() override
    {
        // The deleter calls Internal_OnDisable and Cleanup through the registered entries, so the
        // instances must go while scripts still run. Left to the fixture's destructor, they would
        // be released after StopScripts.
        m_Instances.clear();
        DeleteSceneObjects();
        // The objects are gathered first and destroyed in a second loop, so nothing is destroyed
        // while the search is under way. The diffuse shader goes here too, which is why it has no
        // delete of its own.
        std::vector<Object*> left;
        for (ClassID classId : {Material::kClassID, Shader::kClassID, Mesh::kClassID, RenderTexture::kClassID})
            FindAllObjectsOfClass(classId, &left, false);
        for (Object* object : left)
            DestroyObjectImmediate(object);
        // The slot is emptied before the mapper is deleted, so the context does not keep a pointer
        // to a deleted manager.
        SetManagerInContext(kScriptMapperSlot, nullptr);
        DeleteObject(m_Mapper);
        DestroyPersistentManager();
        ClearBaseDirectory();
        Teolin::PropertySheet::ReleaseGlobals();
        StopScripts();
    }

    // Writes one terrain data object to a file in the temporary folder and loads it back through
    // the file manager. The result is null when the load fails or gives another class, so callers
    // assert on it. The path id 1 in AddObject must match the one in the lookup.
    TerrainData* LoadData(const char* name = "terrain.assets")
    {
        TerrainHeightmapLayout layout;
        // With this value the ground lies at about half the height scale: 0.5 in normalised tree
        // positions, or about 5 units with the scale's y of 10.
        layout.value = 16383;
        layout.scale = Vector3f(4.0F, 10.0F, 4.0F);
        SerializedFileWriter writer;
        writer.AddObject(1, TerrainData::kClassID, FullTerrainBody(layout));
        EXPECT_TRUE(writer.WriteFile(m_Folder.File(name)));
        return dynamic_cast<TerrainData*>(m_Files->LoadObject(m_Files->InstanceIdFromPathAndPathId(name, 1)));
    }
    // A game object with a terrain script component, active.
    DurnexBehaviour& MakeTerrainComponent(const char* name, const Vector3f& position = Vector3f(0, 0, 0))
    {
        // Only the script component is made here. The native instance comes from Construct, and
        // enabling it is left to the test, which calls Internal_OnEnable itself where it needs the
        // terrain registered.
        GameObject& gameObject = MakeGameObject(name);
        gameObject.GetTransform()->SetPosition(position);
        gameObject.Activate();
        std::string error;
        Component* component = AddComponent(gameObject, DurnexBehaviour::kClassID, TerrainClass(), &error);
        EXPECT_NE(component, nullptr) << error;
        return *static_cast<DurnexBehaviour*>(component);
    }
    static Durnex::Class* TerrainClass()
    {
        return FindScriptClassInImage(GetEngineScriptImage(), "OrvelEngine", "Terrain");
    }
    // Construct as the script component runs it; the instance is cleaned up at the end.
    TerrainInstance& Construct(DurnexBehaviour& component)
    {
        // Construct takes the script object, while most other calls take the native pointer it
        // returns. The fixture owns that pointer from here on. The returned reference stays valid
        // when more terrains are constructed, because a growing vector moves the unique_ptrs and
        // not the instances.
        void* pointer = ScriptCallEntry<ConstructCall>("OrvelEngine.Terrain::Construct")(component.GetInstance());
        EXPECT_NE(pointer, nullptr);
        m_Instances.emplace_back(static_cast<TerrainInstance*>(pointer));
        return *m_Instances.back();
    }
    // Looks up a member of the Terrain class by its short name, so "Internal_Flush" becomes
    // "OrvelEngine.Terrain::Internal_Flush". TerrainData::HasUser belongs to another class and
    // needs its full name given to ScriptCallEntry.
    template<class Signature>
    static Signature* Call(const char* member)
    {
        return ScriptCallEntry<Signature>((std::string("OrvelEngine.Terrain::") + member).c_str());
    }
    // The camera whose cull makes renderer sets, current.
    Camera& MakeCurrentCamera()
    {
        GameObject& gameObject = MakeGameObject("Camera");
        std::string error;
        auto* camera = static_cast<Camera*>(AddComponent(gameObject, Camera::kClassID, nullptr, &error));
        EXPECT_NE(camera, nullptr) << error;
        gameObject.Activate();
        // Tests call this before GetOrCreateRenderers, which works for the current camera. A
        // second call makes another camera and puts it in the first one's place.
        GetCameraRegistry().SetCurrentCamera(camera);
        return *camera;
    }
    static bool IsNullReference(System::Exception* raised) { return RaisedClassName(raised) == "System.NullReferenceException"; }

    // Ends an instance through the same calls a script would use. Disabling comes first because it
    // takes the terrain out of the active list and out of its data's users, so neither refers to
    // it once Cleanup has run. It also runs for terrains that were never enabled or were already
    // disabled by the test, so Internal_OnDisable has to accept both.
    struct InstanceDeleter
    {
        void operator()(TerrainInstance* terrain) const
        {
            ScriptCallEntry<PointerCall>("OrvelEngine.Terrain::Internal_OnDisable")(terrain);
            ScriptCallEntry<PointerCall>("OrvelEngine.Terrain::Cleanup")(terrain);
        }
    };
    // Owns the instances made by Construct. TearDown empties it; a test must not call Cleanup on
    // one of them itself, or it would be released twice.
    std::vector<std::unique_ptr<TerrainInstance, InstanceDeleter>> m_Instances;
    // As a member, the device exists before SetUp and outlasts TearDown, so it is there for the
    // whole life of the objects made and destroyed in between.
    ScopedRecordingGfxDevice m_Device;
    ScriptMapper* m_Mapper = nullptr;
    Shader* m_Diffuse = nullptr;
    TestSupport::TempDirectory m_Folder{"terrain-script-calls"};
    PersistentManager* m_Files = nullptr;
};
} // namespace

// The equal counts and the search for each name work together. The fifty names differ from one
// another, so if each is found among fifty bindings, no binding is left over under a name the list
// lacks.
TEST_F(TerrainScriptCallsTest, TheFiftyBodiesAreRegisteredUnderTheirManifestNames)
{
    ASSERT_EQ(TerrainInternalCallBindings().size(), std::size(kTerrainCallNames));
    for (const char* name : kTerrainCallNames)
    {
        // Three separate things are checked: the manifest knows the name, the name resolves to a
        // body, and that body is the one the terrain module bound.
        EXPECT_GE(FindInternalCallManifestIndex(name), 0) << name;
        const void* entry = ResolveInternalCallEntry(name);
        EXPECT_NE(entry, nullptr) << name << " would raise the missing-method exception";
        bool listed = false;
        for (const InternalCallBinding& binding : TerrainInternalCallBindings())
            listed = listed || (std::strcmp(binding.name, name) == 0 && binding.function.function == entry);
        EXPECT_TRUE(listed) << name;
    }
}

// Each property is read before anything is set, then set and read again through its pair of calls,
// so one pass covers both the default and the stored value.
TEST_F(TerrainScriptCallsTest, ConstructMakesAnInstanceWithTheDefaultsAndTheSettersStoreTheirValues)
{
    DurnexBehaviour& component = MakeTerrainComponent("Terrain");
    ScriptCallEntry<BehaviourCall>("OrvelEngine.Terrain::MakeSureObjectIsAlive")(component.GetInstance());
    TerrainInstance& terrain = Construct(component);
    EXPECT_EQ(&terrain.GetGameObject(), &component.GetGameObject());

    // The value read back is its own column because a setter may change what it is given. A
    // density of -0.5 reads back as 0, while a cross fade length of -3 is kept as it is. All the
    // numbers are exact in a float, so plain equality works.
    const struct
    {
        const char* name;
        float defaultValue, setTo, readBack;
    } floats[] = {
        {"TreeDistance", 5000, 800, 800},         {"TreeBillboardDistance", 50, 70, 70}, {"TreeCrossFadeLength", 5, -3, -3},
        {"DetailObjectDistance", 80, 40, 40},     {"DetailObjectDensity", 1, -0.5F, 0},  {"HeightmapPixelError", 5, 8, 8},
        {"BasemapDistance", 1000, 250, 250},
    };
    for (const auto& f : floats)
    {
        // The row's name gives both calls: "TreeDistance" becomes Internal_GetTreeDistance and
        // Internal_SetTreeDistance. A row whose name does not match the manifest finds no body.
        const std::string get = std::string("Internal_Get") + f.name, set = std::string("Internal_Set") + f.name;
        EXPECT_EQ(Call<GetFloatCall>(get.c_str())(&terrain), f.defaultValue) << f.name;
        Call<SetFloatCall>(set.c_str())(&terrain, f.setTo);
        EXPECT_EQ(Call<GetFloatCall>(get.c_str())(&terrain), f.readBack) << f.name;
    }
    const struct
    {
        const char* name;
        int32_t defaultValue, setTo, readBack;
    } ints[] = {
        {"TreeMaximumFullLODCount", 50, 7, 7},
        {"HeightmapMaximumLOD", 0, 2, 2},
        {"LightmapIndex", -1, 3, 3},
        // The size is fixed.
        {"LightmapSize", 1024, 512, 1024},
    };
    for (const auto& i : ints)
    {
        const std::string get = std::string("Internal_Get") + i.name, set = std::string("Internal_Set") + i.name;
        EXPECT_EQ(Call<GetIntCall>(get.c_str())(&terrain), i.defaultValue) << i.name;
        Call<SetIntCall>(set.c_str())(&terrain, i.setTo);
        EXPECT_EQ(Call<GetIntCall>(get.c_str())(&terrain), i.readBack) << i.name;
    }
    // These three start out true, so the test sets false: setting true would not show whether the
    // setter did anything.
    for (const char* name : {"CastShadows", "DrawTreesAndFoliage", "CollectDetailPatches"})
    {
        const std::string get = std::string("Internal_Get") + name, set = std::string("Internal_Set") + name;
        EXPECT_TRUE(Call<GetBoolCall>(get.c_str())(&terrain)) << name;
        Call<SetBoolCall>(set.c_str())(&terrain, false);
        EXPECT_FALSE(Call<GetBoolCall>(get.c_str())(&terrain)) << name;
    }
    // The default 7 is 1 + 2 + 4, the three lowest bits. The new value is read from the instance
    // itself, which shows that the call wrote to the object behind the pointer.
    EXPECT_EQ(Call<GetIntCall>("GetEditorRenderFlags")(&terrain), 7);
    Call<SetIntCall>("SetEditorRenderFlags")(&terrain, 2);
    EXPECT_EQ(terrain.GetEditorRenderFlags(), 2);

    // The material template: its script object, null once it is gone.
    Material* material = Material::CreateWithShader(m_Diffuse, 0);
    Call<SetObjectCall>("Internal_SetMaterialTemplate")(&terrain, GetOrCreateScriptObject(material));
    // Pointers can be compared because asking again for a live object's script object gives the
    // same one.
    EXPECT_EQ(Call<GetObjectCall>("Internal_GetMaterialTemplate")(&terrain), GetOrCreateScriptObject(material));
    // The terrain is not told about the destruction, so its getter has to find out by itself that
    // the material is gone.
    DestroyObjectImmediate(material);
    EXPECT_EQ(Call<GetObjectCall>("Internal_GetMaterialTemplate")(&terrain), nullptr);
}

// Counts how often the detail renderer was told to forget its patches. The renderer set must exist
// before the density changes, so the data is set and a camera made current first.
TEST_F(TerrainScriptCallsTest, DensityClampsAndForgetsDetailPatchesOnlyWhenItChanges)
{
    TerrainData* data = LoadData();
    ASSERT_NE(data, nullptr);
    DurnexBehaviour& component = MakeTerrainComponent("Terrain");
    TerrainInstance& terrain = Construct(component);
    Call<SetObjectCall>("Internal_SetTerrainData")(&terrain, GetOrCreateScriptObject(data));
    MakeCurrentCamera();
    TerrainRendererSet* set = terrain.GetOrCreateRenderers();
    ASSERT_NE(set, nullptr);
    DetailRenderer& details = *set->details;
    Call<SetFloatCall>("Internal_SetDetailObjectDensity")(&terrain, 1.0F);
    EXPECT_EQ(details.GetForgetAllCount(), 0) << "already 1: nothing reloads";
    // The value is clamped to 0, which differs from the present 1, so the patches are forgotten
    // once. The next call's -2 is clamped to 0 as well and equals what is stored, so the count
    // stays at 1: the comparison is made on the clamped value.
    Call<SetFloatCall>("Internal_SetDetailObjectDensity")(&terrain, -0.5F);
    EXPECT_EQ(Call<GetFloatCall>("Internal_GetDetailObjectDensity")(&terrain), 0.0F);
    EXPECT_EQ(details.GetForgetAllCount(), 1);
    Call<SetFloatCall>("Internal_SetDetailObjectDensity")(&terrain, -2.0F);
    EXPECT_EQ(details.GetForgetAllCount(), 1);
    // The lightmap index reaches every renderer of the set.
    Call<SetIntCall>("Internal_SetLightmapIndex")(&terrain, 2);
    EXPECT_EQ(set->trees->GetLightmapIndex(), 2);
    EXPECT_EQ(set->details->GetLightmapIndex(), 2);
    // Flush drops the sets.
    Call<PointerCall>("Internal_Flush")(&terrain);
    // The set and details used above went with the flush, so from here on only the terrain may be
    // asked.
    EXPECT_TRUE(terrain.GetRendererSets().empty());
}

TEST_F(TerrainScriptCallsTest, ADelayedHeightmapChangeReseatsTheTreesOnlyWhenStalePatchesWereRecomputed)
{
    // The data's one tree stands at y 0.1 over ground half the height scale high.
    const struct
    {
        // An infinite error marks the patch as stale. Applying the change then recomputes it,
        // lifts the tree from 0.1 to the ground at 0.5 and reloads the details once. With an error
        // of 0 nothing is recomputed, so the tree stays at 0.1 and the details are left alone.
        const char* label;
        float error;
        float treeY;
        int detailReloads;
    } cases[] = {
        {"stale patch", std::numeric_limits<float>::infinity(), 0.5F, 1},
        {"current patches", 0.0F, 0.1F, 0},
    };
    // Each case gets a file name of its own, delayed0.assets and then delayed1.assets, so the
    // second case loads fresh data and not the object the first one changed.
    int file = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        TerrainHeightmapLayout layout;
        layout.value = 16383;
        layout.scale = Vector3f(4.0F, 10.0F, 4.0F);
        layout.error = c.error;
        const std::string name = "delayed" + std::to_string(file++) + ".assets";
        SerializedFileWriter writer;
        writer.AddObject(1, TerrainData::kClassID, FullTerrainBody(layout));
        ASSERT_TRUE(writer.WriteFile(m_Folder.File(name.c_str())));
        const InstanceID id = m_Files->InstanceIdFromPathAndPathId(name.c_str(), 1);
        auto* data = dynamic_cast<TerrainData*>(m_Files->LoadObject(id));
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(data->GetTreeDatabase().GetInstances().size(), 1u);
        // Makes sure the tree starts off the ground; otherwise the check after the call could not
        // tell a reseated tree from an untouched one.
        ASSERT_FLOAT_EQ(data->GetTreeDatabase().GetInstances()[0].position.y, 0.1F);
        DurnexBehaviour& component = MakeTerrainComponent(name.c_str());
        TerrainInstance& terrain = Construct(component);
        Call<SetObjectCall>("Internal_SetTerrainData")(&terrain, GetOrCreateScriptObject(data));
        MakeCurrentCamera();
        // The set is made before the change is applied, so that its detail renderer is there to
        // count the reload.
        TerrainRendererSet* set = terrain.GetOrCreateRenderers();
        ASSERT_NE(set, nullptr);

        Call<PointerCall>("Internal_ApplyDelayedHeightmapModification")(&terrain);
        // In the stale case this shows the infinity was replaced by a computed error, which is 0
        // on level ground. In the other case the error was 0 from the start.
        EXPECT_EQ(data->GetHeightmap().GetPatchError(0, 0, 0), 0.0F);
        EXPECT_NEAR(data->GetTreeDatabase().GetInstances()[0].position.y, c.treeY, 1e-4F);
        EXPECT_EQ(set->details->GetForgetAllCount(), c.detailReloads);
    }
}

// Follows the list of active terrains from empty to two entries, through the loss of one
// component, and down to one entry again.
TEST_F(TerrainScriptCallsTest, TheActiveTerrainsAreTheRegisteredTerrainsComponents)
{
    // With no terrain enabled the array call gives an empty array and not null, so a script can
    // loop over it, while the single active terrain is null.
    ScriptingArrayPtr none = ScriptCallEntry<ActiveTerrainsCall>("OrvelEngine.Terrain::get_activeTerrains")();
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(ScriptArrayLength(none), 0);
    EXPECT_EQ(ScriptCallEntry<ActiveTerrainCall>("OrvelEngine.Terrain::get_activeTerrain")(), nullptr);

    TerrainData* data = LoadData();
    ASSERT_NE(data, nullptr);
    DurnexBehaviour& first = MakeTerrainComponent("First");
    DurnexBehaviour& second = MakeTerrainComponent("Second");
    TerrainInstance& one = Construct(first);
    TerrainInstance& two = Construct(second);
    // The order of enabling decides the results below: the array lists the terrains in that order,
    // and the one enabled last is the active terrain. Both share one terrain data, whose users are
    // told apart by game object.
    for (TerrainInstance* terrain : {&one, &two})
    {
        Call<SetObjectCall>("Internal_SetTerrainData")(terrain, GetOrCreateScriptObject(data));
        Call<PointerCall>("Internal_OnEnable")(terrain);
    }
    EXPECT_TRUE(data->HasUser(&first.GetGameObject()));
    ScriptingArrayPtr both = ScriptCallEntry<ActiveTerrainsCall>("OrvelEngine.Terrain::get_activeTerrains")();
    ASSERT_EQ(ScriptArrayLength(both), 2);
    EXPECT_EQ(GetScriptArrayRef(both, 0), first.GetInstance());
    EXPECT_EQ(GetScriptArrayRef(both, 1), second.GetInstance());
    EXPECT_EQ(ScriptCallEntry<ActiveTerrainCall>("OrvelEngine.Terrain::get_activeTerrain")(), second.GetInstance());

    // The active terrain's game object loses its terrain component.
    GameObject& secondObject = second.GetGameObject();
    // Only the component goes; its native instance is still registered. The array therefore keeps
    // two entries with null in the second place, and the active terrain becomes null instead of
    // falling back to the first.
    DestroyObjectImmediate(&second);
    EXPECT_EQ(ScriptCallEntry<ActiveTerrainCall>("OrvelEngine.Terrain::get_activeTerrain")(), nullptr);
    ScriptingArrayPtr after = ScriptCallEntry<ActiveTerrainsCall>("OrvelEngine.Terrain::get_activeTerrains")();
    ASSERT_EQ(ScriptArrayLength(after), 2);
    EXPECT_EQ(GetScriptArrayRef(after, 1), nullptr);
    (void)secondObject;

    // Disabling removes the entry and the data's user together. The one entry left belongs to the
    // terrain whose component was destroyed.
    Call<PointerCall>("Internal_OnDisable")(&one);
    EXPECT_FALSE(data->HasUser(&first.GetGameObject()));
    ScriptingArrayPtr left = ScriptCallEntry<ActiveTerrainsCall>("OrvelEngine.Terrain::get_activeTerrains")();
    EXPECT_EQ(ScriptArrayLength(left), 1);
}

// Follows one terrain data from not set, through set and in use, to destroyed, and asks both the
// terrain and HasUser at each stage.
TEST_F(TerrainScriptCallsTest, TheTerrainDataIsNullOnceItIsDestroyedAndHasUserNeedsALiveOne)
{
    TerrainData* data = LoadData();
    ASSERT_NE(data, nullptr);
    DurnexBehaviour& component = MakeTerrainComponent("Terrain");
    TerrainInstance& terrain = Construct(component);
    EXPECT_EQ(Call<GetObjectCall>("Internal_GetTerrainData")(&terrain), nullptr);
    ScriptingObjectPtr dataObject = GetOrCreateScriptObject(data);
    Call<SetObjectCall>("Internal_SetTerrainData")(&terrain, dataObject);
    EXPECT_EQ(Call<GetObjectCall>("Internal_GetTerrainData")(&terrain), dataObject);
    // Enabling is what makes the terrain's game object a user of the data, so HasUser is asked
    // only after this.
    Call<PointerCall>("Internal_OnEnable")(&terrain);

    HasUserCall* hasUser = ScriptCallEntry<HasUserCall>("OrvelEngine.TerrainData::HasUser");
    EXPECT_TRUE(hasUser(dataObject, GetOrCreateScriptObject(&component.GetGameObject())));
    EXPECT_FALSE(hasUser(dataObject, nullptr)) << "instance id 0 is never a user";
    GameObject& stranger = MakeGameObject("Stranger");
    EXPECT_FALSE(hasUser(dataObject, GetOrCreateScriptObject(&stranger)));

    // The terrain is disabled while its data still exists, so the user is taken off a live object.
    Call<PointerCall>("Internal_OnDisable")(&terrain);
    // The id is copied now because the data pointer may not be used after the destruction; the
    // message below needs the id.
    const InstanceID id = data->GetInstanceID();
    DestroyObjectImmediate(data);
    EXPECT_EQ(terrain.GetTerrainData(), nullptr);
    EXPECT_EQ(Call<GetObjectCall>("Internal_GetTerrainData")(&terrain), nullptr) << "the id " << id << " stays, its object is gone";
    // The script object outlives the native object it stood for. Passing it raises the same
    // exception as passing null.
    EXPECT_TRUE(IsNullReference(RaisedBy([&] { hasUser(dataObject, nullptr); })));
    EXPECT_TRUE(IsNullReference(RaisedBy([&] { hasUser(nullptr, nullptr); })));
}

// The terrain stands at (100, 20, 100) and the point at (110, 0, 120), so the point lies 10 and 20
// units into a terrain 64 units wide: 0.15625 and 0.3125 of its size.
TEST_F(TerrainScriptCallsTest, SampleHeightIgnoresTheComponentAndPositionComesFromTheTransform)
{
    TerrainData* data = LoadData();
    ASSERT_NE(data, nullptr);
    DurnexBehaviour& component = MakeTerrainComponent("Terrain", Vector3f(100, 20, 100));
    TerrainInstance& terrain = Construct(component);
    Call<SetObjectCall>("Internal_SetTerrainData")(&terrain, GetOrCreateScriptObject(data));
    Vector3f at(110, 0, 120);
    const float expected = data->GetHeightmap().GetInterpolatedHeight(10.0F / 64.0F, 20.0F / 64.0F);
    // Guards the comparison against passing on zeros: the ground is about 5 units high. The sample
    // does not include the transform's own height of 20.
    ASSERT_GT(expected, 4.0F);
    SampleHeightCall* sample = Call<SampleHeightCall>("INTERNAL_CALL_Internal_SampleHeight");
    EXPECT_FLOAT_EQ(sample(nullptr, &terrain, &at), expected);
    EXPECT_FLOAT_EQ(sample(component.GetInstance(), &terrain, &at), expected);
    EXPECT_EQ(Call<PositionCall>("Internal_GetPosition")(&terrain), Vector3f(100, 20, 100));
}

// The identity of the tree renderer tells the two paths apart: the first tree in an empty database
// leads to a new renderer, a second one leaves that renderer in place.
TEST_F(TerrainScriptCallsTest, TheFirstTreeReplacesEverySetsTreeRendererAndLaterOnesJoinIt)
{
    TerrainData* data = LoadData();
    ASSERT_NE(data, nullptr);
    TreeDatabase& trees = data->GetTreeDatabase();
    // The loaded data already holds one tree. It is removed before the renderers are made, so that
    // the next tree added counts as the first.
    trees.GetInstances().clear();
    DurnexBehaviour& component = MakeTerrainComponent("Terrain");
    TerrainInstance& terrain = Construct(component);
    Call<SetObjectCall>("Internal_SetTerrainData")(&terrain, GetOrCreateScriptObject(data));
    MakeCurrentCamera();
    ASSERT_NE(terrain.GetOrCreateRenderers(), nullptr);
    const TreeRenderer* before = terrain.GetRendererSets()[0].trees.get();

    AddTreeCall* add = Call<AddTreeCall>("INTERNAL_CALL_Internal_AddTreeInstance");
    TreeInstance tree;
    // The y of 0.9 is deliberately off the ground; the call replaces it with the heightmap's 0.5.
    tree.position = Vector3f(0.5F, 0.9F, 0.5F);
    tree.widthScale = tree.heightScale = 1.0F;
    tree.index = 0;
    tree.cameraDistanceSqr = 77.0F;
    add(nullptr, &terrain, &tree);
    ASSERT_EQ(trees.GetInstances().size(), 1u);
    EXPECT_NEAR(trees.GetInstances()[0].position.y, 0.5F, 1e-4F) << "seated on the heightmap";
    const TreeRenderer* replaced = terrain.GetRendererSets()[0].trees.get();
    EXPECT_NE(replaced, before);

    // The same struct is changed and passed again. The database holds its own copies, as the first
    // tree is still found at x 0.5 at the end.
    tree.position.x = 0.25F;
    add(nullptr, &terrain, &tree);
    EXPECT_EQ(trees.GetInstances().size(), 2u);
    EXPECT_EQ(terrain.GetRendererSets()[0].trees.get(), replaced) << "a later tree joins the renderer";

    // An unknown prototype is refused with its message.
    m_Log->Clear();
    // The first two trees used prototype 0, which the data has. For an index it lacks, the call
    // logs an error and adds nothing.
    tree.index = 5;
    add(nullptr, &terrain, &tree);
    EXPECT_EQ(trees.GetInstances().size(), 2u);
    bool logged = false;
    for (const std::string& line : m_Log->Messages())
        logged = logged || line.find("Cannot add tree instance: invalid prototype index 5") != std::string::npos;
    EXPECT_TRUE(logged);

    // Removing within a normalised radius.
    Vector2f centre(0.25F, 0.5F);
    // The centre is compared with a tree's x and z. The tree at (0.25, 0.5) is at distance 0 and
    // goes; the one at (0.5, 0.5) is 0.25 away, beyond the radius of 0.01, and stays. The
    // prototype argument of -1 does not keep a tree of prototype 0 from being removed.
    Call<RemoveTreesCall>("INTERNAL_CALL_Internal_RemoveTrees")(nullptr, &terrain, &centre, 0.01F, -1);
    ASSERT_EQ(trees.GetInstances().size(), 1u);
    EXPECT_EQ(trees.GetInstances()[0].position.x, 0.5F);
}

// A script's scale that is no finite number would reach the collider, whose
// physics refuses the tree's capsule and every other tree's with it: the tree
// is refused with its message, and the trees already there stay as they were.
TEST_F(TerrainScriptCallsTest, ATreeWhoseScaleIsNoFiniteNumberIsRefused)
{
    TerrainData* data = LoadData();
    ASSERT_NE(data, nullptr);
    TreeDatabase& trees = data->GetTreeDatabase();
    trees.GetInstances().clear();
    DurnexBehaviour& component = MakeTerrainComponent("Terrain");
    TerrainInstance& terrain = Construct(component);
    Call<SetObjectCall>("Internal_SetTerrainData")(&terrain, GetOrCreateScriptObject(data));
    // No camera or renderer set is made in this test: adding a tree works on the data alone.
    AddTreeCall* add = Call<AddTreeCall>("INTERNAL_CALL_Internal_AddTreeInstance");
    TreeInstance standing;
    standing.position = Vector3f(0.5F, 0.0F, 0.5F);
    standing.widthScale = standing.heightScale = 1.0F;
    standing.index = 0;
    add(nullptr, &terrain, &standing);
    ASSERT_EQ(trees.GetInstances().size(), 1u);

    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const struct
    {
        // One of the two scales is bad in each row, so both are tested on their own. The message
        // names both values whichever one is at fault.
        float width, height;
        const char* message;
    } cases[] = {
        {kNaN, 1.0F, "Cannot add tree instance: width scale nan or height scale 1 is not a finite number"},
        {1.0F, kNaN, "Cannot add tree instance: width scale 1 or height scale nan is not a finite number"},
        {kInfinity, 1.0F, "Cannot add tree instance: width scale inf or height scale 1 is not a finite number"},
        {2.0F, -kInfinity, "Cannot add tree instance: width scale 2 or height scale -inf is not a finite number"},
    };
    for (const auto& c : cases)
    {
        m_Log->Clear();
        // Starts from the tree that was accepted, so the scale is the only reason for a refusal.
        // The different x shows that the tree left in the database is the standing one and not
        // this one.
        TreeInstance tree = standing;
        tree.position.x = 0.25F;
        tree.widthScale = c.width;
        tree.heightScale = c.height;
        add(nullptr, &terrain, &tree);
        ASSERT_EQ(trees.GetInstances().size(), 1u) << c.message;
        EXPECT_EQ(trees.GetInstances()[0].position.x, 0.5F);
        EXPECT_EQ(trees.GetInstances()[0].widthScale, 1.0F);
        // Counts the messages instead of only looking for one, so a refusal reported twice fails
        // the test as well.
        int said = 0;
        for (const std::string& line : m_Log->Messages())
            said += line.find(c.message) != std::string::npos ? 1 : 0;
        EXPECT_EQ(said, 1) << c.message;
    }

    // Large and negative scales are numbers, and are kept.
    TreeInstance large = standing;
    // Only finiteness is tested, not sign or size: 1e30 is still below a float's largest value of
    // about 3.4e38. Both scales are stored without clamping.
    large.widthScale = -3.0F;
    large.heightScale = 1e30F;
    add(nullptr, &terrain, &large);
    ASSERT_EQ(trees.GetInstances().size(), 2u);
    EXPECT_EQ(trees.GetInstances()[1].heightScale, 1e30F);
}

// RaisedBy runs the call and gives back the exception it raised, or null when there was none.
TEST_F(TerrainScriptCallsTest, ANullInstancePointerRaisesTheNullReferenceException)
{
    // Cleanup is the exception among the calls tried here: it accepts a null pointer and raises
    // nothing.
    EXPECT_EQ(RaisedBy([] { ScriptCallEntry<PointerCall>("OrvelEngine.Terrain::Cleanup")(nullptr); }), nullptr);
    EXPECT_TRUE(IsNullReference(RaisedBy([] { Call<PointerCall>("Internal_OnEnable")(nullptr); })));
    EXPECT_TRUE(IsNullReference(RaisedBy([] { Call<GetFloatCall>("Internal_GetTreeDistance")(nullptr); })));
    EXPECT_TRUE(IsNullReference(RaisedBy([] { Call<SetIntCall>("Internal_SetLightmapIndex")(nullptr, 1); })));
    // The point is valid, so the null instance is what raises. A null component alone is accepted
    // by this call.
    EXPECT_TRUE(IsNullReference(RaisedBy([] {
        Vector3f at(0, 0, 0);
        Call<SampleHeightCall>("INTERNAL_CALL_Internal_SampleHeight")(nullptr, nullptr, &at);
    })));
    // The first pointer is the one that raises; null neighbours are ordinary arguments.
    EXPECT_TRUE(IsNullReference(RaisedBy([] { Call<NeighborsCall>("Internal_SetNeighbors")(nullptr, nullptr, nullptr, nullptr, nullptr); })));

    // Construct on a component whose native object is gone.
    DurnexBehaviour& component = MakeTerrainComponent("Gone");
    // The script object is fetched while the component still exists, because the component cannot
    // be asked once it is destroyed. Construct then gets a script object that is not null but has
    // no native object behind it.
    ScriptingObjectPtr script = component.GetInstance();
    GameObject& gameObject = component.GetGameObject();
    DestroyObjectImmediate(&component);
    EXPECT_TRUE(IsNullReference(RaisedBy([&] { ScriptCallEntry<ConstructCall>("OrvelEngine.Terrain::Construct")(script); })));
    (void)gameObject;
}

// Sets values through the calls and reads them from the native instance, since the manifest names
// listed above have no getters for neighbours or pending changes.
TEST_F(TerrainScriptCallsTest, NeighboursAndChangeFlagsReachTheInstance)
{
    DurnexBehaviour& a = MakeTerrainComponent("A");
    DurnexBehaviour& b = MakeTerrainComponent("B");
    TerrainInstance& left = Construct(a);
    TerrainInstance& middle = Construct(b);
    // The left terrain is given as both the left and the bottom neighbour, with null between, so a
    // call that mixed up its first and last sides with the middle ones would be noticed.
    Call<NeighborsCall>("Internal_SetNeighbors")(&middle, &left, nullptr, nullptr, &left);
    EXPECT_EQ(middle.GetLeftNeighbor(), &left);
    EXPECT_EQ(middle.GetTopNeighbor(), nullptr);
    EXPECT_EQ(middle.GetBottomNeighbor(), &left);
    // The flags are combined bits: 2 | 4 is 6, and the instance keeps them as pending.
    Call<SetIntCall>("Internal_OnTerrainChanged")(&middle, 2 | 4);
    EXPECT_EQ(middle.GetPendingChangeFlags(), 6);
    // This terrain was never given terrain data, so the call has nothing to work on. There is no
    // check after it: the test asks only that it returns.
    Call<PointerCall>("Internal_ApplyDelayedHeightmapModification")(&middle);
}
