// Loading from a bundle by name and type, as "OrvelEngine.AssetBundle::Load"
// does: the bundle read from a data file through the PersistentManager, its
// assets loading with their preload ranges on the first request.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/CommonClassesTestImage.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Streaming/AssetBundle.h"
#include "Runtime/Streaming/AssetBundleScriptCalls.h"
#include "Runtime/Streaming/TestSupport/AssetBundleStream.h"
#include "Runtime/Streaming/TestSupport/BuiltinResourcesFixture.h"
#include "Runtime/Streaming/TestSupport/EngineImageTestSupport.h"

using namespace asset_bundle_test;

namespace builtin_test
{
namespace
{
// The bundle's own row in the data file; it must differ from the rows of the font objects written
// beside it.
constexpr int32_t kBundleRow = 20000;
// A row that the written files do not hold, for references that cannot resolve.
constexpr int32_t kNotInTheFile = 99999;

// Adds the script classes that the tests ask for as types. The base classes matter: Texture2D
// hangs below Texture and Object, so a request for either of those can be answered with a stored
// texture. The common registration runs first because the lookup of Object depends on it.
void RegisterEngineImageWithBundleClasses(Durnex::Image* image)
{
    CommonClassesTest::RegisterEngineImage(image);
    Durnex::Class* object = Durnex::FindClass(image, "OrvelEngine", "Object");
    Durnex::Class* texture = CommonClassesTest::EngineClass(image, "OrvelEngine", "Texture", object);
    CommonClassesTest::EngineClass(image, "OrvelEngine", "Texture2D", texture);
    CommonClassesTest::EngineClass(image, "OrvelEngine", "Material", object);
    CommonClassesTest::EngineClass(image, "OrvelEngine", "AssetBundle", object);
}

// The arguments are the bundle's script object, the name and the requested type, in that order.
typedef ScriptingObjectPtr (*BundleLoadCall)(ScriptingObjectPtr, ScriptingStringPtr, ScriptingObjectPtr);

// Runs the loads with both a native engine and a script runtime, because a request arrives as
// script objects and is answered from native ones. Bundles come either from a data file, where
// references name rows of that file, or from bytes in memory, where they name live objects by
// instance id.
class AssetBundleLoad : public BuiltinResourcesFixture
{
protected:
    void SetUp() override
    {
        AssetBundle::RegisterClassCallbacks();
        StartEngine();
        CommonClassesTest::ResetRecords();
        ASSERT_TRUE(DurnexTest::StartRuntimeWithImages({{kEngineImage, &RegisterEngineImageWithBundleClasses}}));
        m_ScriptManager = DurnexTest::InstallDurnexManager({kEngineImage});
        ASSERT_NE(m_ScriptManager, nullptr);
        RegisterAssetBundleInternalCalls();
        // The lookup is typed by the function itself, not by a pointer to it, hence the removed
        // pointer.
        m_Call = ResolveTypedInternalCall<std::remove_pointer_t<BundleLoadCall>>("OrvelEngine.AssetBundle::Load");
        ASSERT_NE(m_Call, nullptr);
        // A fresh log is made last, so messages from starting the engine and the runtime are not
        // among the entries the tests count.
        m_Log.emplace();
    }
    // Undoes the set-up in reverse: the log, then the script manager, then the engine.
    void TearDown() override
    {
        m_Log.reset();
        DurnexTest::RemoveDurnexManager(m_ScriptManager);
        StopEngine();
    }

    std::string BundleFilePath() const { return m_Bundle.File("Data/weapons.bundle"); }
    // Gives the id that stands for a row of the file without loading the object, so it can be used
    // to check that a row is still not live.
    InstanceID IdInBundleFile(int32_t pathId) { return m_Manager->InstanceIdFromPathAndPathId(BundleFilePath(), pathId); }

