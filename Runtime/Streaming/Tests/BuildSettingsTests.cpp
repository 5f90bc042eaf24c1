// The build settings: their streamed form, byte for byte and as a type tree;
// the scene file names and names derived after load; the lookups by index
// and by name; and the manager slot they are reached through.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/ManagerTestSupport.h"
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Durnex/TestSupport/EngineStringTestSupport.h"
#include "Runtime/Streaming/BuildSettings.h"
#include "Runtime/Streaming/Tests/BuildSettingsStream.h"
#include "Runtime/Streaming/Tests/TypeTreeOutline.h"

using namespace build_settings_test;

namespace
{
// Exercises the build settings without a file on disk: a stream is turned into bytes, read
// straight into an object, and the object is compared through its getters or written back. Make()
// gives an object with its defaults, Load() reads and then wakes it, and LoadLevels() does the
// same for tests that care about scenes alone. Tests that look at the state between the read and
// the wake call Make() and ReadBytes themselves. The helpers below the fixture turn engine strings
// into standard ones, so whole lists can be compared at once.
class BuildSettingsTest : public ManagerFixture
{
protected:
    void SetUp() override { StartEngine({kBuildSettingsSlot}, {&BuildSettings::RegisterClassCallbacks}); }

    static BuildSettings& Make()
    {
        Object* object = manager_test::Create(BuildSettings::kClassID);
        EXPECT_NE(object, nullptr);
        return *static_cast<BuildSettings*>(object);
    }
    // A manager read from `stream` and woken as a load wakes it.
    static BuildSettings& Load(const BuildSettingsStream& stream)
    {
        BuildSettings& settings = Make();
        EXPECT_TRUE(ReadBytes(stream.Bytes(), 0, [&](BinaryReadTransfer& transfer) { settings.ReadObjectData(transfer); }));
        // Waking has to follow the read: the scene names and the version number are worked out
        // from the fields, and before this call they do not yet reflect the stream.
        settings.AwakeAfterLoad(kAwakeLoadedFromFile);
        return settings;
    }
    static BuildSettings& LoadLevels(const std::vector<std::string>& levels)
    {
        BuildSettingsStream stream;
        stream.levels = levels;
        return Load(stream);
    }
};

std::vector<std::string> Texts(const std::vector<EngineString>& texts)
{
    std::vector<std::string> out;
    for (const EngineString& text : texts)
        out.push_back(EngineStringText(text));
    return out;
}

std::vector<std::string> SceneFileNames(const BuildSettings& settings)
{
    std::vector<std::string> names;
    // Running up to GetSceneCount() makes the list's length part of the result, so comparing it
    // with an expected list checks the count along with the names.
    for (int32_t i = 0; i < settings.GetSceneCount(); ++i)
        names.push_back(EngineStringText(settings.GetSceneFileName(i)));
    return names;
}

std::vector<std::string> SceneNames(const BuildSettings& settings)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < settings.GetSceneCount(); ++i)
        names.push_back(EngineStringText(settings.GetSceneName(i)));
    return names;
}

// A stream whose every value differs from the defaults; the class hashes
// out of order and with a repeated id, as a list keeps them.
BuildSettingsStream ChangedStream()
{
    BuildSettingsStream stream;
    stream.levels = {"Assets/Start.x", "Assets/Game/Level.x", "End.x"};
    stream.enableDynamicBatching = false;
    stream.isDebugBuild = false;
    stream.usesOnMouseEvents = false;
    stream.hasOculusPlugin = true;
    stream.version = "2.6.1f3";
    stream.authToken = "token-of-five";
    // Id 114 comes twice with different hashes around id 1, so sorting by id, dropping the repeat
    // or letting the later hash win would each change the list and the bytes.
    stream.runtimeClassHashes = {{114, 0xDEADBEEFu}, {1, 7u}, {114, 3u}};
    return stream;
}
} // namespace

TEST_F(BuildSettingsTest, ANewManagerHoldsTheDefaultsAndWritesThemInFieldOrder)
{
    BuildSettings& settings = Make();
    EXPECT_TRUE(settings.IsDynamicBatchingEnabled());
    EXPECT_TRUE(settings.IsDebugBuild());
    EXPECT_TRUE(settings.UsesOnMouseEvents());
    EXPECT_FALSE(settings.HasOculusPlugin());
    EXPECT_EQ(EngineStringText(settings.GetVersion()), "1.6.0");
    EXPECT_EQ(settings.GetVersionNumber(), 0x01608000) << "1.6.0 packed at construction";
    EXPECT_TRUE(settings.GetAuthToken().empty());
    EXPECT_TRUE(settings.GetLevels().empty());
    EXPECT_TRUE(settings.GetRuntimeClassHashes().empty());

    EXPECT_EQ(WriteObjectBytes(settings, 0), BuildSettingsStream().Bytes());
}

