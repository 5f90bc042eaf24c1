// The skinned renderer's script calls, called as script code calls them.
#include <gtest/gtest.h>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/CommonClassesTestImage.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRendererScriptCalls.h"

namespace
{
constexpr const char* kEngineImage = "OrvelEngine.dll";

// Run while the image is being opened. The common classes must be registered first, because the
// lookups of Object and Component find nothing before that. Renderer is created ahead of
// SkinnedMeshRenderer because it is passed in as its parent class.
void RegisterEngineImageWithRenderers(Durnex::Image* image)
{
    CommonClassesTest::RegisterEngineImage(image);
    Durnex::Class* object = Durnex::FindClass(image, "OrvelEngine", "Object");
    Durnex::Class* component = Durnex::FindClass(image, "OrvelEngine", "Component");
    CommonClassesTest::EngineClass(image, "OrvelEngine", "Mesh", object);
    Durnex::Class* renderer = CommonClassesTest::EngineClass(image, "OrvelEngine", "Renderer", component);
    CommonClassesTest::EngineClass(image, "OrvelEngine", "SkinnedMeshRenderer", renderer);
}

// Searches the image that is already open, so it works only once SetUp has started the runtime
// with it.
ScriptClass EngineScriptClass(const char* name)
{
    return FindScriptClassInImage(Durnex::FindOpenImage(kEngineImage), "OrvelEngine", name);
}

// The entries are called as plain functions, with the script object as an ordinary first argument.
// That is what lets the test pass a null renderer.
typedef ScriptingObjectPtr GetMeshCall(ScriptingObjectPtr);
typedef void SetMeshCall(ScriptingObjectPtr, ScriptingObjectPtr);
typedef void SetBonesCall(ScriptingObjectPtr, ScriptingArrayPtr);

class SkinnedMeshRendererScriptCallTest : public ::testing::Test
{
protected:
    // The order matters: class callbacks are added before CallAllClassRegistrations runs them, and
    // the message registry is built before the handler tables. Only then does the script runtime
    // start, followed by its manager and the renderer's internal calls, which the test later looks
    // up by name.
    void SetUp() override
    {
        RuntimeInitialize();
        DurnexTest::RegisterScriptLayerClasses();
        NamedObject::RegisterClassCallbacks();
        Mesh::RegisterClassCallbacks();
        Renderer::RegisterClassCallbacks();
        SkinnedMeshRenderer::RegisterClassCallbacks();
        CallAllClassRegistrations();
        BuildMessageRegistry();
        CallAllClassInits();
        BuildMessageHandlerTables();
        CommonClassesTest::ResetRecords();
        ASSERT_TRUE(DurnexTest::StartRuntimeWithImages({{kEngineImage, &RegisterEngineImageWithRenderers}}));
        m_ScriptManager = DurnexTest::InstallDurnexManager({kEngineImage});
        ASSERT_NE(m_ScriptManager, nullptr);
        RegisterSkinnedMeshRendererInternalCalls();
    }
    // Objects go first, while the script manager and the classes still exist. The vector is
    // swapped with an empty temporary because clear() would keep its allocation past
    // ShutdownEngine.
    void TearDown() override
    {
        for (GameObject* gameObject : m_GameObjects)
            DeleteGameObjectWithComponents(*gameObject);
        // Freed before the engine's memory goes down with it.
        std::vector<GameObject*>().swap(m_GameObjects);
        if (m_Mesh != nullptr)
            DestroyObjectImmediate(m_Mesh);
        DurnexTest::RemoveDurnexManager(m_ScriptManager);
        CallAllClassCleanups();
        ShutdownEngine();
    }

    // The cast is valid because the object is created from T's own class ID. Defaults are applied
    // before a caller sees the object.
    template<class T>
    T& Make()
    {
        Object* object = CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        object->ResetToDefaults();
        return *static_cast<T*>(object);
    }
    // The Transform is attached before activation, and the object is recorded so that TearDown
    // deletes it together with its components.
    GameObject& NewGameObject(const char* name)
    {
        GameObject& gameObject = Make<GameObject>();
        gameObject.SetName(name);
        gameObject.AddComponentInternal(&Make<Transform>());
        gameObject.Activate();
        m_GameObjects.push_back(&gameObject);
        return gameObject;
    }

    // As a fixture member it is constructed before SetUp and destroyed after TearDown, so it
    // outlives every object the test makes.
    ScopedRecordingGfxDevice m_Device;
    DurnexManager* m_ScriptManager = nullptr;
    std::vector<GameObject*> m_GameObjects;
    // No game object owns the mesh, so TearDown destroys it separately, and only if a test has set
    // it.
    Mesh* m_Mesh = nullptr;
};

TEST_F(SkinnedMeshRendererScriptCallTest, MeshAndBonesReachTheRenderer)
{
    GameObject& owner = NewGameObject("skinned");
    auto& renderer = Make<SkinnedMeshRenderer>();
    owner.AddComponentInternal(&renderer);
    m_Mesh = &Make<Mesh>();
    Transform* bone = NewGameObject("bone").GetTransform();
    ScriptingObjectPtr self = GetOrCreateScriptObject(&renderer);
    ASSERT_NE(self, nullptr);

    auto* getMesh = DurnexTest::ScriptCallEntry<GetMeshCall>("OrvelEngine.SkinnedMeshRenderer::get_sharedMesh");
    auto* setMesh = DurnexTest::ScriptCallEntry<SetMeshCall>("OrvelEngine.SkinnedMeshRenderer::set_sharedMesh");
    auto* setBones = DurnexTest::ScriptCallEntry<SetBonesCall>("OrvelEngine.SkinnedMeshRenderer::set_bones");
    ASSERT_NE(getMesh, nullptr);
    ASSERT_NE(setMesh, nullptr);
    ASSERT_NE(setBones, nullptr);

    // A renderer without a mesh gives script a null object.
    EXPECT_EQ(getMesh(self), nullptr);
    setMesh(self, GetOrCreateScriptObject(m_Mesh));
    EXPECT_EQ(renderer.GetMesh(), m_Mesh);
    ScriptingObjectPtr meshObject = getMesh(self);
    ASSERT_NE(meshObject, nullptr);
    EXPECT_EQ(GetScriptObjectInstanceId(meshObject), m_Mesh->GetInstanceID());
    setMesh(self, nullptr);
    EXPECT_EQ(renderer.GetMesh(), nullptr);

    // Only element 0 is filled. The null at index 1 must keep its slot with instance ID 0, since
    // bones are matched to bind poses by position and dropping it would shift later bones.
    ScriptingArrayPtr bones = NewScriptArray(EngineScriptClass("Transform"), 2);
    ASSERT_NE(bones, nullptr);
    SetScriptArrayRef(bones, 0, GetOrCreateScriptObject(bone));
    setBones(self, bones);
    ASSERT_EQ(renderer.GetBones().size(), 2u);
    EXPECT_EQ(renderer.GetBones()[0].GetInstanceID(), bone->GetInstanceID());
    EXPECT_EQ(renderer.GetBones()[1].GetInstanceID(), 0) << "a null element";
    // A null array empties the list; the two earlier entries must not survive.
    setBones(self, nullptr);
    EXPECT_TRUE(renderer.GetBones().empty());

    // A null renderer raises the script null reference.
    EXPECT_NE(DurnexTest::RaisedBy([&] { getMesh(nullptr); }), nullptr);
}
} // namespace