    // The font's three rows and the bundle in one data file; nothing loads yet.
    AssetBundle* BundleFromFile(const AssetBundleStream& stream)
    {
        return BundleFromFileAt(stream, BundleFilePath());
    }
    // Takes the path so that a test can build several files and get separate instance ids for the
    // objects of each.
    AssetBundle* BundleFromFileAt(const AssetBundleStream& stream, const std::string& path)
    {
        SerializedFileWriter writer;
        for (const StoredObject& stored : DefaultFontObjects())
        {
            // These objects exist just long enough to be written. They are deleted again so that a
            // live object found later under one of the file's ids must have been loaded from the
            // file.
            Object* object = CreateObjectOfClass(stored.classId, 0, kMemBaseObject, kCreateObjectDefault);
            EXPECT_NE(object, nullptr);
            object->ResetToDefaults();
            writer.AddObject(stored.pathId, *object);
            DeleteObject(object);
        }
        // The bundle is stored from hand-built bytes rather than from a live bundle, so the test
        // decides what its table and ranges contain.
        writer.AddObject(kBundleRow, static_cast<int16_t>(AssetBundle::kClassID), stream.Bytes());
        EXPECT_TRUE(writer.WriteFile(path));
        const InstanceID id = m_Manager->InstanceIdFromPathAndPathId(path, kBundleRow);
        // Asking for the object by id is what reads the bundle. The cast gives null if the row
        // yields nothing or another class, so callers check the result.
        return dynamic_cast<AssetBundle*>(ObjectFromInstanceId(id));
    }