TEST_F(BuildSettingsTest, ReadsEveryFieldFromItsStreamAndWritesTheSameBytesBack)
{
    const BuildSettingsStream stream = ChangedStream();
    BuildSettings& settings = Make();
    // The object is left unwoken, so the bytes written below come from the fields as read, with no
    // derived step between the read and the write.
    ASSERT_TRUE(ReadBytes(stream.Bytes(), 0, [&](BinaryReadTransfer& transfer) { settings.ReadObjectData(transfer); }));

    EXPECT_EQ(Texts(settings.GetLevels()), stream.levels);
    EXPECT_FALSE(settings.IsDynamicBatchingEnabled());
    EXPECT_FALSE(settings.IsDebugBuild());
    EXPECT_FALSE(settings.UsesOnMouseEvents());
    EXPECT_TRUE(settings.HasOculusPlugin());
    EXPECT_EQ(EngineStringText(settings.GetVersion()), "2.6.1f3");
    EXPECT_EQ(EngineStringText(settings.GetAuthToken()), "token-of-five");
    EXPECT_EQ(settings.GetRuntimeClassHashes(), RuntimeClassHashes({{114, 0xDEADBEEFu}, {1, 7u}, {114, 3u}}));

    EXPECT_EQ(WriteObjectBytes(settings, 0), stream.Bytes());
}

TEST_F(BuildSettingsTest, RoundTripsThroughItsTransferAndItsTypeTreeDescribesTheBytes)
{
    // The source has been woken and so holds derived scene data too, while the copy starts from
    // the defaults.
    BuildSettings& source = Load(ChangedStream());
    BuildSettings& copy = Make();
    ExpectObjectRoundTrip(source, copy);
    EXPECT_EQ(Texts(copy.GetLevels()), Texts(source.GetLevels()));
    EXPECT_EQ(EngineStringText(copy.GetAuthToken()), EngineStringText(source.GetAuthToken()));
    EXPECT_EQ(copy.GetRuntimeClassHashes(), source.GetRuntimeClassHashes());
}

TEST_F(BuildSettingsTest, TypeTreeNamesEveryFieldWithItsTypeInStreamOrder)
{
    BuildSettings& settings = Make();
    const TypeTree tree = BuildObjectTree(settings, 0);
    std::vector<std::string> lines;
    OutlineTypeTree(tree, 0, lines);
    // Each outline line is indented by its depth and reads name:type. These three lines are the
    // inside of any string and get a prefix where they are used: four spaces under an element of
    // the level list, two under a string field of the class itself.
    const std::vector<std::string> string = {"Array:Array", " size:int", " data:char"};
    std::vector<std::string> expected = {"Base:BuildSettings", " levels:vector", "  Array:Array", "   size:int",
                                         "   data:string"};
    for (const std::string& line : string)
        expected.push_back("    " + line);
    for (const char* flag : {"enableDynamicBatching", "isDebugBuild", "usesOnMouseEvents", "hasOculusPlugin"})
        expected.push_back(std::string(" ") + flag + ":bool");
    for (const char* text : {"m_Version", "m_AuthToken"})
    {
        expected.push_back(std::string(" ") + text + ":string");
        for (const std::string& line : string)
            expected.push_back("  " + line);
    }
    // The hashes are described as a map even though the object keeps them as a list. The pair has
    // a signed id and an unsigned hash, one word each in the stream.
    for (const char* line : {" runtimeClassHashes:map", "  Array:Array", "   size:int", "   data:pair", "    first:int",
                             "    second:unsigned int"})
        expected.push_back(line);
    EXPECT_EQ(lines, expected);

    EXPECT_EQ(tree.m_Version, 2);
    // The level list and the last flag are followed by padding to 4.
    for (const char* name : {"levels", "hasOculusPlugin"})
        EXPECT_NE(tree.FindChild(name)->m_MetaFlag & kAlignBytesFlag, 0) << name;
    // Another flag follows this one directly, so it must not ask for alignment. Padding after each
    // flag would spread the four bytes over four words and shift everything behind them.
    EXPECT_EQ(tree.FindChild("usesOnMouseEvents")->m_MetaFlag & kAlignBytesFlag, 0);
}

// One row of the scene table, shared by the load test and the SetLevels test. The levels after a
// load have a field of their own because an empty list does not stay empty: it comes back holding
// one empty level. Only the load test compares that field.
struct DerivedScenes
{
    const char* name;
    std::vector<std::string> levels;
    std::vector<std::string> fileNames;
    std::vector<std::string> sceneNames;
    std::vector<std::string> levelsAfterLoad;
};
// GoogleTest finds this function by argument-dependent lookup and prints the row's name in failure
// messages instead of the struct's raw bytes.
void PrintTo(const DerivedScenes& scenes, std::ostream* out)
{
    *out << scenes.name;
}
// WithParamInterface adds just the parameter, because the fixture base already derives from the
// test class; TestWithParam would bring in that class a second time.
class BuildSettingsScenes : public BuildSettingsTest, public ::testing::WithParamInterface<DerivedScenes>
{
};

