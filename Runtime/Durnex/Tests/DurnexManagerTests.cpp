// The script manager of the player: opening the build's assemblies, class
// lookups by name, the catcher call at wake-up and its serialized form.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/TestSupport/CommonClassesTestImage.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
// Compared with whole log lines by plain equality, so it has to match the manager's message
// character for character. The one argument is the bare class name, without its namespace.
const char* const kMissingClassFormat = "Durnex Class %s couldn't be found! This might lead to random crashes later on!";

// Builds the exact line expected for a required class that was not found. The fixed text takes 76
// characters, so names of up to 179 fit the buffer and snprintf cuts longer ones.
std::string MissingClassMessage(const char* name)
{
    char text[256];
    std::snprintf(text, sizeof(text), kMissingClassFormat, name);
    return text;
}

// Script exceptions are written past the pre-processing hook; log handlers
// see every entry.
std::vector<std::pair<LogKind, std::string>>& HandledLines()
{
    // A function-local static, because the log handler is a plain function pointer and has no
    // context argument through which it could reach a fixture.
    static std::vector<std::pair<LogKind, std::string>> s_Lines;
    return s_Lines;
}

// Formats the entry at once, since the argument list is good only during the call. Text beyond
// 4095 characters is cut, still with its terminator.
void RecordHandledLine(LogKind kind, const char* format, va_list args)
{
    char text[4096];
    std::vsnprintf(text, sizeof(text), format, args);
    HandledLines().push_back({kind, text});
}

// Runs every test in an engine of its own with the test images started. A test holds at most one
// manager in m_Manager, and whatever is still there at the end is removed before the engine shuts
// down.
class DurnexManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        // The fixture's classes go in ahead of the call that runs the registrations, and both come
        // before a test creates a manager.
        DurnexTest::RegisterFixtureClasses();
        CallAllClassRegistrations();
        // A failure here skips the test body, but TearDown still runs. It then finds no manager
        // and an empty m_Log, both of which it accepts.
        ASSERT_TRUE(CommonClassesTest::StartWithTestImages());
        AddLogHandler(&RecordHandledLine);
        // Made last, so the capture holds nothing that was logged during start-up.
        m_Log.emplace();
    }
    void TearDown() override
    {
        // Null when the test never woke a manager through the fixture, or removed it itself and
        // cleared the pointer.
        if (m_Manager != nullptr)
            DurnexTest::RemoveDurnexManager(m_Manager);
        ClearLogHandlers();
        // What the test kept goes back while the engine that allocated it runs.
        m_Log.reset();
        // Swapping with a temporary gives the buffer itself back; clear() could keep the capacity
        // allocated past the shutdown.
        std::vector<std::string>().swap(m_WakeErrors);
        ShutdownEngine();
    }

    // Wakes a manager, then listens to the log again (waking installs the
    // stack-trace hook in place of the capture's).
    DurnexManager* Wake(std::initializer_list<const char*> names)
    {
        m_Manager = DurnexTest::InstallDurnexManager(names);
        // Copied out before emplace destroys the capture that holds them. From here on
        // m_WakeErrors has the lines logged while waking and m_Log only those logged later.
        m_WakeErrors = m_Log->Errors();
        m_Log.emplace();
        return m_Manager;
    }

    // Finds an image only if it is already open and never opens one, so it can also show that
    // something was not loaded.
    static ScriptImage Image(const char* name) { return Durnex::FindOpenImage(name); }

    // Optional so that its lifetime can be set by hand: built after the runtime starts, replaced
    // after waking and destroyed before the engine stops.
    std::optional<TestSupport::LogCapture> m_Log;
    std::vector<std::string> m_WakeErrors;
    DurnexManager* m_Manager = nullptr;
};

