// The script side of the resource manager: "OrvelEngine.Resources::Load"
// walks the entries of the lowered path in stored order and hands back the
// first asset of the requested type, or the first component of that type of
// a game object asset, after loading the asset's dependencies.
#include <gtest/gtest.h>
#include <string>
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/CommonClassesTestImage.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Streaming/ResourceManager.h"
#include "Runtime/Streaming/ResourceScriptCalls.h"
#include "Runtime/Streaming/TestSupport/BuiltinResourcesFixture.h"
#include "Runtime/Streaming/TestSupport/EngineImageTestSupport.h"
#include "Runtime/Streaming/TestSupport/ResourceManagerStream.h"

using namespace resource_manager_test;

namespace builtin_test
{
namespace
{
typedef ScriptingObjectPtr (*LoadCall)(ScriptingStringPtr, ScriptingObjectPtr);

// The assets of the built-in file (read through the PersistentManager as
// any file's assets are) stored in a resource manager under paths.
class ResourceScriptCall : public BuiltinResourcesFixture
{
protected:
    void SetUp() override
    {
        ResourceManager::RegisterClassCallbacks();
        StartEngine();
        InitManagerSlots();
        CommonClassesTest::ResetRecords();
        ASSERT_TRUE(DurnexTest::StartRuntimeWithImages({{kEngineImage, &RegisterEngineImageWithTextures}}));
        m_ScriptManager = DurnexTest::InstallDurnexManager({kEngineImage});
        ASSERT_NE(m_ScriptManager, nullptr);
        WriteBuiltinFile(DefaultFontObjects());
        RegisterResourceInternalCalls();
        m_Call = ResolveTypedInternalCall<std::remove_pointer_t<LoadCall>>("OrvelEngine.Resources::Load");
        m_Resources = static_cast<ResourceManager*>(CreateObjectOfClass(ResourceManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Resources, nullptr);
        SetManagerInContext(kResourceManagerSlot, m_Resources);
        m_Log.emplace();
    }
    void TearDown() override
    {
        m_Log.reset();
        SetManagerInContext(kResourceManagerSlot, nullptr);
        DurnexTest::RemoveDurnexManager(m_ScriptManager);
        StopEngine();
    }

    void Fill(const ResourceManagerStream& stream)
    {
        ASSERT_TRUE(ReadBytes(stream.Bytes(), 0, [&](BinaryReadTransfer& transfer) { m_Resources->ReadObjectData(transfer); }));
    }
    InstanceID IdOf(ScriptingObjectPtr found) { return found != nullptr ? GetScriptObjectInstanceId(found) : 0; }

    // "<exception class>: <message>" of the script exception the call
    // raised; empty when none.
    template<class Call>
    static std::string RaisedMessage(Call call)
    {
        try
        {
            call();
        }
        catch (const DurnexExceptionWrapper& raised)
        {
            ScriptingObjectPtr exception = raised.Exception();
            return std::string(ScriptClassName(ScriptObjectClass(exception))) + ": " + ScriptExceptionMessage(exception).c_str();
        }
        return "";
    }

    DurnexManager* m_ScriptManager = nullptr;
    ResourceManager* m_Resources = nullptr;
    LoadCall m_Call = nullptr;
};

TEST_F(ResourceScriptCall, GivesTheFirstEntryOfThePathWhoseAssetIsOfTheType)
{
    ASSERT_NE(m_Call, nullptr);
    ResourceManagerStream stream;
    // One path, the texture stored before the font; a path with a capital.
    stream.container = {{"Fonts/Bold", ById(RowInstanceId(kFontRow))},
                        {"fonts/arial", ById(RowInstanceId(kTextureRow))},
                        {"fonts/arial", ById(RowInstanceId(kFontRow))}};
    Fill(stream);
    const struct
    {
        const char* path;
        const char* type;
        int32_t row;
    } loads[] = {
        {"Fonts/Arial", "Font", kFontRow},
        {"fonts/arial", "Texture2D", kTextureRow},
        {"FONTS/ARIAL", "Texture", kTextureRow},
        {"fonts/arial", "Object", kTextureRow},
        {"fonts/arial", "Camera", 0},
        {"Fonts/Bold", "Font", 0},
        {"fonts/bold", "Font", 0},
        {"fonts", "Font", 0},
        {"fonts/arial/", "Font", 0},
    };
    for (const auto& load : loads)
    {
        SCOPED_TRACE(std::string(load.path) + " as " + load.type);
        ScriptingObjectPtr found = m_Call(NewScriptString(load.path), EngineType(load.type));
        EXPECT_EQ(IdOf(found), load.row != 0 ? RowInstanceId(load.row) : 0);
        if (found != nullptr)
        {
            EXPECT_EQ(LoadResourceForScript(load.path, EngineType(load.type)), found);
        }
    }
    EXPECT_TRUE(m_Log->Entries().empty()) << m_Log->Entries().front().message;
}

TEST_F(ResourceScriptCall, LoadsTheAssetsDependenciesBeforeLookingAtIt)
{
    ASSERT_NE(m_Call, nullptr);
    ResourceManagerStream stream;
    stream.container = {{"arial", ById(RowInstanceId(kFontRow))}, {"atlas", ById(RowInstanceId(kTextureRow))}};
    stream.dependentAssets = {{ById(RowInstanceId(kFontRow)), {ById(RowInstanceId(kMaterialRow))}}};
    Fill(stream);
    const InstanceID material = RowInstanceId(kMaterialRow);

    EXPECT_NE(m_Call(NewScriptString("atlas"), EngineType("Texture2D")), nullptr);
    EXPECT_EQ(FindLiveObject(material), nullptr) << "the texture needs nothing";
    // The dependencies load even when the asset is not of the type.
    EXPECT_EQ(m_Call(NewScriptString("arial"), EngineType("Camera")), nullptr);
    EXPECT_NE(FindLiveObject(material), nullptr);
}

// What the script log handler destroys at the first logged error.
InstanceID g_DestroyedAtDependencyError = 0;

void DestroyAtFirstDependencyError(const char*, const char*, LogKind kind)
{
    if (kind != kLogKindError || g_DestroyedAtDependencyError == 0)
        return;
    Object* object = FindLiveObject(g_DestroyedAtDependencyError);
    g_DestroyedAtDependencyError = 0;
    if (object != nullptr)
        DestroyObjectImmediate(object);
}

// A dependency stored cut short logs its read, and the script log handler
// may destroy the asset that is loading it: the load goes on to the next
// entry of the path instead of handing out the destroyed asset.
TEST_F(ResourceScriptCall, AnAssetTheLogHandlerDestroysWhileItsDependenciesLoadIsPassedOver)
{
    ASSERT_NE(m_Call, nullptr);
    constexpr int32_t kBrokenRow = 5;
    const std::string brokenFile = m_Bundle.File("Data/broken.assets");
    SerializedFileWriter writer;
    writer.AddObject(kBrokenRow, static_cast<int16_t>(ClassNameToId("Material")), std::vector<uint8_t>());
    ASSERT_TRUE(writer.WriteFile(brokenFile));
    const InstanceID broken = m_Manager->InstanceIdFromPathAndPathId(brokenFile, kBrokenRow);
    const InstanceID texture = RowInstanceId(kTextureRow);
    ResourceManagerStream stream;
    stream.container = {{"atlas", ById(texture)}, {"atlas", ById(RowInstanceId(kFontRow))}};
    stream.dependentAssets = {{ById(texture), {ById(broken)}}};
    Fill(stream);
    SetScriptLogCallback(&DestroyAtFirstDependencyError, false);
    g_DestroyedAtDependencyError = texture;

    ScriptingObjectPtr found = m_Call(NewScriptString("atlas"), EngineType("Object"));

    SetScriptLogCallback(nullptr, false);
    EXPECT_EQ(g_DestroyedAtDependencyError, 0) << "the dependency's read logged";
    g_DestroyedAtDependencyError = 0;
    EXPECT_EQ(FindLiveObject(texture), nullptr);
    EXPECT_EQ(IdOf(found), RowInstanceId(kFontRow));
}

// The script log handler may also destroy the resource manager itself when
// an asset of a path or one of its dependencies logs its read: the walk over
// the manager's entries and dependency lists ends there, nothing is handed
// out and nothing further loads.
TEST_F(ResourceScriptCall, AManagerTheLogHandlerDestroysMidLoadEndsTheLoad)
{
    ASSERT_NE(m_Call, nullptr);
    // Two objects stored cut short: each logs at its first read only.
    const std::string brokenFile = m_Bundle.File("Data/broken.assets");
    SerializedFileWriter writer;
    for (const int32_t row : {5, 6})
        writer.AddObject(row, static_cast<int16_t>(ClassNameToId("Material")), std::vector<uint8_t>());
    ASSERT_TRUE(writer.WriteFile(brokenFile));
    const InstanceID brokenAsset = m_Manager->InstanceIdFromPathAndPathId(brokenFile, 5);
    const InstanceID brokenDependency = m_Manager->InstanceIdFromPathAndPathId(brokenFile, 6);
    const InstanceID texture = RowInstanceId(kTextureRow);
    const InstanceID material = RowInstanceId(kMaterialRow);
    const InstanceID font = RowInstanceId(kFontRow);
    const struct
    {
        const char* name;
        std::vector<std::pair<std::string, StreamedReference>> container;
        std::vector<std::pair<StreamedReference, std::vector<StreamedReference>>> dependentAssets;
    } cases[] = {
        // The path's first asset is the broken one; the next would load.
        {"asset", {{"atlas", ById(brokenAsset)}, {"atlas", ById(material)}}, {}},
        // The broken dependency first, then one the walk would go on to.
        {"dependency",
         {{"atlas", ById(texture)}, {"atlas", ById(font)}},
         {{ById(texture), {ById(brokenDependency), ById(material)}}}},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        if (ResourceManagerInstance() == nullptr)
        {
            m_Resources = static_cast<ResourceManager*>(
                CreateObjectOfClass(ResourceManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            ASSERT_NE(m_Resources, nullptr);
            SetManagerInContext(kResourceManagerSlot, m_Resources);
        }
        if (Object* loaded = FindLiveObject(material))
            DestroyObjectImmediate(loaded);
        ResourceManagerStream stream;
        stream.container = entry.container;
        stream.dependentAssets = entry.dependentAssets;
        Fill(stream);
        const InstanceID resources = m_Resources->GetInstanceID();
        SetScriptLogCallback(&DestroyAtFirstDependencyError, false);
        g_DestroyedAtDependencyError = resources;

        ScriptingObjectPtr found = m_Call(NewScriptString("atlas"), EngineType("Object"));

        SetScriptLogCallback(nullptr, false);
        EXPECT_EQ(g_DestroyedAtDependencyError, 0) << "the broken read logged";
        g_DestroyedAtDependencyError = 0;
        EXPECT_EQ(FindLiveObject(resources), nullptr);
        EXPECT_EQ(ResourceManagerInstance(), nullptr);
        EXPECT_EQ(found, nullptr);
        EXPECT_EQ(FindLiveObject(material), nullptr) << "the walk ended with its manager";
    }
}

TEST_F(ResourceScriptCall, GivesAGameObjectsFirstComponentOfTheType)
{
    ASSERT_NE(m_Call, nullptr);
    GameObject& hero = CreateGameObjectWithComponents("Hero", {"Transform"});
    ResourceManagerStream stream;
    stream.container = {{"hero", ById(RowInstanceId(kFontRow))}, {"hero", ById(hero.GetInstanceID())}};
    Fill(stream);

    ScriptingObjectPtr transform = m_Call(NewScriptString("Hero"), EngineType("Transform"));
    ASSERT_NE(transform, nullptr);
    ASSERT_NE(hero.GetComponentAtIndex(0), nullptr);
    EXPECT_EQ(IdOf(transform), hero.GetComponentAtIndex(0)->GetInstanceID());
    EXPECT_EQ(IdOf(m_Call(NewScriptString("hero"), EngineType("GameObject"))), hero.GetInstanceID());
    EXPECT_EQ(IdOf(m_Call(NewScriptString("hero"), EngineType("Object"))), RowInstanceId(kFontRow)) << "the first entry qualifies";
    EXPECT_EQ(m_Call(NewScriptString("hero"), EngineType("Camera")), nullptr);
    DestroyObjectImmediate(&hero);
}

// A path read from script text ends at its first NUL; letters other than
// ASCII ones keep their case; a path longer than any usual one is found as
// a short one is.
TEST_F(ResourceScriptCall, PathsEndAtTheirFirstNulAndOnlyAsciiLettersAreLowered)
{
    ASSERT_NE(m_Call, nullptr);
    const std::string longPath = "fonts/" + std::string(300, 'a');
    // As long as the call lowers on its stack (256), its NUL just past.
    const std::string fullPath = "fonts/" + std::string(250, 'a');
    ResourceManagerStream stream;
    stream.container = {{"fonts/arial", ById(RowInstanceId(kFontRow))},
                        {"fonts/\xC3\x84rial", ById(RowInstanceId(kFontRow))},
                        {longPath, ById(RowInstanceId(kFontRow))},
                        {fullPath, ById(RowInstanceId(kFontRow))}};
    Fill(stream);
    const struct
    {
        std::string path;
        bool found;
    } loads[] = {
        {std::string("Fonts/Arial\0ignored", 19), true},
        {std::string("fonts/arial\0", 12), true},
        {std::string("Fonts/Arial\0\xC3\x84", 14), true},
        {std::string("\0fonts/arial", 12), false},
        {"FONTS/\xC3\x84RIAL", true},
        {"fonts/\xC3\xA4rial", false},
        {"FONTS/" + std::string(300, 'A'), true},
        {std::string("FONTS/\xC3\x84RIAL\0x", 14), true},
        {"FONTS/" + std::string(250, 'A') + std::string("\0x", 2), true},
        {"FONTS/" + std::string(250, 'A'), true},
        {"FONTS/" + std::string(249, 'A') + "\xC3\x84", false},
    };
    ScriptingObjectPtr font = EngineType("Font");
    for (const auto& load : loads)
    {
        SCOPED_TRACE(load.path);
        ScriptingStringPtr path = NewScriptStringWithLength(load.path.data(), static_cast<int32_t>(load.path.size()));
        EXPECT_EQ(IdOf(m_Call(path, font)), load.found ? RowInstanceId(kFontRow) : 0);
    }
    EXPECT_TRUE(m_Log->Entries().empty()) << m_Log->Entries().front().message;
}

TEST_F(ResourceScriptCall, ANullTypeIsRefusedAndMissingAssetsOrManagerGiveNull)
{
    ASSERT_NE(m_Call, nullptr);
    ResourceManagerStream stream;
    // An entry whose asset is in no file and not alive.
    stream.container = {{"gone", ById(123456)}, {"arial", ById(RowInstanceId(kFontRow))}};
    Fill(stream);
    ScriptingObjectPtr font = EngineType("Font");
    EXPECT_EQ(RaisedMessage([&] { m_Call(NewScriptString("arial"), nullptr); }), "NullReferenceException: (null)");
    EXPECT_EQ(m_Call(NewScriptString("gone"), font), nullptr);
    EXPECT_EQ(m_Call(nullptr, font), nullptr);
    EXPECT_NE(m_Call(NewScriptString("arial"), font), nullptr);

    SetManagerInContext(kResourceManagerSlot, nullptr);
    EXPECT_EQ(m_Call(NewScriptString("arial"), font), nullptr);
}
} // namespace
} // namespace builtin_test
