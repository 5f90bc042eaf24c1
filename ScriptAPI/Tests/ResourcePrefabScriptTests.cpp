// A prefab in a resources file as script code gets it: Resources.Load reads
// the game object on demand through the PersistentManager, with its child
// and a script component whose fields (a link to the child among them) come
// from the file; a copy made by Object.Instantiate has the fields too, its
// link remapped to the copy's own child.
#include <optional>
#include <string>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Streaming/ResourceManager.h"
#include "Runtime/Streaming/TestSupport/ResourceManagerStream.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Resources.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"
#include "ScriptAPI/TestSupport/SceneLoadSupport.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace ResourcePrefabScriptTests
{
using namespace SceneTest;

namespace
{
// Writes a small prefab to a resources file in a temporary folder, then loads it from script code
// and checks what arrives. SetUp puts a persistent manager and a resource manager over the base
// fixture, and WriteResources fills both the file and the resource manager's path table. Each test
// then goes through LoadPrefab, which is the first step to bring the file's objects into memory.
// TearDown has to undo the managers before the base fixture stops the engine.
constexpr const char* kResourcesFile = "resources.assets";
// Differs from the 0 that Gauge::steps starts with, so reading 7 back proves that the value came
// from the file.
constexpr int32_t kStoredSteps = 7;

class ResourcePrefabScriptTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // managers would be set up on a half-started engine.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(PersistentManagerInstance(), nullptr);
        // The file is later named by the bare "resources.assets", which resolves against this
        // folder.
        SetBaseDirectory(m_Folder.Path());
        m_Files = CreatePathNamePersistentManager();
        ASSERT_NE(m_Files, nullptr);
        m_Resources = CreateObjectOfClass(ResourceManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        ASSERT_NE(m_Resources, nullptr);
        SetManagerInContext(kResourceManagerSlot, m_Resources);
        ASSERT_NO_FATAL_FAILURE(WriteResources());
    }
    void TearDown() override
    {
        // Order matters: the scene goes while the managers still exist, the manager slot is
        // emptied before its object is deleted, and the base TearDown comes last because it stops
        // the engine.
        DestroyScene();
        SetManagerInContext(kResourceManagerSlot, nullptr);
        // Still null when SetUp stopped early, as TearDown runs even after a fatal failure there.
        if (m_Resources != nullptr)
            DeleteObject(m_Resources);
        DestroyPersistentManager();
        ClearBaseDirectory();
        Fixture::TearDown();
    }

    // The gauge prefab alone in the file: the game object and its transform
    // at path ids 1 and 2, the "Fill" child at 3 and 4, the script at 5 and
    // the gauge component at 6; the resource path names the game object and
    // every other object as its dependencies.
    void WriteResources()
    {
        SceneFileBuilder file;
        GameObject& gauge = file.MakeGameObject("Gauge");
        GameObject& fill = file.MakeGameObject("Fill");
        fill.GetTransform()->SetParent(gauge.GetTransform());
        DurnexBehaviour* behaviour = SceneLoadSupport::AddWrittenScriptComponent(file, gauge, kGameImage, "Gauge");
        ASSERT_NE(behaviour, nullptr);
        auto* written = static_cast<Gauge*>(static_cast<System::Object*>(behaviour->GetInstance()));
        // The field holds a script object, so the native child transform first needs one of its
        // own; the writer can then store the link as a reference to path id 4.
        written->fill = Ref<E::Transform>(static_cast<E::Transform*>(static_cast<System::Object*>(GetOrCreateScriptObject(fill.GetTransform()))));
        written->steps = kStoredSteps;
        ASSERT_TRUE(file.Write(m_Folder.File(kResourcesFile)));

        using resource_manager_test::ById;
        // Turns a path id of the file into the instance id that the persistent manager gives it;
        // this names the object without loading it.
        const auto inFile = [&](int32_t pathId) { return ById(m_Files->InstanceIdFromPathAndPathId(std::string(kResourcesFile), pathId)); };
        resource_manager_test::ResourceManagerStream stream;
        // The key is lower case while LoadPrefab asks for "GaugePrefab", so the lookup has to
        // match across case.
        stream.container.push_back({"gaugeprefab", inFile(1)});
        stream.dependentAssets.push_back({inFile(1), {inFile(2), inFile(3), inFile(4), inFile(5), inFile(6)}});
        ASSERT_TRUE(ReadBytes(stream.Bytes(), 0, [&](BinaryReadTransfer& transfer) {
            static_cast<ResourceManager*>(m_Resources)->ReadObjectData(transfer);
        }));
    }

    // Returns null when the load finds nothing or raises; Script reports an exception as a test
    // failure, and callers assert the result before using it.
    static Ref<E::GameObject> LoadPrefab()
    {
        Ref<E::GameObject> prefab;
        Script([&] { prefab = Durnex::As<E::GameObject>(E::Resources::Load(S("GaugePrefab"))); });
        return prefab;
    }

    TestSupport::TempDirectory m_Folder{"resource-prefab"};
    PersistentManager* m_Files = nullptr;
    ::Object* m_Resources = nullptr;
};
} // namespace