// Five names must give five image entries. A name that opens nothing keeps its place as a null
// entry, so a position means the same in both lists.
TEST_F(DurnexManagerTest, WakingOpensCompiledInImagesOnlyAndLeavesTheRestNull)
{
    // A real file named like an assembly must not be read.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("durnex-planted-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string planted = (folder / "Planted.dll").string();
    // The stream is a temporary that closes at the end of the statement, so the whole file is on
    // disk before the manager wakes.
    std::ofstream(planted) << "not an image";

    // The planted file is listed by its full path, so the manager has every chance to find it on
    // disk.
    DurnexManager* manager = Wake({"OrvelEngine.dll", "", "GameScripts.dll", "Missing.dll", planted.c_str()});
    // Removed before the first assertion that can leave the test early, so a failure leaves no
    // folder behind.
    std::filesystem::remove_all(folder);

    const std::vector<ScriptImage>& images = manager->GetAssemblyImages();
    // Has to stop the test on a mismatch, because the lines below index up to entry 4.
    ASSERT_EQ(images.size(), 5u);
    EXPECT_EQ(images[0], Image("OrvelEngine.dll"));
    EXPECT_NE(images[0], nullptr);
    EXPECT_EQ(images[1], nullptr);
    EXPECT_EQ(images[2], Image("GameScripts.dll"));
    EXPECT_NE(images[2], nullptr);
    EXPECT_EQ(images[3], nullptr);
    EXPECT_EQ(images[4], nullptr);
    EXPECT_EQ(Image("Planted.dll"), nullptr);
    // Failures to open are silent, and a full engine image resolves everything.
    EXPECT_TRUE(m_WakeErrors.empty()) << m_WakeErrors.front();

    // The empty name at position 1 is counted, so the third name has index 2 and not 1.
    EXPECT_EQ(manager->IndexOfAssemblyImage(images[2]), 2);
    // Opening an image later does not add it to the manager's list: this one is open, yet has no
    // index.
    ASSERT_NE(OpenScriptImage("MoreScripts.dll"), nullptr);
    EXPECT_EQ(manager->IndexOfAssemblyImage(Image("MoreScripts.dll")), -1);
    // Null is never one of the build's images, whatever entries are empty.
    EXPECT_EQ(manager->IndexOfAssemblyImage(nullptr), -1);
    EXPECT_EQ(manager->AssemblyImageAt(0), images[0]);
    // With five entries the valid positions are 0 to 4. One step outside at either end gives null
    // instead of reading out of bounds.
    EXPECT_EQ(manager->AssemblyImageAt(-1), nullptr);
    EXPECT_EQ(manager->AssemblyImageAt(5), nullptr);
    // The engine image is simply the one at position 0.
    EXPECT_EQ(GetEngineScriptImage(), images[0]);
    EXPECT_EQ(DurnexManagerInstance(), manager);
    EXPECT_EQ(ScriptingManagerInstance(), manager);
}

// One lookup and its outcome. A log line is expected only when expectedImage is null and optional
// is false.
struct EngineClassCase
{
    const char* name;
    const char* nameSpace;
    bool optional;
    const char* expectedImage; // null: not found
};

TEST_F(DurnexManagerTest, GetEngineClassSearchesTheEngineImageAndLogsRequiredMisses)
{
    Wake({"OrvelEngine.dll", "GameScripts.dll"});
    const EngineClassCase cases[] = {
        {"Camera", "OrvelEngine", false, "OrvelEngine.dll"},
        {"AudioListener", "OrvelEngine.Audio", false, "OrvelEngine.dll"},
        {"Nowhere", "OrvelEngine", false, nullptr},
        {"Nowhere", "OrvelEngine", true, nullptr},
        // Game classes are not engine classes.
        {"Player", "", false, nullptr},
        {"Camera", "OrvelEngine.Audio", true, nullptr},
    };
    for (const EngineClassCase& c : cases)
    {
        // Cleared for each case, so the comparison below sees only the lines of this lookup.
        m_Log->Clear();
        ScriptClass klass = m_Manager->GetEngineClass(c.name, c.nameSpace, c.optional);
        if (c.expectedImage != nullptr)
        {
            // Stops the test on null, since the class is handed to the name, namespace and image
            // queries next.
            ASSERT_NE(klass, nullptr) << c.nameSpace << "." << c.name;
            EXPECT_STREQ(ScriptClassName(klass), c.name);
            EXPECT_STREQ(ScriptClassNamespace(klass), c.nameSpace);
            EXPECT_EQ(ScriptClassImage(klass), Image(c.expectedImage));
        }
        else
            EXPECT_EQ(klass, nullptr) << c.nameSpace << "." << c.name;
        // The two Nowhere rows differ only in the optional flag: with false exactly one line is
        // expected, with true none.
        const bool logs = c.expectedImage == nullptr && !c.optional;
        // Comparing the whole list also catches a line logged twice or one logged for a class that
        // was found.
        EXPECT_EQ(m_Log->Errors(), logs ? std::vector<std::string>{MissingClassMessage(c.name)} : std::vector<std::string>{})
            << c.nameSpace << "." << c.name;
    }
    // The free-standing forms default to the engine namespace.
    EXPECT_EQ(GetEngineClass("Camera"), m_Manager->GetEngineClass("Camera"));
    EXPECT_EQ(GetEngineClass("Camera", "OrvelEngine", false), m_Manager->GetEngineClass("Camera"));
}

