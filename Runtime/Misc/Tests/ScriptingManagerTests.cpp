// The common script classes resolved at start-up, the class table between
// engine class ids and script classes, and the by-name lookups.
#include <gtest/gtest.h>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Durnex/TestSupport/CommonClassesTestImage.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"

namespace
{
// Starts the engine with the two test images but leaves the manager asleep. A test first arranges
// what it needs, such as classes left out of the image, and then calls Wake, which resolves the
// common classes and builds the class table. Errors from waking are kept in m_WakeErrors, apart
// from those the test causes later in m_Log.
class ScriptingManagerTest : public ::testing::Test
{
protected:
    // The fixture classes are added before the class registrations run. Log capture begins last,
    // so lines logged by the start itself are not counted. If the assertion fails, the test body
    // is skipped but TearDown still runs.
    void SetUp() override
    {
        RuntimeInitialize();
        DurnexTest::RegisterFixtureClasses();
        CallAllClassRegistrations();
        ASSERT_TRUE(CommonClassesTest::StartWithTestImages());
        m_Log.emplace();
    }
    void TearDown() override
    {
        // The manager is null when the test never called Wake, or when SetUp failed before the
        // body ran.
        if (m_Manager != nullptr)
            DurnexTest::RemoveDurnexManager(m_Manager);
        // What the test kept goes back while the engine that allocated it runs.
        m_Log.reset();
        // Swapping with an empty temporary gives the vector's memory back at once; clear() would
        // keep the capacity until the fixture is destroyed, after the engine has shut down.
        std::vector<std::string>().swap(m_WakeErrors);
        ShutdownEngine();
    }

    // Installs the manager with the engine assembly first and the game assembly second. The errors
    // are copied out before emplace replaces the capture, so m_Log then starts empty and holds
    // what the test itself causes.
    void Wake()
    {
        m_Manager = DurnexTest::InstallDurnexManager({"OrvelEngine.dll", "GameScripts.dll"});
        m_WakeErrors = m_Log->Errors();
        m_Log.emplace();
    }

    // Looks the class up directly in the open image, so expected values don't come from the
    // manager's own tables, which are what the tests check.
    static ScriptClass Engine(const char* nameSpace, const char* name)
    {
        return FindScriptClassInImage(Durnex::FindOpenImage("OrvelEngine.dll"), nameSpace, name);
    }
    static ScriptClass Game(const char* name) { return FindScriptClassInImage(Durnex::FindOpenImage("GameScripts.dll"), "", name); }

