// The renderer's material script calls, called as script code calls them.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/CommonClassesTestImage.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/MeshScriptCalls.h"

namespace
{
constexpr const char* kRendererCallsImage = "OrvelEngine.dll";

// Adds a small class tree to the engine image: Material under Object, and MeshRenderer under
// Renderer under Component. RegisterEngineImage has to run first, because Object and Component are
// looked up in what it made. Each parent is made before the class that derives from it.
void RegisterRendererCallsImage(Durnex::Image* image)
{
    CommonClassesTest::RegisterEngineImage(image);
    Durnex::Class* object = Durnex::FindClass(image, "OrvelEngine", "Object");
    Durnex::Class* component = Durnex::FindClass(image, "OrvelEngine", "Component");
    CommonClassesTest::EngineClass(image, "OrvelEngine", "Material", object);
    Durnex::Class* renderer = CommonClassesTest::EngineClass(image, "OrvelEngine", "Renderer", component);
    CommonClassesTest::EngineClass(image, "OrvelEngine", "MeshRenderer", renderer);
}

// The shape of the setter as script code calls it: the object first, then the array.
typedef void SetSharedMaterialsCall(ScriptingObjectPtr, ScriptingArrayPtr);

// Runs the engine's class startup together with a script runtime that knows only the test image.
// It does not build on RendererTest, so it registers its classes and cleans up its game object
// itself.
class RendererMaterialScriptCallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The steps depend on each other. Classes register before CallAllClassRegistrations and
        // the class inits, the message registry is built before the handler tables, and the script
        // runtime starts before its manager is installed.
        RuntimeInitialize();
        DurnexTest::RegisterScriptLayerClasses();
        NamedObject::RegisterClassCallbacks();
        Renderer::RegisterClassCallbacks();
        MeshRenderer::RegisterClassCallbacks();
        CallAllClassRegistrations();
        BuildMessageRegistry();
        CallAllClassInits();
        BuildMessageHandlerTables();
        CommonClassesTest::ResetRecords();
        ASSERT_TRUE(DurnexTest::StartRuntimeWithImages({{kRendererCallsImage, &RegisterRendererCallsImage}}));
        m_ScriptManager = DurnexTest::InstallDurnexManager({kRendererCallsImage});
        ASSERT_NE(m_ScriptManager, nullptr);
        RegisterMeshInternalCalls();
    }
    void TearDown() override
    {
        // Null when the test did not call NewRenderer or SetUp stopped early. The owner is deleted
        // while the script manager and the class registry are still up, since its renderer may
        // have a script object.
        if (m_Owner != nullptr)
            DeleteGameObjectWithComponents(*m_Owner);
        DurnexTest::RemoveDurnexManager(m_ScriptManager);
        CallAllClassCleanups();
        ShutdownEngine();
    }

    // Creates the object by T's class id, so the cast holds as long as kClassID belongs to T
    // itself.
    template<class T>
    T& Make()
    {
        Object* object = CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        object->ResetToDefaults();
        return *static_cast<T*>(object);
    }
    // Puts a Transform and then the renderer on a new game object, and activates it once both are
    // there. m_Owner remembers only the latest object, so a test should call this once.
    MeshRenderer& NewRenderer()
    {
        m_Owner = &Make<GameObject>();
        m_Owner->AddComponentInternal(&Make<Transform>());
        auto& renderer = Make<MeshRenderer>();
        m_Owner->AddComponentInternal(&renderer);
        m_Owner->Activate();
        return renderer;
    }

    // As a member it exists before SetUp and until after TearDown, so the renderer has a device
    // for its whole life.
    ScopedRecordingGfxDevice m_Device;
    DurnexManager* m_ScriptManager = nullptr;
    GameObject* m_Owner = nullptr;
};

// An array longer than a renderer's slots can be is refused as a whole, not
// applied one grown slot per element with an error for each element past the limit.
TEST_F(RendererMaterialScriptCallTest, SharedMaterialsPastTheSlotLimitLeaveTheSlotsAsTheyWere)
{
    struct Case
    {
        int length;
        int expectedCount;
        std::vector<std::string> expectedErrors;
    };
    // 65536 slots is the largest count taken, and 65537 is the first one refused. The refused
    // cases keep the 2 slots set up below and log a single error however long the array is.
    const Case cases[] = {
        {65536, 65536, {}},
        {65537, 2, {"Renderer: 65537 material slots is out of range"}},
        {1 << 20, 2, {"Renderer: 1048576 material slots is out of range"}},
    };
    auto* setSharedMaterials =
        DurnexTest::ScriptCallEntry<SetSharedMaterialsCall>("OrvelEngine.Renderer::set_sharedMaterials");
    ASSERT_NE(setSharedMaterials, nullptr);
    MeshRenderer& renderer = NewRenderer();
    ScriptingObjectPtr self = GetOrCreateScriptObject(&renderer);
    ASSERT_NE(self, nullptr);
    ScriptClass material =
        FindScriptClassInImage(Durnex::FindOpenImage(kRendererCallsImage), "OrvelEngine", "Material");
    for (const Case& c : cases)
    {
        // Slot 0 holds an id no object has: only a write through the call clears it.
        renderer.ResizeMaterials(2);
        renderer.SetMaterial(4242, 0);
        // A new array holds null elements, so a call that is accepted sets each slot to id 0.
        ScriptingArrayPtr materials = NewScriptArray(material, c.length);
        ASSERT_NE(materials, nullptr);
        // New for each case, so the errors compared are those of this call alone.
        TestSupport::LogCapture log;
        setSharedMaterials(self, materials);
        EXPECT_EQ(renderer.GetMaterialCount(), c.expectedCount) << c.length;
        // A count of 2 marks a refused case, where slot 0 must still hold 4242. In the accepted
        // case the null element has replaced it with 0.
        EXPECT_EQ(renderer.GetMaterialInstanceID(0), c.expectedCount == 2 ? 4242 : 0) << c.length;
        EXPECT_EQ(log.Errors(), c.expectedErrors) << c.length;
    }
}
} // namespace