TEST_F(DurnexManagerTest, WithoutTheEngineImageEveryRequiredEngineClassIsReported)
{
    // The first entry names no image: no engine class is found, and the
    // required attribute classes say so while the manager wakes.
    Wake({"Missing.dll", "OrvelEngine.dll"});
    // The engine image does open, but at position 1. Engine lookups go by position and not by file
    // name, which is why Camera is not found further down.
    EXPECT_EQ(m_Manager->AssemblyImageAt(0), nullptr);
    EXPECT_NE(m_Manager->AssemblyImageAt(1), nullptr);
    // Counts each message by its text, so the test does not depend on the order in which the
    // manager looks the classes up.
    int serializePrivate = 0, hideInInspector = 0, formerly = 0;
    for (const std::string& error : m_WakeErrors)
    {
        serializePrivate += error == MissingClassMessage("SerializePrivateVariables") ? 1 : 0;
        hideInInspector += error == MissingClassMessage("HideInInspector") ? 1 : 0;
        formerly += error == MissingClassMessage("FormerlySerializedAsAttribute") ? 1 : 0;
    }
    EXPECT_EQ(serializePrivate, 1);
    EXPECT_EQ(hideInInspector, 1);
    // This class is missing as well, but its lookup logs nothing, unlike the two above.
    EXPECT_EQ(formerly, 0);
    // The other lookups search every assembly, so they still succeed.
    EXPECT_EQ(m_WakeErrors.size(), 2u);

    EXPECT_EQ(GetEngineClass("Camera"), nullptr);
    EXPECT_EQ(m_Log->Errors(), std::vector<std::string>{MissingClassMessage("Camera")});
}

// Runs without calling Wake, so no manager is in the context. The free functions must cope with
// that and keep the same logging rule.
TEST_F(DurnexManagerTest, LookupsBeforeTheManagerExistGiveNull)
{
    EXPECT_EQ(DurnexManagerInstance(), nullptr);
    EXPECT_EQ(FindScriptClass("OrvelEngine.dll", "OrvelEngine", "Camera"), nullptr);
    // The second argument is the optional flag here, not a namespace, so the miss stays silent.
    // The required form two lines down logs its line even without a manager.
    EXPECT_EQ(GetEngineClass("Camera", true), nullptr);
    EXPECT_TRUE(m_Log->Errors().empty());
    EXPECT_EQ(GetEngineClass("Camera"), nullptr);
    EXPECT_EQ(m_Log->Errors(), std::vector<std::string>{MissingClassMessage("Camera")});
}

// One assembly list and the image a class must come from when that list is searched in order.
struct AnywhereCase
{
    std::vector<const char*> assemblies;
    const char* nameSpace;
    const char* name;
    const char* expectedImage; // "corlib" for the core library; null: none
};