    // Optional, so that Wake can restart the capture and TearDown can end it before the engine
    // goes down.
    std::optional<TestSupport::LogCapture> m_Log;
    std::vector<std::string> m_WakeErrors;
    DurnexManager* m_Manager = nullptr;
};

// Uniqueness is checked per slot, not per class name: the slots event and guiEvent both hold the
// same script class. The totals at the end have to change along with the entry list.
TEST_F(ScriptingManagerTest, TheEntryListHoldsEveryClassAndMethodOnce)
{
    int classes = 0, methods = 0;
    // Member pointers have no order: compare each with those seen before.
    std::vector<ScriptClass CommonScriptClasses::*> classSlots;
    std::vector<ScriptMethodRef CommonScriptClasses::*> methodSlots;
    for (int32_t index = 0; index < CommonScriptEntryCount(); ++index)
    {
        const CommonScriptEntry& entry = CommonScriptEntries()[index];
        // Any kind that is not one of the two method kinds counts as a class entry and uses
        // classSlot.
        const bool isMethod = entry.kind == CommonEntryKind::RequiredMethod || entry.kind == CommonEntryKind::OptionalMethod;
        classes += isMethod ? 0 : 1;
        methods += isMethod ? 1 : 0;
        if (isMethod)
        {
            // Two entries with the same slot would overwrite each other's result, and the slot
            // meant for one of them would stay null.
            EXPECT_EQ(std::find(methodSlots.begin(), methodSlots.end(), entry.methodSlot), methodSlots.end()) << entry.methodName;
            methodSlots.push_back(entry.methodSlot);
        }
        else
        {
            EXPECT_EQ(std::find(classSlots.begin(), classSlots.end(), entry.classSlot), classSlots.end()) << entry.className;
            classSlots.push_back(entry.classSlot);
        }
    }
    // With the canvas module's two classes and their two static methods.
    EXPECT_EQ(classes, 108);
    EXPECT_EQ(methods, 28);
}

TEST_F(ScriptingManagerTest, AFullEngineImageResolvesEveryRequiredEntryWithoutALogLine)
{
    Wake();
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(m_WakeErrors.empty()) << m_WakeErrors.front();
    const CommonScriptClasses& common = m_Manager->GetCommonClasses();
    for (int32_t index = 0; index < CommonScriptEntryCount(); ++index)
    {
        const CommonScriptEntry& entry = CommonScriptEntries()[index];
        switch (entry.kind)
        {
        case CommonEntryKind::RequiredClass:
        case CommonEntryKind::FloatArrayClass:
            // Non-null is all that is asked here, because a common class need not live in the
            // engine image: systemObject, checked below, comes from the core library.
            EXPECT_NE(common.*entry.classSlot, nullptr) << entry.nameSpace << "." << entry.className;
            break;
        case CommonEntryKind::AttributeClass:
            EXPECT_EQ(common.*entry.classSlot, Engine(entry.nameSpace, entry.className)) << entry.className;
            EXPECT_NE(common.*entry.classSlot, nullptr) << entry.className;
            break;
        case CommonEntryKind::RequiredMethod:
            // The parentheses are needed: a member call binds tighter than .*, so without them
            // IsNull() would apply to the member pointer.
            EXPECT_FALSE((common.*entry.methodSlot).IsNull()) << entry.className << "." << entry.methodName;
            // Comparing the name as well catches a slot that was filled with some other method.
            EXPECT_STREQ(ScriptMethodName(common.*entry.methodSlot), entry.methodName);
            break;
        // Optional kinds may rightly be null, so the loop passes over them; the checks after it
        // pick out examples that are present or absent in the test image.
        default:
            break;
        }
    }
    EXPECT_EQ(common.durnexBehaviour, Engine("OrvelEngine", "DurnexBehaviour"));
    EXPECT_EQ(common.event, common.guiEvent);
    EXPECT_EQ(common.systemObject, FindScriptClassInImage(ScriptRuntimeCorlib(), "System", "Object"));
    // The float array class is derived, not looked up by name: it is the one-dimensional array
    // class of common.single.
    EXPECT_EQ(common.floatArray, ScriptArrayClass(common.single, 1));
    // Optional entries: present ones are found, absent ones stay null.
    EXPECT_EQ(common.raycastHit, Engine("OrvelEngine", "RaycastHit"));
    EXPECT_NE(common.www, nullptr);
    EXPECT_EQ(common.terrain, nullptr);
    EXPECT_FALSE(common.fireBannerWasClicked.IsNull());
    EXPECT_TRUE(common.fireBannerWasLoaded.IsNull());
    EXPECT_TRUE(common.fireInterstitialWasLoaded.IsNull());
}

// One start-up with gaps in the engine image. The comparison is exact, so a missing, extra or
// reordered error line fails the case.
struct MissingCase
{
    // Full names as namespace, dot and class, with nested namespaces written out.
    std::vector<std::string> leftOut;
    std::vector<std::string> expectedErrors; // in resolution order
};

// In the first row three missing classes give five lines. Event fills two slots and is reported
// twice, then its method is reported as well, after the classes. GcScoreData stands before Event
// in leftOut but after it in the errors, because the order is that of resolution. In the third row
// the missing SendMouseEvents shows up through its method alone, and ADBannerView gives no line.
// The last row, with nothing left out, expects no errors.
const MissingCase kMissingCases[] = {
    {{"OrvelEngine.Vector2", "OrvelEngine.SocialPlatforms.GameCenter.GcScoreData", "OrvelEngine.Event"},
     {"Unable to find type [OrvelEngine.dll]OrvelEngine.Vector2", "Unable to find type [OrvelEngine.dll]OrvelEngine.Event",
      "Unable to find type [OrvelEngine.dll]OrvelEngine.Event",
      "Unable to find type [OrvelEngine.dll]OrvelEngine.SocialPlatforms.GameCenter.GcScoreData",
      "Unable to find method Internal_MakeMasterEventCurrent in [OrvelEngine.dll]OrvelEngine.Event"}},
    // Optional entries are silent; a required attribute class has its own message.
    {{"OrvelEngine.HideInInspector", "OrvelEngine.Serialization.FormerlySerializedAsAttribute", "OrvelEngine.WWW"},
     {"Durnex Class HideInInspector couldn't be found! This might lead to random crashes later on!"}},
    {{"OrvelEngine.SendMouseEvents", "OrvelEngine.ADBannerView"},
     {"Unable to find method DoSendMouseEvents in [OrvelEngine.dll]OrvelEngine.SendMouseEvents"}},
    {{}, {}},
};

// Adds the parameter to the same fixture, so these cases share its start, Wake and shutdown.
class MissingEntriesTest : public ScriptingManagerTest, public ::testing::WithParamInterface<MissingCase>
{
};

TEST_P(MissingEntriesTest, StartUpLogsExactlyTheMissingClassesAndMethods)
{
    // The names must be in the set before Wake, since the classes are resolved while the manager
    // wakes.
    for (const std::string& name : GetParam().leftOut)
        CommonClassesTest::LeftOut().insert(name);
    Wake();
    EXPECT_EQ(m_WakeErrors, GetParam().expectedErrors);
}

INSTANTIATE_TEST_SUITE_P(LeftOutOfTheEngineImage, MissingEntriesTest, ::testing::ValuesIn(kMissingCases));

// The table is indexed by engine class id. An engine class without a script class of its own gets
// that of its nearest base that has one, so several ids can share an entry.
TEST_F(ScriptingManagerTest, ClassTableMapsEachEngineClassToItsOwnOrItsNearestBasesScriptClass)
{
    Wake();
    std::vector<ClassID> registered;
    CollectDerivedClassIds(0, registered, false);
    // The size is the highest registered id plus one; a highest id of 224 would give 225 entries.
    // Taking back() relies on the ids being collected in ascending order.
    EXPECT_EQ(m_Manager->GetClassTable().size(), static_cast<size_t>(registered.back() + 1));

    // The last two rows lie below and above the table's range and must give null, not an access
    // outside the vector.
    const struct
    {
        ClassID classId;
        ScriptClass expected;
    } cases[] = {
        {114, Engine("OrvelEngine", "DurnexBehaviour")},
        {4, Engine("OrvelEngine", "Transform")},
        {224, Engine("OrvelEngine", "Transform")}, // RectTransform has no script class of its own
        {20, Engine("OrvelEngine", "Camera")},
        {0, Engine("OrvelEngine", "Object")},
        {1, Engine("OrvelEngine", "GameObject")},
        {108, Engine("OrvelEngine", "Behaviour")}, // "Light" is no engine object: its base's class
        {116, Engine("OrvelEngine", "Object")},    // managers map to the object class
        {83, Engine("OrvelEngine", "AudioClip")},  // the engine namespace wins
        {81, Engine("OrvelEngine.Audio", "AudioListener")},
        {-1, nullptr},
        {100000, nullptr},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(m_Manager->GetClassForClassId(c.classId), c.expected) << c.classId;
    }
    // Every registered id has an entry once the object class is known.
    for (ClassID id : registered)
        EXPECT_NE(m_Manager->GetClassForClassId(id), nullptr) << ClassIdToName(id);
    // New script objects for engine ids come from this table.
    ScriptingObjectPtr camera = NewScriptObjectForClassId(20);
    // Stops here on null, because the next check reads the object's class.
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(ScriptObjectClass(camera), Engine("OrvelEngine", "Camera"));
}

// The reverse direction is not a plain inversion of the table. Id 224 also maps to Transform, yet
// Transform gives back 4, the id of the class it stands for; Object likewise gives 0 although the
// managers share it.
TEST_F(ScriptingManagerTest, ClassIdForScriptClassFindsOnlyClassesThatStandForAnEngineClass)
{
    Wake();
    // Matching goes by the class itself, not by its name: the game's Camera gives -1 although the
    // engine has a Camera. The AudioClip in OrvelEngine.Audio gives -1 because id 83 belongs to
    // the one in OrvelEngine, while AudioListener is found in the Audio namespace.
    const struct
    {
        ScriptClass klass;
        int32_t expected;
    } cases[] = {
        {Engine("OrvelEngine", "Transform"), 4},
        {Engine("OrvelEngine", "DurnexBehaviour"), 114},
        {Engine("OrvelEngine", "Behaviour"), 8},
        {Engine("OrvelEngine", "Object"), 0},
        {Engine("OrvelEngine", "AudioClip"), 83},
        {Engine("OrvelEngine.Audio", "AudioClip"), -1},
        {Engine("OrvelEngine.Audio", "AudioListener"), 81},
        {Game("Player"), -1},
        {Game("Camera"), -1},
        {Engine("OrvelEngine", "Vector3"), -1},
        {nullptr, -1},
    };
    // The failure text handles null separately, because the last row has no class to take a name
    // from.
    for (const auto& c : cases)
        EXPECT_EQ(m_Manager->GetClassIdForScriptClass(c.klass), c.expected)
            << (c.klass != nullptr ? ScriptClassNamespace(c.klass) : "") << "." << (c.klass != nullptr ? ScriptClassName(c.klass) : "null");
}

TEST_F(ScriptingManagerTest, RebuildingTheTableGivesTheSameTable)
{
    Wake();
    // A copy, not a reference: the rebuild works on the manager's own table, and a reference would
    // compare that table with itself.
    const std::vector<ScriptClass> first = m_Manager->GetClassTable();
    const int32_t transformId = m_Manager->GetClassIdForScriptClass(Engine("OrvelEngine", "Transform"));
    RebuildClassTable();
    EXPECT_EQ(m_Manager->GetClassTable(), first);
    // The reverse lookup has to survive the rebuild as well, so it is compared with the id taken
    // before.
    EXPECT_EQ(m_Manager->GetClassIdForScriptClass(Engine("OrvelEngine", "Transform")), transformId);
}

// Unlike GetClassIdForScriptClass, which gives -1 for Player, this lookup also answers for classes
// derived from a script base: they get 114, the id of DurnexBehaviour.
TEST_F(ScriptingManagerTest, NativeClassIdOfAScriptClassHonoursTheBehaviourRelation)
{
    Wake();
    // The behaviour relation comes before the name, so the game's Camera gives 114 and the
    // engine's Camera 20. ScriptableObject gives 114 too. Helper, which is tied to no engine
    // class, gives -1, as null does.
    const struct
    {
        ScriptClass klass;
        int32_t expected;
    } cases[] = {
        {Game("Player"), 114},
        {Game("Camera"), 114}, // a behaviour named like an engine class
        {Game("Settings"), 114},
        {Engine("OrvelEngine", "ScriptableObject"), 114},
        {Engine("OrvelEngine", "Camera"), 20},
        {Engine("OrvelEngine", "Transform"), 4},
        {Engine("OrvelEngine", "DurnexBehaviour"), 114},
        {Engine("OrvelEngine.Audio", "AudioListener"), 81},
        {Engine("OrvelEngine", "Light"), -1},
        {Game("Helper"), -1},
        {nullptr, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetNativeClassIdForScriptClass(c.klass), c.expected) << (c.klass != nullptr ? ScriptClassName(c.klass) : "null");
}

TEST_F(ScriptingManagerTest, ByNameLookupsSearchBasesAndLogOnlyTheRequiredForms)
{
    Wake();
    // Declared on OrvelEngine.Component, found through the game class.
    ScriptMethodRef describe = FindRequiredScriptMethod("GameScripts.dll", "", "Player", "Describe");
    ASSERT_FALSE(describe.IsNull());
    // The result names the declaring class, Component, although the search began at Player.
    EXPECT_EQ(ScriptMethodClass(describe), Engine("OrvelEngine", "Component"));
    // With this flag the search stays on Player itself, so the inherited method that was just
    // found is no longer seen.
    EXPECT_TRUE(FindScriptMethodInHierarchy(Game("Player"), "Describe", kScriptMethodDeclaredOnly).IsNull());
    EXPECT_TRUE(FindScriptMethodInHierarchy(nullptr, "Describe", 0).IsNull());
    EXPECT_TRUE(m_Log->Errors().empty());

    // Helper exists and Gone does not: a missing method and a missing class both end in a null
    // result with no error logged.
    EXPECT_TRUE(FindScriptMethodByName("GameScripts.dll", "", "Helper", "Nope").IsNull());
    EXPECT_TRUE(FindScriptMethodByName("GameScripts.dll", "", "Gone", "Nope").IsNull());
    EXPECT_EQ(FindScriptClass("GameScripts.dll", "Nope", "Gone"), nullptr);
    EXPECT_TRUE(m_Log->Errors().empty());

    EXPECT_TRUE(FindRequiredScriptMethod("GameScripts.dll", "", "Player", "Nope").IsNull());
    EXPECT_EQ(FindRequiredScriptClass("GameScripts.dll", "Nope", "Gone"), nullptr);
    EXPECT_EQ(FindRequiredScriptClass("GameScripts.dll", "", "Helper"), Game("Helper"));
    // The capture has run since Wake, so this list covers the whole test: two failed required
    // lookups give two lines, and the successful one for Helper adds none. With an empty namespace
    // the message has a bare dot before the class name.
    EXPECT_EQ(m_Log->Errors(), (std::vector<std::string>{"Unable to find method Nope in [GameScripts.dll].Player",
                                                         "Unable to find type [GameScripts.dll]Nope.Gone"}));
}

TEST_F(ScriptingManagerTest, NewObjectOfClassMakesObjectsOfTheClassAndNothingForNull)
{
    Wake();
    // A null class is a permitted argument and gives a null object.
    EXPECT_EQ(m_Manager->NewObjectOfClass(nullptr), nullptr);
    ScriptingObjectPtr helper = m_Manager->NewObjectOfClass(Game("Helper"));
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(ScriptObjectClass(helper), Game("Helper"));
}

TEST_F(ScriptingManagerTest, BeforeWakingEveryEntryIsNull)
{
    // Built directly and never woken. m_Manager stays null, so TearDown has nothing to remove.
    DurnexManager manager(kMemManager, kCreateObjectDefault);
    EXPECT_TRUE(manager.GetClassTable().empty());
    EXPECT_EQ(manager.GetClassForClassId(114), nullptr);
    EXPECT_EQ(manager.GetClassIdForScriptClass(Engine("OrvelEngine", "Transform")), -1);
    const CommonScriptClasses& common = manager.GetCommonClasses();
    for (int32_t index = 0; index < CommonScriptEntryCount(); ++index)
    {
        const CommonScriptEntry& entry = CommonScriptEntries()[index];
        // Each slot pointer is tested before use, since an entry may carry a class slot or a
        // method slot and applying a null member pointer is undefined.
        if (entry.classSlot != nullptr)
        {
            EXPECT_EQ(common.*entry.classSlot, nullptr);
        }
        if (entry.methodSlot != nullptr)
        {
            EXPECT_TRUE((common.*entry.methodSlot).IsNull());
        }
    }
    // The free function gives -1 as well, for a class that yields 114 once a manager has woken.
    EXPECT_EQ(GetNativeClassIdForScriptClass(Game("Player")), -1);
}
} // namespace