    // The bundle has no file behind it, so its references must be instance ids of live objects.
    // The caller deletes it.
    AssetBundle* BundleFromBytes(const AssetBundleStream& stream)
    {
        auto* bundle = static_cast<AssetBundle*>(CreateObjectOfClass(AssetBundle::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        EXPECT_TRUE(ReadBytes(stream.Bytes(), 0, [&](BinaryReadTransfer& transfer) { bundle->ReadObjectData(transfer); }));
        return bundle;
    }

    // Loads twice, once through the script call and once through the native exact load, and
    // expects both to agree; 0 stands for nothing found. A load that logs an error therefore logs
    // it twice here, and a bundle that may vanish during the first load must not be passed in.
    InstanceID LoadedId(AssetBundle& bundle, const char* name, const char* type)
    {
        ScriptingObjectPtr found = m_Call(GetOrCreateScriptObject(&bundle), NewScriptString(name), EngineType(type));
        const InstanceID id = found != nullptr ? GetScriptObjectInstanceId(found) : 0;
        Object* native = bundle.LoadExact(name, EngineType(type));
        EXPECT_EQ(native != nullptr ? native->GetInstanceID() : 0, id) << "the call gives what the bundle stores";
        return id;
    }

    // Gives "ClassName: message" for a script exception, or an empty string when the call returns
    // normally. Other kinds of exception pass through.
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
    BundleLoadCall m_Call = nullptr;
};

// The query is lowered before the lookup but stored keys are not, so "HERO" reaches both "hero"
// entries while the entry stored as "Hero" stays out of reach. Among equal keys the stored order
// decides and the type filters: Material passes over the texture, while Object is satisfied by it.
TEST_F(AssetBundleLoad, FindsLowerCaseKeysOfAnyQueryCaseAndTheFirstEntryOfTheType)
{
    AssetBundleStream stream;
    // The table lists the font, but the ranges below have size 0, so the font must still not be
    // live at the end.
    stream.preloadTable = {InThisFile(kFontRow)};
    stream.container = {{"Hero", {0, 0, InThisFile(kFontRow)}},
                        {"hero", {0, 0, InThisFile(kTextureRow)}},
                        {"hero", {0, 0, InThisFile(kMaterialRow)}}};
    AssetBundle* bundle = BundleFromFile(stream);
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(bundle->IsPersistent());
    EXPECT_EQ(bundle->GetHideFlags(), 4);

    EXPECT_EQ(LoadedId(*bundle, "Hero", "Font"), 0) << "a key stored with a capital is never found";
    EXPECT_EQ(LoadedId(*bundle, "hero", "Font"), 0);
    EXPECT_EQ(LoadedId(*bundle, "HERO", "Material"), IdInBundleFile(kMaterialRow)) << "the second entry is the material";
    EXPECT_EQ(LoadedId(*bundle, "Hero", "Texture"), IdInBundleFile(kTextureRow));
    EXPECT_EQ(LoadedId(*bundle, "hero", "Object"), IdInBundleFile(kTextureRow)) << "the first entry qualifies";
    EXPECT_EQ(LoadedId(*bundle, "hero", "Camera"), 0);
    EXPECT_EQ(LoadedId(*bundle, "villain", "Object"), 0);
    EXPECT_EQ(FindLiveObject(IdInBundleFile(kFontRow)), nullptr) << "no entry loaded its preload range";
    EXPECT_TRUE(m_Log->Entries().empty()) << m_Log->Entries().front().message;
}

// The ranges index the preload table: "skin" has index 1 and size 1, which is the font, while
// "atlas" has size 0 and needs nothing.
TEST_F(AssetBundleLoad, TheAssetsPreloadRangeLoadsBeforeItIsHandedOut)
{
    AssetBundleStream stream;
    stream.preloadTable = {InThisFile(kTextureRow), InThisFile(kFontRow)};
    stream.container = {{"atlas", {0, 0, InThisFile(kTextureRow)}}, {"skin", {1, 1, InThisFile(kMaterialRow)}}};
    AssetBundle* bundle = BundleFromFile(stream);
    ASSERT_NE(bundle, nullptr);
    const InstanceID font = IdInBundleFile(kFontRow);

    EXPECT_EQ(LoadedId(*bundle, "atlas", "Texture2D"), IdInBundleFile(kTextureRow));
    EXPECT_EQ(FindLiveObject(font), nullptr) << "a preload size of 0 loads nothing more";
    // This refused request has to come before the successful one below, because once the font is
    // live it could no longer show that a type mismatch loads nothing.
    EXPECT_EQ(LoadedId(*bundle, "skin", "Camera"), 0);
    EXPECT_EQ(FindLiveObject(font), nullptr) << "an entry not taken loads nothing";
    EXPECT_EQ(LoadedId(*bundle, "skin", "Material"), IdInBundleFile(kMaterialRow));
    EXPECT_NE(FindLiveObject(font), nullptr);
}

TEST_F(AssetBundleLoad, AnEntryThatDoesNotResolveIsSkippedForTheNext)
{
    AssetBundleStream stream;
    // Two dead references stand ahead of the good one: a row the file lacks, and an instance id
    // that does not lead to an object of this file. Neither may end the search.
    stream.container = {{"hero", {0, 0, InThisFile(kNotInTheFile)}},
                        {"hero", {0, 0, ById(123456)}},
                        {"hero", {0, 0, InThisFile(kTextureRow)}}};
    AssetBundle* bundle = BundleFromFile(stream);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(LoadedId(*bundle, "hero", "Texture2D"), IdInBundleFile(kTextureRow));
}

// The bundle's own load searches a game object's components; the script
// call takes only the stored objects.
TEST_F(AssetBundleLoad, AGameObjectAskedForAsAComponentTypeGivesThatComponentOnlyToTheEngine)
{
    GameObject& hero = CreateGameObjectWithComponents("Hero", {"Transform"});
    AssetBundleStream stream;
    stream.container = {{"hero", {0, 0, ById(hero.GetInstanceID())}}};
    AssetBundle* bundle = BundleFromBytes(stream);
    // The component's id is read through this pointer below, so the test stops here if it is
    // missing.
    ASSERT_NE(hero.GetComponentAtIndex(0), nullptr);

    // The general load is called directly because the helper compares the script call with the
    // exact load, and neither of those looks into components. The next check asks the same
    // question through the helper and gets 0.
    Object* component = bundle->Load("Hero", EngineType("Transform"));
    EXPECT_EQ(component != nullptr ? component->GetInstanceID() : 0, hero.GetComponentAtIndex(0)->GetInstanceID());
    EXPECT_EQ(LoadedId(*bundle, "Hero", "Transform"), 0);
    EXPECT_EQ(LoadedId(*bundle, "hero", "GameObject"), hero.GetInstanceID()) << "as itself before its components";
    EXPECT_EQ(LoadedId(*bundle, "hero", "Object"), hero.GetInstanceID());
    EXPECT_EQ(LoadedId(*bundle, "hero", "Camera"), 0);
    // Neither object belongs to a file, so the test removes both itself.
    DestroyObjectImmediate(&hero);
    DeleteObject(bundle);
}

// The requested asset must be given whatever its preload range says. The table has two slots, both
// naming live objects, so a bad range shows up in the log and not in the result.
TEST_F(AssetBundleLoad, PreloadIndicesOutsideTheTableAreSkippedWithAnError)
{
    GameObject& hero = CreateGameObjectWithComponents("Hero", {"Transform"});
    GameObject& sword = CreateGameObjectWithComponents("Sword", {"Transform"});
    AssetBundleStream stream;
    stream.name = "weapons";
    stream.preloadTable = {ById(sword.GetInstanceID()), ById(hero.GetInstanceID())};
    const struct
    {
        int32_t index;
        int32_t size;
        bool logs;
    } ranges[] = {{1, 5, true}, {-3, 4, true}, {0, 2, false}, {0x7FFFFFFF, 0x7FFFFFFF, true}, {-5, -5, false}, {5, 0, false}};
    for (const auto& range : ranges)
    {
        SCOPED_TRACE(std::to_string(range.index) + "+" + std::to_string(range.size));
        stream.container = {{"hero", {range.index, range.size, ById(hero.GetInstanceID())}}};
        AssetBundle* bundle = BundleFromBytes(stream);
        // Cleared after the bundle is read, so the count covers the loads alone.
        m_Log->Clear();
        EXPECT_EQ(LoadedId(*bundle, "hero", "GameObject"), hero.GetInstanceID());
        // One error per load, however many indices are outside, and the helper loads twice.
        EXPECT_EQ(m_Log->Entries().size(), range.logs ? 2u : 0u) << "once per load";
        // The count check above does not stop the test, so an empty log must be ruled out before
        // its first entry is read.
        if (range.logs && !m_Log->Entries().empty())
        {
            EXPECT_NE(m_Log->Entries().front().message.find("AssetBundle 'weapons'"), std::string::npos);
        }
        DeleteObject(bundle);
    }
    DestroyObjectImmediate(&hero);
    DestroyObjectImmediate(&sword);
}

// A null name and an unknown name both give null while the bundle lives. Deleting the native
// bundle leaves the script object in the test's hands, and the same call through it must now raise
// instead.
TEST_F(AssetBundleLoad, TheScriptCallOnAGoneBundleRaisesANullReference)
{
    AssetBundle* bundle = BundleFromBytes(AssetBundleStream());
    ScriptingObjectPtr scriptBundle = GetOrCreateScriptObject(bundle);
    ASSERT_NE(scriptBundle, nullptr);
    EXPECT_EQ(m_Call(scriptBundle, NewScriptString("x"), EngineType("Object")), nullptr);
    EXPECT_EQ(m_Call(scriptBundle, nullptr, EngineType("Object")), nullptr);
    DeleteObject(bundle);
    // Finding the text at position 0 makes this a prefix test, so the wording of the message is
    // left open.
    EXPECT_EQ(RaisedMessage([&] { m_Call(scriptBundle, NewScriptString("x"), EngineType("Object")); }).rfind("NullReferenceException", 0), 0u);
}
} // namespace
} // namespace builtin_test

namespace builtin_test
{
namespace
{
// A bundle whose stored body was cut short in its data file: reading it is
// reported, and whatever part of its index was read loads only assets of
// that file, or nothing. The whole body is the control.
TEST_F(AssetBundleLoad, ABodyCutShortInItsFileIsReportedAndLoadsOnlyAssetsOfItsFile)
{
    AssetBundleStream stream;
    stream.name = "weapons";
    stream.preloadTable = {InThisFile(kFontRow), InThisFile(kTextureRow)};
    stream.container = {{"atlas", {0, 2, InThisFile(kTextureRow)}}, {"skin", {1, 1, InThisFile(kMaterialRow)}}};
    stream.scripts = {{"Hero", "Game", "Game.dll", 5}};
    // The full body is built once and cut anew for each case, so the cases differ in length alone.
    const std::vector<uint8_t> full = stream.Bytes();
    // The cuts leave nothing, part of the first word, a body ending inside the preload table, one
    // ending inside the first container entry, one lacking its last byte, and the whole.
    for (size_t cut : {size_t(0), size_t(3), size_t(30), size_t(50), full.size() - 1, full.size()})
    {
        SCOPED_TRACE("cut to " + std::to_string(cut) + " of " + std::to_string(full.size()));
        // A path per cut gives the objects of each file ids of their own, so nothing loaded in one
        // round can answer for the next.
        const std::string path = m_Bundle.File("Data/cut" + std::to_string(cut) + ".bundle");
        SerializedFileWriter writer;
        for (const StoredObject& stored : DefaultFontObjects())
        {
            Object* object = CreateObjectOfClass(stored.classId, 0, kMemBaseObject, kCreateObjectDefault);
            ASSERT_NE(object, nullptr);
            object->ResetToDefaults();
            writer.AddObject(stored.pathId, *object);
            DeleteObject(object);
        }
        writer.AddObject(kBundleRow, static_cast<int16_t>(AssetBundle::kClassID),
                         std::vector<uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)));
        ASSERT_TRUE(writer.WriteFile(path));
        m_Log->Clear();
        auto* bundle =
            dynamic_cast<AssetBundle*>(ObjectFromInstanceId(m_Manager->InstanceIdFromPathAndPathId(path, kBundleRow)));
        const bool whole = cut == full.size();
        // Holds in both directions: a cut body must log something and the whole body must log
        // nothing.
        EXPECT_EQ(m_Log->Entries().empty(), whole) << "a short read is reported";
        if (whole)
        {
            ASSERT_NE(bundle, nullptr);
        }
        // A cut body may yield no bundle at all, which is accepted; the whole body was already
        // required to give one.
        if (bundle == nullptr)
            continue;
        const InstanceID texture = m_Manager->InstanceIdFromPathAndPathId(path, kTextureRow);
        const InstanceID material = m_Manager->InstanceIdFromPathAndPathId(path, kMaterialRow);
        // With the whole body both names must give their stored asset. With a cut body each may
        // give that asset or nothing, but not some other object, which is what a half-read
        // reference could lead to.
        for (const auto& [name, stored] : {std::pair{"atlas", texture}, std::pair{"skin", material}})
        {
            Object* found = bundle->LoadExact(name, EngineType("Object"));
            const InstanceID id = found != nullptr ? found->GetInstanceID() : 0;
            if (whole)
                EXPECT_EQ(id, stored) << name;
            else
                EXPECT_TRUE(id == 0 || id == stored) << name << " gave " << id;
        }
        // Looking up an absent name must also work on an index that was read in part.
        EXPECT_EQ(bundle->LoadExact("missing", EngineType("Object")), nullptr);
    }
}
} // namespace
} // namespace builtin_test