TEST_F(DurnexManagerTest, FindClassInAssembliesTriesTheCoreLibraryThenTheListInOrder)
{
    // Shared.Thing exists in both GameScripts.dll and MoreScripts.dll. The second and third rows
    // only swap the two, and the winner changes with them. The fourth row shows that an empty
    // entry is stepped over and does not end the search.
    const AnywhereCase cases[] = {
        {{"OrvelEngine.dll", "GameScripts.dll", "MoreScripts.dll"}, "System", "String", "corlib"},
        {{"OrvelEngine.dll", "GameScripts.dll", "MoreScripts.dll"}, "Shared", "Thing", "GameScripts.dll"},
        {{"OrvelEngine.dll", "MoreScripts.dll", "GameScripts.dll"}, "Shared", "Thing", "MoreScripts.dll"},
        {{"OrvelEngine.dll", "", "MoreScripts.dll"}, "Shared", "OnlyHere", "MoreScripts.dll"},
        {{"OrvelEngine.dll", "GameScripts.dll"}, "Shared", "OnlyHere", nullptr},
        {{"OrvelEngine.dll"}, "OrvelEngine", "Camera", "OrvelEngine.dll"},
    };
    for (const AnywhereCase& c : cases)
    {
        // A local manager for each case, put in the context by hand. m_Manager stays null, so
        // TearDown does not try to remove it.
        DurnexManager manager(kMemManager, kCreateObjectDefault);
        for (const char* name : c.assemblies)
            manager.GetAssemblyNames().push_back(name);
        // The free FindScriptClass has no manager argument and finds this one through the context
        // slot.
        SetManagerInContext(kDurnexManagerSlot, &manager);
        manager.AwakeAfterLoad(kAwakeFromCode);
        // Waking replaced the capture's hook, so a new capture is needed before the log can be
        // checked.
        m_Log.emplace();

        // Neither file name passed here or to FindScriptClass is in any of the lists. A class is
        // found all the same, so the argument does not narrow the search.
        ScriptClass klass = manager.FindClassInAssemblies("ignored.dll", c.nameSpace, c.name);
        EXPECT_EQ(FindScriptClass("other.dll", c.nameSpace, c.name), klass);
        if (c.expectedImage == nullptr)
            EXPECT_EQ(klass, nullptr) << c.name;
        else
        {
            ASSERT_NE(klass, nullptr) << c.name;
            // The core library is not in the assembly list, so its image comes from the runtime
            // itself.
            ScriptImage expected = std::string(c.expectedImage) == "corlib" ? ScriptRuntimeCorlib() : Image(c.expectedImage);
            EXPECT_EQ(ScriptClassImage(klass), expected) << c.nameSpace << "." << c.name;
        }
        EXPECT_TRUE(m_Log->Errors().empty());
        // Emptied before the manager goes out of scope, or the context would keep a pointer to a
        // destroyed object.
        SetManagerInContext(kDurnexManagerSlot, nullptr);
    }
}

TEST_F(DurnexManagerTest, WakingCallsTheCatcherOnceAndLogsWhatItRaises)
{
    // Set before Wake, because the catcher is called while the manager wakes.
    CommonClassesTest::CatcherRaises() = true;
    Wake({"OrvelEngine.dll"});
    EXPECT_EQ(CommonClassesTest::CatcherRuns(), 1);
    int exceptions = 0;
    for (const auto& line : HandledLines())
        exceptions += line.first == kLogKindException ? 1 : 0; // the text comes from the script side's formatter
    EXPECT_EQ(exceptions, 1);
    // Start-up carried on past the exception.
    EXPECT_NE(m_Manager->GetCommonClasses().durnexBehaviour, nullptr);
    EXPECT_NE(m_Manager->GetClassForClassId(114), nullptr);
}

TEST_F(DurnexManagerTest, WakingWithoutTheCatcherClassCarriesOnSilently)
{
    // Takes the full name, namespace included, and has to be entered before waking looks the class
    // up.
    CommonClassesTest::LeftOut().insert("OrvelEngine.UnhandledExceptionHandler");
    Wake({"OrvelEngine.dll"});
    EXPECT_EQ(CommonClassesTest::CatcherRuns(), 0);
    // The streamed message is evaluated only when the check fails, and then the list has a first
    // element.
    EXPECT_TRUE(m_WakeErrors.empty()) << m_WakeErrors.front();
    EXPECT_NE(m_Manager->GetClassForClassId(4), nullptr);
}