TEST_F(ResourcePrefabScriptTest, ThePrefabsScriptComponentHasTheFieldsOfTheFile)
{
    // Guards the point of the test: if any of the six objects were already live, the later checks
    // would not show that Resources.Load read them.
    for (int32_t pathId = 1; pathId <= 6; ++pathId)
        ASSERT_EQ(FindLiveObject(m_Files->InstanceIdFromPathAndPathId(kResourcesFile, pathId)), nullptr) << "not loaded yet: " << pathId;
    Ref<E::GameObject> prefab = LoadPrefab();
    ASSERT_NE(prefab.Get(), nullptr);
    // A fatal assertion inside this lambda leaves only the lambda, so the log check after it still
    // runs.
    Script([&] {
        Ref<Gauge> gauge = prefab->GetComponent<Gauge>();
        ASSERT_NE(gauge.Get(), nullptr) << "the component has its script instance";
        EXPECT_EQ(gauge->steps, kStoredSteps);
        Ref<E::Transform> fill = prefab->get_transform()->Find(S("Fill"));
        ASSERT_NE(fill.Get(), nullptr);
        // Compares identity, not content: the link read from the file and the child found by name
        // must be one and the same script object.
        EXPECT_EQ(gauge->fill.Get(), fill.Get()) << "the link to the child";
    });
    // The streamed part is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(m_Log->Messages().empty()) << m_Log->Messages().front();
}

TEST_F(ResourcePrefabScriptTest, ACopyOfThePrefabLinksToItsOwnChild)
{
    Ref<E::GameObject> prefab = LoadPrefab();
    ASSERT_NE(prefab.Get(), nullptr);
    Script([&] {
        Ref<E::GameObject> copy = Durnex::As<E::GameObject>(
            E::Object::InstantiateAt(prefab, E::Vector3{3.0F, 0.0F, 0.0F}, E::Quaternion::get_identityRotation()));
        ASSERT_NE(copy.Get(), nullptr);
        ASSERT_NE(copy.Get(), prefab.Get());
        Ref<Gauge> gauge = copy->GetComponent<Gauge>();
        ASSERT_NE(gauge.Get(), nullptr);
        EXPECT_EQ(gauge->steps, kStoredSteps);
        Ref<E::Transform> copyFill = copy->get_transform()->Find(S("Fill"));
        ASSERT_NE(copyFill.Get(), nullptr);
        // A plain field copy would leave the link on the prefab's child and fail here and on the
        // next line; the third check catches a remap that changed the prefab instead of the copy.
        EXPECT_EQ(gauge->fill.Get(), copyFill.Get()) << "remapped into the copy";
        EXPECT_NE(gauge->fill.Get(), prefab->get_transform()->Find(S("Fill")).Get());
        EXPECT_EQ(prefab->GetComponent<Gauge>()->fill.Get(), prefab->get_transform()->Find(S("Fill")).Get()) << "the prefab keeps its own";
    });
    EXPECT_TRUE(m_Log->Messages().empty()) << m_Log->Messages().front();
}
} // namespace ResourcePrefabScriptTests