// The rows give file names by position and scene names by path. With eleven levels, index 10 is
// "level9". In "Dir.v2/Name" the dot belongs to a folder and nothing is cut, while "Dir/Name.a.b"
// loses only its last part and becomes "Name.a".
const DerivedScenes kDerivedScenes[] = {
    {"ThreeLevels", {"Assets/Start.x", "Assets/Game/Level.x", "End.x"}, {"mainData", "level0", "level1"},
     {"Start", "Level", "End"}, {"Assets/Start.x", "Assets/Game/Level.x", "End.x"}},
    {"NoLevelsMakeOneUnnamedScene", {}, {"mainData"}, {""}, {""}},
    {"OneLevel", {"Only.scene"}, {"mainData"}, {"Only"}, {"Only.scene"}},
    {"ElevenLevelsCountPastNine",
     {"a.x", "b.x", "c.x", "d.x", "e.x", "f.x", "g.x", "h.x", "i.x", "j.x", "k.x"},
     {"mainData", "level0", "level1", "level2", "level3", "level4", "level5", "level6", "level7", "level8", "level9"},
     {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"},
     {"a.x", "b.x", "c.x", "d.x", "e.x", "f.x", "g.x", "h.x", "i.x", "j.x", "k.x"}},
    {"DotsOnlyInTheLastComponentMakeAnExtension", {"Dir.v2/Name", "Dir/Name.a.b"}, {"mainData", "level0"},
     {"Name", "Name.a"}, {"Dir.v2/Name", "Dir/Name.a.b"}},
};

TEST_P(BuildSettingsScenes, AreDerivedFromTheLevelsAfterLoad)
{
    const DerivedScenes& scenes = GetParam();
    const BuildSettings& settings = LoadLevels(scenes.levels);
    EXPECT_EQ(SceneFileNames(settings), scenes.fileNames);
    EXPECT_EQ(SceneNames(settings), scenes.sceneNames);
    EXPECT_EQ(Texts(settings.GetLevels()), scenes.levelsAfterLoad);
}

TEST_P(BuildSettingsScenes, AreDerivedFromTheLevelsSetFromCode)
{
    const DerivedScenes& scenes = GetParam();
    BuildSettings& settings = Make();
    std::vector<EngineString> levels;
    for (const std::string& level : scenes.levels)
        levels.push_back(EngineString(level.c_str()));
    // No AwakeAfterLoad follows here: SetLevels has to rebuild the scene file names and scene
    // names by itself.
    settings.SetLevels(levels);
    EXPECT_EQ(SceneFileNames(settings), scenes.fileNames);
    EXPECT_EQ(SceneNames(settings), scenes.sceneNames);
}

// The row names become part of the test names, so they must be unique and hold nothing but
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Levels, BuildSettingsScenes, ::testing::ValuesIn(kDerivedScenes),
                         [](const ::testing::TestParamInfo<DerivedScenes>& info) { return std::string(info.param.name); });

TEST_F(BuildSettingsTest, LookupsOutsideTheScenesGiveEmptyNames)
{
    for (const std::vector<std::string>& levels : {std::vector<std::string>{"A/One.x", "Two.x", "Three.x"}, std::vector<std::string>{}})
    {
        const BuildSettings& settings = LoadLevels(levels);
        const int32_t count = settings.GetSceneCount();
        SCOPED_TRACE(count);
        // With three levels the indices tried past the end are 3 and 4; with no levels the count
        // is still 1, so they are 1 and 2.
        for (int32_t index : {-1, count, count + 1, -100})
        {
            EXPECT_EQ(EngineStringText(settings.GetSceneFileName(index)), "") << index;
            EXPECT_EQ(EngineStringText(settings.GetSceneName(index)), "") << index;
        }
        // The last valid index must give a name, otherwise a lookup that always answers with an
        // empty string would pass the loop above.
        EXPECT_NE(EngineStringText(settings.GetSceneFileName(count - 1)), "") << "the last scene is inside";
    }
}