TEST_F(DurnexManagerTest, WakingHooksTheLogAndDestroyingUnhooksIt)
{
    // Waking takes the pre-processing hook over for script stack traces;
    // the capture reads the log's sink, so it sees the entry all the same.
    m_Manager = DurnexTest::InstallDurnexManager({"OrvelEngine.dll"});
    // Drops what waking and earlier tests recorded, so the sizes checked below count only the two
    // lines logged here.
    HandledLines().clear();
    ErrorString("logged after waking");
    EXPECT_EQ(m_Log->CountMessage("logged after waking"), 1u);
    ASSERT_EQ(HandledLines().size(), 1u);
    EXPECT_NE(HandledLines()[0].second.find("logged after waking"), std::string::npos);

    // A new capture is in place before the manager goes, so the next entry shows that the log
    // still works after the removal.
    m_Log.emplace();
    DurnexTest::RemoveDurnexManager(m_Manager);
    // Cleared so that TearDown does not remove the manager a second time.
    m_Manager = nullptr;
    ErrorString("logged after destroying");
    EXPECT_EQ(m_Log->CountMessage("logged after destroying"), 1u);
    // One line before the removal and one after: the handler belongs to the log and outlives the
    // manager.
    EXPECT_EQ(HandledLines().size(), 2u);
}

TEST_F(DurnexManagerTest, AManagerThatNeverWokeLeavesTheLogHookAlone)
{
    // Made only for its serialized bytes, as a data writer does.
    Object* manager = CreateObjectOfClass(DurnexManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(manager, nullptr);
    // The manager gets default values but is never woken, so it never took the hook. Deleting it
    // must leave the capture's hook in place.
    manager->ResetToDefaults();
    DeleteObject(manager);
    ErrorString("logged after deleting");
    EXPECT_EQ(m_Log->CountMessage("logged after deleting"), 1u);
}

// ---- Serialized form -----------------------------------------------------

class DurnexManagerTransferTest : public ::testing::Test
{
protected:
    // Starts neither script images nor a log capture: these tests only transfer managers and never
    // wake them.
    void SetUp() override
    {
        RuntimeInitialize();
        DurnexTest::RegisterFixtureClasses();
        CallAllClassRegistrations();
    }
    void TearDown() override { ShutdownEngine(); }

    // Gives the ids in the set's own order, which is ascending whatever the order of insertion.
    static std::vector<InstanceID> ScriptIds(const DurnexManager& manager)
    {
        std::vector<InstanceID> ids;
        for (const PPtr<DurnexScript>& script : manager.GetScripts())
            ids.push_back(script.GetInstanceID());
        return ids;
    }
    static std::vector<std::string> Names(const DurnexManager& manager)
    {
        std::vector<std::string> names;
        for (const EngineString& name : manager.GetAssemblyNames())
            names.push_back(name.c_str());
        return names;
    }
};

// The expected bytes of one string: a 32-bit length, the characters without a terminator, then
// zeros up to a multiple of four. "OrvelEngine.dll" has 15 characters, so 4 + 15 = 19 bytes get
// one zero; "Game.dll" gives 12 and needs none.
std::vector<uint8_t> StringWords(const char* text)
{
    std::vector<uint8_t> bytes = Int32Words({static_cast<int32_t>(std::strlen(text))});
    bytes.insert(bytes.end(), text, text + std::strlen(text));
    // The length prefix is itself four bytes, so the padding depends on the text alone.
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    return bytes;
}

// Joins the parts without padding between them. Each part the tests pass is already a multiple of
// four bytes long, so the next one starts aligned.
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(DurnexManagerTransferTest, IsRegisteredUnderItsIdWithTheGlobalManagerBase)
{
    EXPECT_STREQ(ClassIdToName(116), "DurnexManager");
    EXPECT_EQ(GetBaseClassId(116), 6);
    Object* object = CreateObjectOfClass(116, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(object, nullptr);
    // Checks the real type of the object, which the registered name and id alone would not prove.
    EXPECT_NE(dynamic_cast<DurnexManager*>(object), nullptr);
    EXPECT_EQ(object->GetClassID(), 116);
    DeleteObject(object);
}

TEST_F(DurnexManagerTransferTest, WritesTheScriptSetThenTheAssemblyNames)
{
    DurnexManager manager(kMemManager, kCreateObjectDefault);
    manager.GetScripts().insert(PPtr<DurnexScript>(12));
    manager.GetScripts().insert(PPtr<DurnexScript>(-4));
    manager.GetAssemblyNames() = {"OrvelEngine.dll", "Game.dll"};
    const std::vector<uint8_t> bytes = WriteBytes(0, [&](BinaryWriteTransfer& transfer) { manager.WriteObjectData(transfer); });
    // Two scripts, each as its instance id and a zero word, then the count of two names. 12 was
    // inserted first, but -4 is written first because the set is sorted.
    EXPECT_EQ(bytes, Concat({Int32Words({2, -4, 0, 12, 0, 2}), StringWords("OrvelEngine.dll"), StringWords("Game.dll")}));

    DurnexManager copy(kMemManager, kCreateObjectDefault);
    // An entry that is not in the data: it must be gone afterwards, since reading replaces the set
    // instead of adding to it.
    copy.GetScripts().insert(PPtr<DurnexScript>(99));
    ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { copy.ReadObjectData(transfer); }));
    EXPECT_EQ(ScriptIds(copy), (std::vector<InstanceID>{-4, 12}));
    EXPECT_EQ(Names(copy), (std::vector<std::string>{"OrvelEngine.dll", "Game.dll"}));
}