namespace builtin_test
{
namespace
{
// What the script log handler destroys at the first logged error.
InstanceID g_DestroyedAtBundleError = 0;

// Acts once per arming: a test stores an id, and the first error destroys that object. Other log
// kinds and later errors pass without effect.
void DestroyAtFirstBundleError(const char*, const char*, LogKind kind)
{
    if (kind != kLogKindError || g_DestroyedAtBundleError == 0)
        return;
    Object* object = FindLiveObject(g_DestroyedAtBundleError);
    // Cleared before the destruction, so an error logged while destroying cannot come back in here
    // and act again. The tests also read the 0 as proof that the handler ran.
    g_DestroyedAtBundleError = 0;
    // A bundle goes as its unload deletes it; the engine's destruction refuses one.
    if (object != nullptr && object->GetClassID() == AssetBundle::kClassID)
        DeleteObject(object);
    else if (object != nullptr)
        DestroyObjectImmediate(object);
}

// The preload range's error runs the script log handler in the middle of the
// load; a handler that unloads the bundle ends the load with nothing, one
// that destroys the asset found makes the load go on to the next entry.
TEST_F(AssetBundleLoad, AScriptLogHandlerThatDestroysTheBundleOrTheAssetAtThePreloadErrorIsSurvived)
{
    AssetBundleStream stream;
    stream.name = "weapons";
    stream.preloadTable = {InThisFile(kFontRow)};
    // The table has one slot, so the first entry's 0+5 range is reported and triggers the handler,
    // while the second entry's 0+1 range is clean.
    stream.container = {{"hero", {0, 5, InThisFile(kTextureRow)}}, {"hero", {0, 1, InThisFile(kMaterialRow)}}};
    const struct
    {
        const char* name;
        bool destroysBundle; // else the texture found first
        bool materialGiven;
    } cases[] = {{"bundle", true, false}, {"asset", false, true}};
    SetScriptLogCallback(&DestroyAtFirstBundleError, false);
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        const std::string path = m_Bundle.File(std::string("Data/destroyed-") + entry.name + ".bundle");
        AssetBundle* bundle = BundleFromFileAt(stream, path);
        ASSERT_NE(bundle, nullptr);
        // The ids are taken before the load because the bundle pointer may be dead after it; the
        // checks below go by id for the same reason.
        const InstanceID bundleId = bundle->GetInstanceID();
        const InstanceID texture = m_Manager->InstanceIdFromPathAndPathId(path, kTextureRow);
        const InstanceID material = m_Manager->InstanceIdFromPathAndPathId(path, kMaterialRow);
        const InstanceID font = m_Manager->InstanceIdFromPathAndPathId(path, kFontRow);
        g_DestroyedAtBundleError = entry.destroysBundle ? bundleId : texture;
        m_Log->Clear();

        // Called directly and once. The helper would load a second time through a bundle that the
        // handler may have deleted.
        ScriptingObjectPtr found =
            m_Call(GetOrCreateScriptObject(bundle), NewScriptString("hero"), EngineType("Object"));

        EXPECT_EQ(g_DestroyedAtBundleError, 0) << "the handler ran";
        // In the bundle case the load ends at the error, and in the asset case the material's
        // range is valid, so neither adds a second message.
        EXPECT_EQ(m_Log->Entries().size(), 1u);
        EXPECT_EQ(found != nullptr ? GetScriptObjectInstanceId(found) : 0, entry.materialGiven ? material : 0);
        // Deleting the bundle leaves the texture it had already loaded alive.
        EXPECT_EQ(FindLiveObject(texture) != nullptr, entry.destroysBundle);
        // The first range does include the font at index 0, yet the font is not live in the bundle
        // case: the error is raised before the range loads anything.
        EXPECT_EQ(FindLiveObject(font) != nullptr, entry.materialGiven) << "only the material's range loads";
        EXPECT_EQ(FindLiveObject(bundleId) != nullptr, !entry.destroysBundle);
    }
    // The callback and the armed id are global and would otherwise act on errors in later tests.
    SetScriptLogCallback(nullptr, false);
    g_DestroyedAtBundleError = 0;
}
} // namespace
} // namespace builtin_test

