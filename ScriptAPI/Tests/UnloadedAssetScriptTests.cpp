// Script references to assets from a real file across the unused-asset
// collection: an asset unloaded back to its file is live again to scripts
// (the comparison loads it under the same instance id), while one destroyed
// outright never comes back.
#include <optional>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "ScriptAPI/PhysicsMaterial2D.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

namespace UnloadedAssetScriptTests
{
using namespace SceneTest;

namespace
{
class UnloadedAssetScriptTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        ASSERT_EQ(PersistentManagerInstance(), nullptr);
        SetBaseDirectory(m_Folder.Path());
        m_Files = CreatePathNamePersistentManager();
        ASSERT_NE(m_Files, nullptr);
        // Two materials in one asset file, at path ids 1 and 2.
        SerializedFileWriter writer;
        for (const char* name : {"Ice", "Rubber"})
        {
            auto* material = static_cast<PhysicsMaterial2D*>(
                CreateObjectOfClass(PhysicsMaterial2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            ASSERT_NE(material, nullptr);
            material->ResetToDefaults();
            material->SetName(name);
            writer.AddObject(name[0] == 'I' ? 1 : 2, PhysicsMaterial2D::kClassID, WriteObjectBody(*material));
            DeleteObject(material);
        }
        ASSERT_TRUE(writer.WriteFile(m_Folder.File("materials.assets")));
    }
    void TearDown() override
    {
        DestroyPersistentManager();
        ClearBaseDirectory();
        Fixture::TearDown();
    }
    // The script twin of a file object, as scripts get it from the engine.
    Ref<E::PhysicsMaterial2D> Twin(int32_t pathId)
    {
        const InstanceID id = m_Files->InstanceIdFromPathAndPathId("materials.assets", pathId);
        return Ref<E::PhysicsMaterial2D>(static_cast<E::PhysicsMaterial2D*>(ScriptObjectFromInstanceId(id)));
    }
    static std::string NameOf(const Ref<E::PhysicsMaterial2D>& twin)
    {
        std::string name;
        Script([&] { name = Durnex::StringToUtf8(twin->get_name()); });
        return name;
    }

    TestSupport::TempDirectory m_Folder{"unloaded-assets"};
    PersistentManager* m_Files = nullptr;
};
} // namespace

TEST_F(UnloadedAssetScriptTest, AnAssetUnloadedToItsFileIsLiveAgainUnderItsId)
{
    Ref<E::PhysicsMaterial2D> ice = Twin(1);
    ASSERT_NE(ice.Get(), nullptr);
    const int32_t id = ice->get_instanceIdValue();
    ASSERT_NE(Native(ice), nullptr);
    EXPECT_EQ(NameOf(ice), "Ice");

    // Nothing the collection sees refers to it: it goes back to its file.
    UnloadUnusedAssets(true);
    ASSERT_EQ(FindLiveObject(id), nullptr);
    EXPECT_EQ(Native(ice), nullptr);
    EXPECT_EQ(ice->get_instanceIdValue(), id);

    Script([&] {
        EXPECT_TRUE(E::Object::op_Implicit(ice)) << "the comparison loads it";
        EXPECT_FALSE(E::Object::op_Equality(ice, nullptr));
    });
    ::Object* reloaded = FindLiveObject(id);
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->GetClassID(), PhysicsMaterial2D::kClassID);
    EXPECT_TRUE(reloaded->IsPersistent());
    // The engine's twin of the reloaded object is the same object to scripts.
    Ref<E::PhysicsMaterial2D> again = Twin(1);
    Script([&] { EXPECT_TRUE(E::Object::op_Equality(ice, again)); });
    EXPECT_EQ(again->get_instanceIdValue(), id);
    EXPECT_EQ(NameOf(again), "Ice");
    EXPECT_EQ(NameOf(ice), "Ice");
}

TEST_F(UnloadedAssetScriptTest, AnAssetDestroyedByScriptsNeverComesBack)
{
    Ref<E::PhysicsMaterial2D> rubber = Twin(2);
    ASSERT_NE(rubber.Get(), nullptr);
    const int32_t id = rubber->get_instanceIdValue();
    Script([&] { E::Object::DestroyImmediate(rubber, true); });
    EXPECT_EQ(FindLiveObject(id), nullptr);
    Script([&] {
        EXPECT_FALSE(E::Object::op_Implicit(rubber));
        EXPECT_TRUE(E::Object::op_Equality(rubber, nullptr));
    });
    EXPECT_EQ(FindLiveObject(id), nullptr);
    EXPECT_NE(m_Files->InstanceIdFromPathAndPathId("materials.assets", 2), id) << "its file entry is gone with it";
}
} // namespace UnloadedAssetScriptTests