TEST_F(DurnexManagerTransferTest, FileReferencesGoThroughThePersistentForm)
{
    // Never passed to a transfer: it applies by being alive, so it has to outlast both the write
    // and the read. It pairs id 20 with file 1, path 7, and id 30 with file 0, path 3.
    TableReferenceMapper mapper({{20, PersistentReference{1, 7}}, {30, PersistentReference{0, 3}}});
    DurnexManager manager(kMemManager, kCreateObjectDefault);
    manager.GetScripts().insert(PPtr<DurnexScript>(20));
    manager.GetScripts().insert(PPtr<DurnexScript>(30));
    const std::vector<uint8_t> bytes =
        WriteBytes(kSerializeForFile, [&](BinaryWriteTransfer& transfer) { manager.WriteObjectData(transfer); });
    // Count 2, then the pairs 1, 7 and 0, 3, then 0 for the empty name list. The order still
    // follows the instance ids 20 and 30, not the file numbers.
    EXPECT_EQ(bytes, Int32Words({2, 1, 7, 0, 3, 0}));

    DurnexManager copy(kMemManager, kCreateObjectDefault);
    ASSERT_TRUE(ReadBytes(bytes, kSerializeForFile, [&](BinaryReadTransfer& transfer) { copy.ReadObjectData(transfer); }));
    EXPECT_EQ(ScriptIds(copy), (std::vector<InstanceID>{20, 30}));
}

TEST_F(DurnexManagerTransferTest, ReadingAScriptListedTwiceKeepsOneEntry)
{
    // Four entries: 6, 2, 6 and 2, followed by one name. The second 6 has 5 as its other word and
    // still counts as the same script, because without the file flag the id is the first word
    // alone.
    const std::vector<uint8_t> bytes = Concat({Int32Words({4, 6, 0, 2, 0, 6, 5, 2, 0, 1}), StringWords("OrvelEngine.dll")});
    DurnexManager manager(kMemManager, kCreateObjectDefault);
    ASSERT_TRUE(ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { manager.ReadObjectData(transfer); }));
    EXPECT_EQ(ScriptIds(manager), (std::vector<InstanceID>{2, 6}));
    EXPECT_EQ(Names(manager), (std::vector<std::string>{"OrvelEngine.dll"}));
}