TEST_F(BuildSettingsTest, FindsASceneByItsNameInAnyLetterCase)
{
    // "Assets/Game/Level.x" and "Other/level.y" have the same name when case is ignored. The
    // expected index is 1 and not 3 for each spelling, so the first match wins.
    const BuildSettings& settings =
        LoadLevels({"Assets/Start.x", "Assets/Game/Level.x", "End.x", "Other/level.y", "Scenes/Bonus"});
    const struct
    {
        const char* name;
        int32_t index;
    } lookups[] = {
        {"Level", 1},     {"LEVEL", 1},  {"level", 1},      {"start", 0},   {"END", 2},        {"Bonus", 4},
        // The extension and the folders are no part of the name.
        {"Level.x", -1},  {"End.x", -1}, {"Game/Level", -1}, {"Assets", -1},
        {"Missing", -1},  {"", -1},      {"Leve", -1},      {"Levels", -1},
    };
    for (const auto& lookup : lookups)
        EXPECT_EQ(settings.GetSceneIndexByName(lookup.name), lookup.index) << lookup.name;
    // A null name is answered like an unknown one, with -1.
    EXPECT_EQ(settings.GetSceneIndexByName(nullptr), -1);
}

TEST_F(BuildSettingsTest, AnUnnamedFirstSceneIsFoundByTheEmptyName)
{
    const BuildSettings& settings = LoadLevels({});
    // The empty list became one scene whose name is empty, so the empty string matches index 0
    // here, though it finds nothing when each scene has a name. "mainData" is that scene's file
    // name, which the search does not look at.
    EXPECT_EQ(settings.GetSceneIndexByName(""), 0);
    EXPECT_EQ(settings.GetSceneIndexByName("mainData"), -1);
}

TEST_F(BuildSettingsTest, TheVersionNumberFollowsTheVersionReadAtLoad)
{
    BuildSettingsStream stream = ChangedStream();
    BuildSettings& settings = Make();
    ASSERT_TRUE(ReadBytes(stream.Bytes(), 0, [&](BinaryReadTransfer& transfer) { settings.ReadObjectData(transfer); }));
    EXPECT_EQ(settings.GetVersionNumber(), 0x01608000) << "not before the manager wakes";
    settings.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(settings.GetVersionNumber(), 0x02618003) << "2.6.1f3: major, minor, fix, final release, build 3";

    // The second read goes into the same object, which still holds 0x02618003. An empty version
    // has to replace that number with 0 at the next wake instead of leaving it in place.
    stream.version = "";
    ASSERT_TRUE(ReadBytes(stream.Bytes(), 0, [&](BinaryReadTransfer& transfer) { settings.ReadObjectData(transfer); }));
    settings.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(settings.GetVersionNumber(), 0);
}

TEST_F(BuildSettingsTest, AShortStreamIsReportedAndTheLoadStillGivesAFirstScene)
{
    const std::vector<uint8_t> bytes = ChangedStream().Bytes();
    // The last four bytes are the hash of the third pair, so the levels, flags and strings are
    // still whole and the read runs out only at the very end.
    const std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 4);
    BuildSettings& settings = Make();
    {
        // The capture lives for the read alone, so the single message expected below is the one
        // about the stream, whatever the wake may log.
        const TestSupport::LogCapture log;
        EXPECT_FALSE(ReadBytes(cut, 0, [&](BinaryReadTransfer& transfer) { settings.ReadObjectData(transfer); }));
        const std::vector<std::string> messages = log.Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find("is corrupted"), std::string::npos) << messages[0];
    }
    // Waking must work on a partly read object as well, because the scene list has to hold at
    // least one scene afterwards.
    settings.AwakeAfterLoad(kAwakeLoadedFromFile);
    // Whatever was read, every scene has a file name.
    ASSERT_GE(settings.GetSceneCount(), 1);
    EXPECT_EQ(EngineStringText(settings.GetSceneFileName(0)), "mainData");
}

TEST_F(BuildSettingsTest, IsReachedThroughItsManagerSlot)
{
    EXPECT_EQ(BuildSettingsInstance(), nullptr);
    EXPECT_EQ(BuildSettingsIfPresent(), nullptr);

    BuildSettings& settings = Make();
    // The slot is filled by hand, since no load does it here. Both accessors must then return this
    // very object.
    SetManagerInContext(kBuildSettingsSlot, &settings);
    EXPECT_EQ(BuildSettingsInstance(), &settings);
    EXPECT_EQ(BuildSettingsIfPresent(), &settings);

    // Never another class's object taken for the build settings.
    Object* other = manager_test::Create(manager_test::TimeManagerStandIn::kClassID);
    ASSERT_NE(other, nullptr);
    // The slot itself accepts an object of another class, so both accessors have to check the
    // class and answer null instead of casting it.
    SetManagerInContext(kBuildSettingsSlot, other);
    EXPECT_EQ(BuildSettingsInstance(), nullptr);
    EXPECT_EQ(BuildSettingsIfPresent(), nullptr);
    SetManagerInContext(kBuildSettingsSlot, nullptr);
}