namespace builtin_test
{
namespace
{
// Collecting every asset of a name: a later entry's preload error runs the
// script log handler, which may destroy an asset collected before it; what
// is handed back holds only live objects.
TEST_F(AssetBundleLoad, CollectingAllOfANameHandsBackNoAssetALaterHandlerDestroyed)
{
    AssetBundleStream stream;
    stream.name = "weapons";
    stream.preloadTable = {InThisFile(kFontRow)};
    // Here the first entry's range is valid and the second's is not, so the handler runs when the
    // texture has already been collected.
    stream.container = {{"hero", {0, 1, InThisFile(kTextureRow)}}, {"hero", {0, 5, InThisFile(kMaterialRow)}}};
    const struct
    {
        const char* name;
        bool destroysBundle; // else the texture collected first
    } cases[] = {{"texture", false}, {"bundle", true}};
    SetScriptLogCallback(&DestroyAtFirstBundleError, false);
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        const std::string path = m_Bundle.File(std::string("Data/collect-") + entry.name + ".bundle");
        AssetBundle* bundle = BundleFromFileAt(stream, path);
        ASSERT_NE(bundle, nullptr);
        const InstanceID bundleId = bundle->GetInstanceID();
        const InstanceID texture = m_Manager->InstanceIdFromPathAndPathId(path, kTextureRow);
        const InstanceID material = m_Manager->InstanceIdFromPathAndPathId(path, kMaterialRow);
        g_DestroyedAtBundleError = entry.destroysBundle ? bundleId : texture;
        m_Log->Clear();

        // Raw pointers do not keep their objects alive, which is why an object destroyed midway
        // has to be taken out before the list is handed back.
        std::vector<Object*> all;
        bundle->CollectAssets(bundle->EqualRange("hero"), EngineType("Object"), all, false);

        EXPECT_EQ(g_DestroyedAtBundleError, 0) << "the handler ran";
        EXPECT_EQ(m_Log->Entries().size(), 1u);
        // If the texture is destroyed, the material that caused the error is still collected. If
        // the bundle is destroyed, collecting stops and the texture gathered before it remains.
        const InstanceID kept = entry.destroysBundle ? texture : material;
        // Must hold before the comparison, since a dead object would put null in the expected
        // list.
        ASSERT_NE(FindLiveObject(kept), nullptr);
        // Compares the whole list, so a leftover pointer to the destroyed object or a null in its
        // place fails as well.
        EXPECT_EQ(all, std::vector<Object*>{FindLiveObject(kept)});
        EXPECT_EQ(FindLiveObject(texture) != nullptr, entry.destroysBundle);
        EXPECT_EQ(FindLiveObject(bundleId) != nullptr, !entry.destroysBundle);
    }
    // Both are global and must not reach the next test.
    SetScriptLogCallback(nullptr, false);
    g_DestroyedAtBundleError = 0;
}
} // namespace
} // namespace builtin_test