TEST_F(DurnexManagerTransferTest, ACountBeyondTheDataReadsNoGarbage)
{
    // A damaged count: the reader refuses it instead of reading past the data.
    const std::vector<uint8_t> bytes = Int32Words({1000000, 6, 0});
    DurnexManager manager(kMemManager, kCreateObjectDefault);
    ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { manager.ReadObjectData(transfer); });
    // Leaves open whether the one complete entry is kept or the whole set refused; more than one
    // would have to come from beyond the data.
    EXPECT_LE(manager.GetScripts().size(), 1u);
}

TEST_F(DurnexManagerTransferTest, RemapReplacesEachScriptOnlyWhenWritingBack)
{
    for (bool writeBack : {false, true})
    {
        DurnexManager manager(kMemManager, kCreateObjectDefault);
        manager.GetScripts().insert(PPtr<DurnexScript>(5));
        manager.GetScripts().insert(PPtr<DurnexScript>(9));
        // Maps 5 to 50 and 9 to 3, which reverses their order, and records each id it is asked
        // about.
        MappingIdFunctor functor({{5, 50}, {9, 3}});
        ReferenceRemapTransfer transfer(0, writeBack);
        transfer.SetGenerateIDFunctor(&functor);
        manager.RemapObjectReferences(transfer);
        // Each script is asked about exactly once, in ascending order of the old ids, whether or
        // not the answer is written back.
        ASSERT_EQ(functor.m_Asked.size(), 2u);
        EXPECT_EQ(functor.m_Asked[0].first, 5);
        EXPECT_EQ(functor.m_Asked[1].first, 9);
        // After writing back, 3 comes before 50 although it replaced the larger id. The set has to
        // be put in order again, not just have its elements overwritten.
        EXPECT_EQ(ScriptIds(manager), writeBack ? (std::vector<InstanceID>{3, 50}) : (std::vector<InstanceID>{5, 9}));
    }
}

TEST_F(DurnexManagerTransferTest, DescribesItsFieldsUnderLayoutVersionTwo)
{
    DurnexManager manager(kMemManager, kCreateObjectDefault);
    TypeTree root;
    TypeTreeBuilder builder(root, kNoTransferOptions, &manager, static_cast<int32_t>(sizeof(DurnexManager)));
    manager.BuildObjectTypeTree(builder);
    EXPECT_EQ(std::string(root.m_Name.c_str()), "Base");
    EXPECT_EQ(std::string(root.m_Type.c_str()), "DurnexManager");
    EXPECT_EQ(root.m_Version, 2);
    // Exactly two fields, so adding or dropping a serialized field fails here.
    ASSERT_EQ(root.m_Children.size(), 2u);

    const TypeTree* scripts = root.FindChild("m_Scripts");
    // The ASSERT checks in this test guard pointers used right after them; a missing node ends the
    // test instead of crashing it.
    ASSERT_NE(scripts, nullptr);
    EXPECT_EQ(std::string(scripts->m_Type.c_str()), "set");
    const TypeTree* array = scripts->FindChild("Array");
    ASSERT_NE(array, nullptr);
    EXPECT_TRUE(array->m_IsArray);
    const TypeTree* data = array->FindChild("data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data->m_Type.c_str()), "PPtr<DurnexScript>");
    // Two int fields for each reference, matching the two words that a script takes in the byte
    // tests above.
    ASSERT_NE(data->FindChild("m_FileID"), nullptr);
    ASSERT_NE(data->FindChild("m_PathID"), nullptr);
    EXPECT_EQ(std::string(data->FindChild("m_FileID")->m_Type.c_str()), "int");
    EXPECT_EQ(std::string(data->FindChild("m_PathID")->m_Type.c_str()), "int");

    const TypeTree* names = root.FindChild("m_AssemblyNames");
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(std::string(names->m_Type.c_str()), "vector");
    ASSERT_NE(names->FindChild("Array"), nullptr);
    ASSERT_NE(names->FindChild("Array")->FindChild("data"), nullptr);
    EXPECT_EQ(std::string(names->FindChild("Array")->FindChild("data")->m_Type.c_str()), "string");
}
} // namespace
